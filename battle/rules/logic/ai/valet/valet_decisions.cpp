/*
 * Decides what a valet unit or the bogey unit does when it is asked to act. think_valet gathers
 * the facts of one decision in a valet_context_t, then tries to follow the trail of the units
 * ahead, to hold or close up, to use a skill and to move near the leader. The first attempt that
 * succeeds ends the decision: -1 stands for a step, and a skill use returns the result of score.
 * The helpers share the context and change it on the way, so the order of the steps matters.
 * think_bogey tries a skill and nothing else.
 */
#include "battle/rules/logic/ai/valet/valet_decisions.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <span>

#include "battle/presentation/act/act_action.h"
#include "battle/rules/floor/floor_loading.h"
#include "battle/rules/logic/action/eligibility.h"
#include "battle/rules/logic/action/relocation.h"
#include "battle/rules/logic/ai/approach.h"
#include "battle/rules/logic/ai/guarded.h"
#include "battle/rules/logic/ai/skill/ai_score.h"
#include "battle/rules/logic/ai/stepping.h"
#include "battle/rules/shared/area.h"
#include "battle/rules/shared/dir8.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/shared/placement.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/shared/treatment.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/mixins.h"
#include "battle/rules/unit/skill_cache.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "field/floor/direction.h"
#include "field/floor/implement.h"
#include "field/floor/passage_test.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

// The player's command of waiting in place.
constexpr std::uint32_t valet_wait_command = 0x10000082u;
// Has the same bits as an index of -1, so an index of -1 would compare equal to it.
// make_valet_context therefore rules this value out before it compares cells.
constexpr std::uint32_t valet_unset_cell = 0xFFFFFFFFu;

// Stands for the whole unit in the distance tests below, so a larger unit is measured from its
// lowest x and y cell and its size is ignored.
cell_pos_t valet_corner(const unit::unit_t& u) {
    return {u.footprint.x0, u.footprint.y0};
}

// Null for a unit without a battle; code that reads the floor directly has to test for that first.
const stratum::implement_t* valet_floor(const unit::unit_t& u) {
    return u.system != nullptr ? floor_grid(*u.system) : nullptr;
}

std::int32_t valet_cell_index(const unit::unit_t& u) {
    return cell_index_of(valet_floor(u), u.footprint.x0, u.footprint.y0);
}

// Whether `c` lies inside `r` grown by one cell on every side (exclusive
// ends), in 64 bits.
bool valet_in_grown(const cell_rect_t& r, cell_pos_t c) {
    // The ends are exclusive, so x1 is itself the column just outside. A footprint with x0 5 and
    // x1 6 accepts x values 4, 5 and 6.
    return std::int64_t{c.x} >= std::int64_t{r.x0} - 1 && std::int64_t{c.x} <= r.x1 &&
           std::int64_t{c.y} >= std::int64_t{r.y0} - 1 && std::int64_t{c.y} <= r.y1;
}

// Adds the two axis distances: (2,3) to (5,1) gives 3 + 2 = 5. The work is done in 64 bits and
// clamped, because a unit parked far off the floor could overflow 32 bits.
std::int32_t valet_taxicab(cell_pos_t a, cell_pos_t b) {
    const std::int64_t d =
        std::llabs(std::int64_t{a.x} - b.x) + std::llabs(std::int64_t{a.y} - b.y);
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(d, std::numeric_limits<std::int32_t>::max()));
}

// Takes the larger axis distance: (2,3) to (5,1) gives 3. A result of 1 or less means the same
// cell or one of its eight neighbours.
std::int32_t valet_chebyshev(cell_pos_t a, cell_pos_t b) {
    const std::int64_t d =
        std::max(std::llabs(std::int64_t{a.x} - b.x), std::llabs(std::int64_t{a.y} - b.y));
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(d, std::numeric_limits<std::int32_t>::max()));
}

// Does not look at the floor, so the result may lie outside it. Whether the unit may go there is
// settled separately by can_step.
cell_pos_t valet_moved(cell_pos_t c, std::int32_t d) {
    const cell_pos_t step = stratum::direction_offset(d);
    return {c.x + step.x, c.y + step.y};
}

// The unit record's byte at `offset`; a byte beyond the record reads 0.
std::uint8_t valet_record_byte(const unit::unit_t& u, std::size_t offset) {
    if (u.record == nullptr || offset >= info::unitinf_t::size) {
        return 0;
    }
    return u.record->u8_at(offset);
}

// The floor's cell of a stored index; nothing for -1 and indices beyond
// the floor.
bool valet_decode(const stratum::implement_t* floor, std::int32_t index, cell_pos_t& out) {
    if (floor == nullptr || index < 0) {
        return false;
    }
    const std::int64_t width = floor->width();
    const std::int64_t height = floor->height();
    if (width <= 0 || index >= width * height) {
        return false;
    }
    // Indices run row by row: on a floor 10 cells wide, index 23 is x 3, y 2. On a false return
    // the output cell is left untouched.
    out = {static_cast<std::int32_t>(index % width), static_cast<std::int32_t>(index / width)};
    return true;
}

bool is_valet(const unit::unit_t* u) {
    return dynamic_cast<const unit::valet_unit_t*>(u) != nullptr;
}

// Notes both step counters at the moment of an act. Later decisions compare turn_a and turn_b with
// the current counters to tell whether a new step has begun since.
void valet_stamp(data::dungeon2_state_t* dungeon2, ai_t& ai) {
    if (dungeon2 == nullptr) {
        return;
    }
    ai.turn_a = data::first_step_counter(*dungeon2);
    ai.turn_b = data::second_step_counter(*dungeon2);
}

// Null when the unit has no battle or the battle has no game. Skill use needs this record, so the
// callers leave it out in that case.
data::dungeon2_state_t* valet_dungeon2(unit::unit_t& u) {
    if (u.system == nullptr || u.system->game() == nullptr) {
        return nullptr;
    }
    return &u.system->game()->dungeon2_for_change();
}

// A fresh relocation record over the second dungeon record.
std::unique_ptr<warpable_t> valet_fresh_relocation(data::dungeon2_state_t& dungeon2) {
    return std::make_unique<warpable_t>(dungeon2);
}

std::pair<std::int32_t, std::int32_t> valet_floor_size(const unit::unit_t& u) {
    const stratum::implement_t* floor = valet_floor(u);
    if (floor == nullptr) {
        return {0, 0};
    }
    return {floor->width(), floor->height()};
}

// The callers hold the returned scope in a local while score runs. Without shared battle values it
// is null, and scoring goes ahead without the treatment.
treatment_ptr valet_cell_scope(unit::unit_t& u, const ai_t& ai) {
    if (u.system == nullptr || u.system->globals == nullptr) {
        return nullptr;
    }
    return enter_cell_treatment(*u.system->globals, ai.special_cells);
}

treatment_ptr valet_scope_3(unit::unit_t& u) {
    if (u.system == nullptr || u.system->globals == nullptr) {
        return nullptr;
    }
    return enter_treatment_3(*u.system->globals);
}

// score with the decision's arguments; a non-zero result stamps the AI.
std::int32_t valet_score(valet_context_t& c, warpable_t& relocation, const score_shot_t& shot,
                         const char* origin) {
    // Noted before scoring, so the trace lists attempts, including those that end with 0.
    if (c.trace != nullptr) {
        c.trace->push_back(origin);
    }
    const std::int32_t r = score(c.orders, c.action_out, c.unit, c.other, c.situation, relocation,
                                 c.sight.unlimited, nullptr, 2, shot);
    if (r != 0) {
        valet_stamp(c.dungeon2, c.ai);
    }
    return r;
}

// The plain skill use: treatment kind 1 over the special cells, a fresh
// relocation, no preset facing.
std::int32_t valet_plain_skill_use(valet_context_t& c, const char* origin) {
    if (c.dungeon2 == nullptr) {
        return 0;
    }
    // The scope is opened before the relocation is made and is destroyed after it, so the whole
    // attempt runs inside the treatment.
    const treatment_ptr scope = valet_cell_scope(c.unit, c.ai);
    const std::unique_ptr<warpable_t> relocation = valet_fresh_relocation(*c.dungeon2);
    return valet_score(c, *relocation, score_shot_t{}, origin);
}

// Directions 0..7 in a room, 0, 2, 4, 6 elsewhere.
std::vector<std::int32_t> valet_directions(bool in_room) {
    std::vector<std::int32_t> out;
    for (std::int32_t d = 0; d < 8; ++d) {
        if (in_room || d % 2 == 0) {
            out.push_back(d);
        }
    }
    return out;
}

// Less than one whole hit point counts as dead: a raw value of 0.4 fails the test, 1.0 passes.
bool valet_is_live_enemy(const unit::unit_t& u) {
    return u.side.foe != 0 && u.raw_hp() >= 1.0;
}

}  // namespace

bool bogey_blocked(const unit::unit_t& unit) {
    return unit.system != nullptr && unit.system->floor_settings.bogey_block != 0;
}

// Tells whether the basic attack finds a target within the unit's sight. It answers false on
// floors of a kind other than 3 and for an attack without a record. The skill gate uses it in
// phase 1, and step 5 uses it to decide whether trail cells are filtered.
bool valet_can_attack(unit::unit_t& unit, const unit::sight_t& sight) {
    state_t* system = unit.system;
    if (system == nullptr || system->floor_state_view == nullptr ||
        floor_kind(static_cast<std::uint32_t>(system->floor_state_view->entry_word)) != 3) {
        return false;
    }
    const unit::basic_attack_t& attack = unit.basic_attack();
    if (attack.record == nullptr) {
        return false;
    }
    // A limited sight bounds the distance; an unlimited one imposes nothing.
    const distance_record_t distance{sight.radius, !sight.unlimited};
    return first_target_for_record(unit, attack.record, &distance, unit.hug_state() == -1) !=
           nullptr;
}

// Collects the facts that the steps of one decision share. The unit must have AI state, since it
// is dereferenced at once. Order matters inside too: new_step reads dungeon2 and in_hug, and
// next_to_leader reads in_passage. The call is not a pure read, as it can clear the AI's
// remembered cell.
valet_context_t make_valet_context(act::order_list_t& orders,
                                   std::shared_ptr<act::action_t>& action_out,
                                   unit::valet_unit_t& unit, std::int32_t situation,
                                   unit::unit_t* other, std::int32_t phase, bool may_act,
                                   bool first_decision, bool companion_flag) {
    valet_context_t c(orders, action_out, unit, *ai_of(unit));
    c.situation = situation;
    c.other = other;
    c.phase = phase;
    c.may_act = may_act;
    c.first_decision = first_decision;
    c.companion_flag = companion_flag;
    // Preparation.
    c.dungeon2 = valet_dungeon2(unit);
    c.in_hug = unit.hug_state() != 0;
    // can_move_now needs the first decision, a phase other than 1 and no hug. move_ok adds that no
    // reason is set, so it is the stricter of the two.
    c.can_move_now = first_decision && !c.in_hug && phase != 1 && can_move(unit);
    c.move_ok = c.can_move_now && reason_of(unit) == 0;
    c.sight = unit.sight();

    // new_step, leader, remembered_match, in_passage, next_to_leader,
    // stacked, mode.
    c.new_step = !companion_flag && c.dungeon2 != nullptr && c.dungeon2->step_flag &&
                 c.dungeon2->step_counter_a != c.ai.turn_a && !c.in_hug;
    state_t* system = unit.system;
    if (system != nullptr) {
        // The context keeps this shared pointer beside the raw leader pointer, so that a leader
        // taken from the chain stays alive for the whole decision.
        c.leader_holder = system->previous_chain_unit(unit, false, true, false);
    }
    // With no unit ahead in the chain, the unit the turn runs around takes the leader's part. Both
    // may be null, so later steps test leader before they use it.
    c.leader = c.leader_holder != nullptr ? c.leader_holder.get() : other;

    const stratum::implement_t* floor = valet_floor(unit);
    c.remembered_match = false;
    // The match holds while the leader stands on the remembered cell. With no leader, or a leader
    // on another cell, the memory is wiped here, so a mere return to the old cell does not bring
    // the match back.
    if (c.leader != nullptr && c.ai.remembered_cell != valet_unset_cell &&
        c.ai.remembered_cell == static_cast<std::uint32_t>(valet_cell_index(*c.leader))) {
        c.remembered_match = true;
    } else {
        c.ai.remembered_cell = valet_unset_cell;
    }
    c.in_passage = floor != nullptr && stratum::is_passage_at(*floor, valet_corner(unit));
    if (c.leader != nullptr && footprints_adjacent(c.leader->footprint, unit.footprint)) {
        const bool one_wide = c.leader->footprint.x1 - c.leader->footprint.x0 == 1 &&
                              unit.footprint.x1 - unit.footprint.x0 == 1;
        const bool diagonal = c.leader->footprint.x0 != unit.footprint.x0 &&
                              c.leader->footprint.y1 != unit.footprint.y1;
        // In a passage, one-wide units that touch at a corner do not count as next to each other.
        // With the leader at (4,4), a unit at (5,5) differs in x0 and y1 and is refused, while one
        // at (5,4) shares y1 and counts.
        c.next_to_leader = !(c.in_passage && one_wide && diagonal);
    }
    if (system != nullptr) {
        const cell_pos_t own = valet_corner(unit);
        // Gathers the chain members that share this unit's cell, in reverse map order. Members
        // that no longer exist are passed over, and the holders keep the rest alive while raw
        // pointers to them are in use.
        for (auto it = system->chain_map.rbegin(); it != system->chain_map.rend(); ++it) {
            std::shared_ptr<unit::unit_t> member = it->second.lock();
            if (member == nullptr || member.get() == &unit || valet_corner(*member) != own) {
                continue;
            }
            c.stacked.push_back(member.get());
            c.stacked_holders.push_back(std::move(member));
        }
    }
    // Appended last, so the trails of the chain members on the cell are tried before this one.
    if (other != nullptr && valet_corner(*other) == valet_corner(unit)) {
        c.stacked.push_back(other);
    }
    // The mode that follow_trail and valet_unstack hand to can_step: 3 in situation 2, otherwise
    // 2.
    c.mode = situation == 2 ? 3 : 2;
    return c;
}

// Steps this unit onto the first usable cell in the recent cells of u, returning -1 after a step
// and 0 when none was made. With chain set, it first checks whether a valet ahead is crowding the
// target cell and tries to go around.
std::int32_t follow_trail(valet_context_t& c, unit::unit_t& u, bool chain) {
    unit::unit_t& me = c.unit;
    const stratum::implement_t* floor = valet_floor(me);
    // 1.
    const bool same = valet_corner(u) == valet_corner(me);
    // While the leader stays on the remembered cell, a unit already beside u keeps its place.
    // Sharing a cell is the exception, because then the unit still has to get off it.
    if (c.remembered_match && !same && footprints_adjacent(u.footprint, me.footprint)) {
        return 0;
    }
    // 2.
    log_t* log = log_of(u);
    // A unit that has not moved has left no trail to follow.
    if (log == nullptr || !log->moved || log->recent_cells.empty()) {
        return 0;
    }
    // 3.
    std::int32_t skip = valet_cell_index(u);
    // The cell u stands on is normally skipped. If both units share it, it is skipped just when it
    // heads a trail of two or more cells: with u on 23 and a trail of 23, 22 the target is 22.
    // Otherwise skip becomes -2, which matches no valid index, so a trail of 22, 21 yields 22.
    if (same) {
        skip = log->recent_cells.size() >= 2 && log->recent_cells.front() == skip ? skip : -2;
    }
    // 4. Unset cells and cells beyond the floor are passed over.
    cell_pos_t target{};
    bool found = false;
    for (const std::int32_t cell : log->recent_cells) {
        if (cell != skip && valet_decode(floor, cell, target)) {
            found = true;
            break;
        }
    }
    // The first usable trail cell decides. If it lies more than one cell from the footprint the
    // search ends, and older cells are not tried.
    if (!found || !valet_in_grown(me.footprint, target)) {
        return 0;
    }
    // 5.
    const cell_pos_t own = valet_corner(me);
    // A zero offset has no direction, which happens when the target is the cell the unit already
    // stands on.
    const std::int32_t d = dir8_of(horizontal_t<std::int32_t>{target.x - own.x, target.y - own.y});
    if (d < 0) {
        // Clearing can_move_now closes the way into step 10 that is meant for units sharing a
        // cell. move_ok is not touched and can still open that step.
        if (footprints_adjacent(u.footprint, me.footprint) && c.situation == 2 && c.ai.moved_b) {
            c.can_move_now = false;
        }
        return 0;
    }
    // 6.
    if (!can_step(me, d, c.mode)) {
        return 0;
    }
    // 7.
    const std::int32_t step_mode =
        valet_in_grown(u.footprint, target) && c.situation == 1 ? 0 : c.situation;
    // 8.
    if (chain && !c.in_passage && me.system != nullptr) {
        // Holds the members ahead, nearest first, up to and including the first one that is not a
        // valet. The set starts with this unit and stops the walk if the chain loops back on
        // itself.
        std::vector<std::shared_ptr<unit::unit_t>> members;
        std::set<const unit::unit_t*> seen{&me};
        std::shared_ptr<unit::unit_t> m = me.system->previous_chain_unit(me, true, true, false);
        while (m != nullptr && seen.insert(m.get()).second) {
            members.push_back(m);
            if (!is_valet(m.get())) {
                break;
            }
            m = me.system->previous_chain_unit(*m, true, true, false);
        }
        // Starts at the farthest member, so that one is first compared with itself. Its distance
        // to itself is 0, and no distance is below that, so the farthest member does not count as
        // crowding.
        const unit::unit_t* y = members.empty() ? nullptr : members.back().get();
        for (auto it = members.rbegin(); it != members.rend(); ++it) {
            unit::unit_t& x = **it;
            const cell_pos_t xc = valet_corner(x);
            const cell_pos_t yc = valet_corner(*y);
            // x crowds the target when it is a valet able to move, stands within one cell of the
            // target, and the member ahead of it is closer to the target than to x. With y at
            // (5,5), the target at (5,6) and x at (5,7), the distances are 1 and 2, so x crowds.
            const bool crowding = is_valet(&x) && can_move(x) && valet_chebyshev(xc, target) <= 1 &&
                                  valet_taxicab(yc, target) < valet_taxicab(yc, xc);
            // Moved on before the test, so that the next x is compared with the member directly
            // ahead of it even when this one is not crowding.
            y = &x;
            if (!crowding) {
                continue;
            }
            const cell_pos_t before = valet_corner(*members.front());
            // Turns away from d by one, two and three eighths of a circle; the opposite direction
            // is left out. The mask wraps the number: from d 0 the first pair is 1 and 7.
            for (std::int32_t k = 1; k <= 3; ++k) {
                const std::int32_t plus = (d + k) & 7;
                const std::int32_t minus = (d - k) & 7;
                // The side that ends closer to the member directly ahead goes first. On equal
                // distances the minus side does.
                const bool plus_first = valet_taxicab(valet_moved(own, plus), before) <
                                        valet_taxicab(valet_moved(own, minus), before);
                for (const std::int32_t side :
                     {plus_first ? plus : minus, plus_first ? minus : plus}) {
                    if (can_step(me, side, c.mode) &&
                        step_unit(c.orders, me, step_mode, 0, side, true)) {
                        return -1;
                    }
                }
            }
            // One crowding member is enough. If no side step worked, the unit falls through to the
            // plain step towards the target.
            break;
        }
    }
    // 9.
    return step_unit(c.orders, me, step_mode, 0, d, true) ? -1 : 0;
}

// Moves to the candidate whose nearest live enemy is farthest away. Candidates should arrive with
// a very large value, since the loop can only lower it. A candidate with direction -1 means
// staying put; choosing it returns false, as does a failure of the steps tried.
bool keep_from_enemies(valet_context_t& c, std::vector<keep_candidate_t> candidates) {
    if (candidates.empty()) {
        return false;
    }
    state_t* system = c.unit.system;
    if (system != nullptr) {
        for (const auto& [serial, held] : system->units) {
            if (held == nullptr || !valet_is_live_enemy(*held)) {
                continue;
            }
            const stratum::point_t centre = stratum::rect_center(held->footprint);
            for (keep_candidate_t& k : candidates) {
                const float dx = k.x - centre.x;
                const float dy = k.y - centre.y;
                // Keeps the squared distance to the nearest enemy. Enemies at 4 and 9 give 4,
                // while 5 and 6 give 5, so the second candidate wins although its farther enemy is
                // closer.
                k.value = std::min(k.value, dx * dx + dy * dy);
            }
        }
    }
    // Must come before the search: max_element returns the first of equal values, so the shuffle
    // is what breaks ties. With no live enemy all values stay equal and the shuffle alone decides.
    shuffle_with_stream(c.ai.stream[0], candidates);
    const auto best = std::max_element(
        candidates.begin(), candidates.end(),
        [](const keep_candidate_t& a, const keep_candidate_t& b) { return a.value < b.value; });
    if (best->dir == -1) {
        return false;
    }
    if (step_unit(c.orders, c.unit, c.situation, 0, best->dir, false)) {
        return true;
    }
    // Equal values keep their shuffled order, so a replay takes the same
    // step (an unfixed order would let replays part).
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const keep_candidate_t& a, const keep_candidate_t& b) { return a.value > b.value; });
    for (const keep_candidate_t& k : candidates) {
        // Steps ranked after staying put are not tried: if nothing ahead of it in the list worked,
        // the unit stays.
        if (k.dir == -1) {
            return false;
        }
        if (step_unit(c.orders, c.unit, c.situation, 0, k.dir, false)) {
            return true;
        }
    }
    return false;
}

// Moves towards the leader, returning -1 after a step, 0 when nothing was done, or the result of a
// skill used against a blocker. allow_skill is false from step 7; step 10.4 passes whatever the
// skill gate left.
std::int32_t approach_leader(valet_context_t& c, bool allow_skill) {
    if (c.leader == nullptr) {
        return 0;
    }
    unit::unit_t& me = c.unit;
    // 1.
    const std::int32_t room = room_of_cell(valet_floor(me), me.footprint.x0, me.footprint.y0);
    const bool sees = in_view(me, *c.leader, room, view_record_t{c.sight.radius, false});
    // 2.
    if (room != -1) {
        // Inside a room this one approach settles the matter, and neither the blocker skill nor
        // the step off the trail is tried.
        return approach_unit_guarded(c.orders, me, c.situation, true, false, sees, room, *c.leader,
                                     nullptr, nullptr) != 0
                   ? -1
                   : 0;
    }
    // 3.
    bool blocker = false;
    // Outside a room this first approach also reports, through blocker, whether something stood in
    // the way.
    if (approach_unit_guarded(c.orders, me, c.situation, true, true, sees, -1, *c.leader, &blocker,
                              nullptr) != 0) {
        return -1;
    }
    // A reported blocker is worth a skill attempt. If the attempt yields 0, the movement tries
    // below still follow.
    if (blocker && allow_skill && c.phase >= 1 && can_use_skills(me)) {
        const std::int32_t r = valet_plain_skill_use(c, "blocker skill use");
        if (r != 0) {
            return r;
        }
    }
    // 4.
    const std::int32_t off = step_off_trail(c.orders, me, c.situation);
    // A positive answer means a step was made, a negative one ends the approach with nothing done,
    // and 0 leaves room for a last approach with the fourth argument now false.
    if (off > 0) {
        return -1;
    }
    if (off < 0) {
        return 0;
    }
    return approach_unit_guarded(c.orders, me, c.situation, false, false, sees, -1, *c.leader,
                                 nullptr, nullptr) != 0
               ? -1
               : 0;
}

namespace {

// Step 4.3: off a shared cell, towards the neighbour near most of `other`,
// the member before and the member after.
std::int32_t valet_unstack(valet_context_t& c) {
    unit::valet_unit_t& me = c.unit;
    std::shared_ptr<unit::unit_t> before;
    if (me.system != nullptr) {
        before = me.system->previous_chain_unit(me, true, true, false);
    }
    const std::shared_ptr<unit::unit_t> after = me.next(true);
    const cell_pos_t own = valet_corner(me);
    // Sorted from the highest score down, so the loop below reaches the best neighbours first. A
    // cell near both other and the member before scores 2 and comes ahead of one that is near the
    // member after alone, with 1.
    std::map<std::int32_t, std::vector<std::int32_t>, std::greater<>> by_score;
    for (std::int32_t d = 0; d < 8; ++d) {
        if (!can_step(me, d, c.mode)) {
            continue;
        }
        const cell_pos_t cell = valet_moved(own, d);
        std::int32_t points = 0;
        if (c.other != nullptr && valet_chebyshev(cell, valet_corner(*c.other)) <= 1) {
            ++points;
        }
        if (before != nullptr && valet_in_grown(before->footprint, cell)) {
            ++points;
        }
        if (after != nullptr && valet_in_grown(after->footprint, cell)) {
            ++points;
        }
        by_score[points].push_back(d);
    }
    // One bit of the unit's record decides whether odd or even directions are tried first among
    // neighbours of equal score.
    const bool odd_first = (valet_record_byte(me, 80) & 0x01u) != 0;
    for (auto& [points, dirs] : by_score) {
        // A single direction is not shuffled, so it draws nothing from the random stream.
        if (dirs.size() > 1) {
            shuffle_with_stream(c.ai.stream[0], dirs);
        }
        // Stable on purpose: the preferred half moves to the front, while both halves keep their
        // shuffled order.
        std::stable_partition(dirs.begin(), dirs.end(),
                              [odd_first](std::int32_t d) { return (d % 2 == 0) != odd_first; });
        for (const std::int32_t d : dirs) {
            if (step_unit(c.orders, me, c.mode, 0, d, false)) {
                return -1;
            }
        }
    }
    return 0;
}

// Step 5.4 and 5.5: the trail cells of the party ahead, nearest first.
std::int32_t valet_walk_trail_cells(valet_context_t& c, std::int32_t room, bool filter) {
    // Gathers up to six recent cells from the leader and from each unit ahead of it, then
    // approaches them in order of distance until one step succeeds. It returns -1 after a step,
    // otherwise 0.
    unit::valet_unit_t& me = c.unit;
    const stratum::implement_t* floor = valet_floor(me);
    // Keyed by the sum of two distances, each saturated at the 32-bit
    // maximum (a unit parked off the floor): summed in 64 bits.
    using buckets_t = std::map<std::int64_t, std::vector<cell_pos_t>>;
    buckets_t first;
    buckets_t second;
    std::set<std::int32_t> taken;
    std::set<const unit::unit_t*> walked;
    const cell_pos_t own = valet_corner(me);
    std::shared_ptr<unit::unit_t> holder = c.leader_holder;
    unit::unit_t* u = c.leader;
    // The set of walked units ends the loop if the chain leads back to a unit already seen.
    while (u != nullptr && walked.insert(u).second) {
        if (const log_t* log = log_of(*u)) {
            const std::size_t n = std::min<std::size_t>(6, log->recent_cells.size());
            for (std::size_t i = 0; i < n; ++i) {
                const std::int32_t index = log->recent_cells[i];
                cell_pos_t cell{};
                // Unset cells and cells beyond the floor count among the six
                // but never reach the approach.
                if (!valet_decode(floor, index, cell) || !taken.insert(index).second) {
                    continue;
                }
                // Adds the way from this unit to the cell and from u to the cell. With this unit
                // at (2,2), the cell at (4,3) and u at (7,3), the key is 2 + 3 = 5. Cells from the
                // trail of other go into the second map, which is tried after the first is used
                // up.
                const std::int64_t key = std::int64_t{valet_chebyshev(own, cell)} +
                                         valet_chebyshev(valet_corner(*u), cell);
                (u == c.other ? second : first)[key].push_back(cell);
            }
        }
        auto* chained = dynamic_cast<unit::has_unit_chain_t*>(u);
        if (chained == nullptr) {
            break;
        }
        // Keeps the next unit alive while its log is read; u is just a raw view of it.
        holder = chained->prev(true, true, false);
        u = holder.get();
    }
    for (buckets_t* map : {&first, &second}) {
        for (auto& [key, cells] : *map) {
            // Cells the unit could not occupy are dropped when it is in a room and has a target in
            // sight. Elsewhere the approach itself has to cope with them.
            if (room != -1 && filter && me.system != nullptr) {
                const std::int32_t size = me.footprint.x1 - me.footprint.x0;
                std::erase_if(cells, [&](const cell_pos_t& cell) {
                    return !can_occupy(*me.system, cell, me.record_id(), size, 1, false);
                });
            }
            // Cells with equal keys are tried in the order they were found, so the trail of a unit
            // nearer in the chain comes first.
            for (const cell_pos_t& cell : cells) {
                if (approach_rect(c.orders, me, c.situation, false, 0,
                                  cell_rect_t{cell.x, cell.y, cell.x + 1, cell.y + 1})) {
                    return -1;
                }
            }
        }
    }
    return 0;
}

// Step 10.2's candidate cells beside the leader from which the basic attack
// finds a target; the footprint is put back on every path.
std::vector<std::pair<std::int32_t, cell_pos_t>> valet_attack_cells(valet_context_t& c,
                                                                    std::int32_t step_mode,
                                                                    bool in_room) {
    unit::valet_unit_t& me = c.unit;
    std::vector<std::pair<std::int32_t, cell_pos_t>> out;
    const cell_pos_t own = valet_corner(me);
    // The leader must not be null here; step 10.2 checks that before it calls.
    const cell_pos_t lead = valet_corner(*c.leader);
    for (const std::int32_t d : valet_directions(in_room)) {
        if (!can_step(me, d, step_mode)) {
            continue;
        }
        const cell_pos_t cell = valet_moved(own, d);
        // Keeps just those cells that leave the unit within one cell of the leader.
        if (valet_chebyshev(cell, lead) > 1) {
            continue;
        }
        const cell_rect_t saved = me.footprint;
        // The destructor runs at the end of each pass of the loop, so every direction is tested
        // from the true footprint, even if the target search throws.
        struct restore_t {
            unit::unit_t& u;
            cell_rect_t r;
            ~restore_t() { u.footprint = r; }
        } restore{me, saved};
        // Puts the unit on the cell for the length of the search, at its own size, so that the
        // target search answers as if it already stood there.
        me.footprint = {cell.x, cell.y, cell.x + (saved.x1 - saved.x0),
                        cell.y + (saved.y1 - saved.y0)};
        if (first_basic_attack_target(me) != nullptr) {
            out.emplace_back(d, cell);
        }
    }
    return out;
}

bool valet_holds_command(unit::unit_t* other) {
    if (other == nullptr) {
        return false;
    }
    // The command of a unit without a player state is none: no state is
    // made for asking.
    const pc_t* pc = other->pc.get();
    // Counts as holding a command when it is told to wait in place or has a command entry. Step
    // 10.2 then does not look for a better attack cell.
    return pc != nullptr && (pc->command_id == valet_wait_command || pc->command_entry != nullptr);
}

// Starting value for keep_from_enemies, large enough for the first live enemy to replace it.
constexpr float valet_far = std::numeric_limits<float>::max();

}  // namespace

std::int32_t think_valet(act::order_list_t& orders, std::shared_ptr<act::action_t>& action_out,
                         unit::valet_unit_t& unit, std::int32_t situation, unit::unit_t* other,
                         std::int32_t phase, bool may_act, bool first_decision,
                         bool companion_flag) {
    return think_valet_traced(orders, action_out, unit, situation, other, phase, may_act,
                              first_decision, companion_flag, nullptr);
}

// Runs the whole decision and, if trace is given, adds a label to it for each skill attempt. The
// steps run in a fixed order, and each returns as soon as it has acted.
std::int32_t think_valet_traced(act::order_list_t& orders,
                                std::shared_ptr<act::action_t>& action_out,
                                unit::valet_unit_t& unit, std::int32_t situation,
                                unit::unit_t* other, std::int32_t phase, bool may_act,
                                bool first_decision, bool companion_flag,
                                std::vector<std::string>* trace) {
    // Has to come first, because building the context dereferences the AI state.
    if (ai_of(unit) == nullptr) {
        return 0;
    }
    // 1 and 3.
    valet_context_t c = make_valet_context(orders, action_out, unit, situation, other, phase,
                                           may_act, first_decision, companion_flag);
    c.trace = trace;
    state_t* system = unit.system;
    // 2. A companion's extra act follows the member before's prepared use.
    if (phase == 3) {
        // Phase 3 needs leave to act, a game record and a battle, and does not run for a decision
        // with the companion flag.
        if (!may_act || companion_flag || system == nullptr || c.dungeon2 == nullptr) {
            return 0;
        }
        const std::shared_ptr<unit::unit_t> before =
            system->previous_chain_unit(unit, true, true, true);
        const std::shared_ptr<unit::unit_t> self = unit.shared_unit();
        // The member ahead must be a valet listed in the relocation map, and the second step
        // counter must have moved on since this unit's last stamp. Otherwise there is nothing to
        // follow up and the phase ends with 0.
        if (before == nullptr || !is_valet(before.get()) || self == nullptr ||
            !data::in_relocation_map(*c.dungeon2, before->record_id()) ||
            data::second_step_counter(*c.dungeon2) == c.ai.turn_b) {
            return 0;
        }
        const auto [width, height] = valet_floor_size(unit);
        c.phase3_relocation =
            std::make_shared<warpable_t>(*c.dungeon2, width, height, before, self);
        // Phase 3 is for skills, so both movement flags are cleared. Setting new_step lets the
        // skill gate accept the phase and makes step 9 open treatment 3.
        c.can_move_now = false;
        c.move_ok = false;
        c.new_step = true;
    }

    // 4. Following.
    bool holding = false;
    bool closing = false;
    // Saved before the lines below can clear move_ok. A unit that skips following because of a new
    // step can thus still move in step 10 when no skill came of it.
    const bool movement_flag = c.move_ok;
    // A unit alone on its cell in a new step goes straight to the skill attempt, and a unit in a
    // hug does not follow at all.
    const bool skipped = (c.stacked.empty() && c.new_step) || c.in_hug;
    std::int32_t room = room_of_cell(valet_floor(unit), unit.footprint.x0, unit.footprint.y0);
    if (skipped) {
        c.move_ok = false;
    } else {
        // Units sharing the cell come first, and this is the one call that allows the detour
        // around a crowding valet.
        for (unit::unit_t* u : c.stacked) {
            if (follow_trail(c, *u, true) == -1) {
                return -1;
            }
        }
        if (c.leader != nullptr && valet_corner(*c.leader) != valet_corner(unit) &&
            follow_trail(c, *c.leader, false) == -1) {
            return -1;
        }
        // The last resort for a shared cell: when no trail could be followed, any neighbour the
        // unit can step to will do.
        if (!c.stacked.empty() && valet_unstack(c) == -1) {
            return -1;
        }
        // 5. Holding and closing up.
        bool decided = false;
        if (c.next_to_leader || phase == 1) {
            const log_t* leader_log = c.leader != nullptr ? log_of(*c.leader) : nullptr;
            // Beside the leader or in phase 1, the unit holds in situation 2, or when it shares no
            // cell and the leader has not moved. Being decided here also skips closing up and the
            // trail walk.
            if (situation == 2 ||
                (c.stacked.empty() && (leader_log == nullptr || !leader_log->moved))) {
                holding = true;
                decided = true;
            }
        }
        if (!decided) {
            const log_t* own_log = log_of(unit);
            const std::int32_t reason = own_log != nullptr ? own_log->reason : 0;
            if ((reason < 0 && c.leader != nullptr &&
                 valet_chebyshev(valet_corner(*c.leader), valet_corner(unit)) > 2) ||
                c.sight.unlimited) {
                // Set for a negative logged reason with the leader more than two cells away, or
                // for unlimited sight. In the second case it merely skips the trail walk: step 7
                // leaves such a unit out, and step 10.4 tries its neighbour cells instead.
                closing = true;
                decided = true;
            }
        }
        if (!decided) {
            // A target in sight inside a room, or a match on the remembered cell, keeps a unit
            // that is already beside the leader where it is. The same flag makes the trail walk
            // drop cells the unit cannot occupy.
            const bool filter = room != -1 && valet_can_attack(unit, c.sight);
            if ((filter || c.remembered_match) && c.leader != nullptr &&
                footprints_adjacent(unit.footprint, c.leader->footprint) &&
                valet_corner(*c.leader) != valet_corner(unit)) {
                decided = true;
            }
            if (!decided && valet_walk_trail_cells(c, room, filter) == -1) {
                return -1;
            }
        }
    }

    // 6. Reason.
    const std::int32_t reason = reason_of(unit);
    // A positive reason clears move_ok but leaves skills open; a negative one ends the decision.
    // The check comes after the following steps, so those have already had their turn.
    if (reason > 0) {
        c.move_ok = false;
    } else if (reason < 0) {
        return 0;
    }

    // 7. Closing up by approach.
    if (closing && c.move_ok && phase >= 2 && !c.next_to_leader && !c.sight.unlimited) {
        // Passes false, so that a blocker does not bring on a skill here, ahead of the skill gate.
        const std::int32_t r = approach_leader(c, false);
        if (r != 0) {
            return r;
        }
    }

    // 8. Skill gate.
    bool allowed = true;
    // After an earlier move recorded in moved_b, a skill is ruled out in situation 2 and whenever
    // may_act is false.
    if ((!may_act || situation == 2) && c.ai.moved_b) {
        allowed = false;
    }
    if ((phase == 3 && !c.new_step) || bogey_blocked(unit) || unit.has_passive(161)) {
        allowed = false;
    }
    // Phase 1 asks for a cause: a new step in which following was skipped, a place beside the
    // leader, or a target the basic attack can find.
    if (allowed && phase == 1 && !(c.new_step && skipped) && !c.next_to_leader &&
        !valet_can_attack(unit, c.sight)) {
        allowed = false;
    }
    // A unit sharing its cell does not enter here. Its permission stays as it is, so it first
    // tries to move apart and may still use a skill in step 10.4 or 11.
    if (allowed && c.stacked.empty() && phase >= 1 && can_use_skills(unit)) {
        // 9. Skill use (none without game data: no step counters to stamp).
        if (c.dungeon2 != nullptr) {
            const treatment_ptr scope =
                c.new_step ? valet_scope_3(unit) : valet_cell_scope(unit, c.ai);
            std::shared_ptr<warpable_t> relocation = c.phase3_relocation;
            // In phase 1 of a new step the relocation is built around the leader and this unit. A
            // relocation from phase 3 takes precedence, and otherwise a fresh one is made.
            if (relocation == nullptr && phase == 1 && c.new_step && skipped &&
                c.leader != nullptr) {
                const auto [width, height] = valet_floor_size(unit);
                std::shared_ptr<unit::unit_t> lead = c.leader->shared_unit();
                relocation = std::make_shared<warpable_t>(*c.dungeon2, width, height, lead,
                                                          unit.shared_unit());
            }
            if (relocation == nullptr) {
                relocation = valet_fresh_relocation(*c.dungeon2);
            }
            const std::int32_t r = valet_score(c, *relocation, score_shot_t{}, "skill use");
            if (r != 0) {
                return r;
            }
        }
        const plan_t& plan = c.ai.plan_a;
        // A stored plan is retried for one turn only and from the same cell: a plan made in turn 7
        // is taken up in turn 8, and not in turn 9 or after the unit has moved.
        if (phase == 2 && plan.is_set() && system != nullptr && c.dungeon2 != nullptr &&
            plan.cell == static_cast<std::uint32_t>(valet_cell_index(unit)) &&
            plan.turn + 1u == system->state().turn_pc) {
            const treatment_ptr scope = valet_scope_3(unit);
            const std::unique_ptr<warpable_t> relocation = valet_fresh_relocation(*c.dungeon2);
            // The shot carries the plan's direction, so this attempt uses a preset facing, unlike
            // the one before it.
            const std::int32_t r = valet_score(
                c, *relocation, score_shot_t{plan.direction, true, false, true}, "plan retry");
            if (r != 0) {
                return r;
            }
        }
        // The skill attempt has been made and came to nothing, so the blocker skill and the
        // fallback in step 11 must not repeat it.
        allowed = false;
    }
    c.skill_allowed = allowed;

    // 10. Movement.
    if (c.move_ok || (phase >= 2 && movement_flag) || (c.can_move_now && !c.stacked.empty())) {
        const bool in_room = room != -1;
        if (!c.sight.unlimited && c.leader != nullptr) {
            // 10.1.
            const bool keep_still = unit.has_passive(52) || bogey_blocked(unit);
            const std::int32_t step_mode = situation == 2 || c.new_step ? 3 : 0;
            const bool flag_10 = (valet_record_byte(unit, 70) & 0x10u) != 0;
            // 10.2.
            if (c.next_to_leader && !keep_still && !(holding && situation == 2) &&
                !valet_holds_command(other) &&
                find_first_target(unit, 5, true, basic_attack_area(unit), nullptr, false) ==
                    nullptr) {
                // Reached when no target is found from the present cell, so the unit looks for a
                // neighbouring cell beside the leader that would give it one.
                auto cells = valet_attack_cells(c, step_mode, in_room);
                if (!cells.empty()) {
                    bool stepped = false;
                    if (flag_10) {
                        // Holds no entry for staying put, so keep_from_enemies goes through all
                        // these cells, farthest from the enemies first, before it gives up.
                        std::vector<keep_candidate_t> keep;
                        for (const auto& [d, cell] : cells) {
                            keep.push_back({d, valet_far, static_cast<float>(cell.x),
                                            static_cast<float>(cell.y)});
                        }
                        stepped = keep_from_enemies(c, std::move(keep));
                    }
                    if (stepped) {
                        return -1;
                    }
                    // Used when the record bit is not set or none of the steps above worked: the
                    // same cells are approached in random order.
                    shuffle_with_stream(c.ai.stream[0], cells);
                    for (const auto& entry : cells) {
                        if (approach_cell(orders, unit, situation, false, 0, entry.second)) {
                            return -1;
                        }
                    }
                }
            }
            // 10.3.
            if (c.next_to_leader && (keep_still || flag_10 || !c.stacked.empty())) {
                std::vector<keep_candidate_t> keep;
                const cell_rect_t& lead = c.leader->footprint;
                for (const std::int32_t d : valet_directions(in_room)) {
                    const cell_pos_t step = stratum::direction_offset(d);
                    const cell_rect_t moved{unit.footprint.x0 + step.x, unit.footprint.y0 + step.y,
                                            unit.footprint.x1 + step.x, unit.footprint.y1 + step.y};
                    // The new place must touch the leader without coinciding with it. Outside a
                    // room it must also share a row or column: with the leader at (4,4), (5,4)
                    // passes and (5,5) does not.
                    if (!footprints_adjacent(moved, lead) || moved == lead ||
                        (!in_room && moved.x0 != lead.x0 && moved.y0 != lead.y0) ||
                        !can_step(unit, d, step_mode) ||
                        (system != nullptr && system->rect_has_kind1015_object(moved))) {
                        continue;
                    }
                    keep.push_back(
                        {d, valet_far, static_cast<float>(moved.x0), static_cast<float>(moved.y0)});
                }
                // Staying competes on equal terms, so the unit leaves its cell when another is
                // farther from the nearest enemy. If all values tie, the shuffle decides between
                // moving and staying.
                keep.push_back({-1, valet_far, static_cast<float>(unit.footprint.x0),
                                static_cast<float>(unit.footprint.y0)});
                if (keep_from_enemies(c, std::move(keep))) {
                    return -1;
                }
            }
        }
        // 10.4.
        if ((c.move_ok || movement_flag) && phase >= 2 && !c.next_to_leader) {
            if (c.sight.unlimited) {
                std::vector<neighbour_t> cells = shuffled_neighbours(unit);
                // Brings the neighbour straight ahead to the front and keeps the shuffled order of
                // the others, so the unit tends to walk on in the direction it faces.
                std::stable_partition(cells.begin(), cells.end(),
                                      [&unit](const neighbour_t& n) { return n.dir == unit.dir; });
                if (try_neighbours(orders, unit, situation, 0, cells)) {
                    return -1;
                }
            }
            if (!c.in_passage) {
                // Skipped in a passage. The flag is still true here just when step 9 was passed
                // by, which lets a blocker be met with a skill.
                const std::int32_t r = approach_leader(c, c.skill_allowed);
                if (r != 0) {
                    return r;
                }
            }
        }
    }

    // 11. Fallback skill use.
    if (c.skill_allowed && phase >= 1 && can_use_skills(unit)) {
        // Serves units that step 9 passed over because they shared a cell, now that no movement
        // has ended the decision.
        const std::int32_t r = valet_plain_skill_use(c, "fallback skill use");
        if (r != 0) {
            return r;
        }
    }
    // 12.
    return 0;
}

// Gives the bogey unit its decision, which is a skill use or nothing; it does not move from here.
// A chain of checks comes first, and each one that fails returns 0 before a treatment or a
// relocation is set up.
std::int32_t think_bogey(act::order_list_t& orders, std::shared_ptr<act::action_t>& action_out,
                         unit::bogey_unit_t& bogey, std::int32_t situation, unit::unit_t* other,
                         std::int32_t phase, bool may_act) {
    unit::unit_t& unit = bogey;
    // 1.
    if (!may_act) {
        return 0;
    }
    // 2.
    if (reason_of(unit) < 0) {
        return 0;
    }
    // 3.
    data::dungeon2_state_t* dungeon2 = valet_dungeon2(unit);
    ai_t* ai = ai_of(unit);
    state_t* system = unit.system;
    if (ai == nullptr || system == nullptr || dungeon2 == nullptr) {
        return 0;
    }
    // 4.
    const std::shared_ptr<unit::unit_t> designated = system->held_act_unit.lock();
    const std::shared_ptr<unit::player_unit_t> player = system->get_player();
    // The bogey acts only while the held act unit is the player itself. An expired holder or a
    // missing player ends the decision.
    if (designated == nullptr || player == nullptr ||
        designated.get() != static_cast<unit::unit_t*>(player.get())) {
        return 0;
    }
    // Looks at the top byte of the skill id of an action already present: an id of 0x14000001
    // gives 0x14 and stops the bogey. With no action there is nothing to test.
    if (action_out != nullptr &&
        (static_cast<std::uint32_t>(action_out->skill.id()) >> 24) == 0x14u) {
        return 0;
    }
    // 5.
    const bool unlimited = unit.has_passive(29);
    // 6.
    if ((situation == 2 && ai->moved_b) || phase == 3 || bogey_blocked(unit) || phase < 1 ||
        !can_use_skills(unit)) {
        return 0;
    }
    // 7.
    const cell_list_t cells = ai->special_cells;
    // Held until the function returns, so scoring runs under it; null when there are no shared
    // battle values.
    const treatment_ptr scope =
        system->globals != nullptr ? enter_cell_treatment(*system->globals, cells) : nullptr;
    const std::unique_ptr<warpable_t> relocation = valet_fresh_relocation(*dungeon2);
    // 8.
    const std::int32_t r = score(orders, action_out, unit, other, situation, *relocation, unlimited,
                                 nullptr, 2, score_shot_t{});
    // 9.
    if (r != 0) {
        // The same stamp that valet_score gives a valet, made here because this path calls score
        // directly.
        valet_stamp(dungeon2, *ai);
        return r;
    }
    return 0;
}

}  // namespace tavrin::battle::logic
