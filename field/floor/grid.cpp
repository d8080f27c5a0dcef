/*
 * Converts between cells, indexes, floor points and world positions through a few shared steps.
 * Integers leave through coordinate_to_float and come back through RoundedCoordinate, so an unset
 * coordinate travels as NaN and returns as unset. The index conversions and the world positions
 * read floor_size at each call, so it must already describe the floor in question; an index kept
 * across a change of width names another cell.
 */
#include "field/floor/grid.h"

#include <cmath>
#include <limits>

#include "base/math/math_helpers.h"

namespace tavrin::stratum {

namespace {

constexpr float kCellWorldSize = 5.0f;
constexpr float kGridNaN = std::numeric_limits<float>::quiet_NaN();

// One rounded coordinate as an integer; NaN and values outside the 32-bit
// range are no cell.
std::int32_t RoundedCoordinate(float v) {
    if (std::isnan(v)) {
        return unset_coordinate_v<std::int32_t>;
    }
    const float r = round_half_even(v);
    // The upper bound is strict because the largest int32 has no float of its own: 2147483647
    // becomes 2147483648.0f, and casting that back would be undefined. The cast below relies on
    // this test.
    if (!(r >= -2147483648.0f && r < 2147483648.0f)) {
        return unset_coordinate_v<std::int32_t>;
    }
    return static_cast<std::int32_t>(r);
}

// The centre of one axis from x0 and the exclusive end x1.
float AxisCenter(std::int32_t first, std::int32_t end) {
    const float a = coordinate_to_float(first);
    // x1 - 1 wraps as the 32-bit value it is (an end of 0x80000001 is unset).
    const float b =
        coordinate_to_float(static_cast<std::int32_t>(static_cast<std::uint32_t>(end) - 1u));
    // NaN equals nothing, so an unset end goes through the arithmetic and stays NaN. For x0 = 3
    // and an end of 5, a is 3, b is 4 and the centre 3.5.
    return a == b ? a : a + (b - a) * 0.5f;
}

float AxisMidpoint(float a, float b) {
    return a == b ? a : a + (b - a) * 0.5f;
}

}  // namespace

float coordinate_to_float(std::int32_t v) {
    return v == unset_coordinate_v<std::int32_t> ? kGridNaN : static_cast<float>(v);
}

point_t cell_to_point(cell_pos_t cell) {
    return {coordinate_to_float(cell.x), coordinate_to_float(cell.y)};
}

cell_pos_t point_to_cell(point_t point) {
    return {RoundedCoordinate(point.x), RoundedCoordinate(point.y)};
}

grid_no cell_index(std::int32_t x, std::int32_t y) {
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    if (ux >= floor_size.width || uy >= floor_size.height) {
        return -1;
    }
    return static_cast<grid_no>(ux + uy * floor_size.width);
}

grid_no cell_index(cell_pos_t cell) {
    return cell_index(cell.x, cell.y);
}

grid_no point_index(point_t point) {
    return cell_index(point_to_cell(point));
}

cell_pos_t index_to_cell(grid_no index) {
    const auto i = static_cast<std::uint32_t>(index);
    // The width is tested as well as the count, so that the division and remainder below never
    // meet a zero.
    if (i >= floor_size.cell_count || floor_size.width == 0) {
        return unset_horizontal_v<std::int32_t>;
    }
    return {static_cast<std::int32_t>(i % floor_size.width),
            static_cast<std::int32_t>(i / floor_size.width)};
}

point_t rect_center(const cell_rect_t& rect) {
    return {AxisCenter(rect.x0, rect.x1), AxisCenter(rect.y0, rect.y1)};
}

point_t rects_midpoint(const cell_rect_t& a, const cell_rect_t& b) {
    const point_t ca = rect_center(a);
    if (a == b) {
        return ca;
    }
    const point_t cb = rect_center(b);
    return {AxisMidpoint(ca.x, cb.x), AxisMidpoint(ca.y, cb.y)};
}

float grid_to_world(float v, std::uint32_t size, bool flip) {
    if (std::isnan(v)) {
        return v;
    }
    const auto n = static_cast<float>(size);
    // The flip turns row 0 into the far end of the axis: with size 10, row 0 becomes 9 and lands
    // at (9 - 5) x 5 = 20, while row 9 becomes 0 and lands at -25.
    const float along = flip ? n - 1.0f - v : v;
    return (along - n * 0.5f) * kCellWorldSize;
}

float world_to_grid(float v, std::uint32_t size, bool flip) {
    if (std::isnan(v)) {
        return v;
    }
    const auto n = static_cast<float>(size);
    const float r = v / kCellWorldSize + n * 0.5f;
    return flip ? (n - 1.0f) - r : r;
}

D3DXVECTOR3 point_position(point_t point) {
    return {grid_to_world(point.x, floor_size.width, false), 0.0f,
            grid_to_world(point.y, floor_size.height, true)};
}

D3DXVECTOR3 cell_position(cell_pos_t cell) {
    return point_position(cell_to_point(cell));
}

D3DXVECTOR3 index_position(grid_no index) {
    return cell_position(index_to_cell(index));
}

D3DXVECTOR3 rect_center_position(const cell_rect_t& rect) {
    return point_position(rect_center(rect));
}

D3DXVECTOR3 point_position_at(point_t point, float h) {
    D3DXVECTOR3 position = point_position(point);
    position.y = std::isnan(h) ? 0.0f : h;
    return position;
}

}  // namespace tavrin::stratum
