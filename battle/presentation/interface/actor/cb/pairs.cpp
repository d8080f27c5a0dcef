// Two actors at once: hugs, the bogeys' pauses and connections.

#include <utility>

#include "battle/presentation/interface/actor/actor_commands.h"
#include "battle/presentation/interface/actor/actor_hug.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/actor/cb/cb.h"

namespace tavrin::Interface::actor_cb {

// These nodes act on more than one actor. For a hug the callback supplies the first actor, and the
// partner is looked up by unit when the node runs; if it is not found, the first actor is left as
// it was. A hug is ended through the handle kept on the actor, while connections work on a whole
// block of actors at once.
node_ptr begin_hug(implement_t* state, unit_t unit, unit_t partner, bool instant) {
    return make_actor_callback(state, unit, [state, partner, instant](battle_actor_t& actor) {
        if (const std::shared_ptr<battle_actor_t> other = find_battle_actor(state, partner))
            actor.begin_hug(other.get(), instant);
    });
}

node_ptr hold_hug(implement_t* state, unit_t unit, unit_t partner) {
    return make_actor_callback(state, unit, [state, partner](battle_actor_t& actor) {
        // The shared pointer keeps the partner alive during the call, which receives only a bare
        // pointer.
        if (const std::shared_ptr<battle_actor_t> other = find_battle_actor(state, partner))
            actor.begin_hug_at_once(other.get());
    });
}

node_ptr end_hug(implement_t* state, unit_t unit) {
    return make_actor_callback(state, unit, [](battle_actor_t& actor) {
        // The actor holds its hug weakly, so a hug that is already gone locks to null and there is
        // nothing to end.
        if (const std::shared_ptr<actor_t::hug_t> hug = actor.hug.lock())
            hug->end(false);
    });
}

node_ptr pause_bogey(implement_t* state, unit_t unit, std::weak_ptr<const void> pause,
                     std::int32_t which) {
    return make_actor_callback(state, unit, [pause = std::move(pause), which](battle_actor_t& a) {
        a.pause_bogeys(pause, which);
    });
}

node_ptr connect_bogeys(implement_t* state, std::vector<unit_t> units) {
    return make_actor_block_callback(
        state, std::move(units), [](const std::vector<std::shared_ptr<battle_actor_t>>& actors) {
            // Entries may be null. The first actor is the hub of all connections, so without it,
            // or with fewer than two entries, nothing is connected.
            if (actors.size() < 2 || actors.front() == nullptr)
                return;
            for (std::size_t i = 1; i < actors.size(); ++i) {
                // Units A, B and C give the calls A to B and A to C, with none from B to C.
                if (actors[i] != nullptr)
                    actors.front()->connect_bogey(actors[i].get());
            }
        });
}

}  // namespace tavrin::Interface::actor_cb
