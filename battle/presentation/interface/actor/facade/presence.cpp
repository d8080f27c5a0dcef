// Shows and hides through the actors' faders, and the two actor queries.

#include <utility>

#include "battle/presentation/interface/actor/actor_commands.h"
#include "battle/presentation/interface/actor/actor_registry.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/actor/facade/facade.h"
#include "battle/presentation/interface/actor/facade/fader.h"
#include "battle/presentation/interface/implement.h"

namespace tavrin::Interface {

namespace {

// The callback holds the request by value, but its completion handle is weak, so a waiting node
// does not keep the completion alive. That is why the handle is tested when the callback runs and
// not here.
node_ptr make_request(implement_t* state, unit_t unit, fader_t::request_t request) {
    return make_actor_callback(state, unit, [request](battle_actor_t& actor) {
        // An expired handle asks for nothing, and makes no fader.
        if (request.completion.expired())
            return;
        const std::shared_ptr<fader_t> fader = fader_of(actor);
        fader->add(request);
    });
}

}  // namespace

// While a show is the first live request the fader rises to 1.0 at the show's timing; its target
// and back are not read by the fader's step. A show of class -1 therefore overrides a hide of
// class 0 for as long as its handle lives.
node_ptr make_show_request(implement_t* state, unit_t unit, std::weak_ptr<const void> completion,
                           fade_timing_t timing, fade_timing_t back, std::int32_t speed_class) {
    return make_request(state, unit,
                        {.completion = std::move(completion),
                         .speed_class = speed_class,
                         .hiding = false,
                         .target = 1.0,
                         .timing = timing,
                         .back = back});
}

// The back timing replaces the fader's own on each step this hide decides, and so shapes the rise
// once its handle has expired. With no timing at once, a mode 1 duration of 0.5 and target 0, a
// step of 0.1 lowers the opacity by 0.1 / 0.5 = 0.2.
node_ptr make_hide_request(implement_t* state, unit_t unit, std::weak_ptr<const void> completion,
                           fade_timing_t timing, fade_timing_t back, std::int32_t speed_class,
                           double target) {
    return make_request(state, unit,
                        {.completion = std::move(completion),
                         .speed_class = speed_class,
                         .hiding = true,
                         .target = target,
                         .timing = timing,
                         .back = back});
}

// False without an actor or a fader, and also when a live show stands in front of a hide.
bool actor_busy(actor_registry_t& registry, unit_t unit) {
    const std::shared_ptr<battle_actor_t> actor = registry.find_battle_actor(unit);
    if (!actor || !actor->fader)
        return false;
    // The fader is held while it prunes its queue.
    const std::shared_ptr<fader_t> fader = actor->fader;
    return fader->busy();
}

bool actor_flagged(actor_registry_t& registry, unit_t unit) {
    const std::shared_ptr<battle_actor_t> actor = registry.find_battle_actor(unit);
    return actor && actor->row() != nullptr &&
           (actor_row::flags2(*actor->row()) & kActorFlagged) != 0;
}

}  // namespace tavrin::Interface
