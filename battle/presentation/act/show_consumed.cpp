/*
 * Queues the gauge updates for what an act cost on the timeline in the second wait holder, so they
 * play when the act starts and not when perform runs. The order is made with its values unset; the
 * caller fills in those that changed, and perform pushes one callback for each value it finds set.
 */
#include "battle/presentation/act/show_consumed.h"

#include <cmath>

#include "base/driver/driver.h"
#include "base/math/math_helpers.h"
#include "battle/presentation/act/timing.h"
#include "battle/presentation/interface/aliases.h"
#include "battle/presentation/interface/interface.h"

namespace tavrin::battle::act {

show_consumed_t::~show_consumed_t() = default;

void show_consumed_t::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                              const timing_t* timing) {
    if (holders.second == nullptr) {
        return;
    }
    const double start = timing != nullptr ? timing->start : 0.0;
    const push_ptr at = wait_node_at(*holders.second, start);
    // Only `current` decides whether a gauge is touched. `maximum` goes along unchecked, so a
    // caller that sets HP, MP or fullness must set the matching maximum too.
    if (!std::isnan(current.hp)) {
        at->push(facade.set_pc_hp(current.hp, maximum.hp, false));
    }
    if (current.mp != unset_int) {
        at->push(
            tavrin::Interface::make_gauge_callback(facade.state(), current.mp, maximum.mp, false));
    }
    if (current.fullness != unset_int) {
        at->push(tavrin::Interface::make_tp_callback(facade.state(), current.fullness,
                                                     maximum.fullness, unit, false));
    }
    // Mended: the DP was converted unchecked; NaN stays skipped and every
    // other value is truncated within the 32-bit range.
    if (!std::isnan(current.dp)) {
        at->push(tavrin::Interface::make_dp_callback(
            facade.state(), tavrin::SaturatingTruncate(static_cast<double>(current.dp)), false));
    }
    if (voices != nullptr && !voices->empty()) {
        // A start of 2.0 puts the voices at 2.25; without a timing they come at 0.25.
        wait_node_at(*holders.second, start + 0.25)->push(facade.speak(voices, {{unit, {0, 0}}}));
    }
}

std::unique_ptr<show_consumed_t> make_show_consumed(gameid::UNIT_ID unit) {
    return std::make_unique<show_consumed_t>(unit);
}

}  // namespace tavrin::battle::act
