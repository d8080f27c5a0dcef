// The spawning library's one door to the process: the rules present what
// they bring onto the floor through the installed actor making port.

#include "base/log.h"
#include "base/ports.h"
#include "battle/rules/spawn/actor_making_port.h"

namespace tavrin::battle {

const actor_making_port_t* actor_making() {
    const actor_making_port_t* port = FindPort<actor_making_port_t>();
    if (port == nullptr && FirstAbsentUse(actor_making_port_t::kPortId)) {
        LogPrintfW(u"error: battle spawning: the actor making port is not installed");
    }
    return port;
}

}  // namespace tavrin::battle
