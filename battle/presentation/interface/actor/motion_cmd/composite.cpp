/*
 * Moves an actor along paths of several phases or towards a moving point, or scales it by its
 * height. The moving commands take the actor's position when they begin running, not when they are
 * built, add up dt, place the actor by interpolation, and call stop() once they have set the exact
 * end position. Hops come from arcs fitted through a start, a middle and an end height over
 * progress 0 to 1. The scaling command has no duration and runs until the object it watches is
 * gone.
 */
#include "battle/presentation/interface/actor/motion_cmd/composite.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "battle/presentation/interface/actor/battle_actor.h"
#include "puppet/common/locater.h"
#include "puppet/puppet.h"

namespace tavrin::Interface {

namespace {

constexpr float kDustSize = 6.0f;

// At least the smallest normal double; NaN gives that value.
double at_least_normal(double t) {
    // NaN needs its own test because std::max with NaN as first argument returns NaN. The positive
    // floor keeps later divisions by the time defined.
    return std::isnan(t) ? kSmallestNormal : std::max(t, kSmallestNormal);
}

D3DXVECTOR3 with_height(D3DXVECTOR3 p, double extra) {
    p.y = static_cast<float>(p.y + extra);
    return p;
}

}  // namespace

// ---------------------------------------------------------------- step_t

step_t::step_t(implement_t* state, unit_t unit, floor_point_t home, float angle,
               const floor_point_t* target, const step_shape_t& shape)
    : motion_command_t(state, unit, true), start_(kNoFloat, kNoFloat, kNoFloat), warp_(shape.warp) {
    // 1, 2.
    floor_point_t out;
    if (target != nullptr) {
        out = *target;
    } else {
        // The quarter turn makes angle 0 point towards negative y of the floor point: with
        // distance 1 the target is (home.x, home.y - 1). Angle pi / 2 points towards positive x.
        const double a = static_cast<double>(angle) - std::numbers::pi / 2.0;
        out.x = static_cast<float>(home.x + std::cos(a) * shape.distance);
        out.y = static_cast<float>(home.y + std::sin(a) * shape.distance);
    }
    target_ = floor_point_world(out);
    home_ = floor_point_world(home);
    if (shape.final_record != nullptr) {
        has_final_ = true;
        final_ = *shape.final_record;
    }
    // 3.
    t1_ = at_least_normal(shape.out_time);
    // NaN selects a return of 0.1 seconds, while zero or a negative time becomes the tiny floor,
    // so the return finishes on its first step with a normal dt.
    t2_ = std::isnan(shape.back_time) ? 0.1 : std::max(shape.back_time, kSmallestNormal);
    t3_ = at_least_normal(shape.return_start);
    // 4.
    h1_ = std::isnan(shape.out_height) ? 0.0f : std::max(shape.out_height, 0.0f);
    // NaN selects three quarters of the outward height, so 2.0 out gives 1.5 back.
    h2_ = std::isnan(shape.back_height) ? 0.75f * h1_ : std::max(shape.back_height, 0.0f);
    // 5.
    out_arc_ = fit_arc(0.0, 0.0, 0.5, h1_, 1.0, 0.0);
    // Both arcs are 0 at progress 0 and 1 and reach their height at 0.5, so they add nothing at
    // the ends of the path.
    back_arc_ = fit_arc(0.0, 0.0, 0.5, h2_, 1.0, 0.0);
}

// The countdown t3_ chooses between the outward and return phases, and it runs from the start of
// the step. With an out time of 0.2 and a return start of 0.5, the actor holds at the target for
// about 0.3 seconds.
void step_t::step(battle_actor_t& actor, double dt) {
    if (!begun_) {
        begun_ = true;
        // The warp's scale node for this actor is asked for here once the
        // warp presentation makes them; until then the step holds none.
        start_ = actor.base_position;
        // This replaces the height set by the constructor: an actor that starts at height 4 steps
        // to height 2.
        target_.y = start_.y / 2.0f;
        // The return then leads to the final record's point, so home() can give another value once
        // the step has begun.
        if (has_final_)
            home_ = floor_point_world(final_.point);
        // The actor counts as moving while the step runs.
        token_ = std::make_shared<int>(0);
        // Only expired tokens at the back are dropped; the loop stops at the first live one.
        while (!actor.move_tokens.empty() && actor.move_tokens.back().expired())
            actor.move_tokens.pop_back();
        actor.move_tokens.push_back(token_);
    }
    t3_ -= dt;
    if (t3_ > 0.0) {
        // Out, fast at first and slowing, then the hold.
        if (e1_ < t1_) {
            e1_ += dt;
            if (e1_ < t1_) {
                // The square root gives the fast start: after a quarter of the time u is 0.5, so
                // the actor is halfway along and at the top of the arc.
                const double u = std::sqrt(e1_ / t1_);
                actor.set_position(with_height(lerp(start_, target_, u), out_arc_.at(u)));
            } else {
                // The target is set once, when e1_ passes t1_. During the rest of the hold the
                // position is not written.
                actor.set_position(target_);
            }
        }
        return;
    }
    // Back, eased in and out.
    e2_ += dt;
    if (e2_ < t2_) {
        // The path uses the eased u but the arc uses plain time g. At g = 0.25, u is about 0.156,
        // so the actor has hardly left the target while the arc is already rising.
        const double g = e2_ / t2_;
        const double u = 3.0 * g * g - 2.0 * g * g * g;
        actor.set_position(with_height(lerp(target_, home_, u), back_arc_.at(g)));
        return;
    }
    actor.set_position(home_);
    end(actor);
}

void step_t::end(battle_actor_t& actor) {
    scale_node_.reset();
    if (has_final_ && final_.direction != -1)
        turn_actor(actor, direction_facing(final_.direction));
    token_.reset();
    stop();
}

// Repeats the releases of end(). Resetting an empty pointer does nothing, so this works whether or
// not the step reached its normal end.
void step_t::on_actor_finish(battle_actor_t*) {
    scale_node_.reset();
    token_.reset();
}

// ---------------------------------------------------------------- move2_t

move2_t::move2_t(implement_t* state, unit_t unit, grid_cell_t to, std::int32_t direction,
                 double duration, bool dust, float apex)
    : motion_command_t(state, unit, true),
      start_(kNoFloat, kNoFloat, kNoFloat),
      destination_(cell_world(to)),
      duration_(duration),
      arc_(fit_arc(0.0, 0.0, 0.5, apex, 1.0, 0.0)),
      hop_(apex > 0.0f),
      dust_(dust),
      direction_(direction) {}

void move2_t::step(battle_actor_t& actor, double dt) {
    if (!begun_) {
        begun_ = true;
        start_ = actor.base_position;
        // A hop puffs at take-off and landing only; a move along the ground leaves a trail
        // instead.
        if (dust_ && hop_)
            puff_dust(actor, start_, kDustSize);
    }
    elapsed_ += dt;
    if (elapsed_ < duration_) {
        // A zero duration with a dt of zero or more never gets here and goes straight to the
        // arrival below. The lower bound keeps r from going negative.
        const double r = duration_ == 0.0 ? 1.0 : std::max(elapsed_ / duration_, 0.0);
        D3DXVECTOR3 p = lerp(start_, destination_, r);
        if (hop_) {
            p = with_height(p, arc_.at(r));
        } else if (dust_) {
            // The timer starts at a full interval, so the first step with a positive dt puffs at
            // once. A step makes at most one puff and keeps the remaining time. The size falls
            // from 6 to 3.5 at a quarter of the way, and towards 1 at the end.
            dust_timer_ += dt;
            if (dust_timer_ > kDustInterval) {
                dust_timer_ -= kDustInterval;
                // The puffs shrink along the way.
                puff_dust(actor, p, static_cast<float>(kDustSize - 5.0 * std::sqrt(r)));
            }
        }
        actor.set_position(p);
        return;
    }
    if (dust_ && hop_)
        puff_dust(actor, destination_, kDustSize);
    actor.set_position(destination_);
    if (direction_ != -1)
        turn_actor(actor, direction_facing(direction_));
    stop();
}

// ---------------------------------------------------------------- recipro_t

recipro_t::recipro_t(implement_t* state, unit_t unit, grid_cell_t home, floor_point_t target,
                     double go, double hold, double back)
    : motion_command_t(state, unit, true),
      start_(kNoFloat, kNoFloat, kNoFloat),
      go_(go),
      target_(floor_point_world(target)),
      hold_end_(go + hold),
      home_(cell_world(home)),
      end_(go + hold + back) {}

// The limits are cumulative: go 0.2, hold 0.3 and back 0.5 end at 0.2, 0.5 and 1.0 seconds. A long
// dt can skip a phase, which is why each later phase starts from a fixed point and not from where
// the actor stands.
void recipro_t::step(battle_actor_t& actor, double dt) {
    if (!begun_) {
        begun_ = true;
        start_ = actor.base_position;
    }
    elapsed_ += dt;
    if (elapsed_ < go_) {
        actor.set_position(lerp(start_, target_, go_ == 0.0 ? 1.0 : elapsed_ / go_));
        return;
    }
    if (elapsed_ < hold_end_) {
        // The phase check places the actor on the target once and leaves its position alone for
        // the rest of the hold.
        if (phase_ < 2) {
            phase_ = 2;
            actor.set_position(target_);
        }
        return;
    }
    if (elapsed_ < end_) {
        phase_ = 3;
        const double span = end_ - hold_end_;
        actor.set_position(lerp(target_, home_, span == 0.0 ? 1.0 : (elapsed_ - hold_end_) / span));
        return;
    }
    if (phase_ < 4) {
        phase_ = 4;
        actor.set_position(home_);
    }
    stop();
}

// ---------------------------------------------------------------- dynamic_t

dynamic_t::dynamic_t(implement_t* state, unit_t unit, unit_t other, std::int32_t point,
                     double duration, float arc_height)
    : motion_command_t(state, unit, true),
      other_unit_(other),
      point_(point),
      duration_(duration),
      arc_height_(arc_height) {}

// Defined here because the header only declares locater_t, and unique_ptr needs the complete type
// to delete it.
dynamic_t::~dynamic_t() = default;

void dynamic_t::on_actor_start(battle_actor_t& actor) {
    start_ = actor.base_position;
    const std::shared_ptr<battle_actor_t> other = find_battle_actor(state(), other_unit_);
    other_ = other;
    if (other && other->puppet)
        point_a_ = other->puppet->implement().name_locater(point_);
    if (actor.puppet)
        point_b_ = actor.puppet->implement().name_locater(0);
    // The target falls back in order from the other actor's locater to its base position to this
    // actor's own start. In the last case the motion begins with its target on the spot.
    const D3DXVECTOR3* a = point_a_ ? point_a_->position() : nullptr;
    if (a != nullptr)
        target_ = *a;
    else if (other)
        target_ = other->base_position;
    else
        target_ = start_;
    build_arc();
}

// The middle height is measured from the destination, not from the start: start 0, destination 2
// and arc height 3 give heights 0, 5 and 2. It must be rebuilt whenever target_ or offset_
// changes.
void dynamic_t::build_arc() {
    const D3DXVECTOR3 dest = target_ + offset_;
    arc_ = fit_arc(0.0, start_.y, 0.5, dest.y + arc_height_, 1.0, dest.y);
}

void dynamic_t::step(battle_actor_t& actor, double dt) {
    bool changed = false;
    if (point_a_) {
        if (const D3DXVECTOR3* a = point_a_->position(); a != nullptr && *a != target_) {
            target_ = *a;
            changed = true;
        }
    }
    if (point_b_) {
        if (const D3DXVECTOR3* b = point_b_->position(); b != nullptr) {
            // The offset leads from the actor's own locater to its base, so adding it to the
            // target brings the locater there and not the base. A locater 1.5 above the base gives
            // an offset of -1.5 in y.
            const D3DXVECTOR3 offset = actor.base_position - *b;
            if (offset != offset_) {
                offset_ = offset;
                changed = true;
            }
        }
    }
    if (changed)
        build_arc();
    const D3DXVECTOR3 dest = target_ + offset_;
    elapsed_ += dt;
    if (elapsed_ < duration_) {
        // Progress depends on time alone while the destination is read anew, so the path bends
        // towards a moving target and still ends on time.
        const double r = std::min(elapsed_ / duration_, 1.0);
        D3DXVECTOR3 p = lerp(start_, dest, r);
        p.y = static_cast<float>(arc_.at(r));
        actor.set_position(p);
        return;
    }
    actor.set_position(dest);
    stop();
}

// ---------------------------------------------------------------- hiscale_t

hiscale_t::hiscale_t(implement_t* state, unit_t unit, std::weak_ptr<const void> watched,
                     float height, float maximum)
    : motion_command_t(state, unit, true),
      watched_(std::move(watched)),
      // A reference below 0 (or NaN) counts as 0, which scales fully.
      root_height_(height > 0.0f ? std::sqrt(height) : 0.0f),
      maximum_(maximum) {}

// The scale follows the square root of the height. With reference 4 and maximum 2, height 1 gives
// f = 0.5 and scale 1.5, and height 4 gives 2. Above the reference it keeps growing: height 16
// gives 3.
void hiscale_t::step(battle_actor_t& actor, double) {
    if (watched_.expired()) {
        // The base scale goes back to 1 before the command stops, so no enlargement stays behind.
        if (actor.base_scale != 1.0f) {
            actor.base_scale = 1.0f;
            actor.recompute_scale();
        }
        stop();
        return;
    }
    // Mended: a height below the floor (after a drop) made the root NaN and
    // the figure vanish; heights below 0 count as 0.
    const float height = actor.base_position.y > 0.0f ? actor.base_position.y : 0.0f;
    const float f = root_height_ == 0.0f ? 1.0f : std::sqrt(height) / root_height_;
    const float scale = maximum_ == 1.0f ? 1.0f : 1.0f + (maximum_ - 1.0f) * f;
    if (scale != actor.base_scale) {
        actor.base_scale = scale;
        actor.recompute_scale();
    }
}

}  // namespace tavrin::Interface
