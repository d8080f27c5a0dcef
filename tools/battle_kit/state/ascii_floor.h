#pragma once

// ASCII floors for the battle tests, laid out through a layout callback.
//
// An ASCII floor is a list of equally long rows: '#' a wall (a fresh cell),
// '.' a passage cell (kind passage, room -1, floor 1), '1' to '9' a cell of
// that room (kind room, floor 1). Room n is the block (n - 1, 0) of a one-row
// block grid with as many blocks as the highest room number; its doorways
// are the passage cells next to its outermost cells, at most one per side
// (above its top row, below its bottom row, left of its left column, right
// of its right column): that side of its block is open (2) with the doorway
// as its tip, the other sides closed (9). A second doorway on one side, a
// ragged row or another character throws std::invalid_argument.

#include <string>
#include <string_view>
#include <vector>

#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "tlib/floor_cells.h"

namespace battle_kit {

// Two rooms of 4 x 3 cells joined by a corridor of 4 cells:
// room 0 at x 1..4, room 1 at x 9..12, y 1..3; the doorways (5, 1) and
// (8, 1); width 14, height 5.
// clang-format off
inline const std::vector<std::string> two_room_floor = {
    "##############",
    "#1111....2222#",
    "#1111####2222#",
    "#1111####2222#",
    "##############",
};
// clang-format on

// The rows of an ASCII floor file's text: one per line, trailing '\r's
// dropped, empty lines skipped. Nothing is checked here: laying the rows
// out does that.
std::vector<std::string> ascii_rows(std::string_view text);

// The layout callback of an ASCII floor.
tavrin::stratum::layout_callback_t ascii_floor(std::vector<std::string> rows);

// Lays out `map` from the rows at once.
void lay_out_ascii_floor(const std::vector<std::string>& rows, ROGUE::CRogueMap& map);

// A floor holder without a radar, built from an ASCII floor; the
// process-wide floor size is put back when it goes.
class ascii_floor_holder_t {
public:
    ascii_floor_holder_t();
    ~ascii_floor_holder_t();
    ascii_floor_holder_t(const ascii_floor_holder_t&) = delete;
    ascii_floor_holder_t& operator=(const ascii_floor_holder_t&) = delete;

    bool build(const std::vector<std::string>& rows);
    tavrin::stratum::implement_t& impl() { return *floor.implementation(); }

    tavrin::stratum::floor_t floor;

private:
    tavrin::stratum::floor_size_t saved_;
};

}  // namespace battle_kit
