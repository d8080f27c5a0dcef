// Move and still orders: the step time and its rhythm state, the chain a
// step builds, and the run on the spot of a unit that stays. Step times are
// read exactly from the run command's argument; the still run's end is the
// time its motion handle expires, counted from its turn (the end of the
// focus).

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "act_orders_fixture.h"
#include "battle/presentation/act/move.h"
#include "battle/presentation/act/small_orders.h"
#include "battle/state/data/globals.h"

namespace act_testing {
namespace act_orders_move {

using strings = std::vector<std::string>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kSqrt2 = std::sqrt(2.0);

class ActOrdersMove : public ActOrdersFixture {
protected:
    std::shared_ptr<move_t> Move(std::int32_t unit, std::int32_t direction, double duration,
                                 bool first, std::int32_t speed = 0) {
        auto move = std::make_shared<move_t>(&globals_);
        move->unit = unit;
        move->cell_x = 1;
        move->cell_y = 1;
        move->direction = direction;
        move->duration = duration;
        move->first_step = first;
        move->speed_mode = speed;
        return move;
    }
    // The seconds argument of every run built, as the trace writes them.
    strings RunTimes() {
        strings out;
        for (const std::string& call : Built("run")) {
            const std::size_t comma = call.rfind(", ");
            out.push_back(call.substr(comma + 2, call.size() - comma - 3));
        }
        return out;
    }

    tavrin::battle::battle_globals_t globals_;
};

std::string text(double seconds) {
    return battle_kit::number_text(seconds);
}

// ---------------------------------------------------------------- step time

TEST_F(ActOrdersMove, StepTimesFollowTheRhythmOfTheSteps) {
    struct row_t {
        const char* name;
        std::int32_t state_before;
        std::int32_t direction;
        double duration;
        bool first;
        std::int32_t speed;
        double expected;
        std::int32_t state_after;
    };
    const row_t rows[] = {
        // A straight step after a first diagonal one: 0.25 x sqrt 2, later.
        {"straight after diagonal", 1, 0, kNaN, false, 0, 0.25 * kSqrt2 * 0.9999, 1},
        {"diagonal after straight", -1, 3, kNaN, false, 0, 0.25 / kSqrt2 * 0.9999, -1},
        {"same kind", -1, 2, kNaN, false, 0, 0.25 * 0.9999, -1},
        {"after a turn end", 0, 1, kNaN, false, 0, 0.25 * 0.9999, 0},
        // A first step keeps the base and records its kind.
        {"first diagonal, own time", -1, 1, 0.3, true, 0, 0.3 / kSqrt2, 1},
        {"first straight", 1, 4, kNaN, true, 0, 0.25, -1},
        {"fastest first step", 0, 0, kNaN, true, 2, 0.25 * 0.3233333333333333, -1},
        {"fast later step", -1, 0, kNaN, false, 1, 0.25 * 0.49 * 0.9999, -1},
        // The speed factor applies only to the base time.
        {"own time ignores speed", 0, 2, 0.5, false, 2, 0.5 * 0.9999, 0},
    };
    for (const row_t& row : rows) {
        std::int32_t state = row.state_before;
        const auto move = Move(1, row.direction, row.duration, row.first, row.speed);
        EXPECT_EQ(move->step_time(state), row.expected) << row.name;
        EXPECT_EQ(state, row.state_after) << row.name;
    }
}

TEST_F(ActOrdersMove, StepsOfAPassShareTheBattlesRhythmState) {
    // First diagonal -> +1; the straight step after it is long; a turn end
    // that counts a turn clears the state; a later step is then plain.
    perform_orders(F(), order_list_t{Move(1, 1, 0.3, true), Move(1, 2, kNaN, false)});
    EXPECT_EQ(globals_.per_battle.run_step, 1);
    perform_orders(F(), order_list_t{std::make_shared<turnend_t>(globals_, false, true),
                                     Move(1, 4, kNaN, false)});
    EXPECT_EQ(globals_.per_battle.run_step, 0);
    perform_orders(F(), order_list_t{Move(2, 0, kNaN, true, 2)});
    EXPECT_EQ(RunTimes(), (strings{text(0.3 / kSqrt2), text(0.25 * kSqrt2 * 0.9999),
                                   text(0.25 * 0.9999), text(0.25 * 0.3233333333333333)}));
    EXPECT_EQ(globals_.per_battle.run_step, -1);
}

TEST_F(ActOrdersMove, AStepWithoutTheBattlesStateRecordsNothing) {
    move_t move;
    move.direction = 1;
    move.first_step = false;
    std::int32_t state = 0;
    EXPECT_EQ(move.step_time(state), 0.25 * 0.9999);
    // Performed without globals: read as 0, nothing written anywhere.
    auto loose = std::make_shared<move_t>();
    loose->unit = 1;
    loose->first_step = true;
    perform_orders(F(), order_list_t{loose});
    EXPECT_EQ(RunTimes(), (strings{text(0.25)}));
}

// ---------------------------------------------------------------- the chain

TEST_F(ActOrdersMove, AStepBlocksFastForwardRegardsTurnsThenRuns) {
    auto move = Move(4, 2, 0.5, true);
    move->cell_x = 3;
    move->cell_y = 2;
    move->block_fast_forward = true;
    move->regard_unit = 4;
    perform_orders(F(), order_list_t{move});
    Run(1.0);
    const long blocked = IndexOf(" block_fast_forward(");
    const long regarded = IndexOf(" follow(4)");
    const long turned = IndexOf(" turn(4, 2, false, false)");
    const long ran = IndexOf(" run(4, (3, 2), 0.5)");
    ASSERT_GE(blocked, 0);
    EXPECT_LT(blocked, regarded);
    EXPECT_LT(regarded, turned);
    EXPECT_LT(turned, ran);
    // The blocker's token lives until the run has finished.
    EXPECT_NE(H().recorder().lines[static_cast<std::size_t>(blocked)].find("live"),
              std::string::npos);
}

TEST_F(ActOrdersMove, APlainStepOnlyTurnsAndRuns) {
    perform_orders(F(), order_list_t{Move(4, 6, 0.5, true)});
    Run(1.0);
    EXPECT_TRUE(Started("block_fast_forward").empty());
    EXPECT_TRUE(Started("follow").empty());
    EXPECT_LT(IndexOf(" turn(4, 6"), IndexOf(" run(4,"));
}

TEST_F(ActOrdersMove, ConsecutiveStepsOfOneUnitChain) {
    perform_orders(F(), order_list_t{Move(4, 2, 0.5, true), Move(4, 2, 0.5, true)});
    Run(2.0);
    ASSERT_EQ(Started("run").size(), 2u);
    EXPECT_NEAR(StartOf("run", 1) - StartOf("run", 0), 0.5, 2 * kSlack);
}

TEST_F(ActOrdersMove, TwoRunsOfOneWalkGiveTheSameTrace) {
    const auto walk = [this] {
        Restart();
        globals_.reset_all();
        H().recorder().animation_seconds["RUN2"] = 0.8;
        GiveActor(4);
        auto still = std::make_shared<still_t>();
        still->unit = 4;
        still->direction = 1;
        still->run_in_place = true;
        perform_orders(F(), order_list_t{Move(4, 1, kNaN, true), Move(4, 2, kNaN, false), still,
                                         Move(5, 3, 0.3, false, 1)});
        Run(2.0);
        return H().recorder().lines;
    };
    const strings first = walk();
    EXPECT_EQ(walk(), first);
}

// ---------------------------------------------------------------- still

class ActOrdersStill : public ActOrdersFixture {
protected:
    // The run on the spot's end, counted from the turn (the focus's end).
    double RunLength(double run2, bool actor) {
        Restart();
        H().recorder().animation_seconds["RUN2"] = run2;
        if (actor)
            GiveActor(6);
        auto still = std::make_shared<still_t>();
        still->unit = 6;
        still->direction = 3;
        still->run_in_place = true;
        perform_orders(F(), order_list_t{still});
        EXPECT_EQ(H().recorder().motion_completions.size(), 1u);
        if (H().recorder().motion_completions.empty())
            return -1.0;
        const double ended = ExpiryOf(H().recorder().motion_completions[0]);
        return ended - StartOf("turn");
    }
};

TEST_F(ActOrdersStill, TheRunOnTheSpotLastsHalfItsAnimationWithinBounds) {
    // min(r, max(r / 2, 0.375)).
    struct row_t {
        double run2;
        double expected;
    };
    for (const row_t row : {row_t{1.0, 0.5}, row_t{0.5, 0.375}, row_t{0.2, 0.2}}) {
        EXPECT_NEAR(RunLength(row.run2, true), row.expected, kSlack) << "RUN2 " << row.run2;
        EXPECT_EQ(Built("play_motion").size(), 1u);
        EXPECT_NE(Built("play_motion")[0].find("play_motion(6, 111,"), std::string::npos);
    }
}

TEST_F(ActOrdersStill, WithoutActorOrWithABrokenAnimationTheRunEndsAtOnce) {
    EXPECT_NEAR(RunLength(1.0, false), 0.0, kSlack) << "no actor";
    // Mended: a non-finite length counts as none instead of a NaN wait.
    EXPECT_NEAR(RunLength(std::numeric_limits<double>::quiet_NaN(), true), 0.0, kSlack);
    EXPECT_NEAR(RunLength(std::numeric_limits<double>::infinity(), true), 0.0, kSlack);
}

TEST_F(ActOrdersStill, MinusOneKeepsTheFacingAndWithoutRunningNothingMoves) {
    // Without the run on the spot the unit only waits on its token; the
    // unit's next step still follows.
    H().recorder().animation_seconds["RUN2"] = 0.0;
    auto still = std::make_shared<still_t>();
    still->unit = 6;
    still->direction = -1;
    auto next = std::make_shared<move_t>();
    next->unit = 6;
    next->direction = 2;
    next->duration = 0.25;
    perform_orders(F(), order_list_t{still, next});
    Run(1.0);
    EXPECT_TRUE(Built("play_motion").empty());
    EXPECT_EQ(Built("turn"), (strings{"turn(6, 2, false, false)"})) << "only the next step turns";
    EXPECT_EQ(Started("run").size(), 1u);
}

}  // namespace act_orders_move
}  // namespace act_testing
