/*
 * Drives GetHighResolutionTime and timeGetTime from a scripted source, so elapsed time is exact
 * and no test has to sleep. The callbacks read the fake's live fields, so a test installs the
 * source and then moves time by changing a field. Installing the source takes the starting
 * readings, so starting values must be set before that call. The fixture owns the fake and resets
 * the clock when it is destroyed.
 */
#include "base/clock.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A scripted counter and millisecond source that tests move by hand.
struct FakeSource {
    std::int64_t ticks = 0;
    bool counter_works = true;
    std::uint32_t ms = 0;

    HighResolutionClockSource Make(std::int64_t frequency) {
        HighResolutionClockSource source;
        // Captures the fake by address: the fake must outlive the installed source and must not
        // move.
        source.counter = [this](std::int64_t& out) {
            out = ticks;
            return counter_works;
        };
        source.frequency = frequency;
        source.milliseconds = [this] { return ms; };
        return source;
    }
};

class HighResolutionClock : public ::testing::Test {
protected:
    // This body runs before `fake` is destroyed, so the clock drops its callbacks while their
    // target still exists.
    ~HighResolutionClock() override { ResetHighResolutionClockForTesting(); }
    FakeSource fake;
};

}  // namespace

TEST_F(HighResolutionClock, CountsSecondsFromTheFirstCall) {
    fake.ticks = 5000;
    SetHighResolutionClockSourceForTesting(fake.Make(1000));
    EXPECT_EQ(GetHighResolutionTime(), 0.0);
    fake.ticks = 7500;
    EXPECT_DOUBLE_EQ(GetHighResolutionTime(), 2.5);
}

TEST_F(HighResolutionClock, HoldsStillWhenTheCounterStepsBack) {
    fake.ticks = 1000;
    SetHighResolutionClockSourceForTesting(fake.Make(1000));
    fake.ticks = 4000;
    EXPECT_DOUBLE_EQ(GetHighResolutionTime(), 3.0);
    fake.ticks = 2000;  // the source goes back two seconds
    EXPECT_DOUBLE_EQ(GetHighResolutionTime(), 3.0);
    // Still below the highest reading, 4000, so the result stays at 3.0. At 4500 it becomes (4500
    // - 1000) / 1000 = 3.5.
    fake.ticks = 3500;
    EXPECT_DOUBLE_EQ(GetHighResolutionTime(), 3.0);
    fake.ticks = 4500;  // caught up: the clock moves on from the source
    EXPECT_DOUBLE_EQ(GetHighResolutionTime(), 3.5);
}

TEST_F(HighResolutionClock, RunsOnMillisecondsWithoutACounter) {
    struct Case {
        const char* what;
        std::int64_t frequency;
        bool counter_works;
    };
    const Case cases[] = {
        {"no frequency", 0, true},
        {"negative frequency", -1, true},
        {"counter fails at start", 1000, false},
    };
    for (const Case& c : cases) {
        // Assigning in place keeps the address that the callbacks of the previous round captured.
        fake = FakeSource{};
        fake.counter_works = c.counter_works;
        fake.ms = 100;
        SetHighResolutionClockSourceForTesting(fake.Make(c.frequency));
        fake.ms = 1350;
        fake.ticks = 999999;  // must not be read
        // 1350 - 100 = 1250 ms, or 1.25 s.
        EXPECT_DOUBLE_EQ(GetHighResolutionTime(), 1.25) << c.what;
    }
}

TEST_F(HighResolutionClock, MillisecondsWrapAcrossThe32BitLimit) {
    fake.ms = 0xFFFFFF00u;
    SetHighResolutionClockSourceForTesting(fake.Make(0));
    fake.ms = 0xFFFFFFFFu;
    EXPECT_DOUBLE_EQ(GetHighResolutionTime(), 0.255);
    fake.ms = 0x00000100u;  // wrapped: 0x200 ms after the start
    EXPECT_DOUBLE_EQ(GetHighResolutionTime(), 0.512);
}

TEST_F(HighResolutionClock, FallsBackToMillisecondsWhenTheCounterFailsLater) {
    fake.ticks = 0;
    fake.ms = 1000;
    SetHighResolutionClockSourceForTesting(fake.Make(1000));
    fake.ticks = 1000;
    EXPECT_DOUBLE_EQ(GetHighResolutionTime(), 1.0);
    fake.counter_works = false;
    fake.ms = 3000;
    // The millisecond start, 1000, was taken at installation although the counter worked then:
    // 3000 - 1000 gives 2.0 s.
    EXPECT_DOUBLE_EQ(GetHighResolutionTime(), 2.0);
}

TEST_F(HighResolutionClock, SystemClockNeverGoesBack) {
    ResetHighResolutionClockForTesting();
    double previous = GetHighResolutionTime();
    EXPECT_GE(previous, 0.0);
    for (int i = 0; i < 100000; ++i) {
        const double now = GetHighResolutionTime();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST_F(HighResolutionClock, TheMillisecondClockReadsTheSourceAsItStands) {
    fake.ms = 0xFFFFFFF0u;
    SetHighResolutionClockSourceForTesting(fake.Make(1000));
    EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
    fake.ms = 5;  // wrapped
    EXPECT_EQ(timeGetTime(), 5u);
}

TEST_F(HighResolutionClock, TheMillisecondClockFallsBackToTheCounter) {
    struct Case {
        std::int64_t ticks;
        std::int64_t frequency;
        std::uint32_t ms;
    };
    // The expected value is ticks * 1000 / frequency, cut to 32 bits. It is not relative to the
    // start, since the ticks are already set at installation.
    const Case cases[] = {
        {2500, 1000, 2500},
        {1'500'000'000, 1'000'000'000, 1500},
        // 2^32 + 7 ms: the count wraps to 7.
        {(std::int64_t{1} << 32) + 7, 1000, 7},
        // Large tick counts do not overflow on the way.
        {INT64_MAX, 1'000'000'000, static_cast<std::uint32_t>(INT64_MAX / 1'000'000)},
    };
    for (const Case& c : cases) {
        HighResolutionClockSource source = fake.Make(c.frequency);
        source.milliseconds = nullptr;
        fake.ticks = c.ticks;
        SetHighResolutionClockSourceForTesting(source);
        EXPECT_EQ(timeGetTime(), c.ms) << c.ticks;
    }
    // With neither a counter nor a millisecond callback the result is 0.
    HighResolutionClockSource none;
    SetHighResolutionClockSourceForTesting(none);
    EXPECT_EQ(timeGetTime(), 0u);
}
