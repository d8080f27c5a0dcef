// The first scripted battle (tests/battle/scripts/first*.lua) on the kit's
// floor data: the tables are the test's own writers' (committed under
// tests/battle/scripts/first/data, BATTLE_WRITE_FIXTURES=1 rewrites them),
// and gametool battle run prints the same reports from the committed files.

#include <cstdint>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/empty_field.h"
#include "battle/kit/floor_rows.h"
#include "battle/kit/scripted_battle.h"
#include "battle/kit/unit_rows.h"
#include "gamedata/gamedata_test_util.h"
#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "support/source_tree.h"
#include "tlib/info_tables.h"

namespace {

// The name carries no extension: the fixture passes it to write_data as it stands, while the check
// of the committed files appends .dat.
struct first_table_t {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

// The exit trap's record: kind 3 (a trap), trap kind 2 (an exit) at byte
// 20, its default destination 0x80000001 ("next") at byte 0x20.
constexpr std::int32_t exit_trap_id = 900;
// As a signed 32-bit value this is -2147483647, the number the exit test looks for in the report.
constexpr std::int32_t next_floor = static_cast<std::int32_t>(0x80000001u);

// Floor 3001: a rest floor of level 11 in stage 0x25100009 whose enemies
// come from the template row's races (column 0: record 500, weight 1).
// Record 10 is the player (HP 30, then 5, 5, 5), record 500 the enemy (HP
// 8, then 3, 2, 1), record 900 the exit.
std::vector<first_table_t> first_tables() {
    // The smallest 32-bit value, 0x80000000, is written as a difference because 2147483648 does
    // not fit an int.
    tavrin::info::floorinf_t races = battle_kit::floor_row({.serial = -2147483647 - 1});
    // In this row the column holds a record id, in the floor's row the weight of that record, so
    // both calls must name the same column: 500 here and 1 there.
    races.set_weight(0, 500.0f);
    tavrin::info::floorinf_t floor = battle_kit::floor_row(
        {.serial = 3001, .stage = 0x25100009, .kind = 2, .level = 11, .field = "cave"});
    floor.set_weight(0, 1.0f);
    const std::vector<tavrin::info::floorinf_t> floors = {races, floor};
    const std::vector<tavrin::stratum::fieldinf_t> fields = {
        battle_kit::field_row({}), battle_kit::field_row({.name = "CAVE", .terrain = 0x2D000011})};
    tavrin::info::unitinf_t exit = battle_kit::unit_row({.id = exit_trap_id, .kind = 3});
    exit.set_i32_at(20, 2);
    exit.set_i32_at(0x20, next_floor);
    const std::vector<tavrin::info::unitinf_t> units = {
        battle_kit::unit_row({.id = 10, .bases = {30.0f, 5.0f, 5.0f, 5.0f}}),
        battle_kit::unit_row({.id = 500, .kind = 1, .bases = {8.0f, 3.0f, 2.0f, 1.0f}}), exit};
    const auto table = [](const auto& rows) {
        return tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1, std::span(rows));
    };
    return {
        {"btFloorOrbelle", table(floors)}, {"btField", table(fields)}, {"btUnit", table(units)}};
}

// Reads the script's bytes unchanged. A file that cannot be opened gives an empty script rather
// than an error, so a wrong name shows up only as a failed report check.
std::string first_script(const std::string& name) {
    std::ifstream file(testing_support::test_source_dir() / "battle" / "scripts" / name,
                       std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Gives each test its own file tree with the tables written into it. tree_ must stay declared
// before data_, which is constructed from it; members are built in declaration order and destroyed
// in reverse.
class FirstBattle : public testing::Test {
protected:
    FirstBattle() : data_(tree_) {
        for (const first_table_t& file : first_tables()) {
            gamedata_test::write_data(tree_, file.name, file.bytes);
        }
        // Rows loaded by an earlier test in the same process could otherwise be used in place of
        // the files just written.
        tavrin::info::invalidate_tables();
        tavrin::stratum::field_table.invalidate();
    }
    // Drops the cached rows again, so that a later test does not see this fixture's tables after
    // its tree is gone.
    ~FirstBattle() override {
        tavrin::info::invalidate_tables();
        tavrin::stratum::field_table.invalidate();
    }

    // The name serves twice, as the file to load and as the script name given to the run. The
    // commands are one text, separated by semicolons.
    std::string run(const std::string& name, const std::string& commands) {
        return battle_kit::run_scripted_battle(name, first_script(name), {commands, false});
    }

    file_testing::FileTree tree_;
    battle_kit::floor_data_t data_;
    battle_kit::empty_field_t field_;
};

TEST_F(FirstBattle, AResultSetByTheScriptEndsTheBattleAndTheScriptGoesOn) {
    const std::string report = run("first_result.lua", "");
    EXPECT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_NE(report.find("  screen: end result 3\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  state: latest result 3 value 0 flags 0\n"), std::string::npos)
        << report;
    // The leading line break ties the 3 to a line of its own, and the text after it shows that the
    // script went on past the battle to its end.
    EXPECT_NE(report.find("\n3\nafter the battle\nscript: ok\n"), std::string::npos) << report;
    // The whole report is compared, so state left behind by the first run that alters the second
    // one's output fails here.
    EXPECT_EQ(run("first_result.lua", ""), report);
}

TEST_F(FirstBattle, WithoutAPlayerTheBattleEndsQuietly) {
    const std::string report = run("first_no_player.lua", "");
    EXPECT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_NE(report.find("  screen: end no player\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\n0\nafter the battle\nscript: ok\n"), std::string::npos) << report;
    EXPECT_EQ(run("first_no_player.lua", ""), report);
}

TEST_F(FirstBattle, AnExitUnderThePlayerLeavesTheFloorWithItsDestination) {
    const std::string report = run("first_exit.lua", "walk 2");
    EXPECT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_NE(report.find("  screen: leave floor -2147483647\n"), std::string::npos) << report;
    // The script prints two values on one line, which Lua's print separates by a tab: the result 4
    // and the destination, the exit record's next_floor.
    EXPECT_NE(report.find("\n4\t-2147483647\nafter the battle\nscript: ok\n"), std::string::npos)
        << report;
    EXPECT_EQ(run("first_exit.lua", "walk 2"), report);
}

TEST_F(FirstBattle, CommandsUsedUpWhileTheBattleIsUndecidedEndTheRunWithAnError) {
    const std::string report = run("first.lua", "wait");
    EXPECT_FALSE(battle_kit::scripted_run_succeeded(report)) << report;
    // The count is of commands used: the single wait is spent and no result has been reached,
    // which makes the run an error instead of a quiet end.
    EXPECT_NE(report.find("error: the commands ran out after 1 while the battle is undecided\n"),
              std::string::npos)
        << report;
}

TEST_F(FirstBattle, AMalformedCommandStopsTheRunBeforeTheScript) {
    // Commands are counted from 1. The error is the entire report, so the valid wait before it
    // leaves no trace either: the full command text is checked before anything runs.
    EXPECT_EQ(run("first.lua", "wait; fly 3"),
              "error: command 2: malformed command \"fly 3\": unknown command\n");
}

// gametool battle run reads the committed scripts and tables.
TEST(FirstBattleFiles, TheCommittedTablesAreTheKitsOwn) {
    const auto folder = testing_support::test_source_dir() / "battle" / "scripts" / "first";
    // These are the same bytes the fixture writes into its tree, so a changed row in first_tables
    // fails here until the committed files are rewritten.
    for (const first_table_t& file : first_tables()) {
        testing_support::check_committed_file(
            folder / "data" / (std::string(file.name) + ".dat"), file.bytes,
            "BATTLE_WRITE_FIXTURES");
    }
}

}  // namespace
