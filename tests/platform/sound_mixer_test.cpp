// The mixer: buffers played into memory, their cursors, ends, gains and
// resampling.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio_mixer.h"

namespace {

using platform::audio_mixer;
using platform::sound_buffer;
using platform::sound_buffer_desc;

// Derives the block size and byte rate so that they agree: 2 channels of 16 bits give 4 bytes per
// frame and 176400 bytes per second at 44100 Hz. Tests that need a bad format start from this and
// spoil one field.
PCMWAVEFORMAT Format(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits = 16) {
    const auto align = static_cast<std::uint16_t>(channels * bits / 8);
    return {WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits};
}

// Volume, pan and frequency calls are refused on a buffer created without the matching flag.
constexpr std::uint32_t kAllControls = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;

// A buffer holding `samples` (16-bit) in the given layout, written through a
// lock of the whole buffer.
std::unique_ptr<sound_buffer> MakeBuffer(audio_mixer& mixer,
                                         const std::vector<std::int16_t>& samples,
                                         std::uint16_t channels = 1, std::uint32_t rate = 44100,
                                         std::uint32_t flags = kAllControls) {
    sound_buffer_desc desc;
    desc.flags = flags;
    desc.bytes = static_cast<std::uint32_t>(samples.size() * 2);
    desc.format = Format(channels, rate);
    std::unique_ptr<sound_buffer> b;
    EXPECT_EQ(mixer.create_buffer(desc, &b), DS_OK);
    // The EXPECT above does not stop the function, so a failed creation has to be caught before
    // the lock uses the pointer.
    if (!b) {
        return b;
    }
    void* p1 = nullptr;
    void* p2 = nullptr;
    std::uint32_t n1 = 0;
    std::uint32_t n2 = 0;
    EXPECT_EQ(b->lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    // From offset 0 the first part is the whole buffer, so one copy of `n1` bytes is enough.
    std::memcpy(p1, samples.data(), n1);
    EXPECT_EQ(b->unlock(p1, n1, p2, n2), DS_OK);
    return b;
}

std::vector<std::int16_t> Mix(audio_mixer& mixer, std::size_t frames) {
    // Two samples per frame, left then right. The filler 12345 would show up wherever mix leaves a
    // sample unwritten, even when the result should be silence.
    std::vector<std::int16_t> out(2 * frames, 12345);
    mixer.mix(out.data(), frames);
    return out;
}

std::vector<std::int16_t> Ramp(std::size_t n, std::int16_t step = 100) {
    std::vector<std::int16_t> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Counts from 1 so that no sample is zero and played data cannot be mistaken for silence.
        // With a step of 100 the values fit 16 bits up to 327 samples.
        v[i] = static_cast<std::int16_t>(static_cast<int>(i + 1) * step);
    }
    return v;
}

std::uint32_t Status(const sound_buffer& b) {
    // Starts from a value no test expects, so a call that returns DS_OK without storing anything
    // is noticed.
    std::uint32_t s = 0xFFFF;
    EXPECT_EQ(b.get_status(&s), DS_OK);
    return s;
}

// The cursor is in bytes, not frames. The write cursor is not wanted, and null is accepted for it.
std::uint32_t PlayCursor(const sound_buffer& b) {
    std::uint32_t play = 0xFFFF;
    EXPECT_EQ(b.get_current_position(&play, nullptr), DS_OK);
    return play;
}

TEST(SoundMixer, NothingPlayingMixesSilence) {
    audio_mixer mixer;
    auto b = MakeBuffer(mixer, Ramp(64));
    for (std::int16_t s : Mix(mixer, 32)) {
        ASSERT_EQ(s, 0);
    }
    // A buffer that is not playing does not advance while others are mixed.
    EXPECT_EQ(PlayCursor(*b), 0u);
}

TEST(SoundMixer, FullVolumeMonoBufferReachesBothSidesUnchanged) {
    audio_mixer mixer;
    const std::vector<std::int16_t> ramp = Ramp(50);
    auto b = MakeBuffer(mixer, ramp);
    ASSERT_EQ(b->play(0), DS_OK);
    const std::vector<std::int16_t> out = Mix(mixer, 50);
    for (std::size_t i = 0; i < 50; ++i) {
        // The buffer has the output rate and full gain, so samples must pass through exactly, with
        // no rounding.
        ASSERT_EQ(out[2 * i], ramp[i]) << i;
        ASSERT_EQ(out[2 * i + 1], ramp[i]) << i;
    }
}

TEST(SoundMixer, OneShotStopsAtItsEndRewindsAndFallsSilent) {
    audio_mixer mixer;
    auto b = MakeBuffer(mixer, Ramp(100));
    ASSERT_EQ(b->play(0), DS_OK);
    EXPECT_EQ(Status(*b), DSBSTATUS_PLAYING);
    const std::vector<std::int16_t> out = Mix(mixer, 150);
    // Frame 99 is the last of the ramp, 100 * 100. It still has to be heard before the silence
    // starts.
    EXPECT_EQ(out[2 * 99], 100 * 100);
    for (std::size_t i = 100; i < 150; ++i) {
        ASSERT_EQ(out[2 * i], 0) << i;
    }
    EXPECT_EQ(Status(*b), 0u);
    // Reaching the end puts the cursor back to 0, unlike stop(), which leaves it in place.
    EXPECT_EQ(PlayCursor(*b), 0u);
    EXPECT_EQ(mixer.playing_count(), 0u);
}

TEST(SoundMixer, LoopingBufferWrapsToItsStartAndKeepsPlaying) {
    audio_mixer mixer;
    const std::vector<std::int16_t> ramp = Ramp(100);
    auto b = MakeBuffer(mixer, ramp);
    ASSERT_EQ(b->play(DSBPLAY_LOOPING), DS_OK);
    const std::vector<std::int16_t> out = Mix(mixer, 250);
    for (std::size_t i = 0; i < 250; ++i) {
        ASSERT_EQ(out[2 * i], ramp[i % 100]) << i;
    }
    EXPECT_EQ(Status(*b), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    // 250 frames are two full rounds and 50 frames more, which is byte 100.
    EXPECT_EQ(PlayCursor(*b), 50u * 2);
}

TEST(SoundMixer, PlayingAgainTakesTheNewLoopFlagAndKeepsTheCursor) {
    audio_mixer mixer;
    auto b = MakeBuffer(mixer, Ramp(100));
    ASSERT_EQ(b->play(DSBPLAY_LOOPING), DS_OK);
    Mix(mixer, 30);
    // Called while the buffer is already playing: it only drops the loop flag, and the cursor
    // stays at 30 frames or 60 bytes.
    ASSERT_EQ(b->play(0), DS_OK);
    EXPECT_EQ(Status(*b), DSBSTATUS_PLAYING);
    EXPECT_EQ(PlayCursor(*b), 60u);
    // The remaining 70 frames end exactly at the buffer's end. The status must already be 0, with
    // no further mix needed to notice it.
    Mix(mixer, 70);
    EXPECT_EQ(Status(*b), 0u);
}

TEST(SoundMixer, StopKeepsThePlayCursorAndPlayResumesThere) {
    audio_mixer mixer;
    const std::vector<std::int16_t> ramp = Ramp(100);
    auto b = MakeBuffer(mixer, ramp);
    ASSERT_EQ(b->play(0), DS_OK);
    Mix(mixer, 40);
    ASSERT_EQ(b->stop(), DS_OK);
    EXPECT_EQ(PlayCursor(*b), 80u);
    // Mixing while stopped gives silence and does not use up a frame, so the next play starts at
    // ramp[40], the first sample not yet heard.
    EXPECT_EQ(Mix(mixer, 1)[0], 0);
    ASSERT_EQ(b->play(0), DS_OK);
    EXPECT_EQ(Mix(mixer, 1)[0], ramp[40]);
}

TEST(SoundMixer, WriteCursorLeadsByTenMillisecondsOnlyWhilePlaying) {
    audio_mixer mixer;
    // 44100 stereo frames of 4 bytes, 176400 bytes in all.
    auto b = MakeBuffer(mixer, std::vector<std::int16_t>(2 * 44100), 2);  // one second
    std::uint32_t play = 1;
    std::uint32_t write = 1;
    ASSERT_EQ(b->get_current_position(&play, &write), DS_OK);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u);
    ASSERT_EQ(b->play(DSBPLAY_LOOPING), DS_OK);
    Mix(mixer, 1000);
    ASSERT_EQ(b->get_current_position(&play, &write), DS_OK);
    EXPECT_EQ(play, 4000u);
    // 10 ms is 441 frames at 44100 Hz, 1764 bytes of stereo, so the write cursor is at 5764.
    EXPECT_EQ(write, 4000u + 441 * 4);
    // Near the end the write cursor wraps to the start.
    ASSERT_EQ(b->set_current_position(4 * 44000), DS_OK);
    ASSERT_EQ(b->get_current_position(&play, &write), DS_OK);
    // 176000 + 1764 is 177764, which wraps past 176400 to byte 1364.
    EXPECT_EQ(write, (4u * 44000 + 441 * 4) % (4 * 44100));
    ASSERT_EQ(b->stop(), DS_OK);
    ASSERT_EQ(b->get_current_position(&play, &write), DS_OK);
    EXPECT_EQ(write, play);
}

TEST(SoundMixer, SetCurrentPositionRoundsDownToAFrameAndRefusesTheEnd) {
    audio_mixer mixer;
    auto b = MakeBuffer(mixer, Ramp(200), 2);  // 100 stereo frames, 400 bytes
    EXPECT_EQ(b->set_current_position(401), DSERR_INVALIDPARAM);
    // 400 is one past the last byte and is refused, not wrapped to 0.
    EXPECT_EQ(b->set_current_position(400), DSERR_INVALIDPARAM);
    // 203 lies inside the frame that starts at byte 200. Keeping the odd offset would mix up the
    // bytes and channels of each frame.
    ASSERT_EQ(b->set_current_position(203), DS_OK);
    EXPECT_EQ(PlayCursor(*b), 200u);
    ASSERT_EQ(b->play(0), DS_OK);
    const std::vector<std::int16_t> out = Mix(mixer, 1);
    // Byte 200 is sample 100, and the ramp counts from 1, so the left side is 101 * 100 and the
    // right side 102 * 100.
    EXPECT_EQ(out[0], 101 * 100);
    EXPECT_EQ(out[1], 102 * 100);
}

TEST(SoundMixer, AttenuationScalesByTwentyDecibelsPerDecade) {
    struct Case {
        // In hundredths of a decibel, so -2000 is -20 dB, a tenth of the amplitude.
        std::int32_t attenuation;
        double factor;
    };
    // The factor is 10 to the power of attenuation / 2000: -600 gives about 0.501. The last row is
    // the floor, which counts as full silence and not merely as -100 dB.
    const Case cases[] = {{0, 1.0},       {-600, std::pow(10.0, -0.3)},     {-2000, 0.1},
                          {-6000, 0.001}, {-9999, std::pow(10.0, -4.9995)}, {-10000, 0.0}};
    for (const Case& c : cases) {
        audio_mixer mixer;
        auto b = MakeBuffer(mixer, std::vector<std::int16_t>(16, 20000));
        ASSERT_EQ(b->set_volume(c.attenuation), DS_OK);
        std::int32_t back = 1;
        ASSERT_EQ(b->get_volume(&back), DS_OK);
        EXPECT_EQ(back, c.attenuation);
        ASSERT_EQ(b->play(0), DS_OK);
        const std::vector<std::int16_t> out = Mix(mixer, 1);
        // Allows a difference of 1 for rounding in the gain and in the sample.
        EXPECT_NEAR(out[0], 20000 * c.factor, 1.0) << c.attenuation;
        EXPECT_EQ(out[0], out[1]) << c.attenuation;
    }
}

TEST(SoundMixer, PanAttenuatesTheOtherSide) {
    struct Case {
        std::int32_t pan;
        double left;
        double right;
    };
    // Positive pan moves the sound right by turning the left side down, and negative pan does the
    // opposite. The nearer side stays at full level, so 600 gives 0.501 on the left and 1.0 on the
    // right.
    const Case cases[] = {{0, 1.0, 1.0},
                          {600, std::pow(10.0, -0.3), 1.0},
                          {-2000, 1.0, 0.1},
                          {10000, 0.0, 1.0},
                          {-10000, 1.0, 0.0}};
    for (const Case& c : cases) {
        audio_mixer mixer;
        auto b = MakeBuffer(mixer, std::vector<std::int16_t>(16, 20000));
        ASSERT_EQ(b->set_pan(c.pan), DS_OK);
        ASSERT_EQ(b->play(0), DS_OK);
        const std::vector<std::int16_t> out = Mix(mixer, 1);
        EXPECT_NEAR(out[0], 20000 * c.left, 1.0) << c.pan;
        EXPECT_NEAR(out[1], 20000 * c.right, 1.0) << c.pan;
    }
}

TEST(SoundMixer, SettingsNeedTheirControlFlagAndStayInRange) {
    audio_mixer mixer;
    // Created with no control flags, so each setting is unavailable.
    auto plain = MakeBuffer(mixer, Ramp(16), 1, 44100, 0);
    EXPECT_EQ(plain->set_volume(-100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->set_pan(100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->set_frequency(22050), DSERR_CONTROLUNAVAIL);
    std::int32_t v = 0;
    // Reading the volume needs the flag as well, not just changing it.
    EXPECT_EQ(plain->get_volume(&v), DSERR_CONTROLUNAVAIL);

    auto b = MakeBuffer(mixer, Ramp(16));
    EXPECT_EQ(b->set_volume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->set_volume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->set_pan(10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->set_pan(-10001), DSERR_INVALIDPARAM);
    // The accepted range is 100 to 200000, both ends included; 99 and 200001 are the nearest
    // values outside.
    EXPECT_EQ(b->set_frequency(99), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->set_frequency(200001), DSERR_INVALIDPARAM);
    ASSERT_EQ(b->set_frequency(200000), DS_OK);
    // Goes back to the rate the buffer was created with, 44100, after the change to 200000.
    ASSERT_EQ(b->set_frequency(DSBFREQUENCY_ORIGINAL), DS_OK);
    std::uint32_t f = 0;
    ASSERT_EQ(b->get_frequency(&f), DS_OK);
    EXPECT_EQ(f, 44100u);
}

TEST(SoundMixer, HalfRateBufferIsInterpolatedToTwiceItsLength) {
    audio_mixer mixer;
    auto b = MakeBuffer(mixer, {0, 1000, 2000, 3000}, 1, 22050);
    ASSERT_EQ(b->play(0), DS_OK);
    const std::vector<std::int16_t> out = Mix(mixer, 10);
    // Each output frame moves half a source frame, so every second value is the mean of its
    // neighbours. After the last sample the buffer fades towards silence, (3000 + 0) / 2 = 1500,
    // and then ends: 4 source frames last 8 output frames.
    const std::int16_t expected[] = {0, 500, 1000, 1500, 2000, 2500, 3000, 1500, 0, 0};
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(out[2 * i], expected[i]) << i;
    }
    EXPECT_EQ(Status(*b), 0u);
}

TEST(SoundMixer, RaisedFrequencySkipsFramesAndMovesTheCursorFaster) {
    audio_mixer mixer;
    const std::vector<std::int16_t> ramp = Ramp(100);
    auto b = MakeBuffer(mixer, ramp);
    ASSERT_EQ(b->set_frequency(88200), DS_OK);
    ASSERT_EQ(b->play(0), DS_OK);
    const std::vector<std::int16_t> out = Mix(mixer, 10);
    for (std::size_t i = 0; i < 10; ++i) {
        // At 88200 Hz each output frame moves two source frames and lands exactly on one, so there
        // is nothing to interpolate.
        EXPECT_EQ(out[2 * i], ramp[2 * i]) << i;
    }
    // 10 output frames used up 20 source frames of 2 bytes each.
    EXPECT_EQ(PlayCursor(*b), 20u * 2);
}

TEST(SoundMixer, LoopingResampledBufferInterpolatesAcrossTheWrap) {
    audio_mixer mixer;
    auto b = MakeBuffer(mixer, {1000, 3000}, 1, 22050);
    ASSERT_EQ(b->play(DSBPLAY_LOOPING), DS_OK);
    const std::vector<std::int16_t> out = Mix(mixer, 6);
    // The fourth value lies between the last sample and the first one of the next round: (3000 +
    // 1000) / 2 = 2000. A one-shot buffer would head for silence there instead.
    const std::int16_t expected[] = {1000, 2000, 3000, 2000, 1000, 2000};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(out[2 * i], expected[i]) << i;
    }
}

TEST(SoundMixer, SumsSaturateAtSixteenBits) {
    audio_mixer mixer;
    auto high1 = MakeBuffer(mixer, {30000, -30000, 20000});
    auto high2 = MakeBuffer(mixer, {30000, -30000, -25000});
    ASSERT_EQ(high1->play(0), DS_OK);
    ASSERT_EQ(high2->play(0), DS_OK);
    const std::vector<std::int16_t> out = Mix(mixer, 3);
    // 60000 and -60000 are held at the 16-bit limits instead of wrapping to the other sign, while
    // 20000 - 25000 fits and stays exact. The even indexes are the left side of each frame.
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[2], -32768);
    EXPECT_EQ(out[4], -5000);
}

TEST(SoundMixer, EightBitSamplesAreUnsignedAroundOneHundredTwentyEight) {
    audio_mixer mixer;
    sound_buffer_desc desc;
    desc.bytes = 4;
    // Two 8-bit channels make a 2-byte frame, so the 4 bytes are two stereo frames.
    desc.format = Format(2, 44100, 8);
    std::unique_ptr<sound_buffer> b;
    ASSERT_EQ(mixer.create_buffer(desc, &b), DS_OK);
    void* p1 = nullptr;
    std::uint32_t n1 = 0;
    ASSERT_EQ(b->lock(0, 4, &p1, &n1, nullptr, nullptr, 0), DS_OK);
    const std::uint8_t bytes[] = {255, 0, 128, 64};
    std::memcpy(p1, bytes, 4);
    ASSERT_EQ(b->unlock(p1, 4, nullptr, 0), DS_OK);
    ASSERT_EQ(b->play(0), DS_OK);
    const std::vector<std::int16_t> out = Mix(mixer, 2);
    // Each byte becomes (b - 128) * 256: 255 gives 32512, 0 gives -32768, 128 is silence and 64
    // gives -16384.
    EXPECT_EQ(out[0], 127 * 256);
    EXPECT_EQ(out[1], -32768);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], -64 * 256);
}

TEST(SoundMixer, BufferDestroyedWhilePlayingLeavesTheMix) {
    audio_mixer mixer;
    auto b = MakeBuffer(mixer, Ramp(100));
    ASSERT_EQ(b->play(DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(mixer.playing_count(), 1u);
    // Destroying a playing buffer must take it out of the mixer's list, or the next mix would read
    // freed memory.
    b.reset();
    EXPECT_EQ(mixer.playing_count(), 0u);
    EXPECT_EQ(Mix(mixer, 4)[0], 0);
}

TEST(SoundMixer, BufferThatOutlivesItsMixerCannotPlay) {
    auto mixer = std::make_unique<audio_mixer>();
    auto b = MakeBuffer(*mixer, Ramp(100));
    ASSERT_EQ(b->play(DSBPLAY_LOOPING), DS_OK);
    // The mixer goes first here, so the buffer must not reach back to it afterwards. It reports
    // itself stopped and refuses to play, while status calls keep working.
    mixer.reset();
    EXPECT_EQ(Status(*b), 0u);
    EXPECT_EQ(b->play(0), DSERR_BUFFERLOST);
}

TEST(SoundMixer, CreationRefusesWhatDirectSoundRefuses) {
    struct Case {
        const char* what;
        std::uint32_t flags;
        std::uint32_t bytes;
        PCMWAVEFORMAT format;
        HRESULT result;
    };
    const PCMWAVEFORMAT mono = Format(1, 44100);
    PCMWAVEFORMAT misaligned = mono;
    // A mono 16-bit frame is 2 bytes, so 4 contradicts the other fields.
    misaligned.nBlockAlign = 4;
    PCMWAVEFORMAT not_pcm = mono;
    // Any tag other than WAVE_FORMAT_PCM will do; the remaining fields stay valid, so the tag
    // alone causes the refusal.
    not_pcm.wFormatTag = 3;
    // Each refused row spoils one thing. The 6-byte rows hold exactly one frame of their format,
    // three 16-bit or two 24-bit samples, so the size cannot be the cause. Four bytes are accepted
    // and three are not, and contradictory flags give DSERR_INVALIDPARAM while bad formats give
    // DSERR_BADFORMAT.
    const Case cases[] = {
        {"plain", 0, 4, mono, DS_OK},
        {"too small", 0, 3, mono, DSERR_INVALIDPARAM},
        {"too large", 0, DSBSIZE_MAX + 1, mono, DSERR_INVALIDPARAM},
        {"primary", DSBCAPS_PRIMARYBUFFER, 4, mono, DSERR_INVALIDPARAM},
        {"both focus flags", DSBCAPS_GLOBALFOCUS | DSBCAPS_STICKYFOCUS, 4, mono,
         DSERR_INVALIDPARAM},
        {"global focus", DSBCAPS_GLOBALFOCUS, 4, mono, DS_OK},
        {"both locations", DSBCAPS_LOCHARDWARE | DSBCAPS_LOCSOFTWARE, 4, mono, DSERR_INVALIDPARAM},
        {"3D stereo", DSBCAPS_CTRL3D, 4, Format(2, 44100), DSERR_INVALIDPARAM},
        {"3D with pan", DSBCAPS_CTRL3D | DSBCAPS_CTRLPAN, 4, mono, DSERR_INVALIDPARAM},
        {"3D mono", DSBCAPS_CTRL3D, 4, mono, DS_OK},
        {"not PCM", 0, 4, not_pcm, DSERR_BADFORMAT},
        {"three channels", 0, 6, Format(3, 44100), DSERR_BADFORMAT},
        {"24 bits", 0, 6, Format(2, 44100, 24), DSERR_BADFORMAT},
        {"misaligned", 0, 4, misaligned, DSERR_BADFORMAT},
        {"rate too low", 0, 4, Format(1, 99), DSERR_BADFORMAT},
        {"rate too high", 0, 4, Format(1, 200001), DSERR_BADFORMAT},
    };
    audio_mixer mixer;
    for (const Case& c : cases) {
        sound_buffer_desc desc;
        desc.flags = c.flags;
        desc.bytes = c.bytes;
        desc.format = c.format;
        std::unique_ptr<sound_buffer> b;
        EXPECT_EQ(mixer.create_buffer(desc, &b), c.result) << c.what;
        // A buffer is handed out exactly when creation succeeds; after a refusal the pointer stays
        // null.
        EXPECT_EQ(b != nullptr, c.result == DS_OK) << c.what;
    }
    // The description itself is valid, so only the null output pointer can be refused here.
    EXPECT_EQ(mixer.create_buffer(sound_buffer_desc{0, 4, mono}, nullptr), DSERR_INVALIDPARAM);
}

TEST(SoundMixer, AttenuationGainIsFullAtZeroAndNothingAtTheFloor) {
    // Gains are fixed-point numbers in which 65536 stands for 1.0.
    EXPECT_EQ(platform::attenuation_to_gain(0), 65536);
    // Values above 0 do not amplify; they count as 0.
    EXPECT_EQ(platform::attenuation_to_gain(5), 65536);
    // A tenth of 65536 is 6553.6, rounded to the nearest whole number and not cut off.
    EXPECT_EQ(platform::attenuation_to_gain(-2000), 6554);
    EXPECT_EQ(platform::attenuation_to_gain(-10000), 0);
    EXPECT_EQ(platform::attenuation_to_gain(-20000), 0);
    // About 2.07 before rounding, so a very quiet sound is still not cut to nothing above the
    // floor.
    EXPECT_GT(platform::attenuation_to_gain(-9000), 0);
}

}  // namespace
