// Two lightning numbers drawn headless as "gametool effect shot N --scale
// 1 --frame K ..." draws them, compared within the kit's tolerance with
// their stored shots (looked at before they were stored).

#include <cstdint>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_thunder_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::lit_rows;
using effect_shot_testing::stage_pixel;

class EffectThunderShot : public effect_shot_testing::request_shot_test {
protected:
    EffectThunderShot() : request_shot_test("effect/catalogue/thunder/fixtures") {}
};

}  // namespace effect_thunder_shot_test

using namespace effect_thunder_shot_test;

// 0.2 s into the storm 538 at the origin: the strikes so far on the far
// cells of the grid, each bolt falling from above the frame onto its ball,
// some with their rings; the cells near the camera lie below the frame, so
// the lower half stays dark.
TEST_F(EffectThunderShot, StormAtFrameTwelveMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(538, 12);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_rows(shot, 0, 200), 1000u);
    EXPECT_EQ(lit_rows(shot, 400, 720), 0u);
    expect_stored(shot, "effect_538_frame_12.png");
}

// 0.5 s into the tinted railgun of 1 s at the origin: the beam from the
// muzzle (1 nearer in z) to the right edge of the frame (angle 0: toward
// +x), nothing far to the left of the muzzle at its height, the shines and
// muzzle bursts about the muzzle.
TEST_F(EffectThunderShot, TintedRailgunAtFrameThirtyMatchesItsShot) {
    tavrin::effect::EffectRequest request;
    request.number = 104;
    request.scale[0] = 1.0f;
    request.set_param1(1.0f);
    request.param2 = 1.0f;
    const screen_kit::shot_t shot = shot_of(request, 30);
    ASSERT_EQ(shot.width, 1280u);
    const effect_shot_testing::pixel_t muzzle = stage_pixel(0.0f, 0.0f, -1.0f);
    const effect_shot_testing::pixel_t far_right{1260, muzzle.y};
    const effect_shot_testing::pixel_t far_left{100, muzzle.y};
    EXPECT_EQ(lit_around(shot, far_right, 10), 21u * 21u);
    EXPECT_EQ(lit_around(shot, far_left, 10), 0u);
    EXPECT_EQ(lit_around(shot, muzzle, 10), 21u * 21u);
    expect_stored(shot, "effect_104_frame_30.png");
}
