/*
 * Exercises the life of a script engine: creating it, calling script functions by name, running
 * chunks of text, adding host extensions and shutting it down. A test usually writes a "_global"
 * script and then calls Start, which creates the engine and thereby runs that script. Scripts
 * print and the host reports errors into the same log, so comparing Logged() with a list of lines
 * checks both the text and the order of events. Scripts and registrars must be in place before
 * Start, because creation is when they are used.
 */
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

#include "base/files/localized_path.h"
#include "gamedata/common/script_variables.h"
#include "script/host/script_call.h"
#include "script/host/script_engine.h"
#include "script/host/script_stack.h"
#include "script/script_fixture.h"

namespace script_engine_test {

namespace {

using script_testing::ScriptTest;
using Lines = std::vector<std::string>;

// Prints at each stage, so the log shows when the script body and its two functions ran.
constexpr char kGlobal[] = R"(
print("global")
function reload() print("reload") end
function init() print("init") end
)";

class ScriptEngineTest : public ScriptTest {
protected:
    // Uses EXPECT because the ASSERT macros work only in functions that return void; callers that
    // depend on the pointer check it themselves. The pointer must not be used after
    // ShutdownScriptEngine.
    ScriptEngine* Start() {
        EXPECT_TRUE(InitScriptEngine());
        return GetScriptEngine();
    }
};

TEST_F(ScriptEngineTest, CreationRunsGlobalThenReloadThenInitOnce) {
    WriteScript("_global", kGlobal);
    ScriptEngine* engine = Start();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(Logged(), (Lines{"global", "reload", "init"}));

    // An engine that exists is left alone.
    EXPECT_TRUE(InitScriptEngine());
    // The same pointer and an unchanged log show that the second call neither replaced the engine
    // nor ran a script.
    EXPECT_EQ(GetScriptEngine(), engine);
    EXPECT_EQ(Logged().size(), 3u);

    // A new engine runs every script again and "reload", but not "init".
    ShutdownScriptEngine();
    EXPECT_EQ(GetScriptEngine(), nullptr);
    Start();
    // The log goes on across engines, so the first three lines are still those of the first
    // engine. That "init" is missing from the rest means that the record of its having run
    // outlives the engine.
    EXPECT_EQ(Logged(), (Lines{"global", "reload", "init", "global", "reload"}));
}

// A missing "_global" is logged but does not stop creation: the later stages still run and each
// reports its own failure.
TEST_F(ScriptEngineTest, CreationGoesOnWithoutGlobalScript) {
    ScriptEngine* engine = Start();
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(engine->state, nullptr);
    const std::u16string path = ScriptPath("_global");
    EXPECT_EQ(
        Logged(),
        (Lines{"File not found. \"" + Utf8(ResolveLocalizedPath(path.c_str(), nullptr)) + "\"",
               "error: LoadScript: script is not found. " + Utf8(ShownScriptPath("_global")),
               "script\\script_call.cpp : calling function<reload> : the function not found.",
               "script\\script_call.cpp : calling function<init> : the function not found."}));
    EXPECT_EQ(GetMemoryVariableNames(),
              (std::vector<std::string>{"SystemFlag", "CompleteFlag", "MazeClear", "MazeID"}));
}

// A global counts as a function only if its value is one; a table under that name gets the same
// report as a missing name.
TEST_F(ScriptEngineTest, GlobalThatIsATableIsNotFound) {
    WriteScript("_global", "reload = function() end\ninit = {}\nt = {}\n");
    ScriptEngine* engine = Start();
    EXPECT_FALSE(CallScriptFunction(engine, "t", nullptr, 0, nullptr));
    // Two failures are in the log, that of init during creation and that of t here, yet the count
    // is 1, so it does not add up over separate calls from the host.
    EXPECT_EQ(ScriptErrorCount(), 1);
    EXPECT_EQ(Logged(),
              (Lines{"script\\script_call.cpp : calling function<init> : the function not found.",
                     "script\\script_call.cpp : calling function<t> : the function not found."}));
    // A failed call must leave the Lua stack balanced too, or leftovers would pile up with each
    // call.
    EXPECT_EQ(lua_gettop(engine->state), 0);
}

TEST_F(ScriptEngineTest, ArgumentsAndResultsKeepTheirTypesAndOrder) {
    WriteScript("_global", R"(
function reload() end
function init() end
function echo(...) return select("#", ...), ... end
function mixed() return {}, print, "x" end
)");
    ScriptEngine* engine = Start();
    ScriptValueList args;
    args.AddString("text");
    args.AddNumber(2.5);
    args.AddBoolean(true);
    ScriptValueList results;
    // Four results are asked for: echo gives the argument count, 3, followed by the three
    // arguments in their order.
    ASSERT_TRUE(CallScriptFunction(engine, "echo", &results, 4, &args));
    ASSERT_EQ(results.values.size(), 4u);
    EXPECT_EQ(results.values[0].type, ScriptValue::kNumber);
    EXPECT_EQ(results.values[0].number, 3.0);
    EXPECT_STREQ(results.StringAt(1), "text");
    EXPECT_EQ(results.values[2].number, 2.5);
    EXPECT_EQ(results.values[3].type, ScriptValue::kBoolean);
    EXPECT_TRUE(results.values[3].boolean);
    // StringAt does not convert: entry 0 is a number, so it gives null, as does index 9, which is
    // past the end.
    EXPECT_EQ(results.StringAt(0), nullptr);
    EXPECT_EQ(results.StringAt(9), nullptr);

    // Tables and functions come back as nil; results append to the list.
    ASSERT_TRUE(CallScriptFunction(engine, "mixed", &results, 3, nullptr));
    // The four results of echo are still in front, so the three new ones take indices 4 to 6.
    ASSERT_EQ(results.values.size(), 7u);
    EXPECT_EQ(results.values[4].type, ScriptValue::kNil);
    EXPECT_EQ(results.values[5].type, ScriptValue::kNil);
    EXPECT_STREQ(results.StringAt(6), "x");
    EXPECT_EQ(lua_gettop(engine->state), 0);
}

// A host function that reports an error through a nested protected call, as
// host operations do.
int NestedHostError(lua_State*) {
    // The result is dropped and no Lua error is raised, so calls_host carries on and returns 1.
    // Only the error recorded on the way can make the outer call fail.
    CallScriptFunction(GetScriptEngine(), "no_such_function", nullptr, 0, nullptr);
    return 0;
}

TEST_F(ScriptEngineTest, ErrorReportedInsideASuccessfulCallFailsTheCall) {
    AddScriptHostExtensionRegistrar(
        [](lua_State* state) { lua_register(state, "host_call", NestedHostError); });
    WriteScript("_global", R"(
function reload() end
function init() end
function calls_host() host_call() return 1 end
)");
    ScriptEngine* engine = Start();
    EXPECT_FALSE(CallScriptFunction(engine, "calls_host", nullptr, 0, nullptr));
    EXPECT_EQ(ScriptErrorCount(), 1);
    EXPECT_EQ(Logged().back(),
              "script\\script_call.cpp : calling function<no_such_function> : the function not "
              "found.");
}

// The second registrar builds on the global that the first one sets. In the other order it would
// try to concatenate nil, which raises an error in Lua.
TEST_F(ScriptEngineTest, EveryHostExtensionRegistrarRunsInTheOrderAdded) {
    AddScriptHostExtensionRegistrar([](lua_State* state) {
        lua_pushstring(state, "first");
        lua_setglobal(state, "host_value");
    });
    // A null registrar is accepted and must not disturb the ones around it.
    AddScriptHostExtensionRegistrar(nullptr);
    AddScriptHostExtensionRegistrar([](lua_State* state) {
        lua_getglobal(state, "host_value");
        lua_pushstring(state, " then second");
        lua_concat(state, 2);
        lua_setglobal(state, "host_value");
    });
    WriteScript("_global", R"(
function reload() print(host_value) end
function init() end
)");
    Start();
    EXPECT_EQ(Logged(), (Lines{"first then second"}));
}

// Needs host_value to hold a string already, since concatenating nil raises an error. The two
// pushed values become one, which lua_setglobal pops, so the stack ends as it began.
void AppendToHostValue(lua_State* state) {
    lua_getglobal(state, "host_value");
    lua_pushstring(state, "+");
    lua_concat(state, 2);
    lua_setglobal(state, "host_value");
}

// A named function is used so that both additions pass the same pointer. Running it twice would
// print "global++".
TEST_F(ScriptEngineTest, ARegistrarAddedTwiceRunsOnce) {
    AddScriptHostExtensionRegistrar(AppendToHostValue);
    AddScriptHostExtensionRegistrar(AppendToHostValue);
    WriteScript("_global", R"(
host_value = "global"
function reload() print(host_value) end
function init() end
)");
    Start();
    EXPECT_EQ(Logged(), (Lines{"global+"}));
}

// Fixes the order of creation: the script body sees host_value as nil, then the registrars run,
// then reload sees "extension". An extension can therefore replace a global of the script, but the
// script body cannot use extensions while it loads.
TEST_F(ScriptEngineTest, HostExtensionsAreRegisteredAfterTheGlobalScript) {
    AddScriptHostExtensionRegistrar([](lua_State* state) {
        lua_pushstring(state, "extension");
        lua_setglobal(state, "host_value");
    });
    WriteScript("_global", R"(
print(tostring(host_value))
function reload() print(host_value) end
function init() end
)");
    Start();
    EXPECT_EQ(Logged(), (Lines{"nil", "extension"}));
}

// The tab goes between arguments whatever their text, so an empty first argument still leaves a
// leading tab. A call without arguments logs an empty line, and __tostring is honoured even when
// it gives an empty string.
TEST_F(ScriptEngineTest, PrintSeparatesArgumentsByTabs) {
    WriteScript("_global", R"(
function reload() end
function init() end
print(1, nil, "a")
print("", "x")
print()
print(setmetatable({}, {__tostring = function() return "" end}), 2.5)
)");
    Start();
    EXPECT_EQ(Logged(), (Lines{"1\tnil\ta", "\tx", "", "\t2.5"}));
}

TEST_F(ScriptEngineTest, PrintWritesUtf8TextAsWideText) {
    // C++ turns the escapes into the bytes C3 A9, one accented letter in UTF-8, before Lua reads
    // the source. The log must give back that one letter, not two.
    WriteScript("_global", "function reload() end function init() end print('caf\xC3\xA9')");
    Start();
    EXPECT_EQ(Logged(), (Lines{"caf\xC3\xA9"}));
}

// The first resume passes a = 1 and yields 2, the second passes b = 5 and returns 10, and the
// third finds the coroutine finished. That refusal is a plain message without a call stack. A
// wrong argument type raises an error instead, hence the pcall.
TEST_F(ScriptEngineTest, CoroutineResumeOfAFinishedCoroutineSaysDead) {
    WriteScript("_global", R"(
function reload() end
function init() end
local co = coroutine.create(function(a) local b = coroutine.yield(a + 1) return b * 2 end)
print(coroutine_resume(co, 1))
print(coroutine_resume(co, 5))
print(coroutine_resume(co))
print(pcall(coroutine_resume, 7))
)");
    Start();
    EXPECT_EQ(Logged(), (Lines{"true\t2", "true\t10", "false\tcannot resume dead coroutine",
                               "false\tbad argument #1 to '?' (coroutine expected)"}));
}

// A coroutine that resumes itself is running; outer is normal while it waits for inner, which
// tries to resume it. outer is declared before inner so that the function of inner captures the
// local and not a global.
TEST_F(ScriptEngineTest, CoroutineResumeOfARunningOrNormalCoroutineIsRefused) {
    WriteScript("_global", R"(
function reload() end
function init() end
local outer
local inner = coroutine.create(function() print(coroutine_resume(outer)) end)
outer = coroutine.create(function()
  print(coroutine_resume(coroutine.running()))
  coroutine_resume(inner)
end)
coroutine_resume(outer)
)");
    Start();
    EXPECT_EQ(Logged(), (Lines{"false\tcannot resume running coroutine",
                               "false\tcannot resume normal coroutine"}));
}

TEST_F(ScriptEngineTest, CoroutineResumeFailureCarriesTheCoroutineCallStack) {
    WriteScript("_global", R"(function reload() end
function init() end
local function _fails(n)
  local inside = n * 2
  error("broken/part")
end
local co = coroutine.create(function() _fails(4) end)
local ok, report = coroutine_resume(co)
print(ok)
print(report)
)");
    Start();
    const std::string source = ShortSource("_global");
    const std::string path = Utf8(ShownScriptPath("_global"));
    const Lines lines = Logged();
    // One line comes from print(ok) and five from the report, which is a single string with line
    // breaks.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "false");
    // The slash in the message comes out as a backslash.
    EXPECT_EQ(lines[1], source + ":5: broken\\part");
    EXPECT_EQ(lines[2], "-- Lua call stack");
    EXPECT_EQ(lines[3], path + "(5): _fails() n=4 inside=8");
    EXPECT_EQ(lines[4], path + "(7):");
    EXPECT_EQ(lines[5], "--");
}

TEST_F(ScriptEngineTest, ShutdownEmptiesTheScriptVariables) {
    // Script variables can be set before an engine exists, so shutdown has to clear them even when
    // there is no engine to destroy.
    SetScriptVar("Result", 3);
    ShutdownScriptEngine();  // also without an engine
    EXPECT_TRUE(GetScriptVariableTable().empty());
    SetScriptVar("Result", 3);
    Start();
    ShutdownScriptEngine();
    EXPECT_TRUE(GetScriptVariableTable().empty());
}

TEST_F(ScriptEngineTest, ChunkThatDoesNotCompileIsReportedAsSyntaxError) {
    ScriptEngine* engine = Start();
    const std::u16string chunk = u"\\chunk.lua";
    const std::string text = "x = = 1";
    EXPECT_FALSE(RunScriptChunk(engine, text.data(), text.size(), chunk.c_str()));
    EXPECT_EQ(ScriptErrorCount(), 1);
    // Only the last line is compared, because starting without "_global" has already logged
    // several.
    EXPECT_EQ(Logged().back(),
              "script\\script_call.cpp : loading buffer : SCRIPT SYNTAX ERROR : \\chunk.lua:1: "
              "unexpected symbol near '='");
    EXPECT_EQ(lua_gettop(engine->state), 0);
}

TEST_F(ScriptEngineTest, ChunkThatFailsIsReportedAsRuntimeErrorWithItsStack) {
    ScriptEngine* engine = Start();
    const std::u16string chunk = u"\\chunk.lua";
    const std::string text = "local a = 1\nerror('stop')";
    EXPECT_FALSE(RunScriptChunk(engine, text.data(), text.size(), chunk.c_str()));
    const Lines lines = Logged();
    // Keeps end() - 4 below from reaching before the start of the vector.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (Lines{"script\\script_call.cpp : executing buffer : SCRIPT RUNTIME ERROR : "
                     "\\chunk.lua:2: stop",
                     "-- Lua call stack", "\\chunk.lua(2): a=1", "--"}));
    // The length 5 is that of "b = 2", and a null chunk path is accepted. The success brings the
    // error count back to 0 after the failure before it.
    EXPECT_TRUE(RunScriptChunk(engine, "b = 2", 5, nullptr));
    EXPECT_EQ(ScriptErrorCount(), 0);
}

TEST_F(ScriptEngineTest, StateHasTheHostLibraries) {
    ScriptEngine* engine = Start();
    const std::string text = R"(
print(type(bit32), type(flag32), type(coroutine_resume), type(string), type(tolua))
print(bit32.band(6, 3), flag32.up(1, 4)))";
    ASSERT_TRUE(RunScriptChunk(engine, text.data(), text.size(), u"\\libraries.lua"));
    const Lines lines = Logged();
    // Without two lines, size() - 2 would wrap round to a huge index.
    ASSERT_GE(lines.size(), 2u);
    // The script API is installed from above; the engine alone has none.
    EXPECT_EQ(lines[lines.size() - 2], "table\ttable\tfunction\ttable\tnil");
    // 6 and 3 share only bit 2, and setting bit 4 in 1 gives 5.
    EXPECT_EQ(lines.back(), "2\t5");
}

}  // namespace

}  // namespace script_engine_test
