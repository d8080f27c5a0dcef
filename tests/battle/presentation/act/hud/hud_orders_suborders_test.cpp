// The marker, HUD and status suborders of an act: each row of a table is
// one facade node with its time on the act (start 0.25, impact 0.5, follow
// 1.25, result 1.5, finish 1.75, all_end 2.0) and its values.

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/act/defeat_orders.h"
#include "battle/presentation/act/hud/hud_suborders.h"
#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/act/show_consumed.h"
#include "battle/presentation/act/status_orders.h"
#include "battle/presentation/act/view/view_orders.h"
#include "battle/presentation/interface/implement.h"
#include "hud_orders_fixture.h"

namespace act_testing {
namespace hud_orders_suborders {

using tavrin::Interface::result_entry_t;

// Performs suborders against the timing of an act and compares the facade rows; the time of a row
// shows which moment the suborder chose. Perform takes one suborder, and where a table covers
// several, the others are performed directly with the same first_, second_ and timing_. Looped
// cases call Restart first, so one case's rows do not mix with the next. A hider or a world slot
// is owned by the test, not by the suborder, so when the test lets go of it is part of what is
// checked.
class HudOrdersSuborders : public HudOrdersFixture {};

// ---------------------------------------------------------------- markers and radar

TEST_F(HudOrdersSuborders, MarksAtTheImpactWhenEarlyElseAtTheFollow) {
    for (const bool early : {true, false}) {
        Restart();
        marker_so sub;
        sub.units = {3, 5};
        sub.early = early;
        Perform(sub);
        EXPECT_EQ(Table(),
                  (strings{std::string(early ? "0.50" : "1.25") + " set_markers({3, 5})"}));
    }
}

TEST_F(HudOrdersSuborders, TheScopeAndTheSightSwitchFollow) {
    auto token = std::make_shared<std::uint32_t>(7);
    scope_so scope;
    scope.unit = 4;
    scope.scope = token;
    scope.flag = true;
    marker_blind_so blind;
    blind.blind = true;
    Perform(scope);
    blind.perform(F(), {&first_, &second_}, &timing_);
    EXPECT_EQ(Table(), (strings{"1.25 scope(4, live, true)", "1.25 marker_blind(true)"}));
    // The switch is the facade's own state once the node ran.
    EXPECT_TRUE(H().state().sight_unlimited);
}

TEST_F(HudOrdersSuborders, AMarkerResetSetsTheModeFirstAtTheImpact) {
    reset_marker_t sub;
    sub.marker_mode = 5;
    sub.request = {2, 9};
    // set_mode is on by default. Both rows stand at 0.50, so only their order shows that the mode
    // is in place before the markers are reset.
    Perform(sub);
    EXPECT_EQ(Table(), (strings{"0.50 set_marker_state(5)", "0.50 reset_markers({2, 9})"}));
    EXPECT_EQ(H().state().marker_mode, 5);

    Restart();
    reset_marker_t no_mode;
    // The request still goes out without the mode, and no set_marker_state row carries the default
    // marker_mode to the facade.
    no_mode.set_mode = false;
    no_mode.request = {2};
    Perform(no_mode);
    EXPECT_EQ(Table(), (strings{"0.50 reset_markers({2})"}));
}

TEST_F(HudOrdersSuborders, AMarkerUpdateRunsAtTheImpactOrItsDelayAfterTheEnd) {
    // NaN delay: the impact (0.5); delay 0.25: all_end 2.0 + 0.25.
    struct row_t {
        // NaN means that no delay was given. It compares unequal even to itself, so it has to be
        // detected with an isnan-style test, not with ==.
        double delay;
        const char* row;
    };
    for (const row_t& r :
         {row_t{std::numeric_limits<double>::quiet_NaN(), "0.50 refresh_markers(0, true)"},
          row_t{0.25, "2.25 refresh_markers(0, true)"}}) {
        Restart();
        update_marker_t sub;
        sub.refresh_all = true;
        sub.delay = r.delay;
        Perform(sub);
        EXPECT_EQ(Table(), (strings{r.row}));
    }
}

TEST_F(HudOrdersSuborders, AMarkerHidesATenthBeforeTheImpactNeverBeforeTheStart) {
    // impact 0.5 -> 0.4; impact 0.05 -> max(-0.05, 0) = 0.0.
    for (const double impact : {0.5, 0.05}) {
        Restart();
        // The suborder does not keep the hider alive, so this local has to last until the table is
        // read; the next test drops it early.
        auto hider = std::make_shared<int>(1);
        hide_marker_t sub;
        sub.unit = 6;
        sub.hider = hider;
        timing_.impact = impact;
        Perform(sub);
        EXPECT_EQ(Table(0.75), (strings{std::string(impact == 0.5 ? "0.40" : "0.00") +
                                        " hide_marker(6, live)"}));
    }
}

TEST_F(HudOrdersSuborders, AMarkerWithAGoneHiderIsNotHidden) {
    hide_marker_t sub;
    sub.unit = 6;
    // The temporary shared_ptr is the only owner and dies at the end of this statement, so the
    // hider has expired before Perform runs.
    sub.hider = std::make_shared<int>(1);  // gone at once
    Perform(sub);
    EXPECT_EQ(Table(), strings{});
    // No wait is left behind either: the suborder gives up before it books a moment, instead of
    // waiting and then hiding nothing.
    EXPECT_TRUE(second_.waits.empty());
}

TEST_F(HudOrdersSuborders, TheRadarIsTouchedOnAWaitOfItsOwnJustBeforeTheResult) {
    touch_ladar_so radar;
    radar.cells = {12, 13};
    update_detect_so detect;
    detect.cells = {20};
    Perform(radar);
    detect.perform(F(), {&first_, &second_}, &timing_);
    // One wait below 1.5, shared by the two; none at 1.5 itself, where
    // the act's parts wait.
    const double below = std::nextafter(1.5, 0.0);
    // waits is keyed by time. Both suborders ask for the largest double below 1.5, so the second
    // finds the first one's entry and shares it.
    EXPECT_EQ(second_.waits.size(), 1u);
    EXPECT_EQ(second_.waits.count(below), 1u);
    EXPECT_EQ(second_.waits.count(1.5), 0u);
    // The wait is one representable step under 1.5, which two decimals still print as 1.50; only
    // the lookups above can tell the two apart.
    EXPECT_EQ(Table(), (strings{"1.50 touch_radar([12, 13])", "1.50 touch_radar([20])"}));
}

// ---------------------------------------------------------------- actor displays

TEST_F(HudOrdersSuborders, ConditionsUpdateAtTheEndOverTheFinishOverTheFollow) {
    struct row_t {
        bool at_finish;
        bool at_end;
        const char* time;
    };
    // The four pairs cover every combination of the flags. With both set the end wins, giving 2.00
    // and not 1.75.
    for (const row_t& r : {row_t{false, false, "1.25"}, row_t{true, false, "1.75"},
                           row_t{false, true, "2.00"}, row_t{true, true, "2.00"}}) {
        Restart();
        actor_condition_so sub;
        sub.unit = 8;
        sub.at_finish = r.at_finish;
        sub.at_end = r.at_end;
        sub.added = {4, 7};
        sub.removed = {2};
        Perform(sub);
        EXPECT_EQ(Table(), (strings{std::string(r.time) + " update_conditions(8, [4, 7], [2])"}))
            << r.at_finish << r.at_end;
    }
}

TEST_F(HudOrdersSuborders, PassiveAtTheImpactAuraAtTheFollow) {
    set_pasive_so passive;
    passive.unit = 3;
    passive.passive = 12;
    // second_flag keeps its default, which is the closing false in set_passive(3, 12, true,
    // false).
    passive.first_flag = true;
    change_aura_so aura;
    aura.unit = 3;
    aura.aura = {5, 1.5f, 2.0f};
    aura.flag = true;
    Perform(passive);
    aura.perform(F(), {&first_, &second_}, &timing_);
    EXPECT_EQ(Table(), (strings{"0.50 set_passive(3, 12, true, false)",
                                "1.25 change_aura(3, {5, 1.5, 2}, true)"}));
}

// ---------------------------------------------------------------- HUD values

TEST_F(HudOrdersSuborders, AnHpValueGoesToTheRolesGaugeThenTheFooter) {
    // Player (bit 0): set_pc_hp without animation; companion (bit 1):
    // set_valet_hp of `valet`; an enemy (0): the footer only. all_end 2.0,
    // or 0.0 with at_zero.
    struct row_t {
        std::uint32_t role;
        bool at_zero;
        strings table;
    };
    const std::vector<row_t> rows = {
        {1, false, {"2.00 set_pc_hp(30, 50, false)", "2.00 animate_footer_hp(9, 1, 50, 30)"}},
        {2, true, {"0.00 set_valet_hp(11, 30, 50, false)", "0.00 animate_footer_hp(9, 1, 50, 30)"}},
        {0, false, {"2.00 animate_footer_hp(9, 1, 50, 30)"}},
    };
    for (const row_t& r : rows) {
        Restart();
        show_hp_t sub;
        sub.id = 9;
        sub.role = r.role;
        // Set in all three cases but used only for the companion: set_valet_hp goes by 11, while
        // the footer goes by id 9 in each row.
        sub.valet = 11;
        sub.hp = 30;
        sub.hp_max = 50;
        // Passed through to the footer call, where it is the 1 in animate_footer_hp(9, 1, 50, 30),
        // ahead of the maximum and the HP.
        sub.value = 1;
        sub.at_zero = r.at_zero;
        Perform(sub);
        EXPECT_EQ(Table(), r.table) << r.role;
    }
}

TEST_F(HudOrdersSuborders, DpAndTpDrawersAtTheEndTheValetTurnNowhere) {
    show_dp_t dp;
    dp.dp = 42;
    show_tp_t tp;
    tp.unit = 3;
    tp.tp = 80;
    tp.tp_max = 100;
    tp.show_change = true;
    show_valet_turn_t turn;
    turn.race = 5;
    Perform(dp);
    tp.perform(F(), {&first_, &second_}, &timing_);
    // Performed to show that it leaves no row, even with a race set; the table holds the DP and TP
    // drawers alone.
    turn.perform(F(), {&first_, &second_}, &timing_);
    EXPECT_EQ(Table(), (strings{"2.00 set_dp(42, false)", "2.00 set_tp(80, 100, 3, true)"}));
}

TEST_F(HudOrdersSuborders, ConsumedValuesShowAtTheStartAndTheVoicesAQuarterLater) {
    // start 0.25: HP, MP, fullness, DP in that order (DP 12.75 -> 12);
    // the voices at 0.25 + 0.25 = 0.5.
    auto sub = make_show_consumed(3);
    // The DP is cut to a whole number, not rounded: 12.75 gives 12, where rounding would give 13.
    // Its maximum appears in no row, since set_dp takes the value alone.
    sub->current = {30.0, 7, 60, 12.75f};
    sub->maximum = {50.0, 9, 100, 0.0f};
    sub->voices = std::make_shared<const std::vector<result_entry_t>>(
        std::vector<result_entry_t>{{3, 0, 21}});
    Perform(*sub);
    EXPECT_EQ(Table(), (strings{"0.25 set_pc_hp(30, 50, false)", "0.25 set_mp(7, 9, false)",
                                "0.25 set_tp(60, 100, 3, false)", "0.25 set_dp(12, false)",
                                "0.50 speak([{3, 0, 21}], {3: {0, 0}})"}));
}

TEST_F(HudOrdersSuborders, AbsentConsumedValuesAreSkipped) {
    // Only the MP is set; an empty voice list speaks nothing.
    auto sub = make_show_consumed(3);
    // The other current values keep their defaults, which count as absent: they give no row at
    // all, not a row showing 0.
    sub->current.mp = 4;
    sub->maximum.mp = 9;
    // The list exists but holds nothing. It ends like the list left unset in the next test,
    // without a speak row.
    sub->voices = std::make_shared<const std::vector<result_entry_t>>();
    Perform(*sub);
    EXPECT_EQ(Table(), (strings{"0.25 set_mp(4, 9, false)"}));
}

TEST_F(HudOrdersSuborders, AConsumedDpPastTheIntegerRangeIsSaturated) {
    auto sub = make_show_consumed(3);
    // Far above 2147483647, the largest 32-bit integer. Converting such a float directly is
    // undefined in C++, so the value has to be clamped before the conversion.
    sub->current.dp = 1e20f;
    Perform(*sub);
    EXPECT_EQ(Table(), (strings{"0.25 set_dp(2147483647, false)"}));
}

TEST_F(HudOrdersSuborders, ALevelUpShowsTheGaugesAndPopsOnlyForAChange) {
    // all_end 2.0. Player with kind 2: level, HP, pop, footer; player with
    // kind 0: no pop; companion: its state value and HP; enemy: footer.
    struct row_t {
        std::uint32_t role;
        std::int32_t kind;
        strings table;
    };
    const std::vector<row_t> rows = {
        {1,
         2,
         {"2.00 set_pc_level(6)", "2.00 set_pc_hp(40, 60, false)",
          "2.00 pop_level([2, 3, 3, 4), 9, true)", "2.00 animate_footer_hp(9, 1, 60, 40)"}},
        {1,
         0,
         {"2.00 set_pc_level(6)", "2.00 set_pc_hp(40, 60, false)",
          "2.00 animate_footer_hp(9, 1, 60, 40)"}},
        {2,
         1,
         {"2.00 set_valet_state(9, 6)", "2.00 set_valet_hp(9, 40, 60, false)",
          "2.00 pop_level([2, 3, 3, 4), 9, true)", "2.00 animate_footer_hp(9, 1, 60, 40)"}},
        {0, 1, {"2.00 animate_footer_hp(9, 1, 60, 40)"}},
    };
    for (const row_t& r : rows) {
        Restart();
        show_levelup_t sub;
        sub.role = r.role;
        // The companion's gauges go by this same unit, as in set_valet_hp(9, 40, 60, false); there
        // is no separate valet field as in show_hp_t.
        sub.unit = 9;
        sub.cell = {2, 3, 3, 4};
        sub.level = 6;
        sub.hp = 40;
        sub.hp_max = 60;
        sub.footer_style = 1;
        // The pop needs a nonzero kind and a player or companion role: kinds 2 and 1 pop for those
        // two, while the enemy with kind 1 gets only the footer. pop_flag does not decide it; it
        // is on in all four cases and merely ends the pop_level row.
        sub.result_kind = r.kind;
        sub.pop_flag = true;
        Perform(sub);
        EXPECT_EQ(Table(), r.table) << r.role << " " << r.kind;
    }
}

TEST_F(HudOrdersSuborders, ACompanionCockpitEntryFollows) {
    add_valet_cockpit_so sub;
    // The braces supply the values up to {2, true}; the last false in the add_valet row is not
    // part of the entry.
    sub.cockpit = {12, 3, 4, 20.0, 25.0, {2, true}};
    Perform(sub);
    EXPECT_EQ(Table(), (strings{"1.25 add_valet(12, 3, 4, 20, 25, {2, true}, false)"}));
}

// ---------------------------------------------------------------- indicators

TEST_F(HudOrdersSuborders, TheIndicatorsSwitchAtTheImpact) {
    show_alert_so alert;
    alert.on = true;
    show_anacoustic_so silence;
    silence.on = false;
    show_loss_so loss;
    loss.on = true;
    show_dark_so dark;
    dark.level = 0.5f;
    dark.mode = 1;
    Perform(alert);
    // All four rows stand at 0.50, so they appear in the order of performing: the alert first,
    // then this list.
    for (suborder_t* s : std::vector<suborder_t*>{&silence, &loss, &dark})
        s->perform(F(), {&first_, &second_}, &timing_);
    EXPECT_EQ(Table(), (strings{"0.50 alert(true)", "0.50 anacoustic(false)",
                                "0.50 show_loss(true, false)", "0.50 dark(0.5, 1)"}));
}

TEST_F(HudOrdersSuborders, TheStoppedWorldHandsItsEffectToALiveHolderAtTheFinish) {
    auto slot = std::make_shared<world_effect_slot_t>();
    the_world_so sub;
    sub.holder = slot;
    Perform(sub);
    EXPECT_EQ(Table(), (strings{"1.75 the_world(function)"}));
    // Read after the table, because the slot is filled when the node runs at 1.75 and not by
    // Perform.
    EXPECT_NE(*slot, nullptr);
}

TEST_F(HudOrdersSuborders, TheStoppedWorldIgnoresAHolderGoneBeforeTheNodeRan) {
    auto slot = std::make_shared<world_effect_slot_t>();
    the_world_so sub;
    sub.holder = slot;
    Perform(sub);
    // The reset falls between Perform and the table: the node is already booked and finds the
    // holder gone when it runs. The row still appears, so the world stops with or without a holder
    // and only the hand-over is dropped.
    slot.reset();
    EXPECT_EQ(Table(), (strings{"1.75 the_world(function)"}));
}

}  // namespace hud_orders_suborders
}  // namespace act_testing
