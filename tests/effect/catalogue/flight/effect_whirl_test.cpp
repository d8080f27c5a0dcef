// The whirlwind: three leaf layers, forty climbing wind rings, the wind
// column and its sounds.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/flight/flight_fixture.h"
#include "effect/catalogue/flight/rain.h"

using namespace tavrin::effect;

namespace effect_whirl_test {

class Whirl : public flight_testing::flight_test {};

// The rings climb a column 1.1 s + 3.3 high in one second, two at each
// height 0.3 s apart, each spinning at 0.5..1 radian per second either
// way.
TEST_F(Whirl, RingsClimbTheColumnInOneSecond) {
    const float p[3] = {0.0f, 1.0f, 0.0f};
    const float s = 2.0f;
    SpawnWhirlwind(runtime, p, s);
    EXPECT_EQ(keyed("kyper0").size(), 90u);
    std::vector<CPrimitive*> rings;
    for (CPrimitive* q : primitives("wind_00")) {
        if (q->base.colour == 0x3CFFFFFFu)
            rings.push_back(q);
    }
    ASSERT_EQ(rings.size(), 40u);
    const float h = 1.1f * s + 3.3f;
    for (std::size_t i = 0; i < rings.size(); ++i) {
        CPrimitive* const r = rings[i];
        const int c = static_cast<int>(i / 2);
        const float f = static_cast<float>(c) / 20.0f;
        EXPECT_EQ(r->base.position[1], p[1] + f * h) << i;
        EXPECT_NEAR(r->time, -(f + 0.3 * static_cast<double>(i % 2)), 1e-7) << i;
        EXPECT_EQ(r->mode, 1) << "flat";
        EXPECT_EQ(r->rotation_track.function, TrackRateScalar);
        const float rate = std::fabs(r->rotation_track.first[0]);
        EXPECT_GE(rate, 0.5f);
        EXPECT_LT(rate, 1.0f);
        EXPECT_EQ(r->size_track.first[0], 4.0f * r->base.size[0]);
    }
    EXPECT_TRUE(sounds.empty()) << "the sounds come 0.2 s late";
}

// The three leaf layers: lifetimes 0.48..0.72 s, each layer 0.3 s later
// than the one below.
TEST_F(Whirl, LeafLayersStartInTurn) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    SpawnWhirlwind(runtime, p, 1.0f);
    const auto leaves = keyed("kyper0");
    ASSERT_EQ(leaves.size(), 90u);
    for (CBillboard* leaf : leaves) {
        EXPECT_GE(leaf->lifetime, 0.48 - 1e-9);
        EXPECT_LE(leaf->lifetime, 0.72 + 1e-9);
        EXPECT_LE(leaf->time, 0.0);
        EXPECT_GE(leaf->time, -(0.6 + 0.6) - 1e-9);
    }
}

TEST_F(Whirl, NumberIsWired) {
    EffectHandle handle = SpawnEffect(runtime, request_of(466, 1.0f));
    EXPECT_FALSE(handle);
    EXPECT_EQ(keyed("kyper0").size(), 90u);
}

}  // namespace effect_whirl_test
