// The presentation callbacks through the port: marks set and reset over
// the registry, the marker-blind switch in its place in a chain and per
// battle, actors made and erased when their node runs, models attached by
// actor-table row, and the watcher that holds an object for a handle.

#include <gtest/gtest.h>

#include <set>

#include "battle/presentation/interface/actor/facade/facade.h"
#include "battle/presentation/interface/actor_callbacks.h"
#include "core/holders.h"
#include "port_world.h"
#include "puppet/puppet.h"
#include "support/log_capture.h"

namespace pres_cb_test {

using namespace port_testing;

using unit_set = std::shared_ptr<const std::set<unit_t>>;

TEST(PresentationCallbacks, AnEmptyMarkerSetUnmarksAndRefreshesEveryActor) {
    PortWorld w;
    const auto one = w.Add(1, 1);
    const auto two = w.Add(2, 1, {5, 4});
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    one->marker.marked = true;
    two->marker.marked = true;
    testing_support::log_capture log;
    w.Run(w.port().set_markers(std::make_shared<const std::set<unit_t>>()));
    EXPECT_FALSE(one->marker.marked);
    EXPECT_FALSE(two->marker.marked);
    // The marks' own refresh is not drawn yet: its trace says it was asked.
    EXPECT_TRUE(log.has("actors: marker refresh does nothing yet")) << log.text();
}

TEST(PresentationCallbacks, SetMarkersMarksExactlyTheUnitsOfTheSet) {
    PortWorld w;
    const auto one = w.Add(1, 1);
    const auto two = w.Add(2, 1, {5, 4});
    const auto three = w.Add(3, 1, {6, 4});
    ASSERT_NE(three, nullptr);
    const node_ptr node =
        w.port().set_markers(std::make_shared<const std::set<unit_t>>(std::set<unit_t>{2, 3, 40}));
    // Nothing before the node runs.
    EXPECT_FALSE(two->marker.marked);
    w.Run(node);
    EXPECT_FALSE(one->marker.marked);
    EXPECT_TRUE(two->marker.marked);
    EXPECT_TRUE(three->marker.marked);
}

TEST(PresentationCallbacks, ResetMarkersAndAnEmptyHandleDoNoHarm) {
    PortWorld w;
    const auto one = w.Add(1, 1);
    ASSERT_NE(one, nullptr);
    one->marker.marked = true;
    w.Run(w.port().reset_markers(nullptr));
    w.Run(w.port().reset_markers(std::make_shared<const std::set<unit_t>>(std::set<unit_t>{1})));
    w.Run(w.port().set_markers(nullptr));
    EXPECT_FALSE(one->marker.marked);
}

TEST(PresentationCallbacks, AMarkerBlindCallbackBehindAMotionSwitchesOnlyAfterIt) {
    {
        PortWorld w;
        ASSERT_NE(w.Add(1, 1, {3, 4}), nullptr);
        const node_ptr fly = w.port().fly(1, {4, 4}, 0.2);
        fly->push(make_marker_blind_callback(&w.state(), true));
        w.Run(fly);
        w.Steps(6);
        EXPECT_FALSE(w.state().sight_unlimited);
        w.Steps(10);
        EXPECT_TRUE(w.state().sight_unlimited);
    }
    // The next battle starts with the switch clear.
    PortWorld next;
    EXPECT_FALSE(next.state().sight_unlimited);
}

TEST(PresentationCallbacks, ActorsAreMadeAndErasedWhenTheirNodesRun) {
    PortWorld w;
    const node_ptr create = w.port().create_actor(PortWorld::Init(5, 1));
    EXPECT_EQ(w.state().find_actor(5), nullptr);
    w.Run(create);
    const std::shared_ptr<actor_t> made = w.state().find_actor(5);
    ASSERT_NE(made, nullptr);
    const node_ptr erase = w.port().erase_actor(5);
    EXPECT_NE(w.state().find_actor(5), nullptr);
    w.Run(erase);
    EXPECT_EQ(w.state().find_actor(5), nullptr);
    // A record without a row makes nothing.
    w.Run(w.port().create_actor(PortWorld::Init(6, 77)));
    EXPECT_EQ(w.state().find_actor(6), nullptr);
}

TEST(PresentationCallbacks, AnUnknownActorTableIdAttachesNothing) {
    PortWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(actor->puppet, nullptr);
    w.Run(w.port().attach_model(1, 0, 999));
    EXPECT_EQ(actor->puppet->implement().accessory(0), nullptr);
    // A unit without an actor: nothing either.
    w.Run(w.port().attach_model(8, 0, 1));
    EXPECT_EQ(w.state().find_actor(8), nullptr);
}

TEST(PresentationCallbacks, TheWatcherHoldsItsObjectWhileTheHandleLives) {
    PortWorld w;
    auto handle = std::make_shared<int>(0);
    auto object = std::make_shared<int>(1);
    const std::weak_ptr<int> held = object;
    make_watcher(w.world.harness.core(), std::move(object), handle);
    w.Steps(3);
    EXPECT_FALSE(held.expired());
    handle.reset();
    w.Steps(1);
    EXPECT_TRUE(held.expired());
    // An expired handle: released on the first step.
    auto other = std::make_shared<int>(2);
    const std::weak_ptr<int> other_held = other;
    make_watcher(w.world.harness.core(), std::move(other), std::weak_ptr<const void>());
    w.Steps(1);
    EXPECT_TRUE(other_held.expired());
}

}  // namespace pres_cb_test
