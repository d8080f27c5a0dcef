/*
 * Decides when each voice line of a battle is said and who answers it. A result is either said at
 * once or, when its speaker is busy, appended to a queue that the core advances and that later
 * calls back into say_from. Every line that starts passes through started_line, which moves the
 * speaker's clock and may send an answer back through show_result.
 */
#include "battle/presentation/interface/speech/speech.h"

#include <algorithm>
#include <utility>

#include "battle/presentation/interface/speech/sound_layer.h"
#include "battle/presentation/interface/speech/speak.h"
#include "core/core.h"

namespace tavrin::Interface {

speech_t::speech_t(tavrin::core::core_t& core, sound_layer_t& layer, std::function<double()> now)
    : core_(core), layer_(layer), now_(std::move(now)) {}

speech_t::~speech_t() {
    // The core's nodes own the queue, so letting go of the weak pointer alone would leave it there
    // until its next step.
    if (const std::shared_ptr<speak_t> queue = queue_.lock())
        queue->suicide();
}

double speech_t::clock_of(std::int32_t speaker) const {
    const auto found = clock_.find(speaker);
    return found != clock_.end() ? found->second : 0.0;
}

bool speech_t::waits(std::int32_t speaker) const {
    // A clock equal to now no longer holds the speaker back.
    return clock_of(speaker) > now();
}

std::shared_ptr<speak_t> speech_t::queue() const {
    std::shared_ptr<speak_t> queue = queue_.lock();
    // A queue that removed itself from the core is over, even while
    // someone still holds it.
    return queue != nullptr && queue->owner() != nullptr ? queue : nullptr;
}

speak_t& speech_t::take_queue() {
    if (std::shared_ptr<speak_t> live = queue())
        return *live;
    auto made = std::make_shared<speak_t>(weak_from_this());
    queue_ = made;
    core_.advancers().push_back(made);
    // This keeps the queue alive once the local pointer is gone, and gives it the owner that
    // queue() checks for.
    tavrin::suicider::attach(core_.owned_nodes, made);
    return *made;
}

bool speech_t::must_wait(std::int32_t speaker) const {
    if (waits(speaker))
        return true;
    // The clock may have passed before the queue is next advanced; a new line must not overtake
    // the older ones.
    const std::shared_ptr<speak_t> live = queue();
    return live != nullptr && live->has_waiting(speaker);
}

void speech_t::show_result(const result_entry_t& entry, const answers_t& answers) {
    if (entry.speaker == 0 || entry.kind == 0)
        return;
    if (is_immediate(entry.kind)) {
        say_one(entry, answers);
        return;
    }
    if (must_wait(entry.speaker)) {
        take_queue().append(entry.speaker, {{entry}, answers});
        return;
    }
    say_one(entry, answers);
}

void speech_t::show_results(std::vector<result_entry_t>& entries, const answers_t& answers) {
    if (entries.empty())
        return;
    // Queued kinds (kind 0 among them) first, immediate ones after.
    const auto immediate = std::partition(entries.begin(), entries.end(),
                                          [](const auto& e) { return !is_immediate(e.kind); });
    // Immediate entries go first, so the line chosen here already holds back its speaker's queued
    // group below.
    if (immediate != entries.end()) {
        std::vector<result_entry_t> candidates(immediate, entries.end());
        say_from(candidates, answers);
        entries.erase(immediate, entries.end());
    }
    if (entries.empty())
        return;
    std::map<std::int32_t, std::vector<result_entry_t>> by_speaker;
    for (const result_entry_t& entry : entries)
        by_speaker[entry.speaker].push_back(entry);
    for (auto& [speaker, group] : by_speaker) {
        // Tested anew for each speaker, because a line said in this loop can be answered: if
        // speaker 3 is answered by speaker 8, the group of 8 then waits.
        if (must_wait(speaker))
            take_queue().append(speaker, {std::move(group), answers});
        else
            say_from(group, answers);
    }
}

void speech_t::say_one(const result_entry_t& entry, const answers_t& answers) {
    if (entry.speaker == 0 || entry.kind == 0 || !layer_.voices_heard())
        return;
    // A line that did not play moves no clock and gets no answer.
    if (!layer_.say(entry))
        return;
    started_line(entry.speaker, entry.kind, answers);
}

void speech_t::say_from(std::vector<result_entry_t>& entries, const answers_t& answers) {
    const std::optional<chosen_line_t> chosen = layer_.say_one_of(entries);
    entries.clear();
    if (chosen)
        started_line(chosen->speaker, chosen->kind, answers);
}

void speech_t::started_line(std::int32_t speaker, std::int32_t kind, const answers_t& answers) {
    double& clock = clock_[speaker];
    // The gap counts from now and does not add up: at 10.0 a clock of 10.2 becomes 10.25, not
    // 10.45.
    clock = std::max(clock, now() + kLineGap);
    const double said_until = clock;
    if (kind == 33 || kind == 34)
        layer_.play(u"sc025", 1.0f);
    const auto answer = answers.find(kind);
    if (answer == answers.end())
        return;
    // The answer starts where this line lets its speaker go; it is never
    // answered itself.
    clock_[answer->second.speaker] = said_until;
    // An answer of a queued kind finds the clock ahead and waits. The empty table ends the
    // exchange; with {5: {8, 5}} kind 5 would otherwise keep answering itself.
    show_result({answer->second.speaker, 0, answer->second.kind}, {});
}

}  // namespace tavrin::Interface
