#include "battle/presentation/act/suborder.h"

#include <cassert>
#include <cmath>

#include "battle/presentation/act/timing.h"
#include "battle/presentation/interface/timeline.h"

namespace tavrin::battle::act {

std::shared_ptr<tavrin::driver::has_push_t> wait_node_at(wait_holder_t& holder, double seconds) {
    // Mended: a NaN time would be a map key that compares equivalent to every
    // other; it waits as the act's zero does.
    if (std::isnan(seconds))
        seconds = 0.0;
    return tavrin::Interface::get_wait_node_at(holder, seconds);
}

template <std::int32_t N>
timing_suborder_t<N>::~timing_suborder_t() = default;

template <std::int32_t N>
void timing_suborder_t<N>::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                                   const timing_t* timing) {
    assert(holders.second != nullptr);
    const double seconds = timing != nullptr ? moment_time(*timing, moment) : 0.0;
    body(facade, wait_node_at(*holders.second, seconds));
}

template class timing_suborder_t<0>;

}  // namespace tavrin::battle::act
