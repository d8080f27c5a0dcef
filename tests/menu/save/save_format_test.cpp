/*
 * Checks the save format from the inside out: header bytes, then the image made of header, data
 * block and resume block, then the zipped file around it. Small builders make a known snapshot, an
 * older version-5 image and a zipped container. The tests send these through the writer and
 * reader, or overwrite one field by its byte offset and look at what survives. A bad container or
 * header means no save at all, while a bad length inside the image costs only the blocks that
 * depend on it. The last test covers how slot numbers become file names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/lang/language_settings.h"
#include "base/store/zip_block.h"
#include "gamedata/common/script_variables.h"
#include "menu/save/save_format.h"
#include "menu/save/save_image.h"
#include "platform/local_memory.h"
#include "save_fixture.h"
#include "support/log_capture.h"

namespace {

using save_testing::AppendU32;
using save_testing::Bytes;
using save_testing::PutU32At;
using save_testing::U32At;

// Good enough for comparing paths and printing them, not a real conversion: each UTF-16 unit from
// 0x80 up becomes one '?', so a surrogate pair gives two. Compare its results only with other
// results of this function or with ASCII text.
std::string Utf8(std::u16string_view text) {
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// The title mixes ASCII with two characters that code page 1252 lacks, so a version-6 title that
// went through the code page would not compare equal. The image length is not set here;
// BuildSaveImage puts it into the bytes.
SaveHeader TitledHeader() {
    SaveHeader h;
    h.marker = kSaveHeaderMarker;
    h.product_version = 0x01020003;
    h.SetProductName(kSaveProductName);
    h.SetTitle(u"Chapter 3 \u52c7\u8005");
    h.SetScriptName("main_story");
    h.SetLabel("scene_12");
    return h;
}

// A snapshot of two variables, a short document and a resume block of two
// entries.
SaveSnapshot FullSnapshot() {
    SaveSnapshot s;
    s.header = TitledHeader();
    ScriptVariableMap vars;
    vars["Gold"] = {120, 0};
    vars["Hero"] = {3, -1};
    s.data = WriteScriptVariableBlock(vars);
    // Must be taken before the document is appended, because the second block starts at this
    // offset and the first one ends there.
    const auto script_length = static_cast<std::uint32_t>(s.data.size());
    const std::string document = "document bytes";
    s.data.insert(s.data.end(), document.begin(), document.end());
    // Each pair is an offset into the data and a length. The image itself stores only the total
    // N1, so a reader has to find this split again from the length inside the variable block.
    s.blocks = {{0, script_length}, {script_length, static_cast<std::uint32_t>(document.size())}};
    // Two entries make a 28-byte block: a 12-byte head and 8 bytes for each entry.
    s.resume = MakeResumeBlock({7, {{1, 2}, {3, 4}}});
    return s;
}

// A version-5 image: 208-byte header, then N1, data, N2, resume.
Bytes V5Image(const std::string& ansi_title, const Bytes& data) {
    // The zero fill supplies the NULs after the names copied below, whose counts leave the
    // terminator out. A title may have at most 64 bytes; at exactly 64 it fills 0x50 to 0x8F and
    // has no NUL.
    Bytes image(kSaveHeaderV5Size, 0);
    PutU32At(image, 4, 5);
    PutU32At(image, 8, kSaveHeaderMarker);
    PutU32At(image, 12, 0x00090001);
    std::memcpy(image.data() + 0x10, "orbelle_4", 9);
    std::memcpy(image.data() + 0x50, ansi_title.data(), ansi_title.size());
    std::memcpy(image.data() + 0x90, "old_script", 10);
    std::memcpy(image.data() + 0xB0, "old_label", 9);
    AppendU32(image, static_cast<std::uint32_t>(data.size()));
    image.insert(image.end(), data.begin(), data.end());
    // N2 is zero, so these images carry no resume block. With empty data the whole image is 208 +
    // 4 + 4 = 216 bytes.
    AppendU32(image, 0);
    // Written last, since the total is known only after both length fields and the data are in
    // place.
    PutU32At(image, 0, static_cast<std::uint32_t>(image.size()));
    return image;
}

// Wraps an image in the same container as a save file: a 12-byte head followed by the stream. The
// returned block belongs to the caller, so its bytes are copied out before LocalFree releases it.
Bytes Zipped(const Bytes& image) {
    std::uint32_t total = 0;
    void* block = ByteToZip(-1, image.data(), static_cast<std::uint32_t>(image.size()), &total);
    Bytes out(static_cast<std::uint8_t*>(block), static_cast<std::uint8_t*>(block) + total);
    LocalFree(block);
    return out;
}

TEST(SaveHeaderFormat, VersionSixRoundTripsThroughItsBytes) {
    const SaveHeader h = TitledHeader();
    const auto bytes = h.ToBytes();
    EXPECT_EQ(U32At(Bytes(bytes.begin(), bytes.end()), 8), kSaveHeaderMarker);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 0x10), "orbelle_4");
    // Titles are stored as UTF-16 with the low byte first, so the first byte of the field is the
    // plain letter.
    EXPECT_EQ(bytes[0x50], 'C');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 0xD0), "main_story");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 0xF0), "scene_12");
    SaveHeader back;
    const std::uint8_t* after = ReadSaveHeader(bytes.data(), bytes.size(), 1252, &back);
    // On success the reader returns the position just past the header, which is where N1 starts.
    ASSERT_EQ(after, bytes.data() + kSaveHeaderSize);
    EXPECT_EQ(back, h);
    EXPECT_EQ(back.Title(), u"Chapter 3 \u52c7\u8005");
}

TEST(SaveHeaderFormat, VersionFiveConvertsToVersionSix) {
    const Bytes data = WriteScriptVariableBlock({});
    // 0xE9 is é in code page 1252. The space after it also ends the hex escape, which would
    // otherwise take in any hex digits that followed.
    const Bytes image = V5Image("Caf\xE9 du matin", data);
    SaveSnapshot s;
    ASSERT_TRUE(ParseSaveImage(image, 1252, &s));
    EXPECT_EQ(s.header.version, kSaveHeaderVersion);
    // Only the version is raised. The length still describes the old image with its 208-byte
    // header, not the size it would have as version 6.
    EXPECT_EQ(s.header.image_length, image.size());
    EXPECT_EQ(s.header.marker, kSaveHeaderMarker);
    EXPECT_EQ(s.header.product_version, 0x00090001u);
    EXPECT_EQ(s.header.ProductName(), "orbelle_4");
    EXPECT_EQ(s.header.Title(), u"Caf\u00e9 du matin");
    EXPECT_EQ(s.header.ScriptName(), "old_script");
    EXPECT_EQ(s.header.Label(), "old_label");
    EXPECT_EQ(s.data, data) << "the data block follows the 208-byte header";
    // The data is just a 12-byte empty variable table, yet two blocks come back: the document
    // block exists even when it has no bytes.
    EXPECT_EQ(s.blocks.size(), 2u);
}

// Passing 0 asks for the code page of the current language, while another number such as 932 is
// used as it is. It matters for version 5, whose titles are stored as bytes in a code page.
TEST(SaveHeaderFormat, CodePageZeroIsTheLanguages) {
    const INTERNATIONAL::LocalizeInfoEx* info = GetLocalizeInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(SaveCodePage(0), info->codepage);
    EXPECT_EQ(SaveCodePage(932), 932u);
    const Bytes image = V5Image("Title", {});
    SaveHeader h;
    ASSERT_NE(ReadSaveHeader(image.data(), image.size(), 0, &h), nullptr);
    EXPECT_EQ(h.Title(), u"Title");
}

// Version-5 fields need room for a NUL. One that lacks it is emptied as a whole rather than
// shortened, and its neighbours are still read, as the script name shows.
TEST(SaveHeaderFormat, VersionFiveFieldsThatDoNotFitStayEmpty) {
    Bytes image = V5Image(std::string(64, 'T'), {});
    std::memset(image.data() + 0x10, 'P', 64);  // product name without its NUL
    std::memset(image.data() + 0xB0, 'L', 32);  // label without its NUL
    SaveHeader h;
    ASSERT_NE(ReadSaveHeader(image.data(), image.size(), 1252, &h), nullptr);
    EXPECT_EQ(h.Title(), u"") << "64 characters do not fit 63 and a NUL: not cut";
    EXPECT_EQ(h.ProductName(), "");
    EXPECT_EQ(h.Label(), "");
    EXPECT_EQ(h.ScriptName(), "old_script");

    // One character less leaves space for the NUL, so 63 is the longest version-5 title that is
    // kept.
    Bytes fits = V5Image(std::string(63, 'T'), {});
    ASSERT_NE(ReadSaveHeader(fits.data(), fits.size(), 1252, &h), nullptr);
    EXPECT_EQ(h.Title().size(), 63u);
}

TEST(SaveHeaderFormat, OnlyWholeHeadersOfVersionFiveAndSixAreSaves) {
    const auto v6 = TitledHeader().ToBytes();
    const Bytes v5 = V5Image("t", {});
    struct Case {
        const char* what;
        Bytes bytes;
        bool read;
    };
    std::vector<Case> cases = {
        {"version 6", Bytes(v6.begin(), v6.end()), true},
        {"version 6 one byte short", Bytes(v6.begin(), v6.end() - 1), false},
        {"version 5", Bytes(v5.begin(), v5.begin() + kSaveHeaderV5Size), true},
        {"version 5 one byte short", Bytes(v5.begin(), v5.begin() + kSaveHeaderV5Size - 1), false},
        {"seven bytes", Bytes(v6.begin(), v6.begin() + 7), false},
    };
    // 4 and 7 are the nearest neighbours of the accepted versions, so a range check that is off by
    // one shows up here.
    for (std::uint32_t version : {0u, 4u, 7u}) {
        Bytes b(v6.begin(), v6.end());
        PutU32At(b, 4, version);
        cases.push_back({"another version", b, false});
    }
    for (const Case& c : cases) {
        SaveHeader h;
        EXPECT_EQ(ReadSaveHeader(c.bytes.data(), c.bytes.size(), 1252, &h) != nullptr, c.read)
            << c.what << " (version " << (c.bytes.size() >= 8 ? U32At(c.bytes, 4) : 0) << ")";
    }
    // A null input is refused whatever size is claimed, and before the output is touched, since
    // that is null here too.
    EXPECT_EQ(ReadSaveHeader(nullptr, 300, 1252, nullptr), nullptr);
}

// Too long a title is cut to 63 characters, but too long a script name or label becomes empty: 32
// characters do not fit a 32-byte field with its NUL, so 31 is the limit. A shortened name would
// be a different name, whereas a shortened title is still readable.
TEST(SaveHeaderFormat, WriterCutsTheTitleAndEmptiesLongNames) {
    struct Case {
        std::size_t title;
        std::size_t script_name;
        std::size_t label;
        std::size_t title_kept;
        std::size_t script_name_kept;
        std::size_t label_kept;
    };
    const Case cases[] = {
        {70, 32, 40, 63, 0, 0},
        {63, 31, 31, 63, 31, 31},
        {0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SaveHeader h;
        h.SetTitle(std::u16string(c.title, u'x'));
        h.SetScriptName(std::string(c.script_name, 's'));
        h.SetLabel(std::string(c.label, 'l'));
        EXPECT_EQ(h.Title().size(), c.title_kept) << c.title;
        EXPECT_EQ(h.ScriptName().size(), c.script_name_kept) << c.script_name;
        EXPECT_EQ(h.Label().size(), c.label_kept) << c.label;
        EXPECT_EQ(h.title.back(), u'\0');
    }
}

// Unlike version 5, a version-6 field without a NUL is valid and its length is the field's full
// size. The getters must therefore stop at the field's end, or the product name would run on into
// the title.
TEST(SaveHeaderFormat, UnterminatedFieldsAreReadToTheirEnds) {
    auto bytes = TitledHeader().ToBytes();
    std::memset(bytes.data() + 0x10, 'P', 64);
    for (std::size_t i = 0; i < 64; ++i) {
        bytes[0x50 + 2 * i] = 'T';
        bytes[0x50 + 2 * i + 1] = 0;
    }
    std::memset(bytes.data() + 0xD0, 'S', 32);
    std::memset(bytes.data() + 0xF0, 'L', 32);
    SaveHeader h;
    ASSERT_NE(ReadSaveHeader(bytes.data(), bytes.size(), 1252, &h), nullptr);
    EXPECT_EQ(h.ProductName(), std::string(64, 'P'));
    EXPECT_EQ(h.Title(), std::u16string(64, u'T'));
    EXPECT_EQ(h.ScriptName(), std::string(32, 'S'));
    EXPECT_EQ(h.Label(), std::string(32, 'L'));
}

TEST(SaveImageFormat, EmptyVariableTableGivesATwelveByteBlock) {
    const Bytes block = WriteScriptVariableBlock({});
    ASSERT_EQ(block.size(), 12u);
    // The length at offset 8 counts the block's own 12-byte head, so an empty table says 12 and
    // not 0.
    EXPECT_EQ(U32At(block, 8), 12u);
    EXPECT_EQ(CheckScriptVariableBlock(block), 12u);
}

TEST(SaveImageFormat, ImageLaysOutHeaderDataAndResume) {
    const SaveSnapshot s = FullSnapshot();
    const Bytes image = BuildSaveImage(s);
    EXPECT_EQ(U32At(image, 0), image.size()) << "the first field holds the image length";
    // The header takes 272 bytes, N1 the next four, and the data starts at 276. N2 follows
    // directly after the data, with no padding, so its position depends on N1.
    EXPECT_EQ(U32At(image, 272), s.data.size());
    EXPECT_EQ(std::memcmp(image.data() + 276, "SCR ", 4), 0);
    EXPECT_EQ(U32At(image, 276 + s.data.size()), 28u);
    SaveSnapshot back;
    ASSERT_TRUE(ParseSaveImage(image, 1252, &back));
    EXPECT_EQ(back.data, s.data);
    EXPECT_EQ(back.blocks, s.blocks);
    EXPECT_EQ(back.resume, s.resume);
    EXPECT_EQ(ParseResumeBlock(back.resume), (SaveResume{7, {{1, 2}, {3, 4}}}));
    const std::span<const std::uint8_t> doc = back.Document();
    EXPECT_EQ(std::string(doc.begin(), doc.end()), "document bytes");
}

// Empty data is a valid state and differs from damaged data: there are no blocks, but DataRejected
// stays false. N2 moves up to 276, and its value 20 is the 12-byte head plus one 8-byte entry.
TEST(SaveImageFormat, EmptyDataBlockPutsTheResumeBlockAt276) {
    SaveSnapshot s;
    s.header = TitledHeader();
    s.resume = MakeResumeBlock({2, {{9, 9}}});
    const Bytes image = BuildSaveImage(s);
    EXPECT_EQ(U32At(image, 272), 0u);
    EXPECT_EQ(U32At(image, 276), 20u);
    SaveSnapshot back;
    ASSERT_TRUE(ParseSaveImage(image, 1252, &back));
    EXPECT_TRUE(back.data.empty());
    EXPECT_TRUE(back.blocks.empty());
    EXPECT_FALSE(back.DataRejected());
    EXPECT_EQ(back.resume, s.resume);
}

TEST(SaveImageFormat, NoResumeBlockIsReadAsNone) {
    SaveSnapshot s = FullSnapshot();
    s.resume.clear();
    SaveSnapshot back;
    ASSERT_TRUE(ParseSaveImage(BuildSaveImage(s), 1252, &back));
    EXPECT_TRUE(back.resume.empty());
    EXPECT_EQ(back.blocks.size(), 2u);
}

// Damaged images keep their header; what the lengths do not hold is left
// empty.
TEST(SaveImageFormat, DamagedLengthsLeaveTheirBlocksEmpty) {
    const SaveSnapshot good = FullSnapshot();
    const Bytes image = BuildSaveImage(good);
    // Offsets of the four numbers that the cases overwrite. The variable block's length lies 8
    // bytes into the data, and the entry count lies 8 bytes into the resume block, after the four
    // bytes of N2.
    const std::size_t n1 = 272;
    const std::size_t script_length_at = 276 + 8;
    const std::size_t n2 = 276 + good.data.size();
    const std::size_t count_at = n2 + 4 + 8;
    // The three flags say what must survive the damage: the raw data, its split into two blocks,
    // and the resume block.
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        bool data;
        bool blocks;
        bool resume;
    };
    // A bad N1 also loses the resume block, since N2 can no longer be found, whereas a bad
    // variable block keeps the raw data and the resume block. Two values test for 32-bit overflow:
    // 0xFFFFFFF0 + 276 wraps to 260, which lies inside the image, and 0x20000000 entries of 8
    // bytes wrap to 0. Both must still be refused.
    const Case cases[] = {
        {"N1 past the end", [&](Bytes& b) { PutU32At(b, n1, 0xFFFFFFF0u); }, false, false, false},
        {"N1 one past the end",
         [&](Bytes& b) { PutU32At(b, n1, static_cast<std::uint32_t>(b.size() - 275)); }, false,
         false, false},
        {"image ends inside N1", [&](Bytes& b) { b.resize(274); }, false, false, false},
        {"\"SCR \" length 8", [&](Bytes& b) { PutU32At(b, script_length_at, 8); }, true, false,
         true},
        {"\"SCR \" length above N1",
         [&](Bytes& b) {
             PutU32At(b, script_length_at, static_cast<std::uint32_t>(good.data.size() + 1));
         },
         true, false, true},
        {"\"SCR \" entry past its length",
         [&](Bytes& b) { PutU32At(b, script_length_at, U32At(b, script_length_at) - 3); }, true,
         false, true},
        {"unterminated name", [&](Bytes& b) { PutU32At(b, script_length_at, 12 + 3); }, true, false,
         true},
        {"other magic", [&](Bytes& b) { b[276] = 'X'; }, true, false, true},
        {"N2 past the end", [&](Bytes& b) { PutU32At(b, n2, 29); }, true, true, false},
        {"N2 below 12",
         [&](Bytes& b) {
             // The image is cut to fit, so these 8 bytes are all present and only the 12-byte
             // minimum can reject the block.
             PutU32At(b, n2, 8);
             b.resize(n2 + 4 + 8);
         },
         true, true, false},
        {"too many replay entries", [&](Bytes& b) { PutU32At(b, count_at, 3); }, true, true, false},
        {"replay count 2^29", [&](Bytes& b) { PutU32At(b, count_at, 0x20000000u); }, true, true,
         false},
        {"image ends inside N2", [&](Bytes& b) { b.resize(n2 + 2); }, true, true, false},
    };
    for (const Case& c : cases) {
        Bytes b = image;
        c.damage(b);
        SaveSnapshot s;
        ASSERT_TRUE(ParseSaveImage(b, 1252, &s)) << c.what;
        EXPECT_EQ(s.header.Title(), good.header.Title()) << c.what;
        EXPECT_EQ(!s.data.empty(), c.data) << c.what;
        EXPECT_EQ(s.blocks.size() == 2, c.blocks) << c.what;
        // Empty on one side and present on the other: the document must be there exactly when the
        // blocks are.
        EXPECT_TRUE(s.Document().empty() != c.blocks)
            << c.what << ": no document without variables";
        EXPECT_EQ(!s.resume.empty(), c.resume) << c.what;
    }
}

// For the tests that use the save folder; those named SaveFileBytes work on bytes in memory and do
// without it.
class SaveFileTest : public save_testing::SaveFolderTest {};

TEST_F(SaveFileTest, WrittenFileReadsBackWhole) {
    const SaveSnapshot s = FullSnapshot();
    const std::u16string path = SaveFileName(SlotFileNumber(4));
    ASSERT_TRUE(WriteSaveFile(path, s, true));
    ASSERT_TRUE(Has("save005.dat"));
    const Bytes file = Read("save005.dat");
    EXPECT_EQ(U32At(file, 0) & 0xFFFF, 0x465Au);
    // The head stores the length of the stream alone at offset 8, so the head's own 12 bytes are
    // added to get the file size.
    EXPECT_EQ(U32At(file, 8) + 12, file.size());
    SaveSnapshot back;
    ASSERT_TRUE(ReadSaveFile(path, 1252, &back));
    SaveHeader expected = s.header;
    // The snapshot in memory never learns its image length; the builder fills it in, so it has to
    // be set here before whole headers can be compared.
    expected.image_length = static_cast<std::uint32_t>(BuildSaveImage(s).size());
    EXPECT_EQ(back.header, expected);
    EXPECT_EQ(back.data, s.data);
    EXPECT_EQ(back.blocks, s.blocks);
    EXPECT_EQ(back.resume, s.resume);
}

TEST_F(SaveFileTest, MissingFileIsNoSave) {
    // Starts from a full snapshot so that the check below can tell a reset from an output that was
    // left untouched.
    SaveSnapshot s = FullSnapshot();
    EXPECT_FALSE(ReadSaveFile(SaveFileName(SlotFileNumber(9)), 1252, &s));
    EXPECT_TRUE(s.data.empty()) << "the snapshot is reset";
}

TEST(SaveFileBytes, DamagedContainersAreNoSaveAndSayWhichCheckFailed) {
    const Bytes image = BuildSaveImage(FullSnapshot());
    const Bytes good = Zipped(image);
    // The last field is a part of the expected message, enough to show which check refused the
    // file.
    struct Case {
        const char* what;
        Bytes file;
        const char* why;
    };
    std::vector<Case> cases;
    cases.push_back({"eleven bytes", Bytes(good.begin(), good.begin() + 11),
                     "The file is too short: 11 bytes, fewer than the 12-byte head"});
    Bytes past = good;
    // The stream is the file size less 12, so this claims one byte more than there is.
    PutU32At(past, 8, static_cast<std::uint32_t>(good.size() - 11));
    cases.push_back({"stream past the end", past, "The zipped block is cut short"});
    cases.push_back(
        {"file cut", Bytes(good.begin(), good.end() - 5), "The zipped block is cut short"});
    Bytes huge = good;
    PutU32At(huge, 4, 0xFFFFFFFFu);
    cases.push_back({"length 4 GiB", huge, "The image is too long: it claims 4294967295 bytes"});
    Bytes above_cap = good;
    // One byte over the limit, which fixes the limit itself as the largest length allowed.
    PutU32At(above_cap, 4, kMaxSaveImageLength + 1);
    cases.push_back({"length above 64 MiB", above_cap, "The image is too long"});
    Bytes beyond_stream = good;
    // Deflate expands at most about 1032 to 1, so a stream of n bytes cannot give 1032 * n + 1.
    // For this small image the number stays far below the 64 MiB limit, so it is the ratio check
    // that answers.
    PutU32At(beyond_stream, 4, (U32At(good, 8) * 1032) + 1);
    cases.push_back({"more than the stream holds", beyond_stream, "more than its"});
    Bytes shorter = good;
    // The claimed length must match exactly; output that is one byte longer than claimed is an
    // error, not something to cut.
    PutU32At(shorter, 4, static_cast<std::uint32_t>(image.size() - 1));
    cases.push_back({"length one short", shorter, "The file does not inflate"});
    Bytes flipped = good;
    // Byte 12 is the first one after the head, so the head stays valid and the failure comes from
    // inflating.
    flipped[12] ^= 0xFF;
    cases.push_back({"damaged stream", flipped, "The file does not inflate"});
    // From here on the container is sound and inflates; it is the image inside that has no usable
    // header.
    cases.push_back(
        {"no header", Zipped(Bytes(7, 0)), "No save header: the image is 7 bytes long."});
    Bytes version = image;
    PutU32At(version, 4, 7);
    cases.push_back(
        {"version 7", Zipped(version), "No save header: version 7 is neither 6 nor 5."});
    cases.push_back({"header cut", Zipped(Bytes(image.begin(), image.begin() + 100)),
                     "cut inside its 272-byte version-6 header (100 bytes)"});
    for (const Case& c : cases) {
        testing_support::log_capture log;
        SaveSnapshot s;
        // The old text shows that the reader really writes the reason on failure, and clears it in
        // the successful read after the loop.
        std::string why = "stale";
        EXPECT_FALSE(ReadSaveFileBytes(c.file, 1252, &s, &why)) << c.what;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
        EXPECT_TRUE(log.has("saveload:ReadSaveFile: error. " + why))
            << c.what << ": " << log.text();
    }
    SaveSnapshot s;
    std::string why = "stale";
    EXPECT_TRUE(ReadSaveFileBytes(good, 1252, &s, &why));
    EXPECT_TRUE(why.empty());
    Bytes unmarked = good;
    PutU32At(unmarked, 0, 0x00070000u);  // neither mark nor version is checked
    EXPECT_TRUE(ReadSaveFileBytes(unmarked, 1252, &s));
    EXPECT_EQ(s.header.Title(), u"Chapter 3 \u52c7\u8005");
}

TEST(SaveFileBytes, RejectedVariablesAreLogged) {
    Bytes image = BuildSaveImage(FullSnapshot());
    // 8 is less than the block's own 12-byte head, so the variables are refused. The read still
    // returns true, because the header is good, and the log and DataRejected are what report the
    // loss.
    PutU32At(image, 276 + 8, 8);
    testing_support::log_capture log;
    SaveSnapshot s;
    EXPECT_TRUE(ReadSaveFileBytes(Zipped(image), 1252, &s));
    EXPECT_TRUE(s.DataRejected());
    EXPECT_TRUE(log.has("saveload:ReadSaveFile: error. The script variable block is damaged."))
        << log.text();
}

TEST_F(SaveFileTest, SlotFilesShareTheSaveName) {
    const std::string folder = Utf8(platform::from_native(Folder().string()));
    // Keeps what follows the last backslash. Without one, npos + 1 wraps to 0 and the whole text
    // is returned.
    const auto tail = [&](const std::u16string& path) {
        const std::string text = Utf8(path);
        return text.substr(text.find_last_of('\\') + 1);
    };
    // File numbers are one above slot numbers and padded to three digits, so slot 0 is 001 and
    // slot 99 is 100. The global data and work file numbers are already file numbers and are
    // passed without conversion.
    EXPECT_EQ(tail(SaveFileName(SlotFileNumber(0))), "save001.dat");
    EXPECT_EQ(tail(SaveFileName(SlotFileNumber(kSuspendSlot))), "save111.dat");
    EXPECT_EQ(tail(SaveFileName(kGlobalGameDataFileNumber)), "save980.dat");
    EXPECT_EQ(tail(SlotFilePath(SlotFileNumber(99), u".bmp")), "save100.bmp");
    for (const char16_t* extension : {u".snap.wrk", u".body.bak", u".snap.bak", u".a.snap.wrk",
                                      u".b.snap.wrk", u".a.body.bak", u".b.snap.bak"}) {
        EXPECT_EQ(tail(SlotFilePath(kSlotWorkFileNumber, extension)), "save112" + Utf8(extension));
    }
    // Searching backwards from position 0 can match only at the start, so this tests that the path
    // begins with the folder. Both sides went through Utf8, so other characters turn into the same
    // '?' in each.
    EXPECT_EQ(Utf8(SaveFileName(1)).rfind(folder + "\\save001.dat"), 0u)
        << Utf8(SaveFileName(1)) << " in " << folder;
}

}  // namespace
