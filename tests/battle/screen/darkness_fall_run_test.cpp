// A darkness whose caster falls, run as a scripted battle:
// tests/battle/scripts/darkness_fall.lua on the tables of
// tests/battle/scripts/darkness_fall (written here, BATTLE_WRITE_FIXTURES=1
// rewrites them). An enemy carrying the darkness stands next to the
// player; the player waits and the enemy darkens the floor; the player
// strikes it down and the darkness ends with its only source. gametool
// battle run prints the same report from the committed files
// (darkness_fall.golden).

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
#include "tlib/tdl_writer.h"
#include "tools/battle_kit/battle_state_dump.h"
#include "tools/battle_kit/passive_rows.h"
#include "tools/battle_kit/scripted_battle.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace darkness_fall_run {

constexpr std::int32_t dusk_caster = 500;
// The player's plain strike, as the first battle's.
constexpr std::int32_t dusk_strike = 0x22000100;
// The enemy's darkness: effect kind 72, level 0.6.
constexpr std::int32_t dusk_skill = 0x22001900;
constexpr std::int32_t dusk_reach = 1000;

std::vector<battle_kit::script_table_t> dusk_tables() {
    // The player (HP 30, then 5, 5, 5); the caster (HP 1: one strike fells
    // it; attack 2, defence 1, 1).
    const std::vector<tavrin::info::unitinf_t> units = {
        battle_kit::unit_row({.id = 10, .bases = {30.0f, 5.0f, 5.0f, 5.0f}}),
        battle_kit::unit_row({.id = dusk_caster, .kind = 1, .bases = {1.0f, 2.0f, 1.0f, 1.0f}})};
    // The player learns the strike, the caster the darkness, both from level
    // 0 up to 100; the caster's use rate (percent, the float at 16) is 100.
    std::vector<tavrin::info::masterinf_t> masters;
    for (const auto& [id, skill] :
         {std::pair{10, dusk_strike}, std::pair{dusk_caster, dusk_skill}}) {
        tavrin::info::masterinf_t master{};
        master.set_i32_at(0, id);
        master.set_i32_at(8, skill);
        master.set_i16_at(12, 0);
        master.set_i16_at(14, 100);
        master.set_f32_at(16, 100.0f);
        masters.push_back(master);
    }
    // The darkness row: the strike's reach, no motion of its own, effect
    // kind 72, the level 0.6 as the real at 52, the row reaching the other
    // side (byte 84 bit 5) as the strike's.
    tavrin::info::skillinf_t dusk{};
    dusk.set_i32_at(0, dusk_skill);
    dusk.set_i32_at(8, 0x23FFFFFF);
    dusk.set_i32_at(12, dusk_reach);
    dusk.set_i32_at(28, 72);
    dusk.set_i32_at(40, static_cast<std::int32_t>(0x80000000u));
    dusk.set_f32_at(52, 0.6f);
    dusk.set_u8_at(84, 0x20);
    const std::vector<tavrin::info::skillinf_t> skills = {
        battle_kit::scripted_strike_row(dusk_strike, dusk_reach), dusk};
    // The caster is a source of darkness: a passive row of kind 131.
    const std::vector<tavrin::info::passiveinf_t> passives = {
        battle_kit::passive_row({.carrier = dusk_caster, .kind = 131})};
    const auto table = [](const auto& rows) {
        return tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1, std::span(rows));
    };
    return battle_kit::with_first_battle_floor({{"btMaster", table(masters)},
                                                {"btSkill", table(skills)},
                                                {"btPassive", table(passives)},
                                                {"btUnit", table(units)}});
}

// Integer variables 0 to 12 as the battle is made: the first battle's.
const std::vector<std::int32_t> dusk_values = {0, 0, 0, 0, 0, 0, 0x00020001, 3001, 1, 2, 3, 4, 0};

// The run, worked out by hand.
//
// The start is alert_trap.lua's with the caster in place of the alarm: the
// caster (serial 0x20000001 = 536870913, record 500 of kind 1: an enemy unit
// of level 1, hostile byte 1: sides=256) at script (3, 2), grid (5, 4),
// facing 6 (towards the player); the player (0x20000002 = 536870914) at grid
// (4, 4) facing 2. At frame 183 "wait" opens step 1.
// Step 1: the player's still order; the caster, in the player's room, notices
// the player (on_enemy_t keyed to it, as the first battle's step 1) and acts:
// its one skill, the darkness 0x22001900 (570431744), learnt at use rate 100,
// reaches the player on the strike's reach (the row reaches the other side,
// byte 84 bit 5): the player is its one subject (grade 2: the row reaches it;
// no hit step of its own: the darkness has no per-target work), aim the
// caster's footprint, dir 6, the motion the skill's own id. The darkness's
// global step: the use comes from a unit, not a floor object, so the gate
// passes; the darkness pair is made {0.0, 0.0}; the caster's friendly byte is
// 0, so 0.6 goes to the hostile side: {0.0, 0.6}; the suborder show_dark_so
// {the larger: 0.6, 1}. The level is the float 0.6 (0.60000002384185791 as a
// double). No text, no event code: one suborder. The step's orders carry the
// counter at the step's end: 8 + 1 (the caster's decision) = 9.
// Step 2: "use-skill 0x22000100 2" strikes east, the caster's cell: act 9 + 5
// (between two steps) + 2 (the use) = 16. Damage as the first battle's
// strike: the player's stat 2 = 5, defence 5 - 0.5 x the caster's stat 3 (1)
// = 4.5, truncated 4: HP 1 -> -3 (hp={1,-3,1,-4,0,1}), state 1, died 1; the
// lethal change names the player as the killer, so the per-target phase
// removes the caster from the serial map and registers its defeat:
// report_defeat_suborders -> resolve_defeat. Its step 1: the caster has
// passive kind 131, so the darkness suborder comes first: the check walks the
// serial map (the caster is no longer in it: only the player, no kind-131
// passive): no friendly source and friendly side 0.0 (not above 0:
// unchanged); no hostile source and hostile side 0.6 > 0: 0.0, changed; no
// source at all: the pair is deleted, {true, 0.0}: show_dark_so {0, 1}. Then
// the experience line of the kill (as the first battle's kills: these tables
// have no text 20, hence ""). Two suborders. No enemy left makes no decision:
// the step ends at 16. The caster's fall runs the script's "kill" label: the
// defeat's event stores "BtlParam" (the fallen unit's kind, record 500) and
// "BtlResult" (its kill result: bit 0x04 of its side flags' second byte;
// the enemy's side word 0x00000100 has byte 1 = 0x01, so 0) before the
// label, which prints both ("kill 500 0", at once, ahead of the hand-back's
// lines, which come when the run hands back).
// Frames: step 1 opens at the moment of frame 183 (the clock at 182/60 s);
// the caster's act takes its first nodes 0.25 s later, after the player's run
// of the still order (as the first battle's enemies' runs of 0.25 s): frame
// 198 (clock 197/60 s, its darkness shown at impact, 0.5 s later). The act
// plays the kit's "ATTACK0" timing (the skill's own motion has no record):
// its unit waits end at all_end, 59 frames after its first nodes (frame 257),
// the performer's closing call 9 frames later (266); the screen is busy
// until then, and at frame 270 turn end 2, its pending save and command 2
// come in one moment (the quick save of frame 184 cleared step 1's
// battle-changed flag). The moment after step 2 takes the pending quick
// save. Step 2 is the first battle's kill (its step 3): the screen stays
// busy while the death motion, the "kill" event and the wait for the
// script play (the label runs there), 90 frames: turn end 3 and its
// pending save at frame 360, where the run ends after 2 turns; no suspend
// save (the quick save cleared step 2's flag).
// End: the player at (4, 4) facing 2, HP 30; the caster gone; three turn ends
// (turn 3, seen 3); no result; the placement generator unstepped: the caster
// is a unit, whose search has no margin (its given cell only, no candidate
// list shuffled; the alarm of alert_trap.lua, a floor object, searches with a
// margin and shuffles one), and the player's cell is given.
std::string dusk_report() {
    std::string r =
        "621805577\n"
        "true\n"
        "true\n"
        "true\n"
        "true\n"
        "kill\t500\t0\n"
        "hand-back 1: after 360 frames\n"
        "  screen: screen made\n"
        "  screen: quick save\n"
        "  screen: turn end 1,1\n"
        "  screen: pending save\n"
        "  screen: command 1: wait\n"
        "  screen: step 1 wait -1\n"
        "  order: still_t key=- keys=- A=- B=- mode=- unit=536870914 direction=-1 run_in_place=0 "
        "act=9\n"
        "  order: on_enemy_t key=536870913 keys=[] A=0 B=1 mode=0 act=9\n"
        "  order: action_t key=- keys=- A=- B=- mode=- act=9 system=set player=536870914 "
        "player_cell=[4,4,5,5) skill=570431744 value=0 options=3 user={id=536870913 rec=500 "
        "sides=256 silenced=0 hidden=0 fixing=0 commandable=0 free=0 cell=[5,4,6,5) to=[5,4,6,5) "
        "voices=[] spare=[] state=0 cause=0 offset=nan defeat=0 hp=null extra=0 carried=0 "
        "repeat=0} dir=6 creator_flag=0 passive_flag=0 passive_values=[] killer=null absorbed=0 "
        "subjects=[{id=536870914 rec=10 sides=1 silenced=0 hidden=0 fixing=0 commandable=0 free=0"
        " cell=[4,4,5,5) to=[4,4,5,5) voices=[] spare=[] state=0 cause=0 offset=nan defeat=0 "
        "hp=null extra=0 carried=0 repeat=0 blow=-1 knockback=null pile=null reacted=0 "
        "extras=null r1=0 r2=0 r3=0 grade=2 supporter=0 supporter_unit=0 supporter_flag=0 "
        "codes=[] reactions=[] died=0 endured=0 vital=null mp_change=0 fullness_change=0 "
        "reflected_back=0 instant_kill=0 sent_back=0 capture=0 "
        "after_cell=[unset,unset,unset,unset) after_dir=-1 spared=0 shown={0,0,0}}] movers=[] "
        "struck=0 supported=0 defeats=0 speaker=0 valets=[] others=[] warp=null motion=570431744 "
        "aim=[5,4,6,5) move_info=null scatter=null grade=2 flag=0 suborders=1 extra_hold=0 "
        "marked=0 preloads=null spare=0 camera=1 mark_at_user=0 popups=null effect_extras=[] "
        "motion_serial=0 result_display=0 side_flag=0 position_flag=0 position_byte=0 "
        "flagged_kind=0 reflection_logged=[] reflected=0 event_codes=[] appeared_kinds=null "
        "area_cells=0 act=9\n"
        "  order:   show_dark_so level=0.60000002384185791 mode=1 act=9\n"
        "  order: turnend_t key=- keys=- A=- B=- mode=- count_step=1 count_turn=1 act=9\n"
        "  screen: booster 0.1\n"
        "  screen: quick save\n"
        "  screen: turn end 2,2\n"
        "  screen: pending save\n"
        "  screen: command 2: use-skill 0x22000100 2\n"
        "  screen: step 2 use 0x22000100\n"
        "  order: action_t key=- keys=- A=- B=- mode=- act=16 system=set player=536870914 "
        "player_cell=[4,4,5,5) skill=570425600 value=0 options=3 user={id=536870914 rec=10 "
        "sides=1 silenced=0 hidden=0 fixing=0 commandable=0 free=0 cell=[4,4,5,5) to=[4,4,5,5) "
        "voices=[] spare=[] state=0 cause=0 offset=nan defeat=0 hp=null extra=0 carried=0 "
        "repeat=0} dir=2 creator_flag=0 passive_flag=0 passive_values=[] killer=null absorbed=0 "
        "subjects=[{id=536870913 rec=500 sides=256 silenced=0 hidden=0 fixing=0 commandable=0 "
        "free=0 cell=[5,4,6,5) to=[5,4,6,5) voices=[] spare=[] state=1 cause=0 offset=nan "
        "defeat=0 hp={1,-3,1,-4,0,1} extra=0 carried=0 repeat=0 blow=-1 knockback=null pile=null "
        "reacted=0 extras=null r1=0 r2=0 r3=0 grade=2 supporter=0 supporter_unit=0 "
        "supporter_flag=0 codes=[] reactions=[] died=1 endured=0 vital=null mp_change=0 "
        "fullness_change=0 reflected_back=0 instant_kill=0 sent_back=0 capture=0 "
        "after_cell=[unset,unset,unset,unset) after_dir=6 spared=0 shown={0,0,0}}] movers=[] "
        "struck=0 supported=0 defeats=0 speaker=0 valets=[] others=[] warp=null motion=570425600 "
        "aim=[4,4,5,5) move_info=null scatter=null grade=2 flag=0 suborders=2 extra_hold=0 "
        "marked=0 preloads=null spare=0 camera=1 mark_at_user=0 popups=null effect_extras=[] "
        "motion_serial=0 result_display=0 side_flag=0 position_flag=0 position_byte=0 "
        "flagged_kind=0 reflection_logged=[] reflected=0 event_codes=[] appeared_kinds=null "
        "area_cells=0 act=16\n"
        "  order:   show_dark_so level=0 mode=1 act=16\n"
        "  order:   show_log_t<8> moment=8 act=16 text=\"\" suppress=null log_owner=gone act=16\n"
        "  order: turnend_t key=- keys=- A=- B=- mode=- count_step=1 count_turn=1 act=16\n"
        "  screen: booster 0.1\n"
        "  screen: quick save\n"
        "  screen: script label kill\n"
        "  screen: turn end 3,3\n"
        "  screen: pending save\n"
        "  screen: end after 2 turns\n";
    r += battle_kit::first_battle_grid;
    char unit[160];
    std::snprintf(unit, sizeof unit,
                  "  state: unit 0x20000002 record 10 at 4,4 dir 2 hp 30 side 0x00000001 seed "
                  "0x%016llX\n",
                  static_cast<unsigned long long>(
                      battle_kit::derived_unit_seed(dusk_values, 0x20000002, false, 4, 4)));
    r += unit;
    r += battle_kit::derived_state_lines(dusk_values, 3, -1, 3, 0, 0, 3);
    r += "true\n"
         "after the battle\n"
         "script: ok\n";
    return r;
}

class DarknessFallRun : public testing::Test {
protected:
    std::string run() {
        battle_kit::scripted_run_t options;
        options.commands = "wait; use-skill 0x22000100 2";
        options.turns = 2;
        return tables_.run("darkness_fall.lua", options);
    }

    battle_kit::script_table_run_t tables_{dusk_tables()};
};

TEST_F(DarknessFallRun, TheCastersFallTakesItsDarknessAway) {
    const std::string report = run();
    EXPECT_EQ(battle_kit::without_snapshot_document(report), dusk_report());
    // The caster's act shows the darkness, the act that fells it its end.
    const std::size_t cast =
        report.find("  order:   show_dark_so level=0.60000002384185791 mode=1 act=9\n");
    const std::size_t gone = report.find("  order:   show_dark_so level=0 mode=1 act=16\n");
    EXPECT_NE(cast, std::string::npos);
    EXPECT_NE(gone, std::string::npos);
    EXPECT_LT(cast, gone);
    testing_support::check_committed_file(battle_kit::battle_scripts_dir() / "darkness_fall.golden",
                                          std::vector<std::uint8_t>(report.begin(), report.end()),
                                          "BATTLE_WRITE_FIXTURES");
    EXPECT_EQ(run(), report);
}

// gametool battle run reads the committed tables.
TEST_F(DarknessFallRun, TheCommittedTablesAreTheTestsOwn) {
    battle_kit::check_committed_script_tables("darkness_fall", dusk_tables());
}

}  // namespace darkness_fall_run
