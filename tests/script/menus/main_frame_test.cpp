// The frame metrics file "mainFrame".

#include "script/frame_menu_fixture.h"

namespace {

using namespace frame_menu_testing;

// Checks the path of the sixteen frame metrics from bytes to menus: WriteMainFrame and
// ParseMainFrame convert between values and 64 bytes, LoadMainFrame reads the file on every call,
// and GetMainFrame reads it once and keeps the record. The first menu built then copies that
// record into the frame menu globals. Resetting the frame menus drops the kept record, so the next
// call reads the file again.
TEST(MainFrame, SixteenLittleEndianValuesRoundTrip) {
    menu2::SMainFrame frame;
    for (int i = 0; i < 16; ++i)
        frame.values[i] = i * 1000 - 7;
    const std::vector<std::uint8_t> bytes = menu2::WriteMainFrame(frame);
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ(bytes[4], 0xE1);  // 993 = 0x3E1
    EXPECT_EQ(bytes[5], 0x03);
    EXPECT_EQ(menu2::ParseMainFrame(bytes).values, frame.values);
}

class MainFrameFile : public FrameMenuTest {};

TEST_F(MainFrameFile, SixtyFourZeroBytesAndNoFileAreAlike) {
    const menu2::SMainFrame missing = menu2::LoadMainFrame();
    WriteFile("data/mainFrame.dat", std::vector<std::uint8_t>(64, 0));
    const menu2::SMainFrame zeros = menu2::LoadMainFrame();
    EXPECT_EQ(missing.values, zeros.values);
    EXPECT_EQ(zeros.values, (std::array<std::int32_t, 16>{}));
    // Checked after both loads, so a missing file is as silent as one full of zeros.
    EXPECT_TRUE(Lines().empty());
}

TEST_F(MainFrameFile, AnyOtherSizeIsLoggedAndIgnored) {
    // One byte short, one byte over, and empty: an empty file is an error, unlike a missing one.
    // The filler is not zero, so values taken from a rejected file would show.
    for (std::size_t size : {63u, 65u, 0u}) {
        // Lines() reads the whole log, so it is emptied to let each size be checked for exactly
        // one line.
        std::filesystem::remove(log_path_);
        WriteFile("data/mainFrame.dat", std::vector<std::uint8_t>(size, 0x11));
        const menu2::SMainFrame frame = menu2::LoadMainFrame();
        EXPECT_EQ(frame.values, (std::array<std::int32_t, 16>{})) << size;
        const std::vector<std::string> lines = Lines();
        ASSERT_EQ(lines.size(), 1u) << size;
        EXPECT_EQ(lines[0], "error: mainFrame size error. 64 != " + std::to_string(size));
    }
}

TEST_F(MainFrameFile, TheRecordIsReadOnceAndTheFirstMenuTakesIt) {
    menu2::SMainFrame frame;
    frame.values[0] = 9;
    WriteFile("data/mainFrame.dat", menu2::WriteMainFrame(frame));
    const menu2::SMainFrame& first = menu2::GetMainFrame();
    frame.values[0] = 4;
    // The file now holds 4, so a second read would be noticed.
    WriteFile("data/mainFrame.dat", menu2::WriteMainFrame(frame));
    const menu2::SMainFrame& second = menu2::GetMainFrame();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.values, second.values);

    FrameMenuGlobals().metrics_read = false;
    // A value the record does not hold, so the match below proves that constructing the menu
    // copied it.
    FrameMenuGlobals().metrics[0] = -1;
    CMenu menu;
    EXPECT_TRUE(FrameMenuGlobals().metrics_read);
    EXPECT_EQ(FrameMenuGlobals().metrics, first.values);
}

TEST_F(MainFrameFile, ResettingTheFrameMenusReadsTheRecordAgain) {
    // What one test program's suite read does not outlive its fixture.
    menu2::SMainFrame frame;
    frame.values[0] = 9;
    WriteFile("data/mainFrame.dat", menu2::WriteMainFrame(frame));
    EXPECT_EQ(menu2::GetMainFrame().values[0], 9);
    frame.values[0] = 4;
    WriteFile("data/mainFrame.dat", menu2::WriteMainFrame(frame));
    // Without this the kept record would still answer 9, although the file already holds 4.
    ResetFrameMenusForTesting();
    EXPECT_EQ(menu2::GetMainFrame().values[0], 4);
}

}  // namespace
