// The screen's walk command against a held cell, run as scripted battles
// on the first battle's floor: the player's step rule keeps the player off
// a cell another unit stands on; a unit that is not free for a command is
// faced with a wait step instead, and a walk into the wall opens no step.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/script_table_run.h"
#include "tlib/fld_writer.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/passive_rows.h"
#include "tools/battle_kit/scripted_battle.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace walk_blocked {

constexpr std::int32_t enemy_id = 500;

// With `sealed`, the player carries a movement seal (a passive row of kind
// 25 with value bit 1), so it may not move.
std::vector<battle_kit::script_table_t> walk_tables(bool sealed = false) {
    const std::vector<tavrin::info::unitinf_t> units = {
        battle_kit::unit_row({.id = 10, .bases = {30.0f, 5.0f, 5.0f, 5.0f}}),
        battle_kit::unit_row({.id = enemy_id, .kind = 1, .bases = {8.0f, 1.0f, 1.0f, 1.0f}})};
    std::vector<battle_kit::script_table_t> tables = {
        {"btUnit",
         tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1, std::span(units))}};
    if (sealed) {
        const std::vector<tavrin::info::passiveinf_t> passives = {
            battle_kit::passive_row({.carrier = 10, .kind = 25, .value = 0x0002})};
        tables.push_back(
            {"btPassive", tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1,
                                                        std::span(passives))});
    }
    return battle_kit::with_first_battle_floor(tables);
}

// The player at (4, 4) facing east; with `enemy`, an enemy on (5, 4), the
// cell east of the player.
std::string walk_script(bool enemy) {
    std::string script =
        "print(_BTL_InitFloor(0x25100009, 1, 0, false))\n"
        "print(_BTL_Initialize(true))\n"
        "print(_BTL_LoadStratum(false))\n";
    if (enemy) {
        script += "print(_BTL_AddAnyUnit(500, 3, 2, 6, 1, 0, 0, 0) ~= 0)\n";
    }
    script +=
        "print(_BTL_SetPlayer(2, 2, 2))\n"
        "BTL_Initialized()\n"
        "print(_BTL_Run())\n"
        "print(BTL_GetPlayerX(), BTL_GetPlayerZ())\n"
        "_BTL_Release()\n";
    return script;
}

std::string run(bool enemy, const std::string& commands, std::int64_t turns = 1,
                bool sealed = false) {
    const battle_kit::script_table_run_t tables{walk_tables(sealed)};
    battle_kit::scripted_run_t options;
    options.commands = commands;
    options.turns = turns;
    return battle_kit::run_scripted_battle("walk_blocked.lua", walk_script(enemy), options);
}

bool holds(const std::string& report, const std::string& line) {
    return report.find(line) != std::string::npos;
}

TEST(WalkBlocked, AWalkOntoAStandingEnemyFacesItWithAWaitStepInstead) {
    const std::string report = run(true, "walk 2");
    ASSERT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_TRUE(holds(report, "  screen: step 1 wait 2\n")) << report;
    EXPECT_FALSE(holds(report, " move 2\n")) << report;
    EXPECT_EQ(run(true, "walk 2"), report);
}

TEST(WalkBlocked, AWalkOnOpenFloorSteps) {
    const std::string report = run(false, "walk 2");
    ASSERT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_TRUE(holds(report, "  screen: step 1 move 2\n")) << report;
}

// The room's wall two cells north of the player: the third walk north
// opens no step, and the next command opens the third.
TEST(WalkBlocked, AWalkIntoTheWallOpensNoStep) {
    const std::string report = run(false, "walk 0; walk 0; walk 0; wait", 4);
    ASSERT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_TRUE(holds(report, "  screen: step 2 move 0\n")) << report;
    EXPECT_TRUE(holds(report, "  screen: walk 0 blocked\n")) << report;
    EXPECT_TRUE(holds(report, "  screen: step 3 wait ")) << report;
}

// Direction 8 names no cell: the step opens in place, beside the enemy too.
TEST(WalkBlocked, AWalkOfDirectionEightStepsInPlace) {
    const std::string report = run(true, "walk 8");
    ASSERT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_TRUE(holds(report, "  screen: step 1 move 8\n")) << report;
}

// A player that may not move (a movement seal) is told so (the notice of key
// 0x8E) and takes no step, even toward open floor; the next command opens
// its step.
TEST(WalkBlocked, APlayerThatMayNotMoveIsToldSoAndTakesNoStep) {
    const std::string report = run(false, "walk 2; wait", 2, true);
    ASSERT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_TRUE(holds(report, "  screen: walk 2 refused: notice 0x0000008E\n")) << report;
    EXPECT_FALSE(holds(report, " move 2\n")) << report;
    EXPECT_TRUE(holds(report, "  screen: step 1 wait ")) << report;
    // The same player walks when it may.
    EXPECT_TRUE(holds(run(false, "walk 2"), "  screen: step 1 move 2\n"));
}

}  // namespace walk_blocked
