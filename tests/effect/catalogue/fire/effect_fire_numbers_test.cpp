// The fire numbers through the factory: which hand back their effect, the
// colours and request fields each passes on, and the breath lines and
// fans with their counts held by the checked conversion.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/aliases.h"
#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/fire/fire_fixture.h"
#include "effect/factory/factory.h"

using namespace tavrin::effect;

namespace effect_fire_numbers_test {

class EffectFireNumbers : public fire_testing::fire_test {
protected:
    static EffectRequest request_of(std::int32_t number) {
        EffectRequest request;
        request.number = number;
        request.position[1] = 6.0f;
        request.target[2] = 20.0f;
        request.rotation[0] = 1.0f;
        request.scale[0] = 1.0f;
        request.set_param1(-1.0f);
        request.time = -0.25;
        return request;
    }
};

}  // namespace effect_fire_numbers_test

using namespace effect_fire_numbers_test;

// The shots, balls, breaths, bursts and ground flames hand back their
// (active) main effect; the breaths of 216 and 462 nothing.
TEST_F(EffectFireNumbers, FireNumbersHandBackTheirMainEffect) {
    struct row_t {
        std::int32_t number;
        bool returns;
    };
    const row_t rows[] = {{96, true},  {142, true}, {114, true},  {115, true}, {116, true},
                          {117, true}, {158, true}, {110, true},  {111, true}, {112, true},
                          {113, true}, {118, true}, {119, true},  {120, true}, {121, true},
                          {122, true}, {123, true}, {124, true},  {125, true}, {97, true},
                          {126, true}, {143, true}, {216, false}, {462, false}};
    for (const row_t& row : rows) {
        EXPECT_TRUE(HasEffectCase(row.number)) << row.number;
        EffectHandle handle = SpawnEffect(runtime, request_of(row.number));
        EXPECT_EQ(static_cast<bool>(handle), row.returns) << row.number;
        if (handle) {
            EXPECT_FALSE(handle.owned()) << row.number;
            EXPECT_TRUE(alive(handle.get())) << row.number;
        }
    }
}

// Colours by number; the request's angle, p1 and time reach the ball, the
// dive and the spiral as the rows list them.
TEST_F(EffectFireNumbers, RowsPassTheirColoursAndTheRequestsFields) {
    struct row_t {
        std::int32_t number;
        std::uint32_t colour;
    };
    for (const row_t& row : {row_t{110, 0xC8C85032u}, row_t{111, 0xC86464C8u},
                             row_t{112, 0xC8969632u}, row_t{113, 0xC8643296u}}) {
        EffectHandle h = SpawnEffect(runtime, request_of(row.number));
        auto* ball = dynamic_cast<efEffect::CFireBall*>(h.get());
        ASSERT_NE(ball, nullptr);
        EXPECT_EQ(ball->colour, row.colour);
        EXPECT_EQ(ball->time, -0.25);
        // Along (1, -1) from y 6: the ground 6 further in x.
        EXPECT_NEAR(ball->end[0], 6.0f, 1e-4);
    }
    for (const row_t& row : {row_t{119, 0xC8969632u}, row_t{120, 0xC8643296u}}) {
        EffectRequest request = request_of(row.number);
        request.set_param1(0.5f);
        EffectHandle h = SpawnEffect(runtime, request);
        auto* dive = dynamic_cast<efEffect::CFireBreath2*>(h.get());
        ASSERT_NE(dive, nullptr);
        EXPECT_EQ(dive->colour, row.colour);
        EXPECT_EQ(dive->time, -0.25);
        // Tilt 0.5: straight down from y 6 at 20 units per second.
        EXPECT_NEAR(dive->flight, 0.3, 1e-6);
        EXPECT_NEAR(dive->end[0], 0.0f, 1e-5);
    }
    for (const row_t& row :
         {row_t{121, 0xC832C832u}, row_t{122, 0xC8C85032u}, row_t{123, 0xC86464C8u},
          row_t{124, 0xC8969632u}, row_t{125, 0xC8643296u}}) {
        EffectHandle h = SpawnEffect(runtime, request_of(row.number));
        auto* burst = dynamic_cast<efEffect::CFireBurst*>(h.get());
        ASSERT_NE(burst, nullptr);
        EXPECT_EQ(burst->colour, row.colour);
    }
    struct flame_row_t {
        std::int32_t number;
        std::uint32_t colour;
        std::uint8_t strong;
    };
    for (const flame_row_t& row :
         {flame_row_t{97, 0xC8C85032u, 0}, flame_row_t{126, 0xC8643296u, 0},
          flame_row_t{143, 0xC8C85032u, 1}}) {
        EffectHandle h = SpawnEffect(runtime, request_of(row.number));
        auto* flame = dynamic_cast<efEffect::CGroundFlame*>(h.get());
        ASSERT_NE(flame, nullptr);
        EXPECT_EQ(flame->colour, row.colour);
        EXPECT_EQ(flame->strong, row.strong);
        EXPECT_EQ(flame->count, 1u);
        EXPECT_EQ(flame->step, -1.0f);
    }
    EffectHandle spiral = SpawnEffect(runtime, request_of(118));
    ASSERT_NE(dynamic_cast<efEffect::CRotateFireBall*>(spiral.get()), nullptr);
    EXPECT_EQ(spiral->time, -0.25);
}

// The shots: 114 to 117 arc (lifetime p2 / 10), 117 with ground flames,
// 158 and the flare shots 96 and 142 straight.
TEST_F(EffectFireNumbers, ShotsArcAndSetFlamesByTheirRows) {
    struct row_t {
        std::int32_t number;
        std::uint32_t colour;
        bool arc;
        std::size_t flames;
    };
    for (const row_t& row : {row_t{96, 0xC8C85032u, false, 0}, row_t{142, 0xC8C85032u, false, 0},
                             row_t{114, 0xC86464C8u, true, 0}, row_t{115, 0xC8969632u, true, 0},
                             row_t{116, 0xC8643296u, true, 0}, row_t{117, 0xC8643296u, true, 2},
                             row_t{158, 0xC8643296u, false, 0}}) {
        EffectRequest request = request_of(row.number);
        request.param2 = 4.0f;
        EffectHandle h = SpawnEffect(runtime, request);
        auto* shot = dynamic_cast<efEffect::CFireShoot*>(h.get());
        ASSERT_NE(shot, nullptr) << row.number;
        EXPECT_EQ(shot->colour, row.colour) << row.number;
        EXPECT_FLOAT_EQ(static_cast<float>(shot->lifetime), row.arc ? 0.4f : 4.0f) << row.number;
        EXPECT_EQ(shot->end[1] == 0.0f, row.arc) << row.number;
        EXPECT_EQ(shot->children.size(), row.flames) << row.number;
        EXPECT_EQ(shot->time, -0.25);
    }
}

// 216: n = trunc(max(p1 / 0.2, 1)) breaths along P..T, 0.2 s apart; 462
// the five-way fan of the variant's colour; counts held to 1000.
TEST_F(EffectFireNumbers, BreathLinesAndFansCountThroughTheCheckedConversion) {
    struct row_t {
        std::int32_t number;
        float p1;
        std::size_t breaths;
    };
    for (const row_t& row : {row_t{216, 0.5f, 2}, row_t{216, 0.0f, 1}, row_t{216, 1e9f, 1000},
                             row_t{462, 0.5f, 10}, row_t{462, -2.0f, 5}}) {
        ClearAllEffects(runtime);
        EffectRequest request = request_of(row.number);
        request.set_param1(row.p1);
        request.variant = 3;
        (void)SpawnEffect(runtime, request);
        const std::vector<efEffect::CFireBreath*> breaths = effects_of<efEffect::CFireBreath>();
        ASSERT_EQ(breaths.size(), row.breaths) << row.number << " " << row.p1;
        for (const efEffect::CFireBreath* b : breaths) {
            EXPECT_EQ(b->colour, row.number == 216 ? 0xC8C85032u : 0xA064FA14u);
            EXPECT_EQ(b->puffCategoryFlag, 1);
        }
        if (row.number == 216) {
            EXPECT_NEAR(breaths[0]->flight, std::sqrt(36.0 + 400.0) / 100.0, 1e-6);
            EXPECT_EQ(breaths[0]->end[2], 20.0f);
        }
    }
}

// The rows' names: SpawnFireShoot and SpawnFireShootShine make the shots
// of SpawnFireShot and SpawnFireShotFlare, CurveSqrtRampQuarter is the
// column's curve, and the rows' status auras are the status clouds.
TEST_F(EffectFireNumbers, TheRowsNamesForwardToTheEffectsTheyName) {
    EffectRequest request = request_of(114);
    efEffect::CFireShoot* flare = SpawnFireShootShine(runtime, request);
    ASSERT_NE(flare, nullptr);
    EXPECT_EQ(flare->colour, 0xC8C85032u);
    efEffect::CFireShoot* shot = SpawnFireShoot(runtime, request, 0xC8643296u, 1, 1);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->children.size(), 2u);
    EXPECT_EQ(CurveSqrtRampQuarter(0.0625), CurveRoot2Quarter(0.0625));
    efEffect::CBatStatus* dark = SpawnStatusAuraDark(runtime, request.position, 3.0f);
    ASSERT_NE(dark, nullptr);
    EXPECT_EQ(dark->bubbleCategory, 2);
    efEffect::CBatStatus* aura =
        SpawnStatusAura(runtime, request.position, 0xA032C832u, 1.0f, 3.0f, 0x7832C832u, 5);
    ASSERT_NE(aura, nullptr);
    EXPECT_EQ(aura->bubbleColour, 0x7832C832u);
    EXPECT_EQ(SpawnStatusAuraYellow(runtime, request.position, 3.0f)->smokeColour, 0xA0969632u);
}
