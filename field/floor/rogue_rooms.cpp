// Room queries of the layout map: a room's bounding box over the cells and
// its doorways from the blocks' tips.

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

#include "field/floor/rogue_map.h"

namespace ROGUE {

bool CRogueMap::GetRoomRect(std::int32_t room, std::int32_t& x0, std::int32_t& y0, std::int32_t& x1,
                            std::int32_t& y1) const {
    x0 = y0 = 0x7FFFFFFF;
    x1 = y1 = -1;
    if (width <= 0) {
        return false;
    }
    const std::size_t count =
        std::min(cells.size(),
                 static_cast<std::size_t>(width) * static_cast<std::size_t>(std::max(height, 0)));
    for (std::size_t i = 0; i < count; ++i) {
        if (cells[i].room() != room) {
            continue;
        }
        const auto x = static_cast<std::int32_t>(i % static_cast<std::size_t>(width));
        const auto y = static_cast<std::int32_t>(i / static_cast<std::size_t>(width));
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    return x1 != -1 && y1 != -1;
}

bool CRogueMap::GetRoomDoors(std::int32_t room,
                             std::vector<tavrin::horizontal_t<std::int32_t>>& doors) const {
    if (room < 1 || static_cast<std::size_t>(room) > block_rooms.size()) {
        return false;
    }
    const SRect& rect = block_rooms[static_cast<std::size_t>(room) - 1];
    const std::size_t before = doors.size();
    // The tip of one side of the block at (x, y), when that side leads out.
    const auto add = [&](std::int32_t x, std::int32_t y, int side) {
        const std::int32_t index = BlockIndex(x, y);
        if (index < 0) {
            return;
        }
        const SBlock& block = blocks[static_cast<std::size_t>(index)];
        const std::int32_t value = block.sides[side];
        if (value == 2 || value == 3 || value == SBlock::linked) {
            doors.push_back(block.tips[side]);
        }
    };
    // 64-bit ends, and only the columns and rows of the grid visited: a
    // rectangle read from a saved layout may hold anything.
    const auto narrow = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(
            v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    };
    const std::int32_t last_x = narrow(std::int64_t{rect.x} + rect.w - 1);
    const std::int32_t last_y = narrow(std::int64_t{rect.y} + rect.h - 1);
    for (std::int32_t x = std::max(rect.x, 0); x <= last_x && x < blocks_across; ++x) {
        add(x, rect.y, side_top);
        add(x, last_y, side_bottom);
    }
    for (std::int32_t y = std::max(rect.y, 0); y <= last_y && y < blocks_down; ++y) {
        add(rect.x, y, side_left);
        add(last_x, y, side_right);
    }
    return doors.size() != before;
}

}  // namespace ROGUE
