// The catastrophe: rocks from its first emission while t < 4.4, impact
// groups while 0.55 <= t < 6 with stone showers on every other one, one
// rumble in a step that passes 2 s marks, the end at 7.5 s, and its camera
// share.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/finisher/finisher_fixture.h"
#include "effect/catalogue/matter/matter.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;
using finisher_testing::kAt;

namespace effect_catastrophe_rocks_test {

class EffectCatastropheRocks : public finisher_testing::finisher_test {
protected:
    efEffect::CCatastrophe* make(float size = 0.4f) {
        auto* const made = new efEffect::CCatastrophe(runtime, kAt, size);
        step(0.0);
        fresh_of("stone_01");
        fresh_sounds();
        return made;
    }
    std::size_t stones() const { return effects_of<efEffect::CCatasStone>().size(); }
};

}  // namespace effect_catastrophe_rocks_test

using namespace effect_catastrophe_rocks_test;

TEST_F(EffectCatastropheRocks, HoldsItsTextureAndACameraShare) {
    auto* const made = new efEffect::CCatastrophe(runtime, kAt, 0.4f);
    EXPECT_EQ(made->resources.textures.size(), 1u);
    EXPECT_EQ(camera().users, 1);
    EXPECT_EQ(made->impacts, 0);
}

// Rocks per 0.03 s from the start; none once t reaches 4.4.
TEST_F(EffectCatastropheRocks, RocksRiseFromTheFirstEmission) {
    auto* const made = make();
    step(0.05);
    EXPECT_EQ(stones(), 1u);
    EXPECT_EQ(made->impacts, 0);
    const auto rock = effects_of<efEffect::CCatasStone>()[0];
    // Within 18 of the point, sunk by its depth h and rising h + 112.5.
    const float h = kAt[1] - rock->start[1];
    EXPECT_GT(h, 0.0f);
    EXPECT_FLOAT_EQ(rock->drop, h + 112.5f);
    EXPECT_LE(std::hypot(rock->start[0] - kAt[0], rock->start[2] - kAt[2]), 18.0f + 1e-4f);
    EXPECT_FLOAT_EQ(h, 22.5f * rock->scale[1]);
    EXPECT_EQ(rock->scale[0], rock->scale[2]);
    ClearAllEffects(runtime);
    auto* const late = make();
    step_from(late, 4.4, 0.1);
    EXPECT_EQ(stones(), 0u);
}

// Impact groups per 0.1 s while 0.55 <= t < 6: the first without stone
// showers, the second with them, and so on.
TEST_F(EffectCatastropheRocks, ImpactsFromPointFiveFiveWithShowersOnEveryOtherGroup) {
    struct row_t {
        double from, dt;
        std::int32_t impacts;
    };
    for (const row_t& r : {row_t{0.4, 0.14, 0}, row_t{0.52, 0.1, 1}, row_t{5.85, 0.1, 1},
                           row_t{5.95, 0.1, 0}, row_t{1.0, 0.3, 3}}) {
        ClearAllEffects(runtime);
        auto* const made = make();
        step_from(made, r.from, r.dt);
        EXPECT_EQ(made->impacts, r.impacts) << r.from;
    }
    ClearAllEffects(runtime);
    auto* const made = make();
    step_from(made, 0.52, 0.1);
    EXPECT_EQ(made->impacts, 1);
    EXPECT_TRUE(fresh_of("stone_01").empty());
    step(0.1);
    EXPECT_EQ(made->impacts, 2);
    EXPECT_FALSE(fresh_of("stone_01").empty());
    step(0.1);
    EXPECT_TRUE(fresh_of("stone_01").empty());
}

// The rumble once per step that passes 2 s marks, while t - dt < 4.5.
TEST_F(EffectCatastropheRocks, OneRumbleForAStepOverTwoAndFour) {
    struct row_t {
        double from, dt;
        std::size_t rumbles;
    };
    for (const row_t& r : {row_t{1.9, 2.2, 1}, row_t{1.95, 0.1, 1}, row_t{3.95, 0.1, 1},
                           row_t{2.1, 0.1, 0}, row_t{4.5, 2.0, 0}}) {
        ClearAllEffects(runtime);
        runtime.se_repeat_guard.clear();
        auto* const made = make();
        step_from(made, r.from, r.dt);
        std::size_t n = 0;
        for (const std::u16string& key : fresh_sounds())
            n += key == u"ef147" ? 1 : 0;
        EXPECT_EQ(n, r.rumbles) << r.from;
    }
}

TEST_F(EffectCatastropheRocks, EndsAtSevenAndAHalfAndGivesBackItsShare) {
    auto* const made = make();
    step_from(made, 7.3, 0.1);
    EXPECT_TRUE(alive(made));
    step(0.2);
    EXPECT_FALSE(alive(made));
    EXPECT_EQ(camera().users, 0);
    EXPECT_EQ(field_fades(1.0f).size(), 1u);
}

// 426 at scale 1: size 0.4, so rocks within 18 of the point.
TEST_F(EffectCatastropheRocks, NumberFourTwentySixScalesBySizePointFour) {
    spawn(request_of(426, 1.0f));
    const auto made = effects_of<efEffect::CCatastrophe>();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_FLOAT_EQ(made[0]->size, 0.4f);
    EXPECT_EQ(made[0]->position[0], kAt[0]);
}
