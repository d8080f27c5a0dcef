// The wind-blade strike and its delayed burst: the burst acts once after
// its delay and ends; the strike's blade and what waits at the target for
// the travel time (at once for 0), in its two colours and with the spark
// ball; sizes of 0 read as 5; and the numbers that make them.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/blades/blades.h"
#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/squall/squall.h"
#include "effect/catalogue/squall/squall_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/tracks.h"

namespace effect_reppa_test {

using tavrin::effect::CBillboard;
using tavrin::effect::CPrimitive;
using tavrin::effect::SpawnReppaStrike;
using tavrin::effect::efEffect::CReppa;

constexpr float kFrom[3] = {0.0f, 1.0f, 0.0f};
constexpr float kTo[3] = {6.0f, 1.0f, 8.0f};
constexpr double kDt = 1.0 / 60.0;

class EffectReppa : public squall_testing::squall_test {
protected:
    // The blades: "wind_00" primitives.
    std::vector<CPrimitive*> blades() const { return primitives("wind_00"); }
    // The first billboard of `key` with `size` as its target size, or null.
    CBillboard* ring_of(const std::string& key, float size) const {
        for (CBillboard* b : keyed(key)) {
            if (b->size_track.first[0] == size)
                return b;
        }
        return nullptr;
    }
    std::size_t rings_of(const std::string& key, std::uint32_t colour) const {
        std::size_t n = 0;
        for (const CBillboard* b : keyed(key))
            n += b->base.colour == colour ? 1 : 0;
        return n;
    }
    tavrin::effect::EffectRequest strike_request(std::int32_t number, float s, float travel) const {
        tavrin::effect::EffectRequest request = request_of(number, s);
        for (int k = 0; k < 3; ++k)
            request.target[k] = kTo[k];
        request.set_param1(travel);
        return request;
    }
};

// The burst waits out its delay, makes everything in its first update and
// ends there: three blue rings of 2.2 r 0.05 s apart, two white of 2.6 r
// 0.08 s apart, four sounds, the spark fountain, three "circle_30" of
// 1.6 r, 24 ground sparks and 32 blue motes.
TEST_F(EffectReppa, BurstActsOnceAfterItsDelayThenEnds) {
    const float r = 2.0f;
    CReppa* const burst = new CReppa(runtime, kTo, r, 0.1);
    EXPECT_EQ(burst->time, -0.1);
    EXPECT_EQ(burst->category, 16);
    step(0.0);
    for (int i = 0; i < 5; ++i)
        step(kDt);
    EXPECT_TRUE(alive(burst));
    EXPECT_TRUE(keyed("circle_11").empty());
    EXPECT_TRUE(sounds.empty());
    while (alive(burst))
        step(kDt);
    const std::vector<CBillboard*> blue = keyed("circle_11");
    ASSERT_EQ(blue.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(blue[i]->base.colour, 0x50644BC8u);
        EXPECT_EQ(blue[i]->size_track.first[0], 2.2f * r);
        EXPECT_EQ(blue[i]->lifetime, 0.4);
    }
    EXPECT_EQ(rings_of("circle_04", 0x50FFFFFFu), 2u);
    EXPECT_EQ(rings_of("circle_30", 0x64C86496u), 3u);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef933", u"ef044", u"ef703", u"sb020"}));
    EXPECT_EQ(rings_of("ball_02", 0xC86464C8u), 32u);
    EXPECT_EQ(primitives("hit2").size(), 24u);
    EXPECT_EQ(keyed("ball_03").size(), 16u + 1u);
    // Nothing more comes later.
    const std::size_t made = all_billboards().size();
    step(kDt);
    EXPECT_LE(all_billboards().size(), made);
    EXPECT_EQ(sounds.size(), 4u);
}

struct strike_case {
    bool colourFlag;
    double travel;
    std::uint32_t flash;   // the hit flash's rings' colour (c1 at half alpha)
    std::uint32_t sparks;  // the ground sparks'
    std::uint32_t blade;
};

// The blade of 3 flies from the attacker for the travel time ("ef907" at
// once); the burst at the target waits as long: with the colour flag blue,
// else pink. A travel time of 0 bursts at once and the blade lives 0 s.
TEST_F(EffectReppa, StrikeWaitsForTheBlade) {
    const strike_case cases[] = {{true, 0.4, 0x645A5AE6u, 0xF03232C8u, 0xC86464C8u},
                                 {false, 0.4, 0x64C86496u, 0xF0643296u, 0xC8C86496u},
                                 {true, 0.0, 0x645A5AE6u, 0xF03232C8u, 0xC86464C8u}};
    for (const strike_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.colourFlag << " " << c.travel);
        tavrin::effect::ClearAllEffects(runtime);
        tavrin::effect::AgeSERepeatGuard(runtime, 1.0);
        sounds.clear();
        const float r = 2.0f;
        SpawnReppaStrike(runtime, kFrom, kTo, r, c.colourFlag, false, c.travel);
        const auto blade = blades();
        ASSERT_EQ(blade.size(), 1u);
        EXPECT_EQ(blade[0]->lifetime, c.travel);
        EXPECT_EQ(blade[0]->time, 0.0);
        EXPECT_EQ(blade[0]->base.colour, c.blade);
        EXPECT_EQ(blade[0]->base.size[0], 3.0f);
        EXPECT_EQ(blade[0]->base.rotation, 3.1415927f);
        EXPECT_EQ(blade[0]->base.position[0], kFrom[0]);
        EXPECT_EQ(blade[0]->position_track.first[0], kTo[0]);
        EXPECT_EQ(blade[0]->position_track.first[2], kTo[2]);
        EXPECT_EQ(blade[0]->rotation_track.first[0], -15.707963f);
        EXPECT_EQ(blade[0]->pivot_track.function, &tavrin::effect::TrackAnchorArc);
        EXPECT_EQ(blade[0]->depth_test, 0);
        EXPECT_EQ(blade[0]->mode, 0);
        EXPECT_EQ(blade[0]->face_camera, 0);

        ASSERT_EQ(rings_of("circle_11", c.flash), 2u);
        ASSERT_EQ(rings_of("circle_30", c.flash), 2u);
        const CBillboard* first = ring_of("circle_11", 1.5f * r);
        const CBillboard* wide = ring_of("circle_30", 2.8f * r);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(first->time, -c.travel);
        EXPECT_EQ(wide->time, -c.travel);
        EXPECT_EQ(rings_of("hit2", c.sparks), 12u);
        if (c.travel == 0.0) {
            EXPECT_EQ(sounds,
                      (std::vector<std::u16string>{u"ef061", u"ef044", u"sb020", u"ef907"}));
            EXPECT_TRUE(waiting_sounds().empty());
        } else {
            EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef907"}));
            EXPECT_EQ(waiting_sounds(),
                      (std::vector<std::pair<std::u16string, double>>{
                          {u"ef061", c.travel}, {u"ef044", c.travel}, {u"sb020", c.travel}}));
        }
    }
}

// With the spark ball the burst is an undirected spark ball at the target
// and the blade is yellow; no hit-flash rings of the plain burst.
TEST_F(EffectReppa, SparkBallBranch) {
    SpawnReppaStrike(runtime, kFrom, kTo, 2.0f, true, true, 0.3);
    const auto blade = blades();
    ASSERT_EQ(blade.size(), 1u);
    EXPECT_EQ(blade[0]->base.colour, 0xC8969632u);
    EXPECT_EQ(rings_of("circle_11", 0x645A5AE6u), 0u);
    EXPECT_FALSE(keyed("spark_ball").empty() && keyed("hit1").empty() && waiting_sounds().empty());
    // The ball's own first sounds, then the blade's.
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef909", u"ef933", u"ef082", u"ef907"}));
}

// From a request, a size of 0 reads as 5: the rings are 7.5 and 14.
TEST_F(EffectReppa, FromRequestSizeZeroIsFive) {
    tavrin::effect::SpawnReppaStrikeFromRequest(runtime, false, 0.2, kFrom, kTo, 0.0f);
    EXPECT_NE(ring_of("circle_11", 7.5f), nullptr);
    EXPECT_NE(ring_of("circle_30", 14.0f), nullptr);
    EXPECT_EQ(rings_of("circle_11", 0x645A5AE6u), 2u);
    tavrin::effect::ClearAllEffects(runtime);
    tavrin::effect::SpawnReppaStrikeFromRequest(runtime, false, 0.2, kFrom, kTo, 2.0f);
    EXPECT_NE(ring_of("circle_11", 3.0f), nullptr);
}

// 64: the burst at the target p1 late, of the scale (5 for 0), and three
// blades of 0.8 of it flying from the position for p1 seconds, 0.1 s
// apart, with "ef907" at 0, 0.1 and 0.2 s.
TEST_F(EffectReppa, SixtyFourIsABurstAndThreeBlades) {
    spawn(strike_request(64, 0.0f, 0.5f));
    const auto bursts = effects_of<CReppa>();
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0]->size, 5.0f);
    EXPECT_EQ(bursts[0]->time, -0.5);
    EXPECT_EQ(bursts[0]->position[0], kTo[0]);
    const auto blade = blades();
    ASSERT_EQ(blade.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(blade[i]->time, -0.1 * static_cast<double>(i));
        EXPECT_EQ(blade[i]->lifetime, 0.5);
        EXPECT_EQ(blade[i]->base.size[0], 4.0f);
        EXPECT_EQ(blade[i]->base.colour, 0xC86464C8u);
        EXPECT_EQ(blade[i]->base.position[2], 6.0f);
    }
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef907"}));
    EXPECT_EQ(waiting_sounds(),
              (std::vector<std::pair<std::u16string, double>>{{u"ef907", 0.1}, {u"ef907", 0.2}}));
}

// 637: the burst at the position at once, of 5 for a scale of 0; it acts
// in its first update and ends.
TEST_F(EffectReppa, SixThirtySevenBurstsAtOnce) {
    spawn(request_of(637, 0.0f));
    const auto bursts = effects_of<CReppa>();
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0]->size, 5.0f);
    EXPECT_EQ(bursts[0]->time, 0.0);
    step(0.0);
    EXPECT_TRUE(effects_of<CReppa>().empty());
    EXPECT_EQ(keyed("circle_11").size(), 3u);
}

struct number_case {
    std::int32_t number;
    float scale;
    float ring;  // the burst's "circle_11" ring size, 0 for none
    std::uint32_t blade;
};

// 63 is the blue strike of the scale (5 for 0), 399 the pink one of 5
// with a magenta drain back, 587 the pink one with petals at the target,
// 629 the spark-ball strike.
TEST_F(EffectReppa, StrikeNumbers) {
    const number_case cases[] = {{63, 0.0f, 7.5f, 0xC86464C8u},
                                 {63, 2.0f, 3.0f, 0xC86464C8u},
                                 {399, 2.0f, 7.5f, 0xC8C86496u},
                                 {587, 2.0f, 7.5f, 0xC8C86496u},
                                 {629, 2.0f, 0.0f, 0xC8969632u}};
    for (const number_case& c : cases) {
        SCOPED_TRACE(c.number);
        tavrin::effect::ClearAllEffects(runtime);
        tavrin::effect::AgeSERepeatGuard(runtime, 1.0);
        spawn(strike_request(c.number, c.scale, 0.25f));
        const auto blade = blades();
        ASSERT_FALSE(blade.empty());
        EXPECT_EQ(blade[0]->base.colour, c.blade);
        EXPECT_EQ(blade[0]->lifetime, 0.25);
        if (c.ring != 0.0f) {
            EXPECT_NE(ring_of("circle_11", c.ring), nullptr);
        }
        const auto petals = effects_of<tavrin::effect::efEffect::CSakura>();
        if (c.number == 587) {
            ASSERT_EQ(petals.size(), 1u);
            EXPECT_EQ(petals[0]->time, -0.25);
            EXPECT_EQ(petals[0]->position[0], kTo[0]);
            EXPECT_EQ(petals[0]->ground_height, kTo[1] - 5.0f);
            EXPECT_EQ(petals[0]->colour, 0xF0643296u);
            EXPECT_EQ(petals[0]->limit, 100);
        } else {
            EXPECT_TRUE(petals.empty());
        }
        if (c.number == 399) {
            int closing = 0;
            for (const auto& [key, late] : waiting_sounds())
                closing += (key == u"ef098" || key == u"ef103") && late == 0.25 ? 1 : 0;
            EXPECT_EQ(closing, 2);
        }
    }
}

// A travel time that is not finite reads as 0: the burst waits for
// nothing and the blade ends at once.
TEST_F(EffectReppa, TravelThatIsNotFiniteIsNone) {
    for (const float travel :
         {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        tavrin::effect::ClearAllEffects(runtime);
        spawn(strike_request(64, 1.0f, travel));
        const auto bursts = effects_of<CReppa>();
        ASSERT_EQ(bursts.size(), 1u);
        EXPECT_EQ(bursts[0]->time, 0.0);
        for (const CPrimitive* b : blades())
            EXPECT_EQ(b->lifetime, 0.0);
    }
}

}  // namespace effect_reppa_test
