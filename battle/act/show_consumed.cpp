/*
 * Defines an order whose perform returns without using the interface, the holders or the timing,
 * and a factory that gives the caller sole ownership.
 */
#include "battle/act/show_consumed.h"

namespace tavrin::battle::act {

show_consumed_t::~show_consumed_t() = default;

void show_consumed_t::perform(tavrin::Interface::interface_t&, wait_holders_t, const timing_t*) {}

std::unique_ptr<show_consumed_t> make_show_consumed(gameid::UNIT_ID unit) {
    return std::make_unique<show_consumed_t>(unit);
}

}  // namespace tavrin::battle::act
