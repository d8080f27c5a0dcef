#pragma once

// Sounds made from a text of notes, for the demo's sound effects and music
// and the placeholder tones: a mono 44,100 Hz 16-bit PCM stream.
//
// One note per line: "tone HZ SECONDS VOLUME" (20..20000 Hz, up to 10 s,
// volume 0..1) or "rest SECONDS"; "#" starts a comment line. Each tone fades
// in and out over 5 ms, so that it starts and ends without a click. The
// whole sound is at most 60 seconds long.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace content {

inline constexpr std::uint32_t kNoteRate = 44100;

// The whole number of frames for `seconds` at kNoteRate, rounded.
std::size_t note_frames(double seconds);

// The samples of the notes in `text`. False, with "LINE: reason" (or the
// reason for the whole text) in `error`, for a line that is not a note, a
// sound longer than 60 seconds, or a text without notes.
bool synth_notes(std::string_view text, std::vector<std::int16_t>& samples, std::string& error);

// The bytes of a mono 16-bit PCM WAV file at kNoteRate holding `samples`.
std::vector<std::uint8_t> mono_wav(const std::vector<std::int16_t>& samples);

}  // namespace content
