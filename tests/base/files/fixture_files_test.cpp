// The committed fixtures in tests/base/fixtures, which the developer tool's
// tests read, are exactly what our own writers make of the contents below.
// To make them again after a deliberate change:
//   BASE_WRITE_FIXTURES=1 ctest -R fixture_files

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/files/pak_writer.h"
#include "base/store/zip_block.h"
#include "platform/local_memory.h"
#include "support/source_tree.h"

namespace {

// The committed bytes of the fixture `name`, written first when asked to.
std::vector<std::uint8_t> Committed(const char* name, const std::vector<std::uint8_t>& expected) {
    const std::filesystem::path path =
        testing_support::test_source_dir() / "base" / "fixtures" / name;
    if (std::getenv("BASE_WRITE_FIXTURES") != nullptr) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(expected.data()),
                  static_cast<std::streamsize>(expected.size()));
    }
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text of the block: 40 lines that deflate well.
std::string BlockText() {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "line " + std::to_string(i) + ": the slime guards the dungeon floor\n";
    return text;
}

}  // namespace

TEST(FixtureFiles, ZippedBlockIsWhatByteToZipWrites) {
    const std::string text = BlockText();
    std::uint32_t total = 0;
    void* block = ByteToZip(-1, text.data(), static_cast<std::uint32_t>(text.size()), &total);
    ASSERT_NE(block, nullptr);
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    const std::vector<std::uint8_t> expected(bytes, bytes + total);
    LocalFree(block);
    const std::vector<std::uint8_t> committed = Committed("small_block.zb", expected);
    EXPECT_EQ(committed, expected);
    std::uint32_t size = 0;
    void* data = ZipToByte(committed.data(), committed.size(), &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(data), size), text);
    LocalFree(data);
}

// An archive whose names are in code page 932 (the names flag 0), as archives
// made on a Japanese system are.
TEST(FixtureFiles, CodePage932ArchiveIsWhatThePakWriterWrites) {
    PakWriter writer(932);
    const std::string text = "voice data";
    ASSERT_TRUE(writer.AddFile(u"\u30c7\u30fc\u30bf\\\u58f0.txt",
                               std::vector<std::uint8_t>(text.begin(), text.end()),
                               133'000'000'000'000'000));
    const std::optional<std::vector<std::uint8_t>> expected = writer.Build();
    ASSERT_TRUE(expected);
    EXPECT_EQ(Committed("cp932_names.pak", *expected), *expected);
}
