// The traps under the player: the flow of a trap the per-turn flow meets
// (its presentation, its disposal, its act, the floor's question of a
// pit) and the trap's act on behalf of the trap.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/driver/driver.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/logic/turn/step_entries.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/screen/screen_main.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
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
// names itself with group 128.
constexpr std::int32_t decided_category = 4;
constexpr std::int32_t unstepped_group = 128;
constexpr std::int32_t exit_result_mark = 13;
constexpr double exit_follow_up = 0.8;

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
    // 1.
    std::int32_t kind = record.i32_at(trap_flow_kind_at);
    if (kind == trap_quiet || kind == trap_quiet_too) {
        return result;
    }
    // 2.
    bool shown = true;
    std::int32_t mark = 0;
    std::int32_t skill = record.i32_at(trap_flow_skill_at);
    std::int32_t singly = record.i32_at(trap_flow_singly_at);
    double follow_up = 0.0;
    // 3. Only category 4 is decided here. A step that did not land on it
    // names it and nothing strikes: its stepped lines give way to group
    // 128's. A stepped one strikes: the item guard, the partner's support
    // and the avoidance roll are the window screen's.
    if (record.kind() == decided_category && not_stepped) {
        shown = false;
        kind = skill = singly = 0;
        lines.clear();
        add_object_lines(unstepped_group, trap, lines);
    }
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
    if (facade != nullptr) {
        const auto unit = static_cast<Interface::unit_t>(player.serial);
        // 6.
        if (mark != 0 && player.record != nullptr) {
            result.chain = facade->container()
                               ->push(facade->wait_time(0.0))
                               ->push(facade->show_result(player.record->id(), mark, {}));
        }
        // 9.
        if (singly != 0) {
            const Interface::grid_rect_t at = trap_flow_rect(player.area());
            auto played = facade->singly(singly, at, unit, at);
            result.chain = result.chain != nullptr ? result.chain->push(std::move(played))
                                                   : facade->container()->push(std::move(played));
            result.chain = result.chain->push(facade->wait_time(follow_up));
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
    } else if ((flags & trap_reveals) != 0) {
        trap.hidden = false;
        note("trap " + std::to_string(trap.serial) + ": revealed");
    }
    // 11.
    if (kind == trap_acts || kind == trap_acting_pit) {
        if (run_trap_act(trap, player, shown) < 0 && kind == trap_acts) {
            result.restart = true;
        }
    }
    if (kind >= trap_exit && kind <= trap_acting_pit) {
        if (kind == trap_pit || kind == trap_acting_pit) {
            if (facade != nullptr) {
                facade->container()->push(facade->se(u"sc183", 1.0f));
            }
        }
        exit_query(trap);
    }
    return result;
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

}  // namespace tavrin::battle
