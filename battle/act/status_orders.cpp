/*
 * Completes status orders and suborders without touching the interface. A body reports through
 * `out`, and what it stores there is the push it was handed, so a chain of orders continues from
 * the same point as if the order were absent. A suborder's perform returns at once, and the
 * holders it took by value end with the call.
 */
#include "battle/act/status_orders.h"

namespace tavrin::battle::act {

// The HUD presentation of these orders is not built yet: each body answers
// `after` and each suborder pushes nothing.

change_aura_t::~change_aura_t() = default;

void change_aura_t::body(push_ptr& out, tavrin::Interface::interface_t&, const push_ptr& after) {
    out = after;
}

set_passive_t::~set_passive_t() = default;

void set_passive_t::body(push_ptr& out, tavrin::Interface::interface_t&, const push_ptr& after) {
    out = after;
}

modify_actor_t::~modify_actor_t() = default;

void modify_actor_t::body(push_ptr& out, tavrin::Interface::interface_t&, const push_ptr& after) {
    out = after;
}

change_tp_t::~change_tp_t() = default;

void change_tp_t::body(push_ptr& out, tavrin::Interface::interface_t&, const push_ptr& after) {
    out = after;
}

change_aura_so::~change_aura_so() = default;

void change_aura_so::perform(tavrin::Interface::interface_t&, wait_holders_t, const timing_t*) {}

set_pasive_so::~set_pasive_so() = default;

void set_pasive_so::perform(tavrin::Interface::interface_t&, wait_holders_t, const timing_t*) {}

show_tp_t::~show_tp_t() = default;

void show_tp_t::perform(tavrin::Interface::interface_t&, wait_holders_t, const timing_t*) {}

}  // namespace tavrin::battle::act
