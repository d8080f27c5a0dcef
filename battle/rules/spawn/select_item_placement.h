#pragma once

// The placement of the script's select items: a facing (3 or 5 for a
// record with byte 73 bit 0) and, without a given cell, a cell from the
// plain layout's candidates.

#include <cstdint>

#include "base/math/horizontal.h"

namespace tavrin::info {
struct unitinf_t;
}

namespace tavrin::battle {

class state_t;

// A cell coordinate that is not set: a cell {unset, unset} asks the
// placement for one (the facade's kUnsetCoordinate, the same value).
inline constexpr std::int32_t unset_cell_coordinate = static_cast<std::int32_t>(0x80000000u);

// True when a cell was given or found (written to `cell`).
bool add_select_item(state_t& battle, const info::unitinf_t& record,
                     horizontal_t<std::int32_t>& cell, std::int32_t& direction, std::int32_t margin,
                     bool exclude_player_room);

}  // namespace tavrin::battle
