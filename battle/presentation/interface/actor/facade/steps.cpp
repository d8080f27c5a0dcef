// The swap and warp steps: run by their callbacks, they push their nodes
// into the port's step container, where they run on their own.

#include <cmath>
#include <utility>
#include <vector>

#include "battle/presentation/interface/actor/actor_commands.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/actor/facade/facade.h"
#include "battle/presentation/interface/actor/motion_cmd/makers.h"
#include "battle/presentation/interface/waits.h"
#include "field/floor/grid.h"
#include "tlib/floor_cells.h"

namespace tavrin::Interface {

namespace {

using steps_ref = std::weak_ptr<tavrin::driver::container_t>;

// The actor's place as a floor point of the current floor.
floor_point_t floor_point_of(const battle_actor_t& actor) {
    const stratum::floor_size_t& size = stratum::floor_size;
    return {stratum::world_to_grid(actor.base_position.x, size.width, false),
            stratum::world_to_grid(actor.base_position.z, size.height, true)};
}

floor_point_t midpoint(const floor_point_t& a, const floor_point_t& b) {
    return {a.x + (b.x - a.x) * 0.5f, a.y + (b.y - a.y) * 0.5f};
}

void push_step(const steps_ref& steps, node_ptr node) {
    if (const std::shared_ptr<tavrin::driver::container_t> container = steps.lock())
        container->push(std::move(node));
}

// Who carries the warp of `warp` out for the actor: the warp's own part of
// the actors answers it; until it is there, none.
std::shared_ptr<void> warp_executor(implement_t* state, const std::shared_ptr<void>&,
                                    battle_actor_t&) {
    trace_once(state, "warp executor");
    return nullptr;
}

}  // namespace

node_ptr make_pair_swap(implement_t* state,
                        const std::shared_ptr<tavrin::driver::container_t>& steps, unit_t first,
                        unit_t second, floor_point_t point, std::weak_ptr<const void> watched,
                        double duration) {
    return make_actor_block_callback(
        state, {first, second},
        [state, steps = steps_ref(steps), point, watched = std::move(watched),
         duration](const std::vector<std::shared_ptr<battle_actor_t>>& actors) {
            if (actors.size() != 2 || !actors[0] || !actors[1])
                return;
            // 1.
            const floor_point_t at0 = floor_point_of(*actors[0]);
            const floor_point_t at1 = floor_point_of(*actors[1]);
            // 2. The first turns out of sight around the midpoint of the
            // point and the second's place, from the point.
            push_step(steps, motion_cmd::make_swap(state, actors[0]->unit, actors[0], watched,
                                                   point, midpoint(point, at1), duration, false));
            // 3. The second turns into sight around the midpoint of the two
            // places, from its own.
            push_step(steps, motion_cmd::make_swap(state, actors[1]->unit, actors[1], watched, at1,
                                                   midpoint(at0, at1), duration, true));
        });
}

node_ptr make_single_swap(implement_t* state,
                          const std::shared_ptr<tavrin::driver::container_t>& steps, unit_t unit,
                          bool reveal, floor_point_t point, std::weak_ptr<const void> watched,
                          double duration) {
    return make_actor_callback(
        state, unit,
        [state, steps = steps_ref(steps), reveal, point, watched = std::move(watched),
         duration](battle_actor_t& actor) {
            // Around the point, from where the actor stands.
            push_step(steps,
                      motion_cmd::make_swap(state, actor.unit, actor.weak_from_this(), watched,
                                            floor_point_of(actor), point, duration, reveal));
        });
}

node_ptr make_warp(implement_t* state, const std::shared_ptr<tavrin::driver::container_t>& steps,
                   unit_t unit, std::shared_ptr<void> warp, std::weak_ptr<const void> watched) {
    if (!warp)
        return std::make_shared<tavrin::driver::dummy_t>();
    return make_actor_callback(
        state, unit,
        [state, steps = steps_ref(steps), warp = std::move(warp),
         watched = std::move(watched)](battle_actor_t& actor) {
            std::shared_ptr<void> executor = warp_executor(state, warp, actor);
            if (!executor)
                return;
            // The executor, and the warp, last while
            // the watched object lives.
            node_ptr wait = make_wait_watch(state, watched);
            push_step(steps, wait);
            wait->push(make_callback(state, [held = std::move(executor)]() mutable {
                std::shared_ptr<void> dropped = std::move(held);
            }));
        });
}

}  // namespace tavrin::Interface
