// The falling petals: one petal's draws and tracks, the petal limit and the
// step that ends the fountain, a refused petal, the delay, the petal
// numbers (718 to 721) and the leaf healing.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/d3dx_math.h"
#include "base/math/random.h"
#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/ground/ground_fixture.h"
#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/shared/markers.h"
#include "effect/factory/factory.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_random.h"

namespace effect_sakura_test {

using namespace tavrin::effect;

// Tests the petal fountain from a single petal's random draws up to the numbers and the healing
// that build on it. A fountain registers itself with the runtime, emits petals as billboards while
// its clock runs, and ends in the step in which its petal count reaches the limit. So the tests
// read a fountain's fields before stepping that far, and afterwards look only at the petals or ask
// whether the fountain is alive. Cases run in a loop clear the runtime between rows.
class EffectSakura : public ground_testing::ground_test {
protected:
    // A fountain at (1, 5, 3) with petal size 0.5, spread 10, ground height 2 and lifetime 2.0 s,
    // the values the checks below work from. There is no delete because the constructor registers
    // it with the runtime.
    efEffect::CSakura* fountain(std::int32_t limit, bool hold = true, std::int32_t layer = 2,
                                double delay = 0.0) {
        const float at[3] = {1.0f, 5.0f, 3.0f};
        return new efEffect::CSakura(runtime, u"sakura", at, 0.5f, 0xD2FFFFFFu, 10.0f, limit, 2.0f,
                                     layer, hold, 2.0, delay);
    }
};

TEST_F(EffectSakura, IsRegisteredInLayerSixteenAndStartsLate) {
    efEffect::CSakura* const f = fountain(120, true, 2, 0.25);
    EXPECT_TRUE(alive(f));
    EXPECT_EQ(f->category, 16);
    // The delay is kept as a negative starting clock: with 0.25 the fountain has to count up to 0
    // before its periods begin.
    EXPECT_EQ(f->time, -0.25);
    EXPECT_EQ(f->texture, u"sakura");
}

// A petal's draws in order, and its primitive and tracks.
TEST_F(EffectSakura, APetalDashesOutAndDriftsDownToTheGround) {
    // With a limit of 1 the step makes one petal, so the random state afterwards reflects that
    // petal's draws alone.
    efEffect::CSakura* const f = fountain(1);
    step(0.0);
    mix_seed();
    RandomState128 r = runtime.random;
    step(0.015);
    const auto u = [&r] { return RandomFloatRange({0.0f, 1.0f}, r); };
    // A factor of 0.9 to 1.1 on the 2.0 s lifetime, so 1.8 to 2.2 s. It is drawn as a double and
    // uses two words of the generator, where a float uses one.
    const double life = RandomUniformReal({0.9, 1.1}, r) * 2.0;
    const float a = u() * 6.2831855f;
    const float elevation = u() * 6.2831855f;
    const float azimuth = u() * 6.2831855f;
    float dir[3];
    DirectionFromAngles(elevation, azimuth, dir);
    // Only the height of the random direction is used, without its sign, so no petal starts
    // downward. The horizontal part always has length 0.7: at a height of 0.7 the petal leaves at
    // 45 degrees, at 0 it leaves level.
    const D3DXVECTOR3 out(0.7f * std::cos(a), std::fabs(dir[1]), 0.7f * std::sin(a));
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, &out);
    const float q[3] = {1.0f + v.x, 5.0f + v.y, 3.0f + v.z};
    // A factor of 0.75 to 1.25 on the petal size 0.5, so 0.375 to 0.625.
    const float e = RandomFloatRange({0.75f, 1.25f}, r) * 0.5f;
    const float rotation = u() * 6.2831855f;
    // The draws from here on set up the tracks and are made only for a petal the layer accepted; a
    // refused one stops after the rotation. The reach k lies between 6 and 9 for a spread of 10.
    const float k = RandomFloatRange({0.6f, 0.9f}, r) * 10.0f;
    const std::int32_t phase = RandomRange(RandomRangePair{0, 2147483647}, r) % 100;
    const float start = (0.6f * u() - 0.3f) * 3.1415927f;
    const float rate = (16.0f * u() - 8.0f) * 3.1415927f;
    EXPECT_EQ(runtime.random, r);
    // The fountain ends in the same step that makes its last petal, not in the next one.
    EXPECT_FALSE(alive(f));

    const std::vector<CBillboard*> petals = in(2, "sakura");
    ASSERT_EQ(petals.size(), 1u);
    auto* const p = dynamic_cast<CPrimitive*>(petals[0]);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->lifetime, life);
    EXPECT_EQ(p->base.position[0], q[0]);
    EXPECT_EQ(p->base.position[1], q[1]);
    EXPECT_EQ(p->base.size[0], e);
    EXPECT_EQ(p->base.rotation, rotation);
    EXPECT_EQ(p->base.colour, 0xD2FFFFFFu);
    EXPECT_EQ(p->mode, 0);
    EXPECT_EQ(p->face_camera, 0);
    EXPECT_EQ(p->position_track.function, &TrackDashDriftHold);
    EXPECT_EQ(phase_of(p->position_track.argument), phase);
    // The dash covers 0.7 of the whole sideways way, as 0.91 = 0.7 × 1.3. For k = 6 and v.x = 0.5
    // it ends 2.73 from the start and the drift ends 3.9 from it.
    EXPECT_EQ(p->position_track.first[0], q[0] + 0.91f * k * v.x);
    EXPECT_EQ(p->position_track.first[1], q[1] + 0.7f * k * v.y);
    EXPECT_EQ(p->position_track.second[0], q[0] + 1.3f * k * v.x);
    // The final height is the fountain's ground height, whatever direction the petal took.
    EXPECT_EQ(p->position_track.second[1], 2.0f);
    EXPECT_EQ(p->size_track.function, &TrackFlipHold);
    // This track carries no goal size: its first values are 0 and the petal's size, its second
    // ones the starting angle, within 0.3π either way, and the turning rate, within 8π either way.
    EXPECT_EQ(p->size_track.first[0], 0.0f);
    EXPECT_EQ(p->size_track.first[1], e);
    EXPECT_EQ(p->size_track.second[0], start);
    EXPECT_EQ(p->size_track.second[1], rate);
    EXPECT_EQ(p->alpha_track.function, &TrackFadeInHoldOut);
    EXPECT_EQ(p->alpha_track.second[0], 0.9f);
}

TEST_F(EffectSakura, WithoutHoldThePetalsKeepDrifting) {
    const float at[3] = {0.0f, 0.0f, 0.0f};
    efEffect::CSakura* const f =
        SpawnSakura(runtime, u"maple", at, 0.4f, 0xF0643296u, 12.0f, 5, -5.0f, 5, 1.5, 0.0);
    // Read before any step, because the first full period reaches the limit of 5 and ends the
    // fountain.
    EXPECT_FALSE(f->hold);
    step(0.0);
    // Slightly more than the 0.01 s period, so that rounding cannot leave the clock just short of
    // the boundary.
    step(0.011);
    const std::vector<CBillboard*> petals = in(5, "maple");
    ASSERT_EQ(petals.size(), 5u);
    EXPECT_EQ(petals[0]->position_track.function, &TrackDashDrift);
    EXPECT_EQ(petals[0]->size_track.function, &TrackFlip);
}

// The check follows each petal: a limit of 0 or less still makes one.
TEST_F(EffectSakura, ALimitOfZeroOrLessMakesOnePetal) {
    for (const std::int32_t limit : {0, -5}) {
        efEffect::CSakura* const f = fountain(limit);
        step(0.0);
        EXPECT_TRUE(alive(f));
        step(0.05);
        EXPECT_FALSE(alive(f)) << limit;
        EXPECT_EQ(in(2, "sakura").size(), 1u) << limit;
        // Petals live at least 1.8 s, so without this the first row's petal would still be there
        // and the second row would count two.
        tavrin::effect::ClearAllEffects(runtime);
    }
}

// Ten petals per 0.01 s: at 1/60 s steps the 120th petal comes in step 8.
TEST_F(EffectSakura, OneHundredAndTwentyPetalsEndInStepEight) {
    efEffect::CSakura* const f = fountain(120);
    step(0.0);
    int steps = 0;
    // The cap of 20 keeps the test from looping for ever should the fountain never end.
    while (alive(f) && steps < 20) {
        step(1.0 / 60.0);
        ++steps;
    }
    // 120 petals need twelve periods, 0.12 s. Seven steps reach 0.117 s and 110 petals; the eighth
    // reaches 0.133 s and stops at 120 although a thirteenth period has passed.
    EXPECT_EQ(steps, 8);
    EXPECT_EQ(f == nullptr, false);
    EXPECT_EQ(in(2, "sakura").size(), 120u);
}

// A refused petal counts: only its placing draws are made (two for the lifetime, five more).
TEST_F(EffectSakura, ARefusedPetalStillCounts) {
    efEffect::CSakura* const f = fountain(3, true, 16);
    step(0.0);
    const RandomState128 before = runtime.random;
    step(0.011);
    EXPECT_FALSE(alive(f));
    // All three petals are refused, yet each one counts toward the limit: the fountain ends after
    // 21 words with nothing drawn.
    EXPECT_EQ(runtime.random, advanced(before, 3 * 7));
    EXPECT_TRUE(all_billboards().empty());
}

// 718 to 721: the texture, size and colour by number; param1 0 gives a
// lifetime of 2.0 s (petals 1.8 .. 2.2 s).
TEST_F(EffectSakura, ThePetalNumbersFallTwoSizesToTheRequestsHeight) {
    struct row_t {
        std::int32_t number;
        const char* key;
        float size;
        std::uint32_t colour;
    };
    for (const row_t row :
         {row_t{718, "sakura", 0.5f, 0xD2FFFFFFu}, row_t{719, "maple", 0.8f, 0xE1FFFFFFu},
          row_t{720, "ginkgo", 0.7f, 0xE1FFFFFFu}, row_t{721, "plume", 0.8f, 0xD2FFFFFFu}}) {
        EffectHandle handle = SpawnEffect(runtime, request_of(row.number, 2.0f));
        // The number returns an empty handle although it leaves a fountain running, so the
        // fountain is found through the runtime's effects instead.
        EXPECT_FALSE(handle);
        const std::vector<efEffect::CSakura*> made = effects_of<efEffect::CSakura>();
        ASSERT_EQ(made.size(), 1u) << row.number;
        const efEffect::CSakura& f = *made[0];
        // The request's height 2 plus two sizes of 2; the petals then fall back to 2, the ground
        // height checked below.
        EXPECT_EQ(f.position[1], 6.0f);
        EXPECT_EQ(f.petal_size, row.size * 2.0f);
        EXPECT_EQ(f.colour, row.colour);
        EXPECT_EQ(f.spread, 20.0f);
        EXPECT_EQ(f.limit, 120);
        EXPECT_EQ(f.ground_height, 2.0f);
        EXPECT_EQ(f.layer, 2);
        EXPECT_TRUE(f.hold);
        EXPECT_EQ(f.lifetime, 2.0);
        step(0.0);
        // Ten steps are 0.167 s: more than the eight that make all 120 petals, and far less than
        // the shortest petal life, so none has gone yet.
        for (int i = 0; i < 10; ++i)
            step(1.0 / 60.0);
        const std::vector<CBillboard*> petals = in(2, row.key);
        EXPECT_EQ(petals.size(), 120u) << row.number;
        for (const CBillboard* p : petals) {
            EXPECT_GE(p->lifetime, 1.8);
            EXPECT_LE(p->lifetime, 2.2);
        }
        tavrin::effect::ClearAllEffects(runtime);
    }
}

TEST_F(EffectSakura, TheSecondParameterDelaysThePetals) {
    EffectRequest request = request_of(718);
    request.set_param1(3.0f);
    request.param2 = 0.5f;
    EffectHandle handle = SpawnEffect(runtime, request);
    ASSERT_EQ(effects_of<efEffect::CSakura>().at(0)->lifetime, 3.0);
    double t = 0.0;
    step(0.0);
    // The loop makes 30 steps and stops at 0.5 s, when the fountain's clock has only just come to
    // 0. The first petals are due 0.01 s later, within the three steps that follow.
    while (t < 0.49) {
        step(1.0 / 60.0);
        t += 1.0 / 60.0;
        EXPECT_TRUE(in(2, "sakura").empty()) << t;
    }
    for (int i = 0; i < 3; ++i)
        step(1.0 / 60.0);
    EXPECT_FALSE(in(2, "sakura").empty());
}

// Mended: a NaN or infinite delay held the petals back for ever.
TEST_F(EffectSakura, ANonFiniteDelayReadsAsNone) {
    EffectRequest request = request_of(718);
    request.param2 = std::numeric_limits<float>::quiet_NaN();
    EffectHandle handle = SpawnEffect(runtime, request);
    // A NaN clock would fail every comparison with a boundary, and this check too, so a start of 0
    // shows that the delay was dropped.
    EXPECT_EQ(effects_of<efEffect::CSakura>().at(0)->time, 0.0);
}

// The healing area and three leaf fountains 0.2 s apart.
TEST_F(EffectSakura, LeafHealingMakesThreeLeafFountains) {
    const float at[3] = {1.0f, 2.0f, 3.0f};
    SpawnLeafHealing(runtime, at, 2.0f, 4.0f);
    EXPECT_EQ(effects_of<efEffect::CAreaHealing>().size(), 1u);
    const std::vector<efEffect::CSakura*> made = effects_of<efEffect::CSakura>();
    ASSERT_EQ(made.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(made[i]->texture, u"leaf00");
        // The starting clocks are 0, -0.2 and -0.4, so the check also relies on the fountains
        // being listed in the order they were made.
        EXPECT_DOUBLE_EQ(made[i]->time, -0.2 * i);
        // Seven tenths of the height 4 above the target, so 4.8, while the leaves land at the
        // target's own height of 2.
        EXPECT_EQ(made[i]->position[1], 2.0f + 0.7f * 4.0f);
        EXPECT_EQ(made[i]->spread, 0.9f * 2.0f * 1.4f);
        EXPECT_EQ(made[i]->limit, 18);
        EXPECT_EQ(made[i]->ground_height, 2.0f);
        EXPECT_EQ(made[i]->lifetime, 3.0);
        EXPECT_TRUE(made[i]->hold);
    }
}

// Mended: the leaf count came from the size unchecked.
TEST_F(EffectSakura, LeafHealingChecksItsLeafCount) {
    struct row_t {
        float size;
        std::int32_t limit;
    };
    const float at[3] = {0.0f, 0.0f, 0.0f};
    for (const row_t row :
         {row_t{std::numeric_limits<float>::quiet_NaN(), 0}, row_t{1e9f, 1000}, row_t{-3.0f, 0}}) {
        // Converting a NaN or a value too large for an integer is undefined in C++, so the count
        // has to be bounded first: NaN and negative sizes give 0, huge ones 1000.
        SpawnLeafHealing(runtime, at, row.size, 1.0f);
        for (const efEffect::CSakura* f : effects_of<efEffect::CSakura>())
            EXPECT_EQ(f->limit, row.limit) << row.size;
        // Fountains left from one row would be listed again in the next and compared with the
        // wrong limit.
        tavrin::effect::ClearAllEffects(runtime);
    }
}

}  // namespace effect_sakura_test
