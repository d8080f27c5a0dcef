// The small rules of the command stage, each over a table of cases.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "battle/screen/input/command_rules.h"

namespace {

using namespace tavrin::battle::input;

// Two calls are chained: read_view_mode turns the count and the stored value into a mode from 1 to
// 3, and next_view_mode moves that mode by the delta, wrapping at both ends.
TEST(ScreenInputRules, ViewModeCyclesForwardAndBack) {
    struct view_case_t {
        std::size_t count;
        std::int32_t stored;
        std::int32_t delta;
        std::int32_t next;
    };
    // A stored value outside 1 to 3, or a count of 5 or 0, reads as mode 2. So {6, 0, 1, 3} goes 2
    // + 1 = 3, and {5, 1, 1, 3} ignores its stored 1 and also gives 3.
    const view_case_t cases[] = {
        {6, 1, 1, 2},  {6, 2, 1, 3},  {6, 3, 1, 1},  {6, 1, -1, 3}, {6, 3, -1, 2},
        {6, 2, -1, 1}, {6, 0, 1, 3},  {6, 0, -1, 1}, {5, 1, 1, 3},  {0, 3, -1, 1},
        {6, 7, 1, 3},  {6, -4, 1, 3}, {6, 2, 0, 2},
    };
    for (const view_case_t& c : cases) {
        EXPECT_EQ(next_view_mode(read_view_mode(c.count, c.stored), c.delta), c.next)
            << c.count << " values, stored " << c.stored << ", delta " << c.delta;
    }
}

TEST(ScreenInputRules, PartySwitchTakesTheNextMemberAndWraps) {
    EXPECT_EQ(next_party_member({10, 20}, 10), 20);
    EXPECT_EQ(next_party_member({10, 20}, 20), 10);
    EXPECT_EQ(next_party_member({10, 20, 30}, 20), 30);
    // An id that is not in the list starts at the first member; a result of 0 means there is
    // nobody else to switch to.
    EXPECT_EQ(next_party_member({10, 20, 30}, 0), 10);
    EXPECT_EQ(next_party_member({10}, 10), 0);
    EXPECT_EQ(next_party_member({}, 10), 0);
}

TEST(ScreenInputRules, AimGoesRoundFromTheFacingAndPicksTheNearestOfEight) {
    // The order starts one step clockwise of the facing, wraps after 7 and ends on the facing
    // itself.
    EXPECT_EQ(aim_order(2), (std::vector<std::int32_t>{3, 4, 5, 6, 7, 0, 1, 2}));
    EXPECT_EQ(aim_order(7), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Fewer than eight: the first direction clockwise after the facing.
    EXPECT_EQ(choose_aim({{5, 9.0f}, {6, 1.0f}}), 5);
    EXPECT_EQ(choose_aim({}), -1);
    // All eight: the nearest; a tie goes to the earlier entry.
    std::vector<aim_candidate_t> all;
    for (std::int32_t d : aim_order(0))
        all.push_back({d, 3.0f});
    // The list runs 1 to 7 and then 0, so index 5 holds direction 6 and index 2 holds direction 3.
    all[5].distance = 1.0f;
    EXPECT_EQ(choose_aim(all), all[5].direction);
    all[2].distance = 1.0f;
    EXPECT_EQ(choose_aim(all), all[2].direction);
}

TEST(ScreenInputRules, HeldDirectionsArePacedByTheRepeatInterval) {
    EXPECT_DOUBLE_EQ(next_repeat_time(10.0, 0.1, false), 10.0 + 0.05 + 0.1);
    // The flag puts 0.5 in place of the 0.1 interval: 10.55 instead of 10.15.
    EXPECT_DOUBLE_EQ(next_repeat_time(10.0, 0.1, true), 10.0 + 0.05 + 0.5);
}

TEST(ScreenInputRules, KeptDirectionsWaitAfterAStepAndHonourTheDiagonalCommand) {
    struct accept_case_t {
        direction_input_t record;
        bool repeat;
        double now;
        bool diagonal;
        std::int32_t result;
    };
    // Times count from a step at 10.0: state 1 is refused 0.1 later but accepted 0.2 later, while
    // state 2 passes after 0.05. Under the diagonal command an even direction needs the repeat
    // flag.
    const accept_case_t cases[] = {
        {{1, 2}, false, 10.2, false, 2},  {{1, 2}, false, 10.1, false, -1},
        {{2, 2}, false, 10.05, false, 2}, {{1, 0}, false, 10.2, true, -1},
        {{1, 1}, false, 10.2, true, 1},   {{1, 0}, true, 10.2, true, 0},
        {{0, 2}, false, 11.0, false, -1}, {{1, -1}, false, 11.0, false, -1},
    };
    for (const accept_case_t& c : cases) {
        EXPECT_EQ(accept_direction(c.record, c.repeat, c.now, 10.0, c.diagonal), c.result)
            << c.record.state << " " << c.record.direction << " at " << c.now;
    }
    EXPECT_TRUE(step_direction_allowed(2, false));
    EXPECT_FALSE(step_direction_allowed(2, true)) << "Up-Right only under the diagonal command";
    EXPECT_TRUE(step_direction_allowed(1, true));
    EXPECT_FALSE(step_direction_allowed(8, false));
    EXPECT_FALSE(step_direction_allowed(-1, false));
}

TEST(ScreenInputRules, TheHighlightWaitsItsDelayOrAFacingChange) {
    EXPECT_DOUBLE_EQ(schedule_highlight(4.0), 4.1);
    // Here -0.1 plus the 0.1 delay comes to 0, and the result is the smallest positive normal
    // double instead; min() of a floating type is not its most negative value.
    EXPECT_EQ(schedule_highlight(-0.1), std::numeric_limits<double>::min());
    EXPECT_EQ(std::numeric_limits<double>::min(), 2.2250738585072014e-308);
    EXPECT_EQ(highlight_built_time(), std::numeric_limits<double>::max());
    const double at = schedule_highlight(4.0);
    EXPECT_FALSE(highlight_due(true, 2, 2, at, 4.05));
    EXPECT_FALSE(highlight_due(true, 2, 2, at, at)) << "passed only when strictly later";
    EXPECT_TRUE(highlight_due(true, 2, 2, at, 4.11));
    EXPECT_TRUE(highlight_due(true, 3, 2, at, 4.05)) << "a facing change rebuilds at once";
    // A false first argument blocks the rebuild even though the facing changed and the time has
    // passed.
    EXPECT_FALSE(highlight_due(false, 3, 2, at, 5.0));
    // No finite time is later than max(), so waiting alone cannot make a built highlight due
    // again.
    EXPECT_FALSE(highlight_due(true, 2, 2, highlight_built_time(), 1e300));
}

}  // namespace
