// Motions and animations through the port: a motion plays while its
// completion handle lives and the kept handle becomes the actor's holding;
// an expired handle plays nothing but still takes the holding; a motion
// for a length is its unit's command and ends, with its motion, after that
// length of running steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "battle/presentation/interface/actor_binding.h"
#include "port_world.h"
#include "puppet/puppet.h"

namespace facade_actor_plays_test {

using namespace port_testing;

// Motion ids 12 to 110 play "DAMAGE" (the holder knows it: 0.75 s).
constexpr std::int32_t kDamage = 12;

bool Played(const battle_actor_t& actor, const std::string& name) {
    const auto& plays = ActorWorld::HolderOf(actor).plays;
    return std::find(plays.begin(), plays.end(), name) != plays.end();
}

TEST(FacadeActorPlays, AMotionPlaysWhileItsHandleLivesAndTakesTheHolding) {
    PortWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(actor->puppet, nullptr);
    auto completion = std::make_shared<int>(0);
    auto kept = std::make_shared<int>(1);
    actor->current_holdings.push_back(std::make_shared<int>(2));
    const node_ptr play = w.port().play_motion(1, kDamage, completion, kept, false);
    w.Steps(1);
    EXPECT_FALSE(Played(*actor, "DAMAGE"));
    w.Run(play);
    w.Steps(1);
    EXPECT_TRUE(Played(*actor, "DAMAGE"));
    ASSERT_EQ(actor->current_holdings.size(), 1u);
    EXPECT_EQ(actor->current_holdings[0], kept);
}

TEST(FacadeActorPlays, AnExpiredHandlePlaysNothingButTakesTheHolding) {
    PortWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    std::weak_ptr<int> gone = std::make_shared<int>(0);
    auto kept = std::make_shared<int>(1);
    w.Run(w.port().play_motion(1, kDamage, gone, kept, false));
    w.Steps(2);
    EXPECT_FALSE(Played(*actor, "DAMAGE"));
    ASSERT_EQ(actor->current_holdings.size(), 1u);
    EXPECT_EQ(actor->current_holdings[0], kept);
}

TEST(FacadeActorPlays, ANamedAnimationPlaysAndAnEmptyNameDoesNot) {
    PortWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    w.Run(w.port().play_animation(1, "HUNGRY", false, 0, 1, nullptr, 0.0));
    EXPECT_TRUE(Played(*actor, "HUNGRY"));
    const std::size_t before = ActorWorld::HolderOf(*actor).plays.size();
    w.Run(w.port().play_animation(1, "", false, 0, 1, std::make_shared<int>(3), 0.0));
    EXPECT_EQ(ActorWorld::HolderOf(*actor).plays.size(), before);
    EXPECT_EQ(actor->current_holdings.size(), 1u);
}

TEST(FacadeActorPlays, AMotionForALengthEndsItsNodeAfterIt) {
    PortWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    const node_ptr play = w.port().play_motion_for(1, kDamage, 0.5);
    w.Run(play);
    w.Steps(1);
    EXPECT_TRUE(Played(*actor, "DAMAGE"));
    w.Steps(27);  // 28 steps: 0.467 s
    EXPECT_FALSE(play->stopped());
    w.Steps(3);
    EXPECT_TRUE(play->stopped());
    // Paused steps do not count.
    const node_ptr held = w.port().play_motion_for(1, kDamage, 0.1);
    w.Run(held);
    w.Steps(20, false);
    EXPECT_FALSE(held->stopped());
}

TEST(FacadeActorPlays, AMotionForNoLengthOrNaNEndsAtOnceAndWithoutAnActorToo) {
    PortWorld w;
    ASSERT_NE(w.Add(1, 1), nullptr);
    for (const double length : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        const node_ptr play = w.port().play_motion_for(1, kDamage, length);
        w.Run(play);
        EXPECT_TRUE(play->stopped()) << length;
    }
    // A unit without an actor holds no queue.
    const node_ptr nobody = w.port().play_motion_for(9, kDamage, 0.1);
    w.Run(nobody);
    EXPECT_TRUE(nobody->stopped());
}

// Whether the puppet still plays a live request of motion `key`.
bool Requested(const battle_actor_t& actor, std::int32_t key) {
    for (const auto& entry : actor.puppet->implement().passives) {
        if (const auto request = entry.lock(); request && request->key == key)
            return true;
    }
    return false;
}

TEST(FacadeActorPlays, AMotionForALengthIsItsUnitsCommandAndHoldsItsQueue) {
    PortWorld w;
    const auto actor = w.Add(1, 1, {3, 4});
    ASSERT_NE(actor, nullptr);
    node_ptr play = w.port().play_motion_for(1, kDamage, 0.1);
    EXPECT_TRUE(is_actor_t(1)(*play));
    EXPECT_FALSE(is_actor_t(2)(*play));
    w.Run(play);
    EXPECT_TRUE(Requested(*actor, kDamage));
    // The unit's pending command is the motion: what is queued behind the
    // unit's commands waits until the motion's 0.1 s have run and its node
    // is gone.
    const std::weak_ptr<tavrin::driver::node_t> seen = play;
    play.reset();
    w.world.harness.facade().find_actor_node(1)->push(w.port().place_actor(1, {5, 4}));
    w.Steps(5);
    EXPECT_FALSE(seen.expired());
    EXPECT_EQ(actor->marker.cell.x, 3);
    EXPECT_TRUE(Requested(*actor, kDamage));
    // Six steps of 1/60 s sum to just below 0.1: the seventh ends it.
    w.Steps(2);
    EXPECT_TRUE(seen.expired());
    // The join and the motion's watcher see it gone on the next step: what
    // waits runs, and the motion ends with the command.
    w.Steps(1);
    EXPECT_EQ(actor->marker.cell.x, 5);
    EXPECT_FALSE(Requested(*actor, kDamage));
}

}  // namespace facade_actor_plays_test
