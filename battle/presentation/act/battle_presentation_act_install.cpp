// The acting layer's one door to the process: which battle a facade belongs
// to, through the actor link port that the battle's mode installs.

#include "base/ports.h"
#include "battle/presentation/act/unit_actor.h"
#include "battle/rules/unit/kinds/actor_link_port.h"

namespace tavrin::battle {

// A program without the battle's mode has no battle behind any facade,
// which is no fault: the port is looked up without the absence log.
const actor_link_port_t* facade_battle_link() {
    return FindPort<actor_link_port_t>();
}

}  // namespace tavrin::battle
