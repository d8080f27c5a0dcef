// The god power: its charge shells and their sounds, the burst in the step
// that reaches the charge time (on the first update without shells), the
// sparks' colour table, the rings by direction, its end, and shells whose
// mesh cannot be built; its numbers.

#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/storm/storm.h"
#include "effect/catalogue/storm/storm_fixture.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace effect_godpower_test {

constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};
constexpr float kUp[3] = {0.0f, 1.0f, 0.0f};

class GodPower : public storm_testing::storm_test {
protected:
    // The cone shells (models) made since the last call.
    std::vector<CEffectModel*> fresh_models() {
        std::vector<CEffectModel*> out;
        for (CEffectModel* m : models()) {
            bool old = false;
            for (CEffectModel* s : seen_)
                old = old || s == m;
            if (!old)
                out.push_back(m);
        }
        seen_ = models();
        return out;
    }
    std::size_t burst_hits() const { return effects_of<efEffect::CHitThrust2>().size(); }

private:
    std::vector<CEffectModel*> seen_;
};

// Six shells: each a 0.3 s cone of scale (3.6 s, -2, 3.6 s) drifting 0.6 s
// along D while it narrows and lengthens, 0.15 i s late with its two
// sounds; clear at the top ring, 150 at the bottom, turned onto D.
TEST_F(GodPower, ChargeShellsComeOneAfterAnotherWithTheirSounds) {
    const float d[3] = {0.0f, 0.0f, 2.0f};
    auto* power = new efEffect::CGodPower(runtime, kAt, d, 6, 2.0f);
    EXPECT_DOUBLE_EQ(power->chargeTime, 0.15 * 6);
    EXPECT_EQ(power->direction[2], 1.0f);
    const std::vector<CEffectModel*> shells = models();
    ASSERT_EQ(shells.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        CEffectModel* const m = shells[i];
        EXPECT_NEAR(m->time, -0.15 * static_cast<double>(i), 1e-12);
        EXPECT_EQ(m->lifetime, 0.3);
        EXPECT_EQ(m->category, 5);
        EXPECT_EQ(m->base.scale[0], 7.2f);
        EXPECT_EQ(m->base.scale[1], -2.0f);
        EXPECT_EQ(m->position_track.first, (std::array<float, 3>{1.0f, 2.0f, 3.0f + 1.0f * 1.2f}));
        EXPECT_EQ(m->scale_track.first, (std::array<float, 3>{1.2f, -8.0f, 1.2f}));
        EXPECT_EQ(m->base.first_colour, 0x00FFFFFFu);
        EXPECT_EQ(m->base.last_colour, 0x96FFFFFFu);
        EXPECT_EQ(m->turn_to_axis, 1);
        EXPECT_EQ(m->axis[2], 1.0f);
        EXPECT_EQ(texture_key(m->texture.get()), "effect06");
    }
    // The first pair plays at once, the others wait out their delays.
    EXPECT_EQ(heard(u"ef109"), 1);
    EXPECT_EQ(heard(u"ef70z"), 1);
    for (const char16_t* key : {u"ef109", u"ef70z"}) {
        std::vector<double> delays;
        for (const CSoundEffect* se : effects_of<CSoundEffect>()) {
            if (se->key() == key)
                delays.push_back(-se->time);
        }
        ASSERT_EQ(delays.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_NEAR(delays[i], 0.15 * static_cast<double>(i + 1), 1e-12);
    }
}

// Six shells: nothing until 0.9 s; the burst (streaks, a thrust hit of
// half the size with flag 1, six sounds) in the step that reaches it.
TEST_F(GodPower, SixShellsBurstAtPointNine) {
    auto* power = new efEffect::CGodPower(runtime, kAt, kUp, 6, 1.0f);
    step(0.0);
    sounds.clear();
    double t = 0.0;
    while (t + 0.05 < 0.9 - 1e-9) {
        step(0.05);
        t += 0.05;
        ASSERT_EQ(burst_hits(), 0u) << t;
        ASSERT_TRUE(keyed("ball_02").empty());
    }
    EXPECT_EQ(heard(u"ef044"), 0);
    step(0.05);
    ASSERT_EQ(burst_hits(), 1u);
    const efEffect::CHitThrust2* hit = effects_of<efEffect::CHitThrust2>()[0];
    EXPECT_EQ(hit->blue, 1);
    EXPECT_EQ(hit->size, 0.5f);
    EXPECT_EQ(keyed("spark_ball").size(), 24u);
    for (const char16_t* key : {u"ef044", u"ef048", u"ef082", u"ef703", u"ef931", u"ef933"})
        EXPECT_EQ(heard(key), 1) << static_cast<char>(key[2]);
    EXPECT_TRUE(alive(power));
}

// Mended: with no shells the charge time is 0 and the burst comes in the
// first update (of no time), as it does with a negative count.
TEST_F(GodPower, NoShellsBurstOnTheFirstUpdate) {
    for (const std::int32_t count : {0, -3}) {
        ClearAllEffects(runtime);
        auto* power = new efEffect::CGodPower(runtime, kAt, kUp, count, 1.0f);
        EXPECT_EQ(power->chargeTime, 0.0);
        EXPECT_TRUE(models().empty());
        step(0.0);
        EXPECT_EQ(burst_hits(), 1u) << count;
        step(1.0 / 60.0);
        EXPECT_EQ(burst_hits(), 1u) << count;
    }
}

// The 24 sparks: one per 0.02 s, their colours the table of twelve twice,
// 0.4 s "ball_02" quads of size s flying 5 s along D, over the scene.
TEST_F(GodPower, SparkColoursRunTheTableTwice) {
    const std::uint32_t table[12] = {0x64FFFFFFu, 0x6464FA14u, 0x6432C832u, 0x646464C8u,
                                     0x643232C8u, 0x64643296u, 0x64969632u, 0x64C86432u,
                                     0x64C85032u, 0x64C83232u, 0x64C86496u, 0x64FFFFFFu};
    const float d[3] = {3.0f, 0.0f, 4.0f};
    auto* power = new efEffect::CGodPower(runtime, kAt, d, 0, 2.0f);
    // Stepped by hand, half way between marks, so no piece ends and no
    // address comes back for a new spark.
    power->Update(0.0);
    std::vector<std::uint32_t> colours;
    std::vector<CBillboard*> seen;
    for (int k = 1; k <= 30; ++k) {
        power->time = (k + 0.5) * 0.02;
        power->Update(0.02);
        for (CBillboard* b : keyed("ball_02")) {
            bool old = false;
            for (CBillboard* s : seen)
                old = old || s == b;
            if (old)
                continue;
            seen.push_back(b);
            colours.push_back(b->base.colour);
            EXPECT_EQ(b->lifetime, 0.4);
            EXPECT_EQ(b->base.size[0], 2.0f);
            EXPECT_EQ(b->depth_test, 0);
            EXPECT_FLOAT_EQ(b->position_track.first[0], 1.0f + 0.6f * 10.0f);
            EXPECT_FLOAT_EQ(b->position_track.first[2], 3.0f + 0.8f * 10.0f);
            EXPECT_EQ(b->alpha_track.first[0], 0.1f);
        }
    }
    EXPECT_EQ(power->sparkCount, 24);
    ASSERT_EQ(colours.size(), 24u);
    for (std::size_t i = 0; i < 24; ++i)
        EXPECT_EQ(colours[i], table[i % 12]) << i;
}

// Straight up the three rings start at P itself; along any other direction
// 0.8 s ahead on D, coming back to P while they widen to 4.8 s.
TEST_F(GodPower, RingsStartAtThePointOnlyStraightUp) {
    struct case_t {
        std::array<float, 3> direction;
        std::array<float, 3> start;
    };
    const float s = 2.0f;
    for (const case_t& c : {case_t{{0.0f, 1.0f, 0.0f}, {1.0f, 2.0f, 3.0f}},
                            case_t{{0.0f, 0.0f, 1.0f}, {1.0f, 2.0f, 3.0f + 1.6f}},
                            case_t{{1.0f, 0.0f, 0.0f}, {1.0f + 1.6f, 2.0f, 3.0f}}}) {
        ClearAllEffects(runtime);
        (void)fresh_models();
        new efEffect::CGodPower(runtime, kAt, c.direction.data(), 0, s);
        step(0.0);
        step(0.1);
        const std::vector<CEffectModel*> rings = fresh_models();
        ASSERT_EQ(rings.size(), 1u);
        CEffectModel* const ring = rings[0];
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(ring->base.position[k], c.start[static_cast<std::size_t>(k)]);
        EXPECT_EQ(ring->position_track.first, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
        EXPECT_EQ(std::get<curve_t>(ring->position_track.argument).plain(), &CurvePow2);
        EXPECT_EQ(ring->scale_track.first, (std::array<float, 3>{9.6f, -2.0f, 9.6f}));
        EXPECT_EQ(ring->base.scale[0], 1.6f);
        EXPECT_EQ(ring->base.scale[1], -8.0f);
        EXPECT_EQ(ring->lifetime, 0.4);
        EXPECT_EQ(ring->base.last_colour >> 24, 150u);
    }
}

// It ends in the step that makes the 24th spark and the 3rd ring: 23
// marks of 0.02 s after the first spark, about 0.48 s after a burst at
// 0.3 s (two shells), in steps of 0.01 s.
TEST_F(GodPower, EndsWhenSparksAndRingsAreOut) {
    auto* power = new efEffect::CGodPower(runtime, kAt, kUp, 2, 1.0f);
    std::int32_t sparks = 0;
    std::int32_t rings = 0;
    double t = 0.0;
    step(0.0);
    while (alive(power)) {
        sparks = power->sparkCount;
        rings = power->ringCount;
        step(0.01);
        t += 0.01;
        ASSERT_LT(t, 2.0);
    }
    EXPECT_GE(t, 0.3 + 0.46 - 1e-9);
    EXPECT_LE(t, 0.3 + 0.48 + 1e-9);
    EXPECT_TRUE(sparks == 23 || rings == 2);
}

// A zero direction normalises to nothing: the shells stay upright at the
// point, the sparks and rings stay there, every value finite.
TEST_F(GodPower, AZeroDirectionKeepsEverythingAtThePoint) {
    const float d[3] = {0.0f, 0.0f, 0.0f};
    auto* power = new efEffect::CGodPower(runtime, kAt, d, 1, 1.0f);
    std::size_t seen = 0;
    step(0.0);
    for (int i = 0; i < 60 && alive(power); ++i) {
        step(0.02);
        seen += models().size();
        for (CEffectModel* m : models()) {
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(std::isfinite(m->base.position[k]));
        }
        for (CBillboard* b : all_billboards())
            EXPECT_TRUE(finite(b->base));
        for (CBillboard* b : keyed("ball_02"))
            EXPECT_EQ(b->position_track.first, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
    }
    EXPECT_FALSE(alive(power));
    EXPECT_GT(seen, 0u);
}

// A shell whose mesh cannot be built is left out with its sounds; a ring
// that cannot be built still counts.
TEST_F(GodPower, ShellsWithoutAMeshAreLeftOutWithTheirSounds) {
    recorder_.FailCall("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
    auto* power = new efEffect::CGodPower(runtime, kAt, kUp, 4, 1.0f);
    EXPECT_TRUE(models().empty());
    EXPECT_EQ(heard(u"ef109"), 0);
    std::int32_t rings = 0;
    double t = 0.0;
    step(0.0);
    while (alive(power) && t < 2.0) {
        rings = power->ringCount;
        step(0.01);
        t += 0.01;
    }
    recorder_.ClearFailures();
    EXPECT_FALSE(alive(power));
    EXPECT_LE(t, 0.6 + 0.48 + 1e-9);
    EXPECT_EQ(rings, 3);
    EXPECT_TRUE(models().empty());
}

// 67: a god power straight up with six shells of size s and a quad; 193
// and 577 two shells along (sin a, 0, cos a).
TEST_F(GodPower, TheNumbersAimTheirPower) {
    EffectHandle h67 = SpawnEffect(runtime, request_of(67, 3.0f));
    EXPECT_FALSE(h67);
    auto powers = effects_of<efEffect::CGodPower>();
    ASSERT_EQ(powers.size(), 1u);
    EXPECT_DOUBLE_EQ(powers[0]->chargeTime, 0.9);
    EXPECT_EQ(powers[0]->direction[1], 1.0f);
    EXPECT_EQ(powers[0]->size, 3.0f);
    EXPECT_EQ(keyed("ball_03").size(), 1u);
    for (const std::int32_t number : {193, 577}) {
        ClearAllEffects(runtime);
        EffectRequest request = request_of(number, 2.0f);
        request.rotation[0] = 0.5f;
        EffectHandle h = SpawnEffect(runtime, request);
        EXPECT_FALSE(h);
        powers = effects_of<efEffect::CGodPower>();
        ASSERT_EQ(powers.size(), 1u);
        EXPECT_DOUBLE_EQ(powers[0]->chargeTime, 0.3);
        EXPECT_FLOAT_EQ(powers[0]->direction[0], std::sin(0.5f));
        EXPECT_FLOAT_EQ(powers[0]->direction[2], std::cos(0.5f));
        EXPECT_EQ(models().size(), 2u);
    }
}

}  // namespace effect_godpower_test
