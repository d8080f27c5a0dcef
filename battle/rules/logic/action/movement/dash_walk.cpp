/*
 * Moves a unit along its facing one cell at a time, asking fits_at before each step. The dash
 * changes positions for good, so it also updates the act's user, movers and orders to match, then
 * clears companions out of shared cells. The walk measures first on a plain coordinate and then on
 * the live units, puts the allied units it saved back, and hands over only a walk plan. Both
 * refuse a stranded hug before anything moves, and both take the companions from chain_units.
 */
#include "battle/rules/logic/action/movement/dash_walk.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/movement/movement_shared.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/walk_plan.h"
#include "battle/rules/shared/placement.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/screen_port.h"
#include "battle/state/system.h"
#include "field/floor/direction.h"
#include "tlib/skill_record.h"

namespace tavrin::battle::logic {

namespace {

using dash_cell_t = horizontal_t<std::int32_t>;

// Tests a single bit, so it is narrower than the check for a non-zero ally byte by which the walk
// picks the units to save.
bool dash_is_player_side(const unit::unit_t& unit) {
    return (unit.side.ally & unit::side_t::ally_player) != 0;
}

dash_cell_t dash_origin(const unit::unit_t& unit) {
    return {unit.x, unit.y};
}

// The upper bounds are exclusive: a footprint with x0 = 3 and x1 = 5 covers columns 3 and 4.
bool dash_contains(const unit::unit_t& unit, dash_cell_t cell) {
    return unit.footprint.x0 <= cell.x && cell.x < unit.footprint.x1 &&
           unit.footprint.y0 <= cell.y && cell.y < unit.footprint.y1;
}

// `cell` is where the dash ends, not where it starts. `player` is true only for the user's own
// dash on the player side; pushed companions pass false.
std::unique_ptr<act::dash_actor_t> dash_order(const unit::unit_t& unit, std::int32_t facing,
                                              dash_cell_t cell, bool player) {
    auto order = std::make_unique<act::dash_actor_t>();
    order->unit = static_cast<gameid::UNIT_ID>(unit.serial);
    order->direction = facing;
    order->cell = {cell.x, cell.y};
    order->keep_regard = player;
    return order;
}

bool dash_targets_left(const target_list_t& targets) {
    return !targets.empty();
}

}  // namespace

dash_t::~dash_t() = default;

// Finds the last free cell, moves the user there, then records the move and pushes companions. The
// result looks at the target list alone, so a dash blocked at its first cell answers the same as a
// full one.
bool dash_t::global_before_compute(target_list_t& targets) {
    unit::unit_t* mover = user != nullptr ? user->unit : nullptr;
    if (mover == nullptr || act == nullptr) {
        return dash_targets_left(targets);
    }
    // 1.
    if (has_stranded_hug(*mover)) {
        add_stranded_refusal(*act, *mover, *row);
        return dash_targets_left(targets);
    }
    // 2.
    const dash_cell_t origin = dash_origin(*mover);
    const std::int32_t face = mover->dir;
    dash_cell_t step = stratum::direction_offset(face);
    std::int32_t distance = row->i32_at(32);
    if (distance < 0) {
        // Turns the step round and leaves the facing alone: -3 with a step of (0, 1) becomes 3
        // steps of (0, -1), and the unit backs away without turning.
        step = {-step.x, -step.y};
        // Mended: INT_MIN has no positive counterpart; it dashes as far as
        // INT_MAX.
        distance = distance == INT32_MIN ? INT32_MAX : -distance;
    }
    const bool player = dash_is_player_side(*mover);
    const std::shared_ptr<screen_t> screen = system != nullptr ? system->screen() : nullptr;
    const act::cell_rect& aim = act->aim;
    dash_cell_t pos = origin;
    for (std::int32_t i = 0; i < distance; ++i) {
        const dash_cell_t next{pos.x + step.x, pos.y + step.y};
        // Stops in front of the aimed cells instead of entering them. From x = 2 with a step of +1
        // and an aim covering only column 6 in that row, the dash ends at 5 even if its distance
        // is 10.
        if (aim.x0 <= next.x && next.x < aim.x1 && aim.y0 <= next.y && next.y < aim.y1) {
            break;
        }
        if (!fits_at(*mover, player ? 1 : 0, next, nullptr)) {
            break;
        }
        pos = next;
        if (screen != nullptr) {
            // Each cell entered adds one square with the mover's size as its side; the starting
            // cell is not added.
            screen->passed_footprints.push_back(
                {{pos.x, pos.y, pos.x + mover->size, pos.y + mover->size}, false});
        }
        // A still step (a facing outside 0..7) ends the dash at once.
        if (step.x == 0 && step.y == 0) {
            break;
        }
    }
    // 3.
    if (pos == origin) {
        return dash_targets_left(targets);
    }
    // 4.
    move_origin(*mover, pos);
    mover->dir = face;
    // move_origin must come first, since the footprint read here has to be that of the landing
    // cell.
    act->user.to_cell = mover->footprint;
    // 5.
    if (row->i32_at(36) != 0) {
        act->push_suborder(dash_order(*mover, face, pos, player));
    }
    // 6.
    relocate_linked_unit_in_act(*mover);
    // 7. The player pushes the companions it landed on back along the line.
    if (player && system != nullptr) {
        const std::vector<std::shared_ptr<unit::unit_t>> units = chain_units(*system);
        // Ordered by serial, so that reruns record alike.
        std::map<std::uint32_t, std::pair<unit::unit_t*, dash_cell_t>> pushed;
        bool moved = true;
        // Each pass pushes one companion by one cell and starts over, because a push changes who
        // shares a cell. If A is pushed from (5, 0) to (4, 0), where B stands, one of the two
        // moves on to (3, 0) in the next pass, given room. The loop ends when no sharing companion
        // can move. It needs a non-zero step, which holds here because a still dash has returned
        // at step 3.
        while (moved) {
            moved = false;
            for (const std::shared_ptr<unit::unit_t>& c : units) {
                // The user itself stays where it dashed to.
                if (c.get() == mover) {
                    continue;
                }
                const dash_cell_t at = dash_origin(*c);
                // Sharing means equal origins; footprints that merely overlap do not count.
                bool shares = at == dash_origin(*mover);
                for (const std::shared_ptr<unit::unit_t>& other : units) {
                    shares = shares || (other != c && dash_origin(*other) == at);
                }
                const dash_cell_t cell{at.x - step.x, at.y - step.y};
                if (!shares || !fits_at(*c, 2, cell, nullptr)) {
                    continue;
                }
                const auto id = static_cast<gameid::UNIT_ID>(c->serial);
                // try_emplace keeps the entry of an earlier push, so its starting cell survives
                // while to_cell follows each push. A new entry takes its starting cell from the
                // act's own record of that unit, if there is one, so that both agree.
                auto [entry, added] = act->movers.try_emplace(id, *c);
                if (added) {
                    if (id == act->user.id) {
                        entry->second.cell = act->user.cell;
                    } else {
                        for (const act::subject_t& subject : act->subjects) {
                            if (subject.id == id) {
                                entry->second.cell = subject.cell;
                                break;
                            }
                        }
                    }
                }
                move_origin(*c, cell);
                entry->second.to_cell = c->footprint;
                // Overwrites the earlier cell, so a companion pushed from 5 to 4 and then to 3
                // gets one order, straight to 3.
                pushed[c->serial] = {c.get(), cell};
                moved = true;
                break;
            }
        }
        for (const auto& [serial, moved_unit] : pushed) {
            act->push_suborder(
                dash_order(*moved_unit.first, moved_unit.first->dir, moved_unit.second, false));
        }
    }
    // 8.
    return dash_targets_left(targets);
}

walk_t::~walk_t() = default;

std::shared_ptr<unit::unit_t> walk_t::unit_at_cell(const std::shared_ptr<unit::unit_t>& unit,
                                                   horizontal_t<std::int32_t> cell) {
    if (unit != nullptr && dash_contains(*unit, cell) && unit->raw_hp() >= 1.0) {
        return unit;
    }
    return nullptr;
}

// Works out two distances, a probe that moves nothing and a trial that swaps places with
// companions, and plans the longer one. The target list is not used, and nothing is recorded in
// the act except a refusal.
bool walk_t::global_before_compute(target_list_t&) {
    unit::unit_t* mover = user != nullptr ? user->unit : nullptr;
    if (mover == nullptr || act == nullptr || system == nullptr) {
        return false;
    }
    // 1.
    if (has_stranded_hug(*mover)) {
        add_stranded_refusal(*act, *mover, *row);
        return false;
    }
    // 2.
    const dash_cell_t start = dash_origin(*mover);
    const dash_cell_t step = stratum::direction_offset(mover->dir);
    const std::int32_t n = row->i32_at(32);
    const std::int32_t probe_mode = dash_is_player_side(*mover) ? 1 : 0;
    // 3. The probe.
    dash_cell_t pos = start;
    // A distance of 0 or less skips this loop and the trial loop, so the position stays at the
    // start and no plan is made.
    for (std::int32_t i = 0; i < n; ++i) {
        const dash_cell_t next{pos.x + step.x, pos.y + step.y};
        if (!fits_at(*mover, probe_mode, next, nullptr)) {
            break;
        }
        pos = next;
    }
    // 4. Back off the cells a party unit stands on.
    const std::vector<std::shared_ptr<unit::unit_t>> listeners = chain_units(*system);
    const auto covered = [&listeners](dash_cell_t cell) {
        for (const std::shared_ptr<unit::unit_t>& unit : listeners) {
            if (dash_contains(*unit, cell)) {
                return true;
            }
        }
        return false;
    };
    // Only the end cell must be free of companions. Starting at 2 with the probe ending at 5 and
    // companions on 5 and 4, the end falls back to 3; the start itself is accepted even if
    // covered.
    while (pos != start && covered(pos)) {
        pos = {pos.x - step.x, pos.y - step.y};
    }
    // 5. Ordered by serial, so that reruns restore alike.
    std::map<std::uint32_t, std::pair<std::shared_ptr<unit::unit_t>, dash_cell_t>> saved;
    // Must be taken before the trial, which moves live units. The handles keep the units alive
    // until they are put back.
    for (const auto& [serial, unit] : system->units) {
        if (unit != nullptr && unit->side.ally != 0) {
            saved.emplace(unit->serial, std::make_pair(unit, dash_origin(*unit)));
        }
    }
    // 6. The trial walk.
    for (std::int32_t i = 0; i < n; ++i) {
        const dash_cell_t here = dash_origin(*mover);
        const dash_cell_t next{here.x + step.x, here.y + step.y};
        if (fits_at(*mover, 3, next, nullptr)) {
            move_origin(*mover, next);
            continue;
        }
        std::shared_ptr<unit::unit_t> in_way;
        for (const std::shared_ptr<unit::unit_t>& unit : listeners) {
            in_way = unit_at_cell(unit, next);
            if (in_way != nullptr) {
                break;
            }
        }
        // Something other than a standing companion blocks the cell, such as a companion whose raw
        // HP is below 1.0, so there is nobody to swap with.
        if (in_way == nullptr) {
            break;
        }
        const dash_cell_t way_origin = dash_origin(*in_way);
        // The companion takes the mover's cell before the mover is tested again. With the mover at
        // 2 and the companion at 3, they end at 3 and 2. If the mover still does not fit, this one
        // swap is undone and the trial ends, keeping its earlier steps.
        move_origin(*in_way, here);
        if (fits_at(*mover, 3, next, nullptr)) {
            move_origin(*mover, next);
            continue;
        }
        move_origin(*in_way, way_origin);
        break;
    }
    // 7.
    const std::int64_t d_probe = chebyshev_span(start, pos);
    const std::int64_t d_trial = chebyshev_span(start, dash_origin(*mover));
    std::map<std::uint32_t, horizontal_t<std::int32_t>> displaced;
    // The trial has to be strictly longer. If both reach 3 cells the probe wins, and the plan
    // displaces nobody.
    if (d_probe < d_trial) {
        pos = dash_origin(*mover);
        for (const auto& [serial, entry] : saved) {
            unit::unit_t& unit = *entry.first;
            if (dash_origin(unit) == entry.second) {
                continue;
            }
            if (!dash_is_player_side(unit)) {
                // The trial cell has to be noted before move_origin below restores the unit. Units
                // on the player side are put back without being noted.
                displaced.emplace(unit.serial, dash_origin(unit));
            }
            move_origin(unit, entry.second);
        }
    } else {
        for (const auto& [serial, entry] : saved) {
            move_origin(*entry.first, entry.second);
        }
    }
    // 8.
    if (pos == start) {
        return false;
    }
    // 9.
    auto plan = std::make_unique<walk_plan_t>();
    // Counts a diagonal step as one: from (2, 2) to (5, 5) is 3 steps. The value cannot exceed the
    // row's distance, so narrowing it is harmless.
    plan->steps = static_cast<std::int32_t>(chebyshev_span(start, pos));
    plan->active = 1;
    plan->start_x = start.x;
    plan->start_y = start.y;
    plan->displaced = std::move(displaced);
    // Replaces and frees the user's previous plan; the returns above leave that one in place.
    user->walk_plan = std::move(plan);
    return true;
}

}  // namespace tavrin::battle::logic
