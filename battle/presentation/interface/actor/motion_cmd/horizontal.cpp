/*
 * Moves an actor over the floor to a grid cell, and run_t adds a running animation to that move.
 * The start hook records the new cell, the world end points and the final duration, and step()
 * then interpolates x and z until the time is up. Time beyond the end is kept in the actor's
 * `leftover`, which the next move spends in its own start hook, so a chain of moves runs on
 * without a pause. A move can therefore finish before its first regular step.
 */
#include "battle/presentation/interface/actor/motion_cmd/horizontal.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "battle/presentation/interface/actor/actor_row.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/motion_table.h"
#include "core/core.h"
#include "core/holders.h"
#include "puppet/player.h"
#include "puppet/puppet.h"

namespace tavrin::Interface {

namespace {

// Limits the carried time to one thirtieth of a second: of a leftover of 0.05, about 0.033 is
// spent and the rest is dropped.
constexpr double kMaxCarried = 1.0 / 30.0;
constexpr double kRunFitLimit = 10.0;
constexpr double kRunKeep = 0.1;
constexpr double kBoosterExtra = 0.2;

}  // namespace

horizontal_move_t::horizontal_move_t(implement_t* state, unit_t unit, grid_cell_t to,
                                     double duration, double exponent)
    : sustained_move_actor_command_t(state, unit, true),
      to_(to),
      // Mended: a NaN time never reached the end and stalled the unit's
      // queue; it counts as 0.
      duration_(std::isnan(duration) ? 0.0 : duration),
      exponent_(exponent) {}

void horizontal_move_t::on_actor_start(battle_actor_t& actor) {
    // 1. The move token.
    token_ = std::make_shared<int>(0);
    while (!actor.move_tokens.empty() && actor.move_tokens.back().expired())
        actor.move_tokens.pop_back();
    actor.move_tokens.push_back(token_);
    // 2. The logical cell changes at the start.
    actor.remember_cell(to_);
    // 3, 4.
    start_ = actor.base_position;
    destination_ = cell_world(to_);
    // A negative duration is a time per 5 world units of floor distance: -0.5 over a distance of
    // 10 gives 1.0 second. Height does not count.
    if (duration_ < 0.0) {
        const double dx = static_cast<double>(destination_.x) - start_.x;
        const double dz = static_cast<double>(destination_.z) - start_.z;
        duration_ = -duration_ * (std::sqrt(dx * dx + dz * dz) / 5.0);
        // An infinite factor times a distance of zero gives NaN, which would never compare as
        // finished.
        if (std::isnan(duration_))
            duration_ = 0.0;
    }
    // 5.
    arrival_ = std::min(std::max(duration_ - 0.1, duration_ * 0.5),
                        std::nextafter(duration_, -std::numeric_limits<double>::infinity()));
    // 6. The previous move's overshoot, spent at once.
    if (actor.leftover > 0.0) {
        const double carried = actor.leftover;
        // Cleared before step(), which writes a new leftover if this move ends at once too.
        actor.leftover = 0.0;
        step(actor, std::min(carried, kMaxCarried));
        if (state() != nullptr)
            state()->core()->again = true;
    }
}

void horizontal_move_t::step(battle_actor_t& actor, double dt) {
    // The carried time may already have finished the move, and a further step would then add to
    // the leftover again.
    if (stopped())
        return;
    elapsed_ += dt;
    // A duration of zero counts as complete, which also avoids the division.
    double t = duration_ > 0.0 ? std::min(elapsed_ / duration_, 1.0) : 1.0;
    // An exponent above 1 starts slowly: with 2, half the time covers a quarter of the way.
    if (exponent_ != 1.0)
        t = std::pow(t, exponent_);
    // Starting from the current position keeps the height that other code has set; only x and z
    // are replaced.
    D3DXVECTOR3 p = actor.base_position;
    if (start_.x != destination_.x)
        p.x = static_cast<float>(start_.x + (destination_.x - start_.x) * t);
    else
        p.x = start_.x;
    if (start_.z != destination_.z)
        p.z = static_cast<float>(start_.z + (destination_.z - start_.z) * t);
    else
        p.z = start_.z;
    actor.set_position(p);
    // arrival_ lies 0.1 seconds before the end, or at half time for short moves: 0.9 for a
    // duration of 1.0, 0.05 for 0.1. It is always just below the duration, so the booster is made
    // no later than the last step. Infinity then stops it from being made twice.
    if (elapsed_ >= arrival_) {
        arrival_ = std::numeric_limits<double>::infinity();
        if (state() != nullptr)
            state()->core()->make_booster(std::max(duration_ - elapsed_, 0.0) + kBoosterExtra);
    }
    if (elapsed_ >= duration_) {
        // The larger value wins, so an overshoot already stored is not reduced. A duration of 0.5
        // reached at 0.52 leaves 0.02.
        actor.leftover = std::max(elapsed_ - duration_, actor.leftover);
        stop();
    }
}

void horizontal_move_t::on_actor_finish(battle_actor_t*) {
    token_.reset();
}

run_t::run_t(implement_t* state, unit_t unit, grid_cell_t to, double duration, double exponent)
    : animated_horizontal_move_t(state, unit, to, duration, exponent) {}

void run_t::on_actor_start(battle_actor_t& actor) {
    horizontal_move_t::on_actor_start(actor);
    play(actor);
    // A run that the carried time already finished lets its cycle go as
    // its end would have.
    if (stopped())
        keep_briefly();
}

// Leaves motion_ empty, so the second call from on_actor_finish does nothing when the run already
// ended in its start hook.
void run_t::keep_briefly() {
    // The running animation plays on for a moment after the move.
    if (motion_ && state() != nullptr)
        general::unsell_t::make(*state()->core(), kRunKeep, std::move(motion_));
    motion_.reset();
}

void run_t::play(battle_actor_t& actor) {
    if (!actor.puppet)
        return;
    puppet::puppet_t& puppet = *actor.puppet;
    const motion_t& motion = motion_of(motion_id_);
    const puppet::face_ex face{motion.play_mode, motion.one_shot};
    const puppet::implement_t& impl = puppet.implement();
    const bool playing = impl.player != nullptr && impl.player->active;
    // Rows with this flag try a single play first, given the shorter of animation and move: 0.5
    // for a length of 0.8 and a move of 0.5. It is skipped while a player is active or when the
    // length is 10 or more. If the play does not start, the looping cycle below takes over.
    if (actor.row() != nullptr && (actor_row::flags(*actor.row()) & kActorFittedRuns) != 0 &&
        !playing) {
        const double length = puppet.anime_length(motion.name);
        if (length < kRunFitLimit) {
            if (puppet.play(motion.name, face, false, std::min(length, duration())).started) {
                actor.current_holdings.clear();
                return;
            }
        }
    }
    // The running cycle loops for as long as the run holds it.
    motion_ = puppet.passive(motion.name, motion_id_, true, false, face);
    actor.current_holdings.clear();
}

void run_t::on_actor_finish(battle_actor_t* actor) {
    // The animation is handed over first, then the base class releases the move token.
    keep_briefly();
    horizontal_move_t::on_actor_finish(actor);
}

}  // namespace tavrin::Interface
