// The timing record of an act: the time of a part entry from its anchor
// bits, and the performer's filling steps with the ready pose.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "act_fixture.h"
#include "battle/presentation/act/timing.h"
#include "battle/presentation/interface/actor.h"
#include "battle/presentation/interface/implement.h"

namespace act_testing {
namespace {

using ActTiming = ActFixture;
using tavrin::Interface::grid_rect_t;

// A NaN is unequal even to itself, so a result expected to be NaN has to be checked with
// std::isnan and not with EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The fixture motion of the kit's "ATTACK0": R0..R4 = 0.25 .. 1.25.
timing_t attack_timing() {
    // Gives start 0.25, impact 0.5, result 0.75, finish 1.0 and recover 1.25, with follow 0.75 and
    // all_end 1.0 derived from them. The steps change the record in place, so tests take a new one
    // for each case.
    timing_t t;
    fill_base(t, {0.25, 0.5, 0.75, 1.0, 1.25});
    return t;
}

TEST_F(ActTiming, APartTimeFromItsAnchors) {
    // The five moments all differ, so reading the wrong one shows in the sum. 0x100 counts from
    // zero, 0x200 from start, 0x400 from impact, 0x800 from follow and 0x1000 from result; with no
    // anchor bit the offset counts from finish, as in 3.0 + 0.1. With two anchors the lower bit
    // gives B and the higher gives C: for 0x200 | 0x1000 and offset 1.0, 2.0 + (1.0 - 2.0) x 0.5 =
    // 1.5.
    timing_t t;
    t.start = 0.5;
    t.impact = 1.0;
    t.follow = 1.25;
    t.result = 2.0;
    t.finish = 3.0;
    const struct {
        std::uint32_t flags;
        double offset;
        double time;
    } cases[] = {
        {0x100, 0.25, 0.25},
        {0x200, 0.25, 0.75},
        {0x400, -0.5, 0.5},
        {0x800, 0.0, 1.25},
        {0x1000, 1.0, 3.0},
        {0x0, 0.1, 3.1},
        // Bits outside the anchors count for nothing.
        {0x10000 | 0x400, 0.25, 1.25},
        // Two anchors: C + (offset - C) x B.
        {0x100 | 0x400, 0.25, 1.0},
        {0x100 | 0x400, 7.0, 1.0},
        {0x100 | 0x400, -3.0, 1.0},
        {0x200 | 0x400, 2.0, 1.5},
        {0x200 | 0x1000, 1.0, 1.5},
        {0x1000 | 0x200, 1.0, 1.5},
        // A third anchor is not read.
        {0x200 | 0x400 | 0x800, 2.0, 1.5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolve_part_time(t, c.flags, c.offset), c.time)
            << std::hex << "flags 0x" << c.flags << std::dec << ", offset " << c.offset;
}

TEST_F(ActTiming, TwoAnchorsAtTheZeroStartGiveTheSecond) {
    timing_t t;
    // With B at zero the product vanishes whatever the offset: 1.0 + (5.0 - 1.0) x 0 = 1.0.
    t.start = 0.0;
    t.impact = 1.0;
    EXPECT_EQ(resolve_part_time(t, 0x200 | 0x400, 5.0), 1.0);
}

TEST_F(ActTiming, AnOffsetEqualToTheSecondAnchorIsThatAnchor) {
    timing_t t;
    // The NaN start shows which path was taken: an offset equal to C has to return before the
    // product is formed, while any other offset lets the NaN through.
    t.start = kNaN;
    t.impact = 1.0;
    EXPECT_EQ(resolve_part_time(t, 0x200 | 0x400, 1.0), 1.0) << "not C + 0 x NaN";
    EXPECT_TRUE(std::isnan(resolve_part_time(t, 0x200 | 0x400, 2.0)));
}

TEST_F(ActTiming, TheBaseTimingComesFromTheMotionPoints) {
    timing_t t;
    // These three are stale values from an earlier use; fill_base has to clear them, or an old
    // pose and lead would leak into the new act.
    t.delay = std::make_shared<timing_t::delay_t>();
    t.stepping = true;
    t.lead_length = 4.0;
    fill_base(t, {0.25, 0.5, 0.75, 1.0, 1.25});
    EXPECT_EQ(t.start, 0.25);
    EXPECT_EQ(t.impact, 0.5);
    EXPECT_EQ(t.result, 0.75);
    EXPECT_EQ(t.finish, 1.0);
    EXPECT_EQ(t.recover, 1.25);
    EXPECT_EQ(t.lead_start, 0.0);
    EXPECT_EQ(t.follow, 0.75);
    EXPECT_EQ(t.rejoin, 0.0);
    EXPECT_EQ(t.all_end, 1.0);
    EXPECT_EQ(t.follow_gap, 0.25);
    EXPECT_EQ(t.lead_length, 0.0);
    EXPECT_FALSE(t.stepping);
    EXPECT_EQ(t.delay, nullptr);

    // An impact after the result: follow is the later one.
    fill_base(t, {0.0, 1.0, 0.5, 2.0, 2.0});
    EXPECT_EQ(t.follow, 1.0);
    EXPECT_EQ(t.follow_gap, 0.0);
}

TEST_F(ActTiming, TheFacadeReadsThePointsOfTheUsersPuppet) {
    // Only unit 5 gets an actor. An unknown motion name and a unit without an actor both answer
    // with default points instead of failing.
    H().state().add_actor(std::make_shared<tavrin::Interface::unit_actor_init_t>(
        5, 1005, 0, 1.0, true, tavrin::Interface::grid_cell_t{2, 3}));
    const tavrin::basic_string_t<char> attack("ATTACK0");
    EXPECT_EQ(F().motion_points(5, attack), (motion_points_t{0.25, 0.5, 0.75, 1.0, 1.25}));
    EXPECT_EQ(F().motion_points(5, tavrin::basic_string_t<char>("NO SUCH")), motion_points_t{});
    EXPECT_EQ(F().motion_points(6, attack), motion_points_t{}) << "no actor";
}

TEST_F(ActTiming, TheSpecialMotionAndANamelessActHaveNoPoints) {
    H().state().add_actor(std::make_shared<tavrin::Interface::unit_actor_init_t>(
        5, 1005, 0, 1.0, true, tavrin::Interface::grid_cell_t{2, 3}));
    const tavrin::basic_string_t<char> attack("ATTACK0");
    EXPECT_EQ(user_motion_points(F(), 5, 0x23000001, attack),
              (motion_points_t{0.25, 0.5, 0.75, 1.0, 1.25}));
    // The motion name is the one that just gave points, so the act's number alone decides here.
    EXPECT_EQ(user_motion_points(F(), 5, 0x23000005, attack), motion_points_t{});
    EXPECT_EQ(user_motion_points(F(), 5, 0x23000001, tavrin::basic_string_t<char>()),
              motion_points_t{});
}

TEST_F(ActTiming, EqualImpactAndResultPointsPutTheResultOneStepLater) {
    timing_t t;
    fill_base(t, {0.0, 0.5, 0.5, 1.0, 1.0});
    // The order matters: the clamp may pull the result back to the finish, and the settling step
    // then derives follow and rejoin from the final result.
    fill_result_clamp(t, 0);
    fill_settle(t, false);
    EXPECT_EQ(t.result, std::nextafter(0.5, 1.0));
    EXPECT_GT(t.result, t.impact);
    EXPECT_EQ(t.follow, t.result);
    EXPECT_EQ(t.rejoin, t.result);
}

TEST_F(ActTiming, AShortApproachLeadsByExactlySeventeenHundredths) {
    // At a distance of 1 or less the growing part is zero, so the speed of 2 changes nothing. The
    // old start 0.25 becomes lead_start, and the moments from impact to rejoin collapse onto the
    // new start, 0.42.
    for (const float distance : {1.0f, 0.5f, 0.0f, -2.0f}) {
        timing_t t = attack_timing();
        fill_approach(t, distance, 2.0f);
        EXPECT_EQ(t.lead_length, 0.17) << distance;
        EXPECT_EQ(t.lead_start, 0.25);
        EXPECT_EQ(t.start, 0.25 + 0.17);
        EXPECT_EQ(t.impact, t.start);
        EXPECT_EQ(t.result, t.start);
        EXPECT_EQ(t.follow, t.start);
        EXPECT_EQ(t.rejoin, t.start);
        EXPECT_EQ(t.finish, 1.0) << "the motion's own finish is later";
        EXPECT_EQ(t.all_end, 1.0);
        EXPECT_EQ(t.recover, 1.25);
        EXPECT_EQ(t.follow_gap, 0.25);
    }
}

TEST_F(ActTiming, ALongApproachGrowsWithTheTwoThirdsPower) {
    timing_t t = attack_timing();
    // (9 - 1)^(2/3) = 4, at half speed 2, plus 0.17.
    fill_approach(t, 9.0f, 0.5f);
    // The power is inexact, so only the length gets a tolerance; the moments below are compared
    // exactly against the length actually computed. The start, about 2.42, has passed the motion's
    // finish of 1.0, so finish and all_end move with it.
    EXPECT_NEAR(t.lead_length, 2.17, 1e-12);
    EXPECT_EQ(t.start, 0.25 + t.lead_length);
    EXPECT_EQ(t.finish, 0.25 + t.lead_length + 2.220446049250313e-16);
    EXPECT_EQ(t.all_end, t.finish);
}

TEST_F(ActTiming, AnApproachEndsStrictlyBeforeTheFinish) {
    timing_t t;
    // All points are zero, so the approach alone sets the times. The finish lies about 2.2e-16
    // after 0.17, while one double step there is about 2.8e-17, which leaves room for the result
    // to sit one step after the impact and still before the finish.
    fill_base(t, {});
    fill_approach(t, 1.0f, 1.0f);
    EXPECT_EQ(t.start, 0.17);
    EXPECT_GT(t.finish, t.start);
    EXPECT_EQ(t.all_end, t.finish);
    fill_result_clamp(t, 0);
    fill_settle(t, true);
    EXPECT_EQ(t.result, std::nextafter(0.17, 1.0));
    EXPECT_EQ(t.rejoin, t.result - t.impact + t.lead_start);
}

TEST_F(ActTiming, TheResultIsClampedToTheFinishUnlessTheOptionKeepsIt) {
    // Only bit 0x02 counts: 0x00 and 0x01 cut 1.5 down to the finish at 1.0, while 0x02 and 0xFF
    // keep it.
    for (const std::uint8_t options : {0x00, 0x01, 0x02, 0xFF}) {
        timing_t t = attack_timing();
        t.result = 1.5;
        fill_result_clamp(t, options);
        EXPECT_EQ(t.result, (options & 0x02) != 0 ? 1.5 : 1.0) << int(options);
    }
}

TEST_F(ActTiming, TheMotionRecordsOwnTimeExtendsTheAct) {
    // ATTACK0 timing; the record's time is impact 0.5 + its offset.
    const struct {
        std::uint32_t flags;
        double offset;
        std::int32_t grade;
        bool supported;
        double finish, result, all_end;
    } cases[] = {
        {0x400, 0.75, 0, false, 1.25, 1.25, 1.25},
        {0x400, 0.25, 2, true, 1.0, 0.75, 1.0},  // not later than finish
        {0x400 | 0x10000, 0.75, 1, true, 1.25, 0.75, 1.0},
        {0x400 | 0x10000, 0.75, 2, false, 1.25, 1.25, 1.25},
        {0x400 | 0x20000, 0.75, 2, false, 1.25, 0.75, 1.0},
        {0x400 | 0x20000, 0.75, 2, true, 1.25, 1.25, 1.25},
        {0x400 | 0x4000000, 0.75, 3, true, 1.25, 1.25, 1.25},
        {0x400 | 0x4000000, 0.75, 1, true, 1.25, 0.75, 1.0},
    };
    // A record time of 0.5 + 0.75 = 1.25 moves the finish in each row that has it, but result and
    // all_end follow only if the row's condition holds. In these rows 0x10000 passes at grade 2
    // and not at 1, 0x20000 passes with support and not without, and 0x4000000 passes at grade 3
    // and not at 1. So all_end can stay at 1.0 behind a finish of 1.25.
    for (const auto& c : cases) {
        timing_t t = attack_timing();
        fill_record_time(t, c.flags, c.offset, c.grade, c.supported);
        EXPECT_EQ(t.finish, c.finish) << std::hex << c.flags << std::dec << " grade " << c.grade;
        EXPECT_EQ(t.result, c.result) << std::hex << c.flags << std::dec << " grade " << c.grade;
        EXPECT_EQ(t.all_end, c.all_end) << std::hex << c.flags << std::dec << " grade " << c.grade;
    }
    timing_t t = attack_timing();
    fill_record_time(t, 0x400, kNaN, 2, false);
    EXPECT_EQ(t.finish, 1.0) << "a NaN time is never later";
}

TEST_F(ActTiming, AThreeCellMoveInsertsATenthOfASecondPerCell) {
    timing_t t = attack_timing();
    t.delay = std::make_shared<timing_t::delay_t>();
    // Watches the old pose without owning it, so the last check can prove that the record held the
    // only reference and dropped it.
    const std::weak_ptr<timing_t::delay_t> released = t.delay;
    // The centres go from (0.5, 0.5) to (0.5, 3.5), and 3 / 5 x 0.5 = 0.3. The old start is kept
    // as lead_start, and the later moments shift by the same 0.3.
    insert_ready_pose(t, grid_rect_t{0, 0, 1, 1}, grid_rect_t{0, 3, 1, 4});
    EXPECT_EQ(t.lead_length, 0.3);
    EXPECT_EQ(t.lead_start, 0.25);
    EXPECT_EQ(t.start, 0.25 + 0.3);
    EXPECT_EQ(t.impact, 0.5 + 0.3);
    EXPECT_EQ(t.result, 0.75 + 0.3);
    EXPECT_EQ(t.finish, 1.0 + 0.3);
    EXPECT_EQ(t.all_end, 1.0 + 0.3);
    EXPECT_EQ(t.follow, 0.75) << "follow waits for the settling steps";
    ASSERT_NE(t.delay, nullptr);
    EXPECT_EQ(t.delay->length, 0.3);
    EXPECT_EQ(t.delay->play_length, t.all_end - 0.3);
    EXPECT_EQ(std::string(t.delay->motion.c_str()), "READY");
    EXPECT_EQ(t.delay->mode, 3);
    EXPECT_TRUE(released.expired()) << "the earlier pose was let go";
}

TEST_F(ActTiming, TheReadyPoseMeasuresBetweenCentres) {
    // A 2x2 footprint moving three cells; a diagonal move of two cells.
    timing_t t = attack_timing();
    // The centres are (1, 1) and (4, 1), three cells apart, although the gap between the
    // footprints is only one cell.
    insert_ready_pose(t, grid_rect_t{0, 0, 2, 2}, grid_rect_t{3, 0, 5, 2});
    EXPECT_EQ(t.lead_length, 0.3);
    t = attack_timing();
    insert_ready_pose(t, grid_rect_t{0, 0, 1, 1}, grid_rect_t{2, 2, 3, 3});
    // The distance is the straight line, about 2.83 cells and not 4 steps. The root is taken in
    // float and then widened, as the exact comparison requires.
    EXPECT_EQ(t.lead_length, static_cast<double>(std::sqrt(8.0f)) / 5.0 * 0.5);
}

TEST_F(ActTiming, NoMoveLeavesEveryMomentUnchanged) {
    timing_t t = attack_timing();
    // A zero distance leaves the record alone: lead_start stays 0.0 instead of taking over the
    // start, and no pose is made.
    insert_ready_pose(t, grid_rect_t{4, 4, 5, 5}, grid_rect_t{4, 4, 5, 5});
    const timing_t same = attack_timing();
    EXPECT_EQ(t.start, same.start);
    EXPECT_EQ(t.impact, same.impact);
    EXPECT_EQ(t.result, same.result);
    EXPECT_EQ(t.finish, same.finish);
    EXPECT_EQ(t.all_end, same.all_end);
    EXPECT_EQ(t.lead_start, 0.0);
    EXPECT_EQ(t.lead_length, 0.0);
    EXPECT_EQ(t.delay, nullptr);
}

TEST_F(ActTiming, FarCornersDoNotOverflow) {
    timing_t t = attack_timing();
    const std::int32_t top = std::numeric_limits<std::int32_t>::max();
    // Adding the two edges for a centre gives about 4.29e9, beyond 32 bits, so the sum has to be
    // made in a wider type.
    insert_ready_pose(t, grid_rect_t{top - 1, 0, top, 1}, grid_rect_t{top - 1, 0, top, 1});
    EXPECT_EQ(t.lead_length, 0.0);
}

}  // namespace
}  // namespace act_testing
