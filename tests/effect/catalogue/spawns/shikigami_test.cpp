// The paper-charm summon: the charm, its tracks and axis (also at size 0),
// the two light bursts, the sparkles and the sounds 0.7 s later; number
// 722.

#include <array>
#include <cmath>
#include <variant>

#include <gtest/gtest.h>

#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/shared/small_spawns.h"
#include "effect/catalogue/spawns/spawns.h"
#include "effect/catalogue/spawns/spawns_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace shikigami_test {

class Shikigami : public spawns_testing::spawns_test {};

}  // namespace shikigami_test

using namespace shikigami_test;

// The charm: a camera-facing primitive in layer 2 living 1 s, shooting up
// s above the point along the curve that settles, growing to s / 2 with a
// blink, fading out from 0.9; upright (mode 1 on (0, 1, 0)). At size 0
// (mended) the axis stays (0, 1, 0), not a NaN.
TEST_F(Shikigami, TheCharmShootsUpFacingTheCamera) {
    const float p[3] = {1.0f, 2.0f, 3.0f};
    for (const float s : {2.0f, 0.0f}) {
        ClearAllEffects(runtime);
        SpawnShikigami(runtime, p, s);
        const auto charms = keyed("shikigami");
        ASSERT_EQ(charms.size(), 1u) << s;
        auto* charm = dynamic_cast<CPrimitive*>(charms[0]);
        ASSERT_NE(charm, nullptr);
        EXPECT_EQ(charm->category, 2);
        EXPECT_EQ(charm->lifetime, 1.0);
        EXPECT_EQ(charm->base.size[0], 0.0f);
        EXPECT_EQ(charm->mode, 1);
        EXPECT_EQ(charm->face_camera, 1);
        EXPECT_EQ(charm->axis[0], 0.0f) << s;
        EXPECT_EQ(charm->axis[1], 1.0f) << s;
        EXPECT_EQ(charm->axis[2], 0.0f) << s;
        EXPECT_EQ(charm->position_track.function, &TrackLerp3);
        EXPECT_EQ(std::get<curve_t>(charm->position_track.argument).plain(), &CurveOvershootSettle);
        EXPECT_EQ(charm->position_track.first, (std::array<float, 3>{1.0f, 2.0f + s, 3.0f}));
        EXPECT_EQ(charm->size_track.function, &TrackSizeGrowBlink);
        EXPECT_EQ(charm->size_track.first[0], 0.5f * s);
        EXPECT_EQ(charm->alpha_track.first[0], 0.0f);
        EXPECT_EQ(charm->alpha_track.second[0], 0.9f);
        // At 0.3 of its life it stands three times s above the point.
        at(*charm, 0.3);
        EXPECT_NEAR(charm->current.position[1], 2.0f + 3.0f * s, 1e-5f);
        EXPECT_TRUE(finite(charm->current));
    }
}

// Two light bursts 0.7 s late (blue in 5 without its sound, white in 2
// with it), the sparkles' call, and "ef082", "ef109" after 0.7 s.
TEST_F(Shikigami, BurstsSparklesAndSoundsComeSevenTenthsLater) {
    const float p[3] = {1.0f, 2.0f, 3.0f};
    SpawnShikigami(runtime, p, 1.5f);
    const auto combos = effects_of<efEffect::CCombo>();
    ASSERT_EQ(combos.size(), 2u);
    EXPECT_EQ(combos[0]->colour, 0x643232C8u);
    EXPECT_EQ(combos[0]->streakColour, 0x783232C8u);
    EXPECT_EQ(combos[0]->withSound, 0);
    EXPECT_EQ(combos[0]->drawCategory, 5);
    EXPECT_EQ(combos[1]->colour, 0x32FFFFFFu);
    EXPECT_EQ(combos[1]->streakColour, 0x3CFFFFFFu);
    EXPECT_EQ(combos[1]->withSound, 1);
    EXPECT_EQ(combos[1]->drawCategory, 2);
    for (const efEffect::CCombo* c : combos) {
        EXPECT_EQ(c->time, -0.7);
        EXPECT_EQ(c->size, 1.5f);
    }
    EXPECT_TRUE(sounds.empty());
    step(0.0);
    for (int i = 0; i < 41; ++i)
        step(1.0 / 60.0);
    EXPECT_EQ(heard(u"ef082"), 0);
    for (int i = 0; i < 2; ++i)
        step(1.0 / 60.0);
    EXPECT_EQ(heard(u"ef082"), 1);
    EXPECT_EQ(heard(u"ef109"), 1);
}

// 722: the summon at the request's position and scale.
TEST_F(Shikigami, NumberMakesTheSummon) {
    EXPECT_FALSE(SpawnEffect(runtime, request_of(722, 2.0f)));
    EXPECT_EQ(keyed("shikigami").size(), 1u);
    EXPECT_EQ(effects_of<efEffect::CCombo>().size(), 2u);
}
