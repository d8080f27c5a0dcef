// The act's small callbacks (declared in act_callbacks.h).

#include "battle/rules/logic/action/execute/act_callbacks.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/act/order_factories.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/defeat/defeat_reports.h"
#include "battle/rules/logic/action/defeat/defeat_support.h"
#include "battle/rules/logic/action/link_moves.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "field/floor/implement.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

// Builds the predicates, counters and closures that act rules hand to walks over floor objects,
// subject lists and log output. Except for the walk-step test, which copies its cell, the returned
// closures refer to the caller's act, unit, list or set, which must outlive them. Trap tests start
// from a dynamic cast and then read the hidden flag or the floor record. The formula counters pick
// their numbers from the battle state by name. Death handling treats a bogey here and passes every
// other unit to the defeat routines.
constexpr std::int32_t text_trap_revealed = 128;
constexpr std::int32_t trap_record_kind = 4;
constexpr std::int32_t sanctuary_sub_kind = 5;
constexpr std::uint32_t unset_index = 0x80000000u;

const unit::ltrap_t* as_trap(const unit::lower_t& object) {
    return dynamic_cast<const unit::ltrap_t*>(&object);
}

bool is_hidden_trap(const unit::lower_t& object) {
    const unit::ltrap_t* trap = as_trap(object);
    return trap != nullptr && trap->hidden;
}

// Null entries are skipped before `test` runs, so a test can take its object by reference without
// a check of its own. A battle without a floor-object list counts as 0.
template <class Test>
std::uint32_t count_objects(const state_t& system, Test test) {
    std::uint32_t count = 0;
    if (system.lowers == nullptr) {
        return 0;
    }
    for (const auto& entry : system.lowers->entries()) {
        if (entry.object != nullptr && test(*entry.object)) {
            ++count;
        }
    }
    return count;
}

bool is_kind4_trap(const unit::lower_t& object) {
    return as_trap(object) != nullptr && object.record != nullptr &&
           object.record->kind() == trap_record_kind;
}

}  // namespace

bool is_trap_object(const unit::lower_t& object) {
    return as_trap(object) != nullptr;
}

bool is_kind1014_object(const unit::lower_t& object) {
    return object.record != nullptr && object.record->id() == passable_object_id;
}

std::function<bool(unit::lower_t&)> make_walk_step_test(horizontal_t<std::int32_t> cell) {
    // The cell is copied into the closure, so the test may be kept after the caller's cell has
    // gone.
    return [cell](unit::lower_t& object) {
        if (is_kind1014_object(object) || is_hidden_trap(object)) {
            return false;
        }
        // Both differences must stay below 2. From cell (5, 5), an object at (4, 6) differs by 1
        // and 1 and matches, while one at (7, 5) differs by 2 in x and does not. An object on the
        // cell itself matches too.
        return std::abs(object.x - cell.x) < 2 && std::abs(object.y - cell.y) < 2;
    };
}

bool is_sanctuary_trap(const unit::lower_t& object) {
    return as_trap(object) != nullptr && object.record != nullptr &&
           object.record->i32_at(20) == sanctuary_sub_kind;
}

std::function<bool(unit::lower_t&)> make_trap_reveal(act::action_t& act) {
    return [&act](unit::lower_t& object) {
        auto* trap = dynamic_cast<unit::ltrap_t*>(&object);
        // A trap already in view is passed over, so revealing two overlapping areas in one act
        // gives each trap a single ignite suborder and at most one log line.
        if (trap == nullptr || !trap->hidden) {
            return false;
        }
        trap->hidden = false;
        auto ignite = std::make_unique<act::ignite_actor_t>();
        ignite->unit = static_cast<gameid::UNIT_ID>(trap->serial);
        ignite->first_flag = true;
        ignite->second_flag = true;
        act.push_suborder(std::move(ignite));
        // The flag and the suborder are already settled at this point, so an empty text only drops
        // the log line; the trap is still revealed.
        bttext::message_t message(bttext::plain_text(text_trap_revealed, 0));
        replace_object_tag(message, *trap);
        if (!message.text().empty()) {
            act.add_show_log8_moved(act::log_text_t(message.text()));
        }
        return false;
    };
}

void reveal_traps_in(state_t& system, act::action_t& act, const h_rect_t<std::int32_t>& rect) {
    if (system.lowers != nullptr) {
        // The walk is run for its side effects. The reveal test answers false for each object, so
        // there is no match to return and the walk is not cut short at the first trap.
        system.lowers->find_in_area(rect, make_trap_reveal(act));
    }
}

std::function<bool(gameid::ITEM_ID)> make_id_in_set(const std::set<gameid::ITEM_ID>& ids) {
    return [&ids](gameid::ITEM_ID id) { return ids.count(id) != 0; };
}

std::uint32_t ignited_trap_count(const state_t& system) {
    return count_objects(system, [](const unit::lower_t& object) {
        // With three traps of record kind 4, one of them hidden, this gives 2 while trap_count
        // gives 3.
        return is_kind4_trap(object) && !is_hidden_trap(object);
    });
}

std::uint32_t trap_count(const state_t& system) {
    return count_objects(system, is_kind4_trap);
}

std::uint32_t friendly_unit_count(const unit::unit_t& unit) {
    if (unit.system == nullptr) {
        return 0;
    }
    const bool player_side = unit.side.ally != 0;
    // Ally bits take precedence: a unit with both ally and foe bits belongs to the player side.
    // The test on the other units below follows the same order, so each unit falls on one side at
    // most.
    const bool enemy_side = !player_side && unit.side.foe != 0;
    if (!player_side && !enemy_side) {
        return 0;
    }
    std::uint32_t count = 0;
    for (const auto& [id, other] : unit.system->units) {
        (void)id;
        // An HP of 0.5 counts as fallen and exactly 1.0 as living. The acting unit is not left
        // out, so it counts itself while it is alive and in the map.
        if (other == nullptr || other->raw_hp() < 1.0) {
            continue;
        }
        if (player_side ? other->side.ally != 0 : (other->side.ally == 0 && other->side.foe != 0)) {
            ++count;
        }
    }
    return count;
}

std::uint32_t player_distance(const unit::unit_t& unit) {
    if (unit.system == nullptr) {
        return 0;
    }
    const std::shared_ptr<unit::player_unit_t> player = unit.system->get_player();
    if (player == nullptr) {
        return 0;
    }
    return static_cast<std::uint32_t>(footprint_distance(player->footprint, unit.footprint));
}

std::uint32_t formula_variable(const unit::unit_t& unit, const char* name) {
    // Null is caught here because strcmp must not be given a null pointer. The names are compared
    // exactly, so "Trap" matches nothing and yields 0 without any error.
    if (name == nullptr || unit.system == nullptr) {
        return 0;
    }
    if (std::strcmp(name, "ignited-trap") == 0) {
        return ignited_trap_count(*unit.system);
    }
    if (std::strcmp(name, "trap") == 0) {
        return trap_count(*unit.system);
    }
    if (std::strcmp(name, "friendly-unit") == 0) {
        return friendly_unit_count(unit);
    }
    if (std::strcmp(name, "distance") == 0) {
        return player_distance(unit);
    }
    return 0;
}

std::function<void(const std::vector<act::subject_t>&)> make_subjects_handler(unit::unit_t& unit,
                                                                              bool check_cell,
                                                                              bool copy_value,
                                                                              std::int32_t value) {
    return [&unit, check_cell, copy_value, value](const std::vector<act::subject_t>& subjects) {
        // The AI state is looked up when the handler runs, not when it is made, so a unit without
        // one at that moment is left alone.
        ai_t* ai = ai_of(unit);
        if (ai == nullptr) {
            return;
        }
        if (check_cell) {
            const stratum::implement_t* floor =
                unit.system != nullptr ? floor_grid(*unit.system) : nullptr;
            // Cast to signed below, this value becomes the lowest 32-bit integer, which lies
            // outside ordinary footprints. Without a floor, or with a remembered cell past the
            // cell count (the cleared value 0xFFFFFFFF included), the cover test therefore fails
            // and the memory is cleared.
            std::uint32_t x = unset_index;
            std::uint32_t y = unset_index;
            if (floor != nullptr && floor->width() > 0 &&
                ai->remembered_cell < static_cast<std::uint32_t>(floor->cell_count())) {
                // Cells are numbered row by row. On a floor 10 wide, cell 37 gives x = 7 and y =
                // 3.
                x = ai->remembered_cell % static_cast<std::uint32_t>(floor->width());
                y = ai->remembered_cell / static_cast<std::uint32_t>(floor->width());
            }
            const auto cx = static_cast<std::int32_t>(x);
            const auto cy = static_cast<std::int32_t>(y);
            bool covered = false;
            for (const act::subject_t& subject : subjects) {
                const act::cell_rect& f = subject.cell;
                covered = covered || (f.x0 <= cx && cx < f.x1 && f.y0 <= cy && cy < f.y1);
            }
            // An empty subject list also lands here, since nothing has set `covered`. The three
            // fields are reset together so that the companions do not outlast the cell they go
            // with.
            if (!covered) {
                ai->remembered_cell = 0xFFFFFFFFu;
                ai->word_r = -1;
                ai->word_s = 0xFFFFFFFEu;
            }
        }
        if (copy_value) {
            const auto own = static_cast<gameid::UNIT_ID>(unit.serial);
            bool only_self = true;
            for (const act::subject_t& subject : subjects) {
                only_self = only_self && subject.id == own;
            }
            if (only_self) {
                ai->word_t = static_cast<std::uint32_t>(value);
            }
        }
    };
}

// ---- Deaths, areas and log lines.

bool handle_act_death(defeat_context_t& defeats, act::action_t& act, target_t& entry,
                      const use_context_t& use) {
    // A null `entry.unit` also makes the cast yield null, so that entry goes to defeat_of_listed
    // like any unit that is not a bogey.
    auto* bogey = dynamic_cast<unit::bogey_unit_t*>(entry.unit);
    if (bogey == nullptr) {
        return defeat_of_listed(defeats, act, entry, use, false, false);
    }
    state_t* system = defeats.system != nullptr ? defeats.system : bogey->system;
    if (system == nullptr) {
        return false;
    }
    const auto found = system->units.find(bogey->serial);
    // The pointer is compared as well as the serial, so another unit stored under the same serial
    // is not removed. A second call for the same bogey finds no entry and answers false.
    if (found == system->units.end() || found->second.get() != bogey) {
        return false;
    }
    const std::int32_t cause = defeat_cause_of(entry.killer, use, false, false);
    // This is the last way out before anything changes: a fall without a valid cause leaves the
    // map, the fallen list and the entry as they were.
    if (cause < 0) {
        return false;
    }
    entry.defeat_cause = cause;
    // The shared pointer must be stored before the erase. The map may hold the last other
    // reference, and `bogey` is still read below for its serial and its removal suborder.
    defeats.fallen.push_back(bogey->shared_unit());
    system->units.erase(bogey->serial);
    std::set<std::uint32_t>& defeated =
        defeats.defeated_serials ? defeats.defeated_serials() : act.defeated_serials;
    // A double has no rewards or reports of its own: its actor just fades.
    if (defeated.insert(bogey->serial).second) {
        make_bogey_removal_suborder(act)(*bogey);
    }
    return true;
}

area_callback_t make_area_callback(std::vector<area_entry_t>& entries) {
    return [&entries](unit::unit_t& unit, const h_rect_t<std::int32_t>& area) {
        // The struct holds the unit weakly, so a recorded entry does not keep alive a unit that
        // leaves the battle before the list is read.
        entries.push_back({unit.shared_unit(), area});
        register_moved_unit(unit);
    };
}

log_callback_t make_unit_log_callback(act::action_t& act, const unit::unit_t& unit,
                                      std::int32_t key) {
    return [&act, &unit, key] {
        // The text is built when the callback runs, so the tag is filled from the unit as it is
        // then.
        bttext::message_t message(bttext::plain_text(key, 0));
        if (message.text().empty()) {
            return;
        }
        replace_unit_tag(message, unit);
        if (!message.text().empty()) {
            act.add_show_log4_moved(act::log_text_t(message.text()));
        }
    };
}

marker_line_handler_t make_marker_line_handler(act::order_list_t& orders, const unit::unit_t& unit,
                                               const unit::unit_t* partner) {
    return [&orders, &unit, partner](const basic_string_t<char16_t>& line) {
        if (line.size() == 0) {
            return;
        }
        // A null order is dropped, so the list gains no empty element. `partner` is kept as a
        // plain pointer and must stay valid as long as the handler is in use.
        if (auto order = act::make_log_order_for(&unit, line, partner)) {
            orders.push_back(std::move(order));
        }
    };
}

}  // namespace tavrin::battle::logic
