/*
 * Runs the generator's three steps in order on a map, using two random streams that start from the
 * same seeds. One serves the row pick and the room count, the other the steps, so draws spent on
 * choosing never shift those of the layout. Only the second stream's end state is published.
 */
#include "field/floor/create_rogue_map.h"

#include <algorithm>
#include <stdexcept>

#include "base/log.h"
#include "field/floor/layout_tables.h"

namespace {

// The state after the last draw is the process-wide state, whatever the
// outcome.
[[noreturn]] void Fail(const char* step, const RandomState128& state) {
    LogPrintf("CreateRogueMap: %s error.", step);
    SetGlobalXorShift128(state);
    throw std::domain_error("rouge map error.");
}

void Generate(ROGUE::CRogueMap& map, const ROGUE::SLayout& row, RandomState128& count_state,
              const RandomState128& seeds) {
    std::int32_t min_rooms = row.min_rooms;
    std::int32_t max_rooms = row.max_rooms;
    if (min_rooms != max_rooms) {
        // The ends may come in either order: 8 and 5 draw from 5 to 8. Both limits then take the
        // drawn number, so SplitRect is asked for exactly that many rooms.
        const std::int32_t count = RandomRange(
            {std::min(min_rooms, max_rooms), std::max(min_rooms, max_rooms)}, count_state);
        min_rooms = count;
        max_rooms = count;
    }
    RandomState128 state = seeds;
    if (!map.SplitRect(min_rooms, max_rooms, row.blocks_across, row.blocks_down, row.min_room_width,
                       row.min_room_height, row.max_room_width, row.max_room_height, state)) {
        Fail("SplitRect", state);
    }
    if (!map.SetPass(state)) {
        Fail("SetPass", state);
    }
    if (!map.SetTip(row.min_column_width, row.min_row_height, row.max_column_width,
                    row.max_row_height, row.min_room_cells_across, row.min_room_cells_down,
                    state)) {
        Fail("SetTip", state);
    }
    SetGlobalXorShift128(state);
}

}  // namespace

void CreateRogueMap(ROGUE::CRogueMap& map, std::uint32_t layout_id, const RandomState128& seeds) {
    RandomState128 local = seeds;
    const tavrin::stratum::roominf_t* row = tavrin::stratum::pick_roominf(layout_id, local);
    // The room count goes on from where pick_roominf left local; the overload below starts at the
    // seeds, so the same row can get another count there.
    Generate(map, row != nullptr ? tavrin::stratum::layout_row(*row) : ROGUE::kBuiltInLayout, local,
             seeds);
}

void CreateRogueMap(ROGUE::CRogueMap& map, const ROGUE::SLayout& layout,
                    const RandomState128& seeds) {
    RandomState128 local = seeds;
    Generate(map, layout, local, seeds);
}
