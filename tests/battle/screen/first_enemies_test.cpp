// The first battle's enemies deciding over many turns: first.lua run for
// 20 player turns on its own tables (the player waits; the enemies chase
// and circle the room), and on the tables of tests/battle/scripts/
// first_enemies, whose enemies learn the strike and may step back.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <utility>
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
#include "tlib/tdl_writer.h"
#include "tools/battle_kit/battle_state_dump.h"
#include "tools/battle_kit/passive_rows.h"
#include "tools/battle_kit/scripted_battle.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace first_enemies {

// The enemies' strike (the first battle's), the player's plain strike
// (the same row with the plain range id 0x22000001, which no range row
// gives cells: the player does not reach anybody, and an enemy may step
// back from it), the built-in back step.
constexpr std::int32_t enemies_strike = 0x22000100;
constexpr std::int32_t enemies_plain_strike = 0x22000101;
constexpr std::int32_t enemies_back_step = 0x100000A0;
constexpr std::int32_t enemies_exit_trap = 900;

using enemies_table_t = battle_kit::script_table_t;

// The first battle's floor, field and range tables as committed; the
// units as the first battle's but the enemy's attack stat 12 (HP 8, then
// 12, 2, 1); record 500 learns the strike (0x22000100, levels 0 to 100),
// record 10 the plain strike (0x22000101, range id 0x22000001), both with
// the use rate 100 percent (the float at byte 16); the back
// step 0x100000A0 is a row of effect kind 3 that may act
// without targets (byte 87 bit 0x40); record 500 carries a kind-158 row
// with chance 1.0 (r1); battle text 276 of group 2 is "<unit> leaps back".
std::vector<enemies_table_t> enemies_tables() {
    tavrin::info::unitinf_t exit = battle_kit::unit_row({.id = enemies_exit_trap, .kind = 3});
    exit.set_i32_at(20, 2);
    exit.set_i32_at(0x20, static_cast<std::int32_t>(0x80000001u));
    const std::vector<tavrin::info::unitinf_t> units = {
        battle_kit::unit_row({.id = 10, .bases = {30.0f, 5.0f, 5.0f, 5.0f}}),
        battle_kit::unit_row({.id = 500, .kind = 1, .bases = {8.0f, 12.0f, 2.0f, 1.0f}}), exit};
    std::vector<tavrin::info::masterinf_t> masters;
    for (const auto& [id, skill] :
         {std::pair{10, enemies_plain_strike}, std::pair{500, enemies_strike}}) {
        tavrin::info::masterinf_t master{};
        master.set_i32_at(0, id);
        master.set_i32_at(8, skill);
        master.set_i16_at(12, 0);
        master.set_i16_at(14, 100);
        // The use rate (percent) the skill use rolls.
        master.set_f32_at(16, 100.0f);
        masters.push_back(master);
    }
    const tavrin::info::skillinf_t strike = battle_kit::scripted_strike_row(enemies_strike, 1000);
    tavrin::info::skillinf_t plain = strike;
    plain.set_i32_at(0, enemies_plain_strike);
    plain.set_i32_at(12, tavrin::info::skillinf_t::default_basic_attack);
    tavrin::info::skillinf_t back{};
    back.set_i32_at(0, enemies_back_step);
    back.set_i32_at(8, 0x23FFFFFF);
    back.set_i32_at(28, 3);
    back.set_u8_at(87, 0x40);
    const std::vector<tavrin::info::skillinf_t> skills = {strike, plain, back};
    const std::vector<tavrin::info::passiveinf_t> passives = {
        battle_kit::passive_row({.carrier = 500, .kind = 158, .value = 0, .r1 = 1.0f})};
    const auto table = [](const auto& rows) {
        return tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1, std::span(rows));
    };
    tavrin::tdl::writer_t texts = tavrin::tdl::writer_t::open_object();
    texts.put_string("2");
    {
        auto scope = texts.begin_object();
        const std::string line = "<unit> leaps back";
        texts.put_string("276");
        texts.put_string(line.c_str(), static_cast<int>(line.size()));
    }
    return {{"btFloorOrbelle", battle_kit::committed_script_table("first", "btFloorOrbelle")},
            {"btField", battle_kit::committed_script_table("first", "btField")},
            {"btRange", battle_kit::committed_script_table("first", "btRange")},
            {"btUnit", table(units)},
            {"btMaster", table(masters)},
            {"btSkill", table(skills)},
            {"btPassive", table(passives)},
            {"btText", texts.finish()}};
}

std::string first_script() {
    return battle_kit::battle_script_text("first.lua");
}

class FirstEnemies : public testing::Test {
protected:
    void load(const std::vector<enemies_table_t>& tables) {
        for (const enemies_table_t& file : tables) {
            gamedata_test::write_data(tree_, file.name, file.bytes);
        }
        forget();
    }
    ~FirstEnemies() override { forget(); }
    static void forget() {
        battle_kit::forget_script_tables();
        tavrin::bttext::reset();
    }
    std::string run(std::int64_t turns) {
        battle_kit::scripted_run_t options;
        options.turns = turns;
        return battle_kit::run_scripted_battle("first.lua", first_script(), options);
    }

    file_testing::FileTree tree_;
};

// The first battle's own tables, as committed.
std::vector<enemies_table_t> first_tables_committed() {
    std::vector<enemies_table_t> tables;
    for (const char* name :
         {"btFloorOrbelle", "btField", "btRange", "btUnit", "btMaster", "btSkill"}) {
        tables.push_back({name, battle_kit::committed_script_table("first", name)});
    }
    return tables;
}

// The moves of the enemies, one string per step ("serial x,y dir ...").
// An enemy's AI line with streams 1 to 3 worked out: its unit state
// advanced by `steps` (the 64-bit step s ^= s << 13, s ^= s >> 7,
// s ^= s << 17) for each stream; stream 0 is not checked.
std::string enemies_ai_streams(std::uint64_t seed, std::uint32_t s1, std::uint32_t s2,
                               std::uint32_t s3) {
    const auto advanced = [seed](std::uint32_t steps) {
        std::uint64_t s = seed;
        for (std::uint32_t k = 0; k < steps; ++k) {
            s ^= s << 13;
            s ^= s >> 7;
            s ^= s << 17;
        }
        return s;
    };
    char text[96];
    std::snprintf(text, sizeof text, " 0x%016llX 0x%016llX 0x%016llX\n",
                  static_cast<unsigned long long>(advanced(s1)),
                  static_cast<unsigned long long>(advanced(s2)),
                  static_cast<unsigned long long>(advanced(s3)));
    return text;
}

std::vector<std::string> enemy_moves(const std::string& report) {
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

// first.lua for 20 turns on its own tables: the player waits (no command
// given), the enemies (no skill learned) chase and circle the room.
// - Step 1, worked by hand (as in first_battle_test.cpp's win): the
//   acting phase holds; in the moving phase each enemy sees the player in
//   room 0 (targets {room 0, the player}), both counters 0 give the chase
//   count 15 (the player's room with limited sight), 14 after this chase,
//   and the guarded approach takes the only best cell: 0x20000003 (2, 3) ->
//   (3, 4) facing 3, 0x20000002 (6, 6) -> (5, 5) facing 7.
// - Step 2, worked out as the first battle's step 2 (first_battle_test.cpp;
//   the player's wait instead of a strike changes no decision, and
//   tests/battle/scripts/first_enemy_cells.py prints the same cells):
//   0x20000003 at (3, 4) stays in the guarded approach (stream-0 draws 0, 0,
//   1, 3 of step 1, then 0, 2, 3, 1, 4, 4), notes the plan and starts a
//   circuit of 22 steps negated by the half chance (-22, then -21), goal (6,
//   5): to (4, 5) facing 3; 0x20000002 at (5, 5) takes (5, 4) facing 0
//   (Chebyshev 1, taxicab 1 beats staying).
// - Steps 3 and 4, from the same script: in step 3 both enemies stand at
//   squared distance 1 from the player and 2 from each other, so they act
//   in their collected (serial) order: 0x20000002 at (5, 4) stays in the
//   guarded approach and starts its own circuit (goal (6, 4)): to (6, 4)
//   facing 2; 0x20000003 goes on with its circuit (goal (4, 2)): to (3, 4)
//   facing 7. Step 4: 0x20000003 (nearer) back to (4, 5) facing 3 on its
//   circuit (goal (6, 5)); 0x20000002 comes back beside the player in the
//   guarded approach: (5, 4) facing 6.
// - Steps 5 to 20, from the same script (run with --trace for every
//   decision): every moving decision first updates the chase counter
//   (below 3 in the player's room with limited sight it becomes 15) and
//   takes the guarded approach to the player; an enemy already beside the
//   player stays there, has no basic-attack record, notes no plan (no
//   meddler) and roams: the room has no entrance, so a circuit starts
//   whenever the wander count is 0 (10 to 30 steps and its sense), the goal
//   of the circuit's quarter is drawn anew at every step (the approaches
//   clear it), and the cell approach either steps (the chase count becomes
//   15 again) or keeps the cell. Kept cell: the room's entrances (none) and
//   the fallback (no skill wanted) end the decision with 0 and no order.
//   The turn driver's moving phase walks the enemies still to act in the
//   acting order (squared distance to the player, then to the nearest
//   other unit, then serial; touching enemies are not engaged: no
//   basic-attack record), a decision that moves ends the walk, and the
//   walks repeat until one changes nothing; an enemy whose decision gave 0
//   stays among those to act and decides again in the next walk.
//   Step 5: both enemies beside the player ((5, 4) and (4, 5)), squared
//   distances 1 and 2 alike: serial order. 0x20000002 stays in the
//   approach; its circuit (-24 -> -23) aims at (4, 4) (sx = +1 negated, sy
//   = +1: x = 2 + 15 / 4 - 1, y = 2 + 5 / 4 + 1), the player's own cell:
//   that cell cannot be entered, and staying ties with (4, 3) (Chebyshev
//   1, taxicab 1, centres 1 apart) and comes first: it keeps its cell, 0,
//   no order. 0x20000003 steps to (3, 4) facing 7 (circuit -18, goal (4,
//   2)), ending the walk; the next walk asks 0x20000002 again (-22, goal
//   (6, 4)): to (6, 4) facing 2. So the moves read 0x20000003 first, and
//   the step takes five decisions (53 = 42 + 6 + 5), not four: the old
//   script modelled one decision per enemy and step, the driver is right.
//   Step 18: 0x20000002 (serial order again) to (3, 4) facing 5, ending
//   the first walk; in the second walk 0x20000003 at (5, 4) aims at (4, 4)
//   too and keeps its cell (0, no order): that walk changed nothing and
//   ends the phase. One move, four decisions (183).
//   The room keeps the player in sight, so the wait count stays 2 and no
//   search or entrance comes up on this floor.
// - Marker orders: every step moves an enemy, and the moves' report runs
//   the player's refresh (keyed to the player, forced, the room perception
//   of room 0): both enemies visible in the player's room, the shown set
//   never filled, the sight mode already 2: one marker_t key=536870913
//   A=0 B=1 (waiting in the main container) units=[536870914,536870915]
//   after the moves of every step, stamped with the step's act counter.
//   The enemies' own steps stay in the player's room: no perception.
// - Random states: the units' own states as first_battle_test.cpp works
//   them out (nothing draws from them; an enemy's comes from its first
//   cell); the AI lines: stream 1 is the unit state advanced by 1 step (no
//   rule draws from it here); streams 2 and 3 start at 2 and 3 steps and
//   take one draw each at every upkeep of the enemy (the turn end's two
//   draws, at the opening of each of the 20 enemies' rounds: the 20
//   on_enemy_t lines per enemy) and none in the skill use (no skill
//   learned: the trial acts nothing, so its closing draws are not taken):
//   seed + 22 and seed + 23 steps, 0xAA40FE271F56B7F2 and
//   0x9F03B1811E01A61D for 0x20000002, 0x349DFE925E29BD96 and
//   0xDE22A4AD51924B6D for 0x20000003. Stream 0 is advanced by the
//   movement draws: the script ends with 0x196B4EF512FD62C0 for 0x20000002
//   and 0x03AE4D77167A5523 for 0x20000003.
// - The player's turn ends (the hunger and the HP accumulator; the
//   configuration's defaults: fullness 1 of 1, maximum HP 30, level 1):
//   turn end 1 only sets the turn-end-seen flag; turn end 2 finds the
//   party fed (last seen fullness 0 < 1): counter 0; turn ends 3 to 12 add
//   20 each: 200 at turn end 12, where the fullness falls 1 -> 0
//   (change_tp_t max_tp=1 tp=0, then the speak_t of voice 34, no lines).
//   Regeneration while fed, 2985 units a turn end from turn end 2 on
//   ((200 - 1) x 0.5 x 30): whole points at turn ends 5 (11940), 8 (1940 +
//   8955 = 10895) and 12 (895 + 4 x 2985 = 12835, 2835 kept; the
//   regeneration still runs in the turn end that empties the fullness);
//   each change_hp_t {30 30 30 1 0 0} leaves the HP at its maximum 30.
//   From turn end 13 the fullness is 0 and the party did not eat: no
//   regeneration, starvation 1.0: 0.05 x 30 x -1000 = -1500 a turn end
//   (the positive 2835 is dropped first): -10500 at turn end 19 takes one
//   point (change_hp_t {30 29 30 -1 0 0} and its pop_hp_t, cause 4), -500
//   kept; turn ends 20 and 21 leave -3500. End HP 29.
// - The saves around those turn ends: a turn end whose orders wait in the
//   main container keeps the command phase shut in its moment, so the
//   next moment takes the pending quick save and the command; the
//   following turn ends then find the battle changed by that step with no
//   quick save taken since: the suspend save (which clears the pending
//   request too) and the command at the next moment, until the next busy
//   turn end (first_battle_test.cpp and hunger_run_test.cpp walk the
//   moments).
// - The act counter: 8 at the first step, + 4 decisions = 12; then 6
//   between steps (5 and the wait) and one per decision: 22, 32, 42, 53
//   (five decisions), 63, ..., 173, 183 (four), 193, 203. The step's
//   marker_t and turnend_t carry that stamp.
// - The run ends with "end after 20 turns" at the 21st command phase, the
//   end state printed and the script going on.
TEST_F(FirstEnemies, TheFirstBattleForTwentyTurnsShowsTheChaseAndTheCircuits) {
    load(first_tables_committed());
    const std::string report = run(20);
    EXPECT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    const std::vector<std::string> moves = enemy_moves(report);
    ASSERT_EQ(moves.size(), 20u) << report;
    EXPECT_EQ(moves[0], "536870915 3,4 3 536870914 5,5 7");
    EXPECT_EQ(moves[1], "536870915 4,5 3 536870914 5,4 0");
    EXPECT_EQ(moves[2], "536870914 6,4 2 536870915 3,4 7");
    EXPECT_EQ(moves[3], "536870915 4,5 3 536870914 5,4 6");
    // Step 5: 0x20000002 decides first, keeps its cell, and moves in the
    // next walk; step 18: 0x20000003 keeps its cell.
    EXPECT_EQ(moves[4], "536870915 3,4 7 536870914 6,4 2");
    EXPECT_EQ(moves[17], "536870914 3,4 5");
    EXPECT_EQ(moves[19], "536870914 3,4 7 536870915 5,4 4");
    for (const char* stamp : {"count_turn=1 act=42\n", "count_turn=1 act=53\n",
                              "count_turn=1 act=183\n", "count_turn=1 act=203\n"}) {
        EXPECT_NE(report.find(std::string("  order: turnend_t key=- keys=- A=- B=- mode=- "
                                          "count_step=1 ") +
                              stamp),
                  std::string::npos)
            << stamp << report;
    }
    EXPECT_NE(report.find("  order: marker_t key=536870913 keys=[] A=0 B=1 mode=0 "
                          "units=[536870914,536870915] act=12\n"),
              std::string::npos)
        << report;
    // Streams 2 and 3 after 20 upkeeps of the enemy: seed + 22 and + 23
    // (above).
    for (const std::uint64_t seed : {0xA496A038CF55F5B7ull, 0x715A27D9D3F8B0A1ull}) {
        EXPECT_NE(report.find(enemies_ai_streams(seed, 1, 22, 23)), std::string::npos) << report;
    }
    // Stream 0 as the script works it out, streams 2 and 3 as above.
    EXPECT_NE(report.find(" streams 0x196B4EF512FD62C0 0x453330A07238D39C 0xAA40FE271F56B7F2 "
                          "0x9F03B1811E01A61D\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("  screen: command 20: wait\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  screen: end after 20 turns\n"), std::string::npos) << report;
    // The elapsed-turn counter counts every player turn end.
    EXPECT_NE(report.find("  state: turn pc 21 ex 21 en 21 tw 0 seen 21,21\n"), std::string::npos)
        << report;
    // The units' random states as first_battle_test.cpp works them out: no
    // draw touches them, and an enemy's stays the one of its first cell.
    // The player's turn ends that change its HP or fullness (above).
    std::vector<std::string> turn_end_changes;
    std::string turn_end;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("  screen: turn end ")) {
            turn_end = line.substr(19, line.find(',') - 19);
        } else if (line.starts_with("  order: change_hp_t ")) {
            const std::size_t at = line.find(" change={") + 9;
            turn_end_changes.push_back(turn_end + " hp " + line.substr(at, line.find('}') - at));
        } else if (line.starts_with("  order: change_tp_t ")) {
            turn_end_changes.push_back(
                turn_end +
                line.substr(line.find(" max_tp="), line.find(" flag=") - line.find(" max_tp=")));
        } else if (line.starts_with("  order: speak_t ")) {
            turn_end_changes.push_back(turn_end + " speak");
        }
    }
    EXPECT_EQ(
        turn_end_changes,
        (std::vector<std::string>{"5 hp 30 30 30 1 0 0", "8 hp 30 30 30 1 0 0", "12 max_tp=1 tp=0",
                                  "12 speak", "12 hp 30 30 30 1 0 0", "19 hp 30 29 30 -1 0 0"}));
    // The player's HP of 29: three regenerated points lost to the cap,
    // one starvation point at turn end 19 (above).
    for (const char* line : {"  state: unit 0x20000001 record 10 at 4,4 dir 4 hp 29 side "
                             "0x00000001 seed 0xA496A038689F65C5\n",
                             " side 0x00000100 seed 0xA496A038CF55F5B7\n  state: ai 0x20000002 ",
                             " side 0x00000100 seed 0x715A27D9D3F8B0A1\n  state: ai 0x20000003 "}) {
        EXPECT_NE(report.find(line), std::string::npos) << line << report;
    }
    testing_support::check_committed_file(
        battle_kit::battle_scripts_dir() / "first_turns.golden",
        [](const std::string& text) {
            return std::vector<std::uint8_t>(text.begin(), text.end());
        }(report),
        "BATTLE_WRITE_FIXTURES");
    EXPECT_EQ(run(20), report);
}

// first.lua for (up to) 20 turns on the first_enemies tables: the loss.
// - Step 1 as on the first battle's tables (the acting phase: the skill use
//   finds nobody in reach; the moving phase: the chase to (3, 4) facing 3
//   and (5, 5) facing 7).
// - Step 2 (turn counter 2): the back step is not tried (last_back_step 0,
//   0 + 2 < 2 fails); the skill phase (chase allowed: no kind-52 row) calls
//   the skill use with mode 2 and shot {-1, 0, 1, 1}: 0x20000003 beside the
//   player strikes (the strike's use rate 100). 0x20000002 at (5, 5) strikes
//   too (the strike reaches the cell it faces after the skill use turns it).
//   Damage: v = 1.0 x the enemy's stat 2 (12) + 0 = 12; defence 12 - 0.5 x
//   the player's stat 3 (5) = 9.5, truncated 9: HP 30 -> 21 -> 12.
// - Step 3 (turn 3): 0 + 2 < 3: the back step is tried; its chance is 1.0
//   (no draw); the player's basic attack is the plain strike (range id
//   0x22000001), so it does not stop the step; the cell one step away from
//   the player is free: the player is the target; the enemy touches it, so
//   it turns to face it (direction away + 4) and the back step 0x100000A0 is
//   carried out (no target needed): the act, then the line of text 276
//   "<unit> leaps back" with the enemy's (empty) name, tagged with the act
//   counter (27, then 28); last_back_step = 3; the decision's result is the
//   act's, so neither strikes in this step.
// - Step 4 (turn 4): 3 + 2 < 4 fails: both strike again: 12 -> 3 -> -6, the
//   second strike kills the player (died=1).
// - The player is gone: the command phase cannot open; the screen ends the
//   battle quietly ("end no player", the end rules' loss without a
//   question), the end state lists the two enemies, the script goes on.
// - Marker orders: step 1 moves both enemies (a wait: a top-level marker_t
//   keyed to the player, A=0 B=1, units both enemies, act 12, as on the
//   first battle's tables); from step 2 on the enemies strike or step back
//   without moving, so no move is reported and no marker order follows.
// - Random states: the units' own as first_battle_test.cpp works them out
//   (the player's line is gone with the player). AI stream 0 is advanced
//   only by step 1's guarded approach (its shuffle's index draws, one
//   output each: 2 for 0x20000002, 4 for 0x20000003), so it reads seed + 2
//   = 0xC2543DAD2CEDC53B and seed + 4 = 0xA1517ED9BDE5A98D; stream 1 keeps
//   seed + 1 (0x453330A07238D39C, 0x8AF14F531B674980). Streams 2 and 3
//   start at seed + 2 and + 3 and take one draw each at each of the
//   enemy's 4 upkeeps (steps 1 to 4: 4 on_enemy_t lines per enemy) and
//   one each when the skill use has acted (its trial's closing draws):
//   the strikes of steps 2 and 4; step 1's use finds nobody in reach and
//   step 3's back step is the decision's own act, so neither draws. Both
//   enemies: seed + 8 and seed + 9 (0xE2B2B67DD24EF861,
//   0x594D3C9CDEFA5DD1 for 0x20000002; 0x5AA66288A50C8E5C,
//   0xA6505598662E8040 for 0x20000003).
TEST_F(FirstEnemies, EnemiesThatStrikeAndStepBackKillTheWaitingPlayer) {
    load(enemies_tables());
    const std::string report = run(20);
    EXPECT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_EQ(enemy_moves(report)[0], "536870915 3,4 3 536870914 5,5 7");
    EXPECT_NE(report.find("hp={30,21,30,-9,0,0} extra=0 carried=0 repeat=0 blow=-1"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("hp={3,-6,30,-9,0,1}"), std::string::npos) << report;
    EXPECT_NE(report.find("text=\"[ff8000][] leaps back\" link=gone delay=0 act=28"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("  screen: end no player\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("  screen: command 5"), std::string::npos) << report;
    for (const char* line :
         {"  state: ai 0x20000002 streams 0xC2543DAD2CEDC53B 0x453330A07238D39C ",
          "  state: ai 0x20000003 streams 0xA1517ED9BDE5A98D 0x8AF14F531B674980 "}) {
        EXPECT_NE(report.find(line), std::string::npos) << line << report;
    }
    // Streams 2 and 3: four upkeeps and two acting skill uses (above).
    for (const std::uint64_t seed : {0xA496A038CF55F5B7ull, 0x715A27D9D3F8B0A1ull}) {
        EXPECT_NE(report.find(enemies_ai_streams(seed, 1, 8, 9)), std::string::npos) << report;
    }
    EXPECT_EQ(report.find("  state: unit 0x20000001"), std::string::npos) << report;
    for (const char* line : {" side 0x00000100 seed 0xA496A038CF55F5B7\n  state: ai 0x20000002 ",
                             " side 0x00000100 seed 0x715A27D9D3F8B0A1\n  state: ai 0x20000003 "}) {
        EXPECT_NE(report.find(line), std::string::npos) << line << report;
    }
    testing_support::check_committed_file(
        battle_kit::battle_scripts_dir() / "first_enemies.golden",
        [](const std::string& text) {
            return std::vector<std::uint8_t>(text.begin(), text.end());
        }(report),
        "BATTLE_WRITE_FIXTURES");
    EXPECT_EQ(run(20), report);
}

TEST(FirstEnemiesFiles, TheCommittedTablesAreTheTestsOwn) {
    for (const enemies_table_t& file : enemies_tables()) {
        testing_support::check_committed_file(battle_kit::battle_scripts_dir() / "first_enemies" /
                                                  "data" / (std::string(file.name) + ".dat"),
                                              file.bytes, "BATTLE_WRITE_FIXTURES");
    }
}

}  // namespace first_enemies
