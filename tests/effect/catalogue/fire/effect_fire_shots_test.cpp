// The fire shots, balls and breath: where they fly, how long, what they
// leave behind, and the directions that never reach the ground.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/fire/fire_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace effect_fire_shots_test {

class EffectFireShots : public fire_testing::fire_test {
protected:
    static constexpr float kAt[3] = {1.0f, 4.0f, 2.0f};

    // The head's position at `time`, and whether its update keeps it.
    static bool head_at(CBillboard& head, double time, float out[3]) {
        head.time = time;
        const bool alive = head.Update(0.0);
        for (int i = 0; i < 3; ++i)
            out[i] = head.current.position[i];
        return alive;
    }
};

}  // namespace effect_fire_shots_test

using namespace effect_fire_shots_test;

// Speed 0 and lifetime 0 mean 20 units in 1 s; direction d aims at
// (d - 1) × 90 degrees in the x-y plane; the start is the position with
// z - 1 and the trail is a registered "smoke" after-image on the path.
TEST_F(EffectFireShots, ShotOfNoSpeedOrLifetimeFliesTwentyUnitsInOneSecond) {
    struct row_t {
        float direction;
        float dx;
        float dy;
    };
    for (const row_t& row : {row_t{1.0f, 20.0f, 0.0f}, row_t{2.0f, 0.0f, 20.0f},
                             row_t{3.0f, -20.0f, 0.0f}, row_t{0.0f, 0.0f, -20.0f}}) {
        auto* shot = new efEffect::CFireShoot(runtime, kAt, row.direction, 1.0f, 0xC8643296u, 0.0f,
                                              0.0f, 0.0f, 0, 0.0);
        EXPECT_EQ(shot->lifetime, 1.0);
        EXPECT_EQ(shot->start[2], kAt[2] - 1.0f);
        EXPECT_NEAR(shot->end[0], kAt[0] + row.dx, 1e-5) << row.direction;
        EXPECT_NEAR(shot->end[1], kAt[1] + row.dy, 1e-5) << row.direction;
        EXPECT_EQ(shot->end[2], kAt[2] - 1.0f);
        ASSERT_NE(shot->head, nullptr);
        EXPECT_EQ(shot->head->base.colour, 0xC8C85032u);
        EXPECT_EQ(shot->head->position_track.function, TrackArcThroughMid);
        EXPECT_NE(shot->head->running & CBillboard::kRunPosition, 0u);
    }
    const std::vector<CBillboard*> trails = keyed("smoke");
    ASSERT_EQ(trails.size(), 4u);
    for (CBillboard* trail : trails) {
        auto* after = dynamic_cast<CBBAfter*>(trail);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->base.colour, 0xC8643296u);
        EXPECT_EQ(after->after_lifetime, static_cast<double>(0.3f));
    }
}

// Arc 2 lands the shot on y = 0 over an apex 2 above the midpoint; a
// straight shot that is still above the ground at its lifetime keeps its
// head flying until it reaches y = 0.
TEST_F(EffectFireShots, ArcPeaksAboveTheMidpointAndTheHeadFliesOnToTheGround) {
    auto* arc =
        new efEffect::CFireShoot(runtime, kAt, 1.0f, 1.0f, 0xC8643296u, 10.0f, 0.5f, 2.0f, 0, 0.0);
    EXPECT_EQ(arc->end[1], 0.0f);
    float p[3];
    EXPECT_TRUE(head_at(*arc->head, 0.25, p));
    EXPECT_NEAR(p[1], (kAt[1] + 0.0f) / 2.0f + 2.0f, 1e-5);
    EXPECT_NEAR(p[0], kAt[0] + 2.5f, 1e-5);
    EXPECT_FALSE(head_at(*arc->head, 0.5, p));
    EXPECT_NEAR(p[1], 0.0f, 1e-5);

    // Down at 45 degrees from y 4 at 4 units per second for 0.5 s: y 2.59
    // at the lifetime, the ground at sqrt(2) s.
    auto* low =
        new efEffect::CFireShoot(runtime, kAt, 0.5f, 1.0f, 0xC8643296u, 4.0f, 0.5f, 0.0f, 0, 0.0);
    EXPECT_TRUE(head_at(*low->head, 0.6, p));
    EXPECT_GT(p[1], 0.0f);
    EXPECT_TRUE(head_at(*low->head, 1.4, p));
    EXPECT_GT(p[1], 0.0f);
    EXPECT_FALSE(head_at(*low->head, 1.42, p));
    EXPECT_LE(p[1], 0.0f);
}

// The two ground flames start 0.1 s before the shot lands (at once when
// it flies 0.1 s or less), aim both ways along the direction, and the shot
// lives until both have ended; a shot without them ends at its lifetime.
TEST_F(EffectFireShots, GroundFlamesStartATenthEarlyAndKeepTheShotAlive) {
    struct row_t {
        float lifetime;
        double delay;
    };
    for (const row_t& row : {row_t{0.5f, -0.4}, row_t{0.1f, 0.0}, row_t{0.05f, 0.0}}) {
        auto* shot = new efEffect::CFireShoot(runtime, kAt, 1.0f, 2.0f, 0xC8643296u, 0.0f,
                                              row.lifetime, 0.0f, 1, 0.0);
        ASSERT_EQ(shot->children.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            efEffect::CGroundFlame& flame = *shot->children[i];
            EXPECT_NEAR(flame.time, row.delay, 1e-6) << row.lifetime;
            EXPECT_EQ(flame.index, -1) << "owned, not registered";
            EXPECT_EQ(flame.count, 3u);
            EXPECT_EQ(flame.scale, 1.0f);
            EXPECT_EQ(flame.colour, 0xC8643296u);
            EXPECT_EQ(flame.step, i == 0 ? 1.0f : -1.0f);
            EXPECT_EQ(flame.origin[0], shot->end[0]);
        }
        // Three columns each: the flames end 1.0 s after they start.
        const double end = run_out(shot, 0.01);
        EXPECT_NEAR(end, -row.delay + 1.0, 0.011) << row.lifetime;
    }
    auto* plain =
        new efEffect::CFireShoot(runtime, kAt, 1.0f, 2.0f, 0xC8643296u, 0.0f, 0.3f, 0.0f, 0, 0.0);
    EXPECT_NEAR(run_out(plain, 0.01), 0.3, 0.011);
}

// Eight puffs about the position (drawn over the scene) before the shot;
// with an arc p2 is both the arc and ten times the lifetime.
TEST_F(EffectFireShots, SpawnShotMakesEightPuffsThenTheShot) {
    EffectRequest request;
    request.position[0] = 1.0f;
    request.position[1] = 3.0f;
    request.rotation[0] = 1.0f;
    request.scale[0] = 2.0f;
    request.set_param1(30.0f);
    request.param2 = 5.0f;
    efEffect::CFireShoot* arc = SpawnFireShot(runtime, request, 0xC8643296u, 1, 0);
    ASSERT_NE(arc, nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(arc->lifetime), 0.5f);
    EXPECT_EQ(arc->end[1], 0.0f);
    EXPECT_EQ(arc->head->position_track.second[1], 5.0f);
    EXPECT_NEAR(arc->end[0], 1.0f + 15.0f, 1e-4);
    std::vector<CBillboard*> puffs;
    for (CBillboard* b : keyed("smoke")) {
        if (dynamic_cast<CBBAfter*>(b) == nullptr)
            puffs.push_back(b);
    }
    ASSERT_EQ(puffs.size(), 8u);
    for (CBillboard* b : puffs) {
        EXPECT_EQ(b->depth_test, 0);
        EXPECT_EQ(b->lifetime, 0.4);
    }
    efEffect::CFireShoot* straight = SpawnFireShot(runtime, request, 0xC8643296u, 0, 0);
    EXPECT_EQ(straight->lifetime, 5.0);
    EXPECT_EQ(straight->head->position_track.second[1], 0.0f);
}

// From (0, 10, 5) along (1, -1): the ground at (10, 0, 4) after 1 / sqrt 2
// s; a level, a rising and a zero direction fly 1 s (20 units), all finite.
TEST_F(EffectFireShots, BallLandsWhereItsDirectionMeetsTheGround) {
    const float from[3] = {0.0f, 10.0f, 5.0f};
    auto* ball = new efEffect::CFireBall(runtime, from, 1.0f, 1.0f, 0xC8C85032u, -1.0f, 0.0);
    EXPECT_NEAR(ball->end[0], 10.0f, 1e-4);
    EXPECT_EQ(ball->end[1], 0.0f);
    EXPECT_EQ(ball->end[2], 4.0f);
    EXPECT_NEAR(ball->flight, 0.70710678, 1e-6);
    EXPECT_NEAR(run_out(ball, 0.001), 0.7071, 0.0011);

    struct row_t {
        float dirX;
        float dirY;
        float endX;
        float endY;
        double flight;
    };
    for (const row_t& row :
         {row_t{1.0f, 0.0f, 20.0f, 10.0f, 1.0}, row_t{-1.0f, 0.0f, -20.0f, 10.0f, 1.0},
          row_t{0.0f, -1.0f, 0.0f, 0.0f, 0.5}, row_t{1.0f, 1.0f, 14.142136f, 24.142136f, 1.0},
          row_t{0.0f, 0.0f, 0.0f, 10.0f, 1.0}}) {
        auto* b =
            new efEffect::CFireBall(runtime, from, row.dirX, 1.0f, 0xC8C85032u, row.dirY, 0.0);
        EXPECT_NEAR(b->flight, row.flight, 1e-6) << row.dirX << "," << row.dirY;
        EXPECT_NEAR(b->end[0], row.endX, 1e-4) << row.dirX << "," << row.dirY;
        EXPECT_NEAR(b->end[1], row.endY, 1e-4) << row.dirX << "," << row.dirY;
        for (const float v : b->head->position_track.first)
            EXPECT_TRUE(std::isfinite(v));
    }
}

// Turn 0.25 leaves the centre heading up and circles counter-clockwise
// out to 5 × size in 3 s; turn -0.25 is its mirror image in y.
TEST_F(EffectFireShots, RotatingBallsOfOppositeTurnsMirrorEachOther) {
    auto* up = new efEffect::CRotateFireBall(runtime, kAt, 2.0f, 0.25f, 0.0);
    auto* down = new efEffect::CRotateFireBall(runtime, kAt, 2.0f, -0.25f, 0.0);
    EXPECT_EQ(up->flight, 3.0);
    EXPECT_EQ(up->colour, 0xC8C85032u);
    float a[3];
    float b[3];
    head_at(*up->head, 0.01, a);
    EXPECT_GT(a[1], kAt[1]);
    EXPECT_NEAR(a[0], kAt[0], 1e-3);
    head_at(*up->head, 0.75, a);
    EXPECT_LT(a[0], kAt[0]) << "counter-clockwise: a quarter turn on, it lies to the left";
    for (const double t : {0.3, 0.75, 1.5, 2.2, 2.99}) {
        head_at(*up->head, t, a);
        head_at(*down->head, t, b);
        EXPECT_NEAR(a[0], b[0], 1e-4) << t;
        EXPECT_NEAR(a[1] - kAt[1], -(b[1] - kAt[1]), 1e-4) << t;
        EXPECT_EQ(a[2], kAt[2]);
    }
    head_at(*up->head, 2.9999, a);
    const float r = std::hypot(a[0] - kAt[0], a[1] - kAt[1]);
    EXPECT_NEAR(r, 10.0f, 1e-2);
    up->head->time = 0.0;
    EXPECT_NEAR(run_out(up, 0.05), 3.0, 0.051);
}

// Flight 0.5: a puff every 0.01 s, fifty in all, along the line, growing
// from 0.2 to 1.0 of the size; the flag puts them in category 3.
TEST_F(EffectFireShots, BreathOfHalfASecondMakesFiftyGrowingPuffs) {
    const float from[3] = {0.0f, 1.0f, 0.0f};
    const float to[3] = {10.0f, 1.0f, 0.0f};
    auto* breath = new efEffect::CFireBreath(runtime, from, to, 0.5, 1.0f, 0xC8C85032u, 1, 0.0);
    EXPECT_EQ(breath->category, 16);
    step(0.0);
    // Each puff as it is made: its half size over the size and its x.
    std::vector<std::pair<float, float>> puffs;
    for (int i = 0; i < 50; ++i) {
        step(0.01);
        for (CBillboard* b : fresh("smoke")) {
            EXPECT_EQ(b->category, 3);
            puffs.emplace_back(b->base.size[0], b->base.position[0]);
        }
    }
    step(0.01);
    EXPECT_FALSE(alive(breath));
    ASSERT_GE(puffs.size(), 49u);
    ASSERT_LE(puffs.size(), 51u);
    // Half sizes (0.4..0.6) × (0.2 + 0.8 g) × (0.7..0.8) of the size.
    EXPECT_LE(puffs.front().first, 0.6f * 0.2f * 0.8f + 1e-5f);
    EXPECT_GE(puffs.back().first, 0.4f * 0.98f * 0.7f - 1e-5f);
    EXPECT_LT(puffs.front().second, 0.3f);
    EXPECT_GT(puffs.back().second, 9.5f);
}

// The rectangles: the head's shrunk by 0.2 of its size on every side
// while the shot flies, none after its lifetime; a started ground flame's
// columns unshrunk (pivoted at their foot).
TEST_F(EffectFireShots, ShotRectanglesAreTheShrunkHeadThenTheFlamesColumns) {
    auto* shot =
        new efEffect::CFireShoot(runtime, kAt, 1.0f, 2.0f, 0xC8643296u, 0.0f, 0.05f, 0.0f, 1, 0.0);
    std::vector<screen_rect_t> rects;
    shot->CollectScreenRects(rects);
    ASSERT_EQ(rects.size(), 1u) << "the flames have started but have no column yet";
    const float* const p = shot->head->current.position;
    EXPECT_FLOAT_EQ(rects[0].left, p[0] - 0.6f * 2.0f);
    EXPECT_FLOAT_EQ(rects[0].right, p[0] + 0.6f * 2.0f);
    EXPECT_FLOAT_EQ(rects[0].top, p[1] + 0.6f * 2.0f);
    EXPECT_FLOAT_EQ(rects[0].bottom, p[1] - 0.6f * 2.0f);
    step(0.0);
    for (int i = 0; i < 15; ++i)
        step(0.01);
    rects.clear();
    shot->CollectScreenRects(rects);
    // Past its 0.05 s: no head; each flame's one column so far, 2 wide
    // (half size 1, the flames' scale), standing on its point and 0.15 s
    // into its life (a column starts 0.1 s in), sqrt(4 × 0.15 / 0.8) of
    // its full half height 1.5.
    ASSERT_EQ(rects.size(), 2u);
    for (const screen_rect_t& r : rects) {
        EXPECT_NEAR(r.right - r.left, 2.0f, 1e-4);
        EXPECT_NEAR(r.top - r.bottom, 2.0f * 1.5f * std::sqrt(4.0f * 0.15f / 0.8f), 1e-3);
        EXPECT_NEAR(r.bottom, shot->end[1] + 0.3f, 1e-4);
    }
}
