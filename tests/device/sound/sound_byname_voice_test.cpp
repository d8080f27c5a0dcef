// Battle voice lines: the voice table, the choice among a row's names and
// among several requests by event priority.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/store/registry.h"
#include "device/sound_byname_fixture.h"

namespace {

using namespace byname_testing;
using tavrin::sound::buffer_ptr;
using tavrin::sound::voice_t;

// Follows a battle voice line from request to playing buffer: the packed key finds a row in the
// voice table, the row offers up to three names, and the first name that can play gives the
// buffer. Tests write small sound files and a table through the fixture, then enter at the level
// they check: a row, one request, or a list ordered by event priority. The loaded table, the
// priorities built from it and the sound device are state shared between calls, so a test that
// changes the data must drop the matching state before it can expect another result.
class VoiceLines : public ByName {
protected:
    // Plays the row `n` times and counts the names that played.
    std::map<std::u16string, int> Tally(std::uint32_t key, int n) {
        std::map<std::u16string, int> tally;
        const tavrin::sound::voiceinf_t* row = tavrin::sound::find_voiceinf(key);
        EXPECT_NE(row, nullptr);
        for (int i = 0; i < n && row != nullptr; ++i) {
            const buffer_ptr played = tavrin::sound::play_voiceinf(*row, 1.0f, 0.0f);
            // A failed play counts under "(none)" instead of reading a name through a null buffer.
            // Names come back in upper case, so a row written as "Xa1" is tallied as "XA1".
            ++tally[played ? std::u16string(played->name.view()) : u"(none)"];
            // The device is replaced after plays 64, 128 and so on, so one device never takes more
            // than 64 of them; 1800 plays replace it 28 times.
            if (i % 64 == 63) {
                g_DirectSound->Shutdown();
                DirectSound::InitializeOffline(Timers());
            }
        }
        return tally;
    }
};

TEST(VoiceKey, PacksAndUnpacksWithSignExtension) {
    // The first field keeps its low 16 bits (0x2345), the second its low 8 bits (0xFF) in bits 16
    // to 23, and the third fills the top byte (0x7F). Higher bits are lost.
    EXPECT_EQ((voice_t{0x12345, 0x1FF, 0x7F}.key()), 0x7FFF2345u);
    // Unpacking reads each part as signed, so 0xFFFF becomes -1 and 0x81 becomes -127; a voice
    // outside those ranges does not survive the round trip.
    EXPECT_EQ((voice_t::from_key(0x81FFFFFFu)), (voice_t{-1, -1, -127}));
    EXPECT_EQ((voice_t::from_key(0x05000007u)), (voice_t{7, 0, 5}));
}

TEST(VoiceRecord, NamesStopAtTheirFieldEvenWithoutAZero) {
    tavrin::sound::voiceinf_t row{};
    // Bytes 8 to 79 become 36 UTF-16 units with no terminator, so only the field widths can end
    // the names.
    for (std::size_t i = 8; i < 80; i += 2) {
        row.bytes[i] = 'A';
        row.bytes[i + 1] = 0;
    }
    EXPECT_EQ(row.name(0).size(), 11u);
    EXPECT_EQ(row.name(1).size(), 12u);
    EXPECT_EQ(row.name(2).size(), 12u);
    // An index past the third name gives an empty name rather than the bytes that follow.
    EXPECT_EQ(row.name(3), u"");
}

TEST_F(VoiceLines, TheTableIsSortedByUnsignedKey) {
    // The rows are written out of order. Key(3, 0x90) is 0x90000003, which is negative as a signed
    // number and would then sort first; compared unsigned it comes last.
    WriteVoiceTable(
        {Row(Key(3, 0x90), 0, 0, u"c"), Row(Key(1, 1), 0, 0, u"a"), Row(Key(2, 1), 0, 0, u"b")});
    const tavrin::sound::voiceinf_t* high = tavrin::sound::find_voiceinf(Key(3, 0x90));
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(high->name(0), u"c");
    EXPECT_EQ(tavrin::sound::find_voiceinf(Key(2, 1))->name(0), u"b");
    EXPECT_EQ(tavrin::sound::find_voiceinf(Key(4, 1)), nullptr);
    tavrin::sound::voice_table_t& table = tavrin::sound::voice_table();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table.end()[-1].key(), Key(3, 0x90));
}

TEST_F(VoiceLines, AMissingTableFindsNothing) {
    EXPECT_EQ(tavrin::sound::find_voiceinf(Key(1, 1)), nullptr);
    EXPECT_FALSE(tavrin::sound::play_voice({1, 0, 1}, 1.0f, 0.0f));
    EXPECT_FALSE(tavrin::sound::speak({{1, 0, 1}, {2, 0, 1}}, 1.0f, 0.0f).buffer);
}

TEST_F(VoiceLines, ARowWithOnlyABaseNameAlwaysPlaysIt) {
    WriteSound("voice/Xa1.wav", 10);
    WriteVoiceTable({Row(Key(5, 3), 0, 0, u"Xa1")});
    const auto tally = Tally(Key(5, 3), 20);
    EXPECT_EQ(tally.at(u"XA1"), 20);
}

TEST_F(VoiceLines, TwoVariantsPlayTwoThirdsTwoNinthsAndOneNinth) {
    WriteSound("voice/Xb0.wav", 10);
    WriteSound("voice/Xb1.wav", 10);
    WriteSound("voice/Xb2.wav", 10);
    WriteVoiceTable({Row(Key(5, 4), 0, 0, u"Xb0", 100, u"Xb1", u"Xb2")});
    const int n = 1800;
    const auto tally = Tally(Key(5, 4), n);
    // The shares fit a choice that takes the last name two times in three, then the middle name
    // two times in three of what remains, and leaves the base 1/9. Of 1800 plays that is 1200, 400
    // and 200; the tolerances are at least three standard deviations (about 20, 17.6 and 13.3).
    EXPECT_NEAR(tally.at(u"XB2"), n * 2 / 3, 70);
    EXPECT_NEAR(tally.at(u"XB1"), n * 2 / 9, 55);
    EXPECT_NEAR(tally.at(u"XB0"), n / 9, 40);
}

TEST_F(VoiceLines, AVariantThatCannotPlayFallsToTheNextOne) {
    WriteSound("voice/Xc0.wav", 10);
    // One variant is empty and the other has no file, so whichever is drawn, the choice must move
    // on until it reaches the base name.
    WriteVoiceTable({Row(Key(5, 5), 0, 0, u"Xc0", 100, u"", u"Xc2-missing")});
    const auto tally = Tally(Key(5, 5), 30);
    EXPECT_EQ(tally.at(u"XC0"), 30);
}

TEST_F(VoiceLines, AStarredNamePlaysFromTheSoundFolderAtTheRowsPercent) {
    WriteSound("sound/bang.wav", 10);
    WriteVoiceTable({Row(Key(6, 1), 0, 0, u"*bang", 50)});
    const buffer_ptr played = tavrin::sound::play_voice({6, 0, 1}, 1.0f, 0.0f);
    ASSERT_TRUE(played);
    EXPECT_EQ(played->kind, tavrin::sound::kind_sound);
    ASSERT_EQ(g_DirectSound->sounds.size(), 1u);
    // DirectSound counts volume in hundredths of a decibel below full, so 50 percent lands near
    // -10 dB.
    EXPECT_EQ(g_DirectSound->sounds[0]->volume, -999);
}

TEST_F(VoiceLines, NothingPlaysForAnEmptyRequestOrAMutedSpeaker) {
    WriteSound("voice/Ml001.wav", 10);
    WriteVoiceTable({Row(Key(7, 1), 0, 0, u"Ml001"), Row(Key(7, 2), 0, 0, u"")});
    // The refusals differ in cause: a zero first field, a zero third field, zero volume, and a row
    // that exists but has no name.
    EXPECT_FALSE(tavrin::sound::play_voice({0, 0, 1}, 1.0f, 0.0f));
    EXPECT_FALSE(tavrin::sound::play_voice({7, 0, 0}, 1.0f, 0.0f));
    EXPECT_FALSE(tavrin::sound::play_voice({7, 0, 1}, 0.0f, 0.0f));
    EXPECT_FALSE(tavrin::sound::play_voice({7, 0, 2}, 1.0f, 0.0f));
    // The shift binds first, so the value is 0x10064: 100 in the low word plus bit 16. The row is
    // silent although its low word is not zero.
    std::uint32_t off = 100 | 1u << 16;
    ASSERT_TRUE(RegWriteValue(u"voice", u"MIRELLE", REG_DWORD, &off, 4));
    EXPECT_FALSE(tavrin::sound::is_audible(*tavrin::sound::find_voiceinf(Key(7, 1)), 1.0f));
    EXPECT_FALSE(tavrin::sound::play_voice({7, 0, 1}, 1.0f, 0.0f));
    EXPECT_TRUE(g_DirectSound->sounds.empty());
}

TEST_F(VoiceLines, TheRowsRememberFlagStoresTheBaseName) {
    WriteSound("voice/Tv0100.wav", 10);
    WriteSound("voice/Ml0100.wav", 10);
    // Only the first row has the flag (the third argument) set, so the second one plays without
    // being stored.
    WriteVoiceTable({Row(Key(8, 1), 0, 1, u"Tv0100"), Row(Key(8, 2), 0, 0, u"Ml0100")});
    ASSERT_TRUE(tavrin::sound::play_voice({8, 0, 1}, 1.0f, 0.0f));
    ASSERT_TRUE(tavrin::sound::play_voice({8, 0, 2}, 1.0f, 0.0f));
    EXPECT_EQ(GetCharacterLastVoice(u"Tv"), u"TV0100");
    EXPECT_EQ(GetCharacterLastVoice(u"Ml"), u"");
}

TEST_F(VoiceLines, SpeakTriesTheRowOfTheLowestEventPriorityFirst) {
    WriteSound("voice/Xe1.wav", 10);
    WriteSound("voice/Xe2.wav", 10);
    // Rows whose key starts with 0 carry the priority of an event: event 1 gets 5 and event 2 gets
    // 2, so {9, 0, 2} goes first. Event 77 has no row and must not stop the others.
    WriteVoiceTable({Row(Key(0, 1), 5), Row(Key(0, 2), 2), Row(Key(9, 1), 0, 0, u"Xe1"),
                     Row(Key(9, 2), 0, 0, u"Xe2")});
    for (int i = 0; i < 20; ++i) {
        const tavrin::sound::spoken_t spoken =
            tavrin::sound::speak({{9, 0, 1}, {9, 0, 2}, {9, 0, 77}}, 1.0f, 0.0f);
        ASSERT_TRUE(spoken.buffer);
        EXPECT_EQ(spoken.buffer->name, u"XE2");
        EXPECT_EQ(spoken.voice, (voice_t{9, 0, 2}));
    }
    // A row that cannot play hands over to the next.
    Remove("voice/Xe2.wav");
    // The table file is still there, so the same priorities apply after the reset and only the
    // missing sound changes the outcome.
    tavrin::sound::reset();
    const tavrin::sound::spoken_t spoken = tavrin::sound::speak({{9, 0, 1}, {9, 0, 2}}, 1.0f, 0.0f);
    ASSERT_TRUE(spoken.buffer);
    EXPECT_EQ(spoken.voice, (voice_t{9, 0, 1}));
}

TEST_F(VoiceLines, SpeakWithOneRowCarriesTheVoiceOfItsKey) {
    WriteSound("voice/Xf1.wav", 10);
    WriteVoiceTable({Row(Key(0xFFFF, 0x81), 0, 0, u"Xf1")});
    const tavrin::sound::spoken_t spoken =
        tavrin::sound::speak({{0xFFFF, 0, 0x81}, {3, 0, 3}}, 1.0f, 0.0f);
    ASSERT_TRUE(spoken.buffer);
    // With several requests the voice is rebuilt from the row's key and comes back sign-extended;
    // the single request below returns exactly as it was passed.
    EXPECT_EQ(spoken.voice, (voice_t{-1, 0, -127}));
    const tavrin::sound::spoken_t single = tavrin::sound::speak({{0xFFFF, 0, 0x81}}, 1.0f, 0.0f);
    EXPECT_EQ(single.voice, (voice_t{0xFFFF, 0, 0x81}));
    EXPECT_FALSE(tavrin::sound::speak({}, 1.0f, 0.0f).buffer);
}

TEST_F(VoiceLines, EventsFrom0x80UpHaveTheirOwnPriority) {
    WriteSound("voice/Xg1.wav", 10);
    WriteSound("voice/Xg2.wav", 10);
    // Event 0x90 would be negative as a signed byte, so its priority has to be stored at index
    // 144. Its -3 beats the 1 of event 2.
    WriteVoiceTable({Row(Key(0, 0x90), -3), Row(Key(0, 2), 1), Row(Key(4, 0x90), 0, 0, u"Xg1"),
                     Row(Key(4, 2), 0, 0, u"Xg2")});
    const tavrin::sound::spoken_t spoken =
        tavrin::sound::speak({{4, 0, 2}, {4, 0, 0x90}}, 1.0f, 0.0f);
    ASSERT_TRUE(spoken.buffer);
    EXPECT_EQ(spoken.buffer->name, u"XG1");
    const std::vector<std::int32_t> priorities = tavrin::sound::event_priorities();
    // The list reaches up to the highest event that has a priority row: 0x90 + 1 entries.
    ASSERT_EQ(priorities.size(), 0x91u);
    EXPECT_EQ(priorities[0x90], -3);
    EXPECT_EQ(priorities[2], 1);
}

TEST_F(VoiceLines, TheEventPriorityTableIsBuiltOncePerNewGame) {
    WriteSound("voice/Xh1.wav", 10);
    WriteSound("voice/Xh2.wav", 10);
    const std::vector<row_fields> lines = {Row(Key(2, 1), 0, 0, u"Xh1"),
                                           Row(Key(2, 2), 0, 0, u"Xh2")};
    std::vector<row_fields> first = lines;
    first.push_back(Row(Key(0, 1), 1));
    first.push_back(Row(Key(0, 2), 9));
    WriteVoiceTable(first);
    EXPECT_EQ(tavrin::sound::speak({{2, 0, 1}, {2, 0, 2}}, 1.0f, 0.0f).buffer->name, u"XH1");

    // The table reloads with other priorities; the built ones stay.
    std::vector<row_fields> second = lines;
    second.push_back(Row(Key(0, 1), 9));
    second.push_back(Row(Key(0, 2), 1));
    WriteVoiceTable(second);
    tavrin::sound::voice_table().invalidate();
    EXPECT_EQ(tavrin::sound::speak({{2, 0, 1}, {2, 0, 2}}, 1.0f, 0.0f).buffer->name, u"XH1");

    // Only the reset drops the built priorities; the next call builds them from the second table,
    // where event 2 has 1 and event 1 has 9.
    tavrin::sound::reset();
    EXPECT_EQ(tavrin::sound::speak({{2, 0, 1}, {2, 0, 2}}, 1.0f, 0.0f).buffer->name, u"XH2");
}

TEST_F(VoiceLines, EqualPrioritiesAreTriedInRandomOrder) {
    WriteSound("voice/Xi1.wav", 10);
    WriteSound("voice/Xi2.wav", 10);
    // Neither event has a priority row, so the two tie. Over 200 calls the standard deviation is
    // about 7, which puts the tolerance of 30 beyond four of them.
    WriteVoiceTable({Row(Key(3, 1), 0, 0, u"Xi1"), Row(Key(3, 2), 0, 0, u"Xi2")});
    std::map<std::u16string, int> tally;
    for (int i = 0; i < 200; ++i) {
        ++tally[std::u16string(
            tavrin::sound::speak({{3, 0, 1}, {3, 0, 2}}, 1.0f, 0.0f).buffer->name.view())];
    }
    EXPECT_NEAR(tally[u"XI1"], 100, 30);
    EXPECT_NEAR(tally[u"XI2"], 100, 30);
}

}  // namespace
