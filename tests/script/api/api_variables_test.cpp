/*
 * Runs small script chunks against the variable functions and compares the text of the results
 * with tables of expected values. The plain and the global functions work on two separate native
 * tables, which the tests also read and write directly to show that scripts and game code share
 * the same cells. In the table-driven tests a row's setup must run without an error before its
 * expression is evaluated. The last tests cover the list of memory variable names and the call
 * that passes a name, or null for everything, on to the save code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "api_fixture.h"
#include "gamedata/common/script_variables.h"
#include "script/host/scenario_link.h"
#include "script/host_fakes.h"

namespace {

using api_testing::ApiTest;

// The global table is native state that survives a shutdown of the script engine, so it is emptied
// both before and after each test. Without this, a value set in one test would still be there in
// the next.
class VariablesTest : public ApiTest {
protected:
    VariablesTest() { GetGlobalVariableTable().clear(); }
    ~VariablesTest() override { GetGlobalVariableTable().clear(); }

private:
    // As a member it lives for the whole test body, including the test that replaces the port with
    // null.
    port_testing::KeptPort<SaveLoadPort> kept_save_load_;
};

// One row: `setup` is a chunk run for its effect and may be empty, `expression` is evaluated with
// "return " put before it, and `expected` is the result as text, so a boolean is written "true"
// and a number "7".
struct eval_case_t {
    const char* setup;
    const char* expression;
    const char* expected;
};

// A cell is eight bytes seen either as two 32-bit integers or as one double. 1.5 has the bits
// 0x3FF80000 00000000, so the first integer reads 0 and the second 0x3FF80000 = 1073217536. In the
// other direction, the integers 7 and 0 form the smallest-scale double 7 * 2^-1074, not 7.
TEST_F(VariablesTest, CellsReadThroughEveryView) {
    const eval_case_t cases[] = {
        // An integer write leaves the double view reading the same bytes.
        {"SetVar('a', 7)", "GetVarF('a') == 7 * 2^-1074", "true"},
        {"SetVar('a', 7)", "GetVarF('a') ~= 7", "true"},
        {"SetVar('a', 7)", "_GetVarB2nd('a')", "0"},
        // A double write: the integer views read its two halves.
        {"SetVarF('f', 1.5)", "GetVar('f')", "0"},
        {"SetVarF('f', 1.5)", "_GetVarB1st('f')", "0"},
        {"SetVarF('f', 1.5)", "_GetVarB2nd('f')", "1073217536"},
        {"SetVarF('f', 1.5)", "GetVarF('f')", "1.5"},
        {"SetVarF('f', 0.1)", "GetVarF('f') == 0.1", "true"},
        {"_SetVarB('b', -1, 3)", "_GetVarB1st('b')", "-1"},
        {"_SetVarB('b', -1, 3)", "_GetVarB2nd('b')", "3"},
        {"_SetVarB('b', -1, 3)", "GetVar('b')", "-1"},
        // SetVar truncates toward zero and clears the second half.
        {"_SetVarB('t', 1, 9) SetVar('t', 2.9)", "GetVar('t') .. ',' .. _GetVarB2nd('t')", "2,0"},
        {"SetVar('t', -2.9)", "GetVar('t')", "-2"},
        {"SetVar('t', 0/0)", "GetVar('t')", "-2147483648"},
        {"SetVar('t', 1e12)", "GetVar('t')", "-2147483648"},
        {"SetVar('t', '12')", "GetVar('t')", "12"},
        {"_SetVarB('t', 2.5, -2.5)", "GetVar('t') .. ',' .. _GetVarB2nd('t')", "2,-2"},
        // Missing names read 0 and are not created by the reads.
        {"", "GetVar('none')", "0"},
        {"", "GetVarF('none')", "0"},
        {"", "_GetVarB1st('none') + _GetVarB2nd('none')", "0"},
        {"GetVar('none') GetVarF('none') _GetVarB2nd('none')", "HasVar('none')", "false"},
        // Names compare byte by byte; nil is the empty name.
        {"SetVar('Name', 1)", "HasVar('name')", "false"},
        {"SetVar(nil, 4)", "GetVar('')", "4"},
        {"SetVar('', 5)", "GetVar(nil)", "5"},
        {"SetVar(12, 6)", "GetVar('12')", "6"},
        // A name is cut at its first zero byte.
        {"SetVar('ab\\0cd', 8)", "GetVar('ab')", "8"},
        {"SetVar('ab\\0cd', 8)", "HasVar('ab\\0xy')", "true"},
        {"SetVar('e', 1) EraseVar('e')", "HasVar('e')", "false"},
        {"EraseVar('missing')", "HasVar('missing')", "false"},
        {"SetVar('k', 1) EraseVar('K')", "HasVar('k')", "true"},
    };
    for (const eval_case_t& c : cases) {
        // Rows reuse names such as 't' and 'a', so each one starts with an empty table and doesn't
        // depend on the order of the rows.
        GetScriptVariableTable().clear();
        ASSERT_EQ(ErrorOf(c.setup), "") << c.setup;
        EXPECT_EQ(Eval(std::string("return ") + c.expression), c.expected)
            << c.setup << " / " << c.expression;
    }
}

// Checks both directions: a script write is read by the native getter, and a native write by the
// script.
TEST_F(VariablesTest, VariablesAreTheTableTheGameReads) {
    ASSERT_EQ(ErrorOf("SetVar('shared', 41)"), "");
    EXPECT_EQ(GetScriptVar("shared"), 41);
    SetScriptVar("native", -9);
    EXPECT_EQ(Eval("return GetVar('native')"), "-9");
    ASSERT_EQ(ErrorOf("SetVarF('real', 2.25)"), "");
    EXPECT_EQ(GetScriptVarF("real"), 2.25);
}

TEST_F(VariablesTest, GlobalsAreASeparateTable) {
    const eval_case_t cases[] = {
        {"SetGlobalVar('x', 5)", "GetVar('x')", "0"},
        {"SetGlobalVar('x', 5)", "HasVar('x')", "false"},
        {"SetGlobalVar('x', 5)", "GetGlobalVar('x')", "5"},
        {"SetVar('x', 3) SetGlobalVar('x', 5)", "GetVar('x')", "3"},
        {"SetVar('y', 3)", "HasGlobalVar('y')", "false"},
        {"SetGlobalVar('z', -7.9)", "GetGlobalVar('z')", "-7"},
        {"SetGlobalVar('z', 0/0)", "GetGlobalVar('z')", "-2147483648"},
        {"", "GetGlobalVar('none')", "0"},
        {"GetGlobalVar('none')", "HasGlobalVar('none')", "false"},
        {"SetGlobalVar(nil, 2)", "GetGlobalVar('')", "2"},
        {"SetGlobalVar('a', 1) SetGlobalVar('b', 2) InitGlobalVar()",
         "tostring(HasGlobalVar('a')) .. tostring(HasGlobalVar('b'))", "falsefalse"},
    };
    for (const eval_case_t& c : cases) {
        GetScriptVariableTable().clear();
        // Both tables are emptied, since rows use 'x' in either one and check that a write to one
        // leaves the other alone.
        GetGlobalVariableTable().clear();
        ASSERT_EQ(ErrorOf(c.setup), "") << c.setup;
        EXPECT_EQ(Eval(std::string("return ") + c.expression), c.expected)
            << c.setup << " / " << c.expression;
    }
    // Only the first integer is written.
    GetGlobalVariableTable()["w"] = ScriptVariableValue{1, 99};
    ASSERT_EQ(ErrorOf("SetGlobalVar('w', 4)"), "");
    // The cell was seeded with 99 as its second integer; reading 0 here shows that the write
    // clears that half, as SetVar does.
    EXPECT_EQ(GetGlobalVariableTable()["w"].second, 0);
}

// The shutdown falls between the writes and the reads: the global keeps its 11, while the plain
// variable no longer exists when the next chunk runs.
TEST_F(VariablesTest, GlobalsOutliveTheScriptEngine) {
    ASSERT_EQ(ErrorOf("SetGlobalVar('kept', 11) SetVar('gone', 1)"), "");
    ShutdownScriptEngine();
    EXPECT_EQ(Eval("return GetGlobalVar('kept')"), "11");
    EXPECT_EQ(Eval("return HasVar('gone')"), "false");
}

TEST_F(VariablesTest, ArgumentErrorsNameTheFunction) {
    // `position` counts arguments from 1. "[no object]" as `found` means the argument is missing,
    // and as `expected` it means there is one too many: GetVar('a', 1) fails at position 2, with a
    // number found where nothing was expected.
    struct error_case_t {
        const char* chunk;
        const char* function;
        int position;
        const char* found;
        const char* expected;
    };
    const error_case_t cases[] = {
        {"GetVar()", "GetVar", 1, "[no object]", "string"},
        {"GetVar('a', 1)", "GetVar", 2, "number", "[no object]"},
        {"HasVar('a', 1)", "HasVar", 2, "number", "[no object]"},
        {"GetVarF({})", "GetVarF", 1, "table", "string"},
        {"SetVar('a')", "SetVar", 2, "[no object]", "number"},
        {"SetVar('a', 'x')", "SetVar", 2, "string", "number"},
        {"SetVarF('a', true)", "SetVarF", 2, "boolean", "number"},
        {"_SetVarB('a', 1)", "_SetVarB", 3, "[no object]", "number"},
        {"InitGlobalVar(1)", "InitGlobalVar", 1, "number", "[no object]"},
        {"SetGlobalVar('a', 1, 2)", "SetGlobalVar", 3, "number", "[no object]"},
        {"_AddMemoryVerName()", "_AddMemoryVerName", 1, "[no object]", "string"},
        {"_RedefinitionMemoryVar('a', 'b')", "_RedefinitionMemoryVar", 2, "string", "[no object]"},
    };
    for (const error_case_t& c : cases) {
        GetScriptVariableTable().clear();
        EXPECT_EQ(ErrorOf(c.chunk), ArgumentError(c.function, c.position, c.found, c.expected))
            << c.chunk;
        // A rejected call must not leave a half-made cell behind, for example an 'a' created
        // before the value was checked.
        EXPECT_TRUE(GetScriptVariableTable().empty()) << c.chunk;
    }
}

// Entries are counted by value instead of checking the size of the list, so names already in it
// don't matter. Case separates 'MemA' from 'mema', and the name with a zero byte is kept as
// 'MemB'.
TEST_F(VariablesTest, MemoryVariableNamesHoldNoDuplicates) {
    ASSERT_EQ(ErrorOf("_AddMemoryVerName('MemA') _AddMemoryVerName('MemA') "
                      "_AddMemoryVerName('mema') _AddMemoryVerName('MemB\\0tail')"),
              "");
    const std::vector<std::string>& names = GetMemoryVariableNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "MemA"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "mema"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "MemB"), 1);
}

// What the stored game data was asked to store.
std::vector<std::optional<std::string>>& StoreCalls() {
    static std::vector<std::optional<std::string>> calls;
    return calls;
}

// Null is recorded as an empty optional to keep it apart from the empty name, which is a real
// argument here. Returning false makes each store fail, so the test also covers how the script
// call treats a failure.
bool RecordStore(const char* name) {
    StoreCalls().push_back(name != nullptr ? std::optional<std::string>(name) : std::nullopt);
    return false;
}

// Only a star in first place selects everything: '*' and '*x' pass null, while 'x*' is passed on
// as an ordinary name. The cut at the zero byte applies here too, so 'ab\0*' arrives as 'ab'.
TEST_F(VariablesTest, RedefinitionStoresAllForAStarName) {
    host_testing::SaveLoadFunctions hooks;
    hooks.redefine_global = RecordStore;
    host_testing::SetSaveLoadFunctions(hooks);
    const struct {
        const char* chunk;
        std::optional<std::string> passed;
    } cases[] = {
        {"_RedefinitionMemoryVar('*')", std::nullopt},
        {"_RedefinitionMemoryVar('*x')", std::nullopt},
        {"_RedefinitionMemoryVar('MazeID')", std::string("MazeID")},
        {"_RedefinitionMemoryVar('x*')", std::string("x*")},
        {"_RedefinitionMemoryVar('')", std::string("")},
        {"_RedefinitionMemoryVar(nil)", std::string("")},
        {"_RedefinitionMemoryVar('ab\\0*')", std::string("ab")},
    };
    for (const auto& c : cases) {
        StoreCalls().clear();
        // The failed store is not reported to the script.
        ASSERT_EQ(ErrorOf(c.chunk), "") << c.chunk;
        // Exactly one call per chunk; the assertion also guards the access to the first element
        // below.
        ASSERT_EQ(StoreCalls().size(), 1u) << c.chunk;
        EXPECT_EQ(StoreCalls()[0], c.passed) << c.chunk;
    }
}

// With no port installed, a call with a valid argument still has to return to the script without
// an error.
TEST_F(VariablesTest, RedefinitionWithoutSaveCodeDoesNothing) {
    port_testing::ReplacePort<SaveLoadPort>(nullptr);
    EXPECT_EQ(ErrorOf("_RedefinitionMemoryVar('*')"), "");
}

}  // namespace
