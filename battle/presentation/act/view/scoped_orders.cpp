/*
 * Turns one collection of view changes into presentation work, either orders appended to a list or
 * suborders pushed onto an act. The three order builders move the collection into a local,
 * describe their keying in a small struct and run one shared sequence; the act recording walks the
 * same steps directly on the caller's collection. Both paths ask the same judge whether the marks
 * need showing, and both compare with and write to the scope state that the collection points to,
 * so what one call stores decides what the next one emits. The scope state may be null, and each
 * use checks for that.
 */
#include "battle/presentation/act/view/scoped_orders.h"

#include <memory>
#include <utility>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/presence.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/presentation/act/view/view_orders.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"

namespace tavrin::battle::logic {
namespace {

// How a builder keys and chains its orders.
struct scoped_keying_t {
    gameid::UNIT_ID key = 0;
    const std::vector<std::int32_t>* units = nullptr;
    bool chain = false;
    bool npc = false;
};

// Without a unit list the order's `keys` stay as its constructor left them; with one, the serials
// are copied, so the order does not depend on the caller's vector afterwards. The two flags come
// from the call and not from `keying.chain`, because hides and discard choose them differently.
void key_scoped_order(act::toppable_t& order, const scoped_keying_t& keying, bool chain_in_stage,
                      bool wait_in_main) {
    order.key = keying.key;
    if (keying.units != nullptr) {
        order.keys.assign(keying.units->begin(), keying.units->end());
    }
    order.chain_in_stage = chain_in_stage;
    order.wait_in_main = wait_in_main;
}

// Whether the collected marks must be shown: set the marker-dirty flag
// when they are not empty and `force` holds or they differ from the shown
// set; clear the shown set when they are empty.
void judge_scoped_marks(scoped_t& scoped, bool force) {
    if (scoped.visible_serials.empty()) {
        if (scoped.scope_state != nullptr) {
            scoped.scope_state->shown_marks.clear();
        }
        // Returning here leaves `used` as it was: if the collection arrived with it already true,
        // the callers still make a marker order, then with an empty set.
        return;
    }
    // Without a scope state there is nothing to compare with, so a non-empty set counts as
    // different. With shown marks {3, 7}, a collected {3, 7} is left alone unless forced, while
    // {3} sets the flag.
    const bool differs =
        scoped.scope_state == nullptr || scoped.visible_serials != scoped.scope_state->shown_marks;
    if (force || differs) {
        scoped.used = true;
    }
}

void emit_scoped_sequence(scoped_t& scoped, act::order_list_t& orders,
                          const scoped_keying_t& keying, std::int32_t sight_mode, bool force) {
    const bool chain = keying.chain;
    // 1. Hides.
    if (!scoped.hidden.empty()) {
        auto order = std::make_shared<act::hides_t>(keying.key, 0);
        if (keying.npc) {
            key_scoped_order(*order, keying, false, !chain);
        } else {
            key_scoped_order(*order, keying, chain, !chain);
        }
        order->entries = std::move(scoped.hidden);
        order->flag = chain;
        orders.push_back(std::move(order));
    }
    // A moved-from container holds unspecified contents, so the clear is what guarantees the empty
    // list.
    scoped.hidden.clear();
    // 2. Discard.
    if (!scoped.revealed.empty()) {
        auto order = std::make_shared<act::discard_t>(keying.key, 0, std::move(scoped.revealed));
        if (keying.npc) {
            key_scoped_order(*order, keying, chain, !chain);
        } else {
            key_scoped_order(*order, keying, true, false);
        }
        orders.push_back(std::move(order));
    }
    scoped.revealed.clear();
    // 3. Sight mode.
    if (keying.npc) {
        // Only the stored mode changes here and no order is made; the reset makes a later player
        // step with mode 1 or 2 see a difference.
        if (scoped.scope_state != nullptr && scoped.scope_state->sight_mode != 0) {
            scoped.scope_state->sight_mode = 0;
        }
    } else if (scoped.scope_state != nullptr && scoped.scope_state->sight_mode != sight_mode) {
        // Stored before the order is built and even when the mode is 0, so the same mode on the
        // next step emits nothing. From stored 1, a step with 2 stores 2 and pushes an order with
        // `unlimited` false; another step with 2 pushes none.
        scoped.scope_state->sight_mode = sight_mode;
        if (sight_mode != 0) {
            auto order = std::make_shared<act::marker_blind_t>(keying.key, 0);
            key_scoped_order(*order, keying, chain, !chain);
            order->unlimited = sight_mode == 1;
            orders.push_back(std::move(order));
        }
    }
    // 4, 5.
    judge_scoped_marks(scoped, !keying.npc && force);
    if (scoped.used) {
        scoped.used = false;
        auto order = std::make_shared<act::marker_t>(keying.key, 0);
        key_scoped_order(*order, keying, chain, !chain);
        // The exchange hands the set over and leaves a known empty one behind.
        order->units = std::exchange(scoped.visible_serials, {});
        orders.push_back(std::move(order));
    }
    // 6.
    scoped.visible_serials.clear();
}

}  // namespace

void emit_scoped_orders(scoped_t&& scoped, act::order_list_t& orders, const unit::unit_t& unit,
                        bool chain, std::int32_t sight_mode, bool force) {
    // The sequence empties this local, not the caller's object, which is left in its moved-from
    // state. The scope state is reached through the pointer, so changes to it outlast the local.
    scoped_t taken = std::move(scoped);
    scoped_keying_t keying;
    keying.key = static_cast<gameid::UNIT_ID>(unit.serial);
    keying.chain = chain;
    emit_scoped_sequence(taken, orders, keying, sight_mode, force);
}

void emit_scoped_orders_group(scoped_t&& scoped, act::order_list_t& orders,
                              const std::vector<std::int32_t>& units, bool chain,
                              std::int32_t sight_mode, bool force) {
    scoped_t taken = std::move(scoped);
    scoped_keying_t keying;
    // The pointer is used only during this call, since each order copies the serials. The key
    // keeps its default 0, so the orders find their units through `keys`.
    keying.units = &units;
    keying.chain = chain;
    emit_scoped_sequence(taken, orders, keying, sight_mode, force);
}

void emit_scoped_orders_npc(scoped_t&& scoped, act::order_list_t& orders, const unit::unit_t& unit,
                            bool chain) {
    scoped_t taken = std::move(scoped);
    scoped_keying_t keying;
    keying.key = static_cast<gameid::UNIT_ID>(unit.serial);
    keying.chain = chain;
    keying.npc = true;
    // The mode and force arguments have no effect for this kind of step: the sequence tests `npc`
    // before it looks at either.
    emit_scoped_sequence(taken, orders, keying, 0, false);
}

// Unlike the builders, this works on the caller's collection itself, so the lists, the marked set
// and the flag are empty or false in the caller's object on return.
void record_scoped_result(act::action_t& action, scoped_t& scoped, std::uint8_t hide_flag,
                          std::int32_t blind_mode, bool force_marker) {
    // 1.
    if (!scoped.hidden.empty()) {
        auto hides = std::make_unique<act::hides_so<5>>();
        hides->entries.reserve(scoped.hidden.size());
        for (auto& [token, level, unit] : scoped.hidden) {
            // The fields change places here: the list holds token, level, unit, the suborder takes
            // unit, level, token. The token is moved out, so the source entries are spent and get
            // cleared below.
            hides->entries.emplace_back(unit, level, std::move(token));
        }
        hides->hold_in = hide_flag != 0;
        hides->hold_out = false;
        hides->mode = -1;
        action.push_suborder(std::move(hides));
    }
    scoped.hidden.clear();
    // 2.
    if (!scoped.revealed.empty()) {
        action.push_suborder(
            std::make_unique<act::discard_objects_t<4>>(std::move(scoped.revealed)));
    }
    scoped.revealed.clear();
    // 3.
    if (scoped.scope_state != nullptr && scoped.scope_state->sight_mode != blind_mode) {
        // Updated even for mode 0, which pushes no suborder, so the stored mode matches the last
        // one asked for.
        scoped.scope_state->sight_mode = blind_mode;
        if (blind_mode != 0) {
            auto blind = std::make_unique<act::marker_blind_so>();
            blind->blind = blind_mode == 1;
            action.push_suborder(std::move(blind));
        }
    }
    // 4, 5.
    judge_scoped_marks(scoped, force_marker);
    if (scoped.used) {
        scoped.used = false;
        auto marker = std::make_unique<act::marker_so>();
        marker->units = std::exchange(scoped.visible_serials, {});
        // `early` decides the moment at which the marks change: the impact when true, the follow
        // otherwise.
        marker->early = scoped.marker_flag;
        action.push_suborder(std::move(marker));
    }
    // 6.
    scoped.visible_serials.clear();
}

}  // namespace tavrin::battle::logic
