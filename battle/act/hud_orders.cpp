/*
 * Gives the HUD orders and suborders bodies that leave the push chain as it was. An order hands
 * its `after` node back through `out`, so whatever is chained next attaches where it would have
 * without the order. No body uses the facade or dereferences `after`, so a null `after` passes
 * through as a null `out`.
 */
#include "battle/act/hud_orders.h"

namespace tavrin::battle::act {

// The HUD presentation of these orders is not built yet: each body answers
// `after` and each suborder pushes nothing.

footer_t::~footer_t() = default;

void footer_t::body(push_ptr& out, tavrin::Interface::interface_t&, const push_ptr& after) {
    // Without this assignment `out` would keep whatever the caller passed in, not the node to
    // continue from.
    out = after;
}

change_hp_t::~change_hp_t() = default;

void change_hp_t::body(push_ptr& out, tavrin::Interface::interface_t&, const push_ptr& after) {
    out = after;
}

pop_hp_t::~pop_hp_t() = default;

void pop_hp_t::body(push_ptr& out, tavrin::Interface::interface_t&, const push_ptr& after) {
    out = after;
}

change_lv_t::~change_lv_t() = default;

void change_lv_t::body(push_ptr& out, tavrin::Interface::interface_t&, const push_ptr& after) {
    out = after;
}

change_valet_turn_t::~change_valet_turn_t() = default;

void change_valet_turn_t::body(push_ptr& out, tavrin::Interface::interface_t&,
                               const push_ptr& after) {
    out = after;
}

actor_condition_t::~actor_condition_t() = default;

void actor_condition_t::body(push_ptr& out, tavrin::Interface::interface_t&,
                             const push_ptr& after) {
    out = after;
}

scope_t::~scope_t() = default;

void scope_t::body(push_ptr& out, tavrin::Interface::interface_t&, const push_ptr& after) {
    out = after;
}

show_hp_t::~show_hp_t() = default;

// Holders and timing go unread, so null ones make no difference here.
void show_hp_t::perform(tavrin::Interface::interface_t&, wait_holders_t, const timing_t*) {}

actor_condition_so::~actor_condition_so() = default;

void actor_condition_so::perform(tavrin::Interface::interface_t&, wait_holders_t, const timing_t*) {
}

update_marker_t::~update_marker_t() = default;

void update_marker_t::perform(tavrin::Interface::interface_t&, wait_holders_t, const timing_t*) {}

}  // namespace tavrin::battle::act
