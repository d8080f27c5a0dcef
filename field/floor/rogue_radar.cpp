// The radar side of the layout map: the cells' radar flags, and the
// painting handed to the radar port.

#include <algorithm>

#include "field/floor/radar_port.h"
#include "field/floor/rogue_map.h"

namespace ROGUE {

// A size of zero or less becomes 8. Both settings are stored before the port is tried, so they
// stay even when there is no radar or its create fails and the result is false.
bool CRogueMap::CreateRadar(std::int32_t size, bool open_map) {
    radar_cell_size = size > 0 ? size : 8;
    radar_open_map = open_map;
    return radar != nullptr && radar->create(*this, radar_cell_size, radar_open_map);
}

void CRogueMap::Repaint() {
    if (radar != nullptr)
        radar->repaint(*this);
}

void CRogueMap::RevealRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    const std::int32_t left = std::max(x0, 0);
    const std::int32_t top = std::max(y0, 0);
    const std::int32_t right = std::min(x1, width - 1);
    const std::int32_t bottom = std::min(y1, height - 1);
    // The index below assumes one cell per position, so a cell list that does not match the
    // dimensions is left untouched.
    if (cells.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        for (std::int32_t y = top; y <= bottom; ++y) {
            for (std::int32_t x = left; x <= right; ++x) {
                tavrin::stratum::cell_t& cell =
                    cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)];
                // Or-ing keeps the cell's other flags.
                cell.set_flags(cell.flags() | tavrin::stratum::cell_flag::area_revealed);
            }
        }
    }
    // The port gets the corners as passed in, not clipped, even when no cell was flagged.
    if (radar != nullptr)
        radar->reveal(*this, x0, y0, x1, y1);
}

void CRogueMap::ClearRadar() {
    if (radar != nullptr)
        radar->clear(*this);
}

}  // namespace ROGUE
