// The volume settings sounds play at: levels, the master lowering requests,
// and each speaker's own voice volume.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "base/store/registry.h"
#include "device/sound/character_voice.h"
#include "device/sound/sound_levels.h"
#include "device/sound_byname_fixture.h"

namespace {

using byname_testing::settings_folder;

// Checks the arithmetic between the volume settings and the level a sound plays at, from 0 for
// silence to 10000 for full. Percentages and mutes give each channel its level, temporary requests
// lower the master or the music on top of that, and a speaker's stored word decides how loud that
// voice is. This state is global, so it is reset both before and after each test. The settings
// folder is a member, which keeps it in place while both resets run.
class SoundLevels : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSoundLevelsForTesting();
        ResetCharacterVoicesForTesting();
    }
    void TearDown() override {
        ResetSoundLevelsForTesting();
        ResetCharacterVoicesForTesting();
    }
    settings_folder settings_;
};

TEST_F(SoundLevels, LinearVolumeBecomesALevel) {
    // The expected values fit 10000 + 3320 * log10(x) with the fraction of the attenuation
    // dropped: 0.5 gives -999.4 and so 9001, 0.001 gives -9960 and so 40. NaN, zero and negative
    // input give 0, as does 1e-9, whose result would be far below the range.
    EXPECT_EQ(LinearToVolume(0.5), 9001);
    EXPECT_EQ(LinearToVolume(0.001), 40);
    EXPECT_EQ(LinearToVolume(0.0), 0);
    EXPECT_EQ(LinearToVolume(-1.0), 0);
    EXPECT_EQ(LinearToVolume(1.0), 10000);
    EXPECT_EQ(LinearToVolume(std::nan("")), 0);
    EXPECT_EQ(LinearToVolume(1e-9), 0);
}

TEST_F(SoundLevels, ChannelsScaleByTheirPercentagesAndMutes) {
    VolumeSettings s;
    s.master = 50;
    s.sound = 95;
    s.voice = 100;
    SetVolumeSettings(s);
    // The percentages multiply: 0.50 * 0.95 = 0.475 for sounds and 0.50 * 1.00 for voices.
    EXPECT_EQ(ScaleSoundVolume(100.0), LinearToVolume(0.475));
    EXPECT_EQ(ScaleVoiceVolume(100.0), LinearToVolume(0.5));
    // 400 percent of 0.5 is 2.0, which is held at the full level.
    EXPECT_EQ(ScaleVoiceVolume(400.0), 10000);
    s.voice_mute = 1;
    SetVolumeSettings(s);
    EXPECT_EQ(ScaleVoiceVolume(100.0), 0);
    EXPECT_EQ(ScaleSoundVolume(100.0), LinearToVolume(0.475));
    s.master_mute = 1;
    SetVolumeSettings(s);
    EXPECT_EQ(ScaleSoundVolume(100.0), 0);
}

TEST_F(SoundLevels, LoweringRequestsApplyTheirLowestFactorUntilTheyEnd) {
    EXPECT_EQ(ApplyMasterVolume(7000), 7000);
    // The first flag lowers music, the second sounds. The lowest factor wins and factors are not
    // multiplied, so 0.5 and 0.25 together give 0.25. The 0.1 request concerns music only and
    // leaves the master as it is.
    VolumeReductionHandle half = AddVolumeReduction(0.5, false, true);
    VolumeReductionHandle quarter = AddVolumeReduction(0.25, false, true);
    VolumeReductionHandle music = AddVolumeReduction(0.1, true, false);
    EXPECT_NE(half.id, 0);
    EXPECT_NE(half.id, quarter.id);
    EXPECT_EQ(ApplyMasterVolume(10000), LinearToVolume(0.25));
    EXPECT_EQ(ApplyMasterVolume(0), 0);
    EXPECT_DOUBLE_EQ(GetVolumeLowering().music, 0.1);

    EndVolumeReduction(quarter);
    // Ending a request sets the caller's handle to 0, which is what makes a second end with the
    // same handle harmless to the requests still active.
    EXPECT_EQ(quarter.id, 0);
    EXPECT_EQ(ApplyMasterVolume(10000), LinearToVolume(0.5));
    EndVolumeReduction(quarter);  // a second end does nothing
    EndVolumeReduction(half);
    EXPECT_EQ(ApplyMasterVolume(7000), 7000);
    EndVolumeReduction(music);
    EXPECT_DOUBLE_EQ(GetVolumeLowering().music, 1.0);
}

TEST_F(SoundLevels, MusicIsLoweredOnlyByRequestsThatLowerMusic) {
    EXPECT_EQ(ApplyMasterMusicVolume(3500), 3500) << "no request";
    VolumeReductionHandle sound = AddVolumeReduction(0.5, false, true);
    EXPECT_EQ(ApplyMasterMusicVolume(3500), 3500) << "a sound-only request";
    VolumeReductionHandle music = AddVolumeReduction(0.3, true, false);
    // Music is scaled on the level itself, 3500 * 0.3 = 1050, unlike the master volume, which
    // takes its factor through the logarithmic scale.
    EXPECT_EQ(ApplyMasterMusicVolume(3500), 1050);
    EXPECT_EQ(ApplyMasterMusicVolume(10001), 3000) << "the level is kept within 0..10000 first";
    EXPECT_EQ(ApplyMasterMusicVolume(-5), 0);
    // 3333 * 0.3 is 999.9.
    EXPECT_EQ(ApplyMasterMusicVolume(3333), 999) << "truncated";
    EndVolumeReduction(music);
    EXPECT_EQ(ApplyMasterMusicVolume(3500), 3500);
    // Without a music request the level is handed back untouched, so the limit to 0..10000 does
    // not apply either.
    EXPECT_EQ(ApplyMasterMusicVolume(12000), 12000) << "unchanged while not lowered";
    EndVolumeReduction(sound);
}

TEST_F(SoundLevels, ANaNFactorRegistersNothingAndFactorsAreClamped) {
    EXPECT_EQ(AddVolumeReduction(std::numeric_limits<double>::quiet_NaN(), true, true).id, 0);
    // Factors are held within 0 and 1: -3 silences, and 7 cannot raise the level above what was
    // passed in.
    VolumeReductionHandle below = AddVolumeReduction(-3.0, false, true);
    EXPECT_EQ(ApplyMasterVolume(10000), 0);
    EndVolumeReduction(below);
    VolumeReductionHandle above = AddVolumeReduction(7.0, false, true);
    EXPECT_EQ(ApplyMasterVolume(6000), 6000);
    EndVolumeReduction(above);
}

TEST_F(SoundLevels, SpeakerVolumesFollowTheirSettingWords) {
    std::uint32_t word = 40;
    ASSERT_TRUE(RegWriteValue(u"voice", u"MIRELLE", REG_DWORD, &word, 4));
    // The shift binds tighter than the or, so this is volume 70 with bit 16 set. That bit mutes
    // the speaker and leaves the stored volume in place.
    word = 70 | 1u << 16;
    ASSERT_TRUE(RegWriteValue(u"voice", u"TAVISHA", REG_DWORD, &word, 4));
    struct case_t {
        const char16_t* name;
        std::int32_t volume;
    };
    // The first two letters choose the speaker, in either case. A name that fits no speaker, or is
    // too short to, plays at 100, and so does a speaker without a stored word. A leading star is
    // not skipped here and gives 0, as do null and empty names.
    const case_t cases[] = {
        {nullptr, 0},     {u"", 0},       {u"_narrator", 100}, {u"Ml00040", 40}, {u"ML00040", 40},
        {u"*Ml00040", 0}, {u"Tv0001", 0}, {u"La0001", 100},    {u"Xx0001", 100}, {u"M", 100},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(GetCharacterVoiceVolume(c.name, false), c.volume)
            << (c.name ? std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name))
                       : "(null)");
    }
    // The general voice level silences known speakers but not the narrator name, which stays at
    // 100.
    VoiceVolumeLevel = 0;
    EXPECT_EQ(GetCharacterVoiceVolume(u"Ml00040", false), 0);
    EXPECT_EQ(GetCharacterVoiceVolume(u"_narrator", false), 100);
}

TEST_F(SoundLevels, AFirstUseStoresTheDefaultWithTheGroupSwitch) {
    std::uint32_t off = 0;
    ASSERT_TRUE(RegWriteValue(u"voice", u"female", REG_DWORD, &off, 4));
    EXPECT_EQ(GetCharacterVoiceVolume(u"La0001", false), 0);
    std::uint32_t stored = 0;
    ASSERT_TRUE(RegReadValue(u"voice", u"LADIES", &stored, 4));
    // The group switch was 0, so the default of 100 is stored with bit 17 set and the speaker is
    // silent. MENS has no such switch set and gets the plain 100.
    EXPECT_EQ(stored, 100u | 1u << 17);
    EXPECT_EQ(GetCharacterVoiceVolume(u"Me0001", true), 100);
    ASSERT_TRUE(RegReadValue(u"voice", u"MENS", &stored, 4));
    EXPECT_EQ(stored, 100u);
}

TEST_F(SoundLevels, LastVoicesAreRememberedAndSaved) {
    const char16_t earlier[] = u"Tv0009";
    ASSERT_TRUE(RegWriteValue(u"voice", u"S_TAVISHA", REG_SZ, earlier, sizeof(earlier)));
    // Nothing has been spoken since the reset, so the answer comes from the stored value.
    EXPECT_EQ(GetCharacterLastVoice(u"Tv"), u"Tv0009");
    GetCharacterVoiceVolume(u"Ml00041", true);
    // With false the volume is looked up without remembering the name, so Ml00041 stays the last
    // voice.
    GetCharacterVoiceVolume(u"Ml00042", false);
    EXPECT_EQ(GetCharacterLastVoice(u"Ml"), u"Ml00041");
    SaveCharacterLastVoices();
    char16_t text[32] = {};
    std::uint32_t size = 0;
    ASSERT_TRUE(RegReadValue(u"voice", u"S_MIRELLE", text, sizeof(text), &size));
    // Seven characters and the terminator, two bytes each.
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(std::u16string(text), u"Ml00041");
}

}  // namespace
