// The frame step of a core and its sub-steps.

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "core/core.h"
#include "core/script_calls.h"
#include "device/input/input_devices.h"

namespace tavrin::core {
namespace {

// Points the clock at the frame step's state until the step ends, also when
// a node's exception ends it.
class current_state_t : private tavrin::noncopyable {
public:
    current_state_t(state_maker_t& clock, inputter::state_t& state) : clock_(clock) {
        clock_.current = &state;
    }
    ~current_state_t() { clock_.current = nullptr; }

private:
    state_maker_t& clock_;
};

std::int32_t MinimumSubSteps(bool immediate) {
    std::int32_t& minimum = globals().min_sub_steps;
    if (minimum == 0)
        minimum = immediate ? 1 : 2;
    return minimum;
}

}  // namespace

std::int32_t sub_step_count(double frame_time, std::int32_t minimum) {
    const double n = std::ceil(frame_time / (1.0 / 59.0));
    // A NaN time (a NaN speed factor) gives the minimum.
    if (!(n >= minimum))
        return minimum;
    if (n >= kMaxSubSteps)
        return kMaxSubSteps;
    return static_cast<std::int32_t>(n);
}

void core_t::step(CProcess* body, bool frozen, double seconds) {
    // 1. Release point.
    body_ = body;
    if (release_pending_) {
        release_kept_alive();
    } else {
        release_pending_ = true;
    }

    // 2. Timed holds count the frame's own seconds, before the clock drops or
    // scales them.
    for (std::size_t i = 0; i < timed_holds.size();) {
        if (std::isnan(timed_holds[i].remaining)) {
            std::shared_ptr<void> held = std::move(timed_holds[i].held);
            timed_holds.erase(timed_holds.begin() + static_cast<std::ptrdiff_t>(i));
            held.reset();
            continue;
        }
        timed_holds[i].remaining -= seconds;
        if (timed_holds[i].remaining <= 0.0)
            timed_holds[i].remaining = std::nan("");
        ++i;
    }

    // 3. The step state.
    inputter::state_t state;
    clock_->frame_time(state, body, frozen, *this, seconds, &input_.inputters, &input_.info);
    // 8. is the end of this scope: the clock forgets the state, and the
    // state's served-node reference goes with it.
    const current_state_t current(*clock_, state);
    boosting_ = state.boosting;

    // 4, 5.
    if (script_calls_ && state.advancing)
        script_pre_step(state);
    if (!clock_->freezer.expired()) {
        state.input_enabled = false;
        state.advancing = false;
        state.frozen = false;
        state.running = false;
    }

    std::int32_t sub_steps = 0;
    auto run = [&] {
        ++sub_steps;
        return sub_step(state);
    };
    // Sub-steps while `again` is set, each after a poll of its own; false
    // when a script call took over.
    auto run_again = [&] {
        while (again) {
            if (sub_steps >= kMaxSubSteps) {
                if (!cap_logged_) {
                    cap_logged_ = true;
                    LogPrintfW(
                        u"error: core_t::step: %d sub-steps in one frame; the frame ends here",
                        kMaxSubSteps);
                }
                return true;
            }
            input_step_t::poll(kTinyStep);
            if (run())
                return false;
        }
        return true;
    };

    const std::shared_ptr<advance_booster_t> booster = booster_.lock();
    if (state.advancing && state.step_time > 0.0 && booster) {
        // 6. Boosted path: n equal sub-steps of at most 1/59 s.
        const std::int32_t n = sub_step_count(state.frame_time, MinimumSubSteps(immediate_));
        state.frame_time /= n;
        state.step_time /= n;
        if (run())
            return;
        again = true;
        for (std::int32_t i = 1; i < n; ++i) {
            input_step_t::poll(kTinyStep);
            if (run())
                return;
        }
        state.frame_time = kTinyStep;
        state.step_time = kTinyStep;
        if (!run_again())
            return;
        input_step_t::poll(kTinyStep);
        input_.run(state);
        if (script_calls_)
            script_calls_->step(body, state, life);
        return;
    }

    // 7. Plain path: one sub-step with the whole time.
    if (run())
        return;
    if (booster) {
        again = true;
    } else if (!again) {
        return;
    }
    state.frame_time = kTinyStep;
    state.step_time = kTinyStep;
    run_again();
}

void core_t::script_pre_step(inputter::state_t& state) {
    has_adv_t& calls = *script_calls_;
    if (calls.requests_pending())
        calls.hold(life);
    if (calls.after) {
        const std::function<void()> after = std::move(calls.after);
        calls.after = nullptr;
        after();
    }
    if (calls.requests_pending() && calls.run_pending()) {
        state.advancing = false;
        state.frozen = false;
    }
}

bool core_t::sub_step(inputter::state_t& state) {
    again = false;
    if (click_reaction > 0.0)
        click_reaction = std::max(0.0, click_reaction - state.frame_time);
    input_.run(state);
    advancers_.sort_if_changed();
    advancers_.broadcast(state);
    globals().cursor_arbiter.update(state);
    if (script_calls_)
        return script_calls_->step(body_, state, life);
    return false;
}

}  // namespace tavrin::core
