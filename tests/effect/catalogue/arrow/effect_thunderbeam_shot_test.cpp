// The planet spark (105) drawn headless as "gametool effect shot 105
// --scale 1 --pos 0,0,30 --frame 72 ..." draws it, compared within the
// kit's tolerance with its stored shot (looked at before it was stored).

#include <cstdint>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_thunderbeam_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::lit_rows;
using effect_shot_testing::stage_pixel;

class EffectThunderBeamShot : public effect_shot_testing::request_shot_test {
protected:
    EffectThunderBeamShot() : request_shot_test("effect/catalogue/arrow/fixtures") {}
};

}  // namespace effect_thunderbeam_shot_test

using namespace effect_thunderbeam_shot_test;

// 1.2 s in, 29 ahead of the look-at point (the stage camera's look-at is
// the origin, the spark one nearer in z): four beams fanned 10 degrees
// apart, their trails spiralled out to radius 20 in the ground plane with
// their glows, bolts and sparks about the centre; nothing in the lower
// half of the frame, nearer the camera than the spirals reach.
TEST_F(EffectThunderBeamShot, PlanetSparkAtFrameSeventyTwoMatchesItsShot) {
    tavrin::effect::EffectRequest request;
    request.number = 105;
    request.position[2] = 30.0f;
    request.scale[0] = 1.0f;
    const screen_kit::shot_t shot = shot_of(request, 72);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 0.0f, 29.0f), 10), 0u);
    EXPECT_GT(lit_rows(shot, 0, 200), 1000u);
    EXPECT_EQ(lit_rows(shot, 400, 720), 0u);
    expect_stored(shot, "effect_105_frame_72.png");
}
