#pragma once

// Headless OpenGL shots of the effects that draw their own strips and of
// the scene manager: a 1280 x 720 device with depth, the placeholder
// textures, and a runtime whose camera looks from (0, 0, -10) at the origin
// (45° field of view): one unit at the origin is 869 pixels × 0.1 = 86.9
// pixels wide. A shot is compared with its stored picture (looked at before
// it was stored) and with places worked out from the camera.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base/files/file_kinds.h"
#include "device/device_owner.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gl_backend.h"
#include "effect/runtime/billboard_fixture.h"
#include "effect/runtime/effect_draw.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "screen/kit/placeholder_fixture.h"
#include "screen/kit/shot_assert.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "tools/screen_kit/shot.h"

namespace effect_testing {

class strip_shot_test : public ::testing::Test {
protected:
    void SetUp() override {
        gfx::UseEntryPoints(&gfx::OpenGlEntryPoints());
        ASSERT_TRUE(screen_kit::open_drawing_device(screen_kit::kShotWidth, screen_kit::kShotHeight,
                                                    false, true));
        aim_camera(device);
        gfx::Device* const d = g_D3DApplication->device;
        d->SetTransform(D3DTS_VIEW, &device.state.view);
        d->SetTransform(D3DTS_PROJECTION, &device.state.projection);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_LIGHTING, 0);
        runtime.file_kinds = &GetReadKindTable();
        runtime.view.Refresh(device);
    }
    void TearDown() override {
        tavrin::effect::ClearAllEffects(runtime);
        delete g_D3DApplication;
        gfx::UseEntryPoints(nullptr);
    }

    // Category 5 drawn over black with additive blending, as the scene's
    // passes draw it, under `mask`.
    screen_kit::shot_t shot(std::uint32_t mask = 0xFFFFFFFFu) {
        gfx::Device* const d = g_D3DApplication->device;
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        d->BeginScene();
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        tavrin::effect::DrawEffectLayer(runtime, 5, mask);
        d->EndScene();
        screen_kit::shot_t out;
        std::string why;
        EXPECT_TRUE(screen_kit::read_shot(out, why)) << why;
        return out;
    }

    // Compares with fixtures/`name`; with STRIP_SHOTS_OUT set, also writes
    // the shot there (for a look before storing).
    void expect_stored(const screen_kit::shot_t& taken, const char* name) {
        if (const char* out = std::getenv("STRIP_SHOTS_OUT")) {
            std::string error;
            screen_kit::write_shot(std::filesystem::path(out) / name, taken, error);
        }
        screen_kit::shot_t golden;
        std::string why;
        const auto stored =
            testing_support::test_source_dir() / "effect" / "runtime" / "fixtures" / name;
        ASSERT_TRUE(screen_testing::load_shot(stored, golden, why)) << why;
        testing_support::temp_dir dir;
        EXPECT_TRUE(screen_testing::ShotMatches(taken, golden, dir.path() / name));
    }

    // The pixels of a rectangle that are not black.
    static std::uint32_t lit(const screen_kit::shot_t& s, std::uint32_t x0, std::uint32_t y0,
                             std::uint32_t x1, std::uint32_t y1) {
        std::uint32_t n = 0;
        for (std::uint32_t y = y0; y < y1; ++y) {
            for (std::uint32_t x = x0; x < x1; ++x) {
                if ((s.at(x, y) & 0x00FFFFFFu) != 0)
                    ++n;
            }
        }
        return n;
    }

    screen_testing::placeholder_tree_t placeholders_;
    fake_device_t device;
    tavrin::effect::runtime_t runtime{&device, tavrin::effect::sound_env_t{}, kTestSeed};
};

}  // namespace effect_testing
