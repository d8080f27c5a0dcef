/*
 * Stamps key, key list and chaining flags on turn-end orders, and turns non-empty text into a log
 * order that gets the same stamp before it joins the list.
 */
#include "battle/rules/logic/turn_end/turn_end_keying.h"

#include "battle/presentation/act/order_factories.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/rules/unit/unit.h"

namespace tavrin::battle::logic {

void key_turn_end_order(act::toppable_t& order, const unit::unit_t& unit,
                        const unit::unit_t* viewer) {
    // Both branches set all four fields, so nothing a factory put there survives.
    order.chain_in_stage = false;
    if (viewer != nullptr) {
        order.key = 0;
        order.keys = {static_cast<gameid::UNIT_ID>(unit.serial),
                      static_cast<gameid::UNIT_ID>(viewer->serial)};
        order.wait_in_main = false;
        return;
    }
    order.key = static_cast<gameid::UNIT_ID>(unit.serial);
    order.keys.clear();
    order.wait_in_main = true;
}

void append_turn_end_line(act::order_list_t& orders, const unit::unit_t& unit,
                          const unit::unit_t* viewer, const basic_string_t<char16_t>& text) {
    if (text.view().empty()) {
        return;
    }
    // The factory's result is tested first because append_turn_end_order dereferences its pointer
    // without a check.
    if (std::shared_ptr<act::log_t> line = act::make_log_order_for(&unit, text, viewer)) {
        append_turn_end_order(orders, std::move(line), unit, viewer);
    }
}

}  // namespace tavrin::battle::logic
