// The companions' column of the cockpit on a battle core stepped by hand:
// adding, binding and removing valet panels, the one deferred layout per
// step, the order of the rows and the DP panel that heads the column.

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "base/files/file_kinds.h"
#include "battle/presentation/interface/actor/actor_registry.h"
#include "battle/screen/hud/cockpit.h"
#include "battle/screen/hud/valet_relocater.h"
#include "panel_fixture.h"
#include "puppet/system.h"

namespace {

using namespace hud_testing;

// Drives the cockpit directly and compares two positions of a panel: position() is the target it
// is heading for, Placed() is where it stands now. Adding or removing a companion leaves a layout
// pending that the next step runs, so a test steps once before it reads rows and calls Settle
// before it expects the two positions to agree.
class Valets : public PanelFixture {
protected:
    Valets() {
        // Capacity 10.
        TheCockpit().dp_maximum_read = 30;
    }

    // Adds the panel of `key` and binds `unit` to it with `order`.
    void Add(unit_t unit, std::int32_t key, valet_order_t order = {}, bool jump = false) {
        // Level 3, 20 HP of 40. The panel has to exist before the bind, which looks it up by key.
        TheCockpit().add_valet_panel(key, 3, jump, 20.0, 40.0);
        // bind_valet takes the key by reference and can write to it, so it gets a copy.
        std::int32_t k = key;
        TheCockpit().bind_valet(unit, order, k, jump);
    }
    std::shared_ptr<vl_drawer_t> Panel(std::int32_t key) {
        const auto found = TheCockpit().panels_by_key.find(key);
        // Null covers two cases: no entry for the key, and an entry whose panel has already gone,
        // since the map holds weak references.
        return found != TheCockpit().panels_by_key.end() ? found->second.lock() : nullptr;
    }
    // The target rows' y of the panels of `keys`.
    std::vector<float> Rows(const std::vector<std::int32_t>& keys) {
        std::vector<float> ys;
        // Each key needs a live panel, because the result of Panel is used without a null check.
        for (const std::int32_t key : keys)
            ys.push_back(Panel(key)->position().y);
        return ys;
    }
    // Steps until every slide has ended (at most 10 s).
    void Settle() {
        // The loop runs its full count even if nothing moves: 640 steps of 1/64 s make 10 s.
        for (int i = 0; i < 640; ++i)
            harness.step(kStep);
    }
};

TEST_F(Valets, TwoCompanionsAddedInOneStepAreLaidOutOnceAndSlideIn) {
    Add(11, 101, {1, false});
    // The cockpit holds its layout node weakly. This strong reference keeps the node alive after
    // it leaves the core, so its state can still be read.
    const std::shared_ptr<valet_relocater_t> first = TheCockpit().relocater.lock();
    ASSERT_NE(first, nullptr);
    Add(12, 102, {2, false});
    // The second companion joins the layout already pending instead of starting another.
    EXPECT_EQ(TheCockpit().relocater.lock(), first);
    // A new panel waits off-screen at the left, above the column, until the layout gives it a row.
    EXPECT_EQ(Placed(*Panel(101)), D3DXVECTOR2(-300.0f, -100.0f));

    harness.step(kStep);
    // The layout ran and its node left the core.
    EXPECT_FALSE(first->pending);
    EXPECT_EQ(first->owner(), nullptr);
    // Rows are 26 apart below a base of 52: 52 + 26 = 78 for the first and 52 + 52 = 104 for the
    // second.
    EXPECT_EQ(Rows({101, 102}), (std::vector<float>{78.0f, 104.0f}));
    // An off-screen panel first jumps to its row, then slides in sideways.
    EXPECT_EQ(Placed(*Panel(101)).y, 78.0f);
    EXPECT_LT(Placed(*Panel(101)).x, 0.0f);

    const std::shared_ptr<dp_drawer_t> dp = TheCockpit().dp_panel.lock();
    ASSERT_NE(dp, nullptr);
    EXPECT_EQ(dp->loss, 1.0);
    EXPECT_EQ(dp->position(), D3DXVECTOR2(0.0f, 50.0f));
    EXPECT_EQ(dp->capacity(), 10);

    Settle();
    EXPECT_EQ(Placed(*Panel(101)), D3DXVECTOR2(0.0f, 78.0f));
    EXPECT_EQ(Placed(*Panel(102)), D3DXVECTOR2(0.0f, 104.0f));
    EXPECT_EQ(Placed(*dp), D3DXVECTOR2(0.0f, 50.0f));
}

TEST_F(Valets, ALayoutWithJumpPlacesEverythingAtOnce) {
    // With the capacity of 10, a value of 25 holds two full stacks, which is the 2 expected below.
    TheCockpit().dp_value = 25;
    Add(11, 101, {}, true);
    harness.step(kStep);
    EXPECT_EQ(Placed(*Panel(101)), D3DXVECTOR2(0.0f, 78.0f));
    const std::shared_ptr<dp_drawer_t> dp = TheCockpit().dp_panel.lock();
    ASSERT_NE(dp, nullptr);
    EXPECT_EQ(Placed(*dp), D3DXVECTOR2(0.0f, 50.0f));
    // The DP value is set without a jump: the first value shows at once.
    EXPECT_EQ(dp->dp().shown(), 25.0);
    EXPECT_EQ(dp->stack(), 2);
}

struct order_case_t {
    const char* name;
    std::vector<std::int32_t> keys;
    std::vector<valet_order_t> orders;
    std::vector<std::int32_t> top_down;
};

// The flag outweighs the order key. In the second case 101 has the lowest key, 0, but is flagged
// and so comes after 103 (key 5) and 102 (key 9). With flag and key equal, the valet key decides,
// whatever the order of adding.
TEST_F(Valets, RowsAreOrderedByFlagThenOrderKeyThenValetKey) {
    const order_case_t cases[] = {
        {"order keys", {101, 102, 103}, {{3, false}, {1, false}, {2, false}}, {102, 103, 101}},
        {"a flagged companion goes last",
         {101, 102, 103},
         {{0, true}, {9, false}, {5, false}},
         {103, 102, 101}},
        {"equal key and flag: by valet key",
         {203, 201, 202},
         {{4, false}, {4, false}, {4, false}},
         {201, 202, 203}},
    };
    unit_t unit = 1;
    for (const order_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t i = 0; i < c.keys.size(); ++i)
            Add(unit + static_cast<unit_t>(i), c.keys[i], c.orders[i]);
        // All three additions of a case share this one layout, so the rows are read only after it.
        harness.step(kStep);
        for (std::size_t row = 0; row < c.top_down.size(); ++row)
            EXPECT_EQ(Panel(c.top_down[row])->position().y, 52.0f + 26.0f * (row + 1)) << row;
        // Removal goes by unit, not by valet key. The jump and the following step clear the column
        // before the next case reuses the same keys.
        for (std::size_t i = 0; i < c.keys.size(); ++i)
            TheCockpit().remove_valet(unit + static_cast<unit_t>(i), true);
        harness.step(kStep);
        // Gives each case units of its own: 1 to 3, 11 to 13, 21 to 23.
        unit += 10;
    }
}

TEST_F(Valets, AddingAnExistingPanelUpdatesItWithoutALayout) {
    Add(11, 101);
    // Uses up the layout requested by the first add, so that an unexpired relocater afterwards
    // could only come from the second call.
    harness.step(kStep);
    const std::shared_ptr<vl_drawer_t> panel = Panel(101);
    TheCockpit().add_valet_panel(101, 7, false, 30.0, 50.0);
    // The same object is kept; its level, HP target and maximum are overwritten in place.
    EXPECT_EQ(Panel(101), panel);
    EXPECT_TRUE(TheCockpit().relocater.expired());
    EXPECT_EQ(panel->level, 7);
    EXPECT_EQ(Shown(*panel->level_number()), 7);
    EXPECT_EQ(panel->hp().target(), 30);
    EXPECT_EQ(Shown(*panel->maximum_number()), 50);
    // Key 0 is nobody.
    TheCockpit().add_valet_panel(0, 1, false, 1.0, 1.0);
    EXPECT_EQ(TheCockpit().panels_by_key.count(0), 0u);
}

TEST_F(Valets, RebindingTheSameUnitDoesNotLayOutAgain) {
    Add(11, 101, {1, false});
    harness.step(kStep);
    std::int32_t key = 101;
    // The order changes from {1, false} to {5, true}. The panel stores it, but no layout is
    // requested, so its row is not recomputed here.
    TheCockpit().bind_valet(11, {5, true}, key, false);
    EXPECT_TRUE(TheCockpit().relocater.expired());
    EXPECT_EQ(Panel(101)->order_key, 5u);
    EXPECT_TRUE(Panel(101)->order_flag);

    // Unbinding writes the key back and resets the order.
    std::int32_t out = 0;
    // A key of 0 asks for the unit to be unbound. Only the unit's entry goes: the panel stays in
    // the column and can still be found by its key.
    TheCockpit().bind_valet(11, {}, out, false);
    EXPECT_EQ(out, 101);
    // The largest unsigned value is the reset order key, so an unbound panel sorts behind smaller
    // keys with the same flag.
    EXPECT_EQ(Panel(101)->order_key, 0xFFFFFFFFu);
    EXPECT_FALSE(Panel(101)->order_flag);
    EXPECT_EQ(TheCockpit().panels_by_unit.count(11), 0u);
    EXPECT_TRUE(TheCockpit().relocater.expired());
}

TEST_F(Valets, BindingAStaleKeyErasesItWithoutALayout) {
    Add(11, 101);
    harness.step(kStep);
    // The panel went on its own.
    Panel(101)->suicide();
    ASSERT_EQ(Panel(101), nullptr);
    std::int32_t key = 101;
    // The lookup finds a dead panel, so the bind drops the stale entry and does not record unit
    // 12.
    TheCockpit().bind_valet(12, {}, key, false);
    EXPECT_EQ(TheCockpit().panels_by_key.count(101), 0u);
    EXPECT_EQ(TheCockpit().panels_by_unit.count(12), 0u);
    EXPECT_TRUE(TheCockpit().relocater.expired());
    // A key never added: nothing.
    key = 555;
    TheCockpit().bind_valet(12, {}, key, false);
    EXPECT_TRUE(TheCockpit().relocater.expired());
}

TEST_F(Valets, RemovingANeverBoundUnitDoesNothing) {
    Add(11, 101);
    harness.step(kStep);
    // Neither an unknown unit nor unit 0 may request a layout or deactivate a panel that is in
    // use.
    TheCockpit().remove_valet(99, false);
    TheCockpit().remove_valet(0, false);
    EXPECT_TRUE(TheCockpit().relocater.expired());
    EXPECT_TRUE(Panel(101)->active);
}

TEST_F(Valets, RemovingAnActorSlidesItsPanelOutAndMovesTheOthersUp) {
    Add(11, 101, {1, false});
    Add(12, 102, {2, false});
    Settle();
    // Taken before the removal, because the key's entry is erased at once and Panel(101) returns
    // null from then on, although the panel lives until its slide ends.
    std::weak_ptr<vl_drawer_t> leaving = Panel(101);
    // The actor registry tells the HUD port with mode 0.
    harness.state().hud()->remove_valet(11, 0);
    ASSERT_FALSE(leaving.expired());
    EXPECT_FALSE(leaving.lock()->active);
    // The leaving panel keeps its row's y and only its x target moves off-screen, so it goes out
    // sideways.
    EXPECT_EQ(leaving.lock()->position(), D3DXVECTOR2(-300.0f, 78.0f));
    EXPECT_EQ(TheCockpit().panels_by_key.count(101), 0u);
    EXPECT_EQ(TheCockpit().panels_by_unit.count(11), 0u);
    EXPECT_FALSE(TheCockpit().relocater.expired());
    harness.step(kStep);
    // The other panel's target moves from 104 to 78 only now, when the pending layout runs without
    // the removed one.
    EXPECT_EQ(Panel(102)->position(), D3DXVECTOR2(0.0f, 78.0f));
    Settle();
    EXPECT_TRUE(leaving.expired());
    EXPECT_EQ(Placed(*Panel(102)), D3DXVECTOR2(0.0f, 78.0f));
}

TEST_F(Valets, TheActorRegistrysRemovalReachesTheColumnWithoutAJump) {
    std::int32_t mip_map = 1;
    std::int32_t mip_levels = 1;
    tavrin::puppet::system_t puppets{GetReadKindTable(), mip_map, mip_levels};
    actor_table_t rows{u"btActor"};
    actor_registry_t registry(harness.state(), puppets, rows);
    Add(11, 101);
    Settle();
    std::weak_ptr<vl_drawer_t> leaving = Panel(101);
    // The registry was given no actor for unit 11; the removal still has to reach the HUD port and
    // find the panel by its unit.
    registry.remove_actor(11);
    ASSERT_FALSE(leaving.expired());
    EXPECT_FALSE(leaving.lock()->active);
    // A slide, not a jump: the panel is still where it stood.
    EXPECT_EQ(Placed(*leaving.lock()), D3DXVECTOR2(0.0f, 78.0f));
    EXPECT_EQ(leaving.lock()->position(), D3DXVECTOR2(-300.0f, 78.0f));
    Settle();
    EXPECT_TRUE(leaving.expired());
}

TEST_F(Valets, TheLastCompanionLeavingHidesTheDpPanelATenthOfASecondLater) {
    Add(11, 101);
    Settle();
    std::weak_ptr<dp_drawer_t> dp = TheCockpit().dp_panel;
    ASSERT_FALSE(dp.expired());
    TheCockpit().remove_valet(11, false);
    // This step runs the layout, which finds no companion and starts the timer. The timer still
    // reads the full 0.1 afterwards, so counting begins with the next step.
    harness.step(kStep);
    EXPECT_DOUBLE_EQ(dp.lock()->hide_timer, 0.1);
    EXPECT_EQ(dp.lock()->position(), D3DXVECTOR2(0.0f, 50.0f));
    // 0.1 s: the seventh step of 1/64 s runs the timer out.
    harness.steps(6, kStep);
    EXPECT_EQ(dp.lock()->position(), D3DXVECTOR2(0.0f, 50.0f));
    harness.step(kStep);
    EXPECT_EQ(dp.lock()->position(), D3DXVECTOR2(-300.0f, 50.0f));
    Settle();
    EXPECT_TRUE(dp.expired());

    // The next companion brings a new DP panel.
    Add(12, 102);
    harness.step(kStep);
    EXPECT_FALSE(TheCockpit().dp_panel.expired());
    EXPECT_NE(TheCockpit().dp_panel.lock(), nullptr);
}

TEST_F(Valets, ACompanionArrivingWithinATenthOfASecondKeepsTheDpPanel) {
    Add(11, 101);
    Settle();
    const std::shared_ptr<dp_drawer_t> dp = TheCockpit().dp_panel.lock();
    TheCockpit().remove_valet(11, false);
    // The first step runs the layout and sets the timer to 0.1; the other two take off 2/64 s,
    // leaving about 0.069 s.
    harness.steps(3, kStep);
    EXPECT_GT(dp->hide_timer, 0.0);
    Add(12, 102);
    harness.step(kStep);
    EXPECT_EQ(TheCockpit().dp_panel.lock(), dp);
    // A value of -1 means that no hiding is under way; the layout with a companion present puts it
    // back.
    EXPECT_EQ(dp->hide_timer, -1.0);
    Settle();
    EXPECT_EQ(Placed(*dp), D3DXVECTOR2(0.0f, 50.0f));
    // The test's own reference would keep the object alive, so the owner is what shows that the
    // panel is still in place.
    EXPECT_NE(dp->owner(), nullptr);
}

TEST_F(Valets, TheLastCompanionLeavingWithJumpHidesTheDpPanelAtOnce) {
    Add(11, 101, {}, true);
    harness.step(kStep);
    std::weak_ptr<dp_drawer_t> dp = TheCockpit().dp_panel;
    TheCockpit().remove_valet(11, true);
    // The layout moves the DP panel off-screen at once, but the panel is released only by the
    // following step, hence the check that it still exists.
    harness.step(kStep);
    ASSERT_FALSE(dp.expired());
    EXPECT_EQ(Placed(*dp.lock()), D3DXVECTOR2(-300.0f, 50.0f));
    harness.step(kStep);
    EXPECT_TRUE(dp.expired());
}

TEST_F(Valets, ARequestWithJumpSetsThePendingLayoutsJump) {
    TheCockpit().request_relocation(false);
    const std::shared_ptr<valet_relocater_t> pending = TheCockpit().relocater.lock();
    ASSERT_NE(pending, nullptr);
    EXPECT_FALSE(pending->jump);
    TheCockpit().request_relocation(true);
    EXPECT_EQ(TheCockpit().relocater.lock(), pending);
    EXPECT_TRUE(pending->jump);
    // Jump is sticky: a later request without it joins the pending layout but can't take back a
    // jump already asked for.
    TheCockpit().request_relocation(false);
    EXPECT_TRUE(pending->jump);
    // Driving the node runs the layout at once.
    pending->on_drive();
    EXPECT_FALSE(pending->pending);
    EXPECT_EQ(pending->owner(), nullptr);
}

}  // namespace
