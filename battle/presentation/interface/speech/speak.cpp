#include "battle/presentation/interface/speech/speak.h"

#include <utility>

#include "battle/presentation/interface/speech/speech.h"

namespace tavrin::Interface {

speak_t::speak_t(std::weak_ptr<speech_t> speech)
    : tavrin::advancer::node_t(0), speech_(std::move(speech)) {}

void speak_t::append(std::int32_t speaker, group_t group) {
    queues_[speaker].push_back(std::move(group));
}

bool speak_t::has_waiting(std::int32_t speaker) const {
    const auto found = queues_.find(speaker);
    return found != queues_.end() && !found->second.empty();
}

void speak_t::advance(const tavrin::advancer::state_t&) {
    const std::shared_ptr<speech_t> speech = speech_.lock();
    if (speech == nullptr) {
        queues_.clear();
        suicide();
        return;
    }
    // Saying a line may append an answer to any speaker's queue (a map
    // keeps its iterators when it grows); an answer to a later speaker is
    // reached in this same walk, and waits there behind its clock.
    for (auto it = queues_.begin(); it != queues_.end();) {
        std::deque<group_t>& queue = it->second;
        // A group whose line was said moves the clock ahead, so the next
        // one waits; a group of which nothing was said lets the next go.
        while (!queue.empty() && !speech->waits(it->first)) {
            group_t group = std::move(queue.front());
            queue.pop_front();
            speech->say_from(group.entries, group.answers);
        }
        if (it->second.empty())
            it = queues_.erase(it);
        else
            ++it;
    }
    if (queues_.empty())
        suicide();
}

}  // namespace tavrin::Interface
