#pragma once

// The fixture of the game data's script API rows: a Lua state holding only
// those rows (and QuietNaN), a program folder with item, image and floor
// records, the three item lists, and a probe of the saved sections whose
// blob a call dropped (the sections the next save writes anew).

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "gamedata/item_generation_test_util.h"
#include "gamedata/items/item_script.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/item_rules.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/tables/tables.h"
#include "platform/codepage.h"
#include "script/gamedata_api/data_functions.h"
#include "tlib/info_tables.h"

namespace data_api_test {

using namespace item_generation_test;
using data::item_list_t;

enum : std::int32_t {
    hero = 10,
    potion = 0x02000001,  // kind 10, stack cap 99
    stone = 0x02000002,   // kind 6, storable (byte 74 bit 2), initial stack 4
    sword = 0x03000001,   // kind 7, two append slots, storable, icon 0x1b
    mail = 0x04000001,    // kind 8, one slot
    ring = 0x05000001,    // kind 9, one slot, icon 0x0a
    no_record = 0x02000077,
    floor_serial = 1001,
};

class DataApiTest : public ItemGenerationTest {
protected:
    void SetUp() override {
        ItemGenerationTest::SetUp();
        platform::set_ansi_code_page(1252);
        write_units({{hero, 0, 0, 0, 0, 0.0f, 0, 0, {}, 1, 0, 0x1},
                     {potion, 10},
                     {stone, 6, 0, 0, 0, 0.0f, 0, 0, {}, 4, 0x04},
                     {sword, 7, 0x08, 0, 0, 0.0f, 0x1, 0, {}, 1, 0x04},
                     {mail, 8, 0x01},
                     {ring, 9}});
        gamedata_test::write_table(
            tree_, "btImage",
            std::vector<tavrin::imageinf_t>{image(sword, 0x1b), image(ring, 0x0a)});
        gamedata_test::write_table(tree_, "btFloorOrbelle",
                                   std::vector<info::floorinf_t>{floor(10, 0x25000002, 3, 3)});
        write_passives({});
        write_drops({});
        info::invalidate_tables();
        data::DAT_SetItemLimit(-1);
        data::DAT_SetStorageLimit(-1);
        state_ = luaL_newstate();
        luaL_openlibs(state_);
        data::register_data_script_functions(state_);
        EXPECT_EQ(run("QuietNaN = 0/0"), "");
        freshen();
    }
    void TearDown() override {
        lua_close(state_);
        ItemGenerationTest::TearDown();
        platform::set_ansi_code_page(1252);
    }

    static tavrin::imageinf_t image(std::int32_t id, std::int32_t icon) {
        tavrin::imageinf_t r{};
        r.set_i32_at(0, id);
        r.set_i32_at(4, icon);
        return r;
    }

    // Runs `chunk`; "" when it succeeded, else the error text.
    std::string run(const std::string& chunk) {
        std::string error;
        if (luaL_loadstring(state_, chunk.c_str()) != 0 || lua_pcall(state_, 0, 0, 0) != 0) {
            const char* text = lua_tostring(state_, -1);
            error = text != nullptr ? text : "(not a text)";
        }
        lua_settop(state_, 0);
        return error;
    }
    // The values of `expression` through tostring, joined by ","; "error: "
    // and the error text when it fails.
    std::string eval(const std::string& expression) {
        lua_settop(state_, 0);
        if (luaL_loadstring(state_, ("return " + expression).c_str()) != 0 ||
            lua_pcall(state_, 0, LUA_MULTRET, 0) != 0) {
            const char* text = lua_tostring(state_, -1);
            std::string error = "error: " + std::string(text != nullptr ? text : "?");
            lua_settop(state_, 0);
            return error;
        }
        std::string out;
        const int count = lua_gettop(state_);
        for (int i = 1; i <= count; ++i) {
            lua_getglobal(state_, "tostring");
            lua_pushvalue(state_, i);
            lua_call(state_, 1, 1);
            out += (i > 1 ? "," : "") + std::string(lua_tostring(state_, -1));
            lua_pop(state_, 1);
        }
        lua_settop(state_, 0);
        return out;
    }

    // Every probed section written, so that none is stale.
    static void freshen() {
        data::saved_state_t& s = data::saved_state();
        (void)s.ivalue.blob();
        (void)s.fvalue.blob();
        (void)s.svalue.blob();
        (void)data::item_bag().blob();
        (void)data::item_storage().blob();
        (void)data::item_delivery().blob();
    }
    // The save keys of the probed sections whose blob was dropped, in a
    // fixed order, separated by spaces.
    static std::string stale() {
        data::saved_state_t& s = data::saved_state();
        const std::pair<const char*, bool> sections[] = {
            {"ivalue", s.ivalue.parts().blob_valid == 0},
            {"fvalue", s.fvalue.parts().blob_valid == 0},
            {"svalue", s.svalue.parts().blob_valid == 0},
            {"items", data::item_bag().parts().blob_valid == 0},
            {"strage", data::item_storage().parts().blob_valid == 0},
            {"delivery", data::item_delivery().parts().blob_valid == 0},
        };
        std::string out;
        for (const auto& [key, dropped] : sections) {
            if (dropped) {
                out += out.empty() ? key : " " + std::string(key);
            }
        }
        return out;
    }

    // An identified entry with an owner, a stack or level and extra flags.
    static item_t entry(std::int32_t id, std::int32_t owner = 0, std::int32_t count = 1,
                        std::uint32_t flags = 0) {
        item_t e = make(id);
        e.flags |= data::item_identified | flags;
        if (e.is_unique()) {
            e.owner = owner;
        } else {
            e.stack = count;
        }
        return e;
    }
    static item_list_t& bag() { return data::item_bag().get_mutable(); }
    static item_list_t& storage() { return data::item_storage().get_mutable(); }
    static const std::vector<item_t>& bag_entries() { return data::item_bag().get().entries; }

    lua_State* state_ = nullptr;
};

}  // namespace data_api_test
