// The floor's layout blob (field/floor/layout_blob.h), as a saved battle
// hands it back: read over a built open-room floor; a blob that is taken
// must write back to one that reads the same, and the floor's queries, radar
// feed, routes and grid dump must run on what was read.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "field/floor/floor.h"
#include "field/floor/layout_blob.h"
#include "field/floor/layout_tables.h"
#include "fuzz/fuzz_support.h"

using fuzz_support::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> blob(data, size);
    tavrin::stratum::floor_t floor;
    Check(floor.build({}, nullptr, nullptr,
                      [](ROGUE::CRogueMap& map) { tavrin::stratum::make_open_room(map, 21, 15); }));
    tavrin::stratum::implement_t& built = *floor.implementation();
    const std::vector<std::uint8_t> before = tavrin::stratum::write_layout_blob(built.layout_map());
    if (!floor.restore_layout(blob)) {
        Check(tavrin::stratum::write_layout_blob(built.layout_map()) == before);
        return 0;
    }
    // What was taken writes back to a blob that reads the same.
    const std::vector<std::uint8_t> written =
        tavrin::stratum::write_layout_blob(built.layout_map());
    ROGUE::CRogueMap again;
    std::string error;
    Check(tavrin::stratum::read_layout_blob(written, again, error));
    Check(tavrin::stratum::write_layout_blob(again) == written);

    const std::int32_t count = built.cell_count();
    std::vector<tavrin::stratum::grid_no> cells;
    for (std::int32_t i = 0; i < count; i += 7) {
        (void)floor.room_index_of(i);
        cells.push_back(i);
    }
    floor.visit_cells(cells);
    floor.visit_cell({1, 1}, 2);
    floor.enter_room(0);
    floor.enter_room(-1);
    (void)floor.route_waypoints(0, count - 1, {count / 2});
    (void)floor.route_waypoints(count / 3, 22, {});
    floor.reveal_floor_map();
    (void)built.dump_grid_lines();
    floor.reset_radar();
    return 0;
}
