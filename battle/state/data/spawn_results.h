#pragma once

// What the battle's spawning and placement operations (state.h) and the
// party operations (system.h) answer: the presentation command node that
// presents a result (held here, never pushed: only the mode pushes onto
// it), a unit or floor object made on the floor with its chain, the
// floor's exit, a bogey's spawn, a companion's call target, a race pick and
// a floor enemy, and the player's placement.

#include <cstdint>
#include <map>
#include <memory>

namespace tavrin::info {
struct unitinf_t;
}

namespace tavrin::driver {
class container_t;
class node_t;
}  // namespace tavrin::driver

namespace tavrin::battle::unit {
class unit_t;
class player_unit_t;
class bogey_unit_t;
class lower_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle {

// A presentation command node of the facade; pushing onto a node chains
// behind it and answers the chained node.
using actor_node_t = std::shared_ptr<driver::node_t>;

// What an attach answers: the actor's command node and the chain handle to
// go on from (the same node, or what its container's push answered).
struct actor_link_t {
    actor_node_t node;
    actor_node_t chain;
};

// A unit made on the floor and the chain that presents it (null without an
// actor). Both null when nothing was made.
struct spawned_unit_t {
    std::shared_ptr<unit::unit_t> unit;
    actor_node_t chain;
};

// A floor object or item put on the floor and its chain; both null when
// nothing was made.
struct placed_lower_t {
    std::shared_ptr<unit::lower_t> object;
    actor_node_t chain;
};

// The floor's exit as the exit search reports it: the exit object (null
// without one), the result kind (4 an exit was found) and code, and the
// caller's value and flag.
struct floor_exit_t {
    std::shared_ptr<unit::lower_t> object;
    std::int32_t kind = -1;
    std::int32_t code = 0;
    std::int32_t value = 0;
    bool flag = false;
};

// The hide options of a bogey's actor: {flag byte, selector byte}.
struct hide_option_t {
    std::uint8_t flag = 0;
    std::uint8_t selector = 0;

    friend bool operator==(const hide_option_t&, const hide_option_t&) = default;
};

// What spawn_bogey answers; all null when nothing was made.
struct bogey_spawn_t {
    std::shared_ptr<std::int32_t> token;
    actor_node_t node;
    std::shared_ptr<driver::container_t> container;
    std::shared_ptr<unit::bogey_unit_t> bogey;
};

// Who calls a companion and the companion's record; both null when it
// cannot be called.
struct valet_target_t {
    std::shared_ptr<unit::player_unit_t> player;
    const info::unitinf_t* record = nullptr;
};

// A unit id with its unit record (null when the id has none).
struct race_pick_t {
    std::int32_t id = 0;
    const info::unitinf_t* record = nullptr;
};

// A random enemy of the floor's weighted race list: {its weight, its unit
// record (null when the race has none)}; {0, null} for an empty list.
struct floor_enemy_t {
    double weight = 0.0;
    const info::unitinf_t* record = nullptr;
};

// What set_player answers: whether a player unit was made, the companions
// it placed with their chains, and the player's chain. A failed call gives
// {false, empty, null}.
struct set_player_result_t {
    bool ok = false;
    std::map<unit::unit_t*, actor_node_t> placed;
    actor_node_t chain;
};

}  // namespace tavrin::battle
