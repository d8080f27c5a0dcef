#pragma once

// The rule families' action builders, put in a root's list in one place
// for the program and the battle test kit.

namespace tavrin::battle {

struct root_t;

// Makes root.action_builders every family library's builder, once each
// (calling it again changes nothing).
void install_action_families(root_t& root);

}  // namespace tavrin::battle
