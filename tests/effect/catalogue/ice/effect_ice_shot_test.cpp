// The snow vortex drawn headless as "gametool effect shot 682 --scale 1
// --frame 30" draws it, compared within the kit's tolerance with its
// stored shot (looked at before it was stored).

#include <cstdint>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_ice_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::lit_rows;
using effect_shot_testing::stage_pixel;

class EffectIceShot : public effect_shot_testing::request_shot_test {
protected:
    EffectIceShot() : request_shot_test("effect/catalogue/ice/fixtures") {}
};

}  // namespace effect_ice_shot_test

using namespace effect_ice_shot_test;

// 0.5 s into the vortex of scale 1 at the origin: the six arms of puffs
// spiralling in toward the centre, the last shrinking cylinders flat on
// the ground about it and the first crosses; nothing high above the
// centre, where the puffs only arrive at the end of their turns.
TEST_F(EffectIceShot, SnowVortexAtFrameThirtyMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(682, 30);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 0.0f, 0.0f), 100), 10000u);
    EXPECT_EQ(lit_rows(shot, 0, 150), 0u);
    expect_stored(shot, "effect_682_frame_30.png");
}
