// A battle driven by a Lua script on the kit, as gametool's "battle run"
// prints it.

#include <string>

#include <gtest/gtest.h>

#include "battle/kit/scripted_battle.h"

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
