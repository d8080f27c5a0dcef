#include "script/host/lua_userdata.h"

#include <lua.hpp>

#include <new>
#include <typeinfo>

namespace tavrin::lua {

namespace {

using holder_t = std::shared_ptr<full_userdata_t>;

// "__gc": releases the shared pointer held by the userdata. The metatable is
// the closure's upvalue, so a script that calls the function itself with
// other values, or twice, releases nothing that is not this type's.
int ReleaseUserdata(lua_State* state) {
    bool ours = false;
    if (lua_type(state, 1) == LUA_TUSERDATA && lua_getmetatable(state, 1)) {
        ours = lua_rawequal(state, -1, lua_upvalueindex(1)) != 0;
        lua_pop(state, 1);
    }
    if (ours) {
        auto* holder = static_cast<holder_t*>(lua_touserdata(state, 1));
        if (holder)
            holder->reset();  // an empty pointer needs no destructor
    }
    lua_settop(state, 0);
    return 0;
}

}  // namespace

void full_userdata_t::push(lua_State* state) {
    holder_t self = shared_from_this();
    void* block = lua_newuserdata(state, sizeof(holder_t));
    if (!block) {
        lua_pop(state, 1);
        lua_pushnil(state);
        return;
    }
    new (block) holder_t(std::move(self));
    if (luaL_newmetatable(state, typeid(*this).name())) {
        const int metatable = lua_gettop(state);
        lua_pushvalue(state, metatable);
        lua_setfield(state, metatable, "__index");
        lua_pushvalue(state, metatable);
        lua_pushcclosure(state, ReleaseUserdata, 1);
        lua_setfield(state, metatable, "__gc");
        lua_getfield(state, metatable, "__index");  // the extra value
        const int index = lua_gettop(state);
        fill_method_table(state, index, metatable, lua_gettop(state) + 3);
        lua_settop(state, index - 1);
    }
    lua_setmetatable(state, -2);
}

}  // namespace tavrin::lua
