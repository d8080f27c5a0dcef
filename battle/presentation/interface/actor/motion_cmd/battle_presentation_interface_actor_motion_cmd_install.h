#pragma once

namespace tavrin::Interface {

// Installs the maker of the battles' actors port: the actor registry over
// the process's puppets and actor table "btActor", with the motion
// commands.
void install_battle_actors();

}  // namespace tavrin::Interface
