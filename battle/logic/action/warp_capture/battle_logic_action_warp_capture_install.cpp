// The one file of the moving and taking actions that touches the battle's
// root.

#include "battle/logic/action/warp_capture/battle_logic_action_warp_capture_install.h"

#include "battle/logic/action/make_action.h"
#include "battle/logic/action/warp_capture/warp.h"
#include "battle/root.h"

namespace tavrin::battle::logic {

void install_warp_capture_actions(root_t& root) {
    root.action_builders.Add([](action_build_t& request) { build_kind_as<warp_t>(request, 7); });
}

}  // namespace tavrin::battle::logic
