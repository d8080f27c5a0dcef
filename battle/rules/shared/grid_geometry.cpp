/*
 * Measures how far apart cells and footprints are, and whether they touch. The public functions
 * widen their inputs to 64 bits, work on single cells or on the four corner cells of a footprint,
 * and saturate distances on the way back to 32 bits. between_footprints holds the case split
 * shared by the Chebyshev and taxicab measures, which are passed in as functions. Adjacency has
 * its own interval tests because corner distances say too little about large footprints.
 */
#include "battle/rules/shared/grid_geometry.h"

#include <algorithm>
#include <array>
#include <limits>

namespace tavrin::battle {
namespace {

using wide_t = std::int64_t;

constexpr wide_t int_max = std::numeric_limits<std::int32_t>::max();

wide_t absolute(wide_t v) {
    return v < 0 ? -v : v;
}

// A distance in 64 bits, saturated to the 32-bit result.
std::int32_t saturate(wide_t d) {
    // Only the top needs a clamp, as the distances passed in are never negative.
    return static_cast<std::int32_t>(std::min(d, int_max));
}

bool is_one_cell(const cell_rect_t& r) {
    // Widening comes before the addition, so an x0 of 0x7FFFFFFF does not overflow. Empty and
    // inverted rectangles are not one-cell.
    return wide_t{r.x1} == wide_t{r.x0} + 1 && wide_t{r.y1} == wide_t{r.y0} + 1;
}

struct wide_cell_t {
    wide_t x;
    wide_t y;
};

std::array<wide_cell_t, 4> corners(const cell_rect_t& r) {
    // The ends are exclusive, so the last column is x1 - 1: {2, 3, 4, 5} has the corners (2, 3),
    // (3, 3), (2, 4) and (3, 4).
    const wide_t right = wide_t{r.x1} - 1;
    const wide_t bottom = wide_t{r.y1} - 1;
    return {{{r.x0, r.y0}, {right, r.y0}, {r.x0, bottom}, {right, bottom}}};
}

wide_t chebyshev(wide_cell_t a, wide_cell_t b) {
    return std::max(absolute(a.x - b.x), absolute(a.y - b.y));
}

wide_t corner_chebyshev(wide_cell_t p, const cell_rect_t& r) {
    // Inner cells are not considered: from (1, 1) to the 4 x 4 footprint {0, 0, 4, 4} the answer
    // is 1, from the corner (0, 0).
    wide_t best = std::numeric_limits<wide_t>::max();
    for (const wide_cell_t corner : corners(r)) {
        best = std::min(best, chebyshev(p, corner));
    }
    return best;
}

wide_t corner_taxicab(wide_cell_t p, const cell_rect_t& r) {
    // The corners are every pairing of two columns with two rows, so the nearest column and the
    // nearest row can be chosen separately and still name a real corner.
    const wide_t dx = std::min(absolute(p.x - r.x0), absolute(p.x - (wide_t{r.x1} - 1)));
    const wide_t dy = std::min(absolute(p.y - r.y0), absolute(p.y - (wide_t{r.y1} - 1)));
    return dx + dy;
}

wide_t taxicab(wide_cell_t a, wide_cell_t b) {
    return absolute(a.x - b.x) + absolute(a.y - b.y);
}

// The cases every footprint measure shares: both one-cell, `between` their
// cells; one of them one-cell, `to_rect` from its cell to the other;
// otherwise the smallest `to_rect` from a corner cell of a to b.
template <class Between, class ToRect>
std::int32_t between_footprints(const cell_rect_t& a, const cell_rect_t& b, Between between,
                                ToRect to_rect) {
    const bool a_single = is_one_cell(a);
    const bool b_single = is_one_cell(b);
    if (a_single && b_single) {
        return saturate(between({a.x0, a.y0}, {b.x0, b.y0}));
    }
    if (a_single) {
        return saturate(to_rect({a.x0, a.y0}, b));
    }
    if (b_single) {
        return saturate(to_rect({b.x0, b.y0}, a));
    }
    wide_t best = std::numeric_limits<wide_t>::max();
    // For {0, 0, 2, 2} and {4, 3, 6, 5} the nearest corners are (1, 1) and (4, 3), giving 3 by
    // Chebyshev and 5 by taxicab.
    for (const wide_cell_t corner : corners(a)) {
        best = std::min(best, to_rect(corner, b));
    }
    return saturate(best);
}

// x0 - 1 <= x <= x1 and y0 - 1 <= y <= y1.
bool within_grown(wide_cell_t p, const cell_rect_t& r) {
    // x1 and y1 are already one past the last cell, so they serve as the grown edge without adding
    // 1: {2, 2, 4, 4} accepts 1 to 4 on each axis.
    return wide_t{r.x0} - 1 <= p.x && p.x <= r.x1 && wide_t{r.y0} - 1 <= p.y && p.y <= r.y1;
}

}  // namespace

std::int32_t point_rect_distance(std::int32_t x, std::int32_t y, const cell_rect_t& r) {
    return saturate(corner_chebyshev({x, y}, r));
}

std::int32_t taxicab_rect_distance(std::int32_t x, std::int32_t y, const cell_rect_t& r) {
    return saturate(corner_taxicab({x, y}, r));
}

std::int32_t footprint_distance(const cell_rect_t& a, const cell_rect_t& b) {
    return between_footprints(a, b, chebyshev, corner_chebyshev);
}

std::int32_t footprint_taxicab_distance(const cell_rect_t& a, const cell_rect_t& b) {
    return between_footprints(a, b, taxicab, corner_taxicab);
}

std::int32_t point_footprint_distance(const cell_rect_t& a, cell_pos_t p) {
    if (is_one_cell(a)) {
        return saturate(chebyshev({p.x, p.y}, {a.x0, a.y0}));
    }
    return saturate(corner_chebyshev({p.x, p.y}, a));
}

bool footprints_adjacent(const cell_rect_t& a, const cell_rect_t& b) {
    const bool a_single = is_one_cell(a);
    const bool b_single = is_one_cell(b);
    if (a_single && b_single) {
        return chebyshev({a.x0, a.y0}, {b.x0, b.y0}) <= 1;
    }
    if (a_single) {
        return within_grown({a.x0, a.y0}, b);
    }
    if (b_single) {
        return within_grown({b.x0, b.y0}, a);
    }
    // Growing a alone is enough: with a = {0, 0, 2, 2}, a b in the same rows starting at x = 2
    // touches it (2 < 3), while one starting at x = 3 leaves a gap (3 < 3 fails).
    return wide_t{a.x0} - 1 < b.x1 && b.x0 < wide_t{a.x1} + 1 && wide_t{a.y0} - 1 < b.y1 &&
           b.y0 < wide_t{a.y1} + 1;
}

}  // namespace tavrin::battle

namespace tavrin::battle::logic {

std::int32_t cell_distance(cell_pos_t a, cell_pos_t b) {
    return saturate(chebyshev({a.x, a.y}, {b.x, b.y}));
}

std::int32_t footprint_corner_distance(const cell_rect_t& a, const cell_rect_t& b) {
    return footprint_taxicab_distance(a, b);
}

std::int32_t wrap_into(std::int32_t value, std::int32_t low, std::int32_t high) {
    if (high <= low) {
        return low;
    }
    const wide_t range = wide_t{high} - low;
    wide_t d = wide_t{value} - low;
    if (d < 0) {
        // The remainder of a negative number is zero or negative, so one range is added. An exact
        // multiple then lands on the range itself, which the last remainder brings back to 0: (-8,
        // 0, 8) gives 8 here and 0 in the end.
        d = d % range + range;
    }
    return static_cast<std::int32_t>(low + d % range);
}

}  // namespace tavrin::battle::logic
