// "gametool puppet demo turn --shot out.png": a model puppet and a sprite
// puppet turned through a third of a turn, shot and compared with the
// golden picture (looked at before it was stored: the model's yellow nose
// turned to the camera's right, the smoothed yaw lagging behind the
// facing; the sprite showing direction 1 mirrored, its marker on the
// right). The tool is run as a user runs it.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "screen/kit/shot_compare.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace puppet_demo_test {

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

TEST(PuppetDemo, TheTurnIsShotAsTheGoldenShowsIt) {
    testing_support::temp_dir dir;
    const std::filesystem::path shot_path = dir.path() / "turn.png";
    ASSERT_EQ(RunGametool("puppet demo turn --shot \"" + shot_path.string() + "\"",
                          dir.path() / "log.txt"),
              0)
        << Read(dir.path() / "log.txt");
    const std::string log = Read(dir.path() / "log.txt");
    // Step 60: facing 120 degrees, which puts the sprite in sector 7 of
    // kind 4: direction 1, mirrored.
    EXPECT_NE(log.find("at step 60: facing 120 degrees"), std::string::npos) << log;
    EXPECT_NE(log.find("sprite \"STAND_1\" mirrored"), std::string::npos) << log;
    screen_kit::shot_t shot;
    screen_kit::shot_t golden;
    std::string error;
    ASSERT_TRUE(screen_testing::load_shot(shot_path, shot, error)) << error;
    ASSERT_TRUE(screen_testing::load_shot(
        testing_support::test_source_dir() / "puppet" / "fixtures" / "demo_turn.png", golden,
        error))
        << error;
    const screen_testing::compare_result_t result =
        screen_testing::compare_shot(shot, golden, dir.path() / "compared.png");
    EXPECT_TRUE(result.pass) << result.message;
}

// "gametool puppet demo weapon": the swing shot at step 30 (looked at before
// it was stored: the blade tilted on the hand above the body's right, a
// ribbon fading toward its older end and toward the hilt behind it, the
// round shadow darkening the floor under the body).
TEST(PuppetDemo, TheSwingIsShotAsTheGoldenShowsIt) {
    testing_support::temp_dir dir;
    const std::filesystem::path shot_path = dir.path() / "weapon.png";
    ASSERT_EQ(RunGametool("puppet demo weapon --shot \"" + shot_path.string() + "\"",
                          dir.path() / "log.txt"),
              0)
        << Read(dir.path() / "log.txt");
    const std::string log = Read(dir.path() / "log.txt");
    EXPECT_NE(log.find("at step 30: weapon shown"), std::string::npos) << log;
    EXPECT_NE(log.find("trail samples 25, shadow cast"), std::string::npos) << log;
    screen_kit::shot_t shot;
    screen_kit::shot_t golden;
    std::string error;
    ASSERT_TRUE(screen_testing::load_shot(shot_path, shot, error)) << error;
    ASSERT_TRUE(screen_testing::load_shot(
        testing_support::test_source_dir() / "puppet" / "fixtures" / "demo_weapon.png", golden,
        error))
        << error;
    const screen_testing::compare_result_t result =
        screen_testing::compare_shot(shot, golden, dir.path() / "compared.png");
    EXPECT_TRUE(result.pass) << result.message;
}

TEST(PuppetDemo, WrongArgumentsAreRefused) {
    testing_support::temp_dir dir;
    EXPECT_EQ(RunGametool("puppet demo walk --shot x.png", dir.path() / "log.txt"), 2);
    EXPECT_EQ(RunGametool("puppet demo turn", dir.path() / "log.txt"), 2);
    EXPECT_EQ(RunGametool("puppet demo turn --shot x.png --step 181", dir.path() / "log.txt"), 2);
    EXPECT_NE(Read(dir.path() / "log.txt").find("--step takes 0 to 180"), std::string::npos);
    EXPECT_EQ(RunGametool("puppet demo weapon --shot x.png --step 121", dir.path() / "log.txt"), 2);
    EXPECT_NE(Read(dir.path() / "log.txt").find("--step takes 0 to 120"), std::string::npos);
}

}  // namespace puppet_demo_test
