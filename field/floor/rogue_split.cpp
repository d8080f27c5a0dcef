// The block grid: rooms placed block by block, and the groups of blocks.

#include <algorithm>
#include <vector>

#include "field/floor/rogue_local.h"
#include "field/floor/rogue_map.h"

namespace ROGUE {

using detail::Draw;
using detail::DrawBetween;

bool SBlock::IsDeadEnd() const {
    if (kind != passage) {
        return false;
    }
    const auto shut = std::count_if(std::begin(sides), std::end(sides),
                                    [](std::int32_t s) { return s == closed || s == linked; });
    return shut == 3;
}

std::int32_t CRogueMap::BlockIndex(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= blocks_across || y >= blocks_down) {
        return -1;
    }
    const std::int64_t index = std::int64_t{y} * blocks_across + x;
    return index < static_cast<std::int64_t>(blocks.size()) ? static_cast<std::int32_t>(index) : -1;
}

bool CRogueMap::SplitRect(std::int32_t min_rooms, std::int32_t max_rooms, std::int32_t across,
                          std::int32_t down, std::int32_t min_room_width,
                          std::int32_t min_room_height, std::int32_t max_room_width,
                          std::int32_t max_room_height, RandomState128& random) {
    blocks_across = across;
    blocks_down = down;
    blocks.clear();
    block_rooms.clear();
    // Rooms of no block would divide by zero below, and a largest room below
    // the smallest would draw from a reversed range: no room fits either way.
    if (min_room_width < 1 || min_room_height < 1 || max_room_width < min_room_width ||
        max_room_height < min_room_height) {
        return false;
    }
    if (std::int64_t{down / min_room_height} * (across / min_room_width) < min_rooms) {
        return false;
    }
    if (across <= 0 || down <= 0 || std::int64_t{across} * down > kMaxBlocks) {
        return false;
    }
    // Starts over while too few rooms were placed; bounded, since a grid
    // where they cannot be placed would start over for ever.
    for (int attempt = 0; attempt < kMaxSplitRestarts; ++attempt) {
        blocks.assign(static_cast<std::size_t>(across) * static_cast<std::size_t>(down), SBlock{});
        block_rooms.clear();
        if (PlaceRooms(max_rooms, min_room_width, min_room_height, max_room_width, max_room_height,
                       random) &&
            static_cast<std::int64_t>(block_rooms.size()) >= min_rooms) {
            JoinGroups(random);
            return true;
        }
    }
    return false;
}

bool CRogueMap::PlaceRooms(std::int32_t max_rooms, std::int32_t min_room_width,
                           std::int32_t min_room_height, std::int32_t max_room_width,
                           std::int32_t max_room_height, RandomState128& random) {
    for (std::int32_t y = 0; y < blocks_down; ++y) {
        for (std::int32_t x = 0; x < blocks_across; ++x) {
            SBlock& block = blocks[static_cast<std::size_t>(BlockIndex(x, y))];
            if (block.room != 0) {
                continue;  // part of a room placed before
            }
            const std::int32_t r = Draw(random);
            block.room = -1;
            if (static_cast<std::int64_t>(block_rooms.size()) < max_rooms) {
                switch (r % 3) {
                    case 0:
                        block.kind = SBlock::empty;
                        break;
                    case 1:
                        block.kind = SBlock::passage;
                        break;
                    default:
                        block.kind = SBlock::room_block;
                        PlaceRoomAt(x, y, min_room_width, min_room_height, max_room_width,
                                    max_room_height, random);
                        break;
                }
            } else {
                block.kind = (r % 2 != 0) ? SBlock::empty : SBlock::passage;
            }
        }
    }
    // A room block where no room fitted would have neighbours open towards
    // it and corridors drawn to tips it never gets: it is empty instead.
    for (SBlock& block : blocks) {
        if (block.kind == SBlock::room_block && block.room < 1) {
            block.kind = SBlock::empty;
        }
    }
    return true;
}

void CRogueMap::PlaceRoomAt(std::int32_t x, std::int32_t y, std::int32_t min_room_width,
                            std::int32_t min_room_height, std::int32_t max_room_width,
                            std::int32_t max_room_height, RandomState128& random) {
    std::int32_t end_x = x + 1;
    while (end_x < blocks_across &&
           blocks[static_cast<std::size_t>(BlockIndex(end_x, y))].room == 0) {
        ++end_x;
    }
    std::int32_t end_y = y + 1;
    while (end_y < blocks_down &&
           blocks[static_cast<std::size_t>(BlockIndex(x, end_y))].room == 0) {
        ++end_y;
    }
    const std::int32_t free_width = end_x - x;
    const std::int32_t free_height = end_y - y;
    if (free_width < min_room_width || free_height < min_room_height) {
        return;
    }
    const std::int32_t widest = std::min(free_width, max_room_width);
    const std::int32_t width =
        min_room_width == widest ? min_room_width : DrawBetween(min_room_width, widest, random);
    const std::int32_t tallest = std::min(free_height, max_room_height);
    const std::int32_t height = min_room_height == tallest
                                    ? min_room_height
                                    : DrawBetween(min_room_height, tallest, random);
    block_rooms.push_back({x, y, width, height});
    const auto number = static_cast<std::int32_t>(block_rooms.size());
    for (std::int32_t by = y; by < y + height; ++by) {
        for (std::int32_t bx = x; bx < x + width; ++bx) {
            SBlock& block = blocks[static_cast<std::size_t>(BlockIndex(bx, by))];
            block.kind = SBlock::room_block;
            block.room = number;
        }
    }
}

void CRogueMap::JoinGroups(RandomState128& random) {
    while (CountLinks() >= 2) {
        for (SBlock& block : blocks) {
            if (block.kind != SBlock::empty) {
                continue;
            }
            if (Draw(random) % 2 == 0) {
                block.kind = SBlock::passage;
                block.room = -1;
                break;
            }
        }
    }
}

std::int32_t CRogueMap::CountLinks() {
    for (SBlock& block : blocks) {
        block.mark = 0;
    }
    // Each group takes the next label in index order of its first block; the
    // count is the last label, 1 when no block is non-empty.
    std::int32_t label = 0;
    for (std::int32_t y = 0; y < blocks_down; ++y) {
        for (std::int32_t x = 0; x < blocks_across; ++x) {
            const std::int32_t index = BlockIndex(x, y);
            if (index < 0) {
                continue;
            }
            const SBlock& block = blocks[static_cast<std::size_t>(index)];
            if (block.kind == SBlock::empty || block.mark != 0) {
                continue;
            }
            MarkLink(x, y, ++label);
        }
    }
    return std::max(label, 1);
}

void CRogueMap::MarkLink(std::int32_t x, std::int32_t y, std::int32_t label) {
    // Depth first through an explicit stack: a large grid would overflow the
    // call stack. The labels do not depend on the order of the visits.
    std::vector<std::int32_t> pending = {BlockIndex(x, y)};
    while (!pending.empty()) {
        const std::int32_t index = pending.back();
        pending.pop_back();
        if (index < 0) {
            continue;
        }
        SBlock& block = blocks[static_cast<std::size_t>(index)];
        if (block.kind == SBlock::empty || block.mark != 0) {
            continue;
        }
        block.mark = label;
        const std::int32_t bx = index % blocks_across;
        const std::int32_t by = index / blocks_across;
        for (int side = 0; side < 4; ++side) {
            if (block.sides[side] != SBlock::closed) {
                pending.push_back(
                    BlockIndex(bx + detail::kSideDx[side], by + detail::kSideDy[side]));
            }
        }
    }
}

}  // namespace ROGUE
