/*
 * Makes keep-alive nodes and ends them. Each factory enters its node in the core's advancers and
 * owned nodes; from then on advance decides when the node lets go and leaves its owner.
 */
#include "core/holders.h"

#include "core/core.h"

namespace tavrin::general {
namespace detail {

// The objects are moved out first, so a destructor that reaches this holder finds it empty.
// Leaving the owner may end the node, so it comes last.
void holder_t::release_and_end() {
    std::vector<std::shared_ptr<void>> taken = std::move(held);
    held.clear();
    for (std::shared_ptr<void>& p : taken)
        p.reset();
    suicide();
}

}  // namespace detail

std::shared_ptr<unsell_t> unsell_t::make(core::core_t& core, double seconds,
                                         std::shared_ptr<void> object) {
    auto holder = pre_shared::create<unsell_t>(seconds);
    core.advancers().push_back(holder);
    suicider::attach(core.owned_nodes, holder);
    holder->held.push_back(std::move(object));
    return holder;
}

void unsell_t::advance(const advancer::state_t& state) {
    if (!state.running)
        return;
    // A frozen step takes off 0. With 0.05 left and steps of 0.02, the third step ends the hold.
    remaining -= state.step_time;
    if (remaining <= 0.0)
        release_and_end();
}

std::shared_ptr<watcher_1_t> watcher_1_t::make(core::core_t& core, std::weak_ptr<void> watched,
                                               std::shared_ptr<void> object) {
    auto holder = pre_shared::create<watcher_1_t>(std::move(watched));
    core.advancers().push_back(holder);
    suicider::attach(core.owned_nodes, holder);
    holder->held.push_back(std::move(object));
    return holder;
}

void watcher_1_t::advance(const advancer::state_t& state) {
    // An empty reference counts as expired, so the object then goes at the first running step.
    if (!state.running || !watched.expired())
        return;
    release_and_end();
}

}  // namespace tavrin::general

namespace tavrin::core::TAKE_ALONG_HOLDER {

void implement_t::advance(const advancer::state_t&) {
    // Stepping comes before the test, so the last pair's removal ends the node in the same call,
    // even while the mode is not running.
    if (holder)
        holder->step();
    if (!holder || holder->is_done())
        suicide();
}

std::shared_ptr<implement_t> take_along(core_t& core, std::shared_ptr<holder_i> holder) {
    auto implement = pre_shared::create<implement_t>(std::move(holder));
    core.advancers().push_back(implement);
    suicider::attach(core.owned_nodes, implement);
    return implement;
}

}  // namespace tavrin::core::TAKE_ALONG_HOLDER
