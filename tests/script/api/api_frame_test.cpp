/*
 * Tests the layer between Lua and the C++ bodies of the script API: number conversion, argument
 * checks, results, published constants, the USERICONINF record and errors that leave a body. The
 * conversions are called directly. The rest goes through Lua, where the fixture registers small
 * probe functions on the same frame as the real API, so that each kind of argument can be seen on
 * its own. The last test looks at the libraries loaded into the process, since errors can only
 * unwind C++ frames with the C++ build of Lua.
 */
#include <gtest/gtest.h>

#include <link.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <lua.hpp>

#include "api_fixture.h"
#include "script/api/binding_frame.h"
#include "script/api/usericoninf.h"

namespace {

using api_testing::ApiTest;
using tavrin::api::binding_call_t;
using tavrin::api::function_row_t;
using tavrin::api::result_kind;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A plain C++ cast of a value that does not fit is undefined, so the function has to settle those
// cases itself. Too large, too small and NaN all give the lowest integer. The limit applies after
// truncation: 2147483647.9 still fits, 2147483648.0 does not.
TEST(Conversions, SignedTruncatesTowardZeroAndSaturatesToTheLowest) {
    const struct {
        double value;
        std::int32_t expected;
    } cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {0.0, 0},
        {2147483647.0, 2147483647},
        {2147483647.9, 2147483647},
        {-2147483648.0, -2147483648},
        {-2147483648.9, -2147483648},
        {2147483648.0, -2147483648},
        {4294967295.0, -2147483648},
        {-2147483649.0, -2147483648},
        {kNaN, -2147483648},
        {kInfinity, -2147483648},
        {-kInfinity, -2147483648},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tavrin::api::to_int32(c.value), c.expected) << c.value;
    }
}

// Negative values do not wrap around: -3 gives 4294967295, not 4294967293. Anything between -1 and
// 0 truncates to 0 first and so is in range.
TEST(Conversions, UnsignedTruncatesAndSaturatesToTheHighest) {
    const struct {
        double value;
        std::uint32_t expected;
    } cases[] = {
        {2.9, 2u},
        {0.0, 0u},
        {-0.5, 0u},
        {-0.999, 0u},
        {-1.0, 4294967295u},
        {-3.0, 4294967295u},
        {4294967295.0, 4294967295u},
        {4294967295.5, 4294967295u},
        {4294967296.0, 4294967295u},
        {kNaN, 4294967295u},
        {kInfinity, 4294967295u},
        {-kInfinity, 4294967295u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tavrin::api::to_uint32(c.value), c.expected) << c.value;
    }
}

TEST(Conversions, FloatRoundsToNearestAndOverflowsToInfinity) {
    EXPECT_EQ(tavrin::api::to_float(0.1), 0.1f);
    EXPECT_EQ(tavrin::api::to_float(1.0000000596046448), 1.0f);  // halfway rounds to even
    EXPECT_EQ(tavrin::api::to_float(1e39), std::numeric_limits<float>::infinity());
    EXPECT_EQ(tavrin::api::to_float(-1e39), -std::numeric_limits<float>::infinity());
    // The decimal lies just above the largest float but within half a step of it, so it rounds
    // down instead of becoming infinity.
    EXPECT_EQ(tavrin::api::to_float(3.4028235e38), std::numeric_limits<float>::max());
    EXPECT_TRUE(std::isnan(tavrin::api::to_float(kNaN)));
}

// Functions of a test-only table, on the same frame as the API's.
void int32_body(binding_call_t& call) {
    // Arguments are read by position, counted from 1 as in Lua.
    call.return_number(call.int32(1));
}
void uint32_body(binding_call_t& call) {
    call.return_number(call.uint32(1));
}
void text_kind_body(binding_call_t& call) {
    // A nil argument arrives as a null pointer. The word "absent" makes that visible to the
    // script.
    call.return_text(call.text(1) == nullptr ? "absent" : call.text(1));
}
void flag_body(binding_call_t& call) {
    call.return_boolean(call.flag(1));
}

int g_destroyed = 0;
struct counted_t {
    ~counted_t() { ++g_destroyed; }
};
// Leaves through lua_error while a local object is alive. The object is destroyed only if the
// error travels as a C++ exception; a longjmp would skip its destructor.
void raising_body(binding_call_t& call) {
    counted_t alive;
    // lua_error raises whatever is on top of the stack, so the message must be pushed last.
    lua_pushstring(call.state(), "raised by a body");
    lua_error(call.state());
}

// The second column holds one letter for each argument: n for number, s for string, b for boolean.
// probe_raise declares no arguments, so probe_raise(nil) is refused before its body runs.
constexpr function_row_t kProbes[] = {
    {"probe_int32", "n", result_kind::number, int32_body, 1},
    {"probe_uint32", "n", result_kind::number, uint32_body, 1},
    {"probe_text", "s", result_kind::string, text_kind_body, 1},
    {"probe_flag", "b", result_kind::boolean, flag_body, 1},
    {"probe_raise", "", result_kind::none, raising_body, 1},
};

// A plain Lua function outside the binding frame, so its arguments go unchecked and a missing one
// reads as 0. The new record is handed over by the push and must not be deleted here.
int make_icon(lua_State* state) {
    auto* record = new USERICONINF{static_cast<std::int32_t>(lua_tonumber(state, 1)),
                                   static_cast<std::int32_t>(lua_tonumber(state, 2)),
                                   static_cast<std::int32_t>(lua_tonumber(state, 3))};
    tavrin::api::push_owned_usericoninf(state, record);
    return 1;
}

class BindingFrame : public ApiTest {
protected:
    BindingFrame() {
        // The globals table stays on top of the stack while the rows are registered, which makes
        // the probes global functions. It is popped afterwards to leave the stack as it was.
        lua_pushvalue(L(), LUA_GLOBALSINDEX);
        for (const function_row_t& row : kProbes) {
            tavrin::api::register_function(L(), row);
        }
        lua_pop(L(), 1);
        lua_register(L(), "make_icon", make_icon);
    }
};

TEST_F(BindingFrame, ArgumentChecksReportTheFirstFailingPositionInTheFixedForm) {
    // With several bad arguments the lowest position is reported, as in _page(1, {}, 'x'), which
    // names 2. Userdata without a metatable is "userdata", with an unknown one "[undefined]". The
    // class table and a record of that class also have different names.
    const struct {
        const char* chunk;
        std::string expected;
    } cases[] = {
        {"_name()", ArgumentError("_name", 1, "[no object]", "string")},
        {"_name('a', 1)", ArgumentError("_name", 2, "number", "[no object]")},
        {"_page(nil, 0, false)", ArgumentError("_page", 1, "nil", "number")},
        {"_page('x', 0, false)", ArgumentError("_page", 1, "string", "number")},
        {"_page(1, 0, 1)", ArgumentError("_page", 3, "number", "boolean")},
        {"_page(1, 0)", ArgumentError("_page", 3, "[no object]", "boolean")},
        {"_page(1, {}, 'x')", ArgumentError("_page", 2, "table", "number")},
        {"_page(print, 0, false)", ArgumentError("_page", 1, "function", "number")},
        {"_page(coroutine.create(function() end), 0, false)",
         ArgumentError("_page", 1, "thread", "number")},
        {"_page(newproxy(false), 0, false)", ArgumentError("_page", 1, "userdata", "number")},
        {"_page(newproxy(true), 0, false)", ArgumentError("_page", 1, "[undefined]", "number")},
        {"_page(USERICONINF, 0, false)", ArgumentError("_page", 1, "class USERICONINF", "number")},
        {"_page(make_icon(1, 2, 3), 0, false)", ArgumentError("_page", 1, "USERICONINF", "number")},
        {"_text(true)", ArgumentError("_text", 1, "boolean", "string")},
        {"_text({})", ArgumentError("_text", 1, "table", "string")},
        {"_frame('a', 'b', 'yes')", ArgumentError("_frame", 3, "string", "boolean")},
        {"_setbgcolor(1, 2, 3, 4)", ArgumentError("_setbgcolor", 4, "number", "[no object]")},
        {"probe_raise(nil)", ArgumentError("probe_raise", 1, "nil", "[no object]")},
        {"_font(1, 400, false, false, false, '', 1, 2)",
         ArgumentError("_font", 9, "[no object]", "number")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf(c.chunk), c.expected) << c.chunk;
    }
}

TEST_F(BindingFrame, AcceptedValuesAreReadByTheirKind) {
    EXPECT_EQ(Eval("return probe_int32('12')"), "12");
    // Lua's own string conversion allows surrounding spaces and hexadecimal.
    EXPECT_EQ(Eval("return probe_int32(' 0x10 ')"), "16");
    EXPECT_EQ(Eval("return probe_int32(2.9)"), "2");
    EXPECT_EQ(Eval("return probe_int32(-2.9)"), "-2");
    EXPECT_EQ(Eval("return probe_int32(4294967295)"), "-2147483648");
    EXPECT_EQ(Eval("return probe_int32(QuietNaN)"), "-2147483648");
    EXPECT_EQ(Eval("return probe_uint32(-1)"), "4294967295");
    EXPECT_EQ(Eval("return probe_uint32(-0.5)"), "0");
    EXPECT_EQ(Eval("return probe_uint32(4294967295)"), "4294967295");
    EXPECT_EQ(Eval("return probe_text(nil)"), "absent");
    EXPECT_EQ(Eval("return probe_text(12)"), "12");
    // The decimal escapes are the bytes E4 B8 AD, which must come back unchanged as UTF-8.
    EXPECT_EQ(Eval("return probe_text('\\228\\184\\173')"), "\xE4\xB8\xAD");
    EXPECT_EQ(Eval("return probe_flag(nil)"), "false");
    EXPECT_EQ(Eval("return probe_flag(false)"), "false");
    EXPECT_EQ(Eval("return probe_flag(true)"), "true");
}

TEST_F(BindingFrame, ConstantsAndQuietNaNArePublished) {
    const struct {
        const char* name;
        const char* value;
    } cases[] = {
        {"EFFTEST_H", "1"},     {"EFFRSL_NONE", "0"}, {"EFFRSL_MENU", "1"},  {"EFFRSL_EVENT", "2"},
        {"EFFRSL_DEBUG", "99"}, {"TAG_Map", "-1"},    {"TAG_Player", "-10"}, {"TAG_Camera", "-20"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Eval(std::string("return ") + c.name), c.value) << c.name;
    }
    EXPECT_EQ(Eval("return QuietNaN ~= QuietNaN"), "true");
    EXPECT_EQ(Eval("return type(QuietNaN)"), "number");
    // An ordinary lookup finds the name but rawget does not, so the value is supplied through the
    // metatable of the globals and is not stored in the table.
    EXPECT_EQ(Eval("return rawget(_G, 'QuietNaN')"), "nil");
    EXPECT_EQ(Eval("return type(tolua)"), "table");
}

TEST_F(BindingFrame, QuietNaNHasTheQuietBitPattern) {
    lua_getglobal(L(), "QuietNaN");
    const double value = lua_tonumber(L(), -1);
    lua_pop(L(), 1);
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    // A test with isnan would accept any NaN. This pins the sign bit clear, the exponent full and
    // only the top fraction bit set.
    EXPECT_EQ(bits, 0x7FF8000000000000u);
}

TEST_F(BindingFrame, UserIconRecordMembersReadAndWriteAsSignedIntegers) {
    EXPECT_EQ(
        Eval("local o = make_icon(4, 2, 64) return o.div_x .. ',' .. o.div_y .. ',' .. o.size"),
        "4,2,64");
    // Assignments follow the rules of signed arguments: numeric strings are converted, fractions
    // cut off, and values that do not fit become the lowest integer.
    EXPECT_EQ(Eval("local o = make_icon(0, 0, 0) o.size = '12' return o.size"), "12");
    EXPECT_EQ(Eval("local o = make_icon(0, 0, 0) o.div_x = -2.9 return o.div_x"), "-2");
    EXPECT_EQ(Eval("local o = make_icon(0, 0, 0) o.div_y = 4294967295 return o.div_y"),
              "-2147483648");
    EXPECT_EQ(Eval("return tolua.type(make_icon(0, 0, 0))"), "USERICONINF");
}

TEST_F(BindingFrame, UserIconMemberErrorsUseTheRunTimeTexts) {
    EXPECT_EQ(ErrorOf("local o = make_icon(0, 0, 0) o.size = 'big'"),
              "invalid type in variable assignment.\n     value is 'string'; 'number' "
              "expected.\n");
    EXPECT_EQ(ErrorOf("local o = make_icon(0, 0, 0) o.div_x = nil"),
              "invalid type in variable assignment.\n     value is 'nil'; 'number' expected.\n");
    // Reading a member through the class table, without a record, has no object to read from.
    EXPECT_EQ(ErrorOf("local x = USERICONINF.div_y"),
              "invalid 'self' in accessing variable 'div_y'");
    // The state goes on working after errors raised inside the run-time.
    EXPECT_EQ(Eval("local o = make_icon(1, 1, 1) o.size = 5 return o.size"), "5");
}

// The run-time support of the bindings is a C library; an error it raises
// must cross its frames as the C++ Lua build's exception and run the C++
// destructors of the frames it leaves.
TEST_F(BindingFrame, ErrorsLeavingABodyRunItsDestructors) {
    // The counter is shared by the whole process. From here it must rise by exactly one for each
    // error, whether the error is caught by the fixture or by pcall in the script.
    g_destroyed = 0;
    EXPECT_EQ(ErrorOf("probe_raise()"), "raised by a body");
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(Eval("return select(2, pcall(probe_raise))"), "raised by a body");
    EXPECT_EQ(g_destroyed, 2);
}

TEST(LuaRuntime, OnlyTheCppBuildOfLuaIsLoaded) {
    std::vector<std::string> loaded;
    // The callback is a plain C function pointer, so the lambda cannot capture and receives the
    // vector through the data pointer. Returning 0 continues the walk.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
            return 0;
        },
        &loaded);
    for (const std::string& name : loaded) {
        // The whole file name up to ".so" is searched for, so a C++ build named differently, such
        // as liblua5.1-c++.so, does not match.
        EXPECT_EQ(name.find("liblua5.1.so"), std::string::npos) << name;
    }
}

}  // namespace
