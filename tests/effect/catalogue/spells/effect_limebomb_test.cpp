// The lime bomb: its rings and fragments on time, the fragments' embers,
// glow and meteor, the meteors' two flights and impacts, the flame strip's
// draws and number 211.

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/missile/missile.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/ramp_curves.h"
#include "effect/catalogue/spells/spells.h"
#include "effect/catalogue/spells/spells_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_beam.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace limebomb_test {

class LimeBomb : public spells_testing::spells_test {
protected:
    const float p_[3] = {1.0f, 2.0f, -3.0f};

    std::vector<efEffect::CLimeBombFire*> fires() const {
        return effects_of<efEffect::CLimeBombFire>();
    }
    std::vector<efEffect::CLimeBombMeteo*> meteors() const {
        return effects_of<efEffect::CLimeBombMeteo>();
    }
};

}  // namespace limebomb_test

using namespace limebomb_test;

TEST_F(LimeBomb, TheRingShrinksToItsSizeAndTurnsOrange) {
    new efEffect::CLimeBomb(runtime, p_, 17.0f, 3.0);
    const std::vector<CPrimitive*> rings = primitives("s_ring0");
    ASSERT_EQ(rings.size(), 1u);
    CPrimitive* ring = rings[0];
    EXPECT_EQ(ring->category, 5);
    EXPECT_EQ(ring->mode, 0);
    EXPECT_EQ(ring->face_camera, 0);
    EXPECT_EQ(ring->axis[1], 1.0f);
    EXPECT_EQ(ring->lifetime, 3.0);
    EXPECT_FLOAT_EQ(ring->base.position[1], 2.1f);
    EXPECT_EQ(ring->base.size[0], 102.0f);
    EXPECT_EQ(ring->base.colour, 0xB4286408u);
    EXPECT_EQ(ring->size_track.function, &TrackLerp2);
    EXPECT_EQ(ring->size_track.argument, track_argument_t(curve_t(CurveSqrtRamp)));
    EXPECT_EQ(ring->size_track.first[0], 17.0f);
    EXPECT_EQ(ring->rotation_track.first[0], 0.21991149f);
    EXPECT_EQ(ring->colour_track.function, &TrackLerpColor);
    EXPECT_EQ(ring->colour_track.argument, track_argument_t(curve_t(CurveDelayedRamp)));
    EXPECT_FLOAT_EQ(ring->colour_track.first[0], 200.0f / 255.0f);
    EXPECT_FLOAT_EQ(ring->colour_track.first[1], 100.0f / 255.0f);
    EXPECT_FLOAT_EQ(ring->colour_track.first[2], 50.0f / 255.0f);
    EXPECT_FLOAT_EQ(ring->colour_track.first[3], 1.0f);
    EXPECT_EQ(ring->alpha_track.first[0], 0.2f);
    EXPECT_EQ(ring->alpha_track.second[0], 0.9f);
    // A fifth of the way through its life it has shrunk to its size.
    at(*ring, 0.6);
    EXPECT_FLOAT_EQ(ring->current.size[0], 17.0f);
}

// Number 211 (L 3 s): the second ring at 0.6 s, the 33 fragments at 0.9 s,
// then the bomb is gone.
TEST_F(LimeBomb, SecondRingAtTwoTenthsAndFragmentsAtThreeTenths) {
    auto* bomb = new efEffect::CLimeBomb(runtime, p_, 17.0f, 3.0);
    double ringAt = -1.0;
    double firesAt = -1.0;
    double t = 0.0;
    for (int i = 0; i < 120 && alive(bomb); ++i) {
        const double dt = i == 0 ? 0.0 : 1.0 / 60.0;
        const double before = bomb->time;
        step(dt);
        t = before + dt;
        if (ringAt < 0.0 && primitives("s_ring0").size() == 2u)
            ringAt = t;
        if (firesAt < 0.0 && !fires().empty())
            firesAt = t;
    }
    EXPECT_FALSE(alive(bomb));
    EXPECT_GE(ringAt, 0.6 - 1e-9);
    EXPECT_LT(ringAt, 0.6 + 1.0 / 60.0);
    EXPECT_GE(firesAt, 0.9 - 1e-9);
    EXPECT_LT(firesAt, 0.9 + 1.0 / 60.0);
    ASSERT_EQ(fires().size(), 33u);
    EXPECT_EQ(heard(u"ef063"), 1);
    EXPECT_EQ(heard(u"ef064"), 1);
    EXPECT_EQ(heard(u"ef077"), 1);

    const std::vector<CPrimitive*> rings = primitives("s_ring0");
    CPrimitive* second = rings[0]->lifetime == 0.7 ? rings[0] : rings[1];
    EXPECT_EQ(second->lifetime, 0.7);
    EXPECT_EQ(second->base.size[0], 17.0f);
    EXPECT_EQ(second->base.colour, 0x50286408u);
    EXPECT_FLOAT_EQ(second->size_track.first[0], 30.6f);
    EXPECT_EQ(second->alpha_track.first[0], 0.0f);
    EXPECT_EQ(second->alpha_track.second[0], 0.5f);
}

// The fragments in order: outer and inner by sixteenths of a turn, then
// the centre one; fuses of 0.3 to 0.7 L, the centre 0.8 L from above.
TEST_F(LimeBomb, FragmentsLieOnTwoCirclesAndTheCentre) {
    auto* bomb = new efEffect::CLimeBomb(runtime, p_, 10.0f, 2.0);
    step(0.0);
    step(0.7);
    ASSERT_FALSE(alive(bomb));
    const std::vector<efEffect::CLimeBombFire*> f = fires();
    ASSERT_EQ(f.size(), 33u);
    for (int i = 0; i < 16; ++i) {
        const float a = static_cast<float>(i) * 0.39269909f;
        const efEffect::CLimeBombFire* outer = f[static_cast<std::size_t>(2 * i)];
        const efEffect::CLimeBombFire* inner = f[static_cast<std::size_t>(2 * i + 1)];
        EXPECT_FLOAT_EQ(outer->position[0], 1.0f + 10.0f * std::cos(a));
        EXPECT_FLOAT_EQ(outer->position[2], -3.0f + 10.0f * std::sin(a));
        EXPECT_FLOAT_EQ(inner->position[0], 1.0f + 5.0f * std::cos(a));
        EXPECT_EQ(outer->position[1], 2.0f);
        EXPECT_EQ(outer->sound, 1);
        EXPECT_EQ(inner->sound, 0);
        for (const efEffect::CLimeBombFire* fire : {outer, inner}) {
            EXPECT_EQ(fire->fromAbove, 0);
            EXPECT_EQ(fire->size, 1.0f);
            EXPECT_EQ(fire->secondDuration, 1.0);
            EXPECT_GE(fire->lifetime, 0.6);
            EXPECT_LT(fire->lifetime, 1.4);
        }
    }
    const efEffect::CLimeBombFire* centre = f[32];
    EXPECT_EQ(centre->position[0], 1.0f);
    EXPECT_EQ(centre->lifetime, 1.6);
    EXPECT_EQ(centre->size, 3.0f);
    EXPECT_EQ(centre->fromAbove, 1);
    EXPECT_EQ(centre->sound, 1);
}

// One step across 0.2 L and 0.3 L makes the ring and then the fragments.
TEST_F(LimeBomb, OneStepAcrossBothMarksMakesTheRingFirst) {
    auto* bomb = new efEffect::CLimeBomb(runtime, p_, 17.0f, 3.0);
    step(0.0);
    step(1.0);
    EXPECT_FALSE(alive(bomb));
    EXPECT_EQ(primitives("s_ring0").size(), 2u);
    EXPECT_EQ(fires().size(), 33u);
}

// Embers 20 a second from the position until the fuse runs out; none
// from above.
TEST_F(LimeBomb, FragmentSmouldersTwentyEmbersASecond) {
    auto* fire = new efEffect::CLimeBombFire(runtime, p_, 1.0, 1.0, 2.0f, 0, 0);
    step(0.0);
    EXPECT_TRUE(fresh("ball_02").empty());
    step(0.1);
    std::vector<CBillboard*> embers = fresh("ball_02");
    ASSERT_EQ(embers.size(), 2u);
    for (CBillboard* e : embers) {
        EXPECT_EQ(e->base.colour, 0xC8C85032u);
        EXPECT_EQ(e->lifetime, 0.7);
        EXPECT_EQ(e->base.position[0], 1.0f);
        EXPECT_EQ(e->depth_test, 0);
    }
    step(0.04);
    EXPECT_EQ(fresh("ball_02").size(), 0u);
    step(0.01);
    EXPECT_EQ(fresh("ball_02").size(), 1u);
    EXPECT_TRUE(alive(fire));

    auto* above = new efEffect::CLimeBombFire(runtime, p_, 1.0, 1.0, 2.0f, 1, 0);
    step(0.0);
    step(0.2);
    EXPECT_EQ(fresh("ball_02").size(), 4u);  // the first fragment's only
    EXPECT_TRUE(alive(above));
}

// The glow in the step reaching lifetime - 0.5; at the lifetime four
// sparks and a meteor of 1 s from 30 up, and the fragment ends.
TEST_F(LimeBomb, FragmentGlowsThenBurstsIntoAMeteor) {
    auto* fire = new efEffect::CLimeBombFire(runtime, p_, 0.8, 1.0, 2.0f, 1, 1);
    step(0.0);
    step(0.25);
    EXPECT_TRUE(primitives("ball_03").empty());
    step(0.06);
    const std::vector<CPrimitive*> glows = primitives("ball_03");
    ASSERT_EQ(glows.size(), 1u);
    EXPECT_EQ(glows[0]->lifetime, 1.0);
    EXPECT_FLOAT_EQ(glows[0]->base.size[0], 2.8f);
    EXPECT_FLOAT_EQ(glows[0]->base.position[1], 2.1f);
    EXPECT_EQ(glows[0]->base.colour, 0xFFC86432u);
    EXPECT_EQ(glows[0]->alpha_track.first[0], 0.5f);
    EXPECT_EQ(glows[0]->alpha_track.second[0], 0.5f);
    step(0.4);
    EXPECT_TRUE(alive(fire));
    EXPECT_TRUE(meteors().empty());
    step(0.1);
    EXPECT_FALSE(alive(fire));
    EXPECT_EQ(keyed("ball_05").size(), 4u);
    ASSERT_EQ(meteors().size(), 1u);
    const efEffect::CLimeBombMeteo* m = meteors()[0];
    EXPECT_EQ(m->height, 30.0f);
    EXPECT_EQ(m->lifetime, 1.0);
    EXPECT_FLOAT_EQ(m->size, 1.4f);
    EXPECT_EQ(m->fromAbove, 1);
    EXPECT_EQ(m->sound, 1);
    EXPECT_EQ(heard(u"ef933"), 1);
}

// A fuse under 0.5 s: the glow's mark lies before the start.
TEST_F(LimeBomb, ShortFuseShowsNoGlow) {
    auto* fire = new efEffect::CLimeBombFire(runtime, p_, 0.4, 1.0, 1.0f, 0, 0);
    for (int i = 0; i < 40 && alive(fire); ++i) {
        step(i == 0 ? 0.0 : 1.0 / 60.0);
        EXPECT_TRUE(primitives("ball_03").empty());
    }
    EXPECT_FALSE(alive(fire));
}

// The trail: "beam_00" rows 0.5 to 0.75, over the scene, fading, 0.6 s
// points; its first point at the top when from above; the head glow.
TEST_F(LimeBomb, MeteorMakesItsTrailAndHeadGlow) {
    for (const std::uint8_t above : {std::uint8_t{0}, std::uint8_t{1}}) {
        auto* m = new efEffect::CLimeBombMeteo(runtime, p_, 30.0f, above, 0, 1.0, 2.0f);
        ASSERT_NE(m->beam, nullptr);
        const CEffectBeam& beam = *m->beam;
        EXPECT_EQ(beam.colour, 0xFFB47832u);
        EXPECT_EQ(beam.fade_mode, 1);
        EXPECT_EQ(beam.point_lifetime, 0.6);
        EXPECT_EQ(beam.width, 2.0f);
        EXPECT_EQ(beam.u_speed, 1.0f);
        EXPECT_EQ(beam.v0, 0.5f);
        EXPECT_EQ(beam.v1, 0.75f);
        EXPECT_EQ(beam.depth_test, 0);
        EXPECT_EQ(texture_key(beam.texture.get()), "beam_00");
        ASSERT_EQ(beam.point_count(), 1);
        EXPECT_EQ(beam.points[0][1], above != 0 ? 32.0f : 2.0f);
        ASSERT_EQ(beam.heads.size(), 1u);
        const CBillboard* glow = beam.heads[0];
        EXPECT_EQ(texture_key(*glow), "ball_03");
        EXPECT_EQ(glow->lifetime, 1.6);
        EXPECT_EQ(glow->base.size[0], 4.0f);
        EXPECT_EQ(glow->base.colour, 0xDCFF3C28u);
        EXPECT_EQ(glow->alpha_track.first[0], 0.0f);
        EXPECT_EQ(glow->alpha_track.second[0], static_cast<float>(1.0 / 1.6));
    }
    EXPECT_TRUE(sounds.empty());
}

// From above: nothing in the first half; then a point per tick and strips
// 100 a second, the head falling from the top.
TEST_F(LimeBomb, FromAboveWaitsAtTheTopForTheFirstHalf) {
    auto* m = new efEffect::CLimeBombMeteo(runtime, p_, 30.0f, 1, 0, 1.0, 1.0f);
    step(0.0);
    for (int i = 1; i < 30; ++i) {
        step(1.0 / 60.0);
        EXPECT_EQ(m->beam->point_count(), 1) << i;
        EXPECT_TRUE(primitives("effect06").empty()) << i;
    }
    step(1.0 / 60.0 + 1e-9);  // past half time
    EXPECT_EQ(m->beam->point_count(), 2);
    step(0.1);
    EXPECT_EQ(m->beam->point_count(), 3);
    const int last = m->beam->last;
    const double r = m->time;
    EXPECT_FLOAT_EQ(m->beam->points[static_cast<std::size_t>(last)][1],
                    2.0f + 30.0f * CurveAbsSin180(r));
    // The step past half time spans the ticks at 0.49 and 0.5, the next ten.
    EXPECT_EQ(primitives("effect06").size(), 12u);
}

// Lobbed: the head rises to the height at half time; strips only from
// then until the impact.
TEST_F(LimeBomb, LobbedMeteorRisesAndFallsBack) {
    auto* m = new efEffect::CLimeBombMeteo(runtime, p_, 30.0f, 0, 0, 1.0, 1.0f);
    step(0.0);
    step(0.25);
    EXPECT_EQ(m->beam->point_count(), 2);
    EXPECT_FLOAT_EQ(m->beam->points[1][1], 2.0f + 30.0f * CurveAbsSin180(0.25));
    EXPECT_TRUE(primitives("effect06").empty());
    step(0.25);
    EXPECT_FLOAT_EQ(m->beam->points[2][1], 32.0f);
    // The step reaching 0.5 counts every 0.01 s period it spans.
    EXPECT_EQ(primitives("effect06").size(), 25u);
}

// At 30 steps a second every step crosses two ticks: one point each.
TEST_F(LimeBomb, ThirtyStepsASecondAddOnePointPerStep) {
    auto* m = new efEffect::CLimeBombMeteo(runtime, p_, 30.0f, 0, 0, 1.0, 1.0f);
    step(0.0);
    for (int i = 1; i <= 20; ++i) {
        const int before = m->beam->point_count();
        step(1.0 / 30.0);
        EXPECT_EQ(m->beam->point_count(), std::min(before + 1, 129)) << i;
    }
}

// Impact of a lobbed meteor: the root-4 ring, a flat explosion, two stones
// and "ef060", "ef061"; it lives the tail time on.
TEST_F(LimeBomb, LobbedImpactExplodesWithStones) {
    auto* m = new efEffect::CLimeBombMeteo(runtime, p_, 30.0f, 0, 1, 1.0, 2.0f);
    step(0.0);
    step(0.99);
    EXPECT_TRUE(keyed("circle_11").empty());
    step(0.02);
    const std::vector<CPrimitive*> ring = primitives("circle_11");
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_EQ(ring[0]->lifetime, 0.7);
    EXPECT_EQ(ring[0]->size_track.first[0], 20.0f);
    EXPECT_EQ(ring[0]->base.colour, 0xC8C85032u);
    EXPECT_FLOAT_EQ(ring[0]->base.position[1], 2.1f);
    const std::vector<efEffect::CExplode*> explode = effects_of<efEffect::CExplode>();
    ASSERT_EQ(explode.size(), 1u);
    EXPECT_EQ(explode[0]->colour, 0x8CC85032u);
    EXPECT_EQ(explode[0]->lifetime, 0.5);
    EXPECT_EQ(explode[0]->puffSize, 6.0f);
    EXPECT_EQ(explode[0]->startRadius, 0.0f);
    EXPECT_EQ(explode[0]->endRadius, 6.0f);
    EXPECT_EQ(explode[0]->spherical, 0);
    EXPECT_EQ(explode[0]->mask, 1u);
    EXPECT_EQ(explode[0]->depth, 0);
    EXPECT_EQ(keyed("stone_01").size(), 2u);
    EXPECT_TRUE(effects_of<efEffect::CExplosion>().empty());
    EXPECT_EQ(heard(u"ef060"), 1);
    EXPECT_EQ(heard(u"ef061"), 1);
    step(0.58);
    EXPECT_TRUE(alive(m));
    step(0.02);
    EXPECT_FALSE(alive(m));
}

// Impact from above: two glow rings and the explosion; no stones.
TEST_F(LimeBomb, FromAboveImpactMakesRingsAndAnExplosion) {
    new efEffect::CLimeBombMeteo(runtime, p_, 30.0f, 1, 0, 1.0, 2.0f);
    step(0.0);
    step(1.0);
    const std::vector<CPrimitive*> rings = primitives("ball_03");
    ASSERT_EQ(rings.size(), 2u);
    for (CPrimitive* r : rings) {
        EXPECT_DOUBLE_EQ(r->lifetime, 0.66);
        EXPECT_EQ(r->base.size[0], 2.8f);
        EXPECT_EQ(r->alpha_track.first[0], 0.1f);
        EXPECT_EQ(r->alpha_track.second[0], 0.8f);
    }
    const std::vector<efEffect::CExplosion*> blast = effects_of<efEffect::CExplosion>();
    ASSERT_EQ(blast.size(), 1u);
    EXPECT_EQ(blast[0]->size, 10.0f);
    EXPECT_EQ(blast[0]->sounds, 0);
    EXPECT_EQ(blast[0]->flash, 1.0f);
    EXPECT_EQ(blast[0]->element, 1);
    EXPECT_FLOAT_EQ(blast[0]->position[1], 2.1f);
    EXPECT_TRUE(keyed("stone_01").empty());
    EXPECT_EQ(heard(u"ef060"), 0);
}

// A meteor without its trail still explodes and then ends.
TEST_F(LimeBomb, MeteorWhoseTrailIsGoneStillExplodes) {
    auto* m = new efEffect::CLimeBombMeteo(runtime, p_, 30.0f, 0, 0, 1.0, 1.0f);
    delete m->beam;
    step(0.0);
    step(0.6);
    EXPECT_TRUE(primitives("effect06").empty());
    step(0.5);
    EXPECT_EQ(primitives("circle_11").size(), 1u);
    step(0.6);
    EXPECT_FALSE(alive(m));
}

// The strip's draws in their order, and its values.
TEST_F(LimeBomb, FlameWispDrawsInItsListedOrder) {
    mix_seed();
    RandomState128 r = runtime.random;
    const std::pair<float, float> unit{0.0f, 1.0f};
    const float s = 2.0f;
    const double life = (0.4 + 0.2 * static_cast<double>(RandomFloatRange(unit, r))) * 0.5;
    const float width = (0.02f + 0.04f * RandomFloatRange(unit, r)) * s;
    const float length = (0.8f + 0.8f * RandomFloatRange(unit, r)) * s;
    const float d = (0.7f + 0.2f * RandomFloatRange(unit, r)) * s;
    const float b = 6.2831855f * RandomFloatRange(unit, r);
    const float v = 0.6f + 0.4f * RandomFloatRange(unit, r);
    const float rise = (2.0f + RandomFloatRange(unit, r)) * s;
    const auto alpha = static_cast<std::uint32_t>(std::floor(v * 255.0f + 0.5f));

    CPrimitive* w = SpawnFlameWisp(runtime, p_, 0.5, s);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(runtime.random, r);
    EXPECT_EQ(texture_key(*w), "effect06");
    EXPECT_EQ(w->category, 5);
    EXPECT_EQ(w->lifetime, life);
    EXPECT_EQ(w->base.size[0], width);
    EXPECT_EQ(w->base.size[1], length);
    EXPECT_EQ(w->base.position[0], 1.0f + d * std::cos(b));
    EXPECT_EQ(w->base.position[1], 2.0f);
    EXPECT_EQ(w->base.colour, (alpha << 24) | 0xFF5032u);
    EXPECT_EQ(w->position_track.function, &TrackLerp3);
    EXPECT_EQ(w->position_track.first[0], 1.0f + 1.25f * d * std::cos(b));
    EXPECT_EQ(w->position_track.first[1], 2.0f + rise);
    EXPECT_EQ(w->alpha_track.first[0], 0.2f);
    EXPECT_EQ(w->alpha_track.second[0], 0.8f);
    EXPECT_EQ(w->mode, 1);
    EXPECT_EQ(w->face_camera, 1);
    // The axis runs from the start to the target.
    const float dx = 0.25f * d * std::cos(b);
    const float dz = 0.25f * d * std::sin(b);
    const float n = std::sqrt(dx * dx + rise * rise + dz * dz);
    EXPECT_NEAR(w->axis[0], dx / n, 1e-6f);
    EXPECT_NEAR(w->axis[1], rise / n, 1e-6f);
    EXPECT_NEAR(w->axis[2], dz / n, 1e-6f);
}

// Size 0: the strip's axis of a zero path stays finite.
TEST_F(LimeBomb, FlameWispOfSizeZeroStaysFinite) {
    CPrimitive* w = SpawnFlameWisp(runtime, p_, 0.5, 0.0f);
    ASSERT_NE(w, nullptr);
    for (float a : w->axis)
        EXPECT_TRUE(std::isfinite(a));
}

// 211: the chant aura 4 above the point and the bomb of 17 over 3 s.
TEST_F(LimeBomb, NumberTwoElevenMakesTheAuraAndTheBomb) {
    const EffectHandle handle = SpawnEffect(runtime, request_of(211, 5.0f));
    EXPECT_FALSE(handle);
    const std::vector<efEffect::CAria*> aura = effects_of<efEffect::CAria>();
    ASSERT_EQ(aura.size(), 1u);
    EXPECT_EQ(aura[0]->duration, 0.8);
    EXPECT_FLOAT_EQ(aura[0]->position[1], 6.0f);
    const std::vector<efEffect::CLimeBomb*> bomb = effects_of<efEffect::CLimeBomb>();
    ASSERT_EQ(bomb.size(), 1u);
    EXPECT_EQ(bomb[0]->size, 17.0f);
    EXPECT_EQ(bomb[0]->lifetime, 3.0);
    EXPECT_EQ(bomb[0]->position[0], 4.0f);
}
