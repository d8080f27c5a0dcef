/*
 * Turns the PCM bytes of the playing buffers into one stereo stream. create_buffer checks a
 * description and registers the new buffer's state in the shared core; mix walks that list, has
 * each playing buffer resampled, scaled and added to 32-bit accumulators, and clamps the sums into
 * the output. update_gains and update_step derive the fixed-point factors mixing uses, so they
 * must run after a change of volume, pan or frequency. The core's mutex guards the list and the
 * scratch space.
 */
#include "platform/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "platform/audio_mixer_state.h"

namespace platform {

using audio_detail::buffer_state;
using audio_detail::mixer_core;

std::int32_t attenuation_to_gain(std::int32_t attenuation) {
    if (attenuation >= 0) {
        return 65536;
    }
    // The floor of the range is silence, not -100 dB, so a buffer set to it
    // (or capped by a silenced master) is not heard at all.
    if (attenuation <= DSBVOLUME_MIN) {
        return 0;
    }
    // For example, -600 gives 10^-0.3, about 0.5012, and so 32846. At -9999 the result still
    // rounds to 1.
    return static_cast<std::int32_t>(std::lround(std::pow(10.0, attenuation / 2000.0) * 65536.0));
}

namespace audio_detail {

void buffer_state::update_gains() {
    const std::int64_t v = attenuation_to_gain(volume);
    // Positive pan attenuates the left side, negative pan the right.
    const std::int64_t l = attenuation_to_gain(pan > 0 ? -pan : 0);
    const std::int64_t r = attenuation_to_gain(pan < 0 ? pan : 0);
    // Both factors are in 1/65536 units, so the product is shifted back by 16, with 32768 added to
    // round to nearest. Two full gains multiply to 2^32, hence the 64-bit operands.
    gain_left = static_cast<std::int32_t>((v * l + 32768) >> 16);
    gain_right = static_cast<std::int32_t>((v * r + 32768) >> 16);
}

void buffer_state::update_step() {
    // At 22050 Hz the step is 2^31, half a frame per output frame.
    step = (static_cast<std::uint64_t>(frequency) << 32) / audio_mixer::output_rate;
}

}  // namespace audio_detail

namespace {

// Passing also guarantees a block align of 1, 2 or 4, which create_buffer divides by.
bool valid_format(const PCMWAVEFORMAT& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
           f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 &&
           f.nSamplesPerSec >= DSBFREQUENCY_MIN && f.nSamplesPerSec <= DSBFREQUENCY_MAX;
}

// One sample of a frame as a 16-bit value.
std::int32_t sample_at(const buffer_state& b, std::uint32_t frame, unsigned channel) {
    const std::uint8_t* p = b.data.data() + static_cast<std::size_t>(frame) * b.format.nBlockAlign;
    if (b.format.wBitsPerSample == 8) {
        // Unsigned samples are centred on 128: 128 becomes 0, 0 becomes -32768 and 255 becomes
        // 32512.
        return (static_cast<std::int32_t>(p[channel]) - 128) * 256;
    }
    std::int16_t v;
    std::memcpy(&v, p + 2 * channel, sizeof v);
    return v;
}

std::int32_t interpolate(std::int32_t a, std::int32_t b, std::uint32_t fraction) {
    if (fraction == 0) {
        return a;
    }
    // The difference times a 32-bit fraction needs 64 bits. From 1000 to 2000 with fraction 2^31,
    // the result is 1500.
    const std::int64_t d = static_cast<std::int64_t>(b) - a;
    return a + static_cast<std::int32_t>((d * fraction) >> 32);
}

// Adds the buffer's next `frames` output frames to `acc` and advances it.
void mix_buffer(buffer_state& b, std::int32_t* acc, std::size_t frames) {
    // Without a whole frame there is no sample to read, and the loop wrap below would be a modulo
    // by zero.
    if (b.frames == 0) {
        b.playing = false;
        b.position = 0;
        return;
    }
    const std::uint64_t end = static_cast<std::uint64_t>(b.frames) << 32;
    const bool stereo = b.format.nChannels == 2;
    for (std::size_t i = 0; i < frames; ++i) {
        // The upper half of the position is the frame, the lower half the way to the next one.
        const std::uint32_t index = static_cast<std::uint32_t>(b.position >> 32);
        const std::uint32_t fraction = static_cast<std::uint32_t>(b.position);
        // The frame after the last is the first when looping, silence when not.
        const bool has_next = index + 1 < b.frames || b.looping;
        const std::uint32_t next = index + 1 < b.frames ? index + 1 : 0;
        std::int32_t left = sample_at(b, index, 0);
        std::int32_t right = stereo ? sample_at(b, index, 1) : left;
        if (fraction != 0) {
            const std::int32_t next_left = has_next ? sample_at(b, next, 0) : 0;
            const std::int32_t next_right =
                has_next ? (stereo ? sample_at(b, next, 1) : next_left) : 0;
            left = interpolate(left, next_left, fraction);
            right = interpolate(right, next_right, fraction);
        }
        acc[2 * i] +=
            static_cast<std::int32_t>((static_cast<std::int64_t>(left) * b.gain_left) >> 16);
        acc[2 * i + 1] +=
            static_cast<std::int32_t>((static_cast<std::int64_t>(right) * b.gain_right) >> 16);
        b.position += b.step;
        if (b.position >= end) {
            if (!b.looping) {
                // A one-shot ends at its last frame and rewinds, so the next
                // play starts it from the beginning.
                b.playing = false;
                b.position = 0;
                return;
            }
            // The modulo keeps the fraction, so looping does not drift: with 4 frames, 3.5 plus a
            // step of 1 becomes 0.5. It also handles a step longer than the whole buffer.
            b.position %= end;
        }
    }
}

std::int16_t saturate(std::int32_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
}

}  // namespace

audio_mixer::audio_mixer() : core_(std::make_shared<mixer_core>()) {}

audio_mixer::~audio_mixer() {
    // Buffers that outlive the mixer keep the core and stay usable; they are
    // simply never mixed again.
    const std::lock_guard<std::mutex> hold(core_->mutex);
    // The guard unlocks before core_ is destroyed, so the mutex is still there even when no buffer
    // shares the core.
    core_->detached = true;
    for (buffer_state* b : core_->buffers) {
        b->playing = false;
    }
}

HRESULT audio_mixer::create_buffer(const sound_buffer_desc& desc,
                                   std::unique_ptr<sound_buffer>* out) {
    if (out == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    // Clearing first leaves null on the failures below, and destroys any old buffer before this
    // method takes the mutex.
    out->reset();
    const std::uint32_t flags = desc.flags;
    if ((flags & DSBCAPS_PRIMARYBUFFER) != 0 || desc.bytes < DSBSIZE_MIN ||
        desc.bytes > DSBSIZE_MAX) {
        return DSERR_INVALIDPARAM;
    }
    const std::uint32_t focus = DSBCAPS_STICKYFOCUS | DSBCAPS_GLOBALFOCUS;
    const std::uint32_t location = DSBCAPS_LOCHARDWARE | DSBCAPS_LOCSOFTWARE;
    if ((flags & focus) == focus || (flags & location) == location) {
        return DSERR_INVALIDPARAM;
    }
    if (!valid_format(desc.format)) {
        return DSERR_BADFORMAT;
    }
    if ((flags & DSBCAPS_CTRL3D) != 0 &&
        (desc.format.nChannels != 1 || (flags & DSBCAPS_CTRLPAN) != 0)) {
        return DSERR_INVALIDPARAM;
    }
    try {
        auto state = std::make_unique<buffer_state>();
        state->flags = flags;
        state->format = desc.format;
        state->data.assign(desc.bytes, 0);
        // Rounds down: 10 bytes of 4-byte frames make 2 frames, and the last 2 bytes are not
        // mixed.
        state->frames = desc.bytes / desc.format.nBlockAlign;
        state->frequency = desc.format.nSamplesPerSec;
        state->update_gains();
        state->update_step();
        buffer_state* raw = state.get();
        std::unique_ptr<sound_buffer> buffer(new sound_buffer(core_, std::move(state)));
        // Declared after buffer, so if push_back throws, the mutex is released before the buffer
        // is destroyed and takes itself out of the mixer.
        const std::lock_guard<std::mutex> hold(core_->mutex);
        core_->buffers.push_back(raw);
        *out = std::move(buffer);
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    return DS_OK;
}

void audio_mixer::mix(std::int16_t* out, std::size_t frames) {
    if (out == nullptr || frames == 0) {
        return;
    }
    const std::lock_guard<std::mutex> hold(core_->mutex);
    std::vector<std::int32_t>& acc = core_->scratch;
    // Mix in slices so the accumulators stay small whatever the request.
    constexpr std::size_t slice = 4096;
    if (acc.size() < 2 * slice) {
        acc.resize(2 * slice);
    }
    for (std::size_t done = 0; done < frames;) {
        // A request for 10000 frames runs as 4096, 4096 and 1808.
        const std::size_t n = std::min(slice, frames - done);
        std::fill_n(acc.begin(), 2 * n, 0);
        for (buffer_state* b : core_->buffers) {
            if (b->playing) {
                mix_buffer(*b, acc.data(), n);
            }
        }
        // Clamping waits for the full sum: 30000 + 10000 - 15000 gives 25000, where clamping after
        // each buffer would give 17767.
        for (std::size_t i = 0; i < 2 * n; ++i) {
            out[2 * done + i] = saturate(acc[i]);
        }
        done += n;
    }
}

std::size_t audio_mixer::playing_count() const {
    const std::lock_guard<std::mutex> hold(core_->mutex);
    return static_cast<std::size_t>(
        std::count_if(core_->buffers.begin(), core_->buffers.end(),
                      [](const buffer_state* b) { return b->playing; }));
}

}  // namespace platform
