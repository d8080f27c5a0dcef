#pragma once

// The companions' formation plan: where each live companion of the player
// stands after a formation around the player (a line along the player's
// facing, or a fan behind it), or after going back to the places saved
// before the first formation. The plan moves companions only while it
// works; every unit is back at its own footprint and facing when it
// returns, so the player-interface preview may call it as well.
//
// User-interface thread only.

#include <cstdint>
#include <map>
#include <vector>

#include "base/math/horizontal.h"
#include "battle/rules/range/range_row.h"

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// The planned place of one companion: facing 0 to 7 and the footprint
// origin.
struct valet_place_t {
    std::int32_t facing = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend bool operator==(const valet_place_t&, const valet_place_t&) = default;
};

// The row's formation word that selects going back to the saved places.
inline constexpr std::int32_t formation_return = 0x220000fb;

// Fills `places` (cleared first) by unit serial with the planned place of
// every companion that takes part. The row's word at byte 32 selects the
// mode (formation_return, or a formation handed to the outcome preview),
// the word at 36 the line (non-zero) or the fan. False only when a
// formation finds no candidate cells. The dungeon record's saved places
// are written only while they are empty.
bool plan_valet_positions(unit::unit_t& player, std::map<std::int32_t, valet_place_t>& places,
                          const info::skillinf_t& row);

// The plan with its candidate cells given, in the outcome preview's order
// (`line`: the line formation, else the fan); null candidates: return mode.
// False for an empty candidate list.
bool plan_valet_positions_at(unit::unit_t& player, std::map<std::int32_t, valet_place_t>& places,
                             const std::vector<offset_t>* candidates, bool line);

// The candidate order of the line: Chebyshev distance from `origin`
// (smaller first), then the deviation from the facing angle `phi` in steps
// of pi/12 (smaller first), then the signed angle difference (negative
// first). Stable: ties keep their order.
void nearest_facing_order(std::vector<offset_t>& cells, horizontal_t<std::int32_t> origin,
                          float phi);

// ((8-way direction from `origin` to `cell`, -1 for the origin itself) -
// facing - 4) mod 8, non-negative: 0 straight behind.
std::int32_t rear_key(horizontal_t<std::int32_t> origin, std::int32_t facing,
                      horizontal_t<std::int32_t> cell);

}  // namespace tavrin::battle::logic
