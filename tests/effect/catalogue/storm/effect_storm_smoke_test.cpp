// The rising smoke: its one draw, its record, and how it rises, stretches
// and fades over its life.

#include <array>
#include <utility>
#include <variant>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "base/math/random_range.h"
#include "effect/catalogue/storm/storm.h"
#include "effect/catalogue/storm/storm_fixture.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace effect_storm_smoke_test {

class RisingSmoke : public storm_testing::storm_test {};

// One draw, the size s' = (0.4 + 0.2 u) × S; "smoke_00" in category 5 at
// Q with the colour and the whole texture; tracks to Q + (0, rise, 0), to
// (2.4 s', 2.4 s' × F), and the alpha in by 0.2 and out from 0.6.
TEST_F(RisingSmoke, DrawsItsSizeThenRisesAndStretches) {
    mix_seed();
    RandomState128 replay = runtime.random;
    const float u = RandomFloatRange(std::pair{0.0f, 1.0f}, replay);
    const float s = (0.4f + 0.2f * u) * 3.0f;
    const float q[3] = {1.0f, -2.0f, 5.0f};
    CBillboard* smoke = SpawnRisingSmoke(runtime, q, 0x64C85032u, 0.4, 3.0f, 12.0f, 4.0f);
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(runtime.random, replay);
    ASSERT_EQ(all_billboards().size(), 1u);
    EXPECT_EQ(texture_key(*smoke), "smoke_00");
    EXPECT_EQ(smoke->category, 5);
    EXPECT_EQ(smoke->lifetime, 0.4);
    EXPECT_EQ(smoke->base.colour, 0x64C85032u);
    EXPECT_EQ(smoke->base.size[0], s);
    EXPECT_EQ(smoke->base.size[1], s);
    EXPECT_EQ(smoke->base.pivot[0], 0.0f);
    EXPECT_EQ(smoke->base.pivot[1], 0.0f);
    EXPECT_EQ(smoke->base.rotation, 0.0f);
    EXPECT_EQ(smoke->base.uv[2], 1.0f);
    EXPECT_EQ(smoke->base.uv[3], 1.0f);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(smoke->base.position[k], q[k]);

    EXPECT_EQ(smoke->position_track.function, &TrackLerp3);
    EXPECT_EQ(smoke->position_track.first, (std::array<float, 3>{1.0f, 10.0f, 5.0f}));
    EXPECT_EQ(smoke->size_track.function, &TrackLerp2);
    EXPECT_EQ(smoke->size_track.first, (std::array<float, 2>{2.4f * s, 2.4f * s * 4.0f}));
    EXPECT_EQ(smoke->alpha_track.function, &TrackFadeInHoldOut);
    EXPECT_EQ(smoke->alpha_track.first[0], 0.2f);
    EXPECT_EQ(smoke->alpha_track.second[0], 0.6f);
    EXPECT_EQ(std::get<curve_t>(smoke->position_track.argument).plain(), &CurveLinear);
    EXPECT_EQ(std::get<curve_t>(smoke->size_track.argument).plain(), &CurveLinear);
    EXPECT_EQ(std::get<curve_t>(smoke->alpha_track.argument).plain(), &CurveLinear);
}

// Half way through its life it stands half the rise up, half grown, at
// full alpha; at the end it is at the top, fully stretched and gone.
TEST_F(RisingSmoke, HalfWayItIsHalfRisenAndAtFullAlpha) {
    const float q[3] = {0.0f, 1.0f, 0.0f};
    CBillboard* smoke = SpawnRisingSmoke(runtime, q, 0x80FFFFFFu, 1.0, 2.0f, 8.0f, 3.0f);
    ASSERT_NE(smoke, nullptr);
    const float s = smoke->base.size[0];
    at(*smoke, 0.5);
    EXPECT_FLOAT_EQ(smoke->current.position[1], 5.0f);
    EXPECT_FLOAT_EQ(smoke->current.size[0], 1.7f * s);
    EXPECT_FLOAT_EQ(smoke->current.size[1], s + (7.2f * s - s) * 0.5f);
    EXPECT_EQ(smoke->current.colour >> 24, 0x80u);
    at(*smoke, 0.999);
    EXPECT_NEAR(smoke->current.position[1], 9.0f, 1e-2f);
    EXPECT_LE(smoke->current.colour >> 24, 1u);
}

// The size is drawn from [0.4, 0.6) × S whatever the seed; a size of 0
// makes a billboard of no size that still registers.
TEST_F(RisingSmoke, SizesStayInTheirRangeAndZeroStillRegisters) {
    for (std::uint32_t seed = 1; seed < 40; ++seed) {
        runtime.random = RandomState128{seed, 0x9E3779B9u * seed, 0x7F4A7C15u, 0x85EBCA6Bu};
        CBillboard* smoke = SpawnRisingSmoke(runtime, kOrigin, 0x64C85032u, 0.4, 10.0f, 1.0f, 1.0f);
        ASSERT_NE(smoke, nullptr);
        EXPECT_GE(smoke->base.size[0], 4.0f);
        EXPECT_LT(smoke->base.size[0], 6.0f);
    }
    CBillboard* none = SpawnRisingSmoke(runtime, kOrigin, 0x64C85032u, 0.4, 0.0f, 1.0f, 1.0f);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->base.size[0], 0.0f);
    EXPECT_EQ(none->size_track.first[1], 0.0f);
}

}  // namespace effect_storm_smoke_test
