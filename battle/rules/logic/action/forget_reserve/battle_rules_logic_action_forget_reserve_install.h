#pragma once

// The installation of the forgetting, plain, absorb, message and reserve
// actions: their builders in the battle's root.

namespace tavrin::battle {
struct root_t;
}

namespace tavrin::battle::logic {

// Adds the builder of kinds 25, 27, 29, 30, 38, 42, 69, 87, 88, 89 and 91.
void install_forget_reserve_actions(root_t& root);

}  // namespace tavrin::battle::logic
