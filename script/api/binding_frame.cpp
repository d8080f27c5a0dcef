/*
 * Publishes C++ bodies to Lua through one shared closure. register_function stores a row's address
 * as the closure's upvalue; dispatch reads it back, tests the arguments against the row's letters
 * and runs the body with a binding_call_t over the same Lua state. The body's return methods push
 * onto that stack and count their pushes, which tells dispatch whether it has to supply a nil. A
 * failed check leaves through the raise functions, so the body is not entered.
 */
#include "script/api/binding_frame.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <tolua++.h>
#include <lua.hpp>

#include "base/text_convert.h"

namespace tavrin::api {

std::int32_t to_int32(double value) {
    // NaN fails both comparisons.
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    // The cast is defined only when the truncated value fits, which is why the bounds are one
    // wider than the type on the negative side: -2147483648.5 passes and gives -2147483648, and
    // 2147483647.9 gives 2147483647.
    return static_cast<std::int32_t>(value);
}

std::uint32_t to_uint32(double value) {
    if (!(value > -1.0 && value < 4294967296.0)) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return value <= 0.0 ? 0u : static_cast<std::uint32_t>(value);
}

float to_float(double value) {
    // Beyond the largest float, round to nearest as the hardware would: the
    // halfway point between FLT_MAX and 2^128 rounds to even, to infinity.
    constexpr double kHalfway = 0x1.ffffffp+127;
    // NaN has to be taken out first: both magnitude comparisons below are false for it.
    if (std::isnan(value)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (std::fabs(value) >= kHalfway) {
        const float infinity = std::numeric_limits<float>::infinity();
        return value > 0 ? infinity : -infinity;
    }
    // Values past FLT_MAX but below the halfway point have FLT_MAX as their nearest float. They
    // are settled here so that the final cast only sees magnitudes within float's finite range.
    if (std::fabs(value) > FLT_MAX) {
        return value > 0 ? FLT_MAX : -FLT_MAX;
    }
    return static_cast<float>(value);
}

double binding_call_t::number(int position) const {
    return lua_tonumber(state_, position);
}

const char* binding_call_t::text(int position) const {
    // lua_tostring turns a number argument into a string in its own stack slot, and the pointer is
    // good only while that value stays reachable, so a caller that keeps the text longer must copy
    // it.
    return lua_isnil(state_, position) ? nullptr : lua_tostring(state_, position);
}

const char16_t* binding_call_t::wide(int position) const {
    return Utf8ToWide(reinterpret_cast<const char8_t*>(text(position)));
}

bool binding_call_t::flag(int position) const {
    return lua_toboolean(state_, position) != 0;
}

void binding_call_t::return_number(double value) {
    lua_pushnumber(state_, value);
    ++pushed_;
}

void binding_call_t::return_boolean(bool value) {
    lua_pushboolean(state_, value ? 1 : 0);
    ++pushed_;
}

void binding_call_t::return_text(const char* text) {
    if (text == nullptr) {
        lua_pushnil(state_);
    } else {
        lua_pushstring(state_, text);
    }
    ++pushed_;
}

void binding_call_t::return_const_text(std::string_view text) {
    // One block: the pointer tolua reads as the object, then the text it
    // points at, so the copy lives exactly as long as the Lua value.
    const std::size_t size = sizeof(void*) + text.size() + 1;
    // With 4-byte pointers, "abc" takes 4 + 3 + 1 = 8 bytes: the pointer at 0, the letters at 4 to
    // 6 and the terminator at 7.
    void* block = lua_newuserdata(state_, size);
    char* copy = static_cast<char*>(block) + sizeof(void*);
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    // The block's first bytes receive the address of its own text. Lua does not move a userdata
    // once allocated, so this inner pointer stays right.
    std::memcpy(block, &copy, sizeof(void*));
    luaL_getmetatable(state_, "const");
    // If "const" was not registered, the lookup leaves a nil, which is popped; lua_setmetatable
    // pops the table itself. Either way the userdata ends on top as the result.
    if (lua_istable(state_, -1)) {
        lua_setmetatable(state_, -2);
    } else {
        lua_pop(state_, 1);
    }
    ++pushed_;
}

void binding_call_t::return_owned_object(void* object, const char* type) {
    push_owned_object(state_, object, type);
    ++pushed_;
}

void push_owned_object(lua_State* state, void* object, const char* type) {
    tolua_pushusertype(state, object, type);
    // The value just pushed is on top, so lua_gettop gives its index; nothing may be pushed
    // between the two calls.
    tolua_register_gc(state, lua_gettop(state));
}

void raise_type_error(lua_State* state, const char* what, int position, const char* expected) {
    const char* found = tolua_typename(state, position);
    lua_pushfstring(state, "%s\n     argument #%d is '%s'; '%s' expected.\n", what, position, found,
                    expected);
    // lua_error takes the message from the top of the stack and, unlike luaL_error, puts no chunk
    // name or line number in front.
    lua_error(state);
    std::abort();  // lua_error does not return
}

void raise_value_error(lua_State* state, const char* what, int position, const char* expected) {
    const char* found = tolua_typename(state, position);
    lua_pushfstring(state, "%s\n     value is '%s'; '%s' expected.\n", what, found, expected);
    lua_error(state);
    std::abort();
}

void raise_plain_error(lua_State* state, const char* message) {
    lua_pushstring(state, message);
    lua_error(state);
    std::abort();
}

namespace {

// The 0 passed to each tolua check says the argument has no default, so leaving it out is a
// failure. A failing check fills the error with the position and the expected type name, which
// raise_argument_error then prints.
bool argument_passes(lua_State* state, char kind, int position, tolua_Error* error) {
    switch (kind) {
        case 'n':
            return tolua_isnumber(state, position, 0, error) != 0;
        case 's':
            return tolua_isstring(state, position, 0, error) != 0;
        case 'b':
            return tolua_isboolean(state, position, 0, error) != 0;
        default:
            return false;
    }
}

[[noreturn]] void raise_argument_error(lua_State* state, const char* name,
                                       const tolua_Error& error) {
    const std::string function = std::string("error in function '") + name + "'.";
    raise_type_error(state, function.c_str(), error.index, error.type);
}

int dispatch(lua_State* state) {
    const auto* row =
        static_cast<const function_row_t*>(lua_touserdata(state, lua_upvalueindex(1)));
    tolua_Error error{};
    int position = 1;
    for (const char* kind = row->args; *kind != '\0'; ++kind, ++position) {
        if (!argument_passes(state, *kind, position, &error)) {
            raise_argument_error(state, row->name, error);
        }
    }
    // The loop leaves position one past the last declared argument: for "ns" it is 3. Anything
    // found there is a surplus argument and raises the same kind of error.
    if (tolua_isnoobj(state, position, &error) == 0) {
        raise_argument_error(state, row->name, error);
    }
    const int top = lua_gettop(state);
    binding_call_t call(state);
    row->body(call);
    // A row without a result has whatever its body left on the stack dropped, back to the height
    // taken before the body ran.
    if (row->result == result_kind::none) {
        lua_settop(state, top);
        return 0;
    }
    // A body may return early without pushing. The nil keeps the returned count of 1 true;
    // otherwise Lua would take the last argument, or nothing, as the result.
    if (call.pushed() == 0) {
        lua_pushnil(state);
    }
    return 1;
}

}  // namespace

// The target table must be on top at entry. After the name and the closure are pushed it sits at
// -3, and lua_rawset pops both, so the table is on top again for the next row. Only the row's
// address is stored, not a copy.
void register_function(lua_State* state, const function_row_t& row) {
    lua_pushstring(state, row.name);
    lua_pushlightuserdata(state, const_cast<function_row_t*>(&row));
    lua_pushcclosure(state, dispatch, 1);
    lua_rawset(state, -3);
}

}  // namespace tavrin::api
