// The presentation callbacks through the port: marks set and reset over
// the registry, the marker-blind switch in its place in a chain and per
// battle, actors made and erased when their node runs, models attached by
// actor-table row, actors held by a token, and the watcher that holds an
// object for a handle.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battle/presentation/interface/actor/facade/facade.h"
#include "battle/presentation/interface/actor_callbacks.h"
#include "core/holders.h"
#include "field/floor/grid.h"
#include "port_world.h"
#include "puppet/accessory.h"
#include "puppet/common/locater.h"
#include "puppet/definitions.h"
#include "puppet/puppet.h"
#include "support/log_capture.h"

namespace pres_cb_test {

using namespace port_testing;

using unit_set = std::shared_ptr<const std::set<unit_t>>;

// A named point standing still at the origin.
class StillPoint final : public tavrin::puppet::locater_t {
public:
    StillPoint() { D3DXMatrixIdentity(&matrix_); }
    const D3DXMATRIX* world_matrix() override { return &matrix_; }
    const D3DXVECTOR3* position() override { return &at_; }
    const D3DXVECTOR3* direction() override { return &forward_; }
    const D3DXVECTOR3* scale() override { return &unit_; }
    const D3DXQUATERNION* rotation() override { return &rotation_; }
    const D3DXVECTOR3* translation() override { return &at_; }
    bool decompose(D3DXVECTOR3& s, D3DXQUATERNION& r, D3DXVECTOR3& t) override {
        s = unit_;
        r = rotation_;
        t = at_;
        return true;
    }
    std::unique_ptr<locater_t> copy() override { return std::make_unique<StillPoint>(); }

private:
    D3DXMATRIX matrix_;
    D3DXVECTOR3 at_{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 forward_{0.0f, 0.0f, -1.0f};
    D3DXVECTOR3 unit_{1.0f, 1.0f, 1.0f};
    D3DXQUATERNION rotation_{0.0f, 0.0f, 0.0f, 1.0f};
};

// A holder whose figure has a "HAND" point.
class HandHolder final : public TestHolder {
public:
    using TestHolder::TestHolder;
    std::unique_ptr<tavrin::puppet::locater_t> locater(const std::shared_ptr<const void>&,
                                                       const basic_string_t<char>& name) override {
        if (std::string(name.view()) != "HAND")
            return {};
        return std::make_unique<StillPoint>();
    }
};

// The live entries of the actor's move tokens.
std::size_t LiveTokens(const battle_actor_t& actor) {
    std::size_t count = 0;
    for (const std::weak_ptr<int>& token : actor.move_tokens)
        count += token.expired() ? 0 : 1;
    return count;
}

TEST(PresentationCallbacks, AnEmptyMarkerSetUnmarksAndRefreshesEveryActor) {
    PortWorld w;
    const auto one = w.Add(1, 1);
    const auto two = w.Add(2, 1, {5, 4});
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    one->marker.marked = true;
    two->marker.marked = true;
    w.Run(w.port().set_markers(std::make_shared<const std::set<unit_t>>()));
    EXPECT_FALSE(one->marker.marked);
    EXPECT_FALSE(two->marker.marked);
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

TEST(PresentationCallbacks, AModelRowIsAttachedInTheSlotWithItsAttachFlag) {
    PortWorld w({{.id = 1, .kind = 'S', .number = 1},
                 {.id = 3, .kind = 'M', .model = "sword", .flags2 = 0x10},
                 {.id = 4, .kind = 'M', .model = "shield", .param1 = -1.0f}});
    // The sprite's figure has the hand point; its slots 0 and 1 both attach
    // to the hand, slot 2 names a frame the figure lacks.
    w.world.system.holder_makers.sprite = [&w](const tavrin::puppet::sprite_holder_request_t&) {
        return std::make_unique<HandHolder>(w.world.lengths);
    };
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(actor->puppet, nullptr);
    tavrin::puppet::implement_t& figure = actor->puppet->implement();
    ASSERT_NE(figure.entry, nullptr);
    figure.entry->names = {basic_string_t<char>("HAND"), basic_string_t<char>("FOOT")};
    figure.entry->accessory_slots =
        std::make_unique<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{0, 0, 1});

    const node_ptr sword = w.port().attach_model(1, 1, 3);
    // Nothing before the node runs.
    EXPECT_EQ(figure.accessory(1), nullptr);
    w.Run(sword);
    const auto* held = figure.accessory(1);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->slot, 1);
    EXPECT_EQ(std::u16string(held->path.view()), u"ENEMY\\SWORD");
    EXPECT_TRUE(held->flag);
    EXPECT_EQ(figure.accessory(0), nullptr);

    // A row without the attach flag, from the other folder.
    w.Run(w.port().attach_model(1, 0, 4));
    held = figure.accessory(0);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(std::u16string(held->path.view()), u"OBJ\\SHIELD");
    EXPECT_FALSE(held->flag);
    // The sword stays in its slot.
    ASSERT_NE(figure.accessory(1), nullptr);
    EXPECT_EQ(std::u16string(figure.accessory(1)->path.view()), u"ENEMY\\SWORD");

    // A slot whose frame the figure lacks is left empty.
    w.Run(w.port().attach_model(1, 2, 3));
    EXPECT_EQ(figure.accessory(2), nullptr);
}

TEST(PresentationCallbacks, AHoldCallbackMakesALiveActorMoveWhileTheTokenLives) {
    PortWorld w;
    const auto actor = w.Add(1, 1, {3, 4});
    ASSERT_NE(actor, nullptr);
    auto token = std::make_shared<std::int32_t>(0);
    const node_ptr hold = make_hold_actor_callback(&w.state(), 1, token);
    // Nothing before the node runs.
    EXPECT_TRUE(actor->move_tokens.empty());
    w.Run(hold);
    ASSERT_EQ(actor->move_tokens.size(), 1u);
    EXPECT_EQ(LiveTokens(*actor), 1u);

    // A flight started and ended meanwhile leaves the actor moving: the
    // hold's entry outlives the flight's own token.
    w.Run(w.port().fly(1, {4, 4}, 0.2));
    EXPECT_EQ(LiveTokens(*actor), 2u);
    w.Steps(16);
    EXPECT_EQ(LiveTokens(*actor), 1u);
    EXPECT_EQ(actor->base_position.x, tavrin::stratum::cell_position({4, 4}).x);

    // Released: the actor stands still; the next hold compacts the list
    // from its back.
    token.reset();
    EXPECT_EQ(LiveTokens(*actor), 0u);
    auto next = std::make_shared<std::int32_t>(0);
    w.Run(make_hold_actor_callback(&w.state(), 1, next));
    ASSERT_EQ(actor->move_tokens.size(), 1u);
    EXPECT_EQ(LiveTokens(*actor), 1u);
}

TEST(PresentationCallbacks, AHoldCallbackWithoutAnActorOrTokenDoesNothing) {
    struct case_t {
        const char* name;
        bool erase;
        bool expire;
        unit_t target;
    };
    for (const case_t& c :
         {case_t{"no actor", false, false, 8}, case_t{"erased actor", true, false, 1},
          case_t{"expired token", false, true, 1}}) {
        SCOPED_TRACE(c.name);
        PortWorld w;
        const auto actor = w.Add(1, 1);
        ASSERT_NE(actor, nullptr);
        if (c.erase)
            w.Run(w.port().erase_actor(1));
        auto token = std::make_shared<std::int32_t>(0);
        const node_ptr hold = make_hold_actor_callback(&w.state(), c.target, token);
        if (c.expire)
            token.reset();
        w.Run(hold);
        w.Steps(1);
        // The actor kept alive here is not held.
        EXPECT_TRUE(actor->move_tokens.empty());
        EXPECT_EQ(w.state().find_actor(8), nullptr);
    }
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
