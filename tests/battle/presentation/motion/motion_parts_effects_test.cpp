// The effect, single-effect, warp, rise and fall parts on acts made by
// hand: the commands they build, the moments the effect part sets, and,
// stepped in frames of 1/64 s, when the chained commands run.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/interface/actor.h"
#include "battle/presentation/interface/implement.h"
#include "battle/rules/range/range_table.h"
#include "motion_parts_fixture.h"

namespace motion_parts_effects_testing {

using namespace motion_parts_testing;

constexpr std::int32_t kEffect = 7;

using MotionPartsEffect = MotionPartsFixture;

// Only an effect id: the effect's moments {travel 0.1, hit 0.3, second 0.5,
// end 1.2} at part time 0.2 give impact 0.5, result 0.7, and stretch finish
// and all_end to 1.4. Without `timed` nothing moves; without a row the
// moments are zero and impact is the part's time.
TEST_F(MotionPartsEffect, TheEffectsMomentsTimeTheAct) {
    H().recorder().effect_moments[kEffect] = {0.1, 0.3, 0.5, 1.2};
    auto act = ActOn({});
    stage_t stage(F());
    timing_t start;
    start.impact = 0.4;
    start.result = 0.6;
    start.finish = 1.0;
    start.all_end = 1.0;
    struct row_t {
        std::int32_t effect;
        bool timed;
        double impact, result, finish, all_end;
    };
    const row_t rows[] = {
        {kEffect, true, 0.5, 0.7, 1.4, 1.4},
        {kEffect, false, 0.4, 0.6, 1.0, 1.0},
        {99, true, 0.2, 0.2, 1.0, 1.0},
    };
    for (const row_t& row : rows) {
        auto part = Part<effect_t>();
        part->effect = row.effect;
        part->timed = row.timed;
        EXPECT_EQ(part->needs_prepare(), row.timed);
        timing_t timing = start;
        part->prepare(stage, *act, 0.2, timing);
        EXPECT_DOUBLE_EQ(timing.impact, row.impact) << row.effect << " " << row.timed;
        EXPECT_DOUBLE_EQ(timing.result, row.result) << row.effect << " " << row.timed;
        EXPECT_DOUBLE_EQ(timing.finish, row.finish) << row.effect << " " << row.timed;
        EXPECT_DOUBLE_EQ(timing.all_end, row.all_end) << row.effect << " " << row.timed;
    }
}

// A second moment before the hit: result = time + 0.2 lies before impact =
// time + 0.5; the performer's settling keeps it strictly after.
TEST_F(MotionPartsEffect, TheResultStaysAfterTheImpact) {
    H().recorder().effect_moments[kEffect] = {0.0, 0.5, 0.2, 1.0};
    auto act = ActOn({});
    stage_t stage(F());
    auto part = Part<effect_t>();
    part->effect = kEffect;
    timing_t timing;
    part->prepare(stage, *act, 0.0, timing);
    EXPECT_DOUBLE_EQ(timing.result, 0.2);
    fill_settle(timing, false);
    EXPECT_GT(timing.result, timing.impact);
}

// The default target is one point, the user's centre (2, 2); the source is
// the user's cell with its kind (100) and sides (the foe byte: 256), its
// facing 2; the struck centres are the hits.
TEST_F(MotionPartsEffect, TheDefaultEffectPlaysAtTheUser) {
    auto part = Part<effect_t>();
    part->effect = kEffect;
    auto act = ActOn({2, 1});
    timing_t timing;
    EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
              strings{"play_effect(7, {[2, 2, 3, 3), 100, 256}, 2, [(2, 2)], [(4, 2)], [], none)"});
}

// The target codes: 0x220000F3 every subject's centre (none without
// subjects); 0x220000F8 and 0x220000FC the struck valets (sides bit 1);
// 0x220000F4 the struck centres; any other code a range, its cells at the
// user's cell turned to its facing (range 0x30 of size 1: (1, 0) and
// (2, 0) from (2, 2); unknown ranges give none).
TEST_F(MotionPartsEffect, TheTargetCodeChoosesTheTargetPoints) {
    auto table = std::make_shared<tavrin::battle::logic::range_table_t>();
    tavrin::battle::logic::rangeinf_t row;
    row.id = 0x30;
    row.size = 1;
    row.offsets = std::make_shared<tavrin::battle::logic::rangeinf_t::offsets_t>();
    row.offsets->lists[0] = {{1, 0}, {2, 0}};
    row.offsets->lists[1] = row.offsets->lists[0];
    table->rows[tavrin::battle::logic::range_key(0x30, 1)] = row;
    globals_.kept.range_table = table;
    struct row_t {
        std::int32_t target;
        std::vector<int> grades;
        std::string targets;
    };
    const row_t rows[] = {
        {0x220000F3, {}, "[]"},
        {0x220000F3, {2, 0}, "[(4, 2), (6, 2)]"},
        {0x220000F8, {2, 2, 0}, "[(6, 2)]"},
        {0x220000FC, {2, 2, 0}, "[(6, 2)]"},
        {0x220000F4, {2, 0, 2}, "[(4, 2), (8, 2)]"},
        {0x30, {}, "[(3, 2), (4, 2)]"},
        {0x31, {}, "[]"},
    };
    for (const row_t& r : rows) {
        auto part = Part<effect_t>();
        part->effect = kEffect;
        part->target = r.target;
        auto act = ActOn(r.grades);
        if (act->subjects.size() > 2)
            act->subjects[1].sides |= 0x02;  // a valet
        timing_t timing;
        const strings built = Only(Perform(*part, *act, 0.0, timing), "build ");
        ASSERT_EQ(built.size(), 1u);
        EXPECT_NE(built[0].find(", 2, " + r.targets + ", "), std::string::npos)
            << std::hex << r.target << ": " << built[0];
    }
}

// Following the user: without an actor no provider is asked for; with one
// the provider of its first attachment point goes with the effect; target
// codes that aim at the struck points never follow.
TEST_F(MotionPartsEffect, TheEffectFollowsTheUsersAttachmentPoint) {
    auto part = Part<effect_t>();
    part->effect = kEffect;
    part->follow_user = true;
    auto act = ActOn({2});
    timing_t timing;
    // The calls built and the locater asked for, not the runs ("t=...").
    const auto asked = [&] {
        strings out;
        for (const std::string& line : Perform(*part, *act, 0.0, timing))
            if (line.rfind("t=", 0) != 0)
                out.push_back(line);
        return out;
    };
    strings lines = asked();
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_NE(lines[0].find(", none)"), std::string::npos) << lines[0];
    H().state().add_actor(std::make_shared<tavrin::Interface::unit_actor_init_t>(
        1, 1, 0, 0.0, false, tavrin::Interface::grid_cell_t{2, 2}));
    lines = asked();
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "locater(1, 0)");
    EXPECT_NE(lines[1].find(", function)"), std::string::npos) << lines[1];
    part->target = 0x220000F7;
    lines = asked();
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_NE(lines[0].find(", none)"), std::string::npos) << lines[0];
}

// The single effect on the user's cell; id 0 shows nothing.
TEST_F(MotionPartsEffect, TheSingleEffectPlaysOnTheUser) {
    auto part = Part<singly_t>();
    auto act = ActOn({2});
    timing_t timing;
    EXPECT_TRUE(Perform(*part, *act, 0.0, timing).empty());
    part->singly = 9;
    EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
              strings{"play_singly(9, [2, 2, 3, 3), [1], [[2, 2, 3, 3)])"});
}

using MotionPartsWarp = MotionPartsFixture;

// Phases other than 1 and 2, and acts without struck targets, issue nothing.
TEST_F(MotionPartsWarp, OnlyPhasesOneAndTwoOfStruckTargetsMove) {
    for (const std::int32_t phase : {0, 3, -1}) {
        auto part = Part<warp_t>();
        part->phase = phase;
        auto act = ActOn({2});
        timing_t timing;
        EXPECT_TRUE(Perform(*part, *act, 0.0, timing).empty()) << phase;
    }
    for (const std::int32_t phase : {1, 2}) {
        auto part = Part<warp_t>();
        part->phase = phase;
        auto act = ActOn({1});
        timing_t timing;
        EXPECT_TRUE(Perform(*part, *act, 0.0, timing).empty()) << phase;
    }
}

// Phase 1 places the carried unit (7) on its start footprint and the
// target on its cell, then single effect 41 and the launch of 1 s; the
// carried unit is never launched. Phase 2 places them on their end
// footprints, lowers the target over 1 s, waits 0.05 s and plays 41 and 40
// at its landing rectangle; only the player's target moves the camera.
TEST_F(MotionPartsWarp, TheStruckTargetsLeaveAndLand) {
    auto act = ActOn({2});
    subject_t& s = act->subjects[0];
    s.to_cell = {6, 5, 7, 6};
    s.carried_units[7] = {{5, 5, 6, 6}, {7, 5, 8, 6}};
    timing_t timing;
    auto lift = Part<warp_t>();
    lift->phase = 1;
    EXPECT_EQ(Only(Perform(*lift, *act, 0.0, timing), "build "),
              (strings{"place_actor(7, (5, 5))", "place_actor(2, (4, 2))",
                       "play_singly(41, [4, 2, 5, 3), [2], [[4, 2, 5, 3)])", "launch(2, 1)"}));
    auto drop = Part<warp_t>();
    drop->phase = 2;
    const strings landing = {"place_actor(7, (7, 5))", "place_actor(2, (6, 5))", "subside(2, 1)",
                             "play_singly(41, [6, 5, 7, 6), [2], [[6, 5, 7, 6)])",
                             "play_singly(40, [6, 5, 7, 6), [2], [[6, 5, 7, 6)])"};
    const strings lines = Perform(*drop, *act, 0.0, timing, 72);
    EXPECT_EQ(Only(lines, "build "), landing);
    // The descent, pushed at the perform, counts frames 1 to 64; the 0.05 s
    // wait starts in frame 64, which it counts, and ends in frame 67.
    const strings ran = Only(lines, "t=");
    EXPECT_NE(std::find(ran.begin(), ran.end(),
                        "1.046875 play_singly(40, [6, 5, 7, 6), [2], [[6, 5, 7, 6)])"),
              ran.end());
    s.sides |= 0x01;
    strings camera = {"reset_follow()", "look_at_cell(2, (6, 5), nan, 0)"};
    camera.insert(camera.end(), landing.begin(), landing.end());
    EXPECT_EQ(Only(Perform(*drop, *act, 0.0, timing), "build "), camera);
}

// The rise: the carried units on their start footprints, 41 at the user's
// cell, the launch over `duration` (1.0 by default).
TEST_F(MotionPartsWarp, TheUserRises) {
    auto part = Part<rise_t>();
    EXPECT_EQ(part->duration, 1.0);
    auto act = ActOn({});
    act->user.carried_units[9] = {{3, 3, 4, 4}, {5, 5, 6, 6}};
    timing_t timing;
    EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
              (strings{"place_actor(9, (3, 3))",
                       "play_singly(41, [2, 2, 3, 3), [1], [[2, 2, 3, 3)])", "launch(1, 1)"}));
}

// The fall with its defaults: placed 60 units above L = centre(aim) - k
// (k = 0.5 for size 1: the aim {3, 4, 4, 5} gives (3, 4)), the descent of
// 1 s, 0.05 s, 41 and 40 at the aim, no pause, the slide back to H =
// centre(to_cell) - k = (2, 2) over 0.5 s on an arc of 1, and 41 at the
// user's rectangle. Pushed at the perform, the descent counts frames 1 to
// 64, the 0.05 s wait frames 64 to 67; a node started during a frame's
// step is counted in that step, so the 0 s pause ends in frame 67 and the
// slide counts frames 67 to 98.
TEST_F(MotionPartsWarp, TheUserFallsOntoTheAimAndSlidesHome) {
    auto part = Part<fall_t>();
    auto act = ActOn({});
    act->aim = {3, 4, 4, 5};
    timing_t timing;
    const strings lines = Perform(*part, *act, 0.0, timing, 100);
    EXPECT_EQ(Only(lines, "build "),
              (strings{"place_actor_at_point(1, (3, 4), 60)", "subside(1, 1)",
                       "play_singly(41, [3, 4, 4, 5), [1], [[3, 4, 4, 5)])",
                       "play_singly(40, [3, 4, 4, 5), [1], [[3, 4, 4, 5)])",
                       "stepback(1, (2, 2), 2, 1, 0.5)",
                       "play_singly(41, [2, 2, 3, 3), [1], [[2, 2, 3, 3)])"}));
    const strings ran = Only(lines, "t=");
    EXPECT_NE(std::find(ran.begin(), ran.end(), "1.046875 stepback(1, (2, 2), 2, 1, 0.5)"),
              ran.end());
    EXPECT_NE(std::find(ran.begin(), ran.end(),
                        "1.53125 play_singly(41, [2, 2, 3, 3), [1], [[2, 2, 3, 3)])"),
              ran.end());
}

// An unset coordinate gives NaN, passed on unchanged; a unit of size 2
// takes k = 1.
TEST_F(MotionPartsWarp, TheFallPassesUnsetCoordinatesOnAsNan) {
    auto part = Part<fall_t>();
    auto act = ActOn({});
    act->aim = {kUnsetValue, 4, 4, 5};
    timing_t timing;
    strings built = Only(Perform(*part, *act, 0.0, timing), "build ");
    ASSERT_FALSE(built.empty());
    EXPECT_EQ(built[0], "place_actor_at_point(1, (nan, 4), 60)");
    act->aim = {3, 4, 5, 6};
    act->user.record = &big_row_;
    act->user.to_cell = {2, 2, 4, 4};
    built = Only(Perform(*part, *act, 0.0, timing), "build ");
    ASSERT_EQ(built.size(), 6u);
    EXPECT_EQ(built[0], "place_actor_at_point(1, (3, 4), 60)");
    EXPECT_EQ(built[4], "stepback(1, (2, 2), 2, 1, 0.5)");
}

}  // namespace motion_parts_effects_testing
