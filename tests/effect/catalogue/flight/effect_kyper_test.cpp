// The leaf scatter: leaves from the second row of the atlas on curved
// paths, started up to 0.6 s late; the rising streaks along their paths.

#include <cmath>
#include <cstdint>
#include <set>

#include <gtest/gtest.h>

#include "effect/catalogue/flight/flight_fixture.h"
#include "effect/catalogue/flight/rain.h"

using namespace tavrin::effect;

namespace effect_kyper_test {

class Kyper : public flight_testing::flight_test {};

// Every leaf shows a cell of the second atlas row; over many leaves every
// cell of it is used.
TEST_F(Kyper, LeavesUseOnlyTheSecondAtlasRow) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    std::set<float> columns;
    for (int i = 0; i < 10; ++i)
        SpawnKyperScatter(runtime, p, 1.0, 0.0, 1.0f, 2.0f, 1.0f);
    const auto leaves = keyed("kyper0");
    ASSERT_EQ(leaves.size(), 300u);
    for (CBillboard* leaf : leaves) {
        const float* uv = leaf->base.uv;
        EXPECT_EQ(uv[1], 0.25f);
        EXPECT_EQ(uv[3], 0.5f);
        EXPECT_EQ(uv[2] - uv[0], 0.25f);
        columns.insert(uv[0]);
    }
    EXPECT_EQ(columns, (std::set<float>{0.0f, 0.25f, 0.5f, 0.75f}));
}

// A leaf starts above the half-radius ring, curves through its control
// point on the ground and ends out beyond the radius, raised; its start
// delay lies between the delay and the delay + 0.6 s; its lifetime scales.
TEST_F(Kyper, LeavesCurveOutwardAndStartLate) {
    const float p[3] = {1.0f, 2.0f, 3.0f};
    const double delay = 0.3;
    SpawnKyperScatter(runtime, p, 2.0, delay, 1.5f, 4.0f, 2.0f);
    for (CBillboard* leaf : keyed("kyper0")) {
        EXPECT_EQ(leaf->category, 2);
        EXPECT_GE(leaf->lifetime, 1.6);
        EXPECT_LE(leaf->lifetime, 2.4);
        EXPECT_LE(leaf->time, -delay);
        EXPECT_GE(leaf->time, -delay - 0.6);
        EXPECT_EQ(leaf->position_track.function, TrackQuadBezier);
        const float dx = leaf->base.position[0] - p[0];
        const float dz = leaf->base.position[2] - p[2];
        const float r0 = std::sqrt(dx * dx + dz * dz);
        EXPECT_GE(r0, 0.9f * 2.0f - 1e-4f);
        EXPECT_LE(r0, 1.1f * 2.0f + 1e-4f);
        EXPECT_GE(leaf->base.position[1], p[1] + 2.8f - 1e-4f);
        EXPECT_EQ(leaf->position_track.first[1], p[1]) << "the control point is on the ground";
        float end[3];
        EvaluateTrack(end, leaf->base.position, leaf->lifetime, leaf->position_track,
                      leaf->lifetime);
        const float ex = end[0] - p[0];
        const float ez = end[2] - p[2];
        const float r1 = std::sqrt(ex * ex + ez * ez);
        EXPECT_GE(r1, 1.3f * 4.0f - 1e-3f);
        EXPECT_LE(r1, 1.7f * 4.0f + 1e-3f);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(end[i], leaf->position_track.second[i], 1e-5f);
    }
}

// The streaks stand along their paths: unit axes toward their ends, both
// orientation flags set.
TEST_F(Kyper, RisingStreaksStandAlongTheirPaths) {
    const float p[3] = {0.0f, 1.0f, 0.0f};
    SpawnRisingStreaks(runtime, p, 0.4f, 2.0f, 0.1);
    const auto streaks = primitives("ball_03");
    ASSERT_EQ(streaks.size(), 30u);
    for (CPrimitive* s : streaks) {
        EXPECT_EQ(s->category, 5);
        EXPECT_EQ(s->mode, 1);
        EXPECT_EQ(s->face_camera, 1);
        const float* a = s->axis;
        EXPECT_NEAR(a[0] * a[0] + a[1] * a[1] + a[2] * a[2], 1.0f, 1e-5f);
        const float* e = s->position_track.first.data();
        const float d[3] = {e[0] - s->base.position[0], e[1] - s->base.position[1],
                            e[2] - s->base.position[2]};
        const float n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(a[i], d[i] / n, 1e-5f);
        EXPECT_GE(e[1], p[1] + 6.4f - 1e-4f);
        EXPECT_LE(s->time, -0.1);
    }
}

TEST_F(Kyper, NumbersAreWired) {
    (void)SpawnEffect(runtime, request_of(404, 1.0f));
    EXPECT_EQ(keyed("kyper0").size(), 30u);
    EXPECT_EQ(heard(u"ef064"), 1);
    EXPECT_EQ(heard(u"ef109"), 1);
    ClearAllEffects(runtime);
    (void)SpawnEffect(runtime, request_of(405, 1.0f));
    EXPECT_EQ(keyed("kyper0").size(), 90u);
    EXPECT_EQ(primitives("ball_03").size(), 30u);
}

}  // namespace effect_kyper_test
