// The tiger beams: the strike's muzzle, the two beams racing to the target
// with their heads and sparks, the arrival and fade, the colours by kind
// and the flight times that are not numbers.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/missile/missile.h"
#include "effect/catalogue/volley/volley.h"
#include "effect/catalogue/volley/volley_fixture.h"
#include "effect/runtime/effect_beam.h"
#include "effect/runtime/tracks.h"

namespace effect_byako_test {

using tavrin::effect::byako_colours_t;
using tavrin::effect::ByakoColours;
using tavrin::effect::CBillboard;
using tavrin::effect::CEffectBeam;
using tavrin::effect::SpawnByakoStrike;
using tavrin::effect::efEffect::CByako;
using tavrin::effect::efEffect::CExplosion;

// Runs single beams from kA to kB step by step, and whole strikes through SpawnByakoStrike or
// request 400. A CByako makes its CEffectBeam in the first update, which is why the tests begin
// with a step of no time. Later steps move the head along the line and drop sparks. On arrival the
// CByako ends, while the beam stays registered and its head fades on the beam's own clock. A test
// that looks past the arrival must therefore hold the beam, not the CByako.
class EffectByako : public volley_testing::volley_test {
protected:
    // Both ends have height 1, and the line covers 9 in x and 18 in z, so half a flight puts the
    // head at x 4.5 and z 9.
    static constexpr float kA[3] = {0.0f, 1.0f, 0.0f};
    static constexpr float kB[3] = {9.0f, 1.0f, 18.0f};
    // The spacing of the spark boundaries, about 0.022 s.
    static constexpr double kPeriod = 1.0 / 45.0;

    // The flight comes first here but last in the constructor. The size 1.2 is what a strike of
    // scale 2 gives its beams.
    CByako* one(double flight, std::int32_t kind = 1) {
        return new CByako(runtime, kA, kB, 1.2f, kind, flight);
    }
    // The "ball_02" sparks (the only "ball_02" pieces of a lone beam).
    std::size_t sparks() const { return keyed("ball_02").size(); }
};

TEST_F(EffectByako, ColourKindsOneFourFiveAndSevenHaveTheirRowsAndTheRestAreGreen) {
    struct row_t {
        std::int32_t kind;
        byako_colours_t colours;
    };
    // In each row the shine colour is the muzzle spark's without its alpha byte, and the shine's
    // end colour has alpha 0.
    const row_t rows[] = {
        {1, {0xC8B42828u, 0x78FF3C28u, 0xA0B45050u, 0xC8C86432u, 0xC86432u, 0x00C83232u}},
        {4, {0xC88C8C28u, 0x78C8C828u, 0xA08C8C50u, 0xC8969632u, 0x969632u, 0x00502814u}},
        {5, {0xC87828B4u, 0x78B43CFFu, 0xA07850B4u, 0xC8C86496u, 0xC86496u, 0x0028143Cu}},
        {7, {0xC82828C8u, 0x783C3CFFu, 0xA05050C8u, 0xC86464C8u, 0x6464C8u, 0x003232C8u}},
    };
    for (const row_t& row : rows) {
        const byako_colours_t& got = ByakoColours(row.kind);
        EXPECT_EQ(got.beam, row.colours.beam) << row.kind;
        EXPECT_EQ(got.head, row.colours.head) << row.kind;
        EXPECT_EQ(got.spark, row.colours.spark) << row.kind;
        EXPECT_EQ(got.muzzleSpark, row.colours.muzzleSpark) << row.kind;
        EXPECT_EQ(got.muzzleShine, row.colours.muzzleShine) << row.kind;
        EXPECT_EQ(got.muzzleShineEnd, row.colours.muzzleShineEnd) << row.kind;
    }
    // Gaps between the known kinds, a kind past the last and a negative one must all land on the
    // same green row.
    for (std::int32_t kind : {0, 2, 3, 6, 8, -1}) {
        const byako_colours_t& got = ByakoColours(kind);
        EXPECT_EQ(got.beam, 0xC828A028u) << kind;
        EXPECT_EQ(got.head, 0x7828DC28u) << kind;
        EXPECT_EQ(got.spark, 0xA050A050u) << kind;
        EXPECT_EQ(got.muzzleSpark, 0xC864FA14u) << kind;
        EXPECT_EQ(got.muzzleShine, 0x64FA14u) << kind;
        EXPECT_EQ(got.muzzleShineEnd, 0x00145014u) << kind;
    }
}

TEST_F(EffectByako, TheFirstUpdateMakesTheBeamWithItsHeadAtTheOrigin) {
    CByako* const beamer = one(1.0);
    // Null until the first update, so code that holds a fresh CByako may not follow this pointer
    // yet.
    EXPECT_EQ(beamer->beam, nullptr);
    step(0.0);
    ASSERT_TRUE(beamer->beam_alive());
    CEffectBeam& beam = *beamer->beam;
    EXPECT_EQ(beam.colour, 0xC8B42828u);
    EXPECT_EQ(beam.fade_mode, 0);
    // The size 1.2 is first taken by 0.7 to 0.84, giving a width of 1.344; the head below uses the
    // same 0.84 for its size of 5.04.
    EXPECT_FLOAT_EQ(beam.width, 1.6f * (0.7f * 1.2f));
    EXPECT_DOUBLE_EQ(beam.point_lifetime, 0.3);
    EXPECT_FLOAT_EQ(beam.u_speed, 1.0f);
    EXPECT_FLOAT_EQ(beam.v0, 0.0f);
    EXPECT_FLOAT_EQ(beam.v1, 0.25f);
    EXPECT_EQ(beam.depth_test, 0);
    EXPECT_EQ(texture_key(beam.texture.get()), "beam_00");
    // The origin, then the head of the first update (still the origin).
    EXPECT_EQ(beam.point_count(), 2);
    ASSERT_EQ(beam.heads.size(), 1u);
    CBillboard& head = *beam.heads[0];
    // The head is not registered in the runtime; it is reached through the beam's list.
    EXPECT_EQ(head.flags & CBillboard::kRegistered, 0u);
    // The largest float stands for no end: the head must outlast a flight of any length, and the
    // arrival then sets its real lifetime.
    EXPECT_EQ(head.lifetime, static_cast<double>(std::numeric_limits<float>::max()));
    EXPECT_EQ(head.lifetime, 3.4028234663852886e38);
    EXPECT_EQ(head.base.colour, 0x78FF3C28u);
    EXPECT_FLOAT_EQ(head.base.size[0], 6.0f * (0.7f * 1.2f));
    EXPECT_FLOAT_EQ(head.base.uv[1], 0.5f);
    EXPECT_FLOAT_EQ(head.base.uv[2], 0.5f);
    EXPECT_EQ(head.depth_test, 0);
    EXPECT_EQ(texture_key(head), "par01");
    EXPECT_TRUE(alive(beamer));
}

TEST_F(EffectByako, TheHeadRunsAlongTheLineAndFadesForThreeTenthsAfterItsArrival) {
    CByako* const beamer = one(0.5);
    step(0.0);
    step(0.25);
    EXPECT_FLOAT_EQ(beamer->head[0], 4.5f);
    EXPECT_FLOAT_EQ(beamer->head[2], 9.0f);
    EXPECT_TRUE(alive(beamer));
    // Both pointers are taken before the arrival, since the CByako may not be read once it has
    // ended.
    CEffectBeam* const beam = beamer->beam;
    CBillboard* const head = beam->heads[0];
    step(0.3);  // arrives at 0.55
    EXPECT_FALSE(alive(beamer));
    ASSERT_TRUE(tavrin::effect::IsEffectRegistered(runtime, beam));
    // The step overshoots: 0.55 of a 0.5 s flight would be x 9.9, so the last point has to be held
    // at the target.
    EXPECT_FLOAT_EQ(beam->points[beam->last][0], 9.0f);
    EXPECT_FLOAT_EQ(beam->points[beam->last][2], 18.0f);
    // The fade counts from the step that arrived, 0.55, not from the nominal flight time of 0.5.
    EXPECT_DOUBLE_EQ(head->lifetime, 0.55 + 0.3);
    EXPECT_EQ(head->alpha_track.function, tavrin::effect::TrackFadeInHoldOut);
    EXPECT_FLOAT_EQ(head->alpha_track.first[0], 0.0f);
    // The share of the head's life before its fade: 0.55 of 0.85 s, about 0.65. The first share is
    // 0, so there is no fade in.
    EXPECT_FLOAT_EQ(head->alpha_track.second[0], static_cast<float>(0.55 / 0.85));
    // The beam lives on; its head goes 0.3 s after the arrival, on the
    // beam's clock (which the head runs on).
    bool gone = false;
    // Up to 2 s of steps, far more than the 0.3 s left, so a head that never goes ends the loop
    // and fails the last check.
    for (int i = 0; i < 40 && !gone; ++i) {
        step(0.05);
        // The registration is tested first because the beam may go in the same step, and then its
        // heads may not be read.
        gone = !tavrin::effect::IsEffectRegistered(runtime, beam) || beam->heads.empty();
        if (!gone) {
            EXPECT_LT(beam->time, 0.85 + 1e-9) << i;
        } else if (tavrin::effect::IsEffectRegistered(runtime, beam)) {
            EXPECT_GE(beam->time, 0.85 - 1e-9) << i;
        }
    }
    EXPECT_TRUE(gone);
}

TEST_F(EffectByako, AFlightOfZeroMakesTheBeamPutsTheHeadOnTheTargetAndEnds) {
    CByako* const beamer = one(0.0);
    step(0.0);
    EXPECT_FALSE(alive(beamer));
    const auto beams = effects_of<CEffectBeam>();
    ASSERT_EQ(beams.size(), 1u);
    // The origin and the target, both added in the one update.
    EXPECT_EQ(beams[0]->point_count(), 2);
    EXPECT_FLOAT_EQ(beams[0]->points[1][0], 9.0f);
    EXPECT_FLOAT_EQ(beams[0]->points[1][2], 18.0f);
    EXPECT_DOUBLE_EQ(beams[0]->heads[0]->lifetime, 0.3);
    // Arrival at time 0 gives a share of 0 / 0.3, so the fade begins at once.
    EXPECT_FLOAT_EQ(beams[0]->heads[0]->alpha_track.second[0], 0.0f);
}

TEST_F(EffectByako, FlightTimesBelowZeroOrNotNumbersArriveAtTheFirstUpdate) {
    for (double flight : {-1.0, std::nan(""), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()}) {
        CByako* const beamer = one(flight);
        // The constructor has to replace values that are not finite, so no later sum sees them.
        EXPECT_TRUE(std::isfinite(beamer->flightTime)) << flight;
        step(0.0);
        EXPECT_FALSE(alive(beamer)) << flight;
        for (CEffectBeam* beam : effects_of<CEffectBeam>()) {
            EXPECT_TRUE(std::isfinite(beam->points[beam->last][0])) << flight;
            // Infinity too must arrive at once rather than fly for ever.
            EXPECT_FLOAT_EQ(beam->points[beam->last][2], 18.0f) << flight;
        }
        // The beams outlive their CByako, so they are cleared before the next flight's are
        // collected.
        tavrin::effect::ClearAllEffects(runtime);
    }
}

TEST_F(EffectByako, ASparkFallsInEachStepThatCrossesAFortyFifthOfASecond) {
    // A flight of 10 s keeps the arrival out of this test.
    one(10.0);
    step(0.0);
    EXPECT_EQ(sparks(), 0u);
    step(0.5 * kPeriod);
    EXPECT_EQ(sparks(), 0u);
    // The two steps add up to 1.1 periods, so the first boundary is crossed here and not before.
    step(0.6 * kPeriod);  // over 1/45
    ASSERT_EQ(sparks(), 1u);
    CBillboard& spark = *keyed("ball_02")[0];
    EXPECT_EQ(spark.category, 5);
    // The alpha is masked out because it varies from spark to spark, within 100 to 159.
    EXPECT_EQ(spark.base.colour & 0x00FFFFFFu, 0xB45050u);
    const std::uint32_t alpha = spark.base.colour >> 24;
    EXPECT_GE(alpha, 100u);
    EXPECT_LT(alpha, 160u);
    EXPECT_GE(spark.lifetime, 0.4);
    EXPECT_LT(spark.lifetime, 0.6);
    // One to three times the beam's size of 1.2.
    EXPECT_GE(spark.base.size[0], 1.2f);
    EXPECT_LT(spark.base.size[0], 3.6f);
    // Start height less end height, so a falling spark gives a positive drop, here 9.6 to 14.4.
    const float drop = spark.base.position[1] - spark.position_track.first[1];
    EXPECT_GE(drop, 8.0f * 1.2f - 1e-4f);
    EXPECT_LT(drop, 12.0f * 1.2f + 1e-4f);
}

TEST_F(EffectByako, TenBoundariesCrossedInOneStepStillMakeOneSpark) {
    one(10.0);
    step(0.0);
    // Sparks are not made up for: a step gives at most one, so frames longer than 1/45 s leave
    // fewer of them. The extra half period keeps rounding away from a boundary.
    step(10.5 * kPeriod);
    EXPECT_EQ(sparks(), 1u);
}

TEST_F(EffectByako, TheStrikeFiresItsMuzzleThriceSendsTwoBeamsAndExplodesAtTheTarget) {
    SpawnByakoStrike(runtime, kA, kB, 2.0f, 4, 0.5);
    const auto beamers = effects_of<CByako>();
    ASSERT_EQ(beamers.size(), 2u);
    for (CByako* b : beamers) {
        // 0.6 of the strike's scale of 2, whereas the explosion below takes the scale whole.
        EXPECT_FLOAT_EQ(b->size, 1.2f);
        EXPECT_EQ(b->colourKind, 4);
        EXPECT_DOUBLE_EQ(b->flightTime, 0.5);
        EXPECT_DOUBLE_EQ(b->fadeTime, 0.3);
        EXPECT_EQ(b->arrived, 0);
        EXPECT_DOUBLE_EQ(b->time, 0.0);
    }
    // Each muzzle shine's three flares, 0.07 s apart.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(keyed_late("shine_00", 0.07 * i).size(), 2u) << i;
    EXPECT_EQ(keyed("hit2").size(), 36u);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef044", u"ef082", u"ef933"}));
    const auto explosions = effects_of<CExplosion>();
    ASSERT_EQ(explosions.size(), 1u);
    EXPECT_EQ(explosions[0]->element, 4);
    EXPECT_FLOAT_EQ(explosions[0]->size, 2.0f);
    // It waits out the flight of 0.5 s, so that it starts as the beams arrive.
    EXPECT_DOUBLE_EQ(explosions[0]->time, -0.5);
    EXPECT_FLOAT_EQ(explosions[0]->position[2], 18.0f);
}

TEST_F(EffectByako, NumberFourHundredWithANaNFlightLeavesNoTimeThatIsNotANumber) {
    tavrin::effect::EffectRequest request = request_of(400, 1.0f);
    request.target[0] = 10.0f;
    request.variant = 7;
    request.set_param1(std::nanf(""));
    spawn(request);
    // Checked before and after the step, because a NaN compares false with everything and a piece
    // timed by one might never end.
    EXPECT_TRUE(times_finite());
    for (CByako* b : effects_of<CByako>())
        EXPECT_DOUBLE_EQ(b->flightTime, 0.0);
    // A flight of 0 arrives in the first update, so no CByako is left.
    step(0.0);
    EXPECT_TRUE(effects_of<CByako>().empty());
    EXPECT_TRUE(times_finite());
}

TEST_F(EffectByako, NumberFourHundredReadsTargetKindAndFlightFromTheRequest) {
    tavrin::effect::EffectRequest request = request_of(400, 2.0f);
    request.target[0] = 10.0f;
    request.target[2] = -4.0f;
    request.variant = 5;
    request.set_param1(0.4f);
    spawn(request);
    const auto beamers = effects_of<CByako>();
    ASSERT_EQ(beamers.size(), 2u);
    EXPECT_EQ(beamers[0]->colourKind, 5);
    // The float 0.4 widened to double is not the double 0.4, and the difference is too large for
    // this comparison, hence the cast.
    EXPECT_DOUBLE_EQ(beamers[0]->flightTime, static_cast<double>(0.4f));
    EXPECT_FLOAT_EQ(beamers[0]->origin[0], 4.0f);
    EXPECT_FLOAT_EQ(beamers[0]->target[2], -4.0f);
    const auto explosions = effects_of<CExplosion>();
    ASSERT_EQ(explosions.size(), 1u);
    // The variant sets both the beams' colours and the explosion's element.
    EXPECT_EQ(explosions[0]->element, 5);
    EXPECT_FLOAT_EQ(explosions[0]->size, 2.0f);
}

}  // namespace effect_byako_test
