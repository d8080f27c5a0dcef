// Floor objects of a scripted run on a generated floor (65 x 64, larger than
// the harness's own 8 x 8): an exit trap is found only on its own cell. The
// tables are the corridor battle's committed ones (record 900 the exit).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "battle/kit/empty_field.h"
#include "battle/kit/script_tables.h"
#include "battle/kit/state/floor_rows.h"
#include "support/file_tree.h"
#include "support/source_tree.h"
#include "tlib/floor_cells.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/scripted_battle.h"

namespace battle_step_exit_trap {
namespace {

std::string exit_trap_file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The player on the west edge of room 0 (unit cell (19, 15)) facing west,
// the exit trap at the unit cell the script names; one walk west to
// (18, 15), the room's doorway.
std::string exit_trap_script(int x, int y) {
    std::ostringstream script;
    script << "print(_BTL_InitFloor(0x25100009, 1, 0, false))\n"
              "print(_BTL_Initialize(true))\n"
              "print(_BTL_LoadStratum(false))\n"
              "print(_BTL_SetPlayer(19, 15, 6))\n"
           << "print(_BTL_AddAnyUnit(900, " << x << ", " << y << ", 0, 1, 0, 0, 0) ~= 0)\n"
           << "BTL_Initialized()\n"
              "print(_BTL_Run())\n"
              "_BTL_Release()\n";
    return script.str();
}

class ScriptedFloorObjects : public testing::Test {
protected:
    ScriptedFloorObjects() : data_(tree_) {
        const auto folder =
            testing_support::test_source_dir() / "battle" / "scripts" / "corridor" / "data";
        for (const char* name : {"btFloorOrbelle", "btField", "btUnit"}) {
            tree_.Write(std::string("data/") + name + ".dat",
                        exit_trap_file_text((folder / (std::string(name) + ".dat")).string()));
        }
        battle_kit::forget_script_tables();
    }
    ~ScriptedFloorObjects() override { battle_kit::forget_script_tables(); }

    file_testing::FileTree tree_;
    battle_kit::floor_data_t data_;
    battle_kit::empty_field_t field_;
};

TEST_F(ScriptedFloorObjects, AnExitTrapInAnotherRoomIsNotUnderThePlayer) {
    const tavrin::stratum::floor_size_t before = tavrin::stratum::floor_size;
    const std::string report = battle_kit::run_scripted_battle(
        "exit_far.lua", exit_trap_script(4, 16), {"walk 6", false, 0, 1});
    EXPECT_NE(report.find("screen: end after 1 turns"), std::string::npos) << report;
    EXPECT_EQ(report.find("exit"), std::string::npos) << report;
    EXPECT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    // The run's floor size is the process's only while the run lasts.
    EXPECT_EQ(tavrin::stratum::floor_size.width, before.width);
    EXPECT_EQ(tavrin::stratum::floor_size.cell_count, before.cell_count);
}

TEST_F(ScriptedFloorObjects, AnExitTrapOnTheCellWalkedOntoEndsTheFloor) {
    const std::string report = battle_kit::run_scripted_battle(
        "exit_near.lua", exit_trap_script(18, 15), {"walk 6", false, 0, 1});
    EXPECT_EQ(report.find("screen: end after 1 turns"), std::string::npos) << report;
    EXPECT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
}

}  // namespace
}  // namespace battle_step_exit_trap
