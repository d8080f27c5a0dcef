#pragma once

// Shots of effects by number, drawn headless as "gametool effect shot"
// draws them (1280 x 720 from (0, 5, -10) looking at the origin, 45° field
// of view) with the placeholder textures: where a world point lands on that
// screen, how much is lit, and the comparison with a stored shot within the
// kit's tolerance. With EFFECT_SHOT_OUT naming a folder, fresh shots are
// written there too, for a look before they are stored.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "base/files/file_kinds.h"
#include "base/math/d3dx_math.h"
#include "device/effect_request.h"
#include "screen/kit/placeholder_fixture.h"
#include "screen/kit/shot_assert.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "tools/screen_kit/effect_request_run.h"
#include "tools/screen_kit/frame_driver.h"
#include "tools/screen_kit/shot.h"

namespace effect_shot_testing {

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

// Pixels with any colour in the rows y0..y1 (all rows by default).
inline std::uint32_t lit_rows(const screen_kit::shot_t& shot, std::uint32_t y0 = 0,
                              std::uint32_t y1 = UINT32_MAX) {
    std::uint32_t count = 0;
    for (std::uint32_t y = y0; y < y1 && y < shot.height; ++y) {
        for (std::uint32_t x = 0; x < shot.width; ++x) {
            if ((shot.at(x, y) & 0x00FFFFFFu) != 0)
                ++count;
        }
    }
    return count;
}

class request_shot_test : public ::testing::Test {
protected:
    // `fixtures`: the folder of the stored shots below the test sources
    // ("effect/catalogue/fire/fixtures").
    explicit request_shot_test(std::string fixtures) : fixtures_(std::move(fixtures)) {}

    // Frame `frame` of the request, drawn with the placeholder textures.
    screen_kit::shot_t shot_of(const tavrin::effect::EffectRequest& request, std::int32_t frame) {
        screen_kit::shot_t shot;
        std::string why;
        EXPECT_TRUE(screen_kit::shot_effect_request(request, screen_kit::driver_options_t{}, frame,
                                                    &GetReadKindTable(), shot, why))
            << why;
        return shot;
    }
    // Frame `frame` of `number` at scale 1 (the literal commands' scale 0
    // draws nothing).
    screen_kit::shot_t shot_of(std::int32_t number, std::int32_t frame) {
        tavrin::effect::EffectRequest request;
        request.number = number;
        request.scale[0] = 1.0f;
        return shot_of(request, frame);
    }

    // The shot matches the stored image `name`.
    void expect_stored(const screen_kit::shot_t& shot, const std::string& name) {
        if (const char* out = std::getenv("EFFECT_SHOT_OUT")) {
            std::string error;
            screen_kit::write_shot(std::filesystem::path(out) / name, shot, error);
        }
        screen_kit::shot_t golden;
        std::string why;
        ASSERT_TRUE(screen_testing::load_shot(testing_support::test_source_dir() / fixtures_ / name,
                                              golden, why))
            << why;
        EXPECT_TRUE(screen_testing::ShotMatches(shot, golden, dir_.path() / name));
    }

    screen_testing::placeholder_tree_t placeholders_;
    testing_support::temp_dir dir_;

private:
    std::string fixtures_;
};

}  // namespace effect_shot_testing
