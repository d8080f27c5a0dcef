// The capture circle: the turning rings of CHokaku, the implosion's motes
// and streaks, and number 608 with its element colours.

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "base/math/random_range.h"
#include "effect/catalogue/circles/circles.h"
#include "effect/catalogue/circles/circles_fixture.h"
#include "effect/runtime/tracks.h"

namespace hokaku_test {

using namespace tavrin::effect;

// Checks the ring circle, the implosion and the request number that joins them by building them on
// the fixture's runtime and reading back the billboards filed under a texture key. Rings appear as
// time passes, so those tests step by hand, first with 0.0 and then with the interval under test.
// The implosion makes its pieces at the spawn and gives them negative start times, so it can be
// checked without a step. One test replays the random draws from a copy of the runtime's state,
// which ties it to the order in which the implosion draws.
class Hokaku : public circles_testing::circles_test {};

// A step of 0.25 s from 0 makes the rings of 0.1 and 0.2, turned by the
// time after the step times the spin, 0.3 above the centre.
TEST_F(Hokaku, RingsPerTenthTurnedByTimeTimesSpin) {
    const float at[3] = {1.0f, 2.0f, 3.0f};
    // The arguments after the colour are spin, duration and size. The circle joins the runtime on
    // construction, so the steps below update it with no further call.
    auto* const circle = new efEffect::CHokaku(runtime, at, 0x6EFA5032u, 2.0f, 1.0, 1.5f);
    EXPECT_EQ(circle->category, 16);
    step(0.0);
    EXPECT_TRUE(keyed("s_ring0").empty());
    step(0.25);
    const std::vector<CBillboard*> rings = keyed("s_ring0");
    ASSERT_EQ(rings.size(), 2u);
    for (CBillboard* b : rings) {
        // Mode, camera flag and axis are read through CPrimitive, so a ring made as a plain
        // billboard stops the test here.
        auto* const p = dynamic_cast<CPrimitive*>(b);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->mode, 0);
        EXPECT_EQ(p->face_camera, 0);
        EXPECT_EQ(p->axis[1], 1.0f);
        EXPECT_EQ(b->category, 5);
        EXPECT_EQ(b->lifetime, 0.5);
        EXPECT_EQ(b->depth_test, 1);
        EXPECT_EQ(b->base.colour, 0x6EFA5032u);
        EXPECT_FLOAT_EQ(b->base.position[1], 2.3f);
        EXPECT_FLOAT_EQ(b->base.size[0], 1.5f);
        // Both rings carry 0.25 × 2.0 = 0.5, the time after the step. Turning them by their own
        // 0.1 and 0.2 would give 0.2 and 0.4 instead.
        EXPECT_FLOAT_EQ(b->base.rotation, 0.5f);
        EXPECT_EQ(b->rotation_track.function, TrackLerpScalar);
        EXPECT_FLOAT_EQ(b->rotation_track.first[0], 0.5f + 0.4f);
        EXPECT_FLOAT_EQ(b->alpha_track.first[0], 0.1f);
        EXPECT_FLOAT_EQ(b->alpha_track.second[0], 0.7f);
    }
}

// The circle lives while its time is below the duration.
TEST_F(Hokaku, EndsWhenTheTimeReachesTheDuration) {
    auto* const circle = new efEffect::CHokaku(runtime, kOrigin, 0x6EFA5032u, 1.0f, 1.0, 1.0f);
    // Quarters add up exactly in binary, so the end can be compared without a tolerance. A circle
    // that still lived at a time equal to its duration would end at 1.25.
    EXPECT_EQ(run_out(circle, 0.25), 1.0);
}

// The capture colours by element; any other element is grey.
TEST_F(Hokaku, CaptureColoursByElement) {
    const std::uint32_t want[] = {0x64787878u, 0x6EFA5032u, 0x823C3CFAu, 0x6432C832u, 0x64789632u,
                                  0x785032A0u, 0x6EC88232u, 0x6E64A0DCu, 0x64787878u};
    // Covers elements 1 to 7 and the neighbour on either side, 0 and 8, which must fall back to
    // grey.
    for (std::int32_t e = 0; e <= 8; ++e)
        EXPECT_EQ(CaptureElementColour(e), want[e]) << e;
    EXPECT_EQ(CaptureElementColour(-3), 0x64787878u);
}

// The implosion: sixty motes and sixty streaks at 0.6 of the alpha, the
// i-th pair 0.01 i + delay seconds late.
TEST_F(Hokaku, TheImplosionMakesSixtyMotesAndStreaks) {
    SpawnHokakuImplosion(runtime, kOrigin, 0x6EFA5032u, 2.0f, 0.5);
    const std::vector<CBillboard*> motes = keyed("ball_02");
    const std::vector<CBillboard*> streaks = keyed("ball_03");
    ASSERT_EQ(motes.size(), 60u);
    ASSERT_EQ(streaks.size(), 60u);
    for (std::size_t i = 0; i < 60; ++i) {
        // A negative time is a wait: the last pair, i = 59, has -0.59 - 0.5 = -1.09.
        EXPECT_DOUBLE_EQ(motes[i]->time, -0.01 * static_cast<double>(i) - 0.5);
        EXPECT_DOUBLE_EQ(streaks[i]->time, -0.01 * static_cast<double>(i) - 0.5);
        EXPECT_EQ(motes[i]->base.colour, 0x42FA5032u);  // trunc(110 × 0.6)
        EXPECT_EQ(streaks[i]->base.colour, 0x42FA5032u);
        auto* const p = dynamic_cast<CPrimitive*>(streaks[i]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->mode, 1);
        EXPECT_EQ(p->face_camera, 1);
        EXPECT_NEAR(std::hypot(p->axis[0], p->axis[1], p->axis[2]), 1.0f, 1e-6f);
    }
}

// One mote and one streak replayed from their draws.
TEST_F(Hokaku, TheImplosionFollowsItsDraws) {
    mix_seed();
    // The copy must be taken before the spawn, which moves the runtime's own state on. Each u()
    // below then repeats one draw, so the order of these statements is part of the test.
    RandomState128 replay = runtime.random;
    const float s = 2.0f;
    const std::uint32_t c = 0x823C3CFAu;
    SpawnHokakuImplosion(runtime, kOrigin, c, s, 0.0);
    const auto u = [&] { return RandomFloatRange({0.0f, 1.0f}, replay); };
    const float a = u() * 6.2831855f;
    const float r = u() * s;
    // With s = 2 the mote starts between 16 and 20 high, and its track brings it down to 0 at the
    // same x and z.
    const float h = (u() * 0.5f + 2.0f) * s * 4.0f;
    const float w = (u() * 0.2f + 0.2f) * s;
    const float gx = r * std::cos(a);
    const float gz = r * std::sin(a);
    const CBillboard& mote = *keyed("ball_02")[0];
    EXPECT_FLOAT_EQ(mote.base.position[0], gx);
    EXPECT_FLOAT_EQ(mote.base.position[1], h);
    EXPECT_FLOAT_EQ(mote.base.position[2], gz);
    EXPECT_FLOAT_EQ(mote.base.size[0], w);
    EXPECT_FLOAT_EQ(mote.base.size[1], 2.0f * w);
    EXPECT_EQ(mote.position_track.function, TrackLerp3);
    EXPECT_FLOAT_EQ(mote.position_track.first[1], 0.0f);
    EXPECT_FLOAT_EQ(mote.size_track.first[0], 3.0f * w);
    EXPECT_FLOAT_EQ(mote.size_track.first[1], 6.0f * w);
    EXPECT_EQ(mote.colour_track.function, TrackLerpColor);
    // 0x82 is 130, so the colour track leads to the full alpha of the colour passed in, while the
    // mote starts at 0.6 of it.
    EXPECT_FLOAT_EQ(mote.colour_track.first[3], 130.0f / 255.0f);
    EXPECT_FLOAT_EQ(mote.alpha_track.second[0], 0.9f);

    // The streak takes the four draws right after its mote's four, so the implosion draws pair by
    // pair and not all motes first.
    const float v = (u() * 0.2f + 0.2f) * s;
    const float k = u() * 0.10000002f + 0.9f;
    const float b = u() * 6.2831855f;
    const float big_r = k * s;
    const float q1[3] = {std::cos(b) * big_r, 0.0f, std::sin(b) * big_r};
    const float q2[3] = {std::cos(b) * (1.25f * big_r), 0.0f, std::sin(b) * (1.25f * big_r)};
    const float y2 = q2[1] + (u() * 0.9000001f + 1.8f) * s;
    // The start lies on the line from the target q1 through q2, four times as far out as q2. The
    // radius becomes 1.25 R + 3 × 0.25 R = 2 R and the height 4 × y2, so for s = 2 the streak
    // falls from between 14.4 and 21.6.
    const float start[3] = {q2[0] + 3.0f * (q2[0] - q1[0]), y2 + 3.0f * (y2 - q1[1]),
                            q2[2] + 3.0f * (q2[2] - q1[2])};
    const auto* streak = dynamic_cast<const CPrimitive*>(keyed("ball_03")[0]);
    ASSERT_NE(streak, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(streak->base.position[i], start[i]) << i;
        EXPECT_FLOAT_EQ(streak->position_track.first[static_cast<std::size_t>(i)], q1[i]) << i;
    }
    const float len = std::sqrt((start[0] - q1[0]) * (start[0] - q1[0]) +
                                (start[1] - q1[1]) * (start[1] - q1[1]) +
                                (start[2] - q1[2]) * (start[2] - q1[2]));
    // The axis is the unit vector from the target back up to the start, against the way the streak
    // moves.
    EXPECT_NEAR(streak->axis[1], (start[1] - q1[1]) / len, 1e-6f);
    EXPECT_GT(streak->axis[1], 0.0f);
    EXPECT_FLOAT_EQ(streak->base.size[0], 0.1f * v);
    EXPECT_FLOAT_EQ(streak->base.size[1], 2.0f * v);
    EXPECT_FLOAT_EQ(streak->alpha_track.first[0], 0.2f);
}

// Mended: with size 0 every streak starts on its target; it stands upright
// instead of taking a zero direction.
TEST_F(Hokaku, AStreakWithoutLengthStandsUpright) {
    // Size 0 multiplies every radius and height, so start and target coincide and the length is 0.
    // Dividing by it would put NaN into the axis.
    SpawnHokakuImplosion(runtime, kOrigin, 0x6EFA5032u, 0.0f, 0.0);
    for (CBillboard* b : keyed("ball_03")) {
        auto* const p = dynamic_cast<CPrimitive*>(b);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->axis[0], 0.0f);
        EXPECT_EQ(p->axis[1], 1.0f);
        EXPECT_EQ(p->axis[2], 0.0f);
        EXPECT_TRUE(finite(b->base));
    }
}

// 608: the two rings turn opposite ways, the first 1.3 times larger and
// half as opaque; one implosion 0.5 s late; "ef805" and "ef70z2".
TEST_F(Hokaku, TheCaptureNumberTurnsTwoRingsOppositeWays) {
    struct row_t {
        std::int32_t variant;
        std::uint32_t colour;
    };
    for (const row_t row : {row_t{1, 0x6EFA5032u}, row_t{2, 0x823C3CFAu}, row_t{7, 0x6E64A0DCu},
                            row_t{0, 0x64787878u}, row_t{9, 0x64787878u}}) {
        // The lists are emptied here and the effects at the end of the pass, so the counts below
        // belong to one row.
        heard.clear();
        tavrin::effect::EffectRequest request = request_of(608, 2.0f);
        request.variant = row.variant;
        EffectHandle handle = SpawnEffect(runtime, request);
        EXPECT_FALSE(handle);
        const std::vector<efEffect::CHokaku*> circles = effects_of<efEffect::CHokaku>();
        ASSERT_EQ(circles.size(), 2u);
        EXPECT_EQ(circles[0]->spin, -1.0f);
        EXPECT_EQ(circles[1]->spin, 1.0f);
        EXPECT_FLOAT_EQ(circles[0]->size, 2.6f);
        EXPECT_FLOAT_EQ(circles[1]->size, 2.0f);
        // Shifting right halves the alpha, and the mask drops the alpha bit that falls into red:
        // 0x6EFA5032 becomes 0x37FA5032. An odd alpha would round down.
        EXPECT_EQ(circles[0]->colour, ((row.colour >> 1) & 0x7F000000u) | (row.colour & 0xFFFFFFu));
        EXPECT_EQ(circles[1]->colour, row.colour);
        EXPECT_EQ(circles[0]->duration, 1.0);
        // Sixty motes mean one implosion for the two circles together, not one for each.
        EXPECT_EQ(keyed("ball_02").size(), 60u);
        EXPECT_DOUBLE_EQ(keyed("ball_02")[0]->time, -0.5);
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_EQ(heard[0].key, u"ef805");
        EXPECT_EQ(heard[1].key, u"ef70z2");
        step(0.0);
        step(0.1);
        const std::vector<CBillboard*> rings = keyed("s_ring0");
        ASSERT_EQ(rings.size(), 2u);
        // One ring comes from each circle, made by a step that lands on 0.1 exactly. The angles
        // are 0.1 × -1 and 0.1 × 1.
        EXPECT_FLOAT_EQ(rings[0]->base.rotation, -0.1f);
        EXPECT_FLOAT_EQ(rings[1]->base.rotation, 0.1f);
        ClearAllEffects(runtime);
    }
}

}  // namespace hokaku_test
