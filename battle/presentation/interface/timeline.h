#pragma once

// Timelines: how the presentation orders chain nodes at time offsets. A
// timeline keeps one wait node per offset, pushed into its root, so that
// every node at offset t starts t seconds after the root and all nodes at
// the same offset share one wait. The order runner keeps one (or two side by
// side) for one run of orders.

#include <map>
#include <memory>
#include <utility>

#include "battle/presentation/interface/command.h"

namespace tavrin::Interface {

class interface_t;

struct timeline_t {
    // The wait of each offset (seconds), keyed by the exact double.
    std::map<double, std::shared_ptr<tavrin::driver::has_push_t>> waits;
    interface_t* facade = nullptr;
    // Where new waits are pushed.
    std::shared_ptr<tavrin::driver::has_push_t> root;
};

// The push handle of the timeline's wait for offset `t`, made and pushed
// into the root on first use. A NaN offset makes a fresh wait each call and
// stores nothing (a NaN key would break the map's order); that wait ends on
// its first running step.
std::shared_ptr<tavrin::driver::has_push_t> get_wait_node_at(timeline_t& timeline, double t);

// Moves both roots past a wait of `t` seconds (the second timeline first),
// then forgets the waits of the first, then of the second: afterwards every
// offset counts from the end of the new wait.
void rebase_timelines(std::pair<timeline_t*, timeline_t*> timelines, double t, interface_t& facade);
inline void delay_holders(std::pair<timeline_t*, timeline_t*> timelines, double t,
                          interface_t& facade) {
    rebase_timelines(timelines, t, facade);
}

// A wait in the facade's main container that ends on the first running step
// after a callback queued on `target` has run.
std::shared_ptr<tavrin::driver::has_push_t> push_barrier(tavrin::driver::has_push_t& target,
                                                         interface_t& facade);

}  // namespace tavrin::Interface
