// Two lightning numbers drawn headless as "gametool effect shot N --scale
// 1 --frame K ..." draws them (1280 x 720 from (0, 5, -10) looking at the
// origin) with the placeholder textures, compared within the kit's
// tolerance with their stored shots (looked at before they were stored).
// THUNDER_SHOT_OUT names a folder to write fresh shots to.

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

namespace effect_thunder_shot_test {

class EffectThunderShot : public ::testing::Test {
protected:
    screen_kit::shot_t shot_of(const tavrin::effect::EffectRequest& request, std::int32_t frame) {
        screen_kit::shot_t shot;
        std::string why;
        EXPECT_TRUE(screen_kit::shot_effect_request(request, screen_kit::driver_options_t{}, frame,
                                                    &GetReadKindTable(), shot, why))
            << why;
        return shot;
    }

    // The lit pixels (any colour) of the shot within the rows y0..y1 and
    // the columns x0..x1.
    static std::uint32_t lit(const screen_kit::shot_t& shot, std::uint32_t y0, std::uint32_t y1,
                             std::uint32_t x0 = 0, std::uint32_t x1 = 1280) {
        std::uint32_t count = 0;
        for (std::uint32_t y = y0; y < y1 && y < shot.height; ++y) {
            for (std::uint32_t x = x0; x < x1 && x < shot.width; ++x) {
                if ((shot.at(x, y) & 0x00FFFFFFu) != 0)
                    ++count;
            }
        }
        return count;
    }

    void expect_stored(const screen_kit::shot_t& shot, const std::string& name) {
        if (const char* out = std::getenv("THUNDER_SHOT_OUT")) {
            std::string error;
            screen_kit::write_shot(std::filesystem::path(out) / name, shot, error);
        }
        screen_kit::shot_t golden;
        std::string why;
        ASSERT_TRUE(screen_testing::load_shot(
            testing_support::test_source_dir() / "effect/catalogue/thunder/fixtures" / name, golden,
            why))
            << why;
        EXPECT_TRUE(screen_testing::ShotMatches(shot, golden, dir_.path() / name));
    }

    screen_testing::placeholder_tree_t placeholders_;
    testing_support::temp_dir dir_;
};

}  // namespace effect_thunder_shot_test

using namespace effect_thunder_shot_test;

// 0.2 s into the storm 538 at the origin: the strikes so far on the far
// cells of the grid, each bolt falling from above the frame onto its ball,
// some with their rings; the cells near the camera lie below the frame, so
// the lower half stays dark.
TEST_F(EffectThunderShot, StormAtFrameTwelveMatchesItsShot) {
    tavrin::effect::EffectRequest request;
    request.number = 538;
    request.scale[0] = 1.0f;
    const screen_kit::shot_t shot = shot_of(request, 12);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit(shot, 0, 200), 1000u);
    EXPECT_EQ(lit(shot, 400, 720), 0u);
    expect_stored(shot, "effect_538_frame_12.png");
}

// 0.5 s into the tinted railgun of 1 s at the origin: the beam from the
// muzzle to the right edge of the frame (angle 0: toward +x), nothing on
// the left of the muzzle at its height, the shines and muzzle bursts about
// the muzzle.
TEST_F(EffectThunderShot, TintedRailgunAtFrameThirtyMatchesItsShot) {
    tavrin::effect::EffectRequest request;
    request.number = 104;
    request.scale[0] = 1.0f;
    request.set_param1(1.0f);
    request.param2 = 1.0f;
    const screen_kit::shot_t shot = shot_of(request, 30);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_EQ(lit(shot, 380, 420, 1200, 1280), 80u * 40u);
    EXPECT_EQ(lit(shot, 380, 420, 0, 200), 0u);
    expect_stored(shot, "effect_104_frame_30.png");
}
