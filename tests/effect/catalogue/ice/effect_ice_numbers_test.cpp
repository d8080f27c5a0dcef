// The ice numbers through the factory: 99 and 145 hand back a row of
// needles and 149 the large burst's column; each is made unregistered and
// activated by the case, so it comes back active, held by the registry.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/ice/ice.h"
#include "effect/catalogue/ice/ice_fixture.h"
#include "effect/factory/factory.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_ice_numbers_test {

class EffectIceNumbers : public ice_testing::ice_test {
protected:
    static EffectRequest request_of(std::int32_t number) {
        EffectRequest request;
        request.number = number;
        request.position[0] = 4.0f;
        request.position[1] = 2.0f;
        request.position[2] = 6.0f;
        request.rotation[0] = 0.75f;
        request.scale[0] = 2.0f;
        request.set_param1(-3.0f);
        request.time = -0.25;
        return request;
    }
};

}  // namespace effect_ice_numbers_test

using namespace effect_ice_numbers_test;

TEST_F(EffectIceNumbers, NeedleRowsComeBackActive) {
    for (const std::int32_t number : {99, 145}) {
        EXPECT_TRUE(HasEffectCase(number));
        EXPECT_TRUE(ReturnsEffect(number));
        EXPECT_FALSE(ReturnsInactive(number));
        EffectHandle handle = SpawnEffect(runtime, request_of(number));
        ASSERT_TRUE(handle) << number;
        EXPECT_FALSE(handle.owned());
        auto* const row = dynamic_cast<efEffect::CIceNeedle*>(handle.get());
        ASSERT_NE(row, nullptr) << number;
        EXPECT_TRUE(alive(row));
        EXPECT_EQ(row->count, 3u);
        EXPECT_EQ(row->step, -0.75f);
        EXPECT_EQ(row->size, 2.0f);
        EXPECT_EQ(row->time, -0.25);
        EXPECT_EQ(row->origin[1], 2.0f);
        EXPECT_EQ(runtime.effect_count, 1);
        ClearAllEffects(runtime);
    }
}

// Handed back active, the row runs in the registry like any effect; a
// second activation through the handle changes nothing.
TEST_F(EffectIceNumbers, AnActivatedRowRunsOut) {
    EffectHandle handle = SpawnEffect(runtime, request_of(99));
    CEffect* const row = handle.Activate(5);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(alive(row));
    EXPECT_EQ(runtime.effect_count, 1);
    for (int i = 0; i < 200 && alive(row); ++i)
        tick(i == 0 ? 0.0 : 1.0 / 60.0);
    EXPECT_FALSE(alive(row));
    EXPECT_EQ(played(u"ef051"), 3u);
}

// A dropped result stays with the registry, which ends it.
TEST_F(EffectIceNumbers, DroppedResultsRunOutInTheRegistry) {
    for (const std::int32_t number : {99, 145, 149}) {
        CEffect* kept = nullptr;
        {
            EffectHandle dropped = SpawnEffect(runtime, request_of(number));
            kept = dropped.get();
        }
        EXPECT_TRUE(alive(kept)) << number;
        for (int i = 0; i < 400 && alive(kept); ++i)
            tick(1.0 / 60.0);
        EXPECT_FALSE(alive(kept)) << number;
        ClearAllEffects(runtime);
    }
}

TEST_F(EffectIceNumbers, IceSpecialComesBackActiveWithItsNeedlesRegistered) {
    EXPECT_FALSE(ReturnsInactive(149));
    EffectHandle handle = SpawnEffect(runtime, request_of(149));
    ASSERT_TRUE(handle);
    EXPECT_FALSE(handle.owned());
    auto* const special = dynamic_cast<efEffect::CIceSpecial*>(handle.get());
    ASSERT_NE(special, nullptr);
    EXPECT_TRUE(alive(special));
    EXPECT_EQ(effects_of<efEffect::CIceNeedle>().size(), 18u);
    EXPECT_FLOAT_EQ(special->height, 52.5f * 2.0f);
    EXPECT_EQ(special->time, -0.25);
}
