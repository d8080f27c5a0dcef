// Billboards drawn by the OpenGL back end, headless: their pre-transformed
// vertices land where their projection puts them and vertex fog comes from
// their specular alpha.

#include <cstdint>
#include <cstdlib>

#include <gtest/gtest.h>

#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/owner_fixture.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_fixture.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/vertex_mgr.h"
#include "support/pixel_compare.h"

using namespace tavrin::effect;

namespace billboard_gl_test {

// The same 16:9 shape as the 1280 x 720 that aim_camera's projection assumes, so pixels per unit
// are equal across and down.
constexpr std::uint32_t kWidth = 160;
constexpr std::uint32_t kHeight = 90;

class BillboardPixels : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the device is created. The final 0 keeps a video driver already chosen
        // in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS p = device_testing::OwnerParameters();
        p.BackBufferWidth = kWidth;
        p.BackBufferHeight = kHeight;
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        gfx::Device* const d = g_D3DApplication->device;
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Black is what the tests expect wherever no billboard covers a pixel.
        ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0),
                  D3D_OK);
        // The runtime turns positions into pixels itself, so its viewport has to match the back
        // buffer and be set before Refresh reads it.
        device.view_port = D3DVIEWPORT9{0, 0, kWidth, kHeight, 0.0f, 1.0f};
        effect_testing::aim_camera(device);
        runtime.view.Refresh(device);
    }
    void TearDown() override {
        // Effects go first, while the device they were drawn with still exists.
        ClearAllEffects(runtime);
        delete g_D3DApplication;
    }

    void draw() {
        UpdateAllEffects(runtime, 0.0);
        runtime.vertex_managers[5]->Draw();
    }

    gfx::Image read() {
        gfx::Image image;
        EXPECT_EQ(g_D3DApplication->device->ReadBackBuffer(&image), D3D_OK);
        return image;
    }

    effect_testing::fake_device_t device;
    runtime_t runtime{&device, sound_env_t{}, effect_testing::kTestSeed};
};

// Whether two colours differ by at most `tolerance` in each channel.
inline bool near(std::uint32_t a, std::uint32_t b, int tolerance = 3) {
    // Only red, green and blue are compared, so expected colours can leave alpha out.
    return testing_support::NearRgb(a, b, tolerance);
}

}  // namespace billboard_gl_test

using namespace billboard_gl_test;

TEST_F(BillboardPixels, AProjectedQuadCoversItsScaledSizeAroundItsScreenPoint) {
    // Half a unit to the right of the look-at point, half size 1: 10 units
    // from the eye, each unit is projection _11 × 80 / 10 pixels.
    auto* const b =
        new CBillboard(runtime, effect_testing::billboard_param(0xFFFF0000u, 0.5f), 5, 1.0);
    CBillboard::Register(b);
    draw();
    const gfx::Image image = read();
    // About 10.86 pixels per unit, which puts the centre at x = 85 and makes the half size 10
    // after truncation.
    const float unit = runtime.view.projection_scale / 10.0f;
    const auto centre_x = static_cast<std::uint32_t>(80.0f + 0.5f * unit);
    const std::uint32_t half = static_cast<std::uint32_t>(unit);
    EXPECT_TRUE(near(image.At(centre_x, 45), 0xFF0000u)) << std::hex << image.At(centre_x, 45);
    // Two pixels inside the corners and, further down, two outside the edges absorb the
    // truncation: the right edge is near 96.3, so 93 is red and 97 is black.
    EXPECT_TRUE(near(image.At(centre_x - half + 2, 45 - half + 2), 0xFF0000u));
    EXPECT_TRUE(near(image.At(centre_x + half - 2, 45 + half - 2), 0xFF0000u));
    EXPECT_TRUE(near(image.At(centre_x + half + 2, 45), 0x000000u)) << "outside on the right";
    EXPECT_TRUE(near(image.At(centre_x, 45 - half - 2), 0x000000u)) << "outside above";
    EXPECT_TRUE(near(image.At(centre_x - half - 2, 45), 0x000000u));
}

TEST_F(BillboardPixels, VertexFogComesFromTheSpecularAlpha) {
    // These values feed the fog factor computed per billboard; the device states below only blend
    // with it, so both halves are needed.
    runtime.view.fog.enabled = 1;
    runtime.view.fog.mode = D3DFOG_LINEAR;
    runtime.view.fog.density_or_start = 0.0f;
    runtime.view.fog.end = 20.0f;  // 10 units away: half fogged, specular alpha 127
    gfx::Device* const d = g_D3DApplication->device;
    d->SetRenderState(D3DRS_FOGENABLE, 1);
    d->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FFu);
    // With table and vertex fog both off but fog enabled, Direct3D takes the fog factor from the
    // specular alpha; any other mode would compute its own.
    d->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    CBillboard::Register(
        new CBillboard(runtime, effect_testing::billboard_param(0xFFFF0000u), 5, 1.0));
    draw();
    const gfx::Image image = read();
    // red × 127/255 + blue × 128/255
    EXPECT_TRUE(near(image.At(80, 45), 0x7F0080u, 4)) << std::hex << image.At(80, 45);
}
