// Damaged archives and entries are refused, never trusted.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/files/pak_archive.h"
#include "base/files/pak_file.h"
#include "base/files/pak_writer.h"
#include "platform/event.h"
#include "support/pak_fixture.h"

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

Bytes GoodArchive() {
    PakWriter writer;
    EXPECT_TRUE(writer.AddFile(u"data\\big.bin", Compressible(150'000, 9), kTime));
    EXPECT_TRUE(writer.AddFile(u"data\\small.txt", ToBytes("small"), kTime));
    EXPECT_TRUE(writer.AddFile(u"top.txt", ToBytes("top"), kTime));
    return Build(writer);
}

// The bytes of the good archive, changed.
Bytes Changed(const std::function<void(PakParts&)>& change, bool repack = false) {
    PakParts parts = Split(GoodArchive());
    change(parts);
    return Join(parts, repack);
}

struct DamageCase {
    const char* what;
    std::function<Bytes()> make;
};

TEST(PakDamage, DamagedArchivesAreNotOpened) {
    const DamageCase cases[] = {
        {"empty file", [] { return Bytes(); }},
        {"shorter than the header",
         [] {
             Bytes archive = GoodArchive();
             archive.resize(10);
             return archive;
         }},
        {"wrong magic", [] { return Changed([](PakParts& p) { p.header.magic[2] = 'X'; }); }},
        {"magic without its zero",
         [] { return Changed([](PakParts& p) { p.header.magic[3] = '!'; }); }},
        {"must-be-0 field is 1",
         [] { return Changed([](PakParts& p) { p.header.must_be_zero = 1; }); }},
        {"block past the end",
         [] { return Changed([](PakParts& p) { p.header.header_size = 0xFFFF; }); }},
        {"packed index past the end",
         [] { return Changed([](PakParts& p) { p.block.packed_index_size += 1'000'000; }); }},
        {"index offset past the end",
         [] { return Changed([](PakParts& p) { p.block.index_offset = 0xFFFFFFF0; }); }},
        {"unpacked size beyond any index",
         [] { return Changed([](PakParts& p) { p.block.unpacked_index_size = 0xFFFFFFFF; }); }},
        {"index shorter than its unpacked size",
         [] { return Changed([](PakParts& p) { p.block.unpacked_index_size += 10; }); }},
        {"index longer than its unpacked size",
         [] { return Changed([](PakParts& p) { p.block.unpacked_index_size -= 10; }); }},
        {"packed index cut short",
         [] { return Changed([](PakParts& p) { p.packed.resize(p.packed.size() / 2); }); }},
        {"packed index bytes damaged",
         [] {
             return Changed([](PakParts& p) {
                 for (std::size_t i = 2; i < p.packed.size(); i += 3)
                     p.packed[i] ^= 0x5A;
             });
         }},
        {"root count past the index",
         [] { return Changed([](PakParts& p) { p.block.root_count += 1; }); }},
        {"folder count past the index",
         [] {
             return Changed(
                 [](PakParts& p) { EditRecord(p.index, "data", [](PakEntry& e) { e.size = 3; }); },
                 true);
         }},
        {"huge root count",
         [] { return Changed([](PakParts& p) { p.block.root_count = 0xFFFFFFFF; }); }},
        {"last name without its terminator",
         [] { return Changed([](PakParts& p) { p.index.pop_back(); }, true); }},
        {"entry data past the end of the file",
         [] { return Changed([](PakParts& p) { p.data.resize(p.data.size() - 1); }); }},
        {"entry offset past the data area",
         [] {
             return Changed(
                 [](PakParts& p) {
                     EditRecord(p.index, "top.txt",
                                [](PakEntry& e) { e.data_offset = 0xFFFFFFFFFFFFFFF0ull; });
                 },
                 true);
         }},
        {"entry size beyond what its packed size can hold",
         [] {
             return Changed(
                 [](PakParts& p) {
                     EditRecord(p.index, "small.txt", [](PakEntry& e) { e.size = 0x100000000ull; });
                 },
                 true);
         }},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder folder;
        platform::event parsed(platform::event::mode::manual_reset);
        EXPECT_EQ(OpenPakArchive(folder.Write("bad.pak", c.make()), &parsed), 0);
        EXPECT_TRUE(parsed.is_set());
        EXPECT_EQ(FindPakEntry(nullptr, u"top.txt"), 0);
        EXPECT_EQ(FindPakEntry(nullptr, u"data\\small.txt"), 0);
    }
}

// Folders nested deeper than any game path are refused.
TEST(PakDamage, TreesDeeperThanTheLimitAreRefused) {
    for (const std::uint32_t depth : {PAK_MAX_DEPTH, PAK_MAX_DEPTH + 1}) {
        SCOPED_TRACE(depth);
        std::u16string path;
        for (std::uint32_t i = 0; i < depth; ++i)
            path += u"d\\";
        PakWriter writer;
        ASSERT_TRUE(writer.AddFile(path + u"leaf.txt", ToBytes("leaf"), kTime));
        ProgramFolder folder;
        const bool within = depth <= PAK_MAX_DEPTH;
        EXPECT_EQ(OpenPakArchive(folder.Write("deep.pak", Build(writer)), nullptr), within ? 1 : 0);
        EXPECT_EQ(ReadText(path + u"leaf.txt"), within ? "leaf" : "<missing>");
    }
}

TEST(PakDamage, TheUndamagedArchiveOpens) {
    ProgramFolder folder;
    ASSERT_EQ(OpenPakArchive(folder.Write("good.pak", Changed([](PakParts&) {}, true)), nullptr),
              1);
    EXPECT_EQ(ReadText(u"data\\small.txt"), "small");
    EXPECT_EQ(ReadText(u"data\\big.bin").size(), 150'000u);
}

TEST(PakDamage, DamagedEntryDataFailsTheRead) {
    const DamageCase cases[] = {
        {"deflate data damaged",
         [] {
             return Changed([](PakParts& p) {
                 // big.bin comes first in the data area.
                 for (std::size_t i = 100; i < 3000; i += 7)
                     p.data[i] ^= 0xA5;
             });
         }},
        {"stream shorter than the size",
         [] {
             return Changed(
                 [](PakParts& p) {
                     EditRecord(p.index, "big.bin", [](PakEntry& e) { e.size += 5; });
                 },
                 true);
         }},
        {"packed size cut short",
         [] {
             return Changed(
                 [](PakParts& p) {
                     EditRecord(p.index, "big.bin", [](PakEntry& e) { e.packed_size /= 2; });
                 },
                 true);
         }},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder folder;
        ASSERT_EQ(OpenPakArchive(folder.Write("bad.pak", c.make()), nullptr), 1);
        std::uint32_t size = 0;
        ASSERT_EQ(ReadPakEntry(u"data\\big.bin", nullptr, 0, &size), 1);
        std::vector<std::uint8_t> buffer(size);
        std::uint32_t got = 77;
        EXPECT_EQ(ReadPakEntry(u"data\\big.bin", buffer.data(), size, &got), 0);
        EXPECT_EQ(got, 0u);
        // The other entries still read.
        EXPECT_EQ(ReadText(u"data\\small.txt"), "small");
    }
}

TEST(PakDamage, ArchiveFileCutAfterMountingFailsTheRead) {
    ProgramFolder folder;
    const std::u16string path = folder.Write("cut.pak", GoodArchive());
    ASSERT_EQ(OpenPakArchive(path, nullptr), 1);
    std::filesystem::resize_file(folder.Path() / "cut.pak", 200);
    std::uint32_t got = 0;
    std::vector<std::uint8_t> buffer(150'000);
    EXPECT_EQ(ReadPakEntry(u"data\\big.bin", buffer.data(), 150'000, &got), 0);
}

}  // namespace
