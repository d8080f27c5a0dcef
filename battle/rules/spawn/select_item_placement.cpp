// The placement search: candidate cells from the floor layout, the cell an
// object of a record can stand on, and the select items of the script.

#include <algorithm>
#include <iterator>
#include <limits>
#include <span>
#include <vector>

#include "base/log.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/spawn/select_item_placement.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "field/floor/rogue_map.h"
#include "gamedata/state/random_helpers.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {

namespace {

// Builds lists of floor cells and picks from them a cell where a record's object can stand. Cells
// travel as row-major indices, y * width + x, and the lists stay sorted and free of duplicates
// until the last steps of placement_candidates, because the set operations depend on it. That
// method leaves the preferred cells at the back, and place_on_floor therefore walks its list
// backwards. add_select_item joins the two for script items, while reinforcements call them
// separately and keep the list between units.
constexpr std::size_t fewest_candidates = 10;
// The layout mode that leaves out cells of kind 1 and cells with a room number above 0.
constexpr std::int32_t corridor_mode = 1;

// Puts a list into the form that minus and the binary search need. Overlapping rectangles add the
// same cell more than once, and the duplicates go here.
void sort_unique(std::vector<std::int32_t>& cells) {
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

// Appends the index of every cell of `rect` that lies on the floor.
void append_rect(const stratum::implement_t& grid, const h_rect_t<std::int32_t>& rect,
                 std::vector<std::int32_t>& out) {
    // The upper edges are exclusive and the rectangle is cut to the grid, so callers may pass one
    // that reaches past the border. On a grid 20 wide, {18, 2, 22, 3} adds only 58 and 59.
    for (std::int32_t y = std::max(rect.y0, 0); y < std::min(rect.y1, grid.height()); ++y) {
        for (std::int32_t x = std::max(rect.x0, 0); x < std::min(rect.x1, grid.width()); ++x) {
            out.push_back(y * grid.width() + x);
        }
    }
}

// Both lists must be sorted, or set_difference gives no defined result. The output is sorted as
// well, so it can be fed in again.
std::vector<std::int32_t> minus(const std::vector<std::int32_t>& from,
                                const std::vector<std::int32_t>& cells) {
    std::vector<std::int32_t> out;
    std::set_difference(from.begin(), from.end(), cells.begin(), cells.end(),
                        std::back_inserter(out));
    return out;
}

// Widens the rectangle by m cells on every side: {3, 3, 4, 4} with m = 2 becomes {1, 1, 6, 6}, a
// block of 5 by 5 cells.
h_rect_t<std::int32_t> grown(const h_rect_t<std::int32_t>& rect, std::int32_t m) {
    return {rect.x0 - m, rect.y0 - m, rect.x1 + m, rect.y1 + m};
}

// The direction drawn for an object given none: uniform over 0 to 7.
void draw_direction(Xorshift::xorshift_t<64>& generator, std::int32_t& direction) {
    // The unsigned cast turns negative values, the unset marker among them, into large ones, so
    // one comparison catches everything outside 0 to 7. A valid direction costs no draw.
    if (static_cast<std::uint32_t>(direction) > 7) {
        direction = static_cast<std::int32_t>(generator.uniform_below(8));
    }
}

// One set coordinate is enough to count as given; only a pair with both unset asks for a search.
bool cell_given(horizontal_t<std::int32_t> cell) {
    return cell.x != unset_cell_coordinate || cell.y != unset_cell_coordinate;
}

}  // namespace

std::vector<std::int32_t> state_t::list_floor_cells(bool a, bool b, bool c, bool rooms, bool e) {
    // Any flag other than rooms is logged and answered with an empty list, the same result as a
    // floor without rooms.
    if (a || b || c || e) {
        LogPrintfW(
            u"error: battle: list_floor_cells: only the room selection is known (flags "
            u"%d %d %d %d %d)",
            a ? 1 : 0, b ? 1 : 0, c ? 1 : 0, rooms ? 1 : 0, e ? 1 : 0);
        return {};
    }
    const stratum::implement_t* grid = floor != nullptr ? floor->implementation() : nullptr;
    std::vector<std::int32_t> cells;
    if (grid == nullptr || !rooms) {
        return cells;
    }
    for (std::int32_t r = 0; r < grid->room_count(); ++r) {
        append_rect(*grid, grid->room_rect(r), cells);
    }
    sort_unique(cells);
    return cells;
}

// Subtracts the excluded cells from the base cells, keeps a distance from the player and shuffles
// what is left. An empty result means no floor or fewer than ten cells left, and in those cases
// the placement generator has not moved.
std::vector<std::int32_t> state_t::placement_candidates(std::int32_t margin,
                                                        bool exclude_player_room,
                                                        std::int32_t layout_mode, bool use_rooms,
                                                        const h_rect_t<std::int32_t>* exclusion) {
    const stratum::implement_t* grid = floor != nullptr ? floor->implementation() : nullptr;
    if (grid == nullptr) {
        return {};
    }
    const auto& cells = grid->layout_map().cells;
    const std::int32_t last =
        std::min<std::int32_t>(grid->cell_count(), static_cast<std::int32_t>(cells.size())) - 1;
    // 1.
    std::vector<std::int32_t> base;
    if (use_rooms) {
        // Room rectangles are taken whole, without the floor test that the layout branch makes for
        // each cell.
        for (std::int32_t r = 0; r < grid->room_count(); ++r) {
            append_rect(*grid, grid->room_rect(r), base);
        }
    } else {
        for (std::int32_t i = 0; i < last; ++i) {
            const stratum::cell_t& c = cells[static_cast<std::size_t>(i)];
            if (c.floor() == 0) {
                continue;
            }
            if (layout_mode == corridor_mode && (c.kind() == 1 || c.room() > 0)) {
                continue;
            }
            base.push_back(i);
        }
    }
    sort_unique(base);
    // 2.
    std::vector<std::int32_t> excluded;
    if (exclusion != nullptr) {
        append_rect(*grid, *exclusion, excluded);
    }
    const std::shared_ptr<unit::player_unit_t> player = get_player();
    // With a single room this exclusion is skipped, as it would take away the only room.
    if (exclude_player_room && grid->room_count() > 1) {
        std::int32_t room = 0;
        if (player != nullptr && player->x >= 0 && player->y >= 0 && player->x < grid->width() &&
            player->y < grid->height()) {
            // A negative room index becomes 0, so room 0 is the one excluded when the player
            // stands outside the rooms or there is no player.
            room = std::max(grid->room_index_of(player->y * grid->width() + player->x), 0);
        }
        append_rect(*grid, grid->room_rect(room), excluded);
    }
    for (std::int32_t r = 0; r < grid->room_count(); ++r) {
        // Each doorway blocks itself and its eight neighbours. On a grid 20 wide, doorway 45 is x
        // = 5, y = 2 and excludes columns 4 to 6 of rows 1 to 3.
        for (const std::int32_t doorway : grid->room_doorways(r)) {
            const std::int32_t x = doorway % grid->width();
            const std::int32_t y = doorway / grid->width();
            append_rect(*grid, {x - 1, y - 1, x + 2, y + 2}, excluded);
        }
    }
    sort_unique(excluded);
    // 3.
    std::vector<std::int32_t> candidates = minus(base, excluded);
    // Too short a list is given up altogether, so callers see either at least ten cells or none.
    if (candidates.size() < fewest_candidates) {
        return {};
    }
    // 4.
    if (margin >= 0 && player != nullptr) {
        bool kept = false;
        // The distance shrinks one cell at a time until at least ten candidates remain. With
        // margin 6, if 6 and 5 leave 4 and 8 cells but 4 leaves 12, the list for 4 is used. Each
        // try starts again from the full candidates. If even distance 0 leaves too few, the result
        // is empty.
        for (std::int32_t m = margin; m >= 0 && !kept; --m) {
            std::vector<std::int32_t> around;
            append_rect(*grid, grown(player->footprint, m), around);
            sort_unique(around);
            std::vector<std::int32_t> rest = minus(candidates, around);
            if (rest.size() >= fewest_candidates) {
                candidates = std::move(rest);
                kept = true;
            }
        }
        if (!kept) {
            return {};
        }
    }
    // 5.
    std::vector<std::int32_t> covered;
    for (const auto& [serial, u] : units) {
        if (u != nullptr) {
            append_rect(*grid, u->footprint, covered);
        }
    }
    sort_unique(covered);
    // Cells under a unit's footprint go to the front and the others to the back, where
    // place_on_floor starts. Covered cells stay in the list as a last resort. The binary search
    // relies on the sort just above.
    const auto back =
        std::stable_partition(candidates.begin(), candidates.end(), [&covered](std::int32_t c) {
            return std::binary_search(covered.begin(), covered.end(), c);
        });
    // 6.
    Xorshift::xorshift_t<64> copy = state().placement_generator;
    // The shuffles draw from the copy, so the stored generator moves by exactly one step however
    // many candidates there are.
    state().placement_generator.step();
    std::span<std::int32_t> front_part(candidates.begin(), back);
    std::span<std::int32_t> back_part(back, candidates.end());
    // The two parts are shuffled separately, because one shuffle over the whole list would undo
    // the partition.
    logic::shuffle_ids(copy, front_part);
    logic::shuffle_ids(copy, back_part);
    // 7.
    return candidates;
}

// Counts what shares the floor with the record: units for kind 1, the entries of lowers for kinds
// 3 to 12. For other kinds the counts stay zero, and the ranking in place_on_floor then only puts
// room cells before the rest.
std::vector<std::int32_t> state_t::room_object_counts(const info::unitinf_t& record) {
    const stratum::implement_t* grid = floor != nullptr ? floor->implementation() : nullptr;
    if (grid == nullptr) {
        return {};
    }
    std::vector<std::int32_t> counts(static_cast<std::size_t>(std::max(grid->room_count(), 0)), 0);
    const auto count_at = [&](std::int32_t x, std::int32_t y) {
        // Objects with a position off the grid are skipped before an index is formed, since x = -1
        // would otherwise land on the end of the row above.
        if (x < 0 || y < 0 || x >= grid->width() || y >= grid->height()) {
            return;
        }
        const std::int32_t room = grid->room_index_of(y * grid->width() + x);
        if (room >= 0 && static_cast<std::size_t>(room) < counts.size()) {
            ++counts[static_cast<std::size_t>(room)];
        }
    };
    const std::int32_t kind = record.kind();
    if (kind == 1) {
        for (const auto& [serial, u] : units) {
            if (u != nullptr) {
                count_at(u->x, u->y);
            }
        }
    } else if (kind >= 3 && kind <= 12 && lowers != nullptr) {
        for (const auto& entry : lowers->entries()) {
            count_at(entry.object->x, entry.object->y);
        }
    }
    return counts;
}

// Tries the candidates in walk order and takes the first that can_occupy accepts. On success the
// cell is written to the reference; the list itself is left unchanged, so removing a used cell is
// up to the caller.
bool state_t::place_on_floor(const info::unitinf_t& record, horizontal_t<std::int32_t>& cell,
                             std::int32_t& direction, const std::vector<std::int32_t>& candidates,
                             double room_chance) {
    // 1, 2.
    draw_direction(state().placement_generator, direction);
    // A given cell is accepted without an occupancy test. The direction has been settled by then,
    // so it is valid on this path too.
    if (cell_given(cell)) {
        return true;
    }
    const stratum::implement_t* grid = floor != nullptr ? floor->implementation() : nullptr;
    // 3. The walk order: from the back; with the room counts, the
    // candidates of the rooms holding fewer objects first (equal counts
    // keep the walk order, cells outside the rooms come last).
    std::vector<std::int32_t> order(candidates.rbegin(), candidates.rend());
    // The relocation generator is drawn only on floors with more than two rooms, because the
    // conditions before it cut the test short.
    if (grid != nullptr && grid->room_count() > 2 &&
        chance(state().relocation_generator, room_chance)) {
        const std::vector<std::int32_t> counts = room_object_counts(record);
        // With counts of 2, 0 and 1 for rooms 0, 1 and 2, cells of room 1 are tried first, then
        // room 2, then room 0. The largest integer puts cells outside the rooms behind them all.
        const auto rank = [&](std::int32_t index) {
            const std::int32_t room =
                index >= 0 && index < grid->cell_count() ? grid->room_index_of(index) : -1;
            return room >= 0 && static_cast<std::size_t>(room) < counts.size()
                       ? counts[static_cast<std::size_t>(room)]
                       : std::numeric_limits<std::int32_t>::max();
        };
        // The sort has to be stable: it keeps the shuffled order within a rank, and with it the
        // uncovered cells ahead of the covered ones.
        std::stable_sort(order.begin(), order.end(),
                         [&rank](std::int32_t a, std::int32_t b) { return rank(a) < rank(b); });
    }
    // 4.
    const std::int32_t kind = record.kind();
    const bool gate =
        (record.flags_c() & 0x02) != 0 || kind == 3 || kind == 4 || kind == 5 || kind == 12;
    for (const std::int32_t index : order) {
        horizontal_t<std::int32_t> at{unset_cell_coordinate, unset_cell_coordinate};
        if (grid != nullptr && index >= 0 && index < grid->cell_count()) {
            at = {index % grid->width(), index / grid->width()};
        }
        if (logic::can_occupy(*this, at, record.id(), record.footprint(), kind, gate)) {
            cell = at;
            return true;
        }
    }
    // 5.
    cell = {unset_cell_coordinate, unset_cell_coordinate};
    // The cell is unset again, but a direction drawn at the start stays changed.
    return false;
}

// Settles the direction before looking for a cell, so the draw in place_on_floor finds a valid
// value and takes nothing more from the generator.
bool add_select_item(state_t& battle, const info::unitinf_t& record,
                     horizontal_t<std::int32_t>& cell, std::int32_t& direction, std::int32_t margin,
                     bool exclude_player_room) {
    // 1.
    if (static_cast<std::uint32_t>(direction) > 7) {
        if ((record.flags_f() & 0x01) == 0) {
            draw_direction(battle.placement_generator, direction);
        } else {
            // The lowest bit of one generator step chooses the facing: 0 gives 3 and 1 gives 5.
            const std::uint64_t state = battle.placement_generator.step();
            direction = 3 + 2 * static_cast<std::int32_t>(state & 1u);
        }
    }
    // 2.
    if (cell_given(cell)) {
        return true;
    }
    // 3.
    const std::vector<std::int32_t> candidates =
        battle.placement_candidates(margin, exclude_player_room, 0, false, nullptr);
    // An empty candidate list makes this return false. The room chance is left to the default of
    // the declaration.
    return battle.place_on_floor(record, cell, direction, candidates);
}

}  // namespace tavrin::battle
