// The action performer's one door to the process: its hook slot.

#include "battle/presentation/perform/battle_presentation_perform_install.h"

#include "base/log.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/perform/perform_action.h"
#include "battle/state/data/hooks.h"

namespace tavrin::battle::act {

void install_perform_hooks(battle_hooks_t& hooks) {
    hooks.perform_action.Set([](action_t& action, stage_t& stage) {
        // Built anew for each act from that act's own system; if that fails, the performer is not
        // entered and nothing is queued.
        perform_env_t env;
        if (!perform_env_of(action, env)) {
            static bool logged = false;
            if (!logged) {
                logged = true;
                LogPrintf(
                    "error: battle: an act of a battle without its kept values shows "
                    "nothing");
            }
            return;
        }
        // The returned root is not needed here: the performer has already attached its nodes to
        // the one the stage gave it.
        push_ptr out;
        perform_action(action, out, stage, env);
    });
}

}  // namespace tavrin::battle::act
