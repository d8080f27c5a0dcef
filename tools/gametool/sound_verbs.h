#pragma once

// The verbs of "gametool sound" beyond playing a file (tools/gametool/sound.cpp).

#include <iosfwd>
#include <string>
#include <vector>

namespace gametool {

// "sound name NAME OUT.wav [--program-folder DIR]": the sound effect NAME as
// the game finds it (the sound folder's ".ogg", else ".wav"; loose files
// first, then the archives of the program folder), played once through the
// mixer into OUT.wav.
int run_sound_by_name(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// "sound synth DESCRIPTION.txt OUT.wav": a mono 44,100 Hz 16-bit WAV made
// from a text of notes.
int run_sound_synth(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace gametool
