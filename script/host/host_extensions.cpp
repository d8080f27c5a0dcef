// Registration of the host extensions, and the argument-list and number
// functions.

#include "script/host/host_extensions.h"

#include <lua.hpp>

#include <cmath>

#include "base/log.h"
#include "script/host/scenario_link.h"

namespace {

// One pointer for the whole process, read when a state is set up: a registration set later does
// not reach states already bound.
tavrin::lua::registration_t g_bind_to_global = nullptr;

void BindToGlobal(lua_State* state) {
    if (g_bind_to_global) {
        g_bind_to_global(state);
    } else {
        // The flag is static, so the line is logged once per process, not once per state.
        static bool logged = false;
        if (!logged) {
            logged = true;
            LogPrintfW(u"%s", u"RegisterHostExtensionFunctions: no battle and game-data functions");
        }
    }
}

// The first argument as a number when it is one (numeric strings count).
bool NumberArgument(lua_State* state, double* value) {
    if (lua_gettop(state) == 0)
        return false;
    const bool number = lua_isnumber(state, 1) != 0;
    if (number)
        *value = lua_tonumber(state, 1);
    lua_settop(state, 0);
    return number;
}

}  // namespace

void RegisterHostExtensionFunctions(lua_State* state) {
    if (!state)
        return;
    static const luaL_Reg functions[] = {
        {"_find_file", HostFindFile},
        {"_find_dir", HostFindDir},
        {"_input_text", HostInputText},
        {"_inputed_text", HostInputedText},
        {"_argc", HostArgc},
        {"_argv", HostArgv},
        {"_reduce", HostReduce},
        {"_nil_coalescing", HostNilCoalescing},
        {"_remove_no_print_char", HostRemoveNoPrintChar},
        {"IsFinite", HostIsFinite},
        {"IsInfinite", HostIsInfinite},
        {"IsNaN", HostIsNaN},
        {"ToCharacterArray", HostToCharacterArray},
        {"ToGraphemeArray", HostToGraphemeArray},
        {"GetProductsInfoForTransfer", HostGetProductsInfoForTransfer},
        {"GetSeriesInfoForTransfer", HostGetSeriesInfoForTransfer},
        {"GetEditionsInfoForTransfer", HostGetEditionsInfoForTransfer},
    };
    // Registration overwrites globals of the same names, so running it again on a state sets them
    // afresh.
    for (const luaL_Reg& f : functions)
        lua_register(state, f.name, f.func);
    tavrin::lua::bind_once(state, tavrin::lua::kBindToGlobalKey, BindToGlobal);
}

void SetBindToGlobalRegistration(tavrin::lua::registration_t registration) {
    g_bind_to_global = registration;
}

void InstallHostExtensions() {
    AddScriptHostExtensionRegistrar(RegisterHostExtensionFunctions);
}

int HostArgc(lua_State* state) {
    lua_pushinteger(state, lua_gettop(state));
    return 1;
}

// Picks one value out of a list, with n itself at position 1, so value n lies at n + 1. A negative
// n counts from the end: for (-1, "a", "b") the count is 3, n becomes 2 and "b" at position 3 is
// returned.
int HostArgv(lua_State* state) {
    const int count = lua_gettop(state);  // n included
    lua_Integer n = lua_tointeger(state, 1);
    if (n < 0)
        n += count;
    // Zero and positions outside the list give nil. A non-numeric n reads as 0 and ends here too.
    if (n <= 0 || n >= count) {
        lua_pushnil(state);
        return 1;
    }
    lua_pushvalue(state, static_cast<int>(n) + 1);
    return 1;
}

// Drops n values from the front of the list, or -n from its end when n is negative. For (2, "a",
// "b", "c") only "c" is left, for (-1, "a", "b", "c") "a" and "b".
int HostReduce(lua_State* state) {
    if (lua_gettop(state) == 0)
        return luaL_error(state, "There is nothing in the arguments.");
    const lua_Integer n = lua_tointeger(state, 1);
    // With n removed, the count and the results below cover the list values alone.
    lua_remove(state, 1);
    const int count = lua_gettop(state);
    if (n < 0) {
        const lua_Integer keep = count + n;
        if (keep <= 0)
            return 0;
        // Lua takes results from the top of the stack, so the tail has to be cut off before the
        // front can be returned.
        lua_settop(state, static_cast<int>(keep));
        return static_cast<int>(keep);
    }
    if (n >= count)
        return 0;
    // Nothing has to move here: the wanted values are already the topmost ones.
    return count - static_cast<int>(n);
}

// Returns the first argument that is not nil; false counts as a value and is returned. All nil, or
// no argument, raises an error.
int HostNilCoalescing(lua_State* state) {
    const int count = lua_gettop(state);
    for (int i = 1; i <= count; ++i) {
        if (!lua_isnil(state, i)) {
            lua_pushvalue(state, i);
            return 1;
        }
    }
    return luaL_error(state, "There is no non-nil arguments.");
}

// A missing or non-numeric argument gives false in all three number tests, so a false from
// IsFinite does not mean infinite or NaN.
int HostIsFinite(lua_State* state) {
    double value = 0.0;
    const bool number = NumberArgument(state, &value);
    lua_pushboolean(state, number && std::isfinite(value));
    return 1;
}

int HostIsInfinite(lua_State* state) {
    double value = 0.0;
    const bool number = NumberArgument(state, &value);
    lua_pushboolean(state, number && std::isinf(value));
    return 1;
}

int HostIsNaN(lua_State* state) {
    double value = 0.0;
    const bool number = NumberArgument(state, &value);
    lua_pushboolean(state, number && std::isnan(value));
    return 1;
}
