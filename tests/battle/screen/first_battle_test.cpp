// The first scripted battle (tests/battle/scripts/first*.lua) on the kit's
// floor data: the tables are the test's own writers' (committed under
// tests/battle/scripts/first/data, BATTLE_WRITE_FIXTURES=1 rewrites them),
// and gametool battle run prints the same reports from the committed files.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/empty_field.h"
#include "battle/kit/script_tables.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/kit/state/range_rows.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/state/data/seed_block.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/tables/unit_records.h"
#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "support/log_capture.h"
#include "support/source_tree.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/battle_state_dump.h"
#include "tools/battle_kit/recording/recorder.h"
#include "tools/battle_kit/scripted_battle.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

struct first_table_t {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

// The exit trap's record: kind 3 (a trap), trap kind 2 (an exit) at byte
// 20, its default destination 0x80000001 ("next") at byte 0x20.
constexpr std::int32_t exit_trap_id = 900;
constexpr std::int32_t next_floor = static_cast<std::int32_t>(0x80000001u);
// The player's basic attack and its reach (range 1000: the one cell the
// user faces).
constexpr std::int32_t first_strike = 0x22000100;
constexpr std::int32_t first_reach = 1000;
// The player's reserve skill: one kind-89 row (reservation id 0: the
// skill's own id, one turn), on the same reach.
constexpr std::int32_t first_reserve = 0x22000D00;
constexpr std::int32_t first_object_spread = static_cast<std::int32_t>(0x220000FDu);

// Floor 3001: a rest floor of level 11 in stage 0x25100009 whose enemies
// come from the template row's races (column 0: record 500, weight 1).
// Record 10 is the player (HP 30, then 5, 5, 5), record 500 the enemy (HP
// 8, then 3, 2, 1), record 900 the exit.
std::vector<first_table_t> first_tables() {
    tavrin::info::floorinf_t races = battle_kit::floor_row({.serial = -2147483647 - 1});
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
    // The player's basic attack: the master record of unit 10 teaches skill
    // 0x22000100 from level 0 up to 100 (one learn entry at byte 8: skill,
    // from, to); the skill row is a plain attack (effect kind 2 at byte 28,
    // motion id 0x23ffffff at byte 8: the skill's own id plays), untyped
    // (attack flags 0), damage = 1.0 x the attacker's stat 2 + 0.0 (r0, r1
    // at bytes 52, 56), final multiplier r2 = 1.0 (byte 60), no element
    // (-1 at byte 68), no critical, miss or instant-kill chance; it reaches
    // the units of the other side (bit 5 of byte 84).
    tavrin::info::masterinf_t master{};
    master.set_i32_at(0, 10);
    master.set_i32_at(8, first_strike);
    master.set_i16_at(12, 0);
    master.set_i16_at(14, 100);
    // The reserve skill, the second learn entry (bytes 20 to 27), from
    // level 0 up to 100: effect kind 89 at byte 28, id 0 at byte 32, one
    // turn at byte 36, no motion of its own (0x23ffffff at byte 8).
    master.set_i32_at(20, first_reserve);
    master.set_i16_at(24, 0);
    master.set_i16_at(26, 100);
    const tavrin::info::skillinf_t strike =
        battle_kit::scripted_strike_row(first_strike, first_reach);
    tavrin::info::skillinf_t reserve{};
    reserve.set_i32_at(0, first_reserve);
    reserve.set_i32_at(8, 0x23FFFFFF);
    reserve.set_i32_at(12, first_reach);
    reserve.set_i32_at(16, first_object_spread);
    reserve.set_i32_at(28, 89);
    reserve.set_i32_at(32, 0);
    reserve.set_i32_at(36, 1);
    const std::vector<tavrin::info::masterinf_t> masters = {master};
    const std::vector<tavrin::info::skillinf_t> skills = {strike, reserve};
    const auto table = [](const auto& rows) {
        return tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1, std::span(rows));
    };
    return {
        {"btFloorOrbelle", table(floors)}, {"btField", table(fields)},
        {"btUnit", table(units)},          {"btMaster", table(masters)},
        {"btSkill", table(skills)},        {"btRange", battle_kit::first_battle_range_document()}};
}

// Integer variables 0 to 12 as the battle is made: floor 3001 committed
// (its entry word 0x00020001: number 3001 % 1000 = 1, kind 2), the kit's
// seed words 1 to 4.
const std::vector<std::int32_t> first_values = {0, 0, 0, 0, 0, 0, 0x00020001, 3001, 1, 2, 3, 4, 0};

// The two initial enemies' cells beside a player at (4, 4): one candidate
// list for both, the ring of 16 cells around the player's footprint grown
// by 1 (the widest margin leaving at least 10 room cells), none covered by
// a unit, shuffled by a copy of the placement generator (which then takes
// one step of its own); the enemies take the cells from the back.
std::vector<std::string> first_enemy_cells() {
    std::vector<std::int32_t> ring;
    for (std::int32_t z = 2; z <= 6; ++z) {
        for (std::int32_t x = 2; x <= 6; ++x) {
            if (x == 2 || x == 6 || z == 2 || z == 6) {
                ring.push_back(z * 9 + x);
            }
        }
    }
    auto generator = tavrin::battle::derive_generator(
        tavrin::battle::derive_seed_block(first_values), tavrin::battle::placement_recipe);
    tavrin::battle::logic::shuffle_ids(generator, ring);
    std::vector<std::string> cells;
    for (std::size_t n = 1; n <= 2; ++n) {
        const std::int32_t cell = ring[ring.size() - n];
        cells.push_back(std::to_string(cell % 9) + "," + std::to_string(cell / 9));
    }
    return cells;
}

// A unit's end-state line with its random state worked out: the player's
// from the seed block as it is, an enemy's from the block's words rotated
// by its cell (word 0 by (x ^ y) & 31, word 1 by x & 31, word 2 by y & 31,
// word 3 by (x + y) & 31), then the serial: with q = serial / 7 the high
// word is word q % 4 rotated left by q % 32, the low word is word serial %
// 4 rotated left by serial % 31. A unit with an AI state (the enemies)
// gets the line of its four streams after it: stream k is the unit's state
// advanced by k steps; no decision drew from them (the class routines are
// the run's recorders). Nothing draws from a unit's own state in these
// runs (an act's skill stream starts from a copy of it).
// With first_values: h = 0x00020001 >> 16 = 2, k = 3001, n = ((2 ^ 3001)
// & 31) + 3 = 30 steps of the 128-bit generator from {1, 2, 3, 4}, then
// exchange 3001 % 7 = 5 (words 1 and 3), then 30 steps more: the block
// {0x8A496A03, 0xB2E2B44F, 0x55F5B7CF, 0xF8B0A1D3}. The player 0x20000001
// (q % 4 = 0, q % 32 = 4, serial % 4 = 1, serial % 31 = 17): high word
// 0x8A496A03 rotated by 4 = 0xA496A038, low word 0xB2E2B44F rotated by 17
// = 0x689F65C5: 0xA496A038689F65C5. The enemy 0x20000002 at (6, 6): words
// rotated by 0, 6, 6, 12; high word 0 by 4, low word 2 by 18:
// 0xA496A038CF55F5B7, its streams 0x453330A07238D39C, 0xC2543DAD2CEDC53B,
// 0xF36BB1C495803071 after it. The enemy 0x20000003 at (2, 3): words
// rotated by 1, 2, 3, 5; high word 1 by 5, low word 3 by 19:
// 0x715A27D9D3F8B0A1 (streams 0x8AF14F531B674980, 0x969201004395E713,
// 0x0DDF5872CAB3681D). The 64-bit step is s ^= s << 13, s ^= s >> 7,
// s ^= s << 17.
std::string unit_lines(std::uint32_t serial, std::int32_t record, const std::string& cell,
                       std::int32_t dir, const std::string& hp, std::uint32_t side, bool enemy) {
    const auto comma = cell.find(',');
    const std::int32_t x = std::stoi(cell.substr(0, comma));
    const std::int32_t y = std::stoi(cell.substr(comma + 1));
    const std::uint64_t seed = battle_kit::derived_unit_seed(first_values, serial, enemy, x, y);
    char text[160];
    std::snprintf(text, sizeof text,
                  "  state: unit 0x%08X record %d at %s dir %d hp %s side 0x%08X seed 0x%016llX\n",
                  serial, record, cell.c_str(), dir, hp.c_str(), side,
                  static_cast<unsigned long long>(seed));
    std::string lines = text;
    if (enemy) {
        lines += battle_kit::derived_ai_line(serial, seed);
    }
    return lines;
}

// The start queues the caption and its wait of 3.0 s on the main
// container; the drive watcher makes the screen in frame 1 and the screen's
// first input moment, in frame 2, takes the pending quick save. The wait
// takes 1/60 s per frame from frame 1: after 180 frames 3.0 - 180/60 is
// still a rounding above 0, so it ends in frame 181, the callback behind
// it in frame 182, and the moment of frame 183 finds the screen idle. The
// player is not due (snapshot 0, 0 against turns 1, 1), so the per-turn
// flow runs: nothing lies under the player; the end of the turn stores
// 1, 1 and opens the turn; the player is then due, so the finish asks for
// the next save at once. The command phase opens at that moment. The
// turn's opening ends the player's turn (its first: no hunger, no DP gain);
// its DP decay runs only while a DP-bound companion is in the battle, and
// there is none: the DP stays and no order is made.
constexpr char first_start[] =
    "  screen: screen made\n"
    "  screen: quick save\n"
    "  screen: turn end 1,1\n"
    "  screen: pending save\n";

// first_result.lua: result 3 is set before the run, so the command phase's
// opening in frame 183 ends the screen; the empty life list reports the
// battle finished at that frame's draw and the script goes on.
// No step is taken, so no enemy is asked to decide: the AI library's
// dispatch in the decision slot leaves no "slot battle.think_enemy" line
// (the lines of the earlier "slot battle.think" recorder never showed here
// either).
std::string first_result_report() {
    const std::vector<std::string> enemies = first_enemy_cells();
    return std::string(
               "621805577\n"
               "true\n"
               "true\n"
               "true\n"
               "true\n"
               "true\n"
               "hand-back 1: after 183 frames\n") +
           first_start + "  screen: end result 3\n" + battle_kit::first_battle_grid +
           // Serials from 0x20000000 | 1: the player (HP 30 at level 1), the
           // enemies (foe byte 1, HP 8), all facing 4.
           unit_lines(0x20000001, 10, "4,4", 4, "30", 0x00000001, false) +
           unit_lines(0x20000002, 500, enemies[0], 4, "8", 0x00000100, true) +
           unit_lines(0x20000003, 500, enemies[1], 4, "8", 0x00000100, true) +
           // The script's result decides the battle before the player's turn
           // end: the rules skip its advance, the elapsed-turn counter stays 0.
           battle_kit::derived_state_lines(first_values, 1, 3, 1, 0, 1, 0) +
           "true\n"
           "3\n"
           "after the battle\n"
           "script: ok\n";
}

// first_exit.lua: the exit (serial 0x20000001, placed first, no player's
// room to keep out of yet; its candidate list's shuffle steps the
// placement generator once) at script (3, 2), grid (5, 4); the player
// (0x20000002) at script (2, 2), grid (4, 4), facing 2 (east). The start
// is as above; at frame 183 the command phase opens and "walk 2" opens a
// move step: the act counter (1 when the battle is made, 2 after its
// initialisation, 3 to 5 for the three calls of the per-turn flow, 6 for
// the turn's opening, 7 for the finish's call, 8 for the step) stamps the
// step's orders; the walk handler moves the player one cell east (its
// move order keyed to nobody, the first step of a straight walk) and the
// step counts a step and a turn (turnend_t 1, 1: both counters become 2).
// The moment of frame 184 takes the quick save the finish asked for. The
// walk's run of 0.25 s plays in the sub container and keeps the screen
// busy for 15 frames; the moment of frame 199 finds the screen idle with
// the player not due: the per-turn flow finds the player on a new cell
// with the exit under it, its question is answered yes and the floor ends
// with {4, 0x80000001}.
// The floor holds no enemy, so the step asks no unit to decide and the
// report has no decision line.
// The walk's move report runs the player's step (keyed 0, force 1): in the
// one room with a limited sight and no scope, the forced room perception
// finds the exit (a floor object standing in the room, targetable) visible;
// the sight mode is already 2 from the placement's refresh, so no switch;
// the marks differ from the (never filled) shown set: one marker_t keyed
// to the player, waiting in the main container (chain flag 0: A=0 B=1).
std::string first_exit_report() {
    return std::string(
               "621805577\n"
               "true\n"
               "true\n"
               "true\n"
               "true\n"
               "hand-back 1: after 199 frames\n") +
           first_start +
           "  screen: command 1: walk 2\n"
           "  screen: step 1 move 2\n"
           "  order: move_t key=- keys=- A=- B=- mode=- unit=536870914 cell_x=5 cell_y=4 "
           "direction=2 duration=nan first_step=1 second_step=0 block_fast_forward=1 speed_mode=0 "
           "regard_unit=536870914 act=8\n"
           "  order: marker_t key=536870914 keys=[] A=0 B=1 mode=0 units=[536870913] act=8\n"
           "  order: turnend_t key=- keys=- A=- B=- mode=- count_step=1 count_turn=1 act=8\n"
           "  screen: booster 0.1\n"
           "  screen: quick save\n"
           "  screen: exit question 536870913: no box\n"
           "  screen: leave floor -2147483647\n" +
           battle_kit::first_battle_grid +
           unit_lines(0x20000002, 10, "5,4", 2, "30", 0x00000001, false) +
           battle_kit::derived_state_lines(first_values, 1, 4, 2, -2147483647, 1, 1) +
           "true\n"
           "4\t-2147483647\n"
           "after the battle\n"
           "script: ok\n";
}

// first_exit.lua with the facade's timeline: the move order of the walk
// blocks the fast-forward while it plays, has the camera follow the
// player, turns its actor east and runs it to (5, 4) at the walking pace
// of 0.25 s a cell; each call is built, then started at the step's moment.
// The recorder's clock is the sum of the running frames' times since the
// run began: the start caption's 3 s wait holds the screen busy, and the
// step opens at the moment of frame 183, which comes before that frame's
// advance: the clock has counted frames 1 to 182 of 1/60 s (summed one by
// one in double precision). The run of 0.25 s ends 15 frames later (the
// clock summed on to frame 197), before the exit ends the battle in frame
// 199.
// The marker order that follows marks {536870913}: keyed by the walker
// 536870914, it finds no live command of the walker in the sub container
// (the walk's nodes are in the main container), so its set_markers node
// starts at once, built and started after the walk's four in the same
// step; it answers its own node, which nothing of this step follows.
// Before them the movement entry hands the walk token to the actors: its
// callback node, pushed on the idle command container while the command is
// taken, starts as it is pushed, before the step's frame adds its time to
// the clock: one frame earlier (frames 1 to 181).
std::string first_exit_facade_report() {
    std::string report = first_exit_report();
    double token_time = 0.0;
    for (int frame = 0; frame < 181; ++frame) {
        token_time += 1.0 / 60.0;
    }
    double now = 0.0;
    for (int frame = 0; frame < 182; ++frame) {
        now += 1.0 / 60.0;
    }
    const std::vector<std::string> calls = {
        "block_fast_forward(live)", "follow(536870914)", "turn(536870914, 2, false, false)",
        "run(536870914, (5, 4), 0.25)", "set_markers({536870913})"};
    std::string timeline =
        "  facade: build walk_token(live)\n  facade: t=" + battle_kit::number_text(token_time) +
        " walk_token(live)\n";
    for (const std::string& call : calls) {
        timeline += "  facade: build " + call + "\n";
    }
    for (const std::string& call : calls) {
        timeline += "  facade: t=" + battle_kit::number_text(now) + " " + call + "\n";
    }
    for (int frame = 0; frame < 15; ++frame) {
        now += 1.0 / 60.0;
    }
    timeline +=
        "  facade: t=" + battle_kit::number_text(now) + " end run(536870914, (5, 4), 0.25)\n";
    // The exit's question: the kit's HUD is asked for the box (the floor's
    // texts hold neither the exit's title nor its message, nor the
    // fallback (0, 1)) and makes none, so the floor is left at once.
    timeline += "  facade: query_msgbox(\"\", \"\", function, false)\n";
    report.insert(report.find("true\n4\t"), timeline);
    return report;
}

// first_reserve.lua: the player alone at script (2, 2), grid (4, 4), facing
// 2; three turns of "use-skill 0x22000D00 2; wait; wait".
battle_kit::scripted_run_t first_reserve_run() {
    battle_kit::scripted_run_t options;
    options.commands = "use-skill 0x22000D00 2; wait; wait";
    options.turns = 3;
    return options;
}

// The start is first_exit's without the exit. At frame 183 the command
// phase opens the use step of the reserve skill: the act counter is 8 when
// the step opens (as for first_exit's walk) and the use's own entry takes
// it to 9, which stamps the step's orders.
// - The act (action_t): the skill 0x22000D00 (570428672) toward direction
//   2, its motion its own id (word 8 0x23ffffff); its spread is the
//   object-centre one, which may run without targets and finds none here
//   (no floor object): no subject, the aim the user's footprint. Its one
//   row, kind 89 with id 0 and one turn, creates the reservation {kind 3,
//   serial 0x20000001, id 0x22000D00 (bit 23 clear already), turns 2 x 1 +
//   1 = 3, return cell (4, 4)} and parks the player: its footprint becomes
//   [-100, -100, -99, -99), which the act's user record takes as its `to`
//   (its facing 2 as the act's direction). The global step alone changes
//   the act: grade stays 0, no result display. The other fields are those
//   of first.golden's acts (options 3, camera 1, no warp, no motion serial).
// - Its one suborder (scope_so): the follow-ups find the player moved; its
//   step processing runs the view scope at the parked cell, which lies off
//   the floor (index -1, no room): with no scope yet one is made with the
//   sight radius 2 (the default of a floor sight below 3) as its id, live,
//   unkeyed (flag 0).
// - At the step's end the reservation timers count the record down by 2
//   (its unit is in the unit map without a kind-28 state): 3 -> 1. The
//   step counts a step and a turn (turnend_t 1, 1).
// The second step (act 15: the per-turn flow's three calls, the turn's
// opening, the finish's call and the step, as between first_turns.golden's
// steps) is a wait: one still_t. At its end the countdown goes 1 -> -1,
// so the reservation fires: the player is placed back at its return cell
// (4, 4), free, keeping its facing 2, and one imm_move_t keyed to the
// acting player (the viewer) moves its actor there. The third step (act
// 21) is a plain wait; no reservation is left. The screen is busy while a
// step plays in the sub container, so each turn end and the command after
// it wait for the step before:
// - step 1: the act plays the kit's "ATTACK0" timing (the skill's own
//   motion has no record): the user's unit wait ends at all_end, 59 frames
//   after the act's first nodes in frame 183 (the scope at the follow,
//   0.75 s), the performer's closing call 0.15 s (9 frames) later in frame
//   251; the moment after the step (frame 184) took the quick save the
//   finish of turn end 1 asked for, clearing the step's battle-changed
//   flag; turn end 2, its pending save and command 2 in frame 255;
// - steps 2 and 3 (the waits): the still order's 0.275 s, 17 frames each;
//   the moment after each step takes the pending quick save, so turn ends
//   3 and 4 find the flag clear: no suspend save. Command 3 in frame 272,
//   and the run ends after three turns at turn end 4 in frame 289.
// The player is back where it started; no enemy, no candidate list
// shuffled (placement generator unstepped), four turn ends (turn 4, seen
// 4), no result (-1). No DP-bound companion and no deviltry table: the turn
// ends' DP decay changes nothing and records no line.
std::string first_reserve_report() {
    return std::string(
               "621805577\n"
               "true\n"
               "true\n"
               "true\n"
               "hand-back 1: after 289 frames\n") +
           first_start +
           "  screen: command 1: use-skill 0x22000D00 2\n"
           "  screen: step 1 use 0x22000D00\n"
           "  order: action_t key=- keys=- A=- B=- mode=- act=9 system=set player=536870913 "
           "player_cell=[4,4,5,5) skill=570428672 value=0 options=3 user={id=536870913 rec=10 "
           "sides=1 silenced=0 hidden=0 fixing=0 commandable=0 free=0 cell=[4,4,5,5) "
           "to=[-100,-100,-99,-99) voices=[] spare=[] state=0 cause=0 offset=nan defeat=0 hp=null "
           "extra=0 carried=0 repeat=0} dir=2 creator_flag=0 passive_flag=0 passive_values=[] "
           "killer=null absorbed=0 subjects=[] movers=[] struck=0 supported=0 defeats=0 "
           "speaker=0 valets=[] others=[] warp=null motion=570428672 aim=[4,4,5,5) "
           "move_info=null scatter=null grade=0 flag=0 suborders=1 extra_hold=0 marked=0 "
           "preloads=null spare=0 camera=1 mark_at_user=0 popups=null effect_extras=[] "
           "motion_serial=0 result_display=0 side_flag=0 position_flag=0 position_byte=0 "
           "flagged_kind=0 reflection_logged=[] reflected=0 event_codes=[] appeared_kinds=null "
           "area_cells=0 act=9\n"
           "  order:   scope_so unit=2 scope=live flag=0 act=9\n"
           "  order: turnend_t key=- keys=- A=- B=- mode=- count_step=1 count_turn=1 act=9\n"
           "  screen: booster 0.1\n"
           "  screen: quick save\n"
           "  screen: turn end 2,2\n"
           "  screen: pending save\n"
           "  screen: command 2: wait\n"
           "  screen: step 2 wait -1\n"
           "  order: still_t key=- keys=- A=- B=- mode=- unit=536870913 direction=-1 "
           "run_in_place=0 act=15\n"
           "  order: imm_move_t key=536870913 keys=[] A=0 B=1 mode=1 unit=536870913 cell_x=4 "
           "cell_y=4 direction=2 act=15\n"
           "  order: turnend_t key=- keys=- A=- B=- mode=- count_step=1 count_turn=1 act=15\n"
           "  screen: booster 0.1\n"
           "  screen: quick save\n"
           "  screen: turn end 3,3\n"
           "  screen: pending save\n"
           "  screen: command 3: wait\n"
           "  screen: step 3 wait -1\n"
           "  order: still_t key=- keys=- A=- B=- mode=- unit=536870913 direction=-1 "
           "run_in_place=0 act=21\n"
           "  order: turnend_t key=- keys=- A=- B=- mode=- count_step=1 count_turn=1 act=21\n"
           "  screen: booster 0.1\n"
           "  screen: quick save\n"
           "  screen: turn end 4,4\n"
           "  screen: pending save\n"
           "  screen: end after 3 turns\n" +
           battle_kit::first_battle_grid +
           unit_lines(0x20000001, 10, "4,4", 2, "30", 0x00000001, false) +
           battle_kit::derived_state_lines(first_values, 4, -1, 4, 0, 0, 4) +
           "true\n"
           "0\n"
           "after the battle\n"
           "script: ok\n";
}

std::string first_script(const std::string& name) {
    std::ifstream file(testing_support::test_source_dir() / "battle" / "scripts" / name,
                       std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The committed golden `name` is the run's report (BATTLE_WRITE_FIXTURES=1
// writes it), whose document line only the run gives.
void check_golden(const std::string& name, const std::string& report) {
    testing_support::check_committed_file(
        testing_support::test_source_dir() / "battle" / "scripts" / name,
        std::vector<std::uint8_t>(report.begin(), report.end()), "BATTLE_WRITE_FIXTURES");
}

class FirstBattle : public testing::Test {
protected:
    FirstBattle() : data_(tree_) {
        for (const first_table_t& file : first_tables()) {
            gamedata_test::write_data(tree_, file.name, file.bytes);
        }
        battle_kit::forget_script_tables();
    }
    ~FirstBattle() override { battle_kit::forget_script_tables(); }

    std::string run(const std::string& name, const std::string& commands) {
        return battle_kit::run_scripted_battle(name, first_script(name), {commands, false, 0});
    }

    file_testing::FileTree tree_;
    battle_kit::floor_data_t data_;
    battle_kit::empty_field_t field_;
};

TEST_F(FirstBattle, AResultSetByTheScriptEndsTheBattleAndTheScriptGoesOn) {
    const std::string report = run("first_result.lua", "");
    EXPECT_EQ(battle_kit::without_snapshot_document(report), first_result_report());
    check_golden("first_result.golden", report);
    EXPECT_EQ(run("first_result.lua", ""), report);
}

// Without a player the start makes no screen: the first draw finds the
// life list empty and the battle hands back, no result set, no command
// asked for.
TEST_F(FirstBattle, WithoutAPlayerTheBattleEndsQuietly) {
    const std::string report = run("first_no_player.lua", "");
    EXPECT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_NE(report.find("hand-back 1: after 1 frames\n  grid:"), std::string::npos) << report;
    EXPECT_EQ(report.find("  screen:"), std::string::npos) << report;
    EXPECT_NE(report.find("\n0\nafter the battle\nscript: ok\n"), std::string::npos) << report;
    EXPECT_EQ(run("first_no_player.lua", ""), report);
}

TEST_F(FirstBattle, AnExitUnderThePlayerLeavesTheFloorWithItsDestination) {
    const std::string report = run("first_exit.lua", "walk 2");
    EXPECT_EQ(battle_kit::without_snapshot_document(report), first_exit_report());
    check_golden("first_exit.golden", report);
    EXPECT_EQ(run("first_exit.lua", "walk 2"), report);
}

// The win event on a floor left without enemies: at the moment the command
// phase first opens no enemy-side unit is left, so the counter drops to 0
// and the screen queues a wait of 0 s and the named event "win_event" on
// the command container; the screen is busy until the event has run. The
// script's label sets result 1, and the next opening of the command phase
// ends the battle.
constexpr char win_script[] = R"(function win_event()
  print("win_event")
  BTL_SetLatestResult(1)
end
print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(_BTL_SetPlayer(QuietNaN, QuietNaN, -1))
print(_BTL_ReserveWinEvent())
BTL_Initialized()
print(_BTL_Run())
print(BTL_GetLatestResult())
_BTL_Release()
print("after the battle")
)";

TEST_F(FirstBattle, WithNoEnemyLeftTheWinEventRunsTheScriptsLabelAndItsResultEndsTheBattle) {
    const std::string report = battle_kit::run_scripted_battle("win.lua", win_script, {});
    EXPECT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    const std::size_t win = report.find("  screen: win event\n");
    const std::size_t label = report.find("  screen: script label win_event\n");
    const std::size_t end = report.find("  screen: end result 1\n");
    ASSERT_NE(win, std::string::npos) << report;
    ASSERT_NE(label, std::string::npos) << report;
    ASSERT_NE(end, std::string::npos) << report;
    EXPECT_LT(win, label);
    EXPECT_LT(label, end);
    // The label printed before the hand-back's report.
    EXPECT_LT(report.find("win_event\nhand-back 1:"), win);
    EXPECT_NE(report.find("\n1\nafter the battle\nscript: ok\n"), std::string::npos) << report;
    EXPECT_EQ(battle_kit::run_scripted_battle("win.lua", win_script, {}), report);
}

TEST_F(FirstBattle, TheFacadeTimelineOfTheExitShowsTheWalk) {
    const std::string report = battle_kit::run_scripted_battle(
        "first_exit.lua", first_script("first_exit.lua"), {"walk 2", true, 0});
    EXPECT_EQ(battle_kit::without_snapshot_document(report), first_exit_facade_report());
    check_golden("first_exit_facade.golden", report);
}

// With the battle to finish as soon as possible the win event waits 2.0 s
// and its entry carries the callback that ends the screen: the script has
// no label, no result is set, and the battle still ends.
TEST_F(FirstBattle, AQuietWinEndsTheScreenThroughTheEventsCallback) {
    std::string script = win_script;
    script.replace(
        script.find("function win_event()"),
        std::string("function win_event()\n  print(\"win_event\")\n  BTL_SetLatestResult(1)\nend\n")
            .size(),
        "");
    script.replace(script.find("BTL_Initialized()"), 0, "print(BTL_FinishAsSoonAsPossible())\n");
    const std::string report = battle_kit::run_scripted_battle("quiet_win.lua", script, {});
    EXPECT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    // The moment between takes the save the turn's finish asked for; no
    // result ends the screen, the event's callback does.
    EXPECT_NE(report.find("  screen: win event\n  screen: quick save\n  screen: script label "
                          "win_event\n  grid:"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\n0\nafter the battle\nscript: ok\n"), std::string::npos) << report;
}

TEST_F(FirstBattle, CommandsUsedUpWhileTheBattleIsUndecidedEndTheRunWithAnError) {
    const std::string report = run("first.lua", "wait");
    EXPECT_FALSE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_NE(report.find("error: the commands ran out after 1 while the battle is undecided\n"),
              std::string::npos)
        << report;
}

// A run of so many turns: the player waits once its commands are used up,
// and the run ends at the command phase after the last counted turn, with
// the end state printed and no error.
TEST_F(FirstBattle, ARunOfSoManyTurnsWaitsPastItsCommandsAndEndsWithoutAnError) {
    battle_kit::scripted_run_t options;
    options.commands = "wait";
    options.turns = 3;
    const std::string report =
        battle_kit::run_scripted_battle("first.lua", first_script("first.lua"), options);
    EXPECT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_NE(report.find("screen: command 1: wait\n"), std::string::npos) << report;
    EXPECT_NE(report.find("screen: command 3: wait\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("screen: command 4"), std::string::npos) << report;
    EXPECT_NE(report.find("screen: end after 3 turns\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  state: "), std::string::npos) << report;
    EXPECT_EQ(report.find("error:"), std::string::npos) << report;
    EXPECT_EQ(battle_kit::run_scripted_battle("first.lua", first_script("first.lua"), options),
              report);
}

// The run fills every hook slot the kit leaves empty with a recorder, so
// the battle's start names no empty slot in the log.
TEST_F(FirstBattle, TheBattleStartFindsNoEmptySlot) {
    testing_support::log_capture log;
    const std::string report = run("first_result.lua", "");
    EXPECT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_FALSE(log.has("not built yet")) << log.text();
    // The screen is the run's port, not a slot: the start finds it.
    EXPECT_FALSE(log.has("the battle screen is not installed")) << log.text();
}

// The step cap (10000 in a run; 2 here): the third command would open a
// third step, so the run stops with the error line instead.
TEST_F(FirstBattle, ACommandPastTheStepCapEndsTheRunWithAnError) {
    battle_kit::scripted_run_t options;
    options.commands = "wait; wait; wait; wait";
    options.step_limit = 2;
    const std::string report =
        battle_kit::run_scripted_battle("first.lua", first_script("first.lua"), options);
    EXPECT_FALSE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_NE(report.find("  screen: step 2 wait -1\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("  screen: step 3"), std::string::npos) << report;
    EXPECT_TRUE(report.ends_with("\nerror: more than 2 steps\n")) << report;
}

TEST_F(FirstBattle, AMalformedCommandStopsTheRunBeforeTheScript) {
    EXPECT_EQ(run("first.lua", "wait; fly 3"),
              "error: command 2: malformed command \"fly 3\": unknown command\n");
}

// first.lua to the win: both enemies killed by the player's basic attack,
// used towards the cell the enemy stands on (use-skill with a direction).
constexpr char first_kill_commands[] =
    "wait; use-skill 0x22000100 3; use-skill 0x22000100 2; use-skill 0x22000100 6; "
    "use-skill 0x22000100 4";

// The derivation the committed golden (first.golden) is checked against.
// Commands: a wait, then the basic attack 0x22000100 used towards the
// cell of an enemy (use-skill with a direction: 3, 2, 6, 4).
// - Cells: the player starts at (4, 4) facing 4, the enemies at (6, 6)
//   (0x20000002) and (2, 3) (0x20000003), as in first_result.golden.
//   Directions count clockwise from north (0: -z, 2: +x, 4: +z, 6: -x).
//   The player never moves: its uses keep it at (4, 4) facing the way it
//   struck last (4).
// - The enemies decide (the enemy decision in the think_enemy slot): after
//   each player step every live enemy is asked twice, action index 1 (the
//   acting phase) and 2 (the moving phase), both as the step's first
//   decision; the nearer enemy first (the squared distance between its cell
//   and the player's: 5 against 8 in step 1, 1 against 2 in step 2). The
//   enemies of the first battle learn no skill, so the skill use answers 0
//   in both phases and draws nothing from stream 0. In
//   the acting phase an enemy that may move and may chase holds (the
//   fallback, no skill wanted: 0, no order). In the moving phase it sees
//   the player (same room, not free for command); the party chain holds no
//   perceived unit in a scripted run, so the targets are {room 0, the
//   player}, aware, wait count 2, and no second approach towards perceived
//   targets follows the approach to the player.
// - The enemies' cells, from AI stream 0 of each enemy (its unit state,
//   see unit_lines above: 0x715A27D9D3F8B0A1 for 0x20000003,
//   0xA496A038CF55F5B7 for 0x20000002), with the uniform index draw (32-bit
//   outputs r, redrawn while r / n >= 0xFFFFFFFF / n unless 0xFFFFFFFF mod
//   n = n - 1; index r mod n), the upward Fisher-Yates shuffle (i = 1 ..
//   size - 1, index below i + 1) and the half chance (two outputs o1, o2,
//   u = (o1 + o2 x 2^32) / 2^64, true when 0.5 > u). The script
//   tests/battle/scripts/first_enemy_cells.py works the same steps out
//   apart from the code and prints these cells.
//   Step 1: both counters 0, so the chase update (mode 1) finds room 0 among
//   the targets' rooms with limited sight: chase count 15, then 14 for this
//   chase; no side-step target: the guarded approach to the player (stay
//   candidate first, then the fitting directions shuffled, sorted by
//   Chebyshev, taxicab, threats). 0x20000003 at (2, 3): directions 0..4 fit
//   (draws 0, 1, 1, 3); the only cell at Chebyshev 1 and taxicab 1 from
//   (4, 4) is (3, 4): to (3, 4) facing 3. 0x20000002 at (6, 6): directions 0,
//   6, 7 fit (draws 0, 0); the only cell at Chebyshev 1 is (5, 5): to (5, 5)
//   facing 7. No tie: the shuffles only advance the streams.
//   Step 2 (0x20000002 struck to HP 4 first): 0x20000003 at (3, 4), chase
//   14 -> 13; seven directions fit (not 2: the player), shuffled (draws 0,
//   2, 3, 1, 4, 4); the stay candidate (Chebyshev 1, taxicab 1) wins the full
//   tie with (4, 3) and (4, 5) (the player's reach threatens all three
//   alike): stay; no basic-attack record, so the plan is noted and it
//   roams: the room has no entrance and the
//   wander count is 0, so a circuit starts: 10 + 12 (draw below 21) = 22,
//   the half chance (u = 0.029) negates it: -22. The goal (the approach
//   cleared the old one): room {2, 2, 7, 7}, middle (4, 4); sx = -1 (3 <
//   4), sy = +1; a negative count negates sx: x = 2 + 15 / 4 + 1 (jitter
//   draw 2) = 6, y = 2 + 15 / 4 + 0 (draw 1) = 5: goal (6, 5); the count
//   moves to -21. The cell approach (all 8 directions, shuffled by 7 draws,
//   then stay first, sorted by Chebyshev, taxicab, distance of centres):
//   (4, 5) is the only cell at Chebyshev 2, taxicab 2: to (4, 5) facing 3;
//   the step sets the chase count to 15 again. 0x20000002 at (5, 5): six
//   directions fit (not 6, 0x20000003 now stands at (4, 5), nor 7: the
//   player), draws 1, 1, 1, 0, 5; (5, 4) at Chebyshev 1, taxicab 1 beats
//   staying (taxicab 2): to (5, 4) facing 0.
//   Step 3 (0x20000002 killed first): 0x20000003 at (4, 5), chase 15 -> 14;
//   the guarded approach stays again (draws 1, 1, 2, 2, 1, 2); the circuit
//   goes on (count -21): sx = +1, sy = +1, negated sx = -1: x = 2 + 15 / 4
//   - 1 = 4, y = 2 + 5 / 4 - 1 = 2: goal (4, 2), count -20. The approach's
//   best cell (4, 4) is the player's; (3, 4) and (5, 4) tie on every key
//   (Chebyshev 2, taxicab 3, the same distance), and the shuffle (order 7,
//   1, 0, 3, 5, 6, 2, 4) puts direction 7 first: to (3, 4) facing 7.
//   Step 4: at (3, 4), chase 14; the approach stays (draws 0, 0, 2, 3, 5,
//   2); goal: sx = -1, sy = +1, negated sx = +1: x = 2 + 3 + 1 = 6, y = 2 +
//   3 + 0 = 5: (6, 5), count -19; (4, 5) (Chebyshev 2, taxicab 3, centres
//   2 apart) beats the player's cell (4, 4) (the same, but sqrt 5 apart):
//   to (4, 5) facing 3.
//   The commands strike the cell each enemy stands on when the player's
//   turn opens: (5, 5) (direction 3), (5, 4) (2), (3, 4) (6), (4, 5) (4).
// - Damage of the strike (an untyped attack row, no base or source row):
//   base kind 2, v = the player's stat 2 = 5 (level 1, no growth row);
//   there are no kind-61 rows; bit 6 of the attack flags is clear, so
//   v = r0 x v + r1 = 1.0 x 5 + 0.0 = 5. No critical (crit_pct 0, not
//   typed: no draw), no instant kill. Defence: 5 - 0.5 x the enemy's stat 3
//   (2) = 4; max(1, 4) = 4. Multiplier M = 1 (no passives), r2 = 1.0 so
//   M = 1 + (1 - 1) = 1: 4. No resistance rows (d = 1), no element (-1),
//   type multiplier 1, no difficulty record: 4, truncated 4. HP 8 -> 4
//   (subject hp={8,4,8,-4,..}), then 4 -> 0: the second strike kills
//   (state=1, died=1) and the enemy leaves the unit list. No chance stream
//   is drawn, so the nine generators stay as first_result.golden's.
// - Act counter: 8 when the first step opens, as in first_exit.golden,
//   plus one per decision: 8 + 4 = 12 stamps the wait's orders. Between two
//   steps 5 counts (three calls of the per-turn flow, the turn's opening,
//   the finish's call); a use counts twice (the use's entry, the unit's act,
//   which stamps the act order). Step 2: 12 + 5 + 2 = 19 (act order), + 4
//   decisions = 23; step 3: 23 + 7 = 30, + 2 (one enemy left) = 32; step 4:
//   32 + 7 = 39, + 2 = 41; step 5: 41 + 7 = 48, no decision left. The
//   decisions' orders (the moves, the markers) carry the stamp of the step's
//   end, the counter after the last decision.
// - Marker orders (the step processing): every step in which an enemy
//   moved reports its moves. Each enemy's own step finds nothing to
//   perceive (it stays in room 0, the player's room, before and after the
//   move), so only the player's refresh speaks: the player's scoped step,
//   keyed to the player and forced, with the forced room perception of room
//   0 (limited sight, no scope): every live enemy stands in the player's
//   room and is visible, so both are marked while both live. The sight mode
//   is already 2 from the placement's refresh: no marker_blind_t. The marks
//   differ from the shown set (the builders never fill it), so a marker
//   order follows every report:
//   step 1 (a wait: no act to join) as a top-level marker_t keyed to the
//   player, waiting in the main container (chain flag 0: A=0 B=1),
//   units=[536870914,536870915], after the two moves; steps 2 to 4 (the
//   step's last order is the use's act) as a marker_so suborder of that
//   action_t (early 0: the record's marker flag is set only by an enemy's
//   own perception, which found nothing), units both enemies in step 2 and
//   [536870915] in steps 3 and 4 (0x20000002 killed); step 5 moves nobody:
//   no marker. They carry the stamp of the step's end (12, 23, 32, 41).
// - turnend_t 1, 1 every step (a step and a turn counted): the counters go
//   1 -> 6 and the end of each player turn stores the snapshot (turn end
//   N,N).
// - Once the last enemy is gone, the finish finds no enemy-side unit: the
//   win event (wait and "win_event"), the script's label sets result 1,
//   the pending quick save, then the command phase's opening ends the
//   screen by the result: latest result 1.
// - Printed lines before the hand-back: the script's (the seed word
//   621805577, the set-up's answers, the enemies' count "2 2 4", the win
//   label's "win_event").
// - Screen lines, by what produces them:
//   the start (first_start above); then per command N: "command N: ..."
//   (the command stage), "step N wait -1" or "step N use 0x22000100" (the
//   step path), its orders, "booster 0.1" (the step path's last act);
//   then, at the next moment with the screen idle, "quick save" (the
//   pending save the previous finish asked for, taken first at every input
//   moment, busy or not), "turn end N+1,N+1" and "pending save" (the
//   per-turn flow: nothing under the player, the end of the turn, the
//   finish at once because the player is due again). Every written save
//   (quick or suspend) clears the pending request and the battle-changed
//   flag; the suspend save never shows here: up to turn 5 each command's
//   moment first takes the quick save, and from turn 5 on (below) the
//   command stage opens only in moments that took it.
// - The turn end (the player's, at the opening of each turn): its first
//   run only sets the turn-end-seen flag; from the second on the
//   regeneration puts (200 - level 1 x 1.0) x 0.5 x maximum HP 30 = 2985
//   units into the HP accumulator (the fullness is 1 of 1, the
//   configuration's defaults: the party ate at turn end 2, when the last
//   seen fullness 0 was below it, and the hunger counter then gains 20 a
//   turn end: 80 at turn end 6, below the threshold 200).
//   Turn ends 2 to 5 make 11940: one whole point at turn end 5 (1940
//   kept), applied as change_hp_t keyed to the player, waiting in the main
//   container (A=0 B=1): target the player, change {old 30, 30 + 1, max
//   30, +1, not bounded, footer style 0} (the HP itself stays at its
//   maximum), the player's footprint, player 1, stamped 45 (step 4 ended
//   at 41; the per-turn flow's three calls 42 to 44, the opening 45).
//   Turn end 6 leaves 4925: nothing. No turn end changes the DP: no
//   DP-bound companion is in the battle, so there is no decay.
// - The enemies' upkeep at the opening of each enemies' round: one
//   on_enemy_t per live enemy, first of its upkeep. In step 1 (a wait: no
//   viewer) keyed to the enemy alone, waiting in the main container (A=0
//   B=1); in steps 2 to 4 the use's player is the viewer: keyed to {enemy,
//   player} inside the container (key 0, A=0 B=0); in step 5 no enemy is
//   left alive.
// - still_t (the wait): unit the player, direction -1 (the facing kept),
//   run_in_place 0.
// - Move orders of the enemies (the stepping rule): key, keys, A, B and
//   mode are the order base's, unset for a move; unit the enemy; cell and
//   direction the new cell and facing; duration NaN (the unit row's frame
//   count at byte 24 is 0); first_step 0 and second_step 0 (enemy-side:
//   neither player byte bit); block_fast_forward 0 (only a player-side
//   step looks for enemies around it); speed_mode 0; regard_unit 0 (not a
//   player-side unit).
// - Act orders (action_t of the basic attack): act = the act counter when
//   the unit's act made the order (19, 30, 39, 48: see the act counter
//   above); system set; player and player_cell the player's serial and
//   footprint [4,4,5,5); skill 0x22000100 = 570425600; value 0 (the use's
//   value); options 3 (one act is both the first and the last: bits 0 and
//   1); user: the player's snapshot (record 10, sides 1 = the player byte,
//   its footprint as cell and to, no voices, hp null: the user's HP did not
//   change); dir the direction of the command (3, 2, 6, 4); creator_flag 0
//   (not turned), passive_flag 0 (situation 0); one subject, the faced
//   enemy: id, record 500, sides 256 (the foe byte 1 in bits 8-15), its
//   footprint; hp {old, new, max, requested change, bounded, footer style}:
//   {8, 4, 8, -4, 0, 0} for a first strike, {4, 0, 8, -4, 0, 1} for a
//   second (the change stays inside the gauge: not bounded; the footer
//   style is 1 while the unit is in its pinch range, so at HP 0 but not at
//   4 of 8; new HP below 1: died 1 and state 1); grade 2 (a hit) for the
//   subject and the act; after_dir the subject's facing back toward the
//   user (7 from (5, 5), 6 from (5, 4), 2 from (3, 4), 0 from (4, 5)); blow -1 (no blow-away),
//   after_cell unset (no knock-back); motion 570425600 (the row's motion word 0x23ffffff: the
//   skill's own id); aim the user's footprint; camera 1 (a player-side user keeps the framing
//   camera without the skill's camera bit). Every other field keeps the
//   act's default (0, null or empty): no passives, supporters, reactions,
//   warps, effects or popups take part.
// - turnend_t 1, 1 (above), stamped with the act counter of its step.
// - The frame count, from the mode core's frame steps (the moment of
//   frame n comes after the advance of frames 1 to n - 1, 1/60 s each):
//   frames 1 to 182 are the start's wait (first_start above); the moment
//   of frame 183 takes command 1. From then on the screen is busy while a
//   step plays in the sub container; the moment after each step takes the
//   quick save the last turn end's finish asked for (clearing the step's
//   battle-changed flag), and the turn end, its pending save and the next
//   command come at the first moment after the step has played:
//   - step 1 (the wait): the still order's 0.275 s wait, 17 frames:
//     turn end 2 and command 2 in frame 200;
//   - step 2 (the hit): the act's unit waits end when its token is
//     released at all_end, 59 frames after the act's first nodes (the HP
//     pop at 45), and the enemies' runs of 0.25 s chained behind them:
//     turn end 3 and command 3 in frame 275;
//   - step 3 (the first kill): at the act's follow (0.75 s) the log, the
//     death motion (DEAD, 0.75 s) and behind it the "kill" event and the
//     wait for the script: the label runs while it plays, the motion ends
//     89 frames after the act's first nodes: turn end 4 and command 4 in
//     frame 365;
//   - step 4 (the hit on the second enemy) as step 2: turn end 5 in frame
//     440; its change_hp_t waits in the command container and keeps the
//     command phase shut for that moment; frame 441 takes the pending quick
//     save and command 5.
//   - step 5 (the second kill) plays as step 3, its "kill" label included:
//     turn end 6 and its pending save in frame 531; the command phase opens
//     with no enemy left: the win event (the wait of 0 s and "win_event" on
//     the command container keep the screen busy); the label sets result
//     1; frame 532 takes the quick save turn end 6's finish asked for, then
//     the command phase ends the screen by the result. No suspend save:
//     every step's flag was cleared by the quick save after it. The draw
//     of frame 532 finds the life list empty: "after 532 frames".
// - End state: the player at (4, 4) facing 4, HP 30, its random state as
//   derived above (unit_lines); both enemies gone, so no enemy or AI line;
//   turns 6, snapshot 6,6; the nine generators as first_result's (nothing
//   drew); G1-G30 0; latest result 1; the battle document of the last
//   snapshot (the quick save after the win event's label).
TEST_F(FirstBattle, EveryFoeKilledRunsTheWinEventAndTheScriptGoesOn) {
    const std::string report = run("first.lua", first_kill_commands);
    EXPECT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_NE(report.find("hp={8,4,8,-4,0,0}"), std::string::npos) << report;
    EXPECT_NE(report.find("hp={4,0,8,-4,0,1}"), std::string::npos) << report;
    // The quick save of turn 6's finish is taken after the win event's
    // label (frames 531 and 532, above).
    EXPECT_NE(report.find("  screen: win event\n  screen: script label win_event\n  screen: quick "
                          "save\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(unit_lines(0x20000001, 10, "4,4", 4, "30", 0x00000001, false)),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("  state: unit 0x20000002"), std::string::npos) << report;
    EXPECT_EQ(report.find("  state: unit 0x20000003"), std::string::npos) << report;
    EXPECT_NE(report.find("  state: latest result 1 value 0 flags 0\n"), std::string::npos);
    EXPECT_NE(report.find("\n1\nafter the battle\nscript: ok\n"), std::string::npos) << report;
    // Each enemy's defeat presents its "kill" event: the screen stays busy
    // until step 3's act has played out, its defeat chain (death motion, the
    // event, the wait for the script) included, so the label comes before
    // turn end 4 and command 4; the last enemy's comes before turn end 6
    // and the win event. The label is no function of first.lua's: not
    // found, the chain goes on.
    const std::size_t kill = report.find("  screen: script label kill\n");
    ASSERT_NE(kill, std::string::npos) << report;
    EXPECT_LT(report.find("  screen: step 3 use 0x22000100\n"), kill);
    EXPECT_LT(kill, report.find("  screen: turn end 4,4\n"));
    EXPECT_LT(kill, report.find("  screen: command 4: "));
    const std::size_t last_kill = report.find("  screen: script label kill\n", kill + 1);
    ASSERT_NE(last_kill, std::string::npos) << report;
    EXPECT_LT(report.find("  screen: step 5 use 0x22000100\n"), last_kill);
    EXPECT_LT(last_kill, report.find("  screen: turn end 6,6\n"));
    EXPECT_LT(last_kill, report.find("  screen: win event\n"));
    EXPECT_EQ(report.find("  screen: suspend save\n"), std::string::npos) << report;
    // No decision asks a recorder any more.
    EXPECT_EQ(report.find("slot battle.think_enemy"), std::string::npos) << report;
    // The act counter stamping each step's turn end, and the enemies' moves
    // per step ("serial x,y dir").
    std::vector<std::string> stamps;
    std::vector<std::string> moves;
    std::string step_moves;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("  order: move_t ") &&
            line.find(" first_step=0 ") != std::string::npos) {
            const auto field = [&line](const std::string& name) {
                const std::size_t at = line.find(" " + name + "=") + name.size() + 2;
                return line.substr(at, line.find(' ', at) - at);
            };
            step_moves += (step_moves.empty() ? "" : " ") + field("unit") + " " + field("cell_x") +
                          "," + field("cell_y") + " " + field("direction");
        } else if (line.starts_with("  order: turnend_t ")) {
            stamps.push_back(line.substr(line.rfind(" act=") + 5));
            moves.push_back(step_moves);
            step_moves.clear();
        }
    }
    EXPECT_EQ(stamps, (std::vector<std::string>{"12", "23", "32", "41", "48"}));
    EXPECT_EQ(moves, (std::vector<std::string>{"536870915 3,4 3 536870914 5,5 7",
                                               "536870915 4,5 3 536870914 5,4 0", "536870915 3,4 7",
                                               "536870915 4,5 3", ""}));
    // The marker orders of the step processing, one per step with moves.
    std::vector<std::string> markers;
    std::istringstream marker_lines(report);
    for (std::string line; std::getline(marker_lines, line);) {
        if (line.find(" marker_t ") != std::string::npos ||
            line.find(" marker_so ") != std::string::npos) {
            markers.push_back(line);
        }
    }
    EXPECT_EQ(markers, (std::vector<std::string>{
                           "  order: marker_t key=536870913 keys=[] A=0 B=1 mode=0 "
                           "units=[536870914,536870915] act=12",
                           "  order:   marker_so units=[536870914,536870915] early=0 act=23",
                           "  order:   marker_so units=[536870915] early=0 act=32",
                           "  order:   marker_so units=[536870915] early=0 act=41"}));
    EXPECT_NE(report.find("\nhand-back 1: after 532 frames\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("  state: ai "), std::string::npos) << report;
    // The generators drew nothing: the same block as the result variant's.
    const std::string result = run("first_result.lua", "");
    const auto generators = [](const std::string& text) {
        const std::size_t at = text.find("  state: generators");
        return text.substr(at, text.find('\n', at) - at);
    };
    EXPECT_EQ(generators(report), generators(result));
    testing_support::check_committed_file(
        testing_support::test_source_dir() / "battle" / "scripts" / "first.golden",
        [](const std::string& text) {
            return std::vector<std::uint8_t>(text.begin(), text.end());
        }(report),
        "BATTLE_WRITE_FIXTURES");
    EXPECT_EQ(run("first.lua", first_kill_commands), report);
}

TEST_F(FirstBattle, TheReserveSkillParksThePlayerUntilItsReservationRunsOut) {
    const std::string report = battle_kit::run_scripted_battle(
        "first_reserve.lua", first_script("first_reserve.lua"), first_reserve_run());
    EXPECT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_EQ(battle_kit::without_snapshot_document(report), first_reserve_report());
    check_golden("first_reserve.golden", report);
    EXPECT_EQ(battle_kit::run_scripted_battle(
                  "first_reserve.lua", first_script("first_reserve.lua"), first_reserve_run()),
              report);
}

// gametool battle run reads the committed scripts and tables.
TEST(FirstBattleFiles, TheCommittedTablesAreTheKitsOwn) {
    const auto folder = testing_support::test_source_dir() / "battle" / "scripts" / "first";
    for (const first_table_t& file : first_tables()) {
        testing_support::check_committed_file(folder / "data" / (std::string(file.name) + ".dat"),
                                              file.bytes, "BATTLE_WRITE_FIXTURES");
    }
    // The goldens as worked out here, their document lines aside (the runs
    // above write those).
    const auto committed = [](const char* name) {
        return battle_kit::without_snapshot_document(first_script(name));
    };
    EXPECT_EQ(committed("first_result.golden"), first_result_report());
    EXPECT_EQ(committed("first_exit.golden"), first_exit_report());
    EXPECT_EQ(committed("first_exit_facade.golden"), first_exit_facade_report());
    EXPECT_EQ(committed("first_reserve.golden"), first_reserve_report());
}

}  // namespace
