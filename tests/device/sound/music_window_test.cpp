// The music window: starting, streaming, looping, pausing, volumes, fades
// and stopping, with the thread stepped by the test.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/lock.h"
#include "device/music_fixture.h"
#include "device/sound/sound_volume.h"

namespace {

using namespace music_testing;

// The first frame where the mix differs from `expected` (compared over the
// expected frames), or -1.
long FirstDifference(const std::vector<std::int16_t>& mix,
                     const std::vector<std::int16_t>& expected) {
    // Samples are interleaved stereo, so sample index / 2 is the frame: a difference at sample 7
    // is reported as frame 3.
    for (std::size_t i = 0; i < expected.size() && i < mix.size(); ++i) {
        if (mix[i] != expected[i]) {
            return static_cast<long>(i / 2);
        }
    }
    // A mix that is too short counts as a difference at its end; frames beyond the expected ones
    // are ignored.
    return mix.size() < expected.size() ? static_cast<long>(mix.size() / 2) : -1;
}

// `pattern` repeated until `frames` frames.
std::vector<std::int16_t> Repeat(const std::vector<std::int16_t>& pattern, std::size_t frames) {
    std::vector<std::int16_t> v;
    // Two samples make a frame. The pattern must not be empty, or the vector would never grow and
    // the loop never end.
    while (v.size() < 2 * frames) {
        v.insert(v.end(), pattern.begin(), pattern.end());
    }
    v.resize(2 * frames);
    return v;
}

TEST(MusicWindowCreation, IsRefusedWithoutASoundDevice) {
    delete g_DirectSound;
    EXPECT_EQ(MusicWindow::Create(), nullptr);
    EXPECT_FALSE(CreateMusicWindow());
    EXPECT_EQ(GetMusicWindow(), nullptr);
    // With no window there is nobody to receive these; the calls must simply return.
    StopMusic();
    PauseMusic(1);
    StartMusicFade(100, 0);
}

TEST_F(Music, AShortFileLoopsInsideItsBuffer) {
    const std::vector<std::int16_t> ramp = Ramp(1000, 1);
    Start(WriteWav("short.wav", ramp), 1);
    ASSERT_TRUE(window_->Running());
    // 1000 frames of 4 bytes: the buffer is as long as the file, so the sound buffer's own looping
    // repeats the music without refills.
    EXPECT_EQ(window_->MusicBuffer()->buffer->bytes(), 4000u);
    EXPECT_EQ(BufferStatus(), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    const std::vector<std::int16_t> mix = Play(3500);
    EXPECT_EQ(FirstDifference(mix, Repeat(ramp, 3500)), -1);
}

TEST_F(Music, AShortFileInModeZeroPlaysOnceAndTheThreadWatches) {
    const std::vector<std::int16_t> ramp = Ramp(1000, 1);
    Start(WriteWav("once.wav", ramp), 0);
    const std::vector<std::int16_t> mix = Play(3000);
    std::vector<std::int16_t> expected = ramp;
    // Silence is expected after the single play, so the ramp is padded with zero samples up to the
    // 3000 frames played.
    expected.resize(2 * 3000, 0);
    EXPECT_EQ(FirstDifference(mix, expected), -1);
    // The buffer has stopped by itself, yet the thread goes on and still counts as running; the
    // end of the sound does not end it.
    EXPECT_TRUE(window_->Running());
    EXPECT_EQ(BufferStatus(), 0u);
}

TEST_F(Music, ALongFileInModeZeroStreamsToItsEndThenSilence) {
    const std::vector<std::int16_t> ramp = Ramp(100000, 5);
    Start(WriteWav("long.wav", ramp), 0);
    // The buffer loops even in mode 0, because it is a ring that the thread keeps refilling. The
    // music ends through the silence written into it, not through the buffer stopping.
    EXPECT_EQ(BufferStatus(), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    const std::vector<std::int16_t> mix = Play(180000);
    std::vector<std::int16_t> expected = ramp;
    expected.resize(2 * 180000, 0);
    EXPECT_EQ(FirstDifference(mix, expected), -1);
}

TEST_F(Music, AFileOfExactlyTheRingLoopsThroughTheRingWithRefills) {
    // Four bytes a frame, so the file fills the ring exactly: the boundary case between a file
    // that fits its buffer and one that is streamed.
    const std::vector<std::int16_t> ramp = Ramp(kMusicRingBytes / 4, 9);
    Start(WriteWav("ring.wav", ramp), 1);
    EXPECT_EQ(window_->MusicBuffer()->buffer->bytes(), kMusicRingBytes);
    // Three full rounds and 1000 frames more, so playback crosses the seam three times.
    const std::vector<std::int16_t> mix = Play(3 * kMusicRingBytes / 4 + 1000);
    EXPECT_EQ(FirstDifference(mix, Repeat(ramp, mix.size() / 2)), -1);
}

TEST_F(Music, ALongFileInModeOneLoopsFromItsStart) {
    // 200000 frames are two rounds of 70001 and part of a third. The odd length puts the file's
    // seams at uneven places in the ring.
    const std::vector<std::int16_t> ramp = Ramp(70001, 3);
    Start(WriteWav("loop.wav", ramp), 1);
    const std::vector<std::int16_t> mix = Play(200000);
    EXPECT_EQ(FirstDifference(mix, Repeat(ramp, 200000)), -1);
}

TEST_F(Music, AnIntroductionIsFollowedByItsLoopFile) {
    const std::vector<std::int16_t> intro = Ramp(20000, 100);
    const std::vector<std::int16_t> loop = Ramp(30000, 20000);
    const std::u16string a = WriteWav("bgm01a.wav", intro);
    WriteWav("bgm01b.wav", loop);
    Start(a, 2);
    EXPECT_EQ(window_->CurrentName().back(), u'v');
    // Five characters from the end is the letter before ".wav". The name given ended in "a", so
    // the current name has become that of the loop file beside it.
    EXPECT_EQ(window_->CurrentName()[window_->CurrentName().size() - 5], u'b');
    const std::vector<std::int16_t> mix = Play(150000);
    std::vector<std::int16_t> expected = intro;
    // 20000 frames of introduction and 130000 of the loop make up the 150000 played.
    const std::vector<std::int16_t> rest = Repeat(loop, 130000);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(FirstDifference(mix, expected), -1);
}

TEST_F(Music, AShortLoopFileComesRoundAgainWithinOneRefill) {
    const std::vector<std::int16_t> intro = Ramp(5000, 100);
    // The loop is just 12000 bytes and goes round more than 31 times in the 95000 frames after the
    // introduction, so a refill has to wrap inside the region it is filling.
    const std::vector<std::int16_t> loop = Ramp(3000, 20000);
    const std::u16string a = WriteWav("bgm02a.wav", intro);
    WriteWav("bgm02b.wav", loop);
    Start(a, 2);
    const std::vector<std::int16_t> mix = Play(100000);
    std::vector<std::int16_t> expected = intro;
    const std::vector<std::int16_t> rest = Repeat(loop, 95000);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(FirstDifference(mix, expected), -1);
}

TEST_F(Music, AnIntroductionWithoutItsLoopFileLoopsItself) {
    const std::vector<std::int16_t> intro = Ramp(20000, 100);
    // There is no "bgm03b.wav", so mode 2 repeats the introduction: four and a half rounds in
    // 90000 frames.
    Start(WriteWav("bgm03a.wav", intro), 2);
    const std::vector<std::int16_t> mix = Play(90000);
    EXPECT_EQ(FirstDifference(mix, Repeat(intro, 90000)), -1);
}

TEST_F(Music, StartingThePlayingFileAgainDoesNothing) {
    const std::u16string path = WriteWav("same.wav", Ramp(1000, 1));
    Start(path, 1);
    DSSound* first = window_->MusicBuffer();
    ASSERT_NE(first, nullptr);
    std::u16string upper = path;
    for (char16_t& c : upper) {
        // Upper-cases the ASCII letters alone; the path then differs in case but names the same
        // file.
        c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
    }
    Start(upper, 0);
    EXPECT_EQ(window_->MusicBuffer(), first);
    // The second start asked for mode 0. The mode stays 1 because a start for the file already
    // playing is dropped whole, its mode included.
    EXPECT_EQ(window_->Mode(), 1);

    Start(WriteWav("other.wav", Ramp(500, 1)), 1);
    EXPECT_NE(window_->MusicBuffer(), nullptr);
    EXPECT_EQ(window_->MusicBuffer()->buffer->bytes(), 2000u);
    // The first thread's buffer is gone with its thread.
    EXPECT_EQ(g_DirectSound->sounds.size(), 1u);
}

TEST_F(Music, TheSendersPathIsCopiedBeforeSendReturns) {
    const std::u16string path = WriteWav("copied.wav", Ramp(1000, 1));
    std::vector<char16_t> text(path.begin(), path.end());
    text.push_back(u'\0');
    window_->Send(MUSIC_START, 1, reinterpret_cast<LPARAM>(text.data()));
    // Overwrites the caller's text before waiting for the thread. If the thread still read through
    // the pointer in the message, it would look for a file named "xxx..." and the name check would
    // fail.
    std::fill(text.begin(), text.end(), u'x');
    WaitForThread();
    EXPECT_TRUE(window_->Running());
    EXPECT_EQ(window_->CurrentName(), path);
}

TEST_F(Music, AMissingFileEndsTheThreadSilently) {
    Start(u"\\no\\such\\music.wav", 1);
    // Opening the file happens on the thread, so a missing one shows as a thread that ends, and
    // the test has to wait for that before it looks at the state.
    EXPECT_TRUE(window_->WaitForThreadEnd(5000));
    EXPECT_FALSE(window_->Running());
    EXPECT_TRUE(g_DirectSound->sounds.empty());
    window_->Send(MUSIC_START, 1, 0);  // no path at all
    EXPECT_TRUE(window_->WaitForThreadEnd(5000));
    EXPECT_FALSE(window_->Running());
}

TEST_F(Music, ElapsedTimeCountsWhilePlayingOnly) {
    EXPECT_EQ(window_->Send(MUSIC_ELAPSED, 0, 0), 0);
    Start(WriteWav("time.wav", Ramp(1000, 1)), 1);
    // now_ is the clock the window reads, so elapsed time moves when the test moves it and not
    // with real time.
    now_ += 2500;
    EXPECT_EQ(window_->Send(MUSIC_ELAPSED, 0, 0), 2500);

    window_->Send(MUSIC_PAUSE, 1, 0);
    EXPECT_TRUE(window_->Paused());
    EXPECT_EQ(BufferStatus(), 0u);
    // A paused window answers 0 instead of the time reached so far. That time is not lost: after
    // the pause ends the answer is 2500 again, as the clock has not moved.
    EXPECT_EQ(window_->Send(MUSIC_ELAPSED, 0, 0), 0);

    window_->Send(MUSIC_PAUSE, 0, 0);
    EXPECT_EQ(BufferStatus(), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    EXPECT_EQ(window_->Send(MUSIC_ELAPSED, 0, 0), 2500);

    window_->Send(MUSIC_STOP, 0, 0);
    EXPECT_EQ(window_->Send(MUSIC_ELAPSED, 0, 0), 0);
}

TEST_F(Music, APauseBeforeTheStartHoldsTheMusic) {
    // The pause is remembered with no music present, and the next start obeys it: the thread runs
    // while its buffer stays stopped.
    window_->Send(MUSIC_PAUSE, 1, 0);
    Start(WriteWav("held.wav", Ramp(1000, 1)), 1);
    EXPECT_TRUE(window_->Running());
    EXPECT_EQ(BufferStatus(), 0u);
    window_->Send(MUSIC_PAUSE, 0, 0);
    EXPECT_EQ(BufferStatus(), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
}

TEST_F(Music, TheVolumeIsCappedButTheLevelIsKept) {
    window_->Send(MUSIC_SET_VOLUME, 5000, 0);
    window_->SetLevelCap(0);
    // Levels run from 0 to 10000, so 5000 is a linear volume of 0.5.
    Start(WriteWav("quiet.wav", Ramp(1000, 1)), 1);
    // The thread starts at the current level; the cap waits for a message.
    EXPECT_EQ(BufferVolume(), LinearToDSVolume(0.5));
    // The message applies the cap: the level is kept as 8000, but the buffer gets the capped 0,
    // which is DirectSound's lowest volume, -10000. With the cap raised, the same level gives 0.8.
    window_->Send(MUSIC_SET_VOLUME, 8000, 0);
    EXPECT_EQ(window_->CurrentLevel(), 8000);
    EXPECT_EQ(BufferVolume(), -10000);
    window_->SetLevelCap(10000);
    window_->Send(MUSIC_SET_VOLUME, 8000, 0);
    EXPECT_EQ(BufferVolume(), LinearToDSVolume(0.8));
}

TEST_F(Music, AFadeShorterThanOneTickTakesOneStep) {
    Start(WriteWav("fade.wav", Ramp(1000, 1)), 1);
    window_->StartFade(40, 0);
    // 40 ms is less than one 50 ms tick. The fade still counts as one tick, so the step is the
    // whole way from 10000 to 0.
    EXPECT_FLOAT_EQ(window_->FadeStep(), -10000.0f);
    EXPECT_EQ(window_->TargetLevel(), 0);
    Fade(50);
    EXPECT_EQ(window_->CurrentLevel(), 0);
    EXPECT_EQ(BufferVolume(), -10000);
    EXPECT_FLOAT_EQ(window_->FadeStep(), 0.0f);
    // No timer is left due, so a finished fade does not go on ticking.
    EXPECT_FALSE(fade_timers_.next_due().has_value());
}

TEST_F(Music, AFadeMovesTheLevelEvery50Milliseconds) {
    window_->StartFade(500, 5000);
    // 500 ms is ten ticks, and (5000 - 10000) / 10 = -500 a tick. The eleventh round of the loop
    // shows that the level stays at the target.
    EXPECT_FLOAT_EQ(window_->FadeStep(), -500.0f);
    std::vector<std::int32_t> levels;
    for (int i = 0; i < 11; ++i) {
        Fade(50);
        levels.push_back(window_->CurrentLevel());
    }
    EXPECT_EQ(levels, (std::vector<std::int32_t>{9500, 9000, 8500, 8000, 7500, 7000, 6500, 6000,
                                                 5500, 5000, 5000}));
    EXPECT_FALSE(fade_timers_.next_due().has_value());

    // Upwards, with a step that does not divide the distance: the last step
    // stops at the target.
    window_->StartFade(150, 6001);
    // The fade takes three ticks of about 333.7 each, 1001 in total; 200 ms leaves room for a
    // fourth, which must not carry the level past 6001.
    Fade(200);
    EXPECT_EQ(window_->CurrentLevel(), 6001);
    EXPECT_FALSE(fade_timers_.next_due().has_value());
}

TEST_F(Music, StopEndsTheThreadAndReleasesTheBuffer) {
    Start(WriteWav("stop.wav", Ramp(100000, 1)), 1);
    Play(10000);
    ASSERT_EQ(g_DirectSound->sounds.size(), 1u);
    window_->Send(MUSIC_STOP, 0, 0);
    // Nothing waits between the message and these checks: the stop itself returns after the thread
    // has ended and released its buffer.
    EXPECT_FALSE(window_->ThreadActive());
    EXPECT_FALSE(window_->Running());
    EXPECT_EQ(window_->MusicBuffer(), nullptr);
    EXPECT_TRUE(g_DirectSound->sounds.empty());
}

TEST_F(Music, TheThreadEndsWhenTheDeviceTakesItsBufferAway) {
    Start(WriteWav("gone.wav", Ramp(100000, 1)), 1);
    const std::size_t shells = DSSound::ShellCount();
    // Shutting down takes the sound away from under the thread. Its DSSound object lives on as a
    // shell for as long as the thread holds a reference.
    g_DirectSound->Shutdown();
    EXPECT_EQ(DSSound::ShellCount(), shells + 1);  // the thread still holds it
    // The thread moves when the pace lets it, so this step is what lets it notice the loss and
    // end.
    EXPECT_TRUE(pace_->step());
    EXPECT_TRUE(window_->WaitForThreadEnd(5000));
    EXPECT_FALSE(window_->Running());
    EXPECT_EQ(window_->MusicBuffer(), nullptr);
    EXPECT_EQ(DSSound::ShellCount(), shells);  // and gave it back on its way out
}

TEST_F(Music, DestroyingTheWindowEndsTheThread) {
    Start(WriteWav("end.wav", Ramp(100000, 1)), 1);
    // The window's destructor has to end the thread first; the empty list shows that the buffer
    // went with it.
    window_.reset();
    EXPECT_TRUE(g_DirectSound->sounds.empty());
}

TEST_F(Music, AThreadThatWillNotEndIsLeftToEndOnItsOwn) {
    MusicWindowOptions options;
    options.timers = &fade_timers_;
    options.now_ms = [this] { return now_; };
    options.pace = pace_;
    // A wait of 2 ms makes the window give up on the thread quickly, which is the case under test.
    options.wait_ms = 2;
    window_ = MusicWindow::Create(options);
    const std::u16string first = WriteWav("stuck.wav", Ramp(100000, 1));
    Start(first, 1);
    // The pointer is good while the thread keeps its reference. The lock held below prevents the
    // release, so `buffer` may be read inside that block but not after it.
    DSSound* buffer = window_->MusicBuffer();
    {
        // While the thread cannot take the sound lock it cannot end.
        CCriticalSectionScope hold(DSSoundLock);
        const std::u16string next = WriteWav("next.wav", Ramp(1000, 1));
        window_->Send(MUSIC_START, 0, reinterpret_cast<LPARAM>(next.c_str()));
        // The old thread did not end in time, so a second one is not started beside it; the mode
        // is still the first start's 1 and not 0.
        EXPECT_EQ(window_->Mode(), 1) << "the start is dropped";
        EXPECT_TRUE(window_->ThreadActive());

        // Unlike the start, a stop lets go of the thread: the window no longer counts it as
        // active, although it is still blocked on the lock.
        window_->Send(MUSIC_STOP, 0, 0);
        EXPECT_FALSE(window_->ThreadActive());
        EXPECT_FALSE(window_->Running());
        EXPECT_EQ(buffer->GetStatus(), 0u) << "silenced at once";
    }
    // Once it can, the thread ends and releases its buffer. The list is the
    // thread's too: it is read under the sound lock only.
    const auto sounds_left = [] {
        CCriticalSectionScope lock(DSSoundLock);
        return g_DirectSound->sounds.size();
    };
    // Polls for at most about 5 seconds (500 times 10 ms), since the window no longer has a thread
    // to wait for.
    for (int i = 0; i < 500 && sounds_left() != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(sounds_left(), 0u);
}

TEST_F(Music, StopMusicSendsTheFadeTargetAsTheLevel) {
    // The fixture's own window goes first; the free functions work on the one that
    // CreateMusicWindow makes.
    window_.reset();
    MusicWindowOptions options;
    options.timers = &fade_timers_;
    options.now_ms = [this] { return now_; };
    options.pace = pace_;
    ASSERT_TRUE(CreateMusicWindow(options));
    MusicWindow* window = GetMusicWindow();
    StartMusicFade(1000, 3000);
    Fade(100);
    // 1000 ms is 20 ticks, so the step is (3000 - 10000) / 20 = -350, and 100 ms takes two of
    // them, to 9300.
    EXPECT_EQ(window->CurrentLevel(), 10000 - 2 * 350);
    StopMusic();
    // Stopping in mid-fade jumps to the fade's target and cancels the timer, so the level is 3000
    // and not the 9300 it had reached.
    EXPECT_EQ(window->CurrentLevel(), 3000);
    EXPECT_FLOAT_EQ(window->FadeStep(), 0.0f);
    EXPECT_FALSE(fade_timers_.next_due().has_value());
    PauseMusic(1);
    EXPECT_TRUE(window->Paused());
    DestroyMusicWindow();
    EXPECT_EQ(GetMusicWindow(), nullptr);
}

}  // namespace
