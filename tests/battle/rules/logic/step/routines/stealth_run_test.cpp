// A stealthy enemy in a scripted battle (tests/battle/scripts/stealth.lua)
// on tables the test writes (committed under
// tests/battle/scripts/stealth/data; BATTLE_WRITE_FIXTURES=1 rewrites them
// and the golden, whose stealth lines are worked out below).

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "battle/kit/empty_field.h"
#include "battle/kit/script_tables.h"
#include "battle/kit/state/floor_rows.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/items/passives.h"
#include "gamedata/party/party.h"
#include "gamedata/tables/unit_records.h"
#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "support/source_tree.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/battle_state_dump.h"
#include "tools/battle_kit/passive_rows.h"
#include "tools/battle_kit/scripted_battle.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace battle_stealth_run {
namespace {

struct stealth_run_table_t {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

// The corridor battle's floor (floor 3001 of stage 0x25100009, an ordinary
// floor made by the generator with the built-in layout row); record 10 is
// the player, record 500 an enemy of 2 x 2 cells (too wide for the
// doorways and the corridor) that carries passive kind 91 (stealth).
std::vector<stealth_run_table_t> stealth_run_tables() {
    tavrin::info::floorinf_t races = battle_kit::floor_row({.serial = -2147483647 - 1});
    races.set_weight(0, 500.0f);
    tavrin::info::floorinf_t floor = battle_kit::floor_row(
        {.serial = 3001, .stage = 0x25100009, .kind = 0, .level = 11, .field = "cave"});
    floor.set_weight(0, 1.0f);
    const std::vector<tavrin::info::floorinf_t> floors = {races, floor};
    const std::vector<tavrin::stratum::fieldinf_t> fields = {
        battle_kit::field_row({}), battle_kit::field_row({.name = "CAVE", .terrain = 0x2D000011})};
    const std::vector<tavrin::info::unitinf_t> units = {
        battle_kit::unit_row({.id = 10, .bases = {30.0f, 5.0f, 5.0f, 5.0f}}),
        battle_kit::unit_row({.id = 500, .kind = 1, .size = 2, .bases = {8.0f, 3.0f, 2.0f, 1.0f}})};
    const std::vector<tavrin::info::passiveinf_t> passives = {
        battle_kit::passive_row({.carrier = 500, .kind = 91, .r1 = 0.5f})};
    const auto table = [](const auto& rows) {
        return tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1, std::span(rows));
    };
    return {{"btFloorOrbelle", table(floors)},
            {"btField", table(fields)},
            {"btUnit", table(units)},
            {"btPassive", table(passives)}};
}

// The sense run (stealth_sense.lua): the stealth tables, a plain visible
// enemy (record 501, one cell) that learns the first battle's enemies'
// strike (range row 1000 of the first battle's committed range table: the
// one cell the user faces), and a player (record 10) whose own kind-152
// row grants the reaction skill with chance 1.0. The reaction is a party
// bonus: its id carries 0x13 in the high byte and the common group's
// kind-145 row lists it for player 20 only (levels [0, 100)), so record 10
// passes the gate while two players are entered.
constexpr std::int32_t stealth_sense_skill = 0x13000300;
constexpr std::int32_t stealth_sense_strike = 0x22000100;

std::vector<stealth_run_table_t> stealth_sense_tables() {
    std::vector<stealth_run_table_t> tables = stealth_run_tables();
    const std::vector<tavrin::info::unitinf_t> units = {
        battle_kit::unit_row({.id = 10, .bases = {30.0f, 5.0f, 5.0f, 5.0f}}),
        battle_kit::unit_row({.id = 500, .kind = 1, .size = 2, .bases = {8.0f, 3.0f, 2.0f, 1.0f}}),
        battle_kit::unit_row({.id = 501, .kind = 1, .bases = {8.0f, 3.0f, 2.0f, 1.0f}})};
    // Rows in carrier order: the player's, the stealthy enemy's, then the
    // common group's. The party window [0, 100) is the two 16-bit halves at
    // bytes 20 and 22 (p1); rates r0 to r2 of the kind-152 row are 100 (no
    // change).
    const std::vector<tavrin::info::passiveinf_t> passives = {
        battle_kit::passive_row({.carrier = 10,
                                 .link = stealth_sense_skill,
                                 .kind = 152,
                                 .value = 100,
                                 .p1 = 100,
                                 .p2 = 100,
                                 .r1 = 1.0f}),
        battle_kit::passive_row({.carrier = 500, .kind = 91, .r1 = 0.5f}),
        battle_kit::passive_row({.carrier = tavrin::data::common_passive_group,
                                 .kind = tavrin::data::party_bonus_kind,
                                 .value = stealth_sense_skill,
                                 .p1 = 100 << 16,
                                 .p3 = 20})};
    // The enemy's strike: the first battle's (range row 1000: the one cell
    // the user faces; effect kind 2, an attack).
    const tavrin::info::skillinf_t strike =
        battle_kit::scripted_strike_row(stealth_sense_strike, 1000);
    // The reaction: the same strike under the party-bonus id.
    tavrin::info::skillinf_t sense = strike;
    sense.set_i32_at(0, stealth_sense_skill);
    tavrin::info::masterinf_t master{};
    master.set_i32_at(0, 501);
    master.set_i32_at(8, stealth_sense_strike);
    master.set_i16_at(12, 0);
    master.set_i16_at(14, 100);
    master.set_f32_at(16, 100.0f);
    const std::vector<tavrin::info::masterinf_t> masters = {master};
    // In id order.
    const std::vector<tavrin::info::skillinf_t> skills = {sense, strike};
    const auto table = [](const auto& rows) {
        return tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1, std::span(rows));
    };
    for (stealth_run_table_t& file : tables) {
        if (std::string(file.name) == "btUnit") {
            file.bytes = table(units);
        } else if (std::string(file.name) == "btPassive") {
            file.bytes = table(passives);
        }
    }
    tables.push_back({"btSkill", table(skills)});
    tables.push_back({"btMaster", table(masters)});
    tables.push_back({"btRange", battle_kit::committed_script_table("first", "btRange")});
    return tables;
}

std::string stealth_run_script(const char* name = "stealth.lua") {
    std::ifstream file(testing_support::test_source_dir() / "battle" / "scripts" / name,
                       std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

const char stealth_run_commands[] =
    "wait; walk 6; walk 6; walk 6; walk 6; walk 6; walk 6; walk 6; walk 6; walk 6";

class StealthRun : public testing::Test {
protected:
    StealthRun() : data_(tree_) {
        for (const stealth_run_table_t& file : stealth_run_tables()) {
            gamedata_test::write_data(tree_, file.name, file.bytes);
        }
        battle_kit::forget_script_tables();
    }
    ~StealthRun() override { battle_kit::forget_script_tables(); }

    file_testing::FileTree tree_;
    battle_kit::floor_data_t data_;
    battle_kit::empty_field_t field_;
};

// The golden's stealth lines, by hand (grid cells; the enemy's footprint
// is [x, x + 2) x [y, y + 2) at its move_t cell; gap = footprint distance
// - 1, near at a gap of at most min(5, btConfig 83 = 3 by default); the
// enemy's stealth opacity is 0.0; turn N is the Nth command's):
// - Step 1 (wait, turn 1): the enemies' round opens with the enemy's
//   upkeep: on_enemy_t, then its visibility update (not forced). The screen
//   is idle while the driver runs (the headless screen's readiness holds),
//   so nothing is deferred: the player at (23, 17), the enemy at x 26: gap
//   2, near: the first fade, hide_t keyed to the enemy (its serial,
//   waiting in main: A=0 B=1), level 0, fade_mode 2, flags 0, a new token.
//   The hidden enemy is no longer in the player's marker list (units=[]).
// - Steps 2 to 7: every check finds the enemy near, and a fade at the same
//   opacity records nothing: the player's step (forced) and the upkeep see
//   gaps of 2 (step 2: 22 -> x 25; 3: 21 -> 24; 4: 20 -> 23; 5: 19 -> 22;
//   6: 18 -> 21), at step 7 player 17, enemy 21 (x 21 from step 5 on: the
//   2 x 2 enemy cannot pass the doorway): distance 4, gap 3, still near;
//   the last nearness is turn 7 (the upkeep). The scope's hides_t and the
//   discard_t after the enemy's moves at steps 4 and 5 are the view
//   scope's (the corridor entered at (20, 17)), not the stealth fade: the
//   stealth token stays (no new hide_t follows).
// - Step 8: the player at (16, 17), the enemy at x 21: gap 4, not near; the
//   player's step forces the update: fade in, one discard_t with the
//   stealth token keyed to the enemy (no viewer). The upkeep that follows
//   (turn 8, last nearness 7: 7 + 1 is not below 8) answers 0.
// - Steps 9 and 10: forced again, fade in with no token: nothing recorded.
// Two runs give the same bytes.
TEST_F(StealthRun, TheEnemyFadesWhileThePlayerIsNearAndComesBackAfterIt) {
    battle_kit::scripted_run_t options{stealth_run_commands, false, 0};
    options.turns = 10;
    const std::string report =
        battle_kit::run_scripted_battle("stealth.lua", stealth_run_script(), options);
    const auto scripts = testing_support::test_source_dir() / "battle" / "scripts";
    const std::string shown = battle_kit::without_unit_streams(report);
    testing_support::check_committed_file(scripts / "stealth.golden",
                                          std::vector<std::uint8_t>(shown.begin(), shown.end()),
                                          "BATTLE_WRITE_FIXTURES");
    EXPECT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_EQ(battle_kit::run_scripted_battle("stealth.lua", stealth_run_script(), options),
              report);
}

const char stealth_sense_commands[] = "wait";

class StealthSenseRun : public testing::Test {
protected:
    StealthSenseRun() : data_(tree_) {
        for (const stealth_run_table_t& file : stealth_sense_tables()) {
            gamedata_test::write_data(tree_, file.name, file.bytes);
        }
        battle_kit::forget_script_tables();
    }
    ~StealthSenseRun() override { battle_kit::forget_script_tables(); }

    file_testing::FileTree tree_;
    battle_kit::floor_data_t data_;
    battle_kit::empty_field_t field_;
};

// The golden of the sense run, by hand (grid cells = unit cells + 2; the
// player at (23, 17) facing 6 (west), 501 at (21, 17), 500's footprint at
// x 26; turn 1 is the wait's):
// - Printed lines: "true" (KIT_EnterPlayer: 20 is new to the run), then
//   stealth.lua's (the seed word, the set-up's answers, the player's cell),
//   and "true" for each of the two enemies added.
// - The start and the screen's lines up to "step 1 wait -1", the still_t,
//   and 500's on_enemy_t and hide_t are the stealth run's (derived above:
//   the gap to 500 is 2, near, so it fades at its first upkeep); 501's
//   upkeep follows in serial order with its own on_enemy_t (keyed to it,
//   waiting in the main container: A=0 B=1). 501 never fades: it has no
//   kind-91 row.
// - The moving phase takes the nearer enemy first (acting class 1: 501 at
//   Chebyshev 2 from the player, 500 at 3). 501 sees the player in room 0
//   and chases it as the first battle's enemies do (first_battle_test.cpp):
//   of the cells around (21, 17) only (22, 17) is at Chebyshev 1 and
//   taxicab 1 from (23, 17): move_t to (22, 17) facing 2 (east), the move
//   order's fields as in the first battle (enemy-side: first_step 0,
//   regard_unit 0, duration NaN).
// - 501's step reports the move, and its NPC step runs the danger sense: a
//   foe that moved and is not hidden; the player's passive flags hold kind
//   152 (the kit builds the player's table as the game data builds the
//   active player's: the common group's rows, then record 10's own, so the
//   kind-152 row is there) and not 153; the footprints are 1 apart (at most
//   5); 501's strike (range row 1000, the faced cell, which the danger
//   test takes in every direction) reaches the player from (22, 17) but
//   not from (21, 17), 2 cells away: a = true,
//   b = false. The danger slot offers kind 152 with the act visitor:
//   the row's trigger roll has p = 1.0, so state 2 (p >= roll, whatever its
//   key's stream draws); the party-bonus gate: the key 0x13000300 has the
//   high byte 0x13, the table (two entered players, 10 and 20; the common
//   group's kind-145 row is enabled and its window [0, 100) holds the best
//   level 1) lists it for player 20 only, so record 10 lacks it: granted.
//   One row, no shuffle; the partner of record 10 is 20; the skill record
//   is of kind 2, not an alternative list. The visitor opens a step and
//   acts it at once: the action_t follows 501's move_t in the step's
//   orders, and the offer ends there (true).
// - The reaction's action_t, field by field as the first battle's strike
//   (first_battle_test.cpp): act 12 (the counter is 8 when the step opens,
//   as in the stealth run, + 2 acting-phase decisions + 501's moving
//   decision = 11, + 1 for act_unit); system set; player and player_cell the
//   player's serial and footprint [23,17,24,18); skill 0x13000300 =
//   318767872; value 0 (the visitor's use); options 3 (a single use: bits 0
//   and 1); user the player's snapshot (record 10, sides 1, hp null: its HP
//   did not change); dir 6, the player's own facing (the visitor turns
//   nobody and names no target): the one faced cell (22, 17) holds 501, the
//   one subject: record 501, sides 256, its footprint, hp {8, 4, 8, -4, 0,
//   0} (the first battle's first strike: the same bases, v = 1.0 x 5 + 0 =
//   5, defence 5 - 0.5 x 2 = 4; 4 of 8 is not a pinch: footer style 0),
//   grade 2, after_dir 2 (its facing back toward the user, east), blow -1,
//   after_cell unset; speaker 20 (the use's partner: the visitor sets the
//   race handed in); motion 318767872 (motion word 0x23FFFFFF: the skill's
//   own id); aim the user's footprint; grade 2; camera 1 (a player-side
//   user). Every other field keeps its default.
// - 500 moves next (its move_t as in the stealth run: hidden, no danger
//   sense), then the step's marker_t keyed to the player (A=0 B=1) lists
//   501 only: 500 stays hidden.
// - Stamps: every order of the step carries the counter at the step's end:
//   12 + 500's moving decision = 13.
// - The turn end and the stop after one turn as in the stealth run; the
//   end state: the player at (23, 17) facing 6, HP 30; 500 at (25, 16)
//   facing 7, HP 8; 501 at (22, 17) facing 2, HP 4; the turn counters at
//   2; the nine generators and the G-values as stealth.golden's (the strike
//   rolls no chance; the trigger roll draws from its key's own stream,
//   which the state does not print). The frame count and the enemies' AI
//   streams are the decisions' and the presentation's, which the reaction
//   leaves as they are: the next test runs the same battle without the
//   reaction and finds them alike.
// Two runs give the same bytes.
TEST_F(StealthSenseRun, AVisibleEnemyStepsIntoReachAndThePlayerReacts) {
    battle_kit::scripted_run_t options{stealth_sense_commands, false, 0};
    options.turns = 1;
    const std::string script = stealth_run_script("stealth_sense.lua");
    const std::string report =
        battle_kit::run_scripted_battle("stealth_sense.lua", script, options);
    const auto scripts = testing_support::test_source_dir() / "battle" / "scripts";
    const std::string shown = battle_kit::without_unit_streams(report);
    testing_support::check_committed_file(scripts / "stealth_sense.golden",
                                          std::vector<std::uint8_t>(shown.begin(), shown.end()),
                                          "BATTLE_WRITE_FIXTURES");
    EXPECT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_EQ(battle_kit::run_scripted_battle("stealth_sense.lua", script, options), report);
}

// Without the second entered player the party-bonus table is not built,
// the gate refuses the reaction's id and the player does not react: the
// report differs from the golden only by the reaction's act order, the
// stamps of the step (one act fewer: 12, not 13), record 501's HP (8) and
// the frame count: the run's player ends its one turn once the step has
// played. In the golden the stealthy enemy's run waits behind the
// reaction's unit waits (the act's all_end, 4.2667 s on the recorder's
// clock); without the act it follows its own fade-out (hide_actor, ending
// at 3.5167 s): 0.75 s, 45 frames, sooner (228, not 273). The enemies'
// decisions and AI streams are the same.
TEST_F(StealthSenseRun, WithOnePlayerEnteredThePartyBonusIsRefusedAndNobodyReacts) {
    battle_kit::scripted_run_t options{stealth_sense_commands, false, 0};
    options.turns = 1;
    std::string script = stealth_run_script("stealth_sense.lua");
    const std::string entry = "print(KIT_EnterPlayer(20))\n";
    const std::size_t at = script.find(entry);
    ASSERT_NE(at, std::string::npos);
    script.erase(at, entry.size());
    // The battle documents differ with the enemy's HP: both read
    // "document <snapshot>".
    const std::string report =
        battle_kit::without_snapshot_document(battle_kit::without_unit_streams(
            battle_kit::run_scripted_battle("stealth_sense.lua", script, options)));
    const std::string golden = battle_kit::without_snapshot_document(
        battle_kit::without_unit_streams(battle_kit::run_scripted_battle(
            "stealth_sense.lua", stealth_run_script("stealth_sense.lua"), options)));
    // The golden's lines with the reaction taken out: "true" (the entry's
    // answer) and the action_t line dropped, the stamps 13 -> 12, HP 4 -> 8,
    // frames 273 -> 228.
    std::istringstream lines(golden);
    std::string expected;
    bool first = true;
    for (std::string line; std::getline(lines, line);) {
        if (first) {
            first = false;
            ASSERT_EQ(line, "true");
            continue;
        }
        if (line.starts_with("  order: action_t ")) {
            continue;
        }
        if (line == "hand-back 1: after 273 frames") {
            line = "hand-back 1: after 228 frames";
        }
        if (line.starts_with("  order: ") && line.ends_with(" act=13")) {
            line.replace(line.size() - 2, 2, "12");
        }
        if (line.starts_with("  state: unit 0x20000003 ")) {
            const std::size_t hp = line.find(" hp 4 ");
            ASSERT_NE(hp, std::string::npos) << line;
            line.replace(hp, 6, " hp 8 ");
        }
        expected += line + "\n";
    }
    EXPECT_EQ(report, expected);
}

// KIT_EnterPlayer answers whether the id is new to the run, refuses the id
// 0, and the saved game's party is as before once the run has ended.
TEST(StealthSenseKit, EnteredPlayersAreTheRunsOnly) {
    const std::size_t before = tavrin::data::entered_player_count();
    const std::string report = battle_kit::run_scripted_battle("enter.lua",
                                                               "print(KIT_EnterPlayer(20))\n"
                                                               "print(KIT_EnterPlayer(20))\n"
                                                               "print(KIT_EnterPlayer(0))\n");
    EXPECT_EQ(report,
              "true\nfalse\nscript: error enter.lua:3: bad argument #1 to "
              "'KIT_EnterPlayer' (the player id 0 names nobody)\n");
    EXPECT_EQ(tavrin::data::entered_player_count(), before);
    EXPECT_FALSE(tavrin::data::is_player_entered(20));
}

TEST(StealthRunFiles, TheCommittedTablesAreTheTestsOwn) {
    const auto folder =
        testing_support::test_source_dir() / "battle" / "scripts" / "stealth" / "data";
    for (const stealth_run_table_t& file : stealth_run_tables()) {
        testing_support::check_committed_file(folder / (std::string(file.name) + ".dat"),
                                              file.bytes, "BATTLE_WRITE_FIXTURES");
    }
    const auto sense =
        testing_support::test_source_dir() / "battle" / "scripts" / "stealth_sense" / "data";
    for (const stealth_run_table_t& file : stealth_sense_tables()) {
        testing_support::check_committed_file(sense / (std::string(file.name) + ".dat"), file.bytes,
                                              "BATTLE_WRITE_FIXTURES");
    }
}

}  // namespace
}  // namespace battle_stealth_run
