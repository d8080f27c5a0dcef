// The sides of the blocks: walls, dead ends and distances.

#include <deque>

#include "field/floor/rogue_local.h"
#include "field/floor/rogue_map.h"

namespace ROGUE {

// Works the sides out again from the block kinds and room numbers, discarding earlier decisions.
// Sides that could lead to another non-empty block are left undecided.
void CRogueMap::SetWalls() {
    for (std::int32_t y = 0; y < blocks_down; ++y) {
        for (std::int32_t x = 0; x < blocks_across; ++x) {
            const std::int32_t index = BlockIndex(x, y);
            if (index < 0) {
                continue;
            }
            SBlock& block = blocks[static_cast<std::size_t>(index)];
            for (int side = 0; side < 4; ++side) {
                block.sides[side] =
                    block.kind == SBlock::empty ? SBlock::closed : SBlock::undecided;
            }
            if (block.kind == SBlock::empty) {
                continue;
            }
            for (int side = 0; side < 4; ++side) {
                const std::int32_t next =
                    BlockIndex(x + detail::kSideDx[side], y + detail::kSideDy[side]);
                // The grid's edge counts like an empty neighbour, and testing it first keeps -1
                // from being used as an index.
                if (next < 0 || blocks[static_cast<std::size_t>(next)].kind == SBlock::empty) {
                    block.sides[side] = SBlock::closed;
                }
            }
            // Passage blocks share the room number -1, so without this stop two adjacent ones
            // would be taken for one room.
            if (block.kind != SBlock::room_block) {
                continue;
            }
            for (int side = 0; side < 4; ++side) {
                const std::int32_t next =
                    BlockIndex(x + detail::kSideDx[side], y + detail::kSideDy[side]);
                if (next >= 0 && blocks[static_cast<std::size_t>(next)].room == block.room) {
                    block.sides[side] = SBlock::same_room;
                }
            }
        }
    }
}

// Looks at all four sides of every block in the room, inner ones included. An unknown room gives
// -1, which callers can tell from a count of zero.
std::int32_t CRogueMap::CountRoomSides(std::int32_t room, std::int32_t value) const {
    if (room < 1 || room > static_cast<std::int64_t>(block_rooms.size())) {
        return -1;
    }
    const SRect& rect = block_rooms[static_cast<std::size_t>(room - 1)];
    std::int32_t count = 0;
    for (std::int32_t y = rect.y; y < rect.y + rect.h; ++y) {
        for (std::int32_t x = rect.x; x < rect.x + rect.w; ++x) {
            const std::int32_t index = BlockIndex(x, y);
            if (index < 0) {
                continue;
            }
            for (const std::int32_t side : blocks[static_cast<std::size_t>(index)].sides) {
                count += side == value ? 1 : 0;
            }
        }
    }
    return count;
}

bool CRogueMap::IsDeadEndRoom(std::int32_t room) const {
    const std::int32_t closed = CountRoomSides(room, SBlock::closed);
    // This also guards the room index below.
    if (closed < 0) {
        return false;
    }
    const SRect& rect = block_rooms[static_cast<std::size_t>(room - 1)];
    // The outline has 2 * (w + h) block sides, and all but one must be closed or linked. A 2 by 1
    // room has 6, so 5 makes a dead end, while 6 does not. Its two inner sides hold same_room
    // after SetWalls and are not counted.
    return closed + CountRoomSides(room, SBlock::linked) == 2 * (rect.w + rect.h) - 1;
}

bool CRogueMap::IsDeadEnd(std::int32_t index) const {
    if (index < 0 || index >= static_cast<std::int64_t>(blocks.size())) {
        return false;
    }
    const SBlock& block = blocks[static_cast<std::size_t>(index)];
    // For a room block the answer is about the whole room, not that block's own sides.
    if (block.kind == SBlock::room_block) {
        return IsDeadEndRoom(block.room);
    }
    return block.IsDeadEnd();
}

bool CRogueMap::IsDeadEndAt(std::int32_t x, std::int32_t y) const {
    const std::int32_t index = BlockIndex(x, y);
    return index >= 0 && IsDeadEnd(index);
}

// Counts steps between blocks, including steps inside a room. The result is 0 for the same
// non-empty block and 0x7FFFFFFF when the goal is outside the grid or cannot be reached, so
// callers should test for that before adding to it. The marks are shared with CountLinks, and each
// call overwrites them.
std::int32_t CRogueMap::GetDistance(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                    std::int32_t y1) {
    constexpr std::int32_t kUnreached = 0x7FFFFFFF;
    for (SBlock& block : blocks) {
        block.mark = kUnreached;
    }
    // Breadth first: each block ends with its least distance, as a
    // relaxation flood leaves it, in linear time.
    const std::int32_t start = BlockIndex(x0, y0);
    if (start >= 0 && blocks[static_cast<std::size_t>(start)].kind != SBlock::empty) {
        blocks[static_cast<std::size_t>(start)].mark = 0;
        std::deque<std::int32_t> pending = {start};
        while (!pending.empty()) {
            const std::int32_t index = pending.front();
            pending.pop_front();
            const SBlock& block = blocks[static_cast<std::size_t>(index)];
            const std::int32_t x = index % blocks_across;
            const std::int32_t y = index / blocks_across;
            for (int side = 0; side < 4; ++side) {
                // Any side that is not closed can be crossed, undecided and linked ones too.
                if (block.sides[side] == SBlock::closed) {
                    continue;
                }
                const std::int32_t next =
                    BlockIndex(x + detail::kSideDx[side], y + detail::kSideDy[side]);
                if (next < 0) {
                    continue;
                }
                SBlock& neighbour = blocks[static_cast<std::size_t>(next)];
                // Queued blocks have a finite mark, so the addition cannot overflow. The first
                // visit already gives the least distance, so no block is queued twice.
                if (neighbour.kind != SBlock::empty && neighbour.mark > block.mark + 1) {
                    neighbour.mark = block.mark + 1;
                    pending.push_back(next);
                }
            }
        }
    }
    const std::int32_t goal = BlockIndex(x1, y1);
    // An empty or outside start leaves every mark unreached, even when the goal is the same block.
    return goal >= 0 ? blocks[static_cast<std::size_t>(goal)].mark : kUnreached;
}

}  // namespace ROGUE
