#pragma once

// The moving actions' one installation: the builders of the dash, the
// walk, the swap and the combine.

namespace tavrin::battle {
struct root_t;
}

namespace tavrin::battle::logic {

// Adds the builder of kinds 20, 22, 49 and 51 to the root's action
// builders.
void install_movement_actions(root_t& root);

}  // namespace tavrin::battle::logic
