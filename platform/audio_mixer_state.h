#pragma once

// Inside the mixer (platform/audio_mixer.h): the state of a buffer and of the
// mixer that owns the lock over all of them. Only audio_mixer.cpp and
// sound_buffer.cpp include this.

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/win32_types.h"

namespace platform::audio_detail {

// An open lock: a copy of the locked bytes that goes back at unlock.
struct open_lock {
    std::uint32_t offset = 0;        // where part 1 starts
    std::uint32_t bytes1 = 0;        // part 1: offset .. offset + bytes1
    std::uint32_t bytes2 = 0;        // part 2: 0 .. bytes2
    std::vector<std::uint8_t> copy;  // bytes1 + bytes2 bytes
};

struct buffer_state {
    std::uint32_t flags = 0;
    PCMWAVEFORMAT format{};
    std::vector<std::uint8_t> data;
    std::uint32_t frames = 0;  // whole frames in data

    // Position in frames, 32.32 fixed point; always below frames << 32 while
    // frames > 0.
    std::uint64_t position = 0;
    bool playing = false;
    bool looping = false;

    std::int32_t volume = 0;
    std::int32_t pan = 0;
    std::uint32_t frequency = 0;
    // Derived: per-channel gains in 1/65536 and the step in frames per
    // output frame (32.32).
    std::int32_t gain_left = 65536;
    std::int32_t gain_right = 65536;
    std::uint64_t step = 0;

    std::vector<open_lock> locks;

    void update_gains();
    void update_step();
};

struct mixer_core {
    std::mutex mutex;
    // Set when the mixer is gone: its buffers can no longer be played.
    bool detached = false;
    // Live buffers in creation order; guarded by mutex.
    std::vector<buffer_state*> buffers;
    // Mixing accumulators, kept to avoid an allocation per mix.
    std::vector<std::int32_t> scratch;
};

}  // namespace platform::audio_detail
