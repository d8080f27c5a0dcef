/*
 * Carries a unit's use from a request to its orders, and holds several smaller step helpers that
 * append to the same kind of order list. A use takes one of two routes: run_turn_with_use and
 * run_turn_with_attack wrap it in a handler and pass that to the turn driver, while act_unit, also
 * reached through act_player and act_for_object, executes it at once and reports the moved units
 * itself. Both routes come down to one execute_act for a single use or up to two for a double use.
 * The size of the order list before a half decides whether that half's motion can be marked, so
 * the lists must only grow during a use.
 */
#include "battle/rules/logic/turn/step_entries.h"

#include <utility>

#include "base/log.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/act/defeat_orders.h"
#include "battle/presentation/act/order_factories.h"
#include "battle/presentation/act/presence.h"
#include "battle/presentation/act/small_orders.h"
#include "battle/rules/logic/action/defeat/defeat_reports.h"
#include "battle/rules/logic/action/execute/execute_act.h"
#include "battle/rules/logic/action/relocation.h"
#include "battle/rules/logic/action/shared_queries.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/logic/turn/act_handlers.h"
#include "battle/rules/logic/turn/follow_ups.h"
#include "battle/rules/logic/turn/turn_context.h"
#include "battle/rules/logic/turn/turn_driver.h"
#include "battle/rules/shared/treatment.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/floor_settings.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "gamedata/items/item_generation.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/result_record.h"
#include "gamedata/tables/bttext.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

// The group-2 keys of the state ends' log lines.
constexpr std::int32_t alert_end_key = 149;
constexpr std::int32_t anacoustic_end_key = 263;

// Without a game link there is no result to read, and the battle then counts as undecided, so the
// second half of a double use may still run.
bool battle_undecided(state_t& system) {
    return system.game() == nullptr || system.game()->latest_result_for_change().result == -1;
}

// The player controller's use fields from the use record.
void record_use(unit::unit_t& unit, const info::skillinf_t* record) {
    // Only the player has these fields to fill; a use by another unit passes through without a
    // trace here.
    if (dynamic_cast<unit::player_unit_t*>(&unit) == nullptr) {
        return;
    }
    if (pc_t* pc = pc_of(unit)) {
        pc->command_id =
            record != nullptr ? static_cast<std::uint32_t>(record->id()) : unrecorded_use_id;
        // The entry and the flag are cleared along with the new id, so nothing of an earlier
        // command stays beside it.
        pc->command_entry = nullptr;
        pc->command_flag = false;
    }
}

// The shown skill wins over the executed one, so both the recorded id and the single or double
// choice of run_turn_with_use follow what is shown. act_unit tests use.skill instead.
const info::skillinf_t* use_record(const use_context_t& use) {
    return use.shown_skill != nullptr ? use.shown_skill : use.skill;
}

// One execute_act of `unit` with the use flags `flags` into `slot`.
std::int32_t run_act(act::order_list_t& orders, std::shared_ptr<act::action_t>& slot,
                     unit::unit_t& unit, bool turned, use_context_t& use, const use_flags_t* roll,
                     std::uint8_t flags, bool flag = false) {
    if (unit.system == nullptr) {
        return act_not_done;
    }
    // The act inputs take a shared handle, but the caller has only a reference. A unit that has
    // left the serial map yields null and counts as an act not done.
    std::shared_ptr<unit::unit_t> user = shared_unit(*unit.system, unit);
    if (user == nullptr) {
        return act_not_done;
    }
    act_inputs_t in(orders, slot, std::move(user), use);
    in.turned = turned;
    in.use_flags = roll;
    in.no_target = flag ? 1 : 0;
    in.act_flags = flags;
    return execute_act(in);
}

// The two halves of a double use; answers the result of the use.
std::int32_t run_double(act::order_list_t& orders, std::shared_ptr<act::action_t>& slot,
                        unit::unit_t& unit, bool turned, use_context_t& use,
                        const use_flags_t* roll, bool flag = false) {
    // Must be read before the half runs, because mark_double_motion compares the list against it.
    std::size_t count = orders.size();
    const std::int32_t first =
        run_act(orders, slot, unit, turned, use, roll, use_first_half | use_double_first, flag);
    // A first half that did not take place ends the double use: nothing is marked and no second
    // half is tried.
    if (first == act_not_done) {
        return first;
    }
    // Remembered so that the second half is marked only when the first was; otherwise the closing
    // motion could play without its opening one.
    const bool marked = mark_double_motion(orders, unit, count, true);
    std::int32_t result = first;
    // The first half may have cost the user its last hit point, taken it out of the battle or
    // decided the battle. The result of the first half then stands alone.
    if (unit.raw_hp() >= 1.0 && unit.system != nullptr && battle_undecided(*unit.system)) {
        // The second half gets flags of its own, rolled from the unit's state after the first
        // half; the caller's roll serves the first half only.
        use_flags_t again = roll_use_flags(unit, use);
        // The second half never rolls confusion again.
        again.confused = false;
        // Counted afresh, since the first half has added orders. With 5 orders at the start and 1
        // added, the second half is measured from 6 and must end at 7 to be marked.
        count = orders.size();
        const std::int32_t second =
            run_act(orders, slot, unit, turned, use, &again, use_last_half, flag);
        // A second half that fails does not undo the first, so the use still counts as done.
        if (second != act_not_done) {
            result = second;
        }
        if (marked) {
            mark_double_motion(orders, unit, count, false);
        }
    }
    return result;
}

// The state end of the alert or the silence.
template <class Show>
bool end_state(act::order_list_t& orders, const std::weak_ptr<unit::unit_t>& acting,
               std::unique_ptr<alert_state_t>& slot, state_t& system, std::int32_t key) {
    if (slot == nullptr) {
        return false;
    }
    // Each call takes one level off: a state at level 2 drops to 1 and goes on, and the next call
    // brings it to 0 and ends it.
    --slot->level;
    if (slot->level > 0) {
        return false;
    }
    slot.reset();
    const std::shared_ptr<unit::unit_t> unit = acting.lock();
    // The state ends even when its unit is gone; the show order then carries serial 0.
    orders.push_back(std::make_shared<Show>(unit != nullptr ? unit->serial : 0, 0, false));
    const std::u16string text = bttext::plain_text(key, 0);
    // An empty text only drops the log line; the state has ended all the same and the answer stays
    // true.
    if (!text.empty()) {
        const act::order_text_t line(text);
        if (unit != nullptr) {
            orders.push_back(act::make_log_order_for(unit.get(), line));
        } else {
            orders.push_back(act::make_log_order(system.globals, line));
        }
    }
    return true;
}

}  // namespace

bool is_double_use(const info::skillinf_t& skill) {
    return (skill.u8_at(82) & 0x80u) != 0;
}

// Call this once per step, because each call advances both counters. The flag, the map and the
// player's set are emptied so that they gather entries of the new step alone. act_unit does not
// call it, so its callers must open the step themselves.
void begin_step(state_t& system) {
    if (system.game() != nullptr) {
        data::dungeon2_state_t& steps = system.game()->dungeon2_for_change();
        ++steps.step_counter_a;
        ++steps.step_counter_b;
        steps.step_flag = false;
        steps.step_map.clear();
    }
    if (const std::shared_ptr<unit::player_unit_t> player = system.get_player()) {
        if (pc_t* pc = pc_of(*player)) {
            if (pc->owned_set != nullptr) {
                pc->owned_set->clear();
            }
        }
    }
}

// The use is recorded before it is executed, so the player's controller holds its id even when the
// act turns out not to take place.
bool act_once(unit::unit_t& unit, use_context_t& context, act::order_list_t& orders,
              std::shared_ptr<act::action_t>& action, FLICK_WEAPON& flick) {
    (void)flick;
    record_use(unit, use_record(context));
    return run_act(orders, action, unit, false, context, nullptr, use_single) != act_not_done;
}

bool act_twice(unit::unit_t& unit, use_context_t& context, act::order_list_t& orders,
               std::shared_ptr<act::action_t>& action, FLICK_WEAPON& flick) {
    (void)flick;
    record_use(unit, use_record(context));
    return run_double(orders, action, unit, false, context, nullptr) != act_not_done;
}

act::order_list_t run_turn_with_use(unit::unit_t& unit, bool follow_only, use_context_t& use) {
    if (unit.system == nullptr) {
        LogPrintfW(u"error: run_turn_with_use: the unit belongs to no battle");
        return {};
    }
    advance_act_serial(*unit.system);
    const info::skillinf_t* record = use_record(use);
    // The handler keeps plain pointers to the unit and the use context. That holds because
    // run_turn is called before this function returns; a handler stored for later would point at
    // dead objects.
    act_handler handler;
    if (record != nullptr) {
        // A use with a record advances the act counter a second time, while a call without one
        // advances it once.
        advance_act_serial(*unit.system);
        unit::unit_t* user = &unit;
        use_context_t* context = &use;
        if (is_double_use(*record)) {
            handler = [user, context](act::order_list_t& orders,
                                      std::shared_ptr<act::action_t>& action, FLICK_WEAPON& flick) {
                return act_twice(*user, *context, orders, action, flick);
            };
        } else {
            handler = [user, context](act::order_list_t& orders,
                                      std::shared_ptr<act::action_t>& action, FLICK_WEAPON& flick) {
                return act_once(*user, *context, orders, action, flick);
            };
        }
    } else {
        handler = make_no_act_handler();
    }
    return run_turn(unit, handler, follow_only, false);
}

act::order_list_t run_turn_with_attack(unit::unit_t& unit, bool follow_only) {
    if (unit.system == nullptr) {
        LogPrintfW(u"error: run_turn_with_attack: the unit belongs to no battle");
        return {};
    }
    advance_act_serial(*unit.system);
    const info::skillinf_t* attack = unit.basic_attack().record;
    if (attack != nullptr) {
        // The context lives in this frame and the handler points at it, which works because the
        // whole turn runs inside the call below.
        use_context_t use(*attack, 0, std::weak_ptr<unit::object_t>{}, false);
        return run_turn_with_use(unit, follow_only, use);
    }
    return run_turn(unit, make_no_act_handler(), follow_only, false);
}

bool mark_double_motion(act::order_list_t& orders, const unit::unit_t& unit,
                        std::size_t count_before, bool first) {
    // A half that added no order, or more than one, keeps its motion. From a count of 5, a size of
    // 6 passes and 7 does not.
    if (orders.size() != count_before + 1) {
        return false;
    }
    const auto act = std::dynamic_pointer_cast<act::action_t>(orders.back());
    if (act == nullptr || static_cast<std::uint32_t>(act->user.id) != unit.serial ||
        act->motion_id != default_motion_key) {
        return false;
    }
    // Both bits must be set for the first motion pair; one alone selects the second pair.
    const bool paired = (act->skill.u8_at(85) & 0x01u) != 0 && (act->skill.u8_at(86) & 0x08u) != 0;
    // Each pair is two consecutive keys: 0x23020000 then 0x23020001 when paired, otherwise
    // 0x23020002 then 0x23020003.
    act->motion_id = (paired ? double_motion_a : double_motion_b) + (first ? 0 : 1);
    return true;
}

std::int32_t act_unit(act::order_list_t& orders, unit::unit_t& unit, use_context_t& use,
                      const use_flags_t* roll, bool flag, bool turned) {
    if (unit.system == nullptr) {
        return 0;
    }
    state_t& system = *unit.system;
    use.live = true;
    advance_act_serial(system);
    // Declared outside the condition so that the treatment, once entered, is held through the act
    // and the move report until the function returns.
    treatment_ptr route;
    if ((unit.side.ally & unit::side_t::ally_player) != 0 && use.skill != nullptr &&
        system.globals != nullptr) {
        route = enter_treatment_3(*system.globals);
    }
    // Copied by value, since the act may change the footprint and the answer depends on the
    // comparison at the end.
    const horizontal_t<std::int32_t> before{unit.footprint.x0, unit.footprint.y0};
    // Must come before the act, as moves are found by comparing against these cells. Taking it
    // also empties the follow-up list, so units left there earlier are not reported as moved by
    // this act.
    cell_snapshot_t snapshot = take_cell_snapshot(system);
    system.last_actor.reset();
    // Receives the act, so that the moves below are reported inside it; while it stays null they
    // go into the order list.
    std::shared_ptr<act::action_t> local;
    std::int32_t result = act_not_done;
    if (use.skill != nullptr && is_double_use(*use.skill)) {
        result = run_double(orders, local, unit, turned, use, roll, flag);
    } else {
        result = run_act(orders, local, unit, turned, use, roll, use_single, flag);
    }
    const moved_units_t moved = collect_moved_units(snapshot, system);
    if (!moved.empty()) {
        report_moves(system, local.get(), orders, moved, true);
    }
    // The unit's own move outranks the result: -1 is answered even when the act was not done.
    // Other units' moves do not count here, nor does a unit that left and came back to its cell.
    if (unit.footprint.x0 != before.x || unit.footprint.y0 != before.y) {
        return -1;
    }
    return result != act_not_done ? 1 : 0;
}

std::int32_t act_player(act::order_list_t& orders, unit::player_unit_t& player, use_context_t& use,
                        bool flag, bool turned) {
    if (player.system != nullptr) {
        begin_step(*player.system);
    }
    return act_unit(orders, player, use, nullptr, flag, turned);
}

// The object is only named as the source in the context; `unit` is the one that performs the act
// and whose move decides the answer.
std::int32_t act_for_object(act::order_list_t& orders, unit::unit_t& unit,
                            std::int32_t source_serial, const info::unitinf_t* source_record,
                            const info::skillinf_t& skill, bool hit_roll) {
    use_context_t use(source_serial, source_record, skill, hit_roll);
    use.bag_index = use_context_t::no_bag_index;
    use.automatic = false;
    use.live = false;
    if (unit.system != nullptr) {
        begin_step(*unit.system);
    }
    return act_unit(orders, unit, use, nullptr, false, false);
}

bool flick_weapon(act::order_list_t& orders, unit::unit_t& unit) {
    if (unit.system == nullptr || unit.system->game() == nullptr || unit.record == nullptr) {
        return false;
    }
    state_t& system = *unit.system;
    const data::item_list_t& bag = system.game()->bag();
    const std::size_t index = bag.find_equipped_kind7(unit.record->id());
    // An index at or past the end means that no such item is equipped. This exit comes before the
    // facing is touched.
    if (index >= bag.entries.size()) {
        return false;
    }
    const auto bag_index = static_cast<std::int32_t>(index);
    const std::int32_t facing = unit.dir;
    // Turns half of the eight directions and keeps the result within 0 to 7, even for a negative
    // facing: 6 gives 10, then 2; -6 gives -2, then 6.
    unit.dir = ((facing + 4) % 8 + 8) % 8;
    advance_act_serial(system);
    prepared_item_use_t prepared;
    if (system.hooks() != nullptr && system.hooks()->prepare_item_use) {
        // The hook runs with the unit already turned, so whatever it reads of the facing is the
        // backward one.
        prepared = system.hooks()->prepare_item_use(system, unit, bag_index);
    }
    bool done = false;
    if (prepared.prepared && prepared.skill != nullptr) {
        use_context_t use = use_context_t::from_floor_item(
            prepared.item, *prepared.skill, prepared.shown_skill, std::move(prepared.handle));
        use.governing_skill = use.skill;
        std::shared_ptr<act::action_t> none;
        done = run_act(orders, none, unit, false, use, nullptr, use_single) != act_not_done;
    }
    // Everything after the turn must reach this line, so an early return added above it would
    // leave the unit facing backwards.
    unit.dir = facing;
    return done;
}

bool end_alert(act::order_list_t& orders, const std::weak_ptr<unit::unit_t>& acting,
               std::unique_ptr<alert_state_t>& slot, state_t& system) {
    return end_state<act::show_alert_t>(orders, acting, slot, system, alert_end_key);
}

// The silence counts down in the same state type as the alert; only the show order and the text
// key differ.
bool end_anacoustic(act::order_list_t& orders, const std::weak_ptr<unit::unit_t>& acting,
                    std::unique_ptr<alert_state_t>& slot, state_t& system) {
    return end_state<act::show_anacoustic_t>(orders, acting, slot, system, anacoustic_end_key);
}

std::vector<std::uint32_t> take_kind4_objects(state_t& system) {
    std::vector<std::uint32_t> serials;
    if (system.lowers == nullptr) {
        return serials;
    }
    // The serials are gathered first and erased in a second walk, because erasing here would
    // change the list while it is being iterated.
    for (const auto& entry : system.lowers->entries()) {
        if (entry.object != nullptr && entry.object->record != nullptr &&
            entry.object->record->kind() == 4) {
            serials.push_back(entry.object->serial);
        }
    }
    for (const std::uint32_t serial : serials) {
        system.lowers->erase_by_serial(serial);
    }
    return serials;
}

void remove_kind4_objects(state_t& system, act::order_list_t& orders) {
    // The objects are already gone from the floor at this point, which is why the orders carry
    // serials and not objects.
    for (const std::uint32_t serial : take_kind4_objects(system)) {
        orders.push_back(std::make_shared<act::del_unit_actor_t>(0, 0, serial, 0.0));
    }
}

act::order_list_t defeat_all_enemies(state_t& system) {
    act::order_list_t orders;
    remove_kind4_objects(system, orders);
    for (const bool grade2 : {false, true}) {
        const std::int32_t cause = grade2 ? 0 : 6;
        // The search starts over from the front of the map after each defeat, since the erase ends
        // the walk's position. With enemies A (grade 2), B and C in map order, the result is B, C,
        // A.
        for (;;) {
            std::shared_ptr<unit::unit_t> enemy;
            for (const auto& [serial, unit] : system.units) {
                if (unit != nullptr && dynamic_cast<unit::enemy_unit_t*>(unit.get()) != nullptr &&
                    ((unit->side.foe & unit::side_t::foe_grade2) != 0) == grade2) {
                    // This shared copy keeps the enemy alive after it is erased from the map, as
                    // the orders below still read it.
                    enemy = unit;
                    break;
                }
            }
            if (enemy == nullptr) {
                break;
            }
            // Erased before the reports, so the next search cannot find the same enemy again;
            // without this the loop would not end.
            system.units.erase(enemy->serial);
            auto dying = std::make_shared<act::dead_anime_t>(enemy->serial, 0, enemy->serial, 0.0);
            orders.push_back(std::move(dying));
            refresh_linked_units(*enemy, orders);
            act::report_defeat_orders(system, orders, nullptr, *enemy, defeat_report_context_t{},
                                      cause, 0, true);
        }
    }
    return orders;
}

bool identify_and_claim(state_t& system, std::int32_t item_id) {
    if (item_id == 0) {
        return false;
    }
    // Comes before the game check, so the kind is identified even when there is no record to claim
    // it in and the answer is false.
    identify_item_kind(item_id);
    if (system.game() == nullptr) {
        return false;
    }
    return system.game()->dungeon_for_change().claim(item_id) == 1;
}

void push_footer(act::action_t& action, const unit::unit_t& unit, std::int32_t value) {
    auto footer = std::make_unique<act::footer_so>();
    footer->unit = unit.serial;
    // Without a text for the value the footer keeps its initial content, but the suborder is still
    // pushed.
    if (const bttext::text_t* name = bttext::find(1, value)) {
        footer->footer = name->wide();
    }
    action.push_suborder(std::move(footer));
}

}  // namespace tavrin::battle::logic
