// The pentagram pillars: the magic circle turning from red to green,
// eleven growing pentagrams of pillars and 51 pairs of pillars round the
// circle over 2 s, each pillar silent and without streaks, and the sounds.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/finisher/finisher_fixture.h"
#include "effect/catalogue/upper/upper.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;
using finisher_testing::kAt;

namespace effect_pentagram_test {

class EffectPentagram : public finisher_testing::finisher_test {
protected:
    static float reach(const efEffect::CUpper& p) {
        return std::hypot(p.position[0] - kAt[0], p.position[2] - kAt[2]);
    }
    // The pillars round the circle: 16 s out, any delay but the outer
    // pentagram's 0.5 s.
    std::vector<efEffect::CUpper*> ring_pillars(float s) const {
        std::vector<efEffect::CUpper*> out;
        for (efEffect::CUpper* p : effects_of<efEffect::CUpper>()) {
            if (std::fabs(reach(*p) - 16.0f * s) < 1e-3f * s && p->time != -0.5)
                out.push_back(p);
        }
        return out;
    }
};

}  // namespace effect_pentagram_test

using namespace effect_pentagram_test;

TEST_F(EffectPentagram, TheCircleTurnsFromRedToGreen) {
    SpawnPentagramPillars(runtime, kAt, 2.0f);
    const auto circles = keyed("magic_00");
    ASSERT_EQ(circles.size(), 1u);
    auto* const circle = dynamic_cast<CPrimitive*>(circles[0]);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->mode, 1);
    EXPECT_EQ(circle->base.colour, 0xC8C83232u);
    EXPECT_FLOAT_EQ(circle->base.size[0], 32.0f);
    EXPECT_EQ(circle->lifetime, 2.5);
    EXPECT_EQ(circle->colour_track.function, &TrackLerpColor);
    EXPECT_EQ(circle->colour_track.first,
              (std::array<float, 4>{0.19607845f, 0.7843138f, 0.19607845f, 0.7843138f}));
    EXPECT_EQ(circle->alpha_track.first[0], 0.4f);
    EXPECT_EQ(circle->alpha_track.second[0], 0.8f);
    EXPECT_EQ(circle->depth_test, 1);
}

TEST_F(EffectPentagram, FiftyFivePillarsInPentagramsAndOneHundredAndTwoRoundTheCircle) {
    SpawnPentagramPillars(runtime, kAt, 1.0f);
    const auto all = effects_of<efEffect::CUpper>();
    EXPECT_EQ(all.size(), 55u + 102u);
    for (efEffect::CUpper* p : all) {
        EXPECT_EQ(p->radius, 1.0f);
        EXPECT_EQ(p->heightScale, 1.0f);
        EXPECT_EQ(p->drawLayer, 5);
        EXPECT_EQ(p->streakCount, 0);
    }
    const auto ring = ring_pillars(1.0f);
    ASSERT_EQ(ring.size(), 102u);
    // Pair k 0.04 k s late; the first and the last pairs stand on the same
    // two points.
    EXPECT_EQ(ring.front()->time, 0.0);
    EXPECT_DOUBLE_EQ(ring.back()->time, -2.0);
    EXPECT_EQ(ring.front()->colour, 0xC8C83232u);
    EXPECT_EQ(ring.back()->colour, 0xC832C832u);
    for (int pair = 0; pair < 2; ++pair) {
        const efEffect::CUpper& first = *ring[static_cast<std::size_t>(pair)];
        const efEffect::CUpper& last = *ring[ring.size() - 2 + static_cast<std::size_t>(pair)];
        EXPECT_NEAR(first.position[0], last.position[0], 1e-4f);
        EXPECT_NEAR(first.position[2], last.position[2], 1e-4f);
    }
    // The two of a pair stand opposite each other.
    EXPECT_NEAR(ring[0]->position[0] + ring[1]->position[0], 2.0f * kAt[0], 1e-4f);
    EXPECT_NEAR(ring[0]->position[2] + ring[1]->position[2], 2.0f * kAt[2], 1e-4f);
    EXPECT_NEAR(ring[0]->position[2], kAt[2] + 16.0f, 1e-4f);
}

// Pentagram i: five pillars i / 10 of the radius out in the drawing order,
// 0.05 i s late, in (200, 200, 50 + 3 i, 50).
TEST_F(EffectPentagram, PentagramsGrowOutwardInTheirColours) {
    SpawnPentagramPillars(runtime, kAt, 1.0f);
    const auto all = effects_of<efEffect::CUpper>();
    ASSERT_GE(all.size(), 55u);
    for (int i = 0; i <= 10; ++i) {
        for (int j = 0; j < 5; ++j) {
            const efEffect::CUpper& p = *all[static_cast<std::size_t>(5 * i + j)];
            EXPECT_NEAR(reach(p), 1.6f * static_cast<float>(i), 1e-4f) << i;
            EXPECT_DOUBLE_EQ(p.time, -0.5 * (static_cast<float>(i) / 10.0f)) << i;
            EXPECT_EQ(p.colour, 0xC8C80032u | ((50u + 3u * static_cast<std::uint32_t>(i)) << 8))
                << i;
        }
    }
    // The star's first point is straight ahead (+z), the second 1.2π on.
    const efEffect::CUpper& outer = *all[50];
    EXPECT_NEAR(outer.position[2], kAt[2] + 16.0f, 1e-4f);
    const efEffect::CUpper& next = *all[51];
    EXPECT_NEAR(next.position[0], kAt[0] + 16.0f * std::cos(5.3407078f), 1e-4f);
}

TEST_F(EffectPentagram, ThePillarsAreSilentAndTheSpawnPlaysItsOwn) {
    SpawnPentagramPillars(runtime, kAt, 1.0f);
    EXPECT_EQ(fresh_sounds(),
              (std::vector<std::u16string>{u"ef064", u"ef109", u"ef802", u"ef104"}));
    EXPECT_EQ(delayed(u"ef064"), (std::vector<double>{-0.15}));
    EXPECT_EQ(delayed(u"ef104"), (std::vector<double>{-0.5}));
}

TEST_F(EffectPentagram, NumberFourTwentyThreeUsesTheScale) {
    spawn(request_of(423, 2.0f));
    EXPECT_EQ(ring_pillars(2.0f).size(), 102u);
    EXPECT_EQ(keyed("magic_00").size(), 1u);
}
