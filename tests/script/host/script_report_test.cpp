/*
 * Checks how script failures are turned into log lines and how Lua values are printed in them. The
 * report tests write a script, start the engine, call a function that must fail, and compare the
 * lines logged by that call: the message, a heading, the frames from the innermost out, and a
 * closing mark. The dump tests use a bare Lua state and compare the text of single values,
 * including tables that are cyclic, deep or widely shared. Expected line numbers depend on the two
 * lines that FailingCall puts before the script body.
 */
#include <gtest/gtest.h>
#include <lua.hpp>

#include <regex>
#include <string>
#include <vector>

#include "script/host/script_call.h"
#include "script/host/script_engine.h"
#include "script/host/script_error.h"
#include "script/script_fixture.h"

namespace {

using script_testing::ScriptTest;
using Lines = std::vector<std::string>;

class ScriptReportTest : public ScriptTest {
protected:
    // Loads "_global" with `body` after the two start functions, creates the
    // engine and calls `function`, which must fail; the log lines it wrote.
    Lines FailingCall(const std::string& body, const char* function) {
        WriteScript("_global", "function reload() end\nfunction init() end\n" + body);
        InitScriptEngine();
        // Start-up may log too, so only lines added after this point are returned.
        const std::size_t before = Logged().size();
        EXPECT_FALSE(CallScriptFunction(GetScriptEngine(), function, nullptr, 0, nullptr));
        const Lines lines = Logged();
        return Lines(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
    }
    std::string Path() const { return Utf8(ShownScriptPath("_global")); }
};

TEST_F(ScriptReportTest, ReportListsFramesWithUpvaluesAndLocals) {
    const Lines lines = FailingCall(R"(local shared = "up"
function fails(arg)
  local t = {1, 2, x = 3}
  local _tmp = 1
  for i = 1, 1 do
    table.sort({2, 1}, function(a, b) local s = shared error("bad/path", 0) end)
  end
end
function outer() fails("v") end
)",
                                    "outer");
    const std::string path = Path();
    EXPECT_EQ(lines, (Lines{"script\\script_call.cpp : calling function<outer> : SCRIPT RUNTIME "
                            "ERROR : bad\\path",
                            "-- Lua call stack", path + "(8): shared=\"up\" a=1 b=2 s=\"up\"",
                            "\"[C]\": sort()",
                            path + "(8): fails() shared=\"up\" arg=\"v\" t={1,2, \"x\"=3} i=1",
                            path + "(11):", "--"}));
}

TEST_F(ScriptReportTest, MessageTextKeepsItsPositionAndTurnsSlashesIntoBackslashes) {
    struct Case {
        const char* raise;
        std::string message;
    };
    // A slash directly followed by a backslash collapses into one, while '//' gives two. Without
    // level 0, Lua adds the position itself. Numbers are shown as text; a table or nil gives the
    // fixed text.
    const Case cases[] = {
        {"error('a/b', 0)", "a\\b"},
        {"error('x /\\\\y', 0)", "x \\y"},
        {"error('//', 0)", "\\\\"},
        {"error(42, 0)", "42"},
        {"error('at line')", ShortSource("_global") + ":4: at line"},
        {"error({}, 0)", "unknown error"},
        {"error(nil)", "unknown error"},
    };
    for (const Case& c : cases) {
        // Each case writes its own _global and starts the engine again, so the host is reset
        // first.
        script_testing::ResetScriptHost();
        const Lines lines = FailingCall(std::string("function f()\n") + c.raise + "\nend\n", "f");
        // Message, heading, a single frame and the closing mark.
        ASSERT_EQ(lines.size(), 4u) << c.raise;
        EXPECT_EQ(lines[0],
                  "script\\script_call.cpp : calling function<f> : SCRIPT RUNTIME ERROR "
                  ": " +
                      c.message)
            << c.raise;
        EXPECT_EQ(lines[2], Path() + "(4):") << c.raise;
    }
}

TEST_F(ScriptReportTest, LongReportIsCutAtACharacterBoundary) {
    // 3000 two-byte characters: more than the 4096 bytes an error line holds.
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "\xC3\xA9";
    // The 'x' matters: it makes the text before the first two-byte character 24 bytes long. Of
    // 4095 bytes 4071 are left, an odd number, so 2035 characters fit and the cut falls inside the
    // next one: 24 + 4070 = 4094.
    const Lines lines = FailingCall("function f() error('x" + text + "', 0) end\n", "f");
    // The message alone fills the line, so no call stack follows.
    ASSERT_EQ(lines.size(), 1u);
    const std::string prefix = "script\\script_call.cpp : calling function<f> : ";
    ASSERT_EQ(lines[0].rfind(prefix, 0), 0u);
    const std::string kept = lines[0].substr(prefix.size());
    EXPECT_EQ(kept.size(), 4094u);  // 4095 bytes, less the half of a character at the cut
    EXPECT_EQ(kept.rfind("SCRIPT RUNTIME ERROR : x\xC3\xA9", 0), 0u);
}

TEST_F(ScriptReportTest, RunawayRecursionIsReportedFrameByFrame) {
    // The "1 +" keeps this from being a tail call, so each level leaves a frame until Lua's stack
    // runs out.
    const Lines lines = FailingCall(
        "function deep(n) return 1 + deep(n + 1) end\n"
        "function f() return deep(1) end\n",
        "f");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(
        lines[0].find("SCRIPT RUNTIME ERROR : " + ShortSource("_global") + ":3: stack overflow"),
        std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[1], "-- Lua call stack");
    // The innermost frame first; the line keeps what fits its 4096 bytes.
    EXPECT_EQ(lines[2].rfind(Path() + "(3): deep() n=", 0), 0u) << lines[2];
    // The recursion is far deeper than this; the size limit keeps the log short.
    EXPECT_LT(lines.size(), 100u);
}

TEST(ScriptErrorKind, TextsByStatus) {
    EXPECT_STREQ(ScriptErrorKindText(LUA_ERRRUN), "SCRIPT RUNTIME ERROR");
    EXPECT_STREQ(ScriptErrorKindText(LUA_ERRSYNTAX), "SCRIPT SYNTAX ERROR");
    EXPECT_STREQ(ScriptErrorKindText(LUA_ERRMEM), "SCRIPT MEMORY ERROR");
    EXPECT_STREQ(ScriptErrorKindText(6), "SCRIPT FILE ERROR");
    // Statuses without a text give an empty string rather than null, which EXPECT_STREQ would tell
    // apart.
    EXPECT_STREQ(ScriptErrorKindText(LUA_ERRERR), "");
    EXPECT_STREQ(ScriptErrorKindText(0), "");
}

TEST(ScriptBackslashText, PairsAndSlashesBecomeOneBackslash) {
    EXPECT_EQ(BackslashScriptText(u"a/b"), u"a\\b");
    EXPECT_EQ(BackslashScriptText(u"a/\\b"), u"a\\b");
    EXPECT_EQ(BackslashScriptText(u"/\\/\\"), u"\\\\");
    // Order matters: only a slash followed by a backslash is a pair, so this input keeps both
    // characters.
    EXPECT_EQ(BackslashScriptText(u"\\/"), u"\\\\");
    EXPECT_EQ(BackslashScriptText(u"end/"), u"end\\");
}

// Dumps run on a bare state.
class LuaDump : public ::testing::Test {
protected:
    LuaDump() : state_(luaL_newstate()) { luaL_openlibs(state_); }
    ~LuaDump() override { lua_close(state_); }

    // The dump of the value the expression gives.
    std::string Dump(const std::string& expression) {
        const std::string chunk = "return " + expression;
        // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT.
        EXPECT_EQ(luaL_dostring(state_, chunk.c_str()), 0) << lua_tostring(state_, -1);
        std::u16string out;
        DumpLuaValue(out, state_, -1);
        // Empties the stack for the next call; the text is already in out.
        lua_settop(state_, 0);
        return file_testing::Utf8(out);
    }

    lua_State* state_;
};

TEST_F(LuaDump, PlainValues) {
    // Numbers keep six significant digits, so 123456789 becomes 1.23457e+08. Quotes inside strings
    // are not escaped. Array items come first without keys, then the other entries as key=value.
    const std::pair<const char*, const char*> cases[] = {
        {"nil", "nil"},
        {"true", "true"},
        {"false", "false"},
        {"1", "1"},
        {"-2.5", "-2.5"},
        {"1/3", "0.333333"},
        {"1e20", "1e+20"},
        {"123456789", "1.23457e+08"},
        {"'a\\\"b'", "\"a\"b\""},
        {"'\\195\\169'", "\"\xC3\xA9\""},
        {"{}", "{}"},
        {"{1, 2, x = 3}", "{1,2, \"x\"=3}"},
        {"{x = {y = true}}", "{\"x\"={\"y\"=true}}"},
        {"{[1.5] = 'h', 'a'}", "{\"a\", 1.5=\"h\"}"},
    };
    for (const auto& [expression, dump] : cases)
        EXPECT_EQ(Dump(expression), dump) << expression;
    std::u16string out;
    DumpLuaValue(out, state_, 1);  // no value there
    EXPECT_EQ(out, u"none");
    EXPECT_EQ(lua_gettop(state_), 0);
}

TEST_F(LuaDump, ReferenceValuesShowTheirAddresses) {
    // Addresses are padded to 16 uppercase hex digits.
    EXPECT_TRUE(std::regex_match(Dump("print"), std::regex("fun\\([0-9A-F]{16}\\)")));
    EXPECT_TRUE(std::regex_match(Dump("coroutine.create(function() end)"),
                                 std::regex("co\\([0-9A-F]{16}\\)")));
    EXPECT_TRUE(std::regex_match(Dump("newproxy()"), std::regex("<[0-9A-F]{16},0>")));
    EXPECT_TRUE(std::regex_match(
        Dump("(function() local p = newproxy(true) "
             "getmetatable(p).__tostring = function() return 'named' end return p end)()"),
        std::regex("<[0-9A-F]{16},0,named>")));
    // A __tostring result need not be a string; a table returned by it is dumped as a table.
    EXPECT_TRUE(std::regex_match(
        Dump("(function() local p = newproxy(true) "
             "getmetatable(p).__tostring = function() return {7} end return p end)()"),
        std::regex("<[0-9A-F]{16},0,\\{7\\}>")));
    // An error inside __tostring is swallowed, leaving the same form as a userdata without one.
    EXPECT_TRUE(std::regex_match(
        Dump("(function() local p = newproxy(true) "
             "getmetatable(p).__tostring = function() error('no') end return p end)()"),
        std::regex("<[0-9A-F]{16},0>")));
    // Light userdata shows its address alone, without the second field that full userdata has.
    lua_pushlightuserdata(state_, this);
    std::u16string out;
    DumpLuaValue(out, state_, -1);
    EXPECT_TRUE(std::regex_match(file_testing::Utf8(out), std::regex("<[0-9A-F]{16}>")));
}

TEST_F(LuaDump, TablesThatContainThemselvesStop) {
    EXPECT_EQ(Dump("(function() local t = {} t.self = t return t end)()"), "{\"self\"={...}}");
    // A chain deeper than the limit is cut.
    const std::string deep =
        Dump("(function() local t = {} for i = 1, 40 do t = {t} end return t end)()");
    // Each level adds one opening brace, so the offset of the cut equals the number of levels
    // printed before it.
    EXPECT_EQ(deep.find("{...}"), static_cast<std::size_t>(kDumpDepthLimit));
    // A table shared along many paths does not make the dump explode.
    const std::string wide = Dump(
        "(function() local t = {1} for i = 1, 12 do t = {t, t, t, t, t, t, t, t} end return t "
        "end)()");
    EXPECT_LT(wide.size(), 70000u);
}

}  // namespace
