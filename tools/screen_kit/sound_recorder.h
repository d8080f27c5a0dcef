#pragma once

// The sound recorder of the screen verbs and tests: bound in place of
// DirectSound::PlayFile as the effect runtime's sound function, it keeps
// every call (step, path, attenuation, flags, factor) instead of playing
// it, and answers a result the caller chooses (S_OK by default).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32_types.h"

namespace screen_kit {

class frame_driver_t;
class trace_text_t;

struct sound_call_t {
    std::int32_t step = 0;
    std::u16string path;
    std::int32_t attenuation = 0;
    std::int32_t flags = 0;
    float factor = 0.0f;
};

class sound_recorder_t {
public:
    // The PlayFile shape: (path, attenuation in 1/100 dB, buffer flags,
    // gain factor) -> result.
    using play_function_t =
        std::function<HRESULT(const char16_t*, std::int32_t, std::int32_t, float)>;

    // Calls are stamped with the driver's step count (0 before the first
    // step, and without a driver).
    explicit sound_recorder_t(const frame_driver_t* driver = nullptr) : driver_(driver) {}

    // Records one call; a null path is recorded as empty. Answers `answer`.
    HRESULT play(const char16_t* path, std::int32_t attenuation, std::int32_t flags, float factor);
    // A function that records into this recorder (which must outlive it).
    play_function_t function();

    const std::vector<sound_call_t>& calls() const { return calls_; }
    // The calls of one step, in call order.
    std::vector<sound_call_t> calls_at(std::int32_t step) const;
    // One trace line per call:
    //   sound step=2 path="sound\ef060.ogg" attenuation=0 flags=192 factor=1
    void trace(trace_text_t& out) const;

    HRESULT answer = S_OK;

private:
    const frame_driver_t* driver_;
    std::vector<sound_call_t> calls_;
};

}  // namespace screen_kit
