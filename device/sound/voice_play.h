#pragma once

// Playing battle voice lines: the rows of the voice table "btVoice"
// (gamedata/tables/voice_lines.h) played by name (device/sound/sound_by_name.h).
// Used from the user-interface thread.

#include <vector>

#include "device/sound/sound_by_name.h"
#include "gamedata/tables/voice_lines.h"

namespace tavrin::sound {

// The result of speaking: the buffer that played and the request it played
// for; both empty when nothing played.
struct spoken_t {
    buffer_ptr buffer;
    voice_t voice;
};

// Whether the row's base name would be heard at `volume`: a name, a volume
// above 0, a mastered voice level above 0 and, for the voice folder, a
// speaker volume that leaves something of the volume.
bool is_audible(const voiceinf_t& row, float volume);

// Plays one of the row's names at volume x the row's volume percent / 100:
// with variants, the highest variant k (2, then 1) sets count = k + 1, and
// each variant from k down, in turn, plays when a draw from 0..count-1 is
// not 0; when no variant played, the base name. Empty when the row is not
// audible or nothing played.
buffer_ptr play_voiceinf(const voiceinf_t& row, float volume, float pan);

// Plays the row of the request. Empty unless the unit id and the event are
// not 0, the volume is above 0 and the mastered voice level is above 0.
buffer_ptr play_voice(const voice_t& voice, float volume, float pan);

// Plays one of several requests: their rows, in the order of
// order_by_priority, are tried until one plays.
spoken_t speak(const std::vector<voice_t>& voices, float volume, float pan);

}  // namespace tavrin::sound
