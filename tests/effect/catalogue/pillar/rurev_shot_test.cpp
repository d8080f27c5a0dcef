// The blue lightning pillar 196 drawn headless as "gametool effect shot 196
// --scale 1 --frame 30 ..." draws it, compared within the kit's tolerance
// with its stored shot (looked at before it was stored).

#include <gtest/gtest.h>

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace rurev_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::lit_rows;
using effect_shot_testing::stage_pixel;

class RurevShot : public effect_shot_testing::request_shot_test {
protected:
    RurevShot() : request_shot_test("effect/catalogue/pillar/fixtures") {}
};

// 0.5 s in: the beam and the bolts rise from the point out of the top of
// the frame, the ground discs and shells glow about the point, and the
// lower part of the frame stays dark.
TEST_F(RurevShot, BluePillarAtFrameThirtyMatchesItsShot) {
    tavrin::effect::EffectRequest request;
    request.number = 196;
    request.scale[0] = 1.0f;
    const screen_kit::shot_t shot = shot_of(request, 30);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_EQ(lit_around(shot, stage_pixel(0.0f, 0.0f, 0.0f), 10), 21u * 21u);
    EXPECT_GT(lit_rows(shot, 0, 100), 0u);
    EXPECT_EQ(lit_rows(shot, 560, 720), 0u);
    expect_stored(shot, "effect_196_frame_30.png");
}

}  // namespace rurev_shot_test
