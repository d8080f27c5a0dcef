#pragma once

// Helpers shared by the generator's steps (not for use outside
// field/floor/rogue_*.cpp).

#include <cstdint>

#include "base/math/random.h"
#include "field/floor/rogue_map.h"

namespace ROGUE::detail {

// A draw without a range: uniform in [0, 2147483647].
inline std::int32_t Draw(RandomState128& random) {
    return RandomRange({0, 2147483647}, random);
}

// A uniform draw in [low, high] (low <= high).
inline std::int32_t DrawBetween(std::int32_t low, std::int32_t high, RandomState128& random) {
    return RandomRange({low, high}, random);
}

// The block step across each side (left, top, right, bottom).
inline constexpr std::int32_t kSideDx[4] = {-1, 0, 1, 0};
inline constexpr std::int32_t kSideDy[4] = {0, -1, 0, 1};

inline constexpr int Opposite(int side) {
    return (side + 2) % 4;
}

// Whether two blocks are blocks of one room.
inline bool SameRoom(const SBlock& a, const SBlock& b) {
    return a.kind == SBlock::room_block && b.kind == SBlock::room_block && a.room == b.room;
}

}  // namespace ROGUE::detail
