// The speaker name table "mainName.dat": records of 136 bytes, the default
// record, lookups, and the display format applied safely.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "script/stage/speaker_names.h"
#include "support/file_tree.h"

namespace {

// The range constructor keeps the zero bytes that fill out the fixed-width fields; building from a
// C string would stop at the first one.
std::string Bytes(const std::vector<std::uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

class SpeakerNames : public ::testing::Test {
protected:
    // The table is cached between tests, so it is dropped before and after each one. The next
    // lookup reads the file afresh, which means WriteTable has to come before a test's first
    // lookup.
    SpeakerNames() { ReloadSpeakerNames(); }
    ~SpeakerNames() override { ReloadSpeakerNames(); }

    void WriteTable(const std::string& bytes) { tree_.Write("data/mainName.dat", bytes); }

    file_testing::FileTree tree_{"en-US"};
};

TEST(SpeakerNameRecords, WriteAndParseKeepEveryField) {
    const std::vector<SpeakerName> records = {
        {u"*", u"%s", 0, 0xFFFFFFFFu},
        {u"Mirelle", u"[%s]", -2, 0xFF80C0FFu},
        {std::u16string(31, u'x'), u"", 7, 0x01020304u},
    };
    const std::vector<std::uint8_t> file = WriteSpeakerNames(records);
    ASSERT_EQ(file.size(), 3 * kSpeakerNameRecordSize);
    EXPECT_EQ(ParseSpeakerNames(file), records);
    // Little-endian fields at their offsets.
    EXPECT_EQ(file[136 + 0], 'M');
    // Name and format take 64 bytes each. The number at 128 is -2, stored FE FF FF FF, and the
    // colour at 132 is stored FF C0 80 FF.
    EXPECT_EQ(file[136 + 64], '[');
    EXPECT_EQ(file[136 + 128], 0xFE);
    EXPECT_EQ(file[136 + 131], 0xFF);
    EXPECT_EQ(file[136 + 132], 0xFF);
    EXPECT_EQ(file[136 + 135], 0xFF);
}

TEST(SpeakerNameRecords, AStringWithoutItsNulStopsAtThirtyTwoCharacters) {
    // Two bytes of 0x41 read as one character U+4141, and the record holds no NUL; the name must
    // stop at its own 32 characters instead of running on into the format.
    std::vector<std::uint8_t> file(kSpeakerNameRecordSize, 'A');
    const std::vector<SpeakerName> records = ParseSpeakerNames(file);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, std::u16string(32, u'\u4141'));
    EXPECT_EQ(records[0].format, std::u16string(32, u'\u4141'));
}

TEST(SpeakerNameRecords, ThreeHundredBytesGiveTwoRecordsAndLessThanOneNone) {
    // 300 is 2 x 136 + 28, and the remainder makes no record.
    EXPECT_EQ(ParseSpeakerNames(std::vector<std::uint8_t>(300)).size(), 2u);
    EXPECT_TRUE(ParseSpeakerNames(std::vector<std::uint8_t>(135)).empty());
}

TEST_F(SpeakerNames, AMissingFileIsTheBuiltInRecord) {
    const SpeakerName& record = FindSpeakerName(u"Mirelle");
    EXPECT_EQ(record, DefaultSpeakerName());
    EXPECT_EQ(record.name, u"*");
    EXPECT_EQ(record.format, u"%s");
    EXPECT_EQ(record.colour, 0xFFFFFFFFu);
}

TEST_F(SpeakerNames, AShortFileIsTheBuiltInRecord) {
    WriteTable(std::string(100, '\x01'));
    EXPECT_EQ(LoadSpeakerNames(), std::vector<SpeakerName>{DefaultSpeakerName()});
}

TEST_F(SpeakerNames, LookupsTakeTheFirstMatchAboveRecordZero) {
    std::string file = Bytes(WriteSpeakerNames({
        {u"Mirelle", u"(%s)", 0, 1},
        {u"Tavisha", u"<%s>", 1, 2},
        {u"Tavisha", u"{%s}", 2, 3},
    }));
    file += std::string(28, '\x7F');  // a remainder is ignored
    WriteTable(file);
    // Records 1 and 2 share this name; the lower one wins, so the colour is 2 and not 3.
    EXPECT_EQ(FindSpeakerName(u"Tavisha").colour, 2u);
    // Record 0's own name matches nothing: it is only the default.
    EXPECT_EQ(FindSpeakerName(u"Mirelle").colour, 1u);
    // Case and length have to match exactly; these names, and a null one, fall back to record 0.
    EXPECT_EQ(FindSpeakerName(u"tavisha").colour, 1u);
    EXPECT_EQ(FindSpeakerName(u"Tav").colour, 1u);
    EXPECT_EQ(FindSpeakerName(nullptr).colour, 1u);
}

TEST_F(SpeakerNames, TheTableIsReadOnce) {
    WriteTable(Bytes(WriteSpeakerNames({{u"*", u"", 0, 1}, {u"A", u"", 0, 2}})));
    EXPECT_EQ(FindSpeakerName(u"A").colour, 2u);
    // With the file gone, the second answer can come only from the table kept in memory.
    tree_.Remove("data/mainName.dat");
    EXPECT_EQ(FindSpeakerName(u"A").colour, 2u);
}

struct FormatCase {
    const char16_t* format;
    bool usable;
    const char16_t* shown;  // of the name "Ml"
};

TEST(SpeakerNameFormat, OnlyOneStringConversionIsApplied) {
    const FormatCase cases[] = {
        {u"", true, u"Ml"},
        {u"%s", true, u"Ml"},
        {u"[%s]", true, u"[Ml]"},
        {u"%-4s|", true, u"Ml  |"},
        {u"%ls 100%%", true, u"Ml 100%"},
        {u"narrator", true, u"narrator"},
        {u"%d%s", false, u"Ml"},
        {u"%s%s", false, u"Ml"},
        {u"%*s", false, u"Ml"},
        {u"%n", false, u"Ml"},
        {u"%S", false, u"Ml"},
        {u"50%", false, u"Ml"},
        {u"%p", false, u"Ml"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(file_testing::Utf8(c.format));
        EXPECT_EQ(IsSpeakerFormatUsable(c.format), c.usable);
        const SpeakerName record{u"Ml", c.format, 0, 0};
        // %d or %*s would read arguments that are not passed, and %n would write through one. Such
        // a format is replaced by an empty one, which shows the bare name: "%d%s" gives "Ml".
        EXPECT_EQ(FormatSpeakerName(UsableSpeakerFormat(record), u"Ml"), c.shown);
    }
}

TEST(SpeakerNameFormat, TheShownNameIsCutAt255Characters) {
    const std::u16string long_name(300, u'n');
    // The opening bracket takes one place, so 254 of the 300 letters fit and the closing bracket
    // is lost.
    EXPECT_EQ(FormatSpeakerName(u"[%s]", long_name).size(), 255u);
    EXPECT_EQ(FormatSpeakerName(u"", long_name).size(), 255u);
    EXPECT_EQ(FormatSpeakerName(u"[%s]", long_name).front(), u'[');
}

TEST(SpeakerNameFormat, AnUnusableFormatIsLoggedOnce) {
    file_testing::LogLines log;
    // No other test here uses this format: one that was already reported would not be logged
    // again, and the count would be 0.
    const SpeakerName record{u"Ml", u"%d%s%x", 0, 0};
    EXPECT_EQ(UsableSpeakerFormat(record), u"");
    EXPECT_EQ(UsableSpeakerFormat(record), u"");
    const std::vector<std::string> lines = log.Lines();
    const auto mentions = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("%d%s%x") != std::string::npos;
    });
    EXPECT_EQ(mentions, 1);
}

}  // namespace
