// "gametool dialog 144": the start-up dialog drawn at its notice tab (the
// notice page's picture, address and link) and at its settings tab, over a
// program folder whose "back.jpg" our own writer made.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/image.h"
#include "platform/image_writers.h"
#include "support/temp_dir.h"

namespace startup_dialog_tool_test {

// The picture's colour (0xAARRGGBB) and how far a drawn pixel may stray
// from it (JPEG, filtering).
constexpr std::uint32_t kBack = 0xFFC04020u;
constexpr int kTolerance = 24;

int Gametool(const std::string& arguments, const std::filesystem::path& output) {
    const std::string command = "SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=0 \"" TAVRIN_GAMETOOL
                                "\" " +
                                arguments + " >\"" + output.string() + "\" 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Pixels of the shot within the tolerance of the picture's colour.
int BackPixels(const std::filesystem::path& shot) {
    const std::string bytes = Read(shot);
    platform::image image;
    std::string why;
    const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size());
    EXPECT_TRUE(platform::decode_image(span, &image, &why)) << why;
    int count = 0;
    for (const std::uint32_t p : image.argb) {
        bool near = true;
        for (const int shift : {0, 8, 16}) {
            const int a = static_cast<int>((p >> shift) & 0xFF);
            const int b = static_cast<int>((kBack >> shift) & 0xFF);
            near = near && std::abs(a - b) <= kTolerance;
        }
        count += near ? 1 : 0;
    }
    return count;
}

class StartupDialogTool : public ::testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path doc = dir_.path() / "program" / "doc";
        std::filesystem::create_directories(doc);
        const std::vector<std::uint32_t> pixels(1280 * 720, kBack);
        ASSERT_TRUE(platform::write_jpeg(doc / "back.jpg", 1280, 720, pixels, 90));
        std::ofstream(doc / "index.html") << "<html><body>notice</body></html>";
    }
    std::string Show(int tab, const std::filesystem::path& shot) {
        const std::filesystem::path log = dir_.path() / "log.txt";
        EXPECT_EQ(Gametool("dialog show 144 --dump --tab " + std::to_string(tab) + " --shot \"" +
                               shot.string() + "\" --program-folder \"" +
                               (dir_.path() / "program").string() + "\"",
                           log),
                  0)
            << Read(log);
        return Read(log);
    }
    testing_support::temp_dir dir_;
};

TEST_F(StartupDialogTool, TheNoticeTabShowsThePictureTheAddressAndTheLink) {
    const std::filesystem::path shot = dir_.path() / "notice.png";
    const std::string listed = Show(0, shot);
    EXPECT_NE(listed.find("236 dialog"), std::string::npos) << listed;
    EXPECT_NE(listed.find("/doc/index.html?product=orbelle_4&"), std::string::npos) << listed;
    EXPECT_NE(listed.find("link \"<a>Open in the desktop browser</a>\" visible"), std::string::npos)
        << listed;
    EXPECT_NE(listed.find("tabs=2 sel=0 \"Notice\" \"Settings\""), std::string::npos) << listed;
    // The picture fills the page's width at the fitted zoom: far more than
    // a tenth of a 1280 x 720 design at that scale.
    EXPECT_GT(BackPixels(shot), 40000);
}

TEST_F(StartupDialogTool, TheSettingsTabShowsTheSettingsPage) {
    const std::filesystem::path shot = dir_.path() / "settings.png";
    const std::string listed = Show(1, shot);
    EXPECT_NE(listed.find("146 dialog"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("236 dialog"), std::string::npos) << listed;
    EXPECT_NE(listed.find("tabs=2 sel=1"), std::string::npos) << listed;
    EXPECT_EQ(BackPixels(shot), 0);
}

}  // namespace startup_dialog_tool_test
