// The flame's smoke puff: its draws in order, its throw, rise and growth,
// the flags it takes, and a refused registration.

#include <array>
#include <cmath>
#include <utility>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "base/math/random_range.h"
#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/fire/fire_fixture.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace flame_smoke_test {

class FlameSmoke : public fire_testing::fire_test {};

// The puff's draws, taken from a copy of the state.
struct replay_t {
    RandomState128 state;
    float u() { return RandomFloatRange(std::pair{0.0f, 1.0f}, state); }
};

}  // namespace flame_smoke_test

using namespace flame_smoke_test;

// Six draws in order: size, rotation, then (once registered) direction,
// reach, brake and lift. The throw is k × r × s sideways over the life,
// braked by D from -1.6 to -1.3; the rise s / L with (5 + 3 u) s / L² more.
TEST_F(FlameSmoke, DrawsSizeRotationThenThrowBrakeAndLiftInOrder) {
    mix_seed();
    replay_t r{runtime.random};
    const float s = 1.5f;
    const float k = 5.0f;
    const double life = 0.6;
    const float b = s * (r.u() * 0.20000002f + 0.4f);
    const float rotation = r.u() * 6.2831855f;
    const float theta = r.u() * 6.2831855f;
    const float reach = r.u();
    const float dx = std::cos(theta) * k * reach * s;
    const float dz = std::sin(theta) * k * reach * s;
    const float brake = -1.3f - r.u() * 0.30000007f;
    const float lift = r.u() * 3.0f + 5.0f;
    const float L = 0.6f;
    const float position[3] = {1.0f, 0.5f, -2.0f};
    CBillboard* puff = SpawnFlameSmoke(runtime, position, 0xA06464C8u, life, s, true, 0.0, k, 3);
    ASSERT_NE(puff, nullptr);
    EXPECT_EQ(runtime.random, r.state);

    EXPECT_EQ(texture_key(*puff), "smoke_00");
    EXPECT_EQ(puff->category, 3);
    EXPECT_EQ(puff->lifetime, 0.6);
    EXPECT_EQ(puff->base.position[0], 1.0f);
    EXPECT_EQ(puff->base.position[1], 0.5f);
    EXPECT_EQ(puff->base.position[2], -2.0f);
    EXPECT_EQ(puff->base.size[0], b);
    EXPECT_EQ(puff->base.size[1], b);
    EXPECT_GE(b, 0.6f);
    EXPECT_LT(b, 0.9f);
    EXPECT_EQ(puff->base.rotation, rotation);
    EXPECT_EQ(puff->base.colour, 0xA06464C8u);
    EXPECT_EQ(puff->position_track.function, &TrackBallistic);
    EXPECT_EQ(puff->position_track.first, (std::array<float, 3>{dx / L, s / L, dz / L}));
    EXPECT_EQ(
        puff->position_track.second,
        (std::array<float, 3>{brake * dx / (L * L), lift * s / (L * L), brake * dz / (L * L)}));
    EXPECT_LE(brake, -1.3f);
    EXPECT_GE(brake, -1.6f);
    EXPECT_EQ(puff->size_track.function, &TrackLerp2);
    EXPECT_EQ(puff->size_track.first, (std::array<float, 2>{2.4f * b, 2.4f * b}));
    EXPECT_EQ(puff->alpha_track.function, &TrackFadeInHoldOut);
    EXPECT_EQ(puff->alpha_track.first[0], 0.2f);
    EXPECT_EQ(puff->alpha_track.second[0], 0.6f);
    EXPECT_EQ(puff->depth_test, 1);
    EXPECT_EQ(puff->time, 0.0);
}

// Over its life the puff rises (faster and faster), spreads no further than
// the reach k × s plus its braking, grows to 2.4 times and fades in and out.
TEST_F(FlameSmoke, RisesFasterAndFasterGrowsAndFades) {
    for (int round = 0; round < 20; ++round) {
        ClearAllEffects(runtime);
        CBillboard* puff =
            SpawnFlameSmoke(runtime, kOrigin, 0xFF808080u, 0.5, 2.0f, true, 0.0, 5.0f, 5);
        ASSERT_NE(puff, nullptr);
        const float b = puff->base.size[0];
        at(*puff, 0.05);
        EXPECT_LT(puff->current.colour >> 24, 0xFFu) << "fading in";
        at(*puff, 0.1);
        const float y1 = puff->current.position[1];
        at(*puff, 0.2);
        const float y2 = puff->current.position[1];
        at(*puff, 0.3);
        const float y3 = puff->current.position[1];
        EXPECT_GT(y1, 0.0f);
        EXPECT_GT(y3 - y2, y2 - y1) << "rising ever faster";
        at(*puff, 0.45);
        EXPECT_NEAR(puff->current.size[0], b + (2.4f * b - b) * 0.9f, 1e-4f);
        EXPECT_LT(puff->current.colour >> 24, 0xFFu) << "fading out";
        const float reach = std::hypot(puff->current.position[0], puff->current.position[2]);
        EXPECT_LE(reach, 5.0f * 2.0f);
    }
}

// The flags as given: depth test off, start age -0.3 (the puff waits), the
// layer; the spread 0 throws nothing sideways.
TEST_F(FlameSmoke, TakesDepthTestStartAgeLayerAndSpread) {
    struct row_t {
        bool depth;
        double age;
        float spread;
        std::int32_t layer;
    };
    for (const row_t& row :
         {row_t{false, -0.3, 0.0f, 5}, row_t{true, 0.25, 5.0f, 3}, row_t{true, -0.1, 2.0f, 2}}) {
        ClearAllEffects(runtime);
        CBillboard* puff = SpawnFlameSmoke(runtime, kOrigin, 0xFF808080u, 0.6, 1.0f, row.depth,
                                           row.age, row.spread, row.layer);
        ASSERT_NE(puff, nullptr) << row.layer;
        EXPECT_EQ(puff->depth_test, row.depth ? 1 : 0);
        EXPECT_EQ(puff->time, row.age);
        EXPECT_EQ(puff->category, row.layer);
        EXPECT_EQ(billboards(row.layer).size(), 1u);
        if (row.spread == 0.0f) {
            EXPECT_EQ(puff->position_track.first[0], 0.0f);
            EXPECT_EQ(puff->position_track.second[2], 0.0f);
        }
    }
}

// A layer without a batch manager: null after the two draws that come
// before registration; nothing registered.
TEST_F(FlameSmoke, ARefusedPuffIsNullAfterTwoDraws) {
    const RandomState128 before = runtime.random;
    EXPECT_EQ(SpawnFlameSmoke(runtime, kOrigin, 0xFF808080u, 0.6, 1.0f, true, 0.0, 5.0f, 16),
              nullptr);
    EXPECT_EQ(runtime.random, advanced(before, 2));
    EXPECT_TRUE(all_billboards().empty());
}
