#pragma once

// Battle results voiced: the character concerned says a line, and another
// may answer it. One speech object per battle (the program's sound port owns
// it) keeps
//   - the speaker clock: per speaker, the time before which a line of a
//     queued kind waits (a speaker without an entry is free);
//   - the one queue of lines that had to wait (speak_t, speak.h), made when
//     the first line has to wait and gone when its queues are empty.
// Kinds 1 and 3 to 14 are immediate: said at once whatever the clock. Kind 2
// and every other kind (0 and negative ones included) are queued: a line of
// a speaker whose clock lies ahead, or who has lines waiting, waits behind
// them. A line started moves its speaker's clock to at least 0.25 s after
// now; kinds 33 and 34 play "sc025" with the line; an answer (the answer
// table's entry for the line's kind) takes the speaker's clock over and is
// itself never answered.
//
// The clock and the queue belong to one battle, not to the process: a
// battle's waiting lines end with it, and the next battle starts with every
// speaker free (mended: a process-wide queue outlived its battle's core).
//
// Times are seconds of the clock handed in (the program's high-resolution
// clock). Frame thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "battle/presentation/interface/values.h"

namespace tavrin::core {
class core_t;
}

namespace tavrin::Interface {

class sound_layer_t;
class speak_t;

class speech_t : public std::enable_shared_from_this<speech_t> {
public:
    // Kinds said at once whatever the speaker's clock: 1 and 3 to 14.
    static bool is_immediate(std::int32_t kind) { return kind == 1 || (kind >= 3 && kind <= 14); }
    // How long a started line keeps its speaker from starting another.
    static constexpr double kLineGap = 0.25;

    // Lines play through `layer`; a queue is advanced by `core`'s advancer
    // container and owned by its self-removing nodes. Both outlive the
    // speech. `now` reads the clock in seconds.
    speech_t(tavrin::core::core_t& core, sound_layer_t& layer, std::function<double()> now);
    // A queue still waiting leaves the core with its lines unsaid.
    ~speech_t();
    speech_t(const speech_t&) = delete;
    speech_t& operator=(const speech_t&) = delete;

    // Voices one result: nothing for speaker 0 or kind 0; an immediate kind
    // is said now; a queued kind waits while its speaker's clock lies ahead
    // or the speaker has lines waiting, and is said now otherwise.
    void show_result(const result_entry_t& entry, const answers_t& answers);
    // Voices a list of results, reordering and shortening `entries` in
    // place: of all immediate entries at most one line is said now (the
    // sound layer's choice); the rest go by speaker, ascending, each
    // speaker's entries a group that waits as one line of that speaker
    // would, or has one of its lines said now. An empty list does nothing.
    void show_results(std::vector<result_entry_t>& entries, const answers_t& answers);

    // Plays the line of exactly `entry` now (nothing while voices are not
    // heard, for speaker or kind 0, or without a playable line).
    void say_one(const result_entry_t& entry, const answers_t& answers);
    // Lets the sound layer choose one line among `entries` and plays it;
    // `entries` is empty afterwards.
    void say_from(std::vector<result_entry_t>& entries, const answers_t& answers);

    // The speaker's clock: 0.0 for a speaker who never spoke.
    double clock_of(std::int32_t speaker) const;
    // Whether the speaker's clock lies after now.
    bool waits(std::int32_t speaker) const;
    double now() const { return now_(); }

    // The live queue, or null (none made, or it ended).
    std::shared_ptr<speak_t> queue() const;

private:
    void started_line(std::int32_t speaker, std::int32_t kind, const answers_t& answers);
    // The live queue, made and registered with the core when there is none.
    speak_t& take_queue();
    // Whether a line of `speaker` must wait behind the clock or the queue.
    bool must_wait(std::int32_t speaker) const;

    tavrin::core::core_t& core_;
    sound_layer_t& layer_;
    std::function<double()> now_;
    std::map<std::int32_t, double> clock_;
    std::weak_ptr<speak_t> queue_;
};

}  // namespace tavrin::Interface
