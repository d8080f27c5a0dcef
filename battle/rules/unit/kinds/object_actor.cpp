// The attachment of an object's actor: the objects' library sees no facade,
// so the part that reaches it sits with the unit kinds.

#include "battle/presentation/interface/actor.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/unit/object.h"
#include "battle/state/system.h"

namespace tavrin::battle::unit {

Interface::interface_t* object_t::attach_actor() {
    prepare_actor();
    Interface::interface_t* link = system != nullptr ? system->interface_view : nullptr;
    if (actor_attachment == nullptr || link == nullptr) {
        return link;
    }
    if (const auto actor = link->state()->find_actor(static_cast<gameid::UNIT_ID>(serial))) {
        actor->attachments.push_back(actor_attachment);
    }
    return link;
}

}  // namespace tavrin::battle::unit
