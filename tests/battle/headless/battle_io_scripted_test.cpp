// The first scripted battle with a bag: the bag menu's use (through the
// battle's game-data interface) and its throw run as the player's steps on
// the headless screen, and the bag loses what they took.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/empty_field.h"
#include "battle/kit/floor_rows.h"
#include "battle/kit/script_tables.h"
#include "battle/kit/scripted_battle.h"
#include "battle/kit/unit_rows.h"
#include "gamedata/gamedata_test_util.h"
#include "support/file_tree.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace {

// A throwable herb (kind 6, known by default, byte 68 bit 7), stacking to 9,
// whose use strikes the cell the player faces.
constexpr std::int32_t menu_herb = 0x03000011;
// The player's basic attack of the first battle and its reach.
constexpr std::int32_t menu_strike = 0x22000100;
constexpr std::int32_t menu_reach = 1000;
// The release skill of mode 0 and the thrown effect of a kind-6 item.
constexpr std::int32_t menu_release = 0x10000020;
constexpr std::int32_t menu_thrown = 0x10000034;

// first.lua with three herbs in the bag, which it prints after the battle.
constexpr char menu_script[] = R"(
print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(_BTL_SetPlayer(QuietNaN, QuietNaN, -1))
print(_BTL_AddInitialEnemy(0, 2))
print(KIT_AddItem(0x03000011, 3))
BTL_Initialized()
print(_BTL_Run())
print(KIT_Bag())
_BTL_Release()
)";

class BattleIoScripted : public testing::Test {
protected:
    BattleIoScripted() : data_(tree_) {
        for (const char* name : {"btFloorOrbelle", "btField", "btMaster", "btRange"}) {
            gamedata_test::write_data(tree_, name,
                                      battle_kit::committed_script_table("first", name));
        }
        tavrin::info::unitinf_t herb =
            battle_kit::unit_row({.id = menu_herb, .kind = 6, .flags_68 = 0x81});
        herb.set_i32_at(24, 9);
        herb.set_i32_at(32, 2);
        gamedata_test::write_table(
            tree_, "btUnit",
            std::vector<tavrin::info::unitinf_t>{
                battle_kit::unit_row({.id = 10, .bases = {30.0f, 5.0f, 5.0f, 5.0f}}),
                battle_kit::unit_row({.id = 500, .kind = 1, .bases = {8.0f, 3.0f, 2.0f, 1.0f}}),
                herb});
        gamedata_test::write_table(tree_, "btSkill",
                                   std::vector<tavrin::info::skillinf_t>{
                                       battle_kit::scripted_strike_row(menu_herb, menu_reach),
                                       battle_kit::scripted_strike_row(menu_release, menu_reach),
                                       battle_kit::scripted_strike_row(menu_thrown, menu_reach),
                                       battle_kit::scripted_strike_row(menu_strike, menu_reach)});
        battle_kit::forget_script_tables();
    }
    ~BattleIoScripted() override { battle_kit::forget_script_tables(); }

    file_testing::FileTree tree_;
    battle_kit::floor_data_t data_;
    battle_kit::empty_field_t field_;
};

TEST_F(BattleIoScripted, AMenuUseAndAThrowAreThePlayersSteps) {
    battle_kit::scripted_run_t options;
    options.commands = "menu-use 0; menu-throw 0 0";
    options.turns = 2;
    const std::string report = battle_kit::run_scripted_battle("menu.lua", menu_script, options);
    ASSERT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    // The bag entry is index 0.
    EXPECT_NE(report.find("\n0\n"), std::string::npos) << report;
    // Slot 63: the herb's own row, as a bag use.
    EXPECT_NE(report.find("  screen: command 1: menu-use 0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  screen: step 1 menu use 0x03000011\n"), std::string::npos) << report;
    // Slot 64: the release row of mode 0 with the kind-6 thrown effect shown.
    EXPECT_NE(report.find("  screen: command 2: menu-throw 0 0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  screen: step 2 menu use 0x10000034\n"), std::string::npos) << report;
    // Two runs of one battle are byte-identical.
    EXPECT_EQ(battle_kit::run_scripted_battle("menu.lua", menu_script, options), report);
}

// The throw takes its piece out of the bag before the act: one of three
// leaves two, whatever the thrown strike reaches.
TEST_F(BattleIoScripted, AThrowTakesOnePieceOutOfTheBag) {
    battle_kit::scripted_run_t options;
    options.commands = "menu-throw 0 0";
    options.turns = 1;
    const std::string report = battle_kit::run_scripted_battle("menu.lua", menu_script, options);
    ASSERT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_NE(report.find("  screen: step 1 menu use 0x10000034\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\n0x03000011 x2\n"), std::string::npos) << report;
}

// A throw of an index outside the bag is refused: the run stops with the
// screen's error line.
TEST_F(BattleIoScripted, ARefusedMenuThrowStopsTheRun) {
    battle_kit::scripted_run_t options;
    options.commands = "menu-throw 1 0";
    options.turns = 1;
    const std::string report = battle_kit::run_scripted_battle("menu.lua", menu_script, options);
    EXPECT_FALSE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_NE(report.find("error: menu-throw 1 0: refused (-1)"), std::string::npos) << report;
}

}  // namespace
