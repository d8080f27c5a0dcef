/*
 * Maps grid positions to record indexes under the shared floor size, and supplies one constant
 * record for positions outside.
 */
#include "tlib/floor_cells.h"

namespace tavrin::stratum {

floor_size_t floor_size;

const cell_record_t& default_cell_record() {
    static constexpr cell_record_t record = make_cell_record(-1, 1, -1, 0, 0);
    return record;
}

std::int32_t cell_record_index(horizontal_t<std::int32_t> cell, std::size_t record_count) {
    const auto x = static_cast<std::uint32_t>(cell.x);
    const auto y = static_cast<std::uint32_t>(cell.y);
    if (x >= floor_size.width || y >= floor_size.height)
        return -1;
    // Widened first, since the product can exceed 32 bits; at width 10, cell {3, 2} gives 23.
    const std::uint64_t index = std::uint64_t{x} + std::uint64_t{y} * floor_size.width;
    if (index >= record_count || index > 0x7FFFFFFFu)
        return -1;
    return static_cast<std::int32_t>(index);
}

}  // namespace tavrin::stratum
