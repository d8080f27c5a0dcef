// The "MUSIC" window: its procedure, the fade timer and the senders'
// operations.

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

#include "base/lock.h"
#include "base/string.h"
#include "device/sound/direct_sound.h"
#include "device/sound/ds_sound.h"
#include "device/sound/music_local.h"
#include "device/sound/music_pace.h"
#include "device/sound/sound_volume.h"
#include "platform/timer_queue.h"

namespace {

// Runs one piece of background music at a time by turning messages into operations on a music
// thread. Send takes send_mutex_ and calls the handler on the sender's own thread; the handlers
// and MusicThread then meet in shared_, with DSSoundLock guarding the buffer. A start ends the old
// thread before launching a new one under a higher generation, and a stop detaches a thread that
// won't end in time. Fades run on a repeating timer that sends WM_TIMER back into the window, so
// levels take the same path as any other message.
bool SameNameIgnoringCase(const std::u16string& a, const std::u16string& b) {
    tavrin::basic_string_t<char16_t> upper_a(a);
    tavrin::basic_string_t<char16_t> upper_b(b);
    upper_a.make_upper();
    upper_b.make_upper();
    return upper_a == upper_b;
}

// The buffer of the window's music when it still lives; call under
// DSSoundLock.
DSSound* LiveBuffer(MusicWindow::shared_t& shared) {
    // IsMusicBufferAlive looks the pointer up in the device's list before it reads through it, so
    // a stale pointer can be tested here. Clearing it spares later calls the search.
    if (shared.music_buffer != nullptr && !IsMusicBufferAlive(shared.music_buffer)) {
        shared.music_buffer = nullptr;
    }
    return shared.music_buffer;
}

// A fade level truncated toward zero, within the range of a level message.
std::int32_t TruncateLevel(float level) {
    if (std::isnan(level)) {
        return 0;
    }
    // 2147483520 is the largest float below 2^31; clamping to 2147483647 would round up to 2^31
    // and overflow the cast.
    return static_cast<std::int32_t>(std::clamp(level, -2147483648.0f, 2147483520.0f));
}

std::unique_ptr<MusicWindow>& Window() {
    static std::unique_ptr<MusicWindow> window;
    return window;
}

}  // namespace

MusicWindow::MusicWindow(options_t options)
    : options_(std::move(options)),
      shared_(std::make_shared<shared_t>()),
      alive_(std::make_shared<int>(0)) {
    // The window and its thread must read the same clock: the thread sets start_time from
    // shared_->now_ms and OnElapsed subtracts it from Now().
    if (!options_.now_ms) {
        options_.now_ms = [] {
            return static_cast<std::uint32_t>(platform::timer_queue::steady_now_ms());
        };
    }
    if (!options_.pace) {
        options_.pace = std::make_shared<music_pace>();
    }
    if (options_.timers == nullptr) {
        options_.timers = &platform::main_timer_queue();
    }
    shared_->now_ms = options_.now_ms;
    shared_->pace = options_.pace;
}

std::unique_ptr<MusicWindow> MusicWindow::Create(options_t options) {
    if (g_DirectSound == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<MusicWindow>(new MusicWindow(std::move(options)));
}

// The timer goes first so that no further fade step is scheduled, and resetting alive_ turns a
// callback that still arrives into a no-op. A thread that outlasts the ten waits is detached; it
// holds its own references to the shared state, which therefore outlives the window.
MusicWindow::~MusicWindow() {
    std::lock_guard guard(send_mutex_);
    KillFadeTimer();
    alive_.reset();
    if (thread_ && !EndThread(10)) {
        // It ends at its next turn and releases its own buffer.
        thread_->thread.detach();
        thread_.reset();
    }
    shared_->running = 0;
}

// OnTimer and Stop call this while already holding send_mutex_, so the mutex has to be recursive.
LRESULT MusicWindow::Send(std::uint32_t message, WPARAM wparam, LPARAM lparam) {
    std::lock_guard guard(send_mutex_);
    switch (message) {
        case WM_TIMER:
            OnTimer(static_cast<std::uint32_t>(wparam));
            return 0;
        case MUSIC_START:
            OnStart(static_cast<std::int32_t>(wparam), reinterpret_cast<const char16_t*>(lparam));
            return 0;
        case MUSIC_STOP:
            OnStop();
            return 0;
        case MUSIC_PAUSE:
            OnPause(static_cast<std::int32_t>(wparam));
            return 0;
        case MUSIC_SET_VOLUME:
            OnSetVolume(static_cast<std::int32_t>(wparam));
            return 0;
        case MUSIC_ELAPSED:
            return OnElapsed();
        default:
            return 0;
    }
}

std::uint32_t MusicWindow::Now() const {
    return options_.now_ms();
}

// Needs a non-null thread_. Waits up to `waits` times wait_ms; on false the thread stays in
// thread_ with its stop flag set, so the caller may try again or detach it.
bool MusicWindow::EndThread(int waits) {
    thread_->stop = true;
    for (int i = 0; i < waits; ++i) {
        // Cleared in each round because a thread that is still starting can set it back to 1.
        shared_->running = 0;
        options_.pace->wake();
        if (thread_->finished.wait(options_.wait_ms)) {
            thread_->thread.join();
            thread_.reset();
            return true;
        }
    }
    return false;
}

void MusicWindow::OnStart(std::int32_t mode, const char16_t* path) {
    // The sender's text may not outlive this call.
    std::u16string copy = path != nullptr ? path : u"";
    // For mode 2 the thread stores the loop file's name: after a start with "bgm01a.wav" it is
    // "bgm01b.wav" that counts as already playing. A matching request is dropped even when its
    // mode differs.
    if (shared_->running != 0 && SameNameIgnoringCase(copy, CurrentName())) {
        return;
    }
    // Two threads must not share the window, so the request is dropped when the old one does not
    // end in time.
    if (thread_ && !EndThread(10)) {
        return;
    }
    shared_->mode = mode;
    auto self = std::make_shared<thread_t>();
    // Set before the launch, since the thread compares it with the shared generation. A detached
    // older thread no longer matches and leaves the shared state of the new music alone.
    self->generation = ++shared_->generation;
    try {
        self->thread = std::thread(MusicThread, shared_, self, std::move(copy), mode);
    } catch (const std::system_error&) {
        return;
    }
    thread_ = std::move(self);
}

void MusicWindow::OnStop() {
    if (thread_ && !EndThread(40)) {
        {
            CCriticalSectionScope lock(DSSoundLock);
            if (DSSound* buffer = LiveBuffer(*shared_)) {
                // Silenced now; its thread releases it when it ends.
                buffer->Stop();
            }
            // The detached thread still holds its own pointer and reference, so forgetting the
            // buffer here does not keep it from being released.
            shared_->music_buffer = nullptr;
        }
        thread_->thread.detach();
        thread_.reset();
    }
    shared_->running = 0;
    // A flag left set would keep the next music silent, because MusicThread plays its buffer only
    // when this is 0.
    shared_->paused = 0;
    shared_->start_time = 0;
}

// The flag is recorded even when nothing runs; a thread started later then prepares its buffer
// without playing it, and the change back to 0 plays it.
void MusicWindow::OnPause(std::int32_t flag) {
    if (shared_->running != 0 && flag != shared_->paused) {
        CCriticalSectionScope lock(DSSoundLock);
        if (DSSound* buffer = LiveBuffer(*shared_)) {
            if (flag != 0) {
                buffer->Stop();
            } else {
                buffer->Play(shared_->looping);
            }
        }
    }
    shared_->paused = flag;
    // Zero means not yet set, as after a start while paused, where the thread skips setting it.
    if (shared_->start_time == 0) {
        shared_->start_time = Now();
    }
}

// current_level keeps the uncapped value and only the device gets the capped one: level 8000 under
// a cap of 5000 plays at 0.5 while fades still start from 8000. Without a live buffer the level
// waits for the next thread.
void MusicWindow::OnSetVolume(std::int32_t level) {
    shared_->current_level = level;
    CCriticalSectionScope lock(DSSoundLock);
    if (DSSound* buffer = LiveBuffer(*shared_)) {
        buffer->SetVolume(LinearToDSVolume(std::min<std::int32_t>(level, level_cap_) / 10000.0));
    }
}

LRESULT MusicWindow::OnElapsed() const {
    if (shared_->running == 0 || shared_->paused != 0) {
        return 0;
    }
    // A pause does not move start_time: started at 1000 and paused from 2000 to 5000, the music
    // reports 5000 at time 6000.
    return static_cast<LRESULT>(Now() - shared_->start_time);
}

void MusicWindow::OnTimer(std::uint32_t id) {
    // The level is summed as a float so that fractions are not lost: 0 to 100 in 8 steps of 12.5
    // gives 12, 25, 37 and so on up to 100. The clamp below keeps rounding from overshooting the
    // target.
    fade_level_ += fade_step_;
    const std::int32_t reached = TruncateLevel(fade_level_);
    std::int32_t level = reached;
    if (fade_step_ >= 0.0f) {
        level = reached > target_level_ ? target_level_ : reached;
    } else {
        level = reached < target_level_ ? target_level_ : reached;
    }
    shared_->current_level = level;
    Send(MUSIC_SET_VOLUME, static_cast<WPARAM>(level), 0);
    if (level == target_level_) {
        fade_step_ = 0.0f;
        if (id == kMusicFadeTimer) {
            KillFadeTimer();
        }
    }
}

void MusicWindow::StartFade(std::uint32_t milliseconds, std::int32_t target) {
    std::lock_guard guard(send_mutex_);
    target_level_ = target;
    // One step per 50 ms tick, the interval in SetFadeTimer, so the two must change together. 120
    // ms gives 2 steps; anything below 50 ms gives 1, which reaches the target at the first tick.
    const std::uint32_t steps = std::max<std::uint32_t>(1, milliseconds / 50);
    const std::int32_t current = shared_->current_level;
    fade_step_ = static_cast<float>(target - current) / static_cast<float>(steps);
    fade_level_ = static_cast<float>(current);
    SetFadeTimer();
}

void MusicWindow::Stop() {
    std::lock_guard guard(send_mutex_);
    fade_step_ = 0.0f;
    KillFadeTimer();
    Send(MUSIC_STOP, 0, 0);
    // A fade cut short still ends at its target level, which the next music thread takes as its
    // first volume.
    Send(MUSIC_SET_VOLUME, static_cast<WPARAM>(target_level_), 0);
}

void MusicWindow::SetFadeTimer() {
    KillFadeTimer();
    const std::weak_ptr<int> alive = alive_;
    fade_timer_ = options_.timers->add(50, [this, alive](platform::timer_queue::timer_id) {
        // The token is tested before `this` is used, as the window may be gone by then.
        if (!alive.expired()) {
            Send(WM_TIMER, kMusicFadeTimer, 0);
        }
    });
}

// OnTimer reaches this from inside the timer's own callback. An id of 0 means no timer, which
// makes repeated calls harmless.
void MusicWindow::KillFadeTimer() {
    if (fade_timer_ != 0) {
        options_.timers->remove(fade_timer_);
        fade_timer_ = 0;
    }
}

std::int32_t MusicWindow::CurrentLevel() const {
    return shared_->current_level;
}
std::int32_t MusicWindow::Mode() const {
    return shared_->mode;
}
bool MusicWindow::Running() const {
    return shared_->running != 0;
}
bool MusicWindow::Paused() const {
    return shared_->paused != 0;
}

std::u16string MusicWindow::CurrentName() const {
    std::lock_guard lock(shared_->name_mutex);
    return shared_->current_name;
}

// The lock ends with this call, so a caller that uses the pointer must hold DSSoundLock around
// both.
DSSound* MusicWindow::MusicBuffer() const {
    CCriticalSectionScope lock(DSSoundLock);
    return LiveBuffer(*shared_);
}

bool MusicWindow::ThreadActive() const {
    return thread_ != nullptr;
}

// Does not ask the thread to stop; true at once when there is none.
bool MusicWindow::WaitForThreadEnd(std::uint32_t timeout_ms) {
    return thread_ == nullptr || thread_->finished.wait(timeout_ms);
}

MusicWindow* GetMusicWindow() {
    return Window().get();
}

bool CreateMusicWindow(MusicWindow::options_t options) {
    if (Window()) {
        // Stopping first gives the old thread the forty waits of OnStop instead of the
        // destructor's ten.
        StopMusic();
        Window().reset();
    }
    Window() = MusicWindow::Create(std::move(options));
    return Window() != nullptr;
}

void DestroyMusicWindow() {
    Window().reset();
}

void StopMusic() {
    if (MusicWindow* window = GetMusicWindow()) {
        window->Stop();
    }
}

void PauseMusic(std::int32_t flag) {
    if (MusicWindow* window = GetMusicWindow()) {
        window->Send(MUSIC_PAUSE, static_cast<WPARAM>(flag), 0);
    }
}

void StartMusicFade(std::uint32_t milliseconds, std::int32_t target) {
    if (MusicWindow* window = GetMusicWindow()) {
        window->StartFade(milliseconds, target);
    }
}
