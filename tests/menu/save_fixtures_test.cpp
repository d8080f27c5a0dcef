// The save and thumbnail files that the developer tool's tests read
// (tests/menu/fixtures), made by our own writers; with MENU_WRITE_FIXTURES
// set the tests write them first.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/store/zip_block.h"
#include "menu/save_image.h"
#include "menu/thumbnail_record.h"
#include "platform/local_memory.h"
#include "save_fixture.h"
#include "script/script_variables.h"
#include "support/source_tree.h"

namespace {

using save_testing::Bytes;

// Compares the bytes on disk with `expected`. After a write it still runs the read and the
// comparison, so freshly written files are checked as well. The output stream closes at the end of
// its block, which flushes the data before the file is opened for reading.
void CheckCommitted(const std::string& name, const Bytes& expected) {
    const std::filesystem::path folder = testing_support::test_source_dir() / "menu" / "fixtures";
    const std::filesystem::path path = folder / name;
    if (std::getenv("MENU_WRITE_FIXTURES") != nullptr) {
        std::filesystem::create_directories(folder);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(expected.data()),
                  static_cast<std::streamsize>(expected.size()));
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    // The extra parentheses round the first iterator keep this line from being parsed as a
    // function declaration.
    const Bytes committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(committed, expected) << path;
}

TEST(SaveFixtures, CommittedSaveIsWhatTheWriterWrites) {
    SaveSnapshot s;
    s.header.marker = kSaveHeaderMarker;
    s.header.product_version = 0x01020003;
    s.header.SetProductName(kSaveProductName);
    s.header.SetTitle(u"Chapter 3");
    s.header.SetScriptName("main_story");
    s.header.SetLabel("scene_12");
    ScriptVariableMap vars;
    vars["Gold"] = {120, 0};
    vars["Hero"] = {3, -1};
    s.data = WriteScriptVariableBlock(vars);
    const std::string document = "document bytes";
    // The document bytes follow the variable block directly, so the order of these two steps is
    // part of the expected file.
    s.data.insert(s.data.end(), document.begin(), document.end());
    s.resume = MakeResumeBlock({7, {{1, 2}, {3, 4}}});
    const Bytes image = BuildSaveImage(s);
    std::uint32_t total = 0;
    void* block = ByteToZip(-1, image.data(), static_cast<std::uint32_t>(image.size()), &total);
    ASSERT_NE(block, nullptr);
    // The block has to be released by this test, so its `total` bytes are copied out before
    // LocalFree; the iterators would dangle afterwards.
    const Bytes file(static_cast<std::uint8_t*>(block), static_cast<std::uint8_t*>(block) + total);
    LocalFree(block);
    CheckCommitted("save005.dat", file);
}

TEST(SaveFixtures, CommittedThumbnailIsWhatTheWriterWrites) {
    const auto record = MakeThumbnailRecord(4, 1, u"{A/a}[c]B\r\nC");
    CheckCommitted("save005.bmp",
                   *InsertThumbnailRecord(save_testing::MakeBmp(8, 4, 0x20), record));
}

}  // namespace
