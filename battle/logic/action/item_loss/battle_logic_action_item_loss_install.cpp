// The one file of the item-loss actions that touches process-wide state:
// the scatter's count draw on the process-wide xorshift128 generator.

#include "battle/logic/action/item_loss/battle_logic_action_item_loss_install.h"

#include <cstdint>

#include "base/math/random.h"
#include "battle/logic/action/item_loss/item_loss_actions.h"
#include "battle/logic/action/make_action.h"
#include "battle/root.h"

namespace tavrin::battle::logic {

namespace {

// The scatter whose count draw takes the process-wide state.
class process_drop_items_t final : public drop_items_t {
public:
    using drop_items_t::drop_items_t;
    std::int32_t count_draw(std::uint32_t span) override {
        return RandomRange({0, static_cast<std::int32_t>(span)});
    }
};

}  // namespace

void install_item_loss_actions(root_t& root) {
    root.action_builders.Add([](action_build_t& request) {
        build_kind_as<cremation_t>(request, 18);
        build_kind_as<remove_t>(request, 19);
        build_kind_as<process_drop_items_t>(request, 32);
        build_kind_as<sacrifice_t>(request, 34);
        build_kind_as<drop_equip_t>(request, 68);
        build_kind_as<unequip_t>(request, 70);
    });
}

}  // namespace tavrin::battle::logic
