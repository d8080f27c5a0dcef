// The floor implementation's build: the layout, the published size, and the
// rooms, passages and graph derived from them.

#include "field/floor/implement.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "base/log.h"
#include "field/floor/radar_port.h"

namespace tavrin::stratum {

// The steps depend on their order. The layout fills the map, the size members are copied from it,
// derive_rooms needs them through index_of, and derive_graph joins the doorway lists with the
// passages, so it comes last of the three.
implement_t::implement_t(draw::container_t* draws, advancer::container_t* updates,
                         const layout_callback_t& layout, radar_port_t* radar)
    : map_(std::make_unique<ROGUE::CRogueMap>()), draws_(draws), updates_(updates) {
    map_view_ = map_.get();
    map_->radar = radar;
    if (radar == nullptr) {
        LogPrintf("floor: no radar port; the radar of this floor is not painted.");
    }
    layout(*map_);
    // A layout whose cells do not fill its size would be read past its end.
    if (map_->width < 0 || map_->height < 0 ||
        map_->cells.size() !=
            static_cast<std::size_t>(map_->width) * static_cast<std::size_t>(map_->height) ||
        map_->cells.size() > static_cast<std::size_t>(ROGUE::CRogueMap::kMaxCells)) {
        // Thrown before floor_size is written, so a refused layout leaves the published size as it
        // was.
        throw std::length_error("floor layout: the cells do not fill the floor's size");
    }
    width_ = map_->width;
    height_ = map_->height;
    cell_count_ = static_cast<std::int32_t>(std::int64_t{width_} * height_);
    floor_size = {static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_),
                  static_cast<std::uint32_t>(cell_count_)};
    // Rooms are counted in the block map; derive_rooms then asks for the room numbers 1 to this
    // count and stores each at its number less one.
    room_count_ = static_cast<std::int32_t>(map_->block_rooms.size());
    derive_rooms();
    derive_passages();
    derive_graph();
    // Default cell size and the open-map mask; a failure leaves the radar
    // unpainted and the floor usable.
    map_->CreateRadar(0, true);
}

implement_t::~implement_t() = default;

// Compares the fields in turn, which gives the strict order std::map needs; two rectangles share a
// key only when all four fields match.
bool implement_t::rect_less::operator()(const cell_rect_t& a, const cell_rect_t& b) const noexcept {
    if (a.x0 != b.x0)
        return a.x0 < b.x0;
    if (a.y0 != b.y0)
        return a.y0 < b.y0;
    if (a.x1 != b.x1)
        return a.x1 < b.x1;
    return a.y1 < b.y1;
}

grid_no implement_t::index_of(cell_pos_t cell) const {
    if (static_cast<std::uint32_t>(cell.x) >= static_cast<std::uint32_t>(width_) ||
        static_cast<std::uint32_t>(cell.y) >= static_cast<std::uint32_t>(height_)) {
        return -1;
    }
    return cell.y * width_ + cell.x;
}

cell_pos_t implement_t::cell_of(grid_no index) const {
    if (static_cast<std::uint32_t>(index) >= static_cast<std::uint32_t>(cell_count_) ||
        width_ <= 0) {
        return unset_horizontal_v<std::int32_t>;
    }
    return {index % width_, index / width_};
}

std::int32_t implement_t::taxicab(grid_no a, grid_no b) const {
    const cell_pos_t p = cell_of(a);
    const cell_pos_t q = cell_of(b);
    // Taken in 64 bits because an unset coordinate is the lowest int32: from 0 it is 2^31 away on
    // each axis, 2^32 in all, which the next line cuts to 0x7FFFFFFF.
    const std::int64_t d = std::abs(std::int64_t{p.x} - q.x) + std::abs(std::int64_t{p.y} - q.y);
    return static_cast<std::int32_t>(std::min<std::int64_t>(d, 0x7FFFFFFF));
}

cell_t* implement_t::cell_ptr(grid_no index) {
    const auto i = static_cast<std::uint32_t>(index);
    // An index must pass both the floor's count and the list's own length. The pointer holds only
    // until the cell list is replaced, as restore_layout does.
    if (i >= static_cast<std::uint32_t>(cell_count_) || i >= map_->cells.size()) {
        return nullptr;
    }
    return &map_->cells[i];
}

void implement_t::derive_rooms() {
    room_rects_.assign(static_cast<std::size_t>(room_count_), cell_rect_t{});
    room_doorways_.assign(static_cast<std::size_t>(room_count_), {});
    std::vector<cell_pos_t> doors;
    for (std::int32_t room = 1; room <= room_count_; ++room) {
        const auto slot = static_cast<std::size_t>(room - 1);
        std::int32_t x0 = 0;
        std::int32_t y0 = 0;
        std::int32_t x1 = 0;
        std::int32_t y1 = 0;
        if (map_->GetRoomRect(room, x0, y0, x1, y1)) {
            // The map's ends are inclusive and the stored ones exclusive: columns 3 to 6 become 3
            // and 7. A room without a rectangle keeps the zeros assigned above.
            room_rects_[slot] = {x0, y0, x1 + 1, y1 + 1};
        }
        doors.clear();
        map_->GetRoomDoors(room, doors);
        std::vector<grid_no>& list = room_doorways_[slot];
        for (const cell_pos_t& door : doors) {
            list.push_back(index_of(door));
        }
        // A door outside the floor has become -1, and this order gathers those at the end for a
        // single cut: {-1, 12, 5} sorts to {5, 12, -1} and ends as {5, 12}.
        std::sort(list.begin(), list.end(), cell_less{});
        // -1 sorts last.
        list.erase(std::find(list.begin(), list.end(), -1), list.end());
    }
}

// Passages go in before room edges, so that an edge inside a room replaces a passage edge between
// the same two cells whatever its weight. In the other order a lighter passage would win.
void implement_t::derive_graph() {
    // Bound by reference because the graph keeps the address of the passage's own sorted list; a
    // multimap node stays in place until it is erased.
    for (auto& [key, passage] : passages_) {
        if (passage.room_a != -1 && passage.room_b != -1) {
            const auto weight = static_cast<std::int32_t>(passage.cells.size());
            add_edge(passage.end_a, passage.end_b, weight, &passage.sorted_cells);
            add_edge(passage.end_b, passage.end_a, weight, &passage.sorted_cells);
        }
    }
    for (const std::vector<grid_no>& doors : room_doorways_) {
        for (const grid_no c1 : doors) {
            for (const grid_no c2 : doors) {
                if (c2 == c1) {
                    continue;
                }
                const std::int32_t weight = taxicab(c1, c2);
                add_edge(c1, c2, weight, nullptr);
                add_edge(c2, c1, weight, nullptr);
            }
        }
    }
}

void implement_t::add_edge(grid_no from, grid_no to, std::int32_t weight,
                           const std::vector<grid_no>* cells) {
    stratum::add_edge(graph_, from, to, weight, cells);
}

}  // namespace tavrin::stratum
