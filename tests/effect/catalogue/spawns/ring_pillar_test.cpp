// The curve that shoots up and settles, and the ring pillar: its cylinder,
// colours, tracks, cull and delay.

#include <array>
#include <cmath>
#include <variant>

#include <gtest/gtest.h>

#include "effect/catalogue/shared/small_spawns.h"
#include "effect/catalogue/spawns/spawns_fixture.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace ring_pillar_test {

class RingPillar : public spawns_testing::spawns_test {};

}  // namespace ring_pillar_test

using namespace ring_pillar_test;

// 0 at the start, 3 at 0.3, back to 1 at 0.6 and 1 after; the rise is a
// root, the fall a parabola (0.45: y = 0.75, 3 - 2 × 0.25 = 2.5); before
// the start it is 0 (mended: the root of a negative number).
TEST(CurveOvershootSettleTest, RisesToThreeAndSettlesAtOne) {
    struct row_t {
        double x;
        float y;
    };
    for (const row_t& row : {row_t{0.0, 0.0f}, row_t{0.3, 3.0f}, row_t{0.6, 1.0f}, row_t{0.9, 1.0f},
                             row_t{1.0, 1.0f}, row_t{2.0, 1.0f}, row_t{0.45, 2.5f},
                             row_t{0.15, 3.0f * std::sqrt(0.5f)}, row_t{-0.1, 0.0f}})
        EXPECT_NEAR(CurveOvershootSettle(row.x), row.y, 2e-6f) << row.x;
}

// A 12-segment cylinder from the top radius to 1 in "effect01", its first
// colour transparent, hopping up to the height and back while it widens,
// fading in over 0.1 and out from 0.9; culled outside layer 2; `delay`
// seconds late.
TEST_F(RingPillar, BuildsItsCylinderWithItsTracksCullAndDelay) {
    struct row_t {
        std::int32_t layer;
        std::uint8_t cull;
    };
    const float p[3] = {1.0f, 2.0f, 3.0f};
    for (const row_t& row : {row_t{2, 0}, row_t{5, 1}, row_t{3, 1}}) {
        ClearAllEffects(runtime);
        CEffectModel* m =
            SpawnRingPillar(runtime, p, 0xFF5AC8FFu, 0.8f, 8.0f, 1.0f, row.layer, 0.5, 0.25);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(alive(m));
        EXPECT_EQ(m->category, row.layer);
        EXPECT_EQ(m->cull, row.cull) << row.layer;
        EXPECT_EQ(m->time, -0.25);
        EXPECT_EQ(m->lifetime, 0.5);
        EXPECT_EQ(texture_key(m->texture.get()), "effect01");
        EXPECT_EQ(m->base.first_colour, 0x005AC8FFu);
        EXPECT_EQ(m->base.last_colour, 0xFF5AC8FFu);
        EXPECT_EQ(m->base.scale[0], 0.0f);
        EXPECT_EQ(m->base.scale[1], 0.0f);
        EXPECT_EQ(m->base.uv[2], 4.0f);
        EXPECT_EQ(m->base.position[1], 2.0f);
        EXPECT_EQ(m->scale_track.function, &TrackLerpHop);
        EXPECT_EQ(m->scale_track.first, (std::array<float, 3>{0.8f, 8.0f, 0.8f}));
        EXPECT_EQ(m->alpha_track.function, &TrackFadeInHoldOut);
        EXPECT_EQ(m->alpha_track.first[0], 0.1f);
        EXPECT_EQ(m->alpha_track.second[0], 0.9f);
        EXPECT_EQ(m->model.segments, 12u);
    }
}

// Without a drawing device the cylinder cannot be built: the model comes
// back as it is, registered, untextured and unanimated, not delayed.
TEST_F(RingPillar, WithoutItsCylinderTheModelComesBackUnanimated) {
    runtime_t bare{nullptr, sound_env_t{}, effect_testing::kTestSeed};
    const float p[3] = {1.0f, 2.0f, 3.0f};
    CEffectModel* m = SpawnRingPillar(bare, p, 0xFF5AC8FFu, 0.8f, 8.0f, 1.0f, 5, 0.5, 0.25);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(IsEffectRegistered(bare, m));
    EXPECT_EQ(m->model.segments, 0u);
    EXPECT_EQ(m->texture.get(), nullptr);
    EXPECT_EQ(m->scale_track.function, &TrackDefault);
    EXPECT_EQ(m->base.first_colour, 0xFF5AC8FFu);
    EXPECT_EQ(m->time, 0.0);
    ClearAllEffects(bare);
}
