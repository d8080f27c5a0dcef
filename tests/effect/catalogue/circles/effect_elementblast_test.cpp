// The element blasts: the spacing and delays of the repeated bursts, the
// sounds by element and level, the element that makes nothing, and the
// values each burst passes on.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/circles/circles.h"
#include "effect/catalogue/circles/circles_fixture.h"
#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/wind/wind.h"

namespace elementblast_test {

using namespace tavrin::effect;

class ElementBlast : public circles_testing::circles_test {
protected:
    // The sounds heard at once, in order.
    std::vector<std::u16string> at_once() const {
        std::vector<std::u16string> out;
        for (const circles_testing::heard_t& h : heard) {
            if (h.delay == 0.0)
                out.push_back(h.key);
        }
        return out;
    }
};

// Level 3 makes seven bursts: at P, then ±m, ±2 m and ±3 m along x with
// 0.9, 0.8 and 0.7 of the power, 0.18, 0.36 and 0.54 s late; m = max(4,
// power).
TEST_F(ElementBlast, TheBurstsSpreadByTheSpacingAndWait) {
    struct row_t {
        float power;
        float m;
    };
    for (const row_t row : {row_t{2.0f, 4.0f}, row_t{6.0f, 6.0f}, row_t{4.0f, 4.0f}}) {
        const float at[3] = {10.0f, 1.0f, -2.0f};
        SpawnElementBlast(runtime, at, 1, row.power, 3);
        const std::vector<efEffect::CFire*> fires = effects_of<efEffect::CFire>();
        ASSERT_EQ(fires.size(), 7u);
        const float dx[] = {0.0f,          row.m,        -row.m,       2.0f * row.m,
                            -2.0f * row.m, 3.0f * row.m, -3.0f * row.m};
        const float power[] = {1.0f, 0.9f, 0.9f, 0.8f, 0.8f, 0.7f, 0.7f};
        const double late[] = {0.0, 0.18, 0.18, 0.36, 0.36, 0.54, 0.54};
        for (std::size_t i = 0; i < 7; ++i) {
            EXPECT_FLOAT_EQ(fires[i]->position[0], 10.0f + dx[i]) << i;
            EXPECT_EQ(fires[i]->position[1], 1.0f);
            EXPECT_EQ(fires[i]->position[2], -2.0f);
            EXPECT_DOUBLE_EQ(fires[i]->time, -late[i]) << i;
            EXPECT_FLOAT_EQ(fires[i]->flameSize, 0.8f * (power[i] * row.power) + 0.1f) << i;
        }
        ClearAllEffects(runtime);
    }
}

// The levels: one burst, five, seven.
TEST_F(ElementBlast, TheLevelsMakeOneFiveOrSevenBursts) {
    for (const std::int32_t level : {1, 2, 3}) {
        SpawnElementBlast(runtime, kOrigin, 3, 1.0f, level);
        EXPECT_EQ(effects_of<efEffect::CWindSonic>().size(), level == 1   ? 1u
                                                             : level == 2 ? 5u
                                                                          : 7u)
            << level;
        ClearAllEffects(runtime);
    }
}

// Element 5 and elements outside 1..7 make neither bursts nor sounds.
TEST_F(ElementBlast, ElementFiveMakesNothingAtAll) {
    for (const std::int32_t element : {5, 0, 8, -1}) {
        SpawnElementBlast(runtime, kOrigin, element, 1.0f, 3);
        EXPECT_EQ(runtime.effect_count, 0) << element;
        EXPECT_TRUE(all_billboards().empty()) << element;
        EXPECT_TRUE(heard.empty()) << element;
    }
}

// The blast's own sounds by element and level, at once; level 1 plays only
// the burst's sounds.
TEST_F(ElementBlast, TheSoundsGoByElementAndLevel) {
    struct row_t {
        std::int32_t element;
        std::int32_t level;
        std::vector<std::u16string> sounds;  // at once
        std::vector<std::int32_t> volumes;
    };
    const std::vector<row_t> rows = {
        {1, 1, {u"ef063", u"ef064"}, {100, 100}},
        {1, 2, {u"ef063", u"ef064", u"ef704"}, {100, 100, 100}},
        {1, 3, {u"ef063", u"ef064", u"ef704", u"ef703", u"ef077"}, {100, 100, 100, 100, 90}},
        {3, 2, {u"ef933", u"ef810", u"ef121"}, {100, 100, 100}},
        {3, 3, {u"ef933", u"ef810", u"ef121", u"ef077"}, {100, 100, 100, 90}},
        {6, 1, {u"ef060", u"ef061"}, {100, 100}},
    };
    for (const row_t& row : rows) {
        heard.clear();
        SpawnElementBlast(runtime, kOrigin, row.element, 1.0f, row.level);
        std::vector<std::u16string> keys;
        std::vector<std::int32_t> volumes;
        for (const circles_testing::heard_t& h : heard) {
            if (h.delay == 0.0) {
                keys.push_back(h.key);
                volumes.push_back(h.percent);
            }
        }
        EXPECT_EQ(keys, row.sounds) << row.element << " " << row.level;
        EXPECT_EQ(volumes, row.volumes) << row.element << " " << row.level;
        ClearAllEffects(runtime);
    }
}

// The sound lists of the elements whose bursts make no sound at once of
// their own at level 3 apart from those listed.
TEST_F(ElementBlast, TheLevelSoundTablesInFull) {
    SpawnElementBlast(runtime, kOrigin, 2, 1.0f, 3);
    std::vector<std::u16string> keys = at_once();
    const std::vector<std::u16string> pillars = {u"ef933", u"ef060", u"ef061", u"ef082", u"ef077"};
    ASSERT_GE(keys.size(), pillars.size());
    EXPECT_TRUE(std::equal(pillars.begin(), pillars.end(), keys.end() - 5));
    ClearAllEffects(runtime);
    heard.clear();
    SpawnElementBlast(runtime, kOrigin, 6, 1.0f, 3);
    keys = at_once();
    const std::vector<std::u16string> earth = {u"ef073", u"ef810", u"ef803", u"ef806", u"ef077"};
    ASSERT_GE(keys.size(), earth.size());
    EXPECT_TRUE(std::equal(earth.begin(), earth.end(), keys.end() - 5));
}

// The fire burst: a CFire of b = 0.8 x + 0.1 with its fixed values, its
// start delayed, and its two sounds delayed alike.
TEST_F(ElementBlast, TheFireBurstPassesItsValues) {
    SpawnElementFireBurst(runtime, kOrigin, 2.0f, 0.25);
    const std::vector<efEffect::CFire*> fires = effects_of<efEffect::CFire>();
    ASSERT_EQ(fires.size(), 1u);
    const efEffect::CFire& f = *fires[0];
    const float b = 0.8f * 2.0f + 0.1f;
    EXPECT_FLOAT_EQ(f.sparkSize, b / 7.0f);
    EXPECT_FLOAT_EQ(f.sparkSpeed, 3.0f * b);
    EXPECT_EQ(f.sparkLimit, 10);
    EXPECT_EQ(f.flameColour, 0xA0C85032u);
    EXPECT_EQ(f.sparkColour, 0xC8F0321Fu);
    EXPECT_TRUE(f.lowLayer);
    EXPECT_EQ(f.sparkPeriod, 0.035);
    EXPECT_EQ(f.sparkLifetime, 1.4);
    EXPECT_FLOAT_EQ(f.ringSize, b);
    EXPECT_DOUBLE_EQ(f.time, -0.25);
    for (int i = 0; i < 30; ++i)
        step(i == 0 ? 0.0 : 1.0 / 60.0);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].key, u"ef063");
    EXPECT_DOUBLE_EQ(heard[0].delay, 0.25);
    EXPECT_EQ(heard[1].key, u"ef064");
}

// The wind burst: a CWindSonic of 1.1 x + 0.3 with the flag set and alpha
// 0.6, started late.
TEST_F(ElementBlast, TheWindBurstPassesItsValues) {
    SpawnWindBlast(runtime, kOrigin, 2.0f, 0.36);
    const std::vector<efEffect::CWindSonic*> winds = effects_of<efEffect::CWindSonic>();
    ASSERT_EQ(winds.size(), 1u);
    EXPECT_FLOAT_EQ(winds[0]->size, 1.1f * 2.0f + 0.3f);
    EXPECT_EQ(winds[0]->spinFlag, 1);
    EXPECT_EQ(winds[0]->soundFlag, 1);
    EXPECT_EQ(winds[0]->alphaByte, 153u);
    EXPECT_DOUBLE_EQ(winds[0]->time, -0.36);
}

// The triple pillar: three wind pillars 0.09 s apart, each with "ef105".
TEST_F(ElementBlast, ThePillarBurstMakesThreePillarsWithTheirSounds) {
    SpawnTriplePillarBlast(runtime, kOrigin, 1.0f, 0.0);
    for (int i = 0; i < 30; ++i)
        step(i == 0 ? 0.0 : 1.0 / 60.0);
    ASSERT_EQ(heard_count(u"ef105"), 3);
    std::vector<double> delays;
    for (const circles_testing::heard_t& h : heard) {
        if (h.key == u"ef105")
            delays.push_back(h.delay);
    }
    EXPECT_EQ(delays[0], 0.0);
    EXPECT_DOUBLE_EQ(delays[1], 0.09);
    EXPECT_DOUBLE_EQ(delays[2], 0.18);
}

// The factory's element blasts: each triple of numbers is one element at
// levels 1, 2 and 3.
TEST_F(ElementBlast, TheNumbersAreElementsByLevel) {
    struct row_t {
        std::int32_t first;
        std::u16string level3;  // the last sound of level 3
    };
    for (const row_t& row :
         {row_t{640, u"ef077"}, row_t{614, u"ef077"}, row_t{652, u"ef077"}, row_t{649, u"ef077"}}) {
        for (std::int32_t level = 1; level <= 3; ++level) {
            heard.clear();
            EffectHandle handle = SpawnEffect(runtime, request_of(row.first + level - 1));
            EXPECT_FALSE(handle);
            EXPECT_GT(runtime.effect_count, 0) << row.first;
            const std::vector<std::u16string> keys = at_once();
            if (level == 3) {
                ASSERT_FALSE(keys.empty());
                EXPECT_EQ(keys.back(), row.level3) << row.first;
            } else {
                EXPECT_EQ(heard_count(u"ef077"), 0) << row.first + level - 1;
            }
            ClearAllEffects(runtime);
        }
    }
}

}  // namespace elementblast_test

namespace elementblast_grid_test {

using namespace tavrin::effect;

class ElementBlastGrid : public circles_testing::circles_test {};

// The thunder burst: a diamond grid of half-size 2 (five cells 2 k apart,
// k = 0.28 x + 0.1) of coloured bolts and rings of alpha 128, started late,
// with "ef153" and "ef931" at its delay.
TEST_F(ElementBlastGrid, TheThunderBurstIsASmallDiamondGrid) {
    const float x = 2.0f;
    const float k = 0.28f * x + 0.1f;
    SpawnThunderBlast(runtime, kOrigin, x, 0.18);
    const std::vector<CBillboard*> rings = keyed("circle_11");
    ASSERT_EQ(rings.size(), 5u);
    const float cells[5][2] = {
        {0.0f, -1.0f}, {-1.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(rings[i]->base.position[0], 2.0f * k * cells[i][0]) << i;
        EXPECT_FLOAT_EQ(rings[i]->base.position[2], 2.0f * k * cells[i][1]) << i;
        EXPECT_EQ(rings[i]->base.colour, 0x80C86432u) << i;
        EXPECT_DOUBLE_EQ(rings[i]->time, -0.18);
        EXPECT_FLOAT_EQ(rings[i]->size_track.first[0], 5.0f * k * k);
    }
    for (int i = 0; i < 40; ++i)
        step(i == 0 ? 0.0 : 1.0 / 60.0);
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[0].key, u"ef153");
    EXPECT_DOUBLE_EQ(heard[0].delay, 0.18);
    EXPECT_EQ(heard[1].key, u"ef931");
}

// The ice burst: nine spikes with their own sounds only, at its delay.
TEST_F(ElementBlastGrid, TheIceBurstPlaysOnlyTheSpikesSounds) {
    SpawnElementIceBurst(runtime, kOrigin, 1.0f, 0.36);
    for (int i = 0; i < 40; ++i)
        step(i == 0 ? 0.0 : 1.0 / 60.0);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].key, u"ef376");
    EXPECT_DOUBLE_EQ(heard[0].delay, 0.36);
    EXPECT_EQ(heard[1].key, u"ef051");
    EXPECT_GT(runtime.effect_count, 0);
}

// Their numbers: 646-648 thunder, 643-645 ice, with the level sounds after
// the middle burst's own (a key heard less than 0.05 s before is not
// started again).
TEST_F(ElementBlastGrid, TheThunderAndIceNumbers) {
    EffectHandle thunder = SpawnEffect(runtime, request_of(648));
    EXPECT_FALSE(thunder);
    EXPECT_EQ(keyed("circle_11").size(), 35u);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef153", u"ef931", u"ef930b", u"ef803"}));
    EXPECT_EQ(heard[2].percent, 95);
    ClearAllEffects(runtime);
    heard.clear();
    sounds.clear();
    EffectHandle ice = SpawnEffect(runtime, request_of(645));
    EXPECT_FALSE(ice);
    EXPECT_EQ(sounds,
              (std::vector<std::u16string>{u"ef376", u"ef051", u"ef806", u"ef803", u"ef382"}));
    EXPECT_EQ(heard[4].percent, 90);
}

}  // namespace elementblast_grid_test
