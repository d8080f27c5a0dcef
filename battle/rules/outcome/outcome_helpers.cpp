// The pieces of the skill outcome: target collection, the extreme-cell and
// seeded picks, placement cells and placements, the passive-row filters and
// the wall filter.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "base/math/d3dx_math.h"
#include "battle/rules/outcome/outcome.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/passive_visitors.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "field/floor/cell.h"
#include "gamedata/items/unit_stats.h"
#include "gamedata/state/item_list.h"
#include "gamedata/tables/small_records.h"
#include "tlib/skill_record.h"

namespace tavrin::battle::logic {

namespace {

// Turns the cells a skill touches into outcome entries, each a rectangle, its cells and the units
// hit. Offsets become absolute cells in row order, collect_targets finds the units they reach, and
// the add_* functions append entries to the record held by the context. The nearest_target and
// first_obstacle flags of that record must be set beforehand, since they steer both the
// extreme-cell pick and the rectangle of a lone target. Rectangles are half-open throughout, and
// unset cells fall out through NaN distances or explicit tests. The remaining helpers narrow areas
// by passive rows, footprints and walls.
bool is_unset_cell(const offset_t& cell) {
    return cell.x == unset_coordinate || cell.y == unset_coordinate;
}

// The upper edges are exclusive: {2, 2, 4, 4} holds (3, 3) but not (4, 3).
bool rect_holds(const cell_rect_t& rect, const offset_t& cell) {
    return cell.x >= rect.x0 && cell.x < rect.x1 && cell.y >= rect.y0 && cell.y < rect.y1;
}

cell_rect_t one_cell_rect(const offset_t& cell) {
    return {cell.x, cell.y, cell.x + 1, cell.y + 1};
}

// The skill's view mode: bit 4 of byte 84 plus twice bit 5.
std::int32_t view_mode_of(const info::skillinf_t& skill) {
    return perception_kind_of(&skill);
}

}  // namespace

// The source ends with empty lists, so its entries cannot be used twice; its three scalar members
// keep their values.
skill_outcome_t::skill_outcome_t(skill_outcome_t&& other) noexcept
    : entries(std::move(other.entries)),
      cells(std::move(other.cells)),
      nearest_target(other.nearest_target),
      first_obstacle(other.first_obstacle),
      direction_free(other.direction_free) {
    other.entries.clear();
    other.cells.clear();
}

skill_outcome_t& skill_outcome_t::operator=(skill_outcome_t&& other) noexcept {
    // Without this test a self-move would reach the clear calls below and lose the record's own
    // entries and cells.
    if (this != &other) {
        entries = std::move(other.entries);
        cells = std::move(other.cells);
        other.entries.clear();
        other.cells.clear();
        nearest_target = other.nearest_target;
        first_obstacle = other.first_obstacle;
        direction_free = other.direction_free;
    }
    return *this;
}

// No root is taken, as callers only compare distances: cell (3, 4) against point (0, 0) gives 25.
// The cell's integer corner is measured, not its middle.
float squared_distance(const offset_t& cell, const horizontal_t<float>& point) {
    // Unset coordinates measure nothing: NaN never wins a comparison.
    if (is_unset_cell(cell)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    const float dx = static_cast<float>(cell.x) - point.x;
    const float dy = static_cast<float>(cell.y) - point.y;
    return dx * dx + dy * dy;
}

// Cells come out row by row, so {2, 3, 4, 5} gives (2, 3), (3, 3), (2, 4), (3, 4). An empty or
// inverted rectangle gives no cells.
area_t rect_cells(const cell_rect_t& rect) {
    area_t cells;
    if (rect.x1 > rect.x0 && rect.y1 > rect.y0) {
        // Widening before the subtraction keeps a rectangle with far-apart edges from overflowing
        // 32 bits.
        cells.reserve(static_cast<std::size_t>(static_cast<std::int64_t>(rect.x1) - rect.x0) *
                      static_cast<std::size_t>(static_cast<std::int64_t>(rect.y1) - rect.y0));
    }
    for (std::int32_t y = rect.y0; y < rect.y1; ++y) {
        for (std::int32_t x = rect.x0; x < rect.x1; ++x) {
            cells.push_back({x, y});
        }
    }
    return cells;
}

outcome_targets_t collect_targets(const outcome_context_t& context, const area_t& cells,
                                  bool everyone) {
    outcome_targets_t targets;
    state_t* battle = context.user.battle_state;
    if (battle == nullptr) {
        return targets;
    }
    const std::int32_t mode = view_mode_of(context.skill);
    // A non-zero mode widens to 3 when everyone is asked for or the view is overridden; mode 0
    // stays 0 in both cases.
    const std::int32_t kind = ((everyone || context.view_override) && mode != 0) ? 3 : mode;
    // Overriding mode 2 also drops the user from the result, which the widened kind alone would
    // not do.
    const bool skip_user = context.view_override && mode == 2;
    const std::int32_t used_kind = skip_user ? 3 : kind;
    targets.reserve(battle->units.size());
    for (const auto& [serial, unit] : battle->units) {
        if (unit == nullptr || (skip_user && unit.get() == &context.user)) {
            continue;
        }
        // The negated comparison rejects a NaN as well as anything under one point, so a unit at
        // 0.5 is no target. Perception and reach are both judged from the user, and reach takes
        // the whole footprint rather than one cell.
        if (!(unit->raw_hp() >= 1.0) || !is_perceivable(context.user, *unit, used_kind) ||
            !reaches_in_line(context.user, unit->footprint, context.in_line, cells)) {
            continue;
        }
        targets.push_back(unit);
    }
    return targets;
}

// A rectangle already chosen wins, then a lone area cell; only after that are distances compared.
// With either record flag set the farthest cell from the user's centre is taken, otherwise the
// nearest: for squared distances 4 and 9, that is 9 with a flag and 4 without.
cell_rect_t pick_extreme_cell(outcome_context_t& context) {
    if (context.chosen) {
        return context.rect;
    }
    if (context.area.size() == 1) {
        return one_cell_rect(context.area.front());
    }
    const horizontal_t<float> centre = context.user.center();
    const bool farthest = context.record.nearest_target || context.record.first_obstacle;
    float best = farthest ? -3.4028235e38f : 3.4028235e38f;
    area_t candidates;
    for (const offset_t& cell : context.area) {
        const float d = squared_distance(cell, centre);
        // A strictly better distance discards the ties gathered so far, while an equal one joins
        // them. NaN from an unset cell fails both tests, so an area of unset cells leaves no
        // candidates and the context's rectangle is returned.
        if (farthest ? d > best : d < best) {
            best = d;
            candidates.clear();
            candidates.push_back(cell);
        } else if (d == best) {
            candidates.push_back(cell);
        }
    }
    if (candidates.empty()) {
        return context.rect;
    }
    if (candidates.size() == 1) {
        return one_cell_rect(candidates.front());
    }
    // The tie stream advances only when two or more cells are equally good. An extra draw
    // elsewhere would shift the later picks made from the same stream.
    const std::uint32_t r = XorShift128Next(context.ties);
    return one_cell_rect(candidates[r % candidates.size()]);
}

// Reduces the list to one cell that depends only on the seed and the order of the list, so callers
// must pass the cells in a stable order to get a repeatable result. An empty list stays empty.
void seeded_pick(area_t& cells, std::uint64_t seed) {
    if (cells.empty()) {
        return;
    }
    Xorshift::xorshift_t<64> state(seed);
    state.discard(4);
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(cells.size(), 0xFFFFFFFFu));
    std::uint32_t index = 0;
    if (n >= 2) {
        constexpr std::uint32_t top = 0xFFFFFFFFu;
        std::uint32_t r = state.next();
        // Rejects draws from the incomplete last block so that the remainder is even. For n = 3,
        // top / n is 1431655765 and only r = 4294967295 is drawn again; for n = 4, top % n equals
        // 3, so every draw is accepted.
        while (!(r / n < top / n || top % n == n - 1)) {
            r = state.next();
        }
        index = r % n;
    }
    const offset_t kept = cells[index];
    cells.assign(1, kept);
}

namespace {

// Offsets count from the footprint's low corner: with the corner at (10, 10), offset (-1, 2) adds
// (9, 12). Sums are made in 64 bits and a cell outside the 32-bit range is dropped rather than
// wrapped.
void add_user_offsets(const outcome_context_t& context, area_t& cells) {
    if (context.user_offsets.empty()) {
        return;
    }
    cells.reserve(cells.size() + context.user_offsets.size());
    const std::int64_t ox = context.user.footprint.x0;
    const std::int64_t oy = context.user.footprint.y0;
    for (const offset_t& u : context.user_offsets) {
        const std::int64_t x = ox + u.x;
        const std::int64_t y = oy + u.y;
        if (x < std::numeric_limits<std::int32_t>::min() ||
            x > std::numeric_limits<std::int32_t>::max() ||
            y < std::numeric_limits<std::int32_t>::min() ||
            y > std::numeric_limits<std::int32_t>::max()) {
            continue;
        }
        cells.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
    }
}

}  // namespace

void placement_cells(const outcome_context_t& context, area_t& cells, const offset_t&) {
    add_user_offsets(context, cells);
    // add_linked_cell sorts in row order and inserts the held unit's cell.
    add_linked_cell(cells, context.user);
    sort_row_order_unique(cells);
}

// Unlike placement_cells, this adds no cell for a linked unit; the order and uniqueness of the
// result are the same.
void rect_placement_cells(const outcome_context_t& context, area_t& cells, const cell_rect_t&) {
    add_user_offsets(context, cells);
    sort_row_order_unique(cells);
}

// The cells are copied, so the caller keeps its list, while the targets are moved out of the
// caller's.
void add_entry(skill_outcome_t& record, const cell_rect_t& rect, const area_t& cells,
               outcome_targets_t&& targets) {
    outcome_entry_t entry;
    entry.rect = rect;
    entry.cells = cells;
    entry.targets = std::move(targets);
    record.entries.push_back(std::move(entry));
}

void add_rect_entry(skill_outcome_t& record, const cell_rect_t& rect, outcome_targets_t&& targets) {
    add_entry(record, rect, rect_cells(rect), std::move(targets));
}

void add_empty_entry(skill_outcome_t& record, const cell_rect_t& rect) {
    add_entry(record, rect, rect_cells(rect), {});
}

// No targets gives one empty entry or nothing, depending on allow_empty. One target gives one
// entry. With several, each held unit and its holder are first paired into a shared entry, then
// the units left over get an entry each, so pairs come before singles in the record.
void add_target_entries(outcome_context_t& context, outcome_targets_t&& targets) {
    skill_outcome_t& record = context.record;
    if (targets.empty()) {
        if (context.allow_empty) {
            add_empty_entry(record, pick_extreme_cell(context));
        }
        return;
    }
    if (targets.size() == 1) {
        const outcome_target_t& t = targets.front();
        const bool aimed_mode = record.nearest_target || record.first_obstacle;
        // In an aimed mode the entry keeps the context's rectangle as long as the target's
        // footprint touches it; otherwise it moves to the footprint. The rectangle is copied out
        // before the targets are moved away.
        const cell_rect_t rect =
            aimed_mode && rects_overlap(t->footprint, context.rect) ? context.rect : t->footprint;
        add_rect_entry(record, rect, std::move(targets));
        return;
    }
    record.entries.reserve(record.entries.size() + targets.size());
    std::size_t start = 0;
    while (start < targets.size()) {
        bool merged = false;
        for (std::size_t i = start; i < targets.size() && !merged; ++i) {
            // The held side is a unit whose hugged_by link is still live; units without one are
            // passed over here and can only be matched as holders.
            const outcome_target_t& held = targets[i];
            if (held == nullptr || held->hugged_by.expired()) {
                continue;
            }
            const offset_t origin{held->footprint.x0, held->footprint.y0};
            for (std::size_t j = 0; j < targets.size(); ++j) {
                const outcome_target_t& holder = targets[j];
                // A holder must not be held itself, must have a hug, and its footprint must cover
                // the held unit's low corner. A held unit whose holder is not among the targets
                // stays unpaired and gets its own entry later.
                if (j == i || holder == nullptr || !holder->hugged_by.expired() ||
                    holder->hug == nullptr || !rect_holds(holder->footprint, origin)) {
                    continue;
                }
                // Copies are needed because held and holder refer into the vector, and the
                // erasures below would leave those references stale.
                outcome_target_t h = held;
                outcome_target_t g = holder;
                const cell_rect_t at = g->footprint;
                // The higher index goes first so that the lower one still names the right element:
                // for i = 1 and j = 3, erasing 1 first would shift the holder to 2.
                targets.erase(targets.begin() + static_cast<std::ptrdiff_t>(std::max(i, j)));
                targets.erase(targets.begin() + static_cast<std::ptrdiff_t>(std::min(i, j)));
                add_rect_entry(record, at, outcome_targets_t{std::move(h), std::move(g)});
                merged = true;
                break;
            }
        }
        if (!merged) {
            break;
        }
        // The scan restarts from the start of what is left.
        start = 0;
    }
    for (outcome_target_t& t : targets) {
        // The footprint is read before the pointer is moved from.
        const cell_rect_t at = t->footprint;
        add_rect_entry(record, at, outcome_targets_t{std::move(t)});
    }
}

// Shifts the spread to the aimed cell, adds the placement cells and records the units reached.
// Nothing is written when no unit is reached, even with allow_empty set.
void add_cell_entry(outcome_context_t& context, const offset_t& aimed) {
    area_t cells;
    cells.reserve(context.spread.size() + context.user_offsets.size() + 1);
    for (const offset_t& z : context.spread) {
        cells.push_back({aimed.x + z.x, aimed.y + z.y});
    }
    placement_cells(context, cells, aimed);
    outcome_targets_t targets = collect_targets(context, cells, false);
    if (targets.empty()) {
        return;
    }
    // Unless empties are allowed or the request is per_target, a target must stand on the aimed
    // cell itself. Aiming at (5, 5) with a one-cell unit only at (6, 5) then gives no entry,
    // though the spread reaches it.
    if (!context.allow_empty && context.request_id != outcome_id::per_target) {
        const bool covered =
            std::any_of(targets.begin(), targets.end(),
                        [&](const outcome_target_t& t) { return rect_holds(t->footprint, aimed); });
        if (!covered) {
            return;
        }
    }
    add_entry(context.record, one_cell_rect(aimed), cells, std::move(targets));
}

void keep_object_cells(state_t& battle, const info::passiveinf_t& row, std::int32_t key,
                       area_t& area) {
    // A row applies only when parameter 0 equals the key and parameter 2 is 1. Otherwise the area
    // is left whole, which differs from a matching row that finds no object and empties it.
    if (row.parameter(0) != key || row.parameter(2) != 1 || battle.lowers == nullptr) {
        return;
    }
    lower_list_t& list = *battle.lowers;
    // The list is refreshed before the rectangle queries below, which depend on its current
    // contents.
    list.refresh();
    const std::int32_t wanted = row.parameter(1);
    std::erase_if(area, [&](const offset_t& cell) {
        if (is_unset_cell(cell)) {
            return true;
        }
        const cell_rect_t one = one_cell_rect(cell);
        return !list.any_in_rect_if(one, [&](const unit::lower_t& object) {
            return object.record != nullptr && object.record->id() == wanted;
        });
    });
}

void add_object_points(state_t& battle, const info::passiveinf_t& row, std::int32_t key,
                       std::vector<D3DXVECTOR3>& points) {
    if (row.parameter(0) != key || row.parameter(2) != 1 || battle.lowers == nullptr) {
        return;
    }
    const std::int32_t wanted = row.parameter(1);
    for (const lower_list_t::entry_t& entry : battle.lowers->entries()) {
        const auto& object = entry.object;
        if (object == nullptr || object->record == nullptr || object->record->id() != wanted) {
            continue;
        }
        // Half a cell moves the point to the cell's middle, and the floor's y becomes the vector's
        // z: an object at (3, 7) gives (3.5, 0, 7.5).
        points.emplace_back(static_cast<float>(object->x) + 0.5f, 0.0f,
                            static_cast<float>(object->y) + 0.5f);
    }
}

void add_footprint_cells(const area_t& area, area_t& out, const unit::unit_t& target) {
    const cell_rect_t& f = target.footprint;
    for (std::int32_t y = f.y0; y < f.y1; ++y) {
        for (std::int32_t x = f.x0; x < f.x1; ++x) {
            const offset_t cell{x, y};
            // The area must already be sorted by row_order_less, or the binary search can miss
            // cells that are present.
            if (std::binary_search(area.begin(), area.end(), cell, row_order_less)) {
                out.push_back(cell);
            }
        }
    }
}

// True means the cell is blocked: it is a wall, or a wall stands strictly between it and the
// origin on a straight or exactly diagonal line.
bool wall_filter(const stratum::implement_t* floor, const offset_t& origin, const offset_t& cell) {
    if (floor_cell(floor, cell.x, cell.y).kind() == stratum::cell_kind::wall) {
        return true;
    }
    const std::int64_t dx = static_cast<std::int64_t>(cell.x) - origin.x;
    const std::int64_t dy = static_cast<std::int64_t>(cell.y) - origin.y;
    // Cells off those eight directions have no stepped path, so (3, 1) from (0, 0) is judged by
    // its own kind alone.
    if ((dx == 0 && dy == 0) || (dx != 0 && dy != 0 && std::llabs(dx) != std::llabs(dy))) {
        return false;
    }
    const std::int64_t sx = (dx > 0) - (dx < 0);
    const std::int64_t sy = (dy > 0) - (dy < 0);
    const std::int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    // From (0, 0) to (3, -3) the steps are (1, -1), and the loop tests (1, -1) and (2, -2). The
    // origin is left out, and the end cell was tested above.
    for (std::int64_t k = 1; k < n; ++k) {
        if (floor_cell(floor, origin.x + k * sx, origin.y + k * sy).kind() ==
            stratum::cell_kind::wall) {
            return true;
        }
    }
    return false;
}

offset_list_t kind59_user_offsets(const outcome_context_t& context, std::int32_t facing) {
    unit::unit_t& user = context.user;
    state_t* battle = user.battle_state;
    if (battle == nullptr || battle->globals == nullptr) {
        return {};
    }
    // Without a game or an origin record the pattern stays all zero and is still matched against
    // the rows.
    data::equipment_pattern_t pattern{0, 0, 0};
    if (battle->game() != nullptr && user.origin_record != nullptr) {
        pattern = data::equipment_pattern(battle->game()->bag(), user.origin_record->id());
    }
    offset_list_t found;
    user.any_passive(59, make_forwarder([&](const info::passiveinf_t& row) {
                         const data::equipment_pattern_t wanted{row.parameter(0), row.parameter(1),
                                                                row.parameter(2)};
                         if (!data::pattern3_matches(pattern, wanted)) {
                             return false;
                         }
                         offset_list_t shape =
                             range_offsets_for_id(*battle->globals, row.parameter(3), 0, facing);
                         // An empty shape is refused like a pattern mismatch, so found is only
                         // written with a list that has offsets.
                         if (shape.empty()) {
                             return false;
                         }
                         found = std::move(shape);
                         return true;
                     }));
    return found;
}

}  // namespace tavrin::battle::logic
