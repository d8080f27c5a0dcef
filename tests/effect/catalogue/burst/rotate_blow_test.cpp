// The whirl blow: its shells, ground rings and smoke, the swirl and streak
// clocks and their alphas, its end; the spawn.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/burst/burst_fixture.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"

using namespace tavrin::effect;

namespace rotate_blow_test {

constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};

class RotateBlow : public burst_testing::burst_test {
protected:
    // The wind swirls and spark streaks not seen before this call (an
    // address alone does not tell a new billboard from a freed one, so its
    // lifetime goes with it).
    std::vector<CBillboard*> new_swirls() { return fresh_of("wind_00"); }
    std::vector<CBillboard*> new_streaks() { return fresh_of("spark_ball"); }

private:
    std::vector<CBillboard*> fresh_of(const std::string& key) {
        std::map<const CBillboard*, double>& seen = seen_[key];
        std::map<const CBillboard*, double> now;
        std::vector<CBillboard*> out;
        for (CBillboard* b : keyed(key)) {
            now[b] = b->lifetime;
            const auto it = seen.find(b);
            if (it == seen.end() || it->second != b->lifetime)
                out.push_back(b);
        }
        seen = std::move(now);
        return out;
    }

    std::map<std::string, std::map<const CBillboard*, double>> seen_;
};

// The shells, the ground rings and the smoke cloud, made at once.
TEST_F(RotateBlow, ConstructorMakesShellsRingsAndSmoke) {
    const float r = 0.5f;
    const float h = 2.0f;
    new efEffect::CRotateBlow(runtime, kAt, true, 0.9, r, h);
    const std::vector<CEffectModel*> shells = models_of("effect01");
    ASSERT_EQ(shells.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        const CEffectModel& m = *shells[k];
        EXPECT_EQ(m.base.scale[1], 0.15f * h);
        EXPECT_EQ(m.scale_track.first[0], 1.2f * h);
        EXPECT_EQ(m.angle_track.first[0], k == 0 ? 0.942477882f : -0.942477882f);
        EXPECT_EQ(m.base.first_colour, 0xFF3232C8u);
        EXPECT_EQ(m.base.last_colour, 0x323232C8u);
        EXPECT_EQ(m.lifetime, 0.6);
        EXPECT_EQ(m.model.segments, 32u);
    }
    const std::vector<CEffectModel*> rings = models_of("effect06");
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0]->base.position[1], kAt[1] + 0.1f);
    EXPECT_EQ(rings[0]->base.first_colour, 0x644B4BDCu);
    EXPECT_EQ(rings[0]->scale_track.first[0], 8.0f * r);
    EXPECT_EQ(rings[0]->depth_test, 1);
    EXPECT_DOUBLE_EQ(rings[1]->time, -0.05);
    const std::vector<efEffect::CSmoke*> smoke = effects_of<efEffect::CSmoke>();
    ASSERT_EQ(smoke.size(), 1u);
    EXPECT_EQ(smoke[0]->time, 0.2);
    EXPECT_EQ(smoke[0]->position[1], kAt[1] + 0.8f * r);
    EXPECT_EQ(smoke[0]->endRadius, 4.0f * r);
    EXPECT_EQ(smoke[0]->colour, 0x50DCDCDCu);
}

// The red whirl's colours.
TEST_F(RotateBlow, RedWhirlColours) {
    new efEffect::CRotateBlow(runtime, kAt, false, 0.9, 1.0f, 1.0f);
    EXPECT_EQ(models_of("effect01").at(0)->base.first_colour, 0xFFC83232u);
    EXPECT_EQ(models_of("effect06").at(0)->base.first_colour, 0x64DC4B4Bu);
    step(0.0);
    step(0.05);
    for (CBillboard* b : keyed("spark_ball"))
        EXPECT_EQ(b->base.colour & 0xFFFFFFu, 0xC84146u);
}

// Nothing is emitted in the first step (no time), nor in a step that
// starts and ends at time 0.
TEST_F(RotateBlow, NothingAtTimeZero) {
    new efEffect::CRotateBlow(runtime, kAt, true, 0.9, 1.0f, 1.0f);
    step(0.0);
    step(0.0);
    EXPECT_TRUE(keyed("wind_00").empty());
    EXPECT_TRUE(keyed("spark_ball").empty());
}

// The streaks stop once a step starts at or after half the duration; the
// swirls go on until the whirl ends in the step that reaches its duration
// less 0.3 s.
TEST_F(RotateBlow, StreaksStopAtHalfTheDurationSwirlsGoOn) {
    auto* const whirl = new efEffect::CRotateBlow(runtime, kAt, true, 1.0, 1.0f, 1.0f);
    step(0.0);
    double t = 0.0;
    double lastStreak = -1.0;
    double lastSwirl = -1.0;
    while (alive(whirl) && t < 2.0) {
        step(0.0625);
        t += 0.0625;
        if (!new_streaks().empty())
            lastStreak = t;
        if (!new_swirls().empty())
            lastSwirl = t;
    }
    // The last step to start before 0.5 ends at 0.5; the step that reaches
    // 0.7 still makes its swirls.
    EXPECT_EQ(lastStreak, 0.5);
    EXPECT_EQ(lastSwirl, 0.75);
    EXPECT_EQ(t, 0.75);
    EXPECT_FALSE(alive(whirl));
}

// Swirl alphas stay within 100..149, streak alphas within 160..239; the
// swirls rise with the progress.
TEST_F(RotateBlow, AlphasStayInTheirRanges) {
    mix_seed();
    const float h = 2.0f;
    new efEffect::CRotateBlow(runtime, kAt, true, 4.0, 1.0f, h);
    step(0.0);
    std::uint32_t swirlLow = 255, swirlHigh = 0, streakLow = 255, streakHigh = 0;
    float lastHeight = 0.0f;
    for (int i = 0; i < 60; ++i) {
        step(0.025);
        for (CBillboard* b : new_swirls()) {
            const std::uint32_t a = b->base.colour >> 24;
            swirlLow = std::min(swirlLow, a);
            swirlHigh = std::max(swirlHigh, a);
            EXPECT_EQ(b->base.colour & 0xFFFFFFu, 0xFFFFFFu);
            EXPECT_GE(b->base.position[1], lastHeight);
            lastHeight = b->base.position[1];
        }
        for (CBillboard* b : new_streaks()) {
            const std::uint32_t a = b->base.colour >> 24;
            streakLow = std::min(streakLow, a);
            streakHigh = std::max(streakHigh, a);
            EXPECT_EQ(b->base.colour & 0xFFFFFFu, 0x4641C8u);
        }
    }
    EXPECT_GE(swirlLow, 100u);
    EXPECT_LE(swirlHigh, 149u);
    EXPECT_GE(streakLow, 160u);
    EXPECT_LE(streakHigh, 239u);
    EXPECT_GT(lastHeight, kAt[1] + 1.0f);
    EXPECT_LE(lastHeight, kAt[1] + 1.0f + 2.0f * h);
}

// A long step makes its batch: the swirls of one step of 0.1 s sit at the
// progress of their own 0.025 s marks, the first at the step's start.
TEST_F(RotateBlow, ALongStepMakesItsBatchAtTheirMarks) {
    const float h = 1.0f;
    new efEffect::CRotateBlow(runtime, kAt, true, 1.0, 1.0f, h);
    step(0.0);
    step(0.1);
    const std::vector<CBillboard*> swirls = new_swirls();
    ASSERT_EQ(swirls.size(), EmissionCount(0.1, 0.1, 0.025));
    ASSERT_GE(swirls.size(), 3u);
    for (std::size_t e = 0; e < swirls.size(); ++e) {
        const float f = static_cast<float>(0.025 * static_cast<double>(e));
        EXPECT_FLOAT_EQ(swirls[e]->base.position[1], kAt[1] + (1.0f + 2.0f * h * f));
    }
    EXPECT_EQ(new_streaks().size(), EmissionCount(0.1, 0.1, 0.01));
}

// The spawn: glows, a blue whirl of 0.9 s with streaks of a third of the
// size, and its sounds.
TEST_F(RotateBlow, SpawnMakesABlueWhirlWithGlowsAndSounds) {
    SpawnRotateBlow(runtime, kAt, 3.0f);
    const std::vector<efEffect::CRotateBlow*> whirl = effects_of<efEffect::CRotateBlow>();
    ASSERT_EQ(whirl.size(), 1u);
    EXPECT_TRUE(whirl[0]->blue);
    EXPECT_EQ(whirl[0]->duration, 0.9);
    EXPECT_EQ(whirl[0]->streakSize, 1.0f);
    EXPECT_EQ(whirl[0]->swirlSize, 3.0f);
    const std::vector<CBillboard*> glows = keyed("circle_11");
    ASSERT_EQ(glows.size(), 2u);
    EXPECT_EQ(glows[0]->size_track.first[0], 3.75f * 3.0f);
    EXPECT_DOUBLE_EQ(glows[1]->time, -0.08);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef909", u"ef933", u"ef044", u"ef703", u"ef061",
                                                   u"ef810"}));
    // Alive while below 0.6 s: its last update is the one at 0.625 s.
    EXPECT_EQ(run_out(whirl[0], 0.0625), 0.625);
}

}  // namespace rotate_blow_test
