#pragma once

// The music window on an offline sound device: the test mixes the frames,
// grants the music thread its turns one at a time (a stepped pace), runs
// the fade timer on a queue of its own and sets the clock.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/files/file_kinds.h"
#include "device/sound/direct_sound.h"
#include "device/sound/ds_sound.h"
#include "device/sound/music_pace.h"
#include "device/sound/music_player.h"
#include "platform/audio_mixer.h"
#include "platform/path.h"
#include "platform/timer_queue.h"
#include "sound_fixtures.h"
#include "support/temp_dir.h"

namespace music_testing {

inline std::uint64_t& DeviceNow() {
    static std::uint64_t now = 0;
    return now;
}
inline platform::timer_queue& DeviceTimers() {
    static platform::timer_queue queue([] { return DeviceNow(); });
    return queue;
}

// `frames` stereo frames whose left sample is `base` + the frame index
// (wrapping in 16 bits) and whose right sample is its negation, so that any
// frame out of place shows.
inline std::vector<std::int16_t> Ramp(std::size_t frames, std::int32_t base) {
    std::vector<std::int16_t> v(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto s = static_cast<std::int16_t>(static_cast<std::uint16_t>(base + i) & 0x7FFF);
        v[2 * i] = s;
        v[2 * i + 1] = static_cast<std::int16_t>(-s);
    }
    return v;
}

class Music : public ::testing::Test {
protected:
    void SetUp() override {
        InitFileKindTables(u"VelmarchWorks\\orbelle_4");
        ASSERT_EQ(DirectSound::InitializeOffline(DeviceTimers()), S_OK);
        pace_ = std::make_shared<music_pace>(music_pace::kind_t::stepped);
        MusicWindowOptions options;
        options.timers = &fade_timers_;
        options.now_ms = [this] { return now_; };
        options.pace = pace_;
        window_ = MusicWindow::Create(options);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        window_.reset();
        if (g_DirectSound != nullptr) {
            g_DirectSound->Shutdown();
        }
    }

    // A stereo 44.1 kHz 16-bit WAV of `samples` named `name` in the test's
    // folder; its game path.
    std::u16string WriteWav(const std::string& name, const std::vector<std::int16_t>& samples) {
        const std::filesystem::path native =
            dir_.write(name, sound_fixtures::WavFile(sound_fixtures::PcmFormat(2, 44100),
                                                     sound_fixtures::Bytes(samples)));
        platform::invalidate_path_cache();
        return sound_fixtures::GamePath(native);
    }

    // Sends a start and waits until the thread has set up and runs its
    // loop (or has ended).
    void Start(const std::u16string& path, std::int32_t mode) {
        window_->Send(MUSIC_START, static_cast<WPARAM>(mode),
                      reinterpret_cast<LPARAM>(path.c_str()));
        WaitForThread();
    }
    void WaitForThread() {
        if (window_->ThreadActive()) {
            // Either it waits for its next turn, or it has ended.
            for (int i = 0; i < 500 && !pace_->wait_idle(10); ++i) {
                if (window_->WaitForThreadEnd(0)) {
                    return;
                }
            }
        }
    }

    std::vector<std::int16_t> Mix(std::size_t frames) {
        std::vector<std::int16_t> out(2 * frames);
        g_DirectSound->device->mix(out.data(), frames);
        return out;
    }
    // Mixes `frames` frames in slices of 100 ms, with one turn of the
    // thread after each slice, as the real pace would.
    std::vector<std::int16_t> Play(std::size_t frames) {
        std::vector<std::int16_t> out;
        for (std::size_t done = 0; done < frames;) {
            const std::size_t n = std::min<std::size_t>(4410, frames - done);
            const std::vector<std::int16_t> slice = Mix(n);
            out.insert(out.end(), slice.begin(), slice.end());
            done += n;
            EXPECT_TRUE(pace_->step());
        }
        return out;
    }
    // Runs the fade timer for `ms` more milliseconds, in 10 ms steps.
    void Fade(std::uint32_t ms) {
        for (std::uint64_t end = fade_now_ + ms; fade_now_ < end;) {
            fade_now_ += 10;
            fade_timers_.pump(fade_now_);
        }
    }
    std::int32_t BufferVolume() {
        DSSound* buffer = window_->MusicBuffer();
        std::int32_t volume = 1;
        if (buffer != nullptr) {
            buffer->buffer->get_volume(&volume);
        }
        return volume;
    }
    std::uint32_t BufferStatus() {
        DSSound* buffer = window_->MusicBuffer();
        return buffer != nullptr ? buffer->GetStatus() : 0;
    }

    testing_support::temp_dir dir_;
    std::uint64_t fade_now_ = 0;
    platform::timer_queue fade_timers_{[this] { return fade_now_; }};
    std::uint32_t now_ = 1000;
    std::shared_ptr<music_pace> pace_;
    std::unique_ptr<MusicWindow> window_;
};

}  // namespace music_testing
