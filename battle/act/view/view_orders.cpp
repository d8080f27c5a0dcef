/*
 * Turns marker and scope orders into steps of a push chain. upd_marker_t is the one that reaches
 * the interface: its body appends facade pushes to `after` and answers the last one. The other
 * bodies hand `after` on unchanged, and the suborders return at once.
 */
#include "battle/act/view/view_orders.h"

#include "battle/interface/interface.h"
#include "core/driver.h"

namespace tavrin::battle::act {

marker_t::~marker_t() = default;

void marker_t::body(push_ptr& out, tavrin::Interface::interface_t&, const push_ptr& after) {
    out = after;
}

marker_blind_t::~marker_blind_t() = default;

void marker_blind_t::body(push_ptr& out, tavrin::Interface::interface_t&, const push_ptr& after) {
    out = after;
}

upd_marker_t::~upd_marker_t() = default;

void upd_marker_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                        const push_ptr& after) {
    push_ptr prev = after;
    // The mode step is linked before the update step, so the update follows the new mode. With
    // set_mode off, the update hangs directly on `after`, which must not be null here.
    if (set_mode) {
        prev = prev->push(facade.set_marker_mode(mode));
    }
    out = prev->push(facade.update_markers(refresh_all));
}

scope_so::~scope_so() = default;

void scope_so::perform(tavrin::Interface::interface_t&, wait_holders_t, const timing_t*) {}

marker_so::~marker_so() = default;

void marker_so::perform(tavrin::Interface::interface_t&, wait_holders_t, const timing_t*) {}

marker_blind_so::~marker_blind_so() = default;

void marker_blind_so::perform(tavrin::Interface::interface_t&, wait_holders_t, const timing_t*) {}

}  // namespace tavrin::battle::act
