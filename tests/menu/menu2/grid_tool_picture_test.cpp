// The picture `gametool menu` draws, read back and compared with what the
// menu it builds must show (ctest runs the tool first and names the file in
// GRID_MENU_PNG; without it the test is skipped).

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/image.h"

namespace {

int Channel(std::uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 0xFF);
}

// Whether some pixel of [x0, x1) x [y0, y1) passes `test`.
template <class Test>
bool Any(const platform::image& image, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
         std::uint32_t y1, Test test) {
    for (std::uint32_t y = y0; y < y1; ++y) {
        for (std::uint32_t x = x0; x < x1; ++x) {
            const std::uint32_t c = image.at(x, y);
            if (test(Channel(c, 16), Channel(c, 8), Channel(c, 0)))
                return true;
        }
    }
    return false;
}

TEST(GridToolPicture, TheToolsMenuShowsCursorLabelsHeadingAndScrollBar) {
    const char* path = std::getenv("GRID_MENU_PNG");
    if (!path)
        GTEST_SKIP() << "run by ctest after gametool menu";
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    platform::image image;
    std::string error;
    ASSERT_TRUE(platform::decode_image(bytes, &image, &error)) << error;
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 320u);

    // The background outside the menu.
    const std::uint32_t corner = image.at(4, 4);
    EXPECT_NEAR(Channel(corner, 16), 0x20, 4);
    EXPECT_NEAR(Channel(corner, 8), 0x30, 4);
    EXPECT_NEAR(Channel(corner, 0), 0x48, 4);
    // The menu is at (40, 30), 480 x 240, header column 90, header row 30,
    // cells 130 x 26, scrolled by six rows; the cursor on (1, 8) lies in
    // x 260..390, y 112..138 and glows blue over the background.
    const std::uint32_t glow = image.at(266, 116);
    EXPECT_GT(Channel(glow, 0), 0xD0);
    EXPECT_LT(Channel(glow, 16), 0x50);
    EXPECT_NEAR(Channel(image.at(150, 116), 0), 0x48, 6);  // (0, 8): no glow
    // White labels in the cells, light blue ones on every fifth row (row 9,
    // labelled 10, the fourth visible: y 138..164), yellow headings above the
    // cells.
    EXPECT_TRUE(Any(image, 130, 60, 260, 86,
                    [](int r, int g, int b) { return r > 220 && g > 220 && b > 220; }));
    EXPECT_TRUE(Any(image, 130, 138, 260, 164,
                    [](int r, int g, int b) { return b > 220 && r < 170 && r > 100 && g > 160; }));
    EXPECT_TRUE(Any(image, 130, 30, 260, 60,
                    [](int r, int g, int b) { return r > 220 && g > 200 && b < 170; }));
    // The header column's labels right-aligned in x 40..130.
    EXPECT_TRUE(Any(image, 90, 60, 130, 86, [](int r, int, int) { return r > 150; }));
    // The vertical scroll bar right of the menu, drawn from the tool's grey sheet.
    EXPECT_TRUE(Any(image, 530, 60, 580, 270,
                    [](int r, int g, int b) { return r > 180 && g > 180 && b > 180; }));
}

}  // namespace
