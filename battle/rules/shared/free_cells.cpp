/*
 * Finds a cell near a start cell by walking spiral positions in order and asking the caller's test
 * about each. The three public searches differ only in their first position, their target and
 * their distance measure. With a usable target, search compares the passing cells among the
 * neighbours and keeps the nearest; beyond them, or without a target, first_passing takes the
 * first cell that passes.
 */
#include "battle/rules/shared/free_cells.h"

#include <algorithm>
#include <limits>

#include "battle/rules/shared/spiral.h"

namespace tavrin::battle::logic {
namespace {

using cell_t = horizontal_t<std::int32_t>;

// The last spiral position a search tries.
constexpr std::int32_t last_position = 199;
// The neighbours end here; the rings begin after it.
constexpr std::int32_t last_neighbour = 8;

// The measures rank neighbours differently: for a target 5 cells right of the start, the offsets
// (1, 0) and (1, 1) score 16 and 17 squared, but both score 4 by Chebyshev, where the earlier
// position wins.
enum class measure_t { squared, chebyshev };

// Distances are taken in unsigned 64 bits, a squared sum saturating at the
// largest value: a far target must not wrap into a near one.
std::uint64_t distance(cell_t a, cell_t b, measure_t measure) {
    const std::int64_t sx = std::int64_t{a.x} - b.x;
    const std::int64_t sy = std::int64_t{a.y} - b.y;
    const auto dx = static_cast<std::uint64_t>(sx < 0 ? -sx : sx);
    const auto dy = static_cast<std::uint64_t>(sy < 0 ? -sy : sy);
    if (measure == measure_t::chebyshev) {
        return std::max(dx, dy);
    }
    const std::uint64_t x2 = dx * dx;  // below 2^64: |dx| < 2^32
    const std::uint64_t y2 = dy * dy;
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    return x2 > most - y2 ? most : x2 + y2;
}

// A target with an unset coordinate counts as none.
bool usable(const cell_t* target) {
    return target != nullptr && target->x != unset_coordinate_v<std::int32_t> &&
           target->y != unset_coordinate_v<std::int32_t>;
}

free_cell_t first_passing(cell_t start, std::int32_t facing, const placement_query_t& query,
                          std::int32_t from, placement_test_ref test) {
    // A start position above 199 runs no test at all and answers not found.
    for (std::int32_t n = from; n <= last_position; ++n) {
        const cell_t candidate = spiral_cell(start, n, facing);
        if (test(candidate, query)) {
            return {candidate, true};
        }
    }
    return {start, false};
}

free_cell_t search(cell_t start, std::int32_t facing, const placement_query_t& query,
                   std::int32_t start_index, const cell_t* target, measure_t measure,
                   placement_test_ref test) {
    // Past the neighbours the target no longer matters, so a start_index of 9 or more goes
    // straight to the first cell that passes.
    if (!usable(target) || start_index > last_neighbour) {
        return first_passing(start, facing, query, start_index, test);
    }
    std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
    free_cell_t kept{start, false};
    for (std::int32_t n = start_index; n <= last_neighbour; ++n) {
        const cell_t candidate = spiral_cell(start, n, facing);
        if (!test(candidate, query)) {
            continue;
        }
        const std::uint64_t d = distance(candidate, *target, measure);
        // The strict comparison keeps the earlier cell on a tie. The found check lets in a first
        // candidate whose distance saturated, as that equals the initial best and is not below it.
        if (d < best || !kept.found) {
            best = d;
            kept = {candidate, true};
        }
    }
    if (kept.found) {
        return kept;
    }
    return first_passing(start, facing, query, last_neighbour + 1, test);
}

}  // namespace

free_cell_t find_adjacent_free_cell(cell_t start, std::int32_t facing,
                                    const placement_query_t& query, std::uint8_t start_index,
                                    const cell_t* target, placement_test_ref test) {
    return search(start, facing, query, start_index, target, measure_t::squared, test);
}

free_cell_t find_closest_free_cell(cell_t start, std::int32_t facing,
                                   const placement_query_t& query, const cell_t* target,
                                   placement_test_ref test) {
    return search(start, facing, query, 0, target, measure_t::chebyshev, test);
}

free_cell_t find_nearby_free_cell(cell_t start, std::int32_t facing, const placement_query_t& query,
                                  placement_test_ref test) {
    return first_passing(start, facing, query, 0, test);
}

}  // namespace tavrin::battle::logic
