#pragma once

// Small tools for native code that calls Lua and hands objects to it:
//  - call_t: a protected call with the engine's message handler that leaves
//    the Lua stack as it found it;
//  - stack_index_t: an absolute stack position;
//  - bind_once: runs a registration function once per Lua state;
//  - call_table_function: calls a function of a global table for a yes.
// Shared userdata is in script/host/lua_userdata.h.

#include <cstdint>

#include "base/noncopyable.h"

struct lua_State;

namespace tavrin::lua {

// A state and an absolute stack index.
struct stack_index_t {
    // A relative index from -9999 to -1 becomes absolute (stack top + 1 + index);
    // positive indices and pseudo-indices stay.
    stack_index_t(lua_State* state, int index);

    lua_State* state;
    int index;

    // Sets the stack top to the index.
    void restore() const;
};

// The outcome of one call: the results lie at base + 1 .. base + count; the
// caller reads them and then sets the stack top back to base. On failure the
// one result is the error value (the error report when the engine's message
// handler was present).
struct call_result_t {
    lua_State* state = nullptr;
    int base = 0;
    int count = 0;
    std::uint8_t success = 0;
};

// Made on the caller's stack, used for one call: the caller pushes the
// function and its arguments after making it, then calls. Destroyed without a
// call, it sets the stack top back to its base.
class call_t : public tavrin::noncopyable {
public:
    explicit call_t(lua_State* state);
    virtual ~call_t();

    // With `tolerate_missing` and nil where the function should be: the stack
    // goes back to base and the result is success with no results. Otherwise
    // `call`.
    virtual call_result_t call_if_present(bool tolerate_missing);
    // Calls the function at base + 1 with the values above it as arguments,
    // keeping all results. Errors are not logged here.
    virtual call_result_t call();

    lua_State* state() const { return state_; }
    int base() const { return base_; }

private:
    lua_State* state_;
    int base_;  // -1 once the call was made
};

// Registers once per state: the global named `key` marks a state that has
// run `registration`; a null state does nothing.
using registration_t = void (*)(lua_State* state);
void bind_once(lua_State* state, const char* key, registration_t registration);

// Calls `table`.`key`() of the global table `table` in protected mode with
// `handler` as the message handler (null: none). True only when the call
// succeeded and returned at least one value whose last one is true; false
// when the global is no table, the field no function or the stack cannot
// grow. The stack is set back to its height at the call on every path.
bool call_table_function(lua_State* state, int (*handler)(lua_State*), const char* table,
                         const char* key);

// The key under which the hand-written battle and game-data functions are
// registered.
inline constexpr char kBindToGlobalKey[] = "_tavrin::bind_to_global_for_lua";

}  // namespace tavrin::lua
