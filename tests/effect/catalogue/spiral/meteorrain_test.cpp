// The meteor rain: its strike points within 20 units whatever the size,
// each meteor's glow, streaks and explosion in that order 1 s and 0.1 s
// apart, the explosions with sounds for every third meteor, the sounds,
// and the number 429.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/missile/missile.h"
#include "effect/catalogue/spiral/spiral.h"
#include "effect/catalogue/spiral/spiral_fixture.h"
#include "effect/catalogue/volley/volley.h"
#include "effect/runtime/billboard_kinds.h"

using namespace tavrin::effect;

namespace meteorrain_test {

class MeteorRain : public spiral_testing::spiral_test {
protected:
    static constexpr float kAt[3] = {4.0f, 2.0f, 6.0f};

    std::vector<CPrimitive*> glows() const {
        std::vector<CPrimitive*> out;
        for (CBillboard* b : keyed("ball_05"))
            out.push_back(dynamic_cast<CPrimitive*>(b));
        return out;
    }
};

// Thirty meteors within 20 of the point on its height for sizes 1 and 5:
// the glow, the streaks' target and the explosion on one strike point, the
// streaks from 5 across and 20 above it; only the pieces grow with x.
TEST_F(MeteorRain, EveryStrikeLiesWithinTwentyWhateverTheSize) {
    for (const float x : {1.0f, 5.0f}) {
        mix_seed();
        SpawnMeteorRain(runtime, kAt, x);
        const std::vector<CPrimitive*> g = glows();
        const std::vector<efEffect::CByako*> streaks = effects_of<efEffect::CByako>();
        const std::vector<efEffect::CExplosion*> impacts = effects_of<efEffect::CExplosion>();
        ASSERT_EQ(g.size(), 30u) << x;
        ASSERT_EQ(streaks.size(), 60u) << x;
        ASSERT_EQ(impacts.size(), 30u) << x;
        float farthest = 0.0f;
        for (std::size_t i = 0; i < 30; ++i) {
            const float* G = g[i]->base.position;
            const float dx = G[0] - kAt[0];
            const float dz = G[2] - kAt[2];
            const float distance = std::sqrt(dx * dx + dz * dz);
            EXPECT_LE(distance, 20.0f + 1e-4f) << i;
            farthest = std::max(farthest, distance);
            EXPECT_EQ(G[1], kAt[1]);
            for (const efEffect::CByako* s : {streaks[2 * i], streaks[2 * i + 1]}) {
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(s->target[c], G[c]) << i;
                EXPECT_EQ(s->origin[0], G[0] + 5.0f);
                EXPECT_EQ(s->origin[1], G[1] + 20.0f);
                EXPECT_EQ(s->origin[2], G[2]);
                EXPECT_EQ(s->head[1], s->origin[1]);
                EXPECT_EQ(s->size, 2.0f * x);
                EXPECT_EQ(s->colourKind, 1);
                EXPECT_EQ(s->flightTime, 0.1);
                EXPECT_EQ(s->fadeTime, 0.3);
                EXPECT_EQ(s->arrived, 0);
                EXPECT_EQ(s->beam, nullptr);
                EXPECT_EQ(s->category, 16);
            }
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(impacts[i]->position[c], G[c]) << i;
            EXPECT_EQ(impacts[i]->size, 8.0f * x);
            EXPECT_EQ(impacts[i]->flash, 0.3f);
            EXPECT_EQ(impacts[i]->element, 1);
            EXPECT_EQ(g[i]->size_track.first[0], 7.0f * x);
        }
        // Spread over the circle, not on one spot.
        EXPECT_GT(farthest, 10.0f);
        ClearAllEffects(runtime);
        sounds.clear();
    }
}

// Meteor i: its glow at 0.075 i s, its streaks 1 s after the glow and its
// explosion 0.1 s after the streaks (as they arrive); the explosion has its
// sounds for i = 0, 3, 6 ...
TEST_F(MeteorRain, StreaksFollowTheGlowAndTheExplosionTheStreaks) {
    SpawnMeteorRain(runtime, kAt, 1.0f);
    const std::vector<CPrimitive*> g = glows();
    const std::vector<efEffect::CByako*> streaks = effects_of<efEffect::CByako>();
    const std::vector<efEffect::CExplosion*> impacts = effects_of<efEffect::CExplosion>();
    ASSERT_EQ(g.size(), 30u);
    for (std::size_t i = 0; i < 30; ++i) {
        const double t = 0.075 * static_cast<double>(i);
        EXPECT_EQ(g[i]->time, -t) << i;
        EXPECT_NEAR(streaks[2 * i]->time, g[i]->time - 1.0, 1e-12) << i;
        EXPECT_EQ(streaks[2 * i + 1]->time, streaks[2 * i]->time);
        EXPECT_NEAR(impacts[i]->time, streaks[2 * i]->time - 0.1, 1e-12) << i;
        EXPECT_EQ(impacts[i]->sounds, i % 3 == 0 ? 1 : 0) << i;
    }
}

// The glow: a flat "ball_05" quad of 2 s, depth-tested, growing to 7 x by
// half its life and holding, in by half its life and out from 0.95.
TEST_F(MeteorRain, TheGlowGrowsByHalfItsLife) {
    const float x = 2.0f;
    SpawnMeteorRain(runtime, kAt, x);
    CPrimitive& glow = *glows()[0];
    EXPECT_EQ(glow.category, 5);
    EXPECT_EQ(glow.mode, 0);
    EXPECT_EQ(glow.axis[1], 1.0f);
    EXPECT_EQ(glow.lifetime, 2.0);
    EXPECT_EQ(glow.depth_test, 1);
    EXPECT_EQ(glow.base.colour, 0xF0C85032u);
    EXPECT_EQ(glow.base.size[0], 0.0f);
    EXPECT_EQ(glow.size_track.function, &TrackLerp2Within);
    EXPECT_EQ(glow.size_track.second[0], 0.5f);
    EXPECT_EQ(glow.alpha_track.first[0], 0.5f);
    EXPECT_EQ(glow.alpha_track.second[0], 0.95f);
    at(glow, 0.5);
    EXPECT_NEAR(glow.current.size[0], 3.5f * x, 1e-5);
    for (const double age : {1.0, 1.5, 1.99}) {
        at(glow, age);
        EXPECT_EQ(glow.current.size[0], 7.0f * x) << age;
        EXPECT_EQ(glow.current.size[1], 7.0f * x) << age;
    }
}

// "ef104" and the first rumble at once; the rumble again at 0.9 and 1.8 s;
// the streaks' three sounds for every even meteor as they fall.
TEST_F(MeteorRain, SoundsOfTheRainAndTheStreaks) {
    SpawnMeteorRain(runtime, kAt, 1.0f);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef077", u"ef147", u"ef148", u"ef104"}));
    std::vector<double> streak_times;
    std::vector<double> rumble_times;
    for (const spiral_testing::waiting_t& se : waiting()) {
        if (se.key == u"ef044")
            streak_times.push_back(se.delay);
        if (se.key == u"ef077")
            rumble_times.push_back(se.delay);
        if (se.key == u"ef082" || se.key == u"ef933") {
            EXPECT_EQ(std::count(streak_times.begin(), streak_times.end(), se.delay), 1);
        }
    }
    ASSERT_EQ(streak_times.size(), 15u);
    for (std::size_t k = 0; k < 15; ++k)
        EXPECT_EQ(streak_times[k], 0.075 * static_cast<double>(2 * k) + 1.0) << k;
    EXPECT_EQ(rumble_times, (std::vector<double>{0.9, 0.9 * 2}));
}

// 429 at the request's point and scale; nothing handed back.
TEST_F(MeteorRain, NumberRainsAtTheRequest) {
    spawn(request_of(429, 3.0f));
    const std::vector<CPrimitive*> g = glows();
    ASSERT_EQ(g.size(), 30u);
    EXPECT_EQ(g[0]->size_track.first[0], 21.0f);
    EXPECT_EQ(g[0]->base.position[1], 2.0f);
    EXPECT_EQ(effects_of<efEffect::CByako>().size(), 60u);
    EXPECT_EQ(effects_of<efEffect::CExplosion>()[0]->size, 24.0f);
}

}  // namespace meteorrain_test
