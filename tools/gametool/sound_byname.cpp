// gametool sound name / synth: sound effects by name, and the demo sounds
// made from text.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/files/pak_archive.h"
#include "base/log.h"
#include "device/sound/direct_sound.h"
#include "device/sound/ds_sound.h"
#include "device/sound/sound_by_name.h"
#include "platform/audio_mixer.h"
#include "platform/event.h"
#include "platform/local_memory.h"
#include "platform/path.h"
#include "platform/timer_queue.h"
#include "platform/wav_writer.h"
#include "sound_verbs.h"
#include "tools/content/note_synth.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

// Holds two commands that end in the same WAV writer. One looks up a sound effect by name in the
// program folder, plays it through the offline mixer and saves the stereo mix; the other turns a
// text of notes straight into mono samples without starting the sound system. For the first, the
// files must be opened and the sound system started before the lookup, and the sounds released
// before the shutdown. This rate goes into the header of both kinds of output, so the samples must
// be made at it.
constexpr std::uint32_t kRate = 44100;
constexpr std::int32_t kSoundKind = 8;  // "sound\NAME", ".ogg" else ".wav"

// Mixes until every sound of the list has stopped; the silence after their
// end in the last slice is dropped.
std::vector<std::int16_t> MixToEnd(const std::vector<DSSound*>& sounds,
                                   platform::audio_mixer& mixer) {
    constexpr std::size_t slice = 1024;
    // True as soon as one sound still plays, so the longest sound sets the length. An empty list
    // counts as finished and gives an empty mix.
    const auto playing = [&sounds] {
        for (DSSound* sound : sounds) {
            if ((sound->GetStatus() & DSBSTATUS_PLAYING) != 0) {
                return true;
            }
        }
        return false;
    };
    std::vector<std::int16_t> mix;
    std::size_t last = 0;
    while (playing()) {
        last = mix.size();
        mix.resize(last + 2 * slice);
        mixer.mix(mix.data() + last, slice);
    }
    // Only whole silent frames of the last slice go, never anything before it; a pause inside the
    // sound is kept.
    while (mix.size() > last && mix[mix.size() - 1] == 0 && mix[mix.size() - 2] == 0) {
        mix.resize(mix.size() - 2);
    }
    return mix;
}

// The samples are interleaved 16-bit values. One channel gives 2 bytes a frame and 88,200 bytes a
// second, two give 4 and 176,400.
bool WriteMix(const std::string& path, const std::vector<std::int16_t>& samples, int channels,
              std::string* why) {
    const auto align = static_cast<std::uint16_t>(channels * 2);
    const PCMWAVEFORMAT format{
        WAVE_FORMAT_PCM, static_cast<std::uint16_t>(channels), kRate, kRate * align, align, 16};
    return platform::write_wav(path, format,
                               std::span(reinterpret_cast<const std::uint8_t*>(samples.data()),
                                         samples.size() * sizeof(std::int16_t)),
                               why);
}

}  // namespace

// Wrong arguments return 2; a sound that cannot be played or a file that cannot be written returns
// 1.
int run_sound_by_name(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--program-folder"}, "gametool sound name", parsed, err))
        return 2;
    const std::vector<std::string>& positional = parsed.positional;
    const std::string& program_folder = parsed.option("--program-folder");
    if (positional.size() != 2) {
        err << "gametool sound name: needs NAME and OUT.wav\n";
        return 2;
    }
    SetLogDebuggerOutput(true);
    open_game_files(program_folder);
    static platform::timer_queue window;
    DirectSound::InitializeOffline(window);

    const std::u16string name = platform::from_native(positional[0]);
    // Receives the sounds that were started. They are needed to tell when playing has ended, and
    // each is released below.
    std::vector<DSSound*> sounds;
    const tavrin::sound::buffer_ptr played = tavrin::sound::play(name.c_str(), 1.0f, 0.0f, &sounds);
    if (!played) {
        // The file the game would play, when there is one: then it is there
        // but does not read or decode, and decoding it again here (with the
        // log on) puts the reader's own reason on standard error.
        const char16_t* path = CreateFileName(GetReadKindTable(), kSoundKind, name.c_str());
        // A null or empty path counts as no file, which leads to the "no sound" message.
        if (path && path[0] && FileExists(path, nullptr, nullptr)) {
            const std::u16string file(path);
            PCMWAVEFORMAT format{};
            void* block = nullptr;
            // Needs both a non-zero result and a block, so a decoder that reports success without
            // data still counts as failed.
            const bool decodes =
                DirectSound::DecodeFile(file.c_str(), &format, &block, 0, 1.0f) != 0 && block;
            // The block is freed whatever the result was, as only the answer matters here and not
            // the samples.
            if (block)
                LocalFree(block);
            if (decodes) {
                err << "gametool sound name: the sound \"" << positional[0]
                    << "\" decodes but cannot be played\n";
            } else {
                err << "gametool sound name: the sound \"" << positional[0] << "\" is damaged: \""
                    << platform::to_native(file) << "\" does not read or decode\n";
            }
        } else {
            err << "gametool sound name: no sound \"" << positional[0] << "\" below "
                << platform::to_native(platform::program_folder()) << "\n";
        }
        g_DirectSound->Shutdown();
        return 1;
    }
    const std::vector<std::int16_t> mix = MixToEnd(sounds, *g_DirectSound->device);
    // Released only after the mix is complete, and before the shutdown of the sound system they
    // belong to.
    for (DSSound* sound : sounds) {
        sound->Release();
    }
    g_DirectSound->Shutdown();

    std::string why;
    if (!WriteMix(positional[1], mix, 2, &why)) {
        err << "gametool sound name: " << why << "\n";
        return 1;
    }
    out << positional[0] << ": " << played->format.nChannels << " channel(s), "
        << played->format.nSamplesPerSec << " Hz, " << played->format.wBitsPerSample << " bits; "
        << mix.size() / 2 << " frames mixed to " << positional[1] << "\n";
    return 0;
}

// Writes the output only after the whole text was accepted, so a mistake in a note leaves an
// existing file alone.
int run_sound_synth(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) {
        err << "gametool sound synth: needs DESCRIPTION.txt and OUT.wav\n";
        return 2;
    }
    std::ifstream in(args[0]);
    if (!in) {
        err << "gametool sound synth: cannot read \"" << args[0] << "\": " << errno_words(errno)
            << "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<std::int16_t> samples;
    std::string why;
    if (!content::synth_notes(text.str(), samples, why)) {
        // A reason that starts with a digit is joined to the file name without a space: "3: ..."
        // becomes "notes.txt:3: ...", the usual file and line form. Other reasons get a space
        // after the colon. On failure the reason must not be empty, since front() needs a
        // character.
        err << args[0] << ":" << (why.front() >= '0' && why.front() <= '9' ? "" : " ") << why
            << "\n";
        return 1;
    }
    if (!WriteMix(args[1], samples, 1, &why)) {
        err << "gametool sound synth: " << why << "\n";
        return 1;
    }
    // With one channel a sample is a frame, so the count is not halved as it is for the stereo
    // mix.
    out << args[1] << ": " << samples.size() << " frames\n";
    return 0;
}

}  // namespace gametool
