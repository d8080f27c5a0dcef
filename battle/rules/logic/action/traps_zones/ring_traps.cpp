// Traps in rings around the user (kind 59).

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/traps_zones/trap_placing.h"
#include "battle/rules/logic/action/traps_zones/trap_zone_actions.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/config.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t ring_count = 4;
constexpr std::int32_t ring_reach = 4;
constexpr std::int32_t ring_counts_at = 36;
constexpr std::int32_t ring_chances_at = 52;
constexpr std::int32_t ring_text_at = 34;
// btConfig: record id cells 206 + 2k, weight cells 207 + 2k.
constexpr std::int32_t ring_table_first_cell = 206;

using ring_cells_t = std::vector<horizontal_t<std::int32_t>>;

// Tests the whole square, footprint included, so the squares are nested and the caller must pick
// the smallest. For a footprint of 10 to 11, r = 0 holds 9, 10 and 11 on each axis.
bool ring_square_holds(const h_rect_t<std::int32_t>& f, std::int32_t r, std::int32_t x,
                       std::int32_t y) {
    const std::int32_t grow = r + 1;
    return x >= f.x0 - grow && x < f.x1 + grow && y >= f.y0 - grow && y < f.y1 + grow;
}

// The records of the configured trap table with their weights, in cell
// order, up to the first missing or zero id cell.
info::unit_candidates_t ring_trap_table() {
    info::unit_candidates_t table;
    for (std::int32_t cell = ring_table_first_cell;; cell += 2) {
        const std::int32_t id = config::get_int(cell, 0);
        if (id == 0) {
            break;
        }
        // An id without a record is skipped and the scan goes on, so only a zero id ends the
        // table. The total grows with accepted entries alone and stays the sum of their weights.
        if (const info::unitinf_t* record = info::find_unitinf(id)) {
            const double weight = config::get_double(cell + 1, 0.0);
            table.entries.push_back({weight, record});
            table.total += weight;
        }
    }
    return table;
}

}  // namespace

add_trap_t::~add_trap_t() = default;

// Sorts the open cells around the user into rings, thins each ring by chance and count, then
// places a trap on each cell left. Every path answers true, including those that place nothing.
bool add_trap_t::global_before_compute(target_list_t&) {
    // 1.
    auto* npc = user != nullptr ? dynamic_cast<unit::npc_unit_t*>(user->unit) : nullptr;
    if (npc == nullptr || system == nullptr) {
        return true;
    }
    ai_t* ai = ai_of(*npc);
    if (ai == nullptr) {
        return true;
    }
    // A copy only: the stored stream stays as it was.
    Xorshift::xorshift_t<64> stream = ai->stream[0];
    // 2.
    const h_rect_t<std::int32_t> f = npc->footprint;
    const stratum::implement_t* grid = floor_grid(*system);
    std::array<ring_cells_t, ring_count> rings;
    // The footprint's far edge is exclusive, so adding 3 with an inclusive bound still reaches
    // four cells out: 10 to 11 scans 6 to 14. The 64-bit counters keep the sums from overflowing.
    for (std::int64_t y = std::int64_t{f.y0} - ring_reach; y <= std::int64_t{f.y1} + 3; ++y) {
        for (std::int64_t x = std::int64_t{f.x0} - ring_reach; x <= std::int64_t{f.x1} + 3; ++x) {
            const auto cx = static_cast<std::int32_t>(x);
            const auto cy = static_cast<std::int32_t>(y);
            if (cx >= f.x0 && cx < f.x1 && cy >= f.y0 && cy < f.y1) {
                continue;
            }
            std::int32_t ring = -1;
            for (std::int32_t r = 0; r < ring_count; ++r) {
                // Rings with a count of zero or less are passed over, so their cells fall to the
                // next wider ring in use. With counts 0 and 3, a cell touching the user belongs to
                // ring 1.
                if (row->i8_at(ring_counts_at + r) > 0 && ring_square_holds(f, r, cx, cy)) {
                    ring = r;
                    break;
                }
            }
            if (ring < 0 || !is_open_cell(grid, x, y)) {
                continue;
            }
            // A floor object already on the cell rules it out before the chance draws and the
            // counts.
            if (system->lowers != nullptr &&
                system->lowers->any_in_rect({cx, cy, cx + 1, cy + 1})) {
                continue;
            }
            rings[static_cast<std::size_t>(ring)].push_back({cx, cy});
        }
    }
    // 3.
    for (std::int32_t r = 0; r < ring_count; ++r) {
        ring_cells_t& cells = rings[static_cast<std::size_t>(r)];
        if (cells.empty()) {
            continue;
        }
        // A chance of 1.0 or more, or NaN, keeps every cell without a draw.
        const double keep = row->f32_at(ring_chances_at + 4 * r);
        if (keep < 1.0) {
            ring_cells_t kept;
            for (const horizontal_t<std::int32_t>& cell : cells) {
                if (tavrin::chance(stream, keep)) {
                    kept.push_back(cell);
                }
            }
            cells = std::move(kept);
        }
        const std::size_t n =
            static_cast<std::size_t>(std::max<std::int32_t>(row->i8_at(ring_counts_at + r), 0));
        // The shuffle runs only when there are too many cells: 5 cells and a count of 2 are
        // shuffled and cut to the first 2. A ring that fits keeps its scan order and uses no draws
        // here, which also changes the stream state that later rings and the record picks start
        // from.
        if (n < cells.size()) {
            shuffle_with_stream(stream, cells);
            cells.resize(n);
        }
    }
    // 4.
    const info::unit_candidates_t table = ring_trap_table();
    // With no usable record the method leaves before the batch is presented, so the callback can
    // rely on a table with at least one entry.
    if (table.entries.empty()) {
        return true;
    }
    // 5 to 7.
    present_trap_batch(
        *this,
        [&](const std::shared_ptr<void>& handle) {
            // The rings are placed from the innermost outwards, with a record picked separately
            // for each cell. The callback holds the local stream, table and rings by reference, so
            // it is valid only while this method runs.
            for (const ring_cells_t& cells : rings) {
                for (const horizontal_t<std::int32_t>& cell : cells) {
                    place_trap(*system, pick_trap_record(stream, table), cell, false, handle,
                               false);
                }
            }
        },
        row->i16_at(ring_text_at));
    return true;
}

}  // namespace tavrin::battle::logic
