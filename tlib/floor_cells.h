#pragma once

// The floor's cell records as the lookups see them: 25-byte records in index
// order, the process-wide grid size, and the record at a grid position with
// a fixed record standing in outside the floor.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/math/horizontal.h"
#include "tlib/fld_record.h"

namespace tavrin::stratum {

// One 25-byte floor cell record, packed: origin, kind and room (int32 each),
// the floor and flag bytes, 11 reserved zero bytes. The floor code names the
// fields (stratum::cell_t derives from this record).
struct cell_record_t : fld::record_bytes_t<25> {
    static constexpr std::size_t kOriginOffset = 0;
    static constexpr std::size_t kKindOffset = 4;
    static constexpr std::size_t kRoomOffset = 8;
    static constexpr std::size_t kFloorOffset = 12;
    static constexpr std::size_t kFlagsOffset = 13;
};
static_assert(sizeof(cell_record_t) == 25);

// The record of the given fields, the reserved bytes zero.
constexpr cell_record_t make_cell_record(std::int32_t origin, std::int32_t kind, std::int32_t room,
                                         std::uint8_t floor, std::uint8_t flags) {
    cell_record_t record{};
    const auto put = [&record](std::size_t offset, std::int32_t value) {
        const auto bits = static_cast<std::uint32_t>(value);
        for (std::size_t i = 0; i < 4; ++i) {
            record.bytes[offset + i] = static_cast<unsigned char>(bits >> (8 * i));
        }
    };
    put(cell_record_t::kOriginOffset, origin);
    put(cell_record_t::kKindOffset, kind);
    put(cell_record_t::kRoomOffset, room);
    record.bytes[cell_record_t::kFloorOffset] = floor;
    record.bytes[cell_record_t::kFlagsOffset] = flags;
    return record;
}

// The current floor's grid size, process-wide: a cell {x, y} has the index
// x + y * width, and cell_count is width * height. Set when a floor is built
// or restored.
struct floor_size_t {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t cell_count = 0;
};
extern floor_size_t floor_size;

// The record that stands for every cell outside the floor: a wall (origin
// -1, kind 1) in no room (room -1), every other byte 0.
const cell_record_t& default_cell_record();

// The index of `cell` among a floor's `record_count` records: x + y * width
// when x < width and y < height (compared unsigned, so negative and unset
// coordinates are outside) and that index is below the record count;
// otherwise -1.
std::int32_t cell_record_index(horizontal_t<std::int32_t> cell, std::size_t record_count);

// The record of `cell` among a floor's records (in index order), or
// `outside` where cell_record_index gives -1.
template <class Record>
const Record& cell_record_at(std::span<const Record> records, horizontal_t<std::int32_t> cell,
                             const Record& outside) {
    const std::int32_t index = cell_record_index(cell, records.size());
    return index < 0 ? outside : records[static_cast<std::size_t>(index)];
}

// The record of `cell`, or the default cell record outside.
inline const cell_record_t& cell_record_at(std::span<const cell_record_t> records,
                                           horizontal_t<std::int32_t> cell) {
    return cell_record_at(records, cell, default_cell_record());
}

}  // namespace tavrin::stratum
