// Damaged archives and entries are refused, never trusted.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/files/pak_archive.h"
#include "base/files/pak_file.h"
#include "base/files/pak_writer.h"
#include "platform/codepage.h"
#include "platform/event.h"
#include "support/log_capture.h"
#include "support/pak_fixture.h"

namespace pak_damage_test {

namespace {

using pak_testing::Build;
using pak_testing::Bytes;
using pak_testing::Compressible;
using pak_testing::EditRecord;
using pak_testing::Join;
using pak_testing::PakParts;
using pak_testing::ProgramFolder;
using pak_testing::ReadText;
using pak_testing::Split;
using pak_testing::ToBytes;

constexpr std::uint64_t kTime = 133'000'000'000'000'000;

// A path that cannot be converted becomes "?", so the expected log line fails to match instead of
// the conversion ending the test.
std::string Utf8(std::u16string_view text) {
    return platform::utf16_to_utf8(text).value_or("?");
}

Bytes GoodArchive() {
    PakWriter writer;
    EXPECT_TRUE(writer.AddFile(u"data\\big.bin", Compressible(150'000, 9), kTime));
    EXPECT_TRUE(writer.AddFile(u"data\\small.txt", ToBytes("small"), kTime));
    EXPECT_TRUE(writer.AddFile(u"top.txt", ToBytes("top"), kTime));
    return Build(writer);
}

// The bytes of the good archive, changed.
Bytes Changed(const std::function<void(PakParts&)>& change, bool repack = false) {
    // Edits to the header, the block, the packed bytes or the data take effect as they are. An
    // edit to p.index, the unpacked form, has to pass repack as true, or the joined archive would
    // still carry the old packed index.
    PakParts parts = Split(GoodArchive());
    change(parts);
    return Join(parts, repack);
}

// A damaged archive, and the reason its refusal or its entry's failed read
// is logged with.
struct LoggedCase {
    const char* what;
    // A function rather than finished bytes, so each archive is built when the loop reaches its
    // case, inside that case's SCOPED_TRACE.
    std::function<Bytes()> make;
    const char* reason;
};

// Expected when the packed index and unpacked_index_size disagree in either direction, and when
// the packed bytes themselves are cut or changed.
constexpr char kNoInflate[] = "the index does not inflate to its unpacked size";
// Expected when a count, the root's or a folder's, promises more records than the index holds.
constexpr char kCutRecord[] = "the index ends inside an entry's record";

TEST(PakDamage, DamagedArchivesAreNotOpened) {
    // The cases run roughly from the outside in: file length, header, block, packed index, then
    // the records and names inside it. The expected reason pins which check refuses the archive,
    // so a case that begins to fail at a different check shows up although the archive is still
    // refused.
    const LoggedCase cases[] = {
        {"empty file", [] { return Bytes(); }, "the file is shorter than an archive's header"},
        {"shorter than the header",
         [] {
             Bytes archive = GoodArchive();
             // Ten bytes still include the whole four-byte magic, so it is the length that gets
             // refused here and not the magic.
             archive.resize(10);
             return archive;
         },
         "the file is shorter than an archive's header"},
        {"wrong magic", [] { return Changed([](PakParts& p) { p.header.magic[2] = 'X'; }); },
         "the file does not begin with \"PAK\" and a zero byte"},
        {"magic without its zero",
         [] { return Changed([](PakParts& p) { p.header.magic[3] = '!'; }); },
         "the file does not begin with \"PAK\" and a zero byte"},
        {"must-be-0 field is 1",
         [] { return Changed([](PakParts& p) { p.header.must_be_zero = 1; }); },
         "the header's must-be-0 field is not 0"},
        {"block past the end",
         [] { return Changed([](PakParts& p) { p.header.header_size = 0xFFFF; }); },
         "the block lies past the end of the file"},
        {"packed index past the end",
         [] { return Changed([](PakParts& p) { p.block.packed_index_size += 1'000'000; }); },
         "the packed index lies past the end of the file"},
        {"index offset past the end",
         [] { return Changed([](PakParts& p) { p.block.index_offset = 0xFFFFFFF0; }); },
         "the packed index lies past the end of the file"},
        {"unpacked size beyond any index",
         [] { return Changed([](PakParts& p) { p.block.unpacked_index_size = 0xFFFFFFFF; }); },
         "the index sizes are beyond any archive's"},
        {"index shorter than its unpacked size",
         [] { return Changed([](PakParts& p) { p.block.unpacked_index_size += 10; }); },
         kNoInflate},
        {"index longer than its unpacked size",
         [] { return Changed([](PakParts& p) { p.block.unpacked_index_size -= 10; }); },
         kNoInflate},
        {"packed index cut short",
         [] { return Changed([](PakParts& p) { p.packed.resize(p.packed.size() / 2); }); },
         kNoInflate},
        {"packed index bytes damaged",
         [] {
             return Changed([](PakParts& p) {
                 // XOR with a value other than 0 changes each byte it touches, here bytes 2, 5, 8
                 // and so on. The length stays the same, so the sizes in the block still fit and
                 // the failure comes from inflating.
                 for (std::size_t i = 2; i < p.packed.size(); i += 3)
                     p.packed[i] ^= 0x5A;
             });
         },
         kNoInflate},
        {"root count past the index",
         [] { return Changed([](PakParts& p) { p.block.root_count += 1; }); }, kCutRecord},
        {"folder count past the index",
         [] {
             // A folder's record keeps the number of its children in size. The folder "data" holds
             // two files, so a count of 3 sends the parser on to a record that is not there.
             return Changed(
                 [](PakParts& p) { EditRecord(p.index, "data", [](PakEntry& e) { e.size = 3; }); },
                 true);
         },
         kCutRecord},
        {"huge root count",
         [] { return Changed([](PakParts& p) { p.block.root_count = 0xFFFFFFFF; }); }, kCutRecord},
        {"last name without its terminator",
         [] { return Changed([](PakParts& p) { p.index.pop_back(); }, true); },
         "the index ends inside an entry's name"},
    };
    for (const LoggedCase& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder folder;
        testing_support::log_capture log;
        // With manual reset the event stays set once signalled, so is_set can be asked after the
        // call has returned.
        platform::event parsed(platform::event::mode::manual_reset);
        const std::u16string path = folder.Write("bad.pak", c.make());
        EXPECT_EQ(OpenPakArchive(path, &parsed), 0);
        // A refusal has to set the event as well, or a thread waiting for this archive would never
        // wake.
        EXPECT_TRUE(parsed.is_set());
        // Null find data asks just whether the entry exists. Some cases break at the very end of
        // the index, after sound records have been read, so a root file and a nested one are both
        // looked up to show that nothing of a refused archive stays behind.
        EXPECT_EQ(FindPakEntry(nullptr, u"top.txt"), 0);
        EXPECT_EQ(FindPakEntry(nullptr, u"data\\small.txt"), 0);
        EXPECT_TRUE(log.has("OpenPakArchive: \"" + Utf8(path) + "\" is not mounted: " + c.reason))
            << log.text();
    }
}

// Entry data is looked at only when the entry is read: an archive whose
// header, block and index are sound mounts whole, and only the damaged entry
// fails, with a log line naming it, its archive and the reason.
TEST(PakDamage, DamagedEntryDataFailsOnlyThatEntry) {
    // Pairs the damage with the one entry it hits; the loop expects the other two to read.
    struct EntryCase {
        LoggedCase damage;
        std::u16string entry;
    };
    // The first case drops the last byte of the data area, which belongs to top.txt because that
    // file was added last. The others leave the data alone and change one record in the index, so
    // they repack it.
    const EntryCase cases[] = {
        {{"entry data past the end of the file",
          [] { return Changed([](PakParts& p) { p.data.resize(p.data.size() - 1); }); },
          "its data lies past the end of the archive"},
         u"top.txt"},
        {{"entry offset past the data area",
          [] {
              return Changed(
                  [](PakParts& p) {
                      // This offset is 16 below 2^64, so adding 16 or more to it wraps round to a
                      // small number. The check has to hold without relying on such a sum.
                      EditRecord(p.index, "top.txt",
                                 [](PakEntry& e) { e.data_offset = 0xFFFFFFFFFFFFFFF0ull; });
                  },
                  true);
          },
          "its data lies past the end of the archive"},
         u"top.txt"},
        {{"packed size past the data area",
          [] {
              return Changed(
                  [](PakParts& p) {
                      // Nearly 4 GB claimed in an archive of well under one megabyte. In 32 bits,
                      // adding 16 or more to this value would wrap round to a small number.
                      EditRecord(p.index, "small.txt",
                                 [](PakEntry& e) { e.packed_size = 0xFFFFFFF0u; });
                  },
                  true);
          },
          "its data lies past the end of the archive"},
         u"data\\small.txt"},
        {{"entry size beyond what its packed size can hold",
          [] {
              return Changed(
                  [](PakParts& p) {
                      // 0x100000000 is 2^32, the first size that needs more than 32 bits; cut to
                      // 32 bits it would read as 0. Deflate grows data by a factor of about 1032
                      // at most, so the few packed bytes of "small" cannot reach it.
                      EditRecord(p.index, "small.txt",
                                 [](PakEntry& e) { e.size = 0x100000000ull; });
                  },
                  true);
          },
          "its size is more than its packed size can inflate to"},
         u"data\\small.txt"},
    };
    const std::u16string all[] = {u"top.txt", u"data\\small.txt", u"data\\big.bin"};
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.damage.what);
        // Keep the folder inside the loop. All entries have the same time, so a sound copy left
        // mounted by an earlier case could win over the damaged one and hide the failure.
        ProgramFolder folder;
        testing_support::log_capture log;
        const std::u16string path = folder.Write("bad.pak", c.damage.make());
        // The open succeeds although an entry is damaged. With no event given the parse is over on
        // return, so the lookups can follow at once.
        ASSERT_EQ(OpenPakArchive(path, nullptr), 1);
        for (const std::u16string& entry : all) {
            // The damaged entry is still found. ReadText therefore gives "<failed>" for it, and
            // not the "<missing>" of a name that is not there.
            EXPECT_EQ(FindPakEntry(nullptr, entry), 1);
            if (entry == c.entry) {
                EXPECT_EQ(ReadText(entry), "<failed>");
            } else {
                EXPECT_NE(ReadText(entry), "<failed>");
            }
        }
        EXPECT_TRUE(log.has("ReadPakEntry: \"" + Utf8(c.entry) + "\" in \"" + Utf8(path) +
                            "\" cannot be read: " + c.damage.reason))
            << log.text();
    }
}

// A copy of a big archive that stopped one byte short: every name is there,
// every entry but the last reads, and the last fails alone.
TEST(PakDamage, ArchiveCutShortByOneByteLosesOnlyItsLastEntry) {
    constexpr int kFiles = 10003;
    PakWriter writer;
    // Starting at 10000 keeps all numbers five digits long, from se10000 to se20002, so names and
    // contents have the same length throughout.
    const auto name = [](int i) { return "sound\\se" + std::to_string(10000 + i) + ".wav"; };
    for (int i = 0; i < kFiles; ++i) {
        ASSERT_TRUE(writer.AddFile(platform::utf8_to_utf16(name(i)).value(),
                                   ToBytes("RIFF" + name(i)), kTime));
    }
    Bytes archive = Build(writer);
    // The data area ends the file, so the byte lost is the last one of the entry added last.
    archive.pop_back();
    ProgramFolder folder;
    testing_support::log_capture log;
    const std::u16string path = folder.Write("cut.pak", archive);
    ASSERT_EQ(OpenPakArchive(path, nullptr), 1);
    int read = 0;
    for (int i = 0; i < kFiles; ++i) {
        const std::u16string entry = platform::utf8_to_utf16(name(i)).value();
        EXPECT_EQ(FindPakEntry(nullptr, entry), 1);
        // Comparing with the entry's own name also catches a read that returns another entry's
        // bytes.
        if (ReadText(entry) == "RIFF" + name(i))
            ++read;
    }
    EXPECT_EQ(read, kFiles - 1);
    EXPECT_EQ(ReadText(platform::utf8_to_utf16(name(kFiles - 1)).value()), "<failed>");
    EXPECT_TRUE(log.has("ReadPakEntry: \"" + name(kFiles - 1) + "\" in \"" + Utf8(path) +
                        "\" cannot be read: its data lies past the end of the archive"))
        << log.text();
}

// Folders nested deeper than any game path are refused.
TEST(PakDamage, TreesDeeperThanTheLimitAreRefused) {
    // Both sides of the limit are tried. The limit counts the folders above the file and not the
    // file itself: PAK_MAX_DEPTH folders with leaf.txt inside still mount.
    for (const std::uint32_t depth : {PAK_MAX_DEPTH, PAK_MAX_DEPTH + 1}) {
        SCOPED_TRACE(depth);
        std::u16string path;
        for (std::uint32_t i = 0; i < depth; ++i)
            path += u"d\\";
        PakWriter writer;
        // The writer accepts the path that is one folder too deep, so the refusal comes from
        // opening the archive.
        ASSERT_TRUE(writer.AddFile(path + u"leaf.txt", ToBytes("leaf"), kTime));
        ProgramFolder folder;
        const bool within = depth <= PAK_MAX_DEPTH;
        // One path that is too deep refuses the whole archive, which is why the read below gives
        // "<missing>" and not "<failed>".
        EXPECT_EQ(OpenPakArchive(folder.Write("deep.pak", Build(writer)), nullptr), within ? 1 : 0);
        EXPECT_EQ(ReadText(path + u"leaf.txt"), within ? "leaf" : "<missing>");
    }
}

TEST(PakDamage, TheUndamagedArchiveOpens) {
    ProgramFolder folder;
    // Goes through the same split, join and repack as the damaged archives, but with an empty
    // edit. This shows that the failures elsewhere come from the edits and not from taking the
    // archive apart.
    ASSERT_EQ(OpenPakArchive(folder.Write("good.pak", Changed([](PakParts&) {}, true)), nullptr),
              1);
    EXPECT_EQ(ReadText(u"data\\small.txt"), "small");
    EXPECT_EQ(ReadText(u"data\\big.bin").size(), 150'000u);
}

TEST(PakDamage, DamagedEntryDataFailsTheRead) {
    // The damage is to big.bin's stream or to its record, and shows only while inflating. In the
    // second case, 0x06 sets bits 1 and 2 of the first byte, where deflate keeps a block's type;
    // both bits set is type 3, which is reserved, so inflating stops there.
    const LoggedCase cases[] = {
        {"deflate data damaged",
         [] {
             // Changes bytes 100, 107 and so on up to 2998, so the data area must be at least 2999
             // bytes long.
             return Changed([](PakParts& p) {
                 // big.bin comes first in the data area.
                 for (std::size_t i = 100; i < 3000; i += 7)
                     p.data[i] ^= 0xA5;
             });
         },
         "its data inflates to fewer bytes than its size"},
        {"first block of an invalid type",
         [] { return Changed([](PakParts& p) { p.data[0] |= 0x06; }); },
         "its data does not inflate (Data error)"},
        {"stream shorter than the size",
         [] {
             return Changed(
                 [](PakParts& p) {
                     // The record now claims 150,005 bytes while the stream still ends after
                     // 150,000.
                     EditRecord(p.index, "big.bin", [](PakEntry& e) { e.size += 5; });
                 },
                 true);
         },
         "its data inflates to fewer bytes than its size"},
        {"packed size cut short",
         [] {
             return Changed(
                 [](PakParts& p) {
                     // Half of the stream is out of reach, so the input runs out before 150,000
                     // bytes have come out.
                     EditRecord(p.index, "big.bin", [](PakEntry& e) { e.packed_size /= 2; });
                 },
                 true);
         },
         "its packed data ends before its size is reached"},
    };
    for (const LoggedCase& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder folder;
        testing_support::log_capture log;
        const std::u16string path = folder.Write("bad.pak", c.make());
        ASSERT_EQ(OpenPakArchive(path, nullptr), 1);
        std::uint32_t size = 0;
        // A null buffer asks for the size, which comes from the index. It succeeds even though the
        // data is damaged, and gives 150,005 in the case that raised the size by 5.
        ASSERT_EQ(ReadPakEntry(u"data\\big.bin", nullptr, 0, &size), 1);
        std::vector<std::uint8_t> buffer(size);
        // Any value but 0 will do: the check below then proves that a failed read stores 0.
        std::uint32_t got = 77;
        EXPECT_EQ(ReadPakEntry(u"data\\big.bin", buffer.data(), size, &got), 0);
        EXPECT_EQ(got, 0u);
        // The other entries still read.
        EXPECT_EQ(ReadText(u"data\\small.txt"), "small");
        EXPECT_TRUE(log.has("ReadPakEntry: \"data\\big.bin\" in \"" + Utf8(path) +
                            "\" cannot be read: " + c.reason))
            << log.text();
    }
}

TEST(PakDamage, ArchiveFileCutAfterMountingFailsTheRead) {
    ProgramFolder folder;
    const std::u16string path = folder.Write("cut.pak", GoodArchive());
    ASSERT_EQ(OpenPakArchive(path, nullptr), 1);
    // The index was parsed at the open, so the entry is still known. The file is now too short for
    // its data, and the read has to notice that by itself.
    std::filesystem::resize_file(folder.Path() / "cut.pak", 200);
    std::uint32_t got = 0;
    std::vector<std::uint8_t> buffer(150'000);
    EXPECT_EQ(ReadPakEntry(u"data\\big.bin", buffer.data(), 150'000, &got), 0);
}

}  // namespace

}  // namespace pak_damage_test
