// A battle driven by a Lua script on the kit, as gametool's "battle run"
// prints it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/empty_field.h"
#include "battle/kit/floor_rows.h"
#include "battle/kit/scripted_battle.h"
#include "battle/kit/unit_rows.h"
#include "gamedata/gamedata_test_util.h"
#include "support/file_tree.h"
#include "tlib/info_tables.h"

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
    EXPECT_EQ(battle_kit::run_scripted_battle("no_player.lua", no_player_script),
              "true\n"
              "true\n"
              "hand-back 1: after 1 frames\n"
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
    EXPECT_NE(report.find("\n  unit 0x20000001 record 500 at 3,4 dir 2 side 0x100\n"),
              std::string::npos)
        << report;
    // Without a player the battle hands back at its first draw; the script
    // reads its result.
    EXPECT_NE(report.find("hand-back 1: after 1 frames\n"), std::string::npos) << report;
    EXPECT_TRUE(report.ends_with("true\n3\nscript: ok\n")) << report;
    EXPECT_EQ(battle_kit::run_scripted_battle("rest.lua", rest_floor_script), report);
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
