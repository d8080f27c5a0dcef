#pragma once

// The debug text of a floor's cell grid: a head line "grid        (W,H)",
// then one line per row: eight spaces, then per cell "#" for a wall, "X" for
// another cell nobody can stand on, a space for a passage cell, or the
// decimal 0-based room index of a room cell (indexes of two or more digits
// make the row longer). Each line is ended by the writer (CR LF in the log).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "field/floor/cell.h"

namespace tavrin::stratum {

// The lines of a width x height grid of `cells` (row-major); a cell missing
// from `cells` shows as a wall.
std::vector<std::string> grid_dump_lines(std::span<const cell_t> cells, std::int32_t width,
                                         std::int32_t height);

}  // namespace tavrin::stratum
