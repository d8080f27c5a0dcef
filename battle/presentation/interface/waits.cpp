/*
 * Decides on each step whether a wait command is over, and calls stop() once it is. Every advance
 * tests the running or advancing flag of the step, so a step that does not count leaves the wait
 * as it was. The factories at the end only build the commands; nothing here starts them.
 */
#include "battle/presentation/interface/waits.h"

#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/stage_host.h"

namespace tavrin::Interface {

void wait_time_t::advance(const tavrin::advancer::state_t& step) {
    if (!(count_while_running_ ? step.running : step.advancing))
        return;
    // A request of 0.05 with steps of 0.02 leaves 0.03, 0.01, then -0.01, so it ends on the third
    // counting step.
    remaining_ -= step.step_time;
    // Written as "not above 0" so that a NaN request ends too.
    if (!(remaining_ > 0.0))
        stop();
}

void wait_watch_t::advance(const tavrin::advancer::state_t& step) {
    if (step.running && watched_.expired())
        stop();
}

void waits_watch_t::advance(const tavrin::advancer::state_t& step) {
    if (!step.running)
        return;
    while (!watched_.empty() && watched_.back().expired())
        watched_.pop_back();
    if (watched_.empty())
        stop();
}

void wait_adv_t::advance(const tavrin::advancer::state_t& step) {
    if (!step.advancing)
        return;
    // Without a state there is no queue to ask, so the wait ends.
    if (state() == nullptr || !state()->host().adventure_pending())
        stop();
}

std::shared_ptr<wait_watch_t> make_wait_watch(implement_t* state,
                                              std::weak_ptr<const void> watched) {
    return std::make_shared<wait_watch_t>(state, std::move(watched));
}

std::shared_ptr<waits_watch_t> make_waits_watch(implement_t* state,
                                                std::vector<std::weak_ptr<const void>> watched) {
    return std::make_shared<waits_watch_t>(state, std::move(watched));
}

std::shared_ptr<wait_adv_t> make_wait_adv(implement_t* state) {
    return std::make_shared<wait_adv_t>(state);
}

}  // namespace tavrin::Interface
