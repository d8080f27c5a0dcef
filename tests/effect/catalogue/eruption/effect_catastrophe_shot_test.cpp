// The thunder catastrophe drawn headless as "gametool effect shot 88
// --frame 48" draws it, compared within the kit's tolerance with its stored
// shot (looked at before it was stored).

#include <gtest/gtest.h>

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_catastrophe_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::lit_rows;
using effect_shot_testing::stage_pixel;

class EffectCatastropheShot : public effect_shot_testing::request_shot_test {
protected:
    EffectCatastropheShot() : request_shot_test("effect/catalogue/eruption/fixtures") {}
};

}  // namespace effect_catastrophe_shot_test

using namespace effect_catastrophe_shot_test;

// 0.8 s in at the origin: the five whorls started so far, 30 units across
// round a viewer 11 units away, lie over the whole view with the fire
// storm, the glaciation and the strikes under them, so nearly every pixel
// is washed white; only a pale blue patch high on the left stays below it.
TEST_F(EffectCatastropheShot, CatastropheAtFrameFortyEightMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(88, 48);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 0.0f, 0.0f), 20), 1000u);
    EXPECT_EQ(lit_rows(shot, 0, 720), 1280u * 720u);
    expect_stored(shot, "effect_88_frame_48.png");
}
