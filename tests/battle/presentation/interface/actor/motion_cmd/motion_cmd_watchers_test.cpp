// Commands bound to another object's life on a real actor: the
// after-images, the wait on an object and the swap.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "motion_world.h"

namespace watchers_test {

using namespace motion_testing;

// Checks commands that last as long as some other object does, which they watch through a weak
// pointer. The tests hold that object as a shared int and reset it to let the command go on or
// end. The command notices the loss at its next step and not at the reset, so a frame has to
// follow each reset. For the blur the loss ends the emitter, for the unit wait it frees the queue,
// and for the swap it starts the turn.
class Watchers : public ::testing::Test {
protected:
    // Finds the after-images among the core's nodes by their type. The list owns what it returns,
    // so a copy kept by a test would hold an image alive after the core has dropped it.
    std::vector<std::shared_ptr<blur_t::fadeout_t>> Images() {
        std::vector<std::shared_ptr<blur_t::fadeout_t>> images;
        for (const auto& node : world.Core().owned_nodes) {
            if (auto image = std::dynamic_pointer_cast<blur_t::fadeout_t>(node))
                images.push_back(image);
        }
        return images;
    }
    MotionWorld world;
};

TEST_F(Watchers, AfterImagesComeOnTheFirstStepThenOncePerIntervalNeverTwoInAStep) {
    world.Add(1, {3, 4});
    auto watched = std::make_shared<int>(0);
    const auto blur = mc::make_blur(world.State(), 1, watched);
    world.Push(blur);
    EXPECT_TRUE(Images().empty());
    world.Frame(0.01);
    EXPECT_EQ(Images().size(), 1u);
    // Countdown 0.015 left, then 0.005, then the next image (0.02 left).
    world.Frame(0.01);
    EXPECT_EQ(Images().size(), 1u);
    world.Frame(0.01);
    EXPECT_EQ(Images().size(), 2u);
    // The countdown goes from 0.02 to 0.01, so no image is due.
    world.Frame(0.01);
    EXPECT_EQ(Images().size(), 2u);
    // A step longer than the interval makes one image only.
    world.Frame(0.1);
    EXPECT_EQ(Images().size(), 3u);
    world.Frame(0.1);
    EXPECT_EQ(Images().size(), 4u);
    // The emitter stops at the first step after the object is gone.
    watched.reset();
    EXPECT_FALSE(blur->stopped());
    world.Frame(0.01);
    EXPECT_TRUE(blur->stopped());
}

TEST_F(Watchers, AnAfterImageFadesAndDarkensOverThreeTenthsThenGoes) {
    battle_actor_t& actor = world.Add(1, {3, 4});
    auto watched = std::make_shared<int>(0);
    world.Push(mc::make_blur(world.State(), 1, watched));
    world.Frame(0.01);
    // Lets the emitter end, so that the frames below add no second image. The image already made
    // does not depend on the watched object and fades on.
    watched.reset();
    ASSERT_EQ(Images().size(), 1u);
    auto image = Images().front();
    const std::weak_ptr<tavrin::puppet::puppet_t> copy = image->copy();
    ASSERT_FALSE(copy.expired());
    EXPECT_NE(copy.lock().get(), actor.puppet.get());
    // Made in the step, it has counted that step already: 0.01 of 0.3.
    const auto expect_at = [&](double t) {
        // At t = 0.5 the opacity is 0.375, and red and green are (128 - 40) / 255, about 0.345.
        // Blue and alpha stay at 1, so the image turns bluer as it darkens.
        EXPECT_NEAR(*image->opacity(), 0.75 - 0.75 * t, 1e-9);
        const double v = std::clamp(128.0 - 80.0 * t, 48.0, 128.0) / 255.0;
        EXPECT_NEAR(image->colour()->r, v, 1e-6);
        EXPECT_NEAR(image->colour()->g, v, 1e-6);
        EXPECT_EQ(image->colour()->b, 1.0f);
        EXPECT_EQ(image->colour()->a, 1.0f);
    };
    expect_at(0.01 / 0.3);
    world.Frame(0.14);
    expect_at(0.15 / 0.3);
    world.Frame(0.14);
    expect_at(0.29 / 0.3);
    // Taken while the values still exist, to show later that they are destroyed and not merely
    // dropped by the image.
    const std::weak_ptr<double> opacity = image->opacity();
    const std::weak_ptr<D3DXCOLOR> colour = image->colour();
    // 0.29 + 0.02 = 0.31 s passes the 0.3 s of the fade.
    world.Frame(0.02);
    EXPECT_FALSE(image->opacity());
    EXPECT_FALSE(image->colour());
    EXPECT_TRUE(opacity.expired());
    EXPECT_TRUE(colour.expired());
    // It left the core's nodes; with it goes the copy.
    EXPECT_TRUE(Images().empty());
    // This pointer is the last owner of the image, so the puppet copy can go only after it is
    // released.
    image.reset();
    EXPECT_TRUE(copy.expired());
}

TEST_F(Watchers, TheFirstImageComesEvenFromAShortStepAndNoneWithoutAWatchedObject) {
    world.Add(1, {3, 4});
    // An empty weak pointer counts as expired from the start, so the emitter stops at its first
    // step and makes no image.
    const auto blur = mc::make_blur(world.State(), 1, std::weak_ptr<const void>());
    world.Push(blur);
    world.Frame();
    EXPECT_TRUE(blur->stopped());
    EXPECT_TRUE(Images().empty());
}

TEST_F(Watchers, AUnitWaitHoldsTheQueueWhileTheObjectLives) {
    battle_actor_t& actor = world.Add(1, {3, 4});
    auto watched = std::make_shared<int>(0);
    const auto wait = mc::make_unit_wait(world.State(), 1, watched);
    // A fly of zero time would arrive as soon as it started, so the actor still at x = -10 shows
    // that the wait held it back.
    const auto fly = mc::make_fly(world.State(), 1, {4, 4}, 0.0);
    world.Push(wait)->push(node_ptr(fly));
    for (int frame = 0; frame < 5; ++frame)
        world.Frame();
    EXPECT_FALSE(fly->started());
    EXPECT_EQ(actor.base_position.x, -10.0f);
    watched.reset();
    world.Frame();
    EXPECT_TRUE(wait->stopped());
    EXPECT_TRUE(fly->started());
    // Without an actor it ends at once.
    auto other = std::make_shared<int>(0);
    // The object is still alive here, so only the missing actor of unit 9 can have ended the wait.
    const auto lone = mc::make_unit_wait(world.State(), 9, other);
    world.Push(lone);
    EXPECT_TRUE(lone->stopped());
}

TEST_F(Watchers, ASwapTurnsHalfWayRoundTheCentreAndEndsOnTheCellCentre) {
    battle_actor_t& actor = world.Add(1, {3, 4});
    auto watched = std::make_shared<int>(0);
    const auto swap =
        mc::make_swap(world.State(), 1, {}, watched, {3.0f, 4.0f}, {4.0f, 4.0f}, 0.2, false);
    EXPECT_EQ(swap->priority(), 1);
    world.Push(swap);
    // A reference to the puppet's own array, so each check below reads the current origin.
    const float(&origin)[3] = actor.puppet->implement().origin;
    // The watched object is still alive, so this frame neither moves the puppet nor sets an
    // opacity. The 0.2 s count from the reset below.
    world.Frame();
    EXPECT_FALSE(swap->opacity());
    EXPECT_EQ(origin[0], -10.0f);
    watched.reset();
    for (int frame = 1; frame <= 6; ++frame)
        world.Frame();
    // Half-way: from angle pi to 0 about (4, 4), at pi / 2: (4, 5).
    ASSERT_TRUE(swap->opacity());
    // Six frames make 0.1 s, half of the 0.2 s.
    EXPECT_NEAR(*swap->opacity(), 0.5, 1e-9);
    EXPECT_NEAR(origin[0], -5.0f, 1e-4);
    EXPECT_NEAR(origin[2], -5.0f, 1e-4);
    // The actor's anchor stays where it is.
    EXPECT_EQ(actor.base_position, D3DXVECTOR3(-10.0f, 0.0f, 0.0f));
    for (int frame = 7; frame <= 13; ++frame)
        world.Frame();
    EXPECT_TRUE(swap->stopped());
    // The turn is only an offset of the drawn puppet, so at the end the origin returns to the
    // centre of the actor's own cell (3, 4).
    EXPECT_EQ(origin[0], -10.0f);
    EXPECT_EQ(origin[1], 0.0f);
    EXPECT_EQ(origin[2], 0.0f);
}

TEST_F(Watchers, ARevealingSwapFadesInFromTheFarSide) {
    battle_actor_t& actor = world.Add(1, {3, 4});
    // With nothing to wait for, the turn begins in the first frame, unlike in the test above.
    const auto swap = mc::make_swap(world.State(), 1, world.actors[1], std::weak_ptr<const void>(),
                                    {3.0f, 4.0f}, {4.0f, 4.0f}, 0.2, true);
    world.Push(swap);
    world.Frame();
    ASSERT_TRUE(swap->opacity());
    // One step of 0.2 s gives an opacity of 0.0833: the revealing swap starts from nearly nothing
    // and rises.
    EXPECT_NEAR(*swap->opacity(), (1.0 / 60.0) / 0.2, 1e-9);
    // From 2 pi towards pi: just past (5, 4) towards smaller y (world +z).
    const float(&origin)[3] = actor.puppet->implement().origin;
    EXPECT_GT(origin[0], -5.0f);
    EXPECT_GT(origin[2], 0.0f);
}

}  // namespace watchers_test
