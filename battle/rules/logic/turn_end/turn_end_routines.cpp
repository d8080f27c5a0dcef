/*
 * Runs the upkeep of the player, the companions and the enemies, and the separate hazard pass for
 * slowed units. A full upkeep advances the timers, lets collect_turn_hp_changes fill an
 * hp_change_t, and applies that record or hands it to a hook. For the player and the companions,
 * regeneration and starvation gather in fractions first, and take_accumulated_hp moves the whole
 * units into the record. flag_b in the unit's logic state tells whether an earlier turn end has
 * run; without one, that part is skipped. The player's turn also ends timed floor states, places
 * traps and drives the party's hunger through general_b.
 */
#include "battle/rules/logic/turn_end/turn_end_routines.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

#include "battle/presentation/act/order_factories.h"
#include "battle/presentation/act/presence.h"
#include "battle/presentation/act/small_orders.h"
#include "battle/presentation/act/status_orders.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/rules/floor/floor_loading.h"
#include "battle/rules/logic/action/defeat/defeat_reports.h"
#include "battle/rules/logic/action/shared_queries.h"
#include "battle/rules/logic/action/triggers.h"
#include "battle/rules/logic/turn_end/condition_advance.h"
#include "battle/rules/logic/turn_end/turn_end_keying.h"
#include "battle/rules/logic/turn_end/turn_hp_changes.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/floor_settings.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "gamedata/common/saturate.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/result_record.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/floor_records.h"
#include "tlib/tdl_numeric.h"

namespace tavrin::battle::logic {

namespace {

namespace bu = tavrin::battle::unit;

constexpr std::int32_t end_no_upkeep_kind = 24;
constexpr std::int32_t end_hunger_kind = 10;
constexpr std::int32_t end_block_kind = 82;
constexpr std::int32_t end_trap_kind = 14;
constexpr std::int32_t end_disguise_kind = 84;
constexpr std::int32_t end_hunger_voice_kind = 147;
constexpr std::int32_t end_stopped_world_key = 246;
constexpr std::int32_t end_loss_key = 202;
constexpr std::int32_t end_accumulator_cause = 4;
constexpr std::int32_t end_healing_variable = 25;
constexpr std::uint8_t end_capping_rule = 0x10;
constexpr std::uint8_t end_no_hunger_rule = 0x20;
constexpr std::uint8_t end_hunger_multiplier_bit = 0x04;

bool battle_decided(const state_t& system) {
    // A result of -1 means still open. A battle without a game link counts as undecided, so upkeep
    // runs there.
    return system.game() != nullptr && system.game()->latest_result_for_change().result != -1;
}

const info::difficultyinf_t* end_difficulty(state_t& system) {
    // The battle's own difficulty takes precedence over the game's; the result may be null, and
    // callers must test it.
    if (system.difficulty != nullptr) {
        return system.difficulty;
    }
    return system.game() != nullptr ? system.game()->difficulty() : nullptr;
}

bool difficulty_rule(state_t& system, std::uint8_t bit) {
    const info::difficultyinf_t* difficulty = end_difficulty(system);
    // The byte at 0xC0 holds the rule bits, among them the cap on accumulated losses (0x10) and
    // the switch that turns hunger off (0x20). Without a difficulty no rule applies.
    return difficulty != nullptr && (difficulty->u8_at(0xC0) & bit) != 0;
}

// The listener query with flag 1: true at the first live party member.
bool party_answers_turn_end(state_t& system) {
    for (const auto& member : system.chain_units(true)) {
        // A member counts as living from 1.0 raw HP; a fraction such as 0.5 is not enough.
        if (member != nullptr && member->raw_hp() >= 1.0) {
            return true;
        }
    }
    return false;
}

// The floor kind: the third byte of the floor state word.
std::int32_t floor_kind_of(const state_t& system) {
    // For an entry word of 0x00020105 the shift leaves 0x0002 and the kind is 2. Without a floor
    // state the kind is 0.
    return system.floor_state != nullptr ? (system.floor_state->entry_word >> 16) & 0xFF : 0;
}

bool hunger_multiplier_applies(const state_t& system) {
    if (system.floor_state == nullptr || system.floor_state->record == nullptr) {
        return false;
    }
    const stratum::fieldinf_t row = floor_terrain(*system.floor_state->record);
    return (terrain_view_t{row}.second_flags() & end_hunger_multiplier_bit) != 0;
}

std::int32_t raise_rate(std::int32_t rate, const data::passive_counts_t& rows) {
    for (const auto& [row, count] : rows) {
        const std::int64_t stepped =
            std::int64_t{rate} + std::int64_t{count} * std::int64_t{row->parameter(1)};
        // Parameter 1 is the step per count and parameter 0 the lower bound of this row. From 30,
        // a count of 2 with step -15 and bound 5 gives 0, raised to 5. The bound holds only at its
        // own step; a later row may take the rate lower again.
        rate = std::max(row->parameter(0), data::saturate_to_int32(stepped));
    }
    return rate;
}

void hunger_voice(bu::player_unit_t& player, act::order_list_t& orders, std::int32_t event) {
    auto lines = std::make_shared<act::voice_lines_t>();
    for (const bu::voice_entry_t& entry : player.collect_voices(event, 1)) {
        lines->push_back({entry.id, entry.reserved, entry.event});
    }
    // The order is pushed even when no voice was collected, then with an empty list, and it does
    // not pass through the turn-end keying.
    auto speak = std::make_shared<act::speak_t>(static_cast<gameid::UNIT_ID>(player.serial), 0);
    speak->voices = std::move(lines);
    orders.push_back(std::move(speak));
}

// The party's hunger step (the player fed and hungry enough to count).
void run_hunger(bu::player_unit_t& player, act::order_list_t& orders) {
    state_t& system = *player.system;
    // Returns before general_b is touched, so the gauge stands still under this rule.
    if (difficulty_rule(system, end_no_hunger_rule)) {
        return;
    }
    std::int32_t rate = config::get_int(108, 20);
    bool found = false;
    for (const auto& [serial, unit] : system.units) {
        if (unit == nullptr || (unit->side.ally & bu::side_t::ally_valet) == 0) {
            continue;
        }
        // Set by any companion, with or without hunger passives. The surcharge below is added once
        // for the whole party, not once per companion.
        found = true;
        rate = raise_rate(rate, unit->passives_of(end_hunger_kind));
    }
    if (found) {
        rate = data::saturate_to_int32(std::int64_t{rate} + config::get_int(109, 10));
    }
    rate = raise_rate(rate, player.passives_of(end_hunger_kind));
    const info::difficultyinf_t* difficulty = end_difficulty(system);
    const std::int32_t minimum = difficulty != nullptr ? difficulty->amount_floor() : 0;
    if (hunger_multiplier_applies(system)) {
        // The product is cut to a whole number before the minimum is applied: 25 at a factor of
        // 1.5 gives 37. The minimum comes into play only in this step and the next, not for a rate
        // neither of them changes.
        rate = std::max(
            minimum, tdl::truncate_to<std::int32_t>(rate * (1.0 + config::get_double(110, 0.0))));
    }
    if (difficulty != nullptr && difficulty->amount_rate() != 0.0f) {
        rate =
            std::max(minimum, tdl::truncate_to<std::int32_t>(
                                  (static_cast<double>(difficulty->amount_rate()) + 1.0) * rate));
    }
    system.general_b = data::saturate_to_int32(std::int64_t{system.general_b} + rate);
    // general_b gathers the rate until it reaches the limit. At 20 a turn and a limit of 200 the
    // tenth turn costs a point; at 30 the seventh does, at 210, and the surplus of 10 is lost
    // because the gauge restarts at 0.
    if (system.general_b < config::get_int(111, 200)) {
        return;
    }
    system.general_b = 0;
    const std::int32_t before = bu::get_player_hunger(system);
    bu::set_player_hunger(system, data::saturate_to_int32(std::int64_t{before} - 1));
    // Read back from the state, so the order and the thresholds below use the value that was
    // really stored.
    const std::int32_t after = bu::get_player_hunger(system);
    auto tp = std::make_shared<act::change_tp_t>(static_cast<gameid::UNIT_ID>(player.serial), 0,
                                                 static_cast<gameid::UNIT_ID>(player.serial));
    tp->tp = after;
    tp->max_tp = bu::get_player_max_hunger(system);
    tp->flag = false;
    // Chains after the whole presentation container.
    tp->wait_in_main = true;
    orders.push_back(std::move(tp));
    // Each voice answers a crossing, not a level: 11 to 10 speaks, 10 to 9 stays silent. The
    // lowest threshold is tested first, so one step gives at most one voice. Only the crossing of
    // 20 also triggers the passive.
    if (after <= 0 && 0 < before) {
        hunger_voice(player, orders, 34);
    } else if (after <= 10 && 10 < before) {
        hunger_voice(player, orders, 33);
    } else if (after <= 20 && 20 < before) {
        trigger_passive_skill_b(player, end_hunger_voice_kind);
        hunger_voice(player, orders, 33);
    }
}

// The loss or stopped-world end: the state's turns count down; at 0 the
// state goes, and the screen order and the key's line follow.
template <class State, class Order>
void end_floor_state(std::unique_ptr<State>& state, bu::unit_t& unit, act::order_list_t& orders,
                     bu::unit_t* const& viewer, std::int32_t key) {
    if (state == nullptr) {
        return;
    }
    // A state at 2 goes to 1 and stays; one at 1 reaches 0 and ends in this call.
    state->turns = data::saturate_to_int32(std::int64_t{state->turns} - 1);
    if (state->turns > 0) {
        return;
    }
    state.reset();
    bttext::message_t message(bttext::plain_text(key, 0));
    replace_unit_tag(message, unit);
    std::shared_ptr<Order> screen;
    // The two order types take different constructor arguments, so the choice must be made at
    // compile time; a plain `if` would not compile for either type.
    if constexpr (std::is_same_v<Order, act::show_loss_t>) {
        screen = std::make_shared<Order>(0, 0, false);
    } else {
        screen = std::make_shared<Order>(0, 0);
    }
    std::shared_ptr<act::log_t> line =
        act::make_log_order_unkeyed(unit.system != nullptr ? unit.system->globals : nullptr,
                                    basic_string_t<char16_t>(message.str()));
    // The raw pointers serve only to key both orders in one loop; the shared pointers keep
    // ownership until they are pushed. The line may be null and is then left out.
    for (act::toppable_t* order :
         {static_cast<act::toppable_t*>(screen.get()), static_cast<act::toppable_t*>(line.get())}) {
        if (order == nullptr) {
            continue;
        }
        order->chain_in_stage = false;
        order->keys.clear();
        if (viewer != nullptr) {
            // Unlike append_turn_end_order, this keys by the viewer alone and never by the unit,
            // so the shared keying helper cannot stand in here.
            order->key = static_cast<gameid::UNIT_ID>(viewer->serial);
            order->wait_in_main = true;
        } else {
            // No unit: chained after the whole container.
            order->key = 0;
            order->wait_in_main = true;
        }
    }
    orders.push_back(std::move(screen));
    if (line != nullptr) {
        orders.push_back(std::move(line));
    }
}

// Steps streams 2 and 3 exactly once per call. Another call, or one fewer, would shift what later
// readers of these streams get.
void advance_ai_streams(ai_t& ai) {
    ai.stream[2].next();
    ai.stream[3].next();
}

}  // namespace

void take_accumulated_hp(bu::unit_t& unit, hp_change_t& record) {
    std::int32_t delta = bu::take_whole_units(unit.general);
    if (delta == 0) {
        return;
    }
    // The cap limits losses only: -5 becomes -1, while a gain of 5 stays 5. The part cut off is
    // not put back into the accumulator here.
    if (unit.system != nullptr && difficulty_rule(*unit.system, end_capping_rule) && delta < -1) {
        delta = -1;
    }
    record.total = data::saturate_to_int32(std::int64_t{record.total} + delta);
    // A loss is also listed by itself, and it names the cause only if none was set before. With a
    // total of 3 and a loss of 3 the total is 0 but `changes` holds -3, which is why the callers
    // test both fields before they call a record empty.
    if (delta < 0) {
        if (record.cause == -1) {
            record.cause = end_accumulator_cause;
        }
        record.changes.push_back(delta);
    }
}

void player_turn_end(bu::player_unit_t& player, act::order_list_t& orders,
                     bu::unit_t* const& viewer) {
    if (player.system == nullptr || battle_decided(*player.system)) {
        return;
    }
    state_t& system = *player.system;
    log_t* state = log_of(player);
    // Read before the flag is set. On the first turn end `prev` is false, so no DP orders, hunger,
    // regeneration or starvation happen, though timers and collected HP changes do.
    const bool prev = state != nullptr && state->flag_b;
    if (state != nullptr) {
        state->flag_b = true;
    }
    // Must come before the trap step, which compares its schedule with the turn counter this call
    // has just raised.
    advance_turn_timers(player, orders, viewer, false);
    end_stopped_world(player, orders, viewer);
    end_loss_state(player, orders, viewer);
    spawn_turn_traps(player, orders, viewer);
    battle_hooks_t* hooks = system.hooks();
    bool dp_changed = false;
    if (hooks != nullptr && hooks->dp_decay) {
        // Holds shared handles to the departing units, so they stay alive until their removal
        // orders have been built.
        std::vector<std::shared_ptr<bu::unit_t>> leaving;
        dp_changed = hooks->dp_decay(player, orders, leaving);
        if (dp_changed && hooks->remove_valets_orders) {
            hooks->remove_valets_orders(orders, leaving, viewer);
        }
    }
    hp_change_t record;
    collect_turn_hp_changes(player, orders, viewer, record, turn_hp_all, false);
    // DP orders are skipped on a turn where the decay already reported a change, and when no party
    // member is alive.
    if (prev && party_answers_turn_end(system) && !dp_changed && hooks != nullptr &&
        hooks->emit_dp_orders) {
        hooks->emit_dp_orders(player, orders, viewer);
    }
    floor_settings_t& settings = system.floor_settings;
    // A negative counter marks a start-up pass: it becomes 1, the hunger gauge is cleared and the
    // whole accumulation below is passed over. Since the counter is then non-zero, the test
    // further down also blocks healing on this same turn.
    if (settings.counter < 0) {
        settings.counter = 1;
        if (system.game() != nullptr) {
            system.game()->set_int_value(end_healing_variable, 1);
        }
        system.general_b = 0;
    } else if (prev && !player.has_passive(end_no_upkeep_kind) && player.raw_hp() >= 1.0) {
        // NaN means the collection did not need the maximum and left it open; it is worked out
        // only now. An ordinary comparison would not detect NaN.
        if (std::isnan(record.max_hp)) {
            record.max_hp = player.max_hp();
        }
        // The inner max keeps the upper bound from falling below 0, since std::clamp is undefined
        // when its bounds are reversed.
        const std::int32_t hunger = std::clamp(bu::get_player_hunger(system), 0,
                                               std::max(0, bu::get_player_max_hunger(system)));
        bool ate = false;
        if (system.game() != nullptr) {
            data::dungeon_state_t& dungeon = system.game()->dungeon_for_change();
            // Hunger above the value stored at the last turn end means the player ate: 40 stored
            // and 60 now gives true. The new value is stored before run_hunger can lower it.
            ate = data::last_seen_hunger(dungeon) < hunger;
            data::set_last_seen_hunger(dungeon, hunger);
        }
        const bool exposed = system.general_c != 0 && floor_kind_of(system) != 2;
        // The weights add up: exposure alone gives 2.0, an empty hunger value alone 1.0, both
        // together 3.0. Floor kind 2 is exempt from exposure.
        double starvation = exposed ? 2.0 : 0.0;
        bool regenerate = true;
        if (hunger <= 0) {
            if (!ate) {
                starvation += 1.0;
                system.general_b = 0;
            }
            regenerate = false;
        } else if (ate) {
            // A meal restarts the gauge and skips this turn's hunger step, so the next point is a
            // full gauge away.
            system.general_b = 0;
        } else {
            run_hunger(player, orders);
        }
        // Decided by the hunger read above. If run_hunger has just taken the last point, the
        // player still regenerates this turn and starves from the next.
        if (regenerate && !exposed) {
            accumulate_regeneration(player, record.max_hp);
        }
        if (starvation > 0.0) {
            accumulate_starvation(player, record.max_hp, starvation);
        }
        take_accumulated_hp(player, record);
    }
    if (record.total == 0 && record.changes.empty()) {
        return;
    }
    if (settings.counter != 0 || player.has_passive(end_block_kind)) {
        // Healing is cut and damage kept: a total of 5 becomes 0, -4 stays -4. The emptiness test
        // is repeated because a pure gain leaves nothing to apply, while a record with listed
        // losses still goes on.
        record.total = std::min(record.total, 0);
    }
    if (record.total == 0 && record.changes.empty()) {
        return;
    }
    if (apply_hp_change(orders, player, record, viewer)) {
        refresh_linked_units(player, orders);
        // Reached only when apply_hp_change returns true. The defeat callback is not run by this
        // lambda but wrapped in an order, so it takes its place behind the orders already in the
        // list. The lambda refers to the caller's list and must not outlive it.
        record_player_defeat(system, nullptr, player, record.cause, &record.cause_data,
                             [&orders](std::function<void()>&& callback) {
                                 orders.push_back(std::make_shared<act::pending_defeat_t>(
                                     0, 0, std::move(callback)));
                             });
    }
}

void companion_upkeep(bu::unit_t& unit, act::order_list_t& orders, bu::unit_t* const& viewer,
                      bool full) {
    hp_change_t record;
    bool prev = false;
    // The short form only collects and applies HP changes. It leaves the flag, the streams and the
    // timers alone, so it does not count as an upkeep for `prev`.
    if (!full) {
        collect_turn_hp_changes(unit, orders, viewer, record, turn_hp_all, false);
    } else {
        if (unit.system == nullptr || battle_decided(*unit.system)) {
            return;
        }
        ai_t* ai = ai_of(unit);
        if (ai != nullptr) {
            ai->id_map.clear();
            // The old value is kept before the flag is set, as in player_turn_end: a companion's
            // first full upkeep brings no regeneration.
            prev = ai->flag_b;
            ai->flag_b = true;
            advance_ai_streams(*ai);
        }
        if (auto* npc = dynamic_cast<bu::npc_unit_t*>(&unit)) {
            npc->update_visibility(orders, false, nullptr);
        }
        advance_turn_timers(unit, orders, viewer, false);
        collect_turn_hp_changes(unit, orders, viewer, record, turn_hp_all, false);
        if (prev && !unit.has_passive(end_no_upkeep_kind) && unit.raw_hp() >= 1.0) {
            if (std::isnan(record.max_hp)) {
                record.max_hp = unit.max_hp();
            }
            // Companions have no hunger of their own here; they regenerate as long as the player's
            // hunger is above 0. They take no starvation in this routine.
            if (unit.system != nullptr && bu::get_player_hunger(*unit.system) > 0) {
                accumulate_regeneration(unit, record.max_hp);
            }
            take_accumulated_hp(unit, record);
        }
    }
    if (record.total == 0 && record.changes.empty()) {
        return;
    }
    battle_hooks_t* hooks = unit.system != nullptr ? unit.system->hooks() : nullptr;
    // The hook takes over the whole record, so the direct application and the refresh of linked
    // units are left out.
    if (hooks != nullptr && hooks->follow_up_hp_change) {
        hooks->follow_up_hp_change(orders, unit, record, viewer);
        return;
    }
    // The caller keeps the unit alive through its own handle.
    if (apply_hp_change(orders, unit, record, viewer)) {
        refresh_linked_units(unit, orders);
    }
}

void enemy_upkeep(bu::unit_t& unit, act::order_list_t& orders, bu::unit_t* const& viewer) {
    // Pushed ahead of the checks below, so this order appears even when the battle is already
    // decided and nothing else happens.
    append_turn_end_order(orders, std::make_shared<act::on_enemy_t>(&unit, 0), unit, viewer);
    if (unit.system == nullptr || battle_decided(*unit.system)) {
        return;
    }
    state_t& system = *unit.system;
    battle_hooks_t* hooks = system.hooks();
    ai_t* ai = ai_of(unit);
    if (ai != nullptr) {
        // The flag, the streams and the cleared map come before the stopped-world test, so they
        // happen on stopped turns as well.
        ai->flag_b = true;
        advance_ai_streams(*ai);
        ai->id_map.clear();
    }
    const bool stopped = system.floor_settings.world_stop != nullptr;
    if (!stopped) {
        // A disguise that succeeds uses up the whole upkeep: no timers, no HP changes and no
        // growth follow for this enemy.
        if (unit.has_passive(end_disguise_kind) && hooks != nullptr && hooks->try_disguise &&
            hooks->try_disguise(unit, orders, viewer)) {
            return;
        }
        // Counts down to 0 and stays there; it stands still while the world is stopped.
        if (ai != nullptr && ai->word_p > 0) {
            --ai->word_p;
        }
        if (auto* npc = dynamic_cast<bu::npc_unit_t*>(&unit)) {
            npc->update_visibility(orders, false, nullptr);
        }
    }
    // `stopped` is passed as the skip flag, here and to the HP collection, so a stopped world
    // freezes the enemy's conditions but still grants its standing ones.
    advance_turn_timers(unit, orders, viewer, stopped);
    hp_change_t record;
    collect_turn_hp_changes(unit, orders, viewer, record, turn_hp_all, stopped);
    if (record.total != 0 || !record.changes.empty()) {
        if (hooks != nullptr && hooks->follow_up_defeat) {
            hooks->follow_up_defeat(orders, unit, record, viewer);
        } else if (apply_hp_change(orders, unit, record, viewer)) {
            refresh_linked_units(unit, orders);
        }
    }
    // Comes last, after the turn's HP change has been dealt with, and runs whether or not there
    // was one.
    if ((unit.side.foe & bu::side_t::foe_grade2) != 0 && hooks != nullptr && hooks->enemy_growth) {
        hooks->enemy_growth(unit, orders, viewer);
    }
}

void slowed_hp_changes(bu::unit_t& unit, act::order_list_t& orders, bu::unit_t* const& viewer,
                       bool skip) {
    hp_change_t record;
    // Collects the hazard group only and advances neither timers nor flag_b, so this pass can run
    // apart from the unit's normal upkeep.
    collect_turn_hp_changes(unit, orders, viewer, record, turn_hp_hazards, skip);
    if (record.total == 0 && record.changes.empty()) {
        return;
    }
    battle_hooks_t* hooks = unit.system != nullptr ? unit.system->hooks() : nullptr;
    // The side chooses the hook, as in the two upkeeps: follow_up_hp_change for companions,
    // follow_up_defeat for enemies. Without the matching hook the record is applied directly.
    const bool companion = unit.side.ally != 0;
    if (hooks != nullptr && companion && hooks->follow_up_hp_change) {
        hooks->follow_up_hp_change(orders, unit, record, viewer);
    } else if (hooks != nullptr && !companion && hooks->follow_up_defeat) {
        hooks->follow_up_defeat(orders, unit, record, viewer);
    } else if (apply_hp_change(orders, unit, record, viewer)) {
        refresh_linked_units(unit, orders);
    }
}

void end_stopped_world(bu::unit_t& unit, act::order_list_t& orders, bu::unit_t* const& viewer) {
    if (unit.system == nullptr) {
        return;
    }
    // The owning pointer itself is handed over by reference, so the helper can release the state
    // in the floor settings when its turns run out.
    end_floor_state<world_stop_state_t, act::restore_the_world_t>(
        unit.system->floor_settings.world_stop, unit, orders, viewer, end_stopped_world_key);
}

void end_loss_state(bu::unit_t& unit, act::order_list_t& orders, bu::unit_t* const& viewer) {
    if (unit.system == nullptr) {
        return;
    }
    end_floor_state<loss_state_t, act::show_loss_t>(unit.system->floor_settings.loss, unit, orders,
                                                    viewer, end_loss_key);
}

void spawn_turn_traps(bu::unit_t& unit, act::order_list_t& orders, bu::unit_t* const& viewer) {
    state_t* system = unit.system;
    if (system == nullptr || system->game() == nullptr) {
        return;
    }
    const data::dungeon_state_t& seen = system->game()->dungeon();
    const std::int32_t next = data::next_trap_spawn_turn(seen);
    if (!unit.has_passive(end_trap_kind)) {
        // 0 means that nothing is scheduled. Losing the passive clears the schedule, but the
        // record is taken for writing only when there is something to clear.
        if (next != 0) {
            data::set_next_trap_spawn_turn(system->game()->dungeon_for_change(), 0);
        }
        return;
    }
    const std::int64_t elapsed = system->state().turn_ex;
    if (next > elapsed) {
        return;
    }
    std::int64_t count = 0;
    if (system->lowers != nullptr) {
        for (const lower_list_t::entry_t& entry : system->lowers->entries()) {
            // Only objects whose record holds 4 at offset 12 count against the limit; other
            // objects on the floor do not.
            if (entry.object != nullptr && entry.object->record != nullptr &&
                entry.object->record->i32_at(12) == 4) {
                ++count;
            }
        }
    }
    std::int32_t interval = 0x7FFFFFFF;
    std::int64_t add = 0;
    for (const auto& [row, rows] : unit.passives_of(end_trap_kind)) {
        // Row: parameter 1 the most traps, 2 the amount, 3 the interval.
        const std::int32_t maximum = row->parameter(0);
        const std::int32_t amount = row->parameter(1);
        std::int64_t room = std::int64_t{maximum} - count;
        // The room is what the row's maximum still allows, cut to its amount. With a maximum of 5
        // and 3 present, an amount of 4 gives 2 and an amount of 1 gives 1. A negative amount sets
        // no cap.
        if (room >= amount && amount >= 0) {
            room = amount;
        }
        if (room > 0) {
            // Traps planned by this row count at once, so the next row cannot pass its own maximum
            // with them.
            count += room;
            add += room;
        }
        interval = std::min(interval, row->parameter(2));
    }
    // The shortest interval of all rows wins; if the start value is still there, the next turn is
    // used.
    if (interval == 0x7FFFFFFF) {
        interval = 1;
    }
    // With no schedule yet, this call only sets one. At turn 12 with an interval of 5 it stores
    // 17, and the first traps come at turn 17.
    if (add > 0 && next != 0) {
        battle_hooks_t* hooks = system->hooks();
        std::shared_ptr<void> handle;
        if (hooks != nullptr && hooks->place_turn_traps) {
            handle = hooks->place_turn_traps(*system, data::saturate_to_int32(add));
        }
        // The order carries the handle the hook returned, which keeps it alive as long as the
        // order. It is pushed even when no handle came back.
        auto discard = std::make_shared<act::discard_t>(0, 0);
        if (handle != nullptr) {
            discard->tokens.push_back(std::move(handle));
        }
        append_turn_end_order(orders, std::move(discard), unit, viewer);
    }
    // An interval of 0 or less is treated as 1. The sum is formed in 64 bits and then brought into
    // the range from 1 to the 32-bit maximum, so it can neither wrap nor become the 0 that means
    // unscheduled.
    const std::int64_t following = elapsed + std::max(1, interval);
    data::set_next_trap_spawn_turn(system->game()->dungeon_for_change(),
                                   std::max<std::int32_t>(1, data::saturate_to_int32(following)));
}

}  // namespace tavrin::battle::logic
