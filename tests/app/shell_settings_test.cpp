/*
 * Checks how stored values become the global Settings, and how settings turn into device values
 * such as texture filters, volume levels and window colours. The fixture tests write to the store,
 * run a load function, and read back Settings or the device globals. Those globals outlive a test,
 * so the fixture puts them back afterwards. The plain tests call the conversion functions directly
 * and need no store.
 */
#include "app/settings.h"

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "base/store/registry.h"
#include "device/common/shell_values.h"
#include "device/sound/sound_levels.h"
#include "device/texture/d3d_texture.h"
#include "shell_fixture.h"

namespace {

class StartupSettings : public ::testing::Test {
protected:
    void SetUp() override { Settings = DefaultShellSettings(); }
    void TearDown() override {
        Settings = DefaultShellSettings();
        ResetSoundLevelsForTesting();
        MipMap = 1;
        TextureFilterMin = 1;
        TextureFilterMag = 1;
    }
    static void Store(const char16_t* name, std::uint32_t value) {
        ASSERT_TRUE(RegWriteDword(value, u"main", name));
    }
    shell_testing::UserFolders folders_;
};

TEST_F(StartupSettings, AnEmptyStoreKeepsEveryDefault) {
    LoadStartupSettings(false);
    const ShellSettings d = DefaultShellSettings();
    EXPECT_EQ(Settings.TextSpeed, 8);
    EXPECT_EQ(Settings.MsgAutoInterval, 1000);
    EXPECT_EQ(Settings.SoundVolume, 95);
    EXPECT_EQ(Settings.MusicVolume, 35);
    EXPECT_EQ(Settings.WndColor, 0x99FFFFFFu);
    // The two colour forms agree: alpha 0x99 is 153, and white has no hue or saturation.
    EXPECT_EQ(Settings.WndColorHSV, (WindowColorHsv{0, 0, 255, 153}));
    EXPECT_EQ(Settings.CaptureFormat, 3);
    EXPECT_EQ(Settings.BtlSortMode, 2);
    EXPECT_EQ(Settings.EnableImageCache, d.EnableImageCache);
    EXPECT_EQ(Settings.Language, 0);
}

TEST_F(StartupSettings, StoredValuesReplaceTheDefaults) {
    Store(u"TextSpeed", 3);
    Store(u"BalloonTime", 250);
    Store(u"TextureFilterMin", 5);
    Store(u"EnableImageCache", 0);
    LoadStartupSettings(false);
    EXPECT_EQ(Settings.TextSpeed, 3);
    EXPECT_EQ(Settings.BalloonTime, 250);
    EXPECT_EQ(Settings.TextureFilterMin, 5);
    EXPECT_EQ(TextureFilterMin, 5) << "the device layer gets the filter too";
    EXPECT_FALSE(D3D_EnableImageCache);
}

TEST_F(StartupSettings, VolumesAboveOneHundredFallBackToTheirOwnDefaults) {
    struct Case {
        const char16_t* name;
        std::uint32_t stored;
        std::int32_t ShellSettings::*field;
        std::int32_t expected;
    };
    // A channel volume above 100 is not cut down to 100 but replaced by that field's own default,
    // so a SoundVolume of 150 gives 95. Exactly 100 is accepted, and MasterVolume has no such
    // limit, so its 150 stays.
    const Case cases[] = {
        {u"SoundVolume", 150, &ShellSettings::SoundVolume, 95},
        {u"MusicVolume", 101, &ShellSettings::MusicVolume, 35},
        {u"VoiceVolume", 200, &ShellSettings::VoiceVolume, 100},
        {u"BackVolume", 101, &ShellSettings::BackVolume, 100},
        {u"SoundVolume", 100, &ShellSettings::SoundVolume, 100},
        {u"MasterVolume", 150, &ShellSettings::MasterVolume, 150},
    };
    for (const Case& c : cases) {
        Settings = DefaultShellSettings();
        Store(c.name, c.stored);
        LoadStartupSettings(false);
        EXPECT_EQ(Settings.*(c.field), c.expected) << "stored " << c.stored;
        ASSERT_TRUE(RegDeleteSetting(u"main", c.name));
    }
}

TEST_F(StartupSettings, ColourRecordOfSixteenBytesWinsOverTheColour) {
    const std::int32_t record[4] = {120, 255, 255, 255};
    ASSERT_TRUE(RegWriteValue(u"main", u"WndColorHSV", REG_BINARY, record, sizeof(record)));
    Store(u"WndColor", 0x11223344);
    LoadStartupSettings(false);
    EXPECT_EQ(Settings.WndColorHSV, (WindowColorHsv{120, 255, 255, 255}));
    // Hue 120 at full saturation and value is pure green, so the stored 0x11223344 had no part in
    // it.
    EXPECT_EQ(Settings.WndColor, 0xFF00FF00u);
}

TEST_F(StartupSettings, ColourRecordOfAnotherSizeIsIgnored) {
    // Three values make 12 bytes, not 16, so the load falls back to WndColor and derives the HSV
    // form from it: opaque red gives hue 0.
    const std::int32_t record[3] = {120, 255, 255};
    ASSERT_TRUE(RegWriteValue(u"main", u"WndColorHSV", REG_BINARY, record, sizeof(record)));
    Store(u"WndColor", 0xFFFF0000u);
    LoadStartupSettings(false);
    EXPECT_EQ(Settings.WndColor, 0xFFFF0000u);
    EXPECT_EQ(Settings.WndColorHSV, (WindowColorHsv{0, 255, 255, 255}));
}

TEST_F(StartupSettings, NineOnTwelveIsForcedOffWithoutTheInterface) {
    Store(u"D3D9On12", 1);
    LoadStartupSettings(false);
    // The override reaches only the loaded setting. The store still holds 1, which the second load
    // picks up.
    EXPECT_EQ(Settings.D3D9On12, 0);
    LoadStartupSettings(true);
    EXPECT_EQ(Settings.D3D9On12, 1);
}

TEST_F(StartupSettings, SafetyPauseIsReadOnlyAfterAnUncleanExit) {
    Store(u"SafetyPause", 1);
    LoadStartupSettings(false);
    EXPECT_EQ(Settings.SafetyPause, 0);
    // A SafetyQuit of 1 marks a run that did not reach its normal end, and only then does the
    // stored SafetyPause count.
    Store(u"SafetyQuit", 1);
    LoadStartupSettings(false);
    EXPECT_EQ(Settings.SafetyPause, 1);
}

TEST_F(StartupSettings, VoiceSectionGroupSwitchesDefaultToOn) {
    LoadVoiceSettings();
    EXPECT_EQ(Settings.VoiceMale, 1);
    EXPECT_EQ(Settings.VoiceFemale, 1);
    ASSERT_TRUE(RegWriteDword(0, u"voice", u"female"));
    LoadVoiceSettings();
    EXPECT_EQ(Settings.VoiceFemale, 0);
}

TEST(StartupVolumeLevelsTest, MasterMuteSilencesAllFourLevels) {
    ShellSettings s = DefaultShellSettings();
    s.MasterMute = 1;
    const StartupVolumeLevels l = ComputeStartupVolumeLevels(s);
    EXPECT_EQ(l.music, 0);
    EXPECT_EQ(l.sound, LinearToVolume(0.0));
    EXPECT_EQ(l.voice, LinearToVolume(0.0));
    EXPECT_EQ(l.back_voice, LinearToVolume(0.0));
}

TEST(StartupVolumeLevelsTest, LevelsFollowChannelTimesMaster) {
    ShellSettings s = DefaultShellSettings();
    s.MasterVolume = 50;
    s.SoundVolume = 95;
    s.MusicVolume = 35;
    s.VoiceMute = 1;
    const StartupVolumeLevels l = ComputeStartupVolumeLevels(s);
    // Music is channel times master on a scale of 10000: 35 * 50 = 1750. The others pass through
    // LinearToVolume, where sound is 0.95 * 0.5 = 0.475. VoiceMute silences voice but leaves
    // back_voice at 1.0 * 0.5.
    EXPECT_EQ(l.music, 1750);
    EXPECT_EQ(l.sound, LinearToVolume(0.475));
    EXPECT_EQ(l.voice, LinearToVolume(0.0));
    EXPECT_EQ(l.back_voice, LinearToVolume(0.5));
    s.MasterVolume = 150;  // not clamped, but the levels stay in range
    // 100 * 150 would be 15000, so the level is held at 10000.
    EXPECT_EQ(ComputeStartupVolumeLevels(s).back_voice, 10000);
    EXPECT_EQ(ComputeStartupVolumeLevels(s).music, 5250);
}

TEST(WindowColour, ArgbAndHsvConvertAsTheMessagePageDoes) {
    EXPECT_EQ(ArgbToHsv(0x99FFFFFF), (WindowColorHsv{0, 0, 255, 153}));
    EXPECT_EQ(ArgbToHsv(0xFF00FF00), (WindowColorHsv{120, 255, 255, 255}));
    EXPECT_EQ(ArgbToHsv(0xFF0000FF), (WindowColorHsv{240, 255, 255, 255}));
    // Red 255, green 0 and blue 128 give 60 * (0 - 128) / 255, about -30, which becomes 330.
    EXPECT_EQ(ArgbToHsv(0x80FF0080).hue, 330) << "a negative hue gets 360 added";
    EXPECT_EQ(HsvToArgb({0, 0, 255, 0x99}), 0x99FFFFFFu);
    EXPECT_EQ(HsvToArgb({0, 255, 255, 255}), 0xFFFF0000u);
    EXPECT_EQ(HsvToArgb({120, 255, 255, 255}), 0xFF00FF00u);
}

// Hues of -240 and 120 are a full turn of 360 apart, so they must name the same colour.
TEST(WindowColour, AStoredNegativeHueStillGivesAColour) {
    // The record comes from the settings file; any value must convert.
    EXPECT_EQ(HsvToArgb({-240, 255, 255, 255}), HsvToArgb({120, 255, 255, 255}));
}

TEST(TextureFilters, CodesGiveTheirAnisotropy) {
    EXPECT_EQ(TextureFilterAnisotropy(0), 1u);
    EXPECT_EQ(TextureFilterAnisotropy(1), 1u);
    EXPECT_EQ(TextureFilterAnisotropy(2), 2u);
    EXPECT_EQ(TextureFilterAnisotropy(5), 16u);
    // Codes from 1 up give 1 << (code - 1), so 5 gives 16. The shift stops at 30, which keeps a
    // large code within the width of the integer.
    EXPECT_EQ(TextureFilterAnisotropy(99), 1u << 30);
}

}  // namespace

namespace {

TEST_F(StartupSettings, TheMasteredMusicVolumeIsTheMusicLevelLoweredByMusicRequests) {
    Store(u"MusicVolume", 40);
    LoadStartupSettings(false);
    ASSERT_EQ(VolumeLevels.music, 4000);
    EXPECT_EQ(GetMasteredMusicVolume(), 4000);
    // The 0.25 is the share that remains, not the share taken away: 4000 * 0.25 = 1000.
    VolumeReductionHandle lower = AddVolumeReduction(0.25, true, false);
    EXPECT_EQ(GetMasteredMusicVolume(), 1000);
    EndVolumeReduction(lower);
    EXPECT_EQ(GetMasteredMusicVolume(), 4000);
}

}  // namespace
