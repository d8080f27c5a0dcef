/*
 * Decides for each unit and floor object of a battle whether a viewer sees it, and turns the
 * answers into view changes. Both passes walk a snapshot of the units first, then of the floor
 * objects, and hand a seen and a visible answer per object to record_perception. That function
 * compares the answer with the object's actor_attachment, so markers and sets change only when an
 * object goes from shown to hidden or back. The attachment and the battle's out_of_sight set carry
 * this memory from one call to the next.
 */
#include "battle/rules/shared/perception_passes.h"

#include <memory>
#include <utility>
#include <vector>

#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/state/dungeon_streams.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {
namespace {

// Enemies of this kind are never revealed by the dungeon record.
constexpr std::int32_t perception_unrevealed_kind = 85;
// Enemies of this group raise no exclamation when they come back.
constexpr std::int32_t perception_quiet_group = 0x24000019;
// The record kind the reveal of modes other than 1 and 2 asks for.
constexpr std::int32_t perception_reveal_record_kind = 1;

// Accepts null because is_revealed passes on an object's battle_state unchecked; without a battle
// or its game data nothing is revealed.
bool dungeon_reveals(const state_t* battle) {
    return battle != nullptr && battle->game() != nullptr &&
           data::enemies_revealed(battle->game()->dungeon());
}

// A missing setting counts as on; only a stored 0 turns the bookkeeping off.
bool exclamations_on(const state_t& battle) {
    return battle.exclamation_setting == nullptr || *battle.exclamation_setting != 0;
}

bool is_player_character(const unit::unit_t& unit) {
    return (unit.side.ally & unit::side_t::ally_player) != 0;
}

// The room of the object's footprint: its top-left cell's.
std::int32_t room_of_object(const state_t& battle, const unit::object_t& object) {
    const unit::cell_rect_t area = object.area();
    return room_of_cell(floor_grid(battle), area.x0, area.y0);
}

// The distance test of perceive_object: a unit through its holder.
bool perceive_within(const unit::unit_t& viewer, const unit::object_t& object,
                     std::int32_t distance) {
    if (const auto* target = dynamic_cast<const unit::unit_t*>(&object); target != nullptr) {
        return unit_within_distance(viewer, *target, distance, true);
    }
    return within_distance(viewer, object, distance);
}

// The serial map's objects in ascending serial order, held while a pass
// records (recording never adds or removes objects, but a copy keeps the
// walk safe whatever the report's consumers hold).
std::vector<std::shared_ptr<unit::unit_t>> serial_order_units(const state_t& battle) {
    std::vector<std::shared_ptr<unit::unit_t>> units;
    units.reserve(battle.units.size());
    for (const auto& [serial, unit] : battle.units) {
        // The viewer itself is not left out here: a viewer without the player bit is recorded like
        // the other units.
        if (unit != nullptr && !is_player_character(*unit)) {
            units.push_back(unit);
        }
    }
    return units;
}

std::vector<std::shared_ptr<unit::lower_t>> listed_lowers(const state_t& battle) {
    std::vector<std::shared_ptr<unit::lower_t>> objects;
    if (battle.lowers == nullptr) {
        return objects;
    }
    for (const lower_list_t::entry_t& entry : battle.lowers->entries()) {
        if (entry.object != nullptr) {
            objects.push_back(entry.object);
        }
    }
    return objects;
}

}  // namespace

std::int32_t reveal_mode(const state_t& battle) {
    return dungeon_reveals(&battle) ? 2 : 1;
}

bool is_revealed(const unit::object_t& object, std::int32_t mode) {
    const auto revealed_enemy = [&object] {
        const auto* enemy = dynamic_cast<const unit::enemy_unit_t*>(&object);
        return enemy != nullptr && !enemy->has_passive(perception_unrevealed_kind);
    };
    switch (mode) {
        case 1:
            return false;
        case 2:
            return revealed_enemy();
        default:
            // The record is tested before its kind is read, and the unit checks run last, so an
            // object without a record is never revealed in these modes.
            return object.record != nullptr &&
                   object.record->kind() == perception_reveal_record_kind &&
                   dungeon_reveals(object.battle_state) && revealed_enemy();
    }
}

bool no_exclamation_flag(const unit::unit_t&) {
    return false;
}

void record_perception(perception_report_t& report, unit::object_t& object, bool seen,
                       bool visible) {
    // 1.
    if (visible) {
        report.visible_serials.insert(static_cast<std::int32_t>(object.serial));
    }
    report.used = true;
    state_t* battle = object.battle_state;
    auto* unit = dynamic_cast<unit::unit_t*>(&object);
    // When this is true, battle is known to be non-null; the branches below that touch the
    // battle's sets depend on that.
    const bool counted = battle != nullptr && exclamations_on(*battle) && unit != nullptr &&
                         unit->side.foe != 0 && !no_exclamation_flag(*unit);
    const auto serial = static_cast<std::int32_t>(object.serial);
    // 2.
    if (seen) {
        // No marker means the object is already shown, so seeing it again adds nothing to revealed
        // and leaves the sets alone.
        if (object.actor_attachment == nullptr) {
            return;
        }
        // Ownership of the marker moves into the report, and the empty attachment is what tells
        // the next call that the object is shown.
        report.revealed.push_back(std::move(object.actor_attachment));
        object.actor_attachment.reset();
        auto* enemy = dynamic_cast<unit::enemy_unit_t*>(&object);
        if (!counted || enemy == nullptr) {
            return;
        }
        // The ability state is looked up only for a stealthy enemy; for others the hiding flag
        // plays no part.
        const ai_t* ai = enemy->stealthy ? ai_of(*enemy) : nullptr;
        if (enemy->has_group(perception_quiet_group) || (ai != nullptr && ai->hiding)) {
            // The serial is still dropped from out_of_sight, so an enemy that returns quietly does
            // not raise a late exclamation on a following sighting.
            battle->out_of_sight.erase(serial);
            return;
        }
        // erase returns how many serials it removed. 0 means the enemy was never noted as out of
        // sight, for instance because the setting was off when it was hidden, so its return is no
        // reappearance.
        if (battle->out_of_sight.erase(serial) == 0) {
            return;
        }
        battle->reappeared.insert(serial);
        // The battle holds the node only weakly and the report takes the strong reference. While
        // something still holds it, further enemies that reappear share the same node; once it has
        // expired, a new one is made.
        std::shared_ptr<void> node = battle->exclamation_node.lock();
        if (node == nullptr) {
            node = std::make_shared<std::int32_t>(0);
            battle->exclamation_node = node;
        }
        report.revealed.push_back(std::move(node));
        return;
    }
    // 3.
    if (object.actor_attachment != nullptr) {
        // The object is already hidden under its earlier marker; a second one would replace the
        // marker that the earlier hidden entry points to.
        return;
    }
    // The object owns the marker and the hidden entry gets a weak pointer, so the entry does not
    // keep the marker alive by itself.
    auto marker = std::make_shared<std::int32_t>(0);
    object.actor_attachment = marker;
    const auto* npc = dynamic_cast<const unit::npc_unit_t*>(&object);
    const double level = npc != nullptr ? npc->hidden_marker_value() : 0.0;
    report.hidden.emplace_back(std::weak_ptr<std::int32_t>(marker), level, serial);
    if (counted) {
        // Insertion and removal are paired here as they are on reappearance, so this function
        // never leaves a serial in both sets.
        battle->out_of_sight.insert(serial);
        battle->reappeared.erase(serial);
    }
}

void perceive_all_in_room(perception_report_t& report, state_t& battle, unit::unit_t& viewer,
                          std::int32_t distance, std::set<std::int32_t> known, std::int32_t room) {
    // 1.
    const std::int32_t mode = reveal_mode(battle);
    const bool has_room = room != -1;
    const auto visible_in_room = [&](const unit::object_t& object, bool reveal) {
        if (!has_room || !object.is_targetable()) {
            return false;
        }
        // The cheap lookup in known comes first, and the room, distance and reveal tests run only
        // while the earlier ones fail.
        return known.contains(static_cast<std::int32_t>(object.serial)) ||
               room_of_object(battle, object) == room ||
               within_distance(viewer, object, distance) || (reveal && is_revealed(object, mode));
    };
    // 2.
    for (const std::shared_ptr<unit::unit_t>& unit : serial_order_units(battle)) {
        // Seen is has_room, not the result of the visibility test. With a viewer in room 3, an
        // enemy far off in room 5 loses its marker but stays out of visible_serials; with room -1
        // each unit without a marker gets one.
        record_perception(report, *unit, has_room, visible_in_room(*unit, true));
    }
    // 3.
    for (const std::shared_ptr<unit::lower_t>& object : listed_lowers(battle)) {
        record_perception(report, *object, has_room, visible_in_room(*object, false));
    }
    // 4. `known` goes with the call.
}

void perceive_object(perception_report_t& report, unit::unit_t& viewer, std::int32_t distance,
                     unit::object_t& object, std::int32_t mode) {
    // A revealed object counts as seen at whatever distance, so an enemy beyond the range is still
    // recorded as shown in mode 2.
    const bool seen = perceive_within(viewer, object, distance) || is_revealed(object, mode);
    record_perception(report, object, seen, seen && object.is_targetable());
}

void perceive_all_in_sight(perception_report_t& report, state_t& battle, unit::unit_t& viewer,
                           std::int32_t distance) {
    // Read once, so that all units of the pass are judged by the same mode.
    const std::int32_t mode = reveal_mode(battle);
    for (const std::shared_ptr<unit::unit_t>& unit : serial_order_units(battle)) {
        perceive_object(report, viewer, distance, *unit, mode);
    }
    for (const std::shared_ptr<unit::lower_t>& object : listed_lowers(battle)) {
        // Floor objects bypass perceive_object, which would also ask is_revealed.
        const bool seen = within_distance(viewer, *object, distance);
        record_perception(report, *object, seen, seen && object->is_targetable());
    }
}

}  // namespace tavrin::battle::logic
