#pragma once

// The actor creation of the acting layer's entries.

#include <memory>

namespace tavrin::driver {
class has_push_t;
}

namespace tavrin::Interface {
class interface_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle {

class actor_link_port_t;

// The installed actor link (battle_presentation_act_install.cpp); null,
// without a log, in a program without the battle's mode.
const actor_link_port_t* facade_battle_link();

// When the facade belongs to a battle's mode (its core is the battle
// system), pushes the node that creates the unit's actor (from its kind,
// footprint and facing as they are now, the record of the unit_actor_init
// hook) behind `node`; nothing otherwise. Answers a copy of `node` in every
// case.
std::shared_ptr<driver::has_push_t> push_unit_actor(Interface::interface_t& facade,
                                                    const std::shared_ptr<driver::has_push_t>& node,
                                                    unit::unit_t& unit);

}  // namespace tavrin::battle
