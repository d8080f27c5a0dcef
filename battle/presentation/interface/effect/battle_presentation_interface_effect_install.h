#pragma once

namespace tavrin::Interface {

// Installs the maker of the battles' effects port: single and table
// effects, the flash and the thrown objects over the effect runtime's port,
// the process's puppets, tables, sound and camera.
void install_battle_effects();

}  // namespace tavrin::Interface
