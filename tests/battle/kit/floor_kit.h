#pragma once

// Floors for the battle tests: ASCII floors laid out through a layout
// callback, and a radar port that records what the floor asks it to paint.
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

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "battle/kit/recorder.h"
#include "field/floor/implement.h"
#include "field/floor/radar_port.h"

namespace battle_kit {

// The rows of an ASCII floor file's text: one per line, trailing '\r's
// dropped, empty lines skipped. Nothing is checked here: laying the rows
// out does that.
std::vector<std::string> ascii_rows(std::string_view text);

// The layout callback of an ASCII floor.
tavrin::stratum::layout_callback_t ascii_floor(std::vector<std::string> rows);

// Lays out `map` from the rows at once.
void lay_out_ascii_floor(const std::vector<std::string>& rows, ROGUE::CRogueMap& map);

// Notes each painting as a line: "radar create(SIZE, OPEN)", "radar
// repaint", "radar reveal(X0, Y0, X1, Y1)", "radar clear". create answers
// `create_result`.
class recording_radar_t : public tavrin::stratum::radar_port_t {
public:
    explicit recording_radar_t(recorder_t& recorder) : recorder_(recorder) {}

    bool create(const ROGUE::CRogueMap& map, std::int32_t cell_size, bool open_map) override;
    void repaint(const ROGUE::CRogueMap& map) override;
    void reveal(const ROGUE::CRogueMap& map, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                std::int32_t y1) override;
    void clear(const ROGUE::CRogueMap& map) override;

    bool create_result = true;

private:
    recorder_t& recorder_;
};

}  // namespace battle_kit
