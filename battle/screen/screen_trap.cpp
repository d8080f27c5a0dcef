// The traps under the player: the flow of a trap the per-turn flow meets
// (what spares the player, its presentation, its disposal, its act, the
// fall and the floor's question of a pit) and the trap's act on behalf of
// the trap.

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "base/driver/driver.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/interface/actor_callbacks.h"
#include "battle/presentation/interface/camera_callbacks.h"
#include "battle/presentation/interface/hud_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/logic/action/triggers.h"
#include "battle/rules/logic/turn/step_entries.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/screen/screen_broadcasts.h"
#include "battle/screen/screen_lines.h"
#include "battle/screen/screen_main.h"
#include "battle/screen/screen_trap_rules.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "field/floor/grid.h"
#include "gamedata/state/item_list.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/config.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {
namespace {

// The trap record's words: the trap kind, its skill, its singly animation.
constexpr std::size_t trap_flow_kind_at = 20;
constexpr std::size_t trap_flow_skill_at = 24;
constexpr std::size_t trap_flow_singly_at = 28;
// Byte 71: bit 0 reveals the trap after its flow, bit 1 removes it, bit 2
// gives exits and pits their result mark and follow-up delay.
constexpr std::size_t trap_flow_flags_at = 71;
constexpr std::uint8_t trap_reveals = 0x01;
constexpr std::uint8_t trap_removed = 0x02;
constexpr std::uint8_t trap_marked_exit = 0x04;
// Kinds: 1 acts, 2 exit, 3 pit, 4 pit that acts; 5 and 7 do nothing here.
constexpr std::int32_t trap_acts = 1;
constexpr std::int32_t trap_exit = 2;
constexpr std::int32_t trap_pit = 3;
constexpr std::int32_t trap_acting_pit = 4;
constexpr std::int32_t trap_quiet = 5;
constexpr std::int32_t trap_quiet_too = 7;
// The only category the flow decides on: a hidden trap met without a step
// names itself with group 128; a stepped one may be spared.
constexpr std::int32_t decided_category = 4;
constexpr std::int32_t unstepped_group = 128;
constexpr std::int32_t exit_result_mark = 13;
constexpr double exit_follow_up = 0.8;
// The trap guard (passive kind 70): value 0 an item is given up, value 1
// the partner supports.
constexpr std::int32_t trap_guard_passive = 70;
constexpr long guard_by_item = 0;
constexpr long guard_by_partner = 1;
constexpr std::int32_t support_mark = 37;
constexpr double support_mark_delay = 0.3;
constexpr std::int32_t support_group = 265;
constexpr std::int32_t avoided_mark = 13;
constexpr std::int32_t avoided_group = 120;
constexpr std::int32_t item_guard_mark = 14;
constexpr std::int32_t item_guard_group = 119;
// Configuration cell of the base chance of avoiding a stepped trap.
constexpr std::int32_t avoid_chance_cell = 30;
// The partner's support: the input hold, the player's step back, the
// partner's mark (not while the player is in the passive group below) and
// its satellite.
constexpr double support_hold = 0.625;
constexpr std::int32_t support_partner_mark = 40;
constexpr std::int32_t no_partner_mark_group = 0x24000005;
constexpr float satellite_reach = 1.5f;
constexpr float satellite_depth = 0.25f;
// The pit's fall.
constexpr double fall_speed = 0.5;

Interface::grid_rect_t trap_flow_rect(const h_rect_t<std::int32_t>& area) {
    return {area.x0, area.y0, area.x1, area.y1};
}

}  // namespace

trap_flow_result_t main_t::trigger_trap(unit::ltrap_t& trap, unit::player_unit_t& player,
                                        std::vector<std::u16string>& lines, bool not_stepped) {
    trap_flow_result_t result;
    if (trap.record == nullptr) {
        return result;
    }
    const info::unitinf_t& record = *trap.record;
    const std::uint64_t serial = system_.globals != nullptr ? system_.globals->kept.act_serial : 0;
    // 1.
    std::int32_t kind = record.i32_at(trap_flow_kind_at);
    if (kind == trap_quiet || kind == trap_quiet_too) {
        return result;
    }
    // 2.
    bool shown = true;
    trap_spared_t spared;
    std::int32_t skill = record.i32_at(trap_flow_skill_at);
    std::int32_t singly = record.i32_at(trap_flow_singly_at);
    double follow_up = 0.0;
    // 3. Only category 4 is decided here.
    if (record.kind() == decided_category) {
        bool strikes = true;
        if (not_stepped) {
            // Nothing strikes: the object's stepped lines (the batch holds
            // only this object's lines, the first of them flagged) give way
            // to group 128's.
            strikes = false;
            lines.clear();
            add_object_lines(unstepped_group, trap, lines);
        } else {
            strikes = !spare_player(trap, player, lines, spared);
        }
        if (!strikes) {
            shown = false;
            kind = skill = singly = 0;
        }
    }
    std::int32_t mark = spared.mark;
    // 4.
    const std::uint8_t flags = record.u8_at(trap_flow_flags_at);
    if (kind >= trap_exit && kind <= trap_acting_pit && (flags & trap_marked_exit) != 0) {
        follow_up = exit_follow_up;
        mark = exit_result_mark;
    }
    note("trap " + std::to_string(trap.serial) + " kind " + std::to_string(kind) + " skill " +
         std::to_string(skill));
    Interface::interface_t* facade = system_.interface_view;
    // 5. The skill's act on the player presents the trap; without a skill
    // row nothing plays.
    if (skill != 0) {
        if (const info::skillinf_t* row = info::find_skillinf(skill); row != nullptr) {
            act::order_list_t shown_act;
            shown_act.push_back(
                act::make_act_action(player, 0, nullptr, nullptr, *row, nullptr, nullptr));
            input_.orders(shown_act, system_.globals->kept.act_serial);
            if (facade != nullptr) {
                act::perform_orders(*facade, shown_act);
            }
        } else {
            note("trap " + std::to_string(trap.serial) + ": no skill " + std::to_string(skill));
        }
    }
    const auto player_unit = static_cast<Interface::unit_t>(player.serial);
    const auto then = [&result, facade](Interface::node_ptr node) {
        result.chain = result.chain != nullptr ? result.chain->push(std::move(node))
                                               : facade->container()->push(std::move(node));
    };
    if (facade != nullptr) {
        // 6.
        if (mark != 0) {
            then(facade->wait_time(spared.mark_delay));
            then(facade->show_result(player.record_id(), mark, {}));
            note("trap mark " + std::to_string(mark));
        }
        // 7. The batch's lines go to the battle log here; nothing is left
        // for the caller's flush.
        if (!lines.empty()) {
            result.chain = log_lines(lines, serial, result.chain);
            lines.clear();
        }
        // 8.
        if (spared.partner != 0) {
            present_support(player, spared.partner, result.chain);
        }
        // 9. The chain goes on once the singly animation and the follow-up
        // wait released the token.
        if (singly != 0) {
            auto token = std::make_shared<std::int32_t>(0);
            then(facade->wait_watch(token));
            const std::shared_ptr<driver::node_t> watch = result.chain;
            const Interface::grid_rect_t at = trap_flow_rect(player.area());
            watch->push(facade->singly(singly, at, player_unit, at))
                ->push(facade->wait_time(follow_up))
                ->push(facade->callback(std::move(token)));
        }
    }
    // 10.
    if ((flags & trap_removed) != 0) {
        if (facade != nullptr) {
            facade->container()->push(
                facade->erase_actor(static_cast<Interface::unit_t>(trap.serial)));
        }
        note("trap " + std::to_string(trap.serial) + ": removed");
        const std::shared_ptr<unit::lower_t> keep =
            std::dynamic_pointer_cast<unit::lower_t>(trap.shared_from_this());
        if (system_.lowers != nullptr) {
            system_.lowers->erase_by_serial(trap.serial);
        }
        if (++system_.removed_traps == 0) {
            system_.removed_traps = 1;
        }
    } else if ((flags & trap_reveals) != 0) {
        trap.hidden = false;
        if (facade != nullptr) {
            then(Interface::make_fade_actor_callback(
                facade->state(), static_cast<Interface::unit_t>(trap.serial), true, false));
        }
        note("trap " + std::to_string(trap.serial) + ": revealed");
    }
    // 11.
    if (kind == trap_acts || kind == trap_acting_pit) {
        if (run_trap_act(trap, player, shown) < 0 && kind == trap_acts) {
            result.restart = true;
        }
    }
    if (kind >= trap_exit && kind <= trap_acting_pit) {
        if ((kind == trap_pit || kind == trap_acting_pit) && facade != nullptr) {
            then(Interface::make_reset_callback(facade->state()));
            then(facade->se(u"sc183", 1.0f));
            then(facade->drop(player_unit, fall_speed));
        }
        exit_query(result.chain, trap, &player, lines);
        // The question's log group joins the log after the fall.
        if (!lines.empty() && facade != nullptr) {
            result.chain = log_lines(lines, serial, result.chain);
            lines.clear();
        }
    }
    return result;
}

bool main_t::spare_player(unit::ltrap_t& trap, unit::player_unit_t& player,
                          std::vector<std::u16string>& lines, trap_spared_t& spared) {
    // The trap guards, in the order of the player's passive rows: an item
    // guard is kept for later; a partner who supports ends the decision.
    const info::passiveinf_t* item_guard = nullptr;
    const std::int32_t player_id = player.record_id();
    for (const auto& [row, count] : player.passives_of(trap_guard_passive)) {
        static_cast<void>(count);
        if (row == nullptr) {
            continue;
        }
        const long value = std::lround(row->value_1());
        if (value == guard_by_item) {
            if (item_guard == nullptr) {
                item_guard = row;
            }
        } else if (value == guard_by_partner && (player_id == 10 || player_id == 20) &&
                   logic::passive_fires(system_, player, *row, row->value_1())) {
            spared.partner = player_id == 10 ? 20 : 10;
            spared.mark = support_mark;
            spared.mark_delay = support_mark_delay;
            const std::int32_t partner = spared.partner;
            const std::int32_t support_skill = logic::trigger_key(*row);
            add_group_lines(support_group, lines, [partner, support_skill](auto& message) {
                message.set_unit(partner);
                message.set_skill(support_skill);
            });
            note("trap " + std::to_string(trap.serial) + ": support " + std::to_string(partner));
            return true;
        }
    }
    // The avoidance roll.
    double sum = 0.0;
    sum_passive_factor(player, sum);
    broadcast_trap_tendency(system_, sum);
    const double base = config::get_double(avoid_chance_cell, 0.0);
    if (trap_avoided(system_.random, base, sum)) {
        spared.mark = avoided_mark;
        add_object_lines(avoided_group, trap, lines);
        note("trap " + std::to_string(trap.serial) + ": avoided");
        return true;
    }
    // The item guard: one piece of the guard's item is given up.
    game_link_t* game = system_.game();
    if (item_guard == nullptr || game == nullptr) {
        return false;
    }
    const std::int32_t item_id = item_guard->parameter(0);
    data::item_list_t& bag = game->bag_for_change();
    const std::int32_t index = guard_item_index(bag, item_id);
    if (index < 0) {
        return false;
    }
    if (!bag.erase_one(static_cast<std::size_t>(index), false)) {
        // The entry went: the player's equipment may have changed.
        player.clear_caches();
    }
    spared.mark = item_guard_mark;
    add_group_lines(item_guard_group, lines,
                    [item_id](bttext::message_t& message) { message.set_by_id(item_id); });
    note("trap " + std::to_string(trap.serial) + ": guarded by " + step_hex(item_id));
    return true;
}

void main_t::present_support(unit::player_unit_t& player, std::int32_t partner,
                             std::shared_ptr<driver::node_t>& chain) {
    Interface::interface_t* facade = system_.interface_view;
    const auto then = [&chain, facade](Interface::node_ptr node) {
        chain = chain != nullptr ? chain->push(std::move(node))
                                 : facade->container()->push(std::move(node));
    };
    // No command is taken until the support has played, now and again when
    // its turn on the chain comes.
    hold_input_for(support_hold);
    const std::weak_ptr<main_t> weak_self = weak_from_this();
    then(facade->call([weak_self] {
        if (const std::shared_ptr<main_t> self = weak_self.lock()) {
            self->hold_input_for(support_hold);
        }
    }));
    const auto player_unit = static_cast<Interface::unit_t>(player.serial);
    const h_rect_t<std::int32_t> area = player.area();
    const Interface::grid_cell_t home{area.x0, area.y0};
    const std::int32_t facing = player.dir;
    // The player steps back from where the trap was.
    const std::int32_t back = facing >= 8 ? -1 : (facing + 4) % 8;
    then(facade->step(player_unit, home, back, 0.0f, 0.1, 0.625, 0.2, nullptr, 1.0f, 0.3f));
    then(Interface::make_pop_exclamation_callback(facade->state(), home));
    if (player.hp() >= 1.0 && !player.has_group(no_partner_mark_group)) {
        then(facade->show_result(partner, support_partner_mark, {}));
    }
    // The partner's satellite in front of the player, facing it.
    const float angle = static_cast<float>(facing) * (2.0f * std::numbers::pi_v<float>) / 8.0f;
    D3DXVECTOR3 at = stratum::rect_center_position(area);
    at.x += satellite_reach * std::sin(angle);
    at.z += satellite_reach * std::cos(angle) - satellite_depth;
    then(facade->satellite(partner, at, angle + std::numbers::pi_v<float>, "SUPPORT",
                           Interface::face_t{3, true}, 1.0, 0.2, 0.3));
    note("trap support " + std::to_string(partner) + " satellite");
}

std::int32_t main_t::run_trap_act(unit::ltrap_t& trap, unit::player_unit_t& player, bool shown) {
    const info::skillinf_t* row =
        trap.record != nullptr ? info::find_skillinf(trap.record->id()) : nullptr;
    if (row == nullptr) {
        note("trap act " + std::to_string(trap.serial) + ": no skill");
        return 0;
    }
    act::order_list_t orders;
    const std::int32_t answer = logic::act_for_object(
        orders, player, static_cast<std::int32_t>(trap.serial), trap.record, *row, shown);
    note("trap act " + std::to_string(trap.serial) + ": " + std::to_string(answer));
    input_.orders(orders, system_.globals->kept.act_serial);
    if (system_.interface_view != nullptr) {
        act::perform_orders(*system_.interface_view, orders);
    }
    return answer;
}

std::shared_ptr<driver::node_t> main_t::log_lines(const std::vector<std::u16string>& lines,
                                                  std::uint64_t serial,
                                                  std::shared_ptr<driver::node_t> chain) {
    Interface::interface_t* facade = system_.interface_view;
    if (facade == nullptr) {
        return chain;
    }
    for (const std::u16string& line : lines) {
        auto node = facade->log(serial, Interface::interface_t::text_t(line));
        chain = chain != nullptr ? chain->push(std::move(node))
                                 : facade->container()->push(std::move(node));
    }
    return chain;
}

}  // namespace tavrin::battle
