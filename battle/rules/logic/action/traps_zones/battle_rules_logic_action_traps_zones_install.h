#pragma once

// The installation of the trap and zone actions: their builders in the
// battle's root.

namespace tavrin::battle {
struct root_t;
}  // namespace tavrin::battle

namespace tavrin::battle::logic {

// Adds the builder of kinds 35, 59, 63, 66 and 90.
void install_traps_zones_actions(root_t& root);

}  // namespace tavrin::battle::logic
