// The streaks: the slash across a point at an angle, the line bursts with
// their rings, motes and lines of light, the blue streak bursts and their
// barrage, the flame knife strike, and their numbers.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/volley/volley.h"
#include "effect/catalogue/volley/volley_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/tracks.h"

namespace effect_streak_test {

using tavrin::effect::CBillboard;
using tavrin::effect::CPrimitive;
using tavrin::effect::efEffect::CConcentrate;
using tavrin::effect::efEffect::CRotateHit;

// Spawns the streak effects into the fixture's runtime, some by calling their functions and some
// by request number, then picks out what was registered by key and colour and checks its geometry,
// timing and count. A piece that starts late carries its delay as a negative time, and only the
// flame knife test steps the runtime, so elsewhere the times read are the delays set at the spawn.
// Tests that spawn more than once call ClearAllEffects in between, since the lookups see
// everything still registered. Sounds and volumes are recorded apart from the effects and are
// cleared by hand where a loop compares them.
class EffectStreak : public volley_testing::volley_test {
protected:
    // The three coordinates differ, so a spawn that swaps two axes fails the position checks.
    static constexpr float kP[3] = {1.0f, 2.0f, 3.0f};

    // The registered billboards of `key` in `colour`.
    std::vector<CBillboard*> coloured(const std::string& key, std::uint32_t colour) const {
        // Keeps the order in which keyed returns the billboards; several tests index into the
        // result and rely on that order.
        std::vector<CBillboard*> out;
        for (CBillboard* b : keyed(key)) {
            if (b->base.colour == colour)
                out.push_back(b);
        }
        return out;
    }
    // The primitives among them.
    std::vector<CPrimitive*> primitives_of(const std::string& key, std::uint32_t colour) const {
        // The cast drops billboards that share the key and colour but are not primitives, so the
        // tests can read axis and mode without a further check.
        std::vector<CPrimitive*> out;
        for (CBillboard* b : coloured(key, colour)) {
            if (auto* p = dynamic_cast<CPrimitive*>(b))
                out.push_back(p);
        }
        return out;
    }
};

TEST_F(EffectStreak, ANegativeAngleIsBroughtUpThenMirrored) {
    // -30 becomes 330, then 360 - 330: 30 degrees.
    tavrin::effect::SpawnStreakSlash(runtime, kP, 2.0f, -30.0f, -1.0f, 6.0f, 0.0);
    const auto streaks = primitives_of("ball_03", 0xC86464C8u);
    ASSERT_EQ(streaks.size(), 1u);
    // The factor is pi / 180, so theta is about 0.5236. The axis must be (sin, cos) of this
    // mirrored angle, while the rotation is the same angle plus half a turn.
    const float theta = 30.0f * 0.017453292f;
    EXPECT_FLOAT_EQ(streaks[0]->base.rotation, theta + 3.1415927f);
    EXPECT_FLOAT_EQ(streaks[0]->axis[0], std::sin(theta));
    EXPECT_FLOAT_EQ(streaks[0]->axis[1], std::cos(theta));
    EXPECT_EQ(streaks[0]->mode, 1);
    EXPECT_EQ(streaks[0]->face_camera, 1);
    EXPECT_EQ(streaks[0]->depth_test, 0);
    // The reach is five times the sum of the size and the sixth argument: 5 * (2 + 6) = 40. With
    // sin 30° = 0.5 the streak starts at x = 1 - 20 = -19 and its track ends at 21, the point
    // lying halfway.
    const float R = 5.0f * (2.0f + 6.0f);
    EXPECT_FLOAT_EQ(streaks[0]->base.position[0], kP[0] - R * std::sin(theta));
    EXPECT_FLOAT_EQ(streaks[0]->position_track.first[0], kP[0] + R * std::sin(theta));
}

TEST_F(EffectStreak, AtAngleZeroTheStreakRunsUpThroughThePoint) {
    tavrin::effect::SpawnStreakSlash(runtime, kP, 1.0f, 0.0f, 0.0f, 3.0f, 0.25);
    const auto streaks = primitives_of("ball_03", 0xC86464C8u);
    ASSERT_EQ(streaks.size(), 1u);
    CPrimitive& s = *streaks[0];
    // The same rule as for the slanted slash: 5 * (1 + 3) = 20. At angle 0 the sine is 0, so x and
    // z stay on the point and y runs from 2 - 20 = -18 to 22.
    const float R = 20.0f;
    EXPECT_FLOAT_EQ(s.base.position[0], kP[0]);
    EXPECT_FLOAT_EQ(s.base.position[1], kP[1] - R);
    EXPECT_FLOAT_EQ(s.base.position[2], kP[2]);
    EXPECT_FLOAT_EQ(s.position_track.first[0], kP[0]);
    EXPECT_FLOAT_EQ(s.position_track.first[1], kP[1] + R);
    EXPECT_FLOAT_EQ(s.base.size[0], 0.03f);
    EXPECT_FLOAT_EQ(s.base.size[1], 0.03f * 3.0f);
    EXPECT_FLOAT_EQ(s.size_track.first[0], 0.15f);
    EXPECT_FLOAT_EQ(s.size_track.first[1], 6.0f);
    EXPECT_DOUBLE_EQ(s.time, -0.25);
    // The ring with it; the flashes 0.1 s and 0.15 s after.
    const auto rings = coloured("circle_11", 0x50644BC8u);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_DOUBLE_EQ(rings[0]->time, -0.25);
    const auto flashes = coloured("hit1", 0xC86464C8u);
    ASSERT_EQ(flashes.size(), 2u);
    // The flashes' delays add to the slash's own: 0.25 + 0.1 = 0.35 and 0.25 + 0.15 = 0.4.
    EXPECT_DOUBLE_EQ(flashes[0]->time, -0.35);
    EXPECT_DOUBLE_EQ(flashes[1]->time, -0.4);
    EXPECT_FLOAT_EQ(flashes[0]->size_track.first[0], 1.4f);
    // The sounds wait for the flash.
    EXPECT_TRUE(sounds.empty());
}

TEST_F(EffectStreak, HitAndBlastOfSizeZeroWorkWithSizeSeven) {
    tavrin::effect::SpawnStreakLineHit(runtime, kP, 0.0f);
    const auto rings = coloured("circle_04", 0x50FFFFFFu);
    ASSERT_EQ(rings.size(), 2u);
    // A size of 0 stands for 7 here, not for an empty effect: the ring grows to 5.2 * 7 = 36.4 and
    // the gathering lines' length is 7 * 7 = 49.
    EXPECT_FLOAT_EQ(rings[0]->size_track.first[0], 5.2f * 7.0f);
    EXPECT_EQ(effects_of<CConcentrate>().at(0)->length, 49.0f);
    // Without this the hit's CConcentrate would still be registered, and at(0) below could return
    // it instead of the blast's.
    tavrin::effect::ClearAllEffects(runtime);
    tavrin::effect::SpawnStreakLineBlast(runtime, kP, 0.0f);
    const auto outer = coloured("circle_04", 0x50FF6446u);
    ASSERT_EQ(outer.size(), 2u);
    EXPECT_FLOAT_EQ(outer[0]->size_track.first[0], 3.8f * 7.0f);
    EXPECT_EQ(effects_of<CConcentrate>().at(0)->length, 63.0f);
    // The blast's burst is the large one: doubled rings.
    EXPECT_EQ(coloured("circle_30", 0x4BC86496u).size(), 6u);
}

TEST_F(EffectStreak, TheLargeBurstDoublesRingsMotesAndLinesAtEqualDelays) {
    struct case_t {
        bool large;
        bool vertical;
        std::size_t motes;
        std::uint32_t ringColour;
        std::uint32_t lineColour;
        float length;
    };
    // Only `large` changes the counts, colours and length; `vertical` merely turns the lines. All
    // four pairings are listed so that neither flag can leak into the other's results.
    const case_t cases[] = {{false, false, 32, 0x64C86496u, 0x78C85032u, 7.5f * 2.0f},
                            {true, false, 64, 0x4BC86496u, 0x5AC85032u, 10.0f * 2.0f},
                            {true, true, 64, 0x4BC86496u, 0x5AC85032u, 10.0f * 2.0f},
                            {false, true, 32, 0x64C86496u, 0x78C85032u, 7.5f * 2.0f}};
    for (const case_t& c : cases) {
        sounds.clear();
        tavrin::effect::SpawnStreakLineBurst(runtime, kP, 2.0f, c.large, c.vertical);
        // Pieces per delay. The large burst puts two at each instant rather than adding later
        // ones, so index i * n + k below is copy k of delay i.
        const std::size_t n = c.large ? 2 : 1;
        EXPECT_EQ(keyed("ball_02").size(), c.motes) << c.large;
        const auto rings = coloured("circle_30", c.ringColour);
        ASSERT_EQ(rings.size(), 3 * n);
        for (std::size_t i = 0; i < 3; ++i) {
            // Rings start at 0, 0.05 and 0.1 s. With n = 2 the six times read 0, 0, 0.05, 0.05,
            // 0.1, 0.1 once their sign is turned.
            for (std::size_t k = 0; k < n; ++k)
                EXPECT_DOUBLE_EQ(rings[i * n + k]->time, -0.05 * static_cast<double>(i));
        }
        const auto lines = coloured("ball_03", c.lineColour);
        ASSERT_EQ(lines.size(), 3 * n);
        for (std::size_t i = 0; i < 3; ++i) {
            for (std::size_t k = 0; k < n; ++k) {
                CBillboard& line = *lines[i * n + k];
                // Unlike the rings, the first line is already late: i + 1 gives 0.04, 0.08 and
                // 0.12 s.
                EXPECT_DOUBLE_EQ(line.time, -0.04 * static_cast<double>(i + 1));
                EXPECT_FLOAT_EQ(line.base.rotation, -0.1f);
                EXPECT_EQ(line.depth_test, 0);
                // The line starts a twentieth of its length wide on one axis and 0 on the other,
                // then the two swap roles: for the large vertical case at size 2, (1, 0) becomes
                // (0, 20). A horizontal line does the same with the axes exchanged.
                if (c.vertical) {
                    EXPECT_FLOAT_EQ(line.base.size[0], c.length / 20.0f);
                    EXPECT_FLOAT_EQ(line.base.size[1], 0.0f);
                    EXPECT_FLOAT_EQ(line.size_track.first[0], 0.0f);
                    EXPECT_FLOAT_EQ(line.size_track.first[1], c.length);
                } else {
                    EXPECT_FLOAT_EQ(line.base.size[0], 0.0f);
                    EXPECT_FLOAT_EQ(line.base.size[1], c.length / 20.0f);
                    EXPECT_FLOAT_EQ(line.size_track.first[0], c.length);
                    EXPECT_FLOAT_EQ(line.size_track.first[1], 0.0f);
                }
            }
        }
        const auto gather = effects_of<CConcentrate>();
        ASSERT_EQ(gather.size(), 1u);
        EXPECT_EQ(gather[0]->colour, 0x78C85032u);
        EXPECT_FLOAT_EQ(gather[0]->length, 14.0f);
        // The lifetime is the float 0.15 widened to double, which is not the double 0.15; the
        // exact comparison needs the cast.
        EXPECT_EQ(gather[0]->lifetime, static_cast<double>(0.15f));
        EXPECT_EQ(sounds,
                  (std::vector<std::u16string>{u"ef909", u"ef933", u"ef044", u"ef703", u"sb022"}));
        tavrin::effect::ClearAllEffects(runtime);
    }
}

TEST_F(EffectStreak, ABlueBurstThrowsSixteenStreaksAfterItsDelay) {
    tavrin::effect::SpawnBlueStreakBurst(runtime, kP, 2.0f, 0.3);
    const auto streaks = primitives_of("hit2", 0xF03232C8u);
    ASSERT_EQ(streaks.size(), 16u);
    for (CPrimitive* s : streaks) {
        // Each streak may start up to 0.04 s after the burst's own delay, so the times lie between
        // -0.34 and -0.3.
        EXPECT_LE(s->time, -0.3);
        EXPECT_GE(s->time, -0.34);
        EXPECT_EQ(s->mode, 1);
        EXPECT_EQ(s->face_camera, 1);
        EXPECT_DOUBLE_EQ(s->lifetime, 0.28);
        // The width is random, so only its range is fixed: at size 2 from 2 * 1.5 * 0.8 = 2.4 to 2
        // * 2.1 * 1.2 = 5.04, with 1e-4 of slack for float rounding. The starting size must follow
        // from the width drawn, whatever it was.
        const float w = s->size_track.first[1];
        EXPECT_GE(w, 2.0f * 1.5f * 0.8f - 1e-4f);
        EXPECT_LT(w, 2.0f * 2.1f * 1.2f + 1e-4f);
        EXPECT_FLOAT_EQ(s->base.size[0], 0.21f * 0.7f * w);
        EXPECT_FLOAT_EQ(s->axis[0], std::sin(s->base.rotation));
    }
    const auto gather = effects_of<CConcentrate>();
    ASSERT_EQ(gather.size(), 2u);
    EXPECT_EQ(gather[0]->colour, 0x783232C8u);
    EXPECT_EQ(gather[1]->colour, 0x78FFFFFFu);
    EXPECT_DOUBLE_EQ(gather[0]->time, -0.3);
    // The two rings come 0.08 s after the burst: 0.3 + 0.08 = 0.38.
    EXPECT_EQ(keyed_late("circle_04", 0.38).size(), 2u);
}

TEST_F(EffectStreak, TheBarrageFiresEightBurstsAndRingsTheBellOnlyWhenAsked) {
    for (const bool bell : {false, true}) {
        volumes.clear();
        tavrin::effect::SpawnBlueStreakBarrage(runtime, kP, 1.0f, bell);
        // Eight bursts of 16 streaks make 128, and their two CConcentrate each make 16.
        EXPECT_EQ(primitives_of("hit2", 0xF03232C8u).size(), 128u);
        EXPECT_EQ(effects_of<CConcentrate>().size(), 16u);
        // One entry for the whole barrage, not one per burst; the comparison also fixes the order,
        // with ef300 last.
        std::vector<std::pair<std::u16string, std::int32_t>> expected{{u"ef026", 95}};
        if (bell)
            expected.emplace_back(u"ef300", 100);
        EXPECT_EQ(volumes, expected);
        tavrin::effect::ClearAllEffects(runtime);
    }
}

TEST_F(EffectStreak, TheFlameKnifeRowsStartAtPointEighteenPointTwoAndPointTwoTwo) {
    tavrin::effect::SpawnFlameKnifeStrike(runtime, kP, 10.0f);
    std::vector<CBillboard*> flames;
    for (CBillboard* b : keyed("ball_05")) {
        if (b->base.colour == 0x64C86432u)
            flames.push_back(b);
    }
    ASSERT_EQ(flames.size(), 9u);
    const double starts[3] = {0.18, 0.2, 0.22};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            // Flames are laid out row by row: j picks the row along z and its start time, i the
            // column along x. Subtracting 1 centres the grid on the point, so x takes -4, 1 and 6.
            CBillboard& flame = *flames[3 * j + i];
            EXPECT_NEAR(flame.time, -starts[j], 1e-12) << j << i;
            EXPECT_FLOAT_EQ(flame.base.position[0], kP[0] + 5.0f * static_cast<float>(i - 1));
            EXPECT_FLOAT_EQ(flame.base.position[2], kP[2] + 5.0f * static_cast<float>(j - 1));
            EXPECT_EQ(flame.depth_test, 0);
        }
    }
    const auto hits = effects_of<CRotateHit>();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->colour, 0xF0C83232u);
    EXPECT_DOUBLE_EQ(hits[0]->time, -0.2);
    EXPECT_FLOAT_EQ(hits[0]->size, 12.0f);
    // The knife strike's own sounds now, the columns' 0.2 s late.
    EXPECT_EQ(heard(u"ef060"), 0);
    // The first update passes no time, so it is taken before the steps that count. The five after
    // it add up to 0.25 s, enough to cross the 0.2 s delay.
    step(0.0);
    for (int i = 0; i < 5; ++i)
        step(0.05);
    EXPECT_EQ(heard(u"ef060"), 1);
    EXPECT_EQ(heard(u"ef810"), 1);
}

TEST_F(EffectStreak, TheStreakNumbersMakeTheirBursts) {
    struct row_t {
        std::int32_t number;
        float scale;
        std::size_t motes;        // "ball_02"
        std::size_t greyRings;    // "circle_02" of 602
        std::size_t blueStreaks;  // "hit2" 0xF03232C8
    };
    // Scale 0 is among the rows because those numbers must still make a full burst. 492 and 566
    // give 128 blue streaks, the count of a whole barrage.
    const row_t rows[] = {{87, 0.0f, 32, 0, 0},   {387, 0.0f, 64, 0, 0}, {456, 2.0f, 32, 0, 0},
                          {457, 2.0f, 64, 0, 0},  {602, 0.0f, 64, 4, 0}, {636, 0.0f, 64, 0, 0},
                          {492, 1.0f, 0, 0, 128}, {566, 1.0f, 0, 0, 128}};
    for (const row_t& row : rows) {
        sounds.clear();
        spawn(request_of(row.number, row.scale));
        std::size_t motes = 0;
        for (CBillboard* b : keyed("ball_02"))
            motes += b->lifetime == 0.4 ? 1 : 0;
        EXPECT_EQ(motes, row.motes) << row.number;
        EXPECT_EQ(coloured("circle_02", 0x80808080u).size(), row.greyRings) << row.number;
        EXPECT_EQ(primitives_of("hit2", 0xF03232C8u).size(), row.blueStreaks) << row.number;
        tavrin::effect::ClearAllEffects(runtime);
    }
}

TEST_F(EffectStreak, NumbersFourFiftySixAndSevenAddTheDiamondAndTheRotatingHitLate) {
    // The flame counts fit diamonds built of odd rows: 1 + 3 + 5 + 3 + 1 = 13 for 456 and 1 + 3 +
    // 5 + 7 + 5 + 3 + 1 = 25 for 457.
    for (const auto& [number, columns] : {std::pair{456, 13u}, std::pair{457, 25u}}) {
        spawn(request_of(number, 2.0f));
        std::size_t flames = 0;
        for (CBillboard* b : keyed("ball_05"))
            flames += b->base.colour == 0x64C86432u ? 1 : 0;
        EXPECT_EQ(flames, columns) << number;
        const auto hits = effects_of<CRotateHit>();
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0]->colour, 0xC8C85032u);
        EXPECT_DOUBLE_EQ(hits[0]->time, -0.2);
        // 1.2 times the scale of 2, the same ratio as the flame knife's 12 at size 10.
        EXPECT_FLOAT_EQ(hits[0]->size, 2.4f);
        tavrin::effect::ClearAllEffects(runtime);
    }
}

TEST_F(EffectStreak, NumberFiveNinetySevenSlashesNineTimesPointOneFiveApart) {
    spawn(request_of(597, 1.0f));
    // One slash makes one such ring, so counting them counts the slashes, and each ring's centre
    // is the point its slash crosses.
    const auto rings = coloured("circle_11", 0x50644BC8u);
    ASSERT_EQ(rings.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(rings[i]->time, -0.15 * i, 1e-12);
        // The offsets are from the position request_of sets, (4, 2, 6). The direction is left open
        // and only the distance of 1.2 is held.
        const float dx = rings[i]->base.position[0] - 4.0f;
        const float dy = rings[i]->base.position[1] - 2.0f;
        const float dz = rings[i]->base.position[2] - 6.0f;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 1.2f, 1e-4f);
        EXPECT_FLOAT_EQ(rings[i]->size_track.first[0], 2.6f * 8.0f);
    }
}

TEST_F(EffectStreak, NumberSevenTwentyFiveIsTheFlameKnifeStrike) {
    spawn(request_of(725, 10.0f));
    // The rotating hit and its delay serve as the sign that the number reached the strike; the
    // strike's details are checked in its own test above.
    EXPECT_EQ(effects_of<CRotateHit>().size(), 1u);
    EXPECT_DOUBLE_EQ(effects_of<CRotateHit>()[0]->time, -0.2);
}

}  // namespace effect_streak_test
