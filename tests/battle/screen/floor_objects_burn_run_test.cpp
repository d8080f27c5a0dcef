// A burning trap on the first battle's floor, run as a scripted battle:
// tests/battle/scripts/burn_trap.lua on the tables of
// tests/battle/scripts/burn_trap (written here, BATTLE_WRITE_FIXTURES=1
// rewrites them). The bag holds three scrolls; the player walks onto the
// trap, whose act burns one of them. gametool battle run prints the same
// report from the committed files (burn_trap.golden).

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

namespace battle_floor_objects_burn_run {

// The burning trap: a trap record (category 3, trap kind 1: it acts; no
// skill of its own to present at byte 24, no singly animation, flags byte
// 71 clear: it stays as it is after its flow) whose act is the skill row of
// the same id.
constexpr std::int32_t pyre = 0x22001D10;
// The burnable scroll (kind 6, type 0x21000062).
constexpr std::int32_t pyre_scroll = 0x02000031;
// The player's plain strike, as the first battle's.
constexpr std::int32_t pyre_strike = 0x22000100;
constexpr std::int32_t pyre_reach = 1000;
constexpr std::int32_t pyre_object_spread = static_cast<std::int32_t>(0x220000FDu);

// Integer variables 0 to 12 as the battle is made: the first battle's.
const std::vector<std::int32_t> pyre_values = {0, 0, 0, 0, 0, 0, 0x00020001, 3001, 1, 2, 3, 4, 0};

std::vector<battle_kit::script_table_t> pyre_tables() {
    tavrin::info::unitinf_t trap = battle_kit::unit_row({.id = pyre, .kind = 3});
    trap.set_i32_at(20, 1);
    const std::vector<tavrin::info::unitinf_t> units = {
        battle_kit::unit_row({.id = 10, .bases = {30.0f, 5.0f, 5.0f, 5.0f}}),
        battle_kit::unit_row({.id = pyre_scroll, .appearance = 0x21000062, .kind = 6}), trap};
    // The player learns the strike from level 0 up to 100.
    tavrin::info::masterinf_t master{};
    master.set_i32_at(0, 10);
    master.set_i32_at(8, pyre_strike);
    master.set_i16_at(12, 0);
    master.set_i16_at(14, 100);
    // The trap's act: one row of effect kind 18 (the burn) on the strike's
    // reach with the object-centre spread (which may run without targets:
    // the act needs none), no motion of its own, self_only 1 at 32 (the
    // user's own bag), burn_chance 1.0 at 52, no second or third burn.
    tavrin::info::skillinf_t burn{};
    burn.set_i32_at(0, pyre);
    burn.set_i32_at(8, 0x23FFFFFF);
    burn.set_i32_at(12, pyre_reach);
    burn.set_i32_at(16, pyre_object_spread);
    burn.set_i32_at(28, 18);
    burn.set_i32_at(32, 1);
    burn.set_f32_at(52, 1.0f);
    const std::vector<tavrin::info::masterinf_t> masters = {master};
    const std::vector<tavrin::info::skillinf_t> skills = {
        battle_kit::scripted_strike_row(pyre_strike, pyre_reach), burn};
    const auto table = [](const auto& rows) {
        return tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1, std::span(rows));
    };
    // The battle texts: the player's, the trap's and the scroll's names
    // (group 1 by id),
    // the burn line (group 2, key 91) and the stepped-on line of traps
    // (group 115).
    const battle_kit::texts_t texts = {
        {1, {{10, "Hero"}, {pyre, "Pyre"}, {pyre_scroll, "Scroll"}}},
        {2, {{91, "<unit>'s <item> burns (<num>)"}}},
        {115, {{0, "You step on <trap>."}}},
    };
    return battle_kit::with_first_battle_floor({{"btMaster", table(masters)},
                                                {"btSkill", table(skills)},
                                                {"btUnit", table(units)},
                                                {"btText", battle_kit::text_table_bytes(texts)}});
}

// The run as worked out by hand (below).
std::string burn_report();

class BurnTrapRun : public testing::Test {
protected:
    std::string run() {
        battle_kit::scripted_run_t options;
        options.commands = "walk 2";
        options.turns = 1;
        return tables_.run("burn_trap.lua", options);
    }

    battle_kit::script_table_run_t tables_{pyre_tables()};
};

TEST_F(BurnTrapRun, ThePlayerSteppingOnTheTrapBurnsOneScroll) {
    const std::string report = run();
    EXPECT_EQ(battle_kit::without_snapshot_document(report), burn_report());
    testing_support::check_committed_file(battle_kit::battle_scripts_dir() / "burn_trap.golden",
                                          std::vector<std::uint8_t>(report.begin(), report.end()),
                                          "BATTLE_WRITE_FIXTURES");
    EXPECT_EQ(run(), report);
}

// gametool battle run reads the committed tables.
TEST_F(BurnTrapRun, TheCommittedTablesAreTheTestsOwn) {
    battle_kit::check_committed_script_tables("burn_trap", pyre_tables());
}

// The run, worked out by hand.
//
// The start is alert_trap.lua's with the bag filled first: KIT_AddItem
// puts the identified stack of three scrolls at bag index 0 (printed "0").
// The trap (serial 0x20000001 = 536870913, placed first; its candidate
// list's shuffle steps the placement generator once) at script (3, 2), grid
// (5, 4); the player (0x20000002 = 536870914) at grid (4, 4) facing 2. At
// frame 183 "walk 2" opens step 1 (act 8) exactly as alert_trap's walk: the
// move order, the marker order of the trap seen in the room, one step and
// one turn.
// Frame 184: the quick save. The walk's run of 0.25 s keeps the screen busy
// for 15 frames; at frame 199 the per-turn flow finds the trap under the
// player (category 3: its stepped line "You step on <trap>." in group
// 115) and runs its act, the skill row 0x22001D10 (570432784), used by the
// player on behalf of the trap; the per-unit use stamps act 11:
// - the object-centre spread finds no target: no subject, the aim the
//   user's footprint [5,4,6,5), the motion the skill's own id, options 3 and
//   camera 1 as every act of these runs;
// - the burn's global step: self_only 1 and the user is the player's
//   character (friendly bit 0): it is the victim. The critical stream (G2,
//   0 in these runs) is copied and stepped once: 0 stays 0. burn_count:
//   chance(1.0) holds without a draw; self_only: 1 burn. The bag's burnable
//   group is the scrolls (type 0x21000062, stack 3); no bag use (the act is
//   the trap's): the weighted choice draws u = 0 from the copy and takes the
//   one entry: 3 -> 2. report_burned: one key-91 line at moment 3 (self_only)
//   naming the player in the party colour, the scroll by its id's kind byte
//   2 in the item colour, "<num>" 1; then burn_item_t<3> {536870914, the
//   footprint origin (5, 4), 0x02000031 = 33554481}. No event code (the burn
//   adds none), grade 0 (the global step does not raise the act's subjects:
//   there are none), two suborders.
// The flow's log batch (the stepped line) is flushed with its wait of 0.5 s;
// The trap's flow logs its batch (the stepped line) itself and leaves it
// empty: nothing is flushed, no wait of 0.5 s; the player's turn ends
// (2,2). With one turn asked, the run ends there.
// Frames: the act's presentation is alert_trap.golden's (no motion record of
// its own: the kit's "ATTACK0" timing) with the log batch's wait, begun in
// frame 199; the screen is busy until it has played, 72 frames. At frame
// 271 the player's turn ends (2,2) with its pending save, and with one turn
// asked the run ends in that moment, before the pending quick save: the
// run hands back after 271 frames.
// End: the player at (5, 4) facing 2, HP 30; two turns and turn ends,
// snapshot 2,2; no result; the trap still lies on the floor; the bag holds
// two scrolls.
std::string burn_report() {
    std::string r =
        "621805577\n"
        "true\n"
        "true\n"
        "0\n"
        "true\n"
        "true\n"
        "hand-back 1: after 271 frames\n"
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
        "player_cell=[5,4,6,5) skill=570432784 value=0 options=3 user={id=536870914 rec=10 "
        "sides=1 silenced=0 hidden=0 fixing=0 commandable=0 free=0 cell=[5,4,6,5) "
        "to=[5,4,6,5) voices=[] spare=[] state=0 cause=0 offset=nan defeat=0 hp=null extra=0 "
        "carried=0 repeat=0} dir=2 creator_flag=0 passive_flag=0 passive_values=[] killer=null "
        "absorbed=0 subjects=[] movers=[] struck=0 supported=0 defeats=0 speaker=0 valets=[] "
        "others=[] warp=null motion=570432784 aim=[5,4,6,5) move_info=null scatter=null grade=0 "
        "flag=0 suborders=2 extra_hold=0 marked=0 preloads=null spare=0 camera=1 mark_at_user=0 "
        "popups=null effect_extras=[] motion_serial=0 result_display=0 side_flag=0 "
        "position_flag=0 position_byte=0 flagged_kind=0 reflection_logged=[] reflected=0 "
        "event_codes=[] appeared_kinds=null area_cells=0 act=11\n"
        "  order:   show_log_t<3> moment=3 act=11 text=\"[80ffff]Hero[]'s [ffff40]Scroll[] burns "
        "(1)\" suppress=null log_owner=gone act=11\n"
        "  order:   burn_item_t<3> moment=3 unit=536870914 x=5 y=4 item=33554481 act=11\n"
        "  screen: turn end 2,2\n"
        "  screen: pending save\n"
        "  screen: end after 1 turns\n";
    r += battle_kit::first_battle_grid;
    char unit[160];
    std::snprintf(unit, sizeof unit,
                  "  state: unit 0x20000002 record 10 at 5,4 dir 2 hp 30 side 0x00000001 seed "
                  "0x%016llX\n",
                  static_cast<unsigned long long>(
                      battle_kit::derived_unit_seed(pyre_values, 0x20000002, false, 5, 4)));
    r += unit;
    r += battle_kit::derived_state_lines(pyre_values, 2, -1, 2, 0, 1, 2);
    r += "true\n"
         "0x02000031 x2\n"
         "after the battle\n"
         "script: ok\n";
    return r;
}

}  // namespace battle_floor_objects_burn_run
