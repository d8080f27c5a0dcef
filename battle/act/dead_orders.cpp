/*
 * Both orders remove a unit's actor by pushing the facade's erase_actor result: the suborder at a
 * node found through its second holder, the order behind `after`, with an optional wait in
 * between.
 */
#include "battle/act/dead_orders.h"

#include <utility>

#include "battle/act/timing.h"
#include "battle/interface/interface.h"
#include "core/driver.h"

namespace tavrin::battle::act {

dead_to_hide_like_so::~dead_to_hide_like_so() = default;

void dead_to_hide_like_so::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                                   const timing_t* timing) {
    if (holders.second == nullptr) {
        return;
    }
    // Without timing the node is looked up at 0.0; when none is found, nothing is pushed.
    const push_ptr at = wait_node_at(*holders.second, timing != nullptr ? timing->impact : 0.0);
    if (at != nullptr) {
        at->push(facade.erase_actor(unit));
    }
}

dead_to_hide_like_t::dead_to_hide_like_t(gameid::UNIT_ID key, std::vector<gameid::UNIT_ID> key_list,
                                         std::int32_t kind, gameid::UNIT_ID unit,
                                         std::int32_t record_id, std::uint8_t flag, double time)
    : toppable_t(key, 0), kind(kind), unit(unit), record_id(record_id), flag(flag), time(time) {
    keys = std::move(key_list);
    chain_in_stage = true;
    wait_in_main = false;
}

dead_to_hide_like_t::~dead_to_hide_like_t() = default;

void dead_to_hide_like_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                               const push_ptr& after) {
    // Assigned before the null check, so a null `after` gives a null `out`. With time 0.5 the wait
    // and the erase hang off `after` as a side branch, and what is pushed on `out` does not wait
    // for them.
    out = after;
    if (after == nullptr) {
        return;
    }
    const push_ptr waited = time > 0.0 ? after->push(facade.wait_time(time)) : after;
    waited->push(facade.erase_actor(unit));
}

}  // namespace tavrin::battle::act
