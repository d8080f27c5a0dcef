/*
 * Ties a process holder to the battle system at its body's core, one function reading it back by a
 * checked cast and the other creating it.
 */
#include "battle/party/battle_body.h"

#include "battle/system.h"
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
        // An empty `make` gives a null core; calling it would throw std::bad_function_call.
        return make ? make() : nullptr;
    });
}

}  // namespace tavrin::battle
