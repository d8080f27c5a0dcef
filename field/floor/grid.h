#pragma once

// Conversions between cells, cell indexes, floor points and world positions
// on the current floor, whose size is the process-wide `floor_size`
// (tlib/floor_cells.h). None allocates, throws or reports errors.
//
// Converting a coordinate always means: the integer 0x80000000 (unset)
// becomes NaN, any other integer the nearest float.
//
// World space: one cell is 5 world units wide; a floor point (x, y) lies at
// X = (x - width / 2) x 5, Z = ((height - 1 - y) - height / 2) x 5, Y up, the
// halves taken in floating point (so the origin lies between two cells on an
// odd width). Grid south (y + 1) is world -Z.

#include <cstdint>

#include "base/math/d3dx_math.h"
#include "base/math/horizontal.h"
#include "field/floor/cell.h"

namespace tavrin::stratum {

using cell_pos_t = horizontal_t<std::int32_t>;
using point_t = horizontal_t<float>;
using cell_rect_t = h_rect_t<std::int32_t>;

// One coordinate converted: 0x80000000 gives NaN.
float coordinate_to_float(std::int32_t v);

point_t cell_to_point(cell_pos_t cell);

// Each coordinate rounded to the nearest integer with ties to even (2.5 -> 2,
// -0.5 -> 0); NaN, and a value outside the 32-bit range, gives 0x80000000.
cell_pos_t point_to_cell(point_t point);

// x + y x width when x < width and y < height, both compared unsigned (so
// negative and unset coordinates fail); otherwise -1.
grid_no cell_index(std::int32_t x, std::int32_t y);
grid_no cell_index(cell_pos_t cell);
// The point rounded as by point_to_cell, then cell_index.
grid_no point_index(point_t point);

// {index mod width, index / width} for an index below the cell count
// (unsigned); otherwise both coordinates unset.
cell_pos_t index_to_cell(grid_no index);

// The centre of a rectangle with exclusive ends: per axis the converted x0
// when it equals the converted x1 - 1, else x0 + ((x1 - 1) - x0) x 0.5. A
// one-cell rectangle gives the cell; 2 x 2 at (3, 4) gives (3.5, 4.5); an
// unset coordinate (or an end of 0x80000001) gives NaN.
point_t rect_center(const cell_rect_t& rect);

// The centre of `a` when the rectangles are equal field by field; otherwise
// per axis the centre a of the first when it equals the centre b of the
// second, else a + (b - a) x 0.5.
point_t rects_midpoint(const cell_rect_t& a, const cell_rect_t& b);

// One axis to world: NaN stays NaN; ((flip ? size - 1 - v : v) - size x 0.5)
// x 5. X takes the width without flip, Z the height with flip.
float grid_to_world(float v, std::uint32_t size, bool flip);
// The inverse: NaN stays NaN; r = v / 5 + size x 0.5, with flip (size - 1) - r.
float world_to_grid(float v, std::uint32_t size, bool flip);

// World positions (X, Y, Z).
D3DXVECTOR3 point_position(point_t point);
D3DXVECTOR3 cell_position(cell_pos_t cell);
// An index outside the floor gives NaN for X and Z.
D3DXVECTOR3 index_position(grid_no index);
D3DXVECTOR3 rect_center_position(const cell_rect_t& rect);
// As point_position with Y = h, or 0 when h is NaN.
D3DXVECTOR3 point_position_at(point_t point, float h);

// The name other parts of the program use for cell_position.
inline D3DXVECTOR3 cell_to_world(cell_pos_t cell) {
    return cell_position(cell);
}

}  // namespace tavrin::stratum
