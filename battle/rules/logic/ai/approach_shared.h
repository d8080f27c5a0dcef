#pragma once

// Rectangles of the movement pickers, made without int32 overflow: a
// footprint parked off the floor (x0 near the smallest int32) or an unset
// cell stays far away instead of wrapping onto the floor.

#include <cstdint>

#include "base/math/horizontal.h"
#include "field/floor/direction.h"
#include "gamedata/common/saturate.h"

namespace tavrin::battle::logic {

// `r` moved by direction d's step (zero outside 0..7), each end saturated.
inline h_rect_t<std::int32_t> picker_moved_rect(const h_rect_t<std::int32_t>& r, std::int32_t d) {
    const horizontal_t<std::int32_t> step = stratum::direction_offset(d);
    return {data::saturate_to_int32(std::int64_t{r.x0} + step.x),
            data::saturate_to_int32(std::int64_t{r.y0} + step.y),
            data::saturate_to_int32(std::int64_t{r.x1} + step.x),
            data::saturate_to_int32(std::int64_t{r.y1} + step.y)};
}

// The rectangle {x, y, x + 1, y + 1}, the ends saturated.
inline h_rect_t<std::int32_t> picker_cell_rect(horizontal_t<std::int32_t> cell) {
    return {cell.x, cell.y, data::saturate_to_int32(std::int64_t{cell.x} + 1),
            data::saturate_to_int32(std::int64_t{cell.y} + 1)};
}

}  // namespace tavrin::battle::logic
