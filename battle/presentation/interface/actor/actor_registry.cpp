// The actor registry: add, find, remove, the geometry lookup that also
// covers removed units, the actor queries and the figures' resources.

#include "battle/presentation/interface/actor/actor_registry.h"

#include <cmath>
#include <utility>

#include "base/log.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/actor/motions.h"
#include "battle/presentation/interface/hud_port.h"
#include "battle/presentation/interface/implement.h"
#include "core/core.h"
#include "core/scene.h"
#include "puppet/common/locater.h"
#include "puppet/faces.h"
#include "puppet/puppet.h"
#include "puppet/system.h"

namespace tavrin::Interface {

// Stores the addresses of the core's and scene's containers once, so both must exist before the
// registry is made.
actor_registry_t::actor_registry_t(implement_t& state, puppet::system_t& puppets,
                                   actor_table_t& rows)
    : state_(state), puppets_(puppets), rows_(rows) {
    scene_.nodes = &state.core()->advancers();
    scene_.render = &state.scene()->implement().render_container();
    scene_.shadows = &state.scene()->implement().shadows();
}

actor_registry_t::~actor_registry_t() {
    // The cache, then the registry (an actor no one else holds goes now and
    // leaves its snapshot), then the snapshots.
    cache_ = {};
    // Members are destroyed in reverse order of declaration, so without this explicit clear
    // residua_ would go before the actors that leave their snapshots in it.
    actors_.clear();
    residua_.reset();
}

// With entries 5 and 3, adding 7 gives 7 and 5, and 3 drops out. An emptied entry 0 is overwritten
// instead of moved, so a usable entry 1 survives.
void actor_registry_t::cache_front(unit_t unit, const std::shared_ptr<actor_t>& actor) {
    if (cache_[0].unit != 0)
        cache_[1] = cache_[0];
    cache_[0] = {unit, actor};
}

std::shared_ptr<actor_t> actor_registry_t::add_actor(const std::shared_ptr<actor_init_t>& init) {
    // 1-3.
    const auto* record = dynamic_cast<const unit_actor_init_t*>(init.get());
    // The cast gives null both for a null init and for a record of another type, so either is
    // refused before anything is built.
    if (init == nullptr || record == nullptr || record->unit == 0)
        return nullptr;
    const actorinf_t* row = find_actorinf(rows_, record->actor_id);
    if (row == nullptr)
        return nullptr;
    // 4.
    actor_build_t build = make_actor_build(&state_, *record, row);
    build.rows = &rows_;
    build.floor = state_.floor();
    build.yaw_random = &state_.actor_yaw;
    build.puppets = &puppets_;
    build.scene = &scene_;
    build.residua = residua_;
    build.marks = marks_;
    std::shared_ptr<actor_t> actor = make_actor(*record, build);
    // 5.
    if (hud_port_t* hud = state_.hud())
        hud->join_world_effect(actor);
    // 6.
    if (!actor)
        return nullptr;
    ++generation_;
    actors_[record->unit] = actor;
    // Needed for correctness, not only speed: if the unit had an actor before and someone still
    // holds it, its cache entry could still be locked. The new entry 0 is tried first and hides
    // it.
    cache_front(record->unit, actor);
    return actor;
}

std::shared_ptr<actor_t> actor_registry_t::find_actor(unit_t unit) {
    // 1.
    if (unit == 0)
        return nullptr;
    // 2, 3. An expired entry stays until the next miss overwrites it.
    if (cache_[0].unit == unit) {
        if (std::shared_ptr<actor_t> actor = cache_[0].actor.lock())
            return actor;
    }
    if (cache_[1].unit == unit) {
        if (std::shared_ptr<actor_t> actor = cache_[1].actor.lock()) {
            // With entries 7 and 5, finding 5 leaves 5 and 7, so two units asked for in turn both
            // stay out of the map.
            std::swap(cache_[0], cache_[1]);
            return actor;
        }
    }
    // 4.
    const auto found = actors_.find(unit);
    // Misses are not cached, so asking again for an unknown unit searches the map each time.
    if (found == actors_.end())
        return nullptr;
    cache_front(unit, found->second);
    return found->second;
}

std::shared_ptr<battle_actor_t> actor_registry_t::find_battle_actor(unit_t unit) {
    return std::dynamic_pointer_cast<battle_actor_t>(find_actor(unit));
}

// The order matters: the actor is hidden while the map still holds it, since the erase may destroy
// it. The HUD is told even when the unit had no actor.
void actor_registry_t::remove_actor(unit_t unit) {
    // 1.
    if (unit == 0)
        return;
    // 2. Hidden at once, also for those that still hold the actor.
    const auto found = actors_.find(unit);
    if (found != actors_.end()) {
        if (auto* actor = dynamic_cast<battle_actor_t*>(found->second.get())) {
            if (std::shared_ptr<double> hidden = actor->add_opacity_factor(0.0))
                actor->kept_handles.push_back(std::move(hidden));
        }
        actors_.erase(found);
    }
    // 3. The weak pointers stay until overwritten.
    for (cache_entry_t& entry : cache_) {
        // Others may still hold the actor, so the weak pointer could still be locked and
        // find_actor would return a removed actor. Both entries are checked because adding a unit
        // twice in a row puts it in both.
        if (entry.unit == unit)
            entry.unit = 0;
    }
    // 4.
    if (hud_port_t* hud = state_.hud())
        hud->remove_valet(unit, 0);
}

// A registered actor takes precedence over a snapshot. The result is a bare pointer that keeps
// nothing alive, so use it at once and don't hold it across a removal.
const action_informer_t* actor_registry_t::informer_of(unit_t unit) {
    if (unit == 0)
        return nullptr;
    if (const std::shared_ptr<battle_actor_t> actor = find_battle_actor(unit))
        return actor.get();
    const auto found = residua_->find(unit);
    return found != residua_->end() ? &found->second : nullptr;
}

void actor_registry_t::collect_resources(std::vector<std::shared_ptr<void>>& keep) {
    // Reserves one slot per actor as a starting size; a figure may add more handles than that.
    keep.reserve(keep.size() + actors_.size());
    for (const auto& [unit, entry] : actors_) {
        const auto* actor = dynamic_cast<const battle_actor_t*>(entry.get());
        if (actor == nullptr || !actor->puppet)
            continue;
        puppet::implement_t& impl = actor->puppet->implement();
        if (impl.holder)
            impl.holder->collect_resources(keep);
        impl.collect_models(keep);
        if (impl.face)
            impl.face->collect_textures(keep);
    }
}

extent_t actor_registry_t::actor_extent(unit_t unit, float lift) {
    const std::shared_ptr<battle_actor_t> actor = find_battle_actor(unit);
    if (!actor)
        return {0.0f, 0.0f};
    // The lift raises only the height: an actor 1 wide and 2 high with lift 0.5 gives {1, 2.5}. A
    // missing actor gives zeros without the lift.
    return {actor->width(), actor->height() + lift};
}

double actor_registry_t::motion_time(unit_t unit, const basic_string_t<char>& name) {
    // The qualifier is required, because the member of the same name hides the free function. The
    // temporary shared pointer lasts until the call returns; a missing actor is passed as null.
    return Interface::motion_time(find_battle_actor(unit).get(), name);
}

motion_points_t actor_registry_t::motion_points(unit_t unit, const basic_string_t<char>& name) {
    return animation_record(find_battle_actor(unit).get(), name);
}

// Returns an empty function when the actor, its puppet or the point is missing, so test it before
// calling. Otherwise the function holds the point itself, not the actor, and reads the position
// anew on each call.
std::function<void(D3DXVECTOR3&)> actor_registry_t::locater(unit_t unit, std::int32_t index) {
    const std::shared_ptr<battle_actor_t> actor = find_battle_actor(unit);
    if (!actor || !actor->puppet)
        return {};
    std::shared_ptr<puppet::locater_t> point = actor->puppet->implement().name_locater(index);
    if (!point)
        return {};
    // A point that answers no position leaves `out` as it was.
    return [point](D3DXVECTOR3& out) {
        if (const D3DXVECTOR3* position = point->position())
            out = *position;
    };
}

void actor_registry_t::not_yet(const char* operation) {
    // The set stores strings, so operations are matched by their text and not by the pointer;
    // insert reports true only for a new one.
    if (logged_.insert(operation).second)
        LogPrintf("actors: %s does nothing yet", operation);
}

node_ptr actor_registry_t::later(const char* operation) {
    not_yet(operation);
    return make_noop_callback(&state_);
}

bool actor_registry_t::is_actor_busy(unit_t) {
    not_yet("is_actor_busy");
    return false;
}

bool actor_registry_t::is_actor_flagged(unit_t) {
    not_yet("is_actor_flagged");
    return false;
}

companion_t actor_registry_t::find_companion() {
    not_yet("find_companion");
    return {};
}

void actor_registry_t::preload(std::int32_t) {
    not_yet("preload");
}

void actor_registry_t::preload_all(const std::vector<std::int32_t>&) {
    not_yet("preload_all");
}

}  // namespace tavrin::Interface
