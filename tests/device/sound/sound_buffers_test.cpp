// DirectSound and DSSound on a device without output: buffer creation, the
// volume ceilings, lengths, self-ending playback and fades driven by a timer
// queue with a clock of the test's own.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/sound/direct_sound.h"
#include "device/sound/ds_sound.h"
#include "device/sound_fixtures.h"
#include "platform/audio_mixer.h"
#include "platform/timer_queue.h"

namespace sound_buffers_test {

namespace {

using namespace sound_fixtures;

// Drives DSSound and DirectSound on a device with no output, so a sound is judged by its fields,
// its buffer and the samples that Mix returns. Two kinds of time move separately: Mix moves the
// play cursor, while Advance moves g_now and pumps the timer queue behind fades and self-ending
// sounds. A test of a sound that ends by itself therefore mixes it to its end first and advances
// the clock afterwards. g_now and the queue outlive a single test and are not reset, so tests
// count time from wherever the clock stands, and TearDown shuts the device down so that no timer
// reaches the next test.
std::uint64_t g_now = 0;

// The sound timers' window: lives for the whole program, as the device does.
platform::timer_queue& Window() {
    // The queue reads g_now through the lambda, so its idea of the time changes only when a test
    // moves the variable.
    static platform::timer_queue queue([] { return g_now; });
    return queue;
}

class SoundBuffers : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(DirectSound::InitializeOffline(Window()), S_OK); }
    // Some tests have already called Shutdown themselves. It leaves g_DirectSound set, so it runs
    // a second time here and has to accept that.
    void TearDown() override {
        if (g_DirectSound != nullptr) {
            g_DirectSound->Shutdown();
        }
    }

    // Moves the clock on by `ms` in 10 ms steps, running the timers due.
    void Advance(std::uint64_t ms) {
        // g_now must move before pump, since the queue's clock reads it too. Small steps let a
        // repeating timer run once per period instead of being met by one big jump. Pass multiples
        // of 10: 25 would move the clock by 30.
        for (std::uint64_t end = g_now + ms; g_now < end;) {
            g_now += 10;
            Window().pump(g_now);
        }
    }
    std::vector<std::int16_t> Mix(std::size_t frames) {
        // The mixer writes interleaved stereo, so frame n has its left sample at out[2 * n] and
        // its right one at out[2 * n + 1].
        std::vector<std::int16_t> out(2 * frames);
        g_DirectSound->device->mix(out.data(), frames);
        return out;
    }
    // A mono 44.1 kHz sound of `samples`.
    DSSound* Create(const std::vector<std::int16_t>& samples, std::int32_t flags = 0) {
        const PCMWAVEFORMAT format = PcmFormat(1, 44100);
        DSSound* sound = nullptr;
        // The size is in bytes, two for each 16-bit sample. A failed creation is only recorded
        // here, so a test that could get null should check the pointer before using it.
        EXPECT_EQ(DirectSound::CreateBuffer(&sound, flags, &format, samples.data(),
                                            static_cast<std::uint32_t>(samples.size() * 2)),
                  S_OK);
        return sound;
    }
    static std::int32_t BufferVolume(const DSSound* sound) {
        // 1 lies outside the DirectSound range of -10000 to 0, so a get_volume that fails to write
        // cannot pass for a real volume.
        std::int32_t v = 1;
        EXPECT_EQ(sound->buffer->get_volume(&v), DS_OK);
        return v;
    }
    // Compares addresses and never reads through `sound`, so it may be called with a pointer whose
    // object has been destroyed. Create no other sound in between, as a new one could get the same
    // address.
    bool Alive(const DSSound* sound) const {
        for (const DSSound* s : g_DirectSound->sounds) {
            if (s == sound) {
                return true;
            }
        }
        return false;
    }

    // Holds the wave files a test writes and has to outlive the calls that read them.
    testing_support::temp_dir dir_;
    // As a fixture member it exists before SetUp runs, so lines logged while the device is
    // initialized are captured as well.
    log_capture log_;
};

TEST_F(SoundBuffers, CreatedBufferHoldsTheDataWithOneReferenceAndTheNextIndex) {
    // Read rather than assumed, because the checks below depend only on how the index grows from
    // here.
    const std::int32_t first_index = g_DirectSound->next_index;
    DSSound* a = Create({1000, 2000, 3000});
    DSSound* b = Create({4, 5, 6}, DSBCAPS_CTRLPAN);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->reference_count, 1);
    EXPECT_EQ(a->index, first_index);
    EXPECT_EQ(b->index, first_index + 1);
    // The timer id is 9000 plus the sound's index, so two sounds of one device never share a
    // timer.
    EXPECT_EQ(b->TimerId(), 9000u + static_cast<std::uint32_t>(first_index + 1));
    // The sound keeps the caller's flags as given, while the buffer also gets global focus and
    // volume control, which CreateBuffer adds.
    EXPECT_EQ(b->flags, DSBCAPS_CTRLPAN);
    EXPECT_EQ(b->buffer->flags(), DSBCAPS_CTRLPAN | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME);
    EXPECT_EQ(b->owner, g_DirectSound);
    EXPECT_EQ(g_DirectSound->sounds, (std::vector<DSSound*>{a, b}));
    ASSERT_EQ(a->Play(false), S_OK);
    const std::vector<std::int16_t> out = Mix(4);
    // The mono samples appear on both channels: frame 0 starts at out[0], frame 2 at out[4]. Frame
    // 3, at out[6], lies past the three samples and is silent.
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[4], 3000);
    EXPECT_EQ(out[6], 0);
}

TEST_F(SoundBuffers, RefusedGlobalFocusIsRetriedWithoutItSilently) {
    // Sticky and global focus together are refused; the retry drops global.
    DSSound* sound = Create({1, 2}, DSBCAPS_STICKYFOCUS);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->buffer->flags(), DSBCAPS_STICKYFOCUS | DSBCAPS_CTRLVOLUME);
    EXPECT_TRUE(log_.lines().empty()) << log_.text();
}

TEST_F(SoundBuffers, RefusedBufferIsLoggedAndLeavesNoSound) {
    PCMWAVEFORMAT format = PcmFormat(1, 44100);
    format.nChannels = 6;
    // A non-null start value shows that a failed creation overwrites the caller's pointer with
    // null instead of leaving it untouched.
    DSSound* sound = reinterpret_cast<DSSound*>(1);
    const std::size_t before = g_DirectSound->sounds.size();
    const std::int32_t index = g_DirectSound->next_index;
    EXPECT_EQ(DirectSound::CreateBuffer(&sound, 0, &format, nullptr, 64), DSERR_BADFORMAT);
    EXPECT_EQ(sound, nullptr);
    EXPECT_EQ(g_DirectSound->sounds.size(), before);
    // A refused buffer uses up no index, so indices, and the timer ids made from them, stay
    // consecutive over failures.
    EXPECT_EQ(g_DirectSound->next_index, index);
    ASSERT_FALSE(log_.lines().empty());
    EXPECT_EQ(log_.lines().back(), u"DirectSound::CreateBuffer: Error (0x88780064)");
}

TEST_F(SoundBuffers, WithoutADeviceEveryCreationFailsUnlogged) {
    // Shutdown leaves the DirectSound object in place but without a device. That state gives
    // E_FAIL from the three entry points, even for a wave file that exists, and differs from a
    // refused buffer in that nothing is logged.
    g_DirectSound->Shutdown();
    const PCMWAVEFORMAT format = PcmFormat(1, 44100);
    DSSound* sound = nullptr;
    EXPECT_EQ(DirectSound::CreateBuffer(&sound, 0, &format, nullptr, 64), E_FAIL);
    const std::u16string path = GamePath(dir_.write("a.wav", WavFile(format, "abcd")));
    EXPECT_EQ(DirectSound::CreateWaveBuffer(path.c_str(), &sound, 0, 0, 1.0f), E_FAIL);
    EXPECT_EQ(DirectSound::PlayFile(path.c_str(), 0, 0x80, 1.0f), E_FAIL);
    EXPECT_TRUE(log_.lines().empty()) << log_.text();
}

TEST_F(SoundBuffers, NewBufferStartsAtTheMasterCeiling) {
    g_DirectSound->master_ceiling = -2500;
    DSSound* sound = Create({1, 2});
    // The sound reports its own volume, not the capped one. Only the buffer shows the ceiling,
    // which is applied on creation without a call to SetVolume.
    EXPECT_EQ(sound->volume, 0);
    EXPECT_EQ(BufferVolume(sound), -2500);
    g_DirectSound->master_ceiling = 0;
}

TEST_F(SoundBuffers, VolumeIsTheMostAttenuatedOfVolumeCeilingAndMaster) {
    DSSound* sound = Create({1, 2});
    struct Case {
        std::int32_t volume;
        std::int32_t ceiling;
        std::int32_t master;
        std::int32_t sent;
    };
    // The lowest of the three values reaches the buffer: -200 with ceiling -3000 and master 0
    // sends -3000. Each volume differs from the one before it, and the first from the initial 0,
    // because SetVolume skips the buffer when the volume is unchanged and a new ceiling would then
    // not be sent.
    const Case cases[] = {
        {-100, 0, 0, -100},     {-200, -3000, 0, -3000},  {-300, -400, -10000, -10000},
        {0, 0, -10000, -10000}, {-500, -200, -100, -500},
    };
    for (const Case& c : cases) {
        sound->ceiling = c.ceiling;
        g_DirectSound->master_ceiling = c.master;
        ASSERT_EQ(sound->SetVolume(c.volume), S_OK);
        EXPECT_EQ(sound->volume, c.volume);
        EXPECT_EQ(BufferVolume(sound), c.sent) << c.volume << " " << c.ceiling << " " << c.master;
    }
    g_DirectSound->master_ceiling = 0;
}

TEST_F(SoundBuffers, SettingTheSameVolumeAgainMakesNoCall) {
    DSSound* sound = Create({1, 2});
    ASSERT_EQ(sound->SetVolume(-700), S_OK);
    // Changed behind the sound's back: a second call with -700 must not
    // touch the buffer.
    ASSERT_EQ(sound->buffer->set_volume(-1234), DS_OK);
    ASSERT_EQ(sound->SetVolume(-700), S_OK);
    EXPECT_EQ(BufferVolume(sound), -1234);
}

TEST_F(SoundBuffers, LengthAndRemainingTimeFollowTheCursor) {
    DSSound* sound = Create(std::vector<std::int16_t>(44100));  // one second
    double length = 0;
    // 44100 mono 16-bit samples are 88200 bytes, played at 88200 bytes per second.
    ASSERT_EQ(sound->GetLength(&length), S_OK);
    EXPECT_DOUBLE_EQ(length, 1.0);
    double left = 0;
    ASSERT_EQ(sound->GetRemainingTime(&left), S_OK);
    EXPECT_DOUBLE_EQ(left, 1.0);  // stopped: the whole length
    ASSERT_EQ(sound->Play(false), S_OK);
    // A quarter of the 44100 frames. The cursor counts bytes, so it stands at 11025 * 2 = 22050,
    // and 0.75 s is left.
    Mix(11025);
    std::uint32_t cursor = 1;
    EXPECT_EQ(sound->GetCurrentPosition(&cursor), 0);
    EXPECT_EQ(cursor, 22050u);
    ASSERT_EQ(sound->GetRemainingTime(&left), S_OK);
    EXPECT_DOUBLE_EQ(left, 0.75);
    // Play on a sound that is already playing switches it to looping. A loop has no end, hence the
    // infinite remaining time.
    ASSERT_EQ(sound->Play(true), S_OK);
    ASSERT_EQ(sound->GetRemainingTime(&left), S_OK);
    EXPECT_EQ(left, std::numeric_limits<double>::infinity());
    EXPECT_EQ(sound->GetStatus(), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    ASSERT_EQ(sound->Stop(), S_OK);
    ASSERT_EQ(sound->GetRemainingTime(&left), S_OK);
    // After Stop the remaining time is the whole length again, although the cursor had moved.
    EXPECT_DOUBLE_EQ(left, 1.0);
}

TEST_F(SoundBuffers, NameIsACopyAndANullNameIsRefused) {
    DSSound* sound = Create({1, 2});
    std::u16string text = u"se001";
    ASSERT_EQ(sound->SetName(text.c_str()), S_OK);
    // Changing the caller's text afterwards shows that the sound holds its own copy.
    text[0] = u'X';
    EXPECT_EQ(sound->name, u"se001");
    EXPECT_EQ(sound->SetName(nullptr), E_OUTOFMEMORY);
    // The refused null still clears the old name.
    EXPECT_EQ(sound->name, u"");
}

TEST_F(SoundBuffers, LastReleaseDestroysTheSound) {
    DSSound* sound = Create({1, 2});
    sound->reference_count = 2;
    // Release returns the count that is left. At 0 the object is gone, so after the second call
    // the pointer may only be compared.
    EXPECT_EQ(sound->Release(), 1);
    EXPECT_TRUE(Alive(sound));
    EXPECT_EQ(sound->Release(), 0);
    EXPECT_FALSE(Alive(sound));
}

TEST_F(SoundBuffers, SharedPointerWithTheReleaserReleasesOnce) {
    DSSound* sound = Create({1, 2});
    {
        // The releaser calls Release instead of delete. Both shared pointers use one control
        // block, so it runs once, when the second of them goes, and matches the single reference
        // that Create returned.
        std::shared_ptr<DSSound> held(sound, smart_ptr::t_releaser_t<DSSound>());
        std::shared_ptr<DSSound> copy = held;
        EXPECT_TRUE(Alive(sound));
    }
    EXPECT_FALSE(Alive(sound));
}

TEST_F(SoundBuffers, PlayAndDeleteEndsTheSoundOnTheFirstTickAfterItStops) {
    DSSound* sound = Create(std::vector<std::int16_t>(4410, 100));  // 0.1 s
    ASSERT_EQ(sound->PlayAndDelete(), S_OK);
    Advance(1000);
    // The clock alone does not end a sound. The tick finds the buffer still playing and leaves it,
    // since no frame has been mixed.
    EXPECT_TRUE(Alive(sound));  // still playing: nothing mixed yet
    Mix(4410);
    // No tick falls within these 990 ms, so the finished sound lives on. The next 10 ms reach the
    // tick at 2000 ms after the start, which finds the buffer stopped and deletes the sound.
    Advance(990);
    EXPECT_TRUE(Alive(sound));
    Advance(10);
    EXPECT_FALSE(Alive(sound));
}

TEST_F(SoundBuffers, PlayAndReleaseDropsOneReferenceOnlyOnce) {
    DSSound* sound = Create(std::vector<std::int16_t>(441, 100));
    sound->reference_count = 2;  // another holder keeps it
    ASSERT_EQ(sound->PlayAndRelease(), S_OK);
    Mix(441);
    Advance(1000);
    ASSERT_TRUE(Alive(sound));
    EXPECT_EQ(sound->reference_count, 1);
    // Five more seconds would drop further references if the timer kept running after the first
    // release.
    Advance(5000);
    EXPECT_EQ(sound->reference_count, 1);
    EXPECT_EQ(sound->Release(), 0);
    EXPECT_FALSE(Alive(sound));
}

TEST_F(SoundBuffers, FadeMovesTheVolumeInOneHundredStepsThenSetsTheTarget) {
    DSSound* sound = Create({1, 2});
    g_DirectSound->master_ceiling = -3000;
    // A new sound already has volume 0, so SetVolume(0) alone would be skipped and the buffer
    // would not learn of the new master ceiling. Going through -1 forces the call.
    ASSERT_EQ(sound->SetVolume(-1), S_OK);
    ASSERT_EQ(sound->SetVolume(0), S_OK);
    // (-2550 - 0) / 100 = -25 per tick of 1000 / 100 = 10 ms.
    sound->FadeTo(-2550, 1000);
    EXPECT_EQ(sound->fade_step, -25);
    // Fifty ticks of -25 give -1250.
    Advance(500);
    EXPECT_EQ(sound->volume, -1250);
    EXPECT_EQ(BufferVolume(sound), -3000);  // still capped by the master
    g_DirectSound->master_ceiling = 0;
    // Lowering the ceiling value sends nothing by itself. The next fade tick calls for a new
    // volume and so applies it; after 99 ticks that is -2475.
    Advance(490);
    EXPECT_EQ(sound->volume, -2475);
    EXPECT_EQ(BufferVolume(sound), -2475);
    // The step was cut from -25.5 to -25, so a hundred steps would reach only -2500. The last tick
    // sets -2550 directly to make up for the lost fractions.
    Advance(10);  // the hundredth tick lands on the target
    EXPECT_EQ(sound->volume, -2550);
    EXPECT_EQ(BufferVolume(sound), -2550);
    Advance(1000);  // and the fade has ended
    EXPECT_EQ(sound->volume, -2550);
}

TEST_F(SoundBuffers, FadeTakesOverTheSelfEndingTimer) {
    DSSound* sound = Create(std::vector<std::int16_t>(441, 100));
    ASSERT_EQ(sound->PlayAndDelete(), S_OK);
    // A sound has one timer id, so the fade replaces the check that would have deleted the sound.
    // It ends and stays alive, and whoever starts a fade on it has to release it.
    sound->FadeTo(-1000, 1000);
    Mix(441);
    Advance(3000);
    ASSERT_TRUE(Alive(sound));
    EXPECT_EQ(sound->volume, -1000);
}

TEST_F(SoundBuffers, PlayFilePlaysAtTheAttenuationAndCleansUpAfterwards) {
    const std::vector<std::int16_t> samples(441, 20000);
    const std::u16string path =
        GamePath(dir_.write("p.wav", WavFile(PcmFormat(1, 44100), sound_fixtures::Bytes(samples))));
    const std::size_t before = g_DirectSound->sounds.size();
    ASSERT_EQ(DirectSound::PlayFile(path.c_str(), -2000, 0x80, 1.0f), S_OK);
    ASSERT_EQ(g_DirectSound->sounds.size(), before + 1);
    DSSound* sound = g_DirectSound->sounds.back();
    EXPECT_EQ(sound->volume, -2000);
    const std::vector<std::int16_t> out = Mix(441);
    // The mixer takes -2000 as -20 dB, a factor of 0.1, which turns 20000 into 2000 with a
    // tolerance of 1 for rounding.
    EXPECT_NEAR(out[0], 2000, 1);
    // The 441 frames are mixed to the end, so the first tick removes the sound without the caller
    // ever holding it.
    Advance(1000);
    EXPECT_EQ(g_DirectSound->sounds.size(), before);
}

TEST_F(SoundBuffers, WaveBufferWithALimitIsTheLimitLong) {
    const std::u16string path =
        GamePath(dir_.write("w.wav", WavFile(PcmFormat(2, 22050), std::string(400, '\x01'))));
    DSSound* sound = nullptr;
    // The limit sets the buffer size even beyond the data: the file has 400 bytes of samples, the
    // buffer 1000. A limit of 0 takes the size from the file.
    ASSERT_EQ(DirectSound::CreateWaveBuffer(path.c_str(), &sound, 0x80, 1000, 1.0f), S_OK);
    EXPECT_EQ(sound->buffer->bytes(), 1000u);
    EXPECT_EQ(sound->buffer->format().nSamplesPerSec, 22050u);
    DSSound* whole = nullptr;
    ASSERT_EQ(DirectSound::CreateWaveBuffer(path.c_str(), &whole, 0x80, 0, 1.0f), S_OK);
    EXPECT_EQ(whole->buffer->bytes(), 400u);
}

TEST_F(SoundBuffers, WaveBufferOfAMissingFileLogsThePath) {
    const std::u16string path = GamePath(dir_.path() / "none.wav");
    DSSound* sound = reinterpret_cast<DSSound*>(1);
    EXPECT_EQ(DirectSound::CreateWaveBuffer(path.c_str(), &sound, 0x80, 0, 1.0f), E_FAIL);
    ASSERT_FALSE(log_.lines().empty());
    EXPECT_EQ(log_.lines().back(), u"DirectSound::CreateWaveBuffer: E_FAIL \"" + path + u"\"");
}

TEST_F(SoundBuffers, ShutdownDestroysEverySoundAndItsTimers) {
    DSSound* a = Create(std::vector<std::int16_t>(441, 1));
    Create({1, 2});
    ASSERT_EQ(a->PlayAndDelete(), S_OK);
    g_DirectSound->Shutdown();
    EXPECT_TRUE(g_DirectSound->sounds.empty());
    // A timer left behind would later run for a sound that is gone.
    EXPECT_FALSE(Window().next_due().has_value());
    Advance(2000);  // no timer left to run
}

TEST_F(SoundBuffers, ASoundStillHeldAtShutdownStaysASilentShellUntilItsLastRelease) {
    // Shells are counted from this baseline, since a sound that an earlier test did not release
    // may still be among them.
    const std::size_t shells = DSSound::ShellCount();
    std::shared_ptr<DSSound> held(Create(std::vector<std::int16_t>(441, 1)),
                                  smart_ptr::t_releaser_t<DSSound>());
    ASSERT_EQ(held->Play(true), S_OK);
    g_DirectSound->Shutdown();
    EXPECT_TRUE(g_DirectSound->sounds.empty());
    ASSERT_EQ(DSSound::ShellCount(), shells + 1);
    // Shutdown cuts the sound off from its device and buffer but leaves the object to its holder.
    // Each method therefore has to check for the missing buffer and answer with an error or do
    // nothing.
    EXPECT_EQ(held->owner, nullptr);
    EXPECT_EQ(held->buffer, nullptr);
    EXPECT_EQ(held->GetStatus(), 0u);
    EXPECT_EQ(held->Play(false), DSERR_INVALIDCALL);
    EXPECT_EQ(held->SetVolume(-500), DSERR_INVALIDCALL);
    // FadeTo has no return value, so the empty timer queue is what shows that the call was
    // ignored.
    held->FadeTo(-1000, 1000);
    EXPECT_FALSE(Window().next_due().has_value());
    double seconds = 1.0;
    EXPECT_EQ(held->GetLength(&seconds), DSERR_INVALIDCALL);
    held.reset();  // the last release frees the shell
    EXPECT_EQ(DSSound::ShellCount(), shells);
}

TEST_F(SoundBuffers, ShutdownEndsSelfEndingSoundsAndGivesBackThePlayAndReleaseReference) {
    const std::size_t shells = DSSound::ShellCount();
    Create(std::vector<std::int16_t>(441, 1))->PlayAndDelete();
    DSSound* shared = Create(std::vector<std::int16_t>(441, 1));
    shared->reference_count = 2;  // a holder and the playback
    ASSERT_EQ(shared->PlayAndRelease(), S_OK);
    DSSound* released = Create(std::vector<std::int16_t>(441, 1));
    ASSERT_EQ(released->PlayAndRelease(), S_OK);
    // The playback's own reference is given back at once, as no tick will come: `shared` goes from
    // 2 to 1 and becomes a shell, `released` from 1 to 0 and is freed, and the PlayAndDelete sound
    // is destroyed outright.
    g_DirectSound->Shutdown();
    // Only the sound with a holder is left, with the holder's reference.
    ASSERT_EQ(DSSound::ShellCount(), shells + 1);
    EXPECT_EQ(shared->reference_count, 1);
    EXPECT_EQ(shared->Release(), 0);
    EXPECT_EQ(DSSound::ShellCount(), shells);
}

TEST_F(SoundBuffers, InitializingAgainReplacesTheDevice) {
    DirectSound* first = g_DirectSound;
    Create({1, 2});
    // No Shutdown is needed first. The new device starts with no sounds and counts indices from 0
    // again.
    ASSERT_EQ(DirectSound::InitializeOffline(Window()), S_OK);
    EXPECT_NE(g_DirectSound, nullptr);
    EXPECT_TRUE(g_DirectSound->sounds.empty());
    EXPECT_EQ(g_DirectSound->next_index, 0);
    (void)first;
}

}  // namespace

}  // namespace sound_buffers_test
