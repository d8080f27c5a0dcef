/*
 * Moves a unit by one cell and chooses which neighbouring cell to try. try_neighbours and
 * step_off_trail hand a list of neighbours to try_steps, which passes the first direction that
 * can_step allows to step_unit. There at most one passive may bend the direction; then the facing
 * and footprint are written, and the move order is built from the updated unit. The random draws
 * advance streams that outlive the call, so adding, dropping or reordering a draw changes the
 * results of later ones.
 */
#include "battle/rules/logic/ai/stepping.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "battle/presentation/act/move.h"
#include "battle/presentation/act/order.h"
#include "battle/rules/shared/area.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/shared/placement.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "field/floor/direction.h"
#include "field/floor/implement.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/tables/config.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

using step_rect_t = h_rect_t<std::int32_t>;

// step_unit tests these three passives in this order, and only the first branch that fits is run.
constexpr std::int32_t stumble_passive = 26;
constexpr std::int32_t wobble_passive = 43;
constexpr std::int32_t cautious_passive = 166;
// Config cells of the two stumble chances; both fall back to 0.5.
constexpr std::int32_t stumble_chance_cell = 32;
constexpr std::int32_t stumble_in_place_cell = 33;
constexpr std::int32_t plain_object_id = 1014;

bool is_step_direction(std::int32_t d) {
    return d >= 0 && d <= 7;
}

std::int32_t turned_step(std::int32_t d, std::int32_t n) {
    // % keeps the sign of a negative sum, so 8 is added before the second %: d = 0 and n = -1 give
    // -1, then 7. The 64-bit sum cannot overflow.
    return static_cast<std::int32_t>(((std::int64_t{d} + n) % 8 + 8) % 8);
}

step_rect_t rect_moved(const step_rect_t& r, std::int32_t d) {
    // A direction of -1 has no offset, so the rectangle comes back unmoved; side_step relies on
    // this.
    const cell_pos_t step = stratum::direction_offset(d);
    return {r.x0 + step.x, r.y0 + step.y, r.x1 + step.x, r.y1 + step.y};
}

// The dungeon record, marked changed before a draw; null without game data.
data::dungeon_state_t* dungeon_for_draw(unit::unit_t& unit) {
    game_link_t* game = unit.system != nullptr ? unit.system->game() : nullptr;
    return game != nullptr ? &game->dungeon_for_change() : nullptr;
}

// Step 1: the direction of a stumbling unit; no value when it stumbles in
// place.
bool stumble(unit::unit_t& unit, std::int32_t dir, std::int32_t& out) {
    // The asked direction is the default, so each early `true` below means an ordinary step. On
    // `false` the caller must not use `out`.
    out = dir;
    // With a use pending on the screen, a player unit walks straight and no draw is made.
    if ((unit.side.ally & unit::side_t::ally_player) != 0 &&
        unit.system->screen_has_pending_use()) {
        return true;
    }
    data::dungeon_state_t* dungeon = dungeon_for_draw(unit);
    // With the fallback chances, half of the steps go as asked, a quarter stay in place and a
    // quarter look for another direction.
    if (dungeon == nullptr ||
        !data::use_roll_stream(*dungeon).chance(config::get_double(stumble_chance_cell, 0.5))) {
        return true;
    }
    dungeon = dungeon_for_draw(unit);
    if (data::facing_stream(*dungeon).chance(config::get_double(stumble_in_place_cell, 0.5))) {
        return false;
    }
    dungeon = dungeon_for_draw(unit);
    // The scan starts at a random direction and wraps round: r = 6 tries 6, 7, 0 and so on up to
    // 5.
    const auto r = static_cast<std::int32_t>(data::facing_stream(*dungeon).uniform_below(8));
    for (std::int32_t i = 0; i < 8; ++i) {
        const std::int32_t d = (r + i) % 8;
        // What is skipped is the current facing, not the asked direction, so the asked one can
        // still come out. If nothing can be stepped to, `out` keeps it as well.
        if (d != unit.dir && can_step(unit, d, 0)) {
            out = d;
            return true;
        }
    }
    return true;
}

// Step 2: the wobbling gait.
std::int32_t wobble(unit::unit_t& unit, std::int32_t situation, std::int32_t avoid_objects,
                    std::int32_t dir) {
    data::dungeon_state_t* dungeon = dungeon_for_draw(unit);
    if (dungeon == nullptr) {
        return dir;
    }
    // Situation 1 deviates without a draw; in the others half of the steps stay straight. The
    // short circuit also means that situation 1 leaves this stream untouched.
    if (situation != 1 && !data::use_roll_stream(*dungeon).chance(0.5)) {
        return dir;
    }
    dungeon = dungeon_for_draw(unit);
    // The sign only decides which side is tried first: for dir 2 and sign -1, 1 comes before 3. If
    // both sides fail, the asked direction stands.
    const std::int32_t sign = data::facing_stream(*dungeon).chance(0.5) ? -1 : 1;
    state_t& system = *unit.system;
    std::shared_ptr<unit::player_unit_t> player;
    // A valet may only wobble to a place that still touches the player. For other units `player`
    // stays null and the limit does not apply.
    if ((unit.side.ally & unit::side_t::ally_valet) != 0) {
        player = system.get_player();
    }
    const bool shun = avoid_objects == 1 && !system.kind1015_cells().empty();
    for (const std::int32_t d : {turned_step(dir, sign), turned_step(dir, -sign)}) {
        if (!can_step(unit, d, 0)) {
            continue;
        }
        const step_rect_t moved = moved_footprint(unit, d);
        if (player != nullptr && !footprints_adjacent(moved, player->footprint)) {
            continue;
        }
        if (shun && system.rect_has_kind1015_object(moved)) {
            continue;
        }
        return d;
    }
    return dir;
}

// A unit whose basic attack side_step wants to avoid. Both members are set for each listed entry,
// so threatened uses them without a null test; the unit is kept alive by the list, while the skill
// is only pointed at.
struct threat_t {
    const info::skillinf_t* skill = nullptr;
    std::shared_ptr<unit::unit_t> unit;
};

// Whether the unit standing with its top-left cell at `c` is in reach of a
// listed threat; the footprint is moved there for the test.
bool threatened(unit::unit_t& unit, const std::vector<threat_t>& threats,
                horizontal_t<std::int32_t> c) {
    // The tests below read the unit itself, so its real footprint is overwritten and left that
    // way. The caller has to put it back.
    const std::int32_t w = unit.footprint.x1 - unit.footprint.x0;
    const std::int32_t h = unit.footprint.y1 - unit.footprint.y0;
    unit.footprint = {c.x, c.y, c.x + w, c.y + h};
    for (const threat_t& t : threats) {
        if (is_perceivable(*t.unit, unit, perception_kind_of(t.skill)) &&
            reaches_in_line(*t.unit, unit.footprint, line_flag_of(t.skill),
                            basic_attack_area(*t.unit))) {
            return true;
        }
    }
    return false;
}

// Step 3: the cautious side-step of an enemy in a room; the footprint is
// restored before it returns.
std::int32_t side_step(unit::unit_t& unit, std::int32_t dir) {
    state_t& system = *unit.system;
    const stratum::implement_t* floor = floor_grid(system);
    // A copy, because threatened overwrites the unit's footprint; candidates are worked out from
    // this copy and the end of the function restores it.
    const step_rect_t old = unit.footprint;
    const std::int32_t room = room_of_cell(floor, old.x0, old.y0);
    if (room == -1) {
        return dir;
    }
    const step_rect_t target = rect_moved(old, dir);
    const std::shared_ptr<unit::player_unit_t> player = system.get_player();
    const std::int32_t player_room =
        player != nullptr ? room_of_cell(floor, player->footprint.x0, player->footprint.y0) : -1;
    std::vector<threat_t> threats;
    const auto visit = [&](const std::shared_ptr<unit::unit_t>& u) {
        // Only units whose top-left cell is within 4 of the asked target are considered.
        if (u == nullptr || point_rect_distance(u->footprint.x0, u->footprint.y0, target) > 4) {
            return;
        }
        const std::int32_t value =
            player != nullptr ? player_room : room_of_cell(floor, u->footprint.x0, u->footprint.y0);
        const info::skillinf_t* skill = u->basic_attack().record;
        if (value == room && skill != nullptr) {
            threats.push_back({skill, u});
        }
    };
    visit(player);
    for (const auto& [key, member] : system.chain_map) {
        visit(member.lock());
    }
    std::int32_t chosen = dir;
    bool decided = false;
    for (const threat_t& entry : threats) {
        if (decided) {
            break;
        }
        // This tests the target against the whole list, not just this entry. When nothing reaches
        // the target, every round ends here and the asked direction stands.
        if (!threatened(unit, threats, {target.x0, target.y0})) {
            continue;
        }
        const unit::unit_t& anchor = player != nullptr ? *player : *entry.unit;
        const std::int32_t rx = anchor.footprint.x0;
        const std::int32_t ry = anchor.footprint.y0;
        // The distance the asked step would leave to the anchor. A deviation may match it but not
        // exceed it, so dodging never ends farther from the anchor than the plain step.
        const std::int32_t d0 = point_rect_distance(rx, ry, target);
        // An eighth of a turn to either side is tried before a quarter: for dir 0 that is 1 and 7,
        // then 2 and 6. The wider pair is looked at only when both narrow ones fail.
        for (const std::int32_t s : {1, 2}) {
            std::vector<std::int32_t> candidates;
            for (const std::int32_t sign : {1, -1}) {
                const std::int32_t d = is_step_direction(dir) ? turned_step(dir, sign * s) : -1;
                const step_rect_t r = rect_moved(old, d);
                if (point_rect_distance(rx, ry, r) > d0 || unit.record == nullptr ||
                    !can_occupy(system, {r.x0, r.y0}, unit.record->id(), unit.record->footprint(),
                                unit.record->kind(), true, nullptr) ||
                    threatened(unit, threats, {r.x0, r.y0})) {
                    continue;
                }
                candidates.push_back(d);
            }
            if (candidates.empty()) {
                continue;
            }
            // A single candidate needs no shuffle, so the AI stream advances only when there is a
            // real choice.
            if (candidates.size() >= 2) {
                shuffle_with_stream(ai_of(unit)->stream[0], candidates);
            }
            chosen = candidates.front();
            decided = true;
            break;
        }
    }
    unit.footprint = old;
    return chosen;
}

bool object_worth_stopping(const unit::lower_t& object, horizontal_t<std::int32_t> at) {
    if (object.record != nullptr && object.record->id() == plain_object_id) {
        return false;
    }
    if (const auto* trap = dynamic_cast<const unit::ltrap_t*>(&object);
        trap != nullptr && trap->ext) {
        return false;
    }
    // Measured from the unit's top-left cell, which can be narrower than the ring the objects were
    // gathered from.
    return cell_distance({object.x, object.y}, at) <= 1;
}

bool enemy_worth_stopping(const unit::unit_t& u, const step_rect_t& ring,
                          horizontal_t<std::int32_t> at) {
    // A unit with raw_hp below 1, such as 0.5, no longer counts.
    return u.raw_hp() >= 1.0 && rects_overlap(u.footprint, ring) && !u.is_free_for_command() &&
           point_rect_distance(at.x, at.y, u.footprint) <= 1;
}

// Step 5 (a) and (b) for a player-side step that ended at the unit's new
// footprint.
bool step_alert(unit::unit_t& unit) {
    state_t& system = *unit.system;
    const step_rect_t& f = unit.footprint;
    // The footprint widened by one cell on each side. step_unit has moved the unit already, so
    // this is the surroundings of the new place.
    const step_rect_t ring{f.x0 - 1, f.y0 - 1, f.x1 + 1, f.y1 + 1};
    const horizontal_t<std::int32_t> at{f.x0, f.y0};
    if (system.lowers != nullptr) {
        for (const lower_ptr& object : system.lowers->objects_in_rect(ring)) {
            if (object != nullptr && object_worth_stopping(*object, at)) {
                return true;
            }
        }
    }
    if (system.globals == nullptr) {
        return false;
    }
    // The enemy that raised the last alert is tested first, which often spares the walk over all
    // units. The weak pointer does not keep it alive.
    std::weak_ptr<unit::unit_t>& cached = system.globals->kept.last_adjacent_enemy;
    const std::shared_ptr<unit::unit_t> first = cached.lock();
    if (first != nullptr && enemy_worth_stopping(*first, ring, at)) {
        return true;
    }
    for (const auto& [serial, u] : system.units) {
        // `first` has just failed the same test, so it is not tried again.
        if (u == nullptr || u == first || u->side.foe == 0) {
            continue;
        }
        if (enemy_worth_stopping(*u, ring, at)) {
            cached = u;
            return true;
        }
    }
    // Reached only when no enemy is near. An alert raised by an object returns earlier and leaves
    // the remembered enemy as it was.
    cached.reset();
    return false;
}

}  // namespace

neighbour_t::neighbour_t(horizontal_t<std::int32_t> cell, std::int32_t dir,
                         const stratum::implement_t* floor)
    : dir(dir) {
    const cell_pos_t step = stratum::direction_offset(dir);
    x = cell.x + step.x;
    y = cell.y + step.y;
    // step_off_trail looks this index up among the AI's recent cells.
    index = cell_index_of(floor, x, y);
}

bool step_unit(act::order_list_t& orders, unit::unit_t& unit, std::int32_t situation,
               std::int32_t avoid_objects, std::int32_t dir, bool steady) {
    if (unit.system == nullptr) {
        return true;
    }
    state_t& system = *unit.system;
    std::int32_t d = dir;
    // A steady step skips only the stumble; such a unit can still fall through to the wobble or
    // the side-step.
    if (unit.has_passive(stumble_passive) && !steady) {
        // Stumbling in place still counts as a step taken, though the facing, footprint and orders
        // stay unchanged.
        if (!stumble(unit, dir, d)) {
            return true;
        }
    } else if (unit.has_passive(wobble_passive) && situation != 2) {
        d = wobble(unit, situation, avoid_objects, dir);
    } else if (unit.side.foe != 0 && avoid_objects == 0 && unit.has_passive(cautious_passive) &&
               dynamic_cast<unit::npc_unit_t*>(&unit) != nullptr) {
        d = side_step(unit, dir);
    }
    // The facing is saved with the unit; a direction outside 0..7 is no
    // facing, so the old one is kept (the step itself moves nothing).
    if (is_step_direction(d)) {
        unit.dir = d;
    }
    const cell_pos_t step = stratum::direction_offset(d);
    // The side is read from the x extent before x0 moves and then used for both axes, so the
    // footprint has to be square.
    const std::int32_t s = unit.footprint.x1 - unit.footprint.x0;
    unit.footprint.x0 += step.x;
    unit.footprint.y0 += step.y;
    unit.footprint.x1 = unit.footprint.x0 + s;
    unit.footprint.y1 = unit.footprint.y0 + s;

    bool alert = false;
    std::int32_t pace = 0;
    std::int32_t focus = 0;
    if ((unit.side.ally & unit::side_t::ally_player) != 0) {
        focus = static_cast<std::int32_t>(unit.serial);
        if (!system.skip_enabled()) {
            // Must come after the footprint update, since it looks around the unit's new place.
            alert = step_alert(unit);
        }
        // A pending use overrides the alert just found, though step_alert has already updated the
        // remembered enemy.
        if (system.screen_has_pending_use()) {
            alert = false;
            pace = 2;
        }
    } else {
        pace = situation != 0 ? 1 : 0;
    }
    auto move = std::make_shared<act::move_t>(system.globals);
    move->unit = static_cast<std::int32_t>(unit.serial);
    move->cell_x = unit.footprint.x0;
    move->cell_y = unit.footprint.y0;
    // Taken from the unit rather than from `d`, which may lie outside 0..7.
    move->direction = unit.dir;
    const std::int32_t frames = unit.record != nullptr ? unit.record->i32_at(24) : 0;
    // The record counts in thirtieths: 15 gives 0.5. A zero or a missing record gives NaN, so a
    // reader can tell "no duration" from a real one.
    move->duration = frames != 0 ? frames / 30.0 : std::numeric_limits<double>::quiet_NaN();
    move->first_step = (unit.side.ally & unit::side_t::ally_player) != 0;
    move->second_step = (unit.side.ally & unit::side_t::ally_valet) != 0;
    move->block_fast_forward = alert;
    move->speed_mode = pace;
    move->regard_unit = focus;
    orders.push_back(std::move(move));
    return true;
}

std::vector<neighbour_t> shuffled_neighbours(unit::unit_t& unit) {
    const stratum::implement_t* floor = unit.system != nullptr ? floor_grid(*unit.system) : nullptr;
    std::vector<neighbour_t> cells;
    cells.reserve(8);
    for (std::int32_t d = 0; d < 8; ++d) {
        cells.emplace_back(horizontal_t<std::int32_t>{unit.footprint.x0, unit.footprint.y0}, d,
                           floor);
    }
    // The unit must have an AI state here; step_off_trail tests for it before calling.
    shuffle_with_stream(ai_of(unit)->stream[0], cells);
    return cells;
}

std::int32_t try_steps(act::order_list_t& orders, unit::unit_t& unit, std::int32_t situation,
                       std::int32_t avoid_objects, const std::vector<neighbour_t>& cells,
                       std::int32_t move_mode) {
    for (const neighbour_t& cell : cells) {
        // A stay record is a decision to stand still, so the records after it are not tried.
        if (cell.dir == -1) {
            return -1;
        }
        // can_step vouches for the listed direction only. The step is not steady, so a passive may
        // still turn it, and a stumble in place also gives 1.
        if (can_step(unit, cell.dir, move_mode) &&
            step_unit(orders, unit, situation, avoid_objects, cell.dir, false)) {
            return 1;
        }
    }
    return 0;
}

bool try_neighbours(act::order_list_t& orders, unit::unit_t& unit, std::int32_t situation,
                    std::int32_t avoid_objects, const std::vector<neighbour_t>& cells) {
    // The -1 of a stay record counts as success too: the unit has settled on standing still.
    return try_steps(orders, unit, situation, avoid_objects, cells, situation == 2 ? 3 : 0) != 0;
}

std::int32_t step_off_trail(act::order_list_t& orders, unit::unit_t& unit, std::int32_t situation) {
    ai_t* ai = ai_of(unit);
    if (ai == nullptr || ai->recent_cells.empty()) {
        return 0;
    }
    ai->entry_target = 0xFFFFFFFFu;
    std::vector<neighbour_t> cells = shuffled_neighbours(unit);
    // Off the trail first, then the cells stood on longest ago.
    const auto age = [ai](const neighbour_t& n) {
        // The age is the position in recent_cells, so later entries count as older: a trail of A,
        // B, C is tried as C, B, A, after the cells not on it. For a repeated cell the first
        // position counts.
        const auto& trail = ai->recent_cells;
        const auto at = std::find(trail.begin(), trail.end(), n.index);
        return at == trail.end() ? std::numeric_limits<std::int64_t>::max()
                                 : static_cast<std::int64_t>(at - trail.begin());
    };
    // Stability matters: all cells off the trail share one age, and keeping their shuffled order
    // leaves the choice among them random.
    std::stable_sort(
        cells.begin(), cells.end(),
        [&age](const neighbour_t& a, const neighbour_t& b) { return age(a) > age(b); });
    const std::int32_t result =
        try_steps(orders, unit, situation, 0, cells, situation == 2 ? 3 : 0);
    // The list holds no stay records, so the result is 1 or 0. A 0 becomes -1 to keep 0 free for
    // "no trail to leave".
    return result != 0 ? 1 : -1;
}

}  // namespace tavrin::battle::logic
