#pragma once

namespace tavrin::Interface {

// Installs the maker of the battles' sound port: sound effects by name and
// the battle's speech over the program's sound layer and clock.
void install_battle_sound();

}  // namespace tavrin::Interface
