// One crush in the stage's scene drawn headless every frame as the battle
// draws it, at 1.0 s (frame 60): compared within the kit's tolerance with
// its stored shot (looked at before it was stored).

#include <gtest/gtest.h>

#include "base/files/file_kinds.h"
#include "effect/catalogue/crush/crush.h"
#include "effect/catalogue/shared/request_shot_fixture.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/runtime.h"
#include "tools/screen_kit/effect_request_run.h"

namespace effect_crush_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::stage_pixel;

class EffectCrushShot : public effect_shot_testing::request_shot_test {
protected:
    EffectCrushShot() : request_shot_test("effect/catalogue/crush/fixtures") {}
};

// At 1.0 s the pillar of (1, 2, 1) stands risen (from 1.2 below the foot
// to 1.2 above it), its break just begun; the flame cylinders and ground
// rings glow round it, the first burst's debris falls and the second's
// flies up. The corners stay dark.
TEST_F(EffectCrushShot, CrushAtOneSecondMatchesItsShot) {
    screen_kit::shot_t shot;
    std::string why;
    const auto build = [](tavrin::effect::runtime_t& runtime) {
        const float foot[3] = {0.0f, 0.0f, 0.0f};
        const float size[3] = {1.0f, 2.0f, 1.0f};
        auto* const crush = new tavrin::effect::efEffect::CCrush(runtime, foot, size);
        tavrin::effect::LoadEffectMesh(runtime, crush->mesh, u"crush_break", u"crush_break");
    };
    ASSERT_TRUE(screen_kit::shot_effect_scene(build, screen_kit::driver_options_t{}, 60,
                                              &GetReadKindTable(), shot, why))
        << why;
    ASSERT_EQ(shot.width, 1280u);
    // The pillar's body, 2 above the foot.
    EXPECT_EQ(lit_around(shot, stage_pixel(0.0f, 0.0f, 0.0f), 4), 81u);
    EXPECT_EQ(lit_around(shot, {60, 60}, 40), 0u);
    EXPECT_EQ(lit_around(shot, {1220, 660}, 40), 0u);
    expect_stored(shot, "crush_frame_60.png");
}

}  // namespace effect_crush_shot_test
