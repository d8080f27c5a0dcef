// The battle screen's per-turn flow: the phase machine that runs after
// every player step, and the end of the player's turn.

#include "base/driver/driver.h"
#include "battle/mode/life/life_cycle.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/logic/action/eligibility.h"
#include "battle/rules/logic/turn/turn_driver.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/screen/screen_main.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"

namespace tavrin::battle {

namespace {

// Integer game variable 40: suppresses the next step-on collection once;
// the finish of the turn always clears it.
constexpr std::size_t turn_suppress_variable = 40;
// The passive kind that keeps the player's carried inaction value.
constexpr std::int32_t keep_reason_passive = 28;
// The inaction reasons the end of the turn reports, and their battle-text
// groups (key 0).
constexpr std::int32_t reason_group_130 = 3;
constexpr std::int32_t reason_group_129 = 4;
constexpr std::int32_t reason_both = 5;

void queue_turn_line(system_t& system, unit::player_unit_t& player, std::int32_t group) {
    Interface::interface_t* facade = system.interface_view;
    if (facade == nullptr) {
        return;
    }
    bttext::message_t message(std::u16string(bttext::wide_text(bttext::find(group, 0)).view()));
    replace_unit_tag(message, player);
    facade->container()->push(facade->log(system.globals->kept.act_serial,
                                          Interface::interface_t::text_t(message.text())));
}

}  // namespace

void main_t::step_turn() {
    // Every call counts as an act and marks the battle as in a turn.
    ++system_.globals->kept.act_serial;
    switch (turn_phase) {
        case 0: {
            // Collect: the cell the player stands on, its items for the next
            // phase; an exit under the player asks its question.
            std::shared_ptr<unit::player_unit_t> player = system_.get_player();
            if (player == nullptr) {
                pending_areas.clear();
                pending_items.clear();
            } else {
                look_for_exit(*player);
                pending_areas.clear();
            }
            if (!ended()) {
                turn_phase = 1;
            }
            break;
        }
        case 1:
            // Process: one collected item per call; the phase stays while
            // one was handled.
            if (!process_next_item()) {
                turn_phase = 2;
            }
            break;
        case 2: {
            const std::int64_t steps_before = input_.steps;
            end_player_turn();
            if (ended()) {
                return;
            }
            // Mended: a plain step opened here set the phase back to 0, and the
            // flow starts again once its presentation has played; finishing in
            // phase 4 instead would leave a player who is not due in a flow
            // that never advances.
            if (input_.steps != steps_before) {
                return;
            }
            if (!is_working()) {
                // Nothing more plays and the player is due (or the screen is
                // busy): the finish runs at once.
                turn_phase = 3;
                step_turn();
                return;
            }
            turn_phase = 3;
            break;
        }
        case 3:
            if (game_link_t* game = system_.game();
                game != nullptr && game->int_value_count() > turn_suppress_variable) {
                game->set_int_value(turn_suppress_variable, 0);
            }
            note("pending save");
            save_progress(env_, false, true);
            turn_phase = 4;
            break;
        default:
            break;
    }
}

void main_t::end_player_turn() {
    std::shared_ptr<unit::player_unit_t> player = system_.get_player();
    const bool flag = player != nullptr && logic::pc_kind27_flag(*player);
    act::order_list_t orders;
    // The companions and enemies still owe acts of this turn: one more
    // plain step, nothing else.
    if (system_.state().turn_pc > system_.state().turn_en && player != nullptr) {
        run_plain_step_discarding(player.get(), flag, moment_state(), 1);
        return;
    }
    system_.state().seen_turn_pc = system_.state().turn_pc;
    system_.state().seen_turn_en = system_.state().turn_en;
    note("turn end " + std::to_string(system_.state().turn_pc) + "," +
         std::to_string(system_.state().turn_en));
    if (system_.interface_view != nullptr) {
        system_.interface_view->state()->age_timed_entries();
    }
    orders = logic::open_turn(system_);
    input_.orders(orders, system_.globals->kept.act_serial);
    if (system_.interface_view != nullptr) {
        act::perform_orders(*system_.interface_view, orders);
    }
    if (player == nullptr) {
        return;
    }
    const std::int32_t reason = logic::inaction_reason(*player);
    std::int32_t carried = 0;
    if (logic::log_t* log = logic::log_of(*player); log != nullptr) {
        if (!player->has_passive(keep_reason_passive)) {
            log->reason = 0;
        }
        carried = log->reason;
    }
    if (!(carried == 0 && player->kind28_state() != 0)) {
        if (reason == reason_group_130 || reason == reason_both) {
            queue_turn_line(system_, *player, 130);
        }
        if (reason == reason_group_129 || reason == reason_both) {
            queue_turn_line(system_, *player, 129);
        }
    }
    if (!(reason == 0 && (carried == 0 || flag))) {
        run_plain_step_discarding(player.get(), flag, moment_state(), 0);
    }
}

}  // namespace tavrin::battle
