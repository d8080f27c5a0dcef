#include "battle/act/defeat_orders.h"

#include "battle/interface/interface.h"

namespace tavrin::battle::act {

dead_anime_t::~dead_anime_t() = default;

void dead_anime_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                        const push_ptr& after) {
    push_ptr start = after;
    if (delay > 0.0) {
        start = after->push(facade.wait_time(delay));
    }
    out = start->push(facade.dead(target, false));
}

dead_to_hide_t::~dead_to_hide_t() = default;

void dead_to_hide_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                          const push_ptr& after) {
    // The death motion was played by dead_anime_t: the actor now goes at
    // once, behind what the unit still had to show.
    out = after->push(facade.dead(target, true));
}

show_valet_turn_t::~show_valet_turn_t() = default;

void show_valet_turn_t::perform(tavrin::Interface::interface_t&, wait_holders_t, const timing_t*) {}

}  // namespace tavrin::battle::act
