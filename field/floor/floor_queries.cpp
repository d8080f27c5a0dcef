// The room queries of the floor implementation and its grid dump.

#include "base/log.h"
#include "base/math/wrapping.h"
#include "field/floor/grid_dump.h"
#include "field/floor/implement.h"

namespace tavrin::stratum {

// Mended: the room is bounded by the room count (rather than by the cell
// count), so that every index it answers may index the room lists.
std::int32_t implement_t::room_index_of(grid_no index) const {
    const auto i = static_cast<std::uint32_t>(index);
    if (i >= static_cast<std::uint32_t>(cell_count_) || i >= map_->cells.size()) {
        return -1;
    }
    const std::int32_t room = wrapping_sub(map_->cells[i].room(), 1);
    return static_cast<std::uint32_t>(room) < static_cast<std::uint32_t>(room_count_) ? room : -1;
}

cell_rect_t implement_t::room_rect(std::int32_t room) const {
    const auto i = static_cast<std::uint32_t>(room);
    return i < room_rects_.size() ? room_rects_[i] : cell_rect_t{};
}

const std::vector<grid_no>& implement_t::room_doorways(std::int32_t room) const {
    const auto i = static_cast<std::uint32_t>(room);
    return i < room_doorways_.size() ? room_doorways_[i] : no_cells();
}

std::vector<std::string> implement_t::dump_grid_lines() {
    std::vector<std::string> lines = map_->DumpLines();
    std::vector<std::string> grid = grid_dump_lines(map_->cells, width_, height_);
    lines.insert(lines.end(), std::make_move_iterator(grid.begin()),
                 std::make_move_iterator(grid.end()));
    return lines;
}

void implement_t::dump_grid() {
    for (const std::string& line : dump_grid_lines()) {
        LogLineA(line.c_str());
    }
}

}  // namespace tavrin::stratum
