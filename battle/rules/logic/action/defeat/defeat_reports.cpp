/*
 * Turns the outcome of a defeat into presentation and into lasting records. An event can be
 * reported as orders appended to an order list or as suborders put into a running act; the handler
 * sets built here bundle the callbacks for one of the two ways, and resolve_defeat or the reward
 * functions receive them. Other functions queue the hiding or removal of the unit, store a fallen
 * unit's data in the dungeon state and fill the result record when the player falls. The handlers
 * hold the state, list and act by reference, so a set must not outlive them.
 */
#include "battle/rules/logic/action/defeat/defeat_reports.h"

#include <cassert>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/driver/driver.h"
#include "base/string.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/act/defeat_orders.h"
#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/act/order_factories.h"
#include "battle/presentation/act/presence.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/shared/placement.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "gamedata/sections/valet_sections.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/result_record.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/config.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t exp_line_key = 20;
constexpr std::int32_t exp_other_line_key = 182;
constexpr std::int32_t race_line_key = 203;
constexpr std::int32_t unit_line_key = 224;
constexpr double drop_presentation_time = 0.1;
constexpr double removal_fade_time = 0.5;
// The passive kind that makes emit_dead_to_hide call the push_show_dark hook after it has queued
// the hide order.
constexpr std::int32_t report_revive_mark_kind = 131;
// Cells for grant_act_kill_rewards: this one is read from the config as the experience factor, the
// next is handed to dp_gain.
constexpr std::int32_t act_exp_factor_cell = 25;
constexpr std::int32_t act_dp_cell = 51;
// Items an enemy carried wait longer than the 0.1 of the shared drop handlers.
constexpr double carried_appearance_time = 0.25;
constexpr std::int32_t report_fallen_valet_kind = 134;

using line_text_t = basic_string_t<char16_t>;

// The group-2 line `key` with "<unit>" the unit's name (side colours) and
// "<num>" the amount ("%d").
line_text_t unit_line(std::int32_t key, const unit::unit_t& unit, std::int32_t amount) {
    bttext::message_t message(bttext::plain_text(key, 0));
    replace_unit_tag(message, unit);
    message.set_num(amount);
    return line_text_t(message.str());
}

// The same with "<unit>" the name of a race id (players 10, 20 and 30 in
// their own colour).
line_text_t race_line(std::int32_t key, gameid::RACE_ID race, std::int32_t amount) {
    bttext::message_t message(bttext::plain_text(key, 0));
    message.set_unit(race);
    message.set_num(amount);
    return line_text_t(message.str());
}

// An unset slot is skipped silently. The helper takes the slot itself, so the caller must have
// checked the hooks pointer before it names one.
template <class Slot, class... Args>
void call_report_hook(const Slot& slot, Args&&... args) {
    if (slot) {
        slot(std::forward<Args>(args)...);
    }
}

// Reads the flag through its pointer at the moment of the call. A handler that copied the context
// therefore still sees later changes, and the flag's storage must live as long as the handler.
bool flag_of(const defeat_report_context_t& context) {
    return context.flag != nullptr && *context.flag;
}

// The drop presentation of a floor item that was just placed: its actor's
// chain waits `duration` seconds before what follows it.
void present_item_drop(state_t& system, const std::shared_ptr<driver::has_push_t>& target,
                       const std::shared_ptr<unit::litem_t>& item, double duration) {
    Interface::interface_t* facade = system.interface_view;
    // Without an interface, a chain or an item nothing is pushed, and what follows in the chain is
    // not delayed. The item serves just for this test.
    if (facade == nullptr || target == nullptr || item == nullptr) {
        return;
    }
    target->push(facade->wait_time(duration));
}

}  // namespace

// ---- Handler sets.

drop_handler_t make_drop_suborder_handler(state_t& system, act::action_t& act) {
    return [&system, &act](const unit::unit_t&, const std::shared_ptr<unit::litem_t>& item,
                           const std::shared_ptr<driver::has_push_t>& target,
                           std::shared_ptr<void>&& holder) {
        present_item_drop(system, target, item, drop_presentation_time);
        // The holder goes to the act's discard objects even when no wait was pushed, so its
        // handover does not depend on the interface being there.
        act.add_discard_object7(std::move(holder));
    };
}

// The key is captured by value, so the handler needs the unit's serial but not the unit itself.
drop_handler_t make_drop_order_handler(state_t& system, act::order_list_t& orders,
                                       gameid::UNIT_ID key) {
    return [&system, &orders, key](const unit::unit_t&, const std::shared_ptr<unit::litem_t>& item,
                                   const std::shared_ptr<driver::has_push_t>& target,
                                   std::shared_ptr<void>&& holder) {
        present_item_drop(system, target, item, drop_presentation_time);
        // A named rvalue reference is an lvalue, so the token list takes a copy and the caller's
        // holder keeps its own reference as well. The suborder form passes the holder on with
        // std::move instead.
        std::vector<std::shared_ptr<void>> tokens{holder};
        orders.push_back(std::make_shared<act::discard_t>(key, 0, std::move(tokens)));
    };
}

bogey_removal_handler_t make_bogey_removal_suborder(act::action_t& act) {
    return [&act](unit::bogey_unit_t& bogey) {
        auto erase = std::make_unique<act::erase_actor_t>();
        // The suborder stores the serial and not a pointer, so it does not rely on the bogey
        // object once it is queued.
        erase->unit = bogey.serial;
        erase->fade_time = removal_fade_time;
        erase->late = true;
        act.push_suborder(std::move(erase));
    };
}

bogey_removal_handler_t make_bogey_removal_order(act::order_list_t& orders) {
    return [&orders](unit::bogey_unit_t& bogey) {
        // The factory may yield no order; a null pointer must not get into the list.
        if (auto order = act::make_del_unit_actor(&bogey, bogey.serial, removal_fade_time)) {
            orders.push_back(std::move(order));
        }
    };
}

// Builds the set that appends to an order list. The context is copied into the handlers that use
// it, but `defeated` is held by reference by the race value handler, so the unit must still exist
// whenever that handler runs.
defeat_handlers_t make_defeat_order_handlers(state_t& system, act::order_list_t& orders,
                                             const unit::unit_t& defeated,
                                             const defeat_report_context_t& context) {
    defeat_handlers_t handlers;
    handlers.on_exp = [&orders](const unit::unit_t& unit, const unit::unit_t& second,
                                std::int32_t amount) {
        // Only an amount of exactly 0 is silent; a negative one would still produce a line.
        if (amount == 0) {
            return;
        }
        // The second unit goes to the log order's factory here, while the text names the first
        // one. The suborder form ignores the second unit.
        if (auto order =
                act::make_log_order_for(&unit, unit_line(exp_line_key, unit, amount), &second)) {
            orders.push_back(std::move(order));
        }
    };
    handlers.on_youriki = [&orders](gameid::RACE_ID race, const unit::unit_t& unit,
                                    std::int32_t amount) {
        if (amount == 0) {
            return;
        }
        if (auto order = act::make_log_order_for(&unit, race_line(race_line_key, race, amount))) {
            orders.push_back(std::move(order));
        }
    };
    handlers.on_money = [&orders](const unit::unit_t& unit, std::int32_t amount) {
        if (amount == 0) {
            return;
        }
        if (auto order = act::make_log_order_for(&unit, unit_line(unit_line_key, unit, amount))) {
            orders.push_back(std::move(order));
        }
    };
    handlers.on_dp_gain = [&system, &orders, context](std::int32_t amount) {
        // This form also asks for a player, which the suborder form does not; its hook
        // additionally gets the context's value.
        if (system.get_player() == nullptr || system.hooks() == nullptr) {
            return;
        }
        call_report_hook(system.hooks()->dp_orders, system, orders, amount, context.value);
    };
    handlers.on_race_value = [&orders, &defeated](gameid::RACE_ID race, std::int32_t a,
                                                  std::int32_t b) {
        // The first number alone decides: with a = 0 nothing is shown, even if b is not 0.
        if (a == 0) {
            return;
        }
        if (auto order = act::make_change_valet_turn(&defeated, nullptr, race, a, b)) {
            orders.push_back(std::move(order));
        }
    };
    handlers.on_level = [&system, &orders](const unit::unit_t& unit, const unit::unit_t& second,
                                           const info::level_result_t& result,
                                           std::int32_t old_level, bool first) {
        if (system.hooks() != nullptr) {
            call_report_hook(system.hooks()->levelup_orders, orders, unit, second, result,
                             old_level, first);
        }
    };
    // The drop handler gets the serial as its key, so the discard order for a dropped item is
    // keyed to the defeated unit.
    handlers.on_drop = make_drop_order_handler(system, orders, defeated.serial);
    handlers.on_conditions = [&system, &orders](const unit::unit_t& from, const unit::unit_t& unit,
                                                std::vector<const info::conditioninf_t*> rows,
                                                const condition_ids_t& ids,
                                                const condition_ids_t& extra) {
        if (system.hooks() != nullptr) {
            call_report_hook(system.hooks()->condition_handover_orders, orders, from, unit, rows,
                             ids, extra);
        }
    };
    // The hook receives the context's value as copied when the set was built, but the flag as it
    // stands when the handler runs.
    handlers.on_revive_mark = [&system, &orders, context] {
        if (system.hooks() != nullptr) {
            call_report_hook(system.hooks()->push_show_dark, system, orders, context.value,
                             flag_of(context));
        }
    };
    return handlers;
}

// Builds the counterpart set that writes into a running act. Log lines are added to the act
// without naming a unit for the order, and there is no defeated unit to keep alive. The context
// serves the level handler alone, so the revive mark hook gets neither its value nor its flag.
defeat_handlers_t make_defeat_suborder_handlers(state_t& system, act::action_t& act,
                                                const defeat_report_context_t& context) {
    defeat_handlers_t handlers;
    handlers.on_exp = [&act](const unit::unit_t& unit, const unit::unit_t&, std::int32_t amount) {
        if (amount != 0) {
            act.add_show_log8_moved(unit_line(exp_line_key, unit, amount));
        }
    };
    handlers.on_youriki = [&act](gameid::RACE_ID race, const unit::unit_t&, std::int32_t amount) {
        if (amount != 0) {
            act.add_show_log8_moved(race_line(race_line_key, race, amount));
        }
    };
    handlers.on_money = [&act](const unit::unit_t& unit, std::int32_t amount) {
        if (amount != 0) {
            act.add_show_log8_moved(unit_line(unit_line_key, unit, amount));
        }
    };
    handlers.on_dp_gain = [&system, &act](std::int32_t amount) {
        if (system.hooks() != nullptr) {
            call_report_hook(system.hooks()->dp_suborder, system, act, amount);
        }
    };
    handlers.on_race_value = [&act](gameid::RACE_ID race, std::int32_t a, std::int32_t b) {
        if (a == 0) {
            return;
        }
        auto turn = std::make_unique<act::show_valet_turn_t>();
        turn->race = race;
        // The letters shift by one here: the callback's a lands in value_b and its b in value_c.
        turn->value_b = a;
        turn->value_c = b;
        act.push_suborder(std::move(turn));
    };
    handlers.on_level = [&system, &act, context](const unit::unit_t& unit,
                                                 const unit::unit_t& second,
                                                 const info::level_result_t& result,
                                                 std::int32_t old_level, bool first) {
        if (system.hooks() != nullptr) {
            // Unlike the order hook, this one also takes the context's flag, read anew for each
            // level report.
            call_report_hook(system.hooks()->levelup_suborder, act, unit, second, result, old_level,
                             first, flag_of(context));
        }
    };
    handlers.on_drop = make_drop_suborder_handler(system, act);
    handlers.on_conditions = [&system, &act](const unit::unit_t& from, const unit::unit_t& unit,
                                             std::vector<const info::conditioninf_t*> rows,
                                             const condition_ids_t& ids,
                                             const condition_ids_t& extra) {
        if (system.hooks() != nullptr) {
            call_report_hook(system.hooks()->condition_handover_suborders, act, from, unit, rows,
                             ids, extra);
        }
    };
    handlers.on_revive_mark = [&system, &act] {
        if (system.hooks() != nullptr) {
            call_report_hook(system.hooks()->push_show_dark_so, system, act);
        }
    };
    return handlers;
}

// A reduced set for kills rewarded inside an act. Drops, dp, race values, condition handover and
// the revive mark are left unset, so grant_act_kill_rewards reports dp through the hook itself and
// passes its own drop handler. There is no filter for 0 in this set: a callback that is invoked
// with 0 still adds a line.
defeat_handlers_t report_defeat_rewards(state_t& system, act::action_t& act) {
    defeat_handlers_t handlers;
    handlers.on_money = [&act](const unit::unit_t& unit, std::int32_t amount) {
        act.add_show_log8_moved(unit_line(unit_line_key, unit, amount));
    };
    handlers.on_youriki = [&act](gameid::RACE_ID race, const unit::unit_t&, std::int32_t amount) {
        act.add_show_log8_moved(race_line(race_line_key, race, amount));
    };
    handlers.on_level = [&system, &act](const unit::unit_t& unit, const unit::unit_t& second,
                                        const info::level_result_t& result, std::int32_t old_level,
                                        bool first) {
        if (system.hooks() != nullptr) {
            call_report_hook(system.hooks()->levelup_suborder, act, unit, second, result, old_level,
                             first, false);
        }
    };
    handlers.on_exp = [&act](const unit::unit_t& unit, const unit::unit_t& second,
                             std::int32_t amount) {
        if ((unit.side.ally & 0x01) != 0) {
            act.add_show_log8_moved(unit_line(exp_other_line_key, second, amount));
        } else {
            act.add_show_log8_moved(unit_line(exp_line_key, unit, amount));
        }
    };
    return handlers;
}

// ---- Presence and records.

void append_dead_to_hide(act::order_list_t& orders, const unit::unit_t& unit, bool keyed,
                         std::int32_t style) {
    // Without keying, the order gets key 0 and does not wait in the main sequence, but the third
    // argument still tells it which unit to hide. Position, record id and side are copied in, so
    // they stay as they were at this moment even if the unit changes afterwards.
    auto order = std::make_shared<act::dead_to_hide_t>(keyed ? unit.serial : 0u, 0, unit.serial);
    order->chain_in_stage = false;
    order->wait_in_main = keyed;
    order->unit_id = unit.record_id();
    order->footprint = {unit.footprint.x0, unit.footprint.y0, unit.footprint.x1, unit.footprint.y1};
    order->friendly = unit.side.ally != 0;
    order->special = (unit.side.foe & 0x04) != 0;
    order->style = style;
    orders.push_back(std::move(order));
}

// Stores eight numbers about a unit with passive kind 134 in the dungeon state, then attaches the
// unit's actor. The actor step lies outside the test and runs for units without the passive too.
void remember_fallen_valet(state_t& system, unit::unit_t& unit) {
    if (unit.has_passive(report_fallen_valet_kind)) {
        if (game_link_t* game = system.game()) {
            data::dungeon_state_t& dungeon = game->dungeon_for_change();
            // make_unique value-initializes the array, so slots 3 to 5 stay 0 when the unit is not
            // a valet or has no valet record.
            auto record = std::make_unique<std::array<std::int32_t, 8>>();
            (*record)[0] = unit.footprint.x0;
            (*record)[1] = unit.footprint.y0;
            (*record)[2] = unit.dir;
            if (auto* valet = dynamic_cast<unit::valet_unit_t*>(&unit)) {
                if (const data::valet_record_t* data = game->valet_record(valet->valet_id())) {
                    (*record)[3] = data->unit_id;
                    (*record)[4] = data->youkon[0];
                    (*record)[5] = data->youkon[1];
                }
            }
            (*record)[6] = unit.record_id();
            (*record)[7] = unit.member_id;
            // There is room for one record: a later unit with the passive replaces the earlier
            // one, which is freed by the assignment.
            dungeon.extra = std::move(record);
        }
    }
    unit.attach_actor();
}

void emit_dead_to_hide(state_t& system, act::order_list_t& orders, unit::unit_t& unit,
                       std::int32_t style) {
    // The passive is read before the following steps touch the unit, so the decision about the
    // mark rests on its state on entry.
    const bool has131 = unit.has_passive(report_revive_mark_kind);
    remember_fallen_valet(system, unit);
    append_dead_to_hide(orders, unit, true, style);
    if (has131 && system.hooks() != nullptr) {
        // The mark's orders come after the hide order in the list. No context exists here, so the
        // value is fixed at 0 and the flag at true.
        call_report_hook(system.hooks()->push_show_dark, system, orders, 0, true);
    }
}

// Queues the removal of a unit's actor in one of two forms. With source keys the order is tied to
// all of them and waits neither in its stage nor in the main sequence; without them the factory's
// unkeyed order is used. Both get the same fade time, and a capture without an order list does
// nothing.
void emit_del_unit_actor(const defeat_capture_t& capture, const unit::unit_t& unit) {
    if (capture.orders == nullptr) {
        return;
    }
    if (capture.source_keys != nullptr) {
        auto order = std::make_shared<act::del_unit_actor_t>(gameid::UNIT_ID{0}, 0, unit.serial,
                                                             removal_fade_time);
        // The keys are copied, so the order does not depend on the capture's list after this call.
        order->keys = *capture.source_keys;
        order->chain_in_stage = false;
        order->wait_in_main = false;
        capture.orders->push_back(std::move(order));
        return;
    }
    std::shared_ptr<act::del_unit_actor_t> order = act::make_del_unit_actor_unkeyed(unit.serial);
    order->fade_time = removal_fade_time;
    capture.orders->push_back(std::move(order));
}

namespace {

// Packs two side bytes into one: friendly bits 0 and 1 keep their place, hostile bits 0, 1 and 2
// move to bits 2, 3 and 4. Friendly 1 with hostile 6 gives 0x01 + 0x08 + 0x10 = 0x19. Higher
// friendly bits are dropped, which leaves 0x20, 0x40 and 0x80 free for the cause.
std::uint8_t side_bits(std::uint8_t friendly, std::uint8_t hostile) {
    std::uint8_t flags = friendly & 0x03;
    if ((hostile & 0x01) != 0) {
        flags |= 0x04;
    }
    if ((hostile & 0x02) != 0) {
        flags |= 0x08;
    }
    if ((hostile & 0x04) != 0) {
        flags |= 0x10;
    }
    return flags;
}

bool is_player_id(std::int32_t id) {
    return id == 10 || id == 20 || id == 30;
}

}  // namespace

// Fills the result record for the player's defeat and then passes on any pending defeat work. The
// record is written at most once per result, but the actor step and the pending work run on each
// call. A live killer takes precedence over the killer record, which is consulted when no unit is
// given.
void record_player_defeat(state_t& system, unit::unit_t* killer, unit::unit_t& player,
                          std::int32_t cause, const killer_record_t* killer_record,
                          const pending_defeat_handler_t& handler) {
    // 1.
    player.attach_actor();
    // 2.
    game_link_t* game = system.game();
    // A result of -1 marks an open record. It becomes 3 just below, so a second call leaves the
    // first cause and killer in place.
    if (game != nullptr && game->latest_result_for_change().result == -1) {
        data::latest_result_t& result = game->latest_result_for_change();
        result.result = 3;
        result.boss_alive = false;
        // One unit with foe bit 1 and at least 1 HP settles the question, so the walk stops there.
        for (const auto& [serial, unit] : system.units) {
            if (unit != nullptr && (unit->side.foe & 0x02) != 0 && unit->raw_hp() >= 1.0) {
                result.boss_alive = true;
                break;
            }
        }
        // The floor kind sits in bits 16 to 23 of the entry word: 0x00050000 gives 5, which starts
        // the second flag byte at 2. Without a floor state the kind counts as 0.
        const std::int32_t floor_kind =
            system.floor_state != nullptr ? (system.floor_state->entry_word >> 16) & 0xFF : 0;
        std::uint8_t second = floor_kind == 5 ? 2 : 0;
        std::uint8_t flags = 0;
        std::int32_t killer_id = 0;
        if (killer != nullptr) {
            flags = side_bits(killer->side.ally, killer->side.foe);
            // A player who is their own killer gets 0x40, the same bit that is set further down
            // when there is no killer at all.
            if (killer == &player) {
                flags |= 0x40;
            }
            killer_id = killer->record_id();
        } else if (killer_record != nullptr && !killer_record->empty()) {
            flags = side_bits(killer_record->friendly, killer_record->hostile);
            killer_id = killer_record->record_id;
        } else {
            flags = 0x40;
        }
        // Player ids are not kept as killers: the id becomes 0 and bit 0x40 stands in for it. This
        // also covers a killer record that names a player id.
        if (is_player_id(killer_id)) {
            flags |= 0x40;
            killer_id = 0;
        }
        // The cause has the last word, so this must follow the killer tests: causes 1, 4 and 5
        // clear the 0x40 those may have set. Starting from flags 0x41, cause 1 gives 0x21 and
        // cause 4 gives 0x81. Cause 5 gives 0x01 and sets bit 0 of the second byte; on floor kind
        // 5 that byte is then 3 and the stored word 0x0301.
        switch (cause) {
            case 1:
                flags = static_cast<std::uint8_t>((flags & ~0x40) | 0x20);
                break;
            case 3:
                flags |= 0x40;
                break;
            case 4:
                flags = static_cast<std::uint8_t>((flags & ~0xC0) | 0x80);
                break;
            case 5:
                flags = static_cast<std::uint8_t>(flags & ~0x40);
                second |= 0x01;
                break;
            default:
                break;
        }
        // The record keeps the cause flags in the low byte of its flag word,
        // the second flag byte above them and the killer id as its value.
        result.flags = static_cast<std::uint32_t>(flags) | static_cast<std::uint32_t>(second) << 8;
        result.value = killer_id;
    }
    // 3.
    std::function<void()> pending = std::move(system.pending_defeat);
    // A moved-from std::function has an unspecified value, so the slot is emptied explicitly.
    // Doing it before the handler runs also means that new pending work set by the handler is not
    // wiped.
    system.pending_defeat = nullptr;
    // Without a handler the pending work is dropped, since the slot has already been cleared.
    if (pending && handler) {
        handler(std::move(pending));
    }
}

// Gives the rewards for an enemy killed within an act, in steps with separate conditions:
// experience and dp depend on `kind`, the counted reward, youriki and money on a user of the ally
// side, and carried items on neither. An enemy with the untouchable bit gives nothing and does not
// set the kill flag.
void grant_act_kill_rewards(state_t& system, act::action_t& act, unit::unit_t* user,
                            unit::unit_t& enemy, std::int32_t kind) {
    // 1.
    const info::unitinf_t* record = enemy.record;
    // Offset 0x46 is 70, the same byte and bit that the refresh action tests. An enemy without a
    // record passes and is rewarded.
    if (record != nullptr && (record->u8_at(0x46) & 0x02) != 0) {
        return;
    }
    // 2.
    system.kill_flag = true;
    const defeat_handlers_t rewards = report_defeat_rewards(system, act);
    game_link_t* game = system.game();
    battle_hooks_t* hooks = system.hooks();
    // 3.
    if (kind >= 2) {
        double amount = defeat_exp(system, enemy);
        // The sign is tested before the factor is applied, so the configured factor scales
        // positive amounts only. An amount of 40 with a factor of 1.5 hands 60 to distribute_exp.
        if (amount > 0.0) {
            amount *= config::get_double(act_exp_factor_cell, 1.0);
            distribute_exp(system, user, enemy, rewards, amount);
        }
        // The dp step needs an enemy whose foe byte is not 0 and at least one active valet; the
        // experience above needs neither.
        if (enemy.side.foe != 0 && game != nullptr && !game->active_valet_ids().empty()) {
            const std::int32_t dp = dp_gain(system, act_dp_cell);
            if (dp > 0 && hooks != nullptr) {
                call_report_hook(hooks->dp_suborder, system, act, dp);
            }
        }
    }
    // 4.
    if (user != nullptr && user->side.ally != 0) {
        // Either foe bit 2 or one of ally bits 2 and 3 makes the enemy special for the roll.
        const bool special = (enemy.side.foe & 0x04) != 0 || (enemy.side.ally & 0x0C) != 0;
        // A missing roll hook counts as a roll of 0, which also skips the count and the reward.
        const std::int32_t roll =
            hooks != nullptr && hooks->reward_roll ? hooks->reward_roll(system, special, 1) : 0;
        // This reads `hooks` without a null test of its own: a roll other than 0 can come only
        // from a hook, so the pointer is known to be set once the first half holds.
        const std::int32_t count =
            roll != 0 && hooks->reward_count ? hooks->reward_count(system, roll) : 0;
        if (count > 0 && game != nullptr) {
            const std::shared_ptr<unit::player_unit_t> player = system.get_player();
            // The reward is placed by the player's footprint; the enemy's serves when there is no
            // player.
            const h_rect_t<std::int32_t>& rect =
                player != nullptr ? player->footprint : enemy.footprint;
            const std::int32_t width =
                system.floor_state != nullptr ? system.floor_state->width : 0;
            // The cell index is row times width plus column, at the rectangle's middle with halves
            // cut off. For x 4 to 6, y 2 to 4 and a width of 30 it is (2 + 1) * 30 + 4 + 1 = 95.
            // Without a floor state the width is 0 and the column part alone remains.
            const std::int32_t cell =
                (rect.y0 + (rect.y1 - rect.y0) / 2) * width + rect.x0 + (rect.x1 - rect.x0) / 2;
            data::add_counted_reward(game->dungeon(), game->dungeon2_for_change(), count, cell);
        }
        // Youriki and money lie outside the count test, so they are attempted even when the roll
        // gave no counted reward.
        grant_valet_youriki(system, enemy, 1, rewards);
        grant_money(system, enemy, rewards);
    }
    // 5.
    auto* carrier = dynamic_cast<unit::enemy_unit_t*>(&enemy);
    // Carried items exist on enemy units alone, so for other unit types the work ends here, after
    // the earlier rewards.
    if (carrier == nullptr) {
        return;
    }
    // Does the same as the shared suborder handler but with the longer wait, which that handler
    // has no parameter for.
    const drop_handler_t on_drop =
        [&system, &act](const unit::unit_t&, const std::shared_ptr<unit::litem_t>& item,
                        const std::shared_ptr<driver::has_push_t>& target,
                        std::shared_ptr<void>&& holder) {
            present_item_drop(system, target, item, carried_appearance_time);
            act.add_discard_object7(std::move(holder));
        };
    for (const data::item_t& entry : carrier->take_carried_items()) {
        drop_item(system, enemy, entry, drop_mode_carried, on_drop);
    }
}

// Takes a valet out of the game's active set. The act, the user and the kind play no part in it,
// and the unit object itself is not changed.
void drop_valet_from_active_set(state_t& system, act::action_t& act, unit::unit_t* user,
                                unit::unit_t& valet, std::int32_t kind) {
    (void)act;
    (void)user;
    (void)kind;
    auto* companion = dynamic_cast<unit::valet_unit_t*>(&valet);
    game_link_t* game = system.game();
    // A valet id of 0 stands for no entry in the active set, so there is nothing to remove.
    if (companion == nullptr || game == nullptr || companion->valet_id() == 0) {
        return;
    }
    game->remove_active_valet(companion->valet_id());
}

}  // namespace tavrin::battle::logic

namespace tavrin::battle::act {

// Resolves the defeat first, so the log, drop and level orders its handlers append come before the
// hide order. A defeat without a killer is keyed even if the caller did not ask for it. The hide
// order is appended directly and not through emit_dead_to_hide, so the fallen unit's record and
// that function's extra mark are not part of this path.
void report_defeat_orders(state_t& system, order_list_t& orders,
                          tavrin::battle::unit::unit_t* killer,
                          tavrin::battle::unit::unit_t& defeated,
                          const logic::defeat_report_context_t& context, std::int32_t cause,
                          std::int32_t style, bool keyed) {
    const logic::defeat_handlers_t handlers =
        logic::make_defeat_order_handlers(system, orders, defeated, context);
    logic::resolve_defeat(system, killer, defeated, nullptr, cause, handlers);
    logic::append_dead_to_hide(orders, defeated, keyed || cause == logic::defeat_cause_no_killer,
                               style);
}

// The form for a running act passes the skill on to resolve_defeat, where the order form passes
// null. It queues no hide order itself, so a caller that wants the unit hidden has to arrange that
// separately.
void report_defeat_suborders(state_t& system, action_t& act, tavrin::battle::unit::unit_t* killer,
                             tavrin::battle::unit::unit_t& defeated, const info::skillinf_t* skill,
                             std::int32_t cause, const logic::defeat_report_context_t& context) {
    const logic::defeat_handlers_t handlers =
        logic::make_defeat_suborder_handlers(system, act, context);
    logic::resolve_defeat(system, killer, defeated, skill, cause, handlers);
}

}  // namespace tavrin::battle::act
