// The falling stone: hidden at scale 0 until its first update, then
// dropping by drop × a² and turning by a × spin from its start angle; its
// end at a = 1, without a model, or with no lifetime.

#include <cmath>

#include <gtest/gtest.h>

#include "device/model/model_instance.h"
#include "effect/catalogue/matter/matter.h"
#include "effect/catalogue/matter/matter_fixture.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_catas_stone_test {

class EffectCatasStone : public matter_testing::matter_test {
protected:
    void SetUp() override {
        matter_test::SetUp();
        write_stone("rock_test");
    }
};

constexpr float kStoneScale[3] = {2.0f, 3.0f, 4.0f};
constexpr float kStoneStart[3] = {1.0f, 10.0f, -2.0f};

}  // namespace effect_catas_stone_test

using namespace effect_catas_stone_test;

TEST_F(EffectCatasStone, HiddenUntilItsFirstUpdate) {
    auto* const stone = new efEffect::CCatasStone(runtime, 2.0, u"rock_test", kStoneScale,
                                                  kStoneStart, -8.0f, 1.0f);
    ASSERT_NE(stone->model.model, nullptr);
    EXPECT_EQ(stone->category, 16);
    EXPECT_TRUE(alive(stone));
    const D3DXMATRIX& m = stone->model.model->model_matrix;
    EXPECT_EQ(m._11, 0.0f);
    EXPECT_EQ(m._22, 0.0f);
    EXPECT_EQ(m._33, 0.0f);
    EXPECT_EQ(m._41, kStoneStart[0]);
    EXPECT_EQ(m._42, kStoneStart[1]);
    EXPECT_EQ(m._43, kStoneStart[2]);
    EXPECT_GE(stone->start_angle, 0.0f);
    EXPECT_LE(stone->start_angle, 6.2831855f);
    // Each stone loads a model of its own.
    auto* const other = new efEffect::CCatasStone(runtime, 2.0, u"rock_test", kStoneScale,
                                                  kStoneStart, -8.0f, 1.0f);
    EXPECT_NE(other->model.model, stone->model.model);
    tick(0.0);
    EXPECT_EQ(stone->model.model->model_matrix._22, 3.0f);
}

// Half way: drop / 4 lower, turned by spin / 2 more; spin 0 keeps the start
// angle, drop 0 the height; the end at the lifetime.
TEST_F(EffectCatasStone, DropsAndTurnsWithTheSquareOfItsAge) {
    struct row_t {
        float drop, spin;
    };
    for (const row_t& r : {row_t{-8.0f, 1.0f}, row_t{0.0f, 0.0f}, row_t{6.0f, -2.0f}}) {
        ClearAllEffects(runtime);
        auto* const stone = new efEffect::CCatasStone(runtime, 2.0, u"rock_test", kStoneScale,
                                                      kStoneStart, r.drop, r.spin);
        tick(0.0);
        for (int i = 0; i < 4; ++i)
            tick(0.25);
        ASSERT_TRUE(alive(stone));
        EXPECT_FLOAT_EQ(stone->position[1], kStoneStart[1] + r.drop * 0.25f) << r.drop;
        EXPECT_EQ(stone->position[0], kStoneStart[0]);
        EXPECT_FLOAT_EQ(stone->angle, 0.5f * r.spin + stone->start_angle) << r.spin;
        const D3DXMATRIX& m = stone->model.model->model_matrix;
        EXPECT_FLOAT_EQ(m._42, stone->position[1]);
        // Scaling then a turn about y: the first row is 2 (cos a, 0, -sin a).
        EXPECT_NEAR(m._11, 2.0f * std::cos(stone->angle), 1e-5f);
        EXPECT_NEAR(m._13, -2.0f * std::sin(stone->angle), 1e-5f);
        EXPECT_NEAR(m._22, 3.0f, 1e-5f);
        for (int i = 0; i < 3; ++i)
            tick(0.25);
        EXPECT_TRUE(alive(stone));
        tick(0.25);
        EXPECT_FALSE(alive(stone));
    }
}

// Without a model, or with a lifetime of 0 (mended: it stood at a NaN
// position for ever) or below, the stone ends in its first update.
TEST_F(EffectCatasStone, NoModelOrNoLifetimeEndsAtOnce) {
    auto* const lost = new efEffect::CCatasStone(runtime, 2.0, u"no_such_rock", kStoneScale,
                                                 kStoneStart, -8.0f, 1.0f);
    EXPECT_EQ(lost->model.model, nullptr);
    auto* const brief = new efEffect::CCatasStone(runtime, 0.0, u"rock_test", kStoneScale,
                                                  kStoneStart, -8.0f, 1.0f);
    auto* const negative = new efEffect::CCatasStone(runtime, -1.0, u"rock_test", kStoneScale,
                                                     kStoneStart, -8.0f, 1.0f);
    tick(0.0);
    EXPECT_FALSE(alive(lost));
    EXPECT_FALSE(alive(brief));
    EXPECT_FALSE(alive(negative));
}
