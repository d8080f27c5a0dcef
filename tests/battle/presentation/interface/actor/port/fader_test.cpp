// The actor's fader through the port's show and hide operations: the
// newest live request of the lowest speed class decides, expired handles
// give the actor back, durations by timing and class, and the fader goes
// once the actor is fully shown with nothing asked.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "port_world.h"

namespace fader_test {

using namespace port_testing;

std::shared_ptr<int> Handle() {
    return std::make_shared<int>(0);
}

const fade_timing_t kDefault = fade_timing_t::by_default();

TEST(Fader, OverlappingHidesOfOneClassTheNewestLiveOneDecides) {
    PortWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    auto older = Handle();
    auto newer = Handle();
    w.Run(w.port().hide_actor(1, older, kDefault, kDefault, 0, 0.0));
    w.Run(w.port().hide_actor(1, newer, kDefault, kDefault, 0, 0.5));
    w.Steps(12);  // 0.2 s: past the 0.15 s of class 0
    EXPECT_DOUBLE_EQ(PortWorld::Opacity(*actor), 0.5);
    newer.reset();
    w.Steps(12);
    EXPECT_DOUBLE_EQ(PortWorld::Opacity(*actor), 0.0);
    EXPECT_TRUE(w.port().is_actor_busy(1));
    older.reset();
    // Back to 1.0 over 0.25 s: 14 steps short of it, there after 15.
    w.Steps(14);
    EXPECT_NEAR(PortWorld::Opacity(*actor), 14.0 / 15.0, 1e-9);
    EXPECT_FALSE(w.port().is_actor_busy(1));
    w.Steps(1);
    EXPECT_NEAR(PortWorld::Opacity(*actor), 1.0, 1e-9);
    w.Steps(2);
    EXPECT_EQ(actor->fader, nullptr);
}

TEST(Fader, AHideOfModeOneAndZeroSecondsHidesInTheSameStep) {
    PortWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    auto handle = Handle();
    w.Run(w.port().hide_actor(1, handle, fade_timing_t::seconds(0.0), kDefault, 0, 0.0));
    ASSERT_NE(actor->fader, nullptr);
    EXPECT_DOUBLE_EQ(PortWorld::Opacity(*actor), 0.0);
}

// Six steps (0.1 s) of a hide to 0 with the default timing.
struct ClassCase {
    std::int32_t speed_class;
    double after;
};

class FaderDefaultDuration : public ::testing::TestWithParam<ClassCase> {};

TEST_P(FaderDefaultDuration, TheClassPicksTheDuration) {
    PortWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    auto handle = Handle();
    w.Run(w.port().hide_actor(1, handle, kDefault, kDefault, GetParam().speed_class, 0.0));
    w.Steps(6);
    EXPECT_NEAR(PortWorld::Opacity(*actor), GetParam().after, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Fader, FaderDefaultDuration,
                         ::testing::Values(ClassCase{-1, 1.0 - 0.1 / 0.25},
                                           ClassCase{0, 1.0 - 0.1 / 0.15},
                                           ClassCase{3, 1.0 - 0.1 / 0.15}));

TEST(Fader, ARequestOfModeOneFadesOverItsOwnSeconds) {
    PortWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    auto handle = Handle();
    w.Run(w.port().hide_actor(1, handle, fade_timing_t::seconds(0.5), kDefault, -1, 0.0));
    w.Steps(6);
    EXPECT_NEAR(PortWorld::Opacity(*actor), 1.0 - 0.1 / 0.5, 1e-9);
}

TEST(Fader, AHideAfterAShowOfALowerClassWaitsForTheShowsHandle) {
    PortWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    auto show = Handle();
    auto hide = Handle();
    w.Run(w.port().show_actor(1, show, kDefault, kDefault, -1));
    w.Run(w.port().hide_actor(1, hide, kDefault, kDefault, 0, 0.0));
    w.Steps(30);
    EXPECT_DOUBLE_EQ(PortWorld::Opacity(*actor), 1.0);
    EXPECT_FALSE(w.port().is_actor_busy(1));
    show.reset();
    EXPECT_TRUE(w.port().is_actor_busy(1));
    w.Steps(30);
    EXPECT_DOUBLE_EQ(PortWorld::Opacity(*actor), 0.0);
}

TEST(Fader, AShowOfClassMinusTwoBeatsHidesOfTheHigherClasses) {
    PortWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    auto hide_slow = Handle();
    auto hide_quick = Handle();
    auto show = Handle();
    w.Run(w.port().hide_actor(1, hide_slow, kDefault, kDefault, -1, 0.0));
    w.Run(w.port().hide_actor(1, hide_quick, kDefault, kDefault, 0, 0.0));
    w.Steps(30);
    ASSERT_DOUBLE_EQ(PortWorld::Opacity(*actor), 0.0);
    w.Run(w.port().show_actor(1, show, fade_timing_t::at_once(true), fade_timing_t::at_once(true),
                              -2));
    EXPECT_DOUBLE_EQ(PortWorld::Opacity(*actor), 1.0);
    EXPECT_FALSE(w.port().is_actor_busy(1));
}

// The first request's fade-back timing becomes the fader's on the first
// step: from then on the hide of default timing fades over its 0.5 s, and
// once the hide is over the actor comes back over them.
TEST(Fader, TheFirstRequestsFadeBackTimingBecomesTheFadersAtItsFirstStep) {
    PortWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    auto handle = Handle();
    w.Run(w.port().hide_actor(1, handle, kDefault, fade_timing_t::seconds(0.5), 0, 0.0));
    // The first step at class 0's 0.15 s, the next two at 0.5 s.
    w.Steps(3);
    EXPECT_NEAR(PortWorld::Opacity(*actor), 1.0 - kStep / 0.15 - 2.0 * kStep / 0.5, 1e-9);
    w.Steps(30);
    ASSERT_DOUBLE_EQ(PortWorld::Opacity(*actor), 0.0);
    handle.reset();
    w.Steps(6);
    EXPECT_NEAR(PortWorld::Opacity(*actor), 0.1 / 0.5, 1e-9);
}

// Adding drops expired requests from the back, the busy test from the
// front; an expired request behind a live one stays until then.
TEST(Fader, ExpiredRequestsLeaveFromTheBackOnAddingAndFromTheFrontOnLooking) {
    PortWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    auto first = Handle();
    auto last = Handle();
    w.Run(w.port().hide_actor(1, first, kDefault, kDefault, 0, 0.0));
    w.Run(w.port().hide_actor(1, last, kDefault, kDefault, 1, 0.0));
    ASSERT_NE(actor->fader, nullptr);
    last.reset();
    w.Steps(1);
    EXPECT_EQ(actor->fader->requests().size(), 2u);
    // A show of class 0 goes in front of the class-0 hide; the expired
    // class-1 hide at the back goes.
    auto show = Handle();
    w.Run(w.port().show_actor(1, show, kDefault, kDefault, 0));
    EXPECT_EQ(actor->fader->requests().size(), 2u);
    EXPECT_FALSE(w.port().is_actor_busy(1));
    // A class -1 hide goes first; the class-0 hide that expires behind the
    // live ones stays. Looking drops expired requests from the front only:
    // when the class -1 hide goes the show decides with the expired hide
    // still behind it, and when the show goes both leave.
    auto slow = Handle();
    w.Run(w.port().hide_actor(1, slow, kDefault, kDefault, -1, 0.5));
    first.reset();
    EXPECT_TRUE(w.port().is_actor_busy(1));
    EXPECT_EQ(actor->fader->requests().size(), 3u);
    slow.reset();
    EXPECT_FALSE(w.port().is_actor_busy(1));
    EXPECT_EQ(actor->fader->requests().size(), 2u);
    show.reset();
    EXPECT_FALSE(w.port().is_actor_busy(1));
    EXPECT_TRUE(actor->fader->requests().empty());
}

TEST(Fader, PausedStepsDoNotFade) {
    PortWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    auto handle = Handle();
    w.Run(w.port().hide_actor(1, handle, kDefault, kDefault, 0, 0.0));
    w.Steps(20, false);
    EXPECT_DOUBLE_EQ(PortWorld::Opacity(*actor), 1.0);
    EXPECT_TRUE(w.port().is_actor_busy(1));
    w.Steps(20);
    EXPECT_DOUBLE_EQ(PortWorld::Opacity(*actor), 0.0);
}

TEST(Fader, FullyShownWithNothingAskedTheFaderLetsItsFactorGo) {
    PortWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    auto show = Handle();
    w.Run(w.port().show_actor(1, show, kDefault, kDefault, 0));
    ASSERT_NE(actor->fader, nullptr);
    const std::weak_ptr<double> factor = actor->fader->opacity();
    const std::weak_ptr<fader_t> fader = actor->fader;
    w.Steps(3);
    // A live show keeps it.
    EXPECT_NE(actor->fader, nullptr);
    show.reset();
    w.Steps(1);
    EXPECT_EQ(actor->fader, nullptr);
    EXPECT_TRUE(factor.expired());
    EXPECT_TRUE(fader.expired());
}

TEST(Fader, AnExpiredHandleAsksForNothing) {
    PortWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    std::weak_ptr<int> gone = Handle();
    w.Run(w.port().hide_actor(1, gone, kDefault, kDefault, 0, 0.0));
    EXPECT_EQ(actor->fader, nullptr);
    EXPECT_FALSE(w.port().is_actor_busy(1));
}

// The target is clamped to [0, 1]; NaN hides completely.
TEST(Fader, TargetsAreClampedAndNaNGivesZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& [target, expected] : std::vector<std::pair<double, double>>{
             {nan, 0.0}, {-2.0, 0.0}, {0.25, 0.25}, {7.0, 1.0}}) {
        PortWorld w;
        const auto actor = w.Add(1, 1);
        ASSERT_NE(actor, nullptr);
        auto handle = Handle();
        w.Run(w.port().hide_actor(1, handle, fade_timing_t::at_once(true), kDefault, 0, target));
        EXPECT_DOUBLE_EQ(PortWorld::Opacity(*actor), expected) << target;
    }
}

TEST(Fader, BusyAndFlaggedAnswerAtOnceAndFalseWithoutAnActor) {
    PortWorld w;
    ASSERT_NE(w.Add(1, 1), nullptr);
    ASSERT_NE(w.Add(2, 2), nullptr);
    EXPECT_FALSE(w.port().is_actor_busy(1));
    EXPECT_FALSE(w.port().is_actor_busy(9));
    EXPECT_FALSE(w.port().is_actor_flagged(1));
    EXPECT_TRUE(w.port().is_actor_flagged(2));
    EXPECT_FALSE(w.port().is_actor_flagged(9));
    auto handle = Handle();
    w.Run(w.port().hide_actor(1, handle, kDefault, kDefault, 0, 0.0));
    EXPECT_TRUE(w.port().is_actor_busy(1));
}

}  // namespace fader_test
