// What the rewards need of the battle's mode: a dropped object's fall-in
// and a reward's footer through the battle system's presentation facade,
// and the scenario script's answer for a family's kotodama.

#include "battle/mode/drop_presentation.h"

#include <memory>
#include <optional>
#include <string>

#include "base/driver/driver.h"
#include "battle/presentation/interface/actor_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/rewards/rewards_port.h"
#include "battle/rules/unit/lower.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/hooks.h"
#include "battle/state/system.h"
#include "gamedata/items/item_name.h"

namespace tavrin::battle {

namespace {

class rewards_t final : public rewards_port_t {
public:
    // Builds two chains. The returned one lifts the object and is not queued here: the caller has
    // to push it, as present_reward does. The other goes into the container at once and lets the
    // object sink after the lift, `second` and the delay are through.
    actor_node_t drop_in(state_t& battle, const actor_node_t& first, const unit::lower_t& object,
                         const actor_node_t& second, double delay) const override {
        Interface::interface_t* facade = facade_of(battle);
        if (facade == nullptr) {
            return nullptr;
        }
        const auto unit = static_cast<Interface::unit_t>(object.serial);
        // Without a first node, a wait of no length gives the lift something to hang on and the
        // caller something to push.
        actor_node_t head = first != nullptr ? first : facade->wait_time(0.0);
        const actor_node_t lifted =
            head->push(Interface::make_actor_height_callback(facade->state(), unit, 2.0f));
        // The order of the waits matters: the delay starts counting only after both watched nodes.
        // They are handed over as weak pointers, which do not own the nodes.
        facade->container()
            ->join()
            ->push(facade->wait_watch(std::weak_ptr<const void>(lifted)))
            ->push(facade->wait_watch(std::weak_ptr<const void>(second)))
            ->push(facade->wait_time(delay))
            ->push(facade->subside(unit, 1.0));
        // The head is returned and not the lift, because pushing the head brings the lift along
        // behind it.
        return head;
    }

    void present_reward(state_t& battle, unit::litem_t& item,
                        const actor_node_t& chain) const override {
        Interface::interface_t* facade = facade_of(battle);
        if (facade == nullptr) {
            return;
        }
        // The caller's chain is the second node to wait for, so the item sinks only after that
        // chain's node.
        const actor_node_t fall = drop_in(battle, nullptr, item, chain, 0.0);
        if (fall != nullptr) {
            facade->container()->push(fall);
        }
        const std::u16string name =
            data::item_display_name(item.item, 0, 3, 8, 3, 8, false, false, false);
        // Pushed on the container by itself, so the footer is also set when there was no fall to
        // push.
        facade->container()->push(facade->set_footer(static_cast<Interface::unit_t>(item.serial),
                                                     Interface::interface_t::text_t(name)));
    }

    std::optional<double> opened_kotodama(state_t& battle, std::int32_t family) const override {
        system_t* system = battle.mode();
        // A missing system, missing hooks and an unset hook all end in an empty result, which
        // keeps them apart from an answer the hook gives.
        battle_hooks_t* const hooks = system != nullptr ? system->hooks() : nullptr;
        if (hooks == nullptr || !hooks->opened_kotodama) {
            return std::nullopt;
        }
        return hooks->opened_kotodama(family);
    }

private:
    static Interface::interface_t* facade_of(const state_t& battle) {
        system_t* system = battle.mode();
        return system != nullptr ? system->interface_view : nullptr;
    }
};

}  // namespace

rewards_port_t& mode_rewards() {
    // Built on the first call, so it is ready even when asked for during the initialisation of
    // static objects elsewhere.
    static rewards_t port;
    return port;
}

}  // namespace tavrin::battle
