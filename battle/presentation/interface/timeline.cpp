#include "battle/presentation/interface/timeline.h"

#include <cmath>

#include "base/driver/driver.h"
#include "battle/presentation/interface/interface.h"

namespace tavrin::Interface {

std::shared_ptr<tavrin::driver::has_push_t> get_wait_node_at(timeline_t& timeline, double t) {
    if (!timeline.root || timeline.facade == nullptr)
        return {};
    // Mended: a NaN key breaks the map's ordering (it compares equivalent to
    // every key), so a NaN offset gets a fresh wait of its own and nothing is
    // stored. The wait ends on its first running step, as a stored one would.
    if (std::isnan(t))
        return timeline.root->push(timeline.facade->wait_time(t));
    std::shared_ptr<tavrin::driver::has_push_t>& wait = timeline.waits[t];
    if (!wait)
        wait = timeline.root->push(timeline.facade->wait_time(t));
    return wait;
}

void rebase_timelines(std::pair<timeline_t*, timeline_t*> timelines, double t,
                      interface_t& facade) {
    for (timeline_t* timeline : {timelines.second, timelines.first}) {
        if (timeline != nullptr && timeline->root)
            timeline->root = timeline->root->push(facade.wait_time(t));
    }
    if (timelines.first != nullptr)
        timelines.first->waits.clear();
    if (timelines.second != nullptr)
        timelines.second->waits.clear();
}

std::shared_ptr<tavrin::driver::has_push_t> push_barrier(tavrin::driver::has_push_t& target,
                                                         interface_t& facade) {
    auto token = std::make_shared<int>(0);
    target.push(facade.callback(std::static_pointer_cast<void>(token)));
    std::shared_ptr<tavrin::driver::has_push_t> wait =
        facade.container()->push(facade.wait_watch(token));
    // From here the callback holds the last reference: the wait ends on the
    // first running step after the callback has run.
    token.reset();
    return wait;
}

}  // namespace tavrin::Interface
