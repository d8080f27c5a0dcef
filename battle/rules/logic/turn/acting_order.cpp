/*
 * Filters and sorts the units that may act, and runs the step of one of them. In npc_act a step
 * notes the cells of the units, asks think for a decision, books the result in the turn context
 * and the unit's AI state, then compares cells to find who moved and reports that. The context's
 * acted set ties the parts together: npc_act fills it and may_act_now reads it. Decisions, move
 * reports and view updates go through hooks that may be empty, so each is tested before its call.
 * The comparators cache answers per unit, so one object should serve one sort while positions
 * stand still.
 */
#include "battle/rules/logic/turn/acting_order.h"

#include <limits>
#include <utility>

#include "battle/presentation/act/act_action.h"
#include "battle/rules/logic/turn/turn_context.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/small_records.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

// Squared distance, enough for comparing without a root: (2,3) to (5,7) gives 9 + 16 = 25. The
// first operand is widened before the subtraction so that distant coordinates cannot overflow 32
// bits.
std::int64_t square_distance(horizontal_t<std::int32_t> a, horizontal_t<std::int32_t> b) {
    const std::int64_t dx = static_cast<std::int64_t>(a.x) - b.x;
    const std::int64_t dy = static_cast<std::int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

horizontal_t<std::int32_t> top_left(const unit::unit_t& unit) {
    return {unit.footprint.x0, unit.footprint.y0};
}

// A unit without a record gets class 0 and so sorts ahead of class 1.
std::int32_t acting_class(const unit::unit_t& unit) {
    return unit.record != nullptr ? unit.record->i32_at(16) : 0;
}

// The formation key: {-1, false} for the player, the table's entry for
// other party units ({INT_MAX, false} without one), {INT_MAX, false} else.
formation_entry_t formation_key(const state_t& system, const unit::unit_t& unit) {
    if ((unit.side.ally & unit::side_t::ally_player) != 0) {
        return {-1, false};
    }
    if (unit.side.ally != 0) {
        const auto found = system.formation.find(static_cast<std::int32_t>(unit.serial));
        if (found != system.formation.end()) {
            return found->second;
        }
    }
    return {std::numeric_limits<std::int32_t>::max(), false};
}

// Orders a live unit before a gone one; {decided, answer}.
std::pair<bool, bool> gone_order(const std::shared_ptr<unit::unit_t>& a,
                                 const std::shared_ptr<unit::unit_t>& b) {
    // Two gone units are decided as equal, {true, false}. When the result is undecided both
    // pointers are non-null, which the comparators rely on when they dereference them next.
    if (a == nullptr || b == nullptr) {
        return {true, a != nullptr && b == nullptr};
    }
    return {false, false};
}

// The further-ahead rule of two units facing one way in a corridor:
// {decided, a first}.
std::pair<bool, bool> ahead_order(std::int32_t facing, const unit::unit_t& a,
                                  const unit::unit_t& b) {
    // Ahead means smaller y0 for facing 0, larger x0 for 2, larger y0 for 4 and smaller x0 for 6.
    // Facing 0 with y0 of 4 against 6 puts a first. Equal coordinates, and facings outside these
    // four, leave the pair undecided for the later rules.
    switch (facing) {
        case 0:
            return {a.footprint.y0 != b.footprint.y0, a.footprint.y0 < b.footprint.y0};
        case 2:
            return {a.footprint.x0 != b.footprint.x0, a.footprint.x0 > b.footprint.x0};
        case 4:
            return {a.footprint.y0 != b.footprint.y0, a.footprint.y0 > b.footprint.y0};
        case 6:
            return {a.footprint.x0 != b.footprint.x0, a.footprint.x0 < b.footprint.x0};
        default:
            return {false, false};
    }
}

// The smallest squared distance from the unit's top-left cell to another
// live unit's, from 2147483647.
std::int64_t nearest_other(const state_t& system, const unit::unit_t& unit) {
    // The start value is also a cap: a unit with no other live unit, or with none nearer than
    // this, gets 2147483647.
    std::int64_t best = 2147483647;
    for (const auto& [serial, other] : system.units) {
        if (other == nullptr || other.get() == &unit || !other->is_alive()) {
            continue;
        }
        const std::int64_t d = square_distance(top_left(unit), top_left(*other));
        if (d < best) {
            best = d;
        }
    }
    return best;
}

bool is_trap(unit::lower_t& object) {
    return dynamic_cast<unit::ltrap_t*>(&object) != nullptr;
}

}  // namespace

// Finds the owning pointer for a plain reference. The address is compared as well as the serial,
// so a different object registered under the same serial gives null.
std::shared_ptr<unit::unit_t> shared_unit(state_t& system, const unit::unit_t& unit) {
    const auto found = system.units.find(unit.serial);
    if (found != system.units.end() && found->second.get() == &unit) {
        return found->second;
    }
    return nullptr;
}

void advance_act_serial(state_t& system) {
    if (system.globals != nullptr) {
        ++system.globals->kept.act_serial;
    }
}

// Without a hook the answer is 0, which npc_act treats as neither of its two special answers and
// so leaves view_dirty as it was.
std::int32_t report_moves(state_t& system, act::action_t* act, act::order_list_t& orders,
                          const moved_units_t& moved, bool flag) {
    if (system.hooks() == nullptr || !system.hooks()->report_moves) {
        return 0;
    }
    return system.hooks()->report_moves(system, act, orders, moved, flag);
}

void redo_view_scope(turn_context_t& context) {
    // Cleared before the early return, so the request counts as served even when there is no
    // player or no hook.
    context.view_dirty = 0;
    const std::shared_ptr<unit::player_unit_t> player = context.system.get_player();
    if (player == nullptr || context.system.hooks() == nullptr ||
        !context.system.hooks()->view_scope) {
        return;
    }
    const unit::sight_t sight = player->sight();
    view_scope_request_t request;
    // The request carries either the action or the order list, never both; an existing action
    // takes precedence.
    if (context.act != nullptr) {
        request.act = context.act.get();
    } else {
        request.orders = &context.orders;
    }
    request.cell = cell_index_of(context.system, *player);
    request.sight_radius = sight.radius;
    request.unlimited = sight.unlimited;
    request.keyed = false;
    request.force = true;
    context.system.hooks()->view_scope(context.system, *player, request);
}

std::int32_t think(state_t& system, act::order_list_t& orders, std::shared_ptr<act::action_t>& act,
                   unit::unit_t& unit, std::int32_t speed_mode, unit::unit_t* actor,
                   std::int32_t operation, bool skills_allowed, bool second_decision, bool flag) {
    // The serial moves on before the hook is tested, so each call uses up a number even when no
    // decision is made.
    advance_act_serial(system);
    if (system.hooks() == nullptr || !system.hooks()->think) {
        return 0;
    }
    return system.hooks()->think(orders, act, unit, speed_mode, actor, operation, skills_allowed,
                                 second_decision, flag);
}

// The tests run from the unit's own state to this step's bookkeeping. The last one reads the set
// npc_act fills, so a unit that acted or passed is refused until its serial leaves that set.
bool may_act_now(const turn_context_t& context, unit::unit_t& unit) {
    if (unit.is_record_flagged()) {
        return false;
    }
    constexpr std::uint8_t player_or_bogey = unit::side_t::ally_player | unit::side_t::ally_bogey;
    if ((unit.side.ally & player_or_bogey) == 0 && dynamic_cast<unit::npc_unit_t*>(&unit)) {
        if (ai_t* ai = ai_of(unit)) {
            if (context.quiet && (ai->acted || ai->moved_a)) {
                return false;
            }
            if (ai->flag_d && unit.side.foe != 0) {
                return false;
            }
        }
    }
    // This mask differs from the one above: a valet is exempt here, whereas the player is exempt
    // from the AI tests and not from this one.
    constexpr std::uint8_t valet_or_bogey = unit::side_t::ally_valet | unit::side_t::ally_bogey;
    if ((unit.side.ally & valet_or_bogey) == 0 && unit.reason() < 0) {
        return false;
    }
    return context.acted.count(static_cast<std::int32_t>(unit.serial)) == 0;
}

bool extra_round_filter(unit::unit_t& unit, std::vector<std::shared_ptr<unit::unit_t>>& slowed) {
    const std::int32_t state = unit.kind27_state();
    if (state == 0) {
        return false;
    }
    if (state > 0) {
        return true;
    }
    if (unit.system != nullptr) {
        // A slowed unit is listed when its own system still registers it; otherwise it is dropped
        // without notice. The answer is false in both cases.
        if (std::shared_ptr<unit::unit_t> held = shared_unit(*unit.system, unit)) {
            slowed.push_back(std::move(held));
        }
    }
    return false;
}

companion_order_less::companion_order_less(state_t& system,
                                           const std::shared_ptr<unit::unit_t>& actor)
    : system_(system), actor_(actor) {
    // The actor's cell is taken once here, so every comparison of the sort measures against the
    // same place even if the actor pointer is later shared elsewhere.
    if (actor_ != nullptr) {
        actor_cell_ = top_left(*actor_);
    }
}

// The answer is kept by serial, which avoids a scan of all units for each comparison and keeps the
// answer constant during the sort. An object reused after units have moved would give old answers.
bool companion_order_less::stacked(const std::shared_ptr<unit::unit_t>& unit) {
    const auto memo = stacked_memo_.find(unit->serial);
    if (memo != stacked_memo_.end()) {
        return memo->second;
    }
    bool result = false;
    const horizontal_t<std::int32_t> cell = top_left(*unit);
    // The actor is not stacked merely for standing on its own cell; it takes the loop below, which
    // looks for another live unit there.
    if (actor_ != nullptr && unit != actor_ && cell == actor_cell_) {
        result = true;
    } else {
        for (const auto& [serial, other] : system_.units) {
            if (other != nullptr && other != unit && other->is_alive() &&
                top_left(*other) == cell) {
                result = true;
                break;
            }
        }
    }
    stacked_memo_.emplace(unit->serial, result);
    return result;
}

bool companion_order_less::operator()(const weak_unit_t& wa, const weak_unit_t& wb) {
    const std::shared_ptr<unit::unit_t> a = wa.lock();
    const std::shared_ptr<unit::unit_t> b = wb.lock();
    if (const auto [decided, answer] = gone_order(a, b); decided) {
        return answer;
    }
    // One non-valet is enough to make the pair equal, so a stable sort does not move them past
    // each other by this comparison.
    if ((a->side.ally & unit::side_t::ally_valet) == 0 ||
        (b->side.ally & unit::side_t::ally_valet) == 0) {
        return false;
    }
    const bool stacked_a = stacked(a);
    const bool stacked_b = stacked(b);
    if (stacked_a != stacked_b) {
        return stacked_a;
    }
    const formation_entry_t key_a = formation_key(system_, *a);
    const formation_entry_t key_b = formation_key(system_, *b);
    // The flag outweighs the rank: a clear flag with rank 9 comes before a set flag with rank 1.
    if (key_a.flag != key_b.flag) {
        return !key_a.flag;
    }
    return key_a.rank < key_b.rank;
}

enemy_order_less::enemy_order_less(state_t& system, const std::shared_ptr<unit::unit_t>& actor)
    : system_(system), actor_(actor) {
    // Without an actor the room stays -1, which switches off the engaged rule in operator().
    if (actor_ != nullptr) {
        actor_cell_ = top_left(*actor_);
        actor_room_ = room_of_cell(floor_grid(system_), actor_cell_.x, actor_cell_.y);
    }
}

// Answers 1 when the unit's basic attack reaches some opponent, else 0. The actor is tried first,
// which often spares the scan; the result is kept by serial for the rest of the sort.
std::int32_t enemy_order_less::engaged(const std::shared_ptr<unit::unit_t>& unit) {
    const auto memo = engaged_memo_.find(unit->serial);
    if (memo != engaged_memo_.end()) {
        return memo->second;
    }
    std::int32_t result = 0;
    if (actor_ != nullptr && basic_attack_reaches_opponent(*unit, *actor_)) {
        result = 1;
    } else {
        for (const auto& [serial, other] : system_.units) {
            if (other != nullptr && other != unit && other->is_alive() &&
                basic_attack_reaches_opponent(*unit, *other)) {
                result = 1;
                break;
            }
        }
    }
    engaged_memo_.emplace(unit->serial, result);
    return result;
}

bool enemy_order_less::operator()(const weak_unit_t& wa, const weak_unit_t& wb) {
    const std::shared_ptr<unit::unit_t> a = wa.lock();
    const std::shared_ptr<unit::unit_t> b = wb.lock();
    if (const auto [decided, answer] = gone_order(a, b); decided) {
        return answer;
    }
    // The XOR asks whether bit 0 differs. Foe values 1 and 2 give 3, so the bit is set and the
    // unit with 1 goes first; 2 and 4 give 6, so the pair passes on to the class rule.
    if (a->side.foe != 0 && b->side.foe != 0 && ((a->side.foe ^ b->side.foe) & 0x01u) != 0) {
        return (a->side.foe & 0x01u) != 0;
    }
    const std::int32_t class_a = acting_class(*a);
    const std::int32_t class_b = acting_class(*b);
    if (class_a != class_b) {
        return class_a < class_b;
    }
    // This rule sees just touching pairs, so the answers need not be transitive across three
    // units. Sort with something that tolerates that, as stable_order does; std::sort requires a
    // strict weak ordering.
    if (footprints_adjacent(a->footprint, b->footprint)) {
        const stratum::implement_t* floor = floor_grid(system_);
        const std::int32_t room_a = room_of_cell(floor, a->footprint.x0, a->footprint.y0);
        const std::int32_t room_b = room_of_cell(floor, b->footprint.x0, b->footprint.y0);
        if (actor_room_ != -1 && room_a == actor_room_ && room_b == actor_room_) {
            const std::int32_t engaged_a = engaged(a);
            const std::int32_t engaged_b = engaged(b);
            if (engaged_a != engaged_b) {
                // Engaged is 1 or 0, so the greater value puts the engaged unit first.
                return engaged_a > engaged_b;
            }
        } else if (room_a == -1 && room_b == -1 && a->dir == b->dir) {
            if (const auto [decided, answer] = ahead_order(a->dir, *a, *b); decided) {
                return answer;
            }
        }
    }
    // The classes are equal by now, so testing class_a covers both units. At squared distances 4
    // and 9 from the actor the first unit leads; the wider scan by nearest_other runs on a tie.
    if (class_a == 1) {
        const std::int64_t da = square_distance(top_left(*a), actor_cell_);
        const std::int64_t db = square_distance(top_left(*b), actor_cell_);
        if (da != db) {
            return da < db;
        }
        const std::int64_t na = nearest_other(system_, *a);
        const std::int64_t nb = nearest_other(system_, *b);
        if (na != nb) {
            return na < nb;
        }
    }
    // False in both directions means equal, which leaves the pair in its incoming order.
    return false;
}

candidate_result_t act_candidate(turn_context_t& context, unit::unit_t& unit,
                                 std::int32_t operation, bool skills_allowed) {
    std::int32_t speed_mode = 0;
    // The group is tested first, so a unit with a non-zero speed state still gets mode 2 in groups
    // 2 and 4.
    if (context.group == 2 || context.group == 4) {
        speed_mode = 2;
    } else if (unit.kind27_state() != 0) {
        speed_mode = 1;
    }
    candidate_result_t result;
    result.result = npc_act(context, unit, speed_mode, operation, skills_allowed, true);
    // The size is compared with the count stored in the context, not with the size before this
    // call, so orders added earlier since that count was taken also make this true.
    result.orders_added = context.walk_order_count < context.orders.size();
    return result;
}

bool follows_up_127(const info::passiveinf_t& row, const act::action_t& act,
                    const unit::unit_t& unit) {
    // Parameter 0 is a bit set and one match by any enabled bit is enough. With value 3, bits 0
    // and 1 together accept any target, since each is either of the unit's party or not; with none
    // of the three bits set the answer is false.
    const std::uint32_t flags = static_cast<std::uint32_t>(row.parameter(0));
    bool found = false;
    for (const act::subject_t& subject : act.subjects) {
        const bool subject_party = subject.party_byte() != 0;
        const bool unit_party = unit.side.ally != 0;
        if ((flags & 0x02u) != 0 && subject_party != unit_party) {
            found = true;
        }
        if ((flags & 0x01u) != 0 && subject_party == unit_party) {
            found = true;
        }
        if ((flags & 0x04u) != 0 && static_cast<std::uint32_t>(subject.id) == unit.serial) {
            found = true;
        }
    }
    if (!found) {
        return false;
    }
    const std::int32_t skill = act.skill.id();
    return skill == row.parameter(1) || skill == row.parameter(2) || skill == row.parameter(3);
}

std::int32_t npc_act(turn_context_t& context, unit::unit_t& unit, std::int32_t speed_mode,
                     std::int32_t operation, bool skills_allowed, bool second_decision) {
    state_t& system = context.system;
    // The unit is noted as acting before the command hook runs, and a unit the hook returns
    // replaces it. The decision below is still asked for the unit passed in.
    context.acting = shared_unit(system, unit);
    if (system.hooks() != nullptr && system.hooks()->companion_command) {
        if (std::shared_ptr<unit::unit_t> yielded =
                system.hooks()->companion_command(system, context.orders)) {
            context.acting = yielded;
        }
    }
    // Taken after the companion command and before the decision, so the comparison below starts
    // from the cells as the command left them. Taking it also empties the registered-moves list.
    context.snapshot = take_cell_snapshot(system);
    const bool flag = context.reaction_happened && (unit.side.ally & unit::side_t::ally_valet) != 0;
    const std::int32_t result =
        think(system, context.orders, context.act, unit, speed_mode, context.actor.get(), operation,
              skills_allowed, second_decision, flag);
    // On 0 nothing is booked: the unit stays out of the acted set and the reaction flag survives
    // for a later unit.
    if (result != 0) {
        context.reaction_happened = false;
        ai_t* ai = dynamic_cast<unit::npc_unit_t*>(&unit) != nullptr ? ai_of(unit) : nullptr;
        if (result > 0) {
            // This is the acting unit, which may be the one the command hook returned, while the
            // serial entered below is that of the unit passed in.
            context.last_actor = context.acting.lock();
            context.use_done = true;
            if (ai != nullptr) {
                ai->acted = true;
            }
        } else if (ai != nullptr) {
            ai->moved_a = true;
            ai->moved_b = true;
        }
        if (ai != nullptr) {
            ai->step_word = 0;
        }
        // Acting and passing both use up the unit's turn in this step.
        context.acted.insert(static_cast<std::int32_t>(unit.serial));
    }
    const moved_units_t moved = collect_moved_units(context.snapshot, system);
    bool player_moved = false;
    if (!moved.empty()) {
        for (const auto& [serial, entry] : moved.moved) {
            const std::shared_ptr<unit::unit_t> mover = entry.unit.lock();
            if (mover != nullptr && (mover->side.ally & unit::side_t::ally_player) != 0) {
                player_moved = true;
            }
        }
        const std::int32_t report =
            report_moves(system, context.act.get(), context.orders, moved, false);
        // -1 asks for a view update and 1 cancels a pending one; other answers keep the present
        // state.
        if (report == -1) {
            context.view_dirty = -1;
        } else if (report == 1) {
            context.view_dirty = 0;
        }
    }
    // A unit that passed or did nothing leaves a pending update in view_dirty instead of serving
    // it here.
    if (result > 0 && context.view_dirty == -1) {
        redo_view_scope(context);
    }
    if (player_moved) {
        const std::shared_ptr<unit::player_unit_t> player = system.get_player();
        // The step stops when the player was moved, now stands in a cell other than the one stored
        // in the system, and has a trap under the footprint. Being moved within a round trip, or
        // onto a cell without a trap, does not stop it.
        if (player != nullptr && cell_index_of(system, *player) != system.player_cell &&
            system.lowers != nullptr &&
            system.lowers->any_in_rect_if(player->footprint, &is_trap)) {
            context.stop = true;
        }
    }
    return result;
}

}  // namespace tavrin::battle::logic
