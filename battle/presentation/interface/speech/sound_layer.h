#pragma once

// What a battle's sound port and its speech use of the sound layer: whether
// voices are heard, playing one voice line exactly, letting the layer choose
// one line among candidates, and sound effects by name. The program's layer
// plays through the sound-by-name layer and the voice table
// (battle_presentation_interface_speech_install.cpp); tests hand in a double.
//
// Frame thread only.

#include <cstdint>
#include <optional>
#include <vector>

#include "battle/presentation/interface/values.h"

namespace tavrin::Interface {

// The candidate whose line the layer chose and played.
struct chosen_line_t {
    std::int32_t speaker = 0;
    std::int32_t kind = 0;
};

class sound_layer_t {
public:
    virtual ~sound_layer_t() = default;

    // True while the voice volume setting after the master volume is above
    // 0.
    virtual bool voices_heard() = 0;
    // Plays the voice line whose record has exactly the key of {speaker,
    // variant, kind} (the voice table's key: kind x 2^24 + (variant & 0xFF)
    // x 2^16 + (speaker & 0xFFFF)), at volume factor 1.0 from the start.
    // False when there is no such record or the line cannot be played.
    virtual bool say(const result_entry_t& entry) = 0;
    // Lets the layer choose one line among `candidates` by the voice table's
    // priorities and plays it at volume factor 1.0 from the start. The
    // chosen candidate's {speaker, kind}; none when nothing played (no
    // candidate with a playable line, or voices not heard).
    virtual std::optional<chosen_line_t> say_one_of(
        const std::vector<result_entry_t>& candidates) = 0;
    // Plays the sound effect `name` at `volume` (0 to 1); the sound plays
    // on by itself.
    virtual void play(const char16_t* name, float volume) = 0;
};

}  // namespace tavrin::Interface
