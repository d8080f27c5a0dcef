/*
 * Steps three timed commands that hang on the life of a weakly held object. blur_t and unit_wait_t
 * stop on the first step after that object is gone, while swap_t idles until then and turns its
 * figure afterwards. blur_t clones the actor's puppet at intervals and hands the clone, wrapped in
 * a fadeout_t, to the core, which advances it apart from the emitter. An empty weak pointer counts
 * as expired.
 */
#include "battle/presentation/interface/actor/motion_cmd/watchers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/implement.h"
#include "core/core.h"
#include "puppet/puppet.h"

namespace tavrin::Interface {

// ---------------------------------------------------------------- blur_t

blur_t::fadeout_t::fadeout_t(std::shared_ptr<puppet::puppet_t> copy) : copy_(std::move(copy)) {
    opacity_ = copy_->implement().add_alpha(1.0);
    colour_ = copy_->implement().add_colour(D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    // Sets the starting look now, so the clone does not show the neutral 1.0 factors before its
    // first advance.
    apply(0.0);
}

blur_t::fadeout_t::~fadeout_t() = default;

// Halfway, t = 0.5 gives opacity 0.75 - 0.375 = 0.375 and v = 128 - 40 = 88, so red and green are
// about 0.345 while blue stays 1.0.
void blur_t::fadeout_t::apply(double t) {
    if (opacity_)
        *opacity_ = 0.75 - 0.75 * t;
    if (colour_) {
        const double v = std::clamp(128.0 - 80.0 * t, 48.0, 128.0);
        *colour_ =
            D3DXCOLOR(static_cast<float>(v / 255.0), static_cast<float>(v / 255.0), 1.0f, 1.0f);
    }
}

void blur_t::fadeout_t::advance(const tavrin::advancer::state_t& state) {
    // The opacity handle doubles as the sign of life: it is reset at the end, so a later call does
    // nothing.
    if (!state.running || !opacity_)
        return;
    elapsed_ += state.step_time;
    if (elapsed_ < duration_) {
        apply(elapsed_ / duration_);
        return;
    }
    // Must come before the resets, as apply writes through both handles. The fixed 1.0 keeps a
    // long last step from pushing the opacity below 0.
    apply(1.0);
    opacity_.reset();
    colour_.reset();
    // The copy goes with the node.
    suicide();
}

blur_t::blur_t(implement_t* state, unit_t unit, std::weak_ptr<const void> watched)
    : motion_command_t(state, unit, false), watched_(std::move(watched)) {}

void blur_t::step(battle_actor_t& actor, double dt) {
    // Checked first, so the emitter ends on the first step after the
    // watched object is gone.
    if (watched_.expired()) {
        stop();
        return;
    }
    countdown_ -= dt;
    if (countdown_ > 0.0)
        return;
    // Carries the overshoot over: -0.005 becomes 0.020, which keeps the average rate. At most one
    // image comes per step, so the backlog of a long step is worked off in the following ones.
    countdown_ = interval_ + countdown_;
    if (!actor.puppet || state() == nullptr)
        return;
    std::shared_ptr<puppet::puppet_t> copy = actor.puppet->clone();
    if (!copy)
        return;
    auto image = std::make_shared<fadeout_t>(std::move(copy));
    core::core_t& core = *state()->core();
    core.advancers().push_back(image);
    suicider::attach(core.owned_nodes, image);
}

// ---------------------------------------------------------------- unit_wait_t

unit_wait_t::unit_wait_t(implement_t* state, unit_t unit, std::weak_ptr<const void> watched)
    : motion_command_t(state, unit, false), watched_(std::move(watched)) {}

void unit_wait_t::step(battle_actor_t&, double) {
    if (watched_.expired())
        stop();
}

// ---------------------------------------------------------------- swap_t

swap_t::swap_t(implement_t* state, unit_t unit, std::weak_ptr<battle_actor_t> actor,
               std::weak_ptr<const void> watched, floor_point_t start, floor_point_t centre,
               double duration, bool reveal)
    : sustained_command_t(state),
      unit_(unit),
      actor_(std::move(actor)),
      watched_(std::move(watched)),
      start_(start),
      centre_(centre),
      radius_(std::hypot(static_cast<double>(start.x) - centre.x,
                         static_cast<double>(start.y) - centre.y)),
      duration_(std::isnan(duration) ? kSmallestNormal : std::max(duration, kSmallestNormal)),
      opacity_from_(reveal ? 0.0 : 1.0),
      opacity_to_(reveal ? 1.0 : 0.0) {
    double a0 = std::atan2(static_cast<double>(start.y) - centre.y,
                           static_cast<double>(start.x) - centre.x);
    if (a0 <= -std::numbers::pi)
        a0 = std::numbers::pi;
    // Both cases lower the angle by pi, so they turn the same way. With start (2, 1) and centre
    // (1, 1), a0 is 0: hiding runs from (2, 1) through (1, 0) to (0, 1), revealing from (0, 1)
    // through (1, 2) to (2, 1).
    angle_from_ = reveal ? a0 + std::numbers::pi : a0;
    angle_to_ = reveal ? a0 : a0 - std::numbers::pi;
    set_priority(1);
}

void swap_t::advance(const tavrin::advancer::state_t& state) {
    if (stopped() || !started() || !state.running)
        return;
    if (!watched_.expired())
        return;
    std::shared_ptr<battle_actor_t> actor = actor_.lock();
    if (!begun_) {
        begun_ = true;
        // The lookup is tried once. If the actor goes away later, the lock above fails and the
        // command stops below.
        if (!actor) {
            actor = find_battle_actor(this->state(), unit_);
            actor_ = actor;
        }
        if (actor)
            opacity_ = actor->add_opacity_factor(opacity_from_);
    }
    if (!actor || !actor->puppet) {
        stop();
        return;
    }
    float(&origin)[3] = actor->puppet->implement().origin;
    elapsed_ += state.step_time;
    if (elapsed_ < duration_) {
        const double r = elapsed_ / duration_;
        if (opacity_)
            *opacity_ = opacity_from_ + (opacity_to_ - opacity_from_) * r;
        const double angle = angle_from_ + (angle_to_ - angle_from_) * r;
        const floor_point_t at{static_cast<float>(centre_.x + std::cos(angle) * radius_),
                               static_cast<float>(centre_.y + std::sin(angle) * radius_)};
        const D3DXVECTOR3 p = floor_point_world(at);
        origin[0] = p.x;
        origin[1] = p.y;
        origin[2] = p.z;
        return;
    }
    // The figure ends on the centre of the actor's cell.
    const D3DXVECTOR3 p = cell_world(actor->marker.cell) + actor->offset;
    // The cell and offset are read at the end, not at construction, so a change made to them
    // during the turn decides the final place.
    origin[0] = p.x;
    origin[1] = p.y;
    origin[2] = p.z;
    stop();
}

}  // namespace tavrin::Interface
