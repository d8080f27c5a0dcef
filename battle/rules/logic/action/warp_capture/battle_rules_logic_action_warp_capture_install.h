#pragma once

// The moving and taking actions' one installation: the builders of their
// action classes and the reservations' slot.

namespace tavrin::battle {
struct battle_hooks_t;
struct root_t;
}  // namespace tavrin::battle

namespace tavrin::battle::logic {

// Adds the builder of kinds 7, 11, 37 and 62 and of the automatic capture
// (the act's kind 74) to the root's action builders.
void install_warp_capture_actions(root_t& root);

// Fills the processing of the second dungeon record's reservations (all,
// or those of the given unit serials) onto an act or into an order list,
// and the hug group's (0x24000007) report passes into orders and into an
// act's suborders.
void install_warp_capture_hooks(battle_hooks_t& hooks);

}  // namespace tavrin::battle::logic
