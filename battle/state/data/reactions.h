#pragma once

// The queues of uses waiting for the turn driver: the reactions other
// units' acts trigger, the skills queued behind an act and the hand-over
// heap.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle {

// A use that another unit's act triggers, queued for the turn driver.
struct reaction_t {
    std::weak_ptr<unit::unit_t> user;
    std::weak_ptr<unit::unit_t> target;
    std::int32_t partner_id = 0;
    const info::skillinf_t* skill = nullptr;
    std::int32_t announce_key = 0;
    std::uint32_t use_flags = 0;
    // A follow-up that is still to run.
    bool live = true;
};

// A skill queued to run after the act that queued it (effect kind 86):
// the skill's row and whether the queue was empty when it was pushed.
struct queued_skill_t {
    const info::skillinf_t* skill = nullptr;
    bool first = false;
};

// One entry of the hand-over heap (effect kind 84): {skill row, 0, -1,
// priority, 0}.
struct handover_entry_t {
    const info::skillinf_t* skill = nullptr;
    std::int32_t value = 0;
    std::int32_t unit = -1;
    std::int32_t priority = 0;
    std::uint8_t flag = 0;
};

// The hand-over heap: a binary heap over `entries` by priority; the top is
// the highest priority, or the lowest while `lowest_first` is set (the
// heap's own comparison flag).
struct handover_heap_t {
    std::vector<handover_entry_t> entries;
    bool lowest_first = false;

    void push(const handover_entry_t& entry) {
        entries.push_back(entry);
        const bool lowest = lowest_first;
        std::push_heap(entries.begin(), entries.end(),
                       [lowest](const handover_entry_t& a, const handover_entry_t& b) {
                           return lowest ? a.priority > b.priority : a.priority < b.priority;
                       });
    }
    const handover_entry_t& top() const { return entries.front(); }
};

}  // namespace tavrin::battle
