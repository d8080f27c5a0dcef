/*
 * Lets a unit react to another one at most once per battle turn, by chance, and remembers whom it
 * reacts to. prepare makes the behaviour's data object, whose constructor takes the chance from
 * the rows of the passive. try_fire then runs the sequence both kinds share and calls into the
 * kind's own applies, a gate before the draw, and judge, which picks the target after it. The
 * outcome stays in ready and target until a later turn's try clears it.
 */
#include "battle/rules/logic/ai/step_behaviours.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "base/math/horizontal.h"
#include "battle/rules/shared/dir8.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/unit/skill_cache.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/chain_key.h"
#include "battle/state/data/chain_walk.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "field/floor/direction.h"
#include "field/floor/grid.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/tables/small_records.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {
namespace {

// A unit in this group never steps back.
constexpr std::int32_t back_step_blocked_group = 0x24000004;
// The basic attack of a unit without a skill record: it cannot strike past
// its neighbours, so such a unit does not hold a back step.
constexpr std::int32_t back_step_plain_range = 0x22000001;

// The room of the unit's footprint (its top-left cell).
std::int32_t step_room_of(const unit::unit_t& unit) {
    // A unit outside a battle gets the same -1 as a cell in no room, so callers need only one
    // test.
    if (unit.system == nullptr) {
        return -1;
    }
    return room_of_cell(floor_grid(*unit.system), unit.footprint.x0, unit.footprint.y0);
}

// The battle's turn counter as the behaviours stamp it.
std::int32_t step_turn_of(const state_t& system) {
    return static_cast<std::int32_t>(system.state().turn_pc);
}

}  // namespace

std::int32_t direction_away(const unit::unit_t& unit, const unit::unit_t& other) {
    const stratum::point_t from = stratum::rect_center(unit.footprint);
    const stratum::point_t to = stratum::rect_center(other.footprint);
    // An unset or infinite centre has no direction: never turned into an
    // integer (the home direction stands instead).
    if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) ||
        !std::isfinite(to.y)) {
        return -1;
    }
    const std::int32_t towards = dir8_of(horizontal_t<float>{to.x - from.x, to.y - from.y});
    if (towards < 0) {
        return -1;
    }
    // Half a turn is four of the eight directions: towards 1 gives 5, and towards 6 wraps round to
    // 2.
    return (towards + 4) % 8;
}

// ---- the shared behaviour

bs_step_t::data_t::data_t(const unit::unit_t& unit, std::int32_t kind) {
    // The largest value_1 among the rows counts, not their sum: rows of 0.2 and 0.5 give 0.5.
    // Starting from 0 means that a unit with no rows, or only negative ones, ends with chance 0.
    double best = 0.0;
    unit.any_passive(kind, [&best](const info::passiveinf_t& row) {
        if (static_cast<double>(row.value_1()) > best) {
            best = static_cast<double>(row.value_1());
        }
        return false;
    });
    chance = best;
}

void bs_step_t::data_t::try_fire(std::int32_t stream_key, unit::unit_t& unit, unit::unit_t& other) {
    state_t* system = unit.system;
    if (system == nullptr) {
        return;
    }
    // 1. One try per battle turn.
    const std::int32_t turn = step_turn_of(*system);
    // A repeated call in the same turn keeps the first call's ready and target, even for a
    // different `other`.
    if (turn_stamp == turn) {
        return;
    }
    // Stamping and clearing come before the tests, so a failed test or draw also uses up the
    // turn's try, and each return below leaves no old target behind.
    turn_stamp = turn;
    ready = false;
    target.reset();
    // 2.
    if (!applies(unit, other)) {
        return;
    }
    // 3. The game data keys its shared streams by one number: the
    // behaviour's key.
    game_link_t* game = system->game();
    if (game == nullptr) {
        return;
    }
    data::random_stream_t* stream = game->random_stream_for(stream_key).first;
    if (stream == nullptr) {
        return;
    }
    // Copied before the draw so that step 5 can put it back. A lost draw returns just below with
    // the stream advanced; only a won draw without a target is undone.
    const Xorshift::xorshift_t<64> remembered = stream->generator;
    if (!tavrin::chance(stream->generator, chance)) {
        return;
    }
    // 4.
    std::shared_ptr<unit::unit_t> found;
    // 1 takes `other` itself, 0 gives up without a search, and -1 goes on to the units of the
    // chain.
    const std::int32_t r = judge(unit, other);
    if (r == 1) {
        found = other.shared_unit();
    } else if (r != 0) {
        chain_walk::depth_guard_t guard(system->walk_depth);
        std::optional<chain_key_t> best;
        for (const auto& [key, entry] : system->chain_map) {
            const std::shared_ptr<unit::unit_t> candidate = entry.lock();
            // The smallest key wins: after a hit, only entries with a smaller key are judged. Hits
            // at keys 5, 3 and 4, met in that order, leave the unit of key 3. Expired entries are
            // passed over.
            if (candidate == nullptr || (best.has_value() && !(key < *best))) {
                continue;
            }
            const std::int32_t answer = judge(unit, *candidate);
            // 0 ends the walk, but a target found before it stands.
            if (answer == 0) {
                break;
            }
            if (answer == 1) {
                found = candidate;
                best = key;
            }
        }
    }
    // 5. Without a target the draw is undone.
    if (found == nullptr) {
        stream->generator = remembered;
        return;
    }
    target = found;
    ready = true;
}

void bs_step_t::prepare(unit::unit_t& unit) {
    enabled = false;
    if (!unit.has_passive(passive_kind)) {
        return;
    }
    // The behaviour's own maker, by its class (the classes sit in the state
    // library below these bodies).
    if (const auto* side = dynamic_cast<const side_step_t*>(this); side != nullptr) {
        data = side->make_data(unit, passive_kind);
    } else if (const auto* back = dynamic_cast<const back_step_t*>(this); back != nullptr) {
        data = back->make_data(unit, passive_kind);
    }
}

// ---- side step

std::unique_ptr<bs_step_t::data_t> side_step_t::make_data(const unit::unit_t& unit,
                                                          std::int32_t kind) const {
    return std::make_unique<side_step_t::data_t>(unit, kind);
}

bool side_step_t::data_t::applies(unit::unit_t& unit, unit::unit_t& other) {
    // The test against -1 is needed because two units outside any room would otherwise compare as
    // sharing one.
    const std::int32_t room = step_room_of(unit);
    return room != -1 && room == step_room_of(other);
}

std::int32_t side_step_t::data_t::judge(unit::unit_t& unit, unit::unit_t& other) {
    // Never 0, so an `other` that is out of touch leads try_fire on through the chain.
    return footprints_adjacent(unit.footprint, other.footprint) ? 1 : -1;
}

// ---- back step

std::unique_ptr<bs_step_t::data_t> back_step_t::make_data(const unit::unit_t& unit,
                                                          std::int32_t kind) const {
    return std::make_unique<back_step_t::data_t>(unit, kind);
}

back_step_t::data_t::data_t(const unit::unit_t& unit, std::int32_t kind)
    : bs_step_t::data_t(unit, kind) {
    unit.any_passive(kind, [this](const info::passiveinf_t& row) {
        if (row.parameter(0) != 0) {
            excluded_groups.push_back(row.parameter(0));
        }
        return false;
    });
    // unique drops only neighbouring repeats, hence the sort first: 7, 3, 7 becomes 3, 7, 7 and
    // then 3, 7.
    std::sort(excluded_groups.begin(), excluded_groups.end());
    excluded_groups.erase(std::unique(excluded_groups.begin(), excluded_groups.end()),
                          excluded_groups.end());
}

bool back_step_t::data_t::applies(unit::unit_t& unit, unit::unit_t&) {
    // Arms the ally check for the judge calls that follow in the same try.
    check_allies = true;
    return !unit.has_group(back_step_blocked_group);
}

std::int32_t back_step_t::data_t::judge(unit::unit_t& unit, unit::unit_t& other) {
    // 1.
    if (!footprints_adjacent(unit.footprint, other.footprint)) {
        // Leaves check_allies set, so a unit that is not adjacent does not use up the ally check.
        return -1;
    }
    state_t* system = unit.system;
    if (system == nullptr) {
        return -1;
    }
    // 2.
    if (check_allies) {
        // Cleared before the walk: one pass over the units serves all candidates of a try.
        check_allies = false;
        for (const auto& [serial, candidate] : system->units) {
            if (candidate == nullptr || candidate->side.ally == 0 || !candidate->is_alive() ||
                candidate->is_free_for_command() ||
                candidate->basic_attack().range_id == back_step_plain_range) {
                continue;
            }
            if (footprints_adjacent(candidate->footprint, unit.footprint)) {
                // Gives up the whole try, since try_fire stops its search on 0.
                return 0;
            }
            break;
        }
    }
    // 3.
    for (const std::int32_t group : excluded_groups) {
        // Rules out this unit alone; the search can still settle on another.
        if (other.has_group(group)) {
            return -1;
        }
    }
    // 4.
    const std::int32_t away = direction_away(unit, other);
    if (away < 0) {
        return -1;
    }
    // 5.
    const horizontal_t<std::int32_t> step = stratum::direction_offset(away);
    // The footprint shifts by one cell and keeps its size: with a step of (-1, 0), a unit at (5,
    // 5) is tested at (4, 5).
    const horizontal_t<std::int32_t> cell{unit.footprint.x0 + step.x, unit.footprint.y0 + step.y};
    const std::int32_t mover = unit.record != nullptr ? unit.record->id() : 0;
    return can_occupy(*system, cell, mover, unit.size, occupy_units, false) ? 1 : -1;
}

}  // namespace tavrin::battle::logic
