// Moves in height and arcs on a real actor at 1/60 s steps: the launch, the
// falls with the drop's shadow ground, the toss and the step back.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>

#include "motion_world.h"
#include "puppet/shadow.h"

namespace vertical_test {

using namespace motion_testing;

// Steps commands that change an actor's height and checks the path, the exact end position and the
// state each must give back. Most tests place the actor, push one command and compare the position
// after a counted number of 1/60 s frames with the closed formula of the move. The drop also works
// on the puppet's shadow: below the floor it holds a ground level that the shadow is laid on, and
// it must release that level however it ends. End positions are mostly compared exactly, because a
// command sets its target and does not stop wherever the last step took it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class HeightMoves : public ::testing::Test {
protected:
    // Adds unit 1 afresh on cell (3, 4), whose centre is x = -10, z = 0, and then lifts it. The
    // cases of a loop therefore do not start from where the last one ended.
    battle_actor_t& AtHeight(float height) {
        battle_actor_t& actor = world.Add(1, {3, 4});
        actor.set_position(D3DXVECTOR3(-10.0f, height, 0.0f));
        return actor;
    }
    MotionWorld world;
};

TEST_F(HeightMoves, ALaunchReachesSixtyAfterAboutAHundredAndFiftyFiveMilliseconds) {
    EXPECT_NEAR(launch_t::duration_of_launch(), 0.1549193, 1e-7);
    // A NaN speed counts as 1.0.
    for (const double speed : {1.0, kNaN}) {
        battle_actor_t& actor = AtHeight(0.0f);
        const auto launch = mc::make_launch(world.State(), 1, speed);
        world.Push(launch);
        for (int frame = 1; frame <= 9; ++frame)
            world.Frame();
        EXPECT_FALSE(launch->stopped());
        // The rise is linear: after 0.15 s of 0.15492 s the height is 60 x 0.968, about 58.1.
        EXPECT_NEAR(actor.base_position.y, 60.0 * 0.15 / launch_t::duration_of_launch(), 1e-3);
        world.Frame();
        EXPECT_TRUE(launch->stopped());
        // The tenth step reaches 0.16667 s, past the end, and the height is held at 60 instead of
        // running on to about 64.5.
        EXPECT_EQ(actor.base_position.y, 60.0f);
        EXPECT_EQ(actor.base_position.x, -10.0f);
    }
}

TEST_F(HeightMoves, ASubsideLandsOnTheFloor) {
    battle_actor_t& actor = AtHeight(10.0f);
    const auto subside = mc::make_subside(world.State(), 1, 1.0);
    world.Push(subside);
    // About two sub-steps a frame: 10 - 9.80665 / 120 x n (n + 1) / 2
    // reaches 0 at the 16th sub-step, in the 8th or 9th frame.
    float last = 10.0f;
    for (int frame = 1; frame <= 7; ++frame) {
        world.Frame();
        EXPECT_LT(actor.base_position.y, last);
        last = actor.base_position.y;
    }
    // Seven frames are about 14 sub-steps: 10 - 0.08172 x 105 leaves about 1.4 above the floor.
    EXPECT_FALSE(subside->stopped());
    EXPECT_GT(actor.base_position.y, 0.0f);
    world.Frame();
    world.Frame();
    EXPECT_TRUE(subside->stopped());
    // The 16th sub-step alone would give about -1.1, so the landing sets the height to the floor
    // itself.
    EXPECT_EQ(actor.base_position.y, 0.0f);
}

// Unlike the subside, the drop passes through the floor and ends at kHoleFloor. From the crossing
// to the end it holds one ground level of 0, which keeps the shadow at the floor while the actor
// sinks below it.
TEST_F(HeightMoves, ADropKeepsOneGroundLevelFromCrossingTheFloorToItsEnd) {
    battle_actor_t& actor = AtHeight(10.0f);
    tavrin::puppet::implement_t& impl = actor.puppet->implement();
    ASSERT_NE(impl.shadow, nullptr);
    EXPECT_TRUE(impl.shadow->has_offset);
    const auto drop = mc::make_drop(world.State(), 1, 1.0);
    world.Push(drop);
    int crossings = 0;
    float last = actor.base_position.y;
    std::size_t most_levels = 0;
    // The bound of 200 frames makes a drop that never ends fail the check below instead of hanging
    // the test.
    for (int frame = 0; frame < 200 && !drop->stopped(); ++frame) {
        world.Frame();
        if (last > 0.0f && actor.base_position.y <= 0.0f)
            ++crossings;
        last = actor.base_position.y;
        // The largest count is kept because a level added again in each frame below the floor
        // would show only while the drop runs, and would be gone by its end.
        most_levels = std::max(most_levels, impl.shadow_ground_levels.size());
        // The frame that ends the drop is left out, since by then the level has been released.
        if (actor.base_position.y <= 0.0f && !drop->stopped()) {
            EXPECT_TRUE(drop->holds_ground());
            EXPECT_EQ(impl.shadow_ground_level(), 0.0f);
            EXPECT_FALSE(impl.shadow->has_offset);
        }
    }
    EXPECT_TRUE(drop->stopped());
    EXPECT_EQ(crossings, 1);
    EXPECT_EQ(most_levels, 1u);
    EXPECT_EQ(actor.base_position.y, drop_t::kHoleFloor);
    EXPECT_FALSE(drop->holds_ground());
    // -FLT_MAX is what the puppet answers when no ground level is held.
    EXPECT_EQ(impl.shadow_ground_level(), -FLT_MAX);
}

TEST_F(HeightMoves, ADropStoppedEarlyReleasesItsGroundLevel) {
    battle_actor_t& actor = AtHeight(1.0f);
    tavrin::puppet::implement_t& impl = actor.puppet->implement();
    const auto drop = mc::make_drop(world.State(), 1, 1.0);
    world.Push(drop);
    while (actor.base_position.y > -5.0f)
        world.Frame();
    // The loop must leave the drop in mid-fall. Had it already ended, its level would be gone and
    // stop() would prove nothing.
    ASSERT_FALSE(drop->stopped());
    EXPECT_EQ(impl.shadow_ground_level(), 0.0f);
    drop->stop();
    EXPECT_EQ(impl.shadow_ground_level(), -FLT_MAX);
}

TEST_F(HeightMoves, TheShadowLiesOnTheLargestGroundLevelAndANaNOffsetMovesNothing) {
    battle_actor_t& actor = world.Add(1, {3, 4});
    tavrin::puppet::implement_t& impl = actor.puppet->implement();
    ASSERT_NE(impl.shadow, nullptr);
    const float at[3] = {1.0f, 3.0f, 1.0f};
    // Places the shadow again on each call, because the quad does not follow a changed level or
    // offset by itself. The mean of corners 0 and 3 is the centre.
    const auto centre_y = [&] {
        impl.shadow->place(at, 1.0f, impl.shadow_ground_level());
        return (impl.shadow->quad[0].y + impl.shadow->quad[3].y) / 2.0f;
    };
    // With no level held, the shadow lies 0.2 above 0, although the actor's point is at height 3.
    EXPECT_FLOAT_EQ(centre_y(), 0.2f);
    auto low = impl.add_shadow_ground_level(-3.0f);
    auto high = impl.add_shadow_ground_level(2.0f);
    EXPECT_FLOAT_EQ(centre_y(), 2.2f);
    // Each level lasts as long as its handle. Dropping the one at 2 leaves -3 as the largest, and
    // the shadow goes to -3 + 0.2 = -2.8, below the default ground.
    high.reset();
    EXPECT_FLOAT_EQ(centre_y(), -2.8f);
    low.reset();
    EXPECT_FLOAT_EQ(centre_y(), 0.2f);
    // The row's depth 0.5 moves the shadow by (0, 0, -0.5) until a NaN
    // offset takes it away.
    EXPECT_FLOAT_EQ((impl.shadow->quad[0].z + impl.shadow->quad[3].z) / 2.0f, 0.5f);
    const float none[3] = {NAN, NAN, NAN};
    impl.set_shadow_offset(none);
    centre_y();
    EXPECT_FLOAT_EQ((impl.shadow->quad[0].z + impl.shadow->quad[3].z) / 2.0f, 1.0f);
    // The NaN must not reach the corners either, where it would spoil the whole quad.
    EXPECT_FALSE(std::isnan(impl.shadow->quad[0].y));
}

TEST_F(HeightMoves, AWholeTossLandsAndHalfATossStaysAtTheApex) {
    // The portion says how much of the arc is flown in the full 0.5 s, and end is the height at
    // which the toss stops.
    struct case_t {
        double portion;
        float end;
    };
    for (const case_t c : {case_t{1.0, 0.0f}, case_t{0.5, 5.0f}}) {
        battle_actor_t& actor = AtHeight(0.0f);
        const auto toss = mc::make_toss(world.State(), 1, 5.0f, 0.5, c.portion);
        world.Push(toss);
        for (int frame = 1; frame <= 15; ++frame)
            world.Frame();
        // s = portion x 0.5: the arc 4 x 5 x s (1 - s).
        const double s = c.portion * 0.5;
        // After 0.25 s the whole toss is at s = 0.5, height 5, and the half toss at s = 0.25,
        // height 20 x 0.25 x 0.75 = 3.75.
        EXPECT_NEAR(actor.base_position.y, 20.0 * s * (1.0 - s), 1e-3);
        for (int frame = 16; frame <= 31; ++frame)
            world.Frame();
        EXPECT_TRUE(toss->stopped());
        EXPECT_NEAR(actor.base_position.y, c.end, 1e-5) << "portion " << c.portion;
    }
}

TEST_F(HeightMoves, AStepBackFacesWhereItCameFromThenTheFinalFacing) {
    battle_actor_t& actor = world.Add(1, {3, 4});
    // South one cell: it faces north (0) on the way, east (direction 2) at
    // the end, and the arc peaks half-way.
    const auto back = mc::make_stepback(world.State(), 1, {3.0f, 5.0f}, 2, 2.0f, 0.5);
    world.Push(back);
    world.Frame();
    EXPECT_FLOAT_EQ(actor.facing, 0.0f);
    for (int frame = 2; frame <= 15; ++frame)
        world.Frame();
    EXPECT_NEAR(actor.base_position.y, 2.0, 1e-3);
    // Half of the way to z = -5, as one cell south is 5 units towards negative z.
    EXPECT_NEAR(actor.base_position.z, -2.5, 1e-3);
    for (int frame = 16; frame <= 31; ++frame)
        world.Frame();
    EXPECT_TRUE(back->stopped());
    EXPECT_EQ(actor.base_position, D3DXVECTOR3(-10.0f, 0.0f, -5.0f));
    EXPECT_FLOAT_EQ(actor.facing, std::numbers::pi_v<float> / 2.0f);
    // The final facing must reach the holder as well as the actor.
    EXPECT_FLOAT_EQ(ActorWorld::HolderOf(actor).facing, std::numbers::pi_v<float> / 2.0f);
}

// A move of no length has no direction to face away from, so the facing is NaN until the end, when
// direction 4 gives pi.
TEST_F(HeightMoves, AStepBackOntoItsStartHasNoFacingUntilTheEnd) {
    battle_actor_t& actor = world.Add(1, {3, 4});
    const auto back = mc::make_stepback(world.State(), 1, {3.0f, 4.0f}, 4, 1.0f, 0.2);
    world.Push(back);
    for (int frame = 1; frame <= 6; ++frame) {
        world.Frame();
        EXPECT_TRUE(std::isnan(actor.facing)) << "frame " << frame;
    }
    for (int frame = 7; frame <= 13; ++frame)
        world.Frame();
    EXPECT_TRUE(back->stopped());
    EXPECT_FLOAT_EQ(actor.facing, std::numbers::pi_v<float>);
    EXPECT_EQ(actor.base_position, D3DXVECTOR3(-10.0f, 0.0f, 0.0f));
}

}  // namespace vertical_test
