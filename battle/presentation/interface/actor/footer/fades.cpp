/*
 * Changes an actor's opacity or scale over time through short-lived nodes. Each request builds a
 * node and hands it to the core, whose advance calls lead to step until the node calls suicide.
 * The opacity nodes write through a shared double obtained from the actor, while the scaler writes
 * to the actor itself and must find it alive at each step. fade keeps its factor and node on the
 * actor, so a later call can find what an earlier one left.
 */
#include "battle/presentation/interface/actor/footer/fades.h"

#include <algorithm>
#include <utility>

#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/actor/footer/marker.h"
#include "battle/presentation/interface/implement.h"
#include "core/core.h"
#include "puppet/puppet.h"

namespace tavrin::Interface {

namespace {

// The node joins the core's holder of self-removing nodes and its advancer
// container; without a core it is dropped.
template <class N>
void run_on_core(battle_actor_t& actor, const std::shared_ptr<N>& node) {
    tavrin::core::core_t* core =
        actor.presentation != nullptr ? actor.presentation->core() : nullptr;
    if (core == nullptr)
        return;
    tavrin::suicider::attach(core->owned_nodes, node);
    core->advancers().push_back(std::shared_ptr<tavrin::advancer::node_t>(node));
}

void refresh(battle_actor_t& actor) {
    if (actor.presentation != nullptr)
        refresh_marker(actor, *actor.presentation);
}

}  // namespace

void fade(battle_actor_t& actor, bool in, bool at_once) {
    if (at_once && actor.presentation != nullptr)
        reset_first_mark(actor, *actor.presentation);
    if (!in) {
        if (!actor.flag_a)
            return;
        if (at_once) {
            // The factor is stored and listed as a hide handle before the refresh, so the refresh
            // already finds both.
            actor.fade_factor = actor.add_opacity_factor(0.0);
            actor.marker.hide_handles.push_back(actor.fade_factor);
            refresh(actor);
            return;
        }
        // A fade-in takes the factor out of the actor, so a fade-out begun during one gets a new
        // factor at 1.0.
        if (!actor.fade_factor)
            actor.fade_factor = actor.add_opacity_factor(1.0);
        if (const std::shared_ptr<tavrin::suicider::node_t> running = actor.fade_node.lock())
            running->suicide();
        auto node = std::make_shared<fadeout_t>(actor.fade_factor);
        actor.fade_node = node;
        run_on_core(actor, node);
        actor.marker.hide_handles.push_back(actor.fade_factor);
        refresh(actor);
        return;
    }
    if (!actor.fade_factor)
        return;
    if (at_once) {
        actor.fade_factor.reset();
        return;
    }
    // Ownership moves to the node and leaves fade_factor empty, so a second fade-in returns at the
    // check above.
    auto node = std::make_shared<fadein_t>(std::move(actor.fade_factor));
    actor.fade_factor.reset();
    actor.fade_node = node;
    run_on_core(actor, node);
}

void fader_node_t::advance(const tavrin::advancer::state_t& state) {
    if (!state.running)
        return;
    if (!factor) {
        suicide();
        return;
    }
    step(state.step_time);
}

// At speed 2.0 a factor of 0.4 needs (1.0 - 0.4) / 2.0 = 0.3 seconds.
void fadein_t::step(double dt) {
    *factor += dt * speed;
    if (*factor >= 1.0) {
        *factor = 1.0;
        factor.reset();
        suicide();
    }
}

void fadeout_t::step(double dt) {
    *factor -= dt * speed;
    if (*factor <= 0.0) {
        *factor = 0.0;
        suicide();
    }
}

void time_alpha(battle_actor_t& actor, double to, double end, double rise, double fall) {
    auto timer =
        std::make_shared<alpha_timer_t>(actor.add_opacity_factor(1.0), to, end, rise, fall);
    run_on_core(actor, timer);
}

alpha_timer_t::alpha_timer_t(std::shared_ptr<double> factor, double to, double end, double rise,
                             double fall)
    : factor(std::move(factor)), to(to), end(end), rise(rise), fall_start(end - fall) {}

void alpha_timer_t::advance(const tavrin::advancer::state_t& state) {
    if (!state.running)
        return;
    step(state.step_time);
}

namespace {

// `v` between `a` and `b`, whichever is larger.
double between(double v, double a, double b) {
    // std::clamp needs its lower bound first, and `to` may lie on either side of 1.0.
    return std::clamp(v, std::min(a, b), std::max(a, b));
}

}  // namespace

void alpha_timer_t::step(double dt) {
    // Written negated to turn NaN away too; a NaN in elapsed would fail all comparisons below and
    // end the timer.
    if (!(dt > 0.0))
        return;
    double value;
    // The branch is picked by the time before this step, so a step that crosses a boundary is
    // clamped to the phase it began in. With to 0.2, end 5, rise 1 and fall 1, elapsed 0.5 gives
    // 1.0 - 0.8 * 0.5 = 0.6, and 4.5 gives 0.2 + 0.8 * 0.5 = 0.6.
    if (elapsed < rise) {
        elapsed += dt;
        value = between(from + (to - from) * (rise == 0.0 ? 1.0 : elapsed / rise), from, to);
    } else if (elapsed < fall_start) {
        elapsed += dt;
        value = to;
    } else if (elapsed < end) {
        elapsed += dt;
        const double span = end - fall_start;
        value =
            between(to + (1.0 - to) * (span == 0.0 ? 1.0 : (elapsed - fall_start) / span), to, 1.0);
    } else {
        factor.reset();
        suicide();
        return;
    }
    if (factor)
        *factor = value;
}

void scale(battle_actor_t& actor, float to, double duration) {
    run_on_core(actor, std::make_shared<scaler_t>(actor.shared_from_this(), to, duration));
}

scaler_t::scaler_t(const std::shared_ptr<battle_actor_t>& owner, float to, double duration)
    : actor(owner),
      from(owner && owner->puppet ? owner->puppet->implement().vscale : 1.0f),
      to(to),
      duration(duration) {}

void scaler_t::advance(const tavrin::advancer::state_t& state) {
    if (!state.running)
        return;
    step(state.step_time);
}

void scaler_t::step(double dt) {
    const std::shared_ptr<battle_actor_t> owner = actor.lock();
    if (!owner) {
        suicide();
        return;
    }
    elapsed += dt;
    // From 1.0 to 2.0 over 4 seconds, elapsed 1 gives 1.25. The last step skips this branch and
    // writes `to` exactly.
    if (elapsed < duration) {
        const auto value = static_cast<float>(from + (to - from) * elapsed / duration);
        if (value != owner->base_scale) {
            owner->base_scale = value;
            owner->recompute_scale();
        }
        return;
    }
    if (owner->base_scale != to) {
        owner->base_scale = to;
        owner->recompute_scale();
    }
    suicide();
}

}  // namespace tavrin::Interface
