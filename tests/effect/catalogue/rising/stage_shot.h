#pragma once

// The rising effects' shots: an effect by number drawn headless as
// "gametool effect shot" draws it (1280 x 720 from (0, 5, -10) looking at
// the origin, 45° field of view) with the placeholder textures, where a
// world point lands on that screen, and how much is lit around a pixel.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "base/files/file_kinds.h"
#include "base/math/d3dx_math.h"
#include "device/effect_request.h"
#include "effect/catalogue/rising/golden_files.h"
#include "screen/kit/placeholder_fixture.h"
#include "screen/kit/shot_assert.h"
#include "support/temp_dir.h"
#include "tools/screen_kit/effect_request_run.h"
#include "tools/screen_kit/frame_driver.h"
#include "tools/screen_kit/shot.h"

namespace rising_testing {

struct pixel_t {
    std::uint32_t x;
    std::uint32_t y;
};

// The pixel of world point (x, y, z) on the stage's screen.
inline pixel_t stage_pixel(float x, float y, float z) {
    const D3DXVECTOR3 eye(0.0f, 5.0f, -10.0f);
    const D3DXVECTOR3 at(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXMATRIX both;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, std::numbers::pi_v<float> / 4.0f, 1280.0f / 720.0f,
                               1.0f, 100.0f);
    D3DXMatrixMultiply(&both, &view, &projection);
    const D3DXVECTOR3 point(x, y, z);
    D3DXVECTOR3 clip;
    D3DXVec3TransformCoord(&clip, &point, &both);
    return {static_cast<std::uint32_t>(std::lround((1.0f + clip.x) * 640.0f)),
            static_cast<std::uint32_t>(std::lround((1.0f - clip.y) * 360.0f))};
}

// Pixels with any colour within `radius` of `centre` (the box held to the
// screen).
inline std::uint32_t lit_around(const screen_kit::shot_t& shot, pixel_t centre,
                                std::uint32_t radius) {
    std::uint32_t lit = 0;
    const std::uint32_t x0 = centre.x > radius ? centre.x - radius : 0;
    const std::uint32_t y0 = centre.y > radius ? centre.y - radius : 0;
    for (std::uint32_t y = y0; y <= centre.y + radius && y < shot.height; ++y) {
        for (std::uint32_t x = x0; x <= centre.x + radius && x < shot.width; ++x) {
            if ((shot.at(x, y) & 0x00FFFFFFu) != 0)
                ++lit;
        }
    }
    return lit;
}

class stage_shot_test : public ::testing::Test {
protected:
    // Frame `frame` of the request, drawn with the placeholder textures.
    screen_kit::shot_t shot_of(const tavrin::effect::EffectRequest& request, std::int32_t frame) {
        screen_kit::shot_t shot;
        std::string why;
        EXPECT_TRUE(screen_kit::shot_effect_request(request, screen_kit::driver_options_t{}, frame,
                                                    &GetReadKindTable(), shot, why))
            << why;
        return shot;
    }

    // The shot matches the stored image `name`.
    void expect_stored(const screen_kit::shot_t& shot, const std::string& name) {
        if (!golden_out().empty()) {
            std::string error;
            screen_kit::write_shot(golden_out() / name, shot, error);
        }
        screen_kit::shot_t golden;
        std::string why;
        ASSERT_TRUE(screen_testing::load_shot(golden_path(name), golden, why)) << why;
        EXPECT_TRUE(screen_testing::ShotMatches(shot, golden, dir_.path() / name));
    }

    screen_testing::placeholder_tree_t placeholders_;
    testing_support::temp_dir dir_;
};

}  // namespace rising_testing
