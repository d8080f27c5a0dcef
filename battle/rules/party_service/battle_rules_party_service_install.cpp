// The party services' one door to the process: the services present what
// they do through the installed party presentation port.

#include "base/log.h"
#include "base/ports.h"
#include "battle/rules/party_service/party_presentation_port.h"

namespace tavrin::battle {

const party_presentation_port_t* party_presentation() {
    const party_presentation_port_t* port = FindPort<party_presentation_port_t>();
    if (port == nullptr && FirstAbsentUse(party_presentation_port_t::kPortId)) {
        LogPrintfW(u"error: battle party services: the party presentation port is not installed");
    }
    return port;
}

}  // namespace tavrin::battle
