#include "battle/presentation/interface/actor/facade/fader.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/implement.h"
#include "core/core.h"

namespace tavrin::Interface {

namespace {

// The slow default of a negative speed class, the quick one of the others,
// and the default of the rise back with no request left.
constexpr double kSlowFade = 0.25;
constexpr double kQuickFade = 0.15;

bool handle_lives(const std::weak_ptr<const void>& handle) {
    return !handle.expired();
}

}  // namespace

bool fades_at_once(const fade_timing_t& timing) {
    if (timing.mode == 0)
        return timing.payload[0] != 0;
    if (timing.mode == 1)
        return !(timing.duration() > 0.0);
    return false;
}

actor_t::fader_t::fader_t(const std::shared_ptr<battle_actor_t>& actor)
    : tavrin::advancer::node_t(0), actor_(actor) {
    if (actor)
        opacity_ = actor->add_opacity_factor(1.0);
    // Without a puppet the opacity is followed all the same; nothing shows
    // it.
    if (!opacity_)
        opacity_ = std::make_shared<double>(1.0);
}

actor_t::fader_t::~fader_t() = default;

void actor_t::fader_t::add(request_t request) {
    if (!handle_lives(request.completion))
        return;
    if (std::isnan(request.target))
        request.target = 0.0;
    request.target = std::clamp(request.target, 0.0, 1.0);
    const bool at_once = fades_at_once(request.timing);
    // 1. In front, then stably by speed class: behind every lower class,
    // before the earlier requests of its own and the higher classes.
    requests_.push_front(std::move(request));
    std::stable_sort(
        requests_.begin(), requests_.end(),
        [](const request_t& a, const request_t& b) { return a.speed_class < b.speed_class; });
    // 2. Expired requests leave from the back, up to the first live one.
    while (!requests_.empty() && !handle_lives(requests_.back().completion))
        requests_.pop_back();
    // 3.
    if (at_once)
        step(DBL_EPSILON);
}

bool actor_t::fader_t::busy() {
    while (!requests_.empty() && !handle_lives(requests_.front().completion))
        requests_.pop_front();
    return !requests_.empty() && requests_.front().hiding;
}

void actor_t::fader_t::advance(const tavrin::advancer::state_t& state) {
    if (!state.running)
        return;
    step(state.step_time);
}

void actor_t::fader_t::approach(double target, double dt, double duration) {
    double& value = *opacity_;
    if (!(duration > 0.0)) {
        value = target;
        return;
    }
    const double change = dt / duration;
    if (value < target)
        value = std::min(target, value + change);
    else if (value > target)
        value = std::max(target, value - change);
}

void actor_t::fader_t::step(double dt) {
    if (released_ || !opacity_)
        return;
    // 1.
    const bool hiding = busy();
    const request_t* first = requests_.empty() ? nullptr : &requests_.front();
    const auto duration_of = [this](const request_t& r) {
        if (r.timing.mode == 1)
            return r.timing.duration();
        if (back_.mode == 1)
            return back_.duration();
        return r.speed_class < 0 ? kSlowFade : kQuickFade;
    };
    if (hiding) {
        // 2.
        if (fades_at_once(first->timing) || fades_at_once(back_))
            *opacity_ = first->target;
        else
            approach(first->target, dt, duration_of(*first));
        back_ = first->back;
        return;
    }
    if (*opacity_ < 1.0) {
        // 3.
        if (first != nullptr) {
            if (fades_at_once(first->timing) || fades_at_once(back_))
                *opacity_ = 1.0;
            else
                approach(1.0, dt, duration_of(*first));
        } else if (fades_at_once(back_)) {
            *opacity_ = 1.0;
        } else {
            approach(1.0, dt, back_.mode == 1 ? back_.duration() : kSlowFade);
        }
        return;
    }
    if (first != nullptr)
        return;
    // 4. The factor goes with the fader; the fader goes when the actor lets
    // it go (the caller of this step keeps it until the step returns).
    released_ = true;
    opacity_.reset();
    if (const std::shared_ptr<battle_actor_t> actor = actor_.lock()) {
        if (actor->fader.get() == this)
            actor->fader.reset();
    }
}

std::shared_ptr<fader_t> fader_of(battle_actor_t& actor) {
    if (actor.fader)
        return actor.fader;
    auto fader = std::make_shared<fader_t>(actor.shared_from_this());
    actor.fader = fader;
    if (actor.presentation != nullptr && actor.presentation->core() != nullptr)
        actor.presentation->core()->advancers().push_back(
            std::static_pointer_cast<tavrin::advancer::node_t>(fader));
    return fader;
}

}  // namespace tavrin::Interface
