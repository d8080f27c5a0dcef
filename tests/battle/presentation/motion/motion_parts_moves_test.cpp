// The user-move, toss and reciprocation parts on acts made by hand: the
// ready pose the move inserts, and the commands the three build.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "motion_parts_fixture.h"

namespace motion_parts_moves_testing {

using namespace motion_parts_testing;
using tavrin::Interface::floor_point_t;
using tavrin::Interface::grid_cell_t;

constexpr float kNanF = std::numeric_limits<float>::quiet_NaN();
constexpr std::int32_t kUnset = static_cast<std::int32_t>(0x80000000u);

// start 0.5, impact 1.0, result 1.2, follow 1.25, finish 1.5, all_end 2.0.
timing_t move_timing() {
    timing_t t;
    t.start = 0.5;
    t.impact = 1.0;
    t.result = 1.2;
    t.follow = 1.25;
    t.finish = 1.5;
    t.all_end = 2.0;
    return t;
}

std::string move_line(std::uint32_t unit, grid_cell_t to, double seconds, bool trail = false,
                      float height = 0.0f) {
    return battle_kit::call_text("move2", unit, to, std::int32_t{-1}, seconds, trail, height);
}

using MotionPartsUserMove = MotionPartsFixture;

// A user that stays on its cell inserts nothing; a straight move of 3 cells
// inserts a ready pose of 3 / 5 x 0.5 = 0.3 s: the lead starts at the old
// start, every main moment (but follow) moves 0.3 s later, and the pose
// "READY" (mode 3) plays before a main motion of the new all_end - 0.3.
TEST_F(MotionPartsUserMove, TheMoveInsertsItsReadyPose) {
    auto part = Part<user_move_t>();
    EXPECT_TRUE(part->needs_prepare());
    auto act = ActOn({2});
    stage_t stage(F());
    timing_t timing = move_timing();
    part->prepare(stage, *act, 0.0, timing);
    EXPECT_EQ(timing.delay, nullptr);
    EXPECT_DOUBLE_EQ(timing.start, 0.5);
    EXPECT_DOUBLE_EQ(timing.lead_length, 0.0);
    EXPECT_DOUBLE_EQ(timing.all_end, 2.0);

    act->user.to_cell = {5, 2, 6, 3};
    part->prepare(stage, *act, 0.0, timing);
    EXPECT_DOUBLE_EQ(timing.lead_length, 0.3);
    EXPECT_DOUBLE_EQ(timing.lead_start, 0.5);
    EXPECT_DOUBLE_EQ(timing.start, 0.8);
    EXPECT_DOUBLE_EQ(timing.impact, 1.3);
    EXPECT_DOUBLE_EQ(timing.result, 1.5);
    EXPECT_DOUBLE_EQ(timing.finish, 1.8);
    EXPECT_DOUBLE_EQ(timing.all_end, 2.3);
    EXPECT_DOUBLE_EQ(timing.follow, 1.25);
    ASSERT_NE(timing.delay, nullptr);
    EXPECT_DOUBLE_EQ(timing.delay->length, 0.3);
    EXPECT_DOUBLE_EQ(timing.delay->play_length, 2.0);
    EXPECT_EQ(std::string(timing.delay->motion.c_str()), "READY");
    EXPECT_EQ(timing.delay->mode, 3);
}

// The move ends at min(anchor moment + delay, all_end), counted from the
// part's time and never below 0: anchors 0 (0.0), 1 start (0.5), 2 impact
// (1.0), 3 follow (1.25), 4 result (1.2), 5, 6 and -1 all_end (2.0).
TEST_F(MotionPartsUserMove, TheMoveEndsAtItsAnchorCappedAtAllEnd) {
    struct row_t {
        std::int32_t anchor;
        double delay;
        double time;
        double seconds;
    };
    const row_t rows[] = {
        {1, 0.0, 0.0, 0.5},  {1, 0.0, 0.75, 0.0}, {0, 0.25, 0.0, 0.25}, {2, 0.0, 0.25, 0.75},
        {3, 0.0, 0.0, 1.25}, {4, 0.0, 0.0, 1.2},  {5, 0.0, 0.0, 2.0},   {6, 0.0, 0.0, 2.0},
        {-1, 0.0, 0.0, 2.0}, {1, 5.0, 0.0, 2.0},  {1, 0.25, 0.5, 0.25},
    };
    for (const row_t& row : rows) {
        auto part = Part<user_move_t>();
        part->anchor = row.anchor;
        part->delay = row.delay;
        auto act = ActOn({2});
        act->user.to_cell = {5, 2, 6, 3};
        timing_t timing = move_timing();
        EXPECT_EQ(Only(Perform(*part, *act, row.time, timing), "build "),
                  strings{move_line(1, {5, 2}, row.seconds)})
            << row.anchor << " " << row.delay << " " << row.time;
    }
}

// The movers move first, in key order, flat and without trail; then the
// user with its trail and height. Without the camera bit nothing else.
TEST_F(MotionPartsUserMove, OnlyTheUserLeavesATrail) {
    auto part = Part<user_move_t>();
    part->trail = true;
    part->height = 1.5f;
    auto act = ActOn({2});
    act->user.to_cell = {5, 2, 6, 3};
    for (const auto& [id, x] : {std::pair{7u, 8}, std::pair{5u, 9}}) {
        pre_unit_t mover;
        mover.id = id;
        mover.to_cell = {x, 3, x + 1, 4};
        act->movers.emplace(id, std::move(mover));
    }
    timing_t timing = move_timing();
    EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
              (strings{move_line(5, {9, 3}, 0.5), move_line(7, {8, 3}, 0.5),
                       move_line(1, {5, 2}, 0.5, true, 1.5f)}));
}

// The player's move: the camera follows it, and once the user's move ended
// it stops following and looks at the to_cell's centre; the moves hang
// behind the follow.
TEST_F(MotionPartsUserMove, TheCameraFollowsThePlayersMove) {
    auto part = Part<user_move_t>();
    auto act = ActOn({2});
    act->user.sides |= 0x01;
    act->user.to_cell = {5, 2, 6, 3};
    timing_t timing = move_timing();
    const strings lines = Perform(*part, *act, 0.0, timing, 40);
    EXPECT_EQ(Only(lines, "build "),
              (strings{"follow(1)", move_line(1, {5, 2}, 0.5), "reset_follow()",
                       battle_kit::call_text("look_at_position", std::int32_t{1},
                                             floor_point_t{5.0f, 2.0f}, kNanF)}));
    const strings ran = Only(lines, "t=");
    ASSERT_EQ(ran.size(), 5u) << testing::PrintToString(lines);
    // Pushed on a finished node, the follow starts at once (t = 0).
    EXPECT_EQ(ran[0], "0 follow(1)");
    EXPECT_EQ(ran[1], "0 " + move_line(1, {5, 2}, 0.5));
    EXPECT_EQ(ran[2], "0.5 end " + move_line(1, {5, 2}, 0.5));
    EXPECT_EQ(ran[3], "0.5 reset_follow()");
}

// A skipped act moves no one.
TEST_F(MotionPartsUserMove, ASkippedActMovesNoOne) {
    auto part = Part<user_move_t>();
    auto act = ActOn({2});
    act->user.sides |= 0x01;
    act->user.to_cell = {5, 2, 6, 3};
    timing_t timing = move_timing();
    EXPECT_TRUE(Perform(*part, *act, 0.0, timing, 2, true).empty());
}

using MotionPartsToss = MotionPartsFixture;

// Defaults: a jump of 1.0 s up to height 1.0 and down (span 1.0); span
// 0.5 stops at the top. The skip flag does not matter.
TEST_F(MotionPartsToss, TheUserJumpsInPlace) {
    auto part = Part<toss_t>();
    auto act = ActOn({});
    timing_t timing;
    EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
              strings{battle_kit::call_text("toss", 1u, 1.0f, 1.0, 1.0)});
    part->span = 0.5;
    EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing, 0, true), "build "),
              strings{battle_kit::call_text("toss", 1u, 1.0f, 1.0, 0.5)});
}

using MotionPartsRecipro = MotionPartsFixture;

// Target 1 goes to the aim's centre, any other target to the to_cell's
// origin; the offsets add unless NaN; an unset to_cell gives NaN whatever
// the offsets. The command gets the user's cell and the three times.
TEST_F(MotionPartsRecipro, ThePointComesFromTheTargetAndOffsets) {
    struct row_t {
        std::int32_t target;
        float dx, dy;
        bool unset;
        floor_point_t point;
    };
    const row_t rows[] = {
        {0, 0.0f, 0.0f, false, {2.0f, 2.0f}},    {0, 0.5f, -1.0f, false, {2.5f, 1.0f}},
        {1, 0.0f, 0.0f, false, {4.5f, 2.5f}},    {1, 0.5f, kNanF, false, {5.0f, 2.5f}},
        {7, kNanF, 0.25f, false, {2.0f, 2.25f}}, {0, 1.0f, 1.0f, true, {kNanF, kNanF}},
    };
    for (const row_t& row : rows) {
        auto part = Part<recipro_t>();
        part->target = row.target;
        part->offset_x = row.dx;
        part->offset_y = row.dy;
        part->go_end = 0.25;
        part->stay_end = 0.5;
        part->back_end = 0.75;
        auto act = ActOn({2});
        act->aim = {4, 2, 6, 4};
        if (row.unset)
            act->user.to_cell = {kUnset, kUnset, kUnset, kUnset};
        const grid_cell_t home = {act->user.to_cell.x0, act->user.to_cell.y0};
        timing_t timing;
        EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
                  strings{battle_kit::call_text("recipro", 1u, home, row.point, 0.25, 0.5, 0.75)})
            << row.target << " " << row.dx << " " << row.dy;
    }
}

// All times 0: the command is over after the first frame (the actor is
// back on its cell, no longer busy); with times 0.25 it still runs. A
// skipped act sends no one.
TEST_F(MotionPartsRecipro, ZeroTimesEndAtOnceAndSkipSendsNoOne) {
    auto part = Part<recipro_t>();
    auto act = ActOn({});
    timing_t timing;
    Perform(*part, *act, 0.0, timing, 1);
    EXPECT_FALSE(F().is_actor_busy(1));
    part->back_end = 0.25;
    Perform(*part, *act, 0.0, timing, 1);
    EXPECT_TRUE(F().is_actor_busy(1));
    Frames(16);
    EXPECT_FALSE(F().is_actor_busy(1));
    EXPECT_TRUE(Perform(*part, *act, 0.0, timing, 2, true).empty());
}

}  // namespace motion_parts_moves_testing
