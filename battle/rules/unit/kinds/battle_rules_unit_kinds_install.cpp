// The unit kinds' library's one door to the process: the objects reach their
// battle's on-screen actors through the installed actor link port.

#include "base/log.h"
#include "base/ports.h"
#include "battle/rules/unit/kinds/actor_link_port.h"

namespace tavrin::battle {

const actor_link_port_t* actor_link() {
    const actor_link_port_t* port = FindPort<actor_link_port_t>();
    if (port == nullptr && FirstAbsentUse(actor_link_port_t::kPortId)) {
        LogPrintfW(u"error: battle actors: the actor link is not installed");
    }
    return port;
}

}  // namespace tavrin::battle
