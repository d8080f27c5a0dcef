/*
 * Carries out the recurring chores that end in orders: condition displays, reservation countdowns,
 * HP-change follow-ups, stealth visibility and terrain presence. The functions read the battle
 * state and append to the caller's order list. Calls made on the way can change the state being
 * worked on, so the reservation pass finds its entries again by identity, the roster walk goes by
 * index, and the HP follow-up holds its unit by shared pointer.
 */
#include "battle/rules/logic/step/routines/turn_step_routines.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/act/order_factories.h"
#include "battle/presentation/emit/kind1014_presence.h"
#include "battle/rules/logic/action/shared_queries.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "gamedata/sections/reserve.h"
#include "gamedata/state/dungeon_record.h"

namespace tavrin::battle::logic {

void refresh_all_conditions(state_t& system, act::order_list_t& orders) {
    // 1. The next query of any unit rebuilds the common set.
    if (battle_globals_t* shared = system.globals; shared != nullptr) {
        shared->kept.common_passives.reset();
    }
    // 2.
    for (const auto& [serial, unit] : system.units) {
        if (unit == nullptr) {
            continue;
        }
        // Cleared before the two queries below, so that both lists are derived from the current
        // state and not from cached data.
        unit->clear_caches();
        std::vector<std::int32_t> second;
        for (const unit::kind95_value_t& value : unit->kind95_values(nullptr)) {
            second.push_back(value.value);
        }
        std::vector<std::int32_t> first = unit->kind32_values_sorted();
        std::unique_ptr<act::actor_condition_t> order =
            make_actor_condition(unit.get(), static_cast<gameid::UNIT_ID>(unit->serial),
                                 std::move(first), std::move(second));
        if (order != nullptr) {
            orders.push_back(std::shared_ptr<act::actor_condition_t>(std::move(order)));
        }
    }
}

void advance_reservations(state_t& system, act::order_list_t& orders, unit::unit_t* viewer) {
    game_link_t* game = system.game();
    if (game == nullptr) {
        return;
    }
    data::reservations_t& list = game->dungeon2_for_change().reservations;
    // The pass covers the entries present when it starts, by identity: the
    // emitters may add entries (they wait for the next pass) or remove
    // some, so no iterator is held across an emitter.
    std::vector<const data::reserve_t<0>*> present;
    // Empty entries are erased here, so each pointer collected is non-null and the later search by
    // address cannot match an empty entry.
    for (auto it = list.begin(); it != list.end();) {
        // 1.
        if (it->second == nullptr) {
            it = list.erase(it);
            continue;
        }
        present.push_back(it->second.get());
        ++it;
    }
    battle_hooks_t* hooks = system.hooks();
    for (const data::reserve_t<0>* wanted : present) {
        // An entry that an emitter removed earlier in the pass is no longer found and is skipped.
        // The collected pointer is only compared, not followed.
        auto it = std::find_if(list.begin(), list.end(), [wanted](const auto& entry) {
            return entry.second.get() == wanted;
        });
        if (it == list.end()) {
            continue;
        }
        data::reserve_t<0>& reservation = *it->second;
        // 2.
        std::int32_t step = 2;
        // A unit missing from the map counts like one whose kind-28 state is 0. From c = 3, a step
        // of 2 gives 1, then -1, and fires on the second pass; a step of 1 gives 2, 1, 0 and fires
        // on the third.
        if (auto unit = system.units.find(static_cast<gameid::UNIT_ID>(reservation.a));
            unit != system.units.end() && unit->second != nullptr &&
            unit->second->kind28_state() != 0) {
            step = 1;
        }
        reservation.c -= step;
        // 3.
        if (reservation.c > 0) {
            continue;
        }
        // 4. Taken out of the list first: the emitters see it gone.
        const std::unique_ptr<data::reserve_t<0>> fired = std::move(it->second);
        list.erase(it);
        // Without hooks an entry still counts down and is dropped when due, but leaves no orders.
        if (hooks == nullptr) {
            continue;
        }
        // The local pointer owns the reservation until this iteration ends, so the reference an
        // emitter gets is good for its call only.
        if (const auto* removal = dynamic_cast<const data::reserve_t<2>*>(fired.get());
            removal != nullptr && hooks->emit_del_unit_actors) {
            hooks->emit_del_unit_actors(*removal, orders, system, viewer);
        } else if (const auto* relocation = dynamic_cast<const data::reserve_t<3>*>(fired.get());
                   relocation != nullptr && hooks->emit_relocation) {
            hooks->emit_relocation(*relocation, orders, system, nullptr, viewer);
        }
    }
}

namespace {

// Both tests are needed: a total of 0 with entries still counts as a change and goes on to
// apply_hp_change.
bool hp_change_is_empty_routine(const hp_change_t& record) {
    return record.total == 0 && record.changes.empty();
}

// The shared part of both follow-ups; `report` runs when the HP-change
// orders ask for the follow-up reports.
template <class Report>
void follow_up_hp_change_with(act::order_list_t& orders, unit::unit_t& unit, hp_change_t& record,
                              unit::unit_t* viewer, Report&& report) {
    // 1.
    if (hp_change_is_empty_routine(record)) {
        return;
    }
    // 2. apply_hp_change may take the unit out of the unit map.
    const std::shared_ptr<unit::object_t> hold = unit.weak_from_this().lock();
    // 3.
    if (!apply_hp_change(orders, unit, record, viewer)) {
        return;
    }
    std::vector<std::shared_ptr<unit::unit_t>> collected;
    if (auto self = std::dynamic_pointer_cast<unit::unit_t>(hold); self != nullptr) {
        collected.push_back(std::move(self));
    }
    // The partner is collected before refresh_linked_units runs, so the report gets the link as it
    // stood after the HP change. The shared pointers keep the collected units alive until the
    // report is done.
    if (auto partner = link_partner(unit); partner != nullptr) {
        collected.push_back(std::move(partner));
    }
    refresh_linked_units(unit, orders);
    report(collected);
}

}  // namespace

void follow_up_hp_change(act::order_list_t& orders, unit::unit_t& unit, hp_change_t& record,
                         const defeat_report_context_t&, unit::unit_t* viewer) {
    follow_up_hp_change_with(orders, unit, record, viewer,
                             [&](const std::vector<std::shared_ptr<unit::unit_t>>& collected) {
                                 battle_hooks_t* hooks =
                                     unit.system != nullptr ? unit.system->hooks() : nullptr;
                                 if (hooks != nullptr && hooks->hp_change_reports) {
                                     hooks->hp_change_reports(orders, collected);
                                 }
                             });
}

void follow_up_hp_change_defeat(act::order_list_t& orders, unit::unit_t& unit, hp_change_t& record,
                                const defeat_report_context_t& context, unit::unit_t* viewer) {
    follow_up_hp_change_with(orders, unit, record, viewer,
                             [&](const std::vector<std::shared_ptr<unit::unit_t>>&) {
                                 if (unit.system == nullptr) {
                                     return;
                                 }
                                 // The report is about the unit itself, so the collected partner
                                 // plays no part here. The cause is read from the record after
                                 // apply_hp_change has run.
                                 act::report_defeat_orders(*unit.system, orders, nullptr, unit,
                                                           context, record.cause, 0, true);
                             });
}

void broadcast_to_units(state_t& system, act::order_list_t& orders, unit::unit_t*) {
    auto& roster = system.visibility_roster;
    // By index: an update may enlist (append) while the walk runs.
    for (std::size_t i = 0; i < roster.size();) {
        // The lock keeps the unit alive through its update. After an erase the index stays put:
        // with A, an expired entry and C, index 1 erases the middle one and the next round finds C
        // at 1. The size is read again each round, so units appended by an update are visited in
        // this same walk.
        const std::shared_ptr<unit::npc_unit_t> npc = roster[i].lock();
        if (npc == nullptr) {
            roster.erase(roster.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        npc->update_visibility(orders, true, nullptr);
        ++i;
    }
}

void refresh_presence_orders(act::order_list_t& orders, unit::unit_t& unit) {
    log_t* log = log_of(unit);
    if (log == nullptr) {
        return;
    }
    // The callback receives the new presence and turns it into the aura order.
    refresh_kind1014_presence(unit, *log, [&orders, &unit](bool present) {
        push_change_aura(orders, unit, present, true);
    });
}

}  // namespace tavrin::battle::logic
