// The quill strike (208) drawn headless as "gametool effect shot 208
// --scale 1 --frame 36 ..." draws it, compared within the kit's tolerance
// with its stored shot (looked at before it was stored).

#include <cstdint>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_quill_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::lit_rows;
using effect_shot_testing::stage_pixel;

class EffectQuillShot : public effect_shot_testing::request_shot_test {
protected:
    EffectQuillShot() : request_shot_test("effect/catalogue/strike/fixtures") {}
};

}  // namespace effect_quill_shot_test

using namespace effect_quill_shot_test;

// 0.6 s in, 0.1 s after the landing: the two flame rings spreading flat on
// the ground about the landing point and the smoke rising from it; nothing
// high above it, where the quill fell from.
TEST_F(EffectQuillShot, FrameThirtySixMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(208, 36);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 0.0f, 0.0f), 20), 0u);
    EXPECT_EQ(lit_rows(shot, 0, 100), 0u);
    expect_stored(shot, "effect_208_frame_36.png");
}
