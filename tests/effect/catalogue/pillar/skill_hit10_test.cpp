// The piercing impact: its sounds, its streams along the path, its end,
// and the spawns and numbers built from it.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/pillar/pillar_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/effect_sound.h"

using namespace tavrin::effect;

namespace skill_hit10_test {

constexpr float kUp[3] = {0.0f, 1.0f, 0.0f};
const std::vector<std::u16string> kImpact = {u"se910", u"se911", u"ef060", u"ef073", u"ef704"};

class SkillHit10 : public pillar_testing::pillar_test {
protected:
    // The impact sounds heard, in order.
    std::vector<std::u16string> impact_heard() const {
        std::vector<std::u16string> out;
        for (const std::u16string& k : sounds) {
            for (const std::u16string& i : kImpact) {
                if (k == i)
                    out.push_back(k);
            }
        }
        return out;
    }
    std::vector<efEffect::CSkillHit10*> hits() const { return effects_of<efEffect::CSkillHit10>(); }
};

// The five impact sounds come with the tip cones at the 0.01 s mark, only
// with sounds on.
TEST_F(SkillHit10, ImpactSoundsAtTheMarkOnlyWithSoundsOn) {
    for (const bool on : {true, false}) {
        sounds.clear();
        const float p[3] = {1.0f, 0.0f, 2.0f};
        auto* const hit = new efEffect::CSkillHit10(runtime, p, kUp, on, 0.1f);
        step(0.0);
        step(0.005);
        EXPECT_TRUE(impact_heard().empty());
        step(0.01);
        EXPECT_EQ(impact_heard(), on ? kImpact : std::vector<std::u16string>{}) << on;
        // The two tip cones: scale (0, -2, 0) growing to (R, -2, R).
        int tips = 0;
        for (CEffectModel* m : models_of("effect06")) {
            if (m->base.scale[1] == -2.0f && m->lifetime == 0.42) {
                ++tips;
                EXPECT_EQ(m->scale_track.first[0], hit->reach);
                EXPECT_EQ(m->turn_to_axis, 1);
            }
        }
        EXPECT_EQ(tips, 2);
        ClearAllEffects(runtime);
        AgeSERepeatGuard(runtime, 1.0);
    }
}

// A 0.2 s step makes two train pairs at once, each at the path fraction of
// its own offset: f_0 = 0, f_1 = 0.08 / 0.35.
TEST_F(SkillHit10, ALongStepGivesTrainPairsAtTheirOffsets) {
    const float p[3] = {0.0f, 1.0f, 0.0f};
    auto* const hit = new efEffect::CSkillHit10(runtime, p, kUp, false, 0.5f);
    step(0.0);
    step(0.2);
    const float R = hit->reach;
    EXPECT_FLOAT_EQ(R, 6.0f);
    std::vector<float> cones;
    for (CEffectModel* m : models_of("effect06")) {
        if (m->base.scale[1] == -1.0f)
            cones.push_back(m->base.position[1]);
    }
    ASSERT_EQ(cones.size(), 2u);
    const float f1 = static_cast<float>(std::min(0.35, 0.08) / 0.35);
    EXPECT_FLOAT_EQ(cones[0], 1.0f);
    EXPECT_FLOAT_EQ(cones[1], 1.0f + 0.9f * R * f1);
    // Each cone's disc sits 0.2 s below it.
    std::vector<float> discs;
    for (CBillboard* b : all_billboards()) {
        if (b->lifetime == 0.37)
            discs.push_back(b->base.position[1]);
    }
    ASSERT_EQ(discs.size(), 2u);
    EXPECT_FLOAT_EQ(discs[1], cones[1] - 0.2f * 0.5f);
    // Base rings at the point, two of them; motes in batches of eight
    // (n(0.045) = 4 batches).
    EXPECT_EQ(models_of("effect01").size(), 2u);
    EXPECT_EQ(keyed("ball_03").size() + keyed("ball_05").size(), 32u);
    EXPECT_EQ(keyed("wind_00").size(), 13u);
}

// Alive while the time is below 0.35; the base rings stop at 0.3.
TEST_F(SkillHit10, EndsAtTheSpanAndRingsStopBeforeIt) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    auto* const hit = new efEffect::CSkillHit10(runtime, p, kUp, false, 1.0f);
    const double t = run_out(hit, 0.01);
    EXPECT_NEAR(t, 0.35, 0.011);
    EXPECT_EQ(models_of("effect01").size(), 3u);  // at 0.08, 0.16, 0.24
}

// Without a device no cylinder can be built: the first train cone ends the
// hit in its step, and what it made before lives on.
TEST_F(SkillHit10, AConeThatCannotBeBuiltEndsTheHit) {
    runtime_t bare{nullptr, sound_env_t{}, effect_testing::kTestSeed};
    const float p[3] = {0.0f, 0.0f, 0.0f};
    auto* const hit = new efEffect::CSkillHit10(bare, p, kUp, false, 1.0f);
    UpdateAllEffects(bare, 0.0);
    UpdateAllEffects(bare, 0.05);
    EXPECT_TRUE(IsEffectRegistered(bare, hit));
    std::int32_t before = 0;
    for (std::int32_t slot = 0; slot < bare.effect_count; ++slot)
        before += bare.effects[slot] != nullptr ? 1 : 0;
    UpdateAllEffects(bare, 0.05);
    EXPECT_FALSE(IsEffectRegistered(bare, hit));
    std::int32_t after = 0;
    for (std::int32_t slot = 0; slot < bare.effect_count; ++slot)
        after += bare.effects[slot] != nullptr ? 1 : 0;
    EXPECT_EQ(after, before - 1);
    ClearAllEffects(bare);
}

// 184: the hit and six more, each with its five impact sounds, then two
// sounds of its own.
TEST_F(SkillHit10, Number184MakesSevenSoundingHits) {
    spawn(request_of(184, 2.0f));
    const auto made = hits();
    ASSERT_EQ(made.size(), 7u);
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_TRUE(made[i]->sounds) << i;
        if (i == 0)
            continue;
        EXPECT_FLOAT_EQ(made[i]->size, 0.12f) << i;
        EXPECT_FLOAT_EQ(made[i]->reach, 1.44f) << i;
        const float dx = made[i]->position[0] - 4.0f;
        const float dz = made[i]->position[2] - 6.0f;
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 1.6f, 1e-5f) << i;
    }
    EXPECT_EQ(heard(u"ef078c"), 1);
    EXPECT_EQ(heard(u"ef079"), 1);
    // Each sounding hit asks for its five sounds at the mark; the repeat
    // guard lets one of each through in that frame.
    step(0.0);
    step(0.02);
    EXPECT_EQ(impact_heard(), kImpact);
}

// The ring: six bursts 0.3 s late, together, and the centre at once.
TEST_F(SkillHit10, RingBurstsStartTogetherAfterTheCentre) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    CPrimitive* const last = SpawnSkillHit10Ring(runtime, p, 10.0f);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(texture_key(*last), "circle_04");
    const auto made = hits();
    ASSERT_EQ(made.size(), 7u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(made[static_cast<std::size_t>(i)]->time, -0.3) << i;
        EXPECT_FLOAT_EQ(made[static_cast<std::size_t>(i)]->size, 0.7f) << i;
    }
    EXPECT_EQ(made[6]->time, 0.0);
    EXPECT_FLOAT_EQ(made[6]->size, 1.0f);
    EXPECT_EQ(heard(u"ef933"), 1);
    int delayed = 0;
    for (CSoundEffect* s : effects_of<CSoundEffect>())
        delayed += s->time == -0.3 ? 1 : 0;
    EXPECT_EQ(delayed, 3);
}

// The cross keeps its sides 5, 10 and 15 units off at any size; only the
// first pair sounds.
TEST_F(SkillHit10, CrossOffsetsAreAbsolute) {
    for (const float a : {1.0f, 4.0f}) {
        ClearAllEffects(runtime);
        const float p[3] = {2.0f, 0.0f, 0.0f};
        SpawnSkillHit10Cross(runtime, p, a);
        const auto made = hits();
        ASSERT_EQ(made.size(), 7u);
        for (int i = 1; i <= 3; ++i) {
            for (int side = 0; side < 2; ++side) {
                const efEffect::CSkillHit10* h = made[static_cast<std::size_t>(2 * i - 1 + side)];
                EXPECT_EQ(h->position[0], 2.0f + (side == 0 ? 5.0f : -5.0f) * i) << a;
                EXPECT_EQ(h->time, -0.15 * i);
                EXPECT_EQ(h->sounds, i == 1);
            }
        }
    }
}

TEST_F(SkillHit10, NumbersAreWired) {
    for (const std::int32_t n : {181, 184, 223, 224, 374, 433}) {
        ClearAllEffects(runtime);
        EXPECT_TRUE(HasEffectCase(n)) << n;
        spawn(request_of(n, 1.0f));
        EXPECT_FALSE(hits().empty()) << n;
    }
}

}  // namespace skill_hit10_test
