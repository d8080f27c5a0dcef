// The strobe rings and the thunder hit bursts.

#include <cstdint>

#include <gtest/gtest.h>

#include "effect/catalogue/circles/circles.h"
#include "effect/catalogue/circles/circles_fixture.h"
#include "effect/runtime/tracks.h"

namespace strobe_test {

using namespace tavrin::effect;

// Checks the strobe rings and the thunder hit, first through their spawn functions and then
// through the request numbers that call on them. Delays show up as negative start times right
// after the spawn, so most checks need no step. The hit's sounds are checked after stepping past
// its wait.
class Strobe : public circles_testing::circles_test {};

// Three pairs of white circles: "circle_02" at 0, 0.043 and 0.087 s, the
// fainter "circle_11" 0.104 s after each.
TEST_F(Strobe, ThreeQuickPairsOfWhiteCircles) {
    SpawnStrobeRings(runtime, kOrigin, 2.0f);
    const std::vector<CBillboard*> bright = keyed("circle_02");
    const std::vector<CBillboard*> faint = keyed("circle_11");
    ASSERT_EQ(bright.size(), 3u);
    ASSERT_EQ(faint.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // A third of the 0.13 s lifetime, so a pair starts before the one ahead has ended. The
        // name hides the fixture's step function inside this loop.
        const double step = 0.043333333333333335 * static_cast<double>(i);
        EXPECT_DOUBLE_EQ(bright[i]->time, -step);
        EXPECT_DOUBLE_EQ(faint[i]->time, -0.104 - step);
        EXPECT_EQ(bright[i]->base.colour, 0xFFFFFFFFu);
        EXPECT_EQ(faint[i]->base.colour, 0xA0FFFFFFu);
        for (CBillboard* b : {bright[i], faint[i]}) {
            EXPECT_EQ(b->lifetime, 0.13);
            EXPECT_EQ(b->category, 5);
            EXPECT_EQ(b->depth_test, 0);
            EXPECT_FLOAT_EQ(b->base.size[0], 2.0f);
            EXPECT_FLOAT_EQ(b->alpha_track.first[0], 0.2f);
            EXPECT_FLOAT_EQ(b->alpha_track.second[0], 0.9f);
        }
    }
    EffectHandle handle = SpawnEffect(runtime, request_of(581));
    EXPECT_FALSE(handle);
    // Nothing was cleared, so the three circles of the number add to the three spawned above.
    EXPECT_EQ(keyed("circle_02").size(), 6u);
}

// The thunder hit: two cylinder shells, two "hit1" flashes, the hit
// sparks, the lightning burst and two sounds, all delay + 0.1 s late.
TEST_F(Strobe, TheThunderHitBurstWaitsATenthPastItsDelay) {
    SpawnThunderHitBurst(runtime, kOrigin, 2.0f, 0.15);
    const std::vector<CBillboard*> flashes = keyed("hit1");
    ASSERT_EQ(flashes.size(), 2u);
    for (std::size_t j = 0; j < 2; ++j) {
        // The delay 0.15 plus the fixed 0.1 gives 0.25, and the second flash follows at 0.3.
        EXPECT_DOUBLE_EQ(flashes[j]->time, -0.05 * static_cast<double>(j) - 0.25);
        EXPECT_EQ(flashes[j]->base.colour, 0xC8A0A032u);
        EXPECT_EQ(flashes[j]->lifetime, 0.2);
        EXPECT_EQ(flashes[j]->depth_test, 0);
        EXPECT_EQ(flashes[j]->size_track.function, TrackLerp2);
        EXPECT_FLOAT_EQ(flashes[j]->size_track.first[0], 2.8f);
    }
    const std::vector<CEffectModel*> shells = models();
    ASSERT_EQ(shells.size(), 2u);
    EXPECT_DOUBLE_EQ(shells[0]->time, -0.25);
    EXPECT_DOUBLE_EQ(shells[1]->time, -0.07 - 0.25);
    EXPECT_EQ(shells[0]->base.first_colour, 0x506464C8u);
    EXPECT_EQ(shells[0]->lifetime, 0.4);
    EXPECT_EQ(keyed("hit2").size(), 12u);
    for (CBillboard* spark : keyed("hit2"))
        EXPECT_LE(spark->time, -0.25);
    // The spawn itself leaves no billboard of this key.
    EXPECT_EQ(keyed("thunder_04").size(), 0u);
    // The first step passes no time and the other 39 come to 0.65 s, well past the wait of 0.25 s.
    for (int i = 0; i < 40; ++i)
        step(i == 0 ? 0.0 : 1.0 / 60.0);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].key, u"ef044");
    EXPECT_DOUBLE_EQ(heard[0].delay, 0.25);
    EXPECT_EQ(heard[1].key, u"ef048");
}

// 586: two bursts, the second 0.15 s later.
TEST_F(Strobe, TheThunderHitNumberMakesTwo) {
    EffectHandle handle = SpawnEffect(runtime, request_of(586));
    EXPECT_FALSE(handle);
    const std::vector<CBillboard*> flashes = keyed("hit1");
    ASSERT_EQ(flashes.size(), 4u);
    EXPECT_DOUBLE_EQ(flashes[0]->time, -0.1);
    // Each burst makes two flashes, so index 2 is the first of the second burst: 0.15 + 0.1 = 0.25
    // s late.
    EXPECT_DOUBLE_EQ(flashes[2]->time, -0.25);
}

}  // namespace strobe_test
