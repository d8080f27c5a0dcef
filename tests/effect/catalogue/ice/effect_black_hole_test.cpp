// The black hole: its ball and rings raised once past 0.01 s, its life
// from the holder; the orb sphere's rows and the camera-facing orb ring;
// their colour tables and numbers.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "effect/catalogue/ice/ice.h"
#include "effect/catalogue/ice/ice_fixture.h"
#include "effect/factory/factory.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/thunder_ball.h"

using namespace tavrin::effect;

namespace effect_black_hole_test {

// Drives the black hole through its life and looks at the orb sphere and orb ring right after
// their spawn. The hole is either ticked frame by frame against the clock or has its time set by
// hand and Update called directly. Pieces are found by texture key and effects by type, so each
// test depends on what is alive in the runtime at that moment. The orb tests cover the colour
// tables, the staggered rows and the placement towards the camera, and the last test reaches all
// three effects by number.
class EffectBlackHole : public ice_testing::ice_test {};

constexpr double kFrame = 1.0 / 60.0;

}  // namespace effect_black_hole_test

using namespace effect_black_hole_test;

// With a start delay the ball and the rings come in the first update past
// 0.01 s, once; the hole ends with its holder.
TEST_F(EffectBlackHole, RaisesBallAndRingsOnceAndEndsWithItsHolder) {
    const float at[3] = {1.0f, 2.0f, 3.0f};
    // The arguments after the position are the start time, the radius and the life in seconds.
    auto* const hole = new efEffect::CBlackHole(runtime, at, -0.1, 3.0f, 0.5);
    ASSERT_TRUE(alive(hole));
    std::size_t balls = 0;
    double raised_at = -1.0;
    double ended_at = -1.0;
    for (int i = 0; i < 100; ++i) {
        tick(i == 0 ? 0.0 : kFrame);
        // Whether the hole lives is asked before any member is read, because the pointer must not
        // be used once the hole has ended.
        if (!alive(hole)) {
            ended_at = clock;
            break;
        }
        const std::size_t now = effects_of<CThunderBall>().size();
        // Only the first appearance is recorded; -1 marks that no ball has been seen yet.
        if (now > balls && raised_at < 0.0)
            raised_at = hole->time;
        // The running maximum keeps the count after the ball has gone, and a second ball alive
        // beside the first would raise it to 2.
        balls = std::max(balls, now);
        EXPECT_LE(keyed("circle_19").size(), 1u);
        EXPECT_LE(keyed("circle_02").size(), 2u);
    }
    EXPECT_EQ(balls, 1u);
    EXPECT_GE(raised_at, 0.01);
    // One frame earlier the hole was still short of the mark: from -0.1 s, six frames lead to
    // about 0 and the seventh to about 0.0167 s.
    EXPECT_LT(raised_at - kFrame, 0.01);
    // 0.1 s of delay, then 0.5 s of holder.
    EXPECT_GT(ended_at, 0.5);
    // The expected end is near 0.6 s, and the window leaves 0.1 s on either side for whole frames.
    EXPECT_LT(ended_at, 0.7);
}

TEST_F(EffectBlackHole, RingsAndBall) {
    const float at[3] = {1.0f, 2.0f, 3.0f};
    auto* const hole = new efEffect::CBlackHole(runtime, at, 0.0, 3.0f, 0.5);
    // Setting the time past 0.01 s by hand lets a single Update raise everything, with no ticks in
    // between.
    hole->time = 0.02;
    ASSERT_TRUE(hole->Update(0.02));
    const std::vector<CThunderBall*> balls = effects_of<CThunderBall>();
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_EQ(balls[0]->lifetime, 0.5);
    const std::vector<CBillboard*> outer = keyed("circle_19");
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_EQ(outer[0]->base.colour, 0xB4643296u);
    // 4.2 is 1.4 times the radius of 3, while the inner rings start at the radius itself.
    EXPECT_FLOAT_EQ(outer[0]->size_track.first[0], 4.2f);
    EXPECT_EQ(outer[0]->category, 5);
    const std::vector<CBillboard*> inner = keyed("circle_02");
    ASSERT_EQ(inner.size(), 2u);
    for (CBillboard* r : inner) {
        EXPECT_EQ(r->category, 6);
        EXPECT_EQ(r->base.colour, 0xFFFFFFFFu);
        EXPECT_EQ(r->size_track.first[0], 3.0f);
        EXPECT_EQ(r->depth_test, 0);
    }
    std::vector<screen_rect_t> rects;
    hole->CollectScreenRects(rects);
    ASSERT_EQ(rects.size(), 1u);
    // Without a holder it ends at once.
    hole->holder.reset();
    EXPECT_FALSE(hole->Update(0.0));
    // The vector still holds the earlier rectangle, so it is emptied to let the next call be
    // judged alone.
    rects.clear();
    hole->CollectScreenRects(rects);
    EXPECT_TRUE(rects.empty());
}

TEST_F(EffectBlackHole, OrbColourTables) {
    const std::uint32_t sphere[9] = {0xA0FFFFFFu, 0xE6C83232u, 0xFF3232C8u,
                                     0xA064F064u, 0xA0969632u, 0xF0643296u,
                                     0xB4C86432u, 0xA0FFFFFFu, 0xA0FFFFFFu};
    // The two tables agree for types 1 to 6 and differ for 0, 7 and 8, so one cannot stand in for
    // the other.
    const std::uint32_t ring[9] = {0xA06464C8u, 0xE6C83232u, 0xFF3232C8u, 0xA064F064u, 0xA0969632u,
                                   0xF0643296u, 0xB4C86432u, 0xFF3232C8u, 0xA06464C8u};
    for (std::int32_t type = 0; type <= 8; ++type) {
        EXPECT_EQ(OrbSphereColour(type), sphere[type]) << type;
        EXPECT_EQ(OrbRingColour(type), ring[type]) << type;
    }
    // Types outside the table, below or above, get the colour of type 0.
    EXPECT_EQ(OrbSphereColour(-1), 0xA0FFFFFFu);
    EXPECT_EQ(OrbRingColour(1000), 0xA06464C8u);
}

// 30 latitudes of 6 dots from the bottom pole up, row c waiting 0.4 c / 30
// s, all gone at 1.6 s; three blinking rings from 0.4 s.
TEST_F(EffectBlackHole, OrbSphereRows) {
    const float at[3] = {1.0f, 2.0f, 3.0f};
    SpawnOrbSphere(runtime, at, 7, 2.0f);
    const std::vector<CBillboard*> dots = keyed("ball_02");
    ASSERT_EQ(dots.size(), 180u);
    for (std::size_t k = 0; k < dots.size(); ++k) {
        // Integer division turns the spawn index into a row: dots 0 to 5 are row 0 and dot 179 is
        // row 29.
        const int c = static_cast<int>(k / 6);
        // Computed in float and then widened, so that it carries the same rounding as the stored
        // time. Row 15 waits 0.2 s.
        const double delay = static_cast<double>(0.4f * static_cast<float>(c) / 30.0f);
        EXPECT_EQ(dots[k]->base.colour, 0xA0FFFFFFu);
        EXPECT_DOUBLE_EQ(dots[k]->time, -delay) << k;
        // Later rows live shorter so that all end together: row 15 waits 0.2 s and lives 1.4 s.
        EXPECT_NEAR(dots[k]->lifetime - dots[k]->time, 1.6, 1e-12) << k;
        EXPECT_FLOAT_EQ(dots[k]->base.size[0], 0.4f);
    }
    // The centre is at y = 2 and the radius is 2, which puts the bottom pole at y = 0.
    EXPECT_NEAR(dots[0]->base.position[1], 0.0f, 1e-5f);  // the bottom pole
    // The last row waits about 0.387 s, not the full 0.4, because rows count from 0 to 29.
    EXPECT_NEAR(-dots[179]->time, 0.4 * 29.0 / 30.0, 1e-6);
    const std::vector<CBillboard*> rings = keyed("circle_11");
    ASSERT_EQ(rings.size(), 3u);
    for (CBillboard* r : rings) {
        // A wait of 0.4 s and a life of 1.2 s end the rings at 1.6 s, together with the dots.
        EXPECT_EQ(r->time, -0.4);
        EXPECT_EQ(r->lifetime, 1.2);
        EXPECT_EQ(r->depth_test, 0);
        EXPECT_EQ(r->alpha_track.argument, track_argument_t(curve_t(CurveBlink, runtime.random)));
    }
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef048", u"ef075b"}));
    // Every dot has ended by 1.6 s.
    for (int i = 0; i < 200 && !keyed("ball_02").empty(); ++i)
        tick(i == 0 ? 0.0 : kFrame);
    EXPECT_LE(clock, 1.6 + kFrame);
    EXPECT_GE(clock, 1.6 - kFrame);
}

// The ring's dots face the camera: with the camera looking along +z from
// (0, 0, -10) the ring lies in the x-y plane around the centre.
TEST_F(EffectBlackHole, OrbRingFacesTheCamera) {
    const float at[3] = {1.0f, 2.0f, 3.0f};
    SpawnOrbRing(runtime, at, 7, 2.0f);
    const std::vector<CBillboard*> dots = keyed("ball_02");
    ASSERT_EQ(dots.size(), 60u);
    for (CBillboard* d : dots) {
        EXPECT_EQ(d->base.colour, 0xFF3232C8u);
        EXPECT_EQ(d->lifetime, 0.6);
        const float dx = d->base.position[0] - 1.0f;
        const float dy = d->base.position[1] - 2.0f;
        const float dz = d->base.position[2] - 3.0f;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 2.0f, 1e-4f);
        // The dot product of the offset with the view direction is zero when the dot lies in the
        // plane through the centre that faces the camera. Together with the distance of 2 this
        // places it on the circle.
        const float facing = dx * runtime.view.direction.x + dy * runtime.view.direction.y +
                             dz * runtime.view.direction.z;
        EXPECT_NEAR(facing, 0.0f, 1e-4f);
    }
    const std::vector<CBillboard*> rings = keyed("circle_11");
    ASSERT_EQ(rings.size(), 3u);
    for (CBillboard* r : rings) {
        // Unlike the sphere's rings, these start without a wait and live as long as the dots.
        EXPECT_EQ(r->time, 0.0);
        EXPECT_EQ(r->lifetime, 0.6);
        EXPECT_EQ(r->depth_test, 1);
    }
    EXPECT_TRUE(sounds.empty());
}

TEST_F(EffectBlackHole, CurveBlinkTakesOneStep) {
    RandomState128 state{1, 2, 3, 4};
    RandomState128 copy = state;
    for (int i = 0; i < 16; ++i) {
        // The copy advances once per round beside the real state, so a CurveBlink that drew more
        // or less than once would fall out of step. An even draw gives 1 and an odd one 0.
        const std::uint32_t x = XorShift128Next(copy);
        EXPECT_EQ(CurveBlink(0.5, state), (x & 1u) == 0 ? 1.0f : 0.0f);
    }
}

TEST_F(EffectBlackHole, Numbers) {
    EffectRequest request;
    request.number = 107;
    request.position[0] = 4.0f;
    request.scale[0] = 2.0f;
    request.set_param1(1.5f);
    request.time = -0.25;
    // The hole's number is followed by two orb numbers on the same request, where variant 7
    // selects the orb colour.
    request.variant = 7;
    {
        EffectHandle handle = SpawnEffect(runtime, request);
        ASSERT_TRUE(handle);
        // The handle refers to the hole without owning it; the hole is alive in the runtime by
        // itself.
        EXPECT_FALSE(handle.owned());
        auto* const hole = dynamic_cast<efEffect::CBlackHole*>(handle.get());
        ASSERT_NE(hole, nullptr);
        EXPECT_TRUE(alive(hole));
        // scale[0] becomes the radius, param1 the life and the request's time the start time.
        EXPECT_EQ(hole->radius, 2.0f);
        EXPECT_EQ(hole->life, 1.5);
        EXPECT_EQ(hole->time, -0.25);
        EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef146b", u"ef153", u"ef931", u"ef940",
                                                       u"ef077b"}));
    }
    // Clearing between numbers makes the next counts start from nothing. The handle's scope has
    // closed before this, so it does not outlast the hole it refers to.
    ClearAllEffects(runtime);
    request.number = 128;
    EXPECT_FALSE(SpawnEffect(runtime, request));
    EXPECT_EQ(keyed("ball_02").size(), 180u);
    EXPECT_EQ(keyed("ball_02")[0]->base.colour, 0xA0FFFFFFu);
    EXPECT_FLOAT_EQ(keyed("ball_02")[0]->base.size[0], 0.4f);
    ClearAllEffects(runtime);
    request.number = 692;
    EXPECT_FALSE(SpawnEffect(runtime, request));
    // Without the clearing, the sphere's 180 dots would be counted here too, as both effects use
    // the same texture key.
    EXPECT_EQ(keyed("ball_02").size(), 60u);
    EXPECT_EQ(keyed("ball_02")[0]->base.colour, 0xFF3232C8u);
}
