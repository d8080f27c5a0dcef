/*
 * Runs one battle step and records its results as orders. run_driver() lets the use handler act
 * first, then driver_t::phases() walks the phase table, and reinforcements, state ends, timers and
 * the view redo follow. These stages share one turn_context_t, which carries the order list, the
 * acted set, the stop flag and the reaction count. Acts queue reactions on the battle state, and
 * the drain functions play them after the act that caused them. step_scope_t brackets the step, so
 * its counters and the turn end come after the other orders. open_turn() has to raise the round
 * flags beforehand for the sides to get their round upkeep.
 */
#include "battle/rules/logic/turn/turn_driver.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "base/log.h"
#include "battle/presentation/act/order_factories.h"
#include "battle/presentation/act/presence.h"
#include "battle/presentation/act/small_orders.h"
#include "battle/rules/logic/action/relocation.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/logic/turn/acting_order.h"
#include "battle/rules/logic/turn/follow_ups.h"
#include "battle/rules/logic/turn/step_entries.h"
#include "battle/rules/logic/turn/turn_context.h"
#include "battle/rules/shared/treatment.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/floor_settings.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/result_record.h"
#include "gamedata/tables/floor_records.h"
#include "tlib/skill_record.h"
#include "tlib/tdl_numeric.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

using unit_ptr = std::shared_ptr<unit::unit_t>;

bool is_valet(const unit::unit_t& unit) {
    return dynamic_cast<const unit::valet_unit_t*>(&unit) != nullptr;
}
bool is_enemy(const unit::unit_t& unit) {
    return dynamic_cast<const unit::enemy_unit_t*>(&unit) != nullptr;
}
bool is_npc(const unit::unit_t& unit) {
    return dynamic_cast<const unit::npc_unit_t*>(&unit) != nullptr;
}

// The units of a group's class: companions for groups 1 and 2, enemies for
// 3 and 4.
bool in_group_class(const unit::unit_t& unit, std::int32_t group) {
    // Group 0 would also land on the companion side here. candidates() handles it before asking,
    // and open_group() returns before asking, so it does not reach this test.
    return group <= 2 ? is_valet(unit) : is_enemy(unit);
}

// Called when a step opens, and again at its close if the turn counts, so no command entry of an
// earlier use is left behind. Without a player or a controller it does nothing.
void clear_pc_use_fields(state_t& system) {
    if (const std::shared_ptr<unit::player_unit_t> player = system.get_player()) {
        if (pc_t* pc = pc_of(*player)) {
            pc->command_id = 0;
            pc->command_entry = nullptr;
            pc->command_flag = false;
        }
    }
}

// A latest result of -1 means the battle is still open. Without a game record the battle counts as
// undecided, so the phases go on.
bool battle_decided(state_t& system) {
    return system.game() != nullptr && system.game()->latest_result_for_change().result != -1;
}

void set_held(unit::unit_t& unit, bool value) {
    if (is_npc(unit)) {
        if (ai_t* ai = ai_of(unit)) {
            // grant_extra_acts() passes over units with this flag set, so clearing it after a
            // reaction makes the unit eligible for an extra act again.
            ai->flag_g = value;
        }
    }
}

// Counts one drained reaction; false once the step's cap is reached (one
// error line).
bool take_reaction_budget(turn_context_t& context) {
    // With a cap of 256, the call that finds the counter at 256 logs and moves it to 257. Later
    // calls then fail without a second line, because the equality test no longer holds.
    if (context.reactions_drained >= reaction_cap_per_step) {
        if (context.reactions_drained == reaction_cap_per_step) {
            LogPrintfW(u"error: run_turn: more than %d reactions in one step, the rest dropped",
                       reaction_cap_per_step);
            ++context.reactions_drained;
        }
        return false;
    }
    ++context.reactions_drained;
    return true;
}

// Aims a taken reaction and, when a skill results, turns the user and
// builds the use context; `run` carries the use out. False when the
// reaction is not used.
template <class Run>
bool use_reaction(const reaction_t& record, const unit_ptr& user, const unit_ptr& target,
                  Run&& run) {
    // A record without a skill stands for the user's basic attack. The aim may still answer a
    // skill of its own, so the use below is built from aim.skill and not from this pointer.
    const info::skillinf_t* skill = record.skill;
    if (skill == nullptr) {
        skill = user->basic_attack().record;
    }
    const reaction_aim_t aim = reaction_aim(*user, *target, skill, record.partner_id != 0);
    if (aim.skill == nullptr) {
        return false;
    }
    // Has to be compared before user->dir is overwritten below; afterwards the two directions are
    // equal and no turn would be reported to `run`.
    const bool turned = user->dir != aim.direction;
    use_context_t use(*aim.skill, 0, std::weak_ptr<unit::object_t>(target), true);
    use.partner_id = record.partner_id;
    use.announce_key = record.announce_key;
    user->dir = aim.direction;
    run(use, turned);
    return true;
}

}  // namespace

// Plays at most one reaction, right after the use: the first whose user is an enemy or whose skill
// is a reply skill, with both units alive. Entries in front of it are dropped with it: if index 2
// of four qualifies, 0 to 2 leave and the last one stays. If none qualifies, the queue is left as
// it is. What remains is not played by the phases, since walk() clears this queue first.
void drain_first_reaction(turn_context_t& context) {
    auto& queue = context.system.reactions;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const reaction_t* record = queue[i].get();
        if (record == nullptr) {
            continue;
        }
        const unit_ptr user = record->user.lock();
        if (user == nullptr || !user->is_alive()) {
            continue;
        }
        // The top byte of the id selects the class: 0x13000005 shifted right by 24 gives 0x13. The
        // cast to unsigned keeps a negative id from smearing its sign bit into the result. A
        // record without a skill does not qualify, so it passes only for an enemy user.
        const bool reply_skill = record->skill != nullptr &&
                                 (static_cast<std::uint32_t>(record->skill->id()) >> 24) == 0x13u;
        if (!is_enemy(*user) && !reply_skill) {
            continue;
        }
        const unit_ptr target = record->target.lock();
        if (target == nullptr || !target->is_alive()) {
            continue;
        }
        // Ownership moves out before the erase, which would otherwise destroy the record together
        // with its slot. The record leaves the queue even if the budget below refuses it.
        std::unique_ptr<reaction_t> taken = std::move(queue[i]);
        queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        if (!take_reaction_budget(context)) {
            return;
        }
        // Runs only when the aim yields a skill. A reaction that cannot be aimed therefore leaves
        // the hold flag and reaction_happened untouched, though it has already used one unit of
        // the budget.
        use_reaction(*taken, user, target, [&](use_context_t& use, bool turned) {
            const use_flags_t roll = roll_use_flags(*user, use);
            act_unit(context.orders, *user, use, &roll, false, turned);
            if (is_enemy(*user)) {
                set_held(*user, false);
            }
            context.reaction_happened = true;
        });
        return;
    }
}

// Empties the queue from the front, including records added to it while earlier ones run; the
// shared budget is what bounds such chains. Records whose user or target is gone or dead are
// skipped before the budget is charged. `group` is the phase being run, and it decides whose hold
// flag a reaction releases.
void drain_reactions(turn_context_t& context, std::deque<std::unique_ptr<reaction_t>>& queue,
                     std::int32_t group) {
    while (!queue.empty()) {
        // The record is popped before it is used, so the queue may grow during the act without
        // touching the record in hand.
        std::unique_ptr<reaction_t> record = std::move(queue.front());
        queue.pop_front();
        if (record == nullptr) {
            continue;
        }
        const unit_ptr user = record->user.lock();
        const unit_ptr target = record->target.lock();
        if (user == nullptr || target == nullptr || !user->is_alive() || !target->is_alive()) {
            continue;
        }
        if (!take_reaction_budget(context)) {
            // Once the cap is hit the rest is thrown away, so that it cannot come up again in a
            // later phase of the same step.
            queue.clear();
            return;
        }
        use_reaction(*record, user, target, [&](use_context_t& use, bool turned) {
            // The player acts without a roll made here, while companions and enemies get their
            // flags rolled first and passed in.
            if (auto* player = dynamic_cast<unit::player_unit_t*>(user.get())) {
                act_player(context.orders, *player, use, false, turned);
            } else if (is_valet(*user)) {
                const use_flags_t roll = roll_use_flags(*user, use);
                act_unit(context.orders, *user, use, &roll, false, turned);
                // A hold is released only when the unit reacts during the other side's phases:
                // companions in groups 3 and 4, enemies in groups 1 and 2. During group 0 neither
                // is released.
                if (group == 3 || group == 4) {
                    set_held(*user, false);
                }
            } else if (is_enemy(*user)) {
                const use_flags_t roll = roll_use_flags(*user, use);
                act_unit(context.orders, *user, use, &roll, false, turned);
                if (group == 1 || group == 2) {
                    set_held(*user, false);
                    // Stays set until phases() starts a run of an entry in group 3 or 4, where it
                    // is cleared.
                    context.reaction_happened = true;
                }
            }
        });
    }
}

namespace {

// The per-call state of the driver beyond the shared decision context.
struct driver_t {
    turn_context_t& context;
    // Narrows phases() to the first table entry when set beforehand, and blocks reinforcements.
    // Wherever it is set, the step's count_turn is false as well.
    bool stop_all = false;
    // Set when the screen still has a use waiting; phases() then returns before running any entry.
    bool pending = false;
    // Answer of pick_up_orders() for a player who moved during the use; it limits the step the
    // same way as follow_only does.
    bool pick_up = false;
    // Read after the use and before the phases, so a world stop begun or ended by a later phase
    // does not change how this step treats enemies and reinforcements.
    bool world_stop_at_start = false;

    state_t& system() { return context.system; }
    act::order_list_t& orders() { return context.orders; }

    void use_phase(const act_handler& use) {
        // Reactions left from an earlier step must not be answered as if this use had caused them.
        system().reactions.clear();
        context.acting = context.actor;
        {
            // Every route search of the use shares one live route record.
            treatment_ptr route;
            // The record lives only to the end of this block, so the reaction drained afterwards
            // does not share it. Without globals the use runs with no shared record.
            if (system().globals != nullptr) {
                route = enter_treatment_3(*system().globals);
            }
            FLICK_WEAPON flick = flick_weapon_none;
            // The handler reports through `flick`, and a weapon flick is recorded only after a
            // successful use that asked for it and has an actor.
            if (use(orders(), context.act, flick)) {
                context.use_done = true;
                context.last_actor = context.actor;
                if (flick == flick_weapon_follow && context.actor != nullptr) {
                    flick_weapon(orders(), *context.actor);
                }
            } else {
                // The actor did not act: the act order of a use that did not
                // happen is never played, so it is no act action of the step
                // (what the step reports goes out as orders of its own).
                context.act.reset();
            }
            // Compares the cells with the snapshot that run_driver() took before the use. This
            // also runs after a failed use, in which case the act passed on is null.
            const moved_units_t moved = collect_moved_units(context.snapshot, system());
            if (!moved.empty()) {
                const std::int32_t report =
                    report_moves(system(), context.act.get(), orders(), moved, false);
                if (report == 1 && context.actor != nullptr) {
                    if (auto* player = dynamic_cast<unit::player_unit_t*>(context.actor.get())) {
                        pick_up = pick_up_orders(orders(), system(), *player);
                    }
                }
            }
        }
        // Comes after the moves are reported, so the orders of the reaction follow those of the
        // movement that may have provoked it.
        drain_first_reaction(context);
    }

    void requested_acts() {
        // Both the pointer and the queue are tested anew each time round, so serials requested by
        // an act in this loop are served too. Each serial is popped before the lookup, so an
        // unknown one cannot hold the loop.
        while (system().pending_serials != nullptr && !system().pending_serials->empty()) {
            const std::int32_t serial = system().pending_serials->front();
            system().pending_serials->pop_front();
            const auto found = system().units.find(static_cast<gameid::UNIT_ID>(serial));
            if (found == system().units.end() || found->second == nullptr) {
                continue;
            }
            const unit_ptr unit = found->second;
            // A request is honoured only for an NPC whose record has bit 0x40 set in byte 69;
            // other serials are dropped silently.
            if (is_npc(*unit) && unit->record != nullptr &&
                (unit->record->u8_at(69) & 0x40u) != 0) {
                npc_act(context, *unit, 0, 1, true, false);
            }
        }
        // Null is the signal for no open requests. phases() tests the pointer after a walk, and a
        // non-null one makes it run the entry again.
        system().pending_serials.reset();
    }

    // Operation 4: answers whether a unit was granted an extra act.
    bool grant_extra_acts(std::int32_t group) {
        bool granted = false;
        for (const auto& [serial, unit] : system().units) {
            if (unit == nullptr || !in_group_class(*unit, group)) {
                continue;
            }
            const std::int32_t speed = unit->kind27_state();
            ai_t* ai = is_npc(*unit) ? ai_of(*unit) : nullptr;
            // A positive state grants the act even to a unit that has acted, a negative one only
            // to a unit that has not. With `acted` true, state 1 passes and state -1 is skipped.
            // State 0 and held units get nothing.
            if (speed == 0 || ai == nullptr || ai->flag_g || (speed < 0 && ai->acted)) {
                continue;
            }
            advance_act_serial(system());
            // reset() would wipe this value along with the rest, so it is carried across by hand.
            const bool pass_memory = ai->moved_b;
            ai->reset();
            ai->moved_b = pass_memory;
            // Takes back the mark in the step's acted set. run_driver() enters the actor in the
            // same set, so a unit that opened the step can be chosen again too.
            context.acted.erase(static_cast<std::int32_t>(unit->serial));
            granted = true;
        }
        // Raises the round flag again, so the next entry of this group passes open_group() and the
        // extra round gets its own upkeep.
        if (granted) {
            (group == 2 ? system().state().valets_round_pending
                        : system().state().enemies_round_pending) = true;
        }
        return granted;
    }

    // Does the upkeep of a side once per round. The pending flag is lowered at once, so later
    // entries and re-runs of the same side fall through. Entries of group 0 leave both flags
    // alone.
    void open_group(const turn_phase_t& phase) {
        const std::int32_t group = phase.group;
        if (group < 1 || group > 4) {
            return;
        }
        bool& flag = group <= 2 ? system().state().valets_round_pending
                                : system().state().enemies_round_pending;
        if (!flag) {
            return;
        }
        flag = false;
        if (system().globals != nullptr) {
            advance_round_serial(*system().globals);
        }
        // Units are gathered first and the hooks run afterwards, so a hook that adds or removes
        // units does not disturb the iteration. The shared pointers keep the listed units alive
        // meanwhile.
        std::vector<unit_ptr> listed;
        std::vector<unit_ptr> slowed;
        for (const auto& [serial, unit] : system().units) {
            if (unit == nullptr || !in_group_class(*unit, group)) {
                continue;
            }
            const ai_t* ai = is_npc(*unit) ? ai_of(*unit) : nullptr;
            if (ai != nullptr && ai->flag_d) {
                continue;
            }
            if (group >= 3 && unit->is_record_flagged()) {
                continue;
            }
            // Only the extra rounds are filtered. A unit the filter refuses gets no upkeep, but it
            // may have been put into `slowed`, which is handled after all the upkeep.
            if ((group == 2 || group == 4) && !extra_round_filter(*unit, slowed)) {
                continue;
            }
            listed.push_back(unit);
        }
        battle_hooks_t* hooks = system().hooks();
        unit::unit_t* viewer = context.last_actor.get();
        // True only for the first table entry, {0, 1}, which phases() runs when the step is
        // limited to following. The hook receives the negation, so a normal step passes true.
        const bool short_form = phase.operation == 0 && group == 1;
        for (const unit_ptr& unit : listed) {
            if (hooks != nullptr && hooks->upkeep) {
                hooks->upkeep(*unit, orders(), viewer, !short_form);
            }
        }
        for (const unit_ptr& unit : slowed) {
            if (hooks != nullptr && hooks->slowed_hp_changes) {
                const bool skip = is_enemy(*unit) && world_stop_at_start;
                hooks->slowed_hp_changes(*unit, orders(), viewer, skip);
            }
        }
    }

    // Answers weak pointers because an act of one candidate may remove another before its turn;
    // walk() locks each one and skips those that are gone.
    std::vector<std::weak_ptr<unit::unit_t>> candidates(std::int32_t group) {
        std::vector<std::weak_ptr<unit::unit_t>> list;
        list.reserve(system().units.size());
        if (group == 0) {
            const unit_ptr hugged = system().hug_slot;
            const std::shared_ptr<unit::player_unit_t> player = system().get_player();
            if (hugged != nullptr && player != nullptr) {
                // The held unit is moved to the player's corner before it is asked whether it may
                // act, and it stays there even if it may not. Its own size sets the far corner: a
                // player at x0 5, y0 7 and a size of 2 give 5, 7, 7, 9.
                hugged->clear_caches();
                const std::int32_t size = hugged->size;
                hugged->footprint = {player->footprint.x0, player->footprint.y0,
                                     player->footprint.x0 + size, player->footprint.y0 + size};
                hugged->dir = player->dir;
                if (may_act_now(context, *hugged)) {
                    list.push_back(hugged);
                }
            }
            return list;
        }
        for (const auto& [serial, unit] : system().units) {
            if (unit != nullptr && in_group_class(*unit, group) && may_act_now(context, *unit)) {
                list.push_back(unit);
            }
        }
        return list;
    }

    // Lets candidates try in order and stops after the first one that adds orders. phases() then
    // runs the entry again with a fresh list, so eligibility and order are judged anew after each
    // visible act.
    void walk(const turn_phase_t& phase) {
        std::vector<std::weak_ptr<unit::unit_t>> list = candidates(phase.group);
        if (list.size() >= 2) {
            if (phase.group == 1 || phase.group == 2) {
                companion_order_less less(system(), context.actor);
                stable_order(list, less);
            } else if (phase.group == 3 || phase.group == 4) {
                enemy_order_less less(system(), context.actor);
                stable_order(list, less);
            }
        }
        // The drains after the walk should see only reactions caused by this walk.
        system().reactions.clear();
        for (const auto& weak : list) {
            const unit_ptr unit = weak.lock();
            if (unit == nullptr) {
                continue;
            }
            candidate_result_t step = act_candidate(context, *unit, phase.operation, true);
            bool added = step.orders_added;
            // Result 1 can earn a second act at once through passive 127, provided a row of it
            // accepts the act just made. The unit must still have at least 1 HP, since its own act
            // may have cost it.
            if (step.result == 1 && unit->hp() >= 1.0 && unit->has_passive(127) &&
                context.act != nullptr) {
                const act::action_t& act = *context.act;
                const unit::unit_t& self = *unit;
                if (unit->any_passive(127, [&](const info::passiveinf_t& row) {
                        return follows_up_127(row, act, self);
                    })) {
                    // The call stands left of ||, so the second act runs even when `added` is
                    // already true; swapping the operands would skip it.
                    added =
                        act_candidate(context, *unit, phase.operation, true).orders_added || added;
                }
            } else if (step.result == 2 && unit->hp() >= 1.0) {
                // Result 2 hands the same unit straight on to operation 2, whatever the current
                // phase entry is.
                added = act_candidate(context, *unit, 2, false).orders_added || added;
            }
            if (added || context.stop) {
                break;
            }
        }
    }

    void reinforcements() {
        // Steps that count no turn have stop_all set, so the same turn number is not tested a
        // second time by them.
        if (stop_all || world_stop_at_start || !system().reinforcements_enabled) {
            return;
        }
        const info::floorinf_t* row = system().floor_record();
        if (row == nullptr) {
            return;
        }
        const std::int32_t base = row->reinforcement_period();
        if (base <= 0) {
            return;
        }
        const floor_settings_t& settings = system().floor_settings;
        // The bonuses add up before they multiply: a base of 30 with factors 0.5 and 0.25 gives 30
        // x 1.75 = 52.5, truncated to 52.
        double factor = 1.0;
        if (settings.alert != nullptr) {
            factor += settings.alert->factor;
        }
        if (settings.anacoustic != nullptr) {
            factor += settings.anacoustic->factor;
        }
        // The product is truncated; NaN or a huge value gives at least 1.
        std::int32_t interval = tdl::truncate_to<std::int32_t>(base * factor);
        if (interval < 1) {
            interval = 1;
        }
        // The turn being played is not yet counted, as the scope adds it at its close. A counter
        // of 0 passes the remainder test for any interval.
        std::uint32_t counter = system().state().turn_en;
        const std::shared_ptr<unit::player_unit_t> player = system().get_player();
        if (player != nullptr && player->kind27_state() != 0) {
            // Counter and interval are halved together: interval 10 becomes 5, and counters 20 and
            // 21 both become 10, so both pass. The max keeps an interval of 1 from turning into a
            // division by zero.
            counter >>= 1;
            interval = std::max(1, interval / 2);
        }
        if (counter % static_cast<std::uint32_t>(interval) != 0) {
            return;
        }
        const std::int32_t least = row->reinforcements_least();
        const std::int32_t most = row->reinforcements_most();
        // The random stream is drawn from only when the range is real, so floors with a fixed
        // number do not advance it.
        std::int32_t wanted = least;
        if (least < most && system().game() != nullptr) {
            data::dungeon_state_t& dungeon = system().game()->dungeon_for_change();
            wanted = data::reinforcement_stream(dungeon).uniform_int(least, most);
        }
        // A negative number from the floor ends the matter before the extras are added. A negative
        // total after them is raised to 0 instead.
        if (wanted < 0) {
            return;
        }
        if (settings.alert != nullptr) {
            wanted += settings.alert->extra;
        }
        if (settings.anacoustic != nullptr) {
            wanted += settings.anacoustic->extra;
        }
        wanted = std::max(0, wanted);
        std::int32_t live = 0;
        for (const auto& [serial, unit] : system().units) {
            if (unit != nullptr && unit->side.foe != 0 && !unit->is_record_flagged() &&
                unit->hp() >= 1.0) {
                ++live;
            }
        }
        // Equality still spawns: with 3 wanted, 3 live foes let the call through and 4 do not.
        // Flagged units and those below 1 HP are not counted.
        if (live > wanted) {
            return;
        }
        constexpr std::int32_t unset = std::numeric_limits<std::int32_t>::min();
        const std::vector<unit_ptr> made = system().spawn_units({unset, unset}, 4, 1, false, 0.0f);
        for (const unit_ptr& unit : made) {
            if (unit == nullptr) {
                continue;
            }
            const unit_ptr acting = context.acting.lock();
            const gameid::UNIT_ID key = acting != nullptr ? acting->serial : 0;
            orders().push_back(std::make_shared<act::add_unit_actor_t>(key, 0, unit, 1));
            // run_driver() compares this mark before and after the call to learn that a unit
            // joined.
            context.view_dirty = -1;
        }
    }

    void state_ends() {
        floor_settings_t& settings = system().floor_settings;
        // When the alert ends, the enemies forget their recent cells.
        if (end_alert(orders(), context.acting, settings.alert, system())) {
            for (const auto& [serial, unit] : system().units) {
                if (unit != nullptr && is_enemy(*unit)) {
                    if (log_t* log = log_of(*unit)) {
                        log->recent_cells.clear();
                    }
                }
            }
        }
        if (end_anacoustic(orders(), context.acting, settings.anacoustic, system())) {
            const unit_ptr acting = context.acting.lock();
            if (acting != nullptr) {
                if (system().globals != nullptr) {
                    // The common passives are reset before the loop, and each unit's caches before
                    // its values are read, so the condition orders are built from the state after
                    // the silence ended.
                    unit::reset_common_passives(*system().globals);
                }
                for (const auto& [serial, unit] : system().units) {
                    if (unit == nullptr) {
                        continue;
                    }
                    unit->clear_caches();
                    std::vector<std::int32_t> removed;
                    for (const unit::kind95_value_t& value : unit->kind95_values(nullptr)) {
                        removed.push_back(value.value);
                    }
                    orders().push_back(make_actor_condition(acting.get(), unit->serial,
                                                            unit->kind32_values_sorted(),
                                                            std::move(removed)));
                }
            } else if (system().hooks() != nullptr && system().hooks()->refresh_conditions) {
                system().hooks()->refresh_conditions(system(), orders());
            }
        }
    }

    // Needed only after a spawn, because the regular redo runs before reinforcements and cannot
    // know the new units. It takes the player's sight as it is now and names the acting unit, if
    // there is one, as viewer.
    void second_view_scope() {
        const std::shared_ptr<unit::player_unit_t> player = system().get_player();
        if (player == nullptr || system().hooks() == nullptr || !system().hooks()->view_scope) {
            return;
        }
        const unit::sight_t sight = player->sight();
        view_scope_request_t request;
        request.orders = &orders();
        request.cell = cell_index_of(system(), *player);
        request.sight_radius = sight.radius;
        request.unlimited = sight.unlimited;
        request.keyed = false;
        request.force = true;
        request.redo = true;
        if (const unit_ptr acting = context.acting.lock()) {
            request.viewers.push_back(static_cast<std::int32_t>(acting->serial));
        }
        request.blindness_mode = sight.unlimited ? 1 : 2;
        system().hooks()->view_scope(system(), *player, request);
    }

    // Steps 4 to 10 over the selected entries.
    void phases(step_scope_t& scope) {
        // A normal step starts at index 1, so the follow entry {0, 1} at index 0 runs only in a
        // limited step, and then alone.
        std::size_t first = 1;
        std::size_t last = turn_phases.size();
        if (pending) {
            return;
        }
        if (stop_all) {
            first = 0;
            last = 1;
        }
        bool skip_group_2 = false;
        // Ten units allow 10 x 8 + 64 = 144 runs of an entry. The cap is fixed before the loop, so
        // units that join during the phases do not raise it.
        const std::int32_t rerun_cap =
            static_cast<std::int32_t>(system().units.size()) * rerun_cap_per_unit + rerun_cap_base;
        for (std::size_t index = first; index < last; ++index) {
            const turn_phase_t& phase = turn_phases[index];
            if (skip_group_2 && phase.group == 2) {
                continue;
            }
            context.group = phase.group;
            for (std::int32_t runs = 0;; ++runs) {
                if (context.reaction_happened && phase.group >= 3) {
                    context.reaction_happened = false;
                }
                requested_acts();
                // A decided battle ends the phases but leaves count_turn as it was, unlike a stop,
                // which takes the turn back.
                if (battle_decided(system())) {
                    return;
                }
                if (context.stop) {
                    stop_all = true;
                    scope.count_turn = false;
                    return;
                }
                if (phase.operation == 4) {
                    // Without a grant in group 4 only entries of that same extra round remain, so
                    // the phases end. In group 2 the enemies still follow: from index 5 the loop
                    // passes over 6 and 7 and goes on at 8.
                    if (!grant_extra_acts(phase.group)) {
                        if (phase.group == 4) {
                            return;
                        }
                        skip_group_2 = true;
                    }
                    break;
                }
                open_group(phase);
                // Measured after open_group(), so upkeep orders do not pass for progress and cause
                // another run.
                const std::size_t order_count = orders().size();
                const std::size_t acted_count = context.acted.size();
                context.walk_order_count = order_count;
                walk(phase);
                drain_reactions(context, system().reactions, phase.group);
                drain_reactions(context, system().late_reactions, phase.group);
                if (context.stop) {
                    stop_all = true;
                    scope.count_turn = false;
                    return;
                }
                // The entry is finished when a run brought no orders, no new acted unit and no
                // open requests. A single one of these is reason enough to run it again.
                if (system().pending_serials == nullptr && orders().size() == order_count &&
                    context.acted.size() == acted_count) {
                    break;
                }
                if (runs + 1 >= rerun_cap) {
                    LogPrintfW(u"error: run_turn: phase entry %d re-run %d times, going on",
                               static_cast<std::int32_t>(index + 1), runs + 1);
                    break;
                }
            }
        }
    }
};

// The order of the stages matters: the snapshot precedes the use, the use decides whether the step
// is limited, and the view is redone before and, if needed, after reinforcements. `orders` is
// declared outside the block because the scope still writes to it while closing.
act::order_list_t run_driver(state_t& system, const unit_ptr& actor, const act_handler& use,
                             bool follow_only, bool quiet) {
    act::order_list_t orders;
    {
        turn_context_t context(system, orders);
        context.quiet = quiet;
        context.actor = actor;
        driver_t driver{context};
        // Declared last, so it is destroyed first, while the order list and the battle state it
        // refers to are still there.
        step_scope_t scope(system, orders);
        system.last_actor.reset();
        context.snapshot = take_cell_snapshot(system);
        if (use && !quiet) {
            driver.use_phase(use);
        }
        // The actor is marked even when its use failed or the step is quiet.
        if (actor != nullptr) {
            context.acted.insert(static_cast<std::int32_t>(actor->serial));
        }
        scope.count_step = !quiet;
        driver.stop_all = follow_only || driver.pick_up;
        // A follow-only step counts no turn either.
        scope.count_turn = !driver.stop_all;
        driver.world_stop_at_start = system.floor_settings.world_stop != nullptr;
        // A waiting use overrides the choices above: neither step nor turn is counted, and setting
        // stop_all as well keeps reinforcements out.
        if (system.screen_has_pending_use()) {
            driver.stop_all = true;
            driver.pending = true;
            scope.count_step = false;
            scope.count_turn = false;
        }
        driver.phases(scope);
        if (context.view_dirty == -1) {
            redo_view_scope(context);
        }
        // Only a change to -1 across the next call points to a spawn, so the earlier value has to
        // be kept.
        const std::int32_t dirty_before = context.view_dirty;
        driver.reinforcements();
        const bool spawned = context.view_dirty == -1 && dirty_before != -1;
        driver.state_ends();
        if (system.hooks() != nullptr && system.hooks()->reservation_timers) {
            // The temporary shared pointer from lock() lives until the call returns, so the raw
            // pointer stays valid during the hook; it is null when no unit is acting.
            system.hooks()->reservation_timers(system, orders, false, context.acting.lock().get());
        }
        if (spawned) {
            driver.second_view_scope();
            context.view_dirty = 0;
        }
    }
    // The scope above has closed: the turn end is the last order.
    return orders;
}

}  // namespace

step_scope_t::step_scope_t(state_t& system, act::order_list_t& orders)
    : system_(system), orders_(orders) {
    // Integer arithmetic: 10 units reserve 12 places and 4 units reserve 4. It is only a starting
    // size, and the vector grows beyond it when needed.
    orders_.reserve(system_.units.size() * 120 / 100);
    clear_pc_use_fields(system_);
}

step_scope_t::~step_scope_t() {
    // Runs on every exit, an exception's included: the step always ends
    // with its turn end.
    try {
        // The two counters move independently: a step limited to following adds to turn_pc but not
        // to turn_en.
        if (count_step) {
            ++system_.state().turn_pc;
        }
        if (count_turn) {
            ++system_.state().turn_en;
            clear_pc_use_fields(system_);
        }
        // The turn end is built after the counters have moved, and without globals none is
        // appended.
        if (system_.globals != nullptr) {
            orders_.push_back(
                std::make_shared<act::turnend_t>(*system_.globals, count_step, count_turn));
        }
    } catch (...) {
        // An exception leaving a destructor would terminate the program, so a failure here is only
        // logged.
        LogPrintfW(u"error: run_turn: the turn end could not be recorded");
    }
}

void advance_round_serial(battle_globals_t& globals) {
    ++globals.kept.round_serial;
    if (globals.kept.round_serial == 0) {
        globals.kept.round_serial = 1;
    }
    // Copied after the skip of 0, so both fields hold the same non-zero serial.
    globals.kept.builder_round = globals.kept.round_serial;
}

act::order_list_t run_turn(unit::unit_t& actor, const act_handler& use, bool follow_only,
                           bool quiet) {
    // Answers an empty list without even a turn end, because no step was opened.
    if (actor.system == nullptr) {
        LogPrintfW(u"error: run_turn: the unit belongs to no battle");
        return {};
    }
    return run_driver(*actor.system, shared_unit(*actor.system, actor), use, follow_only, quiet);
}

act::order_list_t run_turn(state_t& system, const act_handler& use, bool follow_only, bool quiet) {
    // The null actor leaves the acted set unseeded, and moves during the use cannot lead to a
    // pick-up.
    return run_driver(system, nullptr, use, follow_only, quiet);
}

act::order_list_t open_turn(state_t& system) {
    act::order_list_t orders;
    advance_act_serial(system);
    for (const auto& [serial, unit] : system.units) {
        if (unit != nullptr) {
            if (log_t* log = log_of(*unit)) {
                log->reset();
            }
        }
    }
    if (const std::shared_ptr<unit::player_unit_t> player = system.get_player()) {
        // Read after the reset of the logs above. A word of 0 gives the player a regular turn end
        // with a new round serial. Otherwise the word is cleared only if kind28_state() is
        // non-zero; if not, nothing is done for the player.
        const std::int32_t word = player->reason();
        if (word == 0) {
            if (system.globals != nullptr) {
                advance_round_serial(*system.globals);
            }
            if (system.hooks() != nullptr && system.hooks()->player_turn_end) {
                system.hooks()->player_turn_end(*player, orders);
            }
        } else if (player->kind28_state() != 0) {
            if (log_t* log = log_of(*player)) {
                log->reason = 0;
            }
        }
    }
    // Raised even without a player. open_group() lowers each flag at the first entry of its side,
    // which is how the upkeep comes once per opened turn.
    system.state().valets_round_pending = true;
    system.state().enemies_round_pending = true;
    return orders;
}

}  // namespace tavrin::battle::logic
