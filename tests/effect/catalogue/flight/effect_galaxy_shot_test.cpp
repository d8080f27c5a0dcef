// The galaxy ball 424 drawn headless as "gametool effect shot 424 --scale 1
// --frame 120 ..." draws it, compared within the kit's tolerance with the
// stored shot (looked at before it was stored).

#include <gtest/gtest.h>

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_galaxy_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::stage_pixel;

class GalaxyShot : public effect_shot_testing::request_shot_test {
protected:
    GalaxyShot() : request_shot_test("effect/catalogue/flight/fixtures") {}
};

// 2.0 s in: the galaxy turns twelve units above the frame; its glow lies
// grown on the ground round the point.
TEST_F(GalaxyShot, GalaxyBallAtTwoSecondsMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(424, 120);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 0.0f, 0.0f), 4), 0u);
    expect_stored(shot, "effect_424_frame_120.png");
}

}  // namespace effect_galaxy_shot_test
