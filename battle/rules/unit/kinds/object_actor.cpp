// The attachment of an object's actor: the objects' library sees no actor
// link, so the part that reaches it sits with the unit kinds.

#include "battle/rules/unit/kinds/actor_link_port.h"
#include "battle/rules/unit/object.h"
#include "battle/state/data/state.h"

namespace tavrin::battle::unit {

Interface::interface_t* object_t::attach_actor() {
    prepare_actor();
    // A state alone (no mode has handed it a facade) has no actors to reach.
    const actor_link_port_t* port =
        system != nullptr && system->mode() != nullptr ? actor_link() : nullptr;
    Interface::interface_t* link = port != nullptr ? port->facade_of(*system) : nullptr;
    if (actor_attachment == nullptr || link == nullptr) {
        return link;
    }
    port->add_attachment(*link, serial, actor_attachment);
    return link;
}

}  // namespace tavrin::battle::unit
