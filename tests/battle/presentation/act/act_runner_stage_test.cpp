// The stage of a pass: where moves and acts begin, the warp holds and the
// camera move it carries, and what its end pushes. Traces of node starts by
// 1/60 s step, worked out from the node rules (see act_runner_test.cpp):
// spans of 0.25, 0.5 and 1.0 s started before step 1 end in steps 16, 31 and
// 60; a span started during a step counts it; a join ends one step after
// the span it follows; a wait on a node or token ends in the step the node
// or token went, the containers driving before the waits.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "act_fixture.h"
#include "battle/presentation/act/small_orders.h"
#include "battle/presentation/act/stage.h"

namespace act_testing {
namespace {

using ActStage = ActFixture;
using strings = std::vector<std::string>;
using tavrin::driver::node_t;

TEST_F(ActStage, SetFocusReportsThePreviousUnitAndARepeatedMove) {
    stage_t stage(F());
    auto change = stage.set_focus(stage_t::kMoveFocus, 1, 0);
    EXPECT_EQ(change.previous, 0);
    EXPECT_FALSE(change.was_moved);
    change = stage.set_focus(stage_t::kMoveFocus, 2, 0);
    EXPECT_EQ(change.previous, 0) << "same kind of focus, not an act";
    change = stage.set_focus(stage_t::kMoveFocus, 1, 0);
    EXPECT_TRUE(change.was_moved);
    EXPECT_EQ(stage.moved_units, (std::set<std::int32_t>{1, 2}));
    change = stage.set_focus(stage_t::kActFocus, 3, 7);
    EXPECT_EQ(change.previous, 1);
    EXPECT_FALSE(change.was_moved);
    EXPECT_TRUE(stage.moved_units.empty());
    change = stage.set_focus(stage_t::kActFocus, 4, 0);
    EXPECT_EQ(change.previous, 3) << "acts always report the unit before";
    change = stage.set_focus(stage_t::kMoveFocus, 4, 0);
    EXPECT_EQ(change.previous, 4);
    EXPECT_FALSE(change.was_moved);
    EXPECT_EQ(stage.focus_unit, 4);
    EXPECT_EQ(stage.focus_mode, stage_t::kMoveFocus);
    EXPECT_EQ(stage.focus_key, 0);
}

TEST_F(ActStage, AnActAloneBeginsInTheFirstStep) {
    {
        stage_t stage(F());
        stage.focus_act(2, {}, 0, false)->push(Mark("act"));
        EXPECT_EQ(stage.last_focus_mode, stage_t::kActFocus);
    }
    Step();
    EXPECT_EQ(Trace(), strings{"f1 act"});
}

TEST_F(ActStage, AnActAfterAMoveBeginsAQuarterSecondLater) {
    // Both gates are nodes started at once; behind the act's, a 0.25 s wait
    // that starts in step 1 and counts it ends in step 16.
    {
        stage_t stage(F());
        stage.focus_move(1)->push(Mark("move"));
        stage.focus_act(2, {}, 0, false)->push(Mark("act"));
    }
    Step(16);
    EXPECT_EQ(Trace(), (strings{"f1 move", "f16 act"}));
}

class ActStageChainKey : public ActFixture {
protected:
    // Two acts of unit 1 with `key`, with a pending stop aimed at a 0.5 s
    // wait (ends in step 31, so the stop in step 32).
    void Run(std::int32_t key) {
        {
            stage_t stage(F());
            stage.pending_stop =
                tavrin::driver::make_stopper(F().sub_container()->push(F().wait_time(0.5)));
            stage.focus_act(1, {}, key, false)->push(Mark("first act"));
            stage.focus_act(1, {}, key, false)->push(Mark("second act"));
        }
        Step(32);
    }
};

TEST_F(ActStageChainKey, AnEqualKeyResumesWithoutThePendingStop) {
    Run(7);
    EXPECT_EQ(Trace(), (strings{"f1 second act", "f32 first act"}));
}

TEST_F(ActStageChainKey, KeyZeroNeverResumes) {
    Run(0);
    EXPECT_EQ(Trace(), (strings{"f32 first act", "f32 second act"}));
}

TEST_F(ActStage, AnExpiredFocusDoesNotResume) {
    stage_t stage(F());
    stage.focus_act(1, {}, 7, false);
    stage.focus_node.reset();
    const node_ptr again = stage.focus_act(1, {}, 7, false);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(stage.focus_node.lock(), again) << "a new focus";
}

TEST_F(ActStage, RepeatedMovesChainInTheSubContainer) {
    // Unit 1's first move waits for its 0.5 s of main work (the gate's join
    // ends in step 32) and then moves 0.25 s (to step 47); its second move
    // follows that move (step 48). Unit 2's first move is gated by nothing.
    F().container()->push(Work(1, 0.5));
    {
        stage_t stage(F());
        stage.focus_move(1)->push(Mark("first move of 1"))->push(Work(1, 0.25));
        stage.focus_move(1)->push(Mark("second move of 1"));
        stage.focus_move(2)->push(Mark("first move of 2"));
        EXPECT_EQ(stage.moved_units, (std::set<std::int32_t>{1, 2}));
        EXPECT_EQ(stage.focus_unit, 2);
        EXPECT_EQ(stage.last_focus_mode, stage_t::kMoveFocus);
    }
    Step(48);
    EXPECT_EQ(Trace(), (strings{
                           "f0 fly(1, (0, 0), 0.5)",
                           "f1 first move of 2",
                           "f31 end fly(1, (0, 0), 0.5)",
                           "f32 first move of 1",
                           "f32 fly(1, (0, 0), 0.25)",
                           "f47 end fly(1, (0, 0), 0.25)",
                           "f48 second move of 1",
                       }));
}

TEST_F(ActStage, AfterAMirrorTheFocusChainsInTheSubContainer) {
    // Unit 3 has 0.5 s of main work; a gated focus would wait for it.
    for (const bool act : {false, true}) {
        Restart();
        F().container()->push(Work(3, 0.5));
        {
            stage_t stage(F());
            // What a mirror's body leaves.
            stage.focus_mode = stage_t::kNoFocus;
            stage.mirror_unit = 3;
            const node_ptr focus = act ? stage.focus_act(3, {}, 0, false) : stage.focus_move(3);
            focus->push(Mark("after the mirror"));
            EXPECT_EQ(stage.mirror_unit, 0);
        }
        Step();
        EXPECT_EQ(Trace(), (strings{"f0 fly(3, (0, 0), 0.5)", "f1 after the mirror"}))
            << (act ? "act" : "move");
    }
}

TEST_F(ActStage, AWarpActWaitsOnlyForTheUsersMainWork) {
    // Target 2 works 0.5 s in the main container: the gated act waits for it
    // (join in step 32), the warp act does not.
    for (const bool warp : {true, false}) {
        Restart();
        F().container()->push(Work(2, 0.5));
        {
            stage_t stage(F());
            stage.focus_act(1, {2}, 0, warp)->push(Mark("act"));
        }
        Step(32);
        const strings expected =
            warp ? strings{"f0 fly(2, (0, 0), 0.5)", "f1 act", "f31 end fly(2, (0, 0), 0.5)"}
                 : strings{"f0 fly(2, (0, 0), 0.5)", "f31 end fly(2, (0, 0), 0.5)", "f32 act"};
        EXPECT_EQ(Trace(), expected) << (warp ? "warp" : "gated");
    }
}

TEST_F(ActStage, AWarpActTakesTheWarpStop) {
    // The warp stop is aimed at a 0.25 s wait (its join in step 17), the
    // other at a 0.5 s one (step 32).
    for (const bool warp : {true, false}) {
        Restart();
        {
            stage_t stage(F());
            stage.pending_stop =
                tavrin::driver::make_stopper(F().sub_container()->push(F().wait_time(0.5)));
            stage.pending_warp_stop =
                tavrin::driver::make_stopper(F().sub_container()->push(F().wait_time(0.25)));
            stage.focus_act(1, {}, 0, warp)->push(Mark("act"));
        }
        Step(32);
        EXPECT_EQ(Trace(), strings{warp ? "f17 act" : "f32 act"});
    }
}

TEST_F(ActStage, ASecondWarpReleasesTheFirstToken) {
    stage_t stage(F());
    const node_ptr gate = F().sub_container()->push(std::make_shared<node_t>());
    stage.open_warp(gate, 1, std::make_shared<int>(1));
    EXPECT_TRUE(stage.warp_opened);
    const std::weak_ptr<std::int32_t> first = stage.warp_token;
    ASSERT_FALSE(first.expired());
    stage.open_warp(gate, 2, std::make_shared<int>(2));
    ASSERT_NE(stage.warp_token, nullptr);
    EXPECT_NE(stage.warp_token, first.lock());
    EXPECT_FALSE(first.expired()) << "its release waits behind the node";
    gate->stop();
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(Trace(), (strings{"f0 warp(1, live, live)", "f0 warp(2, live, live)"}));

    // Without a record only the release.
    const std::weak_ptr<std::int32_t> second = stage.warp_token;
    stage.open_warp(F().container(), 3, nullptr);
    EXPECT_TRUE(second.expired());
    EXPECT_EQ(stage.warp_token, nullptr);
    EXPECT_TRUE(stage.warp_opened) << "for the rest of the pass";
    EXPECT_FALSE(stage.release_warp(F().container()));
}

TEST_F(ActStage, TheEndOfThePassMovesTheCameraThenReleasesTheWarp) {
    // Both behind the unit's 0.25 s of sub work: its join ends in step 17,
    // the camera move runs, and the release's join, pushed behind that move,
    // ends in the same walk.
    F().sub_container()->push(Work(1, 0.25));
    std::weak_ptr<std::int32_t> token;
    {
        stage_t stage(F());
        stage.open_warp(F().container(), 1, std::make_shared<int>(1));
        token = stage.warp_token;
        stage.camera_rect = {1, 2, 3, 4};
        stage.camera_value = 9;
        stage.camera_pending = true;
    }
    F().container()->push(F().wait_watch(token))->push(Mark("warp released"));
    Step(17);
    EXPECT_EQ(Trace(), (strings{
                           "f0 fly(1, (0, 0), 0.25)",
                           "f0 warp(1, live, live)",
                           "f16 end fly(1, (0, 0), 0.25)",
                           "f17 reset_follow()",
                           "f17 look_at_rect(9, [1, 2, 3, 4), nan)",
                           "f17 warp released",
                       }));
}

TEST_F(ActStage, ClosingTheCameraStopsFollowingThenLooksAtTheRectangle) {
    {
        stage_t stage(F());
        stage.camera_rect = {2, 2, 4, 4};
        stage.camera_pending = true;
        EXPECT_TRUE(stage.close_camera(F().container()));
        EXPECT_FALSE(stage.camera_pending);
        EXPECT_FALSE(stage.close_camera(F().container())) << "shown once";
        stage.open_warp(F().container(), 1, std::make_shared<int>(1));
        EXPECT_TRUE(stage.release_warp(F().container()));
        EXPECT_EQ(stage.warp_token, nullptr);
    }
    EXPECT_EQ(Trace(), (strings{
                           "f0 reset_follow()",
                           "f0 look_at_rect(0, [2, 2, 4, 4), nan)",
                           "f0 warp(1, live, live)",
                       }))
        << "the end of the pass finds nothing left";
}

TEST_F(ActStage, NothingPendingPushesNothing) {
    {
        stage_t stage(F());
        EXPECT_FALSE(stage.close_camera(F().container()));
        EXPECT_FALSE(stage.release_warp(F().container()));
    }
    EXPECT_TRUE(F().sub_container()->detail()->first_alive());
    EXPECT_TRUE(F().container()->detail()->first_alive());
    EXPECT_TRUE(H().recorder().lines.empty());
}

TEST_F(ActStage, TheEndLetsGoOfWhatTheStageHeld) {
    std::weak_ptr<tavrin::driver::has_push_t> last;
    std::weak_ptr<tavrin::driver::stopper_t> stop;
    {
        stage_t stage(F());
        stage.pending_stop = tavrin::driver::make_stopper(std::shared_ptr<node_t>());
        stop = stage.pending_stop;
        // A node no container holds: only the stage keeps it.
        stage.last_nodes[1] = std::make_shared<node_t>();
        last = stage.last_nodes[1];
    }
    EXPECT_TRUE(last.expired());
    EXPECT_TRUE(stop.expired());
}

TEST_F(ActStage, AnEnemyMetAfterAWarpReaimsThePendingStop) {
    // The pending stop watches a 0.25 s wait. Met while unit 1 works 1.0 s
    // in the sub container, the stop runs at once and is also queued behind
    // that work, which holds it until the work's join ends (step 61); the
    // next act waits for that, one step later. Without a warp the order only
    // passes on, and the act waits for the stop alone (step 17).
    for (const bool warp : {true, false}) {
        Restart();
        F().sub_container()->push(Work(1, 1.0));
        {
            stage_t stage(F());
            const auto stop =
                tavrin::driver::make_stopper(F().sub_container()->push(F().wait_time(0.25)));
            stage.pending_stop = stop;
            stage.warp_opened = warp;
            const auto met = std::make_shared<on_enemy_t>(1, 0);
            met->wait_in_main = false;
            met->perform(stage);
            EXPECT_EQ(stage.pending_stop != stop, warp);
            EXPECT_EQ(stop->started(), warp) << "fired at once";
            stage.focus_act(2, {}, 0, false)->push(Mark("next act"));
        }
        Step(62);
        const strings expected =
            warp ? strings{"f0 fly(1, (0, 0), 1)", "f60 end fly(1, (0, 0), 1)", "f62 next act"}
                 : strings{"f0 fly(1, (0, 0), 1)", "f17 next act", "f60 end fly(1, (0, 0), 1)"};
        EXPECT_EQ(Trace(), expected) << (warp ? "warp" : "no warp");
    }
}

TEST_F(ActStage, AnEnemyMetWithoutAStagePassesOn) {
    on_enemy_t met(1, 0);
    push_ptr out;
    const push_ptr after = F().container();
    met.body(out, F(), after);
    EXPECT_EQ(out, after);
}

}  // namespace
}  // namespace act_testing
