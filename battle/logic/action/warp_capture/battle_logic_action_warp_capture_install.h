#pragma once

// The moving and taking actions' one installation: the builders of their
// action classes.

namespace tavrin::battle {
struct root_t;
}

namespace tavrin::battle::logic {

// Adds the builder of kind 7 to the root's action builders.
void install_warp_capture_actions(root_t& root);

}  // namespace tavrin::battle::logic
