/*
 * Draws into a real device and reads the pixels back, so tests can judge what menus put on the
 * screen. The fixture sets the shared shell, settings and cursor state before creating the device,
 * then clears the target; a test draws, calls Read, and checks the image with Near or CountPixels.
 * Teardown releases menus, fonts and cached images while the device still exists.
 */
#pragma once

// Headless pictures of frame menus, choices and panels: a 320x240 device on
// the OpenGL back end (Mesa's software renderer) cleared to black, the
// interface font at 16 pixels, a pointer parked off the screen, and colour
// comparisons with a tolerance for the read-back pixels.

#include <cstdint>
#include <cstdlib>

#include <gtest/gtest.h>

#include "app/cursor.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "device/device_owner.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gl_device_fixture.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_image_cache.h"
#include "script/menus/frame_menu.h"

namespace frame_menu_testing {

inline int Channel(D3DCOLOR c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

// Compares red, green and blue separately and ignores alpha. With the default tolerance, 0x80
// against 0x8C passes and 0x8D fails.
inline ::testing::AssertionResult Near(D3DCOLOR actual, D3DCOLOR expected, int tolerance = 12) {
    for (int shift : {16, 8, 0}) {
        if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tolerance)
            return ::testing::AssertionFailure()
                   << std::hex << "0x" << actual << " is not near 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

// Counts the pixels of `rect` that `match` accepts.
template <class Match>
int CountPixels(const gfx::Image& image, const RECT& rect, Match match) {
    // The right and bottom edges are excluded, so an empty rectangle counts 0. Coordinates are
    // cast to unsigned, so the rectangle must lie inside the image.
    int n = 0;
    for (std::int32_t y = rect.top; y < rect.bottom; ++y)
        for (std::int32_t x = rect.left; x < rect.right; ++x)
            n += match(image.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
    return n;
}

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The final 0 keeps a driver already set in the environment. This has to precede device
        // creation to have an effect.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        gfx::UseEntryPoints(nullptr);
        saved_settings_ = Settings;
        Settings = DefaultShellSettings();
        Shell.ScreenWidth = 320;
        Shell.ScreenHeight = 240;
        Shell.ScreenScale = 1.0;
        Shell.ContentRect = RECT{0, 0, 320, 240};
        Shell.InterfaceFontHeight = 16;
        D3D_ClearImageCache();
        ResetFrameMenusForTesting();
        // Marks the metrics as already read, so no file influences the layout.
        FrameMenuGlobals().metrics_read = true;
        Cursor().pointer = &pointer_;
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(320, 240);
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        ASSERT_TRUE(GDIPLUS::Initialize());
        device_ = g_D3DApplication->device;
        ASSERT_EQ(
            device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0),
            D3D_OK);
    }
    void TearDown() override {
        ResetFrameMenusForTesting();
        Cursor().pointer = nullptr;
        DestroyAllFonts();
        D3D_ClearImageCache();
        delete g_D3DApplication;
        Settings = saved_settings_;
        Shell.ScreenWidth = 1280;
        Shell.ScreenHeight = 720;
        Shell.ContentRect = RECT{0, 0, 1280, 720};
    }

    gfx::Image Read() {
        gfx::Image image;
        // A failed read is reported but does not stop the test, which goes on with the image as it
        // stands.
        EXPECT_EQ(device_->ReadBackBuffer(&image), D3D_OK);
        return image;
    }

    struct : PointerPort {
        bool Position(POINT* at) override {
            *at = POINT{-100, -100};
            return true;
        }
        // Ignores requests to move, so a menu cannot pull the pointer into the picture.
        void MoveTo(POINT) override {}
    } pointer_;
    gfx::Device* device_ = nullptr;
    ShellSettings saved_settings_;
};

}  // namespace frame_menu_testing
