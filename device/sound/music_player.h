#pragma once

// The music player: background music on a thread of its own, controlled
// only through the messages of the hidden "MUSIC" window.
//
// The thread plays a PCM WAV file through one device buffer
// (device/ds_sound.h): a file shorter than the ring of 262,144 bytes is held
// whole; a longer one (and every introduction-then-loop pair) streams
// through the ring, which the thread refills from the file every 100 ms
// (device/music_stream.h). Modes: 0 plays once, 1 loops, 2 plays an
// introduction file and then loops its second file, named by the character
// before the extension incremented ("bgm01a.wav" then "bgm01b.wav").
//
// Messages (MusicWindow::Send, answered on the sender's thread):
//   MUSIC_START       wParam mode, lParam path (const char16_t*); the path
//                     is copied before Send returns
//   MUSIC_STOP        ends the thread (waiting up to 4 s)
//   MUSIC_PAUSE       wParam non-zero pauses, 0 resumes
//   MUSIC_SET_VOLUME  wParam level 0..10000 (capped by the level cap)
//   MUSIC_ELAPSED     result: milliseconds since playing started, 0 while
//                     paused or stopped
//   WM_TIMER          one step of a fade (StartMusicFade)
// Levels are linear 0..10000; the buffer's attenuation is
// LinearToDSVolume(level / 10000).
//
// Threads: the window runs on the user-interface thread (fade timers on the
// timer queue that thread pumps); the music thread shares only atomic flags,
// the current name (under a lock) and the buffer, which both sides use only
// under the device's sound lock after checking that it is still alive.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win32_types.h"

namespace platform {
class event;
class timer_queue;
}  // namespace platform
class DSSound;
class music_pace;

inline constexpr std::uint32_t MUSIC_START = WM_USER;
inline constexpr std::uint32_t MUSIC_STOP = WM_USER + 1;
inline constexpr std::uint32_t MUSIC_PAUSE = WM_USER + 2;
inline constexpr std::uint32_t MUSIC_SET_VOLUME = WM_USER + 3;
inline constexpr std::uint32_t MUSIC_ELAPSED = WM_USER + 4;

// The id of the fade timer.
inline constexpr std::uint32_t kMusicFadeTimer = 2;
// The ring of a streamed file, and the smallest refill.
inline constexpr std::uint32_t kMusicRingBytes = 262144;
inline constexpr std::uint32_t kMusicRefillBytes = 32768;

// How a music window runs.
struct MusicWindowOptions {
    // Where the fade timer runs; null: the main thread's queue.
    platform::timer_queue* timers = nullptr;
    // Milliseconds of the system clock (wrapping at 2^32); null: the
    // steady clock.
    std::function<std::uint32_t()> now_ms;
    // The music thread's pace; null: real time.
    std::shared_ptr<music_pace> pace;
    // Each wait for an ending thread, in milliseconds.
    std::uint32_t wait_ms = 100;
};

class MusicWindow {
public:
    using options_t = MusicWindowOptions;

    // Creates the window; null when there is no sound device.
    static std::unique_ptr<MusicWindow> Create(options_t options = {});
    // Ends the thread (waiting up to 1 s) and the fade timer.
    ~MusicWindow();
    MusicWindow(const MusicWindow&) = delete;
    MusicWindow& operator=(const MusicWindow&) = delete;

    // The window procedure; 0 for messages it does not know.
    LRESULT Send(std::uint32_t message, WPARAM wparam, LPARAM lparam);

    // The fade of StartMusicFade: the target level, the step per 50 ms tick
    // ((target - current) / max(1, milliseconds / 50)) and the timer.
    void StartFade(std::uint32_t milliseconds, std::int32_t target);
    // StopMusic: no fade, stop, then the target level as the volume.
    void Stop();
    // Ends a running fade (the fade timer) where it stands.
    void CancelFade() { KillFadeTimer(); }

    // The highest level applied to the buffer (0..10000); the shell sets 0
    // while a modal dialog is up and restores it afterwards.
    void SetLevelCap(std::int32_t cap) { level_cap_ = cap; }
    std::int32_t LevelCap() const { return level_cap_; }

    std::int32_t CurrentLevel() const;
    std::int32_t TargetLevel() const { return target_level_; }
    float FadeStep() const { return fade_step_; }
    std::int32_t Mode() const;
    bool Running() const;
    bool Paused() const;
    std::u16string CurrentName() const;
    // The buffer that plays (null when none); only for looking at it under
    // the sound lock.
    DSSound* MusicBuffer() const;
    // Whether a thread is attached; waits up to `timeout_ms` for it to end
    // (leaving it attached).
    bool ThreadActive() const;
    bool WaitForThreadEnd(std::uint32_t timeout_ms);

    struct shared_t;
    struct thread_t;

private:
    explicit MusicWindow(options_t options);

    void OnStart(std::int32_t mode, const char16_t* path);
    void OnStop();
    void OnPause(std::int32_t flag);
    void OnSetVolume(std::int32_t level);
    LRESULT OnElapsed() const;
    void OnTimer(std::uint32_t id);
    // Asks the thread to end and waits `waits` times; true when it ended and
    // was joined.
    bool EndThread(int waits);
    void SetFadeTimer();
    void KillFadeTimer();
    std::uint32_t Now() const;

    options_t options_;
    std::shared_ptr<shared_t> shared_;
    std::shared_ptr<thread_t> thread_;
    std::int32_t target_level_ = 10000;
    std::atomic<std::int32_t> level_cap_{10000};
    float fade_step_ = 0.0f;
    float fade_level_ = 0.0f;
    std::uint32_t fade_timer_ = 0;  // the queue's id; 0 when none
    std::shared_ptr<int> alive_;    // expires with the window, for queued ticks
    std::recursive_mutex send_mutex_;
};

// Whether `buffer` is still one of the device's sounds (with its device
// buffer); when it is, it moves to the front of the device's list. False
// without a device. Takes the sound lock.
bool IsMusicBufferAlive(DSSound* buffer);

// The process-wide "MUSIC" window of the application shell, null when none.
MusicWindow* GetMusicWindow();
// Stops the music of an existing window and destroys it, then creates a new
// one; false (no window) without a sound device.
bool CreateMusicWindow(MusicWindow::options_t options = {});
void DestroyMusicWindow();

// The senders' operations; each does nothing without the window.
void StopMusic();
void PauseMusic(std::int32_t flag);
void StartMusicFade(std::uint32_t milliseconds, std::int32_t target);
