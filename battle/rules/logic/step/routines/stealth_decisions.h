#pragma once

// Whether a stealthy computer-controlled unit fades out (an opponent is
// near) or back in (none was near for more than a turn). The enemies' and
// the companions' visibility_check answer through these (the hook slot
// decide_visibility); the bogey unit never fades.
//
// Nearness is a gap of free cells between the two footprints
// (footprint_distance - 1, in 64 bits so that a unit parked at x0 near
// INT_MIN is simply far): for an enemy the living player within
// min(5, btConfig cell 83, default 3); for a companion its remembered
// threat (visibility_watch) while that lives within 3, else the first unit
// by serial with friendly byte 0, no record byte 0x46 bit 0x02, alive and
// within 3, which becomes the threat. A near unit remembers the turn
// (ai_t::last_near_turn, not saved) and fades out; otherwise it fades in
// when forced or when the last nearness is more than one turn back.
//
// In the battle's first turn (turn counter at most 1) with the screen busy
// and `recheck` clear, the unit is only put into the deferred-visibility
// set (the screen runs its update once it is idle) and answers as a unit
// found not near.
//
// User-interface thread only.

#include <cstdint>

namespace tavrin::battle::unit {
class enemy_unit_t;
class npc_unit_t;
class valet_unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

// The largest gap (cells) at which the player makes an enemy fade, whatever
// btConfig cell 83 says.
inline constexpr std::int64_t stealth_enemy_gap_cap = 5;
// The btConfig cell of the enemies' gap and its default.
inline constexpr std::int32_t stealth_enemy_gap_cell = 83;
inline constexpr std::int32_t stealth_enemy_gap_default = 3;
// The gap within which a unit makes a companion fade.
inline constexpr std::int64_t stealth_valet_gap = 3;

// 0 keep, 1 fade out, 2 fade in.
std::int32_t decide_enemy_visibility(unit::enemy_unit_t& unit, bool force);
std::int32_t decide_valet_visibility(unit::valet_unit_t& unit, bool force);
// By class: an enemy's or a companion's decision; 0 for any other unit.
std::int32_t decide_npc_visibility(unit::npc_unit_t& unit, bool force);

}  // namespace tavrin::battle::logic
