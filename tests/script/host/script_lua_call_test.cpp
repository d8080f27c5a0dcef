/*
 * Exercises the C++ layer over the Lua C API: calls, stack indices, one-time registration and
 * shared objects handed to scripts. A call_t notes the stack top when it is built; the test then
 * pushes a function with its arguments, runs it, and reads the results above result.base before
 * cutting the stack back to that base. Objects travel as userdata blocks holding a shared_ptr, so
 * their lifetime follows Lua's garbage collection. Some tests borrow the engine's state, the rest
 * open a bare one and close it themselves.
 */
#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>

#include "script/host/lua_call.h"
#include "script/host/lua_userdata.h"
#include "script/host/script_engine.h"
#include "script/script_fixture.h"

namespace script_lua_call_test {

namespace {

using tavrin::lua::call_result_t;
using tavrin::lua::call_t;

class LuaCall : public script_testing::ScriptTest {
protected:
    // The state comes from the engine, so tests using it cut the stack back but never close it.
    lua_State* State() {
        InitScriptEngine();
        return GetScriptEngine()->state;
    }
    // Returns void because ASSERT_EQ needs that; a failed chunk therefore ends only this helper,
    // and the test goes on.
    static void Run(lua_State* state, const char* chunk) {
        ASSERT_EQ(luaL_dostring(state, chunk), 0) << lua_tostring(state, -1);
    }
};

TEST_F(LuaCall, CallKeepsAllResultsAboveItsBase) {
    lua_State* state = State();
    Run(state, "function pair(a, b) return a + b, a * b, 'done' end");
    // A value already in slot 1 makes the base 1, which shows that results are placed relative to
    // it.
    lua_pushstring(state, "below");
    call_t call(state);
    EXPECT_EQ(call.base(), 1);
    lua_getglobal(state, "pair");
    lua_pushnumber(state, 3);
    lua_pushnumber(state, 4);
    // No argument count is passed: what lies above the base is the function and its arguments.
    // pair(3, 4) leaves 7, 12 and 'done' in slots 2 to 4.
    const call_result_t result = call.call();
    EXPECT_EQ(result.success, 1);
    EXPECT_EQ(result.base, 1);
    ASSERT_EQ(result.count, 3);
    EXPECT_EQ(lua_tonumber(state, 2), 7);
    EXPECT_EQ(lua_tonumber(state, 3), 12);
    EXPECT_STREQ(lua_tostring(state, 4), "done");
    // Once used, the call_t gives up its base, so cleanup has to use the one in the result.
    EXPECT_EQ(call.base(), -1);
    lua_settop(state, result.base);
    EXPECT_STREQ(lua_tostring(state, 1), "below");
}

TEST_F(LuaCall, FailureGivesTheErrorReportAsItsOneResult) {
    lua_State* state = State();
    // Level 0 stops Lua from putting a position in front of the message, so the report can be
    // matched from its first character.
    Run(state, "function boom() error('bad/thing', 0) end");
    call_t call(state);
    lua_getglobal(state, "boom");
    const call_result_t result = call.call();
    EXPECT_EQ(result.success, 0);
    ASSERT_EQ(result.count, 1);
    // Copied into a std::string because Lua may free its own text once the value is popped below.
    const std::string report = lua_tostring(state, -1);
    // Only the start is compared; the frames that follow are left open.
    EXPECT_EQ(report.rfind("bad\\thing\r\n-- Lua call stack\r\n", 0), 0u) << report;
    lua_settop(state, result.base);
    EXPECT_EQ(lua_gettop(state), 0);
}

TEST_F(LuaCall, MissingFunctionFailsUnlessToleratedAsPresentOrNot) {
    lua_State* state = State();
    {
        call_t call(state);
        lua_getglobal(state, "no_such_function");
        // With true, the nil in the function's place counts as success without results, and it is
        // taken off the stack as well.
        const call_result_t result = call.call_if_present(true);
        EXPECT_EQ(result.success, 1);
        EXPECT_EQ(result.count, 0);
        EXPECT_EQ(lua_gettop(state), 0);
    }
    {
        call_t call(state);
        lua_getglobal(state, "no_such_function");
        // With false, the same nil is a failure, and its report is a result that the caller has to
        // pop.
        const call_result_t result = call.call_if_present(false);
        EXPECT_EQ(result.success, 0);
        EXPECT_EQ(result.count, 1);
        lua_settop(state, result.base);
    }
    {
        call_t call(state);  // nothing pushed at all
        const call_result_t result = call.call();
        EXPECT_EQ(result.success, 0);
        lua_settop(state, result.base);
    }
    EXPECT_EQ(lua_gettop(state), 0);
}

TEST_F(LuaCall, UnusedCallLeavesTheStackAtItsBase) {
    lua_State* state = State();
    lua_pushinteger(state, 1);
    {
        // Never called, so its destructor drops the function and argument at the end of the block;
        // only the integer below remains.
        call_t call(state);
        lua_getglobal(state, "print");
        lua_pushinteger(state, 2);
    }
    EXPECT_EQ(lua_gettop(state), 1);
    lua_settop(state, 0);
}

TEST_F(LuaCall, CallWorksWithoutAnEngine) {
    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    {
        // The inner block destroys call_t before lua_close, since its destructor may still work on
        // the state.
        call_t call(state);
        lua_getglobal(state, "tostring");
        lua_pushinteger(state, 12);
        const call_result_t result = call.call();
        EXPECT_EQ(result.success, 1);
        ASSERT_EQ(result.count, 1);
        EXPECT_STREQ(lua_tostring(state, -1), "12");
    }
    lua_close(state);
}

TEST(LuaStackIndex, RelativeIndicesBecomeAbsolute) {
    lua_State* state = luaL_newstate();
    lua_pushinteger(state, 1);
    lua_pushinteger(state, 2);
    lua_pushinteger(state, 3);
    EXPECT_EQ(tavrin::lua::stack_index_t(state, -1).index, 3);
    EXPECT_EQ(tavrin::lua::stack_index_t(state, -3).index, 1);
    EXPECT_EQ(tavrin::lua::stack_index_t(state, 2).index, 2);
    // Pseudo-indices are negative too but not relative to the top, so they have to pass through
    // unchanged.
    EXPECT_EQ(tavrin::lua::stack_index_t(state, LUA_GLOBALSINDEX).index, LUA_GLOBALSINDEX);
    // With three values, -2 is slot 2; restore() makes that the new top and drops the third value.
    tavrin::lua::stack_index_t(state, -2).restore();
    EXPECT_EQ(lua_gettop(state), 2);
    lua_close(state);
}

// Kept at namespace scope because the counting lambda captures nothing.
int g_registrations = 0;

TEST(LuaBindOnce, RegistersOncePerState) {
    g_registrations = 0;
    const auto count = [](lua_State*) { ++g_registrations; };
    lua_State* state = luaL_newstate();
    tavrin::lua::bind_once(state, tavrin::lua::kBindToGlobalKey, count);
    // The first call left its marker in the global of that name, so this one registers nothing.
    tavrin::lua::bind_once(state, tavrin::lua::kBindToGlobalKey, count);
    EXPECT_EQ(g_registrations, 1);
    EXPECT_EQ(lua_gettop(state), 0);
    // A script that overwrites the marker gets the functions registered again.
    lua_pushboolean(state, 1);
    lua_setglobal(state, tavrin::lua::kBindToGlobalKey);
    tavrin::lua::bind_once(state, tavrin::lua::kBindToGlobalKey, count);
    EXPECT_EQ(g_registrations, 2);
    lua_close(state);

    state = luaL_newstate();  // a new state registers again
    tavrin::lua::bind_once(state, tavrin::lua::kBindToGlobalKey, count);
    EXPECT_EQ(g_registrations, 3);
    lua_close(state);
    // A null state is ignored: the callback does not run.
    tavrin::lua::bind_once(nullptr, tavrin::lua::kBindToGlobalKey, count);
    EXPECT_EQ(g_registrations, 3);
}

// An object handed to Lua with one method, "name".
class Named : public tavrin::lua::full_userdata_t {
public:
    explicit Named(std::string name) : name_(std::move(name)) {}

    void fill_method_table(lua_State* state, int index, int metatable, int top) override {
        ++fills;
        EXPECT_EQ(index, metatable + 1);
        // Has to come before the push below, which would change lua_gettop and break the sum.
        EXPECT_EQ(top, lua_gettop(state) + 3);
        lua_pushcfunction(state, [](lua_State* s) {
            // The block stores a pointer to the base type, so it is read as that and only then
            // cast down. After release the stored pointer is null, the cast yields null, and the
            // method answers "released" instead of touching a dead object.
            auto* holder = static_cast<std::shared_ptr<full_userdata_t>*>(lua_touserdata(s, 1));
            const auto* self = holder ? dynamic_cast<const Named*>(holder->get()) : nullptr;
            lua_pushstring(s, self ? self->name_.c_str() : "released");
            return 1;
        });
        // Pops the function again, leaving the stack as it was on entry.
        lua_setfield(state, index, "name");
    }

    static int fills;

private:
    std::string name_;
};

int Named::fills = 0;

TEST(LuaUserdata, ObjectsOfOneTypeShareTheirMetatableAndLiveWhileHeld) {
    Named::fills = 0;
    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    auto first = std::make_shared<Named>("first");
    auto second = std::make_shared<Named>("second");
    first->push(state);
    lua_setglobal(state, "a");
    second->push(state);
    lua_setglobal(state, "b");
    // The second push found the metatable made by the first, so the method table was filled once
    // for both objects.
    EXPECT_EQ(Named::fills, 1);
    EXPECT_EQ(lua_gettop(state), 0);
    ASSERT_EQ(luaL_dostring(state,
                            "return a:name() .. ' ' .. b:name() .. ' ' .. "
                            "tostring(getmetatable(a) == getmetatable(b))"),
              0);
    EXPECT_STREQ(lua_tostring(state, -1), "first second true");
    lua_settop(state, 0);

    // Lua keeps the object alive; collecting the userdata releases it.
    std::weak_ptr<Named> watch = first;
    // From here the userdata holds the last reference to the object.
    first.reset();
    EXPECT_FALSE(watch.expired());
    ASSERT_EQ(luaL_dostring(state, "a = nil collectgarbage() collectgarbage()"), 0);
    EXPECT_TRUE(watch.expired());

    // A script calling the release function itself does no harm.
    ASSERT_EQ(luaL_dostring(state,
                            "local gc = getmetatable(b).__gc gc(b) gc(b) gc({}) "
                            "return b:name()"),
              0);
    EXPECT_STREQ(lua_tostring(state, -1), "released");
    lua_close(state);
    // The early release and the finalizer run by lua_close together gave up one reference, not
    // two; a double release would spoil this count.
    EXPECT_EQ(second.use_count(), 1);
}

TEST(LuaUserdata, ObjectNotOwnedBySharedPointerCannotBePushed) {
    lua_State* state = luaL_newstate();
    Named loose("loose");
    // The object lives on the C++ stack, with no shared_ptr for Lua to share; the push throws and
    // leaves nothing behind.
    EXPECT_THROW(loose.push(state), std::bad_weak_ptr);
    EXPECT_EQ(lua_gettop(state), 0);
    lua_close(state);
}

}  // namespace

}  // namespace script_lua_call_test
