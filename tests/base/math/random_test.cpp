#include "base/math/random.h"

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

using tavrin::Xorshift::xorshift_t;

namespace {

// Restores the process-wide state after a test that sets it.
class GlobalStateScope {
public:
    GlobalStateScope() : saved_(GetGlobalXorShift128()) {}
    ~GlobalStateScope() { SetGlobalXorShift128(saved_); }

private:
    RandomState128 saved_;
};

}  // namespace

TEST(Xorshift32, FromOneStepsTo270369) {
    xorshift_t<32> g(1);
    EXPECT_EQ(g.step(), 270369u);
    EXPECT_EQ(g.state(), 270369u);
    EXPECT_EQ(g.step(), 67634689u);
}

TEST(Xorshift32, OutputIsTheNewStateShiftedRightByOne) {
    xorshift_t<32> g(1);
    EXPECT_EQ(g(), 270369u >> 1);
    EXPECT_EQ(g.next(), 67634689u >> 1);
}

TEST(Xorshift64, FromOneGivesTheLowWordOfTheNewState) {
    // s = 1: s ^= s << 13 -> 0x2001; s ^= s >> 7 -> 0x2041;
    // s ^= s << 17 -> 0x2041 ^ 0x40820000 = 0x40822041.
    xorshift_t<64> g(1u, 0u);
    EXPECT_EQ(g.next(), 0x40822041u);
    EXPECT_EQ(g.low_word(), 0x40822041u);
    EXPECT_EQ(g.high_word(), 0u);
}

TEST(Xorshift64, HighWordIsTheUpperHalfOfTheState) {
    // s = 2^32: the shifts give bits 62, 55, 49, 45, 42, 38, 32 and 25.
    xorshift_t<64> g(0u, 1u);
    EXPECT_EQ(g.next(), 0x02000000u);
    EXPECT_EQ(g.high_word(), 0x40822441u);
    EXPECT_EQ(g.state(), 0x4082244102000000ull);
    EXPECT_EQ(xorshift_t<64>(0x4082244102000000ull), g);
}

TEST(Xorshift64, WellKnownSeedGivesItsFirstTwoOutputs) {
    xorshift_t<64> g(std::uint64_t{88172645463325252ull});
    EXPECT_EQ(g.next(), 0xFBDE15B0u);
    EXPECT_EQ(g.high_word(), 0x79690975u);
    EXPECT_EQ(g.next(), 0xAE2CC59Bu);
}

TEST(Xorshift32, DiscardEqualsThatManySteps) {
    for (std::uint64_t count : {0ull, 1ull, 1000ull, 65536ull, 65537ull, 70001ull, 300007ull}) {
        xorshift_t<32> walked(2463534242u);
        for (std::uint64_t i = 0; i < count; ++i)
            walked.step();
        xorshift_t<32> jumped(2463534242u);
        jumped.discard(count);
        EXPECT_EQ(jumped.state(), walked.state()) << "count " << count;
    }
}

TEST(Xorshift64, DiscardEqualsThatManySteps) {
    for (std::uint64_t count : {0ull, 1ull, 1000ull, 65536ull, 65537ull, 70001ull, 300007ull}) {
        xorshift_t<64> walked(std::uint64_t{88172645463325252ull});
        for (std::uint64_t i = 0; i < count; ++i)
            walked.step();
        xorshift_t<64> jumped(std::uint64_t{88172645463325252ull});
        jumped.discard(count);
        EXPECT_EQ(jumped.state(), walked.state()) << "count " << count;
    }
}

TEST(Xorshift, DiscardByAFullPeriodReturnsToTheStart) {
    // Both generators have full period: 2^32 - 1 and 2^64 - 1 steps.
    xorshift_t<32> g32(12345u);
    g32.discard(0xFFFFFFFFull);
    EXPECT_EQ(g32.state(), 12345u);
    xorshift_t<64> g64(std::uint64_t{0x0123456789ABCDEFull});
    g64.discard(0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(g64.state(), 0x0123456789ABCDEFull);
    // One step short of the period is the step before the start.
    xorshift_t<32> before(12345u);
    before.discard(0xFFFFFFFEull);
    EXPECT_EQ(before.step(), 12345u);
}

TEST(Xorshift, SeedingNeverLeavesAZeroState) {
    for (int i = 0; i < 100; ++i) {
        xorshift_t<32> g32;
        EXPECT_NE(g32.state(), 0u);
        xorshift_t<64> g64;
        EXPECT_NE(g64.state(), 0u);
    }
}

TEST(Xorshift, UniformBelowStaysInRange) {
    xorshift_t<32> g32(1u);
    xorshift_t<64> g64(1u, 0u);
    for (std::uint32_t n : {1u, 2u, 3u, 6u, 1000u, 0x80000000u, 0x80000001u, 0xFFFFFFFFu}) {
        for (int i = 0; i < 200; ++i) {
            EXPECT_LT(g32.uniform_below(n), n);
            EXPECT_LT(g64.uniform_below(n), n);
        }
    }
}

TEST(Xorshift, UniformBelowOneOrZeroDrawsNothing) {
    xorshift_t<64> g(1u, 0u);
    EXPECT_EQ(g.uniform_below(0), 0u);
    EXPECT_EQ(g.uniform_below(1), 0u);
    EXPECT_EQ(g.state(), 1u);
}

TEST(Xorshift64, UniformBelowRejectsTheBiasedTop) {
    // n = 0x80000001: only draws below n are unbiased. The first output from
    // state 2^32 is 0x02000000, accepted as it stands.
    xorshift_t<64> g(0u, 1u);
    EXPECT_EQ(g.uniform_below(0x80000001u), 0x02000000u);
    // From 0x4082244102000000 the next output is checked against a copy:
    // draws of n or more are skipped.
    xorshift_t<64> copy = g;
    std::uint32_t expected = copy.next();
    while (expected >= 0x80000001u)
        expected = copy.next();
    EXPECT_EQ(g.uniform_below(0x80000001u), expected);
    EXPECT_EQ(g, copy);
}

TEST(Xorshift, UniformRealCombinesTwoOutputs) {
    xorshift_t<32> g32(1u);
    const double o1 = 270369u >> 1;
    const double o2 = 67634689u >> 1;
    EXPECT_DOUBLE_EQ(g32.uniform_real(), (o1 + o2 * 2147483648.0) / 4611686018427387904.0);

    xorshift_t<64> g64(1u, 0u);
    xorshift_t<64> copy = g64;
    const double first = copy.next();
    const double second = copy.next();
    EXPECT_DOUBLE_EQ(g64.uniform_real(), (first + second * 4294967296.0) / 18446744073709551616.0);
}

TEST(XorShift128, KnownStateGives3701687786) {
    RandomState128 state{123456789u, 362436069u, 521288629u, 88675123u};
    EXPECT_EQ(XorShift128Next(state), 3701687786u);
    EXPECT_EQ(state[0], 362436069u);
    EXPECT_EQ(state[1], 521288629u);
    EXPECT_EQ(state[2], 88675123u);
    EXPECT_EQ(state[3], 3701687786u);
}

TEST(XorShift128, GlobalStepUsesTheGlobalState) {
    GlobalStateScope restore;
    SetGlobalXorShift128({123456789u, 362436069u, 521288629u, 88675123u});
    EXPECT_EQ(XorShift128Next(), 3701687786u);
    EXPECT_EQ(GetGlobalXorShift128()[3], 3701687786u);
}

TEST(XorShift128, GlobalStateIsSeededAtStart) {
    EXPECT_NE(GetGlobalXorShift128(), (RandomState128{0, 0, 0, 0}));
}

TEST(RandomRange, SingleValueDrawsNothing) {
    GlobalStateScope restore;
    const RandomState128 start{1u, 2u, 3u, 4u};
    SetGlobalXorShift128(start);
    EXPECT_EQ(RandomRange({5, 5}), 5);
    EXPECT_EQ(RandomRange({-7, -7}), -7);
    EXPECT_EQ(GetGlobalXorShift128(), start);
}

TEST(RandomRange, FullRangeReturnsOneRawOutput) {
    GlobalStateScope restore;
    SetGlobalXorShift128({123456789u, 362436069u, 521288629u, 88675123u});
    EXPECT_EQ(static_cast<std::uint32_t>(RandomRange({0, -1})), 3701687786u);
    EXPECT_EQ(GetGlobalXorShift128()[3], 3701687786u);

    SetGlobalXorShift128({123456789u, 362436069u, 521288629u, 88675123u});
    const std::int32_t low = std::numeric_limits<std::int32_t>::min();
    const std::int32_t high = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(RandomRange({low, high}), static_cast<std::int32_t>(0x80000000u + 3701687786u));
}

TEST(RandomRange, RejectsABiasedDrawAndTakesTheNext) {
    // Range [INT32_MIN, 0]: n = 0x80000001, and only draws below n are taken.
    // From this state the first draw is 0xFFFFFFFF (x = 0 makes t = 0, and w
    // was chosen so that w ^ (w >> 19) is all ones); the second is 0x7F6FF000.
    GlobalStateScope restore;
    SetGlobalXorShift128({0u, 1u << 20, 2u, 0xFFFFE000u});
    const std::int32_t low = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(RandomRange({low, 0}), low + 0x7F6FF000);
    EXPECT_EQ(GetGlobalXorShift128(), (RandomState128{2u, 0xFFFFE000u, 0xFFFFFFFFu, 0x7F6FF000u}));
}

TEST(RandomRange, StaysInsideSmallRanges) {
    RandomState128 state{1u, 2u, 3u, 4u};
    std::vector<int> seen(6, 0);
    for (int i = 0; i < 6000; ++i) {
        const std::int32_t v = RandomRange({1, 6}, state);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 6);
        ++seen[static_cast<std::size_t>(v - 1)];
    }
    for (int count : seen)
        EXPECT_GT(count, 800);
}

TEST(MakeRandomId128, GivesNonZeroWordsThatDiffer) {
    const RandomId128 a = MakeRandomId128();
    const RandomId128 b = MakeRandomId128();
    for (std::uint32_t word : a)
        EXPECT_NE(word, 0u);
    EXPECT_NE(a, b);
}

TEST(MakeRandomId128, StoresTheFirstDrawInTheLastWord) {
    std::uint32_t next = 1;
    const RandomId128 id = random_detail::ComposeRandomId128([&] { return next++; });
    EXPECT_EQ(id, (RandomId128{4u, 3u, 2u, 1u}));
}

TEST(MakeRandomId128, RedrawsAZeroWordAtMostFourTimes) {
    // Draws: 7, 0, 9, 0 fill words 3..0; word 0 then takes 0, 0, 5.
    std::vector<std::uint32_t> draws{7, 0, 9, 0, 0, 0, 5, 11};
    std::size_t at = 0;
    RandomId128 id = random_detail::ComposeRandomId128([&] { return draws.at(at++); });
    EXPECT_EQ(id, (RandomId128{5u, 9u, 11u, 7u}));

    // Five zeros in a row for a word leave it at 0.
    std::vector<std::uint32_t> zeros{1, 2, 3, 0, 0, 0, 0, 0, 42};
    at = 0;
    id = random_detail::ComposeRandomId128([&] { return zeros.at(at++); });
    EXPECT_EQ(id, (RandomId128{0u, 3u, 2u, 1u}));
    EXPECT_EQ(at, 8u);
}

TEST(FillRandomState128, FillsAllFourWords) {
    RandomState128 state{};
    FillRandomState128(state);
    for (std::uint32_t word : state)
        EXPECT_NE(word, 0u);
}

TEST(CounterRandomNext, AllZeroStateGivesNoZeroWord) {
    RandomState128 state{0, 0, 0, 0};
    EXPECT_EQ(CounterRandomNext(state), 0xFFFFFFFFu);
    EXPECT_EQ(state, (RandomState128{0xFFFFFFFFu, 1u, 0xFFFFFFFFu, 0x80000000u}));
}

TEST(CounterRandomNext, WordsThatReachZeroAreRefilled) {
    struct Case {
        RandomState128 before;
        std::uint32_t result;
        RandomState128 after;
    };
    const Case cases[] = {
        // Every word reaches 0: s0 and s1 fall back to the first constant
        // mix, s2 to its constant, s3 to the mix of the others.
        {{1u, 0xFFFFFFFFu, 1u, 0xFFFFFFFFu},
         123456789u,
         {123456789u, 123456789u, 521288629u, 521288629u}},
        // Only s1 wraps: it becomes s2 ^ s3 ^ s0 of the new words.
        {{3u, 0xFFFFFFFFu, 8u, 4u}, 4u, {4u, 7u ^ 0x80000002u ^ 4u, 7u, 0x80000002u}},
        // Plain step: nothing reaches 0.
        {{10u, 20u, 30u, 40u}, 18u, {18u, 21u, 29u, 0x80000014u}},
    };
    for (const Case& c : cases) {
        RandomState128 state = c.before;
        EXPECT_EQ(CounterRandomNext(state), c.result);
        EXPECT_EQ(state, c.after);
    }
}
