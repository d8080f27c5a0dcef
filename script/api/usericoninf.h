#pragma once

// The user-icon record scripts receive as a USERICONINF object: the icon's
// division counts and its size.

#include <cstdint>

struct lua_State;

struct USERICONINF {
    std::int32_t div_x = 0;
    std::int32_t div_y = 0;
    std::int32_t size = 0;
};

namespace tavrin::api {

// Pushes `record` as a USERICONINF object that Lua owns: the collector
// deletes it with the object. `record` must come from new.
void push_owned_usericoninf(lua_State* state, USERICONINF* record);

// Registers the class USERICONINF with its collector and member variables
// div_x, div_y and size into the module table on top of the stack.
void register_usericoninf_class(lua_State* state);

}  // namespace tavrin::api
