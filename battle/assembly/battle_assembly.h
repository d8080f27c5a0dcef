#pragma once

// The battle's assembly: the rules' action builders and hook slots, filled
// in one place for the program and the battle test kit. A rules-only
// program calls it without the script bindings; the program calls
// install_battle_program once before start-up.

namespace tavrin::battle {

struct battle_hooks_t;
struct root_t;

// Makes root.action_builders every family library's builder, once each
// (calling it again changes nothing).
void install_action_families(root_t& root);

// Fills every slot of `hooks` that a rules or acting library fills, each
// once (a slot filled already is a wiring fault). The slots of the screen,
// the camp and the folders still to come are left to their fillers.
void install_battle_rules(battle_hooks_t& hooks);

// The program's battle: the action families and the rules' slots on the
// program's root, the save writer's port onto the current battle, and the
// root's slot table checked with the ports (start-up logs its empty slots).
// Once, before start-up.
void install_battle_program();

}  // namespace tavrin::battle
