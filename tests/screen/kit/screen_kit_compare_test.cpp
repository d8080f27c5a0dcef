// The tolerant compare of shots: what passes, what fails, the diff picture
// and the flat golden.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "screen/kit/shot_assert.h"
#include "screen/kit/shot_compare.h"
#include "support/temp_dir.h"

namespace screen_kit_compare_test {

using screen_kit::shot_t;
using screen_testing::compare_options_t;
using screen_testing::compare_result_t;
using screen_testing::compare_shot;

// 1280 x 720 with an edge in every second column: grey and white stripes,
// and a dark band in the middle rows, so that the golden is not flat.
shot_t Stripes(std::uint32_t width = 1280, std::uint32_t height = 720) {
    shot_t shot{width, height, std::vector<std::uint32_t>(std::size_t{width} * height)};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // At height 720 the band is rows 240 to 479. Outside it, columns 0 and 1 are grey, 2
            // and 3 white, and so on.
            const bool band = y >= height / 3 && y < 2 * height / 3;
            shot.argb[std::size_t{y} * width + x] =
                band ? 0xFF202020u : ((x / 2) % 2 ? 0xFFFFFFFFu : 0xFF808080u);
        }
    }
    return shot;
}

// `count` pixels from the first, each channel but alpha moved by `by`.
shot_t Nudged(const shot_t& golden, std::uint32_t count, int by) {
    shot_t shot = golden;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Every third pixel is changed, so `count` may be at most a third of the picture, rounded
        // up: 307,200 for 1280 x 720, whose last index is 921,597.
        std::uint32_t& p = shot.argb[std::size_t{i} * 3];
        // Only red moves. Bright values go down and dark ones up, so that a small `by` can't wrap:
        // with 9, 0xFF becomes 0xF6 and 0x20 becomes 0x29.
        const std::uint32_t r =
            ((p >> 16) & 0xFF) >= 128 ? ((p >> 16) & 0xFF) - by : ((p >> 16) & 0xFF) + by;
        p = (p & 0xFF00FFFFu) | (r << 16);
    }
    return shot;
}

class ShotCompare : public ::testing::Test {
protected:
    std::filesystem::path Output(const char* name) const { return dir_.path() / name; }
    // GoogleTest builds a new fixture for each test, so no test sees pictures another one wrote.
    testing_support::temp_dir dir_;
};

TEST_F(ShotCompare, CountsPixelsOverTheToleranceAgainstHalfAPercent) {
    const shot_t golden = Stripes();
    // 4,608 pixels are 0.5 % of 1280 x 720.
    const struct {
        std::uint32_t pixels;
        int by;
        bool pass;
    } cases[] = {
        {0, 0, true},           // identical
        {921600 / 3, 8, true},  // off by 8: within the tolerance
        {4000, 9, true},        // 4,000 off by 9
        {4608, 9, true},        // exactly 0.5 %
        {4609, 9, false},       // one pixel more
        {5000, 9, false},
    };
    for (const auto& c : cases) {
        const compare_result_t result =
            compare_shot(Nudged(golden, c.pixels, c.by), golden, Output("shot.png"));
        EXPECT_EQ(result.pass, c.pass) << c.pixels << " pixels off by " << c.by;
        EXPECT_EQ(result.allowed, 4608u);
        // The tolerance is inclusive: a difference of 8 counts no pixel, 9 counts each nudged one.
        EXPECT_EQ(result.over, c.by > 8 ? c.pixels : 0u) << c.pixels;
    }
}

TEST_F(ShotCompare, AFailurePrintsTheCountAndWritesADiffBesideTheOutput) {
    const shot_t golden = Stripes();
    const shot_t shot = Nudged(golden, 5000, 9);
    // Only the compare runs while stderr is captured, so `printed` holds its output alone.
    testing::internal::CaptureStderr();
    const compare_result_t result = compare_shot(shot, golden, Output("scene.png"));
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(result.pass);
    EXPECT_NE(result.message.find("5000 pixels of 921600 differ by more than 8 (at most 4608 may)"),
              std::string::npos)
        << result.message;
    EXPECT_NE(printed.find(result.message), std::string::npos) << printed;
    EXPECT_EQ(result.diff, Output("scene.diff.png"));
    screen_kit::shot_t diff;
    std::string error;
    ASSERT_TRUE(screen_testing::load_shot(result.diff, diff, error)) << error;
    ASSERT_EQ(diff.width, 1280u);
    // Over the tolerance red; the golden dimmed elsewhere.
    EXPECT_EQ(diff.at(0, 0), 0xFFFF0000u);
    // Dimming keeps a quarter of each channel: grey 0x80 gives 0x20 here, and white 0xFF gives
    // 0x3F in the last pixel.
    EXPECT_EQ(diff.at(1, 0), 0xFF202020u);
    EXPECT_EQ(diff.at(1279, 719), 0xFF3F3F3Fu);
}

TEST_F(ShotCompare, APassWritesNoDiff) {
    const shot_t golden = Stripes();
    const compare_result_t result = compare_shot(Nudged(golden, 4000, 9), golden, Output("ok.png"));
    EXPECT_TRUE(result.pass);
    EXPECT_TRUE(result.diff.empty());
    EXPECT_FALSE(std::filesystem::exists(Output("ok.diff.png")));
}

TEST_F(ShotCompare, AnEdgePictureShiftedByOnePixelFails) {
    const shot_t golden = Stripes();
    shot_t shifted = golden;
    for (std::uint32_t y = 0; y < 720; ++y) {
        // Copying from `golden`, not from `shifted`, keeps column 0 from spreading along the row;
        // column 0 itself stays as it was.
        for (std::uint32_t x = 1; x < 1280; ++x)
            shifted.argb[y * 1280 + x] = golden.argb[y * 1280 + x - 1];
    }
    const compare_result_t result = compare_shot(shifted, golden, Output("shifted.png"));
    EXPECT_FALSE(result.pass);
    // Outside the band, the 639 even columns from 2 on swap grey and white in 480 rows: 306,720
    // pixels, each 127 off per channel.
    EXPECT_GT(result.over, 4608u);
}

TEST_F(ShotCompare, ASizeMismatchAlwaysFails) {
    const shot_t golden = Stripes(1280, 720);
    const shot_t shorter = Stripes(1280, 719);
    compare_options_t lenient;
    // With every difference tolerated and all pixels allowed to differ, only the size can make
    // this compare fail.
    lenient.tolerance = 255;
    lenient.share_millionths = 1000000;
    const compare_result_t result = compare_shot(shorter, golden, Output("short.png"), lenient);
    EXPECT_FALSE(result.pass);
    EXPECT_NE(result.message.find("1280x719 against a golden of 1280x720"), std::string::npos)
        << result.message;
    // Pictures of different sizes get no diff picture.
    EXPECT_TRUE(result.diff.empty());
}

TEST_F(ShotCompare, AFlatGoldenIsRefusedUnlessDeclared) {
    const shot_t black = screen_testing::flat_shot(1280, 720, 0xFF000000u);
    // The two pictures are identical, so the refusal comes from the flat golden and not from a
    // pixel count.
    const compare_result_t refused = compare_shot(black, black, Output("flat.png"));
    EXPECT_FALSE(refused.pass);
    EXPECT_NE(refused.message.find("one flat colour 0xFF000000"), std::string::npos)
        << refused.message;
    compare_options_t declared;
    declared.flat_golden = true;
    EXPECT_TRUE(compare_shot(black, black, Output("flat.png"), declared).pass);
    // A golden declared flat must be.
    EXPECT_FALSE(compare_shot(Stripes(), Stripes(), Output("flat.png"), declared).pass);
}

TEST_F(ShotCompare, TheAssertionWritesTheShotThenCompares) {
    const shot_t golden = Stripes(64, 32);
    EXPECT_TRUE(screen_testing::ShotMatches(golden, golden, Output("small.png")));
    screen_kit::shot_t written;
    std::string error;
    // The file is read back before the second assertion below, which is given the same path.
    ASSERT_TRUE(screen_testing::load_shot(Output("small.png"), written, error)) << error;
    EXPECT_EQ(written.argb, golden.argb);
    // Half a percent of 64 x 32 pixels is about 10, so 20 pixels off by 40 are too many.
    EXPECT_FALSE(screen_testing::ShotMatches(Nudged(golden, 20, 40), golden, Output("small.png")));
}

TEST(ShotFlatness, OneColourIsFlatAndAnEmptyShotIsNot) {
    std::uint32_t colour = 0;
    EXPECT_TRUE(screen_testing::is_flat(screen_testing::flat_shot(3, 2, 0xFF123456u), &colour));
    EXPECT_EQ(colour, 0xFF123456u);
    // An empty shot has no pixel to take a colour from.
    EXPECT_FALSE(screen_testing::is_flat(screen_kit::shot_t{}));
    screen_kit::shot_t two = screen_testing::flat_shot(3, 2, 0xFF123456u);
    // Index 5 is the last of the 6 pixels, and its blue differs by one: flatness has no tolerance
    // and the check must reach the end.
    two.argb[5] = 0xFF123457u;
    EXPECT_FALSE(screen_testing::is_flat(two));
}

}  // namespace screen_kit_compare_test
