// The fortune aura 730 drawn headless as "gametool effect shot 730 --frame
// 42 ..." draws it, compared within the kit's tolerance with its stored
// shot (looked at before it was stored).

#include <gtest/gtest.h>

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace fortune_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::lit_rows;
using effect_shot_testing::stage_pixel;

class FortuneShot : public effect_shot_testing::request_shot_test {
protected:
    FortuneShot() : request_shot_test("effect/catalogue/spells/fixtures") {}
};

// 0.7 s in: the first pillar pair is fading, the later two stand over the
// point, and crosses fall round it; nothing below the point's ground.
TEST_F(FortuneShot, AuraAtFrameFortyTwoMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(730, 42);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 1.2f, 0.0f), 10), 0u);
    EXPECT_EQ(lit_rows(shot, 600, 720), 0u);
    expect_stored(shot, "effect_730_frame_42.png");
}

}  // namespace fortune_shot_test
