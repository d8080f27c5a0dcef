// The critical hit: two strikes slanted against the camera, the first
// rolled to the side of one raw bit, the second upright, larger and less
// tilted; their flashes at the unmultiplied scale; a step over both marks
// makes both strikes and ends the effect. Number 508 and 509's sounds.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/strike/strike.h"
#include "effect/catalogue/strike/strike_fixture.h"
#include "effect/factory/factory.h"

using namespace tavrin::effect;

namespace effect_critical_hit_test {

constexpr float kDegree = 0.017453292f;

struct strike_seen_t {
    float roll;    // about z, from d = (-sin R, cos R cos A, cos R sin A)
    float tilt;    // about the side axis
    float length;  // the streak's target size
};

class EffectCriticalHit : public strike_testing::strike_test {
protected:
    static constexpr float kPoint[3] = {1.0f, 2.0f, 3.0f};

    // The streaks made since the last call (mode 1 "recite_0" quads).
    std::vector<CPrimitive*> new_streaks() {
        std::vector<CPrimitive*> out;
        for (CBillboard* b : fresh("recite_0")) {
            if (auto* p = dynamic_cast<CPrimitive*>(b))
                out.push_back(p);
        }
        return out;
    }

    static strike_seen_t seen(const CPrimitive& streak) {
        const float* d = streak.axis;
        return {-std::asin(d[0]), std::atan2(d[2], d[1]), streak.size_track.first[0]};
    }
};

// The fixture's camera looks along +z: no yaw, no pitch, side axis +x, so
// the direction is (0, 1, 0) rolled about z, then tilted about x.
TEST_F(EffectCriticalHit, TheFirstStrikeIsRolledByABitAndTheSecondIsUpright) {
    ASSERT_NEAR(runtime.view.yaw, 0.0f, 1e-6f);
    ASSERT_NEAR(runtime.view.pitch, 0.0f, 1e-6f);
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        runtime.random = RandomState128{0x9E3779B9u * seed, 0x7F4A7C15u + seed, 0x85EBCA6Bu, seed};
        auto* hit = new efEffect::CCriticalHit(runtime, kPoint, 0x7864B4DCu, 0xA06464C8u, 0, 2.0f);
        step(0.0);
        new_streaks();
        RandomState128 replay = runtime.random;
        step(0.01);
        const float tiltU = draw_u(replay);
        const bool right = (XorShift128Next(replay) & 1u) != 0;
        const float rollU = draw_u(replay);
        const float lengthU = draw_u(replay);
        auto streaks = new_streaks();
        ASSERT_EQ(streaks.size(), 1u) << seed;
        strike_seen_t first = seen(*streaks[0]);
        EXPECT_NEAR(first.tilt, -25.0f * kDegree + (2.0f * tiltU - 1.0f) * 5.0f * kDegree, 1e-4f);
        const float r0 = right ? 45.0f * kDegree : -45.0f * kDegree;
        EXPECT_NEAR(first.roll, r0 + (2.0f * rollU - 1.0f) * 15.0f * kDegree, 1e-4f);
        EXPECT_NEAR(first.length, (0.9f + 0.2f * lengthU) * 45.0f * 2.0f, 1e-3f);
        EXPECT_TRUE(alive(hit));

        // Up to 0.15: the second strike, and the end.
        for (int i = 0; i < 13; ++i)
            step(0.01);
        ASSERT_TRUE(alive(hit));
        new_streaks();
        replay = runtime.random;
        step(0.01);
        EXPECT_FALSE(alive(hit));
        const float tilt2 = draw_u(replay);
        const float roll2 = draw_u(replay);
        const float length2 = draw_u(replay);
        streaks = new_streaks();
        ASSERT_EQ(streaks.size(), 1u) << seed;
        const strike_seen_t second = seen(*streaks[0]);
        EXPECT_NEAR(second.tilt, -15.0f * kDegree + (2.0f * tilt2 - 1.0f) * 5.0f * kDegree, 1e-4f);
        EXPECT_NEAR(second.roll, (2.0f * roll2 - 1.0f) * 15.0f * kDegree, 1e-4f);
        EXPECT_NEAR(second.length, (0.9f + 0.2f * length2) * 45.0f * 1.2f * 2.0f, 1e-3f);
        ClearAllEffects(runtime);
    }
}

TEST_F(EffectCriticalHit, StreakDiscAndFlashesOfAStrike) {
    mix_seed();
    new efEffect::CCriticalHit(runtime, kPoint, 0x7864B4DCu, 0xA06464C8u, 0, 2.0f);
    step(0.0);
    step(0.01);
    std::vector<CPrimitive*> streaks;
    std::vector<CBillboard*> flashes;
    for (CBillboard* b : keyed("recite_0")) {
        if (auto* p = dynamic_cast<CPrimitive*>(b))
            streaks.push_back(p);
        else
            flashes.push_back(b);
    }
    ASSERT_EQ(streaks.size(), 1u);
    const CPrimitive& streak = *streaks[0];
    EXPECT_EQ(streak.base.colour, 0x7864B4DCu);
    EXPECT_EQ(streak.lifetime, 0.5);
    EXPECT_EQ(streak.category, 5);
    EXPECT_EQ(streak.mode, 1);
    EXPECT_EQ(streak.base.uv[0], 0.6f);
    EXPECT_EQ(streak.base.uv[3], 0.4f);
    EXPECT_EQ(streak.depth_test, 0);
    const auto discs = primitives("circle_01");
    ASSERT_EQ(discs.size(), 1u);
    EXPECT_EQ(discs[0]->size_track.first[0], 0.87f * streak.size_track.first[0]);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(discs[0]->axis[i], streak.axis[i]);

    // Three flashes: colour, lifetime, layer and size from the table.
    ASSERT_EQ(flashes.size(), 3u);
    struct row_t {
        std::uint32_t colour;
        double lifetime;
        std::int32_t layer;
        float size;
    };
    const row_t rows[3] = {
        {0xA06464C8u, 0.4, 5, 15.0f}, {0xA06464C8u, 0.28, 5, 24.0f}, {0x3CFFFFFFu, 0.4, 6, 24.0f}};
    for (const row_t& row : rows) {
        int matches = 0;
        for (CBillboard* f : flashes) {
            matches += f->base.colour == row.colour && f->lifetime == row.lifetime &&
                       f->category == row.layer &&
                       std::fabs(f->size_track.first[0] - row.size) < 1e-4f;
        }
        EXPECT_EQ(matches, 1) << row.size;
    }
    // The glow from the constructor.
    ASSERT_EQ(effects_of<efEffect::CConcentrate>().size(), 1u);
    const auto* glow = effects_of<efEffect::CConcentrate>()[0];
    EXPECT_EQ(glow->colour, 0x786464C8u);
    EXPECT_EQ(glow->length, 80.0f);
    EXPECT_EQ(glow->lifetime, static_cast<double>(0.15f));
    EXPECT_EQ(glow->period, static_cast<double>(0.005f));
}

TEST_F(EffectCriticalHit, TheSecondStrikesFlashesKeepTheUnmultipliedScale) {
    mix_seed();
    auto* hit = new efEffect::CCriticalHit(runtime, kPoint, 0x7864B4DCu, 0xA06464C8u, 0, 1.0f);
    step(0.0);
    step(0.01);
    fresh("recite_0");
    step(0.14);
    EXPECT_FALSE(alive(hit));
    std::vector<float> sizes;
    for (CBillboard* b : fresh("recite_0")) {
        if (dynamic_cast<CPrimitive*>(b) == nullptr)
            sizes.push_back(b->size_track.first[0]);
    }
    std::sort(sizes.begin(), sizes.end());
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_NEAR(sizes[0], 7.5f, 1e-5f);
    EXPECT_NEAR(sizes[1], 12.0f, 1e-5f);
    EXPECT_NEAR(sizes[2], 12.0f, 1e-5f);
}

// A long first step passes both marks: both strikes in order, then the end.
TEST_F(EffectCriticalHit, AStepOverBothMarksMakesBothStrikesAndEnds) {
    mix_seed();
    auto* hit = new efEffect::CCriticalHit(runtime, kPoint, 0x7864B4DCu, 0xA06464C8u, 0, 1.0f);
    step(0.0);
    step(0.2);
    EXPECT_FALSE(alive(hit));
    EXPECT_EQ(primitives("recite_0").size(), 2u);
    EXPECT_EQ(primitives("circle_01").size(), 2u);
    EXPECT_EQ(keyed("recite_0").size(), 8u);  // two streaks, six flashes
    // The first at s, the second at 1.2 s, in the order made.
    const auto streaks = primitives("recite_0");
    EXPECT_GE(streaks[0]->size_track.first[0], 0.9f * 45.0f);
    EXPECT_LE(streaks[0]->size_track.first[0], 1.1f * 45.0f);
    EXPECT_GE(streaks[1]->size_track.first[0], 0.9f * 45.0f * 1.2f);
    EXPECT_LE(streaks[1]->size_track.first[0], 1.1f * 45.0f * 1.2f);
}

TEST_F(EffectCriticalHit, NumbersPlayTheirSoundsAndMakeTheirColours) {
    struct row_t {
        std::int32_t number;
        std::vector<std::u16string> sounds;
        std::uint32_t strike;
        std::uint32_t flash;
    };
    const row_t rows[] = {{508, {u"ef933"}, 0x7864B4DCu, 0xA06464C8u},
                          {509, {u"sb023", u"sb024"}, 0x78C83232u, 0xA0C83232u}};
    for (const row_t& row : rows) {
        sounds.clear();
        EffectRequest request;
        request.number = row.number;
        for (int i = 0; i < 3; ++i)
            request.position[i] = kPoint[i];
        request.scale[0] = 3.0f;  // not used: the hit's scale is 1
        EXPECT_FALSE(static_cast<bool>(SpawnEffect(runtime, request)));
        EXPECT_EQ(sounds, row.sounds);
        const auto hits = effects_of<efEffect::CCriticalHit>();
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0]->scale, 1.0f);
        EXPECT_EQ(hits[0]->strikeColour, row.strike);
        EXPECT_EQ(hits[0]->flashColour, row.flash);
        EXPECT_EQ(hits[0]->position[2], 3.0f);
        ClearAllEffects(runtime);
    }
}

}  // namespace effect_critical_hit_test
