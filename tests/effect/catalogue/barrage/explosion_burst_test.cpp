// The explosion bursts, normal and large (numbers 187, 277 and 386): light
// gathering once or twice, the shine, sparks, twenty sheets 6 ms apart
// along random directions and three explosions scaled by 1.2 when large,
// the rings never, and seven sounds.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/barrage/barrage.h"
#include "effect/catalogue/barrage/barrage_fixture.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/factory/factory.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace explosion_burst_test {

// Spawns bursts and reads back what they leave registered in the runtime. No test steps the
// runtime, so each value is as the spawn set it, and a delayed piece still shows its negative
// start time. The first test sends each number of the table through the factory, the second calls
// the helper directly to follow single sheets. Pieces are found by class, by texture key or by
// category, since the spawn returns nothing to hold.
class ExplosionBurst : public barrage_testing::barrage_test {};

struct burst_case_t {
    std::int32_t number;
    bool large;
    // The shine, explosions and sheets are expected to grow by q, while the gathers and rings are
    // compared without it: for 386 at s = 2 an explosion ends at 2.4, but the wide ring's track
    // still ends at 8.
    float q;
};

constexpr burst_case_t kCases[] = {
    {187, false, 1.0f},
    {277, false, 1.0f},
    {386, true, 1.2f},
};

}  // namespace explosion_burst_test

using namespace explosion_burst_test;

TEST_F(ExplosionBurst, LargeGathersTwiceAndScalesAllButTheRings) {
    const float s = 2.0f;
    for (const burst_case_t& c : kCases) {
        // All numbers share one runtime, and the checks below count pieces and compare the whole
        // sound list, so leftovers of the previous number would fail them.
        ClearAllEffects(runtime);
        sounds.clear();
        EffectHandle handle = SpawnEffect(runtime, request_of(c.number, s));
        EXPECT_FALSE(handle) << c.number;

        const auto gathers = effects_of<efEffect::CConcentrate>();
        ASSERT_EQ(gathers.size(), c.large ? 2u : 1u) << c.number;
        EXPECT_EQ(gathers[0]->colour, 0x786464C8u);
        if (c.large) {
            EXPECT_EQ(gathers[1]->colour, 0x78C86432u);
        }
        for (const efEffect::CConcentrate* g : gathers) {
            EXPECT_EQ(g->length, 8.0f * s);
            EXPECT_EQ(g->width, 0.2f);
            EXPECT_EQ(g->category_of_streaks, 5);
            // Compared exactly, so the expected value is widened from float as well: 0.15f becomes
            // about 0.150000006, which is not the double 0.15.
            EXPECT_EQ(g->lifetime, static_cast<double>(0.15f));
            EXPECT_EQ(g->period, static_cast<double>(0.005f));
        }

        // The shine's first flare is 0.6 of 2.5 s q.
        const std::vector<CBillboard*> shine = keyed("shine_00");
        ASSERT_EQ(shine.size(), 2u) << c.number;
        EXPECT_FLOAT_EQ(shine[0]->base.size[0], 0.6f * 2.5f * s * c.q) << c.number;
        EXPECT_FLOAT_EQ(shine[1]->base.size[0], 1.4f * 2.5f * s * c.q) << c.number;
        // Twelve hit sparks and sixteen more.
        EXPECT_EQ(keyed("hit2").size(), 28u) << c.number;

        const auto explosions = effects_of<efEffect::CExplode>();
        ASSERT_EQ(explosions.size(), 3u) << c.number;
        for (const efEffect::CExplode* e : explosions) {
            EXPECT_FLOAT_EQ(e->puffSize, 0.3f * s * c.q) << c.number;
            EXPECT_EQ(e->startRadius, 0.0f);
            EXPECT_FLOAT_EQ(e->endRadius, s * c.q) << c.number;
            EXPECT_EQ(e->colour, 0x8CC85032u);
            EXPECT_EQ(e->lifetime, 0.7);
        }

        // The sheets' half sizes lie within (0.2 .. 0.4) s q.
        const std::vector<CBillboard*> sheets = keyed("explo_16");
        // Twenty sheets, each made as a pair. At s = 2 the half sizes span 0.4 to 0.8, or 0.48 to
        // 0.96 when large; the factors 0.999 and 1.001 leave room for float rounding at the ends.
        ASSERT_EQ(sheets.size(), 40u) << c.number;
        for (const CBillboard* b : sheets) {
            EXPECT_GE(b->base.size[0], 0.2f * s * c.q * 0.999f) << c.number;
            EXPECT_LE(b->base.size[0], 0.4f * s * c.q * 1.001f) << c.number;
            EXPECT_EQ(b->lifetime, 0.7);
            EXPECT_EQ(b->depth_test, 0);
        }

        // The rings keep 2 s and 4 s.
        const std::vector<CBillboard*> rings = keyed("circle_11");
        ASSERT_EQ(rings.size(), 2u);
        EXPECT_EQ(rings[0]->size_track.first[0], 2.0f * s);
        EXPECT_EQ(rings[0]->time, 0.0);
        EXPECT_EQ(rings[1]->time, -0.08);
        EXPECT_EQ(rings[1]->base.colour, 0x64C83232u);
        const std::vector<CBillboard*> wide = keyed("circle_04");
        ASSERT_EQ(wide.size(), 1u);
        EXPECT_EQ(wide[0]->size_track.first[0], 4.0f * s);
        EXPECT_EQ(wide[0]->base.colour, 0x64FFFFFFu);

        // Vector equality also fixes the order and the number of the sounds, alike for normal and
        // large.
        EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef073", u"ef060", u"ef061", u"ef704",
                                                       u"ef803", u"ef703", u"ef078c"}))
            << c.number;
    }
}

// Sheet i (a pair, categories 2 and 5) lies i s / 40 from the point and
// starts 0.006 i s late: the first sits at the point at once.
TEST_F(ExplosionBurst, SheetsStepOutFromThePointSixMillisecondsApart) {
    const float s = 4.0f;
    mix_seed();
    SpawnExplosionBurst(runtime, kP, s, false);
    // Taking category 2 alone picks one sheet of each pair, hence 20 here and not 40.
    const std::vector<CBillboard*> back = billboards(2);
    std::vector<CBillboard*> sheets;
    for (CBillboard* b : back) {
        if (texture_key(*b) == "explo_16")
            sheets.push_back(b);
    }
    ASSERT_EQ(sheets.size(), 20u);
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const float* const at = sheets[i]->base.position;
        const float d =
            std::sqrt((at[0] - kP[0]) * (at[0] - kP[0]) + (at[1] - kP[1]) * (at[1] - kP[1]) +
                      (at[2] - kP[2]) * (at[2] - kP[2]));
        // The direction is random, so only the distance can be foretold: with s = 4, sheet 10 lies
        // 10 * 4 / 40 = 1 away and has time -0.06.
        EXPECT_NEAR(d, static_cast<float>(i) * s / 40.0f, 1e-5f) << i;
        EXPECT_DOUBLE_EQ(sheets[i]->time, -0.006 * static_cast<double>(i)) << i;
    }
    // Sheet 0 has a zero offset whatever its direction, so exact equality holds.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(sheets[0]->base.position[k], kP[k]);
    EXPECT_EQ(sheets[0]->time, 0.0);
    EXPECT_TRUE(dynamic_cast<CBBSprite*>(sheets[0]) != nullptr);
}
