// The marks over the actors and the radar's whole-floor view.

#include <algorithm>
#include <utility>

#include "battle/presentation/interface/actor/actor_registry.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/actor/facade/facade.h"
#include "battle/presentation/interface/actor/footer/marker.h"
#include "battle/presentation/interface/implement.h"
#include "field/floor/floor.h"

namespace tavrin::Interface {

namespace {

// Every registered battle actor, in unit order.
template <class F>
void each_actor(implement_t* state, F&& f) {
    actor_registry_t* registry = registry_of(state);
    if (registry == nullptr)
        return;
    // A copy: what a refresh does may not change the walk.
    const auto actors = registry->actors();
    for (const auto& [unit, entry] : actors) {
        if (auto* actor = dynamic_cast<battle_actor_t*>(entry.get()))
            f(unit, *actor);
    }
}

}  // namespace

// Gives null both for a null state and when the state's actors are no actor_registry_t, so callers
// test one pointer for both cases.
actor_registry_t* registry_of(implement_t* state) {
    return state != nullptr ? dynamic_cast<actor_registry_t*>(state->actors()) : nullptr;
}

void trace_once(implement_t* state, const char* what) {
    if (actor_registry_t* registry = registry_of(state))
        registry->not_yet(what);
}

// Overwrites the mark of each battle actor rather than adding to it: with units {2, 5}, actors 2
// and 5 end up marked and actor 3 loses its mark. A null set unmarks them all.
node_ptr make_set_markers(implement_t* state, std::shared_ptr<const std::set<unit_t>> units) {
    return make_callback(state, [state, units = std::move(units)] {
        each_actor(state, [&](unit_t unit, battle_actor_t& actor) {
            // The set is sorted: a binary search.
            actor.marker.marked =
                units != nullptr && std::binary_search(units->begin(), units->end(), unit);
            refresh_marker(actor, *state);
        });
    });
}

// Touches just the actors in the set; the others keep their marks. A null set changes nothing
// here, unlike in make_set_markers.
node_ptr make_reset_markers(implement_t* state, std::shared_ptr<const std::set<unit_t>> units) {
    return make_callback(state, [state, units = std::move(units)] {
        if (units == nullptr)
            return;
        each_actor(state, [&](unit_t unit, battle_actor_t& actor) {
            if (units->contains(unit))
                reset_first_mark(actor, *state);
        });
    });
}

node_ptr make_update_marker(implement_t* state, bool flag) {
    return make_callback(state, [state, flag] {
        if (state != nullptr)
            update_marker(*state, flag);
    });
}

void apply_marks(implement_t& state, const std::set<std::int32_t>& units) {
    // The marks change first, so that the refresh pass in update_marker works on the new ones.
    mark_exactly(state, units);
    update_marker(state, false);
}

void update_marker(implement_t& state, bool flag) {
    // 1.
    each_actor(&state, [&](unit_t, battle_actor_t& actor) { refresh_marker(actor, state); });
    // 2.
    const std::uint8_t whole_floor = static_cast<std::uint8_t>(state.display_flags) & 0x01;
    // The floor map is touched only when bit 0 of display_flags differs from the value last seen;
    // otherwise the call ends after the refresh and the flag has no effect.
    if (whole_floor == state.whole_floor_seen)
        return;
    // Stored before the floor is looked up, so a change met without a radar floor is not applied
    // again by a later call.
    state.whole_floor_seen = whole_floor;
    stratum::floor_t* floor = state.radar_floor();
    if (floor == nullptr)
        return;
    // When the bit goes from 1 to 0, a true flag still reveals the map and a false one conceals
    // it; from 0 to 1 the map is revealed either way.
    if (whole_floor != 0 || flag)
        floor->reveal_floor_map();
    else
        floor->conceal_floor_map();
}

}  // namespace tavrin::Interface
