// The particle spawners: smoke puffs, fountains, ball bursts and streak
// sparks, their draws replayed from a copy of the random state.

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/shared/spawn_fixture.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace spawn_particles_test {

// Checks the spawners mostly by doing their arithmetic a second time. A test copies the runtime's
// random state before the call, takes the same draws from the copy in the same order, and compares
// the billboards' sizes, lifetimes and tracks with the results. Where the end states are compared
// as well, one draw too many or too few fails the test even if every value fits. The ball burst is
// checked by ranges instead, and the empty counts by the state staying at the seed.
class SpawnParticles : public spawn_testing::spawn_test {};

// The draws of the helpers, taken from a copy of the state.
struct replay_t {
    // Held by value, so replaying draws leaves the runtime's own state alone. It has to be taken
    // just before the spawn, or the two sequences start apart.
    RandomState128 state;
    float u() { return RandomFloatRange(std::pair{0.0f, 1.0f}, state); }
    float w() { return RandomFloatRange(g_randomUnitFloatRange, state); }
    double U() { return RandomUnit(state); }
};

}  // namespace spawn_particles_test

using namespace spawn_particles_test;

// Start -0.3: both puffs wait 0.3 s and then appear together; the first
// one size / 4 above the point at full size, the second beside it.
TEST_F(SpawnParticles, SmokePuffWaitsItsStartTimeThenShowsBothPuffs) {
    // The copy comes after mix_seed and before the spawn, so that it holds the state the spawner
    // starts from.
    mix_seed();
    replay_t r{runtime.random};
    // One draw per statement: C++ leaves the evaluation order of operands open, so two draws in
    // one expression could swap.
    const float s1 = 2.0f * (0.4f + 0.2f * r.u());
    const double life1 = 0.7 + 0.2 * r.U();
    const float a = 6.2831855f * r.w();
    const float d = 0.7f - 0.2f * r.u();
    const float k = 0.5f + 0.2f * r.u();
    // The second puff is a shrunken one: k of 0.5 to 0.7 times 2 times 0.4 to 0.6 gives a size of
    // 0.4 to 0.84, against 0.8 to 1.2 for the first.
    const float s2 = k * 2.0f * (0.4f + 0.2f * r.u());
    const double life2 = 0.7 + 0.2 * r.U();
    const float velocity[3] = {0.0f, 1.0f, 0.0f};
    EXPECT_TRUE(SpawnSmokePuff(runtime, velocity, -0.3, kOrigin, 0x80FFFFFFu, 2.0f));
    EXPECT_EQ(runtime.random, r.state);
    const std::vector<CBillboard*> puffs = billboards(2);
    ASSERT_EQ(puffs.size(), 2u);
    EXPECT_EQ(puffs[0]->base.position[1], 0.5f);
    EXPECT_EQ(puffs[0]->base.size[0], s1);
    EXPECT_EQ(puffs[0]->lifetime, life1);
    EXPECT_FLOAT_EQ(puffs[1]->base.position[0], d * 2.0f * std::cos(a));
    EXPECT_FLOAT_EQ(puffs[1]->base.position[2], d * 2.0f * std::sin(a));
    EXPECT_EQ(puffs[1]->base.size[0], s2);
    EXPECT_EQ(puffs[1]->lifetime, life2);
    for (CBillboard* p : puffs) {
        EXPECT_EQ(texture_key(*p), "smoke");
        EXPECT_EQ(p->time, -0.3);
        EXPECT_EQ(p->position_track.function, &TrackRate3);
        EXPECT_EQ(p->position_track.first, (std::array<float, 3>{0.0f, 1.0f, 0.0f}));
        EXPECT_EQ(p->alpha_track.first[0], 0.15f);
        EXPECT_EQ(p->depth_test, 1);
    }
    // Frames of 0.05 s: both still wait after 0.25 s and run after 0.35 s.
    step(0.0);
    for (int i = 0; i < 5; ++i)
        step(0.05);
    EXPECT_LT(puffs[0]->time, 0.0);
    EXPECT_LT(puffs[1]->time, 0.0);
    // Two steps before looking again: the age goes from -0.05 to about +0.05. At 0.3 s exactly,
    // the rounded sum of the steps could fall on either side of zero.
    step(0.05);
    step(0.05);
    EXPECT_GT(puffs[0]->time, 0.0);
    EXPECT_EQ(puffs[0]->time, puffs[1]->time);
}

// Rate 2: lives of (0.8 + 0.4 U) / 2, between 0.4 and 0.6 s; three puffs
// 120 degrees apart, starting invisible at the start time.
TEST_F(SpawnParticles, SmokePuffTrioAtRateTwoLivesFourToSixTenths) {
    // The state is not reset between rounds, so each round replays fresh draws. Clearing the
    // effects keeps the earlier puffs out of the count of three.
    for (int round = 0; round < 20; ++round) {
        ClearAllEffects(runtime);
        replay_t r{runtime.random};
        // Drawn once for the whole trio, ahead of the six draws each puff takes: 1 + 3 × 6 = 19
        // draws a round.
        const float base = 6.2831855f * r.u();
        ASSERT_TRUE(SpawnSmokePuffTrio(runtime, kOrigin, 0xFFFFFFFFu, 1.0f, nullptr, 0.1, 2.0));
        const std::vector<CBillboard*> puffs = billboards(2);
        ASSERT_EQ(puffs.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const float s = 0.4f + 0.2f * r.u();
            const float rotation = 6.2831855f * r.u();
            const double life = (0.8 + 0.4 * r.U()) / 2.0;
            const float a = base + static_cast<float>(i) * 2.0943952f;
            const float speed = 1.5f + r.u();
            const float lift = 3.0f * r.u();
            // A turn of up to 45 degrees either way: u = 0 gives -0.785, u = 0.5 none. The
            // rotation track holds the final angle, so the turn is added to the starting one.
            const float turn = 1.5707964f * r.u() - 0.7853982f;
            const CBillboard& p = *puffs[i];
            EXPECT_EQ(texture_key(p), "smoke_00");
            EXPECT_EQ(p.lifetime, life);
            EXPECT_GE(p.lifetime, 0.4);
            EXPECT_LE(p.lifetime, 0.6);
            EXPECT_EQ(p.base.size[0], s);
            EXPECT_EQ(p.base.rotation, rotation);
            EXPECT_EQ(p.position_track.function, &TrackBallistic);
            EXPECT_EQ(p.position_track.first[0], std::cos(a) * speed * 1.0f);
            EXPECT_EQ(p.position_track.first[2], std::sin(a) * speed * 1.0f);
            EXPECT_EQ(p.position_track.second[1], lift);
            EXPECT_EQ(p.rotation_track.first[0], rotation + turn);
            // The top byte of the packed colour is its alpha. The colour passed in is opaque, so
            // this zero shows that the current values are already faded when the spawner returns.
            EXPECT_EQ(p.current.colour >> 24, 0u);
            EXPECT_EQ(p.time, 0.1);
            EXPECT_EQ(p.depth_test, 0);
        }
        EXPECT_EQ(runtime.random, r.state);
    }
}

// The sideways puff: V = v / L and A = (g h.x, rise, g h.z) / L² with g
// between -1.6 and -1.3 from a single-precision span.
TEST_F(SpawnParticles, SmokeBillboardAtThrowsSidewaysAndRises) {
    mix_seed();
    replay_t r{runtime.random};
    const float s = (0.4f + 0.2f * r.u()) * 2.0f;
    const float theta = 6.2831855f * r.w();
    const float speed = 5.0f * r.u();
    const float hx = speed * std::cos(theta) * 2.0f;
    const float hz = speed * std::sin(theta) * 2.0f;
    // The odd last digit is what -1.6f - -1.3f gives in single precision. With -0.3f the exact
    // comparisons of the acceleration below could fail.
    const float g = -1.3f + -0.30000007f * r.u();
    const float rise = (1.5f + 0.5f * r.u()) * 2.0f;
    const float offset[3] = {1.0f, 0.0f, 0.0f};
    CBillboard* b = SpawnSmokeBillboardAt(runtime, kOrigin, 0xFFFFFFFFu, 2.0f, offset, 0.5);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(runtime.random, r.state);
    EXPECT_EQ(b->category, 5);
    EXPECT_EQ(b->base.size[0], s);
    // The life of 0.5 s makes 1 / L = 2 and 1 / L² = 4. The offset joins the throw before the
    // division, so its 1 adds 2 to the velocity, but it has no part in the drawback g hx below.
    EXPECT_EQ(b->position_track.first[0], (hx + 1.0f) * 2.0f);
    EXPECT_EQ(b->position_track.first[1], 0.0f);
    EXPECT_EQ(b->position_track.first[2], hz * 2.0f);
    EXPECT_EQ(b->position_track.second[0], g * hx * 4.0f);
    EXPECT_EQ(b->position_track.second[1], rise * 4.0f);
    EXPECT_EQ(b->position_track.second[2], g * hz * 4.0f);
    EXPECT_FLOAT_EQ(b->size_track.first[0], 2.4f * s);
    EXPECT_EQ(b->alpha_track.first[0], 0.2f);
    EXPECT_EQ(b->alpha_track.second[0], 0.6f);
}

// Scale 0.5: sizes (0.05 + 0.07 u) × 1.5, 0.075 to 0.18, and gravity
// -(33 - 35) = +2; from scale 4 on, -33.
TEST_F(SpawnParticles, BallBurstClampsItsSizesAndEasesItsGravity) {
    // The rows straddle both limits: 0.5 is under the lower size clamp, 3 is inside everything, 4
    // is where the gravity stops changing, and 6 is past the upper size clamp. At 3 the gravity is
    // -(33 - 10) = -23.
    const struct {
        float scale;
        float gravity;
    } rows[] = {{0.5f, 2.0f}, {3.0f, -23.0f}, {4.0f, -33.0f}, {6.0f, -33.0f}};
    for (const auto& row : rows) {
        ClearAllEffects(runtime);
        SpawnBallBurst(runtime, kOrigin, 0xFFFFFFFFu, row.scale);
        const std::vector<CBillboard*> sparks = billboards(5);
        ASSERT_EQ(sparks.size(), 16u);
        // The size scale is held to 1.5 to 4.5 apart from the gravity's own limit: a scale of 6
        // gives sizes of 0.225 to 0.54.
        const float c = std::fmin(std::fmax(row.scale, 1.5f), 4.5f);
        for (const CBillboard* b : sparks) {
            EXPECT_GE(b->base.size[0], 0.05f * c) << row.scale;
            EXPECT_LE(b->base.size[0], 0.12f * c + 1e-6f) << row.scale;
            EXPECT_EQ(b->position_track.second[1], row.gravity) << row.scale;
            EXPECT_EQ(curve_of(b->position_track.argument), curve_t(CurveRoot2));
            EXPECT_GE(b->lifetime, 0.25);
            EXPECT_LE(b->lifetime, 0.35);
            EXPECT_EQ(texture_key(*b), "ball_03");
            EXPECT_EQ(b->depth_test, 0);
        }
    }
}

// Sixteen sparks of 0.2 to 0.5, thrown 2.5 speed along a random direction
// plus 1.8 size up, under gravity 20, then a shine: all `delay` late.
TEST_F(SpawnParticles, SparkFountainThrowsSixteenSparksAndAShine) {
    mix_seed();
    replay_t r{runtime.random};
    const double life = 0.35 + 0.15 * r.U();
    const float s = 0.2f + 0.3f * r.u();
    const float speed = (0.6f + 0.6f * r.u()) * 2.0f;
    float d[3];
    // Advances the copied state itself, so the direction comes from the same routine and not from
    // a formula repeated here. Only the first spark is replayed, so the end states are not
    // compared.
    RandomDirection(d, r.state);
    SpawnSparkFountain(runtime, kOrigin, 0xFF8040FFu, 2.0f, 0.2);
    const std::vector<CBillboard*> all = billboards(5);
    // Sixteen sparks and then three billboards of the shine, which therefore starts at index 16.
    ASSERT_EQ(all.size(), 19u);
    const CBillboard& first = *all[0];
    EXPECT_EQ(first.lifetime, life);
    EXPECT_EQ(first.base.size[0], s);
    EXPECT_EQ(first.position_track.first[0], 2.5f * speed * d[0]);
    EXPECT_EQ(first.position_track.first[1], 2.5f * speed * d[1] + 3.6f);
    EXPECT_EQ(first.position_track.second[1], -20.0f);
    // The delay is given as a positive time and becomes a negative age, unlike the smoke puffs'
    // start time, which is the age itself.
    for (const CBillboard* b : all)
        EXPECT_EQ(b->time, -0.2);
    EXPECT_EQ(texture_key(*all[16]), "shine_00");
}

// A count below 1 makes nothing and takes no draw.
TEST_F(SpawnParticles, StreakSparksWithNoCountCreateNothingAndDrawNothing) {
    for (const std::int32_t count : {0, -1}) {
        SpawnHitSparksN(runtime, kOrigin, 0xFFFFFFFFu, 1.0f, count, 1.0f, 1.0, 0.0);
        SpawnHitSparksAt(runtime, kOrigin, 0xFFFFFFFFu, 1.0f, count, 1.0f, 1.0, 0.0);
        SpawnBallStreaks(runtime, kOrigin, 0xFFFFFFFFu, 1.0f, 1.0f, count, 1.0, 0.0);
    }
    EXPECT_TRUE(all_billboards().empty());
    // No mix_seed in this test, so the state can be compared with the fixture's seed directly.
    EXPECT_EQ(runtime.random, effect_testing::kTestSeed);
}

// The streak family by its table: start thickness, end thickness, length,
// rotation, direction, travel and fall, oriented along the direction and
// staggered by up to 5 % of the lifetime.
TEST_F(SpawnParticles, StreakSparksFollowTheirTable) {
    // Away from the origin, so that an end point and a mere displacement give different numbers.
    const float position[3] = {1.0f, 2.0f, 3.0f};
    mix_seed();
    {
        replay_t r{runtime.random};
        SpawnHitSparks(runtime, position, 0xFFFFFFFFu, 0.5f, 2.0f, 0.4, 0.1);
        const std::vector<CBillboard*> sparks = billboards(5);
        ASSERT_EQ(sparks.size(), 12u);
        for (CBillboard* b : sparks) {
            const float t = (1.4f + 0.7f * r.u()) * 0.5f;
            const float length = (0.4f + 0.2f * r.u()) * 2.0f;
            const float rotation = 6.2831855f * r.u();
            const float a = 6.2831855f * r.w();
            const float c = 6.2831855f * r.w();
            // Two angles make a unit vector: cos²a (cos²c + sin²c) + sin²a = 1, so travel alone
            // sets the distance.
            const float d[3] = {std::cos(a) * std::cos(c), std::sin(a), std::cos(a) * std::sin(c)};
            // Negative, so the spark moves against its axis, here by 2.4 to 3.6 units.
            const float travel = -(1.2f + 0.6f * r.u()) * 2.0f;
            const double stagger = r.U();
            auto& p = static_cast<CPrimitive&>(*b);
            EXPECT_EQ(texture_key(p), "hit2");
            EXPECT_DOUBLE_EQ(p.lifetime, 0.35 * 0.4);
            EXPECT_EQ(p.base.size[0], t);
            EXPECT_EQ(p.base.size[1], 0.0f);
            EXPECT_EQ(p.base.rotation, rotation);
            // The track holds the final size: the thickness shrinks to a third while the length
            // grows from 0.
            EXPECT_EQ(p.size_track.first, (std::array<float, 2>{t / 3.0f, length}));
            for (int i = 0; i < 3; ++i) {
                // The track holds the place where the spark ends, not a velocity as in the
                // ballistic tracks.
                EXPECT_EQ(p.position_track.first[static_cast<std::size_t>(i)],
                          position[i] + travel * d[i]);
                EXPECT_EQ(p.axis[i], d[i]);
            }
            EXPECT_EQ(p.mode, 1);
            EXPECT_EQ(p.face_camera, 1);
            EXPECT_EQ(p.depth_test, 0);
            EXPECT_EQ(p.alpha_track.second[0], 0.8f);
            // The stagger adds at most 0.05 × 0.4 = 0.02 s to the delay of 0.1 s, so ages start
            // between -0.12 and -0.1.
            EXPECT_DOUBLE_EQ(p.time, -(0.05 * 0.4 * stagger) - 0.1);
            EXPECT_LE(p.time, -0.1);
            EXPECT_GE(p.time, -0.1 - 0.02);
        }
        EXPECT_EQ(runtime.random, r.state);
    }
    // Both variants take the same draws. They differ in the plane of the axis: x and y for
    // SpawnHitSparksN, x and z for SpawnHitSparksAt.
    for (const bool ground : {false, true}) {
        ClearAllEffects(runtime);
        replay_t r{runtime.random};
        if (ground)
            SpawnHitSparksAt(runtime, position, 0xFFFFFFFFu, 2.0f, 3, 0.5f, 1.0, 0.0);
        else
            SpawnHitSparksN(runtime, position, 0xFFFFFFFFu, 2.0f, 3, 0.5f, 1.0, 0.0);
        const std::vector<CBillboard*> sparks = billboards(5);
        ASSERT_EQ(sparks.size(), 3u);
        for (CBillboard* b : sparks) {
            // One draw sets both length and thickness: v is 1.6 to 2.4, and the thickness starts
            // at 0.21 v × 0.5 and ends at a third of that.
            const float v = (0.8f + 0.4f * r.u()) * 2.0f;
            const float rotation = 6.2831855f * r.u();
            const float travel = -(1.2f + 0.6f * r.u()) * 2.0f;
            // The stagger's draw, not checked here but still taken; without it the next spark's
            // replay would be one draw behind.
            r.U();
            auto& p = static_cast<CPrimitive&>(*b);
            EXPECT_EQ(p.base.size[0], 0.21f * v * 0.5f);
            EXPECT_EQ(p.size_track.first, (std::array<float, 2>{0.07f * v * 0.5f, v}));
            EXPECT_EQ(p.axis[0], std::sin(rotation));
            EXPECT_EQ(p.axis[1], ground ? 0.0f : std::cos(rotation));
            EXPECT_EQ(p.axis[2], ground ? std::cos(rotation) : 0.0f);
            EXPECT_EQ(p.position_track.first[0], position[0] + travel * std::sin(rotation));
            EXPECT_EQ(p.alpha_track.second[0], 0.7f);
        }
        EXPECT_EQ(runtime.random, r.state);
    }
    ClearAllEffects(runtime);
    replay_t r{runtime.random};
    SpawnBallStreaks(runtime, position, 0xFFFFFFFFu, 0.5f, 2.0f, 2, 1.0, 0.0);
    const std::vector<CBillboard*> streaks = billboards(5);
    ASSERT_EQ(streaks.size(), 2u);
    // The hit sparks' formulas with a further 0.5 on the thickness and 1.7 on the length: 0.35 to
    // 0.525 thick and 1.36 to 2.04 long. Only the first streak is replayed.
    const float t = (1.4f + 0.7f * r.u()) * 0.5f * 0.5f;
    const float length = (0.4f + 0.2f * r.u()) * 2.0f * 1.7f;
    EXPECT_EQ(texture_key(*streaks[0]), "ball_03");
    EXPECT_EQ(streaks[0]->base.size[0], t);
    EXPECT_EQ(streaks[0]->size_track.first[1], length);
}
