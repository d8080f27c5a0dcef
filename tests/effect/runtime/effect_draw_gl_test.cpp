// Effect drawing on the OpenGL back end, headless: a procedural model drawn
// by its layer's pass and a half-black screen fade over it.

#include <cstdint>
#include <cstdlib>

#include <gtest/gtest.h>

#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/owner_fixture.h"
#include "effect/runtime/billboard_fixture.h"
#include "effect/runtime/effect_draw.h"
#include "effect/runtime/effect_fade.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "support/pixel_compare.h"

using namespace tavrin::effect;

namespace effect_draw_gl_test {

constexpr std::uint32_t kWidth = 160;
constexpr std::uint32_t kHeight = 90;

class EffectDrawPixels : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS p = device_testing::OwnerParameters();
        p.BackBufferWidth = kWidth;
        p.BackBufferHeight = kHeight;
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        gfx::Device* const d = g_D3DApplication->device;
        ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFFu, 1.0f, 0),
                  D3D_OK);
        device.view_port = D3DVIEWPORT9{0, 0, kWidth, kHeight, 0.0f, 1.0f};
        effect_testing::aim_camera(device);
        // The device draws with the camera the effects project with.
        d->SetTransform(D3DTS_VIEW, &device.state.view);
        d->SetTransform(D3DTS_PROJECTION, &device.state.projection);
    }
    void TearDown() override {
        ClearAllEffects(runtime);
        delete g_D3DApplication;
    }

    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) {
        gfx::Image image;
        EXPECT_EQ(g_D3DApplication->device->ReadBackBuffer(&image), D3D_OK);
        return image.At(x, y);
    }

    effect_testing::fake_device_t device;
    runtime_t runtime{&device, sound_env_t{}, effect_testing::kTestSeed};
};

// Whether two colours differ by at most `tolerance` in each channel.
inline bool colour_near(std::uint32_t a, std::uint32_t b, int tolerance = 3) {
    return testing_support::NearRgb(a, b, tolerance);
}

}  // namespace effect_draw_gl_test

using namespace effect_draw_gl_test;

// A red cylinder of radius 1 from y 0 to 1 at the origin, seen from 10
// units away with a 45° field of view on 160 x 90: its front at z -1 is 9
// units away, so y 0.5 lies 0.5 × 2.414 / 9 × 45 = 6 pixels above the
// centre (row 39) and the sides at x ±1 lie 1 × 2.414 / 1.778 / 9 × 80 = 12
// pixels either side. A fade of black at alpha 128 over everything halves
// white to 127 and red to (127, 0, 0).
TEST_F(EffectDrawPixels, ACylinderModelUnderAHalfScreenFade) {
    EffectModelParam param;
    param.first_colour = 0xFFFF0000u;
    param.last_colour = 0xFFFF0000u;
    auto* model = new CEffectModel(runtime, &param, 10.0, 2);
    ASSERT_TRUE(model->model.BuildCylinder(32, 1.0f, 1.0f));
    UpdateAllEffects(runtime, 0.0);
    DrawEffectLayer(runtime, 2, 0xFFFFFFFFu);
    EXPECT_TRUE(colour_near(pixel(80, 39), 0xFFFF0000u)) << std::hex << pixel(80, 39);
    EXPECT_TRUE(colour_near(pixel(72, 39), 0xFFFF0000u)) << std::hex << pixel(72, 39);
    EXPECT_TRUE(colour_near(pixel(80, 20), 0xFFFFFFFFu)) << std::hex << pixel(80, 20);
    EXPECT_TRUE(colour_near(pixel(100, 39), 0xFFFFFFFFu)) << std::hex << pixel(100, 39);

    auto* fade = SpawnScreenFade(runtime, 0x80000000u, 2.0, 0.25, 0.75);
    UpdateAllEffects(runtime, 0.0);
    fade->time = 1.0;
    // The mode's layer-8 pass blends; the fade sets its own factors.
    g_D3DApplication->device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    DrawEffectLayer(runtime, 8, 0xFFFFFFFFu);
    EXPECT_TRUE(colour_near(pixel(80, 39), 0xFF7F0000u)) << std::hex << pixel(80, 39);
    EXPECT_TRUE(colour_near(pixel(10, 10), 0xFF7F7F7Fu)) << std::hex << pixel(10, 10);
}
