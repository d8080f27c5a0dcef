#pragma once

// The item-changing actions' one installation: the builders of their action
// classes.

namespace tavrin::battle {
struct root_t;
}

namespace tavrin::battle::logic {

// Adds the builder of kinds 14, 15, 23, 36 and 78 to the root's action
// builders.
void install_item_changes_actions(root_t& root);

}  // namespace tavrin::battle::logic
