/*
 * Packs files in memory, writes the archive into a program folder, opens it and checks what
 * lookups and reads give back. The tests cover path forms, wildcards, short buffers, and which
 * file wins when several share a path: language priority decides first, then the newer time, then
 * the one parsed first. Archives are opened without an event, so each is parsed in full before the
 * next step and the order of the opens is the order of parsing. ReadText tells a name that is not
 * found, "<missing>", from one that is found but cannot be read, "<failed>".
 */
#include "base/files/pak_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/files/pak_writer.h"
#include "base/trans_code.h"
#include "platform/codepage.h"
#include "support/pak_fixture.h"

namespace pak_test {

namespace {

using pak_testing::Build;
using pak_testing::Bytes;
using pak_testing::Compressible;
using pak_testing::Noise;
using pak_testing::ProgramFolder;
using pak_testing::ReadText;
using pak_testing::ToBytes;

constexpr std::uint64_t kTime = 133'000'000'000'000'000;  // a FILETIME in 2022

// An archive of small text files, each holding its own name.
Bytes TextArchive(const std::vector<std::u16string>& paths, std::uint64_t time = kTime) {
    PakWriter writer;
    // The order of the paths becomes the order of the entries in their folder, which the wildcard
    // test relies on.
    for (const std::u16string& path : paths) {
        const std::string text = platform::utf16_to_utf8(path).value();
        EXPECT_TRUE(writer.AddFile(path, ToBytes(text), time));
    }
    return Build(writer);
}

TEST(PakArchive, ReadsBackEveryPackedFile) {
    ProgramFolder folder;
    const Bytes music = Compressible(300'000, 1);  // several read chunks
    const Bytes image = Noise(150'000, 2);         // stored rather than deflated
    PakWriter writer;
    ASSERT_TRUE(writer.AddFile(u"sound\\bgm\\theme.ogg", music, kTime));
    // A time of its own, so the find below proves that it reports this entry's time and not a
    // neighbour's.
    ASSERT_TRUE(writer.AddFile(u"bmp\\title.png", image, kTime + 1));
    ASSERT_TRUE(writer.AddFile(u"empty.txt", {}, kTime));
    ASSERT_EQ(OpenPakArchive(folder.Write("data.pak", Build(writer)), nullptr), 1);

    for (const auto& [path, bytes] : {std::pair{u"sound\\bgm\\theme.ogg", music},
                                      {u"bmp\\title.png", image},
                                      {u"empty.txt", Bytes()}}) {
        SCOPED_TRACE(platform::utf16_to_utf8(path).value());
        // Not 0, so that the size query for the empty file has to store its 0.
        std::uint32_t size = 7;
        ASSERT_EQ(ReadPakEntry(path, nullptr, 0, &size), 1);
        EXPECT_EQ(size, bytes.size());
        // One byte more than the entry holds: the count returned must be the entry's size and not
        // the capacity. It also gives the empty file a real buffer, as a null one would ask for
        // the size instead.
        Bytes read(bytes.size() + 1, 0xEE);
        std::uint32_t got = 0;
        ASSERT_EQ(ReadPakEntry(path, read.data(), static_cast<std::uint32_t>(read.size()), &got),
                  1);
        EXPECT_EQ(got, bytes.size());
        read.resize(got);
        EXPECT_TRUE(read == bytes);
    }

    FileFindData find;
    ASSERT_EQ(FindPakEntry(&find, u"bmp\\title.png"), 1);
    // Names come back in upper case although the file was added in lower case, and so does the
    // pattern, which is just the last component of the path.
    EXPECT_EQ(find.name, u"TITLE.PNG");
    EXPECT_EQ(find.size, image.size());
    EXPECT_EQ(find.last_write_time, kTime + 1);
    EXPECT_EQ(find.pattern, u"TITLE.PNG");
}

TEST(PakArchive, LookupTakesProgramFolderPathsAndIgnoresCase) {
    ProgramFolder folder;
    ASSERT_EQ(OpenPakArchive(folder.Write("a.pak", TextArchive({u"sound\\se001.ogg"})), nullptr),
              1);
    const std::u16string program = folder.Windows();
    const std::string entry = "sound\\se001.ogg";
    const std::string missing = "<missing>";
    struct Case {
        std::u16string path;
        std::string read;
    };
    // A path below the program folder is treated like a relative one, and other absolute paths
    // miss. Going on past a file, as in "se001.ogg\more", misses as well, since a file has no
    // children.
    const Case cases[] = {
        {program + u"sound\\se001.ogg", entry},
        {u"sound\\SE001.OGG", entry},
        {u"SOUND\\se001.ogg", entry},
        {u"\\\\sound\\se001.ogg", entry},    // leading backslashes are skipped
        {u"D:\\sound\\se001.ogg", missing},  // another drive
        {u"\\elsewhere\\sound\\se001.ogg", missing},
        {u"sound\\", missing},  // empty last component
        {u"sound\\se002.ogg", missing},
        {u"music\\se001.ogg", missing},
        {u"sound\\se001.ogg\\more", missing},
        {u"", missing},
        // A folder is found, but has no data to read.
        {u"sound", "<failed>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::utf16_to_utf8(c.path).value());
        EXPECT_EQ(ReadText(c.path), c.read);
    }
    FileFindData absolute;
    FileFindData relative;
    ASSERT_EQ(FindPakEntry(&absolute, program + u"sound\\se001.ogg"), 1);
    ASSERT_EQ(FindPakEntry(&relative, u"sound\\SE001.OGG"), 1);
    // Both spellings must lead to the same node, not just to equal contents.
    EXPECT_EQ(absolute.folder, relative.folder);
    EXPECT_EQ(absolute.node, relative.node);
}

TEST(PakArchive, WildcardTakesTheFirstMatchInFolderOrder) {
    ProgramFolder folder;
    const Bytes archive = TextArchive({u"bmp\\title2.png", u"bmp\\title1.png", u"bmp\\logo.jpg",
                                       u"docs\\readme", u"docs\\notes.txt"});
    ASSERT_EQ(OpenPakArchive(folder.Write("a.pak", archive), nullptr), 1);
    struct Case {
        std::u16string pattern;
        std::u16string found;  // empty: nothing
    };
    // "?" stands for exactly one character, so "?.jpg" does not match logo.jpg, and "*1.*" passes
    // over title2 to reach title1. "*." takes only names without an extension.
    const Case cases[] = {
        {u"bmp\\*.png", u"TITLE2.PNG"},  // the order of the index, not of the names
        {u"bmp\\title?.png", u"TITLE2.PNG"},
        {u"bmp\\*1.*", u"TITLE1.PNG"},
        {u"bmp\\?.jpg", u""},
        {u"bmp\\*.gif", u""},
        {u"docs\\*.*", u"README"},  // a name without extension matches "*.*"
        {u"docs\\*.", u"README"},
        {u"docs\\*.txt", u"NOTES.TXT"},
        {u"docs\\*", u"README"},
        {u"nothing\\*", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::utf16_to_utf8(c.pattern).value());
        // Made anew for each pattern: after a miss the name must still be empty, and one left from
        // the previous pattern would spoil that check.
        FileFindData find;
        EXPECT_EQ(FindPakEntry(&find, c.pattern), c.found.empty() ? 0 : 1);
        EXPECT_EQ(find.name, c.found);
    }
}

TEST(PakArchive, CapacityLimitsTheRead) {
    ProgramFolder folder;
    const Bytes data = Compressible(200'000, 3);
    PakWriter writer;
    ASSERT_TRUE(writer.AddFile(u"big.dat", data, kTime));
    ASSERT_EQ(OpenPakArchive(folder.Write("a.pak", Build(writer)), nullptr), 1);

    // Nothing, one byte, 64 KiB, a middle value, one byte short, an exact fit and more than
    // enough. Capacity 0 with a real buffer is a read that delivers 0 bytes, unlike the null
    // buffer that asks for the size.
    for (const std::uint32_t capacity : {0u, 1u, 65'536u, 100'000u, 199'999u, 200'000u, 300'000u}) {
        SCOPED_TRACE(capacity);
        // The 16 extra bytes act as a guard behind the capacity, and keep the buffer from being
        // empty when the capacity is 0.
        Bytes buffer(capacity + 16, 0xEE);
        std::uint32_t got = 12345;
        ASSERT_EQ(ReadPakEntry(u"big.dat", buffer.data(), capacity, &got), 1);
        // A short buffer is no failure. Capacity 100,000 delivers the first 100,000 bytes, and
        // 300,000 delivers all 200,000.
        const std::uint32_t expected = std::min<std::uint32_t>(capacity, 200'000);
        EXPECT_EQ(got, expected);
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + expected, buffer.begin()));
        // Nothing is written past what was delivered.
        EXPECT_TRUE(std::all_of(buffer.begin() + expected, buffer.end(),
                                [](std::uint8_t b) { return b == 0xEE; }));
    }
}

// Two archives with the same neutral file, opened one after the other.
TEST(PakArchive, NewerTimeWinsAndATieKeepsTheFirstParsed) {
    struct Case {
        std::uint64_t first_time;
        std::uint64_t second_time;
        const char* winner;
    };
    // In the last case the second time has its top bit set. As a signed number it would be
    // negative and so the older one, and "first" would win.
    const Case cases[] = {
        {kTime, kTime + 1, "second"},
        {kTime + 1, kTime, "first"},
        {kTime, kTime, "first"},
        // FILETIMEs compare as unsigned numbers.
        {0x7FFF'FFFF'FFFF'FFFF, 0x8000'0000'0000'0000, "second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.winner);
        // Has to be new for each case: in the second one, a file still mounted from the first
        // would tie with kTime + 1 and, being parsed earlier, win with the wrong text.
        ProgramFolder folder;
        PakWriter first;
        ASSERT_TRUE(first.AddFile(u"data\\table.bin", ToBytes("first"), c.first_time));
        PakWriter second;
        ASSERT_TRUE(second.AddFile(u"data\\table.bin", ToBytes("second"), c.second_time));
        ASSERT_EQ(OpenPakArchive(folder.Write("1.pak", Build(first)), nullptr), 1);
        ASSERT_EQ(OpenPakArchive(folder.Write("2.pak", Build(second)), nullptr), 1);
        EXPECT_EQ(ReadText(u"data\\table.bin"), c.winner);
    }
}

// lang_ja-JP\bmp\title.png, bmp\title.png and lang_en-US\bmp\title.png, each
// holding its folder's name; the language folder's file is the oldest, so
// only the priority can make it win.
Bytes LanguageArchive() {
    // The times work against the expected winners. For title.png the neutral file is the newest
    // (+20), ahead of English (+10) and Japanese (+0). For neutral_and_en.png the English file is
    // newer, so with Japanese current the neutral one can win by priority alone.
    PakWriter writer;
    EXPECT_TRUE(writer.AddFile(u"lang_ja-JP\\bmp\\title.png", ToBytes("ja"), kTime));
    EXPECT_TRUE(writer.AddFile(u"lang_ja-JP\\bmp\\ja_only.png", ToBytes("ja"), kTime));
    EXPECT_TRUE(writer.AddFile(u"bmp\\title.png", ToBytes("neutral"), kTime + 20));
    EXPECT_TRUE(writer.AddFile(u"bmp\\neutral_and_en.png", ToBytes("neutral"), kTime));
    EXPECT_TRUE(writer.AddFile(u"lang_en-US\\bmp\\title.png", ToBytes("en"), kTime + 10));
    EXPECT_TRUE(writer.AddFile(u"lang_en-US\\bmp\\neutral_and_en.png", ToBytes("en"), kTime + 10));
    EXPECT_TRUE(writer.AddFile(u"lang_en-US\\bmp\\en_only.png", ToBytes("en"), kTime));
    return Build(writer);
}

// With ja-JP current the order is Japanese, neutral, English. Each file is asked for by its
// neutral path, and en_only.png shows that English still fills a gap the other two leave.
TEST(PakArchive, JapaneseFolderWinsOverNeutralAndEnglishFallback) {
    ProgramFolder folder("ja-JP");
    ASSERT_EQ(OpenPakArchive(folder.Write("a.pak", LanguageArchive()), nullptr), 1);
    EXPECT_EQ(ReadText(u"bmp\\title.png"), "ja");
    EXPECT_EQ(ReadText(u"bmp\\ja_only.png"), "ja");
    EXPECT_EQ(ReadText(u"bmp\\neutral_and_en.png"), "neutral");
    EXPECT_EQ(ReadText(u"bmp\\en_only.png"), "en");
    // Merged language folders get no node of their own.
    EXPECT_EQ(ReadText(u"lang_ja-JP\\bmp\\title.png"), "<missing>");
    EXPECT_EQ(ReadText(u"lang_en-US\\bmp\\title.png"), "<missing>");
}

// English is now the current language and beats neutral, even for title.png, where it is 10 units
// older. The Japanese folder is not merged: its files are missing from bmp but can be read under
// their full path.
TEST(PakArchive, EnglishCurrentLeavesTheJapaneseFolderOrdinary) {
    ProgramFolder folder("en-US");
    ASSERT_EQ(OpenPakArchive(folder.Write("a.pak", LanguageArchive()), nullptr), 1);
    EXPECT_EQ(ReadText(u"bmp\\title.png"), "en");
    EXPECT_EQ(ReadText(u"bmp\\neutral_and_en.png"), "en");
    EXPECT_EQ(ReadText(u"bmp\\ja_only.png"), "<missing>");
    EXPECT_EQ(ReadText(u"lang_ja-JP\\bmp\\title.png"), "ja");
    EXPECT_EQ(ReadText(u"lang_en-US\\bmp\\title.png"), "<missing>");
}

TEST(PakArchive, LanguageFolderBeatsANewerNeutralFileInAnotherArchive) {
    ProgramFolder folder("ja-JP");
    PakWriter language;
    ASSERT_TRUE(language.AddFile(u"lang_ja-JP\\text.txt", ToBytes("ja"), kTime));
    PakWriter neutral;
    ASSERT_TRUE(neutral.AddFile(u"text.txt", ToBytes("neutral"), kTime + 1000));
    // Either parse order gives the same result.
    ASSERT_EQ(OpenPakArchive(folder.Write("1.pak", Build(neutral)), nullptr), 1);
    // The neutral archive is opened both before and after the language one. The Japanese file must
    // first replace an entry that is 1000 units newer, and then must not be replaced by it.
    ASSERT_EQ(OpenPakArchive(folder.Write("2.pak", Build(language)), nullptr), 1);
    ASSERT_EQ(OpenPakArchive(folder.Write("3.pak", Build(neutral)), nullptr), 1);
    EXPECT_EQ(ReadText(u"text.txt"), "ja");
}

TEST(PakArchive, AnsiNamesFollowTheThreadCodePage) {
    ProgramFolder folder;
    const unsigned saved = platform::ansi_code_page();
    PakWriter writer(932);
    ASSERT_TRUE(writer.AddFile(u"データ\\テスト.txt", ToBytes("cp932"), kTime));
    const Bytes archive = Build(writer);
    // A writer given a code page stores the names in it and leaves names_flag at 0, so the reader
    // has to know the code page.
    ASSERT_EQ(ReadPakHeader(archive.data()).names_flag, 0);

    // Code page 932 is needed only while the archive is parsed. Each change of it is followed by
    // ClearThreadAnsiCodePage, here and after the restore.
    platform::set_ansi_code_page(932);
    TRANS_CODE::ClearThreadAnsiCodePage();
    // EXPECT and not ASSERT, so that a failed open still gets to the restore below and later tests
    // run with the saved code page.
    EXPECT_EQ(OpenPakArchive(folder.Write("jp.pak", archive), nullptr), 1);
    platform::set_ansi_code_page(saved);
    TRANS_CODE::ClearThreadAnsiCodePage();
    // Read after the restore: the names were converted during the parse, so the lookup no longer
    // depends on the code page.
    EXPECT_EQ(ReadText(u"データ\\テスト.txt"), "cp932");
}

TEST(PakArchive, Utf8NamesIgnoreTheThreadCodePage) {
    ProgramFolder folder;
    PakWriter writer;
    ASSERT_TRUE(writer.AddFile(u"データ\\Ärger.txt", ToBytes("utf8"), kTime));
    const Bytes archive = Build(writer);
    // Without a code page the writer marks the names as UTF-8 by setting the flag to 1.
    ASSERT_EQ(ReadPakHeader(archive.data()).names_flag, 1);
    ASSERT_EQ(OpenPakArchive(folder.Write("u.pak", archive), nullptr), 1);
    // Asks with a small "ä" for a file added with "Ä", so ignoring case has to work beyond the
    // ASCII letters.
    EXPECT_EQ(ReadText(u"データ\\ärger.TXT"), "utf8");
}

}  // namespace

}  // namespace pak_test
