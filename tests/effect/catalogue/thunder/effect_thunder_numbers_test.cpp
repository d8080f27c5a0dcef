// The lightning numbers through the factory: which hand back their
// effect (the spray's volt unregistered, owned by the handle), the request
// fields and literals each passes on, the sounds, and the fixed random
// layout of 681.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/aliases.h"
#include "effect/catalogue/thunder/thunder.h"
#include "effect/catalogue/thunder/thunder_fixture.h"
#include "effect/factory/factory.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/thunder_ball.h"

using namespace tavrin::effect;

namespace effect_thunder_numbers_test {

class EffectThunderNumbers : public thunder_testing::thunder_test {
protected:
    static EffectRequest request_of(std::int32_t number) {
        EffectRequest request;
        request.number = number;
        request.position[0] = 4.0f;
        request.position[1] = 2.0f;
        request.position[2] = 6.0f;
        request.rotation[0] = 1.0f;
        request.scale[0] = 3.0f;
        request.set_param1(0.5f);
        request.time = -0.25;
        return request;
    }
};

}  // namespace effect_thunder_numbers_test

using namespace effect_thunder_numbers_test;

// 102, 127, 104 and 103 hand back their active effect (103's volt is made
// unregistered and activated by the case); the rest nothing.
TEST_F(EffectThunderNumbers, NumbersHandBackTheirMainEffect) {
    struct row_t {
        std::int32_t number;
        bool returns;
        bool owned;
    };
    const row_t rows[] = {{36, false, false},  {102, true, false},  {103, true, false},
                          {104, true, false},  {127, true, false},  {342, false, false},
                          {343, false, false}, {384, false, false}, {489, false, false},
                          {510, false, false}, {538, false, false}, {539, false, false},
                          {540, false, false}, {681, false, false}};
    for (const row_t& row : rows) {
        EXPECT_TRUE(HasEffectCase(row.number)) << row.number;
        EXPECT_EQ(ReturnsEffect(row.number), row.returns) << row.number;
        EffectHandle handle = SpawnEffect(runtime, request_of(row.number));
        EXPECT_EQ(static_cast<bool>(handle), row.returns) << row.number;
        if (handle) {
            EXPECT_EQ(handle.owned(), row.owned) << row.number;
            EXPECT_EQ(alive(handle.get()), !row.owned) << row.number;
        }
        ClearAllEffects(runtime);
    }
}

// 103: the spray's volt, made unregistered, comes back activated with the
// cases' mode 5 and runs its life in the registry.
TEST_F(EffectThunderNumbers, SprayVoltComesBackActive) {
    EffectRequest request = request_of(103);
    request.set_param1(50.0f);
    EffectHandle handle = SpawnEffect(runtime, request);
    auto* volt = dynamic_cast<efEffect::CLightningVolt*>(handle.get());
    ASSERT_NE(volt, nullptr);
    EXPECT_FALSE(handle.owned());
    EXPECT_TRUE(alive(volt));
    EXPECT_EQ(volt->time, -0.25);
    EXPECT_EQ(volt->holder->lifetime, 1.0);
    CEffect* active = handle.Activate(1);
    EXPECT_EQ(active, volt);
    EXPECT_FALSE(handle);
    run_out(active, 0.05, 100);
    EXPECT_FALSE(alive(active));
}

// The thunder volts: 102 and 127 at (x, 0.3, z - 1) of size s, untinted
// and tinted; 342 at the position of size 2 s / 3; all p1 late from t0.
TEST_F(EffectThunderNumbers, VoltRowsPassTheirFields) {
    struct row_t {
        std::int32_t number;
        float y;
        float dz;
        float size;
        std::uint8_t tinted;
    };
    for (const row_t& row : {row_t{102, 0.3f, -1.0f, 3.0f, 0}, row_t{127, 0.3f, -1.0f, 3.0f, 1},
                             row_t{342, 2.0f, 0.0f, 2.0f, 0}}) {
        EffectHandle handle = SpawnEffect(runtime, request_of(row.number));
        const std::vector<efEffect::CThunderVolt*> volts = effects_of<efEffect::CThunderVolt>();
        ASSERT_EQ(volts.size(), 1u) << row.number;
        const efEffect::CThunderVolt& volt = *volts[0];
        EXPECT_EQ(volt.position[0], 4.0f);
        EXPECT_EQ(volt.position[1], row.y) << row.number;
        EXPECT_EQ(volt.position[2], 6.0f + row.dz) << row.number;
        EXPECT_FLOAT_EQ(volt.size, row.size) << row.number;
        EXPECT_EQ(volt.tinted, row.tinted) << row.number;
        EXPECT_EQ(volt.delay, 0.5) << row.number;
        EXPECT_EQ(volt.time, -0.25) << row.number;
        ClearAllEffects(runtime);
    }
}

// 343: the element hit in element 4's third palette, with the volt, all p1
// late, and "ef933", "ef931" p1 late.
TEST_F(EffectThunderNumbers, ElementVoltRow) {
    std::uint32_t c[4];
    ElementPalette3(4, &c[0], &c[1], &c[2], &c[3]);
    EffectHandle handle = SpawnEffect(runtime, request_of(343));
    const std::vector<efEffect::CThunderVolt*> volts = effects_of<efEffect::CThunderVolt>();
    ASSERT_EQ(volts.size(), 1u);
    EXPECT_FLOAT_EQ(volts[0]->size, 2.0f);
    EXPECT_EQ(volts[0]->delay, 0.5);
    bool burst = false;
    for (CBillboard* b : all_billboards())
        burst = burst || (b->base.colour & 0x00FFFFFFu) == (c[2] & 0x00FFFFFFu);
    EXPECT_TRUE(burst);
    EXPECT_EQ(sounds.size(), 0u);  // all of them p1 late
}

// The balls: 36 of 1.1 s + 7 with "ef153" and "ef098"; 489 the flash of
// size 3, 510 of size s.
TEST_F(EffectThunderNumbers, BallRows) {
    struct row_t {
        std::int32_t number;
        float size;
        double lifetime;
        std::vector<std::u16string> keys;
    };
    const row_t rows[] = {{36, 3.0f * 1.1f + 7.0f, 0.5, {u"ef153", u"ef098"}},
                          {489, 1.5f * 3.0f + 5.5f, 0.5, {u"ef153"}},
                          {510, 1.5f * 3.0f + 5.5f, 0.5, {u"ef153"}}};
    for (const row_t& row : rows) {
        sounds.clear();
        EffectRequest request = request_of(row.number);
        if (row.number == 489)
            request.scale[0] = 7.0f;  // not read
        EffectHandle handle = SpawnEffect(runtime, request);
        const std::vector<CThunderBall*> balls = effects_of<CThunderBall>();
        ASSERT_EQ(balls.size(), 1u) << row.number;
        EXPECT_FLOAT_EQ(balls[0]->size, row.size) << row.number;
        EXPECT_EQ(balls[0]->lifetime, row.lifetime) << row.number;
        EXPECT_EQ(balls[0]->variant, 1) << row.number;
        EXPECT_FLOAT_EQ(balls[0]->width_factor, 0.7f) << row.number;
        EXPECT_EQ(sounds, row.keys) << row.number;
        ClearAllEffects(runtime);
    }
}

// 538 to 540: the storms of their sizes, 40 high, with two to four sounds.
TEST_F(EffectThunderNumbers, StormRows) {
    struct row_t {
        std::int32_t number;
        float size;
        float ring;
        std::size_t sounds;
    };
    for (const row_t& row :
         {row_t{538, 0.65f, 0.65f, 2}, row_t{539, 0.9f, 0.95f, 3}, row_t{540, 1.25f, 1.35f, 4}}) {
        sounds.clear();
        EffectHandle handle = SpawnEffect(runtime, request_of(row.number));
        const std::vector<efEffect::CThunder*> storms = effects_of<efEffect::CThunder>();
        ASSERT_EQ(storms.size(), 1u);
        EXPECT_EQ(storms[0]->size, row.size);
        EXPECT_EQ(storms[0]->ringSize, row.ring);
        EXPECT_EQ(storms[0]->height, 40.0f);
        EXPECT_EQ(storms[0]->position[0], 4.0f);
        const std::vector<std::u16string> all{u"ef153", u"ef931", u"ef930", u"ef803"};
        EXPECT_EQ(sounds, std::vector<std::u16string>(all.begin(), all.begin() + row.sounds));
        ClearAllEffects(runtime);
    }
}

// 104 and 384 fire the railgun of the request (384 hands nothing back).
TEST_F(EffectThunderNumbers, RailgunRows) {
    EffectHandle handle = SpawnEffect(runtime, request_of(104));
    auto* gun = dynamic_cast<efEffect::CRailgun*>(handle.get());
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->life, 0.5);
    EXPECT_EQ(gun->width, 3.0f);
    EXPECT_EQ(gun->direction, 1.0f);
    ClearAllEffects(runtime);
    EffectHandle none = SpawnEffect(runtime, request_of(384));
    EXPECT_FALSE(none);
    EXPECT_EQ(effects_of<efEffect::CRailgun>().size(), 1u);
}

// 681 twice: the same sixteen volts in the same places with the same
// delays, and the random words after it are those before it.
TEST_F(EffectThunderNumbers, FixedLayoutIsTheSameAndLeavesTheWords) {
    std::vector<std::vector<double>> layouts;
    for (int pass = 0; pass < 2; ++pass) {
        sounds.clear();
        const RandomState128 before = runtime.random;
        EffectHandle handle = SpawnEffect(runtime, request_of(681));
        EXPECT_EQ(runtime.random, before);
        std::vector<double> layout;
        const std::vector<efEffect::CThunderVolt*> volts = effects_of<efEffect::CThunderVolt>();
        EXPECT_EQ(volts.size(), 16u);
        for (const efEffect::CThunderVolt* volt : volts) {
            const float dx = volt->position[0] - 4.0f;
            const float dz = volt->position[2] - 6.0f;
            EXPECT_LE(std::sqrt(dx * dx + dz * dz), 15.0f + 1e-4f);
            EXPECT_EQ(volt->position[1], 2.0f);
            EXPECT_FLOAT_EQ(volt->size, 2.0f);
            EXPECT_EQ(volt->delay, 0.5);
            EXPECT_LE(volt->time, 0.0);
            EXPECT_GE(volt->time, -1.2);
            layout.insert(layout.end(), {volt->position[0], volt->position[2], volt->time});
        }
        layouts.push_back(layout);
        ClearAllEffects(runtime);
        runtime.random = RandomState128{9u, 8u, 7u, 6u};
    }
    EXPECT_EQ(layouts[0], layouts[1]);
}

// The aliases name the lightning functions.
TEST_F(EffectThunderNumbers, AliasesNameTheLightning) {
    EXPECT_EQ(CurveRiseHoldFall90(0.02), CurveRise5Fall90(0.02));
    EXPECT_EQ(CurveRiseHoldFall90(0.95), CurveRise5Fall90(0.95));
    const float at[3] = {0.0f, 0.0f, 0.0f};
    SpawnThunderBallSE(runtime, at, 2.0f);
    ASSERT_EQ(effects_of<CThunderBall>().size(), 1u);
    EXPECT_FLOAT_EQ(effects_of<CThunderBall>()[0]->size, 8.5f);
    EffectRequest request = request_of(103);
    efEffect::CLightningVolt* volt = SpawnLightningVolt(runtime, request, 1);
    EXPECT_TRUE(alive(volt));
}
