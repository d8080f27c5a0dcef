/*
 * Turns changes to what the HUD shows of a unit into facade nodes; nothing is displayed while
 * these functions run, since the nodes are advanced later. Each body gets `after` from
 * toppable_t::perform, hangs its nodes there and sets `out` to the node that later orders of the
 * same units follow, which only the level change can move past `after`. The suborders have no
 * `after`: they place a wait on the act's second holder at a moment read from the timing record
 * and hang their nodes on that wait.
 */
#include "battle/presentation/act/hud_orders.h"

#include <cmath>
#include <limits>

#include "base/driver/driver.h"
#include "battle/presentation/act/timing.h"
#include "battle/presentation/interface/aliases.h"
#include "battle/presentation/interface/interface.h"

namespace tavrin::battle::act {

namespace {

// The facade's rectangle is filled by position, so the corners must stay in the order x0, y0, x1,
// y1.
tavrin::Interface::grid_rect_t hud_grid_rect(const cell_rect& rect) {
    return {rect.x0, rect.y0, rect.x1, rect.y1};
}

// The wait of `seconds` on the act's second holder; null without holder.
push_ptr hud_moment_node(wait_holders_t holders, double seconds) {
    // Each perform below tests for this null and leaves, so an act without a second holder shows
    // none of these changes.
    if (holders.second == nullptr) {
        return nullptr;
    }
    return wait_node_at(*holders.second, seconds);
}

// A moment of the act's record; 0.0 without a record.
double hud_moment(const timing_t* timing, double timing_t::*moment) {
    // The member pointer lets one helper read whichever moment the caller picks. A missing record
    // moves the nodes to 0.0 instead of dropping them.
    return timing != nullptr ? timing->*moment : 0.0;
}

}  // namespace

// ---------------------------------------------------------------- footer_t

footer_t::~footer_t() = default;

void footer_t::body(push_ptr& out, tavrin::Interface::interface_t& facade, const push_ptr& after) {
    after->push(facade.set_footer(target, footer));
    out = after;
}

// ---------------------------------------------------------------- change_hp_t

change_hp_t::~change_hp_t() = default;

void change_hp_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                       const push_ptr& after) {
    push_ptr prev = after;
    // With a delay of 0.5 a wait goes behind `after` and the rest hangs on that wait. Zero, a
    // negative value or NaN fails the comparison, and the nodes hang on `after` itself.
    if (delay > 0.0) {
        prev = after->push(facade.wait_time(delay));
    }
    // The gauge, the footer and the pop start together behind `prev`.
    if (is_player) {
        // The player is tested first, so a unit with both flags moves only the player's gauge, and
        // a unit with neither moves just the footer gauge.
        prev->push(facade.set_pc_hp(change.new_value, change.max_value, false));
    } else if (is_valet) {
        prev->push(facade.set_valet_hp(target, change.new_value, change.max_value, false));
    }
    prev->push(
        facade.animate_footer_hp(target, change.footer_arg, change.max_value, change.new_value));
    // A shown change of 0 pops nothing even with `pop` set. The flag passed with the number
    // follows the sign of the requested change, not that of `shown`.
    const std::int32_t shown = shown_delta(change);
    if (pop && shown != 0) {
        prev->push(facade.pop_number(hud_grid_rect(rect), target, static_cast<double>(shown),
                                     change.requested_delta < 0.0));
    }
    out = after;
}

// ---------------------------------------------------------------- pop_hp_t

pop_hp_t::~pop_hp_t() = default;

void pop_hp_t::body(push_ptr& out, tavrin::Interface::interface_t& facade, const push_ptr& after) {
    // The flag passed with the number is the order's own `negative` field, not a sign worked out
    // from `change` as in change_hp_t.
    const auto shown = static_cast<double>(shown_delta(change));
    push_ptr prev = after;
    if (delay > 0.0) {
        prev = after->push(facade.wait_time(delay));
    }
    // Pops whatever the change is, 0 included.
    prev->push(facade.pop_number(hud_grid_rect(rect), target, shown, negative));
    out = after;
}

// ---------------------------------------------------------------- change_lv_t

change_lv_t::~change_lv_t() = default;

void change_lv_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                       const push_ptr& after) {
    // Performed once: the payload goes to the callback that drops it.
    std::shared_ptr<void> held = std::move(payload);
    // On the branches that return early `held` is the order's last hold on the payload, so it is
    // let go when the body returns and not behind any node.
    payload.reset();
    const tavrin::Interface::grid_rect_t area = hud_grid_rect(rect);
    push_ptr prev = after;
    if (is_player || is_valet) {
        if (is_player) {
            // The level callback is a side branch. The HP node becomes `prev`, so the pop, the
            // footer gauge and later orders of the unit follow the HP node.
            prev->push(tavrin::Interface::make_pc_level_callback(facade.state(), level));
            prev = prev->push(facade.set_pc_hp(hp, max_hp, false));
        } else {
            prev->push(tavrin::Interface::make_valet_state_callback(facade.state(), target, level));
            prev = prev->push(facade.set_valet_hp(target, hp, max_hp, false));
        }
        // The count only decides whether there is a pop: 1 and 5 give the same single pop.
        if (pop_count > 0) {
            prev->push(facade.pop_level(area, target, pop_flag));
        }
        prev->push(facade.animate_footer_hp(target, footer_arg, max_hp, hp));
        out = prev;
        return;
    }
    // Without another unit the footer gauge is the whole display, and `out` is `after` unchanged,
    // so later orders start alongside it.
    if (other_unit == 0) {
        prev->push(facade.animate_footer_hp(target, footer_arg, max_hp, hp));
        out = prev;
        return;
    }
    const std::int32_t effect = facade.is_actor_flagged(other_unit) ? 82 : 81;
    // From here each node hangs on the one before it, so the camera, the gauge, the log line and
    // the effect come one after another and later orders wait for the whole sequence.
    const push_ptr a = prev->push(tavrin::Interface::make_reset_callback(facade.state()));
    const push_ptr b =
        a->push(facade.look_at_rect(camera_arg, area, std::numeric_limits<float>::quiet_NaN()));
    const push_ptr c = b->push(facade.wait_time(0.5));
    prev = c->push(facade.animate_footer_hp(target, footer_arg, max_hp, hp));
    // An empty text leaves `prev` at the footer gauge, and the effect then follows the gauge
    // directly.
    if (!log_text.empty()) {
        prev = prev->push(facade.log(serial, log_text));
    }
    const push_ptr d = prev->push(facade.singly(effect, area, target, area));
    const push_ptr e = d->push(facade.wait_time(0.75));
    // The order gives up its hold on the payload only behind the effect and the 0.75 second wait.
    prev = e->push(facade.callback(std::move(held)));
    // For -1 the payload callback is the last node, and later orders follow that.
    if (other_unit != -1) {
        prev = prev->push(facade.regard(other_unit));
    }
    out = prev;
}

// ---------------------------------------------------------------- change_valet_turn_t

change_valet_turn_t::~change_valet_turn_t() = default;

// Shows nothing: the companion's turn change has no display of its own.
void change_valet_turn_t::body(push_ptr& out, tavrin::Interface::interface_t&,
                               const push_ptr& after) {
    // Handing `after` on keeps the chain whole, because toppable_t::perform records nothing for a
    // null result.
    out = after;
}

// ---------------------------------------------------------------- actor_condition_t

actor_condition_t::~actor_condition_t() = default;

void actor_condition_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                             const push_ptr& after) {
    after->push(facade.update_conditions(target, added, removed));
    out = after;
}

// ---------------------------------------------------------------- scope_t

scope_t::~scope_t() = default;

void scope_t::body(push_ptr& out, tavrin::Interface::interface_t& facade, const push_ptr& after) {
    // The order holds `scope` weakly, so it does not keep the value alive until the pass.
    after->push(facade.scope(scope_id, scope, flag));
    out = after;
}

// ---------------------------------------------------------------- show_hp_t

show_hp_t::~show_hp_t() = default;

void show_hp_t::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                        const timing_t* timing) {
    // at_zero bypasses the record, so it gives 0.0 even when the record has an all_end.
    const push_ptr at =
        hud_moment_node(holders, at_zero ? 0.0 : hud_moment(timing, &timing_t::all_end));
    if (at == nullptr) {
        return;
    }
    // Bit 0 is tested first: role 3 moves only the player's gauge, and role 0 moves only the
    // footer gauge.
    if ((role & 0x01u) != 0) {
        at->push(facade.set_pc_hp(hp, hp_max, false));
    } else if ((role & 0x02u) != 0) {
        at->push(facade.set_valet_hp(valet, hp, hp_max, false));
    }
    at->push(facade.animate_footer_hp(id, value, hp_max, hp));
}

// ---------------------------------------------------------------- actor_condition_so

actor_condition_so::~actor_condition_so() = default;

void actor_condition_so::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                                 const timing_t* timing) {
    // all_end wins over finish, finish over the follow.
    double timing_t::*moment = &timing_t::follow;
    if (at_end) {
        moment = &timing_t::all_end;
    } else if (at_finish) {
        moment = &timing_t::finish;
    }
    // Without a record all three choices come to 0.0.
    const push_ptr at = hud_moment_node(holders, hud_moment(timing, moment));
    if (at == nullptr) {
        return;
    }
    at->push(facade.update_conditions(unit, added, removed));
}

// ---------------------------------------------------------------- update_marker_t

update_marker_t::~update_marker_t() = default;

void update_marker_t::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                              const timing_t* timing) {
    // NaN is unequal even to itself, so it takes std::isnan to find it. A delay of 0.0 is a real
    // delay and selects all_end, not the impact.
    const bool now = std::isnan(delay);
    push_ptr at =
        hud_moment_node(holders, hud_moment(timing, now ? &timing_t::impact : &timing_t::all_end));
    if (at == nullptr) {
        return;
    }
    if (!now) {
        at = at->push(facade.wait_time(delay));
    }
    at->push(tavrin::Interface::construct_update_marker_callback(facade.state(), refresh_all));
}

}  // namespace tavrin::battle::act
