#pragma once

// The trace of a battle's presentation as the kit records it: one line per
// operation built ("build op(args)") and one per node that starts running
// ("t=<s> op(args)"), with the kit's clock (the sum of the harness's step
// times, never the wall clock). Two runs of one script give identical lines.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/screen_kit/trace_text.h"

namespace battle_kit {

class recorder_t {
public:
    void built(const std::string& call) { lines.push_back("build " + call); }
    void ran(const std::string& call);
    void note(const std::string& line) { lines.push_back(line); }

    // The lines since `from`, joined with line feeds.
    std::string text(std::size_t from = 0) const;

    std::vector<std::string> lines;
    // Seconds: the sum of the running steps' times so far.
    double now = 0.0;
    // The units whose actors answer is_actor_flagged with true.
    std::vector<std::int32_t> flagged_units;
    // Animation lengths by name (the fixture motion table of every actor):
    // what motion_time answers for a unit that has an actor.
    std::map<std::string, double> animation_seconds = {
        {"STAND", 1.0},  {"READY", 0.5}, {"DAMAGE", 0.25}, {"DEAD", 0.75},
        {"CHARGE", 1.5}, {"CAST", 1.25}, {"RUN", 0.5},
    };
    // What the HUD's dark_state answers: {active, light, ambient ARGB};
    // inactive unless a test sets it.
    struct dark_state_t {
        bool active = false;
        std::int32_t light = 0;
        std::uint32_t ambient = 0;
    } dark_state;
    // Timing points by animation name (the fixture table of every actor):
    // what motion_points answers for a unit that has an actor; zeros for
    // a name not listed.
    std::map<std::string, std::array<double, 5>> motion_points = {
        {"ATTACK0", {0.25, 0.5, 0.75, 1.0, 1.25}},
        {"CAST", {0.0, 0.5, 0.5, 1.25, 1.25}},
    };
    // The world point of every stand-in puppet's attachment points (what
    // a locater writes).
    std::array<float, 3> attachment_point = {0.0f, 5.0f, 0.0f};
    // The moments of table effects by effect id: what effect_timing answers
    // (zeros for an id not listed, as for a missing row).
    std::map<std::int32_t, std::array<double, 4>> effect_moments;
    // The completion handles play_motion was handed, in call order (a
    // motion that lasts while its handle lives).
    std::vector<std::weak_ptr<const void>> motion_completions;
    // The handles show_actor and hide_actor were handed, in call order (a
    // fade applies while its handle lives).
    std::vector<std::weak_ptr<const void>> fade_completions;
    // The pause tokens of the companion pauses, in call order (a
    // connection stays paused while its token lives).
    std::vector<std::weak_ptr<const void>> pause_tokens;
    // The live companion find_companion answers: {race, unit, accompanied
    // unit}; all 0 (none alive) by default.
    struct companion_fixture_t {
        std::int32_t race = 0;
        std::int32_t unit = 0;
        std::int32_t accompanied = 0;
    };
    companion_fixture_t companion;
};

// A number as every screen trace writes it (tools/screen_kit/trace_text.h).
using screen_kit::number_text;

}  // namespace battle_kit
