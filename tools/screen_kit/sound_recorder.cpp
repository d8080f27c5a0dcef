/*
 * Stores sound calls in the order they arrive, stamped with the driver's current step, so that
 * they can be picked out by step or written as trace lines.
 */
#include "tools/screen_kit/sound_recorder.h"

#include "tools/screen_kit/frame_driver.h"
#include "tools/screen_kit/trace_text.h"

namespace screen_kit {

HRESULT sound_recorder_t::play(const char16_t* path, std::int32_t attenuation, std::int32_t flags,
                               float factor) {
    // The path is copied into the record, so the caller's buffer may go away after the call.
    calls_.push_back(
        sound_call_t{driver_ ? driver_->step() : 0, path ? path : u"", attenuation, flags, factor});
    return answer;
}

sound_recorder_t::play_function_t sound_recorder_t::function() {
    // The lambda holds this recorder's address, so a copy of the recorder does not receive its
    // calls.
    return [this](const char16_t* path, std::int32_t attenuation, std::int32_t flags,
                  float factor) { return play(path, attenuation, flags, factor); };
}

std::vector<sound_call_t> sound_recorder_t::calls_at(std::int32_t step) const {
    // The matches are copied, so later calls to play do not disturb the result.
    std::vector<sound_call_t> out;
    for (const sound_call_t& call : calls_) {
        if (call.step == step)
            out.push_back(call);
    }
    return out;
}

void sound_recorder_t::trace(trace_text_t& out) const {
    for (const sound_call_t& call : calls_) {
        out.add(trace_line_t("sound")
                    .integer("step", call.step)
                    .text("path", call.path)
                    .integer("attenuation", call.attenuation)
                    .integer("flags", call.flags)
                    .number("factor", call.factor));
    }
}

}  // namespace screen_kit
