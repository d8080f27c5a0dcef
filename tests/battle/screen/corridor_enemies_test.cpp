// Enemies deciding on a floor with rooms, doorways and a corridor:
// tests/battle/scripts/corridor_enemies.lua on the corridor battle's floor
// (tests/battle/scripts/corridor), with tables the test writes (committed
// under tests/battle/scripts/corridor_enemies/data; BATTLE_WRITE_FIXTURES=1
// rewrites them and the golden).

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
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/tables.h"
#include "gamedata/tables/unit_records.h"
#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "support/source_tree.h"
#include "tlib/fld_writer.h"
#include "tlib/floor_lookups.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tlib/tdl_writer.h"
#include "tools/battle_kit/passive_rows.h"
#include "tools/battle_kit/scripted_battle.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace corridor_enemies {

using corridor_enemies_table_t = battle_kit::script_table_t;

// The corridor battle's floor and field tables as committed; its units
// (the player, record 10: HP 30, then 5, 5, 5; the enemy, record 500: HP
// 8, then 3, 2, 1, no skill learned; the exit trap 900); the built-in back
// step 0x100000A0, a row of effect kind 3 that may act without targets
// (byte 87 bit 0x40); record 500 carries a kind-158 row with chance 1.0
// (r1); battle text 276 of group 2 is "<unit> leaps back".
std::vector<corridor_enemies_table_t> corridor_enemies_tables() {
    tavrin::info::unitinf_t exit = battle_kit::unit_row({.id = 900, .kind = 3});
    exit.set_i32_at(20, 2);
    exit.set_i32_at(0x20, static_cast<std::int32_t>(0x80000001u));
    const std::vector<tavrin::info::unitinf_t> units = {
        battle_kit::unit_row({.id = 10, .bases = {30.0f, 5.0f, 5.0f, 5.0f}}),
        battle_kit::unit_row({.id = 500, .kind = 1, .bases = {8.0f, 3.0f, 2.0f, 1.0f}}), exit};
    tavrin::info::skillinf_t back{};
    back.set_i32_at(0, 0x100000A0);
    back.set_i32_at(8, 0x23FFFFFF);
    back.set_i32_at(28, 3);
    back.set_u8_at(87, 0x40);
    const std::vector<tavrin::info::skillinf_t> skills = {back};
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
    return {{"btFloorOrbelle", battle_kit::committed_script_table("corridor", "btFloorOrbelle")},
            {"btField", battle_kit::committed_script_table("corridor", "btField")},
            {"btUnit", table(units)},
            {"btSkill", table(skills)},
            {"btPassive", table(passives)},
            {"btText", texts.finish()}};
}

std::string corridor_enemies_script() {
    return battle_kit::battle_script_text("corridor_enemies.lua");
}

// The player waits once, walks west out of room 0 through its doorway (20,
// 17) along the corridor to (13, 17), one south and west into room 2
// (entered at (9, 18), beside its doorway (10, 18)); then it waits (the
// commands are used up) until the 22nd turn.
const char corridor_enemies_commands[] =
    "wait; walk 6; walk 6; walk 6; walk 6; walk 6; walk 6; walk 6; walk 6; walk 4; walk 6; "
    "walk 6; walk 6; walk 6";

class CorridorEnemies : public testing::Test {
protected:
    CorridorEnemies() {
        for (const corridor_enemies_table_t& file : corridor_enemies_tables()) {
            gamedata_test::write_data(tree_, file.name, file.bytes);
        }
        forget();
    }
    ~CorridorEnemies() override { forget(); }
    static void forget() {
        battle_kit::forget_script_tables();
        tavrin::bttext::reset();
    }
    std::string run() {
        battle_kit::scripted_run_t options{corridor_enemies_commands, false, 0};
        options.turns = 22;
        return battle_kit::run_scripted_battle("corridor_enemies.lua", corridor_enemies_script(),
                                               options);
    }

    file_testing::FileTree tree_;
};

// The moves of one unit, "x,y dir" per step ("-" for none), from the report.
std::vector<std::string> corridor_enemies_moves(const std::string& report, const char* serial) {
    std::vector<std::string> moves;
    std::string step = "-";
    std::istringstream lines(report);
    const std::string unit = std::string(" unit=") + serial + " ";
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("  order: move_t ") && line.find(unit) != std::string::npos &&
            line.find(" first_step=0 ") != std::string::npos) {
            const auto field = [&line](const std::string& name) {
                const std::size_t at = line.find(" " + name + "=") + name.size() + 2;
                return line.substr(at, line.find(' ', at) - at);
            };
            step = field("cell_x") + "," + field("cell_y") + " " + field("direction");
        } else if (line.starts_with("  order: turnend_t ")) {
            moves.push_back(step);
            step = "-";
        }
    }
    return moves;
}

// The floor (the generator's, 65 x 64, grid cells = the script's unit
// cells + 2): room 0 is x 21..29, y 5..18 with the doorways (20, 17) and
// (28, 19); room 2 is x 4..9, y 17..29 with the doorways (10, 18) and (8,
// 30). Enemy sight: radius 2, limited. Serials: 0x20000002 (536870914) the
// enemy of room 2, at (6, 21); 0x20000003 (536870915) the enemy of room 0,
// at (29, 6). Neither has a basic-attack record or a skill: the skill use
// finds nothing, and the acting phase (the fallback without a wanted skill)
// gives 0 without an order. AI stream 0 starts at the unit's own state (the
// end state's "seed"). tests/battle/scripts/corridor_enemies_cells.py works
// out apart from the code (draws and cells) all 22 steps of both enemies
// and their AI streams 0 at the end (0x3F0611394DFF5B48 for 0x20000002,
// 0x5F92FBBF481504FE for 0x20000003), and compares them with the golden.
// - Acting order: the squared distance to the player: 0x20000003 first
//   (185 against 241 in step 1) until the enemy of room 2 is the nearer
//   (step 7 on, its moves printed first).
// - Step 1 (wait). 0x20000003 sees the player in its room: targets {room
//   0, player}, aware, wait count 2; both counters 0: update_chase finds
//   room 0 among the targets' rooms, limited sight: chase 15, 14 after this
//   chase; no side-step target: the guarded approach to the player: stay
//   (Chebyshev 11, taxicab 19) and the fitting directions 0, 4, 5, 6, 7
//   (four index draws for the shuffle); (28, 7) alone is at Chebyshev 10,
//   taxicab 17: to (28, 7) facing 5. 0x20000002 (room 2) does not see the
//   player (another room, 15 cells away): not aware, wait 0; update_chase
//   (room 2, -1, 1) leaves the chase 0 (room 2 is no target's room); the
//   room has doorways but its trail is empty and the wander count 0: a
//   circuit starts: 10 + 16 (index draw below 21) = 26, negated by the
//   half chance: -26. Goal: middle (7, 23), sx = -1, sy = -1, a negative
//   count negates sx: x = 4 + 6 / 4 + 1 = 6, y = 17 + 13 x 3 / 4 + 0 = 26
//   (jitter draws 2 and 1); the count moves to -25; the cell approach (7
//   draws) takes (6, 22) facing 4, the only cell at Chebyshev 4, taxicab 4;
//   the step counts an entrance step (1) and update_chase (mode 0, the
//   player not seen) keeps 0. Marker: the player's refresh of the moves'
//   report sees 0x20000003 in its room: marker_t units=[536870915].
// - Step 2 (the player onto the doorway (20, 17), a corridor cell): the
//   player's step notes the doorway as its last cell and gives room 0's
//   enemy the other doorway (28, 19) as a recent entry. 0x20000003 loses
//   sight: the player is out of its room and 10 cells away (radius 2): not
//   aware, wait 2 -> 1 (old 2); chase 14 -> 13 but the enemy sees nobody,
//   nothing is alarmed and no target was perceived: no approach; no
//   circuit starts (wander 0, its trail holds room-0 cells); update_chase
//   (mode 0) finds no target in view: chase stays; the room step: the old
//   wait count 2 is positive and the player's last cell (20, 17) is one of
//   room 0's doorways: it becomes entry_target; entrance step 1; the
//   doorway approach (7 draws): (27, 8) facing 5 (Chebyshev 9, taxicab 16,
//   alone). 0x20000002: circuit -25 -> -24, goal (5, 27) (sx = +1, sy =
//   -1; jitters 0, +1): to (5, 23) facing 5.
// - Step 3: 0x20000003 searches on (old wait 1, the goal kept): (26, 9)
//   facing 5; from step 4 the wait count is 0 and the goal stays the
//   doorway: diagonally to (21, 14), then south along the wall, since the
//   diagonal from (21, 16) onto the doorway would cut the wall's corner at
//   (20, 16): (21, 17) in step 11, the doorway in step 12 (its chase count
//   down to 3). Steps 13 to 22, in the corridor (the doorway is a corridor
//   cell): nobody in view, no circuit in a corridor: the trail step (all 8
//   neighbours shuffled, 7 draws; the cells off its trail first, then the
//   oldest): the one open cell off the trail is always the next one west
//   (south at the bend (13, 17)): (19, 17) ... (13, 17), (13, 18), (12,
//   18), (11, 18); update_chase keeps the count (its trail's newest cell,
//   its own, lies in no room) and the count runs out in step 15.
//   0x20000002:
//   -24 -> -23, goal (8, 26) (sx = +1, sy = +1, jitters 0, 0): to (6, 24)
//   facing 3; steps 4 to 13 walk the same circuit (-23 down to -13, a new
//   goal drawn at every step, the script's cells).
// - Step 14: the player enters room 2 at (9, 18): 0x20000002 sees it
//   (same room), the chase count (0, below 3 in the target's room) becomes
//   15, 14 after this chase, and the guarded approach brings it beside the
//   player: (6, 22), (7, 21), (8, 20), (9, 19) in steps 14 to 17, each
//   facing 1.
// - Step 18 (turn 18, the acting phase): 0x20000002 prepares the back step
//   (its kind-158 row, chance 1.0); 0 + 2 < 18: tried; the player touches
//   it, no ally of the player with another basic attack stands by, and the
//   cell away from the player, (9, 20), is free (the player's own basic
//   attack is the plain one, which never stops it): the player is the target;
//   the enemy turns to face it (direction away 4, turned by 4: 0) and the
//   back step 0x100000A0 is carried out without targets (an action_t,
//   skill 268435616, act 179: the step's first decision) and the line of
//   text 276 follows with the enemy's empty name, "[ff8000][] leaps back",
//   tagged 179; last_back_step = 18; the act's result ends the decision
//   (no move: the row has no relocation). Step 19 (18 + 2 not below 19):
//   chase 11 -> 10, the guarded approach keeps it beside the player; no
//   basic-attack record, no plan: the circuit (-13 -> -12, goal (4, 20))
//   takes it to (8, 20) facing 5, chase 15 again; step 20: the chase back to
//   (9, 19) facing 1; step 21 (18 + 2 < 21): the back step again (act 208);
//   step 22 as step 19 (goal (6, 20)): (8, 20) facing 5.
// - The act counter: 8 + 4 decisions = 12 at step 1, then 6 between steps
//   and one per decision (22, 32, ...); step 18 takes three decisions (the
//   back step acted, so 0x20000002 does not decide in the moving phase):
//   172 + 6 + 3 = 181.
// - The run ends with "end after 22 turns" at the 23rd command phase, the
//   end state printed and the script going on.
TEST_F(CorridorEnemies, TheEnemiesChaseStepBackLoseSightSearchAndCircle) {
    const std::string report = run();
    EXPECT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    const std::vector<std::string> room0 = corridor_enemies_moves(report, "536870915");
    const std::vector<std::string> room2 = corridor_enemies_moves(report, "536870914");
    ASSERT_EQ(room0.size(), 22u) << report;
    ASSERT_EQ(room2.size(), 22u) << report;
    // The chase, then the search for the doorway.
    EXPECT_EQ(room0[0], "28,7 5");
    EXPECT_EQ(room0[1], "27,8 5");
    EXPECT_EQ(room0[2], "26,9 5");
    EXPECT_EQ(room0[10], "21,17 4");
    EXPECT_EQ(room0[11], "20,17 6");
    // The circuit of room 2.
    EXPECT_EQ(room2[0], "6,22 4");
    EXPECT_EQ(room2[1], "5,23 5");
    EXPECT_EQ(room2[2], "6,24 3");
    // Beside the player, then the back steps (no move).
    EXPECT_EQ(room2[16], "9,19 1");
    EXPECT_EQ(room2[17], "-");
    EXPECT_EQ(room2[18], "8,20 5");
    EXPECT_EQ(room2[19], "9,19 1");
    EXPECT_EQ(room2[20], "-");
    EXPECT_EQ(room2[21], "8,20 5");
    EXPECT_EQ(room0[19], "13,18 4");
    EXPECT_EQ(room0[21], "11,18 6");
    for (const char* line : {"  state: ai 0x20000002 streams 0x3F0611394DFF5B48 ",
                             "  state: ai 0x20000003 streams 0x5F92FBBF481504FE "}) {
        EXPECT_NE(report.find(line), std::string::npos) << line << report;
    }
    EXPECT_NE(report.find("  order: marker_t key=536870913 keys=[] A=0 B=1 mode=0 "
                          "units=[536870915] act=12\n"),
              std::string::npos)
        << report;
    for (const char* act : {"179", "208"}) {
        EXPECT_NE(
            report.find(std::string("  order: log_t key=536870914 keys=[] A=0 B=1 mode=0 act=") +
                        act + " text=\"[ff8000][] leaps back\""),
            std::string::npos)
            << act << report;
    }
    EXPECT_NE(report.find(" skill=268435616 "), std::string::npos) << report;
    EXPECT_NE(report.find("count_step=1 count_turn=1 act=181\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  screen: end after 22 turns\n"), std::string::npos) << report;
    testing_support::check_committed_file(
        battle_kit::battle_scripts_dir() / "corridor_enemies.golden",
        std::vector<std::uint8_t>(report.begin(), report.end()), "BATTLE_WRITE_FIXTURES");
    EXPECT_EQ(run(), report);
}

TEST(CorridorEnemiesFiles, TheCommittedTablesAreTheTestsOwn) {
    for (const corridor_enemies_table_t& file : corridor_enemies_tables()) {
        testing_support::check_committed_file(battle_kit::battle_scripts_dir() /
                                                  "corridor_enemies" / "data" /
                                                  (std::string(file.name) + ".dat"),
                                              file.bytes, "BATTLE_WRITE_FIXTURES");
    }
}

}  // namespace corridor_enemies
