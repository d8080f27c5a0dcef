/*
 * Decides whether an actor's marker is shown and keeps the answer current as hide handles come and
 * go. refresh_marker is the centre: hiding a marker or marking a set of units changes the marker's
 * state and then calls it, and it stores the result in `shown`. When a marked marker cannot be
 * revealed yet, it leaves a watcher with the core, which polls the handles while time runs and
 * calls refresh_marker again once they are gone.
 */
#include "battle/presentation/interface/actor/footer/marker.h"

#include <utility>

#include "battle/presentation/interface/actor/actor_registry.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/implement.h"
#include "core/core.h"

namespace tavrin::Interface {

namespace {

// The marker's reference to its watcher is weak. While it has not expired a watcher is already
// waiting, so repeated refreshes do not pile up more.
void start_watcher(battle_actor_t& actor, implement_t& state) {
    if (!actor.marker.watcher.expired() || state.core() == nullptr)
        return;
    auto watcher = std::make_shared<marker_watcher_t>(actor.weak_from_this());
    tavrin::suicider::attach(state.core()->owned_nodes, watcher);
    state.core()->advancers().push_back(std::shared_ptr<tavrin::advancer::node_t>(watcher));
    actor.marker.watcher = watcher;
}

}  // namespace

std::int32_t marker_flag_bit(std::int32_t category) {
    switch (category) {
        case 1:
            return 0x04;
        case 2:
            return 0x20;
        case 3:
            return 0x10;
        case 4:
            return 0x08;
        case 5:
        case 6:
            return 0x40;
        default:
            // Category 9 gives 0x02, while 0, 13 and negative categories give 0.
            return category >= 7 && category <= 12 ? 0x02 : 0;
    }
}

void refresh_marker(battle_actor_t& actor, implement_t& state) {
    actor_marker_t& marker = actor.marker;
    // 1.
    if (marker.category == 0) {
        marker.shown = false;
        return;
    }
    // This comes before the look at the hide handles, so a first-marked marker stays shown even
    // when new handles arrive.
    if (marker.category == 13 || marker.first_marked) {
        marker.shown = true;
        return;
    }
    // 2.
    if (marker.marked && !state.sight_unlimited) {
        drop_expired_back(marker.hide_handles);
        marker.shown = marker.hide_handles.empty();
        if (marker.shown) {
            // Categories 7..12 are shown here without a first mark, so a later hide handle can
            // hide them again.
            if (marker.category >= 1 && marker.category <= 6) {
                marker.first_marked = true;
                state.marked_units.get_for_change().insert(marker.unit);
            }
            return;
        }
    }
    // 3.
    if (marker.marked)
        start_watcher(actor, state);
    // 4.
    const std::int32_t bit = marker_flag_bit(marker.category);
    // With flags 0x24, category 2 (bit 0x20) is shown and category 3 (bit 0x10) is not. A marked
    // marker that is still held back can also be shown this way.
    marker.shown = state.display_flags != 0 && (state.display_flags & bit) != 0;
}

void reset_first_mark(battle_actor_t& actor, implement_t& state) {
    actor_marker_t& marker = actor.marker;
    marker.shown = false;
    if (marker.category == 13) {
        marker.first_marked = true;
        return;
    }
    if (!marker.first_marked)
        return;
    marker.first_marked = false;
    state.marked_units.get_for_change().erase(marker.unit);
}

void hide_marker_while(battle_actor_t& actor, const std::weak_ptr<const void>& handle) {
    if (handle.expired())
        return;
    // Trimming comes before the push, because a live handle at the back would shield the expired
    // ones below it.
    drop_expired_back(actor.marker.hide_handles);
    actor.marker.hide_handles.push_back(handle);
    if (actor.presentation != nullptr)
        refresh_marker(actor, *actor.presentation);
}

void mark_exactly(implement_t& state, const std::set<std::int32_t>& units) {
    // The set is emptied before the walk, since the refreshes may insert units again and a later
    // clear would lose them.
    state.marked_units.get_for_change().clear();
    auto* registry = dynamic_cast<actor_registry_t*>(state.actors());
    if (registry == nullptr)
        return;
    // A copy: what a refresh does may not change the walk.
    const auto actors = registry->actors();
    for (const auto& [unit, entry] : actors) {
        if (auto* actor = dynamic_cast<battle_actor_t*>(entry.get())) {
            actor->marker.marked = units.contains(unit);
            refresh_marker(*actor, state);
        }
    }
}

void marker_watcher_t::advance(const tavrin::advancer::state_t& state) {
    if (!state.running)
        return;
    const std::shared_ptr<battle_actor_t> actor = actor_.lock();
    if (!actor || actor->presentation == nullptr) {
        suicide();
        return;
    }
    drop_expired_back(actor->marker.hide_handles);
    if (!actor->marker.hide_handles.empty())
        return;
    implement_t& presentation = *actor->presentation;
    // The refresh this watcher waited for is not deferred again.
    const bool blind = presentation.sight_unlimited;
    // With the switch on, refresh_marker would skip the reveal branch. It is turned off for this
    // one call and then restored, so other markers keep their behaviour. If the mark was taken
    // away meanwhile, the display flags decide instead.
    presentation.sight_unlimited = false;
    refresh_marker(*actor, presentation);
    presentation.sight_unlimited = blind;
    suicide();
}

}  // namespace tavrin::Interface
