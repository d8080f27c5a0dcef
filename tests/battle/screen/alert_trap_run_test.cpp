// An alarm trap on the first battle's floor, run as a scripted battle:
// tests/battle/scripts/alert_trap.lua on the tables of
// tests/battle/scripts/alert_trap (written here, BATTLE_WRITE_FIXTURES=1
// rewrites them). The player walks onto the trap, whose act starts an
// alert of two steps; two waits count it down to its end. gametool battle
// run prints the same report from the committed files
// (alert_trap.golden).

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/empty_field.h"
#include "battle/kit/script_table_run.h"
#include "battle/kit/script_tables.h"
#include "battle/kit/state/floor_rows.h"
#include "gamedata/gamedata_test_util.h"
#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "tlib/fld_writer.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"
#include "tools/battle_kit/battle_state_dump.h"
#include "tools/battle_kit/scripted_battle.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace alert_trap_run {

// The alarm: a trap record (category 3, trap kind 1: it acts; no skill of
// its own to present at byte 24, no singly animation, flags byte 71 clear:
// it stays as it is after its flow) whose act is the skill row of the same
// id.
constexpr std::int32_t alarm = 0x22001600;
// The player's plain strike, as the first battle's.
constexpr std::int32_t alarm_strike = 0x22000100;
constexpr std::int32_t alarm_reach = 1000;
constexpr std::int32_t alarm_object_spread = static_cast<std::int32_t>(0x220000FDu);

// Integer variables 0 to 12 as the battle is made: the first battle's.
const std::vector<std::int32_t> alarm_values = {0, 0, 0, 0, 0, 0, 0x00020001, 3001, 1, 2, 3, 4, 0};

// `faded_flags`: the trap record's byte 71 (bit 0: its actor fades in as it
// is placed).
std::vector<battle_kit::script_table_t> alarm_tables(std::uint8_t faded_flags = 0) {
    tavrin::info::unitinf_t trap = battle_kit::unit_row({.id = alarm, .kind = 3});
    trap.set_i32_at(20, 1);
    trap.set_u8_at(71, faded_flags);
    const std::vector<tavrin::info::unitinf_t> units = {
        battle_kit::unit_row({.id = 10, .bases = {30.0f, 5.0f, 5.0f, 5.0f}}), trap};
    // The player learns the strike from level 0 up to 100.
    tavrin::info::masterinf_t master{};
    master.set_i32_at(0, 10);
    master.set_i32_at(8, alarm_strike);
    master.set_i16_at(12, 0);
    master.set_i16_at(14, 100);
    // The alarm's act: one row of effect kind 31 (the alert) on the strike's
    // reach with the object-centre spread (which may run without targets:
    // the act needs none), no motion of its own, 2 steps at 32, the count bonus 3 at 36, no text
    // key at 40 (0x80000000), the interval factor 1.5 at 52.
    tavrin::info::skillinf_t alert{};
    alert.set_i32_at(0, alarm);
    alert.set_i32_at(8, 0x23FFFFFF);
    alert.set_i32_at(12, alarm_reach);
    alert.set_i32_at(16, alarm_object_spread);
    alert.set_i32_at(28, 31);
    alert.set_i32_at(32, 2);
    alert.set_i32_at(36, 3);
    alert.set_i32_at(40, static_cast<std::int32_t>(0x80000000u));
    alert.set_f32_at(52, 1.5f);
    const std::vector<tavrin::info::masterinf_t> masters = {master};
    const std::vector<tavrin::info::skillinf_t> skills = {
        battle_kit::scripted_strike_row(alarm_strike, alarm_reach), alert};
    const auto table = [](const auto& rows) {
        return tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1, std::span(rows));
    };
    // The battle texts: the trap's name (group 1 by id), the alert's start
    // and end lines (group 2, keys 148 and 149) and the stepped-on line of
    // traps (group 115).
    const battle_kit::texts_t texts = {
        {1, {{alarm, "Alarm"}}},
        {2, {{148, "The alarm rings!"}, {149, "The alarm stops."}}},
        {115, {{0, "You step on <trap>."}}},
    };
    return battle_kit::with_first_battle_floor({{"btMaster", table(masters)},
                                                {"btSkill", table(skills)},
                                                {"btUnit", table(units)},
                                                {"btText", battle_kit::text_table_bytes(texts)}});
}

// The run as worked out by hand (below).
std::string alarm_report();

class AlertTrapRun : public testing::Test {
protected:
    std::string run() {
        battle_kit::scripted_run_t options;
        options.commands = "walk 2; wait; wait";
        options.turns = 3;
        return tables_.run("alert_trap.lua", options);
    }

    battle_kit::script_table_run_t tables_{alarm_tables()};
};

TEST_F(AlertTrapRun, ThePlayerSteppingOnTheAlarmStartsAnAlertThatEndsTwoStepsLater) {
    const std::string report = run();
    EXPECT_EQ(battle_kit::without_snapshot_document(report), alarm_report());
    testing_support::check_committed_file(battle_kit::battle_scripts_dir() / "alert_trap.golden",
                                          std::vector<std::uint8_t>(report.begin(), report.end()),
                                          "BATTLE_WRITE_FIXTURES");
    EXPECT_EQ(run(), report);
}

// A trap whose actor fades in (byte 71 bit 0) keeps the start presentation
// busy past the battle's first draw; the battle still runs until its screen
// is made and plays the commands.
TEST(AlertTrapFading, AFadingTrapLeavesTheBattleRunningUntilItsScreen) {
    battle_kit::script_table_run_t tables{alarm_tables(0x01)};
    battle_kit::scripted_run_t options;
    options.commands = "walk 2; wait; wait";
    options.turns = 3;
    const std::string report = tables.run("alert_trap.lua", options);
    EXPECT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_NE(report.find("  screen: screen made\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  screen: step 1 move 2\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  screen: step 3 wait "), std::string::npos) << report;
    EXPECT_EQ(tables.run("alert_trap.lua", options), report);
}

// gametool battle run reads the committed tables.
TEST_F(AlertTrapRun, TheCommittedTablesAreTheTestsOwn) {
    battle_kit::check_committed_script_tables("alert_trap", alarm_tables());
}

// The run, worked out by hand.
//
// The start is first_exit.lua's with the alarm in place of the exit: the
// alarm (serial 0x20000001 = 536870913, placed first; its candidate list's
// shuffle steps the placement generator once) at script (3, 2), grid
// (5, 4); the player (0x20000002 = 536870914) at grid (4, 4) facing 2. At
// frame 183 "walk 2" opens step 1 (act 8) exactly as first_exit's walk:
// the move order, the marker order of the alarm seen in the room, one step
// and one turn.
// Frame 184: the quick save, then the per-turn flow. Call 9 collects the
// player's new cell (5, 4) with the alarm on it (not an exit: it goes into
// the collected list). Call 10 takes it: its stepped lines (category 3:
// group 115, "You step on <trap>." with the trap tag "[40ff40]Alarm[]")
// and its flow: trap kind 1 at byte 20, no skill of its own at byte 24
// (nothing presented), no singly, no result mark, flags byte 71 clear (it
// stays); kind 1 runs the trap's act: the skill row whose id is the
// record's id 0x22001600 (570430976), used by the player on behalf of the
// trap (its serial and record the use's source, hit tests allowed since
// the trap struck). The per-unit use advances the act counter to 11, which
// stamps the act:
// - the object-centre spread finds no target: no subject, the aim the
//   user's footprint [5,4,6,5), the motion the skill's own id, options 3
//   and camera 1 as every act of these runs;
// - the alert's global step: the use comes from a floor object and allows
//   hit tests, so the gate passes; no text key at 40; no alert yet: it is
//   made {2 steps, A 1.5, B 3} with the start text (group 2, key 148);
//   show_alert_so {on}; the text as a show_log_t<4> line; the player
//   (friendly bit 0) used it for an object: event code 13. Two suborders,
//   grade 0 (nobody was hit); the use took place on the same cell: 1.
// The trap's flow logs its batch (the one stepped line) itself, after its
// chain, and leaves the batch empty: the per-turn flow has nothing to flush
// and queues no wait of 0.5 s. Call 12 finds the list empty; call 13 ends the player's turn
// (both counters 2: turn end 2,2), 14 is the turn's opening (no order),
// 15 the finish (pending save).
// Steps 2 and 3 are waits stamped 16 and 22 (the three calls, the opening,
// the finish and the step between two steps). Each step's turn driver
// counts the alert down: 2 -> 1 at step 2 (nothing recorded), 1 -> 0 at
// step 3: the alert is deleted, show_alert_t {off} keyed to the acting
// player and its end text (group 2, key 149) as a log order keyed to the
// player, both waiting in the main container (A=0 B=1 mode=0). The player
// stays on (5, 4), the last player cell: nothing is collected again.
// Frames: the walk's run of 0.25 s keeps the screen busy for 15 frames
// after the quick save of frame 184, so the per-turn flow finds the trap
// at frame 199. The act's presentation is first_reserve.golden's (the
// skill's own motion has no record: the kit's "ATTACK0" timing) with the
// log batch's wait; the screen is busy until it has played, 72 frames:
// turn end 2, its pending save and command 2 at frame 271 (the quick save
// of frame 184 cleared step 1's battle-changed flag). Each wait then plays
// its still order's 17 frames; the quick save taken in the moment after
// each step clears that step's flag: turn end 3 and command 3 at 288, turn
// end 4 at 305, where the run ends after three turns. No suspend save.
// End: the player at (5, 4) facing 2, HP 30; four turns and turn ends,
// snapshot 4,4; no result; the alarm still lies on the floor (the state
// dump lists units only).
std::string alarm_report() {
    std::string r =
        "621805577\n"
        "true\n"
        "true\n"
        "true\n"
        "true\n"
        "hand-back 1: after 305 frames\n"
        "  screen: screen made\n"
        "  screen: quick save\n"
        "  screen: turn end 1,1\n"
        "  screen: pending save\n"
        "  screen: command 1: walk 2\n"
        "  screen: step 1 move 2\n"
        "  order: move_t key=- keys=- A=- B=- mode=- unit=536870914 cell_x=5 cell_y=4 "
        "direction=2 duration=nan first_step=1 second_step=0 block_fast_forward=1 speed_mode=0 "
        "regard_unit=536870914 act=8\n"
        "  order: marker_t key=536870914 keys=[] A=0 B=1 mode=0 units=[536870913] act=8\n"
        "  order: turnend_t key=- keys=- A=- B=- mode=- count_step=1 count_turn=1 act=8\n"
        "  screen: booster 0.1\n"
        "  screen: quick save\n"
        "  screen: trap 536870913 kind 1 skill 0\n"
        "  screen: trap act 536870913: 1\n"
        "  order: action_t key=- keys=- A=- B=- mode=- act=11 system=set player=536870914 "
        "player_cell=[5,4,6,5) skill=570430976 value=0 options=3 user={id=536870914 rec=10 "
        "sides=1 silenced=0 hidden=0 fixing=0 commandable=0 free=0 cell=[5,4,6,5) "
        "to=[5,4,6,5) voices=[] spare=[] state=0 cause=0 offset=nan defeat=0 hp=null extra=0 "
        "carried=0 repeat=0} dir=2 creator_flag=0 passive_flag=0 passive_values=[] killer=null "
        "absorbed=0 subjects=[] movers=[] struck=0 supported=0 defeats=0 speaker=0 valets=[] "
        "others=[] warp=null motion=570430976 aim=[5,4,6,5) move_info=null scatter=null grade=0 "
        "flag=0 suborders=2 extra_hold=0 marked=0 preloads=null spare=0 camera=1 mark_at_user=0 "
        "popups=null effect_extras=[] motion_serial=0 result_display=0 side_flag=0 "
        "position_flag=0 position_byte=0 flagged_kind=0 reflection_logged=[] reflected=0 "
        "event_codes=[13] appeared_kinds=null area_cells=0 act=11\n"
        "  order:   show_alert_so on=1 act=11\n"
        "  order:   show_log_t<4> moment=4 act=11 text=\"The alarm rings!\" suppress=null "
        "log_owner=gone act=11\n"
        "  screen: turn end 2,2\n"
        "  screen: pending save\n"
        "  screen: command 2: wait\n"
        "  screen: step 2 wait -1\n"
        "  order: still_t key=- keys=- A=- B=- mode=- unit=536870914 direction=-1 "
        "run_in_place=0 act=16\n"
        "  order: turnend_t key=- keys=- A=- B=- mode=- count_step=1 count_turn=1 act=16\n"
        "  screen: booster 0.1\n"
        "  screen: quick save\n"
        "  screen: turn end 3,3\n"
        "  screen: pending save\n"
        "  screen: command 3: wait\n"
        "  screen: step 3 wait -1\n"
        "  order: still_t key=- keys=- A=- B=- mode=- unit=536870914 direction=-1 "
        "run_in_place=0 act=22\n"
        "  order: show_alert_t key=536870914 keys=[] A=0 B=1 mode=0 on=0 act=22\n"
        "  order: log_t key=536870914 keys=[] A=0 B=1 mode=0 act=22 text=\"The alarm stops.\" "
        "link=gone delay=0 act=22\n"
        "  order: turnend_t key=- keys=- A=- B=- mode=- count_step=1 count_turn=1 act=22\n"
        "  screen: booster 0.1\n"
        "  screen: quick save\n"
        "  screen: turn end 4,4\n"
        "  screen: pending save\n"
        "  screen: end after 3 turns\n";
    r += battle_kit::first_battle_grid;
    char unit[160];
    std::snprintf(unit, sizeof unit,
                  "  state: unit 0x20000002 record 10 at 5,4 dir 2 hp 30 side 0x00000001 seed "
                  "0x%016llX\n",
                  static_cast<unsigned long long>(
                      battle_kit::derived_unit_seed(alarm_values, 0x20000002, false, 5, 4)));
    r += unit;
    r += battle_kit::derived_state_lines(alarm_values, 4, -1, 4, 0, 1, 4);
    r += "true\n"
         "after the battle\n"
         "script: ok\n";
    return r;
}

}  // namespace alert_trap_run
