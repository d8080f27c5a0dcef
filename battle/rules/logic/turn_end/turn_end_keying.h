#pragma once

// How the turn-end routines key their top-level orders: with a viewer, key
// 0, keys {unit, viewer} and neither chaining flag; without one, key = the
// unit and wait_in_main. And the log line of a text keyed that way.
//
// User-interface thread only.

#include <memory>

#include "base/string.h"
#include "battle/presentation/act/order.h"

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

void key_turn_end_order(act::toppable_t& order, const unit::unit_t& unit,
                        const unit::unit_t* viewer);

template <class T>
void append_turn_end_order(act::order_list_t& orders, std::shared_ptr<T> order,
                           const unit::unit_t& unit, const unit::unit_t* viewer) {
    key_turn_end_order(*order, unit, viewer);
    orders.push_back(std::move(order));
}

// A log order of `text` (nothing for an empty text), keyed as above.
void append_turn_end_line(act::order_list_t& orders, const unit::unit_t& unit,
                          const unit::unit_t* viewer, const basic_string_t<char16_t>& text);

}  // namespace tavrin::battle::logic
