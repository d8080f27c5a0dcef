// The burning and travelling fire numbers through the factory: 60 and 215
// with their sounds by scale, 527 and 528 with their colours, target and
// duration.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/fire/fire_fixture.h"
#include "effect/factory/factory.h"

using namespace tavrin::effect;

namespace burning_fire_numbers_test {

class BurningFireNumbers : public fire_testing::fire_test {
protected:
    static EffectRequest request_of(std::int32_t number, float s) {
        EffectRequest request;
        request.number = number;
        request.position[0] = 1.0f;
        request.target[0] = 7.0f;
        request.target[2] = -2.0f;
        request.scale[0] = s;
        request.set_param1(0.75f);
        return request;
    }
};

}  // namespace burning_fire_numbers_test

using namespace burning_fire_numbers_test;

// The row's two sounds, then "ef704" from scale 5 on and "ef703" from 7 on;
// the fire of f = s / 6 in the number's colours, its puffs and rings low.
TEST_F(BurningFireNumbers, FiresPlayTheirSoundsByScale) {
    struct row_t {
        std::int32_t number;
        float s;
        std::vector<std::u16string> keys;
        std::uint32_t flame;
        std::uint32_t spark;
    };
    const row_t rows[] = {
        {60, 4.0f, {u"ef064", u"ef228"}, 0xA06464C8u, 0xC83232C8u},
        {60, 5.0f, {u"ef064", u"ef228", u"ef704"}, 0xA06464C8u, 0xC83232C8u},
        {60, 7.0f, {u"ef064", u"ef228", u"ef704", u"ef703"}, 0xA06464C8u, 0xC83232C8u},
        {215, 4.0f, {u"ef063", u"ef064"}, 0xA0C85032u, 0xC8F0321Fu},
        {215, 7.0f, {u"ef063", u"ef064", u"ef704", u"ef703"}, 0xA0C85032u, 0xC8F0321Fu},
    };
    for (const row_t& row : rows) {
        ClearAllEffects(runtime);
        sounds.clear();
        EXPECT_TRUE(HasEffectCase(row.number));
        EXPECT_FALSE(SpawnEffect(runtime, request_of(row.number, row.s))) << row.number;
        EXPECT_EQ(sounds, row.keys) << row.number << " at " << row.s;
        const auto fires = effects_of<efEffect::CFire>();
        ASSERT_EQ(fires.size(), 1u);
        const efEffect::CFire& f = *fires[0];
        const float k = row.s / 6.0f;
        EXPECT_EQ(f.flameColour, row.flame);
        EXPECT_EQ(f.sparkColour, row.spark);
        EXPECT_EQ(f.sparkSize, 0.45f * k);
        EXPECT_EQ(f.sparkSpeed, 9.0f * k);
        EXPECT_EQ(f.sparkLimit, 13);
        EXPECT_EQ(f.sparkPeriod, 0.035);
        EXPECT_EQ(f.sparkLifetime, 1.4);
        EXPECT_EQ(f.flameSize, 3.0f * k);
        EXPECT_EQ(f.ringSize, 3.0f * k);
        EXPECT_TRUE(f.lowLayer);
        EXPECT_EQ(f.position[0], 1.0f);
    }
}

// 527 and 528: from the position to the target in p1 seconds, of the
// scale, in their colours; nothing played at once.
TEST_F(BurningFireNumbers, TravellingFiresGoFromThePositionToTheTarget) {
    for (const auto& [number, colour] :
         {std::pair{527, 0xA0C85032u}, std::pair{528, 0x786464C8u}}) {
        ClearAllEffects(runtime);
        sounds.clear();
        EXPECT_FALSE(SpawnEffect(runtime, request_of(number, 1.5f)));
        const auto fires = effects_of<efEffect::CMoveFire>();
        ASSERT_EQ(fires.size(), 1u);
        const efEffect::CMoveFire& f = *fires[0];
        EXPECT_EQ(f.colour, colour);
        EXPECT_EQ(f.duration, 0.75);
        EXPECT_EQ(f.size, 1.5f);
        EXPECT_EQ(f.start[0], 1.0f);
        EXPECT_EQ(f.end[0], 7.0f);
        EXPECT_EQ(f.end[2], -2.0f);
        EXPECT_TRUE(sounds.empty());
    }
}
