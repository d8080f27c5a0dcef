/*
 * Runs one Lua script against a battle on the test kit and returns a text report.
 * run_scripted_battle builds a run_t, ties the kit's hooks and the headless screen to it, and
 * replaces the script's print and _BTL_Run with closures holding a raw pointer to that run.
 * Printed lines and hand-backs go into the run's one stream in the order they happen, with the
 * status line last. The Lua state must be closed before the run is destroyed.
 */
#include "battle/kit/scripted_battle.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <lua.hpp>

#include "battle/api/battle_script.h"
#include "battle/kit/headless_screen.h"
#include "battle/kit/system_harness.h"
#include "battle/party/battle_body.h"
#include "battle/party/life_cycle.h"
#include "battle/system.h"
#include "battle/unit/unit.h"
#include "core/core.h"
#include "core/process_body.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/saved_state.h"

namespace battle_kit {

namespace {

namespace battle = tavrin::battle;

constexpr double frame_seconds = 1.0 / 60.0;
// 600 frames of 1/60 s are ten seconds of battle time; the cap keeps a battle that never hands
// back from looping for ever.
constexpr int frame_limit = 600;

// The floor variables the script starts with: 6 the entry word (floor
// number 1 of a normal floor), 7 the floor, 8 to 11 the seed words.
constexpr std::int32_t fixed_entry_word = 0x00000001;
constexpr std::int32_t fixed_floor = 3001;
constexpr std::array<std::int32_t, 4> fixed_words = {1, 2, 3, 4};
// The party: the one entered player, the smallest entered id the placement
// takes while integer variable 0 names nobody.
constexpr std::int32_t party_player = 10;

// Has to stay at one address, since env's lambda captures this and the Lua closures point here.
// env is declared after rig and holder because its initializer uses both.
struct run_t {
    system_harness_t rig;
    tavrin::process::stepping::process_t holder{"Battle"};
    battle::battle_env_t env{holder, rig.game, rig.root, [this](bool init_flag, bool mp_raised) {
                                 return battle::make_system(rig.setup(), init_flag, mp_raised);
                             }};
    std::vector<std::string> events;
    std::ostringstream out;
    int hand_backs = 0;

    // Releases the body while env and the event list still exist; member destruction alone would
    // take those away before holder.
    ~run_t() { holder.release_body(); }

    void report_battle(battle::system_t& system, int frames) {
        out << "hand-back " << ++hand_backs << ": "
            << (frames < 0 ? std::string("not within ") + std::to_string(frame_limit) + " frames"
                           : "after " + std::to_string(frames) + " frames")
            << "\n";
        for (const std::string& event : events) {
            out << "  screen: " << event << "\n";
        }
        events.clear();
        if (system.floor != nullptr && system.floor->implementation() != nullptr) {
            for (const std::string& line : system.floor->implementation()->dump_grid_lines()) {
                out << "  grid: " << line << "\n";
            }
        }
        for (const auto& [serial, unit] : system.units) {
            if (unit == nullptr) {
                continue;
            }
            const auto area = unit->area();
            // The stream keeps std::hex until told otherwise: left on, the tenth hand-back would
            // be numbered a.
            out << "  unit 0x" << std::hex << serial << std::dec << " record " << unit->record->id()
                << " at " << area.x0 << "," << area.y0 << " dir " << unit->dir << " side 0x"
                << std::hex << unit->side.word() << std::dec << "\n";
        }
    }
};

run_t& run_of(lua_State* state) {
    return *static_cast<run_t*>(lua_touserdata(state, lua_upvalueindex(1)));
}

int print_line(lua_State* state) {
    run_t& run = run_of(state);
    const int count = lua_gettop(state);
    std::string line;
    for (int i = 1; i <= count; ++i) {
        // Uses the script's global tostring, so print(1, nil) gives 1, a tab and nil.
        lua_getglobal(state, "tostring");
        lua_pushvalue(state, i);
        lua_call(state, 1, 1);
        const char* text = lua_tostring(state, -1);
        line += (i > 1 ? "\t" : "") + std::string(text != nullptr ? text : "");
        lua_pop(state, 1);
    }
    run.out << line << "\n";
    return 0;
}

// The battle's _BTL_Run, then the battle's frames up to its hand-back.
int run_to_hand_back(lua_State* state) {
    run_t& run = run_of(state);
    lua_pushvalue(state, lua_upvalueindex(2));
    lua_call(state, 0, 1);
    const bool started = lua_toboolean(state, -1) != 0;
    battle::system_t* system = battle::system_of(run.holder);
    if (started && system != nullptr) {
        // Counted after the start call, so what was recorded during that call stays out of the
        // trace.
        const std::size_t from = run.rig.kit.recorder.lines.size();
        int frames = -1;
        for (int n = 1; n <= frame_limit; ++n) {
            auto& core = static_cast<tavrin::core::core_t&>(*system);
            core.step(run.holder.body, false, frame_seconds);
            // A false from draw is the hand-back. Frames count from 1, and -1 is left only when
            // the whole limit passes.
            if (!core.draw(run.holder.body)) {
                frames = n;
                break;
            }
        }
        run.report_battle(*system, frames);
        const std::string trace = run.rig.kit.recorder.text(from);
        std::istringstream lines(trace);
        for (std::string line; std::getline(lines, line);) {
            run.out << "  facade: " << line << "\n";
        }
    }
    // The start call's result is still on top of the stack, so the script receives it even when no
    // frame ran.
    return 1;
}

}  // namespace

std::string run_scripted_battle(const std::string& chunk_name, const std::string& script) {
    tavrin::data::reset_latest_result();
    auto run = std::make_unique<run_t>();
    run->rig.game.set_seed_variables(fixed_entry_word, fixed_floor, fixed_words);
    run->rig.game.entered_ids = {party_player};
    run->rig.fill_hooks();
    headless_screen_hooks(run->rig.root, run->env, &run->events);

    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    run->rig.game.lua = state;
    battle::register_battle_script_functions(state, run->env);
    lua_pushnumber(state, std::numeric_limits<double>::quiet_NaN());
    lua_setglobal(state, "QuietNaN");
    lua_pushlightuserdata(state, run.get());
    lua_pushcclosure(state, print_line, 1);
    lua_setglobal(state, "print");
    lua_pushlightuserdata(state, run.get());
    // Must follow the registration above and precede the overwrite below: the registered function
    // becomes upvalue 2, which the replacement calls.
    lua_getglobal(state, "_BTL_Run");
    lua_pushcclosure(state, run_to_hand_back, 2);
    lua_setglobal(state, "_BTL_Run");

    // A failed load and a failed call both leave the error on top of the stack. The @ marks the
    // chunk name as a file name, so messages start like setup.lua:3:.
    const int status =
        luaL_loadbuffer(state, script.data(), script.size(), ("@" + chunk_name).c_str()) != 0
            ? 1
            : lua_pcall(state, 0, 0, 0);
    if (status != 0) {
        const char* message = lua_tostring(state, -1);
        run->out << "script: error " << (message != nullptr ? message : "") << "\n";
    } else {
        run->out << "script: ok\n";
    }
    std::string report = run->out.str();
    // The order matters from here: the body goes while the Lua state is still open, then the
    // state, then the run its closures point to.
    run->rig.game.lua = nullptr;
    run->holder.release_body();
    lua_close(state);
    run.reset();
    tavrin::data::reset_latest_result();
    return report;
}

}  // namespace battle_kit
