/*
 * Builds the text of a cell grid row by row, choosing each cell's mark by a chain of tests in
 * which the first match wins.
 */
#include "field/floor/grid_dump.h"

namespace tavrin::stratum {

std::vector<std::string> grid_dump_lines(std::span<const cell_t> cells, std::int32_t width,
                                         std::int32_t height) {
    std::vector<std::string> lines;
    lines.push_back("grid        (" + std::to_string(width) + "," + std::to_string(height) + ")");
    for (std::int32_t y = 0; y < height; ++y) {
        std::string line(8, ' ');
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t index =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x);
            const cell_t& cell = index < cells.size() ? cells[index] : outside_cell;
            // The order of the tests decides: a wall shows # whatever its floor and room fields
            // hold, and a room cell without floor shows X instead of its room index.
            if (cell.kind() == cell_kind::wall) {
                line += '#';
            } else if (cell.floor() == 0) {
                line += 'X';
            } else if (cell.room() <= 0) {
                line += ' ';
            } else {
                line += std::to_string(cell.room() - 1);
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace tavrin::stratum
