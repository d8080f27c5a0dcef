/*
 * Turns recorded changes of units' actors into chains of interface nodes. Each perform picks a
 * moment from the act's timing, gets the wait node for it from the second holder and pushes its
 * nodes behind that wait; without a node it does nothing. A node pushed on another waits for it,
 * so the order of the pushes is the order of play, while several nodes pushed on the same one play
 * side by side. Fades last as long as a token lives, so the chains also carry tokens and drop them
 * at the right step.
 */
#include "battle/presentation/act/actor_suborders.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/driver/driver.h"
#include "battle/presentation/act/timing.h"
#include "battle/presentation/act/unit_actor.h"
#include "battle/presentation/interface/aliases.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"

namespace tavrin::battle::act {

namespace {

using tavrin::Interface::fade_timing_t;
using tavrin::Interface::grid_rect_t;

// The wait of `seconds` in the act's second holder; null without holder.
push_ptr actor_moment_node(wait_holders_t holders, double seconds) {
    // Each perform in this file tests for this null before it pushes, so an act without a second
    // holder plays none of these suborders.
    if (holders.second == nullptr) {
        return nullptr;
    }
    return wait_node_at(*holders.second, seconds);
}

// A moment of the act's record; 0.0 without a record.
double actor_moment(const timing_t* timing, double timing_t::*moment) {
    // The member pointer lets a caller choose the moment at run time, as the erasing suborders do
    // with `late`. Without a record the suborder still plays, at second 0.
    return timing != nullptr ? timing->*moment : 0.0;
}

// A fade to nothing under `token`, over `seconds` (at once for 0).
tavrin::Interface::node_ptr fade_out_under(tavrin::Interface::interface_t& facade,
                                           gameid::UNIT_ID unit,
                                           const std::shared_ptr<std::int32_t>& token,
                                           double seconds) {
    // The token is not kept alive by this call: the caller must hold it, or pass it down the
    // chain, for as long as the actor is to stay hidden.
    return tavrin::Interface::make_hide_actor_callback(facade.state(), unit, token,
                                                       fade_timing_t::seconds(seconds),
                                                       fade_timing_t::at_once(false), -1, 0.0);
}

// The entry's effects play at the unit's footprint (exclusive ends).
grid_rect_t entry_rect(const unit::unit_t& unit) {
    // With exclusive ends a one-cell unit at x 3, y 4 gives {3, 4, 4, 5}.
    return {unit.footprint.x0, unit.footprint.y0, unit.footprint.x1, unit.footprint.y1};
}

}  // namespace

// ---------------------------------------------------------------- add_actor_t

add_actor_t::~add_actor_t() = default;

// Builds one chain in which `last` is always the newest node, so every step waits for the one
// before. The lambda captures this function's locals by reference and therefore has to run before
// perform returns.
void add_actor_t::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                          const timing_t* timing) {
    const push_ptr at = actor_moment_node(holders, actor_moment(timing, &timing_t::impact));
    if (at == nullptr) {
        return;
    }
    at_recorded_place([&](unit::unit_t& u) {
        const auto id = static_cast<gameid::UNIT_ID>(u.serial);
        const grid_rect_t rect = entry_rect(u);
        // Without a handle the list is empty but the node is still pushed, so the chain has the
        // same steps either way.
        const auto release = [&] {
            std::vector<std::shared_ptr<void>> held;
            if (handle != nullptr) {
                held.push_back(handle);
            }
            return facade.clear_nodes(std::move(held));
        };
        push_ptr last = at;
        // Each case leaves `last` at the end of its entry, which makes the shared steps below wait
        // until the entry is through.
        switch (entry_mode) {
            case 1:
                // The actor has to exist before it can be lifted, and it is lifted before it
                // settles. The effect hangs behind the settling, so it does not start while the
                // actor is still in the air.
                last = push_unit_actor(facade, last, u);
                last = last->push(
                    tavrin::Interface::make_actor_height_callback(facade.state(), id, 10.0f));
                last = last->push(release());
                last = last->push(facade.subside(id, 1.0));
                last = last->push(facade.singly(41, rect, id, rect));
                break;
            case 2:
            case 3:
                last = last->push(facade.singly(entry_mode == 2 ? 35 : 32, rect, id, rect));
                last = last->push(release());
                last = last->push(facade.wait_time(0.2));
                last = push_unit_actor(facade, last, u);
                break;
            case 5:
                last = push_unit_actor(facade, last, u);
                last = last->push(facade.play_animation(id, "ENTRY", true, 5, 0, {}, 0.0));
                break;
            case 4: {
                last = last->push(release());
                last = push_unit_actor(facade, last, u);
                // The new actor stays hidden while the token lives.
                auto token = std::make_shared<std::int32_t>(0);
                // With 0.0 seconds the actor is hidden at once, right behind the step that made
                // it.
                last = last->push(fade_out_under(facade, id, token, 0.0));
                last = last->push(facade.wait_time(1.0));
                // The token is moved into the chain, so this node is its only owner. The token
                // dies once the 1.0 s wait is over and the node is done, and the hiding ends with
                // it.
                last = last->push(facade.callback(std::shared_ptr<void>(std::move(token))));
                break;
            }
            default:
                last = last->push(release());
                last = push_unit_actor(facade, last, u);
                break;
        }
        // An expired visibility token skips this step. The last argument is 1.0, where the hiding
        // calls pass 0.0, which makes this fade a showing one.
        if (const std::shared_ptr<std::int32_t> token = visibility.lock()) {
            last = last->push(facade.hide_actor(id, token, fade_timing_t::at_once(hidden),
                                                fade_timing_t::at_once(false), -1, 1.0));
        }
        last = last->push(facade.animate_footer_hp(id, 0, max_hp, hp));
        std::vector<tavrin::Interface::aura_t> shown_auras;
        shown_auras.reserve(auras.size());
        for (const std::int32_t kind : auras) {
            // Every kind is paired with 1.0 twice: kinds 4 and 9 become {4, 1, 1} and {9, 1, 1}.
            shown_auras.push_back({kind, 1.0f, 1.0f});
        }
        last->push(facade.set_conditions(id, conditions, std::move(shown_auras)));
    });
}

// ---------------------------------------------------------------- ignite_actor_t

ignite_actor_t::~ignite_actor_t() = default;

void ignite_actor_t::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                             const timing_t* timing) {
    const push_ptr at = actor_moment_node(holders, actor_moment(timing, &timing_t::impact));
    if (at == nullptr) {
        return;
    }
    const push_ptr faded = at->push(
        tavrin::Interface::make_fade_actor_callback(facade.state(), unit, first_flag, second_flag));
    // The sound hangs behind the fade node, so its 0.1 s are counted from there and not from the
    // impact. With only one flag set the fade is silent.
    if (first_flag && second_flag) {
        faded->push(facade.wait_time(0.1))->push(facade.se(u"sb050", 1.0f));
    }
}

// ---------------------------------------------------------------- turn, move, dash

turn_actor_t::~turn_actor_t() = default;

// Shared by the turning, moving and dashing actors, so that all three act at the same moment. Null
// is passed through, and the callers test for it.
push_ptr turn_actor_t::finish_node(wait_holders_t holders, const timing_t* timing) {
    return actor_moment_node(holders, actor_moment(timing, &timing_t::finish));
}

void turn_actor_t::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                           const timing_t* timing) {
    if (const push_ptr at = finish_node(holders, timing)) {
        // The cast does not check the range: a direction of -1 would arrive as 4294967295, so the
        // field has to stay within 0..7.
        at->push(facade.turn(unit, static_cast<std::uint32_t>(direction)));
    }
}

move_actor_t::~move_actor_t() = default;

void move_actor_t::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                           const timing_t* timing) {
    if (const push_ptr at = finish_node(holders, timing)) {
        // The placing hangs behind the turn, so the actor already faces its new way when it is put
        // on the cell.
        at->push(facade.turn(unit, static_cast<std::uint32_t>(direction)))
            ->push(tavrin::Interface::make_place_actor_callback(facade.state(), unit, cell));
    }
}

dash_actor_t::~dash_actor_t() = default;

void dash_actor_t::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                           const timing_t* timing) {
    push_ptr last = finish_node(holders, timing);
    if (last == nullptr) {
        return;
    }
    // The camera steps go into the same chain ahead of the turn, so the actor moves only after
    // them. The reset comes first, so that the camera no longer follows when it is told to look at
    // the cell. With `keep_regard` the chain begins at the turn.
    if (!keep_regard) {
        last = last->push(tavrin::Interface::make_reset_callback(facade.state()));
        last = last->push(
            facade.look_at_cell(unit, cell, std::numeric_limits<float>::quiet_NaN(), 0.0f));
    }
    last = last->push(facade.turn(unit, static_cast<std::uint32_t>(direction)));
    last->push(tavrin::Interface::make_place_actor_callback(facade.state(), unit, cell));
}

// ---------------------------------------------------------------- erasing

erase_actor_t::~erase_actor_t() = default;

void erase_actor_t::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                            const timing_t* timing) {
    // The member pointer is chosen first and read afterwards, so a missing record gives 0.0 for
    // both moments.
    const push_ptr at = actor_moment_node(
        holders, actor_moment(timing, late ? &timing_t::follow : &timing_t::impact));
    if (at == nullptr) {
        return;
    }
    // Written as a negation so that NaN, like zero and negative times, takes the immediate erase.
    if (!(fade_time > 0.0)) {
        at->push(facade.erase_actor(unit));
        return;
    }
    // The token outlives the erase, so the faded actor never shows again.
    auto token = std::make_shared<std::int32_t>(0);
    // For a fade_time of 0.5 the fade starts at the moment, the erase follows 0.5 s later and the
    // token is dropped behind the erase. Dropping it earlier would end the fade while the actor
    // still exists.
    at->push(fade_out_under(facade, unit, token, fade_time))
        ->push(facade.wait_time(fade_time))
        ->push(facade.erase_actor(unit))
        ->push(facade.callback(std::shared_ptr<void>(std::move(token))));
}

erase_actors_t::~erase_actors_t() = default;

void erase_actors_t::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                             const timing_t* timing) {
    push_ptr at = actor_moment_node(
        holders, actor_moment(timing, late ? &timing_t::follow : &timing_t::impact));
    if (at == nullptr) {
        return;
    }
    if (held != nullptr) {
        // `at` moves on to the release node, which is what makes all erases below wait for it.
        at = at->push(facade.callback(std::move(held)));
        // Leaves the member null for certain, so the suborder no longer keeps the object alive
        // once the node has let go of it.
        held.reset();
    }
    // Each unit's chain starts at the same `at`, so the actors go side by side and one unit's
    // smoke does not delay another's erase. An empty list leaves just the release, if there is
    // one.
    for (const gameid::UNIT_ID unit : units) {
        if (vanish_size != 0) {
            at->push(tavrin::Interface::make_vanish_callback(facade.state(), unit, vanish_size))
                ->push(facade.erase_actor(unit));
        } else {
            at->push(facade.erase_actor(unit));
        }
    }
}

// ---------------------------------------------------------------- hide, modify

hide_actor_t::~hide_actor_t() = default;

void hide_actor_t::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                           const timing_t* timing) {
    push_ptr at = actor_moment_node(holders, actor_moment(timing, &timing_t::impact));
    if (at == nullptr) {
        return;
    }
    // Only a weak reference goes to the fade, so the suborder's handle does not prolong it; its
    // owner decides when it ends.
    std::weak_ptr<const void> under = handle;
    if (keep_token) {
        // The actor keeps the token: the fade lasts as long as the actor.
        auto token = std::make_shared<std::int32_t>(0);
        under = token;
        // The actor takes over the only strong reference; otherwise the token would die at the end
        // of this block and the fade with it. `at` advances, so the fade starts after the actor
        // has the token.
        at = at->push(facade.keep_with_actor(unit, std::move(token)));
    }
    at->push(tavrin::Interface::make_hide_actor_callback(
        facade.state(), unit, std::move(under), fade_timing_t::at_once(first_flag),
        fade_timing_t::at_once(second_flag), fade_mode, 0.0));
}

modify_actor_s::~modify_actor_s() = default;

void modify_actor_s::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                             const timing_t* timing) {
    // `at_zero` wins even when a timing record exists, so the change is made before the impact of
    // an act that has a later one.
    const double seconds = at_zero ? 0.0 : actor_moment(timing, &timing_t::impact);
    const push_ptr at = actor_moment_node(holders, seconds);
    if (at == nullptr) {
        return;
    }
    // The values go by position in the order shape, size, opacity, category, which differs from
    // the order of the record's fields.
    const tavrin::Interface::modify_t change{record.shape, record.size, record.opacity,
                                             record.category};
    // The shape changes first; the footer's HP and then its text follow on the changed actor.
    at->push(tavrin::Interface::make_modify_actor_callback(facade.state(), record.unit, change))
        ->push(facade.animate_footer_hp(record.unit, record.footer_arg, record.max_value,
                                        record.value))
        ->push(facade.set_footer(record.unit, record.footer_text));
}

// ---------------------------------------------------------------- hugs

begin_hug_so::~begin_hug_so() = default;

void begin_hug_so::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                           const timing_t* timing) {
    // A start before the act's zero is raised to it: -0.3 becomes 0.0, while 0.4 stays.
    const double seconds = std::max(actor_moment(timing, &timing_t::start), 0.0);
    if (const push_ptr at = actor_moment_node(holders, seconds)) {
        at->push(tavrin::Interface::make_begin_hug_callback(facade.state(), unit, partner, gentle));
    }
}

end_hug_so::~end_hug_so() = default;

void end_hug_so::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                         const timing_t* timing) {
    if (const push_ptr at = actor_moment_node(holders, actor_moment(timing, &timing_t::impact))) {
        // The hug ends last, when the actor already has its final cell and direction.
        at->push(tavrin::Interface::make_place_actor_callback(facade.state(), unit, cell))
            ->push(facade.turn(unit, static_cast<std::uint32_t>(direction)))
            ->push(tavrin::Interface::make_end_hug_callback(facade.state(), unit));
    }
}

// ---------------------------------------------------------------- footer, radar touch

footer_so::~footer_so() = default;

// Uses all_end and not the impact, so the text appears only when the act is over.
void footer_so::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                        const timing_t* timing) {
    const push_ptr at = actor_moment_node(holders, actor_moment(timing, &timing_t::all_end));
    if (at == nullptr) {
        return;
    }
    at->push(facade.set_footer(unit, footer));
}

touch_ladar_so::~touch_ladar_so() = default;

void touch_ladar_so::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                             const timing_t* timing) {
    // Its own wait just below the result, so the radar is touched ahead of
    // every step placed exactly at the result.
    const push_ptr at =
        actor_moment_node(holders, std::nextafter(actor_moment(timing, &timing_t::result), 0.0));
    if (at == nullptr) {
        return;
    }
    at->push(facade.touch_radar(cells));
}

}  // namespace tavrin::battle::act
