/*
 * Bounds-checked cell lookup: as unsigned, -1 becomes 4294967295, so one comparison rejects
 * negative and too large indexes alike.
 */
#include "field/floor/cell.h"

namespace tavrin::stratum {

const cell_t& cell_at(std::span<const cell_t> cells, grid_no index) {
    const auto i = static_cast<std::uint32_t>(index);
    if (i >= floor_size.cell_count || i >= cells.size()) {
        return outside_cell;
    }
    return cells[i];
}

}  // namespace tavrin::stratum
