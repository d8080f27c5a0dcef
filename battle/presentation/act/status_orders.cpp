/*
 * Turns status changes (aura, passive, shape, TP) into nodes that show them. The body methods hang
 * their nodes behind the node they are given and hand that same node back, so whatever follows
 * runs beside the change instead of waiting for it. The perform methods have no such node: they
 * take a moment of the act's timing on the second wait holder and push a single node there, or do
 * nothing without that holder.
 */
#include "battle/presentation/act/status_orders.h"

#include <limits>

#include "base/driver/driver.h"
#include "battle/presentation/act/timing.h"
#include "battle/presentation/interface/aliases.h"
#include "battle/presentation/interface/interface.h"

namespace tavrin::battle::act {

namespace {

tavrin::Interface::aura_t status_aura(const aura_t& aura) {
    return {aura.kind, aura.first, aura.second};
}

// The wait of `moment` of the act on its second holder; null without
// holder.
push_ptr status_moment_node(wait_holders_t holders, const timing_t* timing,
                            double timing_t::*moment) {
    // Only the second holder counts here. Without it the callers return early and the change is
    // not shown; without timing the moment is 0.0, the start of the holder.
    if (holders.second == nullptr) {
        return nullptr;
    }
    return wait_node_at(*holders.second, timing != nullptr ? timing->*moment : 0.0);
}

// The footer node of a change of shape: the name when there is one, else
// the HP gauge.
node_ptr shape_footer_node(tavrin::Interface::interface_t& facade, gameid::UNIT_ID unit,
                           const footer_value_t& footer) {
    // The node is only made here; the caller must push it. With a non-empty text the gauge values
    // are ignored.
    if (!footer.text.empty()) {
        return facade.set_footer(unit, footer.text);
    }
    return facade.animate_footer_hp(unit, footer.arg, footer.max_value, footer.value);
}

}  // namespace

change_aura_t::~change_aura_t() = default;

void change_aura_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                         const push_ptr& after) {
    after->push(tavrin::Interface::make_change_aura_callback(facade.state(), target,
                                                             status_aura(aura), flag));
    // Returns the incoming node, not the callback, so the next step does not wait for the aura.
    out = after;
}

set_passive_t::~set_passive_t() = default;

void set_passive_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                         const push_ptr& after) {
    after->push(facade.set_passive(target, passive, first_flag, second_flag));
    out = after;
}

modify_actor_t::~modify_actor_t() = default;

void modify_actor_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                          const push_ptr& after) {
    const tavrin::Interface::modify_t modification{shape, shape_a, shape_b, marker, shape_flag};
    // skip_effects wins over force: with both set the short path runs. force only overrides the
    // busy test, which is not even asked then.
    const bool full = !skip_effects && (force || !facade.is_actor_busy(unit));
    if (!full) {
        // The new shape and footer at once: no effects, sound or waits.
        const push_ptr applied = after->push(
            tavrin::Interface::make_modify_actor_callback(facade.state(), unit, modification));
        // Behind the shape change, so the footer never shows the new values before the actor has
        // its new shape.
        applied->push(shape_footer_node(facade, unit, footer));
        out = after;
        return;
    }
    // An instant change keeps the chain; its waits pass on their first step.
    const double smallest = std::numeric_limits<double>::min();
    const tavrin::Interface::grid_rect_t area{rect.x0, rect.y0, rect.x1, rect.y1};
    push_ptr prev = after;
    // Each effect hangs behind the one before it, and the sound behind the last. The shape then
    // changes after a 0.5 s wait, and the footer follows it; a normal change thus holds 0.8 s of
    // waits in total.
    for (const std::int32_t effect : {40, 41, 42, 43}) {
        prev = prev->push(facade.singly(effect, area, unit, area));
    }
    prev = prev->push(facade.se(u"sc112", 1.0f));
    prev = prev->push(facade.wait_time(instant ? smallest : 0.5));
    prev = prev->push(
        tavrin::Interface::make_modify_actor_callback(facade.state(), unit, modification));
    prev = prev->push(shape_footer_node(facade, unit, footer));
    prev->push(facade.wait_time(instant ? smallest : 0.3));
    // The whole chain is a side branch: even the full presentation does not delay what the caller
    // pushes next.
    out = after;
}

change_tp_t::~change_tp_t() = default;

void change_tp_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                       const push_ptr& after) {
    after->push(tavrin::Interface::make_tp_callback(facade.state(), tp, max_tp, target, flag));
    out = after;
}

change_aura_so::~change_aura_so() = default;

void change_aura_so::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                             const timing_t* timing) {
    // The three perform methods differ in their moment: the aura changes at follow, the passive at
    // impact and the TP at all_end.
    const push_ptr at = status_moment_node(holders, timing, &timing_t::follow);
    if (at == nullptr) {
        return;
    }
    at->push(tavrin::Interface::make_change_aura_callback(facade.state(), unit, status_aura(aura),
                                                          flag));
}

set_pasive_so::~set_pasive_so() = default;

void set_pasive_so::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                            const timing_t* timing) {
    const push_ptr at = status_moment_node(holders, timing, &timing_t::impact);
    if (at == nullptr) {
        return;
    }
    at->push(facade.set_passive(unit, passive, first_flag, second_flag));
}

show_tp_t::~show_tp_t() = default;

void show_tp_t::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                        const timing_t* timing) {
    const push_ptr at = status_moment_node(holders, timing, &timing_t::all_end);
    if (at == nullptr) {
        return;
    }
    at->push(tavrin::Interface::make_tp_callback(facade.state(), tp, tp_max, unit, show_change));
}

}  // namespace tavrin::battle::act
