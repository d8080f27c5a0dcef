#pragma once

// The installation of the item-loss actions: their builder in the battle's
// root.

namespace tavrin::battle {
struct root_t;
}

namespace tavrin::battle::logic {

// Adds the builder of kinds 18, 19, 32, 34, 68 and 70; the scatter of kind
// 32 draws its count from the process-wide xorshift128 state.
void install_item_loss_actions(root_t& root);

}  // namespace tavrin::battle::logic
