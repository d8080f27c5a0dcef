/*
 * Runs Lua expressions against the bit32 and flag32 tables and compares what they give, results
 * and error messages alike, with expected text. A fixture holds the Lua state, and its Eval wraps
 * an expression in a protected call and turns the outcome into a string, so that a number, a
 * boolean and a raised error all fit the same two-column table. The table tests loop over such
 * rows; the last test opens a library directly and looks at the Lua stack instead.
 */
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "script/host/bit_libraries.h"

namespace script_bits_test {

namespace {

// GoogleTest builds a new fixture object for each test, so a global set in one test cannot reach
// the next. The object owns the state from constructor to destructor.
class ScriptBits : public ::testing::Test {
protected:
    ScriptBits() : state_(luaL_newstate()) {
        // Eval needs pcall and tostring from the standard libraries.
        luaL_openlibs(state_);
        OpenBit32Library(state_);
        OpenFlag32Library(state_);
    }
    ~ScriptBits() override { lua_close(state_); }

    // tostring of what `expression` gives; for a call that raises, "error: "
    // and the message.
    std::string Eval(const std::string& expression) {
        // Only the first result of the expression is kept, in v; further ones are dropped.
        const std::string chunk = "local ok, v = pcall(function() return " + expression +
                                  " end) if ok then return tostring(v) end return 'error: ' .. "
                                  "tostring(v)";
        // pcall catches what the expression raises while it runs, so text that does not compile is
        // what ends up here.
        if (luaL_dostring(state_, chunk.c_str()) != 0)
            return std::string("chunk failed: ") + lua_tostring(state_, -1);
        // Copied before the stack is cleared, because Lua guarantees the pointer only while the
        // string is still on the stack.
        std::string result = lua_tostring(state_, -1);
        lua_settop(state_, 0);
        return result;
    }

    lua_State* state_;
};

struct Case {
    const char* expression;
    const char* result;
};

// bnot, extract and replace give signed 32-bit results, while band, bor, the shifts and the
// rotations give unsigned ones: extract(-1, 0, 32) is -1, but band(-1.9) is 4294967295.
TEST_F(ScriptBits, Bit32Results) {
    // A fraction is cut off towards zero, 2^32 + 5 keeps its low 32 bits, and NaN counts as 0.
    // Rotation counts work modulo 32, so 33 turns by 1. A negative shift count shifts the other
    // way. arshift to the right fills with the sign bit: -8 shifted by 1 is -4, which prints as
    // 4294967292.
    const Case cases[] = {
        {"bit32.bnot(0)", "-1"},
        {"bit32.bnot(-1)", "0"},
        {"bit32.band(4294967295)", "4294967295"},
        {"bit32.band(12, 10, 8)", "8"},
        {"bit32.bor(-1, 0)", "4294967295"},
        {"bit32.bxor(5, 3)", "6"},
        {"bit32.band(2^32 + 5)", "5"},
        {"bit32.band(-1.9)", "4294967295"},
        {"bit32.band(1e30)", "4294967295"},
        {"bit32.band(-1e30)", "0"},
        {"bit32.band(0/0)", "0"},
        {"bit32.band('12')", "12"},
        {"bit32.lrotate(1, 33)", "2"},
        {"bit32.lrotate(1, -1)", "2147483648"},
        {"bit32.lrotate(1, -2147483648)", "1"},
        {"bit32.rrotate(1, 1)", "2147483648"},
        {"bit32.rrotate(2, -1)", "4"},
        {"bit32.lshift(1, 32)", "0"},
        {"bit32.lshift(1, 31)", "2147483648"},
        {"bit32.lshift(8, -2)", "2"},
        {"bit32.lshift(1, -1e10)", "0"},
        {"bit32.rshift(-1, 28)", "15"},
        {"bit32.rshift(1, -3)", "8"},
        {"bit32.rshift(1, 32)", "0"},
        {"bit32.arshift(-8, 1)", "4294967292"},
        {"bit32.arshift(-1, 40)", "4294967295"},
        {"bit32.arshift(-1, -40)", "0"},
        {"bit32.arshift(8, 40)", "0"},
        {"bit32.arshift(8, 0)", "8"},
        {"bit32.arshift(1, -1)", "2"},
        {"bit32.extract(255, 4, 4)", "15"},
        {"bit32.extract(-1, 0, 32)", "-1"},
        {"bit32.extract(5, 0, 32)", "5"},
        {"bit32.extract(2^31, 31)", "1"},
        {"bit32.extract(-1, 1, 31)", "2147483647"},
        {"bit32.extract(255, 5, 0)", "0"},
        {"bit32.replace(0, 15, 4, 4)", "240"},
        {"bit32.replace(-1, 0, 0, 32)", "0"},
        {"bit32.replace(0, 1, 31)", "-2147483648"},
        {"bit32.btest(6, 1)", "false"},
        {"bit32.btest(6, 2, 7)", "true"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
}

TEST_F(ScriptBits, Bit32Errors) {
    // The sum of field and width must lie in 1 to 32: 30 + 3 is refused and so is 0 + 0, while 5 +
    // 0 passes in the results above. A field of -1 is reported like one that is too large. The
    // huge width gives 5 + 4294967292 = 4294967297, which is 1 in 32 bits.
    const Case cases[] = {
        {"bit32.bnot()", "error: bit32.bnot: invalid arguments."},
        {"bit32.bnot(1, 2)", "error: bit32.bnot: invalid arguments."},
        {"bit32.bnot('x')", "error: bit32.bnot: invalid arguments."},
        {"bit32.band()", "error: bit32.band: invalid arguments."},
        {"bit32.bor(1, {})", "error: bit32.bor: invalid arguments."},
        {"bit32.bxor(nil)", "error: bit32.bxor: invalid arguments."},
        {"bit32.lrotate(1)", "error: bit32.lrotate: invalid arguments."},
        {"bit32.rrotate(1, 2, 3)", "error: bit32.rrotate: invalid arguments."},
        {"bit32.lshift(1)", "error: bit32.lshift: invalid arguments."},
        {"bit32.rshift(true, 1)", "error: bit32.rshift: invalid arguments."},
        {"bit32.arshift()", "error: bit32.arshift: invalid arguments."},
        {"bit32.btest()", "error: bit32.btest: invalid arguments."},
        {"bit32.extract(1)", "error: bit32.extract: invalid arguments."},
        {"bit32.extract(1, 2, 3, 4)", "error: bit32.extract: invalid arguments."},
        {"bit32.extract(255, 30, 3)", "error: bit32.extract: out of range. (field + width) >= 32"},
        {"bit32.extract(1, 0, 0)", "error: bit32.extract: out of range. (field + width) >= 32"},
        {"bit32.extract(1, 32)", "error: bit32.extract: out of range. field >= 32"},
        {"bit32.extract(1, -1)", "error: bit32.extract: out of range. field >= 32"},
        // A huge width whose sum with the field wraps round below 32.
        {"bit32.extract(1, 5, 4294967292)",
         "error: bit32.extract: out of range. (field + width) >= 32"},
        {"bit32.replace(1)", "error: bit32.replace: invalid arguments."},
        {"bit32.replace(1, 2, 40)", "error: bit32.replace: out of range. field >= 32"},
        {"bit32.replace(1, 2, 30, 3)", "error: bit32.replace: out of range. (field + width) >= 32"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
}

TEST_F(ScriptBits, Flag32ResultsAndErrors) {
    // up sets bits, down clears them, and set does one or the other by the truth of its second
    // argument; 0 is true in Lua, so set(1, 0, 2) gives 3. test asks whether at least one of the
    // given bits is set. A lone operand that is no number counts as no bits, but among several
    // operands it is an error.
    const Case cases[] = {
        {"flag32.up(1, 4)", "5"},
        {"flag32.up(1, 2, 4)", "7"},
        {"flag32.up(0, 2^31)", "-2147483648"},
        {"flag32.down(7, 2)", "5"},
        {"flag32.down(-1, 1)", "-2"},
        {"flag32.set(1, false, 1)", "0"},
        {"flag32.set(1, true, 2, 4)", "7"},
        {"flag32.set(1, nil, 1)", "0"},
        {"flag32.set(1, 0, 2)", "3"},
        {"flag32.test(6, 1, 8)", "false"},
        {"flag32.test(6, 1, 2)", "true"},
        {"flag32.up(3, 'abc')", "3"},
        {"flag32.up(3, {})", "3"},
        {"flag32.up(3, '4')", "7"},
        {"flag32.up(1)", "error: flag32.up: invalid arguments."},
        {"flag32.up('x', 1)", "error: flag32.up: invalid arguments."},
        {"flag32.up(1, 2, 'x')", "error: flag32.up: invalid arguments."},
        {"flag32.down()", "error: flag32.down: invalid arguments."},
        {"flag32.set(1, true)", "error: flag32.set: invalid arguments."},
        {"flag32.test(1)", "error: flag32.test: invalid arguments."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
}

TEST_F(ScriptBits, OpeningLeavesTheStackAsItWas) {
    // A marker below whatever the opening pushes; the library is already open from the
    // constructor, so this also covers opening it twice.
    lua_pushinteger(state_, 7);
    OpenBit32Library(state_);
    EXPECT_EQ(lua_gettop(state_), 1);
    lua_getglobal(state_, "bit32");
    EXPECT_TRUE(lua_istable(state_, -1));
}

}  // namespace

}  // namespace script_bits_test
