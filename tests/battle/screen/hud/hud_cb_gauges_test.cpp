// The program HUD's gauge nodes as the facade builds them: each finds its
// panel when it runs, clamps, and refreshes only what changed; the TP node
// also switches the unit's hungry motion; the companions' nodes reach their
// panel by unit or by valet key.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/interface/hud_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "battle/screen/hud/cockpit.h"
#include "battle/screen/hud/valet_relocater.h"
#include "panel_fixture.h"

namespace hud_cb_gauges {

using namespace hud_testing;

// Runs the gauge nodes on a cockpit set up with a player but no companion. Nodes come either from
// the facade, as the battle asks for them, or straight from the make functions. Each test runs a
// node to its effect and then reads the panel's target, stored value or shown number, which can
// differ from one another.
class HudGauges : public PanelFixture {
protected:
    HudGauges() {
        TheCockpit().dp_maximum_read = 30;
        // The player is actor 5 at level 12; the level and portrait tests start from these two
        // values.
        TheCockpit().setup(5, 12, {40.0, 3, 80}, {50.0, 5, 100}, 1, 5);
    }

    interface_t& Facade() { return harness.facade(); }
    implement_t* State() { return &harness.state(); }
    // Pushes the node (a root container starts it at once) and steps.
    void RunNow(const node_ptr& node) {
        Run(node);
        harness.step(hud_testing::kStep);
    }
    // The hungry-motion switches the actors port saw run, in order.
    std::vector<std::string> HungrySwitches() {
        // Gathers the switches from the whole test so far, so a caller compares the count before
        // and after its node. rfind at position 0 tests for the "t=" prefix, and the cut after the
        // first space drops the time, leaving text such as "set_actor_key(7, 3, true, true)".
        std::vector<std::string> found;
        for (const std::string& line : harness.recorder().lines)
            if (line.rfind("t=", 0) == 0 && line.find("set_actor_key(") != std::string::npos)
                found.push_back(line.substr(line.find(' ') + 1));
        return found;
    }
    // Gives null both for an unknown key and for a panel already destroyed, since the map holds
    // weak pointers.
    std::shared_ptr<vl_drawer_t> ByKey(std::int32_t key) {
        const auto found = TheCockpit().panels_by_key.find(key);
        return found != TheCockpit().panels_by_key.end() ? found->second.lock() : nullptr;
    }
};

// One TP node and its outcome. No value in cell means that the configuration lacks it, which acts
// as a threshold of 0. shown is the clamped gauge value, while low is judged on tp as given.
struct tp_case_t {
    const char* name;
    std::optional<double> cell;
    std::int32_t tp;
    std::int32_t maximum;
    std::int32_t shown;
    bool low;
};

// The rows with 120 tell the two values apart. At 1.1 the threshold is 110: the raw 120 is above
// it and not low, whereas the clamped 100 would have been. At 1.2 the threshold is 120 and the raw
// value just meets it.
TEST_F(HudGauges, TheTpNodeClampsTheGaugeAndSwitchesTheHungryMotionOnTheUnclampedValue) {
    const tp_case_t cases[] = {
        {"30 of 100 at 0.3 is low", 0.3, 30, 100, 30, true},
        {"31 of 100 at 0.3 is not", 0.3, 31, 100, 31, false},
        {"29 compares as 28, low at 0.28", 0.28, 29, 100, 29, true},
        {"without the cell 0 is low", std::nullopt, 0, 100, 0, true},
        {"without the cell 1 is not", std::nullopt, 1, 100, 1, false},
        {"120 of 100 shows 100 and compares as 120", 1.1, 120, 100, 100, false},
        {"120 of 100 at 1.2 is low", 1.2, 120, 100, 100, true},
        {"a negative maximum shows 0", 0.3, 5, -3, 0, true},
        {"a negative value shows 0", std::nullopt, -2, 10, 0, true},
    };
    for (const tp_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.cell)
            Config({{27, *c.cell}});
        else
            Config({});
        // The recorder's lines pile up over the cases, so each case must add exactly one switch to
        // this count.
        const std::size_t before = HungrySwitches().size();
        RunNow(Facade().set_tp(c.tp, c.maximum, 7, true));
        EXPECT_EQ(TheCockpit().tp_panel->tp().target(), c.shown);
        const std::vector<std::string> switches = HungrySwitches();
        ASSERT_EQ(switches.size(), before + 1);
        EXPECT_EQ(switches.back(),
                  std::string("set_actor_key(7, 3, ") + (c.low ? "true" : "false") + ", true)");
    }
}

// In double precision 0.29 x 100 comes out just under 29 and truncates to 28. So 29 is low at
// 0.28, where 28 meets 28, but not at 0.27, where 28 is above 27. Equality counts as low, which is
// why 0 is low at a threshold of 0.
TEST_F(HudGauges, TheLowTpComparisonTruncatesBothSidesInDoublePrecision) {
    EXPECT_TRUE(tp_is_low(30, 0.3f));
    EXPECT_FALSE(tp_is_low(31, 0.3f));
    EXPECT_TRUE(tp_is_low(29, 0.28f));
    EXPECT_FALSE(tp_is_low(29, 0.27f));
    EXPECT_TRUE(tp_is_low(0, 0.0f));
    EXPECT_FALSE(tp_is_low(1, 0.0f));
    EXPECT_TRUE(tp_is_low(-5, 0.0f));
}

TEST_F(HudGauges, TheMpNodeRaisesTheMaximumToZeroAndClampsTheValue) {
    // The maximum is raised from -3 to 0 first and the value 5 is then held to it, so both end at
    // 0.
    RunNow(Facade().set_mp(5, -3));
    EXPECT_EQ(TheCockpit().mp_panel->value(), 0);
    EXPECT_EQ(TheCockpit().mp_panel->maximum(), 0);
    RunNow(Facade().set_mp(-2, 10));
    EXPECT_EQ(TheCockpit().mp_panel->value(), 0);
    EXPECT_EQ(TheCockpit().mp_panel->maximum(), 10);
    // There is one pip for each point of the maximum, whatever the value is.
    EXPECT_EQ(TheCockpit().mp_panel->pips().size(), 10u);
}

TEST_F(HudGauges, TheSameMpTwiceSetsTheValueAgainWithoutRebuildingThePips) {
    RunNow(Facade().set_mp(2, 4));
    // A copy of the row. If the same MP built new pips, the comparison after the second node would
    // fail.
    const auto first = TheCockpit().mp_panel->pips();
    ASSERT_EQ(first.size(), 4u);
    RunNow(Facade().set_mp(2, 4));
    EXPECT_EQ(TheCockpit().mp_panel->pips(), first);
    RunNow(Facade().set_mp(3, 4));
    EXPECT_NE(TheCockpit().mp_panel->pips(), first);
    // With 3 of 4 points the first three pips carry image 1004 and the last one 1003.
    EXPECT_EQ(TheCockpit().mp_panel->pip_images(),
              (std::vector<std::int32_t>{1004, 1004, 1004, 1003}));
}

TEST_F(HudGauges, ThePlayerLevelIsShownOnlyWhenItChanged) {
    pc_drawer_t& player = *TheCockpit().player_panel;
    EXPECT_EQ(Shown(*player.level_number()), 12);
    // A level stored without a refresh stays unshown when the node brings
    // the same level.
    player.level = 20;
    RunNow(make_pc_level_callback(State(), 20));
    EXPECT_EQ(Shown(*player.level_number()), 12);
    RunNow(make_pc_level_callback(State(), 21));
    EXPECT_EQ(Shown(*player.level_number()), 21);
}

TEST_F(HudGauges, ThePlayerPortraitIsRebuiltOnlyForAnotherActor) {
    Actors({{6, 'S', 101}});
    pc_drawer_t& player = *TheCockpit().player_panel;
    // Actor 5 is already the panel's actor, so the node leaves the portrait unbuilt; actor 6
    // differs and gets one.
    RunNow(make_pc_actor_callback(State(), 5));
    EXPECT_EQ(player.portrait(), nullptr);
    RunNow(make_pc_actor_callback(State(), 6));
    EXPECT_EQ(player.actor_id(), 6);
    EXPECT_NE(player.portrait(), nullptr);
}

TEST_F(HudGauges, ThePlayerHpNodeClampsAndRefreshesTheBar) {
    // 70 HP over a maximum of 60 is cut to 60, and the number beside the bar follows the new
    // maximum.
    RunNow(Facade().set_pc_hp(70.0, 60.0, true));
    EXPECT_EQ(TheCockpit().player_panel->hp().target(), 60);
    EXPECT_EQ(TheCockpit().player_panel->maximum(), 60);
    EXPECT_EQ(Shown(*TheCockpit().player_panel->maximum_number()), 60);
}

// Without a companion there is no DP panel, so the value is kept in the cockpit. A panel made
// later starts from it, and from then on the node also reaches the panel.
TEST_F(HudGauges, TheDpNodeStoresTheValueFirstAndSetsALivePanel) {
    RunNow(Facade().set_dp(17, true));
    EXPECT_EQ(TheCockpit().dp_value, 17);
    EXPECT_TRUE(TheCockpit().dp_panel.expired());
    // A companion brings the DP panel, which starts from the stored value.
    RunNow(Facade().add_valet(11, 101, 3, 20.0, 40.0, {1, false}));
    harness.step(hud_testing::kStep);
    // Locked once and held, so both targets are read from the same panel.
    const std::shared_ptr<dp_drawer_t> dp = TheCockpit().dp_panel.lock();
    ASSERT_NE(dp, nullptr);
    EXPECT_EQ(dp->dp().target(), 17);
    RunNow(Facade().set_dp(25, true));
    EXPECT_EQ(dp->dp().target(), 25);
}

TEST_F(HudGauges, TheMpFlashLightsItsPipOverTheZigzagRow) {
    // Pips stand 11 pixels apart from x = 109, with even ones at y = 9 and odd ones at y = 21. Pip
    // 3 is at 109 + 3 x 11 = 142, y = 21.
    const D3DXVECTOR2 expected[] = {
        {109.0f, 9.0f}, {120.0f, 21.0f}, {131.0f, 9.0f}, {142.0f, 21.0f}};
    for (std::int32_t pip = 0; pip < 4; ++pip) {
        SCOPED_TRACE(pip);
        // Counted again for each pip, because flashers from earlier rounds may still be in the
        // list.
        const std::size_t owned = harness.core().owned_nodes.size();
        Run(make_mp_flash_callback(State(), pip));
        harness.step(hud_testing::kStep);
        ASSERT_EQ(harness.core().owned_nodes.size(), owned + 1);
        const auto flasher =
            std::dynamic_pointer_cast<flasher_t>(harness.core().owned_nodes.back());
        ASSERT_NE(flasher, nullptr);
        EXPECT_EQ(flasher->image()->position, expected[pip]);
    }
}

TEST_F(HudGauges, AnAddedCompanionGetsAPanelBoundToItsUnit) {
    RunNow(Facade().add_valet(11, 101, 3, 20.0, 40.0, {1, false}));
    const std::shared_ptr<vl_drawer_t> panel = ByKey(101);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(TheCockpit().find_valet(11), panel);
    // The 1 comes from the pair in the last argument of add_valet, which gives the panel's place
    // in the order.
    EXPECT_EQ(panel->order_key, 1u);
    EXPECT_EQ(panel->level, 3);
    EXPECT_EQ(panel->hp().target(), 20);

    // Again: the same panel takes the new level and HP.
    RunNow(Facade().add_valet(11, 101, 4, 30.0, 40.0, {1, false}));
    EXPECT_EQ(ByKey(101), panel);
    EXPECT_EQ(panel->level, 4);
    EXPECT_EQ(panel->hp().target(), 30);
}

TEST_F(HudGauges, CompanionNodesReachTheirPanelByUnitOrByKey) {
    RunNow(Facade().add_valet(11, 101, 3, 20.0, 40.0, {1, false}));
    const std::shared_ptr<vl_drawer_t> panel = ByKey(101);
    ASSERT_NE(panel, nullptr);

    RunNow(Facade().set_valet_hp(11, 35.0, 40.0, true));
    EXPECT_EQ(panel->hp().target(), 35);
    RunNow(Facade().set_valet_hp_by_key(101, 15.0, 45.0, true));
    EXPECT_EQ(panel->hp().target(), 15);
    EXPECT_EQ(panel->maximum(), 45);
    RunNow(make_valet_level_callback(State(), 11, 6));
    EXPECT_EQ(panel->level, 6);
    EXPECT_EQ(Shown(*panel->level_number()), 6);
    // The state node carries a level too, and it ends in the same field as the level node.
    RunNow(make_valet_state_callback(State(), 11, 7));
    EXPECT_EQ(panel->level, 7);
    RunNow(make_valet_level_by_key_callback(State(), 101, 8));
    EXPECT_EQ(panel->level, 8);

    // Unit 0, key 0 and unknown ones reach nothing.
    RunNow(Facade().set_valet_hp(0, 1.0, 40.0, true));
    RunNow(Facade().set_valet_hp(12, 1.0, 40.0, true));
    RunNow(Facade().set_valet_hp_by_key(0, 1.0, 40.0, true));
    RunNow(make_valet_level_by_key_callback(State(), 102, 1));
    // 15 and 8 are the last values that reached the panel; the four nodes before this must leave
    // them as they are.
    EXPECT_EQ(panel->hp().target(), 15);
    EXPECT_EQ(panel->level, 8);
}

TEST_F(HudGauges, APanelThatLeftTheCoresListCountsAsAbsent) {
    RunNow(Facade().add_valet(11, 101, 3, 20.0, 40.0, {1, false}));
    const std::shared_ptr<vl_drawer_t> panel = ByKey(101);
    ASSERT_NE(panel, nullptr);
    // Takes the panel off the core's list while the test's pointer keeps the object alive. The
    // weak pointers can still be locked, so the lookups have to check the list as well.
    panel->suicide();
    EXPECT_EQ(TheCockpit().find_valet(11), nullptr);
    EXPECT_EQ(TheCockpit().find_valet_by_key(101), nullptr);
    RunNow(Facade().set_valet_hp(11, 35.0, 40.0, true));
    RunNow(make_valet_level_callback(State(), 11, 9));
    // Still the HP and level given on adding, so neither node wrote to the panel that left.
    EXPECT_EQ(panel->hp().target(), 20);
    EXPECT_EQ(panel->level, 3);
}

TEST_F(HudGauges, SettlingTheCompanionsLaysTheColumnOutInTheSameStep) {
    // Added without a step: the layout is still pending.
    TheCockpit().add_valet_panel(101, 3, false, 20.0, 40.0);
    std::int32_t key = 101;
    TheCockpit().bind_valet(11, {1, false}, key, false);
    // Held strongly so that its flags can still be read after the cockpit has dropped it.
    const std::shared_ptr<valet_relocater_t> pending = TheCockpit().relocater.lock();
    ASSERT_NE(pending, nullptr);
    ASSERT_TRUE(pending->pending);

    // The settle node, as the battle's set-up queues it, runs the layout at
    // once, with a jump, and forgets the relocater.
    Run(Facade().hud_cleanup(true, true));
    EXPECT_FALSE(pending->pending);
    EXPECT_TRUE(pending->jump);
    // The test still owns the relocater, so this can be true only if the cockpit cleared its weak
    // pointer.
    EXPECT_TRUE(TheCockpit().relocater.expired());
    // The panel is in place without a further step, because the layout jumped instead of sliding.
    EXPECT_EQ(Placed(*ByKey(101)), D3DXVECTOR2(0.0f, 78.0f));
}

// With nothing requested and no layout pending, the node must not create a relocater or a DP
// panel.
TEST_F(HudGauges, SettlingWithoutARequestOnlyRunsAPendingLayout) {
    Run(Facade().hud_cleanup(false, true));
    harness.step(hud_testing::kStep);
    EXPECT_TRUE(TheCockpit().relocater.expired());
    EXPECT_TRUE(TheCockpit().dp_panel.expired());
}

}  // namespace hud_cb_gauges
