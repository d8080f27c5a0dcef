// Reinforcements: one decision per call whether hostile units are still
// wanted, a race by the floor's weights and a cell near the given one or
// from the placement candidates.

#include <memory>
#include <vector>

#include "base/math/math_helpers.h"
#include "battle/rules/shared/dir8.h"
#include "battle/rules/shared/free_cells.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/spawn/select_item_placement.h"
#include "battle/rules/spawn/spawn_level.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/tables/config.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {

namespace {

// Decides whether more hostile units are wanted, picks a race, finds a cell and hands the result
// to spawn_unit. The decision and the candidate list belong to the caller and pass by reference,
// so a batch counts the units once and works through one shrinking list. A cell near the given one
// is tried first, and the list serves when none is given or none is free. Only after a cell is
// found is the mutant test made.
constexpr std::int32_t hostile_per_room_cell = 95;
// The room_chance that a batch passes on to place_on_floor, where it is the chance of trying
// emptier rooms first.
constexpr double room_balancing_chance = 0.75;

// Whether the new unit is a mutant: p of 0 or below never; otherwise the
// dungeon record changes (its generator may be drawn) and p of 1 or more
// always, else a draw of its mutant stream below p.
bool mutant_test(game_link_t* game, float p) {
    // Written as a negated comparison so that a NaN chance also counts as never. Without a game
    // there is no mutant even at p of 1.
    if (!(p > 0.0f) || game == nullptr) {
        return false;
    }
    data::dungeon_state_t& dungeon = game->dungeon_for_change();
    if (p >= 1.0f) {
        return true;
    }
    return data::mutant_stream(dungeon).uniform_real() < static_cast<double>(p);
}

}  // namespace

// The limit is checked by the first pass only: with 4 hostile units, a limit of 5 and a count of
// 3, all three passes run as wanted. A pass that finds no record or no cell adds nothing, so the
// result can be shorter than count.
std::vector<state_t::unit_ptr> state_t::spawn_units(horizontal_t<std::int32_t> cell,
                                                    std::int32_t direction, std::int32_t count,
                                                    bool force, float mutant_chance) {
    std::vector<unit_ptr> made;
    std::int32_t decision = 0;
    std::unique_ptr<std::vector<std::int32_t>> candidates;
    for (std::int32_t i = 0; i < count; ++i) {
        spawned_unit_t one = spawn_reinforcement(cell, direction, force, decision, mutant_chance,
                                                 candidates, room_balancing_chance);
        if (one.unit != nullptr) {
            made.push_back(std::move(one.unit));
        }
    }
    return made;
}

spawned_unit_t state_t::spawn_reinforcement(horizontal_t<std::int32_t> cell, std::int32_t direction,
                                            bool force, std::int32_t& decision, float mutant_chance,
                                            std::unique_ptr<std::vector<std::int32_t>>& candidates,
                                            double room_chance) {
    // 1.
    ensure_race_distributer();
    // 2.
    if (decision == 0) {
        // Zero means undecided. The answer, 1 or -1, is written back to the caller and holds for
        // later calls that pass the same variable.
        if (force) {
            decision = 1;
        } else {
            // Mask 0x05 matches the side bytes 0x01, 0x0C and 0x0E that spawn_unit gives, but not
            // 0x02, so stacked units that are no mutants stay out of the count. So do records with
            // bit 0x02 of flags_c.
            std::int32_t hostile = 0;
            for (const auto& [serial, u] : units) {
                if (u != nullptr && (u->side.foe & 0x05) != 0 && u->record != nullptr &&
                    (u->record->flags_c() & 0x02) == 0 && u->is_alive()) {
                    ++hostile;
                }
            }
            const std::int32_t rooms = floor != nullptr && floor->implementation() != nullptr
                                           ? floor->implementation()->room_count()
                                           : 0;
            // Halves go to the even number: 1.5 per room and 3 rooms make 4.5, so the limit is 4
            // and a fourth hostile unit is the last one wanted. Without a floor the limit is 0 and
            // the decision is -1.
            const double limit =
                round_half_even(config::get_double(hostile_per_room_cell, 1.0) * rooms);
            decision = hostile < limit ? 1 : -1;
        }
    }
    // 3.
    const race_pick_t race = decision > 0 ? pick_race() : pick_variant(0);
    // A decision of -1 does not end the call: it asks for race 0 instead of drawing one. The call
    // stops here only if the picked id has no record.
    if (race.record == nullptr) {
        return {};
    }
    const info::unitinf_t& record = *race.record;
    horizontal_t<std::int32_t> at{unset_cell_coordinate, unset_cell_coordinate};
    std::int32_t facing = direction;
    bool from_list = false;
    // 4.
    if (cell.x != unset_cell_coordinate) {
        const logic::placement_query_t query{0, record.kind(), record.footprint(), record.id(),
                                             this};
        const logic::free_cell_t free = logic::find_adjacent_free_cell(
            cell, direction, query, 1, &cell, &logic::can_occupy_query);
        if (free.found) {
            at = free.cell;
            // The offset runs from the found cell to the given one, so the unit faces the cell it
            // was called to.
            facing = dir8_of(horizontal_t<std::int32_t>{cell.x - at.x, cell.y - at.y});
        } else {
            if (candidates == nullptr) {
                // This fallback takes floor cells of the whole layout with margin 0, while a call
                // without a cell starts from the rooms with margin 6. Whichever list is built
                // first serves the later calls too, even when it is empty.
                candidates = std::make_unique<std::vector<std::int32_t>>(
                    placement_candidates(0, false, 0, false, nullptr));
            }
        }
    } else if (candidates == nullptr) {
        // 5.
        candidates = std::make_unique<std::vector<std::int32_t>>(
            placement_candidates(6, false, 0, true, nullptr));
    }
    if (at.x == unset_cell_coordinate) {
        // A facing within 0 to 7 keeps place_on_floor from drawing one.
        facing = 4;
        if (candidates == nullptr ||
            !place_on_floor(record, at, facing, *candidates, room_chance)) {
            return {};
        }
        from_list = true;
    }
    // 6.
    const bool mutant = mutant_test(game(), mutant_chance);
    // Level mode 1 adds the floor bonus to the floor's own level. No actor is attached here, so
    // the returned chain is empty.
    spawned_unit_t made =
        spawn_unit(&record, at, facing, 1, floor_level_value, false, mutant, true, nullptr, 0, 0);
    // 7.
    if (made.unit != nullptr && from_list && floor != nullptr &&
        floor->implementation() != nullptr) {
        // The used cell leaves the list so that the next unit of the batch does not try it again.
        // The search runs from the back because place_on_floor takes cells from there, and
        // std::next(it).base() is the forward iterator to the same element that erase needs.
        const std::int32_t index = at.y * floor->implementation()->width() + at.x;
        for (auto it = candidates->rbegin(); it != candidates->rend(); ++it) {
            if (*it == index) {
                candidates->erase(std::next(it).base());
                break;
            }
        }
    }
    return made;
}

}  // namespace tavrin::battle
