#pragma once

// Distances and adjacency of cells and unit footprints on the battle grid.
//
// A footprint is a cell rectangle {x0, y0, x1, y1} with exclusive ends; it is
// one-cell when x1 = x0 + 1 and y1 = y0 + 1, and its corner cells are
// (x0, y0), (x1 - 1, y0), (x0, y1 - 1) and (x1 - 1, y1 - 1). These formulas
// decide reach, adjacency and ordering throughout the battle rules, so they
// are kept to the cell, corner quirks included.
//
// Every difference and sum is taken in 64 bits and a distance above
// 0x7FFFFFFF answers 0x7FFFFFFF: a footprint parked at 0x80000000 (off the
// floor) is simply very far away. Pure functions; no state.

#include <cstdint>

#include "base/math/horizontal.h"

namespace tavrin::battle {

using cell_pos_t = horizontal_t<std::int32_t>;
using cell_rect_t = h_rect_t<std::int32_t>;

// The smallest Chebyshev distance max(|dx|, |dy|) from (x, y) to the four
// corner cells of r: the distance to the nearest cell for footprints of at
// most 2 x 2 cells (0 inside them); inside larger footprints the distance to
// the nearest corner, not 0.
std::int32_t point_rect_distance(std::int32_t x, std::int32_t y, const cell_rect_t& r);

// min(|x - x0|, |x - (x1 - 1)|) + min(|y - y0|, |y - (y1 - 1)|): the taxicab
// distance to the nearest corner cell of r.
std::int32_t taxicab_rect_distance(std::int32_t x, std::int32_t y, const cell_rect_t& r);

// Both one-cell: the Chebyshev distance of their cells. One of them
// one-cell: point_rect_distance of its cell to the other. Otherwise the
// smallest point_rect_distance from a corner cell of a to b.
std::int32_t footprint_distance(const cell_rect_t& a, const cell_rect_t& b);

// The taxicab form of footprint_distance: |dx| + |dy| of two one-cell
// footprints; taxicab_rect_distance from a one-cell footprint's cell to the
// other; otherwise the smallest taxicab_rect_distance from a corner cell of
// a to b.
std::int32_t footprint_taxicab_distance(const cell_rect_t& a, const cell_rect_t& b);

// A one-cell a: the Chebyshev distance from p to its cell; otherwise
// point_rect_distance(p, a).
std::int32_t point_footprint_distance(const cell_rect_t& a, cell_pos_t p);

// Whether a and b overlap or touch, diagonal contact included: both
// one-cell, their cells at most one step apart in each axis; one one-cell,
// its cell within the other grown by one cell on every side
// (x0 - 1 <= x <= x1, y0 - 1 <= y <= y1); otherwise the two footprints grown
// by one cell on every side intersect.
bool footprints_adjacent(const cell_rect_t& a, const cell_rect_t& b);

}  // namespace tavrin::battle

namespace tavrin::battle::logic {

// The Chebyshev distance max(|a.x - b.x|, |a.y - b.y|).
std::int32_t cell_distance(cell_pos_t a, cell_pos_t b);

// The smallest taxicab distance between a corner cell of a and a corner cell
// of b: both one-cell, |dx| + |dy| of their cells; one of them one-cell, the
// taxicab distance from its cell to the other's nearest corner; otherwise
// the smallest such distance from each corner cell of a to b. The same
// measure as battle::footprint_taxicab_distance, under this name.
std::int32_t footprint_corner_distance(const cell_rect_t& a, const cell_rect_t& b);

// `value` brought into [low, high) by modular arithmetic: (-1, 0, 8) gives 7
// and (8, 0, 8) gives 0. An empty range (high <= low) gives low; it has no
// value to wrap into, and dividing by its size would fault.
std::int32_t wrap_into(std::int32_t value, std::int32_t low, std::int32_t high);

}  // namespace tavrin::battle::logic
