// The first scripted battle with a bag: the bag menu's use (through the
// battle's game-data interface) and its throw run as the player's steps on
// the headless screen, and the bag loses what they took.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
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

namespace {

// A throwable herb (kind 6, known by default, byte 68 bit 7), stacking to 9,
// whose use strikes the cell the player faces.
constexpr std::int32_t menu_herb = 0x03000011;
// The player's basic attack of the first battle and its reach.
constexpr std::int32_t menu_strike = 0x22000100;
constexpr std::int32_t menu_reach = 1000;
// The release skill of mode 0 and the thrown effect of a kind-6 item.
constexpr std::int32_t menu_release = 0x10000020;
constexpr std::int32_t menu_thrown = 0x10000034;

// The menu battle's four strikes. Built as named rows and copied: GCC 12's
// RTL dead-store pass, at -O2, dropped bytes 8-15 and 28 of the first row
// when the list was four braced temporaries copied by an inline
// `rep movsq` (the stores were overwritten later in the same stack slot, and
// the pass did not count the copy as reading them).
std::vector<tavrin::info::skillinf_t> menu_skill_rows() {
    const tavrin::info::skillinf_t herb_use =
        battle_kit::scripted_strike_row(menu_herb, menu_reach);
    const tavrin::info::skillinf_t release =
        battle_kit::scripted_strike_row(menu_release, menu_reach);
    const tavrin::info::skillinf_t thrown =
        battle_kit::scripted_strike_row(menu_thrown, menu_reach);
    const tavrin::info::skillinf_t strike =
        battle_kit::scripted_strike_row(menu_strike, menu_reach);
    return {herb_use, release, thrown, strike};
}

// The tables of tests/battle/scripts/menu: the first battle's floor, field,
// master record and ranges; the first battle's units with the herb; the
// first battle's strike with the herb's use, the release skill and the
// thrown effect, all four the same plain strike on the facing cell.
std::vector<battle_kit::script_table_t> menu_tables() {
    std::vector<battle_kit::script_table_t> tables;
    for (const char* name : {"btFloorOrbelle", "btField", "btMaster", "btRange"}) {
        tables.push_back({name, battle_kit::committed_script_table("first", name)});
    }
    tavrin::info::unitinf_t herb =
        battle_kit::unit_row({.id = menu_herb, .kind = 6, .flags_68 = 0x81});
    herb.set_i32_at(24, 9);
    herb.set_i32_at(32, 2);
    const std::vector<tavrin::info::unitinf_t> units = {
        battle_kit::unit_row({.id = 10, .bases = {30.0f, 5.0f, 5.0f, 5.0f}}),
        battle_kit::unit_row({.id = 500, .kind = 1, .bases = {8.0f, 3.0f, 2.0f, 1.0f}}), herb};
    const std::vector<tavrin::info::skillinf_t> skills = menu_skill_rows();
    const auto table = [](const auto& rows) {
        return tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1, std::span(rows));
    };
    tables.push_back({"btUnit", table(units)});
    tables.push_back({"btSkill", table(skills)});
    return tables;
}

// Every row keeps the fields its builder set (the first row's motion word,
// range and kind were the ones the optimiser lost).
TEST(BattleIoScriptedTables, EveryMenuSkillRowKeepsItsFields) {
    const std::vector<tavrin::info::skillinf_t> rows = menu_skill_rows();
    const std::int32_t ids[] = {menu_herb, menu_release, menu_thrown, menu_strike};
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].id(), ids[i]);
        EXPECT_EQ(rows[i].i32_at(8), 0x23FFFFFF);
        EXPECT_EQ(rows[i].range_id(), menu_reach);
        EXPECT_EQ(rows[i].kind(), 2);
        EXPECT_EQ(rows[i].flags_e(), 0x20);
    }
}

class BattleIoScripted : public testing::Test {
protected:
    std::string run(const std::string& commands, std::int64_t turns) {
        battle_kit::scripted_run_t options;
        options.commands = commands;
        options.turns = turns;
        options.dump_floor = true;
        return tables_.run("menu.lua", options);
    }

    battle_kit::script_table_run_t tables_{menu_tables()};
};

// The lines of `text` from the first line starting with `from` up to the
// next line starting with `to` (excluded).
std::string golden_block(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t begin = text.find(from);
    if (begin == std::string::npos) {
        return "(no " + from + ")";
    }
    const std::size_t end = text.find(to, begin + from.size());
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::string read_golden(const char* name) {
    const std::vector<std::uint8_t> bytes =
        battle_kit::read_file_bytes(battle_kit::battle_scripts_dir() / name);
    return {bytes.begin(), bytes.end()};
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// One xorshift64 step (x ^= x << 13, x ^= x >> 7, x ^= x << 17).
std::uint64_t menu_xorshift(std::uint64_t x) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}

std::string menu_hex64(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(value));
    return text;
}

// The run of menu.golden, worked out from the first battle's derivations
// (tests/battle/screen/first_battle_test.cpp, first.golden and
// first_turns.golden, whose enemy moves tests/battle/scripts/
// first_enemy_cells.py works out apart from the code):
// - Set-up: the first battle's lines; _BTL_SetPlayer's direction 3 makes
//   the player face south-east ("2 2 3": the script coordinates of (4, 4)
//   and the facing); _BTL_AddInitialEnemy places the two enemies at (6, 6)
//   (0x20000002) and (2, 3) (0x20000003) as in first_result.golden;
//   KIT_AddItem answers the herbs' bag index 0. The floor holds no object
//   before the run (units are not floor objects); the bag the three herbs.
// - Step 1 (wait): the first battle's step 1 line for line (the facing
//   plays no part in the enemies' decisions: the guarded approach's cells
//   are unique at Chebyshev and taxicab distance): 0x20000003 to (3, 4),
//   0x20000002 to (5, 5), the marker_t of both, stamp 12.
// - Step 2 (menu-use 0, slot 63): the bag entry's row (the herb's own id)
//   in a bag use context (index 0, item id the herb's) handed to the
//   screen's use entry, which runs it as the player's step. The herb's row
//   is the first battle's strike with another id, so its act is the first
//   battle's step 2 act (use-skill 0x22000100 toward 3, the same facing)
//   with the herb's id as skill and motion (0x23ffffff: the row's own id
//   plays): 0x20000002 at (5, 5) struck from 8 to 4 HP, act 19, the
//   enemies' moves and marker_so of that step, stamp 23. The act happened
//   (one per-target record), so the use's closing work consumes the used
//   item: one piece of the bag entry holding the herb (3 -> 2). The herb
//   is claimed in the dungeon record (its first claim); no floor item of
//   its id lies anywhere, so the identification adds no suborder
//   (suborders=1: the marker).
// - Step 3 (menu-throw 0 0, slot 64): release mode 0 -> 0x10000020, the
//   herb's thrown effect (kind 6) 0x10000034. The bag entry is erasable,
//   has its record and the throwable bit; it is not worn. A copy with
//   one piece goes on the floor at the player's cell (4, 4) as floor item
//   0x20000004 (the next serial), the bag loses one piece (2 -> 1) and the
//   new actor is hidden (the kit facade's fades last 0.5 s). The use from
//   the reserve (the floor item, the release row as first row, the thrown
//   effect shown: "use 0x10000034") strikes the cell the player faces,
//   (5, 5), empty since step 2's moves: no per-target record, so the act
//   did not happen: no order of its own, no costs, no consumption, and
//   the thrown piece stays where it was made, hidden. The enemies decide
//   as in first_turns.golden's step 3 (nobody is killed, HP plays no part):
//   0x20000002 to (6, 4) facing 2 first, then 0x20000003 to (3, 4) facing
//   7; with no act the decisions' on_enemy_t orders and the marker_t are
//   the step's own orders (as after a wait), the marker listing the
//   perceived floor piece 0x20000004 too.
// - Act counter: 8 when step 1 opens, + 4 decisions: 12; 5 between two
//   steps and 2 per use (its entry and the unit's act): step 2's act 19,
//   + 4 decisions: 23; step 3: 23 + 7 = 30, + 4 decisions: 34.
// - Frames: turn end 3 and command 3 in frame 275 as in the first battle
//   (the wait's 17 frames, the hit's 75); the moment after step 3 takes
//   the pending quick save; step 3's presentation is bounded by the hidden
//   piece's 0.5 s fade, pushed while the menu prepared the throw (30
//   frames, outlasting the 0.25 s runs), and the screen is busy until it
//   has played: turn end 4, its pending save and the end moment in frame
//   305 (no suspend save: the quick save cleared step 3's flag).
// - End state: the player at (4, 4) facing 3 with HP 30 and the first
//   battle's random state; 0x20000002 at (6, 4) facing 2 with 4 HP,
//   0x20000003 at (3, 4) facing 7 with 8 HP; their AI stream 0 as
//   first_enemy_cells.py works out for three steps without a kill, stream
//   1 untouched, streams 2 and 3 one step further at each enemy turn end
//   (three); turns 4, snapshot 4,4; the generators as first_result's
//   (nothing drew); G1-G30 the words of a dungeon record loaded without
//   a saved one, as in items.golden (the herb's claim loaded the record,
//   which the first battle never does); the floor piece and one herb left
//   in the bag.
TEST_F(BattleIoScripted, TheMenuUseAndTheThrow) {
    const std::string report = run("wait; menu-use 0; menu-throw 0 0", 3);
    ASSERT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    const std::string first = read_golden("first.golden");
    const std::string turns = read_golden("first_turns.golden");
    // The set-up and the bag before the run.
    EXPECT_EQ(report.rfind("621805577\ntrue\ntrue\ntrue\n2\t2\t3\ntrue\n0\nbefore the run:\n"
                           "  floor: none\n  bag: 0x03000011 count 3\nhand-back 1: after 305 "
                           "frames\n",
                           0),
              0u)
        << report;
    // Steps 1 and 2 with the screen's events between them: the first
    // battle's, the second command a menu use of the herb.
    const std::string steps = replace_all(
        replace_all(
            replace_all(
                replace_all(golden_block(first, "  screen: screen made\n", "  screen: command 3:"),
                            "skill=570425600", "skill=50331665"),
                "motion=570425600", "motion=50331665"),
            "  screen: command 2: use-skill 0x22000100 3\n", "  screen: command 2: menu-use 0\n"),
        "  screen: step 2 use 0x22000100\n", "  screen: step 2 use 0x03000011\n");
    EXPECT_NE(report.find("hand-back 1: after 305 frames\n" + steps), std::string::npos)
        << steps << "\n---\n"
        << report;
    // Step 1: the first battle's.
    const std::string step_1 =
        golden_block(first, "  screen: command 1: wait\n", "  screen: booster");
    EXPECT_NE(report.find(step_1), std::string::npos) << step_1 << "\n---\n" << report;
    // Step 2: the first battle's step 2 with the herb's row.
    const std::string step_2 =
        replace_all(replace_all(golden_block(first, "  order: action_t", "  screen: booster"),
                                "skill=570425600", "skill=50331665"),
                    "motion=570425600", "motion=50331665");
    EXPECT_NE(report.find("  screen: command 2: menu-use 0\n  screen: step 2 use "
                          "0x03000011\n" +
                          step_2),
              std::string::npos)
        << step_2 << "\n---\n"
        << report;
    // Step 3: first_turns' step 3 moves, no act order, the marker with the
    // hidden piece, stamp 34.
    const std::string moves = replace_all(
        golden_block(turns, "  order: move_t key=- keys=- A=- B=- mode=- unit=536870914 cell_x=6",
                     "  order: marker_t"),
        "act=32", "act=34");
    EXPECT_NE(report.find("  screen: command 3: menu-throw 0 0\n"
                          "  screen: step 3 use 0x10000034\n"
                          "  order: on_enemy_t key=536870914 keys=[] A=0 B=1 mode=0 act=34\n"
                          "  order: on_enemy_t key=536870915 keys=[] A=0 B=1 mode=0 act=34\n" +
                          moves +
                          "  order: marker_t key=536870913 keys=[] A=0 B=1 mode=0 "
                          "units=[536870914,536870915,536870916] act=34\n"
                          "  order: turnend_t key=- keys=- A=- B=- mode=- count_step=1 "
                          "count_turn=1 act=34\n"),
              std::string::npos)
        << moves << "\n---\n"
        << report;
    // The end state.
    std::uint64_t streams[2][2] = {{0xC2543DAD2CEDC53Bull, 0xF36BB1C495803071ull},
                                   {0x969201004395E713ull, 0x0DDF5872CAB3681Dull}};
    for (auto& pair : streams) {
        for (std::uint64_t& stream : pair) {
            for (int turn_end = 0; turn_end < 3; ++turn_end) {
                stream = menu_xorshift(stream);
            }
        }
    }
    const std::string end_state =
        "  state: unit 0x20000001 record 10 at 4,4 dir 3 hp 30 side 0x00000001 seed "
        "0xA496A038689F65C5\n"
        "  state: unit 0x20000002 record 500 at 6,4 dir 2 hp 4 side 0x00000100 seed "
        "0xA496A038CF55F5B7\n"
        "  state: ai 0x20000002 streams 0x022AA44AACB58211 0x453330A07238D39C " +
        menu_hex64(streams[0][0]) + " " + menu_hex64(streams[0][1]) +
        "\n"
        "  state: unit 0x20000003 record 500 at 3,4 dir 7 hp 8 side 0x00000100 seed "
        "0x715A27D9D3F8B0A1\n"
        "  state: ai 0x20000003 streams 0x1829FD7C3FA4C018 0x8AF14F531B674980 " +
        menu_hex64(streams[1][0]) + " " + menu_hex64(streams[1][1]) +
        "\n"
        "  state: turn pc 4 ex 4 en 4 tw 0 seen 4,4\n" +
        golden_block(first, "  state: generators", "  state: G1-G10") +
        golden_block(read_golden("items.golden"), "  state: G1-G10", "  state: latest") +
        "  state: latest result -1 value 0 flags 0\n"
        "  state: document <snapshot>\n"
        "  floor: 0x20000004 item at 4,4 record 0x03000011 count 1\n"
        "  bag: 0x03000011 count 1\n"
        "true\nafter the battle\nscript: ok\n";
    EXPECT_NE(battle_kit::without_snapshot_document(report).find(end_state), std::string::npos)
        << end_state << "\n---\n"
        << report;
    testing_support::check_committed_file(battle_kit::battle_scripts_dir() / "menu.golden",
                                          std::vector<std::uint8_t>(report.begin(), report.end()),
                                          "BATTLE_WRITE_FIXTURES");
    // Two runs of one battle are byte-identical.
    EXPECT_EQ(run("wait; menu-use 0; menu-throw 0 0", 3), report);
}

// gametool battle run reads the committed tables.
TEST_F(BattleIoScripted, TheCommittedTablesAreTheOnesWrittenHere) {
    battle_kit::check_committed_script_tables("menu", menu_tables());
}

// A throw of an index outside the bag is refused: the run stops with the
// screen's error line.
TEST_F(BattleIoScripted, ARefusedMenuThrowStopsTheRun) {
    const std::string report = run("menu-throw 1 0", 1);
    EXPECT_FALSE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_NE(report.find("error: menu-throw 1 0: refused (-1)"), std::string::npos) << report;
}

}  // namespace
