// A battle driven by a Lua script on the kit, as gametool's "battle run"
// prints it.

#include <cstdint>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/empty_field.h"
#include "battle/kit/script_tables.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/state/data/seed_block.h"
#include "gamedata/gamedata_test_util.h"
#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "support/source_tree.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/battle_state_dump.h"
#include "tools/battle_kit/scripted_battle.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

// Made, completed, given result 3 and run without a player.
constexpr char no_player_script[] = R"(print(_BTL_Initialize(true))
BTL_Initialized()
print(BTL_SetLatestResult(3))
print(_BTL_Run())
print(BTL_GetLatestResult())
_BTL_Release()
print(BTL_GetLatestResult())
)";

TEST(ScriptedBattle, WithoutAPlayerTheBattleHandsBackAtItsFirstDraw) {
    // The start without a player makes no screen and queues nothing on the
    // facade; the life list holds nothing then, so the first frame's draw
    // reports the battle finished. The result 3 stays with the game data
    // after the release.
    // No floor was committed: variables 6 to 11 are the kit's fixed entry
    // word 1, floor 3001 and seed words 1 to 4. Without a screen the turn
    // snapshot keeps its 0, 0.
    EXPECT_EQ(
        battle_kit::without_snapshot_document(
            battle_kit::run_scripted_battle("no_player.lua", no_player_script)),
        "true\n"
        "true\n"
        "hand-back 1: after 1 frames\n" +
            battle_kit::derived_state_lines({0, 0, 0, 0, 0, 0, 1, 3001, 1, 2, 3, 4, 0}, 0, 3) +
            "true\n"
            "3\n"
            "3\n"
            "script: ok\n");
}

TEST(ScriptedBattle, TwoRunsPrintTheSameReport) {
    const std::string first = battle_kit::run_scripted_battle("no_player.lua", no_player_script);
    EXPECT_EQ(battle_kit::run_scripted_battle("no_player.lua", no_player_script), first);
}

// Stage 0x25100009 (621805577) with its one floor 3001: a rest floor of
// level 11 on the field "cave"; unit record 500 a computer-controlled unit.
constexpr char rest_floor_script[] = R"(print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(BTL_GetRoomSizeX(), BTL_GetRoomSizeZ())
print(_BTL_GetFloorNo(3001), _BTL_GetFloorLevel(3001))
print(_BTL_AddAnyUnit(500, 1, 2, 2, 0, 0, 0, 0))
BTL_Initialized()
print(BTL_SetLatestResult(3))
print(_BTL_Run())
print(BTL_GetLatestResult())
_BTL_Release()
)";

TEST(ScriptedBattle, AFloorLaidOutByTheScriptIsReportedAtTheHandBack) {
    file_testing::FileTree tree;
    battle_kit::floor_data_t data(tree);
    data.floors({{.serial = 3001, .stage = 0x25100009, .kind = 2, .level = 11, .field = "cave"}});
    data.fields({{.name = "CAVE", .terrain = 0x2D000011}});
    gamedata_test::write_table(tree, "btUnit",
                               std::vector{battle_kit::unit_row({.id = 500, .kind = 1})});
    tavrin::info::invalidate_tables();
    battle_kit::empty_field_t field;
    const std::string report = battle_kit::run_scripted_battle("rest.lua", rest_floor_script);
    // The stage's first floor with the mode switch; a rest floor's arena of
    // 5 x 5 interior cells; floor number 3001 % 1000.
    EXPECT_EQ(report.substr(0, report.find("hand-back")),
              "621805577\n"
              "true\n"
              "true\n"
              "5\t5\n"
              "1\t11\n"
              // The first serial of the battle: 0x20000000 | 1.
              "536870913\n"
              "true\n");
    // The arena is 5 + 4 cells wide and 5 + 5 high.
    EXPECT_NE(report.find("\n  grid: grid        (9,10)\n"), std::string::npos) << report;
    // Script cell (1, 2) is grid cell (3, 4); an ordinary spawned unit's
    // foe byte is 1.
    // The unit row has no HP base: the clamp keeps 1.
    EXPECT_NE(battle_kit::without_unit_streams(report).find(
                  "\n  state: unit 0x20000001 record 500 at 3,4 "
                  "dir 2 hp 1 side 0x00000100 seed <unit stream>\n"),
              std::string::npos)
        << report;
    // Without a player the battle hands back at its first draw; the script
    // reads its result.
    EXPECT_NE(report.find("hand-back 1: after 1 frames\n"), std::string::npos) << report;
    EXPECT_TRUE(report.ends_with("true\n3\nscript: ok\n")) << report;
    EXPECT_EQ(battle_kit::run_scripted_battle("rest.lua", rest_floor_script), report);
}

// The whole set-up on a rest floor: the party's player placed at the
// room's centre, one initial enemy, the start snapshot, result 3 and the
// run up to the first input moment. Stage 0x25100009's first floor is
// committed to the floor variables before the battle is made.
constexpr char setup_script[] = R"(print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(BTL_GetRoomSizeX(), BTL_GetRoomSizeZ())
print(_BTL_SetPlayer(QuietNaN, QuietNaN, -1))
print(BTL_GetPlayerX(), BTL_GetPlayerZ(), BTL_GetPlayerDir())
print(_BTL_AddInitialEnemy(0, 1))
print(BTL_GetEnemyCount())
BTL_Initialized()
print(BTL_SetLatestResult(3))
print(_BTL_Run())
print(BTL_GetLatestResult())
_BTL_Release()
print(BTL_GetLatestResult())
)";

// The enemy's cell, worked out from the placement rules: the candidates
// are the room's 25 cells (x and z 2 to 6 on the grid 9 wide) less the
// player's footprint grown by the largest margin from 6 down that leaves
// at least 10 cells: margins 6 to 2 cover the whole room, margin 1 leaves
// the ring of 16 cells around 3..5 x 3..5. No unit covers a ring cell, so
// the whole ring is shuffled by a copy of the placement generator, which
// nothing has drawn from yet (the unset placement reads a copy too); the
// walk starts at the back and every ring cell is free.
std::string initial_enemy_cell() {
    std::vector<std::int32_t> ring;
    for (std::int32_t z = 2; z <= 6; ++z) {
        for (std::int32_t x = 2; x <= 6; ++x) {
            if (x == 2 || x == 6 || z == 2 || z == 6) {
                ring.push_back(z * 9 + x);
            }
        }
    }
    // Variables 6 to 11 when the battle is made: the committed floor's
    // entry word, bytes 12 to 15 of its record (number 3001 % 1000 = 1,
    // kind 2, flags 0: 0x00020001), floor 3001, the kit's seed words 1, 2,
    // 3, 4.
    const std::vector<std::int32_t> values = {0, 0, 0, 0, 0, 0, 0x00020001, 3001, 1, 2, 3, 4, 0};
    auto generator = tavrin::battle::derive_generator(tavrin::battle::derive_seed_block(values),
                                                      tavrin::battle::placement_recipe);
    tavrin::battle::logic::shuffle_ids(generator, ring);
    return std::to_string(ring.back() % 9) + "," + std::to_string(ring.back() / 9);
}

// The set-up battle's tables: floor 3001, a rest floor of level 11 in
// stage 0x25100009, draws its enemies from the races of the template row
// (serial 0x80000000): column 0 names record 500, weight 1. Record 10 is a
// player, record 500 a computer-controlled unit.
struct table_file_t {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

std::vector<table_file_t> setup_tables() {
    tavrin::info::floorinf_t races = battle_kit::floor_row({.serial = -2147483647 - 1});
    races.set_weight(0, 500.0f);
    tavrin::info::floorinf_t floor = battle_kit::floor_row(
        {.serial = 3001, .stage = 0x25100009, .kind = 2, .level = 11, .field = "cave"});
    floor.set_weight(0, 1.0f);
    const std::vector<tavrin::info::floorinf_t> floors = {races, floor};
    const std::vector<tavrin::stratum::fieldinf_t> fields = {
        battle_kit::field_row({}), battle_kit::field_row({.name = "CAVE", .terrain = 0x2D000011})};
    const std::vector<tavrin::info::unitinf_t> units = {
        battle_kit::unit_row({.id = 10, .bases = {30.0f, 5.0f, 5.0f, 5.0f}}),
        battle_kit::unit_row({.id = 500, .kind = 1, .bases = {8.0f, 3.0f, 2.0f, 1.0f}})};
    const auto table = [](const auto& rows) {
        return tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1, std::span(rows));
    };
    return {
        {"btFloorOrbelle", table(floors)}, {"btField", table(fields)}, {"btUnit", table(units)}};
}

// The report of the set-up battle, worked out from the rules.
std::string setup_report() {
    return
        // The stage's id; made; the rest floor's arena of 5 x 5 interior
        // cells.
        "621805577\n"
        "true\n"
        "true\n"
        "5\t5\n"
        // Variable 0 names nobody: player 10, the one entered, is placed.
        // The one room spans the grid cells 2 to 6 on both axes, its rect
        // {2, 2, 7, 7}: the centre 2 + (7 - 2) / 2 = 4 on both axes, the
        // script cell 4 - 2 = 2; direction -1 becomes 4.
        "true\n"
        "2\t2\t4\n"
        // One enemy asked for, one placed.
        "true\n"
        "1\n"
        "true\n"
        // The start queues the caption, its wait of 3.0 s on the main
        // container and the drive watcher; the sub container is empty, so
        // the watcher makes the screen in the first frame's step, and the
        // start has marked the quick save pending. The screen's first input
        // moment comes in the second frame: the quick save is taken; the
        // player is not due (snapshot 0, 0 against turns 1, 1) but the main
        // container is busy, so the per-turn flow waits. The wait takes
        // 1/60 s per frame from frame 1: after 180 frames 3.0 - 180/60 is
        // still a rounding above 0, so it ends in frame 181, the callback
        // behind it in frame 182, and the moment of frame 183 finds the
        // screen idle: the per-turn flow runs (nothing under the player;
        // the end of the turn stores 1, 1 and opens the turn; the player is
        // due, so the finish asks for the next save at once), the command
        // phase opens and result 3 ends the screen; the empty life list
        // reports the battle finished at that frame's draw.
        "hand-back 1: after 183 frames\n"
        "  screen: screen made\n"
        "  screen: quick save\n"
        "  screen: turn end 1,1\n"
        // The player's turn end has no DP decay: no DP-bound companion is
        // in the battle, so the DP stays and no order is made.
        "  screen: pending save\n"
        "  screen: end result 3\n" +
        // The floor's one room and the arena 5 + 4 cells wide, 5 + 5 high.
        std::string(battle_kit::first_battle_grid) +
        // Serials from 0x20000000 | 1 in order: the player (ally byte 1)
        // at grid (4, 4) with its level-1 HP 30, then the enemy (foe byte
        // 1, no mutant without a reservation, HP 8) facing the default
        // direction 4.
        "  state: unit 0x20000001 record 10 at 4,4 dir 4 hp 30 side 0x00000001 seed <unit "
        "stream>\n"
        "  state: unit 0x20000002 record 500 at " +
        initial_enemy_cell() + " dir 4 hp 8 side 0x00000100 seed <unit stream>\n" +
        // The enemy's AI state: its four streams start from its random
        // state (the seed block's words rotated by its cell, then its
        // serial), stream k advanced by k steps; nothing decided yet.
        [] {
            const std::string cell = initial_enemy_cell();
            const auto comma = cell.find(',');
            return battle_kit::derived_ai_line(
                0x20000002,
                battle_kit::derived_unit_seed({0, 0, 0, 0, 0, 0, 0x00020001, 3001, 1, 2, 3, 4, 0},
                                              0x20000002, true, std::stoi(cell.substr(0, comma)),
                                              std::stoi(cell.substr(comma + 1))));
        }() +
        // The enemy's candidate list stepped the placement generator once.
        // The result the script set decides the battle before the player's
        // turn end: the rules skip its advance, so the elapsed-turn counter
        // stays 0.
        battle_kit::derived_state_lines({0, 0, 0, 0, 0, 0, 0x00020001, 3001, 1, 2, 3, 4, 0}, 1, 3,
                                        1, 0, 1, 0) +
        // The result stays with the game data after the release.
        "true\n"
        "3\n"
        "3\n"
        "script: ok\n";
}

TEST(ScriptedBattle, ASetUpBattleHandsBackAtItsFirstInputMoment) {
    file_testing::FileTree tree;
    battle_kit::floor_data_t data(tree);
    for (const table_file_t& file : setup_tables()) {
        gamedata_test::write_data(tree, file.name, file.bytes);
    }
    tavrin::info::invalidate_tables();
    tavrin::stratum::field_table.invalidate();
    battle_kit::empty_field_t field;
    const std::string report = battle_kit::run_scripted_battle("setup.lua", setup_script);
    const std::string golden = battle_kit::without_unit_streams(report);
    EXPECT_EQ(battle_kit::without_snapshot_document(golden), setup_report());
    // The golden (BATTLE_WRITE_FIXTURES=1 writes it) is the run's, whose
    // document line only the run gives.
    testing_support::check_committed_file(
        testing_support::test_source_dir() / "battle" / "api" / "fixtures" / "setup.golden",
        std::vector<std::uint8_t>(golden.begin(), golden.end()), "BATTLE_WRITE_FIXTURES");
    EXPECT_EQ(battle_kit::run_scripted_battle("setup.lua", setup_script), report);
}

// gametool battle run prints the same battle from the committed script and
// tables (fixtures/setup.lua, fixtures/setup/data); BATTLE_WRITE_FIXTURES=1
// rewrites them. The golden report fixtures/setup.golden is the one worked
// out here, its document line aside (the run above writes it).
TEST(ScriptedBattle, TheCommittedSetUpFilesAreTheKitsOwn) {
    const auto folder = testing_support::test_source_dir() / "battle" / "api" / "fixtures";
    const auto bytes = [](std::string_view text) {
        return std::vector<std::uint8_t>(text.begin(), text.end());
    };
    testing_support::check_committed_file(folder / "setup.lua", bytes(setup_script),
                                          "BATTLE_WRITE_FIXTURES");
    std::ifstream golden(folder / "setup.golden", std::ios::binary);
    std::ostringstream text;
    text << golden.rdbuf();
    EXPECT_EQ(battle_kit::without_snapshot_document(text.str()), setup_report());
    for (const table_file_t& file : setup_tables()) {
        testing_support::check_committed_file(
            folder / "setup" / "data" / (std::string(file.name) + ".dat"), file.bytes,
            "BATTLE_WRITE_FIXTURES");
    }
}

TEST(ScriptedBattle, ScriptErrorsEndTheReport) {
    struct row_t {
        const char* script;
        const char* report;
    };
    const row_t rows[] = {
        {"print(1)\nBTL_GetFloorNo()\n",
         "1\nscript: error s.lua:2: attempt to call global "
         "'BTL_GetFloorNo' (a nil value)\n"},
        {"_BTL_SetActive(1)\n",
         "script: error error in function '_BTL_SetActive'.\n     argument #1 is 'number'; "
         "'boolean' expected.\n\n"},
        {"print(", "script: error s.lua:1: unexpected symbol near '<eof>'\n"},
    };
    for (const row_t& row : rows) {
        EXPECT_EQ(battle_kit::run_scripted_battle("s.lua", row.script), row.report) << row.script;
    }
}

}  // namespace
