// The thunder cards 447 drawn headless as "gametool effect shot 447
// --scale 4 --frame 72 ..." draws them, compared within the kit's
// tolerance with the stored shot (looked at before it was stored).

#include <gtest/gtest.h>

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_hakuto_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::stage_pixel;

class HakutoShot : public effect_shot_testing::request_shot_test {
protected:
    HakutoShot() : request_shot_test("effect/catalogue/flight/fixtures") {}
};

// 1.2 s in: the seven cards hover far above the frame; below each, on the
// ground, its glow has grown, six on a ring of 7 round the target and one
// on it, apart from each other.
TEST_F(HakutoShot, ThunderCardsAtOnePointTwoSecondsMatchTheirShot) {
    tavrin::effect::EffectRequest request;
    request.number = 447;
    request.position[2] = -6.0f;
    request.target[2] = 3.0f;
    request.scale[0] = 7.0f;
    const screen_kit::shot_t shot = shot_of(request, 72);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_EQ(lit_around(shot, stage_pixel(0.0f, 0.1f, 3.0f), 4), 9u * 9u);
    EXPECT_EQ(lit_around(shot, stage_pixel(7.0f, 0.1f, 3.0f), 4), 9u * 9u);
    expect_stored(shot, "effect_447_frame_72.png");
}

}  // namespace effect_hakuto_shot_test
