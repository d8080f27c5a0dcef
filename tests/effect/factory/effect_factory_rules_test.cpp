// The rules the factory's cases share: defaults of zero fields, palettes,
// the start time handed on, the fixed random layout, the group-2 scope,
// counts from request values, the request's first parameter as float or
// integer, and the emitters' clock.

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "device/effect_request.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/factory/factory_cases.h"
#include "effect/factory/factory_fixture.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_random.h"

using namespace tavrin::effect;

namespace effect_factory_rules_test {

class EffectFactoryRules : public factory_testing::factory_test {};

TEST(EffectFactoryRequest, TheFirstParameterIsOneWordReadAsFloatOrInteger) {
    EffectRequest request;
    request.set_param1_int(123);
    EXPECT_EQ(request.param1_int(), 123);
    EXPECT_EQ(request.param1_bits, 123u);
    request.set_param1_int(-5);
    EXPECT_EQ(request.param1_int(), -5);
    request.set_param1(2.0f);
    EXPECT_EQ(request.param1(), 2.0f);
    EXPECT_EQ(request.param1_bits, 0x40000000u);
}

TEST(EffectFactoryCaseRules, ZeroFieldsTakeTheNumbersDefaults) {
    EffectRequest request;
    EXPECT_EQ(ScaleOr(request, 3.0f), 3.0f);
    EXPECT_EQ(Param1Or(request, 2.0f), 2.0f);
    EXPECT_FALSE(Param2Flag(request));
    request.scale[0] = 0.5f;
    request.set_param1(0.25f);
    request.param2 = -1.0f;
    EXPECT_EQ(ScaleOr(request, 3.0f), 0.5f);
    EXPECT_EQ(Param1Or(request, 2.0f), 0.25f);
    EXPECT_TRUE(Param2Flag(request));
}

TEST(EffectFactoryCaseRules, PalettesPickByVariantAndKeepTheDefaultOutside) {
    const std::uint32_t palette[] = {0x11u, 0x22u, 0x33u};
    EXPECT_EQ(PaletteColour(palette, 1, 1, 0xFFu), 0x11u);
    EXPECT_EQ(PaletteColour(palette, 3, 1, 0xFFu), 0x33u);
    EXPECT_EQ(PaletteColour(palette, 0, 1, 0xFFu), 0xFFu);
    EXPECT_EQ(PaletteColour(palette, 4, 1, 0xFFu), 0xFFu);
    EXPECT_EQ(PaletteColour(palette, INT32_MIN, 1, 0xFFu), 0xFFu);
    EXPECT_EQ(PaletteColour(palette, INT32_MAX, 1, 0xFFu), 0xFFu);
}

TEST(EffectFactoryCaseRules, CountsFromRequestValuesAreCheckedTruncatedAndHeld) {
    const struct {
        double value;
        std::int32_t count;
    } rows[] = {
        {std::nan(""), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
        {2.9, 2},
        {-3.0, 0},
        {-0.5, 0},
        {0.0, 0},
        {1000.0, 1000},
        {1000.9, 1000},
        {1e9, 1000},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CountFromValue(row.value), row.count) << row.value;
}

TEST_F(EffectFactoryRules, TheStartTimeIsHandedOn) {
    factory_testing::probe_effect_t probe(runtime, 0);
    EffectRequest request;
    request.time = -0.25;
    PassTime(&probe, request);
    EXPECT_EQ(probe.time, -0.25);
    PassTime(nullptr, request);
}

// The layout's draws are the same every time, and the draw after it is the
// one that would have come without it.
TEST_F(EffectFactoryRules, TheFixedLayoutGivesTheSameDrawsAndLeavesTheSequenceAlone) {
    mix_seed();
    const RandomState128 start = runtime.random;
    const auto layout = [this] {
        fixed_random_layout_t fixed(runtime);
        EXPECT_EQ(runtime.random, kFixedLayoutSeed);
        return std::array<double, 3>{RandomUnit(runtime.random), RandomUnit(runtime.random),
                                     RandomUnit(runtime.random)};
    };
    const auto first = layout();
    const auto second = layout();
    EXPECT_EQ(first, second);
    EXPECT_EQ(runtime.random, start);
    RandomState128 without = start;
    EXPECT_EQ(XorShift128Next(runtime.random), XorShift128Next(without));
}

TEST_F(EffectFactoryRules, TheGroupTwoGuardGivesBackTheCallersValue) {
    for (std::uint8_t outer : {std::uint8_t{0}, std::uint8_t{1}}) {
        for (bool on : {false, true}) {
            runtime.spawn_scope = outer;
            {
                group2_guard_t guard(runtime, on);
                EXPECT_EQ(runtime.spawn_scope, on ? 1 : 0);
                factory_testing::probe_effect_t probe(runtime, 0);
                EXPECT_EQ(probe.updateMask, on ? 2u : 1u);
            }
            EXPECT_EQ(runtime.spawn_scope, outer);
        }
    }
}

// n = trunc(t / p) - trunc((t - dt) / p); the first step after the start
// (dt 0) makes nothing, a long step a whole batch.
TEST(EffectFactoryEmission, CountsThePeriodsThatEndInTheStep) {
    const struct {
        double t, dt, period;
        std::uint32_t n;
    } rows[] = {
        {0.0, 0.0, 0.1, 0},
        {1.0, 1.0, 0.1, 10},
        {1.0, 1.0, 0.2, 5},
        {1.0, 1.0, 0.6, 1},
        {1.0, 0.0, 0.2, 0},
        {0.45, 0.1, 0.2, 1},
        {0.35, 0.1, 0.2, 0},
        {10.0, 10.0, 0.25, 40},
        {1.0, 1.0, 0.0, 0},
        {1.0, 1.0, -0.06, 0},
        {1.0, 1.0, std::nan(""), 0},
        {1.0, -1.0, 0.1, 0},
        {1e12, 1e12, 1e-3, 0xFFFFFFFFu},
    };
    for (const auto& row : rows)
        EXPECT_EQ(EmissionCount(row.t, row.dt, row.period), row.n)
            << row.t << " " << row.dt << " " << row.period;
}

TEST(EffectFactoryEmission, AMarkFiresInTheOneStepThatReachesIt) {
    EXPECT_TRUE(MarkPassed(0.4, 0.5, 0.5));
    EXPECT_TRUE(MarkPassed(0.45, 0.55, 0.5));
    EXPECT_FALSE(MarkPassed(0.5, 0.6, 0.5));
    EXPECT_FALSE(MarkPassed(0.35, 0.45, 0.5));
    EXPECT_FALSE(MarkPassed(0.0, 0.0, 0.1));
    // A mark at 0 needs a step that starts before 0: the first step (dt 0)
    // does not reach it.
    EXPECT_FALSE(MarkPassed(0.0, 0.0, 0.0));
    EXPECT_TRUE(MarkPassed(-0.01, 0.01, 0.0));
}

}  // namespace effect_factory_rules_test
