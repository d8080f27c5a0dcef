// The game data's calls of script functions through the script host. Every
// test of this program runs with them installed, as the game does.

#include <gtest/gtest.h>

#include <lua.hpp>

#include "gamedata/common/script_numbers.h"
#include "script/gamedata_api/script_function.h"
#include "script/host/script_engine.h"

namespace {

// Installs the game data's script calls once, before the tests of the program run, and checks what
// they answer without and with a script engine. The engine is global, so the fixture shuts it down
// before and after a case.
class ScriptCallsInstalled : public ::testing::Environment {
public:
    void SetUp() override { tavrin::data::install_script_calls(); }
};

// The initializer runs before main, which is how the environment gets registered in time.
// GoogleTest owns the object and deletes it.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ScriptCallsInstalled);

class ScriptCalls : public ::testing::Test {
protected:
    ScriptCalls() { ShutdownScriptEngine(); }
    ~ScriptCalls() override { ShutdownScriptEngine(); }
};

TEST_F(ScriptCalls, AnswerFromTheScriptEngineOnceItExists) {
    EXPECT_FALSE(tavrin::data::script_state_exists());
    EXPECT_FALSE(tavrin::data::call_script_number("ItemMaxInit").has_value());

    InitScriptEngine();
    ASSERT_NE(GetScriptEngine(), nullptr);
    lua_State* state = GetScriptEngine()->state;
    ASSERT_EQ(luaL_dostring(state, "function ItemMaxInit() return 24, 'more' end"), 0);
    EXPECT_TRUE(tavrin::data::script_state_exists());
    // The calls were installed before this engine existed, yet they find it. Asked for one number,
    // the call ignores the extra result 'more'.
    EXPECT_EQ(tavrin::data::call_script_number("ItemMaxInit"), 24.0);
    EXPECT_EQ(tavrin::data::call_script_numbers("ItemMaxInit", 2), std::nullopt)
        << "the second result is not a number";
}

}  // namespace
