// "gametool screen demo empty --shot out.png": the 3D scene of a mode with
// no field and no effect, shot after 30 frames, is the frame's clear colour
// everywhere (a declared flat golden). The tool is run as a user runs it.

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "screen/kit/shot_assert.h"
#include "screen/kit/shot_compare.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "tools/gametool/screen_actors_demo.h"
#include "tools/gametool/screen_hud_demo.h"
#include "tools/screen_kit/footer_gauges.h"
#include "tools/screen_kit/screen_demo.h"

namespace screen_kit_demo_test {

// Runs the developer tool with `arguments` (already quoted), its output in
// `output`; the exit status.
int RunGametool(const std::string& arguments, const std::filesystem::path& output) {
    const std::string command = "SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=0 \"" TAVRIN_GAMETOOL
                                "\" " +
                                arguments + " >\"" + output.string() + "\" 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compares a demo's shot with its stored picture under
// tests/screen/kit/fixtures, writing the comparison beside the shot.
void ExpectMatchesStoredShot(const screen_kit::shot_t& shot, const char* stored,
                             const std::filesystem::path& dir) {
    screen_kit::shot_t golden;
    std::string error;
    ASSERT_TRUE(screen_testing::load_shot(
        testing_support::test_source_dir() / "screen/kit/fixtures" / stored, golden, error))
        << error;
    EXPECT_TRUE(screen_testing::ShotMatches(shot, golden, dir / "compared.png"));
}

TEST(ScreenDemo, TheEmptySceneIsTheClearColourEverywhere) {
    testing_support::temp_dir dir;
    const std::filesystem::path shot_path = dir.path() / "out.png";
    ASSERT_EQ(RunGametool("screen demo empty --shot \"" + shot_path.string() + "\"",
                          dir.path() / "log.txt"),
              0)
        << Read(dir.path() / "log.txt");
    EXPECT_EQ(Read(dir.path() / "log.txt"),
              "demo empty: 30 steps of 0.016666666666666666 s, seed "
              "123456789,362436069,521288629,88675123\nwrote " +
                  shot_path.string() + " (1280x720)\n");
    screen_kit::shot_t shot;
    std::string error;
    ASSERT_TRUE(screen_testing::load_shot(shot_path, shot, error)) << error;
    screen_testing::compare_options_t flat;
    flat.flat_golden = true;
    const screen_testing::compare_result_t result = screen_testing::compare_shot(
        shot, screen_testing::flat_shot(1280, 720, screen_kit::kEmptyDemoClearColour),
        dir.path() / "compared.png", flat);
    EXPECT_TRUE(result.pass) << result.message;
    EXPECT_EQ(result.over, 0u);
}

TEST(ScreenDemo, AnUnknownDemoAndNoStepsAreRefused) {
    testing_support::temp_dir dir;
    EXPECT_EQ(RunGametool("screen demo nothing", dir.path() / "log.txt"), 1);
    EXPECT_EQ(Read(dir.path() / "log.txt"), "gametool screen demo: no demo \"nothing\"\n");
    EXPECT_EQ(RunGametool("screen demo empty --steps 0", dir.path() / "log.txt"), 1);
    EXPECT_EQ(Read(dir.path() / "log.txt"),
              "gametool screen demo: a demo runs at least one step\n");
    EXPECT_EQ(RunGametool("screen demo empty --steps ten", dir.path() / "log.txt"), 2);
}

// "gametool screen demo actors": the effect figure on cell (3, 3), the
// walking model on (5, 4) in the middle of the view (the camera follows it),
// the sprite on (7, 5), their blob shadows and the board lit around its
// middle by the light that faded in. The golden was checked by eye.
TEST(ScreenDemo, TheActorsDemoShowsItsFiguresOnTheirCellsUnderTheLight) {
    testing_support::temp_dir dir;
    const std::filesystem::path shot_path = dir.path() / "actors.png";
    ASSERT_EQ(RunGametool("screen demo actors --shot \"" + shot_path.string() + "\"",
                          dir.path() / "log.txt"),
              0)
        << Read(dir.path() / "log.txt");
    screen_kit::shot_t shot;
    std::string error;
    ASSERT_TRUE(screen_testing::load_shot(shot_path, shot, error)) << error;
    ExpectMatchesStoredShot(shot, "actors_demo.png", dir.path());
}

// The pixels of `colour` in the shot.
std::size_t Count(const screen_kit::shot_t& shot, std::uint32_t colour) {
    return static_cast<std::size_t>(std::count(shot.argb.begin(), shot.argb.end(), colour));
}

// "gametool screen demo footers": the gauges of footer categories 6, 8 and
// 13 at 100, 40 and 0 of 100 under models on cells (3, 5), (5, 5) and
// (7, 5), the camera fixed on (5, 5). The gauge pictures are drawn one to
// one, so their colours land exactly: three frames' rims (64 x 10, rim
// 2 x 64 + 2 x 8 pixels each); the green bar of category 6 whole (its
// inside 60 x 6 pixels); the blue bar of category 8 cut at 40 % of 64
// pixels, 25.6, so that picture columns 0..25 are drawn, 24 of them inside
// (24 x 6 pixels); no red bar for category 13 at 0. The golden was checked
// by eye.
TEST(ScreenDemo, TheFootersDemoShowsThreeGaugesAtTheirHitPoints) {
    testing_support::temp_dir dir;
    const std::filesystem::path shot_path = dir.path() / "footers.png";
    ASSERT_EQ(RunGametool("screen demo footers --shot \"" + shot_path.string() + "\"",
                          dir.path() / "log.txt"),
              0)
        << Read(dir.path() / "log.txt");
    EXPECT_NE(Read(dir.path() / "log.txt")
                  .find("demo footers: 30 steps of 0.0166667 s; category 6 gauge 100 shown, "
                        "category 8 gauge 40 shown, category 13 gauge 0 shown\nwrote " +
                        shot_path.string() + " (1280x720)\n"),
              std::string::npos)
        << Read(dir.path() / "log.txt");
    screen_kit::shot_t shot;
    std::string error;
    ASSERT_TRUE(screen_testing::load_shot(shot_path, shot, error)) << error;
    EXPECT_EQ(Count(shot, 0xFFB0B0B0u), 3u * (2u * 64u + 2u * 8u));
    EXPECT_EQ(Count(shot, screen_kit::footer_bar_colour(1224)), 60u * 6u);
    EXPECT_EQ(Count(shot, screen_kit::footer_bar_colour(1225)), 24u * 6u);
    EXPECT_EQ(Count(shot, screen_kit::footer_bar_colour(1222)), 0u);
    ExpectMatchesStoredShot(shot, "footers_demo.png", dir.path());
}

// "gametool screen demo hud": the player's panel at HP 25 of 100, the MP
// panel at 3 of 5, TP 80, the DP panel at 25 of 30 (three rows) and two
// companions at y 78 and 104 (HP 30 of 40 and 9 of 50), over the empty
// scene. The pips are drawn one to one: three lit and two empty 8 x 8 pips.
// The HP bars keep the normal colour (no low threshold is configured): the
// player's bar is 116 x 4 pixels, a quarter of it filled (29 columns); the
// companions' bars are 72 x 2, filled to 54 columns (three quarters) and to
// 12.96, whose last column is covered past its middle (13 columns). The
// golden was checked by eye.
TEST(ScreenDemo, TheHudDemoShowsThePanelsAndTwoCompanions) {
    testing_support::temp_dir dir;
    const std::filesystem::path shot_path = dir.path() / "hud.png";
    ASSERT_EQ(RunGametool("screen demo hud --shot \"" + shot_path.string() + "\"",
                          dir.path() / "log.txt"),
              0)
        << Read(dir.path() / "log.txt");
    EXPECT_NE(Read(dir.path() / "log.txt")
                  .find("demo hud: 30 steps of 0.0166667 s; HP 25/100, MP 3/5, TP 80, DP 25 in "
                        "3 rows at y 50, valets at y 78 104\nwrote " +
                        shot_path.string() + " (1280x720)\n"),
              std::string::npos)
        << Read(dir.path() / "log.txt");
    screen_kit::shot_t shot;
    std::string error;
    ASSERT_TRUE(screen_testing::load_shot(shot_path, shot, error)) << error;
    EXPECT_EQ(Count(shot, gametool::kHudDemoLitPip), 3u * 64u);
    EXPECT_EQ(Count(shot, gametool::kHudDemoEmptyPip), 2u * 64u);
    EXPECT_EQ(Count(shot, 0xFF36C100u), 29u * 4u + 54u * 2u + 13u * 2u);
    EXPECT_EQ(Count(shot, 0xFFF2BE17u), 0u);
    ExpectMatchesStoredShot(shot, "hud_demo.png", dir.path());
}

// "gametool screen demo still": the footers demo's floor, models and gauges
// under the HUD demo's panels (HP 25 of 100, MP 3 of 5, TP 80, DP 25 of
// 30, two companions) and three lines of the battle log over its band,
// all made through the program's HUD port. The HUD's pictures are drawn one
// to one as in the HUD demo: three lit and two empty pips, the HP bars'
// 29 x 4 + 54 x 2 + 13 x 2 pixels; the footers' three frames' rims as in
// the footers demo. The golden was checked by eye.
TEST(ScreenDemo, TheStillDemoShowsTheFloorTheHudAndTheLogTogether) {
    testing_support::temp_dir dir;
    const std::filesystem::path shot_path = dir.path() / "still.png";
    ASSERT_EQ(RunGametool("screen demo still --shot \"" + shot_path.string() + "\"",
                          dir.path() / "log.txt"),
              0)
        << Read(dir.path() / "log.txt");
    EXPECT_NE(Read(dir.path() / "log.txt")
                  .find("demo still: 30 steps of 0.0166667 s; category 6 gauge 100 shown, "
                        "category 8 gauge 40 shown, category 13 gauge 0 shown; HP 25/100, MP "
                        "3/5, TP 80, DP 25, 2 valets, log of 3 lines on screen\nwrote " +
                        shot_path.string() + " (1280x720)\n"),
              std::string::npos)
        << Read(dir.path() / "log.txt");
    screen_kit::shot_t shot;
    std::string error;
    ASSERT_TRUE(screen_testing::load_shot(shot_path, shot, error)) << error;
    EXPECT_EQ(Count(shot, gametool::kHudDemoLitPip), 3u * 64u);
    EXPECT_EQ(Count(shot, gametool::kHudDemoEmptyPip), 2u * 64u);
    EXPECT_EQ(Count(shot, 0xFF36C100u), 29u * 4u + 54u * 2u + 13u * 2u);
    EXPECT_EQ(Count(shot, 0xFFB0B0B0u), 3u * (2u * 64u + 2u * 8u));
    ExpectMatchesStoredShot(shot, "still_demo.png", dir.path());
}

// `colour` half covered by white: each channel halfway to 255.
std::uint32_t HalfWhite(std::uint32_t colour) {
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((((colour >> shift) & 0xFFu) + 255u) / 2u) << shift;
    return out;
}

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int d =
            static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

// "gametool screen demo throw": the item flies 29/30 s from 1.5 above cell
// (3, 5), world (-10, 1.5, -5), to 1.5 above cell (7, 5), (10, 1.5, -5),
// rising 3 above the middle of the two heights; the flash has no fade-in
// and no hold and fades out over 29/30 s. The core's clock counts no time
// on its first frame, so 30 steps of 1/60 s pass 29/60 s: the item is at
// t = 0.5, (0, 1.5 + 3, -5), scaled 1.25; the flash came in at full on the
// first step and has faded half its time: alpha 0.5. The white box at half
// covers the whole frame, so the clear colour 0xFF202830 in the top-left
// corner shows halfway to white, and the item's red disc too; the item
// hangs over cell (5, 5), the point the camera looks at from the south, so
// its pixels are centred on the frame's middle column, above the middle
// row. The golden was checked by eye.
TEST(ScreenDemo, TheThrowDemoShowsTheItemMidFlightUnderTheFlashAtHalf) {
    testing_support::temp_dir dir;
    const std::filesystem::path shot_path = dir.path() / "throw.png";
    ASSERT_EQ(RunGametool("screen demo throw --shot \"" + shot_path.string() + "\"",
                          dir.path() / "log.txt"),
              0)
        << Read(dir.path() / "log.txt");
    EXPECT_NE(Read(dir.path() / "log.txt")
                  .find("demo throw: 30 steps of 0.0166667 s; the item at t 0.5, (0, 4.5, -5), "
                        "scale 1.25; the flash in phase 3, alpha 0.5\nwrote " +
                        shot_path.string() + " (1280x720)\n"),
              std::string::npos)
        << Read(dir.path() / "log.txt");
    screen_kit::shot_t shot;
    std::string error;
    ASSERT_TRUE(screen_testing::load_shot(shot_path, shot, error)) << error;
    ASSERT_EQ(shot.width, 1280u);
    ASSERT_EQ(shot.height, 720u);
    EXPECT_TRUE(Near(shot.argb[0], HalfWhite(0xFF202830u), 2)) << std::hex << shot.argb[0];
    const std::uint32_t item = HalfWhite(gametool::kThrowItemColour);
    std::uint64_t count = 0;
    std::uint64_t sum_x = 0;
    std::uint32_t lowest = 0;
    for (std::uint32_t y = 0; y < shot.height; ++y) {
        for (std::uint32_t x = 0; x < shot.width; ++x) {
            if (Near(shot.argb[std::size_t{y} * shot.width + x], item, 3)) {
                ++count;
                sum_x += x;
                lowest = std::max(lowest, y);
            }
        }
    }
    ASSERT_GT(count, 100u);
    EXPECT_NEAR(static_cast<double>(sum_x) / static_cast<double>(count), 639.5, 1.5);
    EXPECT_LT(lowest, 360u);
    ExpectMatchesStoredShot(shot, "throw_demo.png", dir.path());
}

// "gametool screen demo log": five held lines in slots 1 to 5, their
// texts standing 24 pixels apart on the screen's bottom edge, over the band
// from 144 pixels above the bottom edge, its top 24 pixels a gradient. The
// band's 0x80 black over the backdrop 0xFF8090A0 halves each channel (to
// within rounding); above the band the backdrop is untouched. The golden
// was checked by eye.
TEST(ScreenDemo, TheLogDemoShowsFiveLinesOverTheBand) {
    testing_support::temp_dir dir;
    const std::filesystem::path shot_path = dir.path() / "log.png";
    ASSERT_EQ(RunGametool("screen demo log --shot \"" + shot_path.string() + "\"",
                          dir.path() / "log.txt"),
              0)
        << Read(dir.path() / "log.txt");
    EXPECT_NE(Read(dir.path() / "log.txt")
                  .find("demo log: 30 steps of 0.0166667 s; 5 lines at slots 1 2 3 4 5, alpha 1, "
                        "band top -144\nwrote " +
                        shot_path.string() + " (1280x720)\n"),
              std::string::npos)
        << Read(dir.path() / "log.txt");
    screen_kit::shot_t shot;
    std::string error;
    ASSERT_TRUE(screen_testing::load_shot(shot_path, shot, error)) << error;
    ASSERT_EQ(shot.width, 1280u);
    const auto at = [&shot](std::uint32_t x, std::uint32_t y) {
        return shot.argb[std::size_t{y} * shot.width + x];
    };
    EXPECT_TRUE(Near(at(1000, 100), 0xFF8090A0u, 1)) << std::hex << at(1000, 100);
    EXPECT_TRUE(Near(at(1000, 700), 0xFF404850u, 2)) << std::hex << at(1000, 700);
    EXPECT_TRUE(Near(at(1000, 575), 0xFF8090A0u, 1)) << std::hex << at(1000, 575);
    ExpectMatchesStoredShot(shot, "log_demo.png", dir.path());
}

// "gametool screen demo msgbox": the notice of a line and an item row,
// placed half a screen width left of the middle (its menu at x 320), and
// the question with its heading, its yes row under the cursor and its no
// row at the middle, both framed by the game's menu pictures. The golden
// was checked by eye.
TEST(ScreenDemo, TheMsgboxDemoShowsANoticeWithAnItemRowAndAQuestion) {
    testing_support::temp_dir dir;
    const std::filesystem::path shot_path = dir.path() / "msgbox.png";
    ASSERT_EQ(RunGametool("screen demo msgbox --shot \"" + shot_path.string() + "\"",
                          dir.path() / "log.txt"),
              0)
        << Read(dir.path() / "log.txt");
    EXPECT_NE(Read(dir.path() / "log.txt")
                  .find("demo msgbox: 30 steps of 0.0166667 s; the notice of 2 rows at x 320, "
                        "the question of 2 rows on row 0\nwrote " +
                        shot_path.string() + " (1280x720)\n"),
              std::string::npos)
        << Read(dir.path() / "log.txt");
    screen_kit::shot_t shot;
    std::string error;
    ASSERT_TRUE(screen_testing::load_shot(shot_path, shot, error)) << error;
    ExpectMatchesStoredShot(shot, "msgbox_demo.png", dir.path());
}

}  // namespace screen_kit_demo_test
