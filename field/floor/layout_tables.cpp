/*
 * Turns a layout id and a mode into the map a floor is built from. In floor_t::load_layout, mode 0
 * leaves the map to the random generator, while other modes look up a table row, settle on a size
 * and have make_open_room fill the map. Both paths end in build, which gets a callback that fills
 * the map and the caller's seeds unchanged, since the draws made here advance copies.
 */
#include "field/floor/layout_tables.h"

#include <algorithm>
#include <stdexcept>

#include "base/log.h"
#include "field/floor/create_rogue_map.h"
#include "field/floor/floor.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/tables.h"

namespace tavrin::stratum {

namespace {

// Ids below this are shared by several rows and picked at random.
constexpr std::uint32_t kFirstUniqueId = 1000;

// The open room of a layout id without a row, and of the unknown modes.
constexpr layout_size_t kBuiltInOpenRoom{21, 15};

[[noreturn]] void FailOpenRoom(std::int32_t a, std::int32_t b) {
    LogPrintf("make_open_room: %d x %d cells is no room.", a, b);
    throw std::domain_error("rouge map error.");
}

}  // namespace

// Splits the rows at kFirstUniqueId and binary-searches only the side the id belongs to, which
// needs the table sorted by id. The result points into the loaded table and is not the caller's to
// free.
const roominf_t* pick_roominf(std::uint32_t layout_id, RandomState128& state) {
    auto& table = info::tables().room;
    table.ensure_loaded();
    const roominf_t* begin = table.begin();
    const roominf_t* end = table.end();
    if (begin == nullptr) {
        return nullptr;
    }
    const roominf_t* split = std::partition_point(
        begin, end, [](const roominf_t& row) { return row.id() < kFirstUniqueId; });
    const auto below = [](const roominf_t& row, std::uint32_t id) { return row.id() < id; };
    if (layout_id >= kFirstUniqueId) {
        const roominf_t* found = std::lower_bound(split, end, layout_id, below);
        return found != end && found->id() == layout_id ? found : nullptr;
    }
    // With no row below 1000, the fallback to split - 1 would point before the table.
    if (begin == split) {
        return nullptr;
    }
    const roominf_t* first = std::lower_bound(begin, split, layout_id, below);
    const roominf_t* last =
        std::upper_bound(first, split, layout_id,
                         [](std::uint32_t id, const roominf_t& row) { return id < row.id(); });
    const auto count = static_cast<std::int32_t>(last - first);
    if (count == 1) {
        return first;
    }
    if (count > 1) {
        const std::int32_t pick = RandomRange({0, count - 1}, state);
        return first + pick;
    }
    // No row has the id, so `first` is where it would be inserted. With shared ids 3, 3 and 7, id
    // 5 gives row 7, and id 9 reaches split and falls back to the last shared row, again 7.
    return first != split ? first : split - 1;
}

ROGUE::SLayout layout_row(const roominf_t& row) {
    ROGUE::SLayout layout;
    layout.blocks_across = row.blocks_across();
    layout.blocks_down = row.blocks_down();
    layout.min_room_width = row.min_room_width();
    layout.min_room_height = row.min_room_height();
    layout.max_room_width = row.max_room_width();
    layout.max_room_height = row.max_room_height();
    layout.min_rooms = row.min_rooms();
    layout.max_rooms = row.max_rooms();
    layout.min_column_width = row.min_column_width();
    layout.min_row_height = row.min_row_height();
    layout.max_column_width = row.max_column_width();
    layout.max_row_height = row.max_row_height();
    layout.min_room_cells_across = row.min_room_cells_across();
    layout.min_room_cells_down = row.min_room_cells_down();
    return layout;
}

// The cells grow in a local vector and `map` is written only after both size checks, so a refused
// size leaves it as it was. The built-in 21 x 15 room gives w = 25 and h = 20: 50 + 15 * 25 + 75 =
// 500 cells.
void make_open_room(ROGUE::CRogueMap& map, std::int32_t a, std::int32_t b) {
    using ROGUE::CRogueMap;
    // Widened before the addition, so sizes near the int32 limit cannot overflow ahead of the
    // bounds check.
    const std::int64_t w = std::int64_t{a} + 4;
    const std::int64_t h = std::int64_t{b} + 5;
    // Before anything is made: sizes the generator never builds, and a floor
    // without cells (the count check alone lets a = -4, b = 0 through).
    if (w <= 0 || w > CRogueMap::kMaxCellsPerAxis || h > CRogueMap::kMaxCellsPerAxis ||
        std::max<std::int64_t>(w, 0) * std::max<std::int64_t>(h, 0) > CRogueMap::kMaxCells) {
        FailOpenRoom(a, b);
    }
    const cell_t room = cell_t::make(1, cell_kind::room, 1, 1);
    std::vector<cell_t> cells;
    const auto walls = [&cells](std::int64_t n) {
        cells.insert(cells.end(), static_cast<std::size_t>(std::max<std::int64_t>(n, 0)),
                     fresh_cell);
    };
    walls(2 * w);
    for (std::int32_t row = 0; row < b; ++row) {
        walls(2);
        cells.insert(cells.end(), static_cast<std::size_t>(std::max(a, 0)), room);
        walls(2);
    }
    walls(3 * w);
    // Catches negative sizes the bounds let through: a = -1, b = 2 expects 3 * 7 = 21 cells, but
    // each room row still gets 4 walls, making 6 + 8 + 9 = 23.
    if (static_cast<std::int64_t>(cells.size()) != w * h) {
        FailOpenRoom(a, b);
    }
    const auto width = static_cast<std::int32_t>(w);
    const auto height = static_cast<std::int32_t>(h);
    map.blocks_across = 1;
    map.blocks_down = 1;
    ROGUE::SBlock block;
    block.kind = ROGUE::SBlock::room_block;
    block.room = 1;
    map.blocks = {block};
    map.block_rooms = {{0, 0, 1, 1}};
    map.width = width;
    map.height = height;
    map.cells = std::move(cells);
    map.cell_rooms = {{0, 0, width, height}};
}

// `size` may be null; otherwise it is filled before build runs, with 0 x 0 for generated floors.
bool floor_t::load_layout(const RandomState128& seeds, draw::container_t* draws,
                          advancer::container_t* updates, std::int32_t mode,
                          std::uint32_t layout_id, layout_size_t* size) {
    if (mode == 0) {
        if (size != nullptr) {
            *size = {0, 0};
        }
        return build(seeds, draws, updates, [layout_id, seeds](ROGUE::CRogueMap& map) {
            CreateRogueMap(map, layout_id, seeds);
        });
    }
    RandomState128 local = seeds;
    const roominf_t* row = pick_roominf(layout_id, local);
    layout_size_t open = kBuiltInOpenRoom;
    if (row != nullptr && mode == 1) {
        open = {row->open_width(), row->open_height()};
    } else if (row != nullptr && mode == 2) {
        // Starts again from `seeds`, so the size does not depend on whether the row pick drew.
        // Height is drawn before width; swapping them would change the room a seed gives.
        RandomState128 fresh = seeds;
        const std::int32_t height =
            RandomRange({config::get_int(88, 10), config::get_int(90, 20)}, fresh);
        const std::int32_t width =
            RandomRange({config::get_int(87, 10), config::get_int(89, 20)}, fresh);
        open = {width, height};
    }
    if (size != nullptr) {
        *size = open;
    }
    return build(seeds, draws, updates,
                 [open](ROGUE::CRogueMap& map) { make_open_room(map, open.width, open.height); });
}

}  // namespace tavrin::stratum
