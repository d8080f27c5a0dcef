// Three companions behind the walking player (tests/battle/scripts/
// follow.lua) on the corridor battle's floor with tables of their own
// (committed under tests/battle/scripts/follow/data; BATTLE_WRITE_FIXTURES=1
// rewrites them and the golden): the companions start stacked on one cell,
// move off it, follow the player's trail and strike an enemy in reach.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/script_tables.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/tables/tables.h"
#include "gamedata/tables/unit_records.h"
#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "support/source_tree.h"
#include "tlib/fld_writer.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/battle_state_dump.h"
#include "tools/battle_kit/scripted_battle.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace follow_party {

// The companions' strike: the first battle's enemy strike (range id 1000,
// the cell in front), learned at levels 0 to 100 with the use rate 100.
constexpr std::int32_t follow_strike = 0x22000100;
constexpr std::int32_t follow_enemy = 500;
constexpr std::int32_t follow_companions[] = {600, 601, 602};

using follow_table_t = battle_kit::script_table_t;

// The corridor battle's floor and field tables and the first battle's range
// table, as committed; record 10 the player (HP 30, stats 5, 5, 5), record
// 500 the enemy (HP 8, stats 3, 2, 1, no skill), records 600 to 602 the
// companions (HP 20, stats 6, 3, 2), each learning the strike.
std::vector<follow_table_t> follow_tables() {
    std::vector<tavrin::info::unitinf_t> units = {
        battle_kit::unit_row({.id = 10, .bases = {30.0f, 5.0f, 5.0f, 5.0f}}),
        battle_kit::unit_row({.id = follow_enemy, .kind = 1, .bases = {8.0f, 3.0f, 2.0f, 1.0f}})};
    std::vector<tavrin::info::masterinf_t> masters;
    for (const std::int32_t id : follow_companions) {
        units.push_back(
            battle_kit::unit_row({.id = id, .kind = 1, .bases = {20.0f, 6.0f, 3.0f, 2.0f}}));
        tavrin::info::masterinf_t master{};
        master.set_i32_at(0, id);
        master.set_i32_at(8, follow_strike);
        master.set_i16_at(12, 0);
        master.set_i16_at(14, 100);
        master.set_f32_at(16, 100.0f);
        masters.push_back(master);
    }
    const tavrin::info::skillinf_t strike = battle_kit::scripted_strike_row(follow_strike, 1000);
    const std::vector<tavrin::info::skillinf_t> skills = {strike};
    const auto table = [](const auto& rows) {
        return tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1, std::span(rows));
    };
    return {{"btFloorOrbelle", battle_kit::committed_script_table("corridor", "btFloorOrbelle")},
            {"btField", battle_kit::committed_script_table("corridor", "btField")},
            {"btRange", battle_kit::committed_script_table("first", "btRange")},
            {"btUnit", table(units)},
            {"btMaster", table(masters)},
            {"btSkill", table(skills)}};
}

std::string follow_script() {
    return battle_kit::battle_script_text("follow.lua");
}

// Eight steps west (two in room 0, then through the doorway (20, 17) into
// the corridor), then two waits.
const char follow_commands[] =
    "walk 6; walk 6; walk 6; walk 6; walk 6; walk 6; walk 6; walk 6; wait; wait";

// The moves of one step, in order: "serial x,y direction" for every move
// order of a unit that is not the player; one string per step.
std::vector<std::string> follow_moves(const std::string& report) {
    std::vector<std::string> moves;
    std::string step;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("  order: move_t ") &&
            line.find(" first_step=0 ") != std::string::npos) {
            const auto field = [&line](const std::string& name) {
                const std::size_t at = line.find(" " + name + "=") + name.size() + 2;
                return line.substr(at, line.find(' ', at) - at);
            };
            step += (step.empty() ? "" : " ") + field("unit") + " " + field("cell_x") + "," +
                    field("cell_y") + " " + field("direction");
        } else if (line.starts_with("  order: turnend_t ")) {
            moves.push_back(step);
            step.clear();
        }
    }
    return moves;
}

class FollowParty : public testing::Test {
protected:
    FollowParty() {
        for (const follow_table_t& file : follow_tables()) {
            gamedata_test::write_data(tree_, file.name, file.bytes);
        }
        forget();
    }
    ~FollowParty() override { forget(); }
    static void forget() { battle_kit::forget_script_tables(); }
    static std::string run() {
        battle_kit::scripted_run_t options;
        options.commands = follow_commands;
        options.turns = 10;
        return battle_kit::run_scripted_battle("follow.lua", follow_script(), options);
    }

    file_testing::FileTree tree_;
};

// By hand (battle cells; serials 0x20000002 to 0x20000004 the companions
// 600, 601, 602 in the party's order, 0x20000005 the enemy):
// - Placement: the player stands at (23, 17) facing 6, so each companion's
//   spiral starts north (facing + 2); records of kind 1 take free cells
//   only: 600 takes (23, 16). The kit stacks 601 and 602 on it ("3 23 16").
//   The enemy (unit cell (22, 13)) stands at (24, 15).
// - Step 1: the player walks to (22, 17); its trail, newest first: (22, 17),
//   (23, 17). The companions decide in phase 1 (the acting phase: they may
//   not move by the movement rules, but following and unstacking come first).
//   600: leader the player; stacked = 602, 601 (reverse listener order);
//   neither moved, so neither trail is followed; the player does not stand
//   on (23, 16): its trail's newest cell but its own is (23, 17), inside 600's
//   footprint grown by one, direction 4, free: the steady trail step to
//   (23, 17) facing 4.
//   601: leader 600, stacked = 602 (not moved); 600's trail's newest cell but
//   its own is (23, 16), 601's own cell: no direction, no step. Unstacking
//   (member before 600 at (23, 17), after 602 at (23, 16), `other` the
//   player at (22, 17)); the steppable neighbours of (23, 16) (the enemy
//   holds (24, 15), 600 (23, 17), the player (22, 17)) score:
//   d0 (23, 15): 602 +1 = 1; d2 (24, 16): 600 +1, 602 +1 = 2; d3 (24, 17):
//   2 alike; d6 (22, 16): the player (dx 0, dy 1) +1, 600 +1, 602 +1 = 3;
//   d7 (22, 15): 602 +1 = 1. The only best is 6: to (22, 16) facing 6 (no
//   shuffle for a single direction).
//   602: leader 601, nothing else on (23, 16) now; 601's trail's newest cell
//   but its own is (23, 16), 602's own: no step. Next to 601, which moved:
//   no holding; a limited sight; floor kind 0 (no attack filter) and no
//   remembered cell: the trail cells, keys Chebyshev from (23, 16) plus from
//   the unit: 601's (22, 16) 1 + 0 and (23, 16) 0 + 1, 600's (23, 17) 1 + 0
//   (its (23, 16) taken), the player's (22, 17) 1 + 0 in the second map
//   ((23, 17) taken). The first, (22, 16), already touches 602: the approach
//   keeps its stay candidate and answers true; the decision ends with no
//   move order.
// - Step 2: the player to (21, 17). 600 follows it to (22, 17) facing 6;
//   601 (now beside 600's trail) steps onto 600's last cell (23, 17) facing
//   3; 602 onto 601's last cell (22, 16) facing 6. Steps 3 to 8: single
//   file along the trail, one cell apart; the enemy chases behind 602
//   (its cells come from its own decision, read from the run).
// - Step 9 (a wait): the player does not move. 600 is next to it, nothing
//   shares its cell, the leader's `moved` is false: it holds; the skill gate
//   is open (phase 1, next to its leader) and the skill use finds nobody in
//   the strike's reach: the permission is withdrawn; it may not move in
//   phase 1: 0. 601 holds alike (600 did not move). 602 holds beside 601
//   with the enemy at (19, 17) beside it: the skill use (treatment kind 1
//   over its special cells, a fresh relocation, the shot {-1, false, true,
//   true}) strikes it, facing 2: 6 x 1.0 = 6 against the enemy's defence
//   0.5 x 1: 5, HP 8 -> 3; the act stamps turn_a and turn_b with the step
//   counters. 600 and 601 are asked again in phases 2 and 3: phase 2 holds
//   and finds nobody to strike again, and its movement finds no cell beside
//   the leader from which the strike reaches the enemy (in the corridor, 3
//   and 2 cells off), 10.3 needs keep-still, the record's flag 0x10 or a
//   shared cell, and 10.4 runs only away from the leader: 0; phase 3 (the
//   extra act) needs the member before to be a companion in the relocation
//   map: none is: 0.
// - Step 10: the same strike: 3 -> -2, the enemy is defeated; 602's stamps
//   are the step counters (10 and 10); 600 and 601 never acted (-1).
// - remembered_cell: each companion's last step (step 8) remembered its
//   leader's cell after it (the floor is 65 cells wide): 600 the player's
//   (15, 17) = 17 x 65 + 15 = 0x460; 601 600's (16, 17) = 0x461; 602 601's
//   (17, 17) = 0x462. The stamps of a companion that never acted keep their
//   first value: the step counters when it was made (0, before the first
//   step) less 1, -1.
// - DP: no companion is bound to the DP (byte 73 bit 2 clear, no kind-134
//   row), so no turn end decays it. From turn end 2 on (the turn-end flag
//   was set by the first), with live companions in the party chain, the
//   turn's DP gain is presented: the follow tables hold no "btDeviltry", so
//   the index of level 99 has the cap 0 and no thresholds (rate 0):
//   min(amount x 0 + max(0, 0), 0) = 0 is the stored DP: unchanged, no
//   order. The enemy felled at step 10 pays no experience or DP (the act's
//   defeat value 1). No DP line at all.
TEST_F(FollowParty, ThreeStackedCompanionsUnstackFollowAndStrike) {
    const std::string report = run();
    EXPECT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_NE(report.find("\n3\t23\t16\n"), std::string::npos) << report;
    const std::vector<std::string> moves = follow_moves(report);
    ASSERT_EQ(moves.size(), 10u) << report;
    EXPECT_TRUE(moves[0].starts_with("536870914 23,17 4 536870915 22,16 6 536870917 ")) << moves[0];
    EXPECT_TRUE(moves[1].starts_with("536870914 22,17 6 536870915 23,17 3 536870916 22,16 6 "))
        << moves[1];
    EXPECT_EQ(moves[8], "");
    EXPECT_EQ(moves[9], "");
    EXPECT_NE(report.find("user={id=536870916 rec=602 "), std::string::npos) << report;
    EXPECT_NE(report.find("hp={8,3,8,-5,0,0}"), std::string::npos) << report;
    EXPECT_NE(report.find("hp={3,-2,8,-5,0,1}"), std::string::npos) << report;
    for (const char* line :
         {"  state: stamps 0x20000002 turn_a -1 turn_b -1 remembered_cell 0x00000460\n",
          "  state: stamps 0x20000003 turn_a -1 turn_b -1 remembered_cell 0x00000461\n",
          "  state: stamps 0x20000004 turn_a 10 turn_b 10 remembered_cell 0x00000462\n"}) {
        EXPECT_NE(report.find(line), std::string::npos) << line << report;
    }
    EXPECT_EQ(report.find("  state: unit 0x20000005"), std::string::npos) << report;
    testing_support::check_committed_file(battle_kit::battle_scripts_dir() / "follow.golden",
                                          std::vector<std::uint8_t>(report.begin(), report.end()),
                                          "BATTLE_WRITE_FIXTURES");
    EXPECT_EQ(run(), report);
}

// Before the battle is made there is nobody to stack.
TEST(FollowPartyKit, StackingBeforeTheBattleStacksNobody) {
    const std::string report =
        battle_kit::run_scripted_battle("stack.lua", "print(KIT_StackValets())\n");
    EXPECT_EQ(report, "0\t-1\t-1\nscript: ok\n");
}

TEST(FollowPartyFiles, TheCommittedTablesAreTheTestsOwn) {
    for (const follow_table_t& file : follow_tables()) {
        testing_support::check_committed_file(battle_kit::battle_scripts_dir() / "follow" / "data" /
                                                  (std::string(file.name) + ".dat"),
                                              file.bytes, "BATTLE_WRITE_FIXTURES");
    }
}

}  // namespace follow_party
