// Two fire numbers drawn headless as "gametool effect shot N --scale 1
// --frame K ..." draws them (1280 x 720 from (0, 5, -10) looking at the
// origin) with the placeholder textures, compared within the kit's
// tolerance with their stored shots (looked at before they were stored).
// FIRE_SHOT_OUT names a folder to write fresh shots to.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base/files/file_kinds.h"
#include "device/effect_request.h"
#include "screen/kit/placeholder_fixture.h"
#include "screen/kit/shot_assert.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "tools/screen_kit/effect_request_run.h"
#include "tools/screen_kit/frame_driver.h"
#include "tools/screen_kit/shot.h"

namespace effect_fire_shot_test {

class EffectFireShot : public ::testing::Test {
protected:
    screen_kit::shot_t shot_of(const tavrin::effect::EffectRequest& request, std::int32_t frame) {
        screen_kit::shot_t shot;
        std::string why;
        EXPECT_TRUE(screen_kit::shot_effect_request(request, screen_kit::driver_options_t{}, frame,
                                                    &GetReadKindTable(), shot, why))
            << why;
        return shot;
    }

    // The lit pixels (any colour) of the shot within the rows y0..y1.
    static std::uint32_t lit(const screen_kit::shot_t& shot, std::uint32_t y0, std::uint32_t y1) {
        std::uint32_t count = 0;
        for (std::uint32_t y = y0; y < y1 && y < shot.height; ++y) {
            for (std::uint32_t x = 0; x < shot.width; ++x) {
                if ((shot.at(x, y) & 0x00FFFFFFu) != 0)
                    ++count;
            }
        }
        return count;
    }

    void expect_stored(const screen_kit::shot_t& shot, const std::string& name) {
        if (const char* out = std::getenv("FIRE_SHOT_OUT")) {
            std::string error;
            screen_kit::write_shot(std::filesystem::path(out) / name, shot, error);
        }
        screen_kit::shot_t golden;
        std::string why;
        ASSERT_TRUE(screen_testing::load_shot(
            testing_support::test_source_dir() / "effect/catalogue/fire/fixtures" / name, golden,
            why))
            << why;
        EXPECT_TRUE(screen_testing::ShotMatches(shot, golden, dir_.path() / name));
    }

    screen_testing::placeholder_tree_t placeholders_;
    testing_support::temp_dir dir_;
};

}  // namespace effect_fire_shot_test

using namespace effect_fire_shot_test;

// 0.5 s into the shot with ground flames at the origin, angle 0 (straight
// down, 20 units in 1 s): the flare at the origin in its last moments, the
// trail running from it down the screen with smoke puffs along it; the top
// rows stay black and the lower half holds more light than the upper.
TEST_F(EffectFireShot, ShotWithGroundFlamesAtFrameThirtyMatchesItsShot) {
    tavrin::effect::EffectRequest request;
    request.number = 117;
    request.scale[0] = 1.0f;
    const screen_kit::shot_t shot = shot_of(request, 30);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_EQ(lit(shot, 0, 100), 0u);
    EXPECT_GT(lit(shot, 400, 720), lit(shot, 0, 320));
    expect_stored(shot, "effect_117_frame_30.png");
}

// 0.1 s after the burst from y 9 exploded at the ground (its ball flies
// 0.5 s): the ring and the eight trails spreading from the landing point.
TEST_F(EffectFireShot, BurstAfterItsExplosionAtFrameThirtySixMatchesItsShot) {
    tavrin::effect::EffectRequest request;
    request.number = 121;
    request.position[1] = 9.0f;
    request.scale[0] = 1.0f;
    request.set_param1(0.5f);
    const screen_kit::shot_t shot = shot_of(request, 36);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit(shot, 0, 720), 1280u * 720u / 100u);
    expect_stored(shot, "effect_121_frame_36.png");
}
