// The fortune: its pillars, sparkles and end; the aura's three starts;
// number 730.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/catalogue/spells/spells.h"
#include "effect/catalogue/spells/spells_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace fortune_test {

// Builds the fortune directly or through number 730, steps the runtime by chosen amounts and reads
// back the primitives and billboards that result. The pillars come from an update once the
// effect's clock has reached 0, not from the constructor, so tests take a step of 0 before looking
// for them. Sparkles are counted per 0.02 s period, and fresh gives just the ones new since the
// last look, so the order of steps and looks matters. The foot point p_ differs on each axis,
// which makes a swapped coordinate show.
class Fortune : public spells_testing::spells_test {
protected:
    const float p_[3] = {1.0f, 2.0f, -3.0f};

    std::vector<CBillboard*> sparkles() const { return keyed("cross_00"); }
};

}  // namespace fortune_test

using namespace fortune_test;

// Colours are packed as alpha, red, green, blue: 0x50C83232 is alpha 80, red 200, green 50, blue
// 50. The lift adds 0.3 to the colour channels and leaves alpha alone. Lifted red is 200 / 255 +
// 0.3, about 1.08, and the field keeps that value above 1.
TEST_F(Fortune, LiftsTheSparkleColoursOnly) {
    auto* f = new efEffect::CFortune(runtime, p_, 0x50C83232u, 0x50969632u, 0.8, 2.0f);
    EXPECT_FLOAT_EQ(f->liftedA[0], 200.0f / 255.0f + 0.3f);
    EXPECT_FLOAT_EQ(f->liftedA[1], 50.0f / 255.0f + 0.3f);
    EXPECT_FLOAT_EQ(f->liftedA[3], 80.0f / 255.0f);
    EXPECT_FLOAT_EQ(f->liftedB[0], 150.0f / 255.0f + 0.3f);
    step(0.0);
    const std::vector<CPrimitive*> pillars = primitives("effect01");
    ASSERT_EQ(pillars.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const CPrimitive* p = pillars[static_cast<std::size_t>(i)];
        EXPECT_EQ(p->lifetime, 0.8);
        EXPECT_FLOAT_EQ(p->base.position[1], 2.0f + 4.8f);
        EXPECT_EQ(p->base.size[0], 1.5f);
        EXPECT_EQ(p->base.pivot[1], 1.0f);
        EXPECT_EQ(p->base.uv[1], 0.01f);
        EXPECT_EQ(p->base.colour, 0x50C83232u);
        EXPECT_EQ(p->mode, 1);
        EXPECT_EQ(p->face_camera, 1);
        EXPECT_EQ(p->depth_test, 0);
        EXPECT_EQ(p->size_track.first[0], 2.4f);
        EXPECT_EQ(p->size_track.first[1], -3.0f);
        // The two pillars differ only in the sign of this rate, so they scroll against each other.
        EXPECT_EQ(p->uv_track.first[0], i == 0 ? 0.5f : -0.5f);
        // The pillars' colour goes to the plain channels of B.
        EXPECT_FLOAT_EQ(p->colour_track.first[0], 150.0f / 255.0f);
        EXPECT_FLOAT_EQ(p->colour_track.first[3], 80.0f / 255.0f);
        EXPECT_EQ(p->alpha_track.first[0], 0.2f);
        EXPECT_EQ(p->alpha_track.second[0], 0.8f);
    }
    // The sound belongs to the pair: two pillars, one "ef107".
    EXPECT_EQ(heard(u"ef107"), 1);
}

// A long step makes a sparkle per period it spans; none once past 0.4 s,
// and the fortune ends there.
TEST_F(Fortune, SparklesPerFiftiethUntilFourTenths) {
    auto* f = new efEffect::CFortune(runtime, p_, 0x50C83232u, 0x50969632u, 0.8, 2.0f);
    step(0.0);
    EXPECT_TRUE(sparkles().empty());
    step(0.1);
    EXPECT_EQ(fresh("cross_00").size(), 5u);
    // The time is now 0.39 s, which holds 19 whole periods of 0.02 s; five were seen before, so 14
    // are new.
    step(0.29);
    EXPECT_EQ(fresh("cross_00").size(), 14u);
    EXPECT_TRUE(alive(f));
    // This step runs from 0.39 to 0.41 s and so spans the mark at 0.40 s, yet it makes no sparkle:
    // the end time of the step decides, not the periods inside it.
    step(0.02);
    EXPECT_TRUE(fresh("cross_00").empty());
    EXPECT_FALSE(alive(f));
}

TEST_F(Fortune, SparklesFallAndTwinkle) {
    new efEffect::CFortune(runtime, p_, 0x50C83232u, 0x50969632u, 0.8, 4.0f);
    step(0.0);
    step(0.2);
    const std::vector<CBillboard*> made = sparkles();
    ASSERT_EQ(made.size(), 10u);
    // The draws are random, so each of the ten sparkles (0.2 / 0.02) is held to ranges; the small
    // slack allows for float rounding at their ends.
    for (CBillboard* b : made) {
        EXPECT_GE(b->lifetime, 1.2);
        EXPECT_LT(b->lifetime, 1.8);
        EXPECT_GE(b->base.size[0], 0.15f - 1e-6f);
        EXPECT_LE(b->base.size[0], 0.3f + 1e-6f);
        EXPECT_EQ(b->base.colour >> 24, 0xC8u);
        // Distance on the ground from the foot point at x 1, z -3, hence the plus 3. At size 4 the
        // sparkles keep to a ring and leave the middle free.
        const float d = std::hypot(b->base.position[0] - 1.0f, b->base.position[2] + 3.0f);
        EXPECT_GE(d, 0.8f - 1e-5f);
        EXPECT_LE(d, 4.8f + 1e-5f);
        const float fall = b->base.position[1] - b->position_track.first[1];
        EXPECT_GE(fall, 5.0f - 1e-5f);
        EXPECT_LE(fall, 6.0f + 1e-5f);
        EXPECT_EQ(b->position_track.argument, track_argument_t(curve_t(CurvePow2)));
        // A sparkle may turn either way, so only the amount counts: from half a turn to a full
        // one.
        const float turn = std::fabs(b->rotation_track.first[0] - b->base.rotation);
        EXPECT_GE(turn, 3.1415927f - 1e-5f);
        EXPECT_LE(turn, 6.2831855f + 1e-5f);
        EXPECT_EQ(b->alpha_track.argument, track_argument_t(curve_t(CurveAbsSin1800)));
        EXPECT_GE(b->alpha_track.first[0], 100.0f / 255.0f);
        EXPECT_LE(b->alpha_track.first[0], 199.0f / 255.0f);
        EXPECT_EQ(b->depth_test, 1);
    }
}

// 0x50C83232 lifted: red 200 / 255 + 0.3 > 1 gives 255.
TEST_F(Fortune, LiftedRedPastOneGivesFull) {
    // Both colours are the same, so the result holds whichever one a sparkle takes. Green and blue
    // become 50 + 76.5 = 126.5, which ends as 127 or 0x7F, and alpha is 0xC8 rather than the 0x50
    // passed in.
    new efEffect::CFortune(runtime, p_, 0x50C83232u, 0x50C83232u, 0.8, 2.0f);
    step(0.0);
    step(0.1);
    ASSERT_FALSE(sparkles().empty());
    for (CBillboard* b : sparkles())
        EXPECT_EQ(b->base.colour, 0xC8FF7F7Fu);
}

TEST_F(Fortune, ScaleZeroPutsZeroSizesOnTheFootPoint) {
    new efEffect::CFortune(runtime, p_, 0x50C83232u, 0x50969632u, 0.8, 0.0f);
    step(0.0);
    step(0.1);
    for (CPrimitive* p : primitives("effect01")) {
        EXPECT_EQ(p->base.size[0], 0.0f);
        EXPECT_EQ(p->size_track.first[0], 0.0f);
    }
    // The number of sparkles depends on time and not on size, so 0.1 s still gives five.
    ASSERT_EQ(sparkles().size(), 5u);
    for (CBillboard* b : sparkles()) {
        EXPECT_EQ(b->base.size[0], 0.0f);
        EXPECT_EQ(b->base.position[0], 1.0f);
        EXPECT_EQ(b->base.position[1], 2.0f);
        EXPECT_EQ(b->base.position[2], -3.0f);
    }
}

// The aura's pillars start at 0, 0.3 and 0.6 s, each with "ef107".
TEST_F(Fortune, AuraPillarsStartThreeTenthsApart) {
    EXPECT_FALSE(SpawnEffect(runtime, request_of(730, 2.0f)));
    const std::vector<efEffect::CFortune*> made = effects_of<efEffect::CFortune>();
    ASSERT_EQ(made.size(), 3u);
    // A later start is a negative clock: at -0.3 the fortune waits 0.3 s until its time reaches 0.
    EXPECT_EQ(made[0]->time, 0.0);
    EXPECT_EQ(made[1]->time, -0.3);
    EXPECT_EQ(made[2]->time, -0.6);
    EXPECT_EQ(made[1]->colourA, 0x503232C8u);
    EXPECT_EQ(made[2]->colourB, 0x503232C8u);
    EXPECT_EQ(made[0]->size, 2.0f);
    std::vector<double> starts;
    double t = 0.0;
    step(0.0);
    if (!fresh("effect01").empty())
        starts.push_back(t);
    // Fifty steps cover about 0.83 s, well past the last start at 0.6 s. Looking after every step
    // ties each new pair of pillars to the step that made it.
    for (int i = 1; i <= 50; ++i) {
        step(1.0 / 60.0);
        t += 1.0 / 60.0;
        if (!fresh("effect01").empty())
            starts.push_back(t);
    }
    ASSERT_EQ(starts.size(), 3u);
    // Summed sixtieths may fall a hair short of 0.3 and move the start to the next step, so one
    // whole step of lateness is allowed.
    EXPECT_NEAR(starts[1], 0.3, 1.0 / 60.0 + 1e-9);
    EXPECT_NEAR(starts[2], 0.6, 1.0 / 60.0 + 1e-9);
    EXPECT_EQ(heard(u"ef107"), 3);
}
