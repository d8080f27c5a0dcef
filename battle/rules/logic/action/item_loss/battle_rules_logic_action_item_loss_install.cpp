// The one file of the item-loss actions that touches process-wide state:
// the scatter's count draw on the process-wide xorshift128 generator.

#include "battle/rules/logic/action/item_loss/battle_rules_logic_action_item_loss_install.h"

#include <cstdint>
#include <memory>

#include "base/math/random.h"
#include "battle/rules/logic/action/item_loss/item_loss_actions.h"
#include "battle/rules/logic/action/make_action.h"
#include "battle/state/data/root.h"

namespace tavrin::battle::logic {

namespace {

// The scatter's count draw on the process-wide state.
std::int32_t shared_item_count(const RandomRangePair& range) {
    return RandomRange(range);
}

}  // namespace

void install_item_loss_actions(root_t& root) {
    root.action_builders.Add([](action_build_t& request) {
        build_kind_as<cremation_t>(request, 18);
        build_kind_as<remove_t>(request, 19);
        if (!request.built && request.row.kind() == 32) {
            auto made =
                std::make_unique<drop_items_t>(request.act, request.user, request.identified,
                                               request.use, request.row, request.base_row);
            made->shared_count = &shared_item_count;
            request.built = std::move(made);
        }
        build_kind_as<sacrifice_t>(request, 34);
        build_kind_as<drop_equip_t>(request, 68);
        build_kind_as<unequip_t>(request, 70);
    });
}

}  // namespace tavrin::battle::logic
