#pragma once

// The sound mixer: secondary sound buffers with DirectSound's buffer
// semantics, mixed into one 44,100 Hz, 16-bit, stereo stream.
//
// A buffer holds PCM frames (8-bit unsigned or 16-bit signed, mono or
// stereo). Playing buffers are mixed by `audio_mixer::mix`, which a sound
// device's callback calls (platform/audio_output.h), or a test calls to mix a
// known number of frames into memory. Each call of `mix` moves the play
// cursor of every playing buffer by the frames it took, so the cursors,
// loops and one-shot ends follow the frames mixed, never the wall clock.
//
// Buffer settings: attenuation in hundredths of a decibel (-10000 silent,
// 0 full; an amplitude factor of 10^(attenuation / 2000)), pan from -10000
// (right side silent) to 10000 (left side silent), frequency in frames per
// second (the buffer is resampled to the output rate by linear
// interpolation).
//
// Thread safety: every buffer operation and `mix` take the mixer's one lock,
// so buffers may be used from any thread while the device mixes. A buffer
// may outlive its mixer; `play` then fails with DSERR_BUFFERLOST.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win32_types.h"

namespace platform {

namespace audio_detail {
struct mixer_core;
struct buffer_state;
}  // namespace audio_detail

// What a buffer is created with.
struct sound_buffer_desc {
    std::uint32_t flags = 0;  // DSBCAPS_*
    std::uint32_t bytes = 0;  // DSBSIZE_MIN..DSBSIZE_MAX
    PCMWAVEFORMAT format{};
};

// One secondary buffer. Created zero-filled, stopped, with its play cursor
// at 0, attenuation 0, pan 0 and the format's frequency.
class sound_buffer {
public:
    // Stops the buffer and takes it out of its mixer.
    ~sound_buffer();
    sound_buffer(const sound_buffer&) = delete;
    sound_buffer& operator=(const sound_buffer&) = delete;

    std::uint32_t flags() const;  // as created
    std::uint32_t bytes() const;  // as created
    const PCMWAVEFORMAT& format() const;

    // Locks `bytes` bytes from `offset` for writing (or reading). The range
    // wraps at the end of the buffer: *part1 receives the part from `offset`
    // towards the end, *part2 the rest from the start of the buffer (null and
    // 0 when the range does not wrap, or when part2 is null: the lock then
    // stops at the end). DSBLOCK_FROMWRITECURSOR takes the write cursor for
    // `offset`, DSBLOCK_ENTIREBUFFER the whole size for `bytes`.
    // The parts hold the buffer's bytes as they were at the lock; what is
    // written into them reaches the buffer at `unlock`. Several locks may be
    // open at once. DSERR_INVALIDPARAM for a null part1 or bytes1, an offset
    // at or beyond the end, or a size of 0 or above the buffer's.
    HRESULT lock(std::uint32_t offset, std::uint32_t bytes, void** part1, std::uint32_t* bytes1,
                 void** part2, std::uint32_t* bytes2, std::uint32_t lock_flags);
    // Ends a lock: the first `bytes1` bytes of part1 and `bytes2` of part2 are
    // written to the buffer. DSERR_INVALIDPARAM when part1 is not the first
    // part of an open lock or a count exceeds its part; the lock stays open.
    HRESULT unlock(void* part1, std::uint32_t bytes1, void* part2, std::uint32_t bytes2);

    // Starts playing from the play cursor; DSBPLAY_LOOPING plays the buffer
    // round until it is stopped, else it stops at its end and its play
    // cursor goes back to 0. Playing again while playing keeps the cursor
    // and takes the new flags.
    HRESULT play(std::uint32_t play_flags);
    // Stops; the play cursor stays after the last frame mixed.
    HRESULT stop();

    // The play cursor (the byte offset of the next frame to be mixed) and
    // the write cursor (where data may be written without being too late:
    // 10 ms of frames ahead of the play cursor while playing, at the play
    // cursor when stopped). Either pointer may be null.
    HRESULT get_current_position(std::uint32_t* play, std::uint32_t* write) const;
    // Moves the play cursor to `offset` rounded down to a whole frame;
    // DSERR_INVALIDPARAM when it is not inside the buffer.
    HRESULT set_current_position(std::uint32_t offset);
    // DSBSTATUS_PLAYING, with DSBSTATUS_LOOPING when playing looped.
    HRESULT get_status(std::uint32_t* status) const;

    // Each needs its control flag (DSBCAPS_CTRLVOLUME, DSBCAPS_CTRLPAN,
    // DSBCAPS_CTRLFREQUENCY), else DSERR_CONTROLUNAVAIL; values out of range
    // give DSERR_INVALIDPARAM. A frequency of DSBFREQUENCY_ORIGINAL restores
    // the format's.
    HRESULT set_volume(std::int32_t attenuation);
    HRESULT get_volume(std::int32_t* attenuation) const;
    HRESULT set_pan(std::int32_t pan);
    HRESULT get_pan(std::int32_t* pan) const;
    HRESULT set_frequency(std::uint32_t frequency);
    HRESULT get_frequency(std::uint32_t* frequency) const;

private:
    friend class audio_mixer;
    sound_buffer(std::shared_ptr<audio_detail::mixer_core> core,
                 std::unique_ptr<audio_detail::buffer_state> state);

    std::shared_ptr<audio_detail::mixer_core> core_;
    std::unique_ptr<audio_detail::buffer_state> state_;
};

class audio_mixer {
public:
    static constexpr std::uint32_t output_rate = 44100;
    static constexpr std::uint32_t output_channels = 2;

    audio_mixer();
    ~audio_mixer();
    audio_mixer(const audio_mixer&) = delete;
    audio_mixer& operator=(const audio_mixer&) = delete;

    // Creates a buffer in this mixer. DSERR_BADFORMAT for a format that is
    // not PCM with 1 or 2 channels of 8 or 16 bits, a block align of
    // channels x bits / 8 and a rate of DSBFREQUENCY_MIN..DSBFREQUENCY_MAX;
    // DSERR_INVALIDPARAM for a size out of range, null `out`, a primary
    // buffer, both focus flags, both location flags, or 3D control on a
    // stereo buffer or together with pan control; DSERR_OUTOFMEMORY.
    HRESULT create_buffer(const sound_buffer_desc& desc, std::unique_ptr<sound_buffer>* out);

    // Mixes `frames` frames of every playing buffer into `out` (interleaved
    // left, right; 2 x frames samples), summing with 16-bit saturation, and
    // advances their play cursors. Silence when nothing plays.
    void mix(std::int16_t* out, std::size_t frames);

    // Buffers that are playing now.
    std::size_t playing_count() const;

private:
    std::shared_ptr<audio_detail::mixer_core> core_;
};

// The amplitude factor of an attenuation (hundredths of a decibel) in
// 1/65536 units: 65536 at 0 and above, 0 at -10000 and below.
std::int32_t attenuation_to_gain(std::int32_t attenuation);

}  // namespace platform
