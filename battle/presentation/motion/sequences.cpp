/*
 * Queues the act's move, scatter and pop-up sequences as trees of callback nodes under timed waits
 * of the second holder; the functions only build the trees and return. `push` gives back the new
 * node, so a chain of pushes runs one after another, while several pushes on one node are siblings
 * that do not wait for each other. A token made per move or per scatter entry ties the callbacks
 * of one flight together and is handed back at its end. When the second holder or a needed wait
 * node is missing, a sequence queues nothing at all.
 */
#include "battle/presentation/motion/sequences.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/math/random_range.h"
#include "battle/presentation/act/timing.h"
#include "battle/presentation/interface/actor_callbacks.h"
#include "battle/presentation/interface/effect_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "battle/presentation/interface/timeline.h"
#include "battle/rules/shared/dir8.h"

namespace tavrin::battle::act {

namespace {

using tavrin::Interface::floor_point_t;
using tavrin::Interface::grid_cell_t;
using tavrin::Interface::grid_rect_t;

constexpr float kSequenceHalfPi = 1.5707964f;

// A coordinate of a destination as a float; the unset coordinate is NaN.
float sequence_coordinate(std::int32_t value) {
    // NaN spreads through the later subtraction and square root, so the scatter can detect an
    // unset x or y with one test on the distance.
    return value == scatter_entry_t::kUnset ? std::numeric_limits<float>::quiet_NaN()
                                            : static_cast<float>(value);
}

// Only ownership and identity matter here; the number inside is not read.
std::shared_ptr<void> sequence_token() {
    return std::make_shared<std::int32_t>(0);
}

// One draw of the scatter generator in [low, high): one step of its state.
float scatter_draw(Xorshift::xorshift_t<32>& generator, float low, float high) {
    // The state is copied out, stepped and stored back; without the store, the next draw would
    // repeat this one.
    std::uint32_t state = generator.state();
    const float value = RandomFloatRangeWith({low, high}, &state);
    generator.set_state(state);
    return value;
}

}  // namespace

float hiscale_factor_of_angle(float a) {
    // An angle of 0 gives 1.125, pi/4 gives 1.3125 and pi/2 gives 1.5. Angles from 0 to pi/2
    // already fall in the range, so the clamp matters only outside them or for rounding.
    return std::clamp(1.125f + 0.375f * a / kSequenceHalfPi, 1.125f, 1.5f);
}

float hiscale_factor(float dx, float dy) {
    // The absolute values fold all four quadrants into 0 to pi/2, so (3, -3) and (-3, 3) both give
    // 1.3125; (0, 0) counts as angle 0.
    return hiscale_factor_of_angle(std::atan2(std::fabs(dy), std::fabs(dx)));
}

void perform_move_sequence(const move_info_t& move, tavrin::Interface::interface_t& facade,
                           wait_holders_t holders, const timing_t& timing,
                           std::uint64_t act_serial) {
    if (holders.second == nullptr)
        return;
    const push_ptr at = wait_node_at(*holders.second, timing.lead_start);
    if (at == nullptr)
        return;
    tavrin::Interface::implement_t* state = facade.state();
    const gameid::UNIT_ID user = move.user;
    const std::shared_ptr<void> token = sequence_token();

    // Height, hold and the move's own callback run in this order; the blur, scaling, toss and
    // flight below all branch from the last of them and so start together.
    const push_ptr lifted =
        at->push(tavrin::Interface::make_actor_height_callback(state, user, 3.0f));
    const push_ptr held =
        lifted->push(tavrin::Interface::make_hold_actor_callback(state, user, token));
    const push_ptr c = held->push(facade.callback(move.handle));
    if (move.flag != 0)
        c->push(tavrin::Interface::make_blur(state, user, token));
    // Heights up to 0.01 count as flat: no scaling and no toss, only the flight.
    if (move.height > 0.01f) {
        // A jump on the spot has no direction to take an angle from, so it is tossed without
        // scaling.
        if (move.first.x != move.second.x || move.first.y != move.second.y) {
            const float factor = hiscale_factor(static_cast<float>(move.second.x - move.first.x),
                                                static_cast<float>(move.second.y - move.first.y));
            c->push(tavrin::Interface::make_hiscale(state, user, token, move.height, factor));
        }
        c->push(facade.toss(user, move.height, move.count != 0 ? 3.0f : 0.0f, timing.lead_length,
                            move.ratio));
    }
    // Lasts as long as the toss above, so both end together; what follows the move hangs on this
    // node.
    push_ptr d =
        c->push(facade.fly(user, grid_cell_t{move.second.x, move.second.y}, timing.lead_length));
    // Only counts 0 and 3 come down. A raised move with a ratio of 0.99 or more skips the subside;
    // a flat one does it at any ratio. Reassigning `d` makes the later nodes wait for the subside,
    // whereas the sound is a side branch that delays nothing.
    if (move.count == 0 || move.count == 3) {
        if (!(move.height > 0.01f) || move.ratio < 0.99)
            d = d->push(facade.subside(user, 1.0));
        if (move.count == 3)
            d->push(facade.se(u"ef093", 1.0f));
    }
    // Count 0 leaves the actor standing at `third`; any other count removes it, including 3 after
    // its landing. The token is dropped last, so the hold covers the placing or erasing.
    if (move.count == 0) {
        d->push(tavrin::Interface::make_place_actor_callback(
                    state, user, grid_cell_t{move.third.x, move.third.y}))
            ->push(facade.drop_handle(token));
    } else {
        d->push(facade.erase_actor(user))->push(facade.drop_handle(token));
    }
    if (!move.text.empty())
        d->push(facade.log(act_serial, move.text));
}

void perform_scatter_sequence(const scatter_record_t& scatter,
                              tavrin::Interface::interface_t& facade, wait_holders_t holders,
                              const timing_t& timing, std::uint64_t act_serial,
                              Xorshift::xorshift_t<32>& generator) {
    if (holders.second == nullptr)
        return;
    tavrin::Interface::implement_t* state = facade.state();
    const push_ptr at_lead = wait_node_at(*holders.second, timing.lead_start);
    const push_ptr at_impact = wait_node_at(*holders.second, timing.impact);
    const push_ptr at_start = wait_node_at(*holders.second, timing.start);
    // All three waits are required even if no entry uses one of them.
    if (at_lead == nullptr || at_impact == nullptr || at_start == nullptr)
        return;
    const float sx = scatter.source_x;
    const float sy = scatter.source_y;
    for (const scatter_entry_t& entry : scatter.entries) {
        const std::shared_ptr<void> token = sequence_token();
        const push_ptr& start =
            entry.moment == 1 ? at_impact : (entry.moment == 2 ? at_start : at_lead);
        const floor_point_t p{sequence_coordinate(entry.to_x), sequence_coordinate(entry.to_y)};
        push_ptr current;
        if (entry.kind == 0) {
            // The actor is held under the new token before the entry's own hold is dropped.
            const push_ptr c =
                start->push(facade.wait_watch(entry.watched))
                    ->push(tavrin::Interface::make_hold_actor_callback(state, entry.unit, token))
                    ->push(facade.drop_handle(entry.hold));
            const float dx = p.x - sx;
            const float dy = p.y - sy;
            const float d = std::sqrt(dx * dx + dy * dy);
            // With no destination the unit is raised to height 3 and subsides, without a flight or
            // a draw from the generator.
            if (std::isnan(d)) {
                current =
                    c->push(tavrin::Interface::make_actor_height_callback(state, entry.unit, 3.0f))
                        ->push(facade.subside(entry.unit, 1.0));
            } else {
                // From (0, 0) to (3, 4): d is 5, a about 0.927, lift about 3.62 and k about 1.03,
                // so the flight takes about 1.22, or 1.47 on a high arc. The height is 7.25 plus a
                // draw: 8.25 to 12.25, or 14.25 to 17.25 when high. Distances under 1.5 count as
                // 1.5, which keeps short hops from becoming flat and instant.
                const float m = std::max(d, 1.5f);
                const float a = std::atan2(std::fabs(dy), std::fabs(dx));
                const float lift = std::pow(m, 0.8f);
                const float k = (0.1f + 0.2f * a) * lift;
                const bool high = entry.arc == 1;
                // Either arc takes exactly one draw, so the arc of one unit does not shift the
                // values drawn for later ones.
                const float drawn = high ? scatter_draw(generator, 0.0f, 3.0f) + 7.0f
                                         : scatter_draw(generator, 1.0f, 5.0f);
                const float height = 2.0f * lift + drawn;
                double duration = static_cast<double>(0.2f * a + k);
                if (high)
                    duration += 0.25;
                const push_ptr placed =
                    c->push(tavrin::Interface::make_place_actor_at_point_callback(
                        state, entry.unit, floor_point_t{sx, sy}, 5.0f));
                placed->push(tavrin::Interface::make_hiscale(state, entry.unit, token, height,
                                                             hiscale_factor_of_angle(a)));
                placed->push(facade.toss(entry.unit, height, 0.0f, duration, 1.0));
                current = placed->push(
                    facade.fly(entry.unit, grid_cell_t{entry.to_x, entry.to_y}, duration));
            }
        } else {
            // An unknown kind, or an effect entry with a null descriptor, flies nothing but still
            // reaches the outcome, text and token steps below.
            current =
                start->push(facade.wait_watch(entry.watched))->push(facade.drop_handle(entry.hold));
            if (entry.kind == 1 && entry.effect != nullptr) {
                const grid_rect_t source{scatter.source_rect.x0, scatter.source_rect.y0,
                                         scatter.source_rect.x1, scatter.source_rect.y1};
                // x1 and y1 are exclusive: x0 = 4, x1 = 6 centres on 4.5, and a single cell 4 to 5
                // centres on 4.
                const float cx = static_cast<float>(source.x0) +
                                 static_cast<float>((source.x1 - 1) - source.x0) / 2.0f;
                const float cy = static_cast<float>(source.y0) +
                                 static_cast<float>((source.y1 - 1) - source.y0) / 2.0f;
                const std::int32_t facing = dir8_of(horizontal_t<float>{p.x - cx, p.y - cy});
                const tavrin::Interface::effect_moments_t times =
                    tavrin::Interface::effect_timing(state, entry.effect->effect_id, source, p);
                const push_ptr shown = current->push(
                    facade.effect(entry.effect->effect_id,
                                  tavrin::Interface::effect_source_t{source, entry.effect->kind_id,
                                                                     entry.effect->state},
                                  facing, {p}, {p}, {}));
                // Moving `current` past the travel wait makes the outcome follow the effect's
                // arrival.
                current = shown->push(facade.wait_time(times.travel))
                              ->push(facade.drop_handle(entry.hold));
            }
        }
        if (entry.outcome == 1 || entry.outcome == 2) {
            current->push(facade.se(u"ef093", 1.0f));
        } else if (entry.outcome == 3) {
            current->push(tavrin::Interface::make_singly_at_point_callback(state, 47, p.x, p.y))
                ->push(facade.wait_time(0.2))
                ->push(facade.drop_handle(entry.hold));
        } else {
            current->push(facade.se(u"sc033", 0.75f));
        }
        // Outcomes 1 and 2 sound alike but part here: a flying unit stays after 0 or 2 and is
        // erased after any other outcome.
        if (entry.kind == 0 && entry.outcome != 0 && entry.outcome != 2)
            current->push(facade.erase_actor(entry.unit));
        if (!entry.text.empty())
            current->push(facade.log(act_serial, entry.text));
        current->push(facade.callback(token));
    }
}

void perform_popup_sequence(const std::vector<std::int32_t>& values,
                            tavrin::Interface::interface_t& facade, wait_holders_t holders,
                            const tavrin::h_rect_t<std::int32_t>& user_rect, bool flag) {
    if (holders.second == nullptr || values.empty())
        return;
    const push_ptr base = wait_node_at(*holders.second, flag ? 0.35 : 0.2);
    if (base == nullptr)
        return;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The waits branch from one base instead of following each other, so each carries its full
        // delay: three values with `flag` appear at 0.35, 0.85 and 1.35.
        base->push(facade.wait_time(0.5 * static_cast<double>(i)))
            ->push(facade.pop_any(static_cast<tavrin::Interface::unit_t>(values[i]),
                                  grid_cell_t{user_rect.x0, user_rect.y0}, 1, 0));
    }
}

}  // namespace tavrin::battle::act
