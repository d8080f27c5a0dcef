// BTL_RestoreData: the battle kept by a loaded game made again, or refused
// with no battle left behind.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "battle/api/battle_script.h"
#include "battle/kit/battle_env_rig.h"
#include "battle/state/system.h"
#include "save_fixture.h"

namespace {

using save_testing::write_object;
using tavrin::tdl::writer_t;

// The tests drive the restore from Lua: a document is placed in the rig's game, a chunk calls
// BTL_RestoreData, and the answer is checked together with current() and the kept document. The
// constructor registers the battle functions on a fresh Lua state, and call() runs one chunk and
// leaves the stack empty for the next.
class RestoreScript : public testing::Test, protected battle_kit::battle_env_rig_t {
protected:
    RestoreScript() : state_(luaL_newstate()) {
        luaL_openlibs(state_);
        tavrin::battle::register_battle_script_functions(state_, env_);
        rig_.fill_hooks();
    }
    ~RestoreScript() override {
        // The base class's members outlive this destructor body, so the battle is released by hand
        // while the Lua state is still open.
        holder_.release_body();
        lua_close(state_);
    }

    // The boolean that `call` answers, as text; "error" when it raises.
    std::string call(const char* chunk) {
        // A chunk that does not compile is never run. Either failure leaves a message on the
        // stack, which the reset clears.
        if (luaL_loadstring(state_, chunk) != 0 || lua_pcall(state_, 0, 1, 0) != 0) {
            lua_settop(state_, 0);
            return "error";
        }
        // Lua's truth rules apply: nil reads as "false", and so does a chunk that returns nothing,
        // because one result is always asked for.
        const std::string out = lua_toboolean(state_, -1) != 0 ? "true" : "false";
        lua_settop(state_, 0);
        return out;
    }

    lua_State* state_;
};

TEST_F(RestoreScript, NothingKeptRestoresNothing) {
    EXPECT_EQ(call("return BTL_RestoreData()"), "false");
    EXPECT_EQ(current(), nullptr);
}

TEST_F(RestoreScript, ADocumentWhoseRootIsNoObjectLeavesNoBattle) {
    // The document is well formed, but its root is an array. The refusal still empties the kept
    // copy, so the second attempt needs new bytes.
    writer_t array = writer_t::open_array();
    array.put_int(1);
    rig_.game.battle_document = array.finish();
    EXPECT_EQ(call("return BTL_RestoreData()"), "false");
    EXPECT_EQ(current(), nullptr);
    EXPECT_TRUE(rig_.game.battle_document.empty());
    rig_.game.battle_document = {0xFF, 0x13};
    EXPECT_EQ(call("return BTL_RestoreData()"), "false");
    EXPECT_EQ(current(), nullptr);
}

TEST_F(RestoreScript, AKeptBattleComesBackAndTheKeptCopyIsEmptied) {
    rig_.game.battle_document = write_object([](writer_t& w) {
        w.put_string("turn");
        {
            // The inner scope ends the array before the next key is written.
            auto turn = w.begin_array();
            w.put_uint(5);
            w.put_uint(4);
        }
        w.put_string("units");
        // The list and the record stay open to the end of the lambda and close in reverse order,
        // the record first.
        auto list = w.begin_array();
        auto record = w.begin_object();
        w.put_string("unit");
        w.put_int(0x20000009);
        w.put_string("race");
        w.put_int(10);
        w.put_string("type");
        w.put_uint(1);
    });
    EXPECT_EQ(call("return BTL_RestoreData()"), "true");
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->state().turn_pc, 5u);
    EXPECT_EQ(current()->state().turn_en, 4u);
    EXPECT_TRUE(rig_.game.battle_document.empty());
    EXPECT_EQ(call("return BTL_HasRestore()"), "false");
}

}  // namespace
