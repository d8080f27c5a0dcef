#pragma once

namespace tavrin::Interface {

// Installs the maker of the battles' actors port (battle_actors_t) over the
// process's puppets and actor table "btActor".
void install_battle_actors();

}  // namespace tavrin::Interface
