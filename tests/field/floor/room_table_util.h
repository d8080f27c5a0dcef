#pragma once

// The room table "btRoom" written into a program folder of its own for one
// test, loaded afresh, and dropped again at the end.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "field/floor/rogue_map.h"
#include "gamedata/tables/tables.h"
#include "support/file_tree.h"
#include "tlib/fld_writer.h"

namespace floor_testing {

// The generator's columns of a layout row, in the room table's order.
inline std::array<std::int32_t, 14> layout_columns(const ROGUE::SLayout& layout) {
    return {layout.blocks_across,
            layout.blocks_down,
            layout.min_room_width,
            layout.min_room_height,
            layout.max_room_width,
            layout.max_room_height,
            layout.min_rooms,
            layout.max_rooms,
            layout.min_column_width,
            layout.min_row_height,
            layout.max_column_width,
            layout.max_row_height,
            layout.min_room_cells_across,
            layout.min_room_cells_down};
}

// A row of `id` with the generator's columns of `layout` and an open room
// of `open_width` x `open_height` cells.
inline tavrin::stratum::roominf_t room_row(std::uint32_t id, const ROGUE::SLayout& layout,
                                           std::int32_t open_width, std::int32_t open_height) {
    tavrin::stratum::roominf_t row{};
    row.set_u32_at(0, id);
    const std::array<std::int32_t, 14> columns = layout_columns(layout);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        row.set_i32_at(4 + 4 * i, columns[i]);
    }
    row.set_i32_at(60, open_width);
    row.set_i32_at(64, open_height);
    return row;
}

// The built-in row's generator columns with an open room of w x h.
inline tavrin::stratum::roominf_t open_row(std::uint32_t id, std::int32_t w, std::int32_t h) {
    return room_row(id, ROGUE::kBuiltInLayout, w, h);
}

class scoped_room_table {
public:
    explicit scoped_room_table(const std::vector<tavrin::stratum::roominf_t>& rows) {
        const auto file = tavrin::fld::write_table_file(
            tavrin::fld::file_version_t::fld1, std::span<const tavrin::stratum::roominf_t>(rows));
        tree_.Write("data/btRoom.dat", std::string(file.begin(), file.end()));
        tavrin::info::tables().room.invalidate();
    }
    ~scoped_room_table() { tavrin::info::tables().room.invalidate(); }
    scoped_room_table(const scoped_room_table&) = delete;
    scoped_room_table& operator=(const scoped_room_table&) = delete;

    const file_testing::FileTree& tree() const { return tree_; }

private:
    file_testing::FileTree tree_;
};

}  // namespace floor_testing
