/*
 * Tests the gallery from its parts up to the whole: the scrambling of flag data, the fixed-size
 * name records, then the object that joins them. The gallery takes a name table first, then a
 * code, then a numbered flag file, and turns the seen names in that file into one byte of bits for
 * each table entry. Marking a name sets its bit and adds it to the seen names, which are what a
 * save writes out. Several tests read the saved file back through the reader function, so that the
 * bytes on disk are checked as well as the object's memory.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "menu/title/title_gallery.h"
#include "title_fixture.h"

namespace {

using title_testing::Bytes;
using title_testing::TitleFilesTest;

// Reads four bytes, low byte first, and needs at + 4 to lie within the vector. Each byte is
// widened to unsigned before the shift, since a byte of 0x80 or more shifted by 24 as an int would
// run into the sign bit.
std::uint32_t Word(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
           std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

// Mode 0 succeeds and changes nothing, mode 3 is refused with the data left as it was, and a null
// buffer is refused even in a mode that is supported.
TEST(TitleScramble, RejectsWhatItCannotScrambleAndLeavesModeZeroAlone) {
    Bytes data{1, 2, 3, 4};
    TitleScrambleState none{0, 5};
    EXPECT_TRUE(ScrambleTitleFlags(none, data.size(), data.data(), 7));
    EXPECT_EQ(data, (Bytes{1, 2, 3, 4}));
    TitleScrambleState unknown{3, 5};
    EXPECT_FALSE(ScrambleTitleFlags(unknown, data.size(), data.data(), 7));
    EXPECT_EQ(data, (Bytes{1, 2, 3, 4}));
    TitleScrambleState good{2, 5};
    EXPECT_FALSE(ScrambleTitleFlags(good, 4, nullptr, 7));
}

// Nine bytes hold two whole words and one byte over, which stays as it was. The scramble is its
// own inverse: a second run with the same mode, seed and code gives the plain bytes back.
TEST(TitleScramble, NineBytesScrambleTwoWordsAndLeaveTheLastBytePlain) {
    const Bytes plain{1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (std::uint32_t mode : {1u, 2u}) {
        SCOPED_TRACE(mode);
        Bytes data = plain;
        TitleScrambleState state{mode, 0x12345678u};
        ASSERT_TRUE(ScrambleTitleFlags(state, data.size(), data.data(), 0x01010101u));
        // The run sets the state's mode to 0, so the same state would then do nothing. That is why
        // the way back below starts from a fresh state.
        EXPECT_EQ(state.mode, 0u);
        EXPECT_NE(Word(data, 0), Word(plain, 0));
        EXPECT_NE(Word(data, 4), Word(plain, 4));
        EXPECT_EQ(data[8], 9);
        TitleScrambleState again{mode, 0x12345678u};
        ASSERT_TRUE(ScrambleTitleFlags(again, data.size(), data.data(), 0x01010101u));
        EXPECT_EQ(data, plain);
    }
}

// Follows the key word by word. Each step adds the code to the key, and every 256 words the key is
// first turned: inverted in mode 2, and in mode 1 set to 1 if it was 0, otherwise to 0. With mode
// 1 and seed 77 the first word is therefore 0 + code, and with seed 0 it is 1 + code.
TEST(TitleScramble, TheKeyRuleChangesEvery256Words) {
    const std::uint32_t code = 0x9E3779B9u;
    struct Case {
        std::uint32_t mode;
        std::uint32_t seed;
    };
    for (const Case& c : {Case{2, 0xCAFEF00Du}, Case{1, 0}, Case{1, 77}}) {
        SCOPED_TRACE(c.mode);
        // 1030 words are four full runs of 256 and six more, so the fifth turn, at word 1024, is
        // reached as well.
        Bytes data(1030 * 4, 0);
        TitleScrambleState state{c.mode, c.seed};
        ASSERT_TRUE(ScrambleTitleFlags(state, data.size(), data.data(), code));
        // Zero words show the key stream itself.
        std::uint32_t k = c.seed;
        std::vector<std::size_t> turns;
        for (std::size_t i = 0; i < 1030; ++i) {
            const std::uint32_t got = Word(data, i * 4);
            // A turned key always differs from the unturned one, so this comparison finds each
            // turn without being told where to expect it. Sums wrap at 32 bits.
            if (got != k + code) {
                turns.push_back(i);
                k = c.mode == 2 ? ~k : (k == 0 ? 1u : 0u);
            }
            k += code;
            ASSERT_EQ(got, k) << i;
        }
        EXPECT_EQ(turns, (std::vector<std::size_t>{0, 256, 512, 768, 1024}));
    }
}

// A record is 64 bytes. One filled to the end without a NUL is read as 64 characters and not
// beyond, but splitting it gives no names. Bytes after the last whole record are dropped, and the
// empty piece between two "+" signs is skipped.
TEST(TitleNameRecords, RecordsAreBoundedAndSplitAtPlus) {
    Bytes file = title_testing::NameFile({"a.png+b.png", "*", "c.png++d.png"});
    file.resize(file.size() + 64, 'x');  // a record without a NUL
    file.push_back('y');                 // a remainder
    const std::vector<std::string> entries = ReadTitleNameRecords(file.data(), file.size());
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[3], std::string(64, 'x'));
    EXPECT_TRUE(SplitTitleNameList(entries[3]).empty());
    EXPECT_EQ(SplitTitleNameList(entries[0]), (std::vector<std::string_view>{"a.png", "b.png"}));
    EXPECT_EQ(SplitTitleNameList(entries[2]), (std::vector<std::string_view>{"c.png", "d.png"}));
    EXPECT_TRUE(ReadTitleNameRecords(file.data(), 63).empty());
}

// Names are compared as single bytes in code page 1252, where 0xC9 and 0xE9 are the capital and
// small form of one letter.
TEST(TitleNameRecords, CaseIsIgnoredBeyondAscii) {
    EXPECT_TRUE(TitleNamesEqual("CG01.PNG", "cg01.png"));
    EXPECT_TRUE(TitleNamesEqual("\xC9t\xE9.png", "\xE9T\xC9.PNG"));  // Été in 1252
    EXPECT_FALSE(TitleNamesEqual("cg01.png", "cg02.png"));
}

// The table has four entries, so there are four flag bytes. A name's place in its entry is its
// bit: cg01.png is bit 0 and cg02.png bit 1 of byte 0, and x.png is bit 1 of byte 3. Byte 1
// belongs to the placeholder.
class TitleGalleryTest : public TitleFilesTest {
protected:
    void SetUp() override {
        WriteData("names", title_testing::NameFile(
                               {"cg01.png+cg02.png", "*", "ev01.png", "\xC9t\xE9.png+x.png"}));
        WriteData("code", Bytes{0x78, 0x56, 0x34, 0x12});
    }
    // The order matters, since LoadFlag fails without a code. The number picks the file, 99 being
    // save099.dat. A failed ASSERT here leaves only Load, and the calling test goes on.
    void Load(TitleGallery& g, std::int32_t number = 99) {
        ASSERT_TRUE(g.LoadTitleNames(u"names"));
        ASSERT_TRUE(g.LoadTitleScranbleData(u"code"));
        ASSERT_EQ(g.Code(), 0x12345678u);
        ASSERT_TRUE(g.LoadFlag(number));
    }
};

// Three bytes are too few for a code, so it stays 0. Without one, LoadFlag makes no flag bytes,
// marking finds nothing to set, and the save fails without creating a file.
TEST_F(TitleGalleryTest, WithoutACodeNothingIsWrittenAndLoadFlagFails) {
    WriteData("short", Bytes{1, 2, 3});
    TitleGallery g;
    ASSERT_TRUE(g.LoadTitleNames(u"names"));
    EXPECT_FALSE(g.LoadTitleScranbleData(u"short"));
    EXPECT_TRUE(log_.has("Title: LoadScranbleCode error."));
    EXPECT_EQ(g.Code(), 0u);
    EXPECT_FALSE(g.LoadFlag(99));
    EXPECT_TRUE(log_.has("Title: LoadFlag error."));
    EXPECT_TRUE(g.Flags().empty());
    EXPECT_FALSE(g.SetMeFlag("cg01.png", true));  // no flag bytes to set
    EXPECT_FALSE(g.SaveTitleFlags());
    EXPECT_FALSE(Has("save099.dat"));
}

// 63 bytes are one short of a record. Both the short and the absent file fail, and the four
// entries loaded before stay.
TEST_F(TitleGalleryTest, NamesFileFailuresKeepTheEntries) {
    WriteData("tiny", Bytes(63, 'a'));
    TitleGallery g;
    ASSERT_TRUE(g.LoadTitleNames(u"names"));
    EXPECT_FALSE(g.LoadTitleNames(u"tiny"));
    EXPECT_FALSE(g.LoadTitleNames(u"missing"));
    EXPECT_EQ(g.Entries().size(), 4u);
}

TEST_F(TitleGalleryTest, FlagFileRoundTrip) {
    {
        // The inner scope ends this gallery before the next one loads, so what the second knows
        // can come only from the file.
        TitleGallery g;
        Load(g);
        EXPECT_EQ(g.Flags(), (Bytes{0, 0, 0, 0}));
        EXPECT_TRUE(g.SetMeFlag("cg02.png", true));
        EXPECT_TRUE(g.SetMeFlag("ev01.png", false));
        EXPECT_FALSE(g.SetMeFlag("nothing.png", true));
        EXPECT_FALSE(g.SetMeFlag("*", true));
        EXPECT_FALSE(g.SetMeFlag("", true));
        EXPECT_TRUE(g.SaveTitleFlags());
    }
    const Bytes first = Read("save099.dat");
    // Two header words, the mode and the seed, take 8 bytes; the two names of 8 characters with
    // their terminators take 2 * 9 = 18.
    ASSERT_EQ(first.size(), 8u + 18u);
    EXPECT_EQ(Word(first, 0), 2u);
    std::vector<std::string> names;
    ASSERT_TRUE(ReadTitleFlagFile(first.data(), first.size(), 0x12345678u, &names, nullptr));
    EXPECT_EQ(names, (std::vector<std::string>{"cg02.png", "ev01.png"}));

    TitleGallery g;
    Load(g);
    // cg02.png is the second name of entry 0, bit 1, hence 2; ev01.png is the first of entry 2,
    // hence 1.
    EXPECT_EQ(g.Flags(), (Bytes{2, 0, 1, 0}));
    EXPECT_TRUE(g.FindFlag("cg02.png"));
    EXPECT_FALSE(g.FindFlag("cg01.png"));
    // One seen name out of two is enough for state 2. An entry with none seen gives 1, and a
    // placeholder or an index outside the table gives 0.
    EXPECT_EQ(g.EntryState(0), 2);
    EXPECT_EQ(g.EntryState(1), 0);  // placeholder
    EXPECT_EQ(g.EntryState(3), 1);
    EXPECT_EQ(g.EntryState(4), 0);
    EXPECT_EQ(g.EntryState(-1), 0);
    // Loading wrote the file again under a new seed.
    const Bytes second = Read("save099.dat");
    ASSERT_EQ(second.size(), first.size());
    EXPECT_NE(Word(second, 4), Word(first, 4));
}

TEST_F(TitleGalleryTest, ASeenNameChangesNothing) {
    TitleGallery g;
    Load(g);
    ASSERT_TRUE(g.SetMeFlag("cg01.png", true));
    const Bytes file = Read("save099.dat");
    const std::size_t seen = g.SeenNames().size();
    EXPECT_TRUE(g.SetMeFlag("CG01.png", true));
    EXPECT_EQ(g.SeenNames().size(), seen);
    // A save would have changed the seed in the header, so equal bytes show that the second call
    // did not write the file.
    EXPECT_EQ(Read("save099.dat"), file);
}

TEST_F(TitleGalleryTest, CapitalsMarkTheSameName) {
    TitleGallery g;
    Load(g);
    EXPECT_TRUE(g.SetMeFlag("CG01.PNG", false));
    EXPECT_TRUE(g.FindFlag("cg01.png"));
    EXPECT_TRUE(g.SetMeFlag(std::u16string_view(u"\u00E9T\u00C9.PNG"), false));
    EXPECT_EQ(g.GetSave99Flag(3), 1);
}

// A flag byte has eight bits, so the ninth name of an entry has no place. Marking "a" and "h" sets
// bits 0 and 7, 0x01 + 0x80 = 0x81.
TEST_F(TitleGalleryTest, ANinthNameIsAnErrorAndTheFirstEightWork) {
    WriteData("nine", title_testing::NameFile({"a+b+c+d+e+f+g+h+i"}));
    TitleGallery g;
    ASSERT_TRUE(g.LoadTitleNames(u"nine"));
    ASSERT_TRUE(g.LoadTitleScranbleData(u"code"));
    ASSERT_TRUE(g.LoadFlag(98));
    EXPECT_FALSE(g.SetMeFlag("i", false));
    EXPECT_TRUE(log_.has("Title: SetMeFlag error: item(\"a+b+c+d+e+f+g+h+i\") fname(\"i\")"));
    EXPECT_FALSE(g.FindFlag("i"));
    EXPECT_TRUE(log_.has("Title: FindFlag error: item(\"a+b+c+d+e+f+g+h+i\") fname(\"i\")"));
    EXPECT_TRUE(g.SetMeFlag("h", false));
    EXPECT_TRUE(g.SetMeFlag("a", false));
    EXPECT_EQ(g.GetSave99Flag(0), 0x81);
    EXPECT_FALSE(g.SetFullCompFlag(false));
    EXPECT_TRUE(log_.has("Title: SetFullCompFlag error: item(\"a+b+c+d+e+f+g+h+i\") 8"));
}

TEST_F(TitleGalleryTest, FullCompletionMarksEveryRealName) {
    TitleGallery g;
    EXPECT_FALSE(g.SetFullCompFlag(false));  // no entries
    ASSERT_TRUE(g.LoadTitleNames(u"names"));
    EXPECT_FALSE(g.SetFullCompFlag(false));  // no flag bytes yet
    EXPECT_TRUE(log_.has("Title: SetFullCompFlag error: 0 < 0"));
    ASSERT_TRUE(g.LoadTitleScranbleData(u"code"));
    ASSERT_TRUE(g.LoadFlag(99));
    ASSERT_TRUE(g.SetMeFlag("x.png", false));
    ASSERT_TRUE(g.SetFullCompFlag(true));
    EXPECT_EQ(g.Flags(), (Bytes{3, 0, 1, 3}));
    std::vector<std::string> names;
    const Bytes file = Read("save099.dat");
    ASSERT_TRUE(ReadTitleFlagFile(file.data(), file.size(), g.Code(), &names, nullptr));
    // x.png was seen before, so it stays first and is not added again; the others follow in table
    // order without the placeholder. The file holds them without a separate save, because the call
    // was given true.
    EXPECT_EQ(names, (std::vector<std::string>{"x.png", "cg01.png", "cg02.png", "ev01.png",
                                               "\xC9t\xE9.png"}));
}

TEST_F(TitleGalleryTest, OlderModesAreReadAndShortFilesHoldNoNames) {
    Bytes names{'e', 'v', '0', '1', '.', 'p', 'n', 'g', 0};
    struct Case {
        std::uint32_t mode;
        Bytes payload;
        Bytes flags;
    };
    Bytes mode1 = names;
    TitleScrambleState s1{1, 42};
    // The seed 42 here must equal the second header word written below, or the names would not
    // unscramble. Of the nine bytes, the last, the terminator, stays plain.
    ScrambleTitleFlags(s1, mode1.size(), mode1.data(), 0x12345678u);
    const Case cases[] = {
        {0, names, {0, 0, 1, 0}},
        {1, mode1, {0, 0, 1, 0}},
        {7, Bytes{}, {0, 0, 0, 0}},     // 8 bytes: no names
        {7, Bytes{'e'}, {0, 0, 0, 0}},  // 9 bytes: no names
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Bytes file;
        title_testing::AppendU32(file, c.mode);
        title_testing::AppendU32(file, 42);
        file.insert(file.end(), c.payload.begin(), c.payload.end());
        Write("save097.dat", file);
        TitleGallery g;
        Load(g, 97);
        EXPECT_EQ(g.Flags(), c.flags);
    }
}

// With eight bytes after the header, the unknown mode 9 is an error. The flag bytes are still
// made, all zero, so names can be marked in memory, but saving is refused and the file keeps its
// bytes.
TEST_F(TitleGalleryTest, AnUnreadableFlagFileIsNeverWrittenOver) {
    Bytes file;
    title_testing::AppendU32(file, 9);
    title_testing::AppendU32(file, 1);
    const std::string names = "cg01.png";
    file.insert(file.end(), names.begin(), names.end());
    Write("save099.dat", file);
    TitleGallery g;
    ASSERT_TRUE(g.LoadTitleNames(u"names"));
    ASSERT_TRUE(g.LoadTitleScranbleData(u"code"));
    EXPECT_FALSE(g.LoadFlag(99));
    EXPECT_TRUE(log_.has("Title: LoadFlag error."));
    EXPECT_EQ(g.Flags(), (Bytes{0, 0, 0, 0}));
    EXPECT_TRUE(g.SetMeFlag("ev01.png", true));
    EXPECT_FALSE(g.SaveTitleFlags());
    EXPECT_EQ(Read("save099.dat"), file);
}

TEST_F(TitleGalleryTest, ANameWithoutItsTerminatorIsDroppedAndTheCutLogged) {
    const std::string seen = std::string("cg02.png") + '\0' + "ev01.png" + '\0';
    // The whole file is 26 bytes. A fixed seed and code make the noise of a cut word the same on
    // each run; a noise byte that came out as 0 would be taken for a terminator.
    const Bytes whole = WriteTitleFlagFile(Bytes(seen.begin(), seen.end()), 5, 0x12345678u);
    struct Case {
        std::size_t drop;  // bytes cut from the file's end
        std::vector<std::string> names;
        std::size_t cut;
    };
    const Case cases[] = {
        {0, {"cg02.png", "ev01.png"}, 0},
        {1, {"cg02.png"}, 8},  // the terminator of "ev01.png" lost
        {2, {"cg02.png"}, 7},
        // Cut inside a word: the bytes after the last whole word stay
        // scrambled ("ev0" and 3 bytes of noise; with 9 bytes left, the first
        // terminator itself became noise).
        {3, {"cg02.png"}, 6},
        {9, {}, 9},
        {12, {}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drop);
        const Bytes file(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(c.drop));
        std::vector<std::string> names;
        // Starts at a value that no case expects, so a call that left it unset would show, also
        // where the cut is 0.
        std::size_t cut = 99;
        ASSERT_TRUE(
            ReadTitleFlagFile(file.data(), file.size(), 0x12345678u, &names, nullptr, &cut));
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(cut, c.cut);
    }

    // The game: the whole name is seen, the cut one is not, and the file is
    // written again without it.
    Write("save099.dat", Bytes(whole.begin(), whole.end() - 3));
    TitleGallery g;
    Load(g);
    EXPECT_TRUE(
        log_.has("Title: LoadFlag: the flag file ends inside a name; its last 6 bytes "
                 "are left out."))
        << log_.text();
    EXPECT_EQ(g.Flags(), (Bytes{2, 0, 0, 0}));
    const Bytes rewritten = Read("save099.dat");
    std::vector<std::string> names;
    ASSERT_TRUE(
        ReadTitleFlagFile(rewritten.data(), rewritten.size(), 0x12345678u, &names, nullptr));
    EXPECT_EQ(names, std::vector<std::string>{"cg02.png"});
}

// An index below 0 or past the last entry is ignored when writing and reads as 0. Raw bytes do not
// touch the seen names: after SetAllFlagBytes the bits are full, the placeholder's too, but no
// name counts as seen.
TEST_F(TitleGalleryTest, RawFlagBytesStayInsideTheTable) {
    TitleGallery g;
    Load(g);
    g.SetSave99Flag(2, 0x40);
    g.SetSave99Flag(4, 0x40);
    g.SetSave99Flag(-1, 0x40);
    EXPECT_EQ(g.Flags(), (Bytes{0, 0, 0x40, 0}));
    EXPECT_EQ(g.GetSave99Flag(4), 0);
    g.SetAllFlagBytes();
    EXPECT_EQ(g.Flags(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(g.SeenNames().empty());
}

}  // namespace
