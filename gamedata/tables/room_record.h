#pragma once

// The record of the room table "btRoom": the floor layout parameters of one
// layout id, 68 bytes of seventeen little-endian 32-bit integers. The table
// is ordered by the id read unsigned; ids below 1000 may be shared by
// several rows (the floor picks one of them at random), ids of 1000 and
// above are unique.

#include <cstdint>

#include "tlib/fld_record.h"

namespace tavrin::stratum {

struct roominf_t : fld::unsigned_id_record_t<68> {
    std::uint32_t layout_id() const noexcept { return id(); }
    // The generator's parameters: the block grid, room sizes in blocks and
    // the room count range.
    std::int32_t blocks_across() const noexcept { return i32_at(4); }
    std::int32_t blocks_down() const noexcept { return i32_at(8); }
    std::int32_t min_room_width() const noexcept { return i32_at(12); }
    std::int32_t min_room_height() const noexcept { return i32_at(16); }
    std::int32_t max_room_width() const noexcept { return i32_at(20); }
    std::int32_t max_room_height() const noexcept { return i32_at(24); }
    std::int32_t min_rooms() const noexcept { return i32_at(28); }
    std::int32_t max_rooms() const noexcept { return i32_at(32); }
    // Block column widths and row heights, and the smallest room, in cells.
    std::int32_t min_column_width() const noexcept { return i32_at(36); }
    std::int32_t min_row_height() const noexcept { return i32_at(40); }
    std::int32_t max_column_width() const noexcept { return i32_at(44); }
    std::int32_t max_row_height() const noexcept { return i32_at(48); }
    std::int32_t min_room_cells_across() const noexcept { return i32_at(52); }
    std::int32_t min_room_cells_down() const noexcept { return i32_at(56); }
    // The size of the open room (layout mode 1), in cells, margins excluded.
    std::int32_t open_width() const noexcept { return i32_at(60); }
    std::int32_t open_height() const noexcept { return i32_at(64); }
};
static_assert(sizeof(roominf_t) == 68);

}  // namespace tavrin::stratum
