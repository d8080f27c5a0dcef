// The ice needle row 190 drawn headless as "gametool effect shot 190
// --scale 20 --frame 24 ..." draws it (0.4 s in), compared within the
// kit's tolerance with its stored shot (looked at before it was stored).

#include <gtest/gtest.h>

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace ice_needle_row_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::lit_rows;
using effect_shot_testing::stage_pixel;

class IceNeedleRowShot : public effect_shot_testing::request_shot_test {
protected:
    IceNeedleRowShot() : request_shot_test("effect/catalogue/barrage/fixtures") {}
};

// Four needles of size 5 step out along +z from the origin, 7.5 apart: the
// glows and puffs light the point and the frame's top rows stay dark.
TEST_F(IceNeedleRowShot, RowOfFourAtFrameTwentyFourMatchesItsShot) {
    tavrin::effect::EffectRequest request;
    request.number = 190;
    request.scale[0] = 20.0f;
    const screen_kit::shot_t shot = shot_of(request, 24);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 0.3f, 0.0f), 10), 0u);
    EXPECT_GT(lit_rows(shot), 0u);
    expect_stored(shot, "effect_190_frame_24.png");
}

}  // namespace ice_needle_row_shot_test
