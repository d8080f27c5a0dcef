// The party's hunger at the player's turn ends, run as a scripted battle:
// tests/battle/scripts/hunger.lua on the first battle's tables with a battle
// configuration of its own (tests/battle/scripts/hunger/data), the player
// alone, ten waits. gametool battle run prints the same report from the
// committed files (hunger.golden).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/empty_field.h"
#include "battle/kit/script_tables.h"
#include "battle/kit/state/floor_rows.h"
#include "gamedata/config_cells.h"
#include "gamedata/gamedata_test_util.h"
#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "support/source_tree.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/battle_state_dump.h"
#include "tools/battle_kit/scripted_battle.h"

namespace hunger_run {

// The first battle's tables, as committed.
const char* const hunger_first_tables[] = {"btFloorOrbelle", "btField", "btUnit",
                                           "btMaster",       "btSkill", "btRange"};

// The battle configuration: the fullness limit (cell 3) and the maximum
// fullness (cell 4) both 21, so the party starts at 21 (the status record's
// fullness is unset: the largest int32, limited to the maximum); the hunger
// threshold (cell 111) 40. Every other cell keeps its reader's default: the
// hunger rate 20 (108), the unit of the HP accumulator 10000 (115), the
// regeneration base 200, 1.0 per level, 0.5 (112 to 114).
const gamedata_test::cells_t hunger_cells = {{3, 21}, {4, 21}, {111, 40}};

// Integer variables 0 to 12 as the first battle's (floor 3001 and the
// kit's seed words): the player's random state is the first battle's.
const std::vector<std::int32_t> hunger_values = {0, 0, 0, 0, 0, 0, 0x00020001, 3001, 1, 2, 3, 4, 0};

std::string hunger_step(std::int32_t n) {
    const std::string act = std::to_string(6 * n + 2);
    return "  screen: command " + std::to_string(n) + ": wait\n  screen: step " +
           std::to_string(n) +
           " wait -1\n"
           "  order: still_t key=- keys=- A=- B=- mode=- unit=536870913 direction=-1 "
           "run_in_place=0 act=" +
           act +
           "\n"
           "  order: turnend_t key=- keys=- A=- B=- mode=- count_step=1 count_turn=1 act=" +
           act + "\n  screen: booster 0.1\n";
}

// A turn end's screen line. The DP decay runs only while a DP-bound
// companion is in the battle (there is none): the DP stays and nothing is
// recorded for it.
std::string hunger_turn_end(std::int32_t n) {
    return "  screen: turn end " + std::to_string(n) + "," + std::to_string(n) + "\n";
}

std::string hunger_tp(std::int32_t n, std::int32_t fullness) {
    return "  order: change_tp_t key=536870913 keys=[] A=0 B=1 mode=0 target=536870913 max_tp=21 "
           "tp=" +
           std::to_string(fullness) + " flag=0 act=" + std::to_string(6 * n) + "\n";
}

std::string hunger_hp(std::int32_t n) {
    return "  order: change_hp_t key=536870913 keys=[] A=0 B=1 mode=0 target=536870913 "
           "change={30 30 30 1 0 0} rect=[4,4,5,5) is_player=1 is_valet=0 pop=0 delay=0 act=" +
           std::to_string(6 * n) + "\n";
}

// The run, worked out by hand.
//
// The script prints the seed word and three answers, then the report, then
// the run's answer, KIT_Hunger's four values and its last line.
//
// Player's turn ends (the screen's "turn end N,N"; the first one before
// command 1, the 11th after the 10th wait):
// - turn end 1: the turn-end-seen flag was clear: no hunger, no
//   accumulator. The floor's healing-block word is 0 (healing allowed).
// - turn end 2: the last seen hunger (0, the dungeon record's) is below
//   the fullness 21: the party ate, the progress counter stays 0; 21 is
//   stored as seen. Regeneration: (200 - 1 x 1.0) x 0.5 = 99.5, x the
//   maximum HP 30 = 2985 units into the accumulator: 2985.
// - from turn end 3 on the party did not eat (seen 21, then each turn's
//   fullness before its drop); no companion, no kind-10 row, no floor
//   multiplier bit, no difficulty factor: rate 20. The counter goes 20, 40
//   -> a point of hunger at turn end 4 and every second turn end after it
//   (6, 8, 10); it is 20 after turn ends 3, 5, 7, 9, 11.
//   Each point: a change_tp_t {player, fullness after, 21, false} keyed to
//   the player, waiting in the main container (A=0 B=1). At turn end 4 the
//   fullness falls 21 -> 20 (20 <= 20 < 21): the player's kind-147
//   passive skills are offered (it has none) and voice event 33 plays: a
//   speak_t keyed to the player, no voice lines (the kit's unit has no
//   voice rows). 20 -> 19, 19 -> 18, 18 -> 17 cross no voice mark.
// - the accumulator gains 2985 every turn end from 2 on: 11940 at turn end
//   5 gives a whole point (+1, 1940 kept), 1940 + 3 x 2985 = 10895 at turn
//   end 8 the next (+1, 895 kept); turn ends 9 to 11 leave 895 + 3 x 2985 =
//   9850. Each +1 is applied: change_hp_t {30, 31, 30, +1, not bounded,
//   style 0} (the HP stays at its maximum 30), after the turn's
//   change_tp_t.
// End: fullness 17 of 21, counter 20, accumulator 9850.
//
// Acts: 1 when the battle is made, 2 after its initialisation, the first
// turn: 3 to 5 the per-turn flow's calls, 6 the opening, 7 the finish, 8
// step 1. Each later turn takes six more (three calls, the opening, the
// finish, the step; no enemy acts): step n is stamped 6n + 2, turn end n's
// orders 6n.
//
// Moments. Frame 183 is the first battle's first moment after the start
// presentation. Each moment first takes a pending quick save (which also
// clears the battle-changed flag); the per-turn flow ends the turn and asks
// for the next save ("pending save"); a turn end whose orders wait in the
// main container keeps the command phase shut for that moment; the command
// stage with the battle changed since the last step writes the suspend
// save (clearing the pending request too) and drops the next frame's time;
// the screen is busy while the step's presentation plays in the sub
// container, so the per-turn flow and the next command wait for it: the
// still order's 0.275 s wait takes 17 frames of 1/60 s (16/60 < 0.275 <=
// 17/60), 18 when a suspend save dropped a frame's time. A quick save taken
// in the moment after a step clears that step's battle-changed flag before
// its turn end; a step after which no quick save was pending ends its turn
// with the suspend save, and its command comes at the next moment.
// - 183: turn end 1, pending save, command 1 (step 1). 184: quick save.
// - 200: turn end 2 (no orders), pending save, command 2. 201: quick save.
// - 217: turn end 3, pending save, command 3. 218: quick save.
// - 234: turn end 4 with change_tp_t and speak_t on the command container:
//   busy for that moment; 235: the quick save, command 4 (no save pending
//   after it).
// - 252: turn end 5 with change_hp_t; 253: quick save, command 5.
// - 270: turn end 6 with change_tp_t; 271: quick save, command 6.
// - 288: turn end 7 without orders, step 6 changed the battle: suspend
//   save; 289: command 7 (its wait takes 18 frames).
// - 307: turn end 8 with change_tp_t and change_hp_t; 308: quick save,
//   command 8. 325: turn end 9, suspend save; 326: command 9.
// - 344: turn end 10 with change_tp_t; 345: quick save, command 10.
// - 362: turn end 11, pending save, suspend save. 363: ten commands taken:
//   "end after 10 turns", the screen ends; frame 363's draw finds the life
//   list empty: "after 363 frames" (183 + 10 x 17 + 2 dropped frames + 8
//   moments of the turn ends' orders and suspend saves).
// End state: the player at (4, 4) facing 4, HP 30, its random state the
// first battle's; 11 turns and turn ends, snapshot 11,11; the placement
// generator never shuffled (no enemy, the player at the room's centre);
// latest result -1.
std::string hunger_report() {
    std::string r =
        "621805577\n"
        "true\n"
        "true\n"
        "true\n"
        "hand-back 1: after 363 frames\n"
        "  screen: screen made\n"
        "  screen: quick save\n";
    const std::string pending = "  screen: pending save\n";
    const std::string quick = "  screen: quick save\n";
    const std::string suspend = "  screen: suspend save\n";
    r += hunger_turn_end(1) + pending + hunger_step(1);
    r += quick + hunger_turn_end(2) + pending + hunger_step(2);
    r += quick + hunger_turn_end(3) + pending + hunger_step(3);
    r += quick + hunger_turn_end(4) + hunger_tp(4, 20) +
         "  order: speak_t key=536870913 keys=[] A=0 B=1 mode=0 voices=[] act=24\n" + pending +
         quick + hunger_step(4);
    r += hunger_turn_end(5) + hunger_hp(5) + pending + quick + hunger_step(5);
    r += hunger_turn_end(6) + hunger_tp(6, 19) + pending + quick + hunger_step(6);
    r += hunger_turn_end(7) + pending + suspend + hunger_step(7);
    r += hunger_turn_end(8) + hunger_tp(8, 18) + hunger_hp(8) + pending + quick + hunger_step(8);
    r += hunger_turn_end(9) + pending + suspend + hunger_step(9);
    r += hunger_turn_end(10) + hunger_tp(10, 17) + pending + quick + hunger_step(10);
    r += hunger_turn_end(11) + pending + suspend + "  screen: end after 10 turns\n";
    r += battle_kit::first_battle_grid;
    char unit[160];
    std::snprintf(unit, sizeof unit,
                  "  state: unit 0x20000001 record 10 at 4,4 dir 4 hp 30 side 0x00000001 seed "
                  "0x%016llX\n",
                  static_cast<unsigned long long>(
                      battle_kit::derived_unit_seed(hunger_values, 0x20000001, false, 4, 4)));
    r += unit;
    r += battle_kit::derived_state_lines(hunger_values, 11, -1, 11, 0, 0, 11);
    r += "true\n"
         "17\t21\t20\t9850\n"
         "after the battle\n"
         "script: ok\n";
    return r;
}

const char hunger_commands[] = "wait; wait; wait; wait; wait; wait; wait; wait; wait; wait";

class HungerRun : public testing::Test {
protected:
    HungerRun() : data_(tree_) {
        for (const char* name : hunger_first_tables) {
            gamedata_test::write_data(
                tree_, name,
                battle_kit::read_file_bytes(battle_kit::battle_scripts_dir() / "first" / "data" /
                                            (std::string(name) + ".dat")));
        }
        data_.config(hunger_cells);
        battle_kit::forget_script_tables();
    }
    ~HungerRun() override { battle_kit::forget_script_tables(); }

    std::string run() {
        return battle_kit::run_scripted_battle("hunger.lua",
                                               battle_kit::battle_script_text("hunger.lua"),
                                               {hunger_commands, false, 0, 10});
    }

    file_testing::FileTree tree_;
    battle_kit::floor_data_t data_;
    battle_kit::empty_field_t field_;
};

TEST_F(HungerRun, TenWaitsCostFourPointsOfHungerWithOneVoiceAndRegenerateTwoWholePoints) {
    const std::string report = run();
    EXPECT_EQ(battle_kit::without_snapshot_document(report), hunger_report());
    testing_support::check_committed_file(battle_kit::battle_scripts_dir() / "hunger.golden",
                                          std::vector<std::uint8_t>(report.begin(), report.end()),
                                          "BATTLE_WRITE_FIXTURES");
    EXPECT_EQ(run(), report);
}

// gametool battle run reads the committed tables: the first battle's and
// the configuration written above.
TEST_F(HungerRun, TheCommittedTablesAreTheFirstBattlesWithTheHungerConfiguration) {
    const auto folder = battle_kit::battle_scripts_dir() / "hunger" / "data";
    for (const char* name : hunger_first_tables) {
        testing_support::check_committed_file(
            folder / (std::string(name) + ".dat"),
            battle_kit::read_file_bytes(battle_kit::battle_scripts_dir() / "first" / "data" /
                                        (std::string(name) + ".dat")),
            "BATTLE_WRITE_FIXTURES");
    }
    testing_support::check_committed_file(
        folder / "btConfig.dat",
        battle_kit::read_file_bytes(tree_.Path() / "data" / "btConfig.dat"),
        "BATTLE_WRITE_FIXTURES");
}

}  // namespace hunger_run
