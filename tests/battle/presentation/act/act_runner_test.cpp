// The order runner and the chaining of top-level orders, as traces of node
// starts by 1/60 s step, worked out from the node rules:
// - a span of s seconds started before step 1 counts from step 1 and ends
//   in the step at which s minus the counted steps is no longer above 0:
//   1.0 s in step 60, 0.5 s in step 31 and 0.25 s in step 16 (1/60 is not
//   exact, and 30 and 15 steps leave a remainder of about 5e-17);
// - a span started during a step counts that step too;
// - a join ends at the first drive of its container after the nodes it
//   watches are gone: one step after a span it follows has ended;
// - a wait on a token ends in the step in which the token is dropped (the
//   containers drive before the waits);
// - a root branch starts at its push, during the pass (step 0).

#include <memory>
#include <string>
#include <vector>

#include "act_fixture.h"
#include "battle/presentation/act/small_orders.h"
#include "battle/presentation/act/stage.h"
#include "battle/state/data/globals.h"
#include "tools/battle_kit/state/test_unit.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace act_testing {
namespace {

using ActRunner = ActFixture;
using strings = std::vector<std::string>;

TEST_F(ActRunner, AnEmptyListPushesNoNode) {
    perform_orders(F(), {});
    perform_orders(F(), {nullptr, nullptr});
    Step(2);
    EXPECT_EQ(Trace(), strings{});
    EXPECT_TRUE(F().sub_container()->detail()->first_alive());
    EXPECT_TRUE(F().container()->detail()->first_alive());
}

TEST_F(ActRunner, UnitsOverlapAndEachWaitsForItsOwnWork) {
    // Unit 1 has 1.0 s of main-container work; unit 2 is idle. Unit 2's
    // token is dropped behind a node started at once, in step 1; unit 1's
    // behind a join on the work, which ends in step 61.
    F().container()->push(Work(1, 1.0));
    const auto first = Probe("body of unit 1", 1);
    const auto second = Probe("body of unit 2", 2);
    perform_orders(F(), {first, nullptr, second});
    Step(61);
    EXPECT_EQ(Trace(), (strings{
                           "f0 fly(1, (0, 0), 1)",
                           "f1 body of unit 2",
                           "f60 end fly(1, (0, 0), 1)",
                           "f61 body of unit 1",
                       }));
    EXPECT_FALSE(first->unperformed);
    EXPECT_FALSE(second->unperformed);
}

TEST_F(ActRunner, TwoOrdersOfOneUnitFollowEachOther) {
    // The first order's work lasts 0.5 s from step 1 (to step 31).
    // - In the main container only: the second order's token is released
    //   behind a join on that work (step 32).
    // - Chained in the stage: the first finds no node, waits behind the
    //   unit's sub-container nodes (none: a node started at once, driven in
    //   step 1) or on its token (released in step 1), and records its work;
    //   the second follows that work directly.
    const struct {
        bool in_stage;
        bool in_main;
        const char* second_starts;
    } cases[] = {
        {false, true, "f32 second"},
        {true, false, "f31 second"},
        {true, true, "f31 second"},
    };
    for (const auto& c : cases) {
        Restart();
        const auto first = Probe("first", 1);
        const auto second = Probe("second", 1);
        for (const auto& order : {first, second}) {
            order->chain_in_stage = c.in_stage;
            order->wait_in_main = c.in_main;
        }
        first->seconds = 0.5;
        perform_orders(F(), {first, second});
        Step(32);
        EXPECT_EQ(Trace(), (strings{
                               "f1 first",
                               "f1 fly(1, (0, 0), 0.5)",
                               "f31 end fly(1, (0, 0), 0.5)",
                               c.second_starts,
                           }))
            << "in the stage " << c.in_stage << ", in the main container " << c.in_main;
    }
}

TEST_F(ActRunner, AFoundNodeIsFollowedNotReplaced) {
    // Only an order that found no node records its result: the third order
    // follows the first one's work, beside the second.
    std::vector<std::shared_ptr<probe_order_t>> probes;
    for (const char* label : {"first", "second", "third"}) {
        probes.push_back(Probe(label, 1));
        probes.back()->chain_in_stage = true;
        probes.back()->wait_in_main = false;
        probes.back()->seconds = 0.5;
    }
    perform_orders(F(), {probes[0], probes[1], probes[2]});
    Step(31);
    EXPECT_EQ(Trace(), (strings{
                           "f1 first",
                           "f1 fly(1, (0, 0), 0.5)",
                           "f31 end fly(1, (0, 0), 0.5)",
                           "f31 second",
                           "f31 fly(1, (0, 0), 0.5)",
                           "f31 third",
                           "f31 fly(1, (0, 0), 0.5)",
                       }));
}

TEST_F(ActRunner, ABodyAnsweringItsAfterNodeLeavesTheLastNode) {
    // Both orders begin behind the join on the unit's 0.25 s of sub work
    // (ends in step 16, the join in step 17); the first one's own work does
    // not hold the second back.
    F().sub_container()->push(Work(1, 0.25));
    const auto first = Probe("first", 1);
    first->chain_in_stage = true;
    first->wait_in_main = false;
    first->seconds = 1.0;
    first->answer = probe_order_t::answer_t::after;
    const auto second = Probe("second", 1);
    second->chain_in_stage = true;
    second->wait_in_main = false;
    perform_orders(F(), {first, second});
    Step(17);
    EXPECT_EQ(Trace(), (strings{
                           "f0 fly(1, (0, 0), 0.25)",
                           "f16 end fly(1, (0, 0), 0.25)",
                           "f17 first",
                           "f17 fly(1, (0, 0), 1)",
                           "f17 second",
                       }));
}

TEST_F(ActRunner, OrdersWithoutUnits) {
    // In the main container the body starts at the push; without it, behind
    // everything the sub container holds (0.25 s, the join in step 17).
    F().sub_container()->push(Work(3, 0.25));
    const auto main = Probe("in the main container", 0);
    const auto sub = Probe("after the sub container", 0);
    sub->wait_in_main = false;
    perform_orders(F(), {sub, main});
    Step(17);
    EXPECT_EQ(Trace(), (strings{
                           "f0 fly(3, (0, 0), 0.25)",
                           "f0 in the main container",
                           "f16 end fly(3, (0, 0), 0.25)",
                           "f17 after the sub container",
                       }));
}

TEST_F(ActRunner, WaitModeTwoWaitsForTheSubContainer) {
    // Unit 1 has 0.25 s of sub work (its join ends in step 17) and 1.0 s of
    // main work (its join ends in step 61). Mode 1 behaves as 0.
    F().sub_container()->push(Work(1, 0.25));
    F().container()->push(Work(1, 1.0));
    std::vector<std::shared_ptr<probe_order_t>> probes;
    for (const int mode : {0, 1, 2}) {
        probes.push_back(Probe("mode " + std::to_string(mode), 1));
        probes.back()->wait_mode = mode;
    }
    perform_orders(F(), {probes[0], probes[1], probes[2]});
    Step(61);
    EXPECT_EQ(Trace(), (strings{
                           "f0 fly(1, (0, 0), 0.25)",
                           "f0 fly(1, (0, 0), 1)",
                           "f16 end fly(1, (0, 0), 0.25)",
                           "f17 mode 2",
                           "f60 end fly(1, (0, 0), 1)",
                           "f61 mode 0",
                           "f61 mode 1",
                       }));
}

TEST_F(ActRunner, SeveralUnitsWaitForAllOfThem) {
    // A key list: the main-container join covers units 1 (0.25 s) and 2
    // (0.5 s, ends in step 31); wait mode 2 the sub container's, where only
    // unit 3 works (0.25 s).
    F().container()->push(Work(1, 0.25));
    F().container()->push(Work(2, 0.5));
    F().sub_container()->push(Work(3, 0.25));
    const auto main = Probe("units 1 and 2", 0);
    main->keys = {1, 2};
    const auto sub = Probe("units 1 to 3 in the sub container", 0);
    sub->keys = {1, 2, 3};
    sub->wait_mode = 2;
    perform_orders(F(), {main, sub});
    Step(32);
    EXPECT_EQ(Trace(), (strings{
                           "f0 fly(1, (0, 0), 0.25)",
                           "f0 fly(2, (0, 0), 0.5)",
                           "f0 fly(3, (0, 0), 0.25)",
                           "f16 end fly(1, (0, 0), 0.25)",
                           "f16 end fly(3, (0, 0), 0.25)",
                           "f17 units 1 to 3 in the sub container",
                           "f31 end fly(2, (0, 0), 0.5)",
                           "f32 units 1 and 2",
                       }));
}

TEST_F(ActRunner, ADisabledOrderLeavesNoRecord) {
    stage_t stage(F());
    const auto disabled = Probe("disabled", 1);
    disabled->enabled = false;
    disabled->chain_in_stage = true;
    disabled->seconds = 0.5;
    disabled->perform(stage);
    EXPECT_TRUE(disabled->unperformed);
    EXPECT_TRUE(stage.last_nodes.empty()) << "not even an empty entry";

    // The next stage-chained order of the unit chains as if it were not there.
    const auto next = Probe("next", 1);
    next->chain_in_stage = true;
    next->wait_in_main = false;
    next->perform(stage);
    EXPECT_FALSE(next->unperformed);
    Step();
    EXPECT_EQ(Trace(), strings{"f1 next"});
}

TEST_F(ActRunner, AKeyAndAKeyListAreRecordedUnderEveryMember) {
    stage_t stage(F());
    const auto order = Probe("five to seven", 5);
    order->keys = {6, 7};
    order->chain_in_stage = true;
    order->wait_in_main = false;
    order->seconds = 0.5;
    order->work_unit = 5;
    order->perform(stage);
    EXPECT_EQ(order->key, 0);
    EXPECT_EQ(order->keys, (std::vector<std::int32_t>{6, 7, 5}));
    ASSERT_TRUE(stage.last_nodes[5]);
    EXPECT_EQ(stage.last_nodes[6], stage.last_nodes[5]);
    EXPECT_EQ(stage.last_nodes[7], stage.last_nodes[5]);
}

TEST_F(ActRunner, TheStageIsReadForTheKeyBeforeTheListTakesIt) {
    stage_t stage(F());
    const node_ptr recorded = F().sub_container()->push(F().wait_time(1.0));
    stage.last_nodes[5] = recorded;
    const auto order = Probe("five and six", 5);
    order->keys = {6};
    order->chain_in_stage = true;
    order->perform(stage);
    EXPECT_EQ(order->seen_after.lock(), recorded);
    EXPECT_EQ(order->key, 5) << "a found node skips the merge";
    EXPECT_EQ(order->keys, std::vector<std::int32_t>{6});
    EXPECT_FALSE(stage.last_nodes.contains(6)) << "nothing recorded";
}

TEST_F(ActRunner, AKeyListAloneReadsKeyZero) {
    stage_t stage(F());
    const node_ptr recorded = F().sub_container()->push(F().wait_time(1.0));
    stage.last_nodes[6] = recorded;
    const auto order = Probe("six", 0);
    order->keys = {6};
    order->chain_in_stage = true;
    order->wait_in_main = false;
    order->seconds = 0.25;
    order->work_unit = 6;
    order->perform(stage);
    ASSERT_TRUE(stage.last_nodes.contains(0));
    EXPECT_FALSE(stage.last_nodes[0]) << "looked up, made empty, never recorded";
    EXPECT_NE(order->seen_after.lock(), recorded) << "key 0 finds nothing";
    ASSERT_TRUE(stage.last_nodes[6]);
    EXPECT_NE(stage.last_nodes[6], recorded) << "its own work, recorded";
}

TEST_F(ActRunner, AnOrderMadeForAUnitBelongsToItsSerial) {
    const auto row = battle_kit::unit_row({.id = 5});
    const auto unit = battle_kit::make_test_unit(&row, 0x20000003);
    EXPECT_EQ(on_enemy_t(unit.get(), 0).key, 0x20000003);
    const on_enemy_t none(nullptr, 2);
    EXPECT_EQ(none.key, 0);
    EXPECT_EQ(none.wait_mode, 2);
    EXPECT_TRUE(none.wait_in_main);
    EXPECT_FALSE(none.chain_in_stage);
    EXPECT_TRUE(none.unperformed);
    EXPECT_EQ(none.stage, nullptr);
}

TEST_F(ActRunner, TheStageIsSetOnlyWhileTheBodyRuns) {
    stage_t stage(F());
    const auto order = Probe("probe", 1);
    EXPECT_EQ(order->stage, nullptr);
    order->perform(stage);
    EXPECT_EQ(order->seen_stage, &stage);
    EXPECT_EQ(order->stage, nullptr);

    const auto throwing = Probe("throws", 1);
    throwing->throws = true;
    EXPECT_THROW(throwing->perform(stage), std::runtime_error);
    EXPECT_EQ(throwing->seen_stage, &stage);
    EXPECT_EQ(throwing->stage, nullptr) << "cleared on the way out too";
    EXPECT_TRUE(throwing->unperformed);
}

TEST_F(ActRunner, ATurnEndCountingATurnStartsTheMoveRhythmOver) {
    tavrin::battle::battle_globals_t globals;
    globals.per_battle.run_step = 1;
    stage_t stage(F());
    turnend_t(globals, true, false).perform(stage);
    EXPECT_EQ(globals.per_battle.run_step, 1);
    turnend_t(globals, false, true).perform(stage);
    EXPECT_EQ(globals.per_battle.run_step, 0);
    globals.per_battle.run_step = -1;
    perform_orders(F(), {std::make_shared<turnend_t>(globals, true, true)});
    EXPECT_EQ(globals.per_battle.run_step, 0);
    EXPECT_TRUE(stage.last_nodes.empty());
    EXPECT_TRUE(F().sub_container()->detail()->first_alive()) << "no node";
    EXPECT_TRUE(F().container()->detail()->first_alive());
}

TEST_F(ActRunner, TwoRunsAreByteIdentical) {
    const auto run = [this] {
        Restart();
        F().container()->push(Work(1, 1.0));
        F().sub_container()->push(Work(2, 0.25));
        const auto a = Probe("a", 1);
        const auto b = Probe("b", 2);
        b->wait_mode = 2;
        b->seconds = 0.5;
        const auto c = Probe("c", 2);
        c->chain_in_stage = true;
        perform_orders(F(), {a, b, c});
        Step(90);
        return Trace();
    };
    const std::vector<std::string> first = run();
    EXPECT_EQ(first.size(), 9u);
    EXPECT_EQ(run(), first);
}

}  // namespace
}  // namespace act_testing
