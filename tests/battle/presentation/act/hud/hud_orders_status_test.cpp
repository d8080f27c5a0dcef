// The status, shape, marker and HUD-state orders. A body chains after a
// reference node started at 0.0; rows are "<seconds> op(values)".

#include <limits>
#include <memory>
#include <vector>

#include "battle/presentation/act/hud/hud_top_orders.h"
#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/act/small_orders.h"
#include "battle/presentation/act/status_orders.h"
#include "battle/presentation/act/view/view_orders.h"
#include "battle/presentation/interface/implement.h"
#include "hud_orders_fixture.h"

namespace act_testing {
namespace hud_orders_status {

// Runs the bodies of top-level orders and compares the facade calls they record, with times and
// values, against expected tables. Each body is given a node to follow and hands back the node a
// later order chains after: some answer the given node itself, others a node of their own. A
// second fixture fills one modify_actor_t and shows how instant, skip_effects, a footer text and a
// busy actor change its chain. Two tests also read what the facade keeps once the nodes have run,
// the sight switch and the marker mode.
class HudOrdersStatus : public HudOrdersFixture {};

TEST_F(HudOrdersStatus, TheOneNodeOrdersAnswerTheirAfter) {
    actor_condition_t conditions(7, 0, 7);
    conditions.added = {4};
    conditions.removed = {2, 3};
    change_aura_t aura(7, 0, 7);
    aura.aura = {2, 1.5f, 1.0f};
    aura.flag = true;
    set_passive_t passive(7, 0, 7);
    passive.passive = 12;
    passive.first_flag = true;
    // No further field is set, so the 25 in singly_on_actor(25, 7) comes from the order itself.
    flash_unit_t flash(7, 0, 7);
    show_alert_t alert(7, 0, false);
    show_anacoustic_t silence(7, 0, true);
    show_loss_t loss(7, 0, true);
    show_dark_t dark(7, 0);
    // Only the darkness is set here; the 1 in dark(0.75, 1) is the order's default.
    dark.darkness = 0.75f;
    restore_the_world_t world(7, 0);
    auto token = std::make_shared<std::uint32_t>(2);
    scope_t scope(7, 0);
    scope.scope_id = 3;
    scope.scope = token;
    scope.flag = true;
    const push_ptr after = After();
    Begin();
    for (toppable_t* o : std::vector<toppable_t*>{&conditions, &aura, &passive, &flash, &alert,
                                                  &silence, &loss, &dark, &world, &scope}) {
        // A fresh null each round: a body that did not assign out would fail the comparison with
        // the reference node.
        push_ptr out;
        o->body(out, F(), after);
        EXPECT_EQ(out, after);
    }
    EXPECT_EQ(
        Table(),
        (strings{"0.00 update_conditions(7, [4], [2, 3])", "0.00 change_aura(7, {2, 1.5, 1}, true)",
                 "0.00 set_passive(7, 12, true, false)", "0.00 singly_on_actor(25, 7)",
                 "0.00 alert(false)", "0.00 anacoustic(true)", "0.00 show_loss(true, false)",
                 "0.00 dark(0.75, 1)", "0.00 bgm(2)", "0.00 scope(3, live, true)"}));
}

TEST_F(HudOrdersStatus, TwoMarkerOrdersOfOneUnitChain) {
    // marker_t answers its own node: the second follows the first.
    marker_t first(7, 0);
    first.units = {7};
    marker_t second(7, 0);
    second.units = {7, 9};
    const push_ptr out1 = PerformBody(first);
    EXPECT_NE(out1, after_);
    push_ptr out2;
    second.body(out2, F(), out1);
    EXPECT_NE(out2, out1);
    EXPECT_EQ(Table(), (strings{"0.00 set_markers({7})", "0.00 set_markers({7, 9})"}));
    // Both rows stand at 0.00, so their times cannot tell which came first; the positions do.
    EXPECT_LT(IndexOf("set_markers({7})"), IndexOf("set_markers({7, 9})"));
}

TEST_F(HudOrdersStatus, TheSightSwitchIsTheFacadesState) {
    marker_blind_t blind(7, 0);
    blind.unlimited = true;
    // Like marker_t, this order answers a node of its own, so whatever chains after it follows the
    // switch.
    EXPECT_NE(PerformBody(blind), after_);
    EXPECT_EQ(Table(), (strings{"0.00 marker_blind(true)"}));
    EXPECT_TRUE(H().state().sight_unlimited);
}

TEST_F(HudOrdersStatus, AMarkerUpdateSetsTheModeThenRefreshes) {
    upd_marker_t order(7, 0);
    order.mode = 3;
    order.refresh_all = true;
    PerformBody(order);
    EXPECT_EQ(Table(), (strings{"0.00 set_marker_state(3)", "0.00 refresh_markers(0, true)"}));
    EXPECT_EQ(H().state().marker_mode, 3);

    // Without set_mode only the refresh; the mode keeps its last value.
    upd_marker_t plain(7, 0);
    plain.set_mode = false;
    PerformBody(plain);
    EXPECT_EQ(Table(), (strings{"0.00 refresh_markers(0, false)"}));
    EXPECT_EQ(H().state().marker_mode, 3);
}

// ---------------------------------------------------------------- modify_actor_t

class HudOrdersModify : public HudOrdersStatus {
protected:
    // Sets the values that the rows of Full print. The footer's 30 of 50 with arg 1 comes out as
    // animate_footer_hp(6, 1, 50, 30): arg, maximum, value. force is on, so a test that wants the
    // short chain of a busy actor must switch it off.
    static void Fill(modify_actor_t& order) {
        order.unit = 6;
        order.rect = {1, 2, 2, 3};
        order.force = true;
        order.shape = 210;
        order.shape_a = 1.5f;
        order.shape_b = 0.5f;
        order.shape_flag = true;
        order.marker = 4;
        order.footer.value = 30;
        order.footer.max_value = 50;
        order.footer.arg = 1;
    }
    // The full chain: four single effects, the sound, `wait` seconds, the
    // shape, the footer.
    static strings Full(const char* at_shape) {
        // at_shape stamps only the last two rows; the effects and the sound stay at 0.00 whatever
        // is passed.
        return {"0.00 play_singly(40, [1, 2, 2, 3), [6], [[1, 2, 2, 3)])",
                "0.00 play_singly(41, [1, 2, 2, 3), [6], [[1, 2, 2, 3)])",
                "0.00 play_singly(42, [1, 2, 2, 3), [6], [[1, 2, 2, 3)])",
                "0.00 play_singly(43, [1, 2, 2, 3), [6], [[1, 2, 2, 3)])",
                "0.00 se(\"sc112\", 1)",
                std::string(at_shape) + " modify_actor(6, {210, 1.5, 0.5, 4, true})",
                std::string(at_shape) + " animate_footer_hp(6, 1, 50, 30)"};
    }
};

TEST_F(HudOrdersModify, TheFullChainWaitsHalfASecondBeforeTheShape) {
    modify_actor_t order(6, 0);
    Fill(order);
    // The body answers the reference node although its own chain runs until 0.50, so an order
    // placed after it does not wait for the shape.
    EXPECT_EQ(PerformBody(order), after_);
    EXPECT_EQ(Table(), Full("0.50"));
}

TEST_F(HudOrdersModify, AnInstantChangeKeepsTheChainButItsWaitsPassAtOnce) {
    modify_actor_t order(6, 0);
    Fill(order);
    order.instant = true;
    PerformBody(order);
    EXPECT_EQ(Table(), Full("0.00"));
}

TEST_F(HudOrdersModify, ANamedFooterIsSetRatherThanTheGaugeAnimated) {
    modify_actor_t order(6, 0);
    Fill(order);
    // This drops the half second along with the effects and the sound: the shape lands at 0.00
    // although instant is off.
    order.skip_effects = true;
    // With a text the footer's numbers go unused: the 30 of 50 from Fill appears in no row.
    order.footer.text = u"Dragon";
    PerformBody(order);
    EXPECT_EQ(Table(), (strings{"0.00 modify_actor(6, {210, 1.5, 0.5, 4, true})",
                                "0.00 set_footer(6, \"Dragon\")"}));
}

TEST_F(HudOrdersModify, ABusyActorWithoutForceGetsTheShortChain) {
    // The alpha span keeps unit 6 busy for a second.
    F().container()->push(F().alpha(6, 0.5, 1.0, 0.1, 0.1));
    Run(kTick * 2);
    for (const bool force : {false, true}) {
        modify_actor_t order(6, 0);
        Fill(order);
        order.force = force;
        PerformBody(order);
        // The 0.75 lies past the 0.50 rows of the forced chain, so the table can hold its shape
        // and footer.
        const strings table = Table(0.75);
        if (force)
            EXPECT_EQ(table, Full("0.50"));
        else
            EXPECT_EQ(table, (strings{"0.00 modify_actor(6, {210, 1.5, 0.5, 4, true})",
                                      "0.00 animate_footer_hp(6, 1, 50, 30)"}));
    }
}

}  // namespace hud_orders_status
}  // namespace act_testing
