// The gauge, value and item pop-up orders. A top-level body chains after a
// reference node started at 0.0; rows are "<seconds> op(values)".

#include <memory>
#include <vector>

#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/act/hud/hud_suborders.h"
#include "battle/presentation/act/hud/hud_top_orders.h"
#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/act/small_orders.h"
#include "battle/presentation/act/status_orders.h"
#include "hud_orders_fixture.h"

namespace act_testing {
namespace hud_orders_gauges {

// Checks which nodes the gauge orders start, and when, by running them on the fixture's clock and
// comparing the printed rows. A top-level order is filled by hand and its body chained after a
// reference node; Table then runs the time and lists the nodes begun since. Many bodies answer the
// very node they were given, so whatever is chained next does not wait for them, and several tests
// check this too. Suborders run against the act's timing instead.
class HudOrdersGauges : public HudOrdersFixture {
protected:
    // Target 7 over [2, 3, 3, 4): 40 of 50 down to 25 by a blow of 15.
    static void Fill(hp_ex& change) { change = {40, 25, 50, -15, false, 1}; }
};

// ---------------------------------------------------------------- change_hp_t

TEST_F(HudOrdersGauges, AnHpChangeMovesTheGaugeTheFooterAndPopsTogether) {
    // Player, pop: the gauge, the footer and the pop of shown_delta
    // 25 - 40 = -15 (negative: the request -15 is below 0) start together
    // behind the 0.25 s delay. The body answers its `after`.
    change_hp_t order(7, 0, 7);
    Fill(order.change);
    order.rect = {2, 3, 3, 4};
    order.is_player = true;
    order.pop = true;
    order.delay = 0.25;
    // PerformBody must come before Table, as it marks the start time and the first line that Table
    // reports.
    const push_ptr out = PerformBody(order);
    EXPECT_EQ(out, after_);
    EXPECT_EQ(Table(),
              (strings{"0.25 set_pc_hp(25, 50, false)", "0.25 animate_footer_hp(7, 1, 50, 25)",
                       "0.25 pop_signed_mark([2, 3, 3, 4), 7, -15, true)"}));
}

TEST_F(HudOrdersGauges, AnHpChangeRowsByRoleAndChange) {
    // A row sets the role, the pop flag and the change; unit and rectangle stay the same. No delay
    // is set, so the nodes start at 0.00.
    struct row_t {
        const char* why;
        bool player;
        bool valet;
        bool pop;
        hp_ex change;
        strings table;
    };
    // The player and valet flags pick the gauge call, and with neither there is none, while the
    // footer row appears in each case. The pop needs both its flag and a change other than 0. The
    // last value of a change, 1 or 0, is handed to animate_footer_hp as its second argument.
    const std::vector<row_t> rows = {
        // Old = new: shown_delta 0, no pop; the footer still animates.
        {"unchanged",
         true,
         false,
         true,
         {40, 40, 50, 0, false, 1},
         {"0.00 set_pc_hp(40, 50, false)", "0.00 animate_footer_hp(7, 1, 50, 40)"}},
        // Neither player nor valet: the footer only.
        {"enemy",
         false,
         false,
         false,
         {40, 25, 50, -15, false, 1},
         {"0.00 animate_footer_hp(7, 1, 50, 25)"}},
        // A companion with a heal of +10 (request 10 >= 0: not negative).
        {"companion heal",
         false,
         true,
         true,
         {20, 30, 50, 10, false, 0},
         {"0.00 set_valet_hp(7, 30, 50, false)", "0.00 animate_footer_hp(7, 0, 50, 30)",
          "0.00 pop_signed_mark([2, 3, 3, 4), 7, 10, false)"}},
        // An emptied gauge pops the full request: min(-10, -35) = -35.
        {"emptied",
         false,
         false,
         true,
         {10, 0, 50, -35, false, 0},
         {"0.00 animate_footer_hp(7, 0, 50, 0)",
          "0.00 pop_signed_mark([2, 3, 3, 4), 7, -35, true)"}},
    };
    for (const row_t& r : rows) {
        Restart();
        change_hp_t order(7, 0, 7);
        order.change = r.change;
        order.rect = {2, 3, 3, 4};
        order.is_player = r.player;
        order.is_valet = r.valet;
        order.pop = r.pop;
        PerformBody(order);
        EXPECT_EQ(Table(), r.table) << r.why;
    }
}

TEST_F(HudOrdersGauges, AnHpPopShowsAnyChangeAfterItsDelay) {
    // pop_hp_t pops whatever the change is, 0 included, with its own
    // `negative`.
    for (const double delay : {0.0, 0.5}) {
        Restart();
        pop_hp_t order(7, 0, 7);
        // Old equals new, so the number shown is 0, and still the pop's last value is true: it
        // comes from negative and not from the sign of the change.
        order.change = {30, 30, 50, 0, false, 0};
        order.rect = {1, 1, 2, 2};
        order.negative = true;
        order.delay = delay;
        EXPECT_EQ(PerformBody(order), after_);
        EXPECT_EQ(Table(), (strings{std::string(delay > 0 ? "0.50" : "0.00") +
                                    " pop_signed_mark([1, 1, 2, 2), 7, 0, true)"}));
    }
}

// ---------------------------------------------------------------- change_lv_t

class HudOrdersLevels : public HudOrdersGauges {
protected:
    // Builds a full order for unit 7, so that a test changes only what it is about. The role flags
    // choose the player's, the companion's or another unit's path; on the last, other decides: 0
    // leaves out the camera chain, while 12 and -1 run it.
    std::shared_ptr<change_lv_t> Order(bool player, bool valet, gameid::UNIT_ID other) {
        auto order = std::make_shared<change_lv_t>(7, 0, 7);
        order->level = 6;
        order->hp = 40;
        order->max_hp = 60;
        order->pop_count = 1;
        order->rect = {2, 3, 3, 4};
        order->footer_arg = 1;
        order->is_player = player;
        order->is_valet = valet;
        order->pop_flag = true;
        order->camera_arg = 0;
        order->other_unit = other;
        order->serial = 77;
        order->log_text = u"up";
        order->payload = payload_;
        return order;
    }
    // The fixture and the orders made by Order share this object, so it outlives an order unless a
    // test resets this pointer first.
    std::shared_ptr<int> payload_ = std::make_shared<int>(3);
};

TEST_F(HudOrdersLevels, ThePlayersLevelAnswersItsHpNode) {
    auto order = Order(true, false, 0);
    const push_ptr out = PerformBody(*order);
    // Unlike the hp orders, the player's level change answers a node of its own, so what is
    // chained next waits for that node.
    EXPECT_NE(out, after_);
    EXPECT_EQ(Table(), (strings{"0.00 set_pc_level(6)", "0.00 set_pc_hp(40, 60, false)",
                                "0.00 pop_level([2, 3, 3, 4), 7, true)",
                                "0.00 animate_footer_hp(7, 1, 60, 40)"}));
}

TEST_F(HudOrdersLevels, ACompanionsLevelWithoutAPopCount) {
    auto order = Order(false, true, 0);
    order->pop_count = 0;
    PerformBody(*order);
    EXPECT_EQ(Table(), (strings{"0.00 set_valet_state(7, 6)", "0.00 set_valet_hp(7, 40, 60, false)",
                                "0.00 animate_footer_hp(7, 1, 60, 40)"}));
}

TEST_F(HudOrdersLevels, AnotherUnitWithNoOneToRegardOnlyAnimatesItsFooter) {
    auto order = Order(false, false, 0);
    // With other at 0 the log text set by Order gives no row, and neither camera nor effect
    // starts.
    EXPECT_EQ(PerformBody(*order), after_);
    EXPECT_EQ(Table(), (strings{"0.00 animate_footer_hp(7, 1, 60, 40)"}));
}

TEST_F(HudOrdersLevels, AnEnemysLevelRunsTheCameraAndTheEffectChain) {
    // reset, look (NaN lift), 0.5 s, footer, log, effect 81 (not flagged),
    // 0.75 s, the payload's callback (0.5 + 0.75 = 1.25), regard of 12.
    auto order = Order(false, false, 12);
    std::weak_ptr<int> payload = payload_;
    // Drops the fixture's share, so the order is the only owner left; otherwise the weak pointer
    // could not expire and the last check would fail.
    payload_.reset();
    PerformBody(*order);
    // The body takes the payload out of the order, yet the object is still alive, held by the
    // chain that waits to run. Table has to run the time before the release can be seen.
    EXPECT_EQ(order->payload, nullptr);
    EXPECT_FALSE(payload.expired());
    EXPECT_EQ(Table(), (strings{"0.00 reset_follow()", "0.00 look_at_rect(0, [2, 3, 3, 4), nan)",
                                "0.50 animate_footer_hp(7, 1, 60, 40)", "0.50 log(77, \"up\")",
                                "0.50 play_singly(81, [2, 3, 3, 4), [7], [[2, 3, 3, 4)])",
                                "1.25 follow(12)"}));
    // The callback dropped the payload.
    EXPECT_TRUE(payload.expired());
}

TEST_F(HudOrdersLevels, NoRegardForMinusOneNoLogForAnEmptyTextEffect82WhenFlagged) {
    // The order's other unit is -1, and marking it as flagged switches the effect from 81 to 82.
    // As -1 is not 0 the camera chain still runs, but no follow row ends it.
    H().recorder().flagged_units = {-1};
    auto order = Order(false, false, -1);
    order->log_text = u"";
    PerformBody(*order);
    EXPECT_EQ(Table(), (strings{"0.00 reset_follow()", "0.00 look_at_rect(0, [2, 3, 3, 4), nan)",
                                "0.50 animate_footer_hp(7, 1, 60, 40)",
                                "0.50 play_singly(82, [2, 3, 3, 4), [7], [[2, 3, 3, 4)])"}));
}

// ---------------------------------------------------------------- small gauges

TEST_F(HudOrdersGauges, TpDpAndTheCompanionTurnAnswerTheirAfter) {
    change_tp_t tp(7, 0, 7);
    tp.max_tp = 100;
    tp.tp = 80;
    change_dp_t dp(7, 0);
    dp.dp = 9;
    change_valet_turn_t turn(7, 0);
    const push_ptr after = After();
    Begin();
    for (toppable_t* o : std::vector<toppable_t*>{&tp, &dp, &turn}) {
        push_ptr out;
        o->body(out, F(), after);
        EXPECT_EQ(out, after);
    }
    // Three bodies ran but two rows appear, as the turn change starts no node.
    EXPECT_EQ(Table(), (strings{"0.00 set_tp(80, 100, 7, false)", "0.00 set_dp(9, false)"}));
}

TEST_F(HudOrdersGauges, ACompanionsCockpitEntryAsAnOrder) {
    add_valet_cockpit_t order(12, 0);
    order.cockpit = {12, 3, 4, 20.0, 25.0, {2, false}};
    EXPECT_EQ(PerformBody(order), after_);
    EXPECT_EQ(Table(), (strings{"0.00 add_valet(12, 3, 4, 20, 25, {2, false}, false)"}));
}

TEST_F(HudOrdersGauges, FootersAndItemPops) {
    footer_t footer(7, 0, 7);
    footer.footer = u"Sword";
    pop_item_t item(7, 0);
    item.item_id = 30;
    item.x0 = 4;
    item.y0 = 5;
    item.flag = 1;
    pop_item_t plain(7, 0);
    plain.item_id = 31;
    // Flag 0 gives kind 1, where the flag 1 above gives kind 2. x0 and y0 are left alone here and
    // print as (0, 0).
    plain.flag = 0;
    const push_ptr after = After();
    Begin();
    for (toppable_t* o : std::vector<toppable_t*>{&footer, &item, &plain}) {
        push_ptr out;
        o->body(out, F(), after);
        EXPECT_EQ(out, after);
    }
    EXPECT_EQ(Table(), (strings{"0.00 set_footer(7, \"Sword\")", "0.00 pop_any(30, (4, 5), 2, 0)",
                                "0.00 pop_any(31, (0, 0), 1, 0)"}));
}

TEST_F(HudOrdersGauges, AFooterSuborderShowsAtTheActsEnd) {
    footer_so sub;
    sub.unit = 7;
    sub.footer = u"Sword";
    // The footer order in the test above shows at 0.00; as a suborder it waits for all_end of the
    // act's timing, 2.0.
    Perform(sub);
    EXPECT_EQ(Table(), (strings{"2.00 set_footer(7, \"Sword\")"}));
}

TEST_F(HudOrdersGauges, AnItemBurnsAtItsMoment) {
    // Moment 3 is the impact (0.5), 6 the finish (1.75); kind 2 for a
    // non-zero second_kind.
    burn_item_t<3> impact;
    impact.item = {4, 5};
    impact.unit = 7;
    impact.second_kind = 1;
    burn_item_t<6> finish;
    finish.item = {6, 7};
    finish.unit = 8;
    Perform(impact);
    // Called directly, because Perform would mark the start anew; both rows are counted from the
    // one start that Perform(impact) set. second_kind was not set on finish, and its row shows
    // kind 1.
    finish.perform(F(), {&first_, &second_}, &timing_);
    EXPECT_EQ(Table(), (strings{"0.50 pop_any(7, (4, 5), 2, 0)", "1.75 pop_any(8, (6, 7), 1, 0)"}));
}

}  // namespace hud_orders_gauges
}  // namespace act_testing
