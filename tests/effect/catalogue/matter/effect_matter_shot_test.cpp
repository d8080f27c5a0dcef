// The glaciation drawn headless as "gametool effect shot 146 --scale 0.25
// --frame 18" draws it, compared within the kit's tolerance with its
// stored shot (looked at before it was stored).

#include <cstdint>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_matter_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::lit_rows;
using effect_shot_testing::stage_pixel;

class EffectMatterShot : public effect_shot_testing::request_shot_test {
protected:
    EffectMatterShot() : request_shot_test("effect/catalogue/matter/fixtures") {}
};

}  // namespace effect_matter_shot_test

using namespace effect_matter_shot_test;

TEST_F(EffectMatterShot, GlaciationAtFrameEighteenMatchesItsShot) {
    tavrin::effect::EffectRequest request;
    request.number = 146;
    request.scale[0] = 0.25f;
    const screen_kit::shot_t shot = shot_of(request, 18);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 0.0f, -1.0f), 60), 1000u);
    expect_stored(shot, "effect_146_frame_18.png");
}
