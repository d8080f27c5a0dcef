#include "battle/presentation/act/move.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "base/driver/driver.h"
#include "battle/presentation/act/stage.h"
#include "battle/presentation/interface/aliases.h"
#include "battle/presentation/interface/interface.h"
#include "battle/presentation/interface/waits.h"
#include "battle/state/data/globals.h"

namespace tavrin::battle::act {

namespace {

// The base step time when the unit gives none.
constexpr double kBaseStep = 0.25;
// Later steps run a hair quicker, so a run of steps never falls behind the
// rhythm that its first step set.
constexpr double kLaterStepFactor = 0.9999;
// The RUN motion of the motion table.
constexpr std::int32_t kRunMotion = 111;
// A unit that stays counts as busy at least this long.
constexpr double kStillBusy = 0.275;
// The shortest run on the spot when the unit's RUN2 animation is longer.
constexpr double kStillShortest = 0.375;

}  // namespace

move_t::~move_t() = default;

double move_t::step_time(std::int32_t& run_step) const {
    const bool diagonal = (direction & 1) != 0;
    double t = 0.0;
    if (!std::isnan(duration)) {
        t = diagonal ? duration / std::numbers::sqrt2 : duration;
    } else {
        t = kBaseStep;
        if (!first_step && run_step != 0 && (run_step > 0) != diagonal) {
            t = diagonal ? kBaseStep / std::numbers::sqrt2 : kBaseStep * std::numbers::sqrt2;
        }
        if (speed_mode == 1) {
            t *= 0.49;
        } else if (speed_mode == 2) {
            t *= 0.3233333333333333;
        }
    }
    if (first_step) {
        run_step = diagonal ? 1 : -1;
    } else {
        t *= kLaterStepFactor;
    }
    return t;
}

void move_t::perform(stage_t& stage) {
    tavrin::Interface::interface_t& facade = *stage.interface;
    push_ptr at = stage.focus_move(unit);

    std::int32_t no_state = 0;
    const double t = step_time(globals_ != nullptr ? globals_->per_battle.run_step : no_state);

    std::shared_ptr<std::int32_t> blocker;
    if (block_fast_forward) {
        blocker = std::make_shared<std::int32_t>(0);
        at = at->push(
            tavrin::Interface::make_fast_forward_blocker_callback(facade.state(), blocker));
    }
    if (regard_unit != 0) {
        at = at->push(tavrin::Interface::make_regard_callback(facade.state(), regard_unit));
    }
    const push_ptr turned = at->push(facade.turn(unit, static_cast<std::uint32_t>(direction)));
    at = turned->push(facade.run(unit, {cell_x, cell_y}, t));
    if (blocker != nullptr) {
        // Fast-forward is allowed again once the run has finished.
        at->push(facade.callback(std::shared_ptr<void>(std::move(blocker))));
    }
}

still_t::~still_t() = default;

void still_t::perform(stage_t& stage) {
    tavrin::Interface::interface_t& facade = *stage.interface;
    // A lives while the unit runs on the spot; B until the focus is done.
    auto running = std::make_shared<std::int32_t>(0);
    auto focused = std::make_shared<std::int32_t>(0);

    double r = facade.motion_time(unit, "RUN2");
    // Mended: a non-finite animation length would make the wait below NaN;
    // it counts as no animation.
    if (!std::isfinite(r)) {
        r = 0.0;
    }

    push_ptr at = stage.focus_move(unit);
    if (direction != -1) {
        at = at->push(facade.turn(unit, static_cast<std::uint32_t>(direction)));
    }
    at->push(facade.callback(std::shared_ptr<void>(focused)));
    if (run_in_place) {
        at->push(facade.play_motion(unit, kRunMotion, running, {}, false));
    } else {
        at->push(tavrin::Interface::make_wait_watch(facade.state(), running));
    }
    at->push(facade.wait_time(kStillBusy));

    // A branch of its own in the main container: once B is gone, wait, then
    // let A go, which ends the run on the spot.
    const push_ptr watched =
        facade.container()->push(tavrin::Interface::make_wait_watch(facade.state(), focused));
    const push_ptr waited =
        watched->push(facade.wait_time(std::min(r, std::max(r * 0.5, kStillShortest))));
    waited->push(facade.callback(std::shared_ptr<void>(running)));

    running.reset();
    focused.reset();
}

}  // namespace tavrin::battle::act
