/*
 * Takes units off the board, either between acts, where the results go into an order list, or
 * inside an act, where they become suborders and subject fields. Released companions and captured
 * units share leave_board_orders; released enemies run a parallel sequence that ends in a defeat
 * report. remove_valets_orders and valets_leave_act also end a hug before the unit goes. In all
 * these paths the unit is erased from the battle's map while its reference is still needed for
 * text and effects, so an owning handle must outlive the call.
 */
#include "battle/rules/logic/action/relocate/departures.h"

#include <memory>
#include <string>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/order_factories.h"
#include "battle/presentation/emit/effect_dispatch.h"
#include "battle/presentation/emit/effect_reports.h"
#include "battle/rules/logic/action/defeat/defeat_reports.h"
#include "battle/rules/logic/action/relocate/parking.h"
#include "battle/rules/logic/action/shared_queries.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/unit_tables/conditions.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t departure_text_valet = 238;
constexpr std::int32_t departure_text_enemy = 239;
constexpr std::int32_t departure_singly_id = 31;
constexpr std::int32_t departure_called_passive = 134;
constexpr std::int32_t departure_hug_group = 0x24000007;

act::order_text_t departure_line(std::int32_t key, const unit::unit_t& unit) {
    bttext::message_t message(bttext::plain_text(key, 0));
    replace_unit_tag(message, unit);
    return act::order_text_t(message.text());
}

// True for either side of a hug: the unit has its own hug record, or another one points at it
// through hugged_by.
bool departure_in_hug(const unit::unit_t& unit) {
    if (unit.hug != nullptr) {
        return true;
    }
    // The locked handle is kept in a local so that the record stays alive between the null test
    // and the read. A record with holder serial 0 does not count as a hug.
    const std::shared_ptr<unit::hug_t> holding = unit.hugged_by.lock();
    return holding != nullptr && holding->holder_serial != 0;
}

// The entry goes only when it holds this very object, so a different unit stored under the same
// serial stays, and a repeated call does nothing. If the map held the last handle, `unit` would be
// destroyed here; callers keep their own.
void departure_erase(state_t* system, const unit::unit_t& unit) {
    if (system == nullptr) {
        return;
    }
    const auto found = system->units.find(unit.serial);
    if (found != system->units.end() && found->second.get() == &unit) {
        system->units.erase(found);
    }
}

// The order is optional: without a battle, a hook table or a filled slot nothing is appended. A
// null viewer is passed on as serial 0.
void departure_dark(state_t* system, act::order_list_t& orders, unit::unit_t* viewer) {
    if (system != nullptr && system->hooks() != nullptr && system->hooks()->push_show_dark) {
        system->hooks()->push_show_dark(
            *system, orders, viewer != nullptr ? static_cast<std::int32_t>(viewer->serial) : 0,
            false);
    }
}

// Keyed to one unit but placed at another: `key` decides what the effect is attached to, while
// serial and footprint come from the unit that leaves.
void departure_singly(act::order_list_t& orders, const unit::unit_t& key,
                      const unit::unit_t& unit) {
    orders.push_back(make_singly_od(&key, departure_singly_id, unit.serial, unit.footprint, 0.0));
}

}  // namespace

void drop_called_group(unit::unit_t& unit) {
    if (!unit.has_passive(departure_called_passive)) {
        return;
    }
    if (data::condition_table_t* table = unit.granted_passives()) {
        data::erase_conditions_by_id(*table, called_companion_group);
    }
}

void clear_own_passives(unit::unit_t& unit) {
    unit.clear_granted();
}

namespace {

// A companion's departure between acts; its line only `with_line`.
void leave_board_orders(act::order_list_t& orders, unit::unit_t& key, unit::unit_t& leaving,
                        unit::unit_t* viewer, bool with_line) {
    state_t* system = leaving.system;
    // 1.
    drop_called_group(leaving);
    leaving.set_hp(0.0, false);
    departure_erase(system, leaving);
    // Comes after the HP change and the erase, so the linked units are refreshed against a battle
    // in which this unit is already down and off the map.
    refresh_linked_units(leaving, orders);
    // 2.-5.
    if (with_line) {
        // The line belongs to the leaving unit itself, not to `key`, and is left out when the
        // factory returns nothing.
        if (auto line = act::make_log_order_for(
                &leaving, departure_line(departure_text_valet, leaving), viewer)) {
            orders.push_back(std::move(line));
        }
    }
    departure_singly(orders, key, leaving);
    // Without a battle the text and the singly effect are still appended; the hiding and the
    // darkness order both need it.
    if (system != nullptr) {
        emit_dead_to_hide(*system, orders, leaving, 3);
    }
    departure_dark(system, orders, viewer);
}

}  // namespace

// `key` and `valet` may be the same unit, which is how the dispatcher's release hook calls it.
bool valet_departure_orders(act::order_list_t& orders, unit::unit_t& key, unit::unit_t& valet,
                            unit::unit_t* viewer) {
    leave_board_orders(orders, key, valet, viewer, true);
    return true;
}

// A unit captured through two subjects leaves once: its first departure takes both its HP and its
// map entry, and either loss stops the second.
void captured_departure_orders(state_t& system, act::order_list_t& orders, const act::action_t& act,
                               unit::unit_t* viewer) {
    for (const act::subject_t& subject : act.subjects) {
        if (subject.capture_result != capture_new_valet &&
            subject.capture_result != capture_owned_valet) {
            continue;
        }
        const auto found = system.units.find(subject.id);
        if (found == system.units.end() || found->second == nullptr) {
            continue;
        }
        // Held here: leaving the board erases the battle's own handle.
        const std::shared_ptr<unit::unit_t> captured = found->second;
        // Units count as down below 1.0, so raw HP of 0.5 is skipped just as 0 is.
        if (captured->raw_hp() < 1.0 || (captured->side.ally & unit::side_t::ally_valet) != 0) {
            continue;
        }
        leave_board_orders(orders, *captured, *captured, viewer, false);
    }
}

bool enemy_release_orders(act::order_list_t& orders, unit::unit_t& key, unit::unit_t& enemy,
                          unit::unit_t* viewer) {
    state_t* system = enemy.system;
    // 1.
    enemy.set_hp(0.0, false);
    departure_erase(system, enemy);
    refresh_linked_units(enemy, orders);
    // 2.-5.
    if (auto line =
            act::make_log_order_for(&enemy, departure_line(departure_text_enemy, enemy), viewer)) {
        orders.push_back(std::move(line));
    }
    departure_singly(orders, key, enemy);
    if (system != nullptr) {
        // Stands where a companion's departure has its dead-to-hide order. It runs after the enemy
        // has left the map, so it works from the reference and not from a lookup.
        act::report_defeat_orders(*system, orders, &enemy, enemy, defeat_report_context_t{}, 3, 3,
                                  true);
    }
    departure_dark(system, orders, viewer);
    return true;
}

void remove_valets_orders(act::order_list_t& orders, unit::unit_t& key,
                          const std::vector<std::shared_ptr<unit::unit_t>>& valets,
                          unit::unit_t* viewer) {
    for (const std::shared_ptr<unit::unit_t>& held : valets) {
        if (held == nullptr) {
            continue;
        }
        // The hug has to end first, while the unit still has its HP and its place in the map; the
        // departure below removes both. A null viewer becomes an empty weak handle.
        end_hug_in_orders(
            orders, *held,
            viewer != nullptr ? viewer->shared_unit() : std::weak_ptr<unit::unit_t>{});
        valet_departure_orders(orders, key, *held, viewer);
    }
}

void valets_leave_act(state_t& system, act::action_t& act,
                      std::vector<std::shared_ptr<unit::unit_t>>& valets, bool quiet) {
    for (std::shared_ptr<unit::unit_t>& held : valets) {
        if (held == nullptr) {
            continue;
        }
        unit::unit_t& valet = *held;
        // 1.
        const auto id = static_cast<gameid::UNIT_ID>(valet.serial);
        std::size_t index = 0;
        // The subject is remembered by index and not by reference, because adding one below can
        // move the whole container. An index equal to the size means that none was found, and the
        // new subject then lands at exactly that index.
        while (index < act.subjects.size() && act.subjects[index].id != id) {
            ++index;
        }
        if (index == act.subjects.size()) {
            act.subjects.emplace_back(valet);
        }
        // Such a companion stays in the battle untouched. Its handle in `valets` is left filled,
        // which lets the caller tell it from those that left.
        if (act.subjects[index].hit() == 1) {
            continue;
        }
        if (act.subjects[index].hit() == 0) {
            // Only 0 is raised to 2; a value that is already something else is kept.
            act.subjects[index].hit() = 2;
        }
        // 2. The hug ends inside the act; the ended text takes moment 0.
        if (departure_in_hug(valet)) {
            // Has to run before the passives are cleared below: on an empty table the erase would
            // report no change and the end of the hug would go unreported. The erase also hands
            // back the kinds from before, which the report needs next to the current list.
            data::condition_table_t* table = valet.granted_passives();
            if (table != nullptr) {
                data::advance_conditions_result_t removed =
                    data::erase_conditions_by_id(*table, departure_hug_group);
                if (removed.changed) {
                    act::report_effect_suborders(act, valet, removed.kinds_before,
                                                 group_list_of(valet), excluded_groups_t{}, 1, 0);
                }
            }
        }
        // 3. The subject is found again: the report may have added subjects.
        clear_own_passives(valet);
        for (act::subject_t& subject : act.subjects) {
            if (subject.id == id) {
                subject.capture_result = 3;
                break;
            }
        }
        departure_erase(&system, valet);
        drop_called_group(valet);
        valet.set_hp(0.0, false);
        departure_erase(&system, valet);
        // 4.
        if (!quiet) {
            act.add_show_log3_moved(departure_line(departure_text_valet, valet));
        }
        // 5. The partner's pass, then the unit's own.
        trigger_passive_group_24000007(valet, act);
        // Released last, because `valet` refers to the object this handle owns and may be
        // destroyed with it.
        held.reset();
    }
}

}  // namespace tavrin::battle::logic
