// The radar feed: the cells' visited and revealed flags, set as the battle
// explores the floor, and the radar-changed flag that tells the battle's
// save to store a new snapshot.

#include <algorithm>
#include <limits>

#include "field/floor/implement.h"

namespace tavrin::stratum {

namespace {

// A coordinate of a reveal square; a radius past the 32-bit range reveals
// up to the range's end.
std::int32_t square_edge(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void implement_t::visit_cell(cell_pos_t cell, std::int32_t radius) {
    cell_t* record = cell_ptr(index_of(cell));
    if (record == nullptr) {
        return;
    }
    const std::uint8_t before = record->flags();
    record->set_flags(before | cell_flag::visited);
    map_->RevealRect(
        square_edge(std::int64_t{cell.x} - radius), square_edge(std::int64_t{cell.y} - radius),
        square_edge(std::int64_t{cell.x} + radius), square_edge(std::int64_t{cell.y} + radius));
    if (!radar_changed_ && record->flags() != before) {
        radar_changed_ = true;
    }
}

void implement_t::visit_cells(const std::vector<grid_no>& cells) {
    if (cells.empty()) {
        return;
    }
    if (cells.size() == 1) {
        visit_cell(cell_of(cells.front()), 0);
        return;
    }
    for (const grid_no index : cells) {
        cell_t* record = cell_ptr(index);
        if (record == nullptr) {
            continue;
        }
        const std::uint8_t before = record->flags();
        record->set_flags(before | cell_flag::visited);
        const cell_pos_t cell = cell_of(index);
        map_->RevealRect(cell.x, cell.y, cell.x, cell.y);
        if (!radar_changed_ && record->flags() != before) {
            radar_changed_ = true;
        }
    }
    map_->Repaint();
}

void implement_t::enter_room(std::int32_t room) {
    if (room == current_room_) {
        return;
    }
    current_room_ = room;
    // An index outside the room list is no room: nothing to reveal.
    if (static_cast<std::uint32_t>(room) >= static_cast<std::uint32_t>(room_count_)) {
        return;
    }
    const cell_rect_t rect = room_rect(room);
    // The flags inside the room's rectangle, when a change is still to be
    // noticed.
    std::vector<std::uint8_t> before;
    const auto each_cell = [&](auto&& visit) {
        for (std::int32_t y = rect.y0; y < rect.y1; ++y) {
            for (std::int32_t x = rect.x0; x < rect.x1; ++x) {
                if (const cell_t* record = cell_ptr(index_of({x, y}))) {
                    visit(*record);
                }
            }
        }
    };
    const bool compare = !radar_changed_;
    if (compare) {
        each_cell([&before](const cell_t& record) { before.push_back(record.flags()); });
    }
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    if (map_->GetRoomRect(room + 1, x0, y0, x1, y1)) {
        map_->RevealRect(x0, y0, x1, y1);
    }
    if (compare) {
        std::size_t i = 0;
        each_cell([&](const cell_t& record) {
            if (record.flags() != before[i++]) {
                radar_changed_ = true;
            }
        });
    }
}

void implement_t::reset_radar() {
    for (cell_t& cell : map_->cells) {
        cell.set_flags(0);
    }
    map_->ClearRadar();
    radar_snapshot_.clear();
    radar_changed_ = true;
    current_room_ = -1;
}

// The changed flag is set when a cell gains the bit: a whole-map reveal is a
// change of the radar like any other, and a save after it must keep it.
void implement_t::reveal_floor_map() {
    for (cell_t& cell : map_->cells) {
        const std::uint8_t before = cell.flags();
        cell.set_flags(before | cell_flag::map_revealed);
        if (cell.flags() != before) {
            radar_changed_ = true;
        }
    }
    map_->Repaint();
}

// Losing the bit changes the radar as gaining it does.
void implement_t::conceal_floor_map() {
    for (cell_t& cell : map_->cells) {
        const std::uint8_t before = cell.flags();
        cell.set_flags(before & static_cast<std::uint8_t>(~cell_flag::map_revealed));
        if (cell.flags() != before) {
            radar_changed_ = true;
        }
    }
    map_->Repaint();
}

}  // namespace tavrin::stratum
