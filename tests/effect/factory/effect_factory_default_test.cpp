// The factory's dispatch: numbers outside 1..733, numbers without a case
// and 106, 108, 109 make one smoke source at the position with the scale
// and hand back nothing; the wrappers' requests; which numbers hand back
// their effect.

#include <cstdint>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/catalogue/shared/markers.h"
#include "effect/factory/factory.h"
#include "effect/factory/factory_cases.h"
#include "effect/factory/factory_fixture.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_factory_default_test {

// TEST_P needs a fixture that carries a parameter, while the TEST_F cases have none, so two
// fixtures share the same base.
class EffectFactoryDefault : public factory_testing::factory_test,
                             public ::testing::WithParamInterface<std::int32_t> {};
class EffectFactoryDispatch : public factory_testing::factory_test {};

// Every number that takes the default: out of range both ways, the three
// fixed ones.
INSTANTIATE_TEST_SUITE_P(Numbers, EffectFactoryDefault,
                         ::testing::Values(0, -1, 734, 106, 108, 109, INT32_MIN, INT32_MAX));

TEST_P(EffectFactoryDefault, MakesOneSmokeSourceAtThePositionWithTheScaleAndHandsBackNothing) {
    // Just the number, the position and the first scale value are set; the rest of the request
    // keeps its defaults.
    EffectRequest request;
    request.number = GetParam();
    request.position[0] = 1.5f;
    request.position[1] = -2.0f;
    request.position[2] = 4.25f;
    request.scale[0] = 2.5f;
    // The empty handle does not mean that nothing was made: the smoke source lives on in the
    // runtime, where effects_of finds it.
    EffectHandle result = SpawnEffect(runtime, request);
    EXPECT_FALSE(result);
    const auto smoke = effects_of<efEffect::CSmokeTest>();
    ASSERT_EQ(smoke.size(), 1u);
    // The list above holds smoke sources alone, so the total count is needed to show that no
    // effect of another type was made as well.
    EXPECT_EQ(runtime.effect_count, 1);
    // Exact comparison works here because these values have exact binary forms and are passed on
    // unchanged.
    EXPECT_EQ(smoke[0]->position[0], 1.5f);
    EXPECT_EQ(smoke[0]->position[1], -2.0f);
    EXPECT_EQ(smoke[0]->position[2], 4.25f);
    EXPECT_EQ(smoke[0]->scale, 2.5f);
    EXPECT_NE(smoke[0]->flags & CEffect::kRegistered, 0u);
    // An empty texture list yields a null pointer instead of an index past its end.
    EXPECT_EQ(texture_key(smoke[0]->resources.textures.empty() ? nullptr
                                                               : smoke[0]->resources.textures[0]),
              "smoke_00");
}

TEST_F(EffectFactoryDispatch, TheWrappersFillNumberPositionTargetAndScaleAndNothingElse) {
    const float p[3] = {1.0f, 2.0f, 3.0f};
    const float t[3] = {-4.0f, 5.0f, -6.0f};
    // A null target leaves the target at zero instead of being read.
    const EffectRequest without = EffectRequestAt(12, p, nullptr, 0.5f);
    EXPECT_EQ(without.number, 12);
    EXPECT_EQ(without.position[2], 3.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(without.target[i], 0.0f);
        EXPECT_EQ(without.rotation[i], 0.0f);
    }
    EXPECT_EQ(without.scale[0], 0.5f);
    // The wrapper's single scale goes into scale[0]; 0.5 is not spread to the other elements.
    EXPECT_EQ(without.scale[1], 0.0f);
    EXPECT_EQ(without.time, 0.0);
    EXPECT_EQ(without.variant, 0);
    EXPECT_EQ(without.param1_bits, 0u);
    EXPECT_EQ(without.param2, 0.0f);
    const EffectRequest with = EffectRequestAt(12, p, t, 0.5f);
    EXPECT_EQ(with.target[0], -4.0f);
    EXPECT_EQ(with.target[1], 5.0f);
    EXPECT_EQ(with.target[2], -6.0f);
}

TEST_F(EffectFactoryDispatch, SpawnEffectSimpleMarksTheSpotAtScaleOne) {
    const float p[3] = {0.0f, 1.0f, 0.0f};
    // Number 0 has no case, so it ends in the default smoke source, whose scale then shows the
    // value the simple wrapper filled in.
    EffectHandle result = SpawnEffectSimple(runtime, 0, p);
    EXPECT_FALSE(result);
    const auto smoke = effects_of<efEffect::CSmokeTest>();
    ASSERT_EQ(smoke.size(), 1u);
    EXPECT_EQ(smoke[0]->scale, 1.0f);
    EXPECT_EQ(smoke[0]->position[1], 1.0f);
}

TEST_F(EffectFactoryDispatch, TheWiredNumbersHaveCasesAndTheFixedDefaultsDoNot) {
    for (std::int32_t n : {713, 714, 715, 716})
        EXPECT_TRUE(HasEffectCase(n)) << n;
    for (std::int32_t n :
         {234, 235, 236, 247, 262, 263, 377, 703, 704, 705, 706, 707, 708, 709, 710, 711, 712})
        EXPECT_TRUE(HasEffectCase(n)) << n;
    // 0 and 734 lie just outside the range 1 to 733, while 106, 108 and 109 lie inside it and
    // still have no case. 107, between them, does hand back its effect, as the table below shows.
    for (std::int32_t n : {0, 106, 108, 109, 734})
        EXPECT_FALSE(HasEffectCase(n)) << n;
}

TEST_F(EffectFactoryDispatch, TheNumbersThatHandBackTheirEffectAndThoseThatHandItBackInactive) {
    struct row_t {
        std::int32_t number;
        bool returns;
        bool inactive;
    };
    // In these rows an inactive effect is also a returned one, so three combinations occur:
    // neither, returned, and returned inactive. Neighbours such as 687 and 688, or 714 and 715,
    // differ, which catches a table shifted by one. 1 and 733 are the ends of the range and 0 lies
    // outside it.
    const row_t rows[] = {
        {1, false, false},   {96, true, false}, {105, true, true},   {106, false, false},
        {107, true, false},  {209, true, true}, {211, false, false}, {283, true, true},
        {480, true, false},  {687, true, true}, {688, false, false}, {713, true, false},
        {714, true, false},  {715, true, true}, {716, true, true},   {723, true, false},
        {733, false, false}, {0, false, false},
    };
    for (const row_t& row : rows) {
        // The number is added to the message because the loop carries on after a mismatch, and the
        // values alone would not tell which row failed.
        EXPECT_EQ(ReturnsEffect(row.number), row.returns) << row.number;
        EXPECT_EQ(ReturnsInactive(row.number), row.inactive) << row.number;
    }
}

}  // namespace effect_factory_default_test
