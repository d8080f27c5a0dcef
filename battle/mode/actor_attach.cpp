// The attach operations: an actor-creation node with its follow-ups,
// routed to the facade's containers by the battle's set-up state.

#include <memory>

#include "base/driver/driver.h"
#include "battle/presentation/interface/actor.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/system.h"

namespace tavrin::battle {

namespace {

// While the set-up lives every actor waits in the first container. Then the
// second container takes it: in sequence, behind a join over everything it
// holds; otherwise at once, as a root branch (the facade has no container
// of its own for immediate updates: a root branch of the second one starts
// in the same step).
actor_link_t route(Interface::interface_t* facade, const actor_node_t& node, bool setting_up,
                   bool sequence) {
    if (facade == nullptr || node == nullptr) {
        return {node, node};
    }
    if (setting_up) {
        return {node, facade->sub_container()->push(node)};
    }
    const auto container = facade->container();
    if (sequence) {
        return {node, container->join()->push(node)};
    }
    return {node, container->push(node)};
}

}  // namespace

std::int32_t system_t::actor_update_flags() const {
    return init_token != nullptr ? 0 : 2;
}

actor_node_t system_t::make_unit_actor(unit::unit_t& unit, std::int32_t flags) {
    Interface::interface_t* facade = interface_view;
    if (facade == nullptr) {
        return nullptr;
    }
    actor_node_t node = facade->create_actor(make_unit_actor_init(unit));
    if (node == nullptr) {
        return facade->wait_time(0.0);
    }
    actor_node_t chain = node;
    queue_unit_actor_updates(chain, unit, flags);
    return node;
}

actor_node_t system_t::make_lower_actor(unit::lower_t& object, std::int32_t flags) {
    Interface::interface_t* facade = interface_view;
    if (facade == nullptr) {
        return nullptr;
    }
    actor_node_t node = facade->create_actor(make_lower_actor_init(object));
    if (node == nullptr) {
        return facade->wait_time(0.0);
    }
    actor_node_t chain = node;
    queue_lower_actor_updates(chain, object, flags);
    return node;
}

actor_link_t system_t::attach_unit_actor(unit::unit_t& unit, bool sequence) {
    return route(interface_view, make_unit_actor(unit, actor_update_flags()), init_token != nullptr,
                 sequence);
}

actor_link_t system_t::attach_lower_actor(unit::lower_t& object, bool sequence) {
    return route(interface_view, make_lower_actor(object, actor_update_flags()),
                 init_token != nullptr, sequence);
}

actor_link_t system_t::attach_item_actor(unit::litem_t& item, bool sequence) {
    return attach_lower_actor(item, sequence);
}

actor_link_t system_t::attach_party_actor(unit::unit_t& unit) {
    return route(interface_view, make_unit_actor(unit, actor_update_flags()), init_token != nullptr,
                 false);
}

}  // namespace tavrin::battle
