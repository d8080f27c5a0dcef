/*
 * Exposes USERICONINF to Lua through tolua++ as a class with three readable and writable number
 * fields. Registration ties each field to a getter and a setter generated from one pair of
 * templates, and names the collector that deletes records Lua owns. Access goes through self_of,
 * which finds the record or raises an error, and writes then check the new value in assign.
 */
#include "script/api/usericoninf.h"

#include <tolua++.h>
#include <lua.hpp>

#include "script/api/binding_frame.h"

namespace tavrin::api {

namespace {

int collect_usericoninf(lua_State* state) {
    // Without an object the lookup gives null, and deleting null does nothing.
    delete static_cast<USERICONINF*>(tolua_tousertype(state, 1, nullptr));
    return 0;
}

// Both raise the run-time's plain error when position 1 holds no object
// (neither a USERICONINF userdata nor a table whose ".c_instance" holds one).
USERICONINF& self_of(lua_State* state, const char* invalid_self_message) {
    auto* self = static_cast<USERICONINF*>(tolua_tousertype(state, 1, nullptr));
    if (self == nullptr) {
        // The dereference below relies on this call not returning.
        raise_plain_error(state, invalid_self_message);
    }
    return *self;
}

// The object is at position 1 and the new value at position 2. The zero passed to the check means
// there is no default, so a missing value is refused like one of the wrong type. The member is
// written only after the check has passed.
void assign(lua_State* state, std::int32_t& member) {
    tolua_Error error{};
    if (tolua_isnumber(state, 2, 0, &error) == 0) {
        raise_value_error(state, "invalid type in variable assignment.", 2, "number");
    }
    member = to_int32(tolua_tonumber(state, 2, 0));
}

// The member and its message are template arguments because tolua++ takes plain C functions, which
// cannot carry data of their own. Each field therefore gets its own instance.
template <std::int32_t USERICONINF::*Member, const char* InvalidSelf>
int get_member(lua_State* state) {
    lua_pushnumber(state, self_of(state, InvalidSelf).*Member);
    return 1;
}

template <std::int32_t USERICONINF::*Member, const char* InvalidSelf>
int set_member(lua_State* state) {
    // The object is resolved before assign runs, so a bad object is reported ahead of a bad value.
    assign(state, self_of(state, InvalidSelf).*Member);
    return 0;
}

// Named arrays are needed here, since a string literal cannot be a template argument.
constexpr char kInvalidDivX[] = "invalid 'self' in accessing variable 'div_x'";
constexpr char kInvalidDivY[] = "invalid 'self' in accessing variable 'div_y'";
constexpr char kInvalidSize[] = "invalid 'self' in accessing variable 'size'";

}  // namespace

// Gives the record to Lua, whose collector will delete it, so it must come from new and the caller
// must not free it.
void push_owned_usericoninf(lua_State* state, USERICONINF* record) {
    push_owned_object(state, record, "USERICONINF");
}

void register_usericoninf_class(lua_State* state) {
    // The empty base name means the class has no parent. The class has to exist before its module
    // is opened below, and the variables must be added before the module is closed.
    tolua_cclass(state, "USERICONINF", "USERICONINF", "", collect_usericoninf);
    tolua_beginmodule(state, "USERICONINF");
    tolua_variable(state, "div_x", get_member<&USERICONINF::div_x, kInvalidDivX>,
                   set_member<&USERICONINF::div_x, kInvalidDivX>);
    tolua_variable(state, "div_y", get_member<&USERICONINF::div_y, kInvalidDivY>,
                   set_member<&USERICONINF::div_y, kInvalidDivY>);
    tolua_variable(state, "size", get_member<&USERICONINF::size, kInvalidSize>,
                   set_member<&USERICONINF::size, kInvalidSize>);
    tolua_endmodule(state);
}

}  // namespace tavrin::api
