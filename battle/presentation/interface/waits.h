#pragma once

// The wait commands: sustained commands that end with time, with the death
// of watched objects, or when the adventure-request queue has drained. Each
// is also a priority-0 advancer node, registered in the battle mode's
// advancer container from its drive to its stop, and counts only steps on
// which the mode runs.
//
// Frame thread only.

#include <memory>
#include <vector>

#include "base/driver/advancer.h"
#include "battle/presentation/interface/command.h"

namespace tavrin::Interface {

// Ends on the first counting step at which the counted step time reaches the
// requested time: 0, a negative time or NaN end on the first counting step,
// never at the drive.
class wait_time_t : public sustained_command_t, public tavrin::advancer::node_t {
public:
    // `count_while_running`: count every running step; otherwise only running
    // steps at which the battle is the front-most process.
    wait_time_t(implement_t* state, double seconds, bool count_while_running)
        : sustained_command_t(state),
          remaining_(seconds),
          count_while_running_(count_while_running) {}

    void advance(const tavrin::advancer::state_t& step) override;
    double remaining() const { return remaining_; }

private:
    double remaining_;
    bool count_while_running_;
};

// Ends on the first running step at which the watched object has no strong
// owner left (an empty pointer counts as gone).
class wait_watch_t : public sustained_command_t, public tavrin::advancer::node_t {
public:
    wait_watch_t(implement_t* state, std::weak_ptr<const void> watched)
        : sustained_command_t(state), watched_(std::move(watched)) {}

    void advance(const tavrin::advancer::state_t& step) override;

private:
    std::weak_ptr<const void> watched_;
};

// A wait_watch_t that the actor predicates treat as bound to every unit: a
// command chained after any unit's pending commands also waits for it.
class odd_t : public wait_watch_t {
public:
    using wait_watch_t::wait_watch_t;
};

// Ends once every watched object is gone. Entries are examined from the back
// only: a live entry at the back hides expired ones before it until it
// expires too.
class waits_watch_t : public sustained_command_t, public tavrin::advancer::node_t {
public:
    waits_watch_t(implement_t* state, std::vector<std::weak_ptr<const void>> watched)
        : sustained_command_t(state), watched_(std::move(watched)) {}

    void advance(const tavrin::advancer::state_t& step) override;
    std::size_t watched_count() const { return watched_.size(); }

private:
    std::vector<std::weak_ptr<const void>> watched_;
};

// Ends on a step at which the battle is the front-most process and its
// adventure-request queue is empty.
class wait_adv_t : public sustained_command_t, public tavrin::advancer::node_t {
public:
    using sustained_command_t::sustained_command_t;

    void advance(const tavrin::advancer::state_t& step) override;
};

std::shared_ptr<wait_watch_t> make_wait_watch(implement_t* state,
                                              std::weak_ptr<const void> watched);
std::shared_ptr<waits_watch_t> make_waits_watch(implement_t* state,
                                                std::vector<std::weak_ptr<const void>> watched);
std::shared_ptr<wait_adv_t> make_wait_adv(implement_t* state);

}  // namespace tavrin::Interface
