/*
 * Builds archives with the writer and takes them apart again to check the byte layout, the index
 * tree, the data offsets and the paths and names that are refused. Most tests add entries, call
 * Build for the bytes and read those through Split, WalkPakIndex or the header and block readers.
 * The last test instead writes a file to disk and loads its index with the reader.
 */
#include "base/files/pak_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/files/pak_file.h"
#include "base/store/cfile.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "support/pak_fixture.h"
#include "support/temp_dir.h"

namespace {

using pak_testing::Build;
using pak_testing::Bytes;
using pak_testing::Split;
using pak_testing::ToBytes;

// One line per entry of the index, in order: depth, name, size and kind.
std::vector<std::string> Outline(const Bytes& archive) {
    const pak_testing::PakParts parts = Split(archive);
    std::vector<std::string> lines;
    const bool whole =
        WalkPakIndex(parts.index, parts.block.root_count, [&](const PakIndexItem& item) {
            // Two spaces for each level and a slash after a folder: a file "c.png" of 4 bytes at
            // depth 2 becomes "    c.png 4".
            lines.push_back(std::string(item.depth * 2, ' ') + std::string(item.name) +
                            (item.entry.IsFolder() ? "/" : "") + " " +
                            std::to_string(item.entry.size));
        });
    // Not fatal, so a broken index still returns the lines gathered so far and the caller's
    // comparison shows where the walk stopped.
    EXPECT_TRUE(whole);
    return lines;
}

TEST(PakWriter, HeaderAndBlockHaveTheFixedLayout) {
    PakWriter writer;
    ASSERT_TRUE(writer.AddFile(u"a.txt", ToBytes("hello"), 1));
    const Bytes archive = Build(writer);
    // Fatal, because the copy of the header and ReadPakBlock below take their bytes without being
    // told the archive's length.
    ASSERT_GE(archive.size(), 40u);
    const Bytes header(archive.begin(), archive.begin() + 16);
    EXPECT_EQ(header, (Bytes{'P', 'A', 'K', 0, 16, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    const PakBlock block = ReadPakBlock(archive.data() + 16);
    EXPECT_EQ(block.index_offset, 24u);
    EXPECT_EQ(block.root_count, 1u);
    EXPECT_EQ(block.unpacked_index_size, 52u + 6u);  // one record and "a.txt\0"
    // Header and block take 16 + 24 = 40 bytes; the packed index and the data fill the rest
    // exactly, with no padding between or after them.
    EXPECT_EQ(archive.size(), 40u + block.packed_index_size + Split(archive).data.size());

    PakWriter ansi(1252);
    ASSERT_TRUE(ansi.AddFile(u"b", {}, 1));
    // The temporary archive lives until the end of this full expression, so its header can be read
    // through the pointer.
    EXPECT_EQ(ReadPakHeader(Build(ansi).data()).names_flag, 0);
}

TEST(PakWriter, IndexIsAPreOrderTreeInTheOrderNamesWereAdded) {
    PakWriter writer;
    ASSERT_TRUE(writer.AddFile(u"z.txt", ToBytes("12"), 1));
    ASSERT_TRUE(writer.AddFile(u"bmp\\b.png", ToBytes("123"), 1));
    ASSERT_TRUE(writer.AddFolder(u"empty", 5));
    ASSERT_TRUE(writer.AddFile(u"bmp\\deep\\c.png", ToBytes("1234"), 1));
    ASSERT_TRUE(writer.AddFile(u"BMP\\a.png", ToBytes("1"), 1));  // joins "bmp"
    // A folder stands where its first entry created it: "bmp" comes before "empty" although two of
    // its files were added later. Its size counts direct children, here b.png, deep and a.png,
    // which makes 3; c.png counts for "deep".
    EXPECT_EQ(Outline(Build(writer)), (std::vector<std::string>{
                                          "z.txt 2",
                                          "bmp/ 3",
                                          "  b.png 3",
                                          "  deep/ 1",
                                          "    c.png 4",
                                          "  a.png 1",
                                          "empty/ 0",
                                      }));
}

TEST(PakWriter, EntriesPointAtTheirOwnDeflatedData) {
    PakWriter writer;
    ASSERT_TRUE(writer.AddFile(u"one", ToBytes("first file"), 11));
    ASSERT_TRUE(writer.AddFile(u"two", ToBytes("second file"), 22));
    const pak_testing::PakParts parts = Split(Build(writer));
    std::vector<PakEntry> entries;
    WalkPakIndex(parts.index, parts.block.root_count,
                 [&](const PakIndexItem& item) { entries.push_back(item.entry); });
    ASSERT_EQ(entries.size(), 2u);
    // Offsets start at 0 in the data area and count packed bytes. If the first file deflates to n
    // bytes, the second starts at n, and both together fill the area.
    EXPECT_EQ(entries[0].data_offset, 0u);
    EXPECT_EQ(entries[1].data_offset, entries[0].packed_size);
    EXPECT_EQ(entries[0].packed_size + entries[1].packed_size, parts.data.size());
    EXPECT_EQ(entries[0].last_write_time, 11u);
    EXPECT_EQ(entries[1].last_write_time, 22u);
    EXPECT_FALSE(entries[0].IsFolder());
}

TEST(PakWriter, RefusesPathsTheReaderCouldNotFind) {
    struct Case {
        const char16_t* path;
        bool file;
    };
    // The first four paths each contain an empty part: the whole path, the part before the leading
    // backslash, the one between two backslashes and the one after the last.
    const Case cases[] = {
        {u"", true},
        {u"\\lead.txt", true},
        {u"a\\\\b.txt", true},
        {u"trail\\", true},
        {u"taken.txt", true},         // exists already
        {u"TAKEN.TXT", true},         // the same name without regard to case
        {u"taken.txt\\below", true},  // through a file
        {u"taken.txt", false},        // a folder over a file
        {u"dir", true},               // a file over a folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::utf16_to_utf8(c.path).value());
        // A new writer for each case, so that an entry wrongly accepted in one case can't change
        // the outcome of the next.
        PakWriter writer;
        ASSERT_TRUE(writer.AddFile(u"taken.txt", ToBytes("x"), 1));
        ASSERT_TRUE(writer.AddFolder(u"dir", 1));
        const Bytes before = Build(writer);
        EXPECT_FALSE(c.file ? writer.AddFile(c.path, ToBytes("y"), 2)
                            : writer.AddFolder(c.path, 2));
        // Comparing whole archives also catches a refused path that left a folder or changed a
        // time. It relies on Build giving the same bytes when called twice on an unchanged writer.
        EXPECT_EQ(Build(writer), before);  // nothing was added
    }
}

TEST(PakWriter, RefusesNamesTheCodePageCannotHold) {
    PakWriter writer(1252);
    // Code page 1252 has é but no katakana. The refusal leaves the writer usable, as the next line
    // adds to the same one.
    EXPECT_FALSE(writer.AddFile(u"データ.txt", ToBytes("x"), 1));
    EXPECT_TRUE(writer.AddFile(u"café.txt", ToBytes("x"), 1));
}

TEST(PakWriter, WrittenFileIsReadableByTheReader) {
    testing_support::temp_dir dir;
    PakWriter writer;
    ASSERT_TRUE(writer.AddFile(u"x\\y.txt", ToBytes("why"), 3));
    const std::u16string path = pak_testing::WindowsPath(dir.path() / "out.pak");
    ASSERT_TRUE(writer.WriteFile(path));
    _CFile file;
    ASSERT_TRUE(file.open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0));
    PakFileIndex index;
    ASSERT_TRUE(ReadPakFileIndex(file, &index));
    // The data area has to end exactly at the end of the file, so a truncated file or stray bytes
    // after the data would show here.
    EXPECT_EQ(index.data_start + index.DataAreaSize(), index.file_size);
    // One root, since y.txt is counted under the folder "x" and not at the top.
    EXPECT_EQ(index.block.root_count, 1u);
}

}  // namespace
