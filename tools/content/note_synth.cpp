/*
 * Parses lines of notes into 16-bit samples, appending each note after the last, and wraps
 * finished samples as WAV bytes. Durations become frame counts through one rounding function, so
 * the notes, the fade and the total limit agree on length.
 */
#include "tools/content/note_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <sstream>

#include "platform/wav_writer.h"

namespace content {

namespace {

// A sample value within 16 bits, rounded to the nearest.
std::int16_t note_sample(double value) {
    // The clamp is symmetric, leaving -32768 unused, and comes before the rounding so that the
    // cast always fits.
    return static_cast<std::int16_t>(std::lround(std::clamp(value, -32767.0, 32767.0)));
}

}  // namespace

std::size_t note_frames(double seconds) {
    return static_cast<std::size_t>(std::llround(seconds * kNoteRate));
}

bool synth_notes(std::string_view text, std::vector<std::int16_t>& samples, std::string& error) {
    // 0.005 s is 220.5 frames, which rounds to 221.
    const std::size_t ramp = note_frames(0.005);
    samples.clear();
    std::istringstream in{std::string(text)};
    std::string line;
    // Blank and comment lines count too, so the number in an error matches the line in the text.
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string verb;
        if (!(words >> verb) || verb.starts_with("#"))
            continue;
        double hz = 0.0;
        double seconds = 0.0;
        double volume = 0.0;
        const bool tone = verb == "tone" && (words >> hz >> seconds >> volume) && hz >= 20.0 &&
                          hz <= 20000.0 && volume >= 0.0 && volume <= 1.0;
        const bool rest = verb == "rest" && (words >> seconds);
        std::string extra;
        // Any word left after the note is refused, including a trailing "#" comment. On failure,
        // samples still holds the notes of the earlier lines.
        if ((!tone && !rest) || words >> extra || !(seconds > 0.0 && seconds <= 10.0)) {
            error = std::to_string(number) +
                    ": expected \"tone HZ SECONDS VOLUME\" (20..20000 Hz, up to 10 s, volume "
                    "0..1) or \"rest SECONDS\"";
            return false;
        }
        const std::size_t frames = note_frames(seconds);
        if (samples.size() + frames > note_frames(60.0)) {
            error = std::to_string(number) + ": longer than 60 seconds";
            return false;
        }
        for (std::size_t i = 0; i < frames; ++i) {
            double value = 0.0;
            if (tone) {
                // The gain is 0 at the first frame and 1/221 at the last. A tone shorter than 442
                // frames never reaches full volume: one of 100 frames peaks at 50/221.
                const double edge = std::min(
                    {1.0, static_cast<double>(i) / ramp, static_cast<double>(frames - i) / ramp});
                value =
                    32767.0 * volume * edge * std::sin(2.0 * std::numbers::pi * hz * i / kNoteRate);
            }
            samples.push_back(note_sample(value));
        }
    }
    // Also reached when every note rounds to zero frames, as "rest 0.00001" does at 0.441 frames.
    if (samples.empty()) {
        error = "no notes";
        return false;
    }
    return true;
}

std::vector<std::uint8_t> mono_wav(const std::vector<std::int16_t>& samples) {
    const PCMWAVEFORMAT format{WAVE_FORMAT_PCM, 1, kNoteRate, kNoteRate * 2, 2, 16};
    return platform::make_wav(format,
                              std::span(reinterpret_cast<const std::uint8_t*>(samples.data()),
                                        samples.size() * sizeof(std::int16_t)));
}

}  // namespace content
