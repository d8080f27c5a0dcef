/*
 * Connects a mixer to an SDL playback device. open starts the audio subsystem, opens the device
 * with feed as its callback and the mixer as user data, then unpauses it; from there SDL calls
 * feed whenever it needs frames. The subsystem stays in use as long as the output exists, and the
 * destructor closes the device before giving it up.
 */
#include "platform/audio_output.h"

#include <SDL.h>

#include "platform/audio_mixer.h"

namespace platform {

namespace {

// SDL's audio subsystem counts its users: each init is paired with a quit.
bool start_audio(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error != nullptr) {
            *error = SDL_GetError();
        }
        return false;
    }
    return true;
}

void feed(void* user, Uint8* stream, int length) {
    auto* mixer = static_cast<audio_mixer*>(user);
    // SDL passes a length in bytes: 4096 bytes at 4 bytes per stereo frame are 1024 frames.
    const std::size_t frames =
        static_cast<std::size_t>(length) / (audio_mixer::output_channels * sizeof(std::int16_t));
    mixer->mix(reinterpret_cast<std::int16_t*>(stream), frames);
}

}  // namespace

std::vector<std::string> audio_output::device_names() {
    std::vector<std::string> names;
    if (!start_audio(nullptr)) {
        return names;
    }
    // SDL may return -1 when it cannot list the devices; the loop then does not run.
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        if (name != nullptr) {
            names.emplace_back(name);
        }
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return names;
}

std::unique_ptr<audio_output> audio_output::open(audio_mixer& mixer, const std::string& device_name,
                                                 std::string* error) {
    if (!start_audio(error)) {
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(audio_mixer::output_rate);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(audio_mixer::output_channels);
    want.samples = 1024;
    want.callback = feed;
    want.userdata = &mixer;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(
        device_name.empty() ? nullptr : device_name.c_str(), 0, &want, &have, 0);
    if (id == 0) {
        if (error != nullptr) {
            *error = SDL_GetError();
        }
        // With no output object to do it later, the quit pairing start_audio's init happens here,
        // after the error text has been copied.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<audio_output> output(new audio_output);
    output->device_ = id;
    output->device_name_ = device_name;
    const char* driver = SDL_GetCurrentAudioDriver();
    output->driver_name_ = driver != nullptr ? driver : "";
    // SDL opens devices paused, so no callback runs until this last step.
    SDL_PauseAudioDevice(id, 0);
    return output;
}

audio_output::~audio_output() {
    if (device_ != 0) {
        // Closing waits for a running callback, so the mixer is free after.
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

audio_output::version_t audio_output::library_version() {
    SDL_version v{};
    SDL_GetVersion(&v);
    return {v.major, v.minor, v.patch};
}

}  // namespace platform
