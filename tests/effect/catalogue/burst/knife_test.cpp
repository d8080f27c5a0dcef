// The knife streak emitter and the knife hits: the streak clock and its
// count, the alpha arithmetic on the byte, the strike's angle, the motes
// and the ring blasts.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/burst/burst_fixture.h"
#include "effect/runtime/billboard.h"

using namespace tavrin::effect;

namespace knife_test {

constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};

class Knife : public burst_testing::burst_test {
protected:
    std::vector<efEffect::CKnifeSkill*> knives() const {
        return effects_of<efEffect::CKnifeSkill>();
    }
    // The streaks: "ball_03" quads of 0.2 s.
    std::vector<CBillboard*> streaks() const {
        std::vector<CBillboard*> out;
        for (CBillboard* b : keyed("ball_03")) {
            if (b->lifetime == 0.2)
                out.push_back(b);
        }
        return out;
    }
};

// One step from 0 to 0.2 makes all three streaks and ends the emitter.
TEST_F(Knife, OneLongStepMakesAllThreeStreaksAndEnds) {
    auto* const knife = new efEffect::CKnifeSkill(runtime, kAt, 6.0f, 0xC8FFFFFFu, -0.1f, 2.0f);
    step(0.0);
    EXPECT_TRUE(streaks().empty());
    EXPECT_TRUE(alive(knife));
    step(0.2);
    EXPECT_FALSE(alive(knife));
    const std::vector<CBillboard*> made = streaks();
    ASSERT_EQ(made.size(), 3u);
    for (CBillboard* b : made) {
        EXPECT_EQ(b->base.size[0], 0.0f);
        EXPECT_EQ(b->base.size[1], 6.0f / 20.0f * 2.0f);
        EXPECT_EQ(b->size_track.first[0], 6.0f);
        EXPECT_EQ(b->size_track.first[1], 0.0f);
        EXPECT_EQ(b->base.rotation, -0.1f);
        EXPECT_EQ(b->base.colour, 0xC8FFFFFFu);
        EXPECT_EQ(b->depth_test, 0);
    }
}

// Steps of 0.04 make one streak each from 0.04 s; the third ends the
// emitter and no step makes a fourth.
TEST_F(Knife, StreaksComeEveryFourHundredthsAndStopAtThree) {
    auto* const knife = new efEffect::CKnifeSkill(runtime, kAt, 6.0f, 0xC8FFFFFFu, 0.0f, 1.0f);
    step(0.0);
    std::vector<std::size_t> counts;
    for (int i = 0; i < 5; ++i) {
        step(0.04);
        counts.push_back(streaks().size());
    }
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 3, 3, 3}));
    EXPECT_FALSE(alive(knife));
}

// Rings take half the alpha byte, flashes 4 floor(A / 5), the streak
// 3 floor(A / 5).
TEST_F(Knife, AlphaArithmeticWorksOnTheByte) {
    struct row_t {
        std::uint32_t colour;
        std::uint32_t rings, flashes, streak;
    };
    for (const row_t& row : std::vector<row_t>{{0xC8643296u, 100, 160, 120},
                                               {0xDC643296u, 110, 176, 132},
                                               {0x04643296u, 2, 0, 0},
                                               {0xFF643296u, 127, 204, 153}}) {
        ClearAllEffects(runtime);
        SpawnKnifeSlash(runtime, kAt, 1.0f, row.colour);
        const std::vector<CBillboard*> rings = keyed("circle_11");
        ASSERT_EQ(rings.size(), 2u);
        for (CBillboard* b : rings)
            EXPECT_EQ(b->base.colour, (row.rings << 24) | 0x643296u) << std::hex << row.colour;
        const std::vector<CBillboard*> flashes = keyed("hit1");
        ASSERT_EQ(flashes.size(), 2u);
        for (CBillboard* b : flashes)
            EXPECT_EQ(b->base.colour, (row.flashes << 24) | 0x643296u) << std::hex << row.colour;
        const std::vector<efEffect::CKnifeSkill*> made = knives();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->colour, (row.streak << 24) | 0x643296u) << std::hex << row.colour;
        EXPECT_EQ(made[0]->length, 7.5f * (0.8f * 1.0f));
        EXPECT_EQ(made[0]->rotation, -0.1f);
    }
}

// The slash's pieces: ring and flash sizes 2 x (0.8 s), ages 0 and -0.05,
// and its two sounds.
TEST_F(Knife, SlashPiecesAndSounds) {
    SpawnKnifeSlashBlue(runtime, kAt, 2.0f);
    const float x = 0.8f * 2.0f;
    const std::vector<CBillboard*> flashes = keyed("hit1");
    ASSERT_EQ(flashes.size(), 2u);
    EXPECT_EQ(flashes[0]->size_track.first[0], 2.0f * x);
    EXPECT_DOUBLE_EQ(flashes[1]->time, -0.05);
    EXPECT_EQ(keyed("circle_11")[0]->size_track.first[0], 2.0f * x);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef908", u"sb020"}));
    EXPECT_EQ(knives().at(0)->colour, 0x786464C8u);  // 3 x 40, blue
}

// -30 mirrored slashes at 30 degrees: 330, then 360 - 330.
TEST_F(Knife, StrikeAngleIsBroughtUpThenMirrored) {
    struct row_t {
        void (*spawn)(runtime_t&, const float*, float, float, float);
        float angle, mirror, degrees;
        std::uint32_t colour;
    };
    for (const row_t& row : std::vector<row_t>{
             {SpawnKnifeStrikeBlue, -30.0f, -1.0f, 30.0f, 0x786464C8u},
             {SpawnKnifeStrikeBlue, -30.0f, 1.0f, 330.0f, 0x786464C8u},
             {SpawnKnifeStrikeOrange, 30.0f, -1.0f, 330.0f, 0x84C85032u},
         }) {
        ClearAllEffects(runtime);
        row.spawn(runtime, kAt, 1.0f, row.angle, row.mirror);
        const std::vector<efEffect::CKnifeSkill*> made = knives();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->rotation, row.degrees * 0.017453292f) << row.angle;
        EXPECT_EQ(made[0]->length, 7.5f);
        EXPECT_EQ(made[0]->colour, row.colour);
    }
}

// The burst's 32 motes start up to 0.2 s late at half their reach and fly
// to 0.9 of it, within 0.8 s of the point.
TEST_F(Knife, BurstMotesFlyOutFromHalfTheirReach) {
    const float s = 2.0f;
    SpawnKnifeBurst(runtime, kAt, s, 10.0f, 0.5f, 0xC8643296u);
    std::vector<CBillboard*> motes;
    for (CBillboard* b : keyed("ball_02")) {
        if (b->lifetime == 0.4)
            motes.push_back(b);
    }
    ASSERT_EQ(motes.size(), 32u);
    for (CBillboard* b : motes) {
        EXPECT_LE(b->time, 0.0);
        EXPECT_GE(b->time, -0.2);
        EXPECT_EQ(b->base.colour, 0xC8643296u);
        float near = 0.0f;
        float far = 0.0f;
        for (int i = 0; i < 3; ++i) {
            near += (b->base.position[i] - kAt[i]) * (b->base.position[i] - kAt[i]);
            far += (b->position_track.first[i] - kAt[i]) * (b->position_track.first[i] - kAt[i]);
        }
        EXPECT_NEAR(std::sqrt(far), 1.8f * std::sqrt(near), 1e-4f);
        EXPECT_LE(std::sqrt(far), 0.9f * 0.8f * s + 1e-4f);
        EXPECT_EQ(b->size_track.first[0], 2.0f * b->base.size[0]);
    }
    EXPECT_EQ(keyed("circle_30").size(), 3u);
    const std::vector<efEffect::CKnifeSkill*> made = knives();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->length, 10.0f);
    EXPECT_EQ(made[0]->rotation, 0.5f);
}

// The splash is the burst in blue without its streak, `delay` late.
TEST_F(Knife, SplashIsALateBlueBurstWithoutAStreak) {
    SpawnSparkSplash(runtime, kAt, 1.0f, 0.3);
    EXPECT_TRUE(knives().empty());
    std::size_t motes = 0;
    for (CBillboard* b : keyed("ball_02")) {
        if (b->lifetime != 0.4)
            continue;
        ++motes;
        EXPECT_EQ(b->base.colour, 0xC86464C8u);
        EXPECT_LE(b->time, -0.3);
        EXPECT_GE(b->time, -0.5);
    }
    EXPECT_EQ(motes, 32u);
    for (CBillboard* b : keyed("circle_30"))
        EXPECT_LE(b->time, -0.3);
    for (CBillboard* b : keyed("hit2")) {
        EXPECT_EQ(b->base.colour, 0x646464C8u);
        EXPECT_LE(b->time, -0.3);
    }
}

// The ring blast: six blue rings with six grey ones over them, four white
// ones, two blast hits and six sounds.
TEST_F(Knife, RingBlastRingsAndSounds) {
    SpawnRingBlast(runtime, kAt, 1.0f);
    EXPECT_EQ(keyed("circle_11").size(), 6u + 2u * 2u);  // and the blast hits' rings
    std::size_t grey = 0;
    for (CBillboard* b : billboards(6)) {
        if (texture_key(*b) == "circle_02") {
            ++grey;
            EXPECT_EQ(b->base.colour, 0x80808080u);
        }
    }
    EXPECT_EQ(grey, 6u);
    std::size_t white = 0;
    for (CBillboard* b : keyed("circle_04"))
        white += b->base.colour == 0x50FFFFFFu ? 1 : 0;
    EXPECT_EQ(white, 4u);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"sb005", u"sb001", u"sb006", u"ef933", u"ef044",
                                                   u"ef703"}));
}

// The double strike: the blast's rings and two bursts across the screen.
TEST_F(Knife, DoubleStrikeCrossesTwoBursts) {
    SpawnKnifeDoubleStrike(runtime, kAt, 2.0f);
    const std::vector<efEffect::CKnifeSkill*> made = knives();
    ASSERT_EQ(made.size(), 2u);
    for (efEffect::CKnifeSkill* k : made) {
        EXPECT_EQ(k->rotation, -1.67079639f);
        EXPECT_EQ(k->length, 15.0f);
        EXPECT_EQ(k->colour, 0x78643296u);
    }
    EXPECT_EQ(heard(u"sb006"), 1);
    EXPECT_EQ(heard(u"ef908"), 1);
}

}  // namespace knife_test
