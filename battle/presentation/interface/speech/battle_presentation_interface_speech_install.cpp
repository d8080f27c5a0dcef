// The battle sound's one door to the process: the program's sound layer
// (the sound-by-name layer, the voice table and the volume settings) and
// the maker of every battle's sound port over it and the high-resolution
// clock.

#include "battle/presentation/interface/speech/battle_presentation_interface_speech_install.h"

#include <memory>
#include <vector>

#include "base/clock.h"
#include "battle/presentation/interface/port_makers.h"
#include "battle/presentation/interface/speech/program_sound.h"
#include "battle/presentation/interface/speech/sound_layer.h"
#include "device/sound/sound_levels.h"
#include "device/sound/voice_play.h"

namespace tavrin::Interface {
namespace {

sound::voice_t voice_of(const result_entry_t& entry) {
    return {entry.speaker, entry.variant, entry.kind};
}

class program_sound_layer_t final : public sound_layer_t {
public:
    bool voices_heard() override { return ApplyMasterVolume(VoiceVolumeLevel.load()) > 0; }

    bool say(const result_entry_t& entry) override {
        const sound::voiceinf_t* row = sound::find_voiceinf(voice_of(entry).key());
        return row != nullptr && sound::play_voiceinf(*row, 1.0f, 0.0f) != nullptr;
    }

    std::optional<chosen_line_t> say_one_of(
        const std::vector<result_entry_t>& candidates) override {
        std::vector<sound::voice_t> voices;
        voices.reserve(candidates.size());
        for (const result_entry_t& entry : candidates)
            voices.push_back(voice_of(entry));
        const sound::spoken_t spoken = sound::speak(voices, 1.0f, 0.0f);
        if (spoken.buffer == nullptr)
            return std::nullopt;
        // The layer answers the chosen line's key; the candidate of that key
        // gives the speaker and the kind as the caller wrote them.
        const std::uint32_t key = spoken.voice.key();
        for (const result_entry_t& entry : candidates) {
            if (voice_of(entry).key() == key)
                return chosen_line_t{entry.speaker, entry.kind};
        }
        return chosen_line_t{spoken.voice.unit_id, spoken.voice.event};
    }

    void play(const char16_t* name, float volume) override { sound::play(name, volume, 0.0f); }
};

class sound_maker_impl_t final : public sound_maker_t {
public:
    std::unique_ptr<sound_port_t> make(implement_t& state) override {
        return std::make_unique<program_sound_t>(state, layer_, GetHighResolutionTime);
    }

private:
    program_sound_layer_t layer_;
};

}  // namespace

void install_battle_sound() {
    static sound_maker_impl_t& maker = *new sound_maker_impl_t;
    InstallPort<sound_maker_t>(&maker);
}

}  // namespace tavrin::Interface
