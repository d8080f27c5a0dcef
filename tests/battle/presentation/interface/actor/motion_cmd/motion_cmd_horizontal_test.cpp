// Horizontal moves on a real actor at 1/60 s steps: the fly and the run,
// the time one move overshoots and the next spends, the logical cell, the
// run's animation and the mended NaN times.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "motion_world.h"
#include "puppet/player.h"

namespace horizontal_test {

using namespace motion_testing;
using tavrin::puppet::implement_t;

// Steps fly and run commands on a real actor frame by frame and checks where the actor stands,
// which clip it plays and what becomes of time left over at the end of a move. Each test adds
// actors to the MotionWorld, builds commands from its state, pushes them and then calls Frame,
// which takes a step length where the default does not suit. A command pushed onto an earlier one
// waits until that one ends, and the two share the actor's leftover: the first writes its
// overshoot there and the next takes it. Cells lie 5 world units apart, so cells 3 to 6 in row 4
// stand at x = -10, -5, 0 and 5.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class HorizontalMoves : public ::testing::Test {
protected:
    // Walks the puppet's weak passives and skips those already gone, so a null result means that
    // no live passive has the name. The pointer returned keeps the passive alive, so a caller must
    // drop it before checking that the passive has ended.
    std::shared_ptr<implement_t::passive_t> Passive(const battle_actor_t& actor,
                                                    std::string_view name) {
        for (const auto& entry : actor.puppet->implement().passives) {
            if (auto live = entry.lock(); live && live->name.view() == name)
                return live;
        }
        return nullptr;
    }
    MotionWorld world;
};

TEST_F(HorizontalMoves, QueuedFliesSpendTheOvershootAtOnceWithAReStep) {
    battle_actor_t& actor = world.Add(1, {3, 4});
    const auto first = mc::make_fly(world.State(), 1, {4, 4}, 0.21);
    const auto second = mc::make_fly(world.State(), 1, {5, 4}, 0.21);
    world.Push(first)->push(node_ptr(second));
    ASSERT_TRUE(first->started());
    EXPECT_FALSE(second->started());
    // Twelve steps make 0.2 s, short of 0.21, so no frame asks for a second step.
    for (int frame = 1; frame <= 12; ++frame)
        EXPECT_EQ(world.Frame(), 0) << "frame " << frame;
    EXPECT_FALSE(first->stopped());
    EXPECT_NEAR(actor.base_position.x, -10.0f + 5.0f * (12.0 / 60.0) / 0.21, 1e-4);
    // Step 13 (0.21667 s) ends the first with 0.00667 s over, which the
    // second spends at once, asking for a near-zero step in the same frame.
    EXPECT_EQ(world.Frame(), 1);
    EXPECT_TRUE(first->stopped());
    EXPECT_TRUE(second->started());
    EXPECT_NEAR(second->elapsed(), 13.0 / 60.0 - 0.21, 1e-12);
    // The second fly has taken the whole carry, so nothing is left to be spent twice.
    EXPECT_EQ(actor.leftover, 0.0);
    EXPECT_NEAR(actor.base_position.x, -5.0f + 5.0f * (13.0 / 60.0 - 0.21) / 0.21, 1e-4);
    // Step 25 comes to 0.41667 s, still under the 0.42 s that both flies take together.
    for (int frame = 14; frame <= 25; ++frame) {
        world.Frame();
        EXPECT_FALSE(second->stopped()) << "frame " << frame;
    }
    // Step 26 is the first at or after 0.42 s.
    world.Frame();
    EXPECT_TRUE(second->stopped());
    EXPECT_EQ(actor.base_position, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    // With nothing queued behind it, the overshoot of 0.01333 s stays on the actor.
    EXPECT_NEAR(actor.leftover, 26.0 / 60.0 - 0.42, 1e-12);
}

// The 0.1 s step leaves 0.05 s after the first fly, but the second advances only 1/30 s. The
// leftover is still zero afterwards, so the other 0.01667 s is dropped and not kept for a later
// frame.
TEST_F(HorizontalMoves, ALongStepCarriesItsOvershootOfWhichTheNextSpendsAThirtieth) {
    battle_actor_t& actor = world.Add(1, {3, 4});
    const auto first = mc::make_fly(world.State(), 1, {4, 4}, 0.05);
    const auto second = mc::make_fly(world.State(), 1, {5, 4}, 0.5);
    world.Push(first)->push(node_ptr(second));
    EXPECT_EQ(world.Frame(0.1), 1);
    EXPECT_TRUE(first->stopped());
    EXPECT_NEAR(second->elapsed(), 1.0 / 30.0, 1e-12);
    EXPECT_EQ(actor.leftover, 0.0);
}

TEST_F(HorizontalMoves, TheArrivalAsksTheCoreForABooster) {
    world.Add(1, {3, 4});
    world.Push(mc::make_fly(world.State(), 1, {4, 4}, 0.21));
    for (int frame = 1; frame <= 6; ++frame)
        world.Frame();
    // Six steps make 0.1 s, short of the 0.11 s arrival time, so there is no booster yet.
    EXPECT_TRUE(world.Core().current_booster().expired());
    // 0.11667 s reaches the arrival time max(0.21 - 0.1, 0.105).
    world.Frame();
    const auto booster = world.Core().current_booster().lock();
    ASSERT_TRUE(booster);
    EXPECT_GT(booster->remaining, 0.2);
}

// The run crosses three cells at 0.2 s each and lasts 0.6 s, while the fly back over the same
// three cells lasts 0.2 s in all.
TEST_F(HorizontalMoves, ARunTakesItsTimePerCellAndAFlyItsWholeTime) {
    battle_actor_t& actor = world.Add(1, {3, 4});
    const auto run = mc::make_run(world.State(), 1, {6, 4}, 0.2);
    world.Push(run);
    EXPECT_DOUBLE_EQ(run->duration(), 0.6);
    // The logical cell changes at the start.
    EXPECT_EQ(actor.marker.cell, (grid_cell_t{6, 4}));
    // 35 steps make 0.5833 s. The 36th lands on 0.6 s itself, where rounding could decide either
    // way, so two more frames are run before the stop is checked.
    for (int frame = 1; frame <= 35; ++frame)
        world.Frame();
    EXPECT_FALSE(run->stopped());
    world.Frame();
    world.Frame();
    EXPECT_TRUE(run->stopped());
    EXPECT_EQ(actor.base_position, D3DXVECTOR3(5.0f, 0.0f, 0.0f));

    const auto fly = mc::make_fly(world.State(), 1, {3, 4}, 0.2);
    world.Push(fly);
    EXPECT_DOUBLE_EQ(fly->duration(), 0.2);
    // The same margin as for the run: 11 steps make 0.1833 s, and the 12th falls right on 0.2 s.
    for (int frame = 1; frame <= 11; ++frame)
        world.Frame();
    EXPECT_FALSE(fly->stopped());
    world.Frame();
    world.Frame();
    EXPECT_TRUE(fly->stopped());
    EXPECT_EQ(actor.marker.cell, (grid_cell_t{3, 4}));
}

TEST_F(HorizontalMoves, AMovingActorHoldsAMoveToken) {
    battle_actor_t& actor = world.Add(1, {3, 4});
    const auto fly = mc::make_fly(world.State(), 1, {4, 4}, 0.1);
    world.Push(fly);
    ASSERT_EQ(actor.move_tokens.size(), 1u);
    EXPECT_FALSE(actor.move_tokens[0].expired());
    for (int frame = 0; frame < 7; ++frame)
        world.Frame();
    EXPECT_TRUE(fly->stopped());
    // The token is held weakly: its entry is still in the list after the fly, but no longer locks.
    EXPECT_TRUE(actor.move_tokens[0].expired());
}

TEST_F(HorizontalMoves, AFittedRunPlaysItsRunOnce) {
    battle_actor_t& actor = world.Add(1, {3, 4}, 2);
    const auto run = mc::make_run(world.State(), 1, {6, 4}, 0.2);
    // Put in before the run is pushed, so that the empty list at the end shows that starting the
    // run clears what the actor held.
    actor.current_holdings.push_back(std::make_shared<int>(1));
    world.Push(run);
    const implement_t& impl = actor.puppet->implement();
    ASSERT_NE(impl.player, nullptr);
    EXPECT_TRUE(impl.player->active);
    EXPECT_EQ(ActorWorld::HolderOf(actor).plays.back(), "RUN");
    // A fitted run goes through the player, so it has neither a motion handle nor a passive of its
    // own.
    EXPECT_FALSE(run->motion());
    EXPECT_FALSE(Passive(actor, "RUN"));
    EXPECT_TRUE(actor.current_holdings.empty());
}

TEST_F(HorizontalMoves, ARunTooLongToFitOrNotFittedPlaysMotion111) {
    // Row 2 is the row whose run was fitted in the test above, and here only the length of 10.0
    // rules it out. Row 1 is not fitted even at 0.8.
    struct case_t {
        std::int32_t row;
        double run_length;
    };
    for (const case_t c : {case_t{2, 10.0}, case_t{1, 0.8}}) {
        world.lengths["RUN"] = c.run_length;
        battle_actor_t& actor = world.Add(1, {3, 4}, c.row);
        const auto run = mc::make_run(world.State(), 1, {4, 4}, 0.05);
        world.Push(run);
        ASSERT_TRUE(run->motion()) << "row " << c.row;
        {
            // The request lives only in this block. Held any longer, it would keep the passive
            // alive and the last check of the loop would fail.
            const auto request = Passive(actor, "RUN");
            ASSERT_TRUE(request);
            EXPECT_EQ(request.get(), run->motion().get());
            EXPECT_EQ(request->key, 111);
            EXPECT_EQ(request->face.id, 5);
            EXPECT_FALSE(request->face.flag);
            EXPECT_TRUE(request->restart);
        }
        // The cycle plays on for 0.1 s after the run.
        for (int frame = 0; frame < 4; ++frame)
            world.Frame();
        EXPECT_TRUE(run->stopped());
        // The command has let go of its handle, yet the passive is still found, so something other
        // than the command keeps it for the extra tenth.
        EXPECT_FALSE(run->motion());
        EXPECT_TRUE(Passive(actor, "RUN"));
        // Eight frames make 0.1333 s, enough to outlast the 0.1 s.
        for (int frame = 0; frame < 8; ++frame)
            world.Frame();
        EXPECT_FALSE(Passive(actor, "RUN"));
    }
}

// The fly leaves 0.01 s of the 0.05 s step, and the run of zero length starts and ends on that
// carry within one frame. Its cycle must still be released later, although the run never had a
// frame of its own.
TEST_F(HorizontalMoves, ARunEndedByTheCarriedTimeStillLetsItsCycleGoAfterATenth) {
    battle_actor_t& actor = world.Add(1, {3, 4});
    const auto fly = mc::make_fly(world.State(), 1, {4, 4}, 0.04);
    const auto run = mc::make_run(world.State(), 1, {5, 4}, 0.0);
    world.Push(fly)->push(node_ptr(run));
    world.Frame(0.05);
    EXPECT_TRUE(run->stopped());
    EXPECT_FALSE(run->motion());
    EXPECT_TRUE(Passive(actor, "RUN"));
    for (int frame = 0; frame < 8; ++frame)
        world.Frame();
    EXPECT_FALSE(Passive(actor, "RUN"));
}

// Comparisons with NaN are false, so a duration left as NaN would never count as reached. Both
// moves finish within one frame, and the actor stands at x = 0, the centre of the run's target (5,
// 4).
TEST_F(HorizontalMoves, NaNTimesArriveOnTheFirstStep) {
    battle_actor_t& actor = world.Add(1, {3, 4});
    const auto fly = mc::make_fly(world.State(), 1, {4, 4}, kNaN);
    const auto run = mc::make_run(world.State(), 1, {5, 4}, kNaN);
    world.Push(fly)->push(node_ptr(run));
    world.Frame();
    EXPECT_TRUE(fly->stopped());
    EXPECT_TRUE(run->stopped());
    EXPECT_EQ(actor.base_position, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

TEST_F(HorizontalMoves, WithoutAnActorACommandEndsAtOnceAndWhatFollowsStarts) {
    // Only unit 2 has an actor, so the fly for unit 1 finds none and ends during the push, without
    // a frame being run.
    world.Add(2, {3, 4});
    const auto fly = mc::make_fly(world.State(), 1, {4, 4}, 0.5);
    const auto next = mc::make_fly(world.State(), 2, {4, 4}, 0.5);
    world.Push(fly)->push(node_ptr(next));
    EXPECT_TRUE(fly->stopped());
    EXPECT_TRUE(next->started());
    // An actor that goes while its command runs stops it at the next step.
    world.actors.erase(2);
    world.Frame();
    EXPECT_TRUE(next->stopped());
}

}  // namespace horizontal_test
