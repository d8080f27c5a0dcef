// Headless pictures of a staff roll on the OpenGL back end: a dark and a
// light roll with a scrolling picture, and the closing fade, read back and
// compared with tolerance.

#include <optional>

#include <gtest/gtest.h>

#include "device/device_owner.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gl_device_fixture.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_image_cache.h"
#include "menu/title/staff_roll.h"
#include "platform/path.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"
#include "support/log_capture.h"

namespace {

class StaffRollPicture : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        gfx::UseEntryPoints(nullptr);
        D3D_ClearImageCache();
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(64, 48);
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        device_ = g_D3DApplication->device;
        StaffRollPorts ports;
        ports.music_ms = [this] { return music_; };
        ports.read_input = [this] { return input_; };
        ports.screen_scale = [] { return 1.0; };
        ports.game_area = [] { return RECT{0, 0, 64, 48}; };
        ports.screen_rect = [] { return RECT{0, 0, 64, 48}; };
        ports.read_skip = [](std::uint32_t* v) {
            *v = 1;
            return true;
        };
        ports.write_skip = [](std::uint32_t) {};
        staff_.emplace(std::move(ports));

        const image_testing::Bytes png =
            image_testing::PngBytes(image_testing::Solid(16, 8, 0xFF00FF00u), true);
        tree_.Write("bmp/green.png", std::string(png.begin(), png.end()));
        // H 48: the picture enters at 500 ms and leaves at 1500 ms; the roll
        // ends at 1000 ms with the picture at the top of the screen.
        const std::vector<std::uint8_t> roll = WriteStaffRecords({{0, 0, 'C', ""},
                                                                  {1, 1000, 'C', ""},
                                                                  {100, 48, 'C', ""},
                                                                  {20, 0, 'C', "green.png"},
                                                                  {101, 48, 'C', ""}});
        tree_.Write("data/roll.dat", std::string(roll.begin(), roll.end()));
        platform::invalidate_path_cache();
    }
    void TearDown() override {
        staff_.reset();
        D3D_ClearImageCache();
        DestroyAllFonts();
        delete g_D3DApplication;
    }
    gfx::Image Shot() {
        EXPECT_EQ(device_->BeginScene(), D3D_OK);
        staff_->Draw();
        EXPECT_EQ(device_->EndScene(), D3D_OK);
        gfx::Image image;
        EXPECT_EQ(device_->ReadBackBuffer(&image), D3D_OK);
        return image;
    }
    static int Red(D3DCOLOR c) { return static_cast<int>((c >> 16) & 0xFF); }
    static int Green(D3DCOLOR c) { return static_cast<int>((c >> 8) & 0xFF); }

    file_testing::FileTree tree_{"en-US"};
    testing_support::log_capture log_;
    gfx::Device* device_ = nullptr;
    std::optional<StaffRollScreen> staff_;
    double music_ = 0.0;
    StaffInput input_;
};

TEST_F(StaffRollPicture, DarkAndLightRollsScrollThePictureUp) {
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark);
        music_ = 0;  // the roll's clock starts at its creation
        ASSERT_TRUE(staff_->_BeginStaffroll(u"roll", dark));
        const int ground = dark ? 0 : 255;
        music_ = 750;  // half-way in: the picture's top at 24
        gfx::Image image = Shot();
        ASSERT_EQ(image.width, 64u);
        EXPECT_NEAR(Green(image.At(32, 28)), 255, 4);
        EXPECT_NEAR(Red(image.At(32, 28)), 0, 4);
        EXPECT_NEAR(Red(image.At(32, 20)), ground, 4);
        EXPECT_NEAR(Red(image.At(10, 28)), ground, 4);
        music_ = 5000;  // the end: the clock stops with the picture at the top
        image = Shot();
        EXPECT_NEAR(Green(image.At(32, 4)), 255, 4);
        EXPECT_NEAR(Red(image.At(32, 4)), 0, 4);
        EXPECT_NEAR(Red(image.At(32, 12)), ground, 4);
        EXPECT_TRUE(staff_->Finished());
        staff_->ReleaseProcess();
    }
}

TEST_F(StaffRollPicture, TheFadeCoversTheScreen) {
    ASSERT_TRUE(staff_->_BeginStaffroll(u"roll", true));
    music_ = 5000;
    Shot();
    ASSERT_TRUE(staff_->Finished());
    ASSERT_TRUE(staff_->Update(2.0));  // half of the 4-second fade
    const gfx::Image image = Shot();
    EXPECT_NEAR(Green(image.At(32, 4)), 128, 6);
    EXPECT_NEAR(Red(image.At(32, 12)), 0, 4);
}

}  // namespace

namespace {

TEST_F(StaffRollPicture, TextLinesHaveAGreyShadow) {
    // One line of font 4 (about 16 pixels) and a small final gap: at the end
    // time the line has scrolled a quarter of the way up, into the screen.
    const std::vector<std::uint8_t> roll = WriteStaffRecords(
        {{0, 0, 'C', ""}, {1, 1000, 'C', ""}, {14, 0, 'C', "WWW"}, {101, 8, 'C', ""}});
    tree_.Write("data/text.dat", std::string(roll.begin(), roll.end()));
    platform::invalidate_path_cache();
    ASSERT_TRUE(staff_->_BeginStaffroll(u"text", true));
    const StaffLayout& layout = staff_->Rolls()[0]->Layout();
    if (layout.texts.empty())
        GTEST_SKIP() << "no message font on this system";
    music_ = 5000;
    const gfx::Image image = Shot();
    int white = 0;
    int grey = 0;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const int r = Red(image.At(x, y));
            white += r > 240 ? 1 : 0;
            grey += r > 100 && r < 150 ? 1 : 0;
        }
    }
    EXPECT_GT(white, 4);
    EXPECT_GT(grey, 4);
}

}  // namespace
