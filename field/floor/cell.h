#pragma once

// The cell records of a floor: one 25-byte record per cell in row-major order
// (index = grid_no), read and written through byte accessors.

#include <cstdint>
#include <span>

#include "tlib/floor_cells.h"

namespace tavrin::stratum {

// A cell index, y x width + x; -1 means no cell.
using grid_no = std::int32_t;

// What a cell is (its kind field).
struct cell_kind {
    static constexpr std::int32_t wall = 1;
    static constexpr std::int32_t passage = 2;
    static constexpr std::int32_t room = 3;
};

// The radar bits of a cell's flags.
struct cell_flag {
    static constexpr std::uint8_t visited = 1;
    static constexpr std::uint8_t area_revealed = 2;
    static constexpr std::uint8_t map_revealed = 4;
};

// A floor cell: origin (the generator block that produced it, -1 for walls),
// kind (cell_kind), room (1-based for room cells, -1 for passage cells, 0 for
// the walls of a generated floor), floor (1 where a unit can stand), flags
// (cell_flag bits), 11 reserved zero bytes.
struct cell_t : cell_record_t {
    static constexpr cell_t make(std::int32_t origin, std::int32_t kind, std::int32_t room,
                                 std::uint8_t floor, std::uint8_t flags = 0) {
        return cell_t{make_cell_record(origin, kind, room, floor, flags)};
    }

    std::int32_t origin() const noexcept { return i32_at(kOriginOffset); }
    std::int32_t kind() const noexcept { return i32_at(kKindOffset); }
    std::int32_t room() const noexcept { return i32_at(kRoomOffset); }
    std::uint8_t floor() const noexcept { return u8_at(kFloorOffset); }
    std::uint8_t flags() const noexcept { return u8_at(kFlagsOffset); }

    void set_origin(std::int32_t v) noexcept { set_i32_at(kOriginOffset, v); }
    void set_kind(std::int32_t v) noexcept { set_i32_at(kKindOffset, v); }
    void set_room(std::int32_t v) noexcept { set_i32_at(kRoomOffset, v); }
    void set_floor(std::uint8_t v) noexcept { set_u8_at(kFloorOffset, v); }
    void set_flags(std::uint8_t v) noexcept { set_u8_at(kFlagsOffset, v); }
};
static_assert(sizeof(cell_t) == 25);

// A freshly sized cell array holds walls: origin -1, kind 1, room 0.
inline constexpr cell_t fresh_cell = cell_t::make(-1, cell_kind::wall, 0, 0);

// The cell of every index outside the floor: origin -1, kind 1, room -1 (the
// same bytes as the default cell record).
inline constexpr cell_t outside_cell = cell_t::make(-1, cell_kind::wall, -1, 0);

// The cell of `index` when it is below the floor's cell count (compared
// unsigned, so -1 is outside) and inside `cells`; otherwise outside_cell.
// Callers never test the index themselves.
const cell_t& cell_at(std::span<const cell_t> cells, grid_no index);

// The cell at {x, y} of a floor's cells, or outside_cell (cell_record_at).
inline const cell_t& cell_record_at(std::span<const cell_t> cells,
                                    horizontal_t<std::int32_t> cell) {
    return cell_record_at(cells, cell, outside_cell);
}

}  // namespace tavrin::stratum
