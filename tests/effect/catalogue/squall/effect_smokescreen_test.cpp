// The smoke screen: the smoke ball first, 600 puffs on a disc facing the
// camera whose starts spread from 0.5 s to 1.495 s inner rings first,
// their colours, sizes and tracks, and the disc's turn when the camera
// looks along Y or has no direction.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/squall/squall.h"
#include "effect/catalogue/squall/squall_fixture.h"
#include "effect/runtime/tracks.h"

namespace effect_smokescreen_test {

using tavrin::effect::CBillboard;
using tavrin::effect::SpawnSmokeScreen;

constexpr float kAt[3] = {2.0f, 1.0f, 4.0f};

class EffectSmokeScreen : public squall_testing::squall_test {
protected:
    std::vector<CBillboard*> puffs() const {
        std::vector<CBillboard*> out;
        for (CBillboard* b : billboards(2)) {
            if (texture_key(*b) == "smoke_00")
                out.push_back(b);
        }
        return out;
    }
    void look(const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
        device.state.eye = eye;
        device.state.look_at = at;
    }
    // The puff's offset from the point.
    static D3DXVECTOR3 offset(const CBillboard& b) {
        return {b.base.position[0] - kAt[0], b.base.position[1] - kAt[1],
                b.base.position[2] - kAt[2]};
    }
};

// The camera looks along +z: a smoke ball of rate 1, then 600 puffs in
// category 2 lying in the plane 10 units towards the eye, ring A's three
// puffs at most 30 sqrt(A / 200) from the disc's centre and starting 0.5 +
// 0.005 A s late; odd rings light grey, even ones darker, alpha 140..199
// and drawn at 0 until their first update; sizes (0.4 .. 0.6) × 5 (1 + A /
// 200) growing 2.4 times; lifetimes (0.8 .. 1.2) / 0.7 s; drifting out at
// 5 × (0.75 .. 1.25) in the ground plane and rising with up to 15.
TEST_F(EffectSmokeScreen, SixHundredPuffsOnADiscFacingTheCamera) {
    SpawnSmokeScreen(runtime, kAt);
    const auto balls = effects_of<tavrin::effect::efEffect::CSmokeBall>();
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_EQ(balls[0]->rate, 1.0);
    EXPECT_EQ(balls[0]->position[0], kAt[0]);

    const std::vector<CBillboard*> made = puffs();
    ASSERT_EQ(made.size(), 600u);
    EXPECT_EQ(made.front()->time, -0.5);
    EXPECT_DOUBLE_EQ(made.back()->time, -1.495);
    for (std::size_t n = 0; n < made.size(); ++n) {
        SCOPED_TRACE(n);
        const CBillboard& b = *made[n];
        const int A = static_cast<int>(n / 3);
        const float f = static_cast<float>(A) / 200.0f;
        EXPECT_EQ(b.time, -(0.5 + 0.005 * A));
        const D3DXVECTOR3 o = offset(b);
        EXPECT_NEAR(o.z, -10.0f, 1e-4f);
        EXPECT_LE(std::sqrt(o.x * o.x + o.y * o.y), 30.0f * std::sqrt(f) + 1e-4f);
        EXPECT_EQ(b.base.colour & 0xFFFFFFu, A % 2 == 1 ? 0xF0F0F0u : 0xB4B4B4u);
        const std::uint32_t alpha = b.base.colour >> 24;
        EXPECT_GE(alpha, 140u);
        EXPECT_LT(alpha, 200u);
        EXPECT_EQ(b.current.colour >> 24, 0u);
        EXPECT_EQ(b.depth_test, 0);
        const float w = b.base.size[0];
        EXPECT_GE(w, 0.4f * 5.0f * (1.0f + f) * 0.9999f);
        EXPECT_LE(w, 0.6f * 5.0f * (1.0f + f) * 1.0001f);
        EXPECT_EQ(b.size_track.first[0], 2.4f * w);
        EXPECT_GE(b.lifetime, 0.8 / 0.7 - 1e-9);
        EXPECT_LT(b.lifetime, 1.2 / 0.7);
        EXPECT_EQ(b.position_track.function, &tavrin::effect::TrackBallistic);
        const float* v = b.position_track.first.data();
        const float speed = std::sqrt(v[0] * v[0] + v[2] * v[2]);
        EXPECT_GE(speed, 3.75f * 0.9999f);
        EXPECT_LE(speed, 6.25f * 1.0001f);
        EXPECT_EQ(v[1], 0.0f);
        EXPECT_GE(b.position_track.second[1], 0.0f);
        EXPECT_LT(b.position_track.second[1], 15.0f);
        const float turn = b.rotation_track.first[0] - b.base.rotation;
        EXPECT_GE(turn, -0.7853982f - 1e-5f);
        EXPECT_LE(turn, 0.7853982f + 1e-5f);
    }
}

// Looking straight down (the directions parallel) the disc takes the
// fallback axis and lies flat 10 above the point; looking straight up it
// is turned half round onto the other side; an eye on its look-at point
// gives no direction, and the disc lies as when looking down. No value is
// NaN.
TEST_F(EffectSmokeScreen, CameraAlongYTakesTheFallbackAxis) {
    const struct {
        D3DXVECTOR3 eye;
        float height;
    } cases[] = {
        {{0.0f, 30.0f, 0.0f}, 10.0f}, {{0.0f, -30.0f, 0.0f}, -10.0f}, {{0.0f, 0.0f, 0.0f}, 10.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        tavrin::effect::ClearAllEffects(runtime);
        look(c.eye, {0.0f, 0.0f, 0.0f});
        SpawnSmokeScreen(runtime, kAt);
        const std::vector<CBillboard*> made = puffs();
        ASSERT_EQ(made.size(), 600u);
        for (const CBillboard* b : made) {
            ASSERT_TRUE(finite(b->base));
            EXPECT_NEAR(offset(*b).y, c.height, 1e-4f);
        }
    }
}

// Without a device camera the disc lies flat above the point too.
TEST_F(EffectSmokeScreen, NoCameraLaysTheDiscFlat) {
    device.has_owner = false;
    SpawnSmokeScreen(runtime, kAt);
    const std::vector<CBillboard*> made = puffs();
    ASSERT_EQ(made.size(), 600u);
    for (const CBillboard* b : made)
        EXPECT_NEAR(offset(*b).y, 10.0f, 1e-4f);
}

// Number 4 is the smoke screen at the request's position.
TEST_F(EffectSmokeScreen, NumberFour) {
    spawn(request_of(4));
    EXPECT_EQ(puffs().size(), 600u);
    EXPECT_EQ(effects_of<tavrin::effect::efEffect::CSmokeBall>().size(), 1u);
}

}  // namespace effect_smokescreen_test
