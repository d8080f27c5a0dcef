// The battle's script functions, called from Lua on the battle kit: the
// latest result, making, completing, running and releasing a battle, the
// floor and stage queries, the player's position, units and floor objects
// the script adds, and the battle's switches.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "battle/api/battle_script.h"
#include "battle/kit/battle_env_rig.h"
#include "battle/kit/empty_field.h"
#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/mode/life/battle_body.h"
#include "battle/mode/life/life_cycle.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "core/process_body.h"
#include "gamedata/common/script_variables.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/items/item_script.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/tables/drops.h"
#include "gamedata/tables/small_records.h"
#include "support/file_tree.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace {

namespace battle = tavrin::battle;
namespace data = tavrin::data;
namespace unit = tavrin::battle::unit;
using battle::system_t;
using holder_t = tavrin::process::stepping::process_t;

// Shared by the four floors of FloorQueries. As a decimal it is 621805569, which fits a positive
// int32, so the tests can paste it into Lua text with std::to_string and get the same id back.
constexpr std::int32_t stage_01 = 0x25100001;

// A Lua state with the battle's functions bound to `env` and the global
// QuietNaN a script passes for an unset value.
class script_t {
public:
    // The registered functions act on `env` at each later call, not just here, so `env` and what
    // it refers to must outlive this object. The fixtures see to that by building script_ after
    // env_.
    explicit script_t(battle::battle_env_t& env) : state_(luaL_newstate()) {
        luaL_openlibs(state_);
        battle::register_battle_script_functions(state_, env);
        // In Lua 0/0 gives NaN, whose type is still "number", so it can stand for an unset
        // coordinate and pass the frame's check of a number argument.
        run("QuietNaN = 0/0");
    }
    ~script_t() { lua_close(state_); }
    // The destructor closes state_, so two copies holding the same pointer would close it twice.
    // Copying is therefore ruled out.
    script_t(const script_t&) = delete;
    script_t& operator=(const script_t&) = delete;

    // Lends the raw state for calls that need the Lua C API, such as registering one more
    // function. Ownership stays here, so a borrower must not close it or keep it past this object.
    lua_State* state() const { return state_; }

    // Runs `chunk`; its error text, or "".
    std::string run(const std::string& chunk) {
        // Non-zero covers both a chunk that does not compile and one that raises while running;
        // either way the message is on top of the stack.
        if (luaL_dostring(state_, chunk.c_str()) != 0) {
            // The text is copied before the stack is emptied: the pointer from lua_tostring
            // belongs to Lua and may be collected once its value is popped.
            std::string error = lua_tostring(state_, -1);
            lua_settop(state_, 0);
            return error;
        }
        lua_settop(state_, 0);
        return "";
    }
    // The values of `expression` as tostring gives them, joined by ",";
    // "error: ..." when it raises.
    std::string eval(const std::string& expression) {
        // Starting from an empty stack lets lua_gettop below count exactly the results of this
        // expression.
        lua_settop(state_, 0);
        // The prefix turns an expression list into a chunk, so "f(), g()" gives several values.
        // LUA_MULTRET keeps them all, and the second call is skipped when loading failed, leaving
        // the load error on top.
        if (luaL_loadstring(state_, ("return " + expression).c_str()) != 0 ||
            lua_pcall(state_, 0, LUA_MULTRET, 0) != 0) {
            std::string error = std::string("error: ") + lua_tostring(state_, -1);
            lua_settop(state_, 0);
            return error;
        }
        std::string out;
        // The count is taken once, before the loop pushes its own values. With no results the loop
        // is skipped and the answer is "", the same text as for one empty string; tests that must
        // tell these apart count with select('#', ...).
        const int count = lua_gettop(state_);
        for (int i = 1; i <= count; ++i) {
            lua_getglobal(state_, "tostring");
            // Results stay at indexes 1 to count, because each pass pops the one string it made.
            // Results 3, 7 and 5 thus become "3,7,5", and two empty strings become ",".
            lua_pushvalue(state_, i);
            lua_call(state_, 1, 1);
            out += (i > 1 ? "," : "") + std::string(lua_tostring(state_, -1));
            lua_pop(state_, 1);
        }
        lua_settop(state_, 0);
        return out;
    }

private:
    lua_State* state_;
};

// ---- The rows

TEST(BattleScriptRows, TheNamesFollowTheScriptApisOrderWithTheirArgumentsAndResults) {
    using kind = tavrin::api::result_kind;
    // `args` has one letter for each argument in call order: n for a number, b for a boolean, s
    // for a string, and "" for a function that takes none. "nsb" is thus a number, a string and a
    // boolean.
    struct expected_t {
        const char* name;
        const char* args;
        kind result;
    };
    // The order counts, since the rows are compared index by index. A function put in the middle
    // of the battle's list must go at the same place here, or each later row is compared with the
    // wrong neighbour.
    const expected_t expected[] = {
        {"BTL_IsSacrifice", "", kind::boolean},
        {"BTL_GetReminiscence", "n", kind::boolean},
        {"_BTL_CarryReminiscence", "nb", kind::boolean},
        {"_BTL_DropReminiscence", "nb", kind::boolean},
        {"_BTL_ClearReminiscence", "b", kind::boolean},
        {"_BTL_InitFloor", "nnnb", kind::number},
        {"_BTL_GetStageID", "n", kind::number},
        {"_BTL_NextFloor", "bbbb", kind::boolean},
        {"_BTL_GetFloorName", "n", kind::string},
        {"_BTL_GetFloorNameEx", "n", kind::string},
        {"BTL_GetDropInfName", "", kind::string},
        {"BTL_FindEntryFloorSerial", "n", kind::number},
        {"BTL_FindBossFloorSerial", "n", kind::number},
        {"_BTL_GetTerrain", "n", kind::number},
        {"_BTL_GetFloorNo", "n", kind::number},
        {"_BTL_GetFloorLevel", "n", kind::number},
        {"BTL_IsAccelHungry", "", kind::boolean},
        {"BTL_IsSnowFloor", "", kind::boolean},
        {"BTL_IsRainFloor", "", kind::boolean},
        {"BTL_GetDeadTime", "", kind::number},
        {"_BTL_Initialize", "b", kind::boolean},
        {"BTL_Initialized", "", kind::none},
        {"BTL_HasRestore", "", kind::boolean},
        {"BTL_RestoreData", "", kind::boolean},
        {"_BTL_LoadStratum", "b", kind::boolean},
        {"_BTL_LoadRawStratum", "nsb", kind::boolean},
        {"BTL_GetRoomSizeX", "", kind::number},
        {"BTL_GetRoomSizeZ", "", kind::number},
        {"_Btl_GetOppositeDir", "nnn", kind::number},
        {"BTL_IsStayEnemy", "", kind::boolean},
        {"_BTL_SetPlayer", "nnn", kind::boolean},
        {"BTL_GetPlayerX", "", kind::number},
        {"BTL_GetPlayerZ", "", kind::number},
        {"BTL_GetPlayerDir", "", kind::number},
        {"_BTL_AddAnyUnit", "nnnnnnnn", kind::number},
        {"_BTL_AddSelectItem", "nn", kind::boolean},
        {"_BTL_CarryEnemy", "n", kind::boolean},
        {"_BTL_AddInitialEnemy", "nn", kind::boolean},
        {"_BTL_AddInitialRescueEnemy", "n", kind::boolean},
        {"_BTL_ZakoKotodamaCanceller", "", kind::boolean},
        {"_BTL_ZakoYoukonCanceller", "", kind::boolean},
        {"_BTL_ZakoYourikiCanceller", "", kind::boolean},
        {"_BTL_BossGrabCanceller", "", kind::boolean},
        {"BTL_ReserveZako", "", kind::boolean},
        {"BTL_ReserveMutant", "", kind::boolean},
        {"BTL_AddInitialStop", "", kind::boolean},
        {"_BTL_AddInitialTrap", "bnnn", kind::boolean},
        {"BTL_AddInitialItem", "", kind::boolean},
        {"BTL_IsFinishAsSoonAsPossible", "", kind::boolean},
        {"BTL_FinishAsSoonAsPossible", "", kind::boolean},
        {"BTL_DisableSave", "", kind::boolean},
        {"_BTL_AddRewardItem", "nnnnnb", kind::number},
        {"_BTL_AddRescuedItem", "nnn", kind::boolean},
        {"BTL_GetEnemyCount", "", kind::number},
        {"BTL_GetCurseRate", "", kind::number},
        {"BTL_SetCurseRate", "n", kind::none},
        {"BTL_GetMutantRate", "", kind::number},
        {"BTL_SetMutantRate", "n", kind::none},
        {"BTL_GetMutantLevel", "", kind::number},
        {"BTL_SetMutantLevel", "n", kind::none},
        {"BTL_GetDebugCameraAtX", "", kind::number},
        {"BTL_GetDebugCameraAtY", "", kind::number},
        {"BTL_GetDebugCameraAtZ", "", kind::number},
        {"BTL_SetDebugCameraAt", "nnn", kind::none},
        {"_BTL_AutoPreload", "n", kind::none},
        {"BTL_AutoKbHit", "n", kind::none},
        {"BTL_AutoChHit", "s", kind::none},
        {"_BTL_AutoWait", "nb", kind::none},
        {"BTL_AutoTurn", "n", kind::none},
        {"_BTL_AutoWalk", "n", kind::none},
        {"_BTL_AutoSkill", "nn", kind::none},
        {"_BTL_AutoItem", "nn", kind::none},
        {"BTL_IsVisible", "", kind::boolean},
        {"BTL_SetVisible", "b", kind::none},
        {"BTL_IsActive", "", kind::boolean},
        {"_BTL_SetActive", "bb", kind::none},
        {"_BTL_Run", "", kind::boolean},
        {"BTL_GetLatestResult", "", kind::number},
        {"BTL_GetLatestValue", "", kind::number},
        {"BTL_GetLatestFlags", "", kind::number},
        {"BTL_SetLatestResult", "n", kind::boolean},
        {"BTL_SetLatestValue", "n", kind::boolean},
        {"BTL_SetLatestFlags", "n", kind::boolean},
        {"_BTL_ReserveWinEvent", "", kind::boolean},
        {"_BTL_Release", "", kind::none},
        {"BTL_IsStopTheWorld", "", kind::boolean},
        {"BTL_AddedSummons", "", kind::none},
        {"_BTL_StoreMusicNo", "n", kind::none},
        {"BTL_RequestRescue", "n", kind::boolean},
        {"BTL_GetRescueID", "", kind::number},
        {"BTL_RescueIDtoEnemyRace", "n", kind::number},
        {"BTL_CanRescue", "", kind::number},
        {"BTL_SucceedRescue", "n", kind::boolean},
        {"BTL_IsSucceedRescue", "", kind::boolean},
        {"BTL_CollectRescue", "", kind::boolean},
        {"RequestGameServer", "ss", kind::string},
    };
    const auto rows = battle::battle_script_functions();
    // This must stop the test on a mismatch: the loop indexes `expected` by the length of `rows`,
    // so a longer list would read past the end of the array.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        // Names and argument lists are C strings, so they are compared by content; EXPECT_EQ would
        // compare the pointers.
        EXPECT_STREQ(rows[i].name, expected[i].name);
        EXPECT_STREQ(rows[i].args, expected[i].args);
        EXPECT_EQ(rows[i].result, expected[i].result);
        // All in the fourth run, game data and battle.
        EXPECT_EQ(rows[i].run, 4);
    }
}

TEST(BattleScriptRows, ArgumentsAreCheckedByTheFrame) {
    battle_kit::system_harness_t rig;
    holder_t holder("Battle");
    // The maker of battles is null here. Both calls below are turned down at their arguments, so
    // no battle is asked for.
    battle::battle_env_t env{holder, rig.game, rig.root, nullptr};
    script_t script(env);
    // An argument left out is reported as '[no object]', which differs from one passed with the
    // wrong type. Arguments are numbered from 1.
    EXPECT_EQ(script.eval("_BTL_GetFloorNo()"),
              "error: error in function '_BTL_GetFloorNo'.\n     argument #1 is '[no object]'; "
              "'number' expected.\n");
    // The first argument is legal, so the message names the second: checking goes on past a good
    // argument and reports the one that fails.
    EXPECT_EQ(script.eval("_BTL_SetActive(true, {})"),
              "error: error in function '_BTL_SetActive'.\n     argument #2 is 'table'; "
              "'boolean' expected.\n");
}

TEST(BattleScriptRows, ScriptCellsAreTwoInFromTheGridsEdge) {
    // Serves both directions. In to_grid the script cell is the input and the grid cell the
    // expected answer; in to_script the roles are swapped while the column order stays.
    struct row_t {
        std::int32_t script;
        std::int32_t grid;
    };
    // Going to the grid adds 2, so script -2 is grid 0. At the top 2147483645 + 2 is 2147483647,
    // the largest int32 and still a cell, while one more has no int32 value. The unset mark passes
    // through without the addition.
    const row_t to_grid[] = {
        {0, 2},
        {-2, 0},
        {5, 7},
        {battle::script_unset, battle::script_unset},
        // Past the range: unset, not wrapped.
        {2147483646, battle::script_unset},
        {2147483645, 2147483647},
    };
    for (const row_t& row : to_grid) {
        EXPECT_EQ(battle::script_to_grid(row.script), row.grid) << row.script;
    }
    // Going back takes 2 off. -2147483646 - 2 is -2147483648, the smallest int32, and -2147483647
    // - 2 would fall below it; both are expected as the unset mark, which is also kept as it is.
    const row_t to_script[] = {
        {0, 2},
        {-2, 0},
        {battle::script_unset, battle::script_unset},
        {battle::script_unset, -2147483646},
        {battle::script_unset, -2147483647},
    };
    for (const row_t& row : to_script) {
        EXPECT_EQ(battle::grid_to_script(row.grid), row.script) << row.grid;
    }
}

// ---- Making, running and the latest result

// A battle's surroundings on the kit, with a Lua state bound to them.
class BattleLife : public testing::Test, protected battle_kit::battle_env_rig_t {
protected:
    // script_ is already built and bound when this body runs; the hooks need only be in place
    // before a test makes a battle. The process-wide latest result is reset because it outlives a
    // single test.
    BattleLife() {
        rig_.game.set_seed_variables(0x00000001, 3001, {1, 2, 3, 4});
        rig_.fill_hooks();
        data::reset_latest_result();
    }
    ~BattleLife() override {
        // The battle goes first, while the rig and the Lua state it may use still exist; members
        // and bases are destroyed after this body.
        holder_.release_body();
        data::reset_latest_result();
    }

    script_t script_{env_};
};

// Storing 0 writes -1, the mark for no result. Reading turns -1 into 0 while a battle exists and
// gives the raw -1 otherwise, so the same stored value reads -1, then 0, then -1 again as the
// battle is made and released.
TEST_F(BattleLife, ResultZeroIsStoredAsNoneAndReadAsZeroOnlyDuringABattle) {
    EXPECT_EQ(script_.eval("BTL_SetLatestResult(0)"), "true");
    EXPECT_EQ(rig_.game.latest_result.result, -1);
    EXPECT_EQ(script_.eval("BTL_GetLatestResult()"), "-1");
    EXPECT_EQ(script_.eval("_BTL_Initialize(true)"), "true");
    EXPECT_EQ(script_.eval("BTL_GetLatestResult()"), "0");
    script_.run("_BTL_Release()");
    EXPECT_EQ(current(), nullptr);
    EXPECT_EQ(script_.eval("BTL_GetLatestResult()"), "-1");
}

TEST_F(BattleLife, ValueAndFlagsReadZeroDuringABattleWithoutAResult) {
    ASSERT_EQ(script_.eval("_BTL_Initialize(false)"), "true");
    // Both setters answer true and do store 7 and 5, although the next line reads zeros. The reads
    // are masked while the battle has no result, and setting result 3 uncovers the values that
    // were there.
    EXPECT_EQ(script_.eval("BTL_SetLatestValue(7), BTL_SetLatestFlags(5)"), "true,true");
    EXPECT_EQ(script_.eval("BTL_GetLatestValue(), BTL_GetLatestFlags()"), "0,0");
    script_.run("BTL_SetLatestResult(3)");
    EXPECT_EQ(script_.eval("BTL_GetLatestResult(), BTL_GetLatestValue(), BTL_GetLatestFlags()"),
              "3,7,5");
    script_.run("_BTL_Release()");
    // The result is none again, but the battle is gone, so the mask no longer applies and the
    // stored 7 and 5 are read.
    script_.run("BTL_SetLatestResult(-1)");
    EXPECT_EQ(script_.eval("BTL_GetLatestValue(), BTL_GetLatestFlags()"), "7,5");
}

TEST_F(BattleLife, MakingABattleClearsTheLatestResult) {
    script_.run("BTL_SetLatestResult(2) BTL_SetLatestValue(7) BTL_SetLatestFlags(5)");
    ASSERT_EQ(script_.eval("_BTL_Initialize(false)"), "true");
    // Zeros alone would not prove the clearing, since a battle without a result reads zero over
    // any stored value. The comparison of the whole stored record below settles it.
    EXPECT_EQ(script_.eval("BTL_GetLatestResult(), BTL_GetLatestValue(), BTL_GetLatestFlags()"),
              "0,0,0");
    EXPECT_EQ(rig_.game.latest_result, data::latest_result_t{});
}

TEST_F(BattleLife, TheScriptReadsAndWritesTheResultTheRulesKeepInTheGameLink) {
    // A copy, not a reference, so that the last check compares with the state from before the
    // battle. The process's record and the one in rig_.game are two separate objects.
    const data::latest_result_t process_before = data::latest_result();
    ASSERT_EQ(script_.eval("_BTL_Initialize(true)"), "true");
    // A retreat as the rules store it: in the battle's game link.
    rig_.game.latest_result_for_change().result = 5;
    EXPECT_EQ(script_.eval("BTL_GetLatestResult()"), "5");
    // 512 is 2^9, the sacrifice bit. The write has to reach the game link's record, where the
    // rules put result 5, and not the process's one.
    script_.run("BTL_SetLatestValue(9) BTL_SetLatestFlags(512)");
    EXPECT_EQ(rig_.game.latest_result.value, 9);
    EXPECT_EQ(script_.eval("BTL_IsSacrifice()"), "true");
    // The process's own record is not the battle's.
    EXPECT_EQ(data::latest_result(), process_before);
}

// No battle is made, so the flags are read back unmasked although there is no result.
TEST_F(BattleLife, FlagsAreUnsignedAndBitNineIsTheSacrifice) {
    struct row_t {
        const char* given;
        const char* read;
        bool sacrifice;
    };
    // -1 wraps to 2^32 - 1 = 4294967295, which has bit 9 set. 511 is bits 0 to 8 and 1024 is bit
    // 10 alone, so the two rows close in on bit 9 from both sides.
    const row_t rows[] = {
        {"4294967295", "4294967295", true},
        {"-1", "4294967295", true},
        {"512", "512", true},
        {"511", "511", false},
        {"1024", "1024", false},
        {"0", "0", false},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.given);
        EXPECT_EQ(script_.eval(std::string("BTL_SetLatestFlags(") + row.given + ")"), "true");
        EXPECT_EQ(script_.eval("BTL_GetLatestFlags()"), row.read);
        EXPECT_EQ(script_.eval("BTL_IsSacrifice()"), row.sacrifice ? "true" : "false");
    }
}

TEST_F(BattleLife, WithoutABattleTheBattlesFunctionsAnswerTheirPlainValues) {
    EXPECT_EQ(script_.eval("_BTL_Run()"), "false");
    EXPECT_EQ(script_.eval("BTL_IsVisible(), BTL_IsActive()"), "false,false");
    EXPECT_EQ(script_.eval("_BTL_ReserveWinEvent(), BTL_FinishAsSoonAsPossible(), "
                           "BTL_IsFinishAsSoonAsPossible(), BTL_DisableSave()"),
              "false,false,false,false");
    EXPECT_EQ(script_.eval("_BTL_ZakoKotodamaCanceller(), _BTL_ZakoYoukonCanceller(), "
                           "_BTL_ZakoYourikiCanceller(), _BTL_BossGrabCanceller(), "
                           "BTL_ReserveZako()"),
              "false,false,false,false,false");
    // Without a player both coordinates are the smallest int32, the unset mark, because 0 and
    // small negative numbers are real script cells. The direction answers -1.
    EXPECT_EQ(script_.eval("BTL_GetPlayerX(), BTL_GetPlayerZ(), BTL_GetPlayerDir()"),
              "-2147483648,-2147483648,-1");
    // With no battle the answer is direction 4, not the -1 that the function gives when the unit
    // would stand on the player's own cell.
    EXPECT_EQ(script_.eval("_Btl_GetOppositeDir(0, 0, 10)"), "4");
    EXPECT_EQ(script_.eval("_BTL_AddAnyUnit(10, 0, 0, 0, 0, 0, 0, 0)"), "0");
    EXPECT_EQ(script_.eval("_BTL_CarryEnemy(536870913)"), "false");
    EXPECT_EQ(script_.eval("_BTL_AddInitialEnemy(0, 3), _BTL_AddInitialRescueEnemy(0), "
                           "BTL_ReserveMutant()"),
              "false,false,false");
    EXPECT_EQ(script_.eval("BTL_IsStayEnemy(), BTL_GetEnemyCount(), BTL_IsStopTheWorld()"),
              "false,0,false");
    EXPECT_EQ(script_.eval("BTL_IsRainFloor(), BTL_IsSnowFloor(), BTL_IsAccelHungry(), "
                           "BTL_GetDeadTime()"),
              "false,false,false,0");
    EXPECT_EQ(script_.eval("_BTL_LoadStratum(false), _BTL_LoadRawStratum(1, 'x', false)"),
              "false,false");
    EXPECT_EQ(script_.eval("BTL_GetRoomSizeX(), BTL_GetRoomSizeZ()"), "0,0");
    // The arguments are legal for the frame, NaN as a number and nil as a boolean, so these
    // answers come from the functions themselves and not from a failed check.
    EXPECT_EQ(script_.eval("_BTL_AddSelectItem(QuietNaN, QuietNaN), BTL_AddInitialItem(), "
                           "_BTL_AddInitialTrap(nil, 1, 2, 3), BTL_AddInitialStop(), "
                           "_BTL_AddRewardItem(0, 0, 4, 1, 0, false), "
                           "_BTL_AddRescuedItem(0, 0, 0)"),
              "false,false,false,false,0,false");
    // Setters without a battle change nothing and answer nothing.
    for (const char* call : {"BTL_SetVisible(true)", "_BTL_SetActive(true, false)",
                             "_BTL_StoreMusicNo(9)", "_BTL_Release()", "BTL_Initialized()"}) {
        // select('#', ...) counts the returned values. It gives 0 for a function that returns
        // nothing but 1 for one that returns nil, which a plain look at the value would not show.
        EXPECT_EQ(script_.eval(std::string("select('#', ") + call + ")"), "0") << call;
    }
    // None of the calls above may make a battle as a side effect.
    EXPECT_EQ(holder_.body, nullptr);
}

TEST_F(BattleLife, EachRunStartsTheBattleTheFirstAlsoResumesIt) {
    ASSERT_EQ(script_.eval("_BTL_Initialize(true)"), "true");
    system_t& system = *current();
    EXPECT_EQ(script_.eval("BTL_IsActive(), BTL_IsVisible()"), "false,false");
    // The first run sets the holder running, makes the body active and marks the system as
    // started. A new battle is neither active nor visible before it.
    EXPECT_EQ(script_.eval("_BTL_Run()"), "true");
    EXPECT_TRUE(holder_.running);
    EXPECT_EQ(script_.eval("BTL_IsActive()"), "true");
    EXPECT_TRUE(system.started);
    // The second run leaves the run state alone and starts again.
    holder_.body->mode = 0;
    // Cleared by hand, as the mode was, so the second run shows what it touches: `started` comes
    // back as true while the mode stays 0.
    system.started = false;
    EXPECT_EQ(script_.eval("_BTL_Run()"), "true");
    EXPECT_EQ(holder_.body->mode, 0);
    EXPECT_TRUE(system.started);
    // The start-of-floor processing ran once.
    EXPECT_EQ(std::count(rig_.hook_calls.begin(), rig_.hook_calls.end(), "floor_start -1"), 1);
}

TEST_F(BattleLife, ActiveHoldAndStoppedSetTheRunStateTheScriptReads) {
    ASSERT_EQ(script_.eval("_BTL_Initialize(true)"), "true");
    struct row_t {
        const char* args;
        std::int32_t mode;
        std::uint8_t active;
        const char* is_active;
    };
    // The second argument counts only when the first is false: (true, false) and (true, true) both
    // give mode 1. On hold, mode -1, the body's active byte stays 1 and yet the script reads
    // false, so BTL_IsActive follows the mode and not that byte.
    const row_t rows[] = {
        {"true, false", 1, 1, "true"},
        {"false, true", -1, 1, "false"},
        {"false, false", 0, 0, "false"},
        {"true, true", 1, 1, "true"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.args);
        EXPECT_EQ(script_.eval(std::string("select('#', _BTL_SetActive(") + row.args + "))"), "0");
        EXPECT_EQ(holder_.body->mode, row.mode);
        EXPECT_EQ(holder_.body->active, row.active);
        EXPECT_EQ(script_.eval("BTL_IsActive()"), row.is_active);
    }
    script_.run("BTL_SetVisible(true)");
    EXPECT_EQ(script_.eval("BTL_IsVisible()"), "true");
    // nil is accepted where a boolean is expected and acts as false.
    script_.run("BTL_SetVisible(nil)");
    EXPECT_EQ(script_.eval("BTL_IsVisible()"), "false");
}

TEST_F(BattleLife, MakingABattleEmptiesTheSavedBattle) {
    // Three arbitrary bytes are enough: the query answers true for a saved document that is not
    // empty, without its content having to be a valid battle.
    rig_.game.battle_document = {1, 2, 3};
    EXPECT_EQ(script_.eval("BTL_HasRestore()"), "true");
    ASSERT_EQ(script_.eval("_BTL_Initialize(true)"), "true");
    EXPECT_EQ(script_.eval("BTL_HasRestore()"), "false");
}

TEST_F(BattleLife, CompletingTheSetUpTakesTheStartSnapshotUnlessSavingIsOff) {
    struct row_t {
        const char* what;
        bool battle;
        bool disable;
        std::uint32_t system_flags;
        std::size_t snapshots;
    };
    // Flag numbers count bits from 0, so flag 1 is the value 2. The battle rows carry the opposite
    // flag on purpose: flag clear still takes a snapshot and flag set with saving off takes none,
    // so within a battle its own switch decides.
    const row_t rows[] = {
        {"a battle", true, false, 0, 1},
        {"a battle whose saving is off", true, true, 2, 0},
        // Outside a battle the snapshot follows system flag 1.
        {"no battle, flag 1 set", false, false, 2, 1},
        {"no battle, flag 1 clear", false, false, 0, 0},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        // The rows share one fixture, so the previous row's battle and snapshots are removed
        // first. Otherwise the rows without a battle would still find one.
        holder_.release_body();
        rig_.game.snapshots.clear();
        rig_.game.system_flags = row.system_flags;
        // Set before each row so that the check after BTL_Initialized proves it was cleared, also
        // in the rows where no snapshot is taken.
        rig_.root.globals.kept.quick_save_pending = true;
        if (row.battle) {
            ASSERT_EQ(script_.eval("_BTL_Initialize(true)"), "true");
        }
        if (row.disable) {
            EXPECT_EQ(script_.eval("BTL_DisableSave()"), "true");
        }
        EXPECT_EQ(script_.eval("select('#', BTL_Initialized())"), "0");
        // Stops the test on a wrong count, because snapshots[0] is read next.
        ASSERT_EQ(rig_.game.snapshots.size(), row.snapshots);
        if (row.snapshots != 0) {
            // No title, no label, not written at once, the automatic slot.
            EXPECT_EQ(rig_.game.snapshots[0], "-|-|0|1|0");
        }
        EXPECT_FALSE(rig_.root.globals.kept.quick_save_pending);
        if (row.battle) {
            EXPECT_TRUE(current()->initialised);
        }
    }
}

TEST_F(BattleLife, CompletingAndReleasingDropTheParkedResources) {
    // Lends the script's Lua state to the rig, so that the calls below can reach the global
    // variable in it. No battle is made: the resources are dropped even without one.
    rig_.lua = script_.state();
    for (const char* call : {"BTL_Initialized()", "_BTL_Release()"}) {
        SCOPED_TRACE(call);
        script_.run("btl_backuped_resource = {}");
        script_.run(call);
        EXPECT_EQ(script_.eval("btl_backuped_resource"), "nil");
    }
    // Taken back before the fixture closes the state, so that the rig is not left with a pointer
    // to a closed one.
    rig_.lua = nullptr;
}

TEST_F(BattleLife, TheBattlesSwitchesAreSetForThisBattleOnly) {
    ASSERT_EQ(script_.eval("_BTL_Initialize(true)"), "true");
    system_t* system = current();
    EXPECT_EQ(system->win_event, 0);
    EXPECT_FALSE(system->finish_asap);
    EXPECT_EQ(script_.eval("BTL_IsFinishAsSoonAsPossible()"), "false");
    // Reserving twice answers true both times; the reservation is a switch and not a count.
    EXPECT_EQ(script_.eval("_BTL_ReserveWinEvent(), BTL_FinishAsSoonAsPossible(), "
                           "BTL_ReserveZako(), BTL_ReserveZako()"),
              "true,true,true,true");
    EXPECT_EQ(system->win_event, 2);
    EXPECT_TRUE(system->zako_reserved);
    EXPECT_EQ(script_.eval("BTL_IsFinishAsSoonAsPossible()"), "true");
    ASSERT_EQ(script_.eval("_BTL_Initialize(true)"), "true");
    // The old `system` pointer is not used from here on: making a battle replaces the system, so
    // the new one is fetched through current().
    EXPECT_EQ(script_.eval("BTL_IsFinishAsSoonAsPossible()"), "false");
    EXPECT_FALSE(current()->zako_reserved);
}

TEST_F(BattleLife, TheCancellersSwitchTheirAwardsOff) {
    using switches_t = std::array<std::uint8_t, 6>;
    // Kotodama, youkon, youriki, each ordinary then boss.
    struct row_t {
        const char* call;
        switches_t after;
    };
    // Even places are ordinary enemies and odd places bosses. Each of the first three calls clears
    // one ordinary place, 0, 2 or 4, while the boss call clears 1, 3 and 5 together.
    const row_t rows[] = {
        {"_BTL_ZakoKotodamaCanceller()", {0, 1, 1, 1, 1, 1}},
        {"_BTL_ZakoYoukonCanceller()", {1, 1, 0, 1, 1, 1}},
        {"_BTL_ZakoYourikiCanceller()", {1, 1, 1, 1, 0, 1}},
        // Ordinary enemies still award all three.
        {"_BTL_BossGrabCanceller()", {1, 0, 1, 0, 1, 0}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.call);
        // A new battle for each row puts the six switches back to 1; without it the cleared places
        // would add up from row to row.
        ASSERT_EQ(script_.eval("_BTL_Initialize(true)"), "true");
        EXPECT_EQ(current()->drop_switches, (switches_t{1, 1, 1, 1, 1, 1}));
        EXPECT_EQ(script_.eval(row.call), "true");
        EXPECT_EQ(current()->drop_switches, row.after);
    }
}

TEST_F(BattleLife, TheFloorConditionWordGivesWeatherAndHunger) {
    ASSERT_EQ(script_.eval("_BTL_Initialize(true)"), "true");
    struct row_t {
        std::uint32_t word;
        const char* rain_snow_hungry;
    };
    // The weather is the low byte taken as a number, not as bits: 3 is neither rain nor snow,
    // although bits 0 and 1 are both set. 0x102 has the low byte 2 and is snow. Hunger is bit 10,
    // 0x400, and combines freely with the weather, as 0x401 shows.
    const row_t rows[] = {
        {0x000, "false,false,false"},
        {0x001, "true,false,false"},
        {0x002, "false,true,false"},
        // Only the low byte is the weather.
        {0x102, "false,true,false"},
        {0x003, "false,false,false"},
        {0x400, "false,false,true"},
        {0x401, "true,false,true"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.word);
        *current()->terrain_flags = row.word;
        EXPECT_EQ(script_.eval("BTL_IsRainFloor(), BTL_IsSnowFloor(), BTL_IsAccelHungry()"),
                  row.rain_snow_hungry);
    }
}

TEST_F(BattleLife, TheDeadTimeIsZeroUntilTheFirstDefeat) {
    ASSERT_EQ(script_.eval("_BTL_Initialize(true)"), "true");
    EXPECT_EQ(script_.eval("BTL_GetDeadTime()"), "0");
    // Infinity is the stored form of no defeat yet. The script gets 0 for it and reads a finite
    // time unchanged.
    current()->dead_time = std::numeric_limits<double>::infinity();
    EXPECT_EQ(script_.eval("BTL_GetDeadTime()"), "0");
    current()->dead_time = 1.25;
    EXPECT_EQ(script_.eval("BTL_GetDeadTime()"), "1.25");
}

TEST_F(BattleLife, AddedSummonsRebuildTheDeviltryIndexOnlyInABattle) {
    // Without a battle the call must simply return; the counter is first looked at once a battle
    // exists.
    script_.run("BTL_AddedSummons()");
    ASSERT_EQ(script_.eval("_BTL_Initialize(true)"), "true");
    const std::int32_t revision = current()->globals->kept.party_change_counter;
    script_.run("BTL_AddedSummons()");
    // Exactly one step is expected for one call.
    EXPECT_EQ(current()->globals->kept.party_change_counter, revision + 1);
}

TEST_F(BattleLife, TheWorldStopIsTheStoppedWorldRecord) {
    ASSERT_EQ(script_.eval("_BTL_Initialize(true)"), "true");
    EXPECT_EQ(script_.eval("BTL_IsStopTheWorld()"), "false");
    // The record's presence is the whole condition: it is made with default values, and the system
    // owns it from here on.
    current()->floor_settings.world_stop = std::make_unique<battle::world_stop_state_t>();
    EXPECT_EQ(script_.eval("BTL_IsStopTheWorld()"), "true");
}

TEST_F(BattleLife, TheMusicNumberIsStoredInTheDungeonRecordDuringABattle) {
    rig_.game.dungeon_record.music_number = 4;
    // Without a battle the number is dropped and the 4 stays, even though the dungeon record
    // belongs to the game and exists all along.
    script_.run("_BTL_StoreMusicNo(9)");
    EXPECT_EQ(rig_.game.dungeon_record.music_number, 4);
    ASSERT_EQ(script_.eval("_BTL_Initialize(true)"), "true");
    script_.run("_BTL_StoreMusicNo(9)");
    EXPECT_EQ(rig_.game.dungeon_record.music_number, 9);
}

// ---- Floors and stages

// Stage 0x25100001: floors 1001 to 1004, the third the boss floor.
class FloorQueries : public BattleLife {
protected:
    // The levels 3 to 6 differ from the floor numbers 1 to 4, so an answer taken from the wrong
    // field would show. Kind 3 is what makes 1003 the boss floor; the others keep the default
    // kind.
    FloorQueries() {
        data_.floors({
            {.serial = 1001, .stage = stage_01, .level = 3},
            {.serial = 1002, .stage = stage_01, .level = 4},
            {.serial = 1003, .stage = stage_01, .kind = 3, .level = 5},
            {.serial = 1004, .stage = stage_01, .level = 6},
        });
    }
};

TEST_F(FloorQueries, AnUnknownFloorAnswersZeroButItsNumberIsTheArgument) {
    // The number is the argument itself, 4321, and not 4321 modulo 1000, which would be 321. The
    // modulo holds for floors that were found.
    EXPECT_EQ(script_.eval("_BTL_GetFloorNo(4321), _BTL_GetFloorLevel(4321)"), "4321,0");
    EXPECT_EQ(script_.eval("_BTL_GetStageID(4321), _BTL_GetTerrain(4321)"), "0,0");
    EXPECT_EQ(script_.eval("BTL_FindEntryFloorSerial(4321), BTL_FindBossFloorSerial(4321)"), "0,0");
    EXPECT_EQ(script_.eval("_BTL_GetFloorName(4321), _BTL_GetFloorNameEx(4321)"), ",");
    // Opened after the other look-ups, so that the single line counted below can come only from
    // _BTL_InitFloor. The message gives the serial in hexadecimal: 0x10e1 is 4321.
    file_testing::LogLines log;
    EXPECT_EQ(script_.eval("_BTL_InitFloor(4321, 0, 0, false)"), "0");
    const auto lines = gamedata_test::lines_with(log, "floor not found");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("error: floor not found. 0x10e1"), std::string::npos) << lines[0];
    // The mode values were set before the look-up.
    EXPECT_EQ(rig_.game.mode_sets, 1);
}

TEST_F(FloorQueries, NumbersLevelsAndStages) {
    // The entry word's floor number is the serial modulo 1000.
    EXPECT_EQ(script_.eval("_BTL_GetFloorNo(1002), _BTL_GetFloorLevel(1002)"), "2,4");
    EXPECT_EQ(script_.eval("_BTL_GetStageID(1003)"), std::to_string(stage_01));
    // A stage id is accepted in place of a floor serial and answers itself, but only if the stage
    // has floors: the id one higher gives 0.
    EXPECT_EQ(script_.eval("_BTL_GetStageID(" + std::to_string(stage_01) + ")"),
              std::to_string(stage_01));
    EXPECT_EQ(script_.eval("_BTL_GetStageID(" + std::to_string(stage_01 + 1) + ")"), "0");
    // The stage id's bits 20-23 are set: the terrain is the field's.
    EXPECT_EQ(script_.eval("_BTL_InitFloor(1002, 0, 7, true)"), std::to_string(stage_01));
    // The third argument, 7, is the index of the integer variable that receives the floor's
    // serial.
    EXPECT_EQ(rig_.game.int_value(7), 1002);
}

TEST_F(FloorQueries, TheEntryAndBossFloorsOfAStage) {
    struct row_t {
        std::int32_t asked;
        const char* entry_boss;
    };
    // The entry is looked for towards the stage's start and the boss from the asked floor onwards.
    // From 1004 the first search still reaches 1001, while the second finds nothing and answers 0.
    // A stage id answers as the stage's first floor does.
    const row_t rows[] = {
        {1001, "1001,1003"},
        // The third floor's entry is the first.
        {1003, "1001,1003"},
        // After the boss floor there is none.
        {1004, "1001,0"},
        {stage_01, "1001,1003"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.asked);
        const std::string n = std::to_string(row.asked);
        EXPECT_EQ(
            script_.eval("BTL_FindEntryFloorSerial(" + n + "), BTL_FindBossFloorSerial(" + n + ")"),
            row.entry_boss);
    }
}

TEST_F(FloorQueries, TheDropTablesFollowTheModeAndTheDifficultyVariable) {
    // The first table name follows the dungeon mode and the second the Difficulty variable: 1
    // gives the easy table and -3 the veryeasy one.
    data::set_dungeon_mode(0, 0, 0, false);
    SetScriptVar("Difficulty", 1);
    EXPECT_EQ(script_.eval("BTL_GetDropInfName()"), "droppedinf_nml_dungeon_t+droppedinf_easy_t");
    data::set_dungeon_mode(3, 2, 0, false);
    SetScriptVar("Difficulty", -3);
    EXPECT_EQ(script_.eval("BTL_GetDropInfName()"), "droppedinf_kodoku1_t+droppedinf_veryeasy_t");
    // The mode and the variable are process-wide and the fixture does not restore them, so the
    // test undoes both itself to keep later tests independent.
    data::reset_dungeon_mode();
    GetScriptVariableTable().erase("Difficulty");
}

TEST_F(FloorQueries, LayoutsNeedABattleAndTheRoomSizeIsTheFloorStates) {
    ASSERT_EQ(script_.eval("_BTL_Initialize(true)"), "true");
    // Width and height differ so that swapped axes would show: X answers the width and Z the
    // height.
    current()->floor_state->width = 12;
    current()->floor_state->height = 9;
    EXPECT_EQ(script_.eval("BTL_GetRoomSizeX(), BTL_GetRoomSizeZ()"), "12,9");
    // No floor is current: the loader fails.
    EXPECT_EQ(script_.eval("_BTL_LoadStratum(false)"), "false");
}

// ---- The player, units and floor objects

constexpr std::int32_t player_id = 10;
constexpr std::int32_t enemy_id = 500;
constexpr std::int32_t companion_id = 600;
// The two floor objects that the stop tests spread. They are records of kind 3, while the enemy
// and the companion above are of kind 1.
constexpr std::int32_t stop_a = 1015;
constexpr std::int32_t stop_b = 1016;

// The kit's two-room floor, its system held by a battle body.
class FloorUnits : public testing::Test {
protected:
    FloorUnits() {
        // These rows are the records the tests place from. An id that is not listed, such as 77,
        // has no record here.
        battle_.units({{.id = player_id},
                       {.id = enemy_id, .kind = 1},
                       {.id = companion_id, .kind = 1},
                       {.id = stop_a, .kind = 3},
                       {.id = stop_b, .kind = 3}});
        // The body is given the system that battle_ already holds instead of a new one, so what a
        // script call changes can be checked through system().
        battle::create_battle_body(holder_, [this] { return battle_.rig.shared(); });
        // The item selection is process-wide, so it is cleared before and after each test.
        data::clear_item_selection();
    }
    ~FloorUnits() override {
        // The body shares battle_'s system, so it is let go while battle_ is still whole.
        holder_.release_body();
        data::clear_item_selection();
    }

    system_t& system() { return battle_.system(); }

    // The order of these four members matters: env_ refers to holder_ and to battle_'s rig, and
    // script_ is bound to env_. Members are destroyed in reverse, so the Lua state closes before
    // the things its functions act on.
    battle_kit::floor_battle_t battle_;
    holder_t holder_{"Battle"};
    // The maker is null because the body already exists; tests on this fixture must not call
    // _BTL_Initialize.
    battle::battle_env_t env_{holder_, battle_.rig.game, battle_.rig.root, nullptr};
    script_t script_{env_};
};

// The script's player placement on the kit's two-room floor (room 0
// {1, 1, 5, 4}, room 1 {9, 1, 13, 4}), with the entered players 10 and 20.
class PlayerRow : public FloorUnits {
protected:
    PlayerRow() {
        // Integer variable 0 holds the player's id and is written directly by the tests, so the
        // list must have room for it first.
        game().ints.resize(23, 0);
        // Listed with the larger id first, so that taking the smallest can be told apart from
        // taking the first.
        game().entered_ids = {20, 10};
    }
    battle_kit::game_seeder_t& game() { return battle_.rig.game; }
    std::string set_player(const std::string& arguments) {
        return script_.eval("_BTL_SetPlayer(" + arguments + ")");
    }
};

TEST_F(PlayerRow, AnIdNotEnteredGivesWayToTheSmallestEnteredOne) {
    // 30 has not joined: 10, the smallest of {20, 10}, is stored and placed.
    game().ints[0] = 30;
    EXPECT_EQ(set_player("1, 0, 6"), "true");
    // The replacement id is written back to variable 0 and not just used for this placement.
    EXPECT_EQ(game().ints[0], player_id);
    ASSERT_NE(system().get_player(), nullptr);
    EXPECT_EQ(system().get_player()->record_id(), player_id);
    // Script (1, 0) is grid (3, 2).
    EXPECT_EQ(system().get_player()->area().x0, 3);
    EXPECT_EQ(system().get_player()->area().y0, 2);
    // Reading back takes the 2 off again, so the script gets the cell it passed in, along with
    // direction 6.
    EXPECT_EQ(script_.eval("BTL_GetPlayerX(), BTL_GetPlayerZ(), BTL_GetPlayerDir()"), "1,0,6");
}

TEST_F(PlayerRow, WithoutEnteredPlayersOrABattleNothingIsPlaced) {
    game().ints[0] = 30;
    game().entered_ids.clear();
    EXPECT_EQ(set_player("1, 0, 4"), "false");
    // With nobody entered the stored 30 is overwritten with 0, so the variable changes even though
    // the call answers false.
    EXPECT_EQ(game().ints[0], 0);
    EXPECT_EQ(system().get_player(), nullptr);
    // Without a battle variable 0 still takes the entered id.
    holder_.release_body();
    game().entered_ids = {20};
    EXPECT_EQ(set_player("1, 0, 4"), "false");
    // The id is settled before the battle is asked for: the call fails, yet 20 is already stored.
    EXPECT_EQ(game().ints[0], 20);
}

TEST_F(PlayerRow, UnsetCoordinatesTakeARandomRoomsCentreAndNoDirectionIsFour) {
    // The room is v mod 2 for v the low 32 bits of one step on a copy of
    // the placement generator: room 0's centre is (1 + (5 - 1) / 2,
    // 1 + (4 - 1) / 2) = (3, 2), room 1's (9 + 4 / 2, 1 + 3 / 2) = (11, 2).
    // In script cells the columns are 3 - 2 = 1 and 11 - 2 = 9, the row 0.
    auto copy = system().state().placement_generator;
    // Stepping a copy leaves the real generator where it was, so the call below draws this same
    // value. The expectation thus follows the draw instead of fixing one room.
    const auto v = static_cast<std::uint32_t>(copy.step());
    const std::string column = v % 2 == 0 ? "1" : "9";
    game().ints[0] = player_id;
    EXPECT_EQ(set_player("QuietNaN, QuietNaN, -1"), "true");
    EXPECT_EQ(script_.eval("BTL_GetPlayerX(), BTL_GetPlayerZ(), BTL_GetPlayerDir()"),
              column + ",0,4");
    EXPECT_EQ(system().get_player()->area().x0, v % 2 == 0 ? 3 : 11);
    // One coordinate given: it stays, the other comes from the room.
    EXPECT_EQ(set_player("2, QuietNaN, 1"), "true");
    EXPECT_EQ(script_.eval("BTL_GetPlayerX(), BTL_GetPlayerZ(), BTL_GetPlayerDir()"), "2,0,1");
}

// The initial enemies the script asks for: the floor's only race is the
// enemy record 500, weight 1.
class InitialEnemyRows : public FloorUnits {
protected:
    InitialEnemyRows() {
        constexpr std::int32_t floor_id = 3001;
        // The bit pattern 0x80000000 is the smallest int32, used as the serial of the row that
        // says which race stands in each weight place.
        constexpr auto template_id = static_cast<std::int32_t>(0x80000000u);
        // The enemy's capture row names a stronger grade, 503: it may come
        // as a mutant. Written before the floors: rereading the tables
        // drops the floor records the battle holds.
        tavrin::info::captureinf_t capture{};
        capture.set_i32_at(0, enemy_id);
        capture.set_i32_at(4, enemy_id + 3);
        gamedata_test::write_table(battle_.tree, "btCapture", std::vector{capture});
        // The table was just written to disk; without this a table read earlier would go on being
        // used.
        tavrin::info::invalidate_tables();
        tavrin::info::floorinf_t races = battle_kit::floor_row({.serial = template_id});
        // The two rows work in pairs by place: place 0 of this row holds the enemy's id, 500, and
        // place 0 of the current floor's row holds its weight, 1. A float holds 500 exactly.
        races.set_weight(0, static_cast<float>(enemy_id));
        tavrin::info::floorinf_t current = battle_kit::floor_row({.serial = floor_id, .level = 5});
        current.set_weight(0, 1.0f);
        battle_.floors({races, current}, floor_id);
        // A distributer built from earlier rows must not survive the change of floors.
        system().race_distributer.reset();
        // g = 1: a reserved mutant's chance 1 / 1^(n + 1) is certain.
        battle_.config({{122, 1}, {123, 55}, {124, 1.0}, {125, 1.0}});
        // A fixed generator state makes the draws of each test repeat from run to run.
        battle_.rig.game.dungeon_record.generator(1) = 0x2545F491u;
    }
    // Picks out the units of record 500 in the order system().units gives them.
    // AReservedMutantJoinsTheNextInitialEnemies relies on that order when it expects the mutant at
    // made[0].
    std::vector<std::shared_ptr<unit::unit_t>> enemies() {
        std::vector<std::shared_ptr<unit::unit_t>> out;
        for (const auto& [serial, u] : system().units) {
            if (u->record_id() == enemy_id) {
                out.push_back(u);
            }
        }
        return out;
    }
    // A mutant's enemy-side byte has bit 2.
    static bool is_mutant(const std::shared_ptr<unit::unit_t>& u) {
        return (u->side.foe & 0x04) != 0;
    }
};

TEST_F(InitialEnemyRows, TheCountIsPlacedAndNoneBelowOne) {
    // Zero and a negative count both answer false and place nothing.
    for (const char* count : {"0", "-1"}) {
        EXPECT_EQ(script_.eval(std::string("_BTL_AddInitialEnemy(0, ") + count + ")"), "false");
    }
    EXPECT_TRUE(enemies().empty());
    EXPECT_EQ(script_.eval("_BTL_AddInitialEnemy(0, 3)"), "true");
    EXPECT_EQ(enemies().size(), 3u);
    EXPECT_EQ(script_.eval("BTL_GetEnemyCount()"), "3");
    // The enemy could come as a mutant, but none was reserved, so the three stay ordinary.
    for (const auto& u : enemies()) {
        EXPECT_FALSE(is_mutant(u));
    }
}

TEST_F(InitialEnemyRows, TheRescueRowPlacesOneEnemyWhateverItsArgument) {
    // The argument does not act as a count: 5 adds one enemy, and -3, which the ordinary row would
    // refuse, adds another.
    EXPECT_EQ(script_.eval("_BTL_AddInitialRescueEnemy(5)"), "true");
    EXPECT_EQ(enemies().size(), 1u);
    EXPECT_EQ(script_.eval("_BTL_AddInitialRescueEnemy(-3)"), "true");
    EXPECT_EQ(enemies().size(), 2u);
}

TEST_F(InitialEnemyRows, AReservedMutantJoinsTheNextInitialEnemies) {
    EXPECT_EQ(system().general_d, 0);
    EXPECT_EQ(script_.eval("BTL_ReserveMutant(), BTL_ReserveMutant()"), "true,true");
    // Two reservations leave 1 and not 2, so they stand for a single mutant.
    EXPECT_EQ(system().general_d, 1);
    // The record is in the "kill" set and has a stronger grade: the
    // reserved mutant comes first and raises the count of 2 to 3.
    battle_.rig.game.kill_set = {enemy_id};
    EXPECT_EQ(script_.eval("_BTL_AddInitialEnemy(0, 2)"), "true");
    const auto made = enemies();
    // Stops the test on a wrong size, since made[0] to made[2] are read next. The size is the 2
    // asked for plus the reserved mutant.
    ASSERT_EQ(made.size(), 3u);
    EXPECT_TRUE(is_mutant(made[0]));
    EXPECT_FALSE(is_mutant(made[1]));
    EXPECT_FALSE(is_mutant(made[2]));
    // The reservation is read, never cleared.
    EXPECT_EQ(system().general_d, 1);
}

TEST_F(FloorUnits, ThePlayersPositionIsReadInScriptCells) {
    EXPECT_EQ(script_.eval("BTL_GetPlayerX(), BTL_GetPlayerZ(), BTL_GetPlayerDir()"),
              "-2147483648,-2147483648,-1");
    auto player = battle_.player(3, 2);
    player->dir = 6;
    // Grid (3, 2) is script (1, 0).
    EXPECT_EQ(script_.eval("BTL_GetPlayerX(), BTL_GetPlayerZ(), BTL_GetPlayerDir()"), "1,0,6");
    // On the player's own cell with a unit of size 1 there is no direction.
    EXPECT_EQ(script_.eval("_Btl_GetOppositeDir(1, 0, 10)"), "-1");
}

TEST_F(FloorUnits, PlayerAndCompanionRecordsAreNotAdded) {
    battle_.player(3, 2);
    const std::size_t units = system().units.size();
    // Record 10 is the player's own and 77 has no row in the fixture's table. Both answer 0, the
    // value for no unit added, and the unit count stays.
    EXPECT_EQ(script_.eval("_BTL_AddAnyUnit(10, 2, 0, 4, 0, 0, 0, 0)"), "0");
    EXPECT_EQ(script_.eval("_BTL_AddAnyUnit(77, 2, 0, 4, 0, 0, 0, 0)"), "0");
    EXPECT_EQ(system().units.size(), units);
}

TEST_F(FloorUnits, AComputerUnitAndAFloorObjectAreAddedOnTheirCells) {
    battle_.player(3, 2);
    // Script (8, 0) is grid (10, 2) in the second room.
    const std::string serial = script_.eval("_BTL_AddAnyUnit(500, 8, 0, 2, 0, 0, 0, 0)");
    // 0 means that nothing was added, so the look-up by serial makes sense only past this check.
    ASSERT_NE(serial, "0");
    const auto found = system().units.find(static_cast<std::int32_t>(std::stoll(serial)));
    ASSERT_NE(found, system().units.end());
    EXPECT_EQ(found->second->area().x0, 10);
    EXPECT_EQ(found->second->area().y0, 2);
    EXPECT_EQ(found->second->dir, 2);
    // Units the script adds join the enemy side.
    EXPECT_EQ(script_.eval("BTL_GetEnemyCount()"), "1");
    // A floor object: serials go on from the same counter.
    const std::string object = script_.eval("_BTL_AddAnyUnit(1015, 9, 1, 0, 0, 0, 0, 0)");
    // Units and floor objects draw from one serial counter, so the object's serial directly
    // follows the unit's.
    EXPECT_EQ(std::stoll(object), std::stoll(serial) + 1);
}

TEST_F(FloorUnits, OnlyEnemiesCarryTheSelectedItemAndOrdinaryOnesOnlyOne) {
    battle_.player(3, 2);
    // The two enemies share a record and differ, apart from the cell, in the last argument, 1 or
    // 3. That value decides whether a second item is accepted.
    auto ordinary = battle_.enemy(10, 2, enemy_id, 1);
    auto strong = battle_.enemy(11, 2, enemy_id, 3);
    battle_.rig.game.valet_records[companion_id] = {};
    unit::valet_init_record_t record;
    record.system = &system();
    // The record is filled by hand, so its serial must come from the system's own counter to stay
    // distinct from those of the enemies above.
    record.serial = system().take_serial();
    record.record = tavrin::info::find_unitinf(companion_id);
    record.x = 4;
    record.y = 2;
    record.side.ally = unit::side_t::ally_valet;
    auto companion = battle::make_valet_unit(record);
    system().add_unit(companion);
    const auto carry = [&](std::uint32_t serial) {
        return script_.eval("_BTL_CarryEnemy(" + std::to_string(serial) + ")");
    };
    // Puts a new item into the process-wide selection. A successful carry uses it up, so it must
    // be called again before the next one.
    const auto select = [] {
        data::item_selection().made = data::item_t(tavrin::info::find_unitinf(stop_a), 2);
    };
    select();
    EXPECT_EQ(carry(companion->serial), "false");
    EXPECT_EQ(carry(0x2000FFFF), "false");
    // Neither the companion nor the unknown serial used up the selection, so the ordinary enemy
    // can still take the item.
    EXPECT_NE(data::selected_item(), nullptr);
    EXPECT_EQ(carry(ordinary->serial), "true");
    EXPECT_EQ(data::selected_item(), nullptr);
    // Nothing selected now.
    EXPECT_EQ(carry(strong->serial), "false");
    select();
    // The ordinary enemy already carries one. Its refusal leaves the item selected, which is why
    // the next line needs no new select().
    EXPECT_EQ(carry(ordinary->serial), "false");
    EXPECT_EQ(carry(strong->serial), "true");
    select();
    // A second item for the same enemy: the limit of one does not hold for it.
    EXPECT_EQ(carry(strong->serial), "true");
    // The companion is on the floor as well but does not count as an enemy.
    EXPECT_EQ(script_.eval("BTL_GetEnemyCount()"), "2");
}

TEST_F(FloorUnits, AFreshBattleIsAStayBattleLaterOnlyLiveEnemiesKeepIt) {
    EXPECT_EQ(script_.eval("BTL_IsStayEnemy()"), "true");
    // From here the answer depends on live enemies. There are none yet, so the next line reads
    // false.
    system().stay = 2;
    EXPECT_EQ(script_.eval("BTL_IsStayEnemy()"), "false");
    auto enemy = battle_.enemy(10, 2, enemy_id, 1);
    EXPECT_EQ(script_.eval("BTL_IsStayEnemy()"), enemy->is_alive() ? "true" : "false");
    // Makes sure that the line above compared with "true"; with a dead enemy it would have passed
    // without showing anything.
    ASSERT_TRUE(enemy->is_alive());
    enemy->set_hp(0.0, false);
    EXPECT_EQ(script_.eval("BTL_IsStayEnemy()"), "false");
    // The defeated enemy no longer keeps the battle going but is still counted, so the two queries
    // must not be used in place of each other.
    EXPECT_EQ(script_.eval("BTL_GetEnemyCount()"), "1");
}

TEST_F(FloorUnits, StopObjectsGoOnAShareOfTheFreeRoomCellsByWeight) {
    file_testing::LogLines log;
    lua_State* state = script_.state();
    // This function is not among the rows the battle registers, so it is bound here as a plain C
    // function, without the frame's check of its arguments.
    lua_pushcfunction(state, battle::add_initial_stop_sp);
    lua_setglobal(state, "BTL_AddInitialStopSp");
    // The first entry is the share in percent. After it a bare id weighs 1, and a pair gives an id
    // and its weight. The empty table at x[4] and the text at x[5] are logged and skipped while
    // the good entries still take effect.
    EXPECT_EQ(script_.eval("select('#', BTL_AddInitialStopSp({50, 1015, {1016, 2.5}, {}, 'x'}))"),
              "0");
    const auto empty = gamedata_test::lines_with(log, "BTL_AddInitialStopSp: empty x[4]");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_NE(empty[0].find("battle\\btSystem("), std::string::npos);
    EXPECT_NE(empty[0].find("): error: "), std::string::npos);
    EXPECT_EQ(gamedata_test::lines_with(log, "BTL_AddInitialStopSp: unknown x[5]").size(), 1u);
    // The rooms' candidates are their 24 cells less the four beside the
    // doorways: 20, no unit on them. Half of them, 10, in 20 attempts at
    // most, from the pool 1015, 1016, 1016 (2.5 taken whole) in turn.
    // Every attempt finds a free cell, so attempts 0, 3, 6 and 9 put 1015
    // and the other six 1016.
    std::int32_t a = 0;
    std::int32_t b = 0;
    // Counts the placed objects by record; whatever is not 1015 goes to b, so the two sums
    // together also show that exactly 10 were placed.
    for (const auto& entry : system().lowers->entries()) {
        (entry.object->record->id() == stop_a ? a : b) += 1;
    }
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 6);
}

TEST_F(FloorUnits, StopObjectsNeedAShareAboveZero) {
    lua_State* state = script_.state();
    lua_pushcfunction(state, battle::add_initial_stop_sp);
    lua_setglobal(state, "BTL_AddInitialStopSp");
    // The first two shares are not above zero. In the third the weight 0.5 taken whole is 0, which
    // leaves the pool empty in spite of a good share. The last has no share at all.
    for (const char* table : {"{0, 1015}", "{-5, 1015}", "{50, {1016, 0.5}}", "{}"}) {
        SCOPED_TRACE(table);
        script_.run(std::string("BTL_AddInitialStopSp(") + table + ")");
        EXPECT_TRUE(system().lowers->entries().empty());
    }
}

}  // namespace
