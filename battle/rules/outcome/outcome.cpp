// The skill outcome computation: the aim area, its narrowing by the aim
// row's mode, the spread and the placements.

#include "battle/rules/outcome/outcome.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/math/d3dx_math.h"
#include "base/math/math_helpers.h"
#include "battle/rules/range/range_table.h"
#include "battle/rules/shared/dir8.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/passive_visitors.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/shared/treatment.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/skill_reach.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "field/floor/implement.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

using unit_list_t = std::vector<std::shared_ptr<unit::unit_t>>;

// Ends are exclusive: cell (3, 5) gives {3, 5, 4, 6}, which outcome_rect_holds accepts for that
// one cell and no other. Aim rectangles and unit footprints share this form, so either can be
// stored in context.rect.
cell_rect_t outcome_cell_rect(const offset_t& cell) {
    return {cell.x, cell.y, cell.x + 1, cell.y + 1};
}

bool outcome_rect_holds(const cell_rect_t& rect, const offset_t& cell) {
    return cell.x >= rect.x0 && cell.x < rect.x1 && cell.y >= rect.y0 && cell.y < rect.y1;
}

// The low-x, low-y corner of the footprint. A unit wider than one cell adds just this cell to the
// party aims, and the party origins of the around_party spread use the same corner.
offset_t origin_of(const unit::unit_t& unit) {
    return {unit.footprint.x0, unit.footprint.y0};
}

// Every party member (the listener walk), in party order.
unit_list_t listener_units(state_t& battle) {
    unit_list_t out;
    for (auto u = battle.first_chain_unit(false); u != nullptr;
         u = battle.next_chain_unit(*u, false)) {
        out.push_back(u);
    }
    return out;
}

// Every open cell, row by row.
area_t open_cells(const state_t& battle) {
    area_t cells;
    const stratum::implement_t* floor = floor_grid(battle);
    // Without a floor the result is an empty area, which later stages treat like an aim that
    // covers nothing.
    if (floor == nullptr) {
        return cells;
    }
    for (std::int32_t y = 0; y < floor->height(); ++y) {
        for (std::int32_t x = 0; x < floor->width(); ++x) {
            if (is_open_cell(floor, x, y)) {
                cells.push_back({x, y});
            }
        }
    }
    return cells;
}

// The cell of an index on a floor of width x height; both coordinates unset
// for an index that is negative or not below the cell count.
offset_t cell_of_index(std::int64_t index, std::int32_t width, std::int32_t height) {
    // The product is taken in 64 bits so that a large width and height cannot overflow. On a floor
    // 50 wide, index 103 gives x = 103 % 50 = 3 and y = 103 / 50 = 2.
    const std::int64_t count = static_cast<std::int64_t>(width) * height;
    // The width test keeps the division below from dividing by zero, and it also stops two
    // negative sizes from multiplying to a positive count.
    if (width <= 0 || index < 0 || index >= count) {
        return {unset_coordinate, unset_coordinate};
    }
    return {static_cast<std::int32_t>(index % width), static_cast<std::int32_t>(index / width)};
}

// Calls `visit` with every row of `kind` of the user's passive sources
// (each as often as it is held), or, with `by_skill`, every row stored under
// the skill's id with key 0.
template <class Visit>
void visit_rows(const unit::unit_t& user, const info::skillinf_t& skill, bool by_skill,
                std::int32_t kind, Visit&& visit) {
    // The key passed along is what the row handlers compare with the row's first parameter: 0 for
    // rows stored under the skill's own id, the skill's id for rows that the user holds as
    // passives.
    if (by_skill) {
        for (const info::passiveinf_t& row : info::equal_range_passiveinf(skill.id())) {
            visit(row, 0);
        }
        return;
    }
    user.any_passive(
        kind, make_row_handler([&](const info::passiveinf_t& row) { visit(row, skill.id()); }));
}

// The farthest area cell from the centre: strictly larger wins, so the
// first of equal cells in area order; unset cells never win.
bool farthest_cell(const area_t& area, const horizontal_t<float>& centre, offset_t& out) {
    // Starting below every finite distance lets a cell at distance 0 win. A NaN distance fails the
    // comparison, so an area of unset cells returns false and leaves `out` as it was.
    float best = -std::numeric_limits<float>::infinity();
    bool found = false;
    for (const offset_t& cell : area) {
        const float d = squared_distance(cell, centre);
        if (d > best) {
            best = d;
            out = cell;
            found = true;
        }
    }
    return found;
}

// Whether the unit's record makes it a one-cell unit.
bool record_size_is_one(const unit::unit_t& user) {
    return user.record != nullptr && user.record->footprint() == 1;
}

// Stage 3a after the nearest target: the one footprint cell aimed at.
bool shrink_to_one_cell(const unit::unit_t& user, std::int32_t facing, const cell_rect_t& footprint,
                        offset_t& out) {
    // A one-cell user looks along its facing first, from its own cell (k = 0) up to 19 steps away.
    // From (5, 5) with facing 2, step (1, 0), a footprint {8, 4, 10, 6} is first met at k = 3,
    // cell (8, 5). A larger user, a facing outside 0 to 7 or a line that misses goes on to the
    // nearest-cell search.
    if (record_size_is_one(user) && facing >= 0 && facing < 8) {
        static constexpr std::int32_t dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
        static constexpr std::int32_t dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
        const offset_t origin = origin_of(user);
        for (std::int64_t k = 0; k < 20; ++k) {
            const std::int64_t x = origin.x + k * dx[facing];
            const std::int64_t y = origin.y + k * dy[facing];
            if (x >= footprint.x0 && x < footprint.x1 && y >= footprint.y0 && y < footprint.y1) {
                out = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
                return true;
            }
        }
    }
    // The strict comparison keeps the first of equally near cells, with y outer and x inner. A
    // footprint without cells returns false, and the caller then keeps the whole footprint as its
    // rectangle.
    const horizontal_t<float> centre = user.center();
    float best = std::numeric_limits<float>::infinity();
    bool found = false;
    for (std::int32_t y = footprint.y0; y < footprint.y1; ++y) {
        for (std::int32_t x = footprint.x0; x < footprint.x1; ++x) {
            const float d = squared_distance({x, y}, centre);
            if (d < best) {
                best = d;
                out = {x, y};
                found = true;
            }
        }
    }
    return found;
}

// Moves the cells that pass to the front: a scan from the front stops at
// the first cell that fails, one from the back at the last that passes,
// the two swap, until the scans meet. How many pass. The order of the
// passing cells is the swaps' order, which replays rely on.
template <class Test>
std::size_t two_ended_partition(area_t& cells, Test&& passes) {
    // Invariant: cells before `first` pass and cells from `last` on fail. With A failing, B
    // passing, C failing and D passing, A and D swap, B is kept, and the scans meet at C: the
    // order is D, B, C, A and the result is 2. A stable partition would give B, D instead and so
    // change the order of the placements.
    std::size_t first = 0;
    std::size_t last = cells.size();
    while (true) {
        while (first != last && passes(cells[first])) {
            ++first;
        }
        if (first == last) {
            break;
        }
        // `last` is one past the untested cells, so it is lowered before each test. If it reaches
        // `first`, that cell has already failed the front scan and the count is final.
        do {
            --last;
            if (first == last) {
                return first;
            }
        } while (!passes(cells[last]));
        std::swap(cells[first], cells[last]);
        ++first;
    }
    return first;
}

// These aims skip the facing filter of the per-cell placements in select_placements. The marked
// cells and the object centre are not among them, so they are filtered by the user's direction
// like a table row.
bool whole_area_request(std::int32_t id) {
    return id == outcome_id::all_open || id == outcome_id::all_but_user ||
           id == outcome_id::party_cells || id == outcome_id::around_party ||
           id == outcome_id::player_and_party || id == outcome_id::live_party;
}

// The aim area of the reserved ids and of the table's rows (stage 3).
// `scope` holds the treatment-3 scope of the nearest-target mode.
void build_aim_area(outcome_context_t& context, const range_request_t& request, std::int32_t facing,
                    const skill_seed_t& seed, treatment_ptr& scope) {
    // Each reserved id fills the area and returns, and any other id is looked up in the range
    // table. context.rect still holds the user's footprint on entry, and a branch that does not
    // set it leaves that as the rectangle for later stages.
    unit::unit_t& user = context.user;
    state_t& battle = *user.battle_state;
    skill_outcome_t& record = context.record;
    area_t& area = context.area;
    const std::int32_t id = request.range_id;

    if (id == outcome_id::all_open || id == outcome_id::all_but_user) {
        area = open_cells(battle);
        sort_row_order(area);
        if (id == outcome_id::all_but_user) {
            std::erase_if(area,
                          [&](const offset_t& c) { return outcome_rect_holds(user.footprint, c); });
        }
        record.direction_free = true;
        return;
    }
    if (id == outcome_id::marked_cells) {
        const stratum::implement_t* floor = floor_grid(battle);
        if (battle.game() != nullptr && floor != nullptr) {
            // An index outside the floor is not dropped: it enters the area as an unset cell, so
            // code that reads the area has to cope with unset coordinates.
            for (const std::int32_t index : battle.game()->dungeon().marked_cells) {
                area.push_back(cell_of_index(index, floor->width(), floor->height()));
            }
        }
        sort_row_order(area);
        record.direction_free = true;
        return;
    }
    if (id == outcome_id::party_cells || id == outcome_id::player_and_party) {
        if (id == outcome_id::player_and_party) {
            if (const auto player = battle.get_player()) {
                area.push_back(origin_of(*player));
            }
        }
        for (const auto& member : listener_units(battle)) {
            area.push_back(origin_of(*member));
        }
        // Removing duplicates matters here: two units with the same origin, or a player whom the
        // party walk also returns, must count as one cell.
        sort_row_order_unique(area);
        record.direction_free = true;
        return;
    }
    if (id == outcome_id::live_party) {
        for (const auto& member : battle.chain_units(true)) {
            area.push_back(origin_of(*member));
        }
        sort_row_order_unique(area);
        record.direction_free = true;
        return;
    }
    if (id == outcome_id::object_centre) {
        std::vector<D3DXVECTOR3> points;
        const bool by_skill = (context.skill.flags_a() & 0x08u) != 0;
        visit_rows(user, context.skill, by_skill, 164,
                   [&](const info::passiveinf_t& row, std::int32_t key) {
                       add_object_points(battle, row, key, points);
                   });
        D3DXVECTOR3 centre;
        float radius = 0.0f;
        // The points lie at cell centres with the floor's y stored in z, so truncation leads back
        // to a cell: a sphere centre of (4.5, 0, 7.5) gives cell (4, 7). Without points, or if the
        // sphere fails, the area stays empty.
        if (!points.empty() && bounding_sphere(points.data(), points.size(), centre, radius)) {
            const float cx = std::trunc(centre.x);
            const float cz = std::trunc(centre.z);
            // A centre outside the int range gives no cell, not a wrapped one.
            constexpr float limit = 2147483648.0f;
            // The upper bound is exclusive because 2147483648 is one more than the largest 32-bit
            // int. A NaN fails the comparisons too, so it never reaches the casts.
            if (cx >= -limit && cx < limit && cz >= -limit && cz < limit) {
                const offset_t cell{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cz)};
                area.push_back(cell);
                context.rect = outcome_cell_rect(cell);
                record.direction_free = true;
            }
        }
        return;
    }

    // A row of the range table.
    if (battle.globals == nullptr) {
        return;
    }
    rangeinf_t* row = find_range(battle.globals->kept.range_table, request,
                                 user.footprint.x1 - user.footprint.x0);
    if (row == nullptr) {
        return;
    }
    record.direction_free = row->offsets != nullptr && row->offsets->directional == nullptr;
    // A request with its flag set uses offset list 0 whatever the user's line index is. The side
    // test at the end of this function asks for the line index again and does not look at the
    // flag.
    const std::int32_t index = request.flag != 0 ? 0 : line_index_of(user, &context.skill);
    const offset_list_t offsets = sorted_area_offsets(row, index, facing);
    area = apply_area_rules(offsets, row, battle, &user, user.footprint,
                            holds_without_being_held(user), 1);
    const std::uint32_t option = row->option;
    const horizontal_t<float> centre = user.center();

    if ((option & outcome_option::nearest_target) != 0) {
        record.nearest_target = true;
        if (area.empty()) {
            return;
        }
        // `chosen` makes pick_extreme_cell return context.rect as it stands. Setting it from
        // allow_empty means that an aim without a target can still show the rectangle picked
        // below.
        context.chosen = context.allow_empty;
        const bool everyone = (option & outcome_option::everyone) != 0;
        outcome_targets_t targets = collect_targets(context, area, everyone);
        // The first collection only finds out whether there is anyone to aim at. If so, the
        // treatment scope is entered and the targets are collected again under it, as the scope
        // can change who qualifies. The scope is handed to the caller so that the later target
        // collections run under it as well.
        if (!targets.empty()) {
            scope = enter_treatment_3(*battle.globals);
            targets = collect_targets(context, area, everyone);
        }
        if (targets.empty()) {
            // Nobody to aim at: the rectangle goes to the farthest cell of the area, while the
            // area itself keeps all its cells.
            offset_t far{};
            if (farthest_cell(area, centre, far)) {
                context.rect = outcome_cell_rect(far);
            }
            return;
        }
        // The nearest footprint centre; the first of equal ones stays.
        outcome_target_t nearest;
        float best = std::numeric_limits<float>::infinity();
        for (const outcome_target_t& t : targets) {
            const horizontal_t<float> c = t->center();
            const float dx = c.x - centre.x;
            const float dy = c.y - centre.y;
            const float d = dx * dx + dy * dy;
            if (nearest == nullptr || d < best) {
                best = d;
                nearest = t;
            }
        }
        context.rect = nearest->footprint;
        // With the `everyone` option the collection may use a wider kind of perception than the
        // skill's own. A target found that way but not perceived and reached by the skill's own
        // kind keeps its whole footprint as the rectangle, and the step down to one cell is
        // skipped.
        if (everyone && !context.view_override &&
            !perceives_and_reaches(user, *nearest, perception_kind_of(&context.skill), area,
                                   context.in_line)) {
            context.chosen = true;
            return;
        }
        offset_t cell{};
        if (shrink_to_one_cell(user, facing, nearest->footprint, cell)) {
            context.rect = outcome_cell_rect(cell);
            // For the extreme spread the cell found here is final. Without this flag
            // pick_extreme_cell would choose again from the whole area, which is not narrowed in
            // this mode.
            if (seed.id == outcome_id::extreme) {
                context.chosen = true;
            }
        }
        return;
    }
    if ((option & outcome_option::first_obstacle) != 0 && !area.empty()) {
        record.first_obstacle = true;
        // Equal distances keep area order, so a replay cuts the same cells.
        std::stable_sort(area.begin(), area.end(), [&](const offset_t& a, const offset_t& b) {
            return squared_distance(a, centre) < squared_distance(b, centre);
        });
        const stratum::implement_t* floor = floor_grid(battle);
        const auto closed = std::find_if(area.begin(), area.end(), [&](const offset_t& c) {
            return !is_open_cell(floor, c.x, c.y);
        });
        // The area is ordered by distance, so everything from the first closed cell outward goes,
        // even in other directions. With squared distances 1, 4, 9 and 16 and the cell at 9
        // closed, the cell at 4 is the last one left and becomes the whole area. If the nearest
        // cell is closed, the area ends empty and the rectangle stays the user's footprint.
        area.erase(closed, area.end());
        if (!area.empty()) {
            const offset_t last = area.back();
            context.rect = outcome_cell_rect(last);
            area.assign(1, last);
            context.chosen = true;
        }
        return;
    }
    if ((option & outcome_option::farthest_cell) != 0 && !area.empty()) {
        offset_t far{};
        if (farthest_cell(area, centre, far)) {
            context.rect = outcome_cell_rect(far);
        }
        // Only the rectangle is narrowed; the area keeps all its cells. `chosen` makes the
        // placements use the rectangle in place of the area.
        context.chosen = true;
        return;
    }
    const bool side = (user.side.foe & 0x01u) != 0 || (user.side.ally & 0x02u) != 0;
    // Only table rows that none of the modes above has returned for come this far. The filter
    // drops walls and the cells hidden behind a wall on the eight lines from the user's origin.
    if (side && line_index_of(user, &context.skill) == 1 && !battle.has_live_stacked_unit()) {
        const stratum::implement_t* floor = floor_grid(battle);
        const offset_t origin = origin_of(user);
        std::erase_if(area, [&](const offset_t& c) { return wall_filter(floor, origin, c); });
    }
}

// Stage 5 for the spreads that place per aimed cell.
void select_placements(outcome_context_t& context, const range_request_t& request,
                       std::int32_t facing, bool per_cell, const skill_seed_t& seed,
                       bool shape_flag) {
    unit::unit_t& user = context.user;
    state_t& battle = *user.battle_state;
    skill_outcome_t& record = context.record;
    // Spread id 0 and per_target mean the same, so both look up the same shape. Without the
    // globals the spread stays empty.
    const std::int32_t spread_id = seed.id == 0 ? outcome_id::per_target : seed.id;
    if (battle.globals != nullptr) {
        context.spread =
            range_offsets_for_id(*battle.globals, spread_id, shape_flag ? 1 : 0, facing);
    }
    const bool pc = (user.side.ally & 0x01u) != 0;
    const bool wants_u =
        (context.skill.flags_e() & 0x80u) != 0 || (context.skill.flags_b() & 0x40u) != 0;
    if (pc && wants_u && seed.id != outcome_id::extreme && user.has_passive(59)) {
        context.user_offsets = kind59_user_offsets(context, facing);
    }
    const area_t& Z = context.spread;
    const area_t& U = context.user_offsets;

    // The two modes that aim at a single spot are left out, as their area or rectangle is already
    // settled and must not be split by facing.
    if (per_cell && !record.nearest_target && !record.first_obstacle) {
        area_t& area = context.area;
        std::size_t count = area.size();
        // Cells in the user's own direction move to the front and become the candidates. If no
        // cell lies that way, `count` stays at the full size and the whole area is used.
        if (!whole_area_request(request.range_id)) {
            const horizontal_t<float> centre = user.center();
            const std::int32_t own = user.dir;
            const std::size_t passing = two_ended_partition(area, [&](const offset_t& c) {
                // An unset coordinate is an ordinary large negative number to this arithmetic and
                // would yield a direction, so such cells are turned away first.
                if (c.x == unset_coordinate || c.y == unset_coordinate) {
                    return false;
                }
                const horizontal_t<float> v{static_cast<float>(c.x) - centre.x,
                                            static_cast<float>(c.y) - centre.y};
                return dir8_of(v) == own;
            });
            if (passing != 0) {
                count = passing;
            }
        }
        const area_t candidates(area.begin(), area.begin() + static_cast<std::ptrdiff_t>(count));
        const bool plain_spread =
            seed.id == 0 || seed.id == outcome_id::per_target || seed.id == outcome_id::extreme;
        if (plain_spread && U.empty()) {
            // Targets come from the whole area, not just from the candidates. Each candidate then
            // takes the first target whose footprint holds it, so a 2 by 2 target with all four
            // cells among the candidates gets four placements with the same rectangle.
            const outcome_targets_t targets = collect_targets(context, area, false);
            record.entries.reserve(record.entries.size() + candidates.size());
            for (const offset_t& c : candidates) {
                for (const outcome_target_t& t : targets) {
                    if (outcome_rect_holds(t->footprint, c)) {
                        add_rect_entry(record, t->footprint, outcome_targets_t{t});
                        break;
                    }
                }
            }
            return;
        }
        // With neither a spread shape nor user offsets there is nothing to cover. No placement is
        // made here, and the last stage of run_outcome adds an empty one if the caller allows it.
        if (Z.empty() && U.empty()) {
            return;
        }
        record.entries.reserve(record.entries.size() + candidates.size());
        for (const offset_t& c : candidates) {
            area_t cells;
            cells.reserve(Z.size() + U.size() + 1);
            for (const offset_t& z : Z) {
                // The offsets are relative to the aimed cell: c = (4, 6) with z = (-1, 0) covers
                // (3, 6).
                cells.push_back({c.x + z.x, c.y + z.y});
            }
            // This has to come before the target collection, because it adds the cells around the
            // user and the partner's cell and leaves the list sorted without duplicates. The extra
            // 1 in the reserve above is for the partner.
            placement_cells(context, cells, c);
            outcome_targets_t targets = collect_targets(context, cells, false);
            add_entry(record, outcome_cell_rect(c), cells, std::move(targets));
        }
        return;
    }

    if (seed.id == outcome_id::extreme) {
        outcome_targets_t targets = collect_targets(context, context.area, false);
        // The pick may draw from the ties state and so change it for the next computation. The
        // targets were collected over the whole area, so those whose footprint misses the picked
        // rectangle are removed afterwards.
        context.rect = pick_extreme_cell(context);
        std::erase_if(targets, [&](const outcome_target_t& t) {
            return !rects_overlap(t->footprint, context.rect);
        });
        add_target_entries(context, std::move(targets));
        return;
    }
    if ((seed.id != 0 && seed.id != outcome_id::per_target) || !U.empty()) {
        if (Z.empty() && U.empty()) {
            if (context.allow_empty) {
                add_empty_entry(record, pick_extreme_cell(context));
            }
            return;
        }
        const std::size_t before = record.entries.size();
        // When an earlier mode has settled the rectangle, only its cells are aimed at; otherwise
        // each area cell gets its turn.
        const area_t aimed = context.chosen ? rect_cells(context.rect) : context.area;
        record.entries.reserve(record.entries.size() + aimed.size());
        for (const offset_t& c : aimed) {
            add_cell_entry(context, c);
        }
        // add_cell_entry may add nothing for a cell. If that holds for all of them, one placement
        // without targets still shows what the skill would cover: a 2 by 2 rectangle with 5 spread
        // offsets gives 20 cells before duplicates are removed.
        if (record.entries.size() == before && context.allow_empty) {
            const cell_rect_t r = pick_extreme_cell(context);
            area_t cells;
            for (const offset_t& c : rect_cells(r)) {
                for (const offset_t& z : Z) {
                    cells.push_back({c.x + z.x, c.y + z.y});
                }
            }
            rect_placement_cells(context, cells, r);
            add_entry(record, r, cells, {});
        }
        return;
    }
    add_target_entries(context, collect_targets(context, context.area, false));
}

skill_outcome_t run_outcome(const info::skillinf_t& skill, const range_request_t& given,
                            bool in_line, unit::unit_t& user, std::int32_t facing, bool allow_empty,
                            bool view_override, bool preview, skill_seed_t seed,
                            RandomState128& ties) {
    outcome_context_t context(user, skill, ties);
    context.view_override = view_override;
    context.in_line = in_line;
    context.allow_empty = allow_empty;
    // The default rectangle for all aims. It survives wherever no mode or pick replaces it,
    // including the early return below.
    context.rect = user.footprint;
    if (user.battle_state == nullptr) {
        if (allow_empty) {
            add_empty_entry(context.record, context.rect);
        }
        // The record is a member of a local object, so a plain return would copy its vectors; the
        // explicit move hands them over.
        return std::move(context.record);
    }
    state_t& battle = *user.battle_state;
    skill_outcome_t& record = context.record;

    // 1.
    const bool per_cell = view_override && allow_empty && user.has_passive(26);

    // 2.
    range_request_t request;
    // Three sources in order: a request with a range id is taken unchanged, the basic-attack id
    // uses the user's own request, and otherwise the skill's range id is used. Only the last can
    // be replaced by passive 106, and it takes the new id and flag only if a row is accepted.
    if (given.range_id != 0) {
        request = given;
    } else if (skill.range_id() == outcome_id::basic_attack) {
        request = user.own_basic_attack_request();
    } else {
        request.range_id = skill.range_id();
        request.extensions = user.skill_passives(&skill);
        request.flag = 0;
        std::int32_t range_id = 0;
        bool range_flag = false;
        if (user.has_passive(106) &&
            user.any_passive(106, logic::make_outcome_override(skill.id(), range_id, range_flag))) {
            request.range_id = range_id;
            request.flag = range_flag ? 1 : 0;
        }
    }
    context.request_id = request.range_id;

    // 3. The scope of the nearest-target mode lives until the call returns.
    treatment_ptr scope;
    // Runs before passive 104 can replace the spread id below, so its test for the extreme spread
    // sees the id that the caller passed.
    build_aim_area(context, request, facing, seed, scope);

    // 4.
    bool shape_flag = false;
    if (std::int32_t seed_id = 0;
        user.has_passive(104) && user.any_passive(104, logic::make_outcome_override_cleared(
                                                           skill.id(), seed_id, shape_flag))) {
        // Only the id is replaced. The seed value stays, so a spread that becomes a seeded one
        // draws from the caller's seed; `seed` is a by-value copy and the caller's own is
        // untouched.
        seed.id = seed_id;
    }

    // 5.
    area_t& area = context.area;
    if (seed.id == outcome_id::all_open || seed.id == outcome_id::object_centre) {
        if (preview && in_line) {
            const area_t reach = basic_attack_area_facing(user, facing);
            std::erase_if(area, [&](const offset_t& c) {
                return !reaches_in_line(user, outcome_cell_rect(c), in_line, reach);
            });
        }
        if (seed.id == outcome_id::object_centre) {
            const bool by_skill = (skill.flags_a() & 0x04u) != 0;
            // Each matching row filters what the rows before it left, so with several rows a cell
            // must satisfy them all. Without any matching row the area stays as it is.
            visit_rows(user, skill, by_skill, 163,
                       [&](const info::passiveinf_t& row, std::int32_t key) {
                           keep_object_cells(battle, row, key, area);
                       });
        }
        add_entry(record, context.rect, area, collect_targets(context, area, false));
    } else if (seed.id == outcome_id::around_party) {
        area_t origins;
        for (const auto& member : listener_units(battle)) {
            origins.push_back(origin_of(*member));
        }
        // binary_search below needs this order, and it must be the one that row_order_less
        // defines.
        sort_row_order_unique(origins);
        area_t grown;
        for (const offset_t& c : area) {
            if (!std::binary_search(origins.begin(), origins.end(), c, row_order_less)) {
                continue;
            }
            // Each party cell inside the aim area grows to its 3 by 3 block, and the new cells
            // need not lie in the aim area. Two members side by side add 18 cells, of which 12
            // remain after duplicates are removed.
            for (std::int32_t dy = -1; dy <= 1; ++dy) {
                for (std::int32_t dx = -1; dx <= 1; ++dx) {
                    grown.push_back({c.x + dx, c.y + dy});
                }
            }
        }
        sort_row_order_unique(grown);
        area = std::move(grown);
        outcome_targets_t targets = collect_targets(context, area, true);
        // This mask bit leaves out the units whose ally bit 0 is set, although the collection
        // above took everyone.
        if ((skill.target_mask() & 0x02u) != 0) {
            std::erase_if(targets,
                          [](const outcome_target_t& t) { return (t->side.ally & 0x01u) != 0; });
        }
        add_entry(record, context.rect, area, std::move(targets));
    } else if (seed.id == outcome_id::seeded_any || seed.id == outcome_id::seeded_target) {
        // The draw picks by index, so the area needs a fixed order without duplicates for the same
        // seed to give the same cell.
        sort_row_order_unique(area);
        if (seed.id == outcome_id::seeded_target && area.size() >= 2) {
            const outcome_targets_t targets = collect_targets(context, area, false);
            area_t unflagged;
            area_t all;
            // The area must stay sorted and unchanged during this loop, as add_footprint_cells
            // looks cells up in it; it is replaced only afterwards. Cells of unflagged units are
            // preferred, then those of any target, and with no targets the whole area stays in the
            // draw.
            for (const outcome_target_t& t : targets) {
                if (!is_flagged_unit(*t)) {
                    add_footprint_cells(area, unflagged, *t);
                }
                add_footprint_cells(area, all, *t);
            }
            if (!unflagged.empty()) {
                area = std::move(unflagged);
                // Footprints can share cells, for instance those of a held unit and its holder. A
                // repeated cell would be drawn more often and would shift the index of the cells
                // after it.
                sort_row_order_unique(area);
            } else if (!all.empty()) {
                area = std::move(all);
                sort_row_order_unique(area);
            }
        }
        // seeded_pick needs at least two cells; a single cell is already the result.
        if (area.size() >= 2) {
            seeded_pick(area, seed.seed);
        }
        if (!area.empty()) {
            context.rect = outcome_cell_rect(area.front());
        }
        // Collected after the draw, so the targets are those reached by the one remaining cell,
        // not by the area it was drawn from.
        add_entry(record, context.rect, area, collect_targets(context, area, false));
    } else {
        select_placements(context, request, facing, per_cell, seed, shape_flag);
    }

    // 6.
    if (record.entries.empty() && allow_empty) {
        add_empty_entry(record, context.rect);
    }
    // The area is moved out last because the target collections and the extreme-cell pick read it
    // until here. The record therefore holds the area with every narrowing applied.
    record.cells = std::move(context.area);
    return std::move(context.record);
}

}  // namespace

skill_outcome_t compute_outcome(const info::skillinf_t& skill, const range_request_t& request,
                                bool in_line, unit::unit_t& user, std::int32_t facing,
                                bool allow_empty, bool view_override, bool preview,
                                skill_seed_t seed, RandomState128& ties) {
    return run_outcome(skill, request, in_line, user, facing, allow_empty, view_override, preview,
                       seed, ties);
}

skill_outcome_t compute_outcome_with_seed(const info::skillinf_t& skill, const skill_seed_t& seed,
                                          unit::unit_t& user, std::int32_t facing, bool allow_empty,
                                          bool view_override, RandomState128& ties) {
    return compute_outcome(skill, range_request_t{}, line_flag_of(&skill), user, facing,
                           allow_empty, view_override, false, seed, ties);
}

namespace {

// The seeded spreads would show one drawn cell and the object spread a filtered area; folded to
// all_open, the preview places the whole aim area at once. Passive 104 is applied later, in
// run_outcome, and can still replace the folded id.
skill_seed_t preview_seed(const info::skillinf_t& skill) {
    std::int32_t id = skill.i32_at(16);
    if (id == outcome_id::seeded_any || id == outcome_id::seeded_target ||
        id == outcome_id::object_centre) {
        id = outcome_id::all_open;
    }
    skill_seed_t seed;
    seed.reset(id);
    return seed;
}

}  // namespace

skill_outcome_t preview_skill_outcome(const info::skillinf_t& skill, unit::unit_t& user,
                                      std::int32_t facing, RandomState128& ties) {
    // Allowing an empty result means that the caller gets at least one placement. With the
    // override off, the per-cell placements of passive 26 do not occur, and the preview flag turns
    // on the line-reach filter for spreads over the whole area if the skill has its line bit.
    return compute_outcome(skill, range_request_t{}, line_flag_of(&skill), user, facing, true,
                           false, true, preview_seed(skill), ties);
}

}  // namespace tavrin::battle::logic
