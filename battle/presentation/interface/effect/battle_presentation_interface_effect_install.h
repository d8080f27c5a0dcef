#pragma once

namespace tavrin::Interface {

struct effect_units_t;

// The program's door to the battle's units (unit_door.h), which the battle's
// assembly fills.
effect_units_t& program_effect_units();

// Installs the maker of the battles' effects port: single and table
// effects, the flash and the thrown objects over the effect runtime's port,
// the process's puppets, tables, sound and camera, and the program's door
// to the battle's units; the door's slots are checked with the ports
// (start-up logs them when empty). Once, before start-up.
void install_battle_effects();

}  // namespace tavrin::Interface
