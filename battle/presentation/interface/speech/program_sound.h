#pragma once

// The program's sound port: sound effects by name through the sound layer,
// and the voice operations as the bodies of the battle's speech (speech.h),
// which the port owns. Each operation answers a callback that acts when the
// presentation driver reaches it:
//   - se: plays the effect at the volume;
//   - show_result: voices {speaker, 0, kind} with the answer table;
//   - voice: the same with the number as the kind and no answers;
//   - show_results: voices the list (in place) with the answer table;
//   - speak: voices a copy of the list (null: nothing) with the voice set as
//     the answer table ({kind: {answering speaker, answering kind}}).
// A node that outlives its port (and so its battle's speech) does nothing.
//
// Frame thread only.

#include <functional>
#include <memory>

#include "battle/presentation/interface/sound_port.h"

namespace tavrin::Interface {

class sound_layer_t;
class speech_t;

class program_sound_t final : public sound_port_t {
public:
    // `layer` outlives every node the port makes; `now` reads the speaker
    // clock's time in seconds. The speech's queue runs in the state's core.
    program_sound_t(implement_t& state, sound_layer_t& layer, std::function<double()> now);
    ~program_sound_t() override;

    node_ptr se(basic_string_t<char16_t> name, float volume) override;
    node_ptr voice(std::int32_t speaker, std::int32_t number) override;
    node_ptr speak(std::shared_ptr<const std::vector<result_entry_t>> voices,
                   voice_units_t units) override;
    node_ptr show_result(std::int32_t speaker, std::int32_t kind, answers_t answers) override;
    node_ptr show_results(std::shared_ptr<std::vector<result_entry_t>> entries,
                          answers_t answers) override;

    speech_t& speech() { return *speech_; }

private:
    implement_t& state_;
    sound_layer_t& layer_;
    std::shared_ptr<speech_t> speech_;
};

}  // namespace tavrin::Interface
