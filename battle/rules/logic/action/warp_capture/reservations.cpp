/*
 * Drains pending reservations from the second dungeon record and turns them into visible effects.
 * The public functions share one walk, rs_walk, and differ in the filter that picks entries and in
 * the function that acts on them. That function chooses the effect from the reservation's dynamic
 * type and writes either to an act or to an order list. Without a game link nothing happens and
 * the entries stay.
 */
#include "battle/rules/logic/action/warp_capture/reservations.h"

#include <functional>
#include <utility>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/rules/logic/action/relocate/parking.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/sections/reserve.h"
#include "gamedata/state/dungeon_record.h"

namespace tavrin::battle::logic {

namespace {

using rs_fire_t = std::function<void(const data::reserve_t<0>&)>;
using rs_filter_t = std::function<bool(const data::reserve_t<0>&)>;

// Walks the map in key order; each entry the filter takes (every empty
// one) is fired and erased, the walk advancing first.
void rs_walk(state_t& system, const rs_filter_t& takes, const rs_fire_t& fire) {
    game_link_t* game = system.game();
    if (game == nullptr) {
        return;
    }
    data::reservations_t& reservations = game->dungeon2_for_change().reservations;
    for (auto it = reservations.begin(); it != reservations.end();) {
        // The loop iterator steps past the entry before it can be erased, because an erase
        // invalidates the iterator to the removed element.
        const auto here = it++;
        if (here->second != nullptr) {
            // A refused record is still owned by the map at this point, so skipping it leaves the
            // entry intact for a later walk.
            if (!takes(*here->second)) {
                continue;
            }
            // The record leaves the map before it is acted on, so that what
            // it starts cannot meet it again.
            const std::unique_ptr<data::reserve_t<0>> record = std::move(here->second);
            // The local pointer owns the record from here on, so the reference given to `fire`
            // outlives the erase; the record is destroyed at the end of this pass.
            reservations.erase(here);
            fire(*record);
            continue;
        }
        // Entries with a null record are dropped without asking the filter, even in the walks that
        // select by id, since there is no id to read.
        reservations.erase(here);
    }
}

// The casts tell removal from relocation; a record that matches neither falls through, though
// rs_walk has already taken it out of the map.
void rs_fire_onto(state_t& system, act::action_t& act, const data::reserve_t<0>& record) {
    if (const auto* removal = dynamic_cast<const data::reserve_t<2>*>(&record)) {
        removed_objects_t removed = remove_floor_objects_of(system, removal->d);
        // The removal itself is done by the call above; the suborder that erases the actors is
        // added just when there are serials to name.
        if (removed.removed && !removed.serials.empty()) {
            std::vector<gameid::UNIT_ID> units;
            for (const std::uint32_t serial : removed.serials) {
                units.push_back(static_cast<gameid::UNIT_ID>(serial));
            }
            act.add_erase_actors(std::move(units));
        }
    } else if (const auto* relocation = dynamic_cast<const data::reserve_t<3>*>(&record)) {
        return_unit_in_act(*relocation, act);
    }
}

// Counterpart of rs_fire_onto for order lists: the same two kinds are told apart, but the whole
// work is left to the emit functions, which also receive the source unit.
void rs_fire_into(state_t& system, act::order_list_t& orders,
                  const std::weak_ptr<unit::unit_t>& source, const data::reserve_t<0>& record) {
    if (const auto* removal = dynamic_cast<const data::reserve_t<2>*>(&record)) {
        emit_del_unit_actors(*removal, orders, system, source);
    } else if (const auto* relocation = dynamic_cast<const data::reserve_t<3>*>(&record)) {
        emit_relocation(*relocation, orders, system, nullptr, source);
    }
}

}  // namespace

void fire_reservations(state_t& system, act::action_t& act) {
    rs_walk(
        system, [](const data::reserve_t<0>&) { return true; },
        [&system, &act](const data::reserve_t<0>& r) { rs_fire_onto(system, act, r); });
}

void fire_reservations_of(state_t& system, const std::unordered_set<std::int32_t>& ids,
                          act::action_t& act) {
    rs_walk(
        system, [&ids](const data::reserve_t<0>& r) { return ids.contains(r.a); },
        [&system, &act](const data::reserve_t<0>& r) { rs_fire_onto(system, act, r); });
}

void emit_reservations(act::order_list_t& orders, const std::weak_ptr<unit::unit_t>& source,
                       state_t& system) {
    // The lambdas capture by reference, which holds because rs_walk calls them before it returns
    // and does not keep them.
    rs_walk(
        system, [](const data::reserve_t<0>&) { return true; },
        [&](const data::reserve_t<0>& r) { rs_fire_into(system, orders, source, r); });
}

void emit_reservations_of(const std::unordered_set<std::int32_t>& ids, act::order_list_t& orders,
                          const std::weak_ptr<unit::unit_t>& source, state_t& system) {
    rs_walk(
        system, [&ids](const data::reserve_t<0>& r) { return ids.contains(r.a); },
        [&](const data::reserve_t<0>& r) { rs_fire_into(system, orders, source, r); });
}

void emit_reservations_for(const data::reserve_t<0>& record, act::order_list_t& orders,
                           const std::weak_ptr<unit::unit_t>& source, state_t& system) {
    // The id is copied before the walk because `record` may itself be an entry of the map; the
    // walk would destroy it, and later comparisons would read a dead object.
    const std::int32_t id = record.a;
    rs_walk(
        system, [id](const data::reserve_t<0>& r) { return r.a == id; },
        [&](const data::reserve_t<0>& r) { rs_fire_into(system, orders, source, r); });
}

}  // namespace tavrin::battle::logic
