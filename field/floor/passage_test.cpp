/*
 * Combines the layout map's cell kind with the floor's room index to answer for one grid point.
 */
#include "field/floor/passage_test.h"

#include "field/floor/cell.h"
#include "field/floor/implement.h"
#include "field/floor/rogue_map.h"

namespace tavrin::stratum {

bool is_passage_at(const implement_t& floor, cell_pos_t cell) {
    // Must precede the index: at width 10, cell (10, 0) would otherwise read index 10, the start
    // of row 1.
    if (cell.x < 0 || cell.y < 0 || cell.x >= floor.width() || cell.y >= floor.height()) {
        return false;
    }
    const grid_no index = cell.y * floor.width() + cell.x;
    const cell_t& record = cell_at(floor.layout_map().cells, index);
    return record.kind() != cell_kind::wall && floor.room_index_of(index) < 0;
}

}  // namespace tavrin::stratum
