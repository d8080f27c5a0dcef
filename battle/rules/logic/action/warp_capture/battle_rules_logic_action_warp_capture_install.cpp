// The one file of the moving and taking actions that touches the battle's
// root.

#include "battle/rules/logic/action/warp_capture/battle_rules_logic_action_warp_capture_install.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "battle/rules/logic/action/make_action.h"
#include "battle/rules/logic/action/warp_capture/capture.h"
#include "battle/rules/logic/action/warp_capture/hug_group_reports.h"
#include "battle/rules/logic/action/warp_capture/reservations.h"
#include "battle/rules/logic/action/warp_capture/steal_take.h"
#include "battle/rules/logic/action/warp_capture/warp.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/root.h"

namespace tavrin::battle::logic {

void install_warp_capture_actions(root_t& root) {
    // The builder is called with a request and leaves its result in `built`; a request of a kind
    // not listed here passes through untouched.
    root.action_builders.Add([](action_build_t& request) {
        build_kind_as<warp_t>(request, 7);
        build_kind_as<capture_t>(request, 11);
        build_kind_as<steal_t>(request, 37);
        build_kind_as<take_t>(request, 62);
        // Built by hand because auto_capture_t takes `forced` as an extra constructor argument.
        // The test of `built` keeps an action that is already there from being replaced.
        if (!request.built && request.row.kind() == implicit_auto_capture_kind) {
            request.built = std::make_unique<auto_capture_t>(
                request.act, request.user, request.identified, request.use, request.row,
                request.base_row, request.forced);
        }
    });
}

void install_warp_capture_hooks(battle_hooks_t& hooks) {
    // A null `keys` means every reservation, while an empty list is still a list and selects by an
    // empty set of ids. The act takes precedence: the order list is used only when no act is
    // given, and with neither nothing happens.
    hooks.process_reservations.Set([](state_t& system, const std::vector<std::uint32_t>* keys,
                                      act::action_t* act, act::order_list_t* orders) {
        if (keys == nullptr) {
            if (act != nullptr) {
                fire_reservations(system, *act);
            } else if (orders != nullptr) {
                emit_reservations(*orders, {}, system);
            }
            return;
        }
        std::unordered_set<std::int32_t> ids;
        for (const std::uint32_t key : *keys) {
            // The slot passes serials unsigned but the reservation functions take signed ids. The
            // cast keeps the bits, so a serial above 2147483647 becomes a negative id.
            ids.insert(static_cast<std::int32_t>(key));
        }
        if (act != nullptr) {
            fire_reservations_of(system, ids, *act);
        } else if (orders != nullptr) {
            emit_reservations_of(ids, *orders, {}, system);
        }
    });
    // The hug group's report passes of the linked-unit refresh (no viewer
    // reaches them through the slot).
    hooks.passive_group_24000007_orders.Set([](unit::unit_t& unit, act::order_list_t& orders) {
        report_passive_group_orders(orders, unit, nullptr);
    });
    hooks.passive_group_24000007_suborders.Set(
        [](unit::unit_t& unit, act::action_t& act) { report_passive_group_suborders(act, unit); });
}

}  // namespace tavrin::battle::logic
