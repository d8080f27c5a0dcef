#pragma once

// The queue of a battle's voice lines that had to wait: per speaker, the
// groups of result entries still to be said, oldest first, each with its own
// copy of the answer table. Advanced every step, whether or not the battle's
// time runs (the speaker clock is the program's clock, not game time): each
// speaker's oldest groups are said while the speaker's clock has passed, a
// speaker left without groups is dropped, and the queue removes itself from
// its core when no speaker is left.
//
// Made by the speech (speech.h), registered in the core's advancer container
// (priority 0) and owned by the core's self-removing nodes. Frame thread
// only.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "base/driver/advancer.h"
#include "base/driver/suicider.h"
#include "battle/presentation/interface/values.h"

namespace tavrin::Interface {

class speech_t;

class speak_t : public tavrin::advancer::node_t, public tavrin::suicider::node_t {
public:
    // Lines of one speaker that wait as one.
    struct group_t {
        std::vector<result_entry_t> entries;
        answers_t answers;
    };
    using queues_t = std::map<std::int32_t, std::deque<group_t>>;

    // The lines are said through `speech`; a queue whose speech has ended
    // drops its lines and removes itself on its next step.
    explicit speak_t(std::weak_ptr<speech_t> speech);

    void advance(const tavrin::advancer::state_t& step) override;

    // Appends a group to the back of the speaker's queue (made when
    // missing).
    void append(std::int32_t speaker, group_t group);
    // Whether the speaker has groups waiting.
    bool has_waiting(std::int32_t speaker) const;

    const queues_t& queues() const { return queues_; }

private:
    std::weak_ptr<speech_t> speech_;
    queues_t queues_;
};

}  // namespace tavrin::Interface
