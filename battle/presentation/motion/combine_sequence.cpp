/*
 * Queues the commands of two combining units on the second wait holder, at times taken from the
 * start, impact and follow of the timing. The animation, the pair of turns and the dynamic move
 * hang separately from the holder's root, so none waits for another. Later steps hang from the
 * nodes that wait_node_at returns for the impact and the follow. The placement decides whether
 * both actors are erased or set down again.
 */
#include "battle/presentation/motion/combine_sequence.h"

#include <cstdint>
#include <utility>

#include "base/driver/driver.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/act/timing.h"
#include "battle/presentation/interface/aliases.h"
#include "battle/presentation/interface/interface.h"
#include "battle/presentation/interface/timeline.h"

namespace tavrin::battle::act {

namespace {

// The combined units' motion once placed.
constexpr std::int32_t kCombinedMotion = 11;
// The second turn comes this long before the impact.
constexpr double kSecondTurnLead = 0.5333333333333333;
// The pause after the held object is released.
constexpr double kReleasePause = 0.016666666666666666;
// A held combined motion ends this long after the follow.
constexpr double kCombinedHold = 0.5;
// Motion lengths in (epsilon, limit) play for their length; others are held.
constexpr double kCombinedEpsilon = 2.220446049250313e-16;
constexpr double kCombinedLimit = 10.0;

}  // namespace

combine_t::combine_t(gameid::UNIT_ID unit, std::int32_t style, std::int32_t first_direction,
                     std::int32_t second_direction, gameid::UNIT_ID partner, std::int32_t kept,
                     std::int32_t extra, std::shared_ptr<void> held,
                     std::unique_ptr<combine_placement_t> placement)
    : unit(unit),
      style(style),
      first_direction(first_direction),
      second_direction(second_direction),
      partner(partner),
      kept(kept),
      extra(extra),
      held(std::move(held)),
      placement(std::move(placement)) {}

combine_t::~combine_t() = default;

void combine_t::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                        const timing_t* timing) {
    // Without a second holder, its root or a timing nothing is queued, and held stays with this
    // object.
    if (holders.second == nullptr || timing == nullptr)
        return;
    wait_holder_t& b = *holders.second;
    const push_ptr base = b.root;
    if (base == nullptr)
        return;
    const double impact = timing->impact;
    const double start = timing->start;
    base->push(facade.play_animation(unit, "COMBINE", false, 5, 0, {}, 0.0));
    // The wait is counted from the root: an impact at 1.2 puts the second turn at about 0.667.
    base->push(facade.turn(unit, static_cast<std::uint32_t>(first_direction)))
        ->push(facade.wait_time(impact - kSecondTurnLead))
        ->push(facade.turn(unit, static_cast<std::uint32_t>(second_direction)));
    base->push(facade.wait_time(start))
        ->push(facade.dynamic(unit, style, first_direction, second_direction, partner, extra,
                              impact - start, 0.0f));
    push_ptr w = wait_node_at(b, impact);
    if (held != nullptr) {
        // The pause moves w on, so the erases below come after it. On a second perform held is
        // empty, and they follow the impact directly.
        w = w->push(facade.callback(std::move(held)))->push(facade.wait_time(kReleasePause));
        held.reset();
    }
    if (placement == nullptr) {
        w->push(facade.erase_actor(unit));
        w->push(facade.erase_actor(partner));
        return;
    }
    const combine_placement_t& p = *placement;
    // Counted from the holder again and not from w, so the release pause does not shift the
    // placement.
    const push_ptr v = wait_node_at(b, timing->follow);
    v->push(facade.turn(partner, static_cast<std::uint32_t>(p.partner_direction), false, true));
    v->push(facade.turn(unit, static_cast<std::uint32_t>(p.unit_direction), false, true));
    v->push(tavrin::Interface::make_set_actor_cell_callback(facade.state(), partner,
                                                            {p.partner_x, p.partner_y}, 0.0f));
    v->push(tavrin::Interface::make_set_actor_cell_callback(facade.state(), unit,
                                                            {p.unit_x, p.unit_y}, 0.0f));
    std::shared_ptr<void> token;
    for (const gameid::UNIT_ID who : {partner, unit}) {
        const double d = facade.motion_time_of(who, kCombinedMotion);
        // A length of 1.5 plays for 1.5; 0, 10 and above, or NaN fail the test and go to the held
        // form.
        if (d > kCombinedEpsilon && d < kCombinedLimit) {
            v->push(facade.play_motion_for(who, kCombinedMotion, d));
            continue;
        }
        // Made at most once and shared, so both units are let go together. The motion gets only a
        // weak reference.
        if (token == nullptr)
            token = std::make_shared<std::int32_t>(0);
        v->push(
            facade.play_motion(who, kCombinedMotion, std::weak_ptr<const void>(token), {}, false));
    }
    // The move hands over the last local reference, leaving the queued callback to end the hold.
    if (token != nullptr)
        v->push(facade.wait_time(kCombinedHold))->push(facade.callback(std::move(token)));
}

}  // namespace tavrin::battle::act
