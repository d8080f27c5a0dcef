// The music thread: makes the music buffer, starts it and keeps the ring of
// a streamed file filled until it is asked to end.

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "base/files/file_access.h"
#include "base/lock.h"
#include "device/sound/direct_sound.h"
#include "device/sound/ds_sound.h"
#include "device/sound/music_local.h"
#include "device/sound/music_pace.h"
#include "device/sound/music_stream.h"
#include "device/sound/sound_by_name.h"
#include "device/sound/sound_volume.h"
#include "platform/audio_mixer.h"

namespace {

// Brackets a thread's life for its pace and its window: the window learns
// of the end only once the thread has left everything it shares.
class thread_scope {
public:
    thread_scope(music_pace& pace, MusicWindow::thread_t& self) : pace_(pace), self_(self) {
        pace_.enter();
    }
    ~thread_scope() {
        pace_.leave();
        self_.finished.set();
    }
    thread_scope(const thread_scope&) = delete;
    thread_scope& operator=(const thread_scope&) = delete;

private:
    music_pace& pace_;
    MusicWindow::thread_t& self_;
};

// The loop file of an introduction: the character before the last '.'
// incremented ("bgm01a.wav" names "bgm01b.wav"). A path without such a
// character stays as it is.
std::u16string LoopFileName(std::u16string path) {
    const std::size_t dot = path.find_last_of(u'.');
    if (dot != std::u16string::npos && dot > 0) {
        ++path[dot - 1];
    }
    return path;
}

// Under DSSoundLock: the thread's buffer stopped and its reference given
// back. The reference keeps the object valid even after a device shutdown
// (which leaves it a shell without a mixer buffer).
void ReleaseBuffer(DSSound* buffer) {
    if (buffer != nullptr) {
        buffer->Stop();
        buffer->Release();
    }
}

// Writes `data` into the ring at `offset`; false when the ring cannot be
// locked.
bool WriteRing(DSSound& buffer, std::uint32_t offset, const std::vector<std::uint8_t>& data) {
    void* part1 = nullptr;
    void* part2 = nullptr;
    std::uint32_t bytes1 = 0;
    std::uint32_t bytes2 = 0;
    if (!buffer.buffer ||
        FAILED(buffer.buffer->lock(offset, static_cast<std::uint32_t>(data.size()), &part1, &bytes1,
                                   &part2, &bytes2, 0))) {
        return false;
    }
    std::memcpy(part1, data.data(), bytes1);
    if (part2 != nullptr) {
        std::memcpy(part2, data.data() + bytes1, bytes2);
    }
    buffer.buffer->unlock(part1, bytes1, part2, bytes2);
    return true;
}

}  // namespace

bool IsMusicBufferAlive(DSSound* buffer) {
    CCriticalSectionScope scope(DSSoundLock);
    DirectSound* ds = g_DirectSound;
    if (ds == nullptr || buffer == nullptr) {
        return false;
    }
    const auto it = std::find(ds->sounds.begin(), ds->sounds.end(), buffer);
    // A sound whose device buffer is gone (the device shut down) counts as
    // gone too.
    if (it == ds->sounds.end() || !buffer->buffer) {
        return false;
    }
    std::rotate(ds->sounds.begin(), it, it + 1);
    return true;
}

void MusicThread(std::shared_ptr<MusicWindow::shared_t> shared,
                 std::shared_ptr<MusicWindow::thread_t> self, std::u16string path,
                 std::int32_t mode) {
    MusicWindow::shared_t& state = *shared;
    thread_scope scope(*state.pace, *self);
    const auto is_current = [&] { return state.generation == self->generation; };

    if (g_DirectSound == nullptr) {
        return;
    }
    const std::uint32_t total = DirectSound::DecodeFile(path.c_str(), nullptr, nullptr, 0, 1.0f);
    if (total == 0) {
        return;
    }
    const std::uint32_t size = mode == 2 ? kMusicRingBytes : std::min(total, kMusicRingBytes);
    DSSound* buffer = nullptr;
    if (FAILED(DirectSound::CreateWaveBuffer(
            path.c_str(), &buffer, static_cast<std::int32_t>(DSBCAPS_CTRLVOLUME), size, 1.0f))) {
        return;
    }
    DSSound* const made = buffer;
    const bool looping = mode != 0 || total != size;
    const std::uint32_t consumed = std::min(total, size);
    std::uint32_t write = consumed < kMusicRingBytes ? consumed : 0;
    {
        CCriticalSectionScope lock(DSSoundLock);
        // The level cap is not applied here: the next volume message applies
        // it.
        buffer->SetVolume(LinearToDSVolume(state.current_level / 10000.0));
        if (is_current()) {
            state.music_buffer = buffer;
            state.looping = looping;
        }
    }

    std::unique_ptr<music_source> first = music_source::open(path);
    if (first) {
        first->seek(consumed);
    }
    std::uint32_t second_total = 0;
    std::unique_ptr<music_source> second;
    std::u16string name = path;
    if (mode == 2) {
        name = LoopFileName(path);
        if (FileExists(name.c_str(), nullptr, nullptr)) {
            second_total = tavrin::sound::decode(name.c_str(), nullptr, nullptr, 1.0f);
            second = music_source::open(name);
        }
    }
    music_stream stream(mode, total, std::move(first), consumed, second_total, std::move(second));

    if (state.paused == 0) {
        CCriticalSectionScope lock(DSSoundLock);
        if (IsMusicBufferAlive(buffer)) {
            buffer->Play(looping);
        }
        if (is_current()) {
            state.start_time = state.now_ms();
        }
    }
    if (is_current()) {
        state.running = 1;
        std::lock_guard name_lock(state.name_mutex);
        state.current_name = name;
    }

    const bool streams = total >= kMusicRingBytes || mode == 2;
    std::vector<std::uint8_t> refill;
    while (!self->stop) {
        std::uint32_t cursor = 0;
        bool playing = false;
        {
            CCriticalSectionScope lock(DSSoundLock);
            if (!IsMusicBufferAlive(buffer)) {
                break;
            }
            playing = (buffer->GetStatus() & DSBSTATUS_PLAYING) != 0;
            if (playing) {
                buffer->GetCurrentPosition(&cursor);
            }
        }
        if (streams && playing) {
            const std::uint32_t free = (cursor - write) & (kMusicRingBytes - 1);
            if (free >= kMusicRefillBytes) {
                refill.resize(free);
                stream.fill(refill.data(), free);
                CCriticalSectionScope lock(DSSoundLock);
                if (!IsMusicBufferAlive(buffer)) {
                    break;
                }
                if (!WriteRing(*buffer, write, refill)) {
                    break;
                }
                write = cursor;
            }
        }
        state.pace->wait_turn(self->stop);
    }

    CCriticalSectionScope lock(DSSoundLock);
    ReleaseBuffer(buffer);
    if (state.music_buffer == made) {
        state.music_buffer = nullptr;
    }
    if (is_current()) {
        state.running = 0;
    }
}
