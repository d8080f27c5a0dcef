// The downward blow: what its construction makes, the streaks of the
// larger blow and when it ends, the small blow's single update, and the
// ring burst's three rings with the blow at its centre.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/impact/impact.h"
#include "effect/catalogue/impact/impact_fixture.h"
#include "effect/catalogue/shared/emitters.h"

using namespace tavrin::effect;

namespace effect_down_hit_test {

class EffectDownHit : public impact_testing::impact_test {
protected:
    static constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};
    static constexpr double kDt = 1.0 / 64.0;  // exact in binary

    // The streaks: primitives in category 2.
    std::vector<CBillboard*> streaks() const { return billboards(2); }
};

}  // namespace effect_down_hit_test

using namespace effect_down_hit_test;

// At size 2.5 exactly (the test is s >= 2.5): the flat ring of 13 s, the
// explosion disc 0.7 s up, 24 sparks and all five sounds in order.
TEST_F(EffectDownHit, ConstructionMakesTheRingDiscSparksAndFiveSounds) {
    auto* const blow = new efEffect::CDownHitEx(runtime, kAt, 2.5f);
    EXPECT_EQ(blow->category, 16);
    EXPECT_EQ(blow->updateMask, 1u);
    EXPECT_EQ(sounds,
              (std::vector<std::u16string>{u"ef073", u"ef060", u"ef061", u"ef803", u"ef078b"}));
    const std::vector<CEffectModel*> ring = models_of("effect06");
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_FLOAT_EQ(ring[0]->scale_track.first[0], 32.5f);
    EXPECT_EQ(ring[0]->base.first_colour, 0xA06464C8u);
    EXPECT_EQ(ring[0]->base.last_colour, 0xC8C85032u);
    EXPECT_EQ(ring[0]->lifetime, 0.9);
    const std::vector<efEffect::CExplode*> disc = effects_of<efEffect::CExplode>();
    ASSERT_EQ(disc.size(), 1u);
    EXPECT_FLOAT_EQ(disc[0]->position[1], 2.0f + 1.75f);
    EXPECT_FLOAT_EQ(disc[0]->lifetime, 1.0);
    const std::vector<CBillboard*> sparks = keyed("ball_02");
    ASSERT_EQ(sparks.size(), 24u);
    for (const CBillboard* spark : sparks) {
        EXPECT_EQ(spark->base.colour & 0x00FFFFFFu, 0x00C86432u);
        EXPECT_FLOAT_EQ(spark->base.position[1], 2.0f);
        // On the ground disc of radius s.
        EXPECT_LE(std::hypot(spark->base.position[0] - 1.0f, spark->base.position[2] - 3.0f),
                  2.5f + 1e-5f);
        EXPECT_FLOAT_EQ(spark->position_track.second[1], -15.0f * 1.25f);
    }
}

// 25 streaks over the first 0.25 s rising steeply from the circle of
// radius s, none after; alive until its time reaches 0.5 s.
TEST_F(EffectDownHit, TheLargerBlowMakesStreaksForAQuarterSecondAndEndsAtHalfASecond) {
    const float s = 2.5f;
    auto* const blow = new efEffect::CDownHitEx(runtime, kAt, s);
    step(0.0);
    EXPECT_TRUE(streaks().empty());
    double t = 0.0;
    std::size_t at_quarter = 0;
    while (alive(blow)) {
        t += kDt;
        step(kDt);
        if (t == 0.25)
            at_quarter = streaks().size();
        if (alive(blow)) {
            EXPECT_LT(t, 0.5);
        }
    }
    EXPECT_EQ(t, 0.5);
    EXPECT_EQ(at_quarter, 25u);
    // The streaks live at most 0.5 s: those of the first steps are gone,
    // and none was added after the quarter.
    const std::vector<CBillboard*> left = streaks();
    EXPECT_LE(left.size(), 25u);
    for (CBillboard* b : left) {
        auto* const streak = dynamic_cast<CPrimitive*>(b);
        ASSERT_NE(streak, nullptr);
        EXPECT_EQ(texture_key(*streak), "ball_03");
        EXPECT_EQ(streak->base.colour & 0x00FFFFFFu, 0x00C84146u);
        const std::uint32_t alpha = streak->base.colour >> 24;
        EXPECT_GE(alpha, 160u);
        EXPECT_LT(alpha, 240u);
        EXPECT_NEAR(std::hypot(streak->base.position[0] - 1.0f, streak->base.position[2] - 3.0f), s,
                    1e-5f);
        EXPECT_FLOAT_EQ(streak->base.position[1], 2.0f);
        // normalise(cos th, 5 + 5u, sin th): at least five times as steep
        // as it leans, and leaning outward.
        const float lean = std::hypot(streak->axis[0], streak->axis[2]);
        EXPECT_GE(streak->axis[1], 5.0f * lean * 0.9999f);
        EXPECT_NEAR(std::hypot(lean, streak->axis[1]), 1.0f, 1e-6f);
        EXPECT_GT(streak->axis[0] * (streak->base.position[0] - 1.0f) +
                      streak->axis[2] * (streak->base.position[2] - 3.0f),
                  0.0f);
    }
}

// Below 2.5 the blow plays three sounds and ends in its first update,
// with no streak.
TEST_F(EffectDownHit, TheSmallBlowEndsInItsFirstUpdate) {
    auto* const blow = new efEffect::CDownHitEx(runtime, kAt, 2.0f);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef073", u"ef060", u"ef061"}));
    EXPECT_TRUE(alive(blow));
    step(0.0);
    EXPECT_FALSE(alive(blow));
    EXPECT_TRUE(streaks().empty());
    EXPECT_EQ(keyed("ball_02").size(), 24u);
}

// Size 0 works as 6: rings of eight at radii 6, 12 and 18 starting 0.15,
// 0.3 and 0.45 s late, the middle one turned by π/8; the hits at the point
// at once; a central blow of size 3 that makes streaks.
TEST_F(EffectDownHit, TheRingBurstOfSizeZeroWorksWithSizeSix) {
    SpawnDownHitRingBurst(runtime, kAt, 0.0f);
    const std::vector<efEffect::CDownHitEx*> blows = effects_of<efEffect::CDownHitEx>();
    ASSERT_EQ(blows.size(), 1u);
    EXPECT_EQ(blows[0]->size, 3.0f);
    // Each point's impact rings: two "circle_11" rings 0.05 s apart after
    // the point's delay.
    struct ring_t {
        double delay;
        float radius;
        float phase;
    };
    const ring_t rings[] = {
        {0.0, 0.0f, 0.0f}, {0.15, 6.0f, 0.0f}, {0.3, 12.0f, 0.3926991f}, {0.45, 18.0f, 0.0f}};
    const std::vector<CBillboard*> circles = keyed("circle_11");
    ASSERT_EQ(circles.size(), 2u * (1u + 24u));
    for (const ring_t& ring : rings) {
        std::vector<float> angles;
        std::size_t points = 0;
        for (const CBillboard* c : circles) {
            if (std::fabs(c->time + ring.delay) > 1e-9)
                continue;
            ++points;
            const float dx = c->base.position[0] - 1.0f;
            const float dz = c->base.position[2] - 3.0f;
            EXPECT_NEAR(std::hypot(dx, dz), ring.radius, 1e-4f) << ring.delay;
            EXPECT_FLOAT_EQ(c->base.position[1], 2.0f);
            if (ring.radius > 0.0f)
                angles.push_back(std::atan2(dz, dx));
        }
        EXPECT_EQ(points, ring.radius > 0.0f ? 8u : 1u) << ring.delay;
        for (const float a : angles) {
            // j π/4 + phase for some j.
            const float k = (a - ring.phase) / 0.7853982f;
            EXPECT_NEAR(k, std::round(k), 1e-4f) << ring.delay;
        }
    }
    step(0.0);
    step(kDt);
    EXPECT_FALSE(billboards(2).empty());
}
