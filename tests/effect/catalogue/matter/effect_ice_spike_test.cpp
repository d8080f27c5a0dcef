// The ice spike and the shapes built from it: the ring alphas, the shatter
// hook with and without a strength, the single spike, the cluster's held
// count, the falling ice rain and the ice balls.

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "effect/aliases.h"
#include "effect/catalogue/matter/matter.h"
#include "effect/catalogue/matter/matter_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_ice_spike_test {

class EffectIceSpike : public matter_testing::matter_test {};

constexpr float kSpikeAt[3] = {1.0f, 2.0f, 3.0f};
constexpr float kSpikeUp[3] = {0.0f, 1.0f, 0.0f};

}  // namespace effect_ice_spike_test

using namespace effect_ice_spike_test;

// Ring alphas from 255 changing by -240 along the linear curve: 255, 8, 0;
// the texture slides, the spike grows to (S, L, S).
TEST_F(EffectIceSpike, TwoRingSpikeAlphasAre255Then8Then0) {
    CEffectModel* const m = MakeIceSpike(runtime, kSpikeAt, kSpikeUp, 2.0f, 9.0f, 0.8, 1.0f);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->model.rings, 2u);
    EXPECT_TRUE(m->model.segments == 3 || m->model.segments == 4);
    CBasicVertexBuffer& vb = m->model.buffers->vertices;
    void* data = nullptr;
    ASSERT_TRUE(SUCCEEDED(vb.buffer->Lock(0, 0, &data, 0)));
    const auto* v = static_cast<const model_vertex_t*>(data);
    const std::uint32_t per_ring = m->model.segments + 1;
    const std::uint32_t expected[3] = {255, 8, 0};
    for (std::uint32_t r = 0; r < 3; ++r)
        EXPECT_EQ(v[r * per_ring].diffuse >> 24, expected[r]) << r;
    vb.buffer->Unlock();
    EXPECT_EQ(m->scale_track.first[0], 2.0f);
    EXPECT_EQ(m->scale_track.first[1], 9.0f);
    EXPECT_EQ(m->base.scale[1], 0.0f);
    EXPECT_EQ(m->end_hook_word, 17u);
    EXPECT_EQ(texture_key(m->texture.get()), "ice_00");
    EXPECT_LT(m->uv_track.first[0], 0.1f);
    EXPECT_GE(m->uv_track.first[1], 0.1f);
    EXPECT_EQ(m->uv_track.first[2], 2.0f);
    EXPECT_EQ(m->uv_track.first[3], 3.0f);
}

// Strength 0 breaks the mesh without streaks; 4 adds two cross streaks
// within 0.7 to 1.3 × 4 of the spike, their after-images a third of
// their life.
TEST_F(EffectIceSpike, ShatterWithAndWithoutStrength) {
    for (const std::uint32_t strength : {0u, 4u}) {
        ClearAllEffects(runtime);
        CEffectModel* const m = MakeIceSpike(runtime, kSpikeAt, kSpikeUp, 2.0f, 9.0f, 0.8, 1.0f);
        ASSERT_NE(m, nullptr);
        m->end_hook_word = strength;
        EXPECT_FALSE(ShatterIceSpike(*m));
        EXPECT_EQ(billboards_of<CTriangle>().size(), m->model.index_count() / 3) << strength;
        const std::vector<CBBAfter*> streaks = billboards_of<CBBAfter>();
        if (strength == 0) {
            EXPECT_TRUE(streaks.empty());
        } else {
            ASSERT_EQ(streaks.size(), 2u);
            for (CBBAfter* s : streaks) {
                EXPECT_NEAR(s->after_lifetime * 3.0, s->lifetime, 1e-6);
                // Alpha 80 + (x mod 100), carried by the alpha track.
                EXPECT_GE(s->alpha_track.first[0] * 255.0f, 80.0f - 1e-3f);
                EXPECT_LT(s->alpha_track.first[0] * 255.0f, 180.0f);
                const float dx = s->position_track.first[0] - kSpikeAt[0];
                const float dy = s->position_track.first[1] - kSpikeAt[1];
                const float dz = s->position_track.first[2] - kSpikeAt[2];
                const float reach = std::sqrt(dx * dx + dy * dy + dz * dz);
                EXPECT_GE(reach, 0.7f * 4.0f - 1e-4f);
                EXPECT_LE(reach, 1.3f * 4.0f + 1e-4f);
            }
        }
        delete m;
    }
}

// Mended: a negative or NaN glow no longer makes an undefined word.
TEST_F(EffectIceSpike, NegativeOrNanStrengthIsZero) {
    for (const float glow : {-1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        CEffectModel* const m = MakeIceSpike(runtime, kSpikeAt, kSpikeUp, 2.0f, 9.0f, 0.8, glow);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->end_hook_word, 0u);
    }
}

// The single spike leans by normalise(lean + up), 4 and 24 × scale, 0.8 s,
// and is returned; two sounds now and two at 0.8 s.
TEST_F(EffectIceSpike, SingleSpikeLeansAndSoundsTwice) {
    const float lean[3] = {0.3f, 0.0f, 0.0f};
    CEffectModel* const m = SpawnIceSpike(runtime, kSpikeAt, lean, 0.5f);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(spikes().size(), 1u);
    EXPECT_NEAR(m->axis[0], 0.3f / std::sqrt(1.09f), 1e-6f);
    EXPECT_FLOAT_EQ(m->scale_track.first[1], 12.0f);
    EXPECT_EQ(m->scale_track.first[0], 2.0f);
    EXPECT_EQ(m->lifetime, 0.8);
    EXPECT_EQ(keyed("ball_02").size(), 3u);
    EXPECT_EQ(billboards_of<CPrimitive>().size(), 2u);
    EXPECT_EQ(played(u"ef376"), 1u);
    EXPECT_EQ(played(u"ef051"), 1u);
    for (int i = 0; i < 60; ++i)
        tick(1.0 / 60.0);
    EXPECT_EQ(played(u"ef095"), 1u);
}

// Count 1: the centre spike only, 1.3 × 4 size long; 12 holds to 9; -1
// makes none (the sounds still play).
TEST_F(EffectIceSpike, ClusterCountIsHeldToNine) {
    struct row_t {
        std::int32_t count;
        std::size_t spikes;
    };
    for (const row_t& r : {row_t{1, 1}, row_t{5, 5}, row_t{9, 9}, row_t{12, 9}, row_t{-1, 0}}) {
        ClearAllEffects(runtime);
        timed.clear();
        SpawnIceCluster(runtime, kSpikeAt, r.count, 3.0f, 0);
        const std::vector<CEffectModel*> s = spikes();
        ASSERT_EQ(s.size(), r.spikes) << r.count;
        EXPECT_EQ(played(u"ef376"), 1u);
        if (s.empty())
            continue;
        EXPECT_FLOAT_EQ(s[0]->scale_track.first[1], 1.3f * 4.0f * 3.0f);
        EXPECT_EQ(s[0]->position[0], kSpikeAt[0]);
        EXPECT_EQ(s[0]->axis[1], 1.0f);
        for (std::size_t i = 0; i < s.size(); ++i)
            EXPECT_NEAR(s[i]->lifetime, 0.8 - 0.01 * static_cast<double>(i), 1e-12);
        if (s.size() == 9) {
            // Spike 8 at (-0.8 d, 0, 0), d = 1.3 size, 0.8 × 4 size long.
            EXPECT_FLOAT_EQ(s[8]->position[0], kSpikeAt[0] - 0.8f * 3.9f);
            EXPECT_FLOAT_EQ(s[8]->scale_track.first[1], 0.8f * 12.0f);
        }
    }
}

// Five spikes fall from 20 (the first) or 14..18 above the ground and land
// at half their life; what they set off waits for that moment. "ef806"
// only when loud.
TEST_F(EffectIceSpike, RainSpikesLandAtHalfTheirLife) {
    for (const std::int32_t loud : {0, 1}) {
        ClearAllEffects(runtime);
        timed.clear();
        SpawnIceRain(runtime, kSpikeAt, 6.0f, loud);
        std::vector<CEffectModel*> falling;
        for (CEffectModel* m : models()) {
            if (m->position_track.function == TrackLerp3)
                falling.push_back(m);
        }
        ASSERT_EQ(falling.size(), 5u);
        EXPECT_EQ(falling[0]->base.position[1], kSpikeAt[1] + 20.0f);
        EXPECT_EQ(falling[0]->position_track.first[0], kSpikeAt[0]);
        for (std::size_t d = 0; d < 5; ++d) {
            CEffectModel* const m = falling[d];
            const double life = 1.6 - 0.1 * static_cast<double>(d);
            EXPECT_NEAR(m->lifetime, life, 1e-12);
            EXPECT_EQ(m->model.segments, 5u);
            EXPECT_EQ(m->position_track.first[1], kSpikeAt[1]);
            if (d > 0) {
                EXPECT_GE(m->base.position[1], kSpikeAt[1] + 14.0f);
                EXPECT_LE(m->base.position[1], kSpikeAt[1] + 18.0f);
                // Odd ones to -x, even ones to +x, 0.7..1.2 × size out.
                const float dx = m->position_track.first[0] - kSpikeAt[0];
                EXPECT_EQ(dx < 0.0f, d % 2 == 1) << d;
                EXPECT_GE(std::fabs(dx), 0.7f * 6.0f - 1e-4f);
            }
            // A quarter of the drop at T / 4, on the ground from T / 2 on.
            const float sky = m->base.position[1];
            m->time = life / 4.0;
            m->Update(0.0);
            EXPECT_NEAR(m->position[1], sky + (kSpikeAt[1] - sky) * 0.25f, 1e-4f) << d;
            for (const double t : {life / 2.0, 0.75 * life}) {
                m->time = t;
                m->Update(0.0);
                EXPECT_FLOAT_EQ(m->position[1], kSpikeAt[1]) << d;
                EXPECT_FLOAT_EQ(m->position[0], m->position_track.first[0]) << d;
            }
            EXPECT_EQ(m->end_hook_word, 17u);
        }
        // What each spike sets off waits for its impact: T / 2 = 0.8, 0.75,
        // 0.7, 0.65 and 0.6 s.
        std::set<double> waits;
        for (CBillboard* b : keyed("ball_02"))
            waits.insert(-b->time);
        for (CPrimitive* p : billboards_of<CPrimitive>())
            waits.insert(-p->time);
        ASSERT_EQ(waits.size(), 5u);
        double expected_wait = 0.6;
        for (const double w : waits) {
            EXPECT_NEAR(w, expected_wait, 1e-12);
            expected_wait += 0.05;
        }
        for (int i = 0; i < 80; ++i)
            tick(1.0 / 60.0);
        EXPECT_EQ(played(u"ef806"), static_cast<std::size_t>(loud)) << loud;
        EXPECT_EQ(played(u"ef095"), 1u);
    }
}

// Two whole balls (5 segments, 5 rings) staying put, growing over 15 % of
// their second.
TEST_F(EffectIceSpike, IceBallsAreWholeSpheres) {
    SpawnIceBall(runtime, kSpikeAt, 2.0f);
    const std::vector<CEffectModel*> s = spikes();
    ASSERT_EQ(s.size(), 2u);
    for (CEffectModel* m : s) {
        EXPECT_EQ(m->model.rings, 5u);
        EXPECT_EQ(m->model.segments, 5u);
        EXPECT_EQ(m->lifetime, 1.0);
        EXPECT_EQ(m->end_hook_word, 4u);
        EXPECT_EQ(m->position_track.first[0], kSpikeAt[0]);
        EXPECT_EQ(m->scale_track.first[0], m->scale_track.first[2]);
        EXPECT_GE(m->scale_track.first[1], 1.8f);
        EXPECT_LE(m->scale_track.first[1], 2.2f);
    }
    EXPECT_EQ(keyed("ball_02").size(), 4u);
}

// The names the factory's rows call the shapes by make the same shapes.
TEST_F(EffectIceSpike, RowNamesMakeTheSameShapes) {
    SpawnIceStorm(runtime, kSpikeAt, 3, 2.0f, 0);
    EXPECT_EQ(spikes().size(), 3u);
    ClearAllEffects(runtime);
    SpawnIceSphere(runtime, kSpikeAt, 2.0f);
    EXPECT_EQ(spikes().size(), 2u);
    ClearAllEffects(runtime);
    SpawnIceField(runtime, kSpikeAt, 2.0f, 0);
    EXPECT_EQ(spikes().size(), 5u);
    ClearAllEffects(runtime);
    const float lean[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_NE(SpawnIceShatter(runtime, kSpikeAt, lean, 1.0f), nullptr);
    EXPECT_NE(SpawnIceShard(runtime, kSpikeAt, 0.0f, 0.5f, 1.0f), nullptr);
}
