/*
 * Adds to the cells and entrances a computer-controlled unit remembers, using one cell's
 * surroundings and the doorways of the floor's rooms. New values go to the tail and nothing is
 * trimmed here.
 */
#include <algorithm>

#include "battle/rules/unit/state/logic_state.h"
#include "field/floor/direction.h"
#include "field/floor/implement.h"

namespace tavrin::battle::logic {

namespace {

void append_new(cell_list_t& list, std::int32_t value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) {
        list.push_back(value);
    }
}

}  // namespace

void ai_t::learn_floor(ai_t& ai, const stratum::implement_t& floor, std::int32_t cell) {
    const std::int64_t width = floor.width();
    const std::int64_t height = floor.height();
    if (cell >= 0 && width > 0 && cell < width * height) {
        // With width 10, cell 19 is x 9, y 1. A step of +1 in x gives 10 and is refused; tested
        // only as an index, it would pass as cell 20, the start of the next row.
        const std::int64_t x = cell % width;
        const std::int64_t y = cell / width;
        for (std::int32_t d = 0; d < 8; ++d) {
            const stratum::cell_pos_t step = stratum::direction_offset(d);
            const std::int64_t nx = x + step.x;
            const std::int64_t ny = y + step.y;
            if (nx >= 0 && nx < width && ny >= 0 && ny < height) {
                append_new(ai.recent_cells, static_cast<std::int32_t>(ny * width + nx));
            }
        }
    }
    for (std::int32_t room = 0; room < floor.room_count(); ++room) {
        for (const stratum::grid_no door : floor.room_doorways(room)) {
            append_new(ai.recent_entries, door);
        }
    }
    ai.entry_target = 0xFFFFFFFFu;
}

}  // namespace tavrin::battle::logic
