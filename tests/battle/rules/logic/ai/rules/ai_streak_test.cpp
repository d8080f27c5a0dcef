// The streak-limited draw: an unlikely choice is not repeated too often in
// a row, the caller's generator moves one step per draw whatever happens,
// and the short lists draw nothing.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "base/math/math_helpers.h"
#include "base/math/random.h"
#include "battle/rules/logic/ai/rules/ai_streak_draw.h"

namespace battle_ai_streak {

namespace logic = tavrin::battle::logic;
using generator_t = tavrin::Xorshift::xorshift_t<64>;
using entries_t = std::vector<logic::streak_entry_t>;

// The first state from `start` whose first uniform draw, times the largest
// double below `total`, falls at or above `at` (the draw the routine makes
// on its copy).
generator_t generator_drawing_at_least(double at, double total, std::uint64_t start = 1) {
    for (std::uint64_t state = start;; ++state) {
        generator_t probe(state);
        if (probe.uniform_real() * tavrin::next_down(total) >= at) {
            return generator_t(state);
        }
    }
}

generator_t advanced(generator_t generator, std::uint64_t steps) {
    generator.discard(steps);
    return generator;
}

TEST(StreakDraw, NeverDrawsTheTenPercentChoiceTwiceInARow) {
    logic::streak_memory_t memory;
    generator_t generator(0x0139408DCBBF7A44ull);
    std::uint8_t previous = 1;
    int zeros = 0;
    for (int i = 0; i < 10000; ++i) {
        entries_t entries{{0.9, 1}, {0.1, 0}};
        const std::uint8_t drawn = logic::draw_without_streaks(memory, generator, entries, 7);
        ASSERT_FALSE(drawn == 0 && previous == 0) << "call " << i;
        zeros += drawn == 0 ? 1 : 0;
        previous = drawn;
    }
    // Roughly one in ten draws gives 0 (fewer, as a repeat is redrawn).
    EXPECT_GT(zeros, 700);
    EXPECT_LT(zeros, 1100);
}

TEST(StreakDraw, AnEmptyListGivesTheDefaultAndTouchesNothing) {
    logic::streak_memory_t memory{3, 2};
    generator_t generator(99);
    entries_t entries{{0.0, 1}, {-1.0, 2}, {std::numeric_limits<double>::quiet_NaN(), 3}};
    EXPECT_EQ(logic::draw_without_streaks(memory, generator, entries, 9), 9);
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(memory.last_choice, 3);
    EXPECT_EQ(memory.repeat_count, 2u);
    EXPECT_EQ(generator, generator_t(99));
}

TEST(StreakDraw, OneEntryIsRecordedWithoutMovingTheGenerator) {
    logic::streak_memory_t memory{4, 1};
    generator_t generator(99);
    entries_t entries{{0.0, 1}, {0.5, 4}};
    EXPECT_EQ(logic::draw_without_streaks(memory, generator, entries, 9), 4);
    EXPECT_EQ(memory.repeat_count, 2u);
    EXPECT_EQ(generator, generator_t(99));
    entries = {{2.0, 6}};
    EXPECT_EQ(logic::draw_without_streaks(memory, generator, entries, 9), 6);
    EXPECT_EQ(memory.last_choice, 6);
    EXPECT_EQ(memory.repeat_count, 1u);
}

TEST(StreakDraw, TwoEntriesMoveTheGeneratorOneStepEvenWithARedraw) {
    // x at or above 0.9 of the sorted list {0.9: 1, 0.1: 0} draws 0; after a
    // 0 the share 0.1 lies in the outer band, which counts from one repeat,
    // so 0 is drawn again among the entries of 1.
    const generator_t start = generator_drawing_at_least(0.9, 1.0);
    generator_t generator = start;
    logic::streak_memory_t memory{0, 1};
    entries_t entries{{0.1, 0}, {0.9, 1}};
    EXPECT_EQ(logic::draw_without_streaks(memory, generator, entries, 9), 1);
    EXPECT_EQ(generator, advanced(start, 1));
    EXPECT_EQ(memory.last_choice, 1);
    EXPECT_EQ(memory.repeat_count, 1u);

    // Without a memory of 0 the same draw stands.
    generator = start;
    logic::streak_memory_t fresh;
    entries = {{0.1, 0}, {0.9, 1}};
    EXPECT_EQ(logic::draw_without_streaks(fresh, generator, entries, 9), 0);
    EXPECT_EQ(generator, advanced(start, 1));
    EXPECT_EQ(fresh.last_choice, 0);
    EXPECT_EQ(fresh.repeat_count, 1u);
}

TEST(StreakDraw, EntriesAreSortedByWeightThenChoiceDescending) {
    logic::streak_memory_t memory;
    generator_t generator(5);
    entries_t entries{{0.25, 1}, {0.5, 2}, {0.25, 3}};
    logic::draw_without_streaks(memory, generator, entries, 9);
    EXPECT_EQ(entries, (entries_t{{0.5, 2}, {0.25, 3}, {0.25, 1}}));
}

TEST(StreakDraw, ARepeatCountAboveIntMaxCountsAsIntMax) {
    // {0.53: 1, 0.47: 0}: 0 is drawn at x >= 0.53; its share 0.47 lies in
    // the centre band, which counts from three repeats. A count of 2^31
    // read as a negative level would keep 0.
    const generator_t start = generator_drawing_at_least(0.53, 1.0);
    generator_t generator = start;
    logic::streak_memory_t memory{0, 0x80000000u};
    entries_t entries{{0.53, 1}, {0.47, 0}};
    EXPECT_EQ(logic::draw_without_streaks(memory, generator, entries, 9), 1);
    EXPECT_EQ(memory.repeat_count, 1u);

    // Two repeats do not reach the centre band: 0 stands.
    generator = start;
    memory = {0, 2};
    entries = {{0.53, 1}, {0.47, 0}};
    EXPECT_EQ(logic::draw_without_streaks(memory, generator, entries, 9), 0);
    EXPECT_EQ(memory.repeat_count, 3u);
}

TEST(StreakDraw, AListWhoseEntriesAllCarryTheDrawnChoiceKeepsIt) {
    // Four entries of 0.1 for choice 5: each share 0.25 lies in the middle
    // band, counted from two repeats; the redraw finds nothing else.
    logic::streak_memory_t memory{5, 2};
    generator_t generator(77);
    entries_t entries{{0.1, 5}, {0.1, 5}, {0.1, 5}, {0.1, 5}};
    EXPECT_EQ(logic::draw_without_streaks(memory, generator, entries, 9), 5);
    EXPECT_EQ(memory.repeat_count, 3u);
    EXPECT_EQ(generator, advanced(generator_t(77), 1));
}

TEST(StreakDraw, MakeStreakMemoryReplacesTheSlot) {
    std::shared_ptr<logic::streak_memory_t> slot;
    logic::make_streak_memory(slot);
    ASSERT_NE(slot, nullptr);
    slot->repeat_count = 4;
    logic::make_streak_memory(slot);
    EXPECT_EQ(slot->repeat_count, 0u);
    EXPECT_EQ(slot->last_choice, 0);
}

}  // namespace battle_ai_streak
