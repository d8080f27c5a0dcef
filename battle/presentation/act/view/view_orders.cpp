/*
 * Carries out the view orders and suborders by pushing facade callbacks onto the driver's node
 * chain. An order's body receives the node to follow and hands back the last node it pushed, so
 * the next order lines up behind it. A suborder's perform first turns a moment of the act's timing
 * into a wait node and pushes its callback behind that, handing nothing back.
 */
#include "battle/presentation/act/view/view_orders.h"

#include "base/driver/driver.h"
#include "battle/presentation/act/timing.h"
#include "battle/presentation/interface/aliases.h"
#include "battle/presentation/interface/interface.h"

namespace tavrin::battle::act {

namespace {

// The wait of `moment` of the act on its second holder; null without
// holder.
push_ptr view_moment_node(wait_holders_t holders, const timing_t* timing,
                          double timing_t::*moment) {
    if (holders.second == nullptr) {
        return nullptr;
    }
    // The member pointer lets one helper serve different moments; without a timing record the wait
    // is placed at 0.0.
    return wait_node_at(*holders.second, timing != nullptr ? timing->*moment : 0.0);
}

// Builds a new shared set, converting each serial to the facade's unit type, so the pushed node
// does not refer to the order's own set.
tavrin::Interface::interface_t::unit_set view_unit_set(const std::set<std::int32_t>& units) {
    return std::make_shared<const std::set<tavrin::Interface::unit_t>>(units.begin(), units.end());
}

}  // namespace

marker_t::~marker_t() = default;

void marker_t::body(push_ptr& out, tavrin::Interface::interface_t& facade, const push_ptr& after) {
    out = after->push(facade.set_markers(view_unit_set(units)));
}

marker_blind_t::~marker_blind_t() = default;

void marker_blind_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                          const push_ptr& after) {
    out = after->push(tavrin::Interface::make_sight_callback(facade.state(), unlimited));
}

upd_marker_t::~upd_marker_t() = default;

void upd_marker_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                        const push_ptr& after) {
    push_ptr prev = after;
    // The mode node goes first so that the refresh runs with the new mode in place; without
    // `set_mode` the refresh follows `after` directly.
    if (set_mode) {
        prev = prev->push(facade.set_marker_mode(mode));
    }
    out = prev->push(facade.update_markers(refresh_all));
}

scope_so::~scope_so() = default;

void scope_so::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                       const timing_t* timing) {
    const push_ptr at = view_moment_node(holders, timing, &timing_t::follow);
    if (at == nullptr) {
        return;
    }
    at->push(facade.scope(unit, scope, flag));
}

marker_so::~marker_so() = default;

void marker_so::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                        const timing_t* timing) {
    const push_ptr at =
        view_moment_node(holders, timing, early ? &timing_t::impact : &timing_t::follow);
    // Without a second holder the suborder is skipped silently and the marks stay unchanged.
    if (at == nullptr) {
        return;
    }
    at->push(facade.set_markers(view_unit_set(units)));
}

marker_blind_so::~marker_blind_so() = default;

void marker_blind_so::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                              const timing_t* timing) {
    const push_ptr at = view_moment_node(holders, timing, &timing_t::follow);
    if (at == nullptr) {
        return;
    }
    at->push(tavrin::Interface::make_sight_callback(facade.state(), blind));
}

}  // namespace tavrin::battle::act
