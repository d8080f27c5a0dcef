// gametool sound: sound files played through the game's mixer.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "base/log.h"
#include "command.h"
#include "device/sound/direct_sound.h"
#include "device/sound/ds_sound.h"
#include "platform/audio_mixer.h"
#include "platform/path.h"
#include "platform/timer_queue.h"
#include "platform/wav_writer.h"
#include "sound_verbs.h"

namespace gametool {
namespace {

// Decodes one sound file, plays it once through an offline mixer and writes what the mixer gave as
// a stereo WAV. The order is fixed: the sound system is started, the buffer made and played, the
// mix collected until the sound stops, then the buffer released before the sound system is shut
// down. The WAV is written from the collected samples alone, after the shutdown.
int play(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

const topic_t& sound_topic() {
    static const topic_t topic{
        "sound",
        "sound files (WAV, Ogg Vorbis, MP3) as the game decodes and mixes them",
        {{"play", "FILE OUT.wav",
          "decode FILE, play it once through the mixer and write the mix (44,100 Hz, 16-bit "
          "stereo) to OUT.wav",
          play},
         {"name", "NAME OUT.wav [--program-folder DIR]",
          "play the sound effect NAME as the game finds it (\"sound\\NAME.ogg\", else "
          "\".wav\"; loose files of the program folder first, then its *.pak archives) once "
          "through the mixer and write the mix to OUT.wav; \"gametool sound NAME OUT.wav\" "
          "does the same",
          run_sound_by_name},
         {"synth", "DESCRIPTION.txt OUT.wav",
          "make a mono 44,100 Hz WAV from a text of notes, one per line: \"tone HZ SECONDS "
          "VOLUME\" or \"rest SECONDS\" (# starts a comment)",
          run_sound_synth}},
        "name"};
    return topic;
}

// Mixes until the sound has stopped; the silence after its end in the last
// slice is dropped.
std::vector<std::int16_t> MixToEnd(DSSound& sound, platform::audio_mixer& mixer) {
    // Counted in frames; a stereo frame is two samples, so each round adds 2,048 of them.
    constexpr std::size_t slice = 1024;
    std::vector<std::int16_t> mix;
    std::size_t last = 0;
    while ((sound.GetStatus() & DSBSTATUS_PLAYING) != 0) {
        last = mix.size();
        mix.resize(last + 2 * slice);
        mixer.mix(mix.data() + last, slice);
    }
    // Drops a frame only when both channels are zero, and stops at the start of the last slice, so
    // earlier silence is kept. A sound of 1,500 frames takes two slices, 4,096 samples, and is cut
    // back to 3,000 if its last frame is not silent. A sound that never plays gives an empty mix.
    while (mix.size() > last && mix[mix.size() - 1] == 0 && mix[mix.size() - 2] == 0) {
        mix.resize(mix.size() - 2);
    }
    return mix;
}

int play(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) {
        return usage_error(sound_topic(), sound_topic().verbs[0], err);
    }
    // The decoder's and the device's failure lines go to standard error.
    SetLogDebuggerOutput(true);
    // Static, so it outlives the sound system that is started with it here.
    static platform::timer_queue window;
    DirectSound::InitializeOffline(window);
    // Made absolute against the current directory, so the file is the one the user named: in /tmp,
    // "a/../b.wav" becomes "/tmp/b.wav".
    const std::u16string path =
        platform::from_native(std::filesystem::absolute(args[0]).lexically_normal().string());
    DSSound* sound = nullptr;
    if (FAILED(DirectSound::CreateWaveBuffer(path.c_str(), &sound, DSBCAPS_CTRLVOLUME, 0, 1.0f))) {
        err << "gametool sound play: cannot play \"" << args[0] << "\"\n";
        g_DirectSound->Shutdown();
        return 1;
    }
    // Copied now for the closing message, because the sound is released before that is printed.
    const PCMWAVEFORMAT source = sound->buffer->format();
    sound->Play(false);
    const std::vector<std::int16_t> mix = MixToEnd(*sound, *g_DirectSound->device);
    sound->Release();
    g_DirectSound->Shutdown();

    // The sizes follow from two channels of 16 bits: 4 bytes a frame, and so 4 times the rate in
    // bytes a second.
    const PCMWAVEFORMAT format{WAVE_FORMAT_PCM,
                               2,
                               platform::audio_mixer::output_rate,
                               platform::audio_mixer::output_rate * 4,
                               4,
                               16};
    std::string why;
    if (!platform::write_wav(args[1], format,
                             std::span(reinterpret_cast<const std::uint8_t*>(mix.data()),
                                       mix.size() * sizeof(std::int16_t)),
                             &why)) {
        err << "gametool sound play: " << why << "\n";
        return 1;
    }
    out << args[0] << ": " << source.nChannels << " channel(s), " << source.nSamplesPerSec
        << " Hz, " << source.wBitsPerSample << " bits; " << mix.size() / 2 << " frames mixed to "
        << args[1] << "\n";
    return 0;
}

const topic_registrar sound_registrar(sound_topic());

}  // namespace
}  // namespace gametool
