// The drain orbs: the trail and head of the first update, the arrival, the
// turn onto the target, trail points and sparkles, a trail that cannot be
// made; the spawns' orbs, delays and sounds; the rising motes.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/upper/upper.h"
#include "effect/catalogue/upper/upper_fixture.h"
#include "effect/runtime/effect_beam.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_drain_test {

constexpr float kFrom[3] = {0.0f, 0.0f, 0.0f};
constexpr float kTo[3] = {10.0f, 0.0f, 0.0f};

class Drain : public upper_testing::upper_test {
protected:
    efEffect::CDrain* orb(const float from[3], const float to[3], double speed = 1.0) {
        return new efEffect::CDrain(runtime, from, to, 1.0f, true, speed, efEffect::kDrainBlue,
                                    0.0);
    }
    std::vector<efEffect::CDrain*> orbs() const { return effects_of<efEffect::CDrain>(); }
};

CEffectBeam* no_trail(runtime_t&, std::uint32_t, double, float) {
    return nullptr;
}

// The launch direction is a unit vector that always starts upward.
TEST_F(Drain, TheLaunchDirectionIsAUnitVectorUpward) {
    for (int i = 0; i < 20; ++i) {
        efEffect::CDrain* const o = orb(kFrom, kTo);
        const float* d = o->launch;
        EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1.0f, 1e-6f);
        EXPECT_GT(d[1], 0.5f);
    }
}

// The first update makes the trail (width 1.6 × 0.7 t, "beam_00", texture
// coordinates 0 and 0.25, the orb's position as its first point, thinning
// points) and the "par01" head of 4.2 t that the trail owns.
TEST_F(Drain, TheFirstUpdateMakesTheTrailAndItsHead) {
    efEffect::CDrain* const o = orb(kFrom, kTo);
    EXPECT_EQ(o->beam, nullptr);
    step(0.0);
    ASSERT_NE(o->beam, nullptr);
    const CEffectBeam& beam = *o->beam;
    EXPECT_EQ(beam.colour, 0xC82828B4u);
    EXPECT_FLOAT_EQ(beam.width, 1.6f * 0.7f);
    EXPECT_EQ(beam.point_lifetime, 0.3);
    EXPECT_EQ(beam.u_speed, 1.0f);
    EXPECT_EQ(beam.v0, 0.0f);
    EXPECT_EQ(beam.v1, 0.25f);
    EXPECT_EQ(beam.fade_mode, 0);
    EXPECT_EQ(beam.point_count(), 1);
    EXPECT_EQ(texture_key(beam.texture.get()), "beam_00");
    ASSERT_EQ(beam.heads.size(), 1u);
    const CBillboard& head = *beam.heads[0];
    EXPECT_EQ(texture_key(head), "par01");
    EXPECT_EQ(head.flags & CBillboard::kRegistered, 0u);
    EXPECT_FLOAT_EQ(head.base.size[0], 6.0f * 0.7f);
    EXPECT_EQ(head.base.colour, 0x78283CFFu);
    EXPECT_EQ(head.base.uv[1], 0.5f);
    EXPECT_EQ(head.lifetime, std::numeric_limits<double>::max());
    EXPECT_TRUE(alive(o));
}

// An orb whose source is its target arrives in its first update: false at
// once, the head set to fade out; the trail lives on.
TEST_F(Drain, AnOrbOnItsTargetArrivesInItsFirstUpdate) {
    efEffect::CDrain* const o = orb(kTo, kTo);
    const effect_handle_t handle = o->handle();
    step(0.0);
    EXPECT_FALSE(IsEffectAlive(runtime, handle));
    const std::vector<CEffectBeam*> trails = effects_of<CEffectBeam>();
    ASSERT_EQ(trails.size(), 1u);
    const CBillboard& head = *trails[0]->heads[0];
    EXPECT_EQ(head.lifetime, 0.3);
    EXPECT_EQ(head.alpha_track.function, TrackFadeInHoldOut);
    EXPECT_EQ(head.alpha_track.second[0], 0.0f);
    EXPECT_EQ(trails[0]->points[0][0], 10.0f);
}

// Mended: on its target the way to it is a zero vector, which stays zero:
// the orb ends at the target with no NaN in its position.
TEST_F(Drain, AZeroWayToTheTargetStaysFinite) {
    efEffect::CDrain* const o = orb(kTo, kTo);
    o->flags |= CEffect::kKeep;
    step(0.0);
    EXPECT_FALSE(alive(o));
    EXPECT_TRUE(o->arrived);
    EXPECT_EQ(o->position[0], 10.0f);
    EXPECT_EQ(o->position[1], 0.0f);
    EXPECT_EQ(o->position[2], 0.0f);
    delete o;
}

// With speed 2 the orb has turned fully onto its target from 0.5 s: every
// later move goes straight at it.
TEST_F(Drain, SpeedTwoTurnsOntoTheTargetByHalfASecond) {
    const float far[3] = {1000.0f, 0.0f, 0.0f};
    efEffect::CDrain* const o = orb(kFrom, far, 2.0);
    step(0.0);
    for (int i = 0; i < 50; ++i)
        step(0.01);
    const float before[3] = {o->position[0], o->position[1], o->position[2]};
    step(0.01);
    const float dx = o->position[0] - before[0];
    const float dy = o->position[1] - before[1];
    const float dz = o->position[2] - before[2];
    // The way from the old point to the target, times 60 dt.
    const float wx = far[0] - before[0];
    const float wy = far[1] - before[1];
    const float wz = far[2] - before[2];
    const float w = std::sqrt(wx * wx + wy * wy + wz * wz);
    EXPECT_NEAR(dx, wx / w * 0.6f, 1e-4f);
    EXPECT_NEAR(dy, wy / w * 0.6f, 1e-4f);
    EXPECT_NEAR(dz, wz / w * 0.6f, 1e-4f);
}

// Before the turn is complete the orb still carries some of its launch.
TEST_F(Drain, SpeedOneStillCarriesItsLaunchAtHalfASecond) {
    const float far[3] = {1000.0f, 0.0f, 0.0f};
    efEffect::CDrain* const o = orb(kFrom, far, 1.0);
    step(0.0);
    for (int i = 0; i < 50; ++i)
        step(0.01);
    const float y = o->position[1];
    step(0.01);
    EXPECT_GT(o->position[1] - y, 0.0f);
}

// A trail point per 1/60 and a sparkle per 1/45 of speed × time, at most
// one of each per step.
TEST_F(Drain, AtMostOnePointAndOneSparklePerStep) {
    const float far[3] = {1000.0f, 0.0f, 0.0f};
    efEffect::CDrain* const o = orb(kFrom, far);
    step(0.0);
    fresh("ball_02");
    step(0.1);
    EXPECT_EQ(o->beam->point_count(), 2);
    EXPECT_EQ(fresh("ball_02").size(), 1u);
    step(0.01);
    EXPECT_EQ(o->beam->point_count(), 2);
    step(0.01);
    EXPECT_EQ(o->beam->point_count(), 3);
    const std::vector<CBillboard*> sparkles = keyed("ball_02");
    ASSERT_FALSE(sparkles.empty());
    const CBillboard& s = *sparkles[0];
    EXPECT_EQ(s.base.colour, 0xA05050B4u);
    EXPECT_EQ(s.position_track.function, TrackLerp3);
    EXPECT_LT(s.position_track.first[1], s.base.position[1] - 7.9f);
    EXPECT_GE(s.lifetime, 0.4);
    EXPECT_LT(s.lifetime, 0.6);
}

// Mended: a trail that cannot be made no longer holds the orb back: it
// flies without one, sheds sparkles and ends on arrival.
TEST_F(Drain, AnOrbWithoutATrailStillFliesAndArrives) {
    efEffect::CDrain* const o = orb(kFrom, kTo);
    o->makeTrail = no_trail;
    const effect_handle_t handle = o->handle();
    step(0.0);
    EXPECT_EQ(o->beam, nullptr);
    EXPECT_TRUE(effects_of<CEffectBeam>().empty());
    fresh("ball_02");
    step(0.1);
    EXPECT_EQ(fresh("ball_02").size(), 1u);
    double t = 0.1;
    for (int i = 0; i < 200 && IsEffectAlive(runtime, handle); ++i) {
        step(0.05);
        t += 0.05;
    }
    EXPECT_FALSE(IsEffectAlive(runtime, handle));
    EXPECT_LT(t, 5.0);
}

// The three-orb spawns: size 0.3 s, orb v 0.1 v (+ delay) late with its
// "ef048"; the set's colours; the closing sounds.
TEST_F(Drain, TheSpawnsSendThreeOrbsATenthApart) {
    struct row_t {
        void (*spawn)(runtime_t&, const float*, const float*, float, double);
        bool blue;
        std::uint32_t beam;
    };
    for (const row_t& row : {row_t{SpawnDrainBlueDelayed, true, 0xC82828B4u},
                             row_t{SpawnDrainMagentaDelayed, false, 0xC8B428B4u},
                             row_t{SpawnDrainGreen, true, 0xC828B428u}}) {
        row.spawn(runtime, kFrom, kTo, 2.0f, 0.5);
        const std::vector<efEffect::CDrain*> made = orbs();
        ASSERT_EQ(made.size(), 3u);
        for (int v = 0; v < 3; ++v) {
            EXPECT_DOUBLE_EQ(made[v]->time, -(0.1 * v + 0.5));
            EXPECT_FLOAT_EQ(made[v]->size, 0.6f);
            EXPECT_EQ(made[v]->blue, row.blue);
            EXPECT_EQ(made[v]->beamColour, row.beam);
            EXPECT_EQ(made[v]->speed, 1.0);
        }
        EXPECT_TRUE(sounds.empty());
        step(0.0);
        step(0.51);
        EXPECT_EQ(heard(u"ef048"), 1);
        EXPECT_EQ(heard(u"ef098"), 1);
        EXPECT_EQ(heard(u"ef103"), 1);
        ClearAllEffects(runtime);
        sounds.clear();
    }
    SpawnDrainMagenta(runtime, kFrom, kTo, 1.0f);
    EXPECT_EQ(orbs().size(), 3u);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef048", u"ef104"}));
}

// From a request: six magenta orbs of speed 2 and size 0.15 s onto the
// position from position + (p1 × angle, p2, 0).
TEST_F(Drain, FromARequestSixFastOrbsOntoThePosition) {
    EffectRequest request = request_of(155, 2.0f);
    request.rotation[0] = 0.5f;
    request.set_param1(4.0f);
    request.param2 = 3.0f;
    SpawnDrainFromRequest(runtime, request);
    const std::vector<efEffect::CDrain*> made = orbs();
    ASSERT_EQ(made.size(), 6u);
    for (int v = 0; v < 6; ++v) {
        EXPECT_EQ(made[v]->position[0], 6.0f);
        EXPECT_EQ(made[v]->position[1], 5.0f);
        EXPECT_EQ(made[v]->position[2], 6.0f);
        EXPECT_EQ(made[v]->target[0], 4.0f);
        EXPECT_FLOAT_EQ(made[v]->size, 0.3f);
        EXPECT_EQ(made[v]->speed, 2.0);
        EXPECT_FALSE(made[v]->blue);
        EXPECT_DOUBLE_EQ(made[v]->time, -0.1 * v);
    }
    EXPECT_EQ(heard(u"ef098"), 1);
    EXPECT_EQ(heard(u"ef103"), 1);
}

// The motes: alpha ⌊A² / 255⌋ × 0.6 truncated (0xC8 gives 93), 120 of them
// aged 0, -0.01, ... -1.19, on a disc of the size, rising.
TEST_F(Drain, RisingMotesFromADisc) {
    const float p[3] = {1.0f, 0.0f, 2.0f};
    SpawnRisingMotes(runtime, p, 2.0f, 0xC8643296u, 5);
    const std::vector<CBillboard*> motes = keyed("ball_02");
    ASSERT_EQ(motes.size(), 120u);
    for (std::size_t i = 0; i < motes.size(); ++i) {
        const CBillboard& m = *motes[i];
        EXPECT_EQ(m.base.colour, 0x5D643296u);
        EXPECT_DOUBLE_EQ(m.time, -0.01 * static_cast<double>(i));
        EXPECT_EQ(m.lifetime, 1.0);
        EXPECT_EQ(m.depth_test, 1);
        const float dx = m.base.position[0] - p[0];
        const float dz = m.base.position[2] - p[2];
        EXPECT_LE(std::sqrt(dx * dx + dz * dz), 2.0f + 1e-5f);
        EXPECT_FLOAT_EQ(m.base.size[1], 2.0f * m.base.size[0]);
        EXPECT_GE(m.position_track.first[1], 2.0f);
        EXPECT_LE(m.position_track.first[1], 2.5f);
    }
    EXPECT_DOUBLE_EQ(motes.back()->time, -1.19);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef077b"}));
}

TEST_F(Drain, MoteAlphaFromTheColoursAlpha) {
    struct row_t {
        std::uint32_t alpha;
        std::uint32_t mote;
    };
    for (const row_t& row : {row_t{0xC8, 93}, row_t{0xFF, 153}, row_t{0x10, 0}, row_t{0, 0}}) {
        const float p[3] = {0.0f, 0.0f, 0.0f};
        SpawnRisingMotes(runtime, p, 1.0f, (row.alpha << 24) | 0x3232C8u, 2);
        const std::vector<CBillboard*> motes = billboards(2);
        ASSERT_EQ(motes.size(), 120u);
        EXPECT_EQ(motes[0]->base.colour, (row.mote << 24) | 0x3232C8u) << row.alpha;
        ClearAllEffects(runtime);
    }
}

}  // namespace effect_drain_test
