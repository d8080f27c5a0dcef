// Playing a decoded sound: gains, levels, pan, the caller's list and the
// volume settings it plays at.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/store/registry.h"
#include "device/sound/sound_volume.h"
#include "device/sound_byname_fixture.h"

namespace {

using namespace byname_testing;
using tavrin::sound::buffer_ptr;

// Follows a decoded sound from its requested gain, pan and volume settings to the device buffers
// that play it. One cached set of samples feeds as many DSSound objects as are asked for, and a
// gain above one is split over two of them, since a buffer can only be attenuated. With a list the
// caller receives the buffers and has to release them; without one they remove themselves after
// playing. The level is read when a sound starts, so tests set the global levels before calling
// play.
class SoundPlay : public ByName {};

TEST(SoundPan, LinearPanBecomesDevicePan) {
    struct case_t {
        float pan;
        std::int32_t device;
    };
    // The device value is the attenuation of the far side, which keeps 1 - |pan| of its gain: 0.25
    // leaves 0.75, or 414 down, and 0.5 leaves 0.5, or 999 down. At 0.9999999 so little is left
    // that the result is held at 10000, and pans outside -1..1 are held the same way.
    const case_t cases[] = {{-2.0f, -10000}, {-1.0f, -10000},     {-0.5f, -999},
                            {0.0f, 0},       {0.5f, 999},         {1.0f, 10000},
                            {3.0f, 10000},   {0.9999999f, 10000}, {0.25f, 414}};
    for (const case_t& c : cases) {
        EXPECT_EQ(tavrin::sound::pan_to_device(c.pan), c.device) << "pan " << c.pan;
    }
    // NaN has no side, so it plays in the centre.
    EXPECT_EQ(tavrin::sound::pan_to_device(std::nanf("")), 0);
}

TEST_F(SoundPlay, AGainAboveOnePlaysTwoBuffersOfHalfTheGain) {
    WriteSound("sound/se001.wav", 100);
    std::vector<DSSound*> list;
    ASSERT_TRUE(tavrin::sound::play(u"se001", 1.5f, 0.0f, &list));
    ASSERT_EQ(list.size(), 2u);
    for (DSSound* sound : list) {
        // Each buffer gets 1.5 / 2 = 0.75, which is -414.8 on the device scale, cut to -414.
        EXPECT_EQ(sound->volume, LinearToDSVolume(0.75));
        EXPECT_EQ(sound->volume, -414);
        EXPECT_TRUE(sound->GetStatus() & DSBSTATUS_PLAYING);
    }
    ReleaseAll(list);
    EXPECT_TRUE(g_DirectSound->sounds.empty());
}

TEST_F(SoundPlay, TheAttenuationFollowsTheLevelAndTheGain) {
    WriteSound("sound/se001.wav", 100);
    struct case_t {
        std::int32_t effect_level;
        float volume;
        std::int32_t attenuation;
    };
    // The level alone gives level - 10000, so 8000 is -2000. Together with a gain, both are
    // multiplied as linear factors and converted once, because adding two values that were already
    // cut could be off by one.
    const case_t cases[] = {
        {10000, 1.0f, 0},    {8000, 1.0f, -2000},
        {10000, 0.5f, -999}, {8000, 0.5f, LinearToDSVolume(DSVolumeToLinear(-2000) * 0.5)},
        {10000, 2.0f, 0},  // two buffers at gain 1
    };
    for (const case_t& c : cases) {
        EffectVolumeLevel = c.effect_level;
        std::vector<DSSound*> list;
        ASSERT_TRUE(tavrin::sound::play(u"se001", c.volume, 0.0f, &list));
        for (DSSound* sound : list) {
            EXPECT_EQ(sound->volume, c.attenuation)
                << "level " << c.effect_level << " volume " << c.volume;
            // Reads the buffer as well as the sound's field, since a ceiling could make the two
            // differ. The start value 1 is no valid volume.
            std::int32_t applied = 1;
            sound->buffer->get_volume(&applied);
            EXPECT_EQ(applied, c.attenuation);
        }
        ReleaseAll(list);
    }
}

TEST_F(SoundPlay, APanTakesThePanControl) {
    WriteSound("sound/se001.wav", 100);
    std::vector<DSSound*> list;
    ASSERT_TRUE(tavrin::sound::play(u"se001", 1.0f, 0.5f, &list));
    ASSERT_EQ(list.size(), 1u);
    // Pan control is asked for only when the pan is not zero, as the second half of the test
    // shows.
    EXPECT_EQ(list[0]->flags & static_cast<std::int32_t>(DSBCAPS_CTRLPAN),
              static_cast<std::int32_t>(DSBCAPS_CTRLPAN));
    std::int32_t pan = 0;
    ASSERT_EQ(list[0]->buffer->get_pan(&pan), S_OK);
    EXPECT_EQ(pan, 999);
    ReleaseAll(list);

    ASSERT_TRUE(tavrin::sound::play(u"se001", 1.0f, 0.0f, &list));
    // play appends to the list, so this reads the new sound only because ReleaseAll has emptied
    // it.
    EXPECT_EQ(list[0]->flags & static_cast<std::int32_t>(DSBCAPS_CTRLPAN), 0);
    ReleaseAll(list);
}

TEST_F(SoundPlay, WithoutAListTheBuffersEndThemselves) {
    WriteSound("sound/se001.wav", 100, 441);
    ASSERT_TRUE(tavrin::sound::play(u"se001", 1.5f, 0.0f));
    EXPECT_EQ(g_DirectSound->sounds.size(), 2u);
    // More than the 441 frames, so both buffers have stopped before the clock moves and the next
    // tick can remove them.
    Mix(1000);
    Advance(1000);
    EXPECT_TRUE(g_DirectSound->sounds.empty());
}

TEST_F(SoundPlay, EveryPlayMakesItsOwnBuffersFromTheSharedSamples) {
    WriteSound("sound/se001.wav", 300);
    std::vector<DSSound*> list;
    const buffer_ptr a = tavrin::sound::play(u"se001", 1.0f, 0.0f, &list);
    const buffer_ptr b = tavrin::sound::play(u"se001", 1.0f, 0.0f, &list);
    // The shared entry is the same while the DSSound objects differ, so two plays overlap instead
    // of restarting one another.
    EXPECT_EQ(a, b);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_NE(list[0], list[1]);
    // Both copies start at the same frame at full volume, 300 + 300.
    EXPECT_EQ(Mix(1)[0], 600);
    ReleaseAll(list);
}

TEST_F(SoundPlay, TheGainIsComputedAgainWhenTheVolumeChanges) {
    WriteSound("sound/se001.wav", 100);
    const buffer_ptr buffer = tavrin::sound::get_buffer(1, u"se001", 0);
    ASSERT_TRUE(buffer);
    // NaN marks a gain not worked out yet. It equals no number, so the first play cannot mistake
    // it for a valid result.
    EXPECT_TRUE(std::isnan(buffer->effective_gain));
    std::vector<DSSound*> list;
    ASSERT_TRUE(buffer->play(10000, &list, 0.5f, 0.0f));
    EXPECT_FLOAT_EQ(buffer->effective_gain, 0.5f);
    ASSERT_TRUE(buffer->play(10000, &list, 0.25f, 0.0f));
    EXPECT_FLOAT_EQ(buffer->effective_gain, 0.25f);
    EXPECT_FLOAT_EQ(buffer->requested_volume, 0.25f);
    // Volume 0 is refused before a buffer is made, so the list still holds the two earlier sounds.
    EXPECT_FALSE(buffer->play(10000, &list, 0.0f, 0.0f));
    EXPECT_EQ(list.size(), 2u);
    ReleaseAll(list);
}

TEST_F(SoundPlay, AVoicePlaysAtItsSpeakersVolume) {
    std::uint32_t half = 50;
    ASSERT_TRUE(RegWriteValue(u"voice", u"MIRELLE", REG_DWORD, &half, 4));
    WriteSound("voice/Ml00040.wav", 100);
    std::vector<DSSound*> list;
    // The last argument is the remember flag, so fetching the voice already records it, before it
    // is played.
    const buffer_ptr voice = tavrin::sound::get_buffer(tavrin::sound::kind_voice, u"Ml00040", 1);
    ASSERT_TRUE(voice);
    ASSERT_TRUE(voice->play(10000, &list, 1.0f, 0.0f));
    // The speaker's 50 percent multiplies the requested 1.0, and 0.5 is -999 on the device.
    EXPECT_FLOAT_EQ(voice->effective_gain, 0.5f);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->volume, -999);
    ReleaseAll(list);
    // The remember flag stored the name with its speaker.
    EXPECT_EQ(GetCharacterLastVoice(u"ml"), u"ML00040");
}

TEST_F(SoundPlay, SpeakingANameUsesTheVoiceLevel) {
    WriteSound("voice/zz1.wav", 100);
    // With effects silent, a sound can only come from the voice level: 8000 - 10000 = -2000.
    EffectVolumeLevel = 0;
    VoiceVolumeLevel = 8000;
    ASSERT_TRUE(tavrin::sound::speak_name(tavrin::sound::kind_voice, u"zz1", 0, 1.0f, 0.0f));
    ASSERT_EQ(g_DirectSound->sounds.size(), 1u);
    EXPECT_EQ(g_DirectSound->sounds[0]->volume, -2000);
    VoiceVolumeLevel = 0;
    EXPECT_FALSE(tavrin::sound::speak_name(tavrin::sound::kind_voice, u"zz1", 0, 0.9f, 0.0f));
}

TEST_F(SoundPlay, WithoutADeviceNothingPlays) {
    WriteSound("sound/se001.wav", 100);
    // The file is there, so only the missing device can be why play returns an empty pointer.
    g_DirectSound->Shutdown();
    EXPECT_FALSE(tavrin::sound::play(u"se001", 1.0f, 0.0f));
}

TEST(VolumeScope, LowersBothLevelsAndRestoresThem) {
    // There is no fixture here, so the test resets the global levels itself at both ends.
    ResetSoundLevelsForTesting();
    EffectVolumeLevel = 9000;
    VoiceVolumeLevel = 8000;
    {
        tavrin::sound::volume_scope_t silence(0.0f);
        EXPECT_EQ(EffectVolumeLevel, 0);
        EXPECT_EQ(VoiceVolumeLevel, 0);
    }
    EXPECT_EQ(EffectVolumeLevel, 9000);
    EXPECT_EQ(VoiceVolumeLevel, 8000);
    {
        tavrin::sound::volume_scope_t half(0.5f);
        // The scope works the levels out from the settings rather than scaling the current 9000.
        // With the default percentages that is 0.5 * 0.95 = 0.475 for sounds and 0.5 for voices.
        EXPECT_EQ(EffectVolumeLevel, ScaleSoundVolume(50.0));
        EXPECT_EQ(EffectVolumeLevel, LinearToVolume(0.475));
        EXPECT_EQ(VoiceVolumeLevel, LinearToVolume(0.5));
    }
    {
        tavrin::sound::volume_scope_t whole(1.0f);
        // A factor of 1 leaves the levels alone. Working them out from the settings would have
        // replaced 9000 with the level for 0.95.
        EXPECT_EQ(EffectVolumeLevel, 9000);
    }
    EXPECT_EQ(VoiceVolumeLevel, 8000);
    ResetSoundLevelsForTesting();
}

}  // namespace
