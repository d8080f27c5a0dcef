// The battle system's actor creation for the acting layer's entries.

#include <memory>

#include "base/driver/driver.h"
#include "battle/presentation/interface/actor.h"
#include "battle/presentation/interface/interface.h"
#include "battle/state/data/hooks.h"
#include "battle/state/system.h"

namespace tavrin::battle {

std::shared_ptr<driver::has_push_t> system_t::push_unit_actor(
    Interface::interface_t& facade, const std::shared_ptr<driver::has_push_t>& node,
    unit::unit_t& unit) {
    // Only the battle system's own facade makes actors of its units (a
    // facade of another core has no battle behind it).
    auto* system = dynamic_cast<system_t*>(facade.core());
    if (system == nullptr || node == nullptr) {
        return node;
    }
    battle_hooks_t* hooks = system->hooks();
    if (hooks == nullptr || !hooks->unit_actor_init) {
        return node;
    }
    const std::shared_ptr<Interface::unit_actor_init_t> init =
        hooks->unit_actor_init(*system, unit);
    // A facade that makes no actor answers no node: nothing to push.
    if (init != nullptr) {
        if (Interface::node_ptr created = facade.create_actor(init)) {
            node->push(std::move(created));
        }
    }
    return node;
}

}  // namespace tavrin::battle
