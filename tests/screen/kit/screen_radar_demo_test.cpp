// "gametool screen demo radar --shot out.png": the battle HUD's radar small
// against the bottom-right corner and large in the centre over an open-room
// floor of 25 x 20 cells, run as a user runs it. The stored picture was
// checked by eye; the probes are worked out from the floor's flags: the
// visited room shows blue, the revealed band dim, the unknown cells not at
// all, and the markers and rings in their kinds' colours.

#include <sys/wait.h>

#include <cstdint>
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

namespace screen_radar_demo_test {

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

std::uint32_t Channel(std::uint32_t argb, int shift) {
    return (argb >> shift) & 0xFFu;
}

constexpr std::uint32_t kClear = 0xFF182028u;

TEST(RadarDemo, BothModesShowTheFloorMarkersAndRings) {
    testing_support::temp_dir dir;
    const std::filesystem::path shot_path = dir.path() / "radar.png";
    ASSERT_EQ(RunGametool("screen demo radar --shot \"" + shot_path.string() + "\"",
                          dir.path() / "log.txt"),
              0)
        << Read(dir.path() / "log.txt");
    // Five markers and three rings (kinds 1, 8 and 13) in each radar.
    EXPECT_EQ(Read(dir.path() / "log.txt"),
              "demo radar: 30 steps of 0.0166667 s; 8 quads small, 8 quads large, 3 rings each; "
              "marker atlas loaded\nwrote " +
                  shot_path.string() + " (1280x720)\n");
    screen_kit::shot_t shot;
    std::string error;
    ASSERT_TRUE(screen_testing::load_shot(shot_path, shot, error)) << error;
    // The large radar: 8 pixels a cell from (540, 280). Away from it and
    // on unknown cells the clear colour shows.
    EXPECT_EQ(shot.at(100, 100), kClear);
    EXPECT_EQ(shot.at(540 + 18 * 8 + 4, 280 + 14 * 8 + 4), kClear) << "an unknown room cell";
    EXPECT_EQ(shot.at(540 + 4, 280 + 4), kClear) << "a wall far from any known cell";
    // A visited room cell is blue.
    const std::uint32_t visited = shot.at(540 + 4 * 8 + 4, 280 + 10 * 8 + 4);
    EXPECT_GT(Channel(visited, 0), Channel(visited, 16) + 64) << std::hex << visited;
    // A revealed, unvisited cell is darker than the background.
    const std::uint32_t dim = shot.at(540 + 20 * 8 + 4, 280 + 3 * 8 + 4);
    EXPECT_LT(Channel(dim, 0), Channel(kClear, 0)) << std::hex << dim;
    // The small radar: 5 pixels a cell from (1155, 620); its visited cells
    // are blue too.
    const std::uint32_t small = shot.at(1155 + 4 * 5 + 2, 620 + 10 * 5 + 2);
    EXPECT_GT(Channel(small, 0), Channel(small, 16) + 64) << std::hex << small;

    screen_kit::shot_t golden;
    ASSERT_TRUE(screen_testing::load_shot(
        testing_support::test_source_dir() / "screen/kit/fixtures/radar_demo.png", golden, error))
        << error;
    EXPECT_TRUE(screen_testing::ShotMatches(shot, golden, dir.path() / "compared.png"));
}

}  // namespace screen_radar_demo_test
