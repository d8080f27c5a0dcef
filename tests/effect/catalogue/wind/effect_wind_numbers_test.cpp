// The wind numbers through the factory: the sonics, the tornado's
// literals and the moving tornado of 341; none hands an effect back.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/wind/wind.h"
#include "effect/catalogue/wind/wind_fixture.h"
#include "effect/factory/factory.h"

using namespace tavrin::effect;

namespace effect_wind_numbers_test {

class EffectWindNumbers : public wind_testing::wind_test {
protected:
    static EffectRequest request_of(std::int32_t number) {
        EffectRequest request;
        request.number = number;
        request.position[0] = 4.0f;
        request.position[1] = 2.0f;
        request.position[2] = 6.0f;
        request.scale[0] = 2.0f;
        request.time = -0.25;
        return request;
    }
};

}  // namespace effect_wind_numbers_test

using namespace effect_wind_numbers_test;

// 57 and 339 the plain sonic, 58 and 340 the spin form, of 1.3 s.
TEST_F(EffectWindNumbers, SonicRows) {
    struct row_t {
        std::int32_t number;
        std::uint8_t spin;
    };
    for (const row_t& row : {row_t{57, 0}, row_t{339, 0}, row_t{58, 1}, row_t{340, 1}}) {
        sounds.clear();
        EXPECT_TRUE(HasEffectCase(row.number)) << row.number;
        EffectHandle handle = SpawnEffect(runtime, request_of(row.number));
        EXPECT_FALSE(handle) << row.number;
        const std::vector<efEffect::CWindSonic*> sonics = effects_of<efEffect::CWindSonic>();
        ASSERT_EQ(sonics.size(), 1u) << row.number;
        EXPECT_FLOAT_EQ(sonics[0]->size, 2.6f) << row.number;
        EXPECT_EQ(sonics[0]->spinFlag, row.spin) << row.number;
        EXPECT_EQ(sonics[0]->alphaByte, 255u) << row.number;
        EXPECT_EQ(sonics[0]->time, 0.0) << row.number;
        EXPECT_EQ(sounds.size(), row.spin != 0 ? 2u : 0u) << row.number;
        ClearAllEffects(runtime);
    }
}

// 59: the tornado of size 10.8 and height 36 (216 swirls) whatever the
// scale; 341: a standing moving tornado of 9 / 4 s, 3 s long, from t0.
TEST_F(EffectWindNumbers, TornadoRows) {
    {
        EffectHandle handle = SpawnEffect(runtime, request_of(59));
        EXPECT_FALSE(handle);
        const std::vector<efEffect::CTornado*> tornados = effects_of<efEffect::CTornado>();
        ASSERT_EQ(tornados.size(), 1u);
        EXPECT_EQ(tornados[0]->size, 10.8f);
        EXPECT_EQ(tornados[0]->height, 36.0f);
        EXPECT_EQ(tornados[0]->total, 216u);
        EXPECT_EQ(tornados[0]->position[2], 6.0f);
    }
    ClearAllEffects(runtime);
    EffectHandle handle = SpawnEffect(runtime, request_of(341));
    EXPECT_FALSE(handle);
    const std::vector<efEffect::CMoveTornado*> moving = effects_of<efEffect::CMoveTornado>();
    ASSERT_EQ(moving.size(), 1u);
    EXPECT_FLOAT_EQ(moving[0]->size, 4.5f);
    EXPECT_EQ(moving[0]->time, -0.25);
    ASSERT_NE(moving[0]->body, nullptr);
    EXPECT_EQ(moving[0]->body->lifetime, 3.0);
    EXPECT_EQ(moving[0]->body->position_track.first[0], 4.0f);  // no drift
    EXPECT_EQ(moving[0]->body->base.position[2], 5.0f);
}
