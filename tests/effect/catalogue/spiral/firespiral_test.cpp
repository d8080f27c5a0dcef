// The fire spiral: its fires, centre pair and sounds; the speed factor on
// every delay; the wind swirls and their draws (a refused swirl takes none
// of its later ones); the pulses and flashes above the point; the rings of
// fires round the fast spiral; the numbers 428, 683 and 684.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/spiral/spiral.h"
#include "effect/catalogue/spiral/spiral_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_model.h"

using namespace tavrin::effect;

namespace firespiral_test {

class FireSpiral : public spiral_testing::spiral_test {
protected:
    static constexpr float kAt[3] = {4.0f, 2.0f, 6.0f};

    // What places and times a fire.
    struct placed_t {
        float position[3];
        double time;
    };
    std::vector<placed_t> placed() const {
        std::vector<placed_t> out;
        for (const efEffect::CFire* f : fires())
            out.push_back({{f->position[0], f->position[1], f->position[2]}, f->time});
        return out;
    }

    static float distance_from_at(const float p[3]) {
        const float dx = p[0] - kAt[0];
        const float dz = p[2] - kAt[2];
        return std::sqrt(dx * dx + dz * dz);
    }

    std::vector<CPrimitive*> winds() const {
        std::vector<CPrimitive*> out;
        for (CBillboard* b : keyed("wind_00"))
            out.push_back(dynamic_cast<CPrimitive*>(b));
        return out;
    }
};

// 102 fires in pairs about the point, pair i 23 x √(1 - i / 50) out at
// 0.04 i s; the inner ones without sparks, the centre pair on the point
// with sparks and five times the flame.
TEST_F(FireSpiral, ArmsOfFiresCloseInToACentrePairWithSparks) {
    for (const float x : {1.0f, 2.5f}) {
        SpawnFireSpiral(runtime, kAt, x, 1.0);
        const std::vector<efEffect::CFire*> made = fires();
        ASSERT_EQ(made.size(), 102u) << x;
        for (int i = 0; i <= 50; ++i) {
            const efEffect::CFire& a = *made[static_cast<std::size_t>(2 * i)];
            const efEffect::CFire& b = *made[static_cast<std::size_t>(2 * i + 1)];
            const double r = 23.0 * x * std::sqrt(1.0 - i / 50.0);
            EXPECT_NEAR(distance_from_at(a.position), r, 2e-5 * x * 23.0) << i;
            EXPECT_NEAR(distance_from_at(b.position), r, 2e-5 * x * 23.0) << i;
            // Mirrored about the point, on its height.
            EXPECT_FLOAT_EQ(a.position[0] + b.position[0], 2.0f * kAt[0]) << i;
            EXPECT_FLOAT_EQ(a.position[2] + b.position[2], 2.0f * kAt[2]) << i;
            EXPECT_EQ(a.position[1], kAt[1]);
            EXPECT_EQ(b.position[1], kAt[1]);
            EXPECT_EQ(a.time, -(0.04 * i)) << i;
            EXPECT_EQ(b.time, a.time) << i;
            for (const efEffect::CFire* f : {&a, &b}) {
                EXPECT_EQ(f->flameColour, 0xA0C85032u);
                EXPECT_EQ(f->sparkColour, 0xC8F0321Fu);
                EXPECT_FALSE(f->lowLayer);
                EXPECT_EQ(f->sparkPeriod, 0.04);
                if (i < 50) {
                    EXPECT_EQ(f->sparkLimit, 0) << i;
                    EXPECT_EQ(f->sparkSize, 0.0f);
                    EXPECT_EQ(f->sparkSpeed, 0.0f);
                    EXPECT_EQ(f->sparkLifetime, 0.7);
                    EXPECT_EQ(f->flameSize, 1.2f * x);
                    EXPECT_EQ(f->ringSize, 1.5f * x);
                } else {
                    EXPECT_EQ(f->sparkLimit, 36);
                    EXPECT_EQ(f->sparkSize, 0.6f);
                    EXPECT_EQ(f->sparkSpeed, 13.5f);
                    EXPECT_EQ(f->sparkLifetime, 1.6);
                    EXPECT_EQ(f->flameSize, 5.0f * x);
                    EXPECT_EQ(f->ringSize, 5.0f * x);
                }
            }
        }
        // The first pair starts at the top of the turn: +z and -z.
        EXPECT_NEAR(made[0]->position[0], kAt[0], 1e-5);
        EXPECT_GT(made[0]->position[2], kAt[2]);
        // The centre pair coincides on the point.
        for (int k : {100, 101}) {
            EXPECT_EQ(made[static_cast<std::size_t>(k)]->position[0], kAt[0]);
            EXPECT_EQ(made[static_cast<std::size_t>(k)]->position[2], kAt[2]);
        }
        ClearAllEffects(runtime);
    }
}

// Speed 2 places the very fires of speed 1 in half the time: the centre
// pair at 1 s, the wind from 1.0 to 1.1 s, the pulses and flashes at 1.1 s
// on, the sounds at 1 s and 0.4 s.
TEST_F(FireSpiral, SpeedTwoPlacesTheSameFiresInHalfTheTime) {
    mix_seed();
    SpawnFireSpiral(runtime, kAt, 1.0f, 1.0);
    const std::vector<placed_t> slow = placed();
    ClearAllEffects(runtime);
    sounds.clear();
    mix_seed();
    SpawnFireSpiral(runtime, kAt, 1.0f, 2.0);
    const std::vector<placed_t> fast = placed();
    ASSERT_EQ(slow.size(), 102u);
    ASSERT_EQ(fast.size(), 102u);
    for (std::size_t k = 0; k < slow.size(); ++k) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(fast[k].position[c], slow[k].position[c]) << k;
        EXPECT_EQ(fast[k].time, slow[k].time / 2.0) << k;
    }
    EXPECT_EQ(fast[100].time, -1.0);
    EXPECT_EQ(fast[101].time, -1.0);

    const std::vector<CPrimitive*> w = winds();
    ASSERT_EQ(w.size(), 20u);
    for (const CPrimitive* p : w) {
        EXPECT_LE(p->time, -1.0);
        EXPECT_GE(p->time, -1.1);
    }
    const std::vector<CEffectModel*> pulses = models_of("effect06");
    ASSERT_EQ(pulses.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(pulses[i]->time, -(2.2 + 0.05 * static_cast<double>(i)) / 2.0);
    for (const efEffect::CConcentrate* c : effects_of<efEffect::CConcentrate>())
        EXPECT_DOUBLE_EQ(c->time, -1.1);

    std::vector<std::u16string> blasts;
    for (const spiral_testing::waiting_t& se : waiting()) {
        if (se.delay == 1.0)
            blasts.push_back(se.key);
        else
            EXPECT_EQ(se.delay, 0.4) << std::string(se.key.begin(), se.key.end());
    }
    EXPECT_EQ(blasts, (std::vector<std::u16string>{u"ef063", u"ef064", u"ef704", u"ef703",
                                                   u"ef077b", u"ef078b", u"ef929b", u"ef082"}));
    // The first rumble plays at once.
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef077", u"ef147", u"ef148"}));
}

// Twenty swirls 0.7 s long rising over the point, each growing to three
// times along the square root, turning ±(0.5 .. 1) rad/s, fading in by 0.2
// and out from 0.6, depth-tested, started 2 .. 2.2 s late at speed 1.
TEST_F(FireSpiral, WindSwirlsWhirlOverThePointAfterTheCentreFire) {
    mix_seed();
    const float x = 2.0f;
    SpawnFireSpiral(runtime, kAt, x, 1.0);
    const std::vector<CPrimitive*> w = winds();
    ASSERT_EQ(w.size(), 20u);
    int left = 0;
    for (const CPrimitive* p : w) {
        const float q = p->base.size[0];
        EXPECT_EQ(p->base.size[1], q);
        EXPECT_GE(q, 9.0f * x);
        EXPECT_LT(q, 12.0f * x);
        EXPECT_EQ(p->base.position[0], kAt[0]);
        EXPECT_EQ(p->base.position[2], kAt[2]);
        EXPECT_GE(p->base.position[1], kAt[1] + 0.5f * x);
        EXPECT_LT(p->base.position[1], kAt[1] + 3.0f * x);
        EXPECT_GE(p->base.rotation, 0.0f);
        EXPECT_LT(p->base.rotation, 6.2831855f);
        EXPECT_EQ(p->base.colour, 0x64C85032u);
        EXPECT_EQ(p->category, 5);
        EXPECT_EQ(p->mode, 1);
        EXPECT_EQ(p->lifetime, 0.7);
        EXPECT_EQ(p->depth_test, 1);
        EXPECT_EQ(p->axis[1], 1.0f);
        EXPECT_EQ(p->size_track.function, &TrackLerp2);
        EXPECT_EQ(p->size_track.first[0], 3.0f * q);
        EXPECT_EQ(p->rotation_track.function, &TrackRateScalar);
        const float rate = p->rotation_track.first[0];
        EXPECT_GE(std::fabs(rate), 0.5f);
        EXPECT_LT(std::fabs(rate), 1.0f);
        left += rate < 0.0f ? 1 : 0;
        EXPECT_EQ(p->alpha_track.function, &TrackFadeInHoldOut);
        EXPECT_EQ(p->alpha_track.first[0], 0.2f);
        EXPECT_EQ(p->alpha_track.second[0], 0.6f);
        EXPECT_LE(p->time, -2.0);
        EXPECT_GE(p->time, -2.2);
    }
    // Both ways round.
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 20);
}

// A registered swirl takes seven steps of the generator (q, lift, rotation,
// rate, one raw step for the sign, RandomUnit's two); a refused one only
// its first three.
TEST_F(FireSpiral, ARefusedSwirlTakesNoneOfItsLaterDraws) {
    mix_seed();
    const RandomState128 before = runtime.random;
    SpawnSpiralWinds(runtime, kAt, 1.0f, 1.0, 16);
    EXPECT_TRUE(all_billboards().empty());
    EXPECT_EQ(runtime.random, advanced(before, 20 * 3));

    runtime.random = before;
    SpawnSpiralWinds(runtime, kAt, 1.0f, 1.0, 5);
    EXPECT_EQ(winds().size(), 20u);
    EXPECT_EQ(runtime.random, advanced(before, 20 * 7));
}

// Three pulses and two streak flashes 3 x over the point, from 2.2 s.
TEST_F(FireSpiral, PulsesAndFlashesRiseOverThePoint) {
    const float x = 1.5f;
    SpawnFireSpiral(runtime, kAt, x, 1.0);
    const std::vector<CEffectModel*> pulses = models_of("effect06");
    ASSERT_EQ(pulses.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const CEffectModel& m = *pulses[i];
        EXPECT_EQ(m.base.position[0], kAt[0]);
        EXPECT_EQ(m.base.position[1], kAt[1] + 3.0f * x);
        EXPECT_EQ(m.base.first_colour, 0xC8C85032u);
        EXPECT_EQ(m.lifetime, 0.5);
        EXPECT_EQ(m.base.uv[3], 0.3f);
        EXPECT_EQ(m.scale_track.first[0], 32.0f * x);
        EXPECT_EQ(m.time, -(2.2 + 0.05 * static_cast<double>(i)));
    }
    const std::vector<efEffect::CConcentrate*> flashes = effects_of<efEffect::CConcentrate>();
    ASSERT_EQ(flashes.size(), 2u);
    const std::uint32_t colours[2] = {0x78FFFFFFu, 0x78C85032u};
    for (std::size_t i = 0; i < 2; ++i) {
        const efEffect::CConcentrate& c = *flashes[i];
        EXPECT_EQ(c.colour, colours[i]);
        EXPECT_EQ(c.position[1], kAt[1] + 3.0f * x);
        EXPECT_EQ(c.length, 24.0f * x);
        EXPECT_EQ(c.width, 0.2f);
        EXPECT_EQ(c.category_of_streaks, 5);
        EXPECT_EQ(c.lifetime, static_cast<double>(0.15f));
        EXPECT_EQ(c.period, static_cast<double>(0.005f));
        EXPECT_EQ(c.time, -2.2);
    }
}

// The fires' own delays run out in order; the inner fires make no sparks:
// every spark flies from the point once the centre pair has started at 2 s.
TEST_F(FireSpiral, OnlyTheCentrePairThrowsSparks) {
    SpawnFireSpiral(runtime, kAt, 1.0f, 1.0);
    step(0.0);
    double t = 0.0;
    std::size_t sparks = 0;
    while (t < 2.6) {
        step(1.0 / 60.0);
        t += 1.0 / 60.0;
        for (const CBillboard* b : keyed("ball_03")) {
            if (b->base.position[1] != kAt[1])
                continue;  // the flashes' streaks above the point
            EXPECT_GE(t, 2.0);
            EXPECT_EQ(b->base.position[0], kAt[0]);
            EXPECT_EQ(b->base.position[2], kAt[2]);
            ++sparks;
        }
    }
    EXPECT_GT(sparks, 0u);
}

// The fast spiral, then rings of eight fires 6, 12 and 18 out at 1.35, 1.5
// and 1.65 s, the middle ring turned by 22.5°; "ef078b" and "ef079" at 1 s.
TEST_F(FireSpiral, RingsFollowTheFastSpiralTheMiddleOneTurned) {
    const float x = 1.5f;
    SpawnFireSpiralRings(runtime, kAt, x);
    const std::vector<efEffect::CFire*> made = fires();
    ASSERT_EQ(made.size(), 102u + 24u);
    EXPECT_EQ(made[100]->time, -1.0);
    const double starts[3] = {1.35, 1.5, 1.65};
    for (int k = 1; k <= 3; ++k) {
        for (int j = 0; j < 8; ++j) {
            const efEffect::CFire& f = *made[static_cast<std::size_t>(102 + 8 * (k - 1) + j)];
            EXPECT_NEAR(-f.time, starts[k - 1], 1e-12);
            EXPECT_NEAR(distance_from_at(f.position), 6.0f * static_cast<float>(k) * x, 1e-4);
            EXPECT_EQ(f.position[1], kAt[1]);
            const double degrees = 45.0 * j + (k == 2 ? 22.5 : 0.0);
            const double radius = 6.0 * k * x;
            EXPECT_NEAR((f.position[0] - kAt[0]) / radius, std::cos(degrees * M_PI / 180.0), 1e-6)
                << k << " " << j;
            EXPECT_NEAR((f.position[2] - kAt[2]) / radius, std::sin(degrees * M_PI / 180.0), 1e-6)
                << k << " " << j;
            EXPECT_EQ(f.sparkLimit, 24);
            EXPECT_EQ(f.sparkSize, 0.0f);
            EXPECT_EQ(f.sparkLifetime, 0.800000011920929);
            EXPECT_EQ(f.flameSize, 2.4000001f * x);
            EXPECT_EQ(f.ringSize, 3.0f * x);
        }
    }
    // The rings' two sounds wait last, after the spiral's.
    const std::vector<spiral_testing::waiting_t> late = waiting();
    ASSERT_GE(late.size(), 2u);
    EXPECT_EQ(late[late.size() - 2].key, u"ef078b");
    EXPECT_EQ(late[late.size() - 2].delay, 1.0);
    EXPECT_EQ(late.back().key, u"ef079");
    EXPECT_EQ(late.back().delay, 1.0);
}

// 428 is the spiral at speed 1, 683 at speed 2 and 684 the rings, at the
// request's point and scale; none hands an effect back.
TEST_F(FireSpiral, NumbersSpawnTheSpiralAtTheirSpeeds) {
    struct row_t {
        std::int32_t number;
        std::size_t fires;
        double centre;
    };
    for (const row_t row : {row_t{428, 102, -2.0}, row_t{683, 102, -1.0}, row_t{684, 126, -1.0}}) {
        spawn(request_of(row.number, 2.0f));
        const std::vector<efEffect::CFire*> made = fires();
        ASSERT_EQ(made.size(), row.fires) << row.number;
        EXPECT_EQ(made[100]->time, row.centre) << row.number;
        EXPECT_EQ(made[100]->flameSize, 10.0f) << row.number;
        EXPECT_EQ(made[100]->position[0], kAt[0]);
        EXPECT_EQ(winds().size(), 20u);
        ClearAllEffects(runtime);
        sounds.clear();
    }
}

}  // namespace firespiral_test
