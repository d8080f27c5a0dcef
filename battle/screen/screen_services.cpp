// The battle screen's services for the game-data interface: menu uses and
// attacks run at once as the player's step; the pick-up step; the flows a
// window screen owns (traps, the per-step routine, notices, the manual)
// leave a trace line and carry out nothing.

#include <cstdio>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/driver/driver.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/interface/hud_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/logic/turn/step_entries.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/screen/screen_main.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "tlib/skill_record.h"

namespace tavrin::battle {

namespace {

// Passive kind 144: what the player picks up is identified as it enters the
// bag.
constexpr std::int32_t identify_on_pick_up = 144;

}  // namespace

// Uses the state from moment_state(), so a use from the menu closes command input like any other
// use. The trace label is built from the shown id before the turn runs.
void main_t::open_context_step(act::order_list_t& orders, unit::player_unit_t& player, bool mode,
                               logic::use_context_t& use) {
    use_step(orders, player, mode, moment_state(), use, "menu use " + step_hex(use.shown().id()));
}

// False means the battle had ended, and then neither the step time nor anything else changes. True
// means only that the use was handed on, not that it had an effect.
bool main_t::start_use(unit::player_unit_t& player, camp::node_t* menu, logic::use_context_t& use) {
    static_cast<void>(menu);
    if (ended()) {
        return false;
    }
    last_step_time = GetHighResolutionTime();
    // Picks the overload that takes an input state, so this is no recursion.
    start_use(player, moment_state(), use);
    return true;
}

bool main_t::start_attack(unit::player_unit_t& player, bool mode, camp::node_t* menu) {
    static_cast<void>(menu);
    if (ended()) {
        return false;
    }
    // The list may die with this call: by the time open_attack_step returns, finish_step has
    // recorded the orders and, with a facade, performed them.
    act::order_list_t orders;
    last_step_time = GetHighResolutionTime();
    open_attack_step(orders, player, mode);
    return true;
}

// Differs from start_attack only in the step it opens: the use goes through open_context_step and
// is traced as "menu use" with its id.
bool main_t::start_targeted_use(unit::player_unit_t& player, bool mode, camp::node_t* menu,
                                logic::use_context_t& use) {
    static_cast<void>(menu);
    if (ended()) {
        return false;
    }
    act::order_list_t orders;
    last_step_time = GetHighResolutionTime();
    open_context_step(orders, player, mode, use);
    return true;
}

// pick_up_item does the pick-up and reports the bag index. What follows only changes
// identification and cannot turn a successful pick-up into a failed one.
screen_pick_up_t main_t::pick_up_step(unit::litem_t& item, unit::player_unit_t& player,
                                      act::order_list_t& orders) {
    static_cast<void>(orders);
    std::vector<std::u16string> lines;
    screen_pick_up_t result;
    std::shared_ptr<driver::node_t> chain;
    result.done = pick_up_item(item, lines, chain, result.index);
    game_link_t* game = system_.game();
    if (result.done && game != nullptr && player.has_passive(identify_on_pick_up)) {
        data::item_list_t& bag = game->bag_for_change();
        // The sign is tested before the cast, since a negative index would turn into a huge
        // unsigned one.
        if (result.index >= 0 && static_cast<std::size_t>(result.index) < bag.entries.size()) {
            data::item_t& entry = bag.entries[static_cast<std::size_t>(result.index)];
            // Id 0 is left out, or the loop below would mark each entry that holds id 0.
            if (entry.id != 0 && !entry.is_identified()) {
                const std::int32_t id = entry.id;
                // Identification goes by id, not by entry: if the bag holds three entries of the
                // picked-up id, all three are marked.
                for (data::item_t& other : bag.entries) {
                    if (other.id == id) {
                        // Clears one bit and sets the other, so an entry handled here never
                        // carries both marks; its other flags stay.
                        other.flags =
                            (other.flags & ~data::item_unidentified) | data::item_identified;
                    }
                }
                // Called once for the id, after the loop, however many entries were marked.
                game->dungeon_for_change().claim(id);
            }
        }
    }
    return result;
}

// Answers false for any trap and leaves the trap, the player and the orders as they came.
bool main_t::trap_flow(unit::ltrap_t& trap, unit::player_unit_t& player,
                       act::order_list_t& orders) {
    static_cast<void>(player), static_cast<void>(orders);
    note("menu trap " + std::to_string(trap.serial) + ": no act");
    return false;
}

// The orders are recorded under the current act serial even without a facade; only performing them
// needs one. The wait flag changes nothing but the trace line.
void main_t::play_orders(act::order_list_t& orders, bool wait) {
    input_.orders(orders, system_.globals->kept.act_serial);
    if (system_.interface_view != nullptr) {
        act::perform_orders(*system_.interface_view, orders);
    }
    note(std::string("menu orders ") + std::to_string(orders.size()) + (wait ? " wait" : ""));
}

// Word 3 with ending_motion set leaves "menu step routine 3 motion: no act".
void main_t::per_step_routine(unit::player_unit_t& player, bool mode, camp::node_t* menu,
                              std::int32_t word, bool ending_motion) {
    static_cast<void>(player), static_cast<void>(mode), static_cast<void>(menu);
    note("menu step routine " + std::to_string(word) + (ending_motion ? " motion" : "") +
         ": no act");
}

// Only the number of entries is used: kind 2 with three entries leaves "menu completion 2 3: no
// act".
void main_t::add_completion_step(logic::use_context_t& use, std::int32_t kind,
                                 const std::vector<data::item_t>& entries) {
    static_cast<void>(use);
    note("menu completion " + std::to_string(kind) + " " + std::to_string(entries.size()) +
         ": no act");
}

void main_t::show_notice(std::u16string_view text, const camp::notice_t* notice) {
    static_cast<void>(notice);
    // The notice box; while it lives the screen is busy.
    Interface::interface_t* facade = system_.interface_view;
    // Held weakly, so the screen does not keep the box alive. The text is copied into a string
    // first because a view need not end in a null, which c_str() guarantees.
    const std::weak_ptr<Interface::notice_msgbox_t> box =
        facade != nullptr
            ? Interface::make_notice_msgbox(
                  facade->state(), Interface::hud_text_t(std::u16string(text).c_str()), {}, 0.0f)
            : std::weak_ptr<Interface::notice_msgbox_t>();
    // Covers both a missing facade, which gives an empty pointer, and a box that is already gone.
    // Neither may make the screen busy.
    if (box.expired()) {
        note("menu notice " + std::to_string(text.size()) + ": no act");
        return;
    }
    modal_nodes.push_back(box);
    note("menu notice " + std::to_string(text.size()));
}

void main_t::show_manual(camp::node_t* menu) {
    static_cast<void>(menu);
    note("menu manual: no act");
}

}  // namespace tavrin::battle
