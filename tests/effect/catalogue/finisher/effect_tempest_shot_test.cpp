// Effect 427 drawn headless as "gametool effect shot 427 --scale 1 --frame 210
// ..." draws it, compared within the kit's tolerance with its stored shot
// (looked at before it was stored).

#include <gtest/gtest.h>

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_tempest_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::lit_rows;
using effect_shot_testing::stage_pixel;

class TempestShot : public effect_shot_testing::request_shot_test {
protected:
    TempestShot() : request_shot_test("effect/catalogue/finisher/fixtures") {}
};

// 3.5 s in: the bolts run down the column's inside from above the frame
// to the ground at the point (the column and the rocks are the field's
// models to draw); left and right of it the frame stays dark.
TEST_F(TempestShot, TempestAtThreeAndAHalfSecondsMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(427, 210);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 2.0f, 0.0f), 20), 0u);
    EXPECT_EQ(lit_around(shot, {200, 360}, 100), 0u);
    EXPECT_EQ(lit_around(shot, {1080, 360}, 100), 0u);
    expect_stored(shot, "effect_427_frame_210.png");
}

}  // namespace effect_tempest_shot_test
