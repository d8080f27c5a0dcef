// What the window shows of the back buffer, read from the window itself
// after the OpenGL device presented: in a window of another shape and in
// full screen the picture keeps its aspect between black margins, and the
// pointer maps through the same rectangle. Full screen and back goes through
// the shell's screen-mode switch.

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cursor.h"
#include "app/main_window.h"
#include "app/screen_mode.h"
#include "app/settings.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "base/log.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/present_rules.h"
#include "platform/window.h"

namespace {

constexpr D3DCOLOR kPicture = 0xFFFFFFFF;

struct Window {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgba;  // rows from the top
    bool White(int x, int y) const {
        const std::uint32_t p = rgba[static_cast<std::size_t>(y) * width + x];
        return (p & 0xFFFFFF) == 0xFFFFFF;
    }
    bool Black(int x, int y) const {
        return (rgba[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF) == 0;
    }
};

class FullScreenPixels : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ResetShellState();
        Settings = DefaultShellSettings();
        LogEnabled = 0;
        std::string error;
        ASSERT_TRUE(platform::window::start(&error)) << error;
        platform::window::create_params params;
        params.width = client_width_;
        params.height = client_height_;
        window_ = platform::window::create_window(params, MainWndProc, &error);
        ASSERT_NE(window_, nullptr) << error;
        Shell.MainWindow = window_;
        Shell.MonitorRect = PrimaryMonitorRect();
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DApp::SetMainWindow(window_);
        D3DPRESENT_PARAMETERS p = gfx::WindowedPresentParameters(1280, 720);
        p.hDeviceWindow = window_;
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        Shell.ContentRectSet = true;
    }
    void TearDown() override {
        ShellHooks() = ShellHookSet{};
        delete g_D3DApplication;
        D3DApp::SetMainWindow(nullptr);
        platform::window::destroy_window(window_);
        platform::window::message m;
        while (platform::window::peek_message(&m, true)) {
        }
        platform::window::stop();
        ResetShellState();
        LogEnabled = 1;
    }

    // The back buffer all white, presented, and the window's pixels read.
    Window Present() {
        gfx::Device* device = g_D3DApplication->device;
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kPicture, 1.0f, 0), D3D_OK);
        EXPECT_EQ(device->PresentEx(0), D3D_OK);
        Window w;
        const platform::window::size size = platform::window::client_size(window_);
        w.width = size.width;
        w.height = size.height;
        std::vector<std::uint32_t> bottom_up(static_cast<std::size_t>(w.width) * w.height);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, w.width, w.height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
        w.rgba.resize(bottom_up.size());
        for (int y = 0; y < w.height; ++y) {
            std::copy_n(bottom_up.begin() + static_cast<std::ptrdiff_t>(w.height - 1 - y) * w.width,
                        w.width, w.rgba.begin() + static_cast<std::ptrdiff_t>(y) * w.width);
        }
        return w;
    }

    // The white picture's rows and columns in the window.
    static RECT PictureBounds(const Window& w) {
        RECT r{w.width, w.height, 0, 0};
        for (int y = 0; y < w.height; ++y) {
            for (int x = 0; x < w.width; ++x) {
                if (!w.White(x, y))
                    continue;
                r.left = std::min(r.left, static_cast<std::int32_t>(x));
                r.top = std::min(r.top, static_cast<std::int32_t>(y));
                r.right = std::max(r.right, static_cast<std::int32_t>(x + 1));
                r.bottom = std::max(r.bottom, static_cast<std::int32_t>(y + 1));
            }
        }
        return r;
    }

    void* window_ = nullptr;
    int client_width_ = 1280;
    int client_height_ = 720;
};

// A window of 16:10 for the 1280 x 720 back buffer.
class SixteenByTenWindow : public FullScreenPixels {
protected:
    SixteenByTenWindow() {
        client_width_ = 1920;
        client_height_ = 1200;
    }
};

// A rectangle's edges, left, top, right, bottom, as gtest prints them.
std::vector<std::int32_t> Edges(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

TEST(PresentRect, KeepsTheBackBuffersAspectCentredBetweenMargins) {
    struct Case {
        int back_width, back_height, width, height;
        RECT shown;
    };
    const Case cases[] = {
        {1280, 720, 1280, 720, {0, 0, 1280, 720}},      // the same size
        {1280, 720, 1920, 1200, {0, 60, 1920, 1140}},   // 16:10: bars above and below
        {1280, 720, 1600, 1000, {0, 50, 1600, 950}},    // 16:10, scale 1.25
        {1280, 720, 1024, 768, {0, 96, 1024, 672}},     // 4:3
        {1280, 720, 2560, 1080, {320, 0, 2240, 1080}},  // 21:9: bars left and right
        {1280, 720, 1281, 721, {0, 0, 1281, 720}},      // whole pixels, halves of 1 round down
        {1280, 720, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Edges(gfx::PresentRect(c.back_width, c.back_height, c.width, c.height)),
                  Edges(c.shown))
            << c.width << "x" << c.height;
    }
}

TEST_F(SixteenByTenWindow, ShowsThePictureInItsAspectAndMapsThePointerThroughIt) {
    const Window w = Present();
    ASSERT_EQ(w.width, 1920);
    EXPECT_EQ(Edges(PictureBounds(w)), Edges(RECT{0, 60, 1920, 1140}));
    EXPECT_TRUE(w.Black(960, 30));
    EXPECT_TRUE(w.Black(960, 1170));
    // The pointer maps through the same rectangle, both ways.
    EXPECT_EQ(ClientToBackBuffer(POINT{0, 60}).y, 0);
    EXPECT_EQ(ClientToBackBuffer(POINT{960, 600}).x, 640);
    EXPECT_EQ(ClientToBackBuffer(POINT{960, 600}).y, 360);
    EXPECT_LT(ClientToBackBuffer(POINT{960, 30}).y, 0) << "the margin is outside the screen";
    // Back to the first window pixel that shows it (649.5 rounds up), which
    // reads back as the same point.
    EXPECT_EQ(BackBufferToClient(POINT{640, 433}).x, 960);
    EXPECT_EQ(BackBufferToClient(POINT{640, 433}).y, 60 + 650);
    EXPECT_EQ(ClientToBackBuffer(BackBufferToClient(POINT{640, 433})).y, 433);
}

TEST_F(FullScreenPixels, FullScreenFillsTheDisplayInTheAspectAndComesBackToAFramedWindow) {
    ASSERT_TRUE(SetScreenMode(1));
    EXPECT_EQ(Shell.WindowedFlag, 0);
    EXPECT_TRUE(platform::window::is_fullscreen(window_));
    const RECT display = PrimaryMonitorRect();
    const Window full = Present();
    ASSERT_EQ(full.width, display.right - display.left) << "the display is filled";
    ASSERT_EQ(full.height, display.bottom - display.top);
    const RECT shown = gfx::PresentRect(1280, 720, full.width, full.height);
    EXPECT_EQ(Edges(PictureBounds(full)), Edges(shown));
    const POINT middle{(shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2};
    EXPECT_EQ(ClientToBackBuffer(middle).x, 640);
    EXPECT_EQ(ClientToBackBuffer(middle).y, 360);

    ASSERT_TRUE(SetScreenMode(0));
    EXPECT_EQ(Shell.WindowedFlag, 1);
    EXPECT_FALSE(platform::window::is_fullscreen(window_));
    EXPECT_FALSE(platform::window::is_popup(window_)) << "framed again";
    EXPECT_FALSE(platform::window::is_topmost(window_)) << "not kept above the others";
    const Window back = Present();
    EXPECT_EQ(back.width, 1280);
    EXPECT_EQ(back.height, 720);
    EXPECT_EQ(Edges(PictureBounds(back)), Edges(RECT{0, 0, 1280, 720}));
}

}  // namespace
