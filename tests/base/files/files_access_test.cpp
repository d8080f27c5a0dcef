/*
 * Checks whole-file reads, existence tests, text decoding, file URLs and backslash paths against a
 * folder tree that each file test builds for itself. Relative paths resolve from the tree's
 * program folder, and loose files there win over entries of a mounted archive. LogLines collects
 * what is logged while it exists, so it is created before the call under test. Blocks returned by
 * the readers belong to the caller, who frees them with LocalFree.
 */
#include "base/files/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/files/backslash_path.h"
#include "base/files/file_kinds.h"
#include "base/files/text_file.h"
#include "platform/local_memory.h"
#include "platform/path.h"
#include "support/file_tree.h"

namespace files_access_test {

namespace {

using file_testing::FileTree;
using file_testing::LogLines;
using file_testing::Utf8;

const std::u16string kPh = kLocalizePoint;

// A whole-file block as bytes: `size` bytes and the 4 bytes after them.
struct ReadResult {
    bool read = false;
    // Starts nonzero so that a size of 0 written by the reader differs from a size left untouched.
    std::uint32_t size = 0xDEADBEEF;
    std::string bytes;
    std::string tail;
};

ReadResult Read(const std::u16string& path, std::uint32_t maximum) {
    ReadResult result;
    void* block = ReadWholeFile(path.c_str(), &result.size, maximum);
    result.read = block != nullptr;
    if (block) {
        const char* data = static_cast<const char*>(block);
        result.bytes.assign(data, result.size);
        // Reading past `size` is valid because the block holds four more bytes. They are copied
        // before the block is freed.
        result.tail.assign(data + result.size, 4);
        LocalFree(block);
    }
    return result;
}

// Built from a count, because a literal made of zeros would end at its first one.
const std::string kFourZeros(4, '\0');

TEST(ReadWholeFile, MaximumCutsTheReadAndFourZeroBytesFollow) {
    FileTree tree;
    tree.Write("data/ten.bin", "0123456789");
    const std::u16string path = tree.Program() + u"data\\ten.bin";
    const ReadResult cut = Read(path, 4);
    ASSERT_TRUE(cut.read);
    // The reported size is the cut length, not the file's, and the tail holds zeros rather than
    // "4567".
    EXPECT_EQ(cut.size, 4u);
    EXPECT_EQ(cut.bytes, "0123");
    EXPECT_EQ(cut.tail, kFourZeros);
    // A maximum of 0 means no limit, and one above the file's size changes nothing.
    const ReadResult whole = Read(path, 0);
    EXPECT_EQ(whole.bytes, "0123456789");
    EXPECT_EQ(whole.tail, kFourZeros);
    EXPECT_EQ(Read(path, 100).bytes, "0123456789");
}

TEST(ReadWholeFile, EmptyFileGivesFourZeroBytes) {
    FileTree tree;
    tree.Write("empty.txt", "");
    const ReadResult empty = Read(u"empty.txt", 0);
    // An empty file still yields a block, as a null result stands for a failed read.
    ASSERT_TRUE(empty.read);
    EXPECT_EQ(empty.size, 0u);
    EXPECT_EQ(empty.tail, kFourZeros);
}

TEST(ReadWholeFile, MissingFileIsLoggedWithItsPath) {
    FileTree tree;
    LogLines log;
    std::uint32_t size = 7;
    EXPECT_EQ(ReadWholeFile(u"nothing\\here.dat", &size, 0), nullptr);
    // A missing file leaves the caller's size as it was.
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(ReadWholeFile(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"File not found. \"nothing\\here.dat\"",
                                                     "File not found. \"(NULL)\""}));
}

TEST(ReadWholeFile, AMissingFileIsLoggedWithoutTheLanguagePlaceholder) {
    FileTree tree;
    LogLines log;
    std::uint32_t size = 0;
    const std::u16string path = tree.Program() + kPh + u"bmp\\gone.png";
    EXPECT_EQ(ReadWholeFile(path.c_str(), &size, 0), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    // The placeholder is dropped from the message, so the folder and "bmp" meet directly.
    EXPECT_EQ(log.Lines()[0], "File not found. \"" + Utf8(tree.Program()) + "bmp\\gone.png\"");
}

TEST(ReadWholeFile, ReadsArchiveEntriesWhenNoLooseFileExists) {
    FileTree tree;
    tree.MountArchive("data.pak", {{u"sound\\se001.ogg", "packed bytes"}});
    EXPECT_EQ(Read(u"sound\\se001.ogg", 0).bytes, "packed bytes");
    // The "." part is folded away before the lookup, and the maximum cuts archive entries too: 6
    // bytes of "packed bytes".
    EXPECT_EQ(Read(u"sound\\.\\se001.ogg", 6).bytes, "packed");
    // An absolute path below the program folder finds the entry as well, in any letter case. The
    // default tail is empty, so this also proves that the read succeeded.
    EXPECT_EQ(Read(tree.Program() + u"SOUND\\SE001.OGG", 0).tail, kFourZeros);
    tree.Write("sound/se001.ogg", "loose");
    EXPECT_EQ(Read(u"sound\\se001.ogg", 0).bytes, "loose");
}

TEST(ReadWholeFile, LooseFilesAreFoundWithoutRegardToCase) {
    FileTree tree;
    tree.Write("Script/Boot.SCB", "boot");
    EXPECT_EQ(Read(tree.Program() + u"script\\boot.scb", 0).bytes, "boot");
}

TEST(ReadWholeFile, FileOfFourGibibytesIsRefusedUnlessCut) {
    FileTree tree;
    const std::string native = (tree.Path() / "huge.bin").string();
    const int fd = ::open(native.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // The low 32 bits of this size are 3, so a size cut to 32 bits would pass for a three-byte
    // file.
    ASSERT_EQ(::ftruncate(fd, 0x100000000LL + 3), 0);  // sparse
    ::close(fd);
    // The file was made with plain system calls, so cached path lookups have to be dropped before
    // it can be found.
    platform::invalidate_path_cache();
    EXPECT_FALSE(Read(u"huge.bin", 0).read);
    const ReadResult cut = Read(u"huge.bin", 16);
    // The maximum is applied before the size check, so a short read of the same file works. Holes
    // in a sparse file read as zeros.
    ASSERT_TRUE(cut.read);
    EXPECT_EQ(cut.bytes, std::string(16, '\0'));
}

TEST(ReadWholeFile, FileEndingBeforeItsListedSizeIsAFailedRead) {
    // Kernel attribute files list 4,096 bytes and hold a few.
    const std::u16string path = u"/sys/devices/system/cpu/online";
    struct stat st {};
    if (::stat("/sys/devices/system/cpu/online", &st) != 0 || st.st_size != 4096)
        GTEST_SKIP() << "no kernel attribute file to read";
    const ReadResult result = Read(path, 0);
    EXPECT_FALSE(result.read);
    // The size reports the bytes that did arrive, even though no block comes back. Its starting
    // value is above 4096, so the upper check proves it was written.
    EXPECT_GT(result.size, 0u);
    EXPECT_LT(result.size, 4096u);
}

TEST(ReadWholeFile, LocalizedReadResolvesTheLanguageFolder) {
    FileTree tree;
    tree.Write("lang_ja-JP/data/items.dat", "ja items");
    const std::u16string path = CreateFileName(GetReadKindTable(), 4, u"items");
    std::uint32_t size = 0;
    // The language folder is found from the path built above, and a maximum of 2 leaves "ja".
    void* block = LoadLocalizedFile(path.c_str(), &size, 2);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(block), size), "ja");
    LocalFree(block);
    LocalFileBuffer pair{nullptr, 99};
    LoadLocalizedFileBuffer(pair, path.c_str());
    ASSERT_NE(pair.first, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(pair.first), pair.second), "ja items");
    // The next call overwrites the pair without a file to load, so the block must be freed first
    // or its pointer is lost.
    LocalFree(pair.first);
    LoadLocalizedFileBuffer(pair, u"missing.dat");
    EXPECT_EQ(pair, (LocalFileBuffer{nullptr, 0}));
}

TEST(FileExistence, FolderIsNoLooseFileAndTheArchiveEntryIsFound) {
    FileTree tree;
    tree.MakeFolder("bmp/title.png");
    // Without find data a folder does not count, even when its name looks like a file's.
    EXPECT_FALSE(TestPathExists(u"bmp\\title.png", nullptr, nullptr, false));
    EXPECT_FALSE(FileExists(u"bmp\\title.png", nullptr, nullptr));
    tree.MountArchive("data.pak", {{u"bmp\\title.png", "png"}});
    int in_archive = -1;
    // The last argument lets the search go on into the archive, which is reported through
    // `in_archive`.
    EXPECT_TRUE(TestPathExists(u"bmp\\title.png", nullptr, &in_archive, true));
    EXPECT_EQ(in_archive, 1);
    // With find data the folder itself is found, as the find-first call does.
    FileFindData find;
    EXPECT_TRUE(TestPathExists(u"bmp\\title.png", &find, &in_archive, true));
    EXPECT_EQ(in_archive, 0);
}

TEST(FileExistence, FindDataHoldsFullPathSizeAndFileTime) {
    FileTree tree;
    tree.Write("sound/se001.wav", "RIFF1234");
    const std::string native = (tree.Path() / "sound" / "se001.wav").string();
    // Leaves the access time alone and sets the write time with a part below one second.
    const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 1234567}};
    ASSERT_EQ(::utimensat(AT_FDCWD, native.c_str(), times, 0), 0);
    FileFindData find;
    int in_archive = -1;
    ASSERT_TRUE(TestPathExists(u"sound\\se001.wav", &find, &in_archive, true));
    EXPECT_EQ(in_archive, 0);
    EXPECT_EQ(Utf8(find.name), Utf8(tree.Program() + u"sound\\se001.wav"));
    EXPECT_EQ(find.size, 8u);
    // File times count 100 ns steps from 1601, which is 11644473600 s before 1970. The 1234567 ns
    // are cut to 12345 steps.
    EXPECT_EQ(find.last_write_time, (1700000000ull + 11644473600ull) * 10000000ull + 12345ull);

    // With a wildcard the find data names the file that matched, not the pattern.
    ASSERT_TRUE(TestPathExists(u"sound\\*.wav", &find, nullptr, false));
    EXPECT_EQ(Utf8(find.name), Utf8(tree.Program() + u"sound\\se001.wav"));
    EXPECT_FALSE(TestPathExists(u"sound\\*.ogg", &find, nullptr, false));
    // A trailing backslash asks for a folder, so an ordinary file does not match.
    EXPECT_FALSE(TestPathExists(u"sound\\se001.wav\\", &find, nullptr, false));
}

TEST(FileExistence, NarrowPathsConvertFromTheThreadCodePage) {
    FileTree tree;
    // The name is UTF-8 on disk, while the narrow calls below pass and return the same letter as
    // the single byte E9.
    tree.Write("memo\xC3\xA9.txt", "memo");  // "memoé.txt"
    FileFindDataA find;
    EXPECT_TRUE(FileExistsA("memo\xE9.txt", &find));  // 1252
    EXPECT_EQ(find.name, Utf8(tree.Program()) + "memo\xE9.txt");
    EXPECT_EQ(find.size, 4u);
    EXPECT_FALSE(FileExistsA("other.txt", nullptr));
    EXPECT_FALSE(FileExistsA(nullptr, nullptr));
}

TEST(TextConversions, ConvertWholeTextsOrGiveEmpty) {
    EXPECT_EQ(Utf8(TransCode<char>("caf\xE9").get()), "caf\xC3\xA9");
    EXPECT_EQ(Utf8(TransCode<char>("").get()), "");
    // Null stays null, while an empty text converts to an empty text.
    EXPECT_EQ(TransCode<char>(nullptr), nullptr);
    EXPECT_EQ(WideToMultiByteString(u"\u3042", 932), "\x82\xA0");
    // Code page 1252 lacks this character, so the whole result is empty instead of holding a
    // substitute.
    EXPECT_EQ(WideToMultiByteString(u"\u3042", 1252), "");
    // The length counts bytes: 2 covers one double-byte character and leaves out the "x". With -1
    // the text runs to its terminator.
    EXPECT_EQ(Utf8(MultiByteToWideString("\x82\xA0x", 2, 932)), "\xE3\x81\x82");
    EXPECT_EQ(Utf8(MultiByteToWideString("\x82\xA0x", -1, 932)), "\xE3\x81\x82x");
    EXPECT_EQ(Utf8(NullableToWString(nullptr)), "");
    EXPECT_EQ(Utf8(NullableToWString(u"a")), "a");
}

struct UrlCase {
    // Includes the terminator: the plain URL has 21 characters, so it fits in 22 units but not in
    // 21.
    std::size_t capacity;
    bool escape;
    // Characters written without the terminator, or 0 on failure.
    int expected;
    std::string text;
};

TEST(MakeFileUrl, WritesSlashesAndEscapesWhatItMust) {
    const char16_t* path = u"C:\\a b\\c.html";
    const std::vector<UrlCase> cases = {
        {64, false, 21, "file:///C:/a b/c.html"},
        {22, false, 21, "file:///C:/a b/c.html"},
        {21, false, 0, ""},
        {64, true, 23, "file:///C:/a%20b/c.html"},
        // The escaped form does not fit; the plain one does.
        {22, true, 21, "file:///C:/a b/c.html"},
        {9, false, 0, ""},
        {8, false, 0, ""},
    };
    for (const UrlCase& c : cases) {
        // The filler shows that a failed call still terminates the buffer, since its text must
        // then read as empty.
        std::vector<char16_t> buffer(c.capacity + 1, u'#');
        EXPECT_EQ(MakeFileUrl(buffer.data(), c.capacity, path, -1, c.escape), c.expected)
            << c.capacity << (c.escape ? " escaped" : "");
        EXPECT_EQ(Utf8(buffer.data()), c.text);
    }
    char16_t buffer[64];
    // A length of 8 ends the path after "#". The accented letter becomes its two UTF-8 bytes, each
    // escaped, and "#" becomes %23, for 23 characters in all.
    EXPECT_EQ(MakeFileUrl(buffer, 64, u"d:\\caf\u00E9#1%\\x", 8, true), 23);
    EXPECT_EQ(Utf8(buffer), "file:///d:/caf%C3%A9%23");
    buffer[0] = u'#';
    EXPECT_EQ(MakeFileUrl(buffer, 64, nullptr, -1, false), 0);
    // A null path still empties the buffer; a null buffer just gives 0.
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(MakeFileUrl(nullptr, 64, path, -1, false), 0);
}

struct TextCase {
    const char* name;
    std::string bytes;
    // Used when the file has no byte order mark and no pattern is given.
    unsigned code_page;
    // Null skips the search for a code page line. An empty pattern does not: it fails for want of
    // a number.
    const char* pattern;
    std::string expected;  // UTF-8
    std::string log;       // the reason logged, or ""
};

// Group 1 is the code page number; the rest of the line may hold anything.
constexpr const char* kScriptPattern = R"(^\s*//\s*codepage\s+(\d+).*$)";

TEST(ReadTextFile, DecodesByMarkCodePageLineOrDefault) {
    FileTree tree;
    // Texts with embedded zeros carry an explicit length. The UTF-32 little-endian mark begins
    // with the UTF-16 one, so the longer mark has to be tested first. An odd last byte in UTF-16
    // is dropped. Without a mark UTF-8 is not guessed: C3 A9 read as 1252 gives two characters. A
    // code page line overrides the default and stays in the text.
    const std::vector<TextCase> cases = {
        {"utf32le", std::string("\xFF\xFE\0\0A\0\0\0", 8), 1252, nullptr, "",
         "Unsupported UTF-XX."},
        {"utf32be", std::string("\0\0\xFE\xFF\0\0\0A", 8), 1252, nullptr, "",
         "Unsupported UTF-XX."},
        {"utf16le", std::string("\xFF\xFE\x41\0", 4), 1252, nullptr, "A", ""},
        {"utf16le_odd", std::string("\xFF\xFE\x41\0\x42", 5), 1252, nullptr, "A", ""},
        {"utf16be", std::string("\xFE\xFF\x30\x42\0B", 6), 1252, nullptr,
         "\xE3\x81\x82"
         "B",
         ""},
        {"utf8bom", "\xEF\xBB\xBFh\xC3\xA9", 1252, nullptr, "h\xC3\xA9", ""},
        {"utf8bom_bad", "\xEF\xBB\xBF\xFF", 1252, nullptr, "", "Could not load text file."},
        {"utf7", "+/v8-Hi", 1252, nullptr, "Hi", ""},
        {"utf8_default", "h\xC3\xA9", 1252, nullptr, "h\xC3\x83\xC2\xA9", ""},
        {"cp932_default", "\x82\xA0", 932, nullptr, "\xE3\x81\x82", ""},
        {"line_65001", "// codepage 65001\n\xC3\xA9", 932, kScriptPattern,
         "// codepage 65001\n\xC3\xA9", ""},
        {"line_932", "  //codepage 932 (Japanese)\r\n\x82\xA0", 65001, kScriptPattern,
         "  //codepage 932 (Japanese)\r\n\xE3\x81\x82", ""},
        {"line_missing", "print('x')\n", 932, kScriptPattern, "",
         "Could not get codepage from line."},
        {"line_empty_pattern", "// codepage 932\n", 932, "", "",
         "Could not get codepage from line."},
        {"line_too_big", "// codepage 99999999999\n", 932, kScriptPattern, "",
         "stoul argument out of range"},
        {"empty", "", 1252, nullptr, "", ""},
    };
    for (const TextCase& c : cases) {
        tree.Write(std::string("text/") + c.name + ".txt", c.bytes);
        const std::u16string path = u"text\\" + platform::from_native(c.name) + u".txt";
        // A new collector for each case, so lines from earlier cases cannot satisfy this one.
        LogLines log;
        EXPECT_EQ(Utf8(ReadTextFile(path.c_str(), c.code_page, c.pattern)), c.expected) << c.name;
        const std::vector<std::string> lines = log.Lines();
        if (c.log.empty()) {
            EXPECT_TRUE(lines.empty()) << c.name << ": " << (lines.empty() ? "" : lines[0]);
        } else {
            // A failure logs exactly one line, the reason followed by the path as it was passed
            // in.
            EXPECT_EQ(lines, std::vector<std::string>{c.log + " \"" + Utf8(path) + "\""}) << c.name;
        }
    }
    LogLines log;
    EXPECT_EQ(Utf8(ReadTextFile(u"text\\none.txt", 1252, nullptr)), "");
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"File not found. \"text\\none.txt\""});
}

TEST(BackslashPath, CanonicalizeFoldsDotsWithoutClimbingAboveTheStart) {
    // ".." removes the part before it but stops at the root, so "\x\..\..\y" becomes "\y". Slashes
    // turn into backslashes and doubled ones merge, except for the pair that opens a server path.
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"a\\.\\b", u"a\\b"},
        {u"a\\b\\..\\c", u"a\\c"},
        {u"\\x\\..\\..\\y", u"\\y"},
        {u"C:\\a\\.\\b\\", u"C:\\a\\b\\"},
        {u"\\\\server\\share\\.\\f", u"\\\\server\\share\\f"},
        {u"a/b//c", u"a\\b\\c"},
        {u".\\", u""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Utf8(backslash_path::canonicalize(in)), Utf8(out)) << Utf8(in);
    EXPECT_EQ(Utf8(backslash_path::combine(u"\\game\\", u"sound\\..\\a.txt")), "\\game\\a.txt");
    // A second path that starts at the root replaces the first instead of being appended.
    EXPECT_EQ(Utf8(backslash_path::combine(u"\\game", u"\\abs\\a.txt")), "\\abs\\a.txt");
    // A dot in a folder name is no extension. In "a\c.d.e" the last dot counts, at index 5.
    EXPECT_EQ(backslash_path::find_extension(u"a.b\\c"), std::u16string::npos);
    EXPECT_EQ(backslash_path::find_extension(u"a\\c.d.e"), 5u);
    EXPECT_TRUE(backslash_path::is_relative(u"a\\b"));
    // A drive letter alone makes a path non-relative, even with no backslash after it.
    EXPECT_FALSE(backslash_path::is_relative(u"C:x"));
    EXPECT_FALSE(backslash_path::is_relative(u"/x"));
}

TEST(BackslashPath, RemoveFileSpecKeepsTheFolderAndItsRoot) {
    // Removes the last part with its separator, but keeps a separator that is the root:
    // "C:\file.x" gives "C:\", while "a\b\" loses just the trailing one. A bare name leaves
    // nothing.
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"MESH\\ENEMY\\SLIME", u"MESH\\ENEMY"},
        {u"a/b", u"a"},
        {u"a\\b\\", u"a\\b"},
        {u"\\file.x", u"\\"},
        {u"C:\\file.x", u"C:\\"},
        {u"C:file.x", u"C:"},
        {u"\\\\server", u"\\\\"},
        {u"file.x", u""},
        {u"", u""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Utf8(backslash_path::remove_file_spec(in)), Utf8(out)) << Utf8(in);
}

}  // namespace

}  // namespace files_access_test
