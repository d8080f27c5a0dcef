/*
 * Checks how a window size becomes the centred 16:9 content rectangle, its scale and the interface
 * font height. ComputeContentRect writes its results into the global Shell, so the fixture resets
 * that state after each test.
 */
#include <gtest/gtest.h>

#include "app/shell_state.h"

namespace {

class ScreenValues : public ::testing::Test {
protected:
    void TearDown() override { ResetShellState(); }
};

TEST_F(ScreenValues, ContentRectangleIsTheCentredSixteenByNineArea) {
    struct Case {
        std::int32_t width, height;
        RECT content;
        double scale;
    };
    // Scale 1 stands for 1280x720 and the tighter side decides: 1920x1200 gives 1.5, a content
    // height of 1080, and bars of (1200 - 1080) / 2 = 60.
    const Case cases[] = {
        {1280, 720, {0, 0, 1280, 720}, 1.0},
        {1920, 1200, {0, 60, 1920, 1140}, 1.5},
        {1600, 720, {160, 0, 1440, 720}, 1.0},
        {2560, 1440, {0, 0, 2560, 1440}, 2.0},
    };
    for (const Case& c : cases) {
        ComputeContentRect(c.width, c.height);
        EXPECT_DOUBLE_EQ(Shell.ScreenScale, c.scale) << c.width << "x" << c.height;
        EXPECT_EQ(Shell.ContentRect.left, c.content.left) << c.width << "x" << c.height;
        EXPECT_EQ(Shell.ContentRect.top, c.content.top) << c.width << "x" << c.height;
        EXPECT_EQ(Shell.ContentRect.right, c.content.right) << c.width << "x" << c.height;
        EXPECT_EQ(Shell.ContentRect.bottom, c.content.bottom) << c.width << "x" << c.height;
    }
    ComputeContentRect(1920, 1080);
    EXPECT_DOUBLE_EQ(Shell.ContentAspect, 1920.0 / 1080.0);
}

TEST_F(ScreenValues, InterfaceFontHeightIsTheWholePartOfTheScaledSize) {
    EXPECT_EQ(InterfaceFontHeightFor(1280, 720), 25);
    // 25 * 1.5 is 37.5, and the fraction is dropped.
    EXPECT_EQ(InterfaceFontHeightFor(1920, 1080), 37);
    EXPECT_EQ(InterfaceFontHeightFor(2560, 1440), 50);
    EXPECT_EQ(InterfaceFontHeightFor(0, 720), 0);
}

}  // namespace
