#pragma once

// Presence, move, actor, voice and effect orders on the kit's step harness:
// fine steps of 1/1024 s (so the time of a node can be read to a few
// thousandths), the kit's trace read back as the start and end times of
// operations, and the act's two wait holders for the suborders.
//
// Times are compared relative to a reference node of the same test and
// within kSlack: a chain of n nodes may start up to one step late per link.

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "act_fixture.h"
#include "base/driver/advancer.h"
#include "battle/presentation/act/timing.h"
#include "battle/presentation/interface/actor.h"
#include "battle/presentation/interface/timeline.h"
#include "core/core.h"
#include "tools/battle_kit/recording/recorder.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace act_testing {

class ActOrdersFixture : public ActFixture {
protected:
    static constexpr double kTick = 1.0 / 1024.0;
    static constexpr double kSlack = 4.0 * kTick;

    // Steps of kTick until the clock reaches `seconds` from now.
    void Run(double seconds) {
        const double until = H().now() + seconds;
        while (H().now() < until)
            H().step(kTick);
    }
    // The time at which `watched` expired, stepping at most `limit`
    // seconds; -1 when it still lives then.
    double ExpiryOf(const std::weak_ptr<const void>& watched, double limit = 4.0) {
        const double until = H().now() + limit;
        while (!watched.expired()) {
            if (H().now() >= until)
                return -1.0;
            H().step(kTick);
        }
        return H().now();
    }

    // The start lines ("t=<s> op(...)") of `op`, in order.
    std::vector<std::string> Started(const std::string& op) {
        std::vector<std::string> out;
        for (const std::string& line : H().recorder().lines)
            if (line.rfind("t=", 0) == 0 && line.find(" " + op + "(") != std::string::npos &&
                line.find(" end ") == std::string::npos)
                out.push_back(line);
        return out;
    }
    // The built calls ("build op(...)") of `op`, in order.
    std::vector<std::string> Built(const std::string& op) {
        std::vector<std::string> out;
        for (const std::string& line : H().recorder().lines)
            if (line.rfind("build " + op + "(", 0) == 0)
                out.push_back(line.substr(6));
        return out;
    }
    // The time of a trace line.
    static double TimeOf(const std::string& line) { return std::strtod(line.c_str() + 2, nullptr); }
    // The start time of the `index`-th start line of `op`; -1 when absent.
    double StartOf(const std::string& op, std::size_t index = 0) {
        const std::vector<std::string> lines = Started(op);
        return index < lines.size() ? TimeOf(lines[index]) : -1.0;
    }
    // The time of the first "end op(" line; -1 when absent.
    double EndOf(const std::string& op) {
        for (const std::string& line : H().recorder().lines)
            if (line.rfind("t=", 0) == 0 && line.find(" end " + op + "(") != std::string::npos)
                return TimeOf(line);
        return -1.0;
    }
    // The index of the first trace line containing `text`; -1 when absent.
    long IndexOf(const std::string& text) {
        const auto& lines = H().recorder().lines;
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (lines[k].find(text) != std::string::npos)
                return static_cast<long>(k);
        return -1;
    }

    // A node in the main container that starts in the next step; the
    // reference the body chains after.
    push_ptr After(const std::string& label = "after") {
        return F().container()->push(Mark(label));
    }

    // Gives `unit` an actor at `cell` (made in the next step).
    void GiveActor(tavrin::Interface::unit_t unit, tavrin::Interface::grid_cell_t cell = {0, 0}) {
        auto init = std::make_shared<tavrin::Interface::unit_actor_init_t>(unit, 1000 + unit, 0,
                                                                           1.0, true, cell);
        F().container()->push(F().create_actor(init));
        H().step(kTick);
    }

    // The act's two wait holders on the main container.
    wait_holders_t Holders() {
        first_ = tavrin::Interface::timeline_t{{}, &F(), F().container()};
        second_ = tavrin::Interface::timeline_t{{}, &F(), F().container()};
        return {&first_, &second_};
    }

    // An act with start 0.25, impact 0.5, follow 1.25, result 1.5, finish
    // 1.75 and end 2.0.
    static timing_t ActTiming() {
        timing_t t;
        t.start = 0.25;
        t.impact = 0.5;
        t.follow = 1.25;
        t.result = 1.5;
        t.finish = 1.75;
        t.all_end = 2.0;
        return t;
    }

    tavrin::Interface::timeline_t first_;
    tavrin::Interface::timeline_t second_;
};

// Orders on a battle system's own facade, so that entries make their actor;
// `Step` runs the system's advancers by frames of 1/64 s.
class ActOrdersOnSystem : public ::testing::Test {
protected:
    void SetUp() override {
        rig_.fill_hooks();
        system_ = &rig_.make();
    }
    void Step(int count) {
        for (int k = 0; k < count; ++k) {
            tavrin::advancer::state_t state;
            state.frame_time = 1.0 / 64.0;
            state.step_time = state.frame_time;
            state.window_active = true;
            state.on_top = true;
            state.running = true;
            state.advancing = true;
            rig_.kit.recorder.now += state.step_time;
            system_->advancers().sort_if_changed();
            system_->advancers().broadcast(state);
        }
    }

    battle_kit::system_harness_t rig_;
    tavrin::battle::system_t* system_ = nullptr;
    tavrin::info::unitinf_t row_ = battle_kit::unit_row({.id = 100, .size = 1});
};

}  // namespace act_testing
