// The saved battle's one door to the process: the document and the restore
// reach the battle's mode through the installed saved battle port.

#include "base/log.h"
#include "base/ports.h"
#include "battle/rules/save/saved_battle_port.h"

namespace tavrin::battle {

const saved_battle_port_t* saved_battle_port() {
    const saved_battle_port_t* port = FindPort<saved_battle_port_t>();
    if (port == nullptr && FirstAbsentUse(saved_battle_port_t::kPortId)) {
        LogPrintfW(u"error: battle save: the saved battle port is not installed");
    }
    return port;
}

}  // namespace tavrin::battle
