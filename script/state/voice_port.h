#pragma once

// The scenario's port to the voices and the speaker name table: whether
// voices play (auto mode and the page wait), stopping them when the reader
// moves on, the background voice channels of every frame, and the display
// record of a speaker's name. Absent, no voice ever plays and a name is shown
// as it stands.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/ports.h"

class VoicePort {
public:
    static constexpr PortId kPortId = PortId::kVoice;
    static VoicePort& Plain();

    virtual ~VoicePort() = default;

    virtual bool VoicesPlaying() = 0;
    virtual bool FirstVoicePlays() = 0;
    virtual std::uint32_t VoiceWait() = 0;  // milliseconds
    virtual void StopAllVoices() = 0;
    virtual void UpdateBackVoices(double dt) = 0;

    // The speaker's record: the display format of the name ("" none), the
    // line offset of the name plate.
    struct SpeakerStyle {
        std::u16string format;
        double line_offset = 0.0;
    };
    virtual SpeakerStyle Speaker(std::u16string_view name) = 0;
    // Plays the voice `name` (a layer program's voice step).
    virtual void PlayVoice(std::u16string_view name) = 0;
    // Plays the voices of a history entry again (empty names are passed
    // over); true when any started. The next voice played in front stops
    // the replayed ones.
    virtual bool ReplayVoices(std::span<const std::u16string> names) = 0;
};

inline VoicePort& Voices() {
    return GetPort<VoicePort>();
}
