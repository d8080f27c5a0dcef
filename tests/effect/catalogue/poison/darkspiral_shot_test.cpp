// The dark spiral 94 drawn headless as "gametool effect shot 94 --scale 1
// --frame 30 ..." draws it, compared within the kit's tolerance with its
// stored shot (looked at before it was stored).

#include <gtest/gtest.h>

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace darkspiral_shot_test {

using effect_shot_testing::lit_rows;

class DarkSpiralShot : public effect_shot_testing::request_shot_test {
protected:
    DarkSpiralShot() : request_shot_test("effect/catalogue/poison/fixtures") {}
};

// 0.5 s in: the arms' dark and purple puffs wind about the point in the
// plane of the screen; the top rows stay dark.
TEST_F(DarkSpiralShot, SpiralAtFrameThirtyMatchesItsShot) {
    tavrin::effect::EffectRequest request;
    request.number = 94;
    request.scale[0] = 1.0f;
    const screen_kit::shot_t shot = shot_of(request, 30);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_rows(shot, 200, 520), 0u);
    expect_stored(shot, "effect_94_frame_30.png");
}

}  // namespace darkspiral_shot_test
