// The slash flashes: their line in the camera's upright plane, sizes,
// delays and spacing, a camera looking straight down; the spiral slash's
// turn by the slash angle and its pieces; the slash numbers.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/storm/storm.h"
#include "effect/catalogue/storm/storm_fixture.h"
#include "effect/runtime/billboard.h"

using namespace tavrin::effect;

namespace effect_slash_test {

constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};
constexpr float kFifthTurn = 1.2566371f;

class SlashFlashes : public storm_testing::storm_test {
protected:
    // The flashes' streak lines ("ball_03"): one per flash, in order.
    std::vector<CBillboard*> lines() const { return keyed("ball_03"); }

    void look_along(float x, float y, float z) { runtime.view.direction = D3DXVECTOR3(x, y, z); }
};

// At a = 2π/5 the slash follows the camera plane's vertical: with the
// camera along +z, W = (0, 1, 0); flashes of 1.1, 0.8 and 0.6 S at P - rW,
// P and P + rW, 0, 0.025 and 0.05 s late; it gives back 0.025.
TEST_F(SlashFlashes, AtTwoFifthsOfATurnTheyLineUpVertically) {
    const float S = 2.0f;
    EXPECT_EQ(SpawnSlashFlashes(runtime, kAt, 0x8CDC4669u, S, kFifthTurn, 0xC8DC4669u), 0.025);
    const std::vector<CBillboard*> l = lines();
    ASSERT_EQ(l.size(), 3u);
    const float r = 0.6f * S;
    const float ys[3] = {2.0f - r, 2.0f, 2.0f + r};
    const float sizes[3] = {1.1f * S, 0.8f * S, 0.6f * S};
    const double delays[3] = {0.0, 0.025, 0.05};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(l[i]->base.position[0], 1.0f, 1e-6f) << i;
        EXPECT_NEAR(l[i]->base.position[1], ys[i], 1e-6f) << i;
        EXPECT_NEAR(l[i]->base.position[2], 3.0f, 1e-6f) << i;
        EXPECT_FLOAT_EQ(l[i]->size_track.first[1], 5.0f * sizes[i]) << i;
        EXPECT_NEAR(l[i]->time, -delays[i], 1e-12) << i;
        EXPECT_EQ(l[i]->base.colour, 0x8CDC4669u);
        EXPECT_EQ(l[i]->base.rotation, kFifthTurn);
    }
    EXPECT_EQ(keyed("hit1").size(), 3u);
    EXPECT_EQ(keyed("hit1")[0]->base.colour, 0xC8DC4669u);
}

// The slash lies in the plane facing the camera's horizontal direction:
// looking along +x (tilted down), a quarter turn past 2π/5 lays it along
// -z, square to the view.
TEST_F(SlashFlashes, TheLineLiesSquareToTheCamerasHorizontalDirection) {
    look_along(0.8f, -0.6f, 0.0f);
    SpawnSlashFlashes(runtime, kAt, 0x8CDC4669u, 1.0f, kFifthTurn + 1.5707964f, 0xC8DC4669u);
    const std::vector<CBillboard*> l = lines();
    ASSERT_EQ(l.size(), 3u);
    const float r = 0.6f;
    EXPECT_NEAR(l[0]->base.position[0], 1.0f, 1e-6f);
    EXPECT_NEAR(l[0]->base.position[1], 2.0f, 1e-6f);
    EXPECT_NEAR(l[0]->base.position[2], 3.0f + r, 1e-6f);
    EXPECT_NEAR(l[2]->base.position[2], 3.0f - r, 1e-6f);
}

// Mended: a camera looking straight down has no horizontal direction; the
// slash stands in the plane facing (0, 0, 1), finite.
TEST_F(SlashFlashes, ACameraLookingStraightDownFacesForward) {
    look_along(0.0f, -1.0f, 0.0f);
    SpawnSlashFlashes(runtime, kAt, 0x8CDC4669u, 1.0f, kFifthTurn, 0xC8DC4669u);
    const std::vector<CBillboard*> l = lines();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_NEAR(l[0]->base.position[1], 2.0f - 0.6f, 1e-6f);
    EXPECT_NEAR(l[2]->base.position[1], 2.0f + 0.6f, 1e-6f);
    for (CBillboard* b : all_billboards())
        EXPECT_TRUE(finite(b->base));
}

class SpiralSlash : public SlashFlashes {
protected:
    // The puffs of the spiral's first arm after its centre, as (x, y)
    // offsets from P in the camera plane.
    std::vector<std::array<float, 2>> arm() const {
        std::vector<std::array<float, 2>> out;
        for (CBillboard* b : keyed("smoke_00"))
            out.push_back({b->base.position[0] - kAt[0], b->base.position[1] - kAt[1]});
        return out;
    }
};

// 160 puffs on four arms opening to 2 S while turning half a turn, 0.1 to
// 0.6 s late; the flashes, 8 streaks, 12 sparks and four sounds. A slash
// angle with a negative cosine turns the arms one way, the rest the other.
TEST_F(SpiralSlash, TurnsOppositeWaysBySlashAngle) {
    float turn[2] = {0.0f, 0.0f};
    const float angles[2] = {2.5f, 0.5f};  // cos < 0, cos >= 0
    for (int k = 0; k < 2; ++k) {
        ClearAllEffects(runtime);
        sounds.clear();
        SpawnSpiralSlash(runtime, kAt, 2.0f, angles[k]);
        const std::vector<CBillboard*> puffs = keyed("smoke_00");
        ASSERT_EQ(puffs.size(), 160u);
        for (std::size_t i = 0; i < puffs.size(); ++i) {
            const double f = static_cast<double>(i / 4) / 40.0;
            EXPECT_NEAR(puffs[i]->time, -(0.1 + 0.5 * f), 1e-7);
            EXPECT_EQ(puffs[i]->base.colour, 0xC8C85032u);
            EXPECT_EQ(puffs[i]->lifetime, 0.3);
        }
        // Arm 0 of ring 20 (f = 0.5): angle ±π/2 in the camera plane, 2 S ×
        // 0.5 out: to the right (+x) or left of the point.
        CBillboard* const half = puffs[20 * 4];
        EXPECT_NEAR(half->base.position[2], 3.0f, 1e-5f);
        turn[k] = half->base.position[0] - 1.0f;
        EXPECT_NEAR(std::fabs(turn[k]), 2.0f, 1e-5f);
        EXPECT_EQ(keyed("ball_03").size(), 3u + 8u);
        EXPECT_EQ(keyed("hit2").size() >= 12u, true);
        EXPECT_EQ(sounds, (std::vector<std::u16string>{u"sb020", u"sb023", u"ef063", u"ef064"}));
    }
    EXPECT_LT(turn[0] * turn[1], 0.0f);
}

// The slash numbers: the flashes in their colours along param1, streaks,
// (but for 175) streak sparks, and their sounds; 626 the spiral.
TEST_F(SlashFlashes, TheSlashNumbersTakeTheirColours) {
    struct row_t {
        std::int32_t number;
        std::uint32_t streak;
        std::uint32_t core;
        std::size_t streaks;
        bool sparks;
    };
    for (const row_t& row : {row_t{175, 0x8CDC4669u, 0xC8DC4669u, 4, false},
                             row_t{176, 0x8CDC4669u, 0xC8DC4669u, 8, true},
                             row_t{451, 0x8C32C832u, 0xC832C832u, 8, true},
                             row_t{452, 0x8C969632u, 0xC8969632u, 8, true},
                             row_t{624, 0x8C6464C8u, 0xC86464C8u, 8, true},
                             row_t{625, 0x8CC85032u, 0xC8C85032u, 8, true}}) {
        ClearAllEffects(runtime);
        sounds.clear();
        EffectRequest request = request_of(row.number, 2.0f);
        request.set_param1(kFifthTurn);
        EffectHandle h = SpawnEffect(runtime, request);
        EXPECT_FALSE(h);
        const std::vector<CBillboard*> l = lines();
        ASSERT_EQ(l.size(), 3u + row.streaks) << row.number;
        EXPECT_EQ(l[0]->base.colour, row.streak) << row.number;
        EXPECT_EQ(l[0]->base.rotation, kFifthTurn);
        EXPECT_EQ(keyed("hit1")[0]->base.colour, row.core) << row.number;
        EXPECT_EQ(heard(u"sb020"), 1) << row.number;
        EXPECT_EQ(heard(u"sb023"), row.sparks ? 1 : 0) << row.number;
    }
    ClearAllEffects(runtime);
    EffectRequest request = request_of(626, 2.0f);
    request.set_param1(0.5f);
    EffectHandle h = SpawnEffect(runtime, request);
    EXPECT_FALSE(h);
    EXPECT_EQ(keyed("smoke_00").size(), 160u);
}

}  // namespace effect_slash_test
