// The battle screen's hand-over of the player's uses to the rules: the
// party switch a skill row asks for, the use at once or through the turn
// driver, a queue of prepared uses, the movement and direct-skill entries
// of the input, and the opening of blocking nodes.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/driver/driver.h"
#include "battle/io/battle_io.h"
#include "battle/mode/life/life_cycle.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/interface/actor_callbacks.h"
#include "battle/presentation/interface/flow_callbacks.h"
#include "battle/presentation/interface/hud_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/logic/action/eligibility.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/logic/action/walk_plan.h"
#include "battle/rules/logic/turn/step_entries.h"
#include "battle/rules/logic/turn/turn_driver.h"
#include "battle/rules/party_service/party_services.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/screen/screen_main.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/spawn_results.h"
#include "battle/state/system.h"
#include "core/frame_clock.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"

namespace tavrin::battle {

namespace {

// Byte 76 of a skill row: come back to the remembered member, remember the
// acting one (and dismiss the double), a switch that drops the use.
constexpr std::size_t switch_byte = 76;
constexpr std::uint8_t return_bit = 0x80;
constexpr std::uint8_t remember_bit = 0x40;
constexpr std::uint8_t switch_only_bit = 0x20;
// Byte 77: the member to switch to (bit 0 the linked one, bits 1 to 3
// members 10, 20, 30), and bit 5: an immediate use leaves a prepared move.
constexpr std::size_t target_byte = 77;
constexpr std::uint8_t switch_targets = 0x0F;
constexpr std::uint8_t needs_prepared_move = 0x20;
// Byte 87 bit 1: the use runs at once, outside the turn driver.
constexpr std::size_t immediate_byte = 87;
constexpr std::uint8_t immediate_bit = 0x02;

// The passive kind with which a member coming back leaves the other one on
// the floor as a double.
constexpr std::int32_t leaves_double_passive = 156;
// The pair whose member leaving stays as a double.
constexpr std::int32_t first_member = 10;
constexpr std::int32_t second_member = 20;
constexpr std::int32_t third_member = 30;
// The double's spawn: shown with its flag, no completion handle, update
// mode 2.
constexpr hide_option_t double_option{1, 0};
constexpr std::int32_t double_update_mode = 2;
// The set_active_player modes: quiet, and with the exchange presented.
constexpr std::int32_t quiet_switch = 1;
constexpr std::int32_t shown_switch = 4;

// The new player's READY motion and the wait after it.
constexpr std::int32_t ready_motion = 8;
constexpr double ready_wait = 0.2;
// The double's fade (target opacity, end, rise; no fall) and the wait
// before its actor goes.
constexpr double dismiss_alpha = 0.6;
constexpr double dismiss_end = 0.5;
constexpr double dismiss_rise = 0.0;
constexpr double dismiss_wait = 0.5;

// The step kinds of an act in place and of a use.
constexpr std::int32_t in_place_kind = 3;
constexpr std::int32_t use_kind = 4;
// The advance booster a queue's step asks the core for (seconds).
constexpr double queue_booster_seconds = 0.1;

// The notices of a player that may not move (battle text group 0): plainly,
// and while it is in the hug group.
constexpr std::int32_t refused_move_key = 0x8E;
constexpr std::int32_t refused_hugged_move_key = 0x8F;
constexpr std::int32_t hugging_group = 0x24000007;

bool is_entered(const std::vector<std::int32_t>& entered, std::int32_t id) {
    return std::find(entered.begin(), entered.end(), id) != entered.end();
}

// The member byte 77 asks to switch to; 0 none. Bit 0 names the member the
// entered party links to the acting one: the entered party is kept as a
// set of ids with no links, so bit 0 finds no member and the next bit
// decides. A bit whose member is the acting one passes on as well.
std::int32_t switch_target(std::uint8_t bits, std::int32_t acting) {
    constexpr std::int32_t members[3] = {first_member, second_member, third_member};
    for (std::int32_t n = 0; n < 3; ++n) {
        if ((bits & (0x02 << n)) != 0 && members[n] != acting) {
            return members[n];
        }
    }
    return 0;
}

}  // namespace

void main_t::start_use(unit::player_unit_t& player, inputter::state_t& state,
                       logic::use_context_t& use) {
    const info::skillinf_t& skill = *use.skill;
    const std::uint8_t flags = skill.u8_at(switch_byte);
    const std::uint8_t targets = skill.u8_at(target_byte);
    const std::int32_t acting = player.record_id();
    game_link_t* game = system_.game();
    Interface::interface_t* facade = system_.interface_view;

    // 1.
    std::int32_t target = 0;
    bool quiet = false;
    bool run_after_switch = true;
    std::int32_t returning = 0;
    std::shared_ptr<unit::bogey_unit_t> dismissed;
    // 2.
    if ((flags & return_bit) != 0) {
        if (system_.remembered_member != 0) {
            if (system_.remembered_member != acting) {
                target = system_.remembered_member;
            }
            system_.remembered_member = 0;
        }
        if (player.has_passive(leaves_double_passive)) {
            returning = target != 0 ? target : acting;
        }
    } else if (const std::vector<std::int32_t> entered =
                   game != nullptr ? game->entered_player_ids() : std::vector<std::int32_t>{};
               (targets & switch_targets) != 0 && !entered.empty()) {
        // 3.
        target = switch_target(targets, acting);
        if (!is_entered(entered, target)) {
            target = 0;
        } else if ((flags & switch_only_bit) != 0) {
            system_.remembered_member = 0;
            quiet = true;
            run_after_switch = false;
        } else if (system_.remembered_member == 0) {
            system_.remembered_member = acting;
        }
    }
    // 4.
    if ((flags & remember_bit) != 0) {
        system_.remembered_member = acting;
        if ((flags & return_bit) == 0) {
            dismissed = std::move(system_.bogey);
            system_.bogey.reset();
        }
    }

    // The double's fade and removal, and the double the member coming back
    // leaves behind, each after `chain`.
    const auto run_callbacks = [&](const auto& chain) {
        if (facade == nullptr || chain == nullptr) {
            return;
        }
        if (dismissed != nullptr) {
            const auto unit = static_cast<Interface::unit_t>(dismissed->serial);
            chain->push(facade->alpha(unit, dismiss_alpha, dismiss_end, dismiss_rise, 0.0));
            chain->push(facade->wait_time(dismiss_wait))->push(facade->erase_actor(unit));
            note("dismiss double " + std::to_string(dismissed->serial));
        }
        if (returning == first_member || returning == second_member) {
            const std::int32_t other = returning == first_member ? second_member : first_member;
            state_t* battle = &system_;
            chain->push(Interface::make_function_callback(facade->state(), [battle, other] {
                battle->spawn_bogey(other, double_option, nullptr, double_update_mode);
            }));
            note("double of " + std::to_string(other) + " queued");
        }
    };

    // 5.
    if (target != 0) {
        party_env_t party{&system_, game, system_.hooks(),
                          [this] { save_progress(env_, true, true); }};
        // The screen asks for the switch while it takes the command: a
        // busy presentation does not refuse it.
        player_switch_t switched =
            set_active_player(party, target, quiet ? quiet_switch : shown_switch, true);
        note("switch to " + std::to_string(target) + (switched.done ? "" : ": refused"));
        // 6.
        if (switched.done) {
            run_callbacks(switched.chain);
            const std::shared_ptr<unit::player_unit_t> next = system_.get_player();
            if (next != nullptr && run_after_switch && (flags & return_bit) == 0 &&
                switched.chain != nullptr && facade != nullptr) {
                // The callback ends only once the READY motion has let the
                // token go.
                auto token = std::make_shared<std::int32_t>(0);
                switched.chain
                    ->push(facade->play_motion(static_cast<Interface::unit_t>(next->serial),
                                               ready_motion, token, {}, false))
                    ->push(facade->wait_time(ready_wait))
                    ->push(facade->callback(std::move(token)));
            }
            ignore_held = true;
            finish_command(state, false);
            if (next != nullptr && run_after_switch) {
                run_use(*next, state, use);
            }
            return;
        }
    }
    // 7.
    if (facade != nullptr) {
        run_callbacks(facade->container());
    }
    run_use(player, state, use);
}

void main_t::run_use(unit::player_unit_t& player, inputter::state_t& state,
                     logic::use_context_t& use) {
    const info::skillinf_t& skill = *use.skill;
    // 1.
    game_link_t* game = system_.game();
    use.pair_partner(player.record_id(), game != nullptr ? game->entered_player_count() : 0);
    // 2.
    if ((skill.u8_at(immediate_byte) & immediate_bit) != 0 && use.shown_skill == nullptr) {
        const horizontal_t<std::int32_t> cell{player.x, player.y};
        // A record the act hands on replaces an earlier one; without one the
        // earlier one stays.
        std::shared_ptr<logic::walk_plan_t> earlier = std::move(walk_plan);
        walk_plan.reset();
        act::order_list_t orders;
        ++input_.steps;
        logic::act_player(orders, player, use, false, false);
        std::shared_ptr<logic::walk_plan_t> record = std::move(walk_plan);
        walk_plan.reset();
        note("step " + std::to_string(steps()) + " use at once " + step_hex(skill.id()));
        input_.orders(orders, system_.globals->kept.act_serial);
        if (!orders.empty()) {
            note("quick save");
            save_progress(env_, true, true);
            if (system_.interface_view != nullptr) {
                act::perform_orders(*system_.interface_view, orders);
            }
        }
        step_kind = use_kind;
        turn_phase = 0;
        finish_command(state, false);
        if ((skill.u8_at(target_byte) & needs_prepared_move) != 0 && record == nullptr) {
            record = std::make_shared<logic::walk_plan_t>();
            record->steps = 0;
            record->active = 1;
            record->start_x = cell.x;
            record->start_y = cell.y;
        }
        if (record != nullptr) {
            walk_plan = std::move(record);
        } else {
            walk_plan = std::move(earlier);
            if (logic::inaction_reason(player) != 0) {
                ++system_.state().turn_pc;
            }
        }
        return;
    }
    // 3.
    run_use_step_discarding(player, logic::pc_kind27_flag(player), state, use);
}

void main_t::run_use_queue(unit::player_unit_t& player, inputter::state_t& state,
                           std::deque<queued_use_t>& queue) {
    // 1.
    right_latch = false;
    logic::begin_step(system_);
    const bool mode = logic::pc_kind27_flag(player);
    // 2.
    bool save = false;
    act::order_list_t batch;
    std::size_t count = 0;
    while (!queue.empty()) {
        const queued_use_t entry = queue.front();
        queue.pop_front();
        if (entry.save_after != 0) {
            save = true;
        }
        if (entry.skill == nullptr) {
            continue;
        }
        ++count;
        logic::use_context_t use(*entry.skill, 0, std::weak_ptr<unit::object_t>{}, false);
        if (queue.empty()) {
            act::order_list_t orders = logic::run_turn_with_use(player, mode, use);
            std::move(orders.begin(), orders.end(), std::back_inserter(batch));
        } else {
            // A step of its own in place; its orders are not shown.
            logic::begin_step(system_);
            act::order_list_t dropped;
            logic::act_unit(dropped, player, use, nullptr, false, false);
        }
    }
    ++input_.steps;
    note("step " + std::to_string(steps()) + " use queue " + std::to_string(count));
    // 3.
    if (save) {
        note("pending save");
        save_progress(env_, false, true);
    }
    // 4.
    input_.orders(batch, system_.globals->kept.act_serial);
    if (system_.interface_view != nullptr) {
        act::perform_orders(*system_.interface_view, batch);
    }
    // 5.
    step_kind = use_kind;
    turn_phase = 0;
    finish_command(state, false);
    system_.make_booster(queue_booster_seconds);
    note("booster 0.1");
}

bool main_t::run_movement(inputter::state_t& state, const movement_t& command) {
    // 1.
    right_latch = false;
    const std::shared_ptr<unit::player_unit_t> player = system_.get_player();
    if (player == nullptr) {
        return false;
    }
    Interface::interface_t* facade = system_.interface_view;
    act::order_list_t orders;
    switch (command.kind) {
        case 1: {
            // 2.
            battle_hooks_t* hooks = system_.hooks();
            if (hooks == nullptr || !hooks->may_move(*player)) {
                const std::int32_t key =
                    player->has_group(hugging_group) ? refused_hugged_move_key : refused_move_key;
                if (facade != nullptr) {
                    // The notice is not a fast-forward blocker; the screen is
                    // busy while it lives.
                    modal_nodes.push_back(Interface::make_notice_msgbox(facade->state(), key, {}));
                    facade->container()->push(facade->se(u"se001", 1.0f));
                }
                note("walk " + std::to_string(command.direction) + " refused: notice " +
                     step_hex(key));
                return false;
            }
            last_step_time = GetHighResolutionTime();
            held_direction.reset();
            if (system_.walk_token == nullptr) {
                system_.walk_token = std::make_shared<std::int32_t>(0);
            }
            if (facade != nullptr) {
                facade->container()->push(Interface::make_walk_token_callback(
                    facade->state(), std::weak_ptr<const void>(system_.walk_token)));
            }
            const std::int32_t direction = command.direction;
            open_move_step(orders, *player, logic::pc_kind27_flag(*player), state, &direction);
            break;
        }
        case 2:
            // 3.
            open_wait_step_dir(orders, *player, logic::pc_kind27_flag(*player), state,
                               command.direction);
            break;
        case 3: {
            // 4.
            if (!logic::can_use_skills(*player)) {
                return false;
            }
            const std::uint8_t option = 0;
            open_in_place_step(orders, *player, logic::pc_kind27_flag(*player), state, &option);
            break;
        }
        default:
            // 5.
            return false;
    }
    // 6.
    ignore_held = true;
    return true;
}

void main_t::open_in_place_step(act::order_list_t& orders, unit::player_unit_t& player, bool mode,
                                inputter::state_t& state, const std::uint8_t* option) {
    right_latch = false;
    logic::begin_step(system_);
    ++system_.globals->kept.act_serial;
    orders = logic::run_turn(player, logic::make_no_act_handler(), mode, *option != 0);
    note("step " + std::to_string(steps() + 1) + " in place");
    finish_step(orders, in_place_kind, state);
}

bool main_t::use_direct_skill(inputter::state_t& state, std::int32_t id) {
    // 1.
    right_latch = false;
    // 2. Only a row of exactly this id.
    if (const info::skillinf_t* skill = info::find_skillinf(id); skill != nullptr) {
        // 3. Every game-data interface made counts as an act.
        ++system_.globals->kept.act_serial;
        io_t io(system_, *this);
        if (io.can_use_skill(skill) && io.use_skill(skill, nullptr) != camp::result::refused) {
            ignore_held = true;
            state.input_enabled = false;
            return true;
        }
    }
    // 5.
    if (Interface::interface_t* facade = system_.interface_view; facade != nullptr) {
        facade->container()->push(facade->se(u"se003", 1.0f));
    }
    note("direct skill " + step_hex(id) + " refused");
    return false;
}

bool main_t::push_blocking_node(const std::weak_ptr<void>& node, bool with_sound) {
    if (node.expired()) {
        return false;
    }
    system_.clock().add_blocker(node);
    modal_nodes.push_back(node);
    if (with_sound && system_.interface_view != nullptr) {
        system_.interface_view->container()->push(system_.interface_view->se(u"se001", 1.0f));
    }
    return true;
}

bool main_t::open_node(inputter::state_t& state, const std::weak_ptr<void>& node) {
    if (node.expired()) {
        return false;
    }
    system_.clock().add_blocker(node);
    modal_nodes.push_back(node);
    finish_command(state, true);
    ignore_held = true;
    return true;
}

bool main_t::open_hud_node(inputter::state_t& state) {
    right_latch = false;
    // The cockpit offers no action node yet.
    const std::weak_ptr<void> node;
    return open_node(state, node);
}

}  // namespace tavrin::battle
