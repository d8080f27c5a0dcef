#pragma once

// Small block maps built by hand, and the global generator state kept for
// one test.

#include <cstdint>
#include <string>
#include <vector>

#include "base/math/random.h"
#include "field/floor/rogue_map.h"

namespace floor_testing {

// Keeps the process-wide xorshift128 state of the test's start and puts it
// back at its end.
class scoped_global_state {
public:
    scoped_global_state() : saved_(GetGlobalXorShift128()) {}
    ~scoped_global_state() { SetGlobalXorShift128(saved_); }
    scoped_global_state(const scoped_global_state&) = delete;
    scoped_global_state& operator=(const scoped_global_state&) = delete;

private:
    RandomState128 saved_;
};

// A block map from rows of letters: 'E' empty, 'P' passage, a digit the
// room block of that room number (rooms numbered 1.. in order, each a
// rectangle). The sides are left 0; SetWalls sets them.
inline ROGUE::CRogueMap block_map(const std::vector<std::string>& rows) {
    ROGUE::CRogueMap map;
    map.blocks_down = static_cast<std::int32_t>(rows.size());
    map.blocks_across = static_cast<std::int32_t>(rows.front().size());
    for (std::int32_t y = 0; y < map.blocks_down; ++y) {
        for (std::int32_t x = 0; x < map.blocks_across; ++x) {
            const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            ROGUE::SBlock block;
            block.room = -1;
            if (c == 'E') {
                block.kind = ROGUE::SBlock::empty;
            } else if (c == 'P') {
                block.kind = ROGUE::SBlock::passage;
            } else {
                const std::int32_t room = c - '0';
                block.kind = ROGUE::SBlock::room_block;
                block.room = room;
                if (map.block_rooms.size() < static_cast<std::size_t>(room)) {
                    map.block_rooms.resize(static_cast<std::size_t>(room), {x, y, 0, 0});
                }
                ROGUE::SRect& rect = map.block_rooms[static_cast<std::size_t>(room - 1)];
                rect.w = std::max(rect.w, x - rect.x + 1);
                rect.h = std::max(rect.h, y - rect.y + 1);
            }
            map.blocks.push_back(block);
        }
    }
    return map;
}

inline ROGUE::SBlock& block_at(ROGUE::CRogueMap& map, std::int32_t x, std::int32_t y) {
    return map.blocks[static_cast<std::size_t>(map.BlockIndex(x, y))];
}

}  // namespace floor_testing
