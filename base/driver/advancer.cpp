#include "base/driver/advancer.h"

namespace tavrin::advancer {

// One counter for every advancer container of the process; only its changes
// matter, so it is never reset.
std::uint32_t& container_t::change_counter() {
    static std::uint32_t changes = 0;
    return changes;
}

void node_t::set_priority(std::int32_t priority) {
    if (priority_ == priority)
        return;
    priority_ = priority;
    ++container_t::change_counter();
}

}  // namespace tavrin::advancer
