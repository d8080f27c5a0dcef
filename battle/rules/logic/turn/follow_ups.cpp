/*
 * Finds out which units changed cell during an act, picks the direction for a reaction, and turns
 * a pick-up into presentation orders. Move detection works in pairs: a snapshot stores each unit's
 * cell, and a later collect compares it with the current cells and adds the units registered in
 * the per-battle list. Both halves empty that list, so a registration must fall between them to be
 * seen. The reaction and pick-up parts share no state with this.
 */
#include "battle/rules/logic/turn/follow_ups.h"

#include <utility>

#include "battle/presentation/act/order.h"
#include "battle/presentation/act/presence.h"
#include "battle/presentation/act/small_orders.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/rules/logic/action/eligibility.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "tlib/skill_record.h"

namespace tavrin::battle::logic {

namespace {

// The group-2 keys of the pick-up lines.
constexpr std::int32_t picked_line_key = 9;
constexpr std::int32_t refused_line_key = 114;

// Null without globals; the callers then work from cell comparison alone.
std::vector<std::weak_ptr<unit::unit_t>>* follow_up_list(state_t& system) {
    return system.globals != nullptr ? &system.globals->per_battle.moved_units : nullptr;
}

// Both chaining flags clear.
void unchain(act::toppable_t& order) {
    order.chain_in_stage = false;
    order.wait_in_main = false;
}

basic_string_t<char16_t> object_line(std::int32_t key, const unit::lower_t& object) {
    bttext::message_t message(bttext::plain_text(key, 0));
    replace_object_tag(message, object);
    return basic_string_t<char16_t>(message.text());
}

void append_pick_up_line(act::order_list_t& orders, state_t& system, std::uint32_t key,
                         std::int32_t text_key, const unit::lower_t& object) {
    auto line = std::make_shared<act::log_t>(key, 0);
    unchain(*line);
    // The line carries the current act serial, or 0 when there are no globals.
    line->serial = system.globals != nullptr ? system.globals->kept.act_serial : 0;
    line->log_text = object_line(text_key, object);
    orders.push_back(std::move(line));
}

}  // namespace

// The top-left cell stands for the whole unit, however large its footprint.
std::int32_t cell_index_of(const state_t& system, const unit::unit_t& unit) {
    return cell_index_of(floor_grid(system), unit.footprint.x0, unit.footprint.y0);
}

void refresh_cell_snapshot(cell_snapshot_t& snapshot, state_t& system) {
    // Cleared ahead of the version test, so leftover registrations are dropped even when the
    // entries are kept.
    if (auto* list = follow_up_list(system)) {
        list->clear();
    }
    // An unchanged counter means the stored entries are reused without reading any cell again.
    if (snapshot.version == system.units_change_counter) {
        return;
    }
    snapshot.version = system.units_change_counter;
    snapshot.entries.clear();
    snapshot.entries.reserve(system.units.size());
    for (const auto& [serial, unit] : system.units) {
        if (unit != nullptr) {
            snapshot.entries.push_back({unit, cell_index_of(system, *unit)});
        }
    }
}

cell_snapshot_t take_cell_snapshot(state_t& system) {
    cell_snapshot_t snapshot;
    refresh_cell_snapshot(snapshot, system);
    return snapshot;
}

moved_units_t collect_moved_units(cell_snapshot_t& snapshot, state_t& system) {
    moved_units_t result;
    for (auto& entry : snapshot.entries) {
        const std::shared_ptr<unit::unit_t> unit = entry.unit.lock();
        if (unit == nullptr) {
            continue;
        }
        const std::int32_t cur = cell_index_of(system, *unit);
        if (cur != entry.cell) {
            // A second move of the same unit keeps the first old cell.
            result.moved.try_emplace(unit->serial, moved_units_t::entry_t{unit, entry.cell});
            // Storing the new cell makes the next collect on this snapshot report just the moves
            // made since.
            entry.cell = cur;
        }
    }
    if (auto* list = follow_up_list(system)) {
        for (const auto& weak : *list) {
            const std::shared_ptr<unit::unit_t> unit = weak.lock();
            if (unit == nullptr) {
                continue;
            }
            // A unit already found by comparison keeps its old cell. One that was registered
            // without a change of cell enters with its current cell as the old one, so old and new
            // can be equal here.
            result.moved.try_emplace(unit->serial,
                                     moved_units_t::entry_t{unit, cell_index_of(system, *unit)});
            result.registered = true;
        }
        list->clear();
    }
    return result;
}

// Tries the present facing first, then turns. A null skill in the result means no reaction, and
// the direction is then the unchanged facing.
reaction_aim_t reaction_aim(unit::unit_t& user, unit::unit_t& target, const info::skillinf_t* skill,
                            bool force) {
    const std::int32_t d = user.dir;
    const reaction_aim_t none{nullptr, d};
    if (user.raw_hp() < 1.0 || target.raw_hp() < 1.0 || skill == nullptr) {
        return none;
    }
    // force skips the trait and permission tests but not the hit point tests above or the reach
    // tests below.
    if (!force && (user.trait_d() || !is_skill_allowed(user, *skill))) {
        return none;
    }
    // With this bit set, a user targeting itself needs no reach test and keeps its facing.
    if ((skill->u8_at(0x54) & 0x10u) != 0 && &user == &target) {
        return {skill, d};
    }
    if (skill_reaches(user, target, skill, d)) {
        return {skill, d};
    }
    // With unlimited sight the present facing is the sole attempt.
    if (user.sight().unlimited) {
        return none;
    }
    // Smallest turns come first, and the opposite direction, four steps away, is not tried.
    static constexpr std::int32_t turns[] = {1, -1, 2, -2, 3, -3};
    for (const std::int32_t turn : turns) {
        // The remainder of a negative number is negative in C++, hence the added 8: facing 0 with
        // turn -1 gives -1, then 7. Facing 6 with turn 3 gives 1.
        const std::int32_t direction = ((d + turn) % 8 + 8) % 8;
        if (skill_reaches(user, target, skill, direction)) {
            return {skill, direction};
        }
    }
    return none;
}

bool pick_up_orders(act::order_list_t& orders, state_t& system, unit::player_unit_t& player) {
    // Without a hook both lists stay empty, no orders are added and the answer is false.
    pick_up_result_t result;
    if (system.hooks() != nullptr && system.hooks()->pick_up) {
        result = system.hooks()->pick_up(system, player);
    }
    for (const auto& item : result.picked) {
        if (item == nullptr) {
            continue;
        }
        // Each object adds its orders in a fixed sequence: the pop, the removal, the sound, the
        // log line.
        auto pop = std::make_shared<act::pop_item_t>(0, 0);
        unchain(*pop);
        pop->item_id = item->record != nullptr ? item->record->id() : 0;
        pop->x0 = player.footprint.x0;
        pop->y0 = player.footprint.y0;
        orders.push_back(std::move(pop));

        auto removal = std::make_shared<act::del_unit_actor_t>(player.serial, 0, item->serial, 0.0);
        unchain(*removal);
        orders.push_back(std::move(removal));

        auto sound = std::make_shared<act::se_speak_t>(player.serial, 0, 0);
        unchain(*sound);
        sound->se_key = basic_string_t<char16_t>(u"sb050");
        orders.push_back(std::move(sound));

        append_pick_up_line(orders, system, player.serial, picked_line_key, *item);
    }
    for (const auto& item : result.refused) {
        if (item != nullptr) {
            append_pick_up_line(orders, system, player.serial, refused_line_key, *item);
        }
    }
    // Refused objects add lines but do not count: two refused and none picked gives false.
    return !result.picked.empty();
}

}  // namespace tavrin::battle::logic
