/*
 * Keeps the darkness levels of the two sides in step with the units that cast them and shows the
 * result. Both display paths, the order list and the act's suborders, begin with check_darkness,
 * which alters the floor settings itself and reports whether anything changed. Because the first
 * check uses up the change, a second one straight after it reports nothing and adds no display.
 */
#include "battle/rules/logic/action/field_states/darkness.h"

#include <memory>
#include <utility>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/hud/hud_suborders.h"
#include "battle/presentation/act/hud/hud_top_orders.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/floor_settings.h"
#include "battle/state/data/state.h"

namespace tavrin::battle::logic {

namespace {

// The passive kind of the units that cast a darkness.
constexpr std::int32_t darkness_source_passive = 131;

}  // namespace

darkness_check_t check_darkness(state_t& system) {
    darkness_check_t result;
    std::unique_ptr<darkness_state_t>& pair = system.floor_settings.darkness;
    if (pair == nullptr) {
        return result;
    }
    bool friendly_source = false;
    bool hostile_source = false;
    for (const auto& [serial, unit] : system.units) {
        if (unit == nullptr || !unit->has_passive(darkness_source_passive)) {
            continue;
        }
        // The two bytes are read independently, so one unit with both non-zero is a source for
        // both sides.
        friendly_source = friendly_source || unit->side.ally != 0;
        hostile_source = hostile_source || unit->side.foe != 0;
        if (friendly_source && hostile_source) {
            break;
        }
    }
    // The test for a positive value keeps a side already at 0.0 from being reported as changed
    // again.
    if (!friendly_source && pair->friendly_side > 0.0f) {
        pair->friendly_side = 0.0f;
        result.changed = true;
    }
    if (!hostile_source && pair->hostile_side > 0.0f) {
        pair->hostile_side = 0.0f;
        result.changed = true;
    }
    // Deleting the pair counts as a change even when both levels were already 0.0; the next check
    // finds no pair and answers unchanged.
    if (!friendly_source && !hostile_source) {
        pair.reset();
        return {true, 0.0f};
    }
    // With 0.3 on the friendly side and 0.5 on the hostile one the level is 0.5.
    result.level =
        pair->hostile_side > pair->friendly_side ? pair->hostile_side : pair->friendly_side;
    return result;
}

void push_show_dark_keyed(state_t& system, act::order_list_t& orders, std::int32_t key,
                          bool chain_all) {
    const darkness_check_t check = check_darkness(system);
    // The level may be above zero here: when one side loses its source, the other side's darkness
    // is what gets shown.
    if (!check.changed) {
        return;
    }
    auto order = std::make_shared<act::show_dark_t>(static_cast<gameid::UNIT_ID>(key), 0);
    // Flags 0x100 chain after everything the presentation holds; 0 chains
    // after nothing.
    order->chain_in_stage = false;
    order->wait_in_main = chain_all;
    order->darkness = check.level;
    order->dark_arg = 1;
    orders.push_back(std::move(order));
}

void push_show_dark(state_t& system, act::order_list_t& orders, const unit::unit_t* unit,
                    bool chain_all) {
    push_show_dark_keyed(system, orders,
                         unit != nullptr ? static_cast<std::int32_t>(unit->serial) : 0, chain_all);
}

void push_show_dark_so(state_t& system, act::action_t& act) {
    const darkness_check_t check = check_darkness(system);
    if (!check.changed) {
        return;
    }
    auto shown = std::make_unique<act::show_dark_so>();
    shown->level = check.level;
    shown->mode = 1;
    act.push_suborder(std::move(shown));
}

}  // namespace tavrin::battle::logic
