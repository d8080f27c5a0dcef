#pragma once

// Inside the music player (device/music_player.h): the state the window and
// its threads share, and the thread's entry point.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "device/sound/music_player.h"
#include "platform/event.h"

// Shared by the window and every thread it started; a thread that outlives
// its window keeps it alive.
struct MusicWindow::shared_t {
    std::atomic<std::int32_t> running{0};  // set by the thread once it plays
    std::atomic<std::int32_t> paused{0};   // the last pause request
    std::atomic<std::int32_t> mode{1};     // of the last start request
    std::atomic<std::int32_t> current_level{10000};
    std::atomic<std::uint32_t> start_time{0};  // 0 when not known
    std::atomic<bool> looping{false};          // how the buffer plays
    // The thread started last; an older thread leaves the shared state alone.
    std::atomic<std::uint64_t> generation{0};
    std::function<std::uint32_t()> now_ms;
    std::shared_ptr<music_pace> pace;

    mutable std::mutex name_mutex;
    std::u16string current_name;  // under name_mutex

    // The buffer that plays; read and written under DSSoundLock only.
    DSSound* music_buffer = nullptr;
};

// One music thread and what its window uses to end it.
struct MusicWindow::thread_t {
    std::atomic<bool> stop{false};
    platform::event finished{platform::event::mode::manual_reset};
    std::uint64_t generation = 0;
    std::thread thread;
};

// The body of a music thread: plays `path` in `mode` until `self.stop` is
// set, then sets `self.finished`.
void MusicThread(std::shared_ptr<MusicWindow::shared_t> shared,
                 std::shared_ptr<MusicWindow::thread_t> self, std::u16string path,
                 std::int32_t mode);
