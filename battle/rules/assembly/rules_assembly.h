#pragma once

// The rules' part of the battle's assembly: the action families' builders
// and the hook slots the rules and the acting layer fill, in one place. It
// reaches no mode, script, shell or drawing library, so a program on the
// battle's state alone (the state-only test kit) installs the program's own
// rules; the battle's assembly (battle/assembly) adds the slots that need the
// mode or the presentation's performer.

namespace tavrin::battle {

struct battle_hooks_t;
struct root_t;

// Makes root.action_builders every family library's builder, once each
// (calling it again changes nothing).
void install_action_families(root_t& root);

// Fills every slot of `hooks` that a rules library or the acting layer's
// orders fill, each once (a slot filled already is a wiring fault): all of
// the battle's rules slots except the entering actor's record (the mode's)
// and the act's performer (the presentation's).
void install_rules_hooks(battle_hooks_t& hooks);

}  // namespace tavrin::battle
