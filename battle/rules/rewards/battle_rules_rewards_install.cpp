// The rewards' installation: the defeat's reward hooks ask the drop rolls,
// the turn end's trap placement asks the initial-trap placement; the
// rewards reach the mode through the installed rewards port.

#include <cstdint>
#include <memory>

#include "base/log.h"
#include "base/ports.h"
#include "battle/rules/rewards/rewards.h"
#include "battle/rules/rewards/rewards_port.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"

namespace tavrin::battle {

const rewards_port_t* rewards_port() {
    const rewards_port_t* port = FindPort<rewards_port_t>();
    if (port == nullptr && FirstAbsentUse(rewards_port_t::kPortId)) {
        LogPrintfW(u"error: battle rewards: the rewards port is not installed");
    }
    return port;
}

void install_reward_hooks(battle_hooks_t& hooks) {
    // A special unit's defeat is the bonus roll; an act's kill (mode 1)
    // reads the alternative chance.
    hooks.reward_id.Set([](state_t& system, std::int32_t unit_id, bool special) {
        return system.roll_kotodama(unit_id, special);
    });
    hooks.reward_roll.Set([](state_t& system, bool special, std::int32_t mode) {
        return system.roll_youkon(special, mode != 0);
    });
    hooks.reward_count.Set(
        [](state_t& system, std::int32_t roll) { return system.youkon_amount(roll); });
    // The turn end's traps: marked traps only, no script traps, no
    // guaranteed ones, all held by one token the caller keeps.
    hooks.place_turn_traps.Set([](state_t& system, std::int32_t count) {
        auto hold = std::make_shared<std::int32_t>(0);
        const std::int32_t placed =
            system.add_initial_trap(nullptr, count, true, false, true, std::shared_ptr<void>(hold));
        return placed > 0 ? std::shared_ptr<void>(hold) : nullptr;
    });
}

}  // namespace tavrin::battle
