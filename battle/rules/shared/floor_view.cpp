/*
 * Turns grid coordinates into cell data through one bounds check. cell_index_of makes that check,
 * and floor_cell and room_of_cell touch the floor only once it has returned an index that is not
 * negative. This is why a null floor can be passed to each lookup, and why is_open_cell needs no
 * test of its own.
 */
#include "battle/rules/shared/floor_view.h"

#include <span>

#include "battle/state/data/state.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "field/floor/rogue_map.h"

namespace tavrin::battle::logic {

const stratum::implement_t* floor_grid(const state_t& battle) {
    return battle.floor != nullptr ? battle.floor->implementation() : nullptr;
}

std::int32_t cell_index_of(const stratum::implement_t* floor, std::int64_t x, std::int64_t y) {
    if (floor == nullptr || x < 0 || y < 0 || x >= floor->width() || y >= floor->height()) {
        return -1;
    }
    const std::int64_t index = y * floor->width() + x;
    // The cell list may be shorter than width x height, so being inside the bounds is not enough
    // to index it.
    if (index >= static_cast<std::int64_t>(floor->layout_map().cells.size())) {
        return -1;
    }
    return static_cast<std::int32_t>(index);
}

const stratum::cell_t& floor_cell(const stratum::implement_t* floor, std::int64_t x,
                                  std::int64_t y) {
    const std::int32_t index = cell_index_of(floor, x, y);
    if (index < 0) {
        return stratum::outside_cell;
    }
    return floor->layout_map().cells[static_cast<std::size_t>(index)];
}

bool is_open_cell(const stratum::implement_t* floor, std::int64_t x, std::int64_t y) {
    return floor_cell(floor, x, y).floor() != 0;
}

std::int32_t room_of_cell(const stratum::implement_t* floor, std::int64_t x, std::int64_t y) {
    const std::int32_t index = cell_index_of(floor, x, y);
    return index < 0 ? -1 : floor->room_index_of(index);
}

}  // namespace tavrin::battle::logic
