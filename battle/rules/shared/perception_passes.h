#pragma once

// What a viewer perceives: the perception passes decide, object by object,
// whether the viewer sees it and whether it counts as visible, and record
// each answer into a report (the one collection of view changes,
// battle/rules/unit/state/scoped.h). Recording keeps the objects' hide markers
// (an object's actor_attachment: empty while it is shown, a marker while
// it is out of sight) and, while the battle's "BtlExclamation" setting is
// on, the battle's out-of-sight and reappeared sets with the exclamation
// that a reappearing enemy raises.
//
// The passes skip the player character (ally bit of value 1); floor
// objects (the battle's lower list) follow the units and are never
// revealed. User-interface thread only.

#include <cstdint>
#include <set>

#include "battle/rules/unit/state/scoped.h"

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::unit {
class object_t;
class unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

using perception_report_t = scoped_t;

// 1 normally; 2 while the dungeon record's flag byte reveals every enemy
// (data::enemies_revealed). 1 without game data.
std::int32_t reveal_mode(const state_t& battle);

// Mode 1: false. Mode 2: an enemy unit that lacks passive kind 85. Any
// other mode: false unless the object's record kind is 1 and the dungeon
// record reveals every enemy; then as mode 2.
bool is_revealed(const unit::object_t& object, std::int32_t mode);

// Whether the unit's record carries the no-exclamation flag, which would
// keep an enemy out of the sighting bookkeeping. No byte of the unit
// record is known to carry it, so it answers false for every unit.
bool no_exclamation_flag(const unit::unit_t& unit);

// Records one object: a visible object's serial joins visible_serials and
// `used` is set. Seen: a hide marker is taken back into `revealed`; then,
// with the setting on, an enemy unit (enemy side, not exempt) leaves the
// out-of-sight set, and unless it is in passive group 0x24000019 or hiding
// by its own ability, one that was there joins the reappeared set and the
// battle's exclamation node (made when none lives) is appended to
// `revealed`. Not seen: an object without a marker gets a new one, and
// {marker, its level, serial} joins `hidden` (the level: the computer-
// controlled unit's hidden_marker_value, 0 for other objects); with the
// setting on, an enemy-side unit (not exempt) joins the out-of-sight set
// and leaves the reappeared set.
void record_perception(perception_report_t& report, unit::object_t& object, bool seen,
                       bool visible);

// The pass of a viewer in room `room` (-1: in no room): every object of the
// battle in serial order, then every floor object in list order. In no
// room nothing is seen nor visible. Otherwise a targetable object is
// visible (and seen) when `known` holds its serial, it stands in the room
// (its footprint's top-left cell), it lies within `distance` of the viewer
// or, for the battle's objects only, is_revealed holds; other objects are
// seen but not visible. `known` is taken by value and used up.
void perceive_all_in_room(perception_report_t& report, state_t& battle, unit::unit_t& viewer,
                          std::int32_t distance, std::set<std::int32_t> known, std::int32_t room);

// One object: seen when it lies within `distance` (a held unit is judged
// by its live holder) or is_revealed holds; visible when seen and
// targetable.
void perceive_object(perception_report_t& report, unit::unit_t& viewer, std::int32_t distance,
                     unit::object_t& object, std::int32_t mode);

// The pass of a viewer by sight alone: every object of the battle as
// perceive_object, then every floor object by the distance test only.
void perceive_all_in_sight(perception_report_t& report, state_t& battle, unit::unit_t& viewer,
                           std::int32_t distance);

}  // namespace tavrin::battle::logic
