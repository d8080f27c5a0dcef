// The battle screen's step paths.

#include <cstdio>
#include <limits>

#include "battle/io/battle_io.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/interface/hud_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/logic/action/eligibility.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/logic/action/walk_plan.h"
#include "battle/rules/logic/turn/act_handlers.h"
#include "battle/rules/logic/turn/step_entries.h"
#include "battle/rules/logic/turn/turn_driver.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/shared/placement.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/screen/screen_main.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"
#include "battle/state/system.h"
#include "field/floor/direction.h"
#include "gamedata/state/item_list.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"

namespace tavrin::battle {

namespace {

// The advance booster every step asks the core for (seconds of short
// sub-steps).
constexpr double step_booster_seconds = 0.1;
// The step kind of a step without a player act.
constexpr std::int32_t plain_step_kind = 5;

}  // namespace

// Eight digits, the prefix and the terminator take 11 of the 16 characters. A negative value
// prints as its bit pattern: -1 gives "0xFFFFFFFF".
std::string step_hex(std::int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<std::uint32_t>(value));
    return text;
}

// The common end of each step opener, called once the turn has run and filled the orders. Kind is
// 1 for a move, 2 for a wait, 4 for a use or an attack and 5 for a plain step.
void main_t::finish_step(act::order_list_t& orders, std::int32_t kind, inputter::state_t& state) {
    // Counted here, after the opener has written its trace line with steps() + 1.
    ++input_.steps;
    // 4. Every opened step marks the battle changed; the suspend save
    // clears it.
    system_.globals->kept.battle_changed = true;
    // Recorded whether or not there is a facade to perform them on.
    input_.orders(orders, system_.globals->kept.act_serial);
    // 5.
    if (system_.interface_view != nullptr) {
        act::perform_orders(*system_.interface_view, orders);
    }
    // 6.
    step_kind = kind;
    turn_phase = 0;
    // 7.
    if (kind == plain_step_kind) {
        // A step without a player act: the time it took is not game time.
        system_.clock().skip_next = true;
    } else {
        // No sound here, but the state's command input is closed and the battle events are
        // checked. A plain step skips both.
        finish_command(state, false);
    }
    // 8.
    system_.make_booster(step_booster_seconds);
    note("booster 0.1");
}

// The direction must not be null and must stay valid until the call returns: the walk handler
// reads it during the turn and the trace line after it.
void main_t::open_move_step(act::order_list_t& orders, unit::player_unit_t& player, bool mode,
                            inputter::state_t& state, const std::int32_t* direction) {
    right_latch = false;
    logic::begin_step(system_);
    // Walk, wait and plain steps move the act serial here, after begin_step and before the turn;
    // uses and attacks leave it to their own entry.
    ++system_.globals->kept.act_serial;
    // The walk handler reads the direction when the driver calls it; it
    // moves the player only for directions 0 to 8.
    orders = logic::run_turn(player, logic::make_walk_handler(player, direction), mode, false);
    note("step " + std::to_string(steps() + 1) + " move " + std::to_string(*direction));
    finish_step(orders, 1, state);
}

// The request must not be null, since the trace line reads it after the turn.
void main_t::open_wait_step(act::order_list_t& orders, unit::player_unit_t& player, bool mode,
                            inputter::state_t& state, const logic::still_request_t* request) {
    right_latch = false;
    logic::begin_step(system_);
    ++system_.globals->kept.act_serial;
    orders = logic::run_turn(player, logic::make_still_handler(player, request), mode, false);
    note("step " + std::to_string(steps() + 1) + " wait " + std::to_string(request->first));
    finish_step(orders, 2, state);
}

void main_t::open_wait_step_dir(act::order_list_t& orders, unit::player_unit_t& player, bool mode,
                                inputter::state_t& state, std::int32_t direction) {
    // A local is enough: the turn has run and the trace is written before open_wait_step returns.
    const logic::still_request_t request{direction, 1};
    open_wait_step(orders, player, mode, state, &request);
}

void main_t::open_use_step(act::order_list_t& orders, unit::player_unit_t& player, bool mode,
                           inputter::state_t& state, logic::use_context_t& use) {
    use_step(orders, player, mode, state, use, "use " + step_hex(use.shown().id()));
}

// For callers that have a skill rather than a ready context. The index no_bag_index means the use
// comes from no bag entry, so the context is built from the skill alone; any other index is passed
// on to the context.
void main_t::open_use_step(act::order_list_t& orders, unit::player_unit_t& player, bool mode,
                           const info::skillinf_t& skill, std::int32_t bag_index) {
    if (bag_index == logic::use_context_t::no_bag_index) {
        logic::use_context_t use(skill, 0, std::weak_ptr<unit::object_t>{}, false);
        use_step(orders, player, mode, moment_state(), use, "use " + step_hex(skill.id()));
    } else {
        logic::use_context_t use(bag_index, skill, 0);
        use_step(orders, player, mode, moment_state(), use, "use " + step_hex(skill.id()));
    }
}

// Both open_use_step overloads and open_context_step end here; they differ in the context, the
// state and the trace text in what. Moving the act serial here as well would count the act twice.
void main_t::use_step(act::order_list_t& orders, unit::player_unit_t& player, bool mode,
                      inputter::state_t& state, logic::use_context_t& use,
                      const std::string& what) {
    right_latch = false;
    logic::begin_step(system_);
    // The use's own entry advances the act counter.
    orders = logic::run_turn_with_use(player, mode, use);
    note("step " + std::to_string(steps() + 1) + " " + what);
    finish_step(orders, 4, state);
}

void main_t::open_attack_step(act::order_list_t& orders, unit::player_unit_t& player, bool mode) {
    right_latch = false;
    logic::begin_step(system_);
    // The attack's own entry advances the act counter.
    orders = logic::run_turn_with_attack(player, mode);
    note("step " + std::to_string(steps() + 1) + " attack");
    // Shares kind 4 with the uses, so code that reads step_kind cannot tell the two apart.
    finish_step(orders, 4, moment_state());
}

// The option must not be null. Any value but 0 sets the turn's extra flag, while the trace keeps
// the number itself: option 3 passes true and prints "plain 3".
void main_t::open_plain_step(act::order_list_t& orders, unit::player_unit_t* player, bool mode,
                             inputter::state_t& state, const std::uint8_t* option) {
    right_latch = false;
    logic::begin_step(system_);
    ++system_.globals->kept.act_serial;
    const bool extra = *option != 0;
    // The handler is empty because no act is taken. Without a player the turn runs on the system
    // itself.
    orders = player != nullptr ? logic::run_turn(*player, logic::act_handler{}, mode, extra)
                               : logic::run_turn(system_, logic::act_handler{}, mode, extra);
    note("step " + std::to_string(steps() + 1) + " plain " + std::to_string(*option));
    finish_step(orders, plain_step_kind, state);
}

// The flag only governs the sound, which also needs a facade. Input is closed before the battle
// events are checked.
void main_t::finish_command(inputter::state_t& state, bool with_sound) {
    if (with_sound && system_.interface_view != nullptr) {
        system_.interface_view->container()->push(system_.interface_view->se(u"se001", 1.0f));
    }
    // The command is taken: nothing else takes one in this sub-step.
    state.input_enabled = false;
    check_battle_events();
}

// Gives callers that hold no state of their own one to pass on, so finish_command can write to it
// even when no moment is set.
inputter::state_t& main_t::moment_state() {
    return moment_ != nullptr ? *moment_ : idle_state_;
}

// For callers that do not want the order list; finish_step has dealt with it before it is dropped.
// Answers true whatever the use did.
bool main_t::run_use_step_discarding(unit::player_unit_t& player, bool mode,
                                     inputter::state_t& state, logic::use_context_t& use) {
    act::order_list_t orders;
    open_use_step(orders, player, mode, state, use);
    return true;
}

// Takes the option by value and passes the address of its own copy, which lasts for the whole
// step.
bool main_t::run_plain_step_discarding(unit::player_unit_t* player, bool mode,
                                       inputter::state_t& state, std::uint8_t option) {
    act::order_list_t orders;
    open_plain_step(orders, player, mode, state, &option);
    return true;
}

// Takes one step of the stored walk. False means that there was no plan or that it was used up,
// and then no step was opened.
bool main_t::walk_plan_step(unit::player_unit_t& player) {
    // A copy of the pointer keeps the plan alive even if the step resets or replaces walk_plan.
    const std::shared_ptr<logic::walk_plan_t> plan = walk_plan;
    if (plan == nullptr) {
        return false;
    }
    if (plan->active == 0 || plan->steps <= 0) {
        walk_plan.reset();
        return false;
    }
    // The companions the walk swaps with make way first: each that stands
    // on the player's next cell goes to the cell the plan gave it.
    const std::int32_t direction = player.dir;
    const horizontal_t<std::int32_t> step = stratum::direction_offset(direction);
    const horizontal_t<std::int32_t> next{player.x + step.x, player.y + step.y};
    for (const auto& [serial, cell] : plan->displaced) {
        // A companion may have left since the plan was made; its entry is then skipped and the
        // walk goes on.
        const auto found = system_.units.find(serial);
        if (found == system_.units.end() || found->second == nullptr) {
            continue;
        }
        unit::unit_t& companion = *found->second;
        const h_rect_t<std::int32_t>& f = companion.footprint;
        // Footprints leave out their far edge: a unit of size 1 at x = 4 has x0 4 and x1 5 and
        // covers only x = 4.
        if (f.x0 <= next.x && next.x < f.x1 && f.y0 <= next.y && next.y < f.y1) {
            // The footprint is rebuilt from the companion's size, with the planned cell as its low
            // corner.
            companion.footprint = {cell.x, cell.y, cell.x + companion.size,
                                   cell.y + companion.size};
        }
    }
    // Taken before the step, as the test for a player that did not move compares against it.
    const horizontal_t<std::int32_t> before{player.x, player.y};
    --plan->steps;
    note("walk plan step, " + std::to_string(plan->steps) + " left");
    act::order_list_t orders;
    last_step_time = GetHighResolutionTime();
    open_move_step(orders, player, logic::pc_kind27_flag(player), moment_state(), &direction);
    // A step that did not move the player ends the walk as well.
    if (plan->steps <= 0 || (player.x == before.x && player.y == before.y)) {
        // Marked on the shared plan itself, so anyone else who holds it sees the end too.
        plan->active = 0;
        // Only this plan is dropped; one that was set while the step ran stays.
        if (walk_plan == plan) {
            walk_plan.reset();
        }
    }
    return true;
}

// Opens no step itself but picks what to hand to run_movement: code 1 with a direction to walk,
// code 2 when a unit in the way calls for it, or nothing when the way is blocked.
void main_t::walk_command(act::order_list_t& orders, unit::player_unit_t& player, bool mode,
                          std::int32_t direction) {
    static_cast<void>(orders), static_cast<void>(mode);
    inputter::state_t& state = moment_state();
    // A player that may not move hears why from the movement entry;
    // directions 8 and above name no cell: the step moves nothing and needs
    // no rule.
    battle_hooks_t* hooks = system_.hooks();
    // The null test comes first because may_move is called through the same pointer.
    if (hooks == nullptr || !hooks->may_move(player) || direction > 7) {
        run_movement(state, {1, direction, 0});
        return;
    }
    // The keys give no angle to slide by.
    const std::int32_t step =
        logic::slide_direction(player, direction, std::numeric_limits<float>::quiet_NaN());
    // A negative answer means no direction is open; otherwise the step may differ from the
    // direction asked for.
    if (step >= 0) {
        run_movement(state, {1, step, 0});
        return;
    }
    const horizontal_t<std::int32_t> offset = stratum::direction_offset(direction);
    const h_rect_t<std::int32_t>& f = player.footprint;
    // The whole footprint is shifted, not one cell: {4, 6, 5, 7} with offset (1, 0) becomes {5, 6,
    // 6, 7}.
    const h_rect_t<std::int32_t> next{f.x0 + offset.x, f.y0 + offset.y, f.x1 + offset.x,
                                      f.y1 + offset.y};
    const bool any_unit = player.has_passive(133);
    // The player is skipped because a footprint wider than one cell overlaps its own shifted copy.
    // The first unit that qualifies ends the search.
    for (const auto& [serial, unit] : system_.units) {
        if (unit == nullptr || unit.get() == &player ||
            !logic::rects_overlap(unit->footprint, next)) {
            continue;
        }
        // With passive 133 any unit in the way will do. Without it, a unit that is free for
        // command and has hug state 0 is passed over.
        if (any_unit || !unit->is_free_for_command() || unit->hug_state() != 0) {
            // Keeps the direction asked for, since no slide was found.
            run_movement(state, {2, direction, 0});
            return;
        }
    }
    // Reached when no unit in the way qualified: no movement is run and no step is spent.
    note("walk " + std::to_string(direction) + " blocked");
}

}  // namespace tavrin::battle
