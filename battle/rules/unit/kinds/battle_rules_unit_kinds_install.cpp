// The unit kinds' library's one door to the process: the battle finds its screen
// through the installed screen port.

#include <memory>

#include "base/ports.h"
#include "battle/state/screen_port.h"
#include "battle/state/system.h"

namespace tavrin::battle {

// Absence of the port is no fault here: without a screen port no screen
// exists (the start logs that once when it would make one).
std::shared_ptr<main_t> system_t::screen() const {
    const screen_port_t* port = FindPort<screen_port_t>();
    return port != nullptr ? port->screen_of(*this) : nullptr;
}

}  // namespace tavrin::battle
