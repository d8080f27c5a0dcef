// The battle kit's ASCII floor files, as `gametool battle probe area --map`
// reads them: split into rows and laid out through the floor's build. A file
// that is not a floor is refused with std::invalid_argument and leaves no
// floor; one that is must answer the floor's queries, routes and grid dump.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "field/floor/floor.h"
#include "fuzz/fuzz_support.h"
#include "tools/battle_kit/floor_kit.h"

using fuzz_support::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> rows = battle_kit::ascii_rows(text);
    for (const std::string& row : rows) {
        Check(!row.empty() && row.find('\n') == std::string::npos && row.back() != '\r');
    }
    tavrin::stratum::floor_t floor;
    bool built = false;
    try {
        built = floor.build({}, nullptr, nullptr, battle_kit::ascii_floor(rows));
    } catch (const std::invalid_argument&) {
        return 0;
    }
    if (!built) {
        return 0;
    }
    tavrin::stratum::implement_t& laid = *floor.implementation();
    const std::int32_t count = laid.cell_count();
    std::vector<tavrin::stratum::grid_no> cells;
    for (std::int32_t i = 0; i < count; i += 5) {
        (void)floor.room_index_of(i);
        cells.push_back(i);
    }
    floor.visit_cells(cells);
    floor.enter_room(0);
    floor.enter_room(1);
    (void)floor.route_waypoints(0, count - 1, {count / 2});
    (void)laid.dump_grid_lines();
    return 0;
}
