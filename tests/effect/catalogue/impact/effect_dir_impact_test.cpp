// The blow along a direction: the long cone, the row of cones stepping
// out and flattening, offsets scaled by the direction as passed, the tubes
// and their limit, a long frame, when it ends, and refused cylinders.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/impact/impact.h"
#include "effect/catalogue/impact/impact_fixture.h"

using namespace tavrin::effect;

namespace effect_dir_impact_test {

class EffectDirImpact : public impact_testing::impact_test {
protected:
    static constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};
    static constexpr double kDt = 1.0 / 128.0;  // exact in binary

    // The cones of the row (lifetime 0.4) and the long one (0.56).
    std::vector<CEffectModel*> row_cones() const {
        std::vector<CEffectModel*> out;
        for (CEffectModel* m : models_of("effect06")) {
            if (m->lifetime == 0.4)
                out.push_back(m);
        }
        return out;
    }

    static void expect_cone_finish(const CEffectModel& cone, const float d[3]) {
        EXPECT_EQ(cone.base.first_colour, 0x00FF6446u);
        EXPECT_EQ(cone.base.last_colour, 0x96FF6446u);
        EXPECT_EQ(cone.turn_to_axis, 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(cone.axis[i], d[i]);
        EXPECT_EQ(cone.model.segments, 32u);
        // The rings graded from pale gold at the point: the model colour is
        // the first ring's.
        EXPECT_EQ(cone.model.colour, 0x00FFE6B4u);
        EXPECT_FLOAT_EQ(cone.alpha_track.first[0], 0.1f);
        EXPECT_FLOAT_EQ(cone.alpha_track.second[0], 0.7f);
    }
};

}  // namespace effect_dir_impact_test

using namespace effect_dir_impact_test;

// Size 15 along z: the long cone from 7.5 to 30 units out shrinking to
// (0, -30, 0); the first ring cone 9.75 units out at (3, -8, 3), moving
// back to 3.75 units while it flattens to (18, -2, 18).
TEST_F(EffectDirImpact, TheConesOfSizeFifteen) {
    const float d[3] = {0.0f, 0.0f, 1.0f};
    auto* const blow = new efEffect::CDirImpact(runtime, kAt, d, 15.0f);
    EXPECT_EQ(blow->category, 16);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef073", u"ef044"}));
    const std::vector<CEffectModel*> first = models_of("effect06");
    ASSERT_EQ(first.size(), 1u);
    const CEffectModel& longest = *first[0];
    EXPECT_EQ(longest.lifetime, 0.56);
    EXPECT_FLOAT_EQ(longest.base.position[2], 3.0f + 7.5f);
    EXPECT_FLOAT_EQ(longest.base.scale[0], 4.5f);
    EXPECT_FLOAT_EQ(longest.base.scale[1], -7.5f);
    EXPECT_FLOAT_EQ(longest.position_track.first[2], 3.0f + 30.0f);
    EXPECT_FLOAT_EQ(longest.scale_track.first[1], -30.0f);
    EXPECT_EQ(longest.scale_track.first[0], 0.0f);
    expect_cone_finish(longest, d);

    step(0.0);
    step(0.04);
    const std::vector<CEffectModel*> row = row_cones();
    ASSERT_EQ(row.size(), 1u);
    const CEffectModel& cone = *row[0];
    EXPECT_FLOAT_EQ(cone.base.position[2], 3.0f + 9.75f);
    EXPECT_FLOAT_EQ(cone.base.position[0], 1.0f);
    EXPECT_FLOAT_EQ(cone.base.scale[0], 3.0f);
    EXPECT_FLOAT_EQ(cone.base.scale[1], -8.0f);
    EXPECT_FLOAT_EQ(cone.base.scale[2], 3.0f);
    EXPECT_FLOAT_EQ(cone.position_track.first[2], 3.0f + 3.75f);
    EXPECT_FLOAT_EQ(cone.scale_track.first[0], 18.0f);
    EXPECT_FLOAT_EQ(cone.scale_track.first[1], -2.0f);
    EXPECT_FLOAT_EQ(cone.scale_track.first[2], 18.0f);
    expect_cone_finish(cone, d);
}

// Cone n: e = (n + 2) c / 8 and f = (12 - n) / 12; the length follows f
// only, not c. One frame of 0.3 s makes the first seven.
TEST_F(EffectDirImpact, EachConeStepsOutAndShrinksByItsNumber) {
    const float d[3] = {1.0f, 0.0f, 0.0f};
    new efEffect::CDirImpact(runtime, kAt, d, 4.0f);
    step(0.0);
    step(0.3);
    const std::vector<CEffectModel*> row = row_cones();
    ASSERT_EQ(row.size(), 7u);
    for (int n = 0; n < 7; ++n) {
        const CEffectModel& cone = *row[static_cast<std::size_t>(n)];
        const float e = static_cast<float>(n + 2) * 4.0f / 8.0f;
        const float f = static_cast<float>(12 - n) / 12.0f;
        EXPECT_FLOAT_EQ(cone.base.position[0], 1.0f + e + 1.6f) << n;
        EXPECT_FLOAT_EQ(cone.position_track.first[0], 1.0f + e) << n;
        EXPECT_FLOAT_EQ(cone.base.scale[0], 0.8f * f) << n;
        EXPECT_FLOAT_EQ(cone.base.scale[1], -8.0f * f) << n;
        EXPECT_FLOAT_EQ(cone.scale_track.first[1], -2.0f * f) << n;
        EXPECT_FLOAT_EQ(cone.scale_track.first[2], 4.8f * f) << n;
    }
}

// |D| = 2 doubles every offset: the long cone runs from c to 4c, the
// first ring cone starts 19.5 units out and the tubes stand 0.4 c out.
TEST_F(EffectDirImpact, ADirectionOfLengthTwoDoublesEveryOffset) {
    const float d[3] = {0.0f, 0.0f, 2.0f};
    new efEffect::CDirImpact(runtime, kAt, d, 15.0f);
    const std::vector<CEffectModel*> first = models_of("effect06");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FLOAT_EQ(first[0]->base.position[2], 3.0f + 15.0f);
    EXPECT_FLOAT_EQ(first[0]->position_track.first[2], 3.0f + 60.0f);
    step(0.0);
    step(0.07);
    const std::vector<CEffectModel*> row = row_cones();
    ASSERT_EQ(row.size(), 1u);
    EXPECT_FLOAT_EQ(row[0]->base.position[2], 3.0f + 19.5f);
    const std::vector<CEffectModel*> tubes = models_of("effect01");
    ASSERT_EQ(tubes.size(), 1u);
    EXPECT_FLOAT_EQ(tubes[0]->base.position[2], 3.0f + 6.0f);
}

// A tube: the flat cylinder of half size 7.5 growing to (0, 45, 0) along
// the direction, and its "circle_11" ring along D growing to 9.75.
TEST_F(EffectDirImpact, ATubeAndItsRing) {
    const float d[3] = {0.0f, 1.0f, 0.0f};
    new efEffect::CDirImpact(runtime, kAt, d, 15.0f);
    step(0.0);
    step(0.07);
    const std::vector<CEffectModel*> tubes = models_of("effect01");
    ASSERT_EQ(tubes.size(), 1u);
    const CEffectModel& tube = *tubes[0];
    EXPECT_EQ(tube.lifetime, 0.4);
    EXPECT_FLOAT_EQ(tube.base.position[1], 2.0f + 3.0f);
    EXPECT_FLOAT_EQ(tube.base.scale[0], 7.5f);
    EXPECT_EQ(tube.base.scale[1], 0.0f);
    EXPECT_FLOAT_EQ(tube.scale_track.first[1], 45.0f);
    EXPECT_EQ(tube.base.first_colour, 0x1E6464C8u);
    EXPECT_EQ(tube.base.last_colour, 0x3C6464C8u);
    EXPECT_EQ(tube.model.segments, 16u);
    EXPECT_EQ(tube.model.colour, 0x006464C8u);
    EXPECT_EQ(tube.turn_to_axis, 1);
    EXPECT_GE(tube.base.angle, 0.0f);
    EXPECT_LT(tube.base.angle, 6.2831855f);
    const std::vector<CPrimitive*> rings = primitives_of("circle_11");
    ASSERT_EQ(rings.size(), 1u);
    const CPrimitive& ring = *rings[0];
    EXPECT_EQ(ring.mode, 1);
    EXPECT_EQ(ring.axis[1], 1.0f);
    EXPECT_EQ(ring.lifetime, static_cast<double>(0.4f));
    EXPECT_EQ(ring.base.colour, 0x646464C8u);
    EXPECT_FLOAT_EQ(ring.size_track.first[0], 9.75f);
}

// At a steady rate the tubes come near 0.07, 0.14, 0.21 and 0.28 s and
// the effect ends in the update that makes its eighth cone, near 0.32 s.
TEST_F(EffectDirImpact, TubesAtSevenHundredthsAndTheEndAfterTheEighthCone) {
    const float d[3] = {0.0f, 0.0f, 1.0f};
    auto* const blow = new efEffect::CDirImpact(runtime, kAt, d, 15.0f);
    step(0.0);
    double t = 0.0;
    std::vector<double> tube_times;
    while (alive(blow) && t < 1.0) {
        t += kDt;
        const std::size_t before = models_of("effect01").size();
        step(kDt);
        if (models_of("effect01").size() > before)
            tube_times.push_back(t);
    }
    ASSERT_EQ(tube_times.size(), 4u);
    for (int j = 0; j < 4; ++j) {
        EXPECT_GE(tube_times[static_cast<std::size_t>(j)], 0.07 * (j + 1));
        EXPECT_LT(tube_times[static_cast<std::size_t>(j)], 0.07 * (j + 1) + kDt);
    }
    EXPECT_GE(t, 0.32);
    EXPECT_LT(t, 0.32 + kDt);
    EXPECT_EQ(row_cones().size(), 8u);
}

// Frames of 0.2 s: five cones and two tubes in the first; in the second
// the tubes stop at four inside the frame and the effect ends right after
// the eighth cone.
TEST_F(EffectDirImpact, LongFramesMakeSeveralConesAndStopAtTheEighth) {
    const float d[3] = {0.0f, 0.0f, 1.0f};
    auto* const blow = new efEffect::CDirImpact(runtime, kAt, d, 15.0f);
    step(0.0);
    step(0.2);
    EXPECT_TRUE(alive(blow));
    EXPECT_EQ(blow->cones, 5);
    EXPECT_EQ(blow->tubes, 2);
    EXPECT_EQ(row_cones().size(), 5u);
    step(0.2);
    EXPECT_FALSE(alive(blow));
    EXPECT_EQ(row_cones().size(), 8u);
    EXPECT_EQ(models_of("effect01").size(), 4u);
    EXPECT_EQ(primitives_of("circle_11").size(), 4u);
}

// A long cone that cannot be built is left out and the effect goes on; a
// row cone or a tube that cannot be built ends it.
TEST_F(EffectDirImpact, RefusedCylinders) {
    const float d[3] = {0.0f, 0.0f, 1.0f};
    recorder_.FailCall("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
    auto* const blow = new efEffect::CDirImpact(runtime, kAt, d, 15.0f);
    EXPECT_TRUE(alive(blow));
    EXPECT_TRUE(models().empty());
    EXPECT_EQ(sounds.size(), 2u);
    step(0.0);
    EXPECT_TRUE(alive(blow));
    // The first cone is due at 0.04 s, before any tube.
    step(0.04);
    EXPECT_FALSE(alive(blow));
    EXPECT_TRUE(models().empty());
    recorder_.ClearFailures();

    auto* const second = new efEffect::CDirImpact(runtime, kAt, d, 15.0f);
    step(0.0);
    step(0.04);
    EXPECT_TRUE(alive(second));
    // Only the first tube is due in the step to 0.07 s.
    recorder_.FailCall("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
    step(0.03);
    EXPECT_FALSE(alive(second));
    EXPECT_TRUE(models_of("effect01").empty());
    recorder_.ClearFailures();
}
