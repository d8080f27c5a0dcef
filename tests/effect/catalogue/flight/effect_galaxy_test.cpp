// The galaxy ball: its times from the duration, the gathering, the galaxy's
// discs and crackles, the sixteen strikes; the magic circle.

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "effect/catalogue/flight/balls.h"
#include "effect/catalogue/flight/flight_fixture.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/runtime/thunder_ball.h"

using namespace tavrin::effect;

namespace effect_galaxy_test {

class Galaxy : public flight_testing::flight_test {};

// T = 2: gathering 0.4667 s, sparks every 0.01333 s, the strike at 1.8 s.
TEST_F(Galaxy, TimesFollowTheDuration) {
    const float p[3] = {1.0f, 0.0f, 2.0f};
    SpawnGalaxyBall(runtime, p, false, 1.0f, 2.0);
    const double g = 2.0 / 3.0 * 0.7;
    const double q = 2.0 / 150.0;
    EXPECT_NEAR(g, 0.4667, 1e-4);
    EXPECT_NEAR(q, 0.01333, 1e-5);
    const auto sparks = keyed("ball_05");
    ASSERT_EQ(sparks.size(), 101u) << "100 sparks and the ground glow";
    int sparkIndex = 0;
    for (CBillboard* b : sparks) {
        if (dynamic_cast<CPrimitive*>(b) != nullptr) {
            EXPECT_EQ(b->time, -g) << "the glow starts with the galaxy";
            EXPECT_EQ(b->size_track.function, TrackLerp2Within);
            EXPECT_EQ(b->size_track.second[0], 0.6f);
            continue;
        }
        EXPECT_EQ(b->lifetime, g);
        EXPECT_NEAR(b->time, -sparkIndex * q, 1e-12);
        EXPECT_EQ(b->position_track.first[1], 12.0f) << "drawn in to the centre";
        ++sparkIndex;
    }
    const auto galaxies = effects_of<efEffect::CGalaxyBall>();
    ASSERT_EQ(galaxies.size(), 1u);
    EXPECT_EQ(galaxies[0]->time, -g);
    EXPECT_EQ(galaxies[0]->centre[1], 12.0f);
    const auto streaks = effects_of<efEffect::CConcentrate>();
    ASSERT_EQ(streaks.size(), 2u);
    for (const efEffect::CConcentrate* c : streaks)
        EXPECT_NEAR(c->time, -1.8, 1e-12);
    EXPECT_EQ(streaks[1]->colour, 0x50969632u) << "the main colour at half alpha";
    // Sixteen strikes between 1.8 and 2.0 s: three bolts, a ring and a
    // thunder ball each, on rings of 10 and 20.
    const auto rings = keyed("circle_11");
    ASSERT_EQ(rings.size(), 16u);
    for (CBillboard* r : rings) {
        EXPECT_LE(r->time, -1.8 + 1e-12);
        EXPECT_GE(r->time, -2.0 - 1e-12);
        EXPECT_EQ(r->base.colour >> 24, 0x6Au) << "two thirds of the main alpha";
        const float radius = std::hypot(r->base.position[0] - 1.0f, r->base.position[2] - 2.0f);
        EXPECT_TRUE(std::fabs(radius - 10.0f) < 1e-4f || std::fabs(radius - 20.0f) < 1e-4f);
    }
    const auto bolts = effects_of<CLightningVolt>();
    ASSERT_EQ(bolts.size(), 48u);
    for (const CLightningVolt* v : bolts) {
        EXPECT_EQ(texture_key(v->texture.get()), "thunder_04");
        EXPECT_EQ(v->pointed_ends, 1);
        EXPECT_EQ(v->lifetime, 0.7);
    }
    EXPECT_EQ(effects_of<CThunderBall>().size(), 16u);
    EXPECT_EQ(heard(u"ef075"), 1);
}

// The galaxy lays its four discs in the step that crosses 0.01, as old as
// it is; it crackles while its time is below 0.98 T - 0.2 and ends at T.
TEST_F(Galaxy, DiscsAtTheFirstHundredthThenCracklesUntilTheFall) {
    const float c[3] = {0.0f, 12.0f, 0.0f};
    auto* const galaxy = new efEffect::CGalaxyBall(runtime, 2.0, c, 5.0f, 0.6f, 0.98f, true);
    step(0.0);
    EXPECT_TRUE(keyed("galaxy01").empty());
    step(0.25);
    const auto discs = keyed("galaxy01");
    ASSERT_EQ(discs.size(), 3u);
    EXPECT_EQ(keyed("circle_02").size(), 1u);
    for (CBillboard* d : discs) {
        EXPECT_EQ(d->size_track.function, TrackLerp2Within);
        EXPECT_EQ(d->rotation_track.function, TrackLerpScalar);
        EXPECT_EQ(d->lifetime, 2.0);
    }
    EXPECT_EQ(keyed("circle_02")[0]->rotation_track.function, TrackDefault) << "disc 0 still";
    EXPECT_EQ(effects_of<CLightningVolt>().size(), 0u) << "no crackle before 0.3 s";
    step(0.25);  // 0.5: u = 0.5 / 1.2, period 0.3 - 0.15 u = 0.2375; one crackle
    EXPECT_EQ(effects_of<CLightningVolt>().size(), 3u);
    for (CLightningVolt* v : effects_of<CLightningVolt>())
        EXPECT_NE(texture_key(v->texture.get()), "thunder_04") << "the variant keeps its own";
    // Past 0.98 T - 0.2 no step crackles, however long.
    const std::size_t before = effects_of<CLightningVolt>().size();
    galaxy->time = 1.9;
    EXPECT_TRUE(galaxy->Update(0.5));
    EXPECT_EQ(effects_of<CLightningVolt>().size(), before);
    // Before it a long step crackles once per crossed period: from 1.0 to
    // 1.5 s the bolts are full grown (period 0.15 s): 1.05, 1.2, 1.35, 1.5.
    galaxy->time = 1.5;
    EXPECT_TRUE(galaxy->Update(0.5));
    EXPECT_EQ(effects_of<CLightningVolt>().size(), before + 4u * 3u);
    galaxy->time = 1.8;
    step(0.2);
    EXPECT_FALSE(alive(galaxy));
}

// Four counter-rotating circles reaching twice their size within 60 % of
// their life, and the flash 1.2 s late.
TEST_F(Galaxy, MagicCircleTurnsTwiceWithinSixtyPercent) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    SpawnMagicCircle(runtime, p, 2.0f);
    const auto ones = keyed("magic_01");
    const auto twos = keyed("magic_02");
    ASSERT_EQ(ones.size(), 3u);
    ASSERT_EQ(twos.size(), 2u);
    for (CBillboard* d : twos) {
        EXPECT_EQ(d->rotation_track.function, TrackLerpScalarWithin);
        at(*d, 1.2);
        EXPECT_NEAR(d->current.rotation, -12.566371f, 1e-5f);
        EXPECT_NEAR(d->current.size[0], 4.0f, 1e-5f);
        at(*d, 1.9);
        EXPECT_NEAR(d->current.rotation, -12.566371f, 1e-5f);
    }
    int flashes = 0;
    for (CBillboard* d : ones)
        flashes += d->lifetime == 0.7 ? 1 : 0;
    EXPECT_EQ(flashes, 1);
    EXPECT_EQ(heard(u"ef096b"), 1);
}

TEST_F(Galaxy, NumbersAreWired) {
    for (const std::int32_t n : {424, 669, 415}) {
        ClearAllEffects(runtime);
        EffectHandle handle = SpawnEffect(runtime, request_of(n, 1.0f));
        EXPECT_FALSE(handle) << n;
        EXPECT_EQ(effects_of<efEffect::CGalaxyBall>().size(), n == 415 ? 0u : 1u) << n;
    }
    ClearAllEffects(runtime);
    (void)SpawnEffect(runtime, request_of(424, 1.0f));
    EXPECT_EQ(effects_of<efEffect::CGalaxyBall>()[0]->duration, 3.0);
    EXPECT_TRUE(effects_of<efEffect::CGalaxyBall>()[0]->variant);
}

}  // namespace effect_galaxy_test
