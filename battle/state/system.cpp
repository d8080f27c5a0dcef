// The battle system's plain answers to its rules (mode_services_t): the
// ones that need neither its screen nor its actors.

#include "battle/state/system.h"

namespace tavrin::battle {

bool system_t::skip_enabled() const {
    return skip_enable_ != nullptr && *skip_enable_ != 0;
}

bool system_t::initialising() const {
    return init_token != nullptr;
}

void system_t::keep_running_while(const std::weak_ptr<void>& token) {
    life.push_back(token);
}

}  // namespace tavrin::battle
