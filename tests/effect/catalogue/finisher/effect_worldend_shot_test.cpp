// Effect 420 drawn headless as "gametool effect shot 420 --scale 1 --frame 132
// ..." draws it, compared within the kit's tolerance with its stored shot
// (looked at before it was stored).

#include <gtest/gtest.h>

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_worldend_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::stage_pixel;

class WorldEndShot : public effect_shot_testing::request_shot_test {
protected:
    WorldEndShot() : request_shot_test("effect/catalogue/finisher/fixtures") {}
};

// 2.2 s in (4.4 on its clock): the last of the three contracting rings,
// dark blue, spreads over the middle of the frame round the point.
TEST_F(WorldEndShot, WorldEndAtTwoPointTwoSecondsMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(420, 132);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_EQ(lit_around(shot, stage_pixel(0.0f, 0.0f, 0.0f), 10), 21u * 21u);
    expect_stored(shot, "effect_420_frame_132.png");
}

}  // namespace effect_worldend_shot_test
