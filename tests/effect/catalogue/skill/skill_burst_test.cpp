// The skill flash lines and the bursts around them.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/aliases.h"
#include "effect/catalogue/skill/skill.h"
#include "effect/catalogue/skill/skill_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace skill_burst_test {

class SkillBurst : public skill_testing::skill_test {
protected:
    static constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};

    // The burst's own sparks: "ball_02" of 0.4 s in `colour`.
    std::vector<CBillboard*> sparks_of(std::uint32_t colour) const {
        std::vector<CBillboard*> out;
        for (CBillboard* b : keyed("ball_02")) {
            if (b->lifetime == 0.4 && b->base.colour == colour)
                out.push_back(b);
        }
        return out;
    }
};

// Lines at 0.04, 0.08 and 0.12 s at a steady rate; the update that makes
// the third reports the end.
TEST_F(SkillBurst, FlashLinesComeEveryFortyMilliseconds) {
    auto* const lines = new efEffect::CDuradSkill1(runtime, kAt, 0x786464C8u, 0.5f, 70.0f);
    std::vector<double> made;
    step(0.0);
    double t = 0.0;
    for (int i = 1; i <= 40 && alive(lines); ++i) {
        step(0.005);
        t += 0.005;
        for (CBillboard* b : fresh("ball_03")) {
            made.push_back(t);
            EXPECT_EQ(b->lifetime, 0.2);
            EXPECT_EQ(b->base.size[1], 3.0f);
            EXPECT_EQ(b->base.size[0], 0.0f);
            EXPECT_EQ(b->base.rotation, 0.5f);
            EXPECT_EQ(b->size_track.first[0], 70.0f);
            EXPECT_EQ(b->size_track.first[1], 0.0f);
        }
    }
    EXPECT_FALSE(alive(lines));
    ASSERT_EQ(made.size(), 3u);
    EXPECT_NEAR(made[0], 0.04, 1e-9);
    EXPECT_NEAR(made[1], 0.08, 1e-9);
    EXPECT_NEAR(made[2], 0.12, 1e-9);
    EXPECT_NEAR(t, 0.12, 1e-9);
}

TEST_F(SkillBurst, OneLongStepMakesAllThreeAndEnds) {
    auto* const lines = new efEffect::CDuradSkill1(runtime, kAt, 0x786464C8u, 0.0f, 40.0f);
    step(0.0);
    step(0.2);
    EXPECT_FALSE(alive(lines));
    EXPECT_EQ(keyed("ball_03").size(), 3u);
}

// Scale 0 gives size 6 for the short burst and 12 for the long one: the
// rings and the flash lines tell.
TEST_F(SkillBurst, ZeroScaleTakesTheDefaultSizes) {
    SpawnSkillBurstShort(runtime, kAt, false, 0.0f);
    auto lines = effects_of<efEffect::CDuradSkill1>();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->length, 40.0f);
    EXPECT_EQ(lines[0]->rotation, -0.1f);
    EXPECT_EQ(lines[0]->colour, 0x78C85032u);
    auto rings = keyed("circle_30");
    ASSERT_GE(rings.size(), 3u);
    EXPECT_EQ(rings[0]->size_track.first[0], 9.0f);
    EXPECT_EQ(sparks_of(0xC8C85032u).size(), 32u);
    ClearAllEffects(runtime);

    sounds.clear();
    SpawnSkillBurstLong(runtime, kAt, true, 0.0f);
    lines = effects_of<efEffect::CDuradSkill1>();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->length, 80.0f);
    EXPECT_EQ(lines[0]->colour, 0x78969632u);
    // The white ring of 48, beside the charged spark ball's own.
    std::size_t wide = 0;
    for (CBillboard* b : keyed("circle_04"))
        wide += b->size_track.first[0] == 48.0f ? 1 : 0;
    EXPECT_EQ(wide, 1u);
    ASSERT_GE(sounds.size(), 2u);
    EXPECT_EQ(sounds[0], u"ef061");
    EXPECT_EQ(sounds[1], u"sb006");
}

// The 32 sparks start up to 0.2 s late and move from half to 0.9 of their
// reach.
TEST_F(SkillBurst, SparksStartWithinTheFirstFifthOfASecond) {
    SpawnSkillBurst(runtime, kAt, false, 5.0f, 40.0f, -0.1f);
    const auto sparks = sparks_of(0xC8C85032u);
    ASSERT_EQ(sparks.size(), 32u);
    for (CBillboard* b : sparks) {
        EXPECT_LE(b->time, 0.0);
        EXPECT_GT(b->time, -0.2);
        EXPECT_EQ(b->lifetime, 0.4);
        EXPECT_EQ(b->base.colour, 0xC8C85032u);
        EXPECT_EQ(b->size_track.first[0], 2.0f * b->base.size[0]);
        const float near = b->base.position[0] - kAt[0];
        const float far = b->position_track.first[0] - kAt[0];
        EXPECT_NEAR(far, 1.8f * near, 1e-4f);
    }
}

// With the lightning flag the charged spark ball bursts in place of the
// rings: its two "hit1" flashes each time, and no stand-in.
TEST_F(SkillBurst, LightningBurstMakesTheChargedSparkBall) {
    SpawnSkillBurst(runtime, kAt, true, 4.0f, 40.0f, -0.1f);
    SpawnSkillBurst(runtime, kAt, true, 4.0f, 40.0f, -0.1f);
    EXPECT_EQ(log_count("pending: SpawnSparkBall"), 0u);
    EXPECT_EQ(keyed("hit1").size(), 4u);
    EXPECT_TRUE(keyed("circle_30").empty());
}

// 541 and 542 the slash with its lines of length 70 at -0.1 and 1.4; 631
// and 632 with lightning.
TEST_F(SkillBurst, SkillNumbers) {
    EffectRequest request;
    request.number = 542;
    for (int i = 0; i < 3; ++i)
        request.position[i] = kAt[i];
    request.scale[0] = 2.0f;
    EXPECT_FALSE(SpawnEffect(runtime, request));
    auto lines = effects_of<efEffect::CDuradSkill1>();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->length, 70.0f);
    EXPECT_EQ(lines[0]->rotation, 1.4f);
    EXPECT_EQ(lines[0]->colour, 0x786464C8u);
    EXPECT_GE(keyed("hit1").size(), 2u);
    for (const auto& [number, length, colour] :
         {std::tuple{541, 70.0f, 0x786464C8u}, std::tuple{543, 40.0f, 0x78C85032u},
          std::tuple{631, 40.0f, 0x78969632u}, std::tuple{547, 80.0f, 0x78C85032u},
          std::tuple{632, 80.0f, 0x78969632u}}) {
        ClearAllEffects(runtime);
        request.number = number;
        EXPECT_FALSE(SpawnEffect(runtime, request));
        lines = effects_of<efEffect::CDuradSkill1>();
        ASSERT_EQ(lines.size(), 1u) << number;
        EXPECT_EQ(lines[0]->length, length) << number;
        EXPECT_EQ(lines[0]->colour, colour) << number;
    }
}

// The rows' names reach the same effects.
TEST_F(SkillBurst, RowNamesForwardToTheirEffects) {
    EXPECT_EQ(SpawnDuradSkill(runtime, kAt, false, 2.0f, 55.0f, 0.3f)->length, 55.0f);
    SpawnDuradSkillLarge(runtime, kAt, false, 0.0f);
    SpawnDuradSkillSparks(runtime, kAt, false, 0.0f);
    SpawnDuradBurst(runtime, kAt, 1.4f);
    std::vector<float> lengths;
    for (const efEffect::CDuradSkill1* lines : effects_of<efEffect::CDuradSkill1>())
        lengths.push_back(lines->length);
    EXPECT_EQ(lengths, (std::vector<float>{55.0f, 40.0f, 80.0f, 70.0f}));
    ClearAllEffects(runtime);
    SpawnBloodBurst(runtime, kAt, 3.0f);
    EXPECT_EQ(keyed("blood_00").size(), 25u);
    EffectRequest request;
    request.scale[0] = 1.0f;
    SpawnBallFlare(runtime, request);
    EXPECT_EQ(keyed("ball_02").size(), 20u);
}

}  // namespace skill_burst_test
