// The read-message and chosen-option records: marking, the two files' layout
// written and read back byte for byte, and files that cannot be trusted.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/path.h"
#include "script/backlog/read_records.h"
#include "script/scenario_fixture.h"
#include "script/state/scenario_state.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Reads the raw characters unformatted, so zero bytes and whitespace survive. A file that cannot
// be opened gives an empty vector rather than an error.
Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream closes on return, so a store built afterwards sees
// the complete bytes.
void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

class ReadRecordsTest : public scenario_testing::ScenarioTest {
protected:
    fs::path ReadFile() const { return dir_.path() / "save900.dat"; }
    fs::path OptionFile() const { return dir_.path() / "save901.dat"; }
    // Each call builds a fresh store over the same two paths. A second store in one test therefore
    // knows only what reached the disk, as a later run of the program would.
    ReadRecordStore Store() const {
        return ReadRecordStore(platform::from_native(ReadFile().string()),
                               platform::from_native(OptionFile().string()));
    }

    // A new fixture object is made for each test, so the folder and both files start out absent.
    testing_support::temp_dir dir_;
};

TEST_F(ReadRecordsTest, AMessageIsUnreadOnlyTheFirstTime) {
    ReadRecordStore store = Store();
    EXPECT_TRUE(store.MarkMessageRead(u"script\\story.scb", 0));
    EXPECT_TRUE(store.unread());
    EXPECT_TRUE(store.changed());
    EXPECT_FALSE(store.MarkMessageRead(u"script\\story.scb", 0));
    EXPECT_FALSE(store.unread());
    EXPECT_EQ(store.last_marked(), 0);
}

TEST_F(ReadRecordsTest, MessageTwentyOfANewScriptMakesThreeBytes) {
    ReadRecordStore store = Store();
    // The folder and extension are dropped from the name, so the bare "chapter1" below finds the
    // same entry.
    EXPECT_TRUE(store.MarkMessageRead(u"script\\chapter1.scb", 20));
    ASSERT_EQ(store.read_records().size(), 1u);
    const ReadRecord& r = store.read_records()[0];
    EXPECT_EQ(r.script, u"chapter1");
    // Message n is bit n % 8 of byte n / 8, lowest bit first: 20 is byte 2, bit 4, hence 0x10, and
    // the array grows just far enough to hold it.
    EXPECT_EQ(r.bits, (Bytes{0x00, 0x00, 0x10}));
    EXPECT_TRUE(store.MarkMessageRead(u"chapter1", 3));
    EXPECT_EQ(store.read_records()[0].bits, (Bytes{0x08, 0x00, 0x10}));
}

TEST_F(ReadRecordsTest, NamesDifferingInCaseShareAnEntry) {
    ReadRecordStore store = Store();
    EXPECT_TRUE(store.MarkMessageRead(u"script\\Story.scb", 5));
    EXPECT_FALSE(store.MarkMessageRead(u"SCRIPT\\STORY.SCB", 5));
    EXPECT_TRUE(store.MarkMessageRead(u"story", 6));
    EXPECT_EQ(store.read_records().size(), 1u);
    // Matching ignores case, but the spelling that created the entry is the one kept.
    EXPECT_EQ(store.read_records()[0].script, u"Story");
}

TEST_F(ReadRecordsTest, NegativeAndHugeNumbersMarkNothing) {
    ReadRecordStore store = Store();
    EXPECT_FALSE(store.MarkMessageRead(u"a", -1));
    testing_support::log_capture log;
    EXPECT_FALSE(store.MarkMessageRead(u"a", kReadRecordMessageLimit));
    EXPECT_TRUE(log.has("too large"));
    EXPECT_TRUE(store.read_records().empty());
    // The highest number accepted. It falls in the last byte, so the array is exactly the limit
    // divided by 8 long.
    EXPECT_TRUE(store.MarkMessageRead(u"a", kReadRecordMessageLimit - 1));
    EXPECT_EQ(store.read_records()[0].bits.size(),
              static_cast<std::size_t>(kReadRecordMessageLimit / 8));
}

TEST_F(ReadRecordsTest, AnUnreadMessageEndsSkippingUnlessUnseenMayBeSkipped) {
    ReadRecordStore store = Store();
    Settings.MsgSkipUnseen = 0;
    Scenario().Modes().skip_latch = true;
    // Message 1 is new and the setting forbids skipping unseen text, so the mark itself clears the
    // latch.
    store.MarkMessageRead(u"a", 1);
    EXPECT_FALSE(Scenario().Modes().skip_latch);
    Scenario().Modes().skip_latch = true;
    store.MarkMessageRead(u"a", 1);  // read before: skipping goes on
    EXPECT_TRUE(Scenario().Modes().skip_latch);
    Settings.MsgSkipUnseen = 1;
    // Message 2 is just as new, but the setting now allows skipping it and the latch stays.
    store.MarkMessageRead(u"a", 2);
    EXPECT_TRUE(Scenario().Modes().skip_latch);
}

TEST_F(ReadRecordsTest, TheReadFileRoundTripsByteForByte) {
    ReadRecordStore store = Store();
    store.MarkMessageRead(u"script\\b.scb", 9);
    store.MarkMessageRead(u"script\\a.scb", 0);
    ASSERT_TRUE(store.WriteReadRecords());
    EXPECT_FALSE(store.changed());
    // Entries keep the order of first marking, not alphabetical order. Counts are 32-bit
    // little-endian, and names are 16-bit units ended by a zero unit. Message 9 is bit 1 of byte
    // 1, which gives the bytes 0, 2.
    const Bytes expected = {2,   0, 0, 0,                    // two entries
                            'b', 0, 0, 0, 2, 0, 0, 0, 0, 2,  // "b", 2 bytes, bit 9
                            'a', 0, 0, 0, 1, 0, 0, 0, 1};    // "a", 1 byte, bit 0
    EXPECT_EQ(ReadBytes(ReadFile()), expected);
    ReadRecordStore again = Store();
    // The first mark loads the file, so message 9 already counts as read. Loading alone must not
    // set the changed flag.
    EXPECT_FALSE(again.MarkMessageRead(u"B", 9));
    EXPECT_FALSE(again.changed());
    ASSERT_TRUE(again.WriteReadRecords());
    EXPECT_EQ(ReadBytes(ReadFile()), expected);
}

TEST_F(ReadRecordsTest, OptionsAreWrittenAtOnceAndRoundTrip) {
    ReadRecordStore store = Store();
    // The result says whether the option had been chosen before, the opposite sense to
    // MarkMessageRead, which returns true for something new.
    EXPECT_FALSE(store.MarkOptionChosen(u"script\\s.scb", 2, 7));
    // Choice numbers index a list, so marking choice 2 first creates empty choices 0 and 1. Each
    // choice is a 32-bit count followed by that many 32-bit values.
    const Bytes expected = {1, 0, 0, 0, 's', 0, 0, 0, 3, 0, 0, 0,  // "s", 3 choices
                            0, 0, 0, 0, 0,   0, 0, 0,              // two empty choices
                            1, 0, 0, 0, 7,   0, 0, 0};             // choice 2: {7}
    EXPECT_EQ(ReadBytes(OptionFile()), expected);
    EXPECT_TRUE(store.MarkOptionChosen(u"S", 2, 7));
    // The largest 32-bit value is an ordinary option: false here means new, and the reloaded store
    // below finds it.
    EXPECT_FALSE(store.MarkOptionChosen(u"S", 2, 0xFFFFFFFFu));
    EXPECT_FALSE(store.MarkOptionChosen(u"S", -1, 7));
    EXPECT_FALSE(store.MarkOptionChosen(u"S", kReadRecordMessageLimit, 7))
        << "a huge choice number adds no choices";
    EXPECT_EQ(store.option_records()[0].choices.size(), 3u);
    ReadRecordStore again = Store();
    EXPECT_TRUE(again.MarkOptionChosen(u"s", 2, 0xFFFFFFFFu));
    EXPECT_EQ(WriteOptionRecordFile(again.option_records()), ReadBytes(OptionFile()));
}

TEST_F(ReadRecordsTest, FilesThatCannotBeTrustedAreLeftAlone) {
    // The layout is 14 bytes: the entry count at 0, the name at 4, its zero unit at 6, the byte
    // count at 8 and the two data bytes at 12. The damaged copies below rely on these offsets.
    const Bytes good = WriteReadRecordFile({ReadRecord{u"a", {1, 2}}});
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes oversized_count = good;
    oversized_count[0] = 0xFF;
    Bytes oversized_bytes = good;
    // The entry now claims 200 data bytes where only 2 follow.
    oversized_bytes[8] = 200;
    Bytes unterminated = {1, 0, 0, 0, 'a', 0, 'b', 0};
    const Case cases[] = {
        {"truncated", Bytes(good.begin(), good.end() - 1)},
        {"an entry count beyond the file", oversized_count},
        {"a byte count beyond the file", oversized_bytes},
        {"a name without its end", unterminated},
        {"too short for a count", Bytes{1, 0}},
    };
    for (const Case& c : cases) {
        WriteBytes(ReadFile(), c.bytes);
        ReadRecordStore store = Store();
        testing_support::log_capture log;
        // Message 3 is not on record, yet the answer is false: with the file unreadable nothing is
        // marked, and nothing is reported as unread.
        EXPECT_FALSE(store.MarkMessageRead(u"a", 3)) << c.what;
        EXPECT_FALSE(store.MarkMessageRead(u"a", 4)) << c.what;  // tried again
        EXPECT_TRUE(store.read_records().empty()) << c.what;
        // Writing is refused after a failed load; otherwise an empty record would replace the
        // player's file.
        EXPECT_FALSE(store.WriteReadRecords()) << c.what;
        EXPECT_EQ(ReadBytes(ReadFile()), c.bytes) << c.what;
        const std::string text = log.text();
        EXPECT_NE(text.find("read records"), std::string::npos) << c.what;
        // The first and last match coincide only if the text occurs once, so the second failed
        // attempt must add no message.
        EXPECT_EQ(text.find("read records"), text.rfind("read records")) << "logged once";
    }
    // Mended, the file loads on the next call.
    WriteBytes(ReadFile(), good);
    ReadRecordStore store = Store();
    // The data bytes 1 and 2 stand for messages 0 and 9, so 0 is already read while 3 is new.
    EXPECT_FALSE(store.MarkMessageRead(u"A", 0));
    EXPECT_TRUE(store.MarkMessageRead(u"A", 3));
}

TEST_F(ReadRecordsTest, BadOptionFilesAreLeftAlone) {
    const Bytes good = WriteOptionRecordFile({OptionRecord{u"s", {{1, 2}, {}}}});
    Bytes huge_choices = good;
    // Bytes 8 to 11 hold the choice count, so this claims 65535 choices. Byte 12 below starts the
    // value count of choice 0.
    huge_choices[8] = 0xFF;
    huge_choices[9] = 0xFF;
    Bytes huge_values = good;
    huge_values[12] = 0xFF;
    for (const Bytes& bad : {huge_choices, huge_values, Bytes(good.begin(), good.end() - 3)}) {
        WriteBytes(OptionFile(), bad);
        ReadRecordStore store = Store();
        // False is also the answer for a new option, so the byte comparison that follows is what
        // shows nothing was written.
        EXPECT_FALSE(store.MarkOptionChosen(u"s", 0, 9));
        EXPECT_EQ(ReadBytes(OptionFile()), bad);
    }
    WriteBytes(OptionFile(), good);
    ReadRecordStore store = Store();
    EXPECT_TRUE(store.MarkOptionChosen(u"s", 0, 2));
}

// Works purely in memory, covering the edges: an entry without bits, a name beyond ASCII, an empty
// name, and choices with no values.
TEST(ReadRecordFile, ParsesWhatItWrites) {
    const std::vector<ReadRecord> records = {{u"x", {}}, {u"\u65e5\u672c", {0xFF, 0x01}}};
    EXPECT_EQ(ParseReadRecordFile(WriteReadRecordFile(records)), records);
    const std::vector<OptionRecord> options = {{u"o", {{}, {1, 2, 3}}}, {u"", {}}};
    EXPECT_EQ(ParseOptionRecordFile(WriteOptionRecordFile(options)), options);
    std::string error;
    // Empty input is a failure with a reason, not a list of zero entries.
    EXPECT_FALSE(ParseReadRecordFile(Bytes{}, &error));
    EXPECT_EQ(error, "no entry count");
}

}  // namespace
