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
#include "gamedata/common/script_variables.h"
#include "menu/save/save_image.h"
#include "menu/save/thumbnail_record.h"
#include "platform/local_memory.h"
#include "save_fixture.h"
#include "support/committed_fixture.h"
#include "support/source_tree.h"

namespace {

using save_testing::Bytes;

void CheckCommitted(const std::string& name, const Bytes& expected) {
    testing_support::check_committed_file(
        testing_support::test_source_dir() / "menu" / "fixtures" / name, expected,
        "MENU_WRITE_FIXTURES");
}

// Each field has a fixed value, so the image is the same on every run and a change in the save
// layout or in the packing shows up as a difference from the committed file.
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
    // The document follows the script block directly in data, with nothing between them.
    s.data.insert(s.data.end(), document.begin(), document.end());
    s.resume = MakeResumeBlock({7, {{1, 2}, {3, 4}}});
    const Bytes image = BuildSaveImage(s);
    std::uint32_t total = 0;
    void* block = ByteToZip(-1, image.data(), static_cast<std::uint32_t>(image.size()), &total);
    ASSERT_NE(block, nullptr);
    // ByteToZip gives a block that the caller must release with LocalFree and puts its size in
    // total, so the bytes are copied before the release.
    const Bytes file(static_cast<std::uint8_t*>(block), static_cast<std::uint8_t*>(block) + total);
    LocalFree(block);
    CheckCommitted("save005.dat", file);
}

TEST(SaveFixtures, CommittedThumbnailIsWhatTheWriterWrites) {
    const auto record = MakeThumbnailRecord(4, 1, u"{A/a}[c]B\r\nC");
    // The seed fills the lowest byte of the pixels: (0, 0) is 0xFF000020 and (7, 3) is 0xFF070320.
    CheckCommitted("save005.bmp",
                   *InsertThumbnailRecord(save_testing::MakeBmp(8, 4, 0x20), record));
}

}  // namespace
