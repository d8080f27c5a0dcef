#pragma once

// The mode's side of the actor making port
// (battle/rules/spawn/actor_making_port.h): the spawning rules' actors made
// on the battle system over their state, through its facade. Installed by
// battle_mode_install.cpp.

namespace tavrin::battle {

class actor_making_port_t;

// The mode's port object; lives for the whole process.
actor_making_port_t& mode_actor_making();

}  // namespace tavrin::battle
