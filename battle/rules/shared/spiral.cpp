/*
 * Turns a position number into a cell offset by arithmetic, so a position can be asked for without
 * walking through those before it. spiral_offset splits the facing into an even or odd pattern and
 * a number of quarter turns, takes near positions from a table and far ones from ring_offset, and
 * passes the result through turn. spiral_cell adds that offset to a cell.
 */
#include "battle/rules/shared/spiral.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace tavrin::battle::logic {
namespace {

using spiral_step_t = horizontal_t<std::int32_t>;

// Positions 1 to 8 before the quarter turns, for a = (facing + 4) mod 8 even
// and odd.
constexpr std::array<spiral_step_t, 8> even_neighbours = {
    {{0, 1}, {-1, 0}, {1, 0}, {0, -1}, {-1, 1}, {1, -1}, {1, 1}, {-1, -1}}};
constexpr std::array<spiral_step_t, 8> odd_neighbours = {
    {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}, {-1, 0}, {1, 0}, {0, 1}, {0, -1}}};

// The integer part of the square root of n >= 0.
std::int32_t integer_sqrt(std::int32_t n) {
    // The floating-point root is only a first guess that the loops correct. 64 bits are needed:
    // for the largest n, r is 46340 and 46341 squared no longer fits in 32 bits.
    auto r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
    while (r * r > n) {
        --r;
    }
    while ((r + 1) * (r + 1) <= n) {
        ++r;
    }
    return static_cast<std::int32_t>(r);
}

// Ring positions (n > 8) before the quarter turns. The ring is h = s / 2
// with f = isqrt(n) made odd, s = f + 1 and r = n - f^2 walked in sides of
// s cells.
spiral_step_t ring_offset(std::int32_t n, bool odd) {
    std::int32_t f = integer_sqrt(n);
    // An even root still belongs to the ring of the odd root below it: n = 17 has root 4, so f =
    // 3, s = 4, h = 2 and r = 8.
    if (f % 2 == 0) {
        f -= 1;
    }
    std::int32_t r = n - f * f;
    const std::int32_t s = f + 1;
    const std::int32_t h = s / 2;
    if (!odd) {
        // The walk starts in the middle of the front side, so this test covers half a side. After
        // a subtraction r may be negative: for n = 17, r goes 8, 4, 0 and gives {0, -2}.
        if (r <= h) {
            return {-r, h};
        }
        r -= s;
        if (r <= h) {
            return {-h, -r};
        }
        r -= s;
        if (r <= h) {
            return {r, -h};
        }
        r -= s;
        if (r <= h) {
            return {h, r};
        }
        r -= s;
        // Finishes the other half of the front side: n = 24 arrives with r = -1 and gives {1, 2},
        // next to the start {0, 2}.
        if (r <= h) {
            return {-r, h};
        }
        return unset_horizontal_v<std::int32_t>;
    }
    if (r <= s) {
        return {-h, h - r};
    }
    r -= s;
    if (r <= s) {
        return {r - h, -h};
    }
    r -= s;
    if (r <= s) {
        return {h, r - h};
    }
    r -= s;
    if (r <= s) {
        return {h - r, h};
    }
    return unset_horizontal_v<std::int32_t>;
}

// Turned clockwise by `quarters` quarter turns (0 to 3).
spiral_step_t turn(spiral_step_t v, std::int32_t quarters) {
    switch (quarters) {
        case 1:
            return {-v.y, v.x};
        case 2:
            return {-v.x, -v.y};
        case 3:
            return {v.y, -v.x};
        default:
            return v;
    }
}

}  // namespace

horizontal_t<std::int32_t> spiral_offset(std::int32_t n, std::int32_t facing) {
    // The unsigned cast turns a negative facing into a huge value, so one comparison rejects both
    // ends.
    if (static_cast<std::uint32_t>(facing) > 8u || n < 0) {
        return unset_horizontal_v<std::int32_t>;
    }
    if (n == 0) {
        return {0, 0};
    }
    // Facing 0 gives 4, which is the even pattern turned twice; facing 8 gives 12 mod 8, the same
    // 4.
    const std::int32_t a = (facing + 4) % 8;
    const bool odd = a % 2 != 0;
    spiral_step_t base;
    if (n <= 8) {
        const auto at = static_cast<std::size_t>(n - 1);
        base = odd ? odd_neighbours[at] : even_neighbours[at];
    } else {
        base = ring_offset(n, odd);
        // Must return before turn, which would negate the smallest 32-bit integer and overflow.
        if (base == unset_horizontal_v<std::int32_t>) {
            return base;
        }
    }
    return turn(base, a / 2);
}

horizontal_t<std::int32_t> spiral_cell(horizontal_t<std::int32_t> cell, std::int32_t n,
                                       std::int32_t facing) {
    const spiral_step_t offset = spiral_offset(n, facing);
    if (offset == unset_horizontal_v<std::int32_t>) {
        return offset;
    }
    auto add = [](std::int32_t a, std::int32_t b) {
        // Added as unsigned because signed overflow is undefined.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                         static_cast<std::uint32_t>(b));
    };
    return {add(cell.x, offset.x), add(cell.y, offset.y)};
}

}  // namespace tavrin::battle::logic
