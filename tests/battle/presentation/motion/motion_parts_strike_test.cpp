// The step and damage parts on acts made by hand: the commands they build
// and, stepped in frames of 1/64 s, when the timed ones run.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/interface/warp_record.h"
#include "motion_parts_fixture.h"

namespace motion_parts_strike_testing {

using namespace motion_parts_testing;
using tavrin::Interface::actors_port_t;
using tavrin::Interface::floor_point_t;
using tavrin::Interface::grid_cell_t;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// The recorded step of `unit` by a distance.
std::string step_line(std::uint32_t unit, grid_cell_t home, std::int32_t direction, float out_h,
                      double out_t, double hold, double back_t, float distance, float back_h,
                      bool warp = false) {
    actors_port_t::step_t s;
    s.home = home;
    s.direction = direction;
    s.out_height = out_h;
    s.out_time = out_t;
    s.return_start = hold;
    s.back_time = back_t;
    s.distance = distance;
    s.back_height = back_h;
    if (warp)
        s.warp = std::make_shared<int>(0);
    return battle_kit::call_text("step", unit, s);
}

// A timing record: impact 0.5, follow_gap 0.25, follow 0.75, result 0.6,
// all_end 2.0.
timing_t strike_timing() {
    timing_t t;
    t.impact = 0.5;
    t.follow_gap = 0.25;
    t.follow = 0.75;
    t.result = 0.6;
    t.finish = 2.0;
    t.all_end = 2.0;
    return t;
}

using MotionPartsStep = MotionPartsFixture;

// No arguments, no option bits: the user steps 0.45 cells along its facing
// (2) with no arc, out in 0.1 s, holding until follow_gap + impact + 0.25 =
// 1.0, back in the command's default (NaN), with the act's warp record as
// its completion. Preparing sets `stepping`.
TEST_F(MotionPartsStep, TheDefaultEntryLungesTheUser) {
    auto part = Part<step_t>();
    EXPECT_TRUE(part->self);
    EXPECT_FALSE(part->others || part->struck || part->supported);
    auto act = ActOn({2});
    act->warp = std::make_shared<tavrin::Interface::warp_t>();
    timing_t timing = strike_timing();
    stage_t stage(F());
    part->prepare(stage, *act, 0.0, timing);
    EXPECT_TRUE(timing.stepping);
    EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
              strings{step_line(1, {2, 2}, 2, 0.0f, 0.1, 1.0, std::nan(""), 0.45f, kNan, true)});
}

// The hold: min(anchor moment + delay, all_end) - time, at least 0.
// Anchors 1 follow_gap + impact (0.75), 2 follow (0.75), 3 result (0.6),
// anything else all_end (2.0).
TEST_F(MotionPartsStep, TheHoldEndsAtItsAnchorCappedAtAllEnd) {
    struct row_t {
        std::int32_t anchor;
        double delay;
        double time;
        double all_end;
        double hold;
    };
    const row_t rows[] = {
        {1, 0.25, 0.0, 2.0, 1.0}, {1, 0.25, 0.0, 0.8, 0.8}, {1, 0.25, 1.5, 2.0, 0.0},
        {2, 0.0, 0.0, 2.0, 0.75}, {3, 0.0, 0.0, 2.0, 0.6},  {0, 0.0, 0.0, 2.0, 2.0},
        {5, 0.0, 0.0, 2.0, 2.0},  {4, -0.5, 0.0, 2.0, 1.5}, {3, 0.0, 0.5, 2.0, 0.1},
    };
    for (const row_t& row : rows) {
        auto part = Part<step_t>();
        part->hold_anchor = row.anchor;
        part->hold_delay = row.delay;
        auto act = ActOn({});
        timing_t timing = strike_timing();
        timing.all_end = row.all_end;
        const strings built = Only(Perform(*part, *act, row.time, timing), "build ");
        ASSERT_EQ(built.size(), 1u);
        EXPECT_NEAR(NumberAfter(built[0], "return at "), row.hold, 1e-12)
            << "anchor " << row.anchor << " time " << row.time;
    }
}

// Large units: the distance |d| + s - 1.5 with d's sign, times 2^(1/3) on
// a diagonal facing, unless fixed; heights times sqrt(size), or sqrt(2) for
// a unit of size 1 with side bit 2, 3 or 10.
TEST_F(MotionPartsStep, LargeUnitsStepFartherAndHigher) {
    struct row_t {
        const char* what;
        bool big;
        std::int32_t facing;
        bool fixed;
        float distance;
        std::uint32_t sides;
        double expected_distance;
        double expected_height;
    };
    const row_t rows[] = {
        {"size 1", false, 2, false, 0.45f, 0, 0.45, 1.0},
        {"size 2", true, 2, false, 0.45f, 0, 0.95, std::sqrt(2.0)},
        {"size 2 diagonal", true, 3, false, 0.45f, 0, 0.95 * std::cbrt(2.0), std::sqrt(2.0)},
        {"size 2 fixed", true, 2, true, 0.45f, 0, 0.45, std::sqrt(2.0)},
        {"size 2 backward", true, 2, false, -0.45f, 0, -0.95, std::sqrt(2.0)},
        {"size 1 side bit 10", false, 2, false, 0.45f, 1u << 10, 0.45, std::sqrt(2.0)},
        {"size 1 side bit 4", false, 2, false, 0.45f, 1u << 4, 0.45, 1.0},
    };
    for (const row_t& row : rows) {
        auto part = Part<step_t>();
        part->fixed_distance = row.fixed;
        part->distance = row.distance;
        part->height = 1.0f;
        auto act = ActOn({});
        act->user.direction = row.facing;
        act->user.sides = row.sides;
        if (row.big)
            act->user.record = &big_row_;
        timing_t timing = strike_timing();
        const strings built = Only(Perform(*part, *act, 0.0, timing), "build ");
        ASSERT_EQ(built.size(), 1u) << row.what;
        EXPECT_NEAR(NumberAfter(built[0], "distance "), row.expected_distance, 1e-6) << row.what;
        EXPECT_NEAR(NumberAfter(built[0], "out "), row.expected_height, 1e-6) << row.what;
        EXPECT_NE(built[0].find("back nan "), std::string::npos) << "NaN stays NaN: " << built[0];
    }
}

// Targets step by their kind: struck (grade 2) with `struck`, supported
// with `supported`, the others with `others`; the direction is away from
// the user, (2 + 4) mod 8 = 6, and -1 for a facing of 8 or more.
TEST_F(MotionPartsStep, TargetsStepAwayByTheirKind) {
    auto act = ActOn({2, 0, 0});
    act->subjects[1].supporter_id = 300;
    FillLists(*act);
    timing_t timing = strike_timing();
    auto part = Part<step_t>();
    part->self = false;
    part->others = true;
    EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
              strings{step_line(4, {8, 2}, 6, 0.0f, 0.1, 1.0, std::nan(""), 0.45f, kNan)});
    part->struck = true;
    part->supported = true;
    part->others = false;
    EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
              (strings{step_line(2, {4, 2}, 6, 0.0f, 0.1, 1.0, std::nan(""), 0.45f, kNan),
                       step_line(3, {6, 2}, 6, 0.0f, 0.1, 1.0, std::nan(""), 0.45f, kNan)}));
    act->user.direction = 8;
    const strings built = Only(Perform(*part, *act, 0.0, timing), "build ");
    ASSERT_EQ(built.size(), 2u);
    EXPECT_NE(built[0].find("direction -1"), std::string::npos) << built[0];
}

// Toward the user: the destination is C + distance x (P - C), P the user's
// centre (2, 2), C the target's centre; a target larger than the user aims
// at P moved by -(2 - 1) x 0.5 on both axes. A distance of 1 reaches P.
TEST_F(MotionPartsStep, TowardTheUserAimsAtItsCentre) {
    auto act = ActOn({2, 2});
    subject_t& big = act->subjects[1];
    big.record = &big_row_;
    big.cell = big.to_cell = {6, 2, 8, 4};  // centre (6.5, 2.5)
    timing_t timing = strike_timing();
    auto part = Part<step_t>();
    part->self = false;
    part->others = part->struck = true;
    part->toward_user = true;
    part->distance = 1.0f;
    strings built = Only(Perform(*part, *act, 0.0, timing), "build ");
    ASSERT_EQ(built.size(), 2u);
    EXPECT_NE(built[0].find("target (2, 2)"), std::string::npos) << built[0];
    EXPECT_NE(built[1].find("target (1.5, 1.5)"), std::string::npos) << built[1];
    EXPECT_NE(built[1].find("direction 6"), std::string::npos) << built[1];
    part->distance = 0.45f;
    built = Only(Perform(*part, *act, 0.0, timing), "build ");
    ASSERT_EQ(built.size(), 2u);
    // (4, 2) + 0.45 x ((2, 2) - (4, 2)) = (3.1, 2); (6.5, 2.5) + 0.45 x
    // ((1.5, 1.5) - (6.5, 2.5)) = (4.25, 2.05).
    const std::string second = built[1].substr(built[1].find("target ("));
    EXPECT_NEAR(NumberAfter(built[0], "target ("), 3.1, 1e-6);
    EXPECT_NEAR(NumberAfter(second, "target ("), 4.25, 1e-6);
    EXPECT_NEAR(NumberAfter(second, ", "), 2.05, 1e-6);
}

TEST_F(MotionPartsStep, SkipIssuesNothing) {
    auto part = Part<step_t>();
    part->others = part->struck = true;
    auto act = ActOn({2});
    timing_t timing = strike_timing();
    EXPECT_TRUE(Only(Perform(*part, *act, 0.0, timing, 0, true), "build ").empty());
}

using MotionPartsDamage = MotionPartsFixture;

// Mode 0 fades in only the targets taken hidden, 0.25 s before impact
// (1.0): a wait of 0.75 s from the first frame ends in frame 48.
TEST_F(MotionPartsDamage, ModeZeroRevealsOnlyHiddenTargets) {
    auto part = Part<damage_t>();
    part->mode = 0;
    timing_t timing = strike_timing();
    timing.impact = 1.0;
    auto none = ActOn({});
    EXPECT_TRUE(Perform(*part, *none, 0.0, timing, 8).empty());
    auto act = ActOn({2, 2, 2});
    act->subjects[0].ai_side = true;
    act->subjects[2].ai_side_again = true;
    const strings lines = Perform(*part, *act, 0.0, timing, 64);
    const std::string shown2 = "show_actor(2, live, not at once, not at once, 0)";
    const std::string shown4 = "show_actor(4, live, not at once, not at once, 0)";
    EXPECT_EQ(Only(lines, "build "), (strings{shown2, shown4}));
    const strings ran = Only(lines, "t=");
    EXPECT_NE(std::find(ran.begin(), ran.end(), "0.75 " + shown2), ran.end());
    EXPECT_NE(std::find(ran.begin(), ran.end(), "0.75 " + shown4), ran.end());
    EXPECT_EQ(std::find(ran.begin(), ran.end(), "0.734375 " + shown2), ran.end());
}

// The damage motion 11 + variant, clamped to 11..111 in 64 bits; the motion
// option only at the unit's first reaction.
TEST_F(MotionPartsDamage, TheVariantIsClampedToTheDamageMotions) {
    struct row_t {
        std::int32_t variant;
        std::int32_t motion;
    };
    for (const row_t row : {row_t{0, 11}, row_t{50, 61}, row_t{200, 111}, row_t{-5, 11},
                            row_t{std::numeric_limits<std::int32_t>::max(), 111}}) {
        auto part = Part<damage_t>();
        part->mode = 1;
        part->variant = row.variant;
        auto act = ActOn({2});
        timing_t timing = strike_timing();
        EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
                  strings{"play_motion(2, " + std::to_string(row.motion) + ", live, null, true)"})
            << "variant " << row.variant;
        EXPECT_TRUE(act->subjects[0].reacted);
        EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
                  strings{"play_motion(2, " + std::to_string(row.motion) + ", live, null, false)"})
            << "the second reaction has no option";
    }
}

// Mode 2 turns the targets to the blow and nothing else; mode 3 adds the
// motion (struck) and the recoil (supported).
TEST_F(MotionPartsDamage, ModeTwoOnlyTurns) {
    auto part = Part<damage_t>();
    part->mode = 2;
    auto act = ActOn({2, 0});
    act->subjects[0].direction_index = 3;
    act->subjects[1].direction_index = 5;
    act->subjects[1].supporter_id = 100;
    FillLists(*act);
    timing_t timing = strike_timing();
    EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
              (strings{"turn(2, 3, false, false)", "turn(3, 5, false, false)"}));
}

// A target that supports itself (supporter kind = its own kind 100) plays
// "FIRE" and recoils 0.3 cells away from the blow (5 + 4) mod 8 = 1,
// holding p = max(result - impact, 0.625) = 0.625; no "ef228". An
// off-field supporter (kind 300) shows its portrait for q = 1.0 s and
// "ef228" plays 0.1 s later (frame 7).
TEST_F(MotionPartsDamage, SupportersFireAndRecoil) {
    auto part = Part<damage_t>();
    auto act = ActOn({0});
    subject_t& s = act->subjects[0];
    s.direction_index = 5;
    s.supporter_id = 100;
    FillLists(*act);
    timing_t timing = strike_timing();
    const std::string recoil = step_line(2, {4, 2}, 1, 0.0f, 0.1, 0.625, 0.2, 0.3f, 0.0f);
    EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing, 16), "build "),
              (strings{"turn(2, 5, false, false)",
                       "play_animation(2, \"FIRE\", false, 3, 1, null, 0)", recoil}));
    s.supporter_id = 300;
    const strings lines = Perform(*part, *act, 0.0, timing, 16);
    const strings built = Only(lines, "build ");
    ASSERT_EQ(built.size(), 4u);
    EXPECT_EQ(built[1].rfind("satellite(300, (", 0), 0u) << built[1];
    EXPECT_NE(built[1].find(", \"SUPPORT\", {3, true}, 1, 0.2, 0.3)"), std::string::npos)
        << built[1];
    EXPECT_EQ(built[2], "se(\"ef228\", 1)");
    EXPECT_EQ(built[3], recoil);
    const strings ran = Only(lines, "t=");
    EXPECT_NE(std::find(ran.begin(), ran.end(), "0.109375 se(\"ef228\", 1)"), ran.end());
}

// A supporter on the field (unit 3 at (4, 5)) turns with the blow (5),
// fires holding the shot token and makes its shot move from its centre
// toward the target's (4, 2): the angle to it (grid north, 0) minus pi / 2,
// over the distance 3, out 0.1 s, holding q = 1.0, back 0.2 s; the token is
// released at the end of that chain (one frame after the move ends).
TEST_F(MotionPartsDamage, AnOnFieldSupporterShootsTowardTheTarget) {
    auto part = Part<damage_t>();
    auto act = ActOn({0});
    auto supporter = Unit(3, 0, 1, 4, 5);
    keep_.push_back(supporter);
    subject_t& s = act->subjects[0];
    s.direction_index = 5;
    s.supporter_id = 300;
    s.supporter_unit = 3;
    FillLists(*act);
    timing_t timing = strike_timing();
    const strings built = Only(Perform(*part, *act, 0.0, timing), "build ");
    ASSERT_EQ(built.size(), 6u) << testing::PrintToString(built);
    EXPECT_EQ(built[0], "turn(2, 5, false, false)");
    EXPECT_EQ(built[1], "turn(3, 5, false, false)");
    EXPECT_EQ(built[2], "play_animation(3, \"FIRE\", false, 3, 1, live, 0)");
    EXPECT_EQ(built[3].rfind("step(3, {from (4, 5) angle -1.57079", 0), 0u) << built[3];
    EXPECT_NE(built[3].find(", out 0 0.1, return at 1, back 0 0.2, warp null, distance 3}"),
              std::string::npos)
        << built[3];
    EXPECT_EQ(built[4], "se(\"ef228\", 1)");
    EXPECT_EQ(built[5], step_line(2, {4, 2}, 1, 0.0f, 0.1, 0.625, 0.2, 0.3f, 0.0f));
}

// A motion release keyed by a NaN time (an offset with a NaN all_end) is
// keyed 0.0: the token goes on the first frame.
TEST_F(MotionPartsDamage, ANanReleaseTimeCountsAsZero) {
    auto part = Part<damage_t>();
    part->mode = 1;
    auto act = ActOn({2});
    act->subjects[0].result_offset = 0.5;
    timing_t timing = strike_timing();
    timing.all_end = std::nan("");
    Perform(*part, *act, 0.0, timing);
    const auto& held = H().recorder().motion_completions;
    ASSERT_EQ(held.size(), 1u);
    EXPECT_FALSE(held[0].expired());
    Frames(1);
    EXPECT_TRUE(held[0].expired());
}

// A knock-back chain of three: the struck unit reacts at once (at the
// perform), the two it knocked on 1/15 s after their crash delays (0.2 and
// 0.4: waits started at the perform count frames from the first, so they
// end in frames 18 and 30). hold0 = max(result - time, 0.5) = 1.0; the held
// pose lasts until the longest crash delay + hold0 = 1.4 (frame 90); the
// chain's own motions (offset 0) until max(0 + all_end, hold0) = 1.5
// (frame 96).
TEST_F(MotionPartsDamage, APileUpReactsInTurnAndHoldsUntilTheLongest) {
    auto part = Part<damage_t>();
    part->mode = 1;
    auto act = ActOn({2});
    auto second = Unit(3, 0, 1, 5, 2);
    auto third = Unit(4, 0, 1, 6, 2);
    keep_.push_back(second);
    keep_.push_back(third);
    auto e1 = std::make_shared<pileup_t>(*second);
    auto e2 = std::make_shared<pileup_t>(*third);
    e1->crash_delay = 0.2;
    e2->crash_delay = 0.4;
    e1->pile = e2;
    act->subjects[0].pile = e1;
    timing_t timing = strike_timing();
    timing.result = 1.0;
    timing.all_end = 1.5;
    timing.finish = 1.5;
    const strings lines = Perform(*part, *act, 0.0, timing, 89);
    EXPECT_EQ(Only(lines, "t="), (strings{"0 play_motion(2, 11, live, null, true)",
                                          "0.28125 play_motion(3, 11, live, null, true)",
                                          "0.46875 play_motion(4, 11, live, null, true)"}));
    const auto& held = H().recorder().motion_completions;
    ASSERT_EQ(held.size(), 3u);
    EXPECT_FALSE(held[0].expired()) << "still held at 89/64 s";
    Frames(1);
    EXPECT_TRUE(held[0].expired()) << "released at 90/64 s";
    Frames(5);
    EXPECT_FALSE(held[1].expired());
    EXPECT_FALSE(held[2].expired());
    Frames(1);
    EXPECT_TRUE(held[1].expired());
    EXPECT_TRUE(held[2].expired());
}

// A downed target keeps its damage pose (motion 6) with its actor; with
// bit 8 (mode 11) it plays its damage motion but keeps no pose.
TEST_F(MotionPartsDamage, DownedUnitsKeepTheirPoseUnlessBitEight) {
    auto part = Part<damage_t>();
    auto act = ActOn({2});
    act->subjects[0].state = 1;
    timing_t timing = strike_timing();
    EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
              (strings{"play_motion(2, 11, live, null, true)",
                       "play_motion(2, 6, live, null, false)", "keep_with_actor(2, live)"}));
    part->mode = 11;
    act->subjects[0].reacted = false;
    EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
              strings{"play_motion(2, 11, live, null, true)"});
}

// The acting unit among the struck plays its damage motion with the short
// form and ends it after hold0 = max(0.6 - 0, 0.5) = 0.6 s (frame 39).
TEST_F(MotionPartsDamage, TheUserEndsItsOwnDamageMotion) {
    auto part = Part<damage_t>();
    part->mode = 1;
    auto act = ActOn({});
    act->subjects.emplace_back(*keep_.front());
    act->subjects.back().result_grade = 2;
    FillLists(*act);
    timing_t timing = strike_timing();
    const strings lines = Perform(*part, *act, 0.0, timing, 48);
    EXPECT_EQ(Only(lines, "build "),
              (strings{"play_motion(1, 11, gone, null, false)", "end_one_shot(1)"}));
    const strings ran = Only(lines, "t=");
    EXPECT_NE(std::find(ran.begin(), ran.end(), "0.609375 end_one_shot(1)"), ran.end());
}

}  // namespace motion_parts_strike_testing
