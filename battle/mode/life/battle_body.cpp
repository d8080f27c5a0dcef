/*
 * Finds the battle system by a checked cast of the core inside a process holder's body, asked anew
 * on each call, so that the link's answers follow the body as it comes and goes.
 */
#include "battle/mode/life/battle_body.h"

#include "battle/state/system.h"
#include "core/process_body.h"

namespace tavrin::battle {

system_t* system_of(const process::stepping::detail::process_t& holder) {
    if (holder.body == nullptr) {
        return nullptr;
    }
    return dynamic_cast<system_t*>(holder.body->core.get());
}

int create_battle_body(process::stepping::detail::process_t& holder,
                       const std::function<std::shared_ptr<system_t>()>& make) {
    return holder.create([&make]() -> process::stepping::detail::process_t::core_handle_t {
        return make ? make() : nullptr;
    });
}

bool held_battle_link_t::battle_running() const {
    return system_of(holder_) != nullptr;
}

generator_set_t* held_battle_link_t::live_generators() {
    system_t* system = system_of(holder_);
    // Points into the system itself, so it must not be kept beyond that battle.
    return system != nullptr ? &system->state().acquisition_generators : nullptr;
}

}  // namespace tavrin::battle
