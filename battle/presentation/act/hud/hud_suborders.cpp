/*
 * Places HUD, marker and radar updates on the timeline of a running act. A perform reads one
 * moment from the timing record, gets the wait node for it and hangs its facade nodes there;
 * burn_item_t<0> is instead handed its node in `body`. A missing timing record counts as moment
 * 0.0, whereas a missing second holder makes a perform push nothing. Nodes pushed on the same wait
 * are siblings, so where order matters one node has to be pushed behind the other, as the marker
 * refresh does.
 */
#include "battle/presentation/act/hud/hud_suborders.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/driver/driver.h"
#include "battle/presentation/act/timing.h"
#include "battle/presentation/interface/aliases.h"
#include "battle/presentation/interface/interface.h"

namespace tavrin::battle::act {

namespace {

// The wait of `seconds` on the act's second holder; null without holder.
push_ptr hud_suborder_node(wait_holders_t holders, double seconds) {
    // Callers must test the result for null before pushing on it.
    if (holders.second == nullptr) {
        return nullptr;
    }
    return wait_node_at(*holders.second, seconds);
}

// The member pointer selects the field, so one helper serves every moment: with &timing_t::impact
// and an impact of 1.5 it returns 1.5.
double hud_suborder_moment(const timing_t* timing, double timing_t::*moment) {
    return timing != nullptr ? timing->*moment : 0.0;
}

}  // namespace

// ---------------------------------------------------------------- markers and radar

reset_marker_t::~reset_marker_t() = default;

void reset_marker_t::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                             const timing_t* timing) {
    push_ptr at = hud_suborder_node(holders, hud_suborder_moment(timing, &timing_t::impact));
    if (at == nullptr) {
        return;
    }
    // The mode is set before the refresh reads it.
    if (set_mode) {
        at = at->push(facade.set_marker_mode(marker_mode));
    }
    // Hung on the mode node when there is one, else directly on the wait. The set is a copy made
    // now, so later changes to `request` do not reach the node.
    at->push(facade.reset_markers(std::make_shared<const std::set<tavrin::Interface::unit_t>>(
        request.begin(), request.end())));
}

hide_marker_t::~hide_marker_t() = default;

void hide_marker_t::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                            const timing_t* timing) {
    // Checked once here, while the chain is built. The hider can still go before the moment comes,
    // so the callback gets the weak handle as well.
    if (hider.expired()) {
        return;
    }
    // An impact at 0.6 hides the marker at 0.5; one at 0.05 would give -0.05 and is raised to 0.0.
    const double at_time = std::max(hud_suborder_moment(timing, &timing_t::impact) - 0.1, 0.0);
    const push_ptr at = hud_suborder_node(holders, at_time);
    if (at == nullptr) {
        return;
    }
    at->push(tavrin::Interface::make_hide_marker_callback(facade.state(), unit, hider));
}

update_detect_so::~update_detect_so() = default;

// std::nextafter moves the time one representable step towards 0.0, too little to see but enough
// to differ from the result's own time. A result of 0.0, or no timing record, stays at 0.0 and
// gets no such lead.
void update_detect_so::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                               const timing_t* timing) {
    // Its own wait just below the result: ahead of every step at the result.
    const push_ptr at = hud_suborder_node(
        holders, std::nextafter(hud_suborder_moment(timing, &timing_t::result), 0.0));
    if (at == nullptr) {
        return;
    }
    at->push(facade.touch_radar(cells));
}

// ---------------------------------------------------------------- gauges

show_dp_t::~show_dp_t() = default;

void show_dp_t::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                        const timing_t* timing) {
    const push_ptr at = hud_suborder_node(holders, hud_suborder_moment(timing, &timing_t::all_end));
    if (at == nullptr) {
        return;
    }
    at->push(tavrin::Interface::make_dp_callback(facade.state(), dp, false));
}

show_levelup_t::~show_levelup_t() = default;

void show_levelup_t::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                             const timing_t* timing) {
    const push_ptr at = hud_suborder_node(holders, hud_suborder_moment(timing, &timing_t::all_end));
    if (at == nullptr) {
        return;
    }
    // The player bit wins: a `role` of 3 is handled as the player and the companion branch is not
    // taken. With neither bit set only the footer gauge is updated.
    const bool player = (role & 0x01u) != 0;
    const bool valet = !player && (role & 0x02u) != 0;
    if (player) {
        at->push(tavrin::Interface::make_pc_level_callback(facade.state(), level));
        at->push(facade.set_pc_hp(hp, hp_max, false));
    } else if (valet) {
        at->push(tavrin::Interface::make_valet_state_callback(facade.state(), unit, level));
        at->push(facade.set_valet_hp(unit, hp, hp_max, false));
    }
    // The pop needs both a known role and a changed level; the level and HP nodes above are pushed
    // even when `result_kind` is 0.
    if ((player || valet) && result_kind != 0) {
        at->push(facade.pop_level({cell.x0, cell.y0, cell.x1, cell.y1}, unit, pop_flag));
    }
    at->push(facade.animate_footer_hp(unit, footer_style, hp_max, hp));
}

add_valet_cockpit_so::~add_valet_cockpit_so() = default;

void add_valet_cockpit_so::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                                   const timing_t* timing) {
    // Hangs on the follow moment, unlike the gauges above, which wait for the act's end.
    const push_ptr at = hud_suborder_node(holders, hud_suborder_moment(timing, &timing_t::follow));
    if (at == nullptr) {
        return;
    }
    at->push(facade.add_valet(cockpit.valet, cockpit.valet_key, cockpit.level, cockpit.hp,
                              cockpit.hp_max, cockpit.order));
}

// ---------------------------------------------------------------- indicators

show_alert_so::~show_alert_so() = default;

// This and the next three indicators share one pattern: the wait at the impact, then a single node
// carrying the stored values. Without a second holder the indicator keeps its present state.
void show_alert_so::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                            const timing_t* timing) {
    const push_ptr at = hud_suborder_node(holders, hud_suborder_moment(timing, &timing_t::impact));
    if (at != nullptr) {
        at->push(facade.alert(on));
    }
}

show_anacoustic_so::~show_anacoustic_so() = default;

void show_anacoustic_so::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                                 const timing_t* timing) {
    const push_ptr at = hud_suborder_node(holders, hud_suborder_moment(timing, &timing_t::impact));
    if (at != nullptr) {
        at->push(facade.anacoustic(on));
    }
}

show_loss_so::~show_loss_so() = default;

void show_loss_so::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                           const timing_t* timing) {
    const push_ptr at = hud_suborder_node(holders, hud_suborder_moment(timing, &timing_t::impact));
    if (at != nullptr) {
        at->push(facade.show_loss(on, false));
    }
}

show_dark_so::~show_dark_so() = default;

void show_dark_so::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                           const timing_t* timing) {
    const push_ptr at = hud_suborder_node(holders, hud_suborder_moment(timing, &timing_t::impact));
    if (at != nullptr) {
        at->push(tavrin::Interface::make_dark_callback(facade.state(), level, mode));
    }
}

the_world_so::~the_world_so() = default;

void the_world_so::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                           const timing_t* timing) {
    // The only suborder here that uses the finish moment.
    const push_ptr at = hud_suborder_node(holders, hud_suborder_moment(timing, &timing_t::finish));
    if (at == nullptr) {
        return;
    }
    // The callback owns a weak copy of `holder`, so it does not need this suborder to be alive
    // when the facade calls it.
    at->push(facade.the_world([slot = holder](const std::shared_ptr<void>& effect) {
        // An empty handle returns early, so an effect already in the slot is kept and not cleared.
        if (effect == nullptr) {
            return;
        }
        // Locking keeps the slot alive during the assignment. Storing the new handle releases the
        // slot's hold on the previous effect; if the slot is gone, nothing is stored.
        if (const std::shared_ptr<world_effect_slot_t> kept = slot.lock()) {
            *kept = effect;
        }
    }));
}

// ---------------------------------------------------------------- item burns

burn_item_t<0>::~burn_item_t() = default;

// The moment was chosen by the constructor's argument, so this body serves N = 3 and 6 too. `at`
// is used without a test and must not be null.
void burn_item_t<0>::body(tavrin::Interface::interface_t& facade,
                          const std::shared_ptr<tavrin::driver::has_push_t>& at) {
    // A `second_kind` of 0 gives kind 1; a value such as 5 gives kind 2.
    at->push(facade.pop_any(unit, item, second_kind != 0 ? 2 : 1, 0));
}

}  // namespace tavrin::battle::act
