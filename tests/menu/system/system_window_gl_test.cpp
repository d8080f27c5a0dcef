// A headless picture of the system windows' background on the OpenGL back
// end: a scene, then its blurred still on black.

#include <memory>

#include <gtest/gtest.h>

#include "app/shell_state.h"
#include "device/device_owner.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gl_device_fixture.h"
#include "menu/menu2/menu_globals.h"
#include "menu/system/system_window.h"

namespace {

// Draws on a real device with a 64x48 back buffer. The shell's screen size is set to the same
// numbers, so the capture is 32x24 and the plane that is scaled back up covers the buffer exactly.
class SystemMenuPicture : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver already chosen in the environment. The variable has
        // to be set before SDL starts its video part.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        gfx::UseEntryPoints(nullptr);
        menu2::ResetMenuGlobalsForTesting();
        menu2::ResetSystemWindowsForTesting();
        saved_w_ = Shell.ScreenWidth;
        saved_h_ = Shell.ScreenHeight;
        Shell.ScreenWidth = 64;
        Shell.ScreenHeight = 48;
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(64, 48);
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        device_ = g_D3DApplication->device;
    }
    void TearDown() override {
        // Menu state is reset while the application object still exists, so anything it releases
        // is released before that object is deleted.
        menu2::ResetSystemWindowsForTesting();
        menu2::ResetMenuGlobalsForTesting();
        delete g_D3DApplication;
        Shell.ScreenWidth = saved_w_;
        Shell.ScreenHeight = saved_h_;
    }
    gfx::Image Read() {
        gfx::Image image;
        EXPECT_EQ(device_->ReadBackBuffer(&image), D3D_OK);
        return image;
    }
    static int Red(D3DCOLOR c) { return static_cast<int>((c >> 16) & 0xFF); }
    static int Green(D3DCOLOR c) { return static_cast<int>((c >> 8) & 0xFF); }
    static int Blue(D3DCOLOR c) { return static_cast<int>(c & 0xFF); }

    gfx::Device* device_ = nullptr;
    std::int32_t saved_w_ = 1280;
    std::int32_t saved_h_ = 720;
};

TEST_F(SystemMenuPicture, TheSceneShowsDimmedAndSoftOnBlack) {
    // The scene: red on the left half, blue on the right.
    const D3DRECT left{0, 0, 32, 48};
    const D3DRECT right{32, 0, 64, 48};
    ASSERT_EQ(device_->Clear(1, &left, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->Clear(1, &right, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);

    // The scene has to be in the back buffer before Background runs, because that call takes the
    // still. The process is made directly here, without a window.
    auto process = std::make_shared<menu2::toplevel_t>();
    ASSERT_NE(process->Background(), nullptr);
    EXPECT_EQ(process->Draw(), 1);
    const gfx::Image image = Read();
    ASSERT_EQ(image.width, 64u);

    // Five layers of alpha 32 over black: 1 - (223/255)^5 of the colour.
    const int full = 125;
    // Both samples lie 24 pixels from the seam at x = 32, far enough for the blur to leave the
    // other colour out.
    const D3DCOLOR inside_red = image.At(8, 24);
    const D3DCOLOR inside_blue = image.At(56, 24);
    EXPECT_NEAR(Red(inside_red), full, 10);
    EXPECT_LE(Blue(inside_red), 4);
    EXPECT_LE(Green(inside_red), 4);
    EXPECT_NEAR(Blue(inside_blue), full, 10);
    EXPECT_LE(Red(inside_blue), 4);
    // Along the seam the two colours mix.
    const D3DCOLOR seam = image.At(32, 24);
    EXPECT_GT(Red(seam), 10);
    EXPECT_GT(Blue(seam), 10);
}

}  // namespace
