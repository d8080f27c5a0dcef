#pragma once

// The installation of the knock-back: its builder in the battle's root.

namespace tavrin::battle {
struct root_t;
}

namespace tavrin::battle::logic {

// Adds the builder of kind 21.
void install_knockback_actions(root_t& root);

}  // namespace tavrin::battle::logic
