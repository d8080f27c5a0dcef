// The operations of one mixer buffer (platform/audio_mixer.h).

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/audio_mixer.h"
#include "platform/audio_mixer_state.h"

namespace platform {

using audio_detail::buffer_state;
using audio_detail::open_lock;

namespace {

// Frames of lead between the play and the write cursor: 10 ms at the
// buffer's frequency, less than the whole buffer.
std::uint32_t write_lead_frames(const buffer_state& b) {
    // A buffer of one frame has no room for a lead, and stopping here keeps frames - 1 below from
    // wrapping when frames is 0.
    if (b.frames <= 1) {
        return 0;
    }
    // At 44100 Hz the lead is 441 frames. Below 100 Hz the division gives 0, which is raised to 1.
    // A buffer of 100 frames at 44100 Hz is held to 99, so the write cursor never comes full
    // circle onto the play cursor.
    return std::min(std::max<std::uint32_t>(b.frequency / 100, 1), b.frames - 1);
}

// The position is fixed point, with whole frames in the high 32 bits and the fraction of a frame
// in the low 32. Frame 5 with 4-byte frames gives byte 20, whatever the fraction.
std::uint32_t play_cursor(const buffer_state& b) {
    return static_cast<std::uint32_t>(b.position >> 32) * b.format.nBlockAlign;
}

}  // namespace

sound_buffer::sound_buffer(std::shared_ptr<audio_detail::mixer_core> core,
                           std::unique_ptr<buffer_state> state)
    : core_(std::move(core)), state_(std::move(state)) {}

// Takes the state off the mixer's list under the mutex. The members are destroyed after this body,
// so the state is freed once the list no longer points to it.
sound_buffer::~sound_buffer() {
    const std::lock_guard<std::mutex> hold(core_->mutex);
    std::erase(core_->buffers, state_.get());
}

std::uint32_t sound_buffer::flags() const {
    return state_->flags;
}
std::uint32_t sound_buffer::bytes() const {
    return static_cast<std::uint32_t>(state_->data.size());
}
const PCMWAVEFORMAT& sound_buffer::format() const {
    return state_->format;
}

// Hands out a private copy of the range instead of the buffer's own memory; what the caller writes
// reaches the buffer in unlock. The mutex is held just for this call, not until unlock, so several
// locks may be open at once.
HRESULT sound_buffer::lock(std::uint32_t offset, std::uint32_t bytes, void** part1,
                           std::uint32_t* bytes1, void** part2, std::uint32_t* bytes2,
                           std::uint32_t lock_flags) {
    // Checked before anything is written. From here on the outputs are cleared first, so a later
    // failure leaves null pointers and zero sizes.
    if (part1 == nullptr || bytes1 == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    *part1 = nullptr;
    *bytes1 = 0;
    if (part2 != nullptr) {
        *part2 = nullptr;
    }
    if (bytes2 != nullptr) {
        *bytes2 = 0;
    }
    const std::lock_guard<std::mutex> hold(core_->mutex);
    buffer_state& b = *state_;
    const std::uint32_t size = static_cast<std::uint32_t>(b.data.size());
    if ((lock_flags & DSBLOCK_FROMWRITECURSOR) != 0) {
        std::uint32_t write = 0;
        const std::uint32_t play = play_cursor(b);
        // The same rule as in get_current_position: a stopped buffer has no lead. The caller's
        // offset is ignored in this mode.
        write = b.playing ? (play + write_lead_frames(b) * b.format.nBlockAlign) % size : play;
        offset = write;
    }
    if ((lock_flags & DSBLOCK_ENTIREBUFFER) != 0) {
        bytes = size;
    }
    // Capping bytes at the buffer's size means the wrapped part can end at offset but never run
    // past it.
    if (offset >= size || bytes == 0 || bytes > size) {
        return DSERR_INVALIDPARAM;
    }
    open_lock l;
    l.offset = offset;
    // With a size of 1000, an offset of 900 and 300 bytes, the first part is 100 bytes and the
    // second is 200 bytes from the start of the buffer.
    l.bytes1 = std::min(bytes, size - offset);
    // Without a second part the lock ends at the end of the buffer.
    l.bytes2 = (part2 != nullptr && bytes2 != nullptr) ? bytes - l.bytes1 : 0;
    // Both allocations come before the outputs are set and the lock is recorded, so running out of
    // memory leaves no half-open lock, and the push_back below has its room reserved.
    try {
        l.copy.resize(static_cast<std::size_t>(l.bytes1) + l.bytes2);
        b.locks.reserve(b.locks.size() + 1);
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    // The copy starts with the current contents, so bytes the caller leaves alone are written back
    // with the values they had at lock time.
    std::memcpy(l.copy.data(), b.data.data() + offset, l.bytes1);
    std::memcpy(l.copy.data() + l.bytes1, b.data.data(), l.bytes2);
    *part1 = l.copy.data();
    *bytes1 = l.bytes1;
    if (l.bytes2 != 0) {
        *part2 = l.copy.data() + l.bytes1;
        *bytes2 = l.bytes2;
    }
    // Relies on the move handing over the copy's storage: the pointers just given out must stay
    // good, and unlock finds the lock by comparing them.
    b.locks.push_back(std::move(l));
    return DS_OK;
}

// Writes back the first bytes1 and bytes2 bytes of the two parts, which may be fewer than were
// locked; the rest of the range keeps its contents. On failure the lock stays open and can be
// unlocked again.
HRESULT sound_buffer::unlock(void* part1, std::uint32_t bytes1, void* part2, std::uint32_t bytes2) {
    const std::lock_guard<std::mutex> hold(core_->mutex);
    buffer_state& b = *state_;
    const auto it = std::find_if(b.locks.begin(), b.locks.end(), [&](const open_lock& l) {
        return part1 != nullptr && l.copy.data() == part1;
    });
    // part2 is compared only when bytes2 is not 0, so a caller whose lock did not wrap may pass
    // anything there.
    if (it == b.locks.end() || bytes1 > it->bytes1 || bytes2 > it->bytes2 ||
        (bytes2 != 0 && part2 != it->copy.data() + it->bytes1)) {
        return DSERR_INVALIDPARAM;
    }
    std::memcpy(b.data.data() + it->offset, it->copy.data(), bytes1);
    // The second part belongs at the start of the buffer, since it exists only when the range
    // wrapped.
    std::memcpy(b.data.data(), it->copy.data() + it->bytes1, bytes2);
    // Frees the copy, so both pointers are dead after a successful unlock.
    b.locks.erase(it);
    return DS_OK;
}

// Leaves the position alone, so playback goes on from where it was stopped or set. On a buffer
// already playing, this just changes the looping choice.
HRESULT sound_buffer::play(std::uint32_t play_flags) {
    const std::lock_guard<std::mutex> hold(core_->mutex);
    if (core_->detached) {
        return DSERR_BUFFERLOST;
    }
    state_->playing = true;
    state_->looping = (play_flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

HRESULT sound_buffer::stop() {
    const std::lock_guard<std::mutex> hold(core_->mutex);
    state_->playing = false;
    return DS_OK;
}

// Either pointer may be null. Both cursors come from one reading of the position under the mutex,
// so they match each other.
HRESULT sound_buffer::get_current_position(std::uint32_t* play, std::uint32_t* write) const {
    const std::lock_guard<std::mutex> hold(core_->mutex);
    const buffer_state& b = *state_;
    const std::uint32_t p = play_cursor(b);
    if (play != nullptr) {
        *play = p;
    }
    if (write != nullptr) {
        const std::uint32_t size = static_cast<std::uint32_t>(b.data.size());
        *write = b.playing ? (p + write_lead_frames(b) * b.format.nBlockAlign) % size : p;
    }
    return DS_OK;
}

HRESULT sound_buffer::set_current_position(std::uint32_t offset) {
    const std::lock_guard<std::mutex> hold(core_->mutex);
    buffer_state& b = *state_;
    if (offset >= b.data.size()) {
        return DSERR_INVALIDPARAM;
    }
    // Rounds down to a whole frame: with 4-byte frames, offset 10 becomes frame 2 and reads back
    // as 8. Any fraction in the old position is dropped.
    const std::uint32_t frame = offset / b.format.nBlockAlign;
    // A partial frame at the end is never played: the cursor stays inside
    // the whole frames.
    b.position = frame < b.frames ? static_cast<std::uint64_t>(frame) << 32 : 0;
    return DS_OK;
}

HRESULT sound_buffer::get_status(std::uint32_t* status) const {
    if (status == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    const std::lock_guard<std::mutex> hold(core_->mutex);
    *status = 0;
    // A stopped buffer reports 0 even if its looping flag is still set from the last play.
    if (state_->playing) {
        *status = DSBSTATUS_PLAYING | (state_->looping ? DSBSTATUS_LOOPING : 0);
    }
    return DS_OK;
}

HRESULT sound_buffer::set_volume(std::int32_t attenuation) {
    if ((state_->flags & DSBCAPS_CTRLVOLUME) == 0) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (attenuation < DSBVOLUME_MIN || attenuation > DSBVOLUME_MAX) {
        return DSERR_INVALIDPARAM;
    }
    // The value and the gains change under one hold of the mutex, so no other holder sees a new
    // volume with old gains. set_pan does the same.
    const std::lock_guard<std::mutex> hold(core_->mutex);
    state_->volume = attenuation;
    state_->update_gains();
    return DS_OK;
}

HRESULT sound_buffer::get_volume(std::int32_t* attenuation) const {
    // The capability is tested before the pointer, so a null pointer on a buffer without this
    // control gives DSERR_CONTROLUNAVAIL. The pan and frequency getters keep this order.
    if ((state_->flags & DSBCAPS_CTRLVOLUME) == 0) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (attenuation == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    const std::lock_guard<std::mutex> hold(core_->mutex);
    *attenuation = state_->volume;
    return DS_OK;
}

HRESULT sound_buffer::set_pan(std::int32_t pan) {
    if ((state_->flags & DSBCAPS_CTRLPAN) == 0) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) {
        return DSERR_INVALIDPARAM;
    }
    const std::lock_guard<std::mutex> hold(core_->mutex);
    state_->pan = pan;
    state_->update_gains();
    return DS_OK;
}

HRESULT sound_buffer::get_pan(std::int32_t* pan) const {
    if ((state_->flags & DSBCAPS_CTRLPAN) == 0) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (pan == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    const std::lock_guard<std::mutex> hold(core_->mutex);
    *pan = state_->pan;
    return DS_OK;
}

HRESULT sound_buffer::set_frequency(std::uint32_t frequency) {
    if ((state_->flags & DSBCAPS_CTRLFREQUENCY) == 0) {
        return DSERR_CONTROLUNAVAIL;
    }
    // Replaced before the range check, which therefore applies to the format's own rate as well.
    if (frequency == DSBFREQUENCY_ORIGINAL) {
        frequency = state_->format.nSamplesPerSec;
    }
    if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) {
        return DSERR_INVALIDPARAM;
    }
    const std::lock_guard<std::mutex> hold(core_->mutex);
    // The write cursor's lead follows this value too, as write_lead_frames takes a hundredth of
    // it.
    state_->frequency = frequency;
    state_->update_step();
    return DS_OK;
}

HRESULT sound_buffer::get_frequency(std::uint32_t* frequency) const {
    if ((state_->flags & DSBCAPS_CTRLFREQUENCY) == 0) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (frequency == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    const std::lock_guard<std::mutex> hold(core_->mutex);
    *frequency = state_->frequency;
    return DS_OK;
}

}  // namespace platform
