#pragma once

// Layer binding tests: the layer fixture (device, program folder, scenario
// state, recording neighbours) with a Lua state holding the script API, and
// dumps of the layer list.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <lua.hpp>

#include "script/api/script_api.h"
#include "script/layer_fixture.h"

namespace api_testing {

class ApiLayersTest : public layer_testing::LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        state_ = luaL_newstate();
        luaL_openlibs(state_);
        tolua_script_api_open(state_);
    }
    void TearDown() override {
        lua_close(state_);
        LayerTest::TearDown();
    }

    // Runs `chunk`, expecting success.
    void Run(const std::string& chunk) {
        if (luaL_loadstring(state_, chunk.c_str()) != 0 || lua_pcall(state_, 0, 0, 0) != 0) {
            ADD_FAILURE() << chunk << ": " << lua_tostring(state_, -1);
        }
        lua_settop(state_, 0);
    }
    // Runs `chunk` ("return ..."), giving its one result as a number.
    double Number(const std::string& chunk) {
        double value = -12345.0;
        if (luaL_loadstring(state_, chunk.c_str()) == 0 && lua_pcall(state_, 0, 1, 0) == 0) {
            value = lua_tonumber(state_, -1);
        } else {
            ADD_FAILURE() << chunk << ": " << lua_tostring(state_, -1);
        }
        lua_settop(state_, 0);
        return value;
    }

    // One line per entry in list order: name, kind, priority, then for a
    // layer its colour and size in pixels, for a sprite "sprite".
    static std::string Dump() {
        std::string out;
        for (const LayerEntry& e : ScenarioLayers().entries) {
            char line[160];
            if (e.layer) {
                std::snprintf(line, sizeof line, "%s k%d p%d %08X %gx%g%s\n",
                              file_testing::Utf8(e.name).c_str(), e.kind, e.priority,
                              e.layer->color, e.layer->size[0], e.layer->size[1],
                              e.thumbnail ? "" : " nothumb");
            } else {
                std::snprintf(line, sizeof line, "%s k%d p%d sprite\n",
                              file_testing::Utf8(e.name).c_str(), e.kind, e.priority);
            }
            out += line;
        }
        return out;
    }
    static std::string Current() { return file_testing::Utf8(ScenarioLayers().current_layer_name); }

    lua_State* state_ = nullptr;
};

}  // namespace api_testing
