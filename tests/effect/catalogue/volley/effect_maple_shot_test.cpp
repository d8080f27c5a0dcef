// The maple vortex drawn headless as "gametool effect shot 595 --frame 36"
// draws it, compared within the kit's tolerance with its stored shot
// (looked at before it was stored).

#include <gtest/gtest.h>

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_maple_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::lit_rows;
using effect_shot_testing::stage_pixel;

class EffectMapleShot : public effect_shot_testing::request_shot_test {
protected:
    EffectMapleShot() : request_shot_test("effect/catalogue/volley/fixtures") {}
};

}  // namespace effect_maple_shot_test

using namespace effect_maple_shot_test;

// 0.6 s in at the origin: the fire vortex's rings glow orange over the
// ground round the viewer, and the white and red leaves (the placeholder's
// crosses) flip on their way from the ring of 18 in toward the point 12
// above the origin: more than half the view is lit.
TEST_F(EffectMapleShot, MapleVortexAtFrameThirtySixMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(595, 36);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_rows(shot), 1280u * 720u / 2u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 3.0f, 0.0f), 60), 100u);
    expect_stored(shot, "effect_595_frame_36.png");
}
