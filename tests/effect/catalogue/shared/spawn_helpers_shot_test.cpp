// A row of ten spawn helpers drawn headless by OpenGL at frame 12 with the
// placeholder textures, compared with its stored shot (looked at before it
// was stored) and with a few places worked out from the camera.

#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "base/files/file_kinds.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gl_backend.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/runtime/billboard_fixture.h"
#include "effect/runtime/effect_draw.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "screen/kit/placeholder_fixture.h"
#include "screen/kit/shot_assert.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "tools/screen_kit/shot.h"

using namespace tavrin::effect;

namespace spawn_shot_test {

// The row's places: x = -6.3 + 1.4 i on the ground line through the
// origin, which the camera sees from (0, 5, -10) with a 45° field of view:
// the line lies on the screen's middle row, √125 = 11.18 units away, a unit
// along it 360 / (11.18 tan 22.5°) = 77.7 pixels.
float slot_x(int i) {
    return -6.3f + 1.4f * static_cast<float>(i);
}
constexpr double kPixelsPerUnit = 360.0 / (11.180339887498949 * 0.41421356237309503);

std::uint32_t channel(std::uint32_t argb, int shift) {
    return (argb >> shift) & 0xFFu;
}

class SpawnHelperShot : public ::testing::Test {
protected:
    void SetUp() override {
        gfx::UseEntryPoints(&gfx::OpenGlEntryPoints());
        ASSERT_TRUE(screen_kit::open_drawing_device(screen_kit::kShotWidth, screen_kit::kShotHeight,
                                                    false, true));
        effect_testing::aim_camera(device);
        device.state.eye = D3DXVECTOR3(0.0f, 5.0f, -10.0f);
        D3DXMatrixLookAtLH(&device.state.view, &device.state.eye, &device.state.look_at,
                           &device.state.up);
        gfx::Device* const d = g_D3DApplication->device;
        d->SetTransform(D3DTS_VIEW, &device.state.view);
        d->SetTransform(D3DTS_PROJECTION, &device.state.projection);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_LIGHTING, 0);
        runtime.file_kinds = &GetReadKindTable();
        runtime.view.Refresh(device);
    }
    void TearDown() override {
        ClearAllEffects(runtime);
        delete g_D3DApplication;
        gfx::UseEntryPoints(nullptr);
    }

    // Ten helpers, one per place.
    void spawn_row() {
        const auto at = [](int i) { return std::array<float, 3>{slot_x(i), 0.0f, 0.0f}; };
        SpawnBillboard(runtime, u"ball_02", at(0).data(), 0.5, 0.6f, 0xFF804010u, 5);
        SpawnCylinderModel(runtime, at(1).data(), 0xFF2080FFu, 0.6f, 0x002080FFu, 1.0f, 0.5);
        SpawnShine(runtime, at(2).data(), 0xFFFFE040u, 0.5f, 0x00C83232u, 0.5, 0.0);
        SpawnImpactRings(runtime, at(3).data(), 0xFF40FF40u, 0.3f, 1, 0.5f, 0.0);
        SpawnWindSpin(runtime, at(4).data(), 0.3f, 0.6f, 0xFFC0E0FFu, 5, 0.6);
        SpawnHitFlash(runtime, 0xFFFF4040u, 1.5f, 1, 0.0, at(5).data(), 0xFFFFFFFFu, 0.5f, 0.3f);
        SpawnSmokePuff(runtime, nullptr, 0.0, at(6).data(), 0xC0C0C0C0u, 0.5f);
        SpawnSparkFountain(runtime, at(7).data(), 0xFFFFE0A0u, 0.4f, 0.0);
        SpawnHitSparksN(runtime, at(8).data(), 0xFFFF8040u, 0.5f, 8, 0.3f, 1.0, 0.0);
        SpawnSparkleRing(runtime, at(9).data(), 0.4f, 0.2f);
    }

    // Twelve frames of 1/60 s, then the categories drawn: smoke (2) blended
    // over, the rest (5) added, as the scene's passes blend them.
    screen_kit::shot_t frame_12() {
        for (int i = 0; i < 12; ++i)
            UpdateAllEffects(runtime, 1.0 / 60.0);
        gfx::Device* const d = g_D3DApplication->device;
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        d->BeginScene();
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        DrawEffectLayer(runtime, 2, 0xFFFFFFFFu);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        DrawEffectLayer(runtime, 5, 0xFFFFFFFFu);
        d->EndScene();
        screen_kit::shot_t shot;
        std::string why;
        EXPECT_TRUE(screen_kit::read_shot(shot, why)) << why;
        return shot;
    }

    screen_testing::placeholder_tree_t placeholders_;
    effect_testing::fake_device_t device;
    runtime_t runtime{&device, sound_env_t{}, effect_testing::kTestSeed};
};

}  // namespace spawn_shot_test

using namespace spawn_shot_test;

// At frame 12 (11 steps of age: 0.18333 s) the first billboard has half
// size 0.6 √(0.18333 / 0.5) = 0.363, 28 pixels around its centre at x 640
// - 6.3 × 77.7 = 150: there its colour doubled by the layer's MODULATE2X,
// (255, 128, 32), orange; black 40 pixels above. The row lies on the
// middle line; the screen's top and bottom strips stay black.
TEST_F(SpawnHelperShot, ARowOfTenHelpersAtFrameTwelveMatchesItsShot) {
    spawn_row();
    const screen_kit::shot_t shot = frame_12();
    ASSERT_EQ(shot.width, screen_kit::kShotWidth);
    const auto column = [](int i) {
        return static_cast<std::uint32_t>(640.0 + slot_x(i) * kPixelsPerUnit + 0.5);
    };
    const std::uint32_t centre = shot.at(column(0), 360);
    EXPECT_GT(channel(centre, 16), 200u) << std::hex << centre;
    EXPECT_GT(channel(centre, 16), channel(centre, 8));
    EXPECT_GT(channel(centre, 8), channel(centre, 0));
    EXPECT_EQ(shot.at(column(0), 320) & 0x00FFFFFFu, 0u);
    for (std::uint32_t x = 0; x < shot.width; x += 16) {
        EXPECT_EQ(shot.at(x, 40) & 0x00FFFFFFu, 0u) << x;
        EXPECT_EQ(shot.at(x, 680) & 0x00FFFFFFu, 0u) << x;
    }
    // Something of each helper shows within 0.6 units of its place.
    for (int i = 0; i < 10; ++i) {
        std::uint32_t lit = 0;
        for (std::uint32_t y = 300; y < 420; ++y) {
            for (std::uint32_t x = column(i) - 50; x < column(i) + 50; ++x) {
                if ((shot.at(x, y) & 0x00FFFFFFu) != 0)
                    ++lit;
            }
        }
        EXPECT_GT(lit, 20u) << "helper " << i;
    }

    testing_support::temp_dir dir;
    screen_kit::shot_t golden;
    std::string why;
    const auto stored = testing_support::test_source_dir() / "effect/catalogue/shared/fixtures" /
                        "spawn_row_frame_12.png";
    if (const char* out = std::getenv("SPAWN_HELPERS_TRACE_OUT")) {
        std::string error;
        screen_kit::write_shot(std::filesystem::path(out) / "spawn_row_frame_12.png", shot, error);
    }
    ASSERT_TRUE(screen_testing::load_shot(stored, golden, why)) << why;
    EXPECT_TRUE(screen_testing::ShotMatches(shot, golden, dir.path() / "spawn_row_frame_12.png"));
}
