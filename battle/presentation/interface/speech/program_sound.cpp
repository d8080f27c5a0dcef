/*
 * Turns each sound request into a callback node, so nothing sounds until the presentation reaches
 * it. Effects go straight to the sound layer. Voice requests become one result or a list for the
 * battle's speech object, which decides what is said now and what waits; the callbacks hold that
 * object weakly.
 */
#include "battle/presentation/interface/speech/program_sound.h"

#include <utility>

#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/speech/sound_layer.h"
#include "battle/presentation/interface/speech/speech.h"

namespace tavrin::Interface {

// The state must already have a core, since it is dereferenced here. The speech has to live in a
// shared_ptr because it hands its queue a weak reference to itself.
program_sound_t::program_sound_t(implement_t& state, sound_layer_t& layer,
                                 std::function<double()> now)
    : state_(state),
      layer_(layer),
      speech_(std::make_shared<speech_t>(*state.core(), layer, std::move(now))) {}

program_sound_t::~program_sound_t() = default;

node_ptr program_sound_t::se(basic_string_t<char16_t> name, float volume) {
    sound_layer_t* layer = &layer_;
    return make_callback(&state_, [layer, name = std::move(name), volume] {
        // An empty name is handed on as it is: the sound layer plays nothing.
        layer->play(name.c_str(), volume);
    });
}

node_ptr program_sound_t::show_result(std::int32_t speaker, std::int32_t kind, answers_t answers) {
    return make_callback(&state_, [speech = std::weak_ptr<speech_t>(speech_), speaker, kind,
                                   answers = std::move(answers)] {
        if (const std::shared_ptr<speech_t> live = speech.lock())
            live->show_result({speaker, 0, kind}, answers);
    });
}

node_ptr program_sound_t::voice(std::int32_t speaker, std::int32_t number) {
    return show_result(speaker, number, {});
}

node_ptr program_sound_t::show_results(std::shared_ptr<std::vector<result_entry_t>> entries,
                                       answers_t answers) {
    // The list is shared with the caller, not copied: changes made before the callback runs count,
    // and the run may reorder and shorten the caller's list.
    return make_callback(&state_, [speech = std::weak_ptr<speech_t>(speech_),
                                   entries = std::move(entries), answers = std::move(answers)] {
        const std::shared_ptr<speech_t> live = speech.lock();
        if (live != nullptr && entries != nullptr)
            live->show_results(*entries, answers);
    });
}

node_ptr program_sound_t::speak(std::shared_ptr<const std::vector<result_entry_t>> voices,
                                voice_units_t units) {
    answers_t answers;
    // For example, {5: {12, 7}} means that a line of kind 5 is answered by speaker 12 with kind 7.
    for (const auto& [kind, answer] : units)
        answers[kind] = {answer.first, answer.second};
    return make_callback(&state_, [speech = std::weak_ptr<speech_t>(speech_),
                                   voices = std::move(voices), answers = std::move(answers)] {
        const std::shared_ptr<speech_t> live = speech.lock();
        if (live == nullptr || voices == nullptr)
            return;
        // show_results reorders and erases, while this list is const and may be shared.
        std::vector<result_entry_t> entries = *voices;
        live->show_results(entries, answers);
    });
}

}  // namespace tavrin::Interface
