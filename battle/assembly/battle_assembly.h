#pragma once

// The battle's assembly: the rules' action builders and hook slots, filled
// in one place for the program and the battle test kit. A rules-only
// program calls it without the script bindings; the program calls
// install_battle_program once before start-up. The rules' own part
// (install_action_families, install_rules_hooks) is the rules' assembly,
// which a program on the battle's state alone installs by itself.

#include "battle/rules/assembly/rules_assembly.h"

namespace tavrin::Interface {
struct effect_units_t;
}

namespace tavrin::battle {

struct battle_hooks_t;
struct root_t;

// Fills every slot of `hooks` that a rules or acting library fills, each
// once (a slot filled already is a wiring fault): the rules' slots
// (install_rules_hooks), the entering actor's record and the act's
// performer. The slots of the screen, the camp and the folders still to come
// are left to their fillers.
void install_battle_rules(battle_hooks_t& hooks);

// Fills the effects' door to the battle's units, each slot once: a unit of
// the battle behind a presentation state (the units by serial; its
// actor-table id and its side flags as one word), and that battle's player
// unit's unit-table id (0 without one). A state that is not a battle
// system's own facade's knows no unit and no player.
void install_effect_units(Interface::effect_units_t& units);

// The program's battle: the action families and the rules' slots on the
// program's root, the effects' door to the units, the save writer's port
// onto the current battle, and the root's slot table checked with the ports
// (start-up logs its empty slots). Once, before start-up.
void install_battle_program();

}  // namespace tavrin::battle
