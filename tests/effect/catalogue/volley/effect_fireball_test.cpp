// The fireballs: the colours by kind, the ball and its smoke trail, the
// muzzle, the five impact fires in three waves, the sounds at launch and
// arrival, the flight times that are 0 or not numbers, the origin on the
// target; and the heart, small and rotating hit bursts of the same numbers.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/volley/volley.h"
#include "effect/catalogue/volley/volley_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/tracks.h"

namespace effect_fireball_test {

using tavrin::effect::CBBAfter;
using tavrin::effect::CBillboard;
using tavrin::effect::fireball_colours_t;
using tavrin::effect::FireballColours;
using tavrin::effect::efEffect::CFire;
using tavrin::effect::efEffect::CFireball;

// Tests the fireballs on two levels: CFireball built alone for the ball and its trail, and
// SpawnFireballVolley or a numbered request for the whole shot with muzzle and fires. Counts taken
// before the first step show what the spawn itself made, and the steps after it bring the trail,
// the arrival and the end. The ball and the puffs share the "smoke" key, so the fixture's helpers
// tell them apart by lifetime and by type.
class EffectFireball : public volley_testing::volley_test {
protected:
    // The origin is 2 above the target's height and 20 short of it along z, so x stays 0 for the
    // whole flight, y falls by 2 and z grows by 20.
    static constexpr float kA[3] = {0.0f, 2.0f, 0.0f};
    static constexpr float kT[3] = {0.0f, 0.0f, 20.0f};

    // The smoke puffs of the trail and the muzzle (they live 0.4 s).
    std::vector<CBillboard*> puffs() const {
        std::vector<CBillboard*> out;
        for (CBillboard* b : keyed("smoke")) {
            // The ball has the same key but lives as long as the flight, so a test that counts
            // puffs needs a flight other than 0.4 s. The exact comparison holds for the double 0.4
            // only; a widened 0.4f is a different number and would not match.
            if (b->lifetime == 0.4)
                out.push_back(b);
        }
        return out;
    }
    // The after-image balls.
    std::vector<CBBAfter*> balls() const {
        std::vector<CBBAfter*> out;
        for (CBillboard* b : keyed("smoke")) {
            // The cast gives null for a plain puff, which leaves only the ball itself.
            if (auto* ball = dynamic_cast<CBBAfter*>(b))
                out.push_back(ball);
        }
        return out;
    }
    // Looks at the values that a bad direction or flight time would spoil: the position, both ends
    // of its track, the width and the lifetime. Infinity fails as well as NaN.
    static bool finite(const CBillboard& b) {
        for (int i = 0; i < 3; ++i) {
            if (!std::isfinite(b.base.position[i]) || !std::isfinite(b.position_track.first[i]) ||
                !std::isfinite(b.position_track.second[i]))
                return false;
        }
        return std::isfinite(b.base.size[0]) && std::isfinite(b.lifetime);
    }
};

TEST_F(EffectFireball, ColourKindsOneFourFiveAndSevenHaveTheirRowsAndTheRestAreWhite) {
    const struct {
        std::int32_t kind;
        // The third value of a row is the smoke colour, which the fireball itself carries. Kind 1
        // gives 0xC8C85032 and kind 7 gives 0x966464C8, the same two that numbers 78 and 79 are
        // checked for below.
        fireball_colours_t colours;
    } rows[] = {
        {1, {0xC86432u, 0x00C83232u, 0xC8C85032u, 0xA0C85032u, 0xC8F0321Fu}},
        {4, {0x969632u, 0x00C86432u, 0x96969632u, 0x78969632u, 0xC8FFD700u}},
        {5, {0xC86496u, 0x00643296u, 0x96C86496u, 0x78C86496u, 0xC8C86496u}},
        {7, {0x6464C8u, 0x003232C8u, 0x966464C8u, 0x786464C8u, 0xC81F32F0u}},
        {0, {0xFFFFFFu, 0x00FFFFFFu, 0x96FFFFFFu, 0x78FFFFFFu, 0xC8FFFFFFu}},
        {2, {0xFFFFFFu, 0x00FFFFFFu, 0x96FFFFFFu, 0x78FFFFFFu, 0xC8FFFFFFu}},
        {3, {0xFFFFFFu, 0x00FFFFFFu, 0x96FFFFFFu, 0x78FFFFFFu, 0xC8FFFFFFu}},
        {6, {0xFFFFFFu, 0x00FFFFFFu, 0x96FFFFFFu, 0x78FFFFFFu, 0xC8FFFFFFu}},
        {8, {0xFFFFFFu, 0x00FFFFFFu, 0x96FFFFFFu, 0x78FFFFFFu, 0xC8FFFFFFu}},
    };
    // Each kind is checked twice, in the table lookup and in the effects a volley makes from it,
    // so a volley that ignored its kind would fail even with a correct table.
    for (const auto& row : rows) {
        const fireball_colours_t& got = FireballColours(row.kind);
        EXPECT_EQ(got.shine, row.colours.shine) << row.kind;
        EXPECT_EQ(got.shineEnd, row.colours.shineEnd) << row.kind;
        EXPECT_EQ(got.smoke, row.colours.smoke) << row.kind;
        EXPECT_EQ(got.flame, row.colours.flame) << row.kind;
        EXPECT_EQ(got.spark, row.colours.spark) << row.kind;
        // The volley of the kind takes them.
        tavrin::effect::SpawnFireballVolley(runtime, kA, kT, 3.0f, row.kind, 0.5);
        ASSERT_EQ(effects_of<CFireball>().size(), 1u);
        EXPECT_EQ(effects_of<CFireball>()[0]->colour, row.colours.smoke) << row.kind;
        for (CFire* fire : effects_of<CFire>()) {
            EXPECT_EQ(fire->flameColour, row.colours.flame) << row.kind;
            EXPECT_EQ(fire->sparkColour, row.colours.spark) << row.kind;
        }
        // The next row expects exactly one fireball, so this row's must be gone first.
        tavrin::effect::ClearAllEffects(runtime);
    }
}

TEST_F(EffectFireball, TheBallFliesToTheTargetAndShrinksToNothingInTheFlightTime) {
    auto* const fireball = new CFireball(runtime, kA, kT, 0xC8C85032u, 0.75, 3.0f);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef064", u"ef063"}));
    const auto made = balls();
    ASSERT_EQ(made.size(), 1u);
    CBBAfter& ball = *made[0];
    EXPECT_EQ(ball.category, 5);
    EXPECT_DOUBLE_EQ(ball.lifetime, 0.75);
    EXPECT_EQ(ball.base.colour, 0xC8C85032u);
    EXPECT_FLOAT_EQ(ball.base.size[0], 3.0f);
    // The expected value is the float widened to double. The double literal 0.033 differs from it
    // by more than EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(ball.interval, static_cast<double>(0.033f));
    EXPECT_DOUBLE_EQ(ball.after_lifetime, static_cast<double>(0.3f));
    EXPECT_EQ(ball.position_track.function, tavrin::effect::TrackLerp3);
    // The track's first value is where the ball ends and its base value is where it starts: z runs
    // to the target's 20, and the size runs from 3 to 0.
    EXPECT_FLOAT_EQ(ball.position_track.first[2], 20.0f);
    EXPECT_EQ(ball.size_track.function, tavrin::effect::TrackLerp2);
    EXPECT_FLOAT_EQ(ball.size_track.first[0], 0.0f);
    EXPECT_FLOAT_EQ(ball.alpha_track.first[0], 0.1f);
    EXPECT_FLOAT_EQ(ball.alpha_track.second[0], 1.0f);
    // Six steps of 0.125 make exactly 0.75, and both numbers are exact in binary, so no rounding
    // can add a seventh step.
    EXPECT_DOUBLE_EQ(run_out(fireball, 0.125), 0.75);
}

TEST_F(EffectFireball, AStepOverThreeBoundariesMakesThreePuffsFromTheStepsOldTime) {
    // A flight of 1 s makes the flown fraction equal to the time, which keeps the positions below
    // easy to follow.
    new CFireball(runtime, kA, kT, 0xC8C85032u, 1.0, 2.0f);
    // A step of no length makes no puff, so the three counted below all come from the step of
    // 0.08.
    step(0.0);
    EXPECT_TRUE(puffs().empty());
    step(0.08);  // over 0.025, 0.05 and 0.075
    const std::vector<CBillboard*> made = puffs();
    ASSERT_EQ(made.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The puffs are placed from the step's old time 0, at 0, 0.025 and 0.05, not at the
        // boundaries crossed. For i = 2 the fraction is 0.05, which gives z = 1.0 and y = 1.9.
        const float f = static_cast<float>(0.025 * i / 1.0);
        EXPECT_FLOAT_EQ(made[i]->base.position[2], 0.0f + 20.0f * f) << i;
        EXPECT_FLOAT_EQ(made[i]->base.position[1], 2.0f + -2.0f * f) << i;
        EXPECT_EQ(made[i]->base.colour, 0xC8C85032u);
        // rnd(0.7, 0.8) x 2 through the puff's own (0.4 + 0.2 u).
        EXPECT_GE(made[i]->base.size[0], 0.4f * 1.4f - 1e-5f);
        // The two random factors bound the width: at least 0.4 x 1.4 = 0.56 and below 0.6 x 1.6 =
        // 0.96, with 1e-5 for float rounding.
        EXPECT_LT(made[i]->base.size[0], 0.6f * 1.6f + 1e-5f);
    }
}

TEST_F(EffectFireball, AFlightOfZeroEndsAtTheFirstUpdateWithABallOfNoLifeAndFiresAtOnce) {
    tavrin::effect::SpawnFireballVolley(runtime, kA, kT, 3.0f, 1, 0.0);
    const auto fireballs = effects_of<CFireball>();
    ASSERT_EQ(fireballs.size(), 1u);
    ASSERT_EQ(balls().size(), 1u);
    EXPECT_DOUBLE_EQ(balls()[0]->lifetime, 0.0);
    const auto fires = effects_of<CFire>();
    ASSERT_EQ(fires.size(), 5u);
    // The first fire waits for the flight time, so a flight of 0 leaves it no wait at all.
    EXPECT_DOUBLE_EQ(fires[0]->time, 0.0);
    // Even an update of no length ends the fireball, because the elapsed time 0 has already
    // reached the flight time 0.
    step(0.0);
    EXPECT_TRUE(effects_of<CFireball>().empty());
    // The impact sounds play at once too (the repeat guard keeps one of
    // the frame's two "ef064").
    EXPECT_EQ(heard(u"ef704"), 1);
    EXPECT_EQ(heard(u"ef703"), 1);
}

TEST_F(EffectFireball, FiveFiresInThreeWavesAlongZRoundTheTarget) {
    tavrin::effect::SpawnFireballVolley(runtime, kA, kT, 3.0f, 1, 0.5);
    const auto fires = effects_of<CFire>();
    ASSERT_EQ(fires.size(), 5u);
    const struct {
        float z;
        double time;
        float size;
        // The fires lie 0, 7 and 14 from the target on both sides along z, and each wave starts
        // 0.15 s after the one before: 0.5, 0.65 and 0.8 s. Only the middle fire has size 4 and a
        // spark limit of 18.
        std::int32_t limit;
    } rows[] = {{20.0f, -0.5, 4.0f, 18},
                {27.0f, -0.65, 3.0f, 0},
                {13.0f, -0.65, 3.0f, 0},
                {34.0f, -0.8, 3.0f, 0},
                {6.0f, -0.8, 3.0f, 0}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(fires[i]->position[0], 0.0f) << i;
        EXPECT_FLOAT_EQ(fires[i]->position[2], rows[i].z) << i;
        // The delays are sums such as 0.5 + 0.15, so they are compared with a small tolerance.
        EXPECT_NEAR(fires[i]->time, rows[i].time, 1e-12) << i;
        EXPECT_FLOAT_EQ(fires[i]->flameSize, rows[i].size) << i;
        EXPECT_FLOAT_EQ(fires[i]->ringSize, rows[i].size) << i;
        EXPECT_EQ(fires[i]->sparkLimit, rows[i].limit) << i;
        EXPECT_FLOAT_EQ(fires[i]->sparkSize, 0.5f);
        EXPECT_FLOAT_EQ(fires[i]->sparkSpeed, 12.0f);
        EXPECT_DOUBLE_EQ(fires[i]->sparkPeriod, 0.03);
        EXPECT_DOUBLE_EQ(fires[i]->sparkLifetime, 1.6);
        EXPECT_FALSE(fires[i]->lowLayer);
    }
    // The launch sounds now, the impact sounds at the arrival.
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef064", u"ef063"}));
    step(0.0);
    // Six steps bring the clock to about 0.6, past the arrival at 0.5, so the test does not hang
    // on how five steps of 0.1 round.
    for (int i = 0; i < 6; ++i)
        step(0.1);
    // The arrival plays "ef063" before "ef064", the reverse of the launch. Both are heard twice
    // here because launch and arrival fall in different frames.
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef064", u"ef063", u"ef063", u"ef064", u"ef704",
                                                   u"ef703"}));
}

TEST_F(EffectFireball, TheMuzzleShinesAndPuffsEightTimes) {
    tavrin::effect::SpawnFireballVolley(runtime, kA, kT, 2.0f, 7, 0.5);
    // No step has run yet, so the trail has made nothing and all eight puffs belong to the muzzle.
    EXPECT_EQ(puffs().size(), 8u);
    for (CBillboard* puff : puffs()) {
        EXPECT_EQ(puff->base.colour, 0x966464C8u);
        EXPECT_FLOAT_EQ(puff->base.position[1], 2.0f);
    }
    // The shine's flares turn from its colour into the end colour.
    EXPECT_EQ(keyed("shine_00").size(), 2u);
}

TEST_F(EffectFireball, AnOriginOnTheTargetAimsByTheJitterAloneWithoutNaN) {
    // With both points equal the direction has length 0, and dividing by that length would give
    // NaN in every position built from it.
    tavrin::effect::SpawnFireballVolley(runtime, kT, kT, 3.0f, 1, 0.5);
    ASSERT_EQ(puffs().size(), 8u);
    for (CBillboard* b : all_billboards())
        EXPECT_TRUE(finite(*b));
    EXPECT_TRUE(times_finite());
}

TEST_F(EffectFireball, NumberSixSeventySixWithANaNFlightLeavesNoTimeThatIsNotANumber) {
    tavrin::effect::EffectRequest request = request_of(676, 0.0f);
    request.target[2] = 20.0f;
    request.variant = 1;
    // A NaN is false in every ordered comparison, so a fire or ball whose time became NaN would
    // never count as due or as finished. The flight has to become 0 before any delay is worked out
    // from it.
    request.set_param1(std::nanf(""));
    spawn(request);
    EXPECT_TRUE(times_finite());
    ASSERT_EQ(effects_of<CFireball>().size(), 1u);
    EXPECT_DOUBLE_EQ(effects_of<CFireball>()[0]->flightTime, 0.0);
    // Scale 0 is size 3.
    EXPECT_FLOAT_EQ(effects_of<CFireball>()[0]->size, 3.0f);
    // With the flight taken as 0, the first update ends the fireball just as an explicit 0 does.
    step(0.0);
    EXPECT_TRUE(effects_of<CFireball>().empty());
    EXPECT_TRUE(times_finite());
}

TEST_F(EffectFireball, TheRedAndBlueNumbersAreVolleysOfSizeThree) {
    for (const auto& [number, colour] : {std::pair{78, 0xC8C85032u}, std::pair{79, 0x966464C8u}}) {
        // The scale of 5 is there to be ignored: the size expected below stays 3.
        tavrin::effect::EffectRequest request = request_of(number, 5.0f);
        request.target[2] = 20.0f;
        request.set_param1(0.4f);
        spawn(request);
        const auto made = effects_of<CFireball>();
        ASSERT_EQ(made.size(), 1u) << number;
        EXPECT_FLOAT_EQ(made[0]->size, 3.0f) << number;
        EXPECT_EQ(made[0]->colour, colour) << number;
        // The value is stored as a float, so the flight is 0.4f widened to double, not 0.4.
        EXPECT_DOUBLE_EQ(made[0]->flightTime, static_cast<double>(0.4f)) << number;
        EXPECT_EQ(effects_of<CFire>().size(), 5u) << number;
        tavrin::effect::ClearAllEffects(runtime);
    }
}

TEST_F(EffectFireball, TheHeartGrowsThreefoldAndFades) {
    const float P[3] = {1.0f, 2.0f, 3.0f};
    mix_seed();
    tavrin::effect::SpawnHeartBurst(runtime, P, 2.0f);
    const auto hearts = keyed("heart_01");
    ASSERT_EQ(hearts.size(), 1u);
    CBillboard& heart = *hearts[0];
    // The size is random, 0.4 to 0.6 times the scale of 2, so it is checked by range and kept for
    // the growth check below.
    const float h = heart.base.size[0];
    EXPECT_GE(h, 0.8f);
    EXPECT_LT(h, 1.2f + 1e-6f);
    EXPECT_GE(heart.base.rotation, -0.2f);
    EXPECT_LT(heart.base.rotation, 0.2f + 1e-6f);
    EXPECT_EQ(heart.base.colour, 0xC8C86496u);
    EXPECT_DOUBLE_EQ(heart.lifetime, 0.4);
    // The end size follows from the size drawn: a heart that starts at 1.0 grows to 3.0.
    EXPECT_FLOAT_EQ(heart.size_track.first[0], 3.0f * h);
    EXPECT_FLOAT_EQ(heart.alpha_track.first[0], 0.1f);
    EXPECT_FLOAT_EQ(heart.alpha_track.second[0], 0.8f);
    EXPECT_EQ(heart.depth_test, 0);
    EXPECT_EQ(keyed("shine_00").size(), 2u);
}

TEST_F(EffectFireball, TheSmallAndRotatingHitNumbers) {
    using tavrin::effect::efEffect::CRotateBlow;
    using tavrin::effect::efEffect::CRotateHit;
    const struct {
        std::int32_t number;
        int smallHits;
        std::size_t rotateHits;
        std::size_t blows;
    } rows[] = {{430, 5, 1, 0}, {431, 1, 0, 0}, {432, 0, 1, 0}, {568, 0, 1, 1}};
    for (const auto& row : rows) {
        // Clearing the effects at the end of a row is not relied on to empty the sound list.
        // Sounds left from 430 would make 432 seem to play "ef014".
        sounds.clear();
        spawn(request_of(row.number, 2.0f));
        // Each small hit's blue flash line (its sounds are one per frame).
        int lines = 0;
        // Other billboards may use "ball_03" too, so the colour picks out the small hits' lines.
        for (CBillboard* b : keyed("ball_03"))
            lines += b->base.colour == 0x8C5A5AE6u ? 1 : 0;
        EXPECT_EQ(lines, row.smallHits) << row.number;
        // Five small hits in one frame still give a single "ef014", so the sound shows only
        // whether there were any; the lines give their number.
        EXPECT_EQ(heard(u"ef014"), row.smallHits > 0 ? 1 : 0) << row.number;
        EXPECT_EQ(effects_of<CRotateHit>().size(), row.rotateHits) << row.number;
        EXPECT_EQ(effects_of<CRotateBlow>().size(), row.blows) << row.number;
        EXPECT_EQ(heard(u"ef810") >= 1, row.rotateHits == 1) << row.number;
        for (CRotateHit* hit : effects_of<CRotateHit>()) {
            EXPECT_EQ(hit->colour, 0xC86464C8u);
            EXPECT_DOUBLE_EQ(hit->lifetime, 0.3);
        }
        tavrin::effect::ClearAllEffects(runtime);
    }
}

TEST_F(EffectFireball, NumberEightyIsTheHeartAtTheRequestsScale) {
    spawn(request_of(80, 2.0f));
    ASSERT_EQ(keyed("heart_01").size(), 1u);
    // A heart at scale 1 would stay below 0.6, so reaching 0.8 shows that the request's scale of 2
    // was used.
    EXPECT_GE(keyed("heart_01")[0]->base.size[0], 0.8f);
}

}  // namespace effect_fireball_test
