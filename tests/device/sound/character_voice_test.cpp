// The character voice table: its rows, the settings page's change of a
// character's word, and the last voices written back at exit.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "base/store/registry.h"
#include "device/sound/character_voice.h"
#include "device/sound/sound_levels.h"
#include "device/sound_byname_fixture.h"

namespace {

using byname_testing::settings_folder;

class CharacterVoices : public ::testing::Test {
protected:
    // Levels and voices outlive a single test, so they are reset on both sides of it. settings_ is
    // built before SetUp and destroyed after TearDown, so both resets run while it exists.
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

TEST_F(CharacterVoices, TheTableHoldsFourRowsWithTheirMarkers) {
    const auto rows = CharacterVoiceRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].id, 1191);
    EXPECT_EQ(std::u16string(rows[0].marker), u"*");
    EXPECT_EQ(rows[1].marker, nullptr);
    EXPECT_EQ(rows[2].marker, nullptr);
    EXPECT_EQ(std::u16string(rows[3].marker), u"*");
    EXPECT_EQ(std::u16string(rows[1].key), u"MIRELLE");
    // A name is matched by its leading letters without regard to case: "tv0001" finds the row that
    // "Tv0001" uses further down. A lone "M" is too short to match any row.
    EXPECT_EQ(FindCharacterVoiceRow(u"tv0001"), 2);
    EXPECT_EQ(FindCharacterVoiceRow(u"Zz0001"), -1);
    EXPECT_EQ(FindCharacterVoiceRow(u"M"), -1);
}

// One change on the settings page and the word it must leave. The volume, held to 0..100, is in
// the low bits; 0x10000 is set when the voice is switched off, and 0x20000 when the `female` value
// is 0. So volume 70, enabled, with `female` 0 gives 0x46 + 0x20000 = 0x20046.
struct SettingCase {
    std::int32_t volume;
    bool enabled;
    std::uint32_t female_switch;
    std::uint32_t word;
};

TEST_F(CharacterVoices, TheSettingsPageSetsVolumeAndSwitches) {
    const SettingCase cases[] = {
        {40, false, 1, 0x10028u}, {40, true, 1, 0x28u},    {150, true, 1, 100u},
        {-5, true, 1, 0u},        {70, true, 0, 0x20046u}, {0, false, 0, 0x30000u},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.volume);
        // A fresh table for each case keeps the bits of the previous word out of this one, because
        // a setting preserves bits it does not own.
        ResetCharacterVoicesForTesting();
        RegWriteDword(c.female_switch, u"voice", u"female");
        SetCharacterVoiceSetting(1030, c.volume, c.enabled);
        EXPECT_EQ(GetCharacterVoiceSetting(1), c.word);
    }
}

TEST_F(CharacterVoices, TheSettingKeepsOtherBitsAndIgnoresUnknownIds) {
    // Volume 50 (0x32) with the top bit set as well. The reset after the write makes the table
    // take up the stored word; setting 40 and off then gives 0x28 + 0x10000, with the top bit
    // still there.
    RegWriteDword(0x80000032u, u"voice", u"TAVISHA");
    ResetCharacterVoicesForTesting();
    SetCharacterVoiceSetting(1014, 40, false);
    EXPECT_EQ(GetCharacterVoiceSetting(2), 0x80010028u);
    // No row has this id, so row 0 still reads 100 with no switch set.
    SetCharacterVoiceSetting(4242, 10, false);
    EXPECT_EQ(GetCharacterVoiceSetting(0), 100u);
    // The new word is the one the volume lookup uses.
    EXPECT_EQ(GetCharacterVoiceVolume(u"Tv0001", false), 0);
    SetCharacterVoiceSetting(1014, 60, true);
    EXPECT_EQ(GetCharacterVoiceVolume(u"Tv0001", false), 60);
}

TEST_F(CharacterVoices, LastVoicesAreWrittenWithTheirNul) {
    // Passing true records the name as the character's last voice; the lookups with false in the
    // test above ask for the volume alone.
    GetCharacterVoiceVolume(u"Ml00040", true);
    GetCharacterVoiceVolume(u"Zz0009", true);  // nobody's: not stored
    SaveCharacterLastVoices();
    char16_t text[16] = {};
    std::uint32_t size = 0;
    ASSERT_TRUE(RegReadValue(u"voice", u"S_MIRELLE", text, sizeof text, &size));
    // Seven characters and the NUL, at two bytes each, make 16 bytes.
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(std::u16string(text), u"Ml00040");
    // With the table reset, the name has to come back from the stored value.
    ResetCharacterVoicesForTesting();
    EXPECT_EQ(GetCharacterLastVoice(u"ml"), u"Ml00040");
}

}  // namespace
