#pragma once

// The kit's sound port: every sound and voice answers a recorded node that
// ends at once.

#include "battle/presentation/interface/sound_port.h"
#include "tools/battle_kit/recording/recording_base.h"

namespace battle_kit {

class recording_sound_t : public sound_port_t, private recording_base_t {
public:
    recording_sound_t(implement_t& state, recorder_t& recorder)
        : recording_base_t(state, recorder) {}

    node_ptr se(tavrin::basic_string_t<char16_t> name, float volume) override;
    node_ptr voice(std::int32_t speaker, std::int32_t number) override;
    node_ptr speak(std::shared_ptr<const std::vector<result_entry_t>> voices,
                   voice_units_t units) override;
    node_ptr show_result(std::int32_t speaker, std::int32_t kind, answers_t answers) override;
    node_ptr show_results(std::shared_ptr<std::vector<result_entry_t>> entries,
                          answers_t answers) override;
};

}  // namespace battle_kit
