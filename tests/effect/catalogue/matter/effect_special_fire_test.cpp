// The fire spark and the special fire: the spark's flight onto its
// target, the fire's sparks and bursts by the clock, its sounds and end,
// the field fade its deletion starts, and its place before the camera.

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/matter/matter.h"
#include "effect/catalogue/matter/matter_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_fade.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_special_fire_test {

class EffectSpecialFire : public matter_testing::matter_test {};

constexpr float kFireAt[3] = {1.0f, 2.0f, 3.0f};

}  // namespace effect_special_fire_test

using namespace effect_special_fire_test;

// 30 units from the target (z - 1) along (sin a, cos a, 0), on it at
// 0.8 s, and gone in the update after.
TEST_F(EffectSpecialFire, SparkFliesOntoItsTargetIn08Seconds) {
    const float a = 0.5f;
    auto* const spark = new efEffect::CSpFire(runtime, 0.8, 30.0f, kFireAt, 4.0f, a);
    EXPECT_EQ(spark->category, 16);
    EXPECT_TRUE(alive(spark));
    ASSERT_NE(spark->head, nullptr);
    EXPECT_EQ(spark->head->flags & CBillboard::kRegistered, 0u);
    EXPECT_NEAR(spark->start[0], kFireAt[0] + 30.0f * std::sin(a), 1e-5f);
    EXPECT_NEAR(spark->start[1], kFireAt[1] + 30.0f * std::cos(a), 1e-5f);
    EXPECT_EQ(spark->start[2], kFireAt[2] - 1.0f);
    EXPECT_EQ(spark->head->base.colour, 0xC8C85032u);
    EXPECT_EQ(billboards_of<CBBAfter>().size(), 1u);
    EXPECT_EQ(played(u"ef064"), 1u);
    EXPECT_EQ(played(u"ef063"), 1u);
    tick(0.0);
    for (int i = 0; i < 3; ++i)
        tick(0.2);
    ASSERT_TRUE(alive(spark));
    // A quarter of the way left at 0.6 s.
    EXPECT_NEAR(spark->head->current.position[0], kFireAt[0] + 7.5f * std::sin(a), 1e-4f);
    EXPECT_NEAR(spark->head->current.position[1], kFireAt[1] + 7.5f * std::cos(a), 1e-4f);
    // On the target as its 0.8 s end: the linear track's end, reached a
    // hair before the update in which the spark ends.
    EXPECT_EQ(spark->head->position_track.first[0], kFireAt[0]);
    EXPECT_EQ(spark->head->position_track.first[1], kFireAt[1]);
    EXPECT_EQ(spark->head->position_track.first[2], kFireAt[2] - 1.0f);
    at(*spark->head, 0.8 - 1e-7);
    EXPECT_NEAR(spark->head->current.position[0], kFireAt[0], 1e-4f);
    EXPECT_NEAR(spark->head->current.position[1], kFireAt[1], 1e-4f);
    EXPECT_EQ(spark->head->current.position[2], kFireAt[2] - 1.0f);
    spark->head->time = 0.6;
    tick(0.2);
    EXPECT_FALSE(alive(spark));
}

// At 1/64 s: 106 sparks (one per 0.015 s while time < 1.6), 24 bursts (one
// per 0.05 s while 0.8 <= time < 2.0), one "ef077b", the end first at 3.2.
TEST_F(EffectSpecialFire, SparksBurstsSoundsAndEndByTheClock) {
    auto* const fire = new efEffect::CSpecialFire(runtime, kFireAt, 1.0f, -0.471239f);
    EXPECT_EQ(played(u"ef147"), 1u);
    EXPECT_EQ(played(u"ef148"), 1u);
    std::set<std::uint64_t> sparks;
    double last = 0.0;
    std::int32_t bursts = 0;
    for (int i = 0; i < 400 && alive(fire); ++i) {
        tick(i == 0 ? 0.0 : 1.0 / 64.0);
        for (efEffect::CSpFire* s : effects_of<efEffect::CSpFire>())
            sparks.insert(s->serial());
        if (alive(fire)) {
            last = fire->time;
            bursts = fire->bursts;
            std::vector<screen_rect_t> rects;
            fire->CollectScreenRects(rects);
            EXPECT_EQ(rects.size(), 1u);
        }
    }
    EXPECT_EQ(sparks.size(), 106u);
    EXPECT_LT(last, 3.2);
    EXPECT_GE(last + 1.0 / 64.0, 3.2);
    EXPECT_EQ(played(u"ef077b"), 1u);
    EXPECT_EQ(bursts, 24);
    EXPECT_GE(played(u"ef061") + played(u"ef803"), 1u);
}

// Deleting the fire starts one field fade back (1 s to full level).
TEST_F(EffectSpecialFire, DeletingItStartsOneFieldFade) {
    auto* const fire = new efEffect::CSpecialFire(runtime, kFireAt, 1.0f, 0.0f);
    EXPECT_TRUE(effects_of<efEffect::CFieldFade>().empty());
    delete fire;
    const std::vector<efEffect::CFieldFade*> fades = effects_of<efEffect::CFieldFade>();
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ(fades[0]->duration, 1.0);
    EXPECT_EQ(fades[0]->level, 1.0f);
}

// The test camera looks at the origin: the fire stands 6 below it, z the
// request's z - 1, size s / 10, the sparks from -0.471239.
TEST_F(EffectSpecialFire, SpawnedBeforeTheCamera) {
    EffectRequest request;
    request.position[0] = 5.0f;
    request.position[1] = 7.0f;
    request.position[2] = 3.0f;
    request.scale[0] = 20.0f;
    efEffect::CSpecialFire* const fire = SpawnSpecialFire(runtime, request);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->centre[0], 0.0f);
    EXPECT_EQ(fire->centre[1], -6.0f);
    EXPECT_EQ(fire->centre[2], 2.0f);
    EXPECT_EQ(fire->size, 2.0f);
    EXPECT_EQ(fire->angle, -0.471239f);
    EXPECT_EQ(fire->billboard->base.size[0], 100.0f);
    EXPECT_EQ(fire->billboard->lifetime, 1.0);
}
