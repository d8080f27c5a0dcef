/*
 * Turns a range row's relative offsets into the floor cells a unit's skill or basic attack covers.
 * The entry points look the row up in the battle's range table, build a list of offsets and pass
 * it to apply_area_rules, which translates it to the footprint and runs the floor rules in a fixed
 * order. The rules edit one list in place, and its order matters: the spreading cut needs centre
 * order, while duplicate removal and the held cell's insertion need row order. The helpers
 * therefore sort again whenever a step has disturbed the order.
 */
#include "battle/rules/shared/area.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <utility>

#include "battle/rules/range/range_request.h"
#include "battle/rules/range/range_table.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/skill_reach.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "field/floor/direction.h"

namespace tavrin::battle::logic {

namespace {

using area_rect_t = h_rect_t<std::int32_t>;

bool area_in_rect(const offset_t& c, const area_rect_t& r) {
    // The upper ends are exclusive: a footprint with x0 4 and x1 6 covers columns 4 and 5.
    return c.x >= r.x0 && c.x < r.x1 && c.y >= r.y0 && c.y < r.y1;
}

// The float centre of a footprint per axis: x0 + ((x1 - 1) - x0) / 2.
double area_centre_axis(std::int32_t lo, std::int32_t hi) {
    const double a = static_cast<double>(lo);
    // For lo 4 and hi 6 the last cell is 5 and the centre is 4.5, midway between the two columns.
    // Widening `hi` first keeps the subtraction from overflowing.
    return a + (static_cast<double>(std::int64_t{hi} - 1) - a) / 2.0;
}

// Walls (kind 1) within Chebyshev distance 1 of the footprint, in list
// order.
area_t walls_beside(const area_t& cells, const stratum::implement_t* floor,
                    const area_rect_t& footprint) {
    area_t out;
    for (const offset_t& c : cells) {
        // Distance 1 takes in diagonal neighbours, and only walls already in the area's list are
        // considered.
        if (point_rect_distance(c.x, c.y, footprint) <= 1 &&
            floor_cell(floor, c.x, c.y).kind() == stratum::cell_kind::wall) {
            out.push_back(c);
        }
    }
    return out;
}

// The spreading cut: the first cell (in centre order) that nothing open
// leads to ends the area.
void cut_unsupported(area_t& cells, const stratum::implement_t* floor, const area_rect_t& footprint,
                     bool joined, bool hug) {
    // Each cell looks for an open neighbour that can lead to it; the cell's own openness is not
    // tested here. The first failure also drops every later cell, even one with open neighbours of
    // its own, so the list must arrive in centre order.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const offset_t c = cells[i];
        bool supported = false;
        for (std::int32_t d = 0; d < 8 && !supported; ++d) {
            const cell_pos_t step = stratum::direction_offset(d);
            const std::int64_t nx = std::int64_t{c.x} + step.x;
            const std::int64_t ny = std::int64_t{c.y} + step.y;
            if (!is_open_cell(floor, nx, ny)) {
                continue;
            }
            const bool in_footprint =
                nx >= footprint.x0 && nx < footprint.x1 && ny >= footprint.y0 && ny < footprint.y1;
            if (in_footprint) {
                supported = true;
                break;
            }
            // A neighbour outside the footprint counts only if the next cell in the same direction
            // is open too. For cell (5, 3) and neighbour (4, 3), that is (3, 3).
            if (!is_open_cell(floor, nx + step.x, ny + step.y)) {
                continue;
            }
            if (!joined) {
                supported = true;
                break;
            }
            // With `joined`, the neighbour must itself be an earlier cell of the list. Those have
            // all passed this test already, because the first failure returns.
            for (std::size_t k = 0; k < i; ++k) {
                if (cells[k].x == nx && cells[k].y == ny) {
                    supported = true;
                    break;
                }
            }
        }
        if (supported) {
            continue;
        }
        // A holding unit keeps a first cell that lies in its own footprint even when nothing
        // supports it; everything after it goes.
        if (joined && hug && i == 0 && area_in_rect(c, footprint)) {
            cells.erase(cells.begin() + 1, cells.end());
        } else {
            cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(i), cells.end());
        }
        return;
    }
}

// The cells joined to the footprint through the list, in the order taken;
// the rest are dropped.
void flood_from(area_t& cells, const area_rect_t& footprint, bool first_in_footprint) {
    // Seeding with the footprint lets the flood start from the unit even when its own cells are
    // not in the list.
    std::set<std::pair<std::int32_t, std::int32_t>> reached;
    for (std::int32_t y = footprint.y0; y < footprint.y1; ++y) {
        for (std::int32_t x = footprint.x0; x < footprint.x1; ++x) {
            reached.emplace(x, y);
        }
    }
    area_t taken;
    area_t rest = std::move(cells);
    // `touches` looks at the eight neighbours and not at the cell itself, so a 1x1 footprint's own
    // cell would not join at the start. Taking it first keeps it even when it is the sole cell.
    if (first_in_footprint && !rest.empty() && area_in_rect(rest.front(), footprint)) {
        taken.push_back(rest.front());
        reached.emplace(rest.front().x, rest.front().y);
        rest.erase(rest.begin());
    }
    const auto touches = [&reached](const offset_t& c) {
        for (std::int32_t d = 0; d < 8; ++d) {
            const cell_pos_t step = stratum::direction_offset(d);
            const std::int64_t nx = std::int64_t{c.x} + step.x;
            const std::int64_t ny = std::int64_t{c.y} + step.y;
            // The check comes before the cast, so a neighbour past the 32-bit edge is skipped
            // instead of wrapping round to a reached cell.
            if (nx < std::numeric_limits<std::int32_t>::min() ||
                nx > std::numeric_limits<std::int32_t>::max() ||
                ny < std::numeric_limits<std::int32_t>::min() ||
                ny > std::numeric_limits<std::int32_t>::max()) {
                continue;
            }
            if (reached.contains({static_cast<std::int32_t>(nx), static_cast<std::int32_t>(ny)})) {
                return true;
            }
        }
        return false;
    };
    bool took = true;
    // Passes repeat until one takes nothing, since a cell passed over early may be reached later.
    // From footprint (0, 0) with the list (2, 0), (1, 0), the first pass takes (1, 0) and the
    // second (2, 0). The list comes out in that order, which is why callers sort afterwards.
    while (took) {
        took = false;
        for (auto it = rest.begin(); it != rest.end();) {
            if (touches(*it)) {
                taken.push_back(*it);
                reached.emplace(it->x, it->y);
                it = rest.erase(it);
                took = true;
            } else {
                ++it;
            }
        }
    }
    cells = std::move(taken);
}

// The room of the first footprint cell, in row order, that lies in one.
std::int32_t footprint_room(const stratum::implement_t* floor, const area_rect_t& footprint) {
    for (std::int32_t y = footprint.y0; y < footprint.y1; ++y) {
        for (std::int32_t x = footprint.x0; x < footprint.x1; ++x) {
            const std::int32_t room = room_of_cell(floor, x, y);
            if (room >= 0) {
                return room;
            }
        }
    }
    // No footprint cell lies in a room; the own-room rule then falls back to the flood.
    return -1;
}

}  // namespace

bool row_order_less(const offset_t& a, const offset_t& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
}

void sort_row_order(area_t& cells) {
    std::stable_sort(cells.begin(), cells.end(), row_order_less);
}

void sort_row_order_unique(area_t& cells) {
    sort_row_order(cells);
    // std::unique removes only adjacent equals, so the sort has to come first.
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

void sort_centre_order(area_t& cells, const area_rect_t& footprint) {
    const double cx = area_centre_axis(footprint.x0, footprint.x1);
    const double cy = area_centre_axis(footprint.y0, footprint.y1);
    const auto distance = [cx, cy](const offset_t& c) {
        const double dx = static_cast<double>(c.x) - cx;
        const double dy = static_cast<double>(c.y) - cy;
        return dx * dx + dy * dy;
    };
    // Ties keep their earlier order, so row order beforehand makes the result repeatable. Around
    // (0, 0), the cells (0, -1), (-1, 0), (1, 0) and (0, 1) all have distance 1 and stay in that
    // sequence.
    std::stable_sort(cells.begin(), cells.end(), [&distance](const offset_t& a, const offset_t& b) {
        return distance(a) < distance(b);
    });
}

offset_list_t sorted_area_offsets(rangeinf_t* row, std::int32_t index, std::int32_t facing) {
    offset_list_t out;
    area_offsets(out, row, index, facing);
    sort_row_order_unique(out);
    return out;
}

offset_list_t range_offsets_for_id(battle_globals_t& globals, std::int32_t range_id,
                                   std::int32_t index, std::int32_t facing) {
    range_request_t request;
    request.range_id = range_id;
    return sorted_area_offsets(find_range(globals.kept.range_table, request, 1), index, facing);
}

area_t apply_area_rules(const offset_list_t& offsets, const rangeinf_t* row, state_t& battle,
                        const unit::unit_t* unit, const area_rect_t& footprint, bool hug,
                        std::int32_t hug_cell_switch) {
    area_t cells;
    cells.reserve(offsets.size());
    // Unset offsets (0x80000000) would wrap onto the floor when translated
    // in 32 bits: the sum is taken in 64 bits and cells past the range go.
    for (const offset_t& o : offsets) {
        const std::int64_t x = std::int64_t{o.x} + footprint.x0;
        const std::int64_t y = std::int64_t{o.y} + footprint.y0;
        if (x < std::numeric_limits<std::int32_t>::min() ||
            x > std::numeric_limits<std::int32_t>::max() ||
            y < std::numeric_limits<std::int32_t>::min() ||
            y > std::numeric_limits<std::int32_t>::max()) {
            continue;
        }
        cells.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
    }
    // The held cell is added before the floor rules, so they can still remove it, and also before
    // the early return, so it is included when no rule applies.
    if (hug && unit != nullptr && hug_cell_switch == 1) {
        add_linked_cell(cells, *unit);
    }
    // Without open_floor or spread, the joined, own_room and walls bits have no effect, because
    // the function returns here.
    if (row == nullptr || (row->option & (area_option::open_floor | area_option::spread)) == 0) {
        return cells;
    }
    const std::uint32_t option = row->option;
    const stratum::implement_t* floor = floor_grid(battle);
    area_t walls;
    if ((option & area_option::walls) != 0) {
        // Walls are gathered from the full list now, because the filtering below can drop them.
        walls = walls_beside(cells, floor, footprint);
    }
    const bool joined = (option & area_option::joined) != 0;
    if ((option & area_option::spread) != 0) {
        // Spread takes precedence over the plain open-floor filter when both bits are set.
        sort_centre_order(cells, footprint);
        cut_unsupported(cells, floor, footprint, joined, hug);
    } else {
        std::erase_if(cells, [floor](const offset_t& c) { return !is_open_cell(floor, c.x, c.y); });
    }
    if (!walls.empty()) {
        if (cells.empty()) {
            cells = std::move(walls);
        } else {
            cells.insert(cells.end(), walls.begin(), walls.end());
        }
        // A wall can still be in the list after a spreading cut, so duplicates go before centre
        // order is restored.
        sort_row_order_unique(cells);
        sort_centre_order(cells, footprint);
    }
    if ((option & area_option::own_room) != 0) {
        const std::int32_t room = footprint_room(floor, footprint);
        if (room >= 0) {
            std::erase_if(cells, [floor, room](const offset_t& c) {
                return room_of_cell(floor, c.x, c.y) != room;
            });
        } else {
            // In a corridor the cells joined to the footprint stand in for the room. The flood's
            // order depends on its passes, hence the sort.
            flood_from(cells, footprint, false);
            sort_row_order_unique(cells);
        }
    }
    // This runs last, so it tests connection through the cells that survived the other rules. A
    // joined area leaves in row order; one with spread alone leaves in centre order.
    if (joined) {
        flood_from(cells, footprint, hug);
        sort_row_order(cells);
    }
    return cells;
}

void add_linked_cell(area_t& cells, const unit::unit_t& unit) {
    if (unit.hug == nullptr) {
        return;
    }
    const std::shared_ptr<unit::unit_t> held = unit.hug->held_unit();
    // The hug record alone is not enough: the held unit must still exist and its link back must be
    // live, otherwise the cells stay unchanged and unsorted.
    if (held == nullptr || held->hugged_by.expired()) {
        return;
    }
    sort_row_order(cells);
    const offset_t cell{held->footprint.x0, held->footprint.y0};
    // Binary search needs the row order set just above, and inserting at its result preserves it.
    // An `at` equal to end() means the cell belongs last.
    const auto at = std::lower_bound(cells.begin(), cells.end(), cell, row_order_less);
    if (at == cells.end() || !(*at == cell)) {
        cells.insert(at, cell);
    }
}

bool holds_without_being_held(const unit::unit_t& unit) {
    return unit.hug_state() == -1;
}

area_t skill_area(const range_request_t& request, unit::unit_t& unit, std::int32_t index,
                  std::int32_t facing, std::int32_t hug_cell_switch) {
    if (unit.battle_state == nullptr || unit.battle_state->globals == nullptr) {
        return {};
    }
    // The footprint's width in x serves as the unit's size for the lookup, so x0 4 and x1 6 ask
    // for size 2.
    rangeinf_t* row = find_range(unit.battle_state->globals->kept.range_table, request,
                                 unit.footprint.x1 - unit.footprint.x0);
    const offset_list_t offsets = sorted_area_offsets(row, index, facing);
    return apply_area_rules(offsets, row, *unit.battle_state, &unit, unit.footprint,
                            holds_without_being_held(unit), hug_cell_switch);
}

area_t basic_attack_area_facing(unit::unit_t& unit, std::int32_t facing) {
    const range_request_t request = unit.own_basic_attack_request();
    // Passing 1 as the switch lets a holding unit's attack include the held unit's cell.
    return skill_area(request, unit, line_index_of(unit, unit.basic_attack().record), facing, 1);
}

area_t basic_attack_area(unit::unit_t& unit) {
    // The range table is read directly below, so this function needs its own check instead of
    // relying on the one in skill_area.
    if (unit.battle_state == nullptr || unit.battle_state->globals == nullptr) {
        return {};
    }
    const range_request_t request = unit.own_basic_attack_request();
    rangeinf_t* row = find_range(unit.battle_state->globals->kept.range_table, request,
                                 unit.footprint.x1 - unit.footprint.x0);
    // The offsets cover all facings at once, so the floor rules run a single time over the
    // combined list. Joining separate facing areas could differ, since the cuts depend on which
    // other cells are present.
    const offset_list_t offsets =
        all_direction_offsets(row, line_index_of(unit, unit.basic_attack().record));
    return apply_area_rules(offsets, row, *unit.battle_state, &unit, unit.footprint,
                            holds_without_being_held(unit), 1);
}

}  // namespace tavrin::battle::logic
