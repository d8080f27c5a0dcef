// Headless pictures of the blurred background and the cursor highlight on
// the OpenGL back end, read back and compared with tolerance.

#include <memory>

#include <gtest/gtest.h>

#include "app/shell_state.h"
#include "device/device_owner.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gl_device_fixture.h"
#include "menu/menu2/bokeh.h"
#include "menu/menu2/control_appearances.h"
#include "menu/menu2/menu_globals.h"

namespace {

using namespace menu2;

class SkinPicture : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        gfx::UseEntryPoints(nullptr);
        ResetMenuGlobalsForTesting();
        saved_scale_ = Shell.ScreenScale;
        Shell.ScreenScale = 1.0;
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(64, 48);
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        device_ = g_D3DApplication->device;
        // White on the left half, black on the right.
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
        const D3DRECT left{0, 0, 32, 48};
        ASSERT_EQ(device_->Clear(1, &left, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), D3D_OK);
        // The frame's 2D passes draw with the vertex alpha modulated in.
        ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE), D3D_OK);
    }
    void TearDown() override {
        ResetMenuGlobalsForTesting();
        delete g_D3DApplication;
        Shell.ScreenScale = saved_scale_;
    }
    gfx::Image Read() {
        gfx::Image image;
        EXPECT_EQ(device_->ReadBackBuffer(&image), D3D_OK);
        return image;
    }
    static int Green(D3DCOLOR c) { return static_cast<int>((c >> 8) & 0xFF); }
    static int Red(D3DCOLOR c) { return static_cast<int>((c >> 16) & 0xFF); }
    static int Blue(D3DCOLOR c) { return static_cast<int>(c & 0xFF); }

    gfx::Device* device_ = nullptr;
    double saved_scale_ = 1.0;
};

TEST_F(SkinPicture, BlurSoftensAndDimsTheEdgeInsideItsRectangle) {
    std::uint32_t lighting = 0;
    ASSERT_EQ(device_->GetRenderState(D3DRS_LIGHTING, &lighting), D3D_OK);
    EXPECT_EQ(lighting, 1u);  // the device's default; the blur turns it off
    std::shared_ptr<bokeh_t> holder;
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    ASSERT_TRUE(DrawBokeh(holder, RECT{0, 8, 64, 40}, 1.0f));
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    const gfx::Image image = Read();
    ASSERT_EQ(image.width, 64u);
    // Inside: white dimmed by the centre copy and brightened back by the
    // others (about 240); black stays dark; the edge is softened.
    EXPECT_NEAR(Green(image.At(4, 24)), 240, 12);
    EXPECT_LE(Green(image.At(60, 24)), 12);
    const int near_edge_white = Green(image.At(31, 24));
    const int near_edge_black = Green(image.At(32, 24));
    EXPECT_GT(near_edge_white, 20);
    EXPECT_LT(near_edge_white, 235);
    EXPECT_GT(near_edge_black, 10);
    EXPECT_LT(near_edge_black, 230);
    // Outside the rectangle (scissor): untouched.
    EXPECT_EQ(Green(image.At(4, 2)), 255);
    EXPECT_EQ(Green(image.At(4, 45)), 255);
    EXPECT_EQ(Green(image.At(60, 2)), 0);
    EXPECT_EQ(lighting, 1u);
    ASSERT_EQ(device_->GetRenderState(D3DRS_LIGHTING, &lighting), D3D_OK);
    EXPECT_EQ(lighting, 1u);
}

TEST_F(SkinPicture, CursorAddsItsBlueOverTheScene) {
    CStandardCursorAppearance cursor(16.0f, 8.0f);
    cursor.Layout();
    SPlacement p;
    p.x = 40.0f;
    p.y = 20.0f;
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    cursor.Draw(p);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    const gfx::Image image = Read();
    // Additive: black becomes the cursor's blue (0xA0); outside nothing.
    EXPECT_NEAR(Blue(image.At(44, 24)), 0xA0, 4);
    EXPECT_LE(Red(image.At(44, 24)), 4);
    EXPECT_EQ(Blue(image.At(44, 10)), 0);
    EXPECT_EQ(Blue(image.At(58, 24)), 0);
}

}  // namespace
