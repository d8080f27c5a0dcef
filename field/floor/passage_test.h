#pragma once

// Whether a grid point of a floor is a passage cell: a cell that is neither
// rock (kind 1, which every point outside the floor reads as) nor part of a
// room. The line-of-attack rules ask it of a footprint's top-left cell.

#include "field/floor/grid.h"

namespace tavrin::stratum {

class implement_t;

bool is_passage_at(const implement_t& floor, cell_pos_t cell);

}  // namespace tavrin::stratum
