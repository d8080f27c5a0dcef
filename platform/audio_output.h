#pragma once

// The sound device: an output of the system's audio driver at 44,100 Hz,
// 16-bit stereo, fed by a mixer (platform/audio_mixer.h) from the driver's
// own thread. Runs without a sound card use the "dummy" or "disk" driver,
// chosen with SDL_AUDIODRIVER.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class audio_mixer;

class audio_output {
public:
    // Names of the output devices that the audio driver lists, in its order;
    // empty when the audio system cannot start or lists none.
    static std::vector<std::string> device_names();

    // Opens the named device (empty: the system's default) and starts
    // calling `mixer` for its frames. Null, with the driver's reason in
    // `error` when given, when the audio system or the device cannot be
    // opened. The mixer must outlive the output.
    static std::unique_ptr<audio_output> open(audio_mixer& mixer, const std::string& device_name,
                                              std::string* error = nullptr);

    // Closes the device; the mixer is not called after this returns.
    ~audio_output();
    audio_output(const audio_output&) = delete;
    audio_output& operator=(const audio_output&) = delete;

    // The name it was opened with ("" for the default device) and the audio
    // driver in use ("pulseaudio", "alsa", "dummy", ...).
    const std::string& device_name() const { return device_name_; }
    const std::string& driver_name() const { return driver_name_; }

    // The version of the audio library in use: major, minor and patch.
    struct version_t {
        int major = 0;
        int minor = 0;
        int patch = 0;
    };
    static version_t library_version();

private:
    audio_output() = default;

    std::uint32_t device_ = 0;  // the driver's device id; 0 when none
    std::string device_name_;
    std::string driver_name_;
};

}  // namespace platform
