// The actor creation of the acting layer's entries.

#include "battle/presentation/act/unit_actor.h"

#include <memory>

#include "base/driver/driver.h"
#include "battle/presentation/interface/actor.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/unit/kinds/actor_link_port.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"

namespace tavrin::battle {

std::shared_ptr<driver::has_push_t> push_unit_actor(Interface::interface_t& facade,
                                                    const std::shared_ptr<driver::has_push_t>& node,
                                                    unit::unit_t& unit) {
    if (node == nullptr) {
        return node;
    }
    // Only a battle's own facade makes actors of its units (a facade of
    // another core has no battle behind it); the mode answers which battle
    // that is.
    const actor_link_port_t* link = facade_battle_link();
    state_t* battle = link != nullptr ? link->battle_of(facade) : nullptr;
    if (battle == nullptr) {
        return node;
    }
    battle_hooks_t* hooks = battle->hooks();
    if (hooks == nullptr || !hooks->unit_actor_init) {
        return node;
    }
    const std::shared_ptr<Interface::unit_actor_init_t> init =
        hooks->unit_actor_init(*battle, unit);
    // A facade that makes no actor answers no node: nothing to push.
    if (init != nullptr) {
        if (Interface::node_ptr created = facade.create_actor(init)) {
            node->push(std::move(created));
        }
    }
    return node;
}

}  // namespace tavrin::battle
