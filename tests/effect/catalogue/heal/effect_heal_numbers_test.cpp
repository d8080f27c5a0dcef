// The healing numbers through the factory: what each makes with the
// request's values, which hand back their effect (and which unregistered,
// owned by the handle), the checked counts from p1, and the group-2 flag
// that the bursts leave as the caller had it.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/heal/heal_fixture.h"
#include "effect/catalogue/upper/upper.h"
#include "effect/factory/factory.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_heal_numbers_test {

class EffectHealNumbers : public heal_testing::heal_test {
protected:
    static EffectRequest request_of(std::int32_t number, float scale = 2.0f) {
        EffectRequest request;
        request.number = number;
        request.position[0] = 4.0f;
        request.position[1] = 2.0f;
        request.position[2] = 6.0f;
        request.scale[0] = scale;
        return request;
    }
};

// 318, 319: the plain spiral of height p2 (1 when 0) and particle size s,
// handed back to nobody.
TEST_F(EffectHealNumbers, PlainHealsOfHeightP2OrOne) {
    struct row_t {
        std::int32_t number;
        std::uint32_t colour;
    };
    for (const row_t& row : {row_t{318, 0xC828C828u}, row_t{319, 0xC85014F0u}}) {
        for (float p2 : {0.0f, 1.5f}) {
            EffectRequest request = request_of(row.number);
            request.param2 = p2;
            EXPECT_FALSE(SpawnEffect(runtime, request)) << row.number;
            const std::vector<efEffect::CHeal*> heals = effects_of<efEffect::CHeal>();
            ASSERT_EQ(heals.size(), 1u);
            EXPECT_EQ(heals[0]->colour, row.colour);
            EXPECT_EQ(heals[0]->height, p2 == 0.0f ? 1.0f : p2);
            EXPECT_EQ(heals[0]->particleSize, 2.0f);
            EXPECT_EQ(heals[0]->sparkling, 0);
            EXPECT_EQ(heals[0]->flashesToMake, 0);
            ClearAllEffects(runtime);
        }
    }
}

// 348, 349: the sparkling spiral handed back active; its flash count is p1
// through the checked conversion.
TEST_F(EffectHealNumbers, SparklingHealsTakeACheckedFlashCount) {
    struct row_t {
        float p1;
        std::int32_t flashes;
    };
    const row_t rows[] = {{3.9f, 3},
                          {-2.0f, 0},
                          {5000.0f, 1000},
                          {std::numeric_limits<float>::quiet_NaN(), 0},
                          {std::numeric_limits<float>::infinity(), 0}};
    for (std::int32_t number : {348, 349}) {
        EXPECT_TRUE(ReturnsEffect(number));
        EXPECT_FALSE(ReturnsInactive(number));
        for (const row_t& row : rows) {
            EffectRequest request = request_of(number);
            request.set_param1(row.p1);
            EffectHandle handle = SpawnEffect(runtime, request);
            ASSERT_TRUE(handle);
            EXPECT_FALSE(handle.owned());
            auto* const heal = dynamic_cast<efEffect::CHeal*>(handle.get());
            ASSERT_NE(heal, nullptr);
            EXPECT_TRUE(alive(heal));
            EXPECT_EQ(heal->sparkling, 1);
            EXPECT_EQ(heal->flashesToMake, row.flashes) << row.p1;
            EXPECT_EQ(heal->colour, number == 348 ? 0xC85050F0u : 0xC89664F0u);
            ClearAllEffects(runtime);
        }
    }
}

// 281, 372 and 675 hand back an unregistered effect owned by the handle; a
// dropped handle deletes it, an activated one runs in the registry.
TEST_F(EffectHealNumbers, UnregisteredResultsAreOwnedByTheHandle) {
    for (std::int32_t number : {281, 372, 675}) {
        EXPECT_TRUE(ReturnsEffect(number));
        EXPECT_TRUE(ReturnsInactive(number));
        EffectHandle handle = SpawnEffect(runtime, request_of(number));
        ASSERT_TRUE(handle) << number;
        EXPECT_TRUE(handle.owned());
        EXPECT_FALSE(IsEffectRegistered(runtime, handle.get()));
        if (number == 281) {
            auto* const simple = dynamic_cast<efEffect::CSimpleHeal*>(handle.get());
            ASSERT_NE(simple, nullptr);
            EXPECT_EQ(simple->category, 16);
            EXPECT_EQ(simple->scale, 2.0f);
            EXPECT_EQ(simple->position[2], 6.0f);
        } else {
            auto* const aura = dynamic_cast<efEffect::CEffectEnchant*>(handle.get());
            ASSERT_NE(aura, nullptr);
            EXPECT_EQ(aura->category, 5);
        }
    }
    // Dropped above: each handle deleted its effect (the sanitizer build
    // reports a leak otherwise). One activated runs and streaks.
    EffectHandle kept = SpawnEffect(runtime, request_of(372));
    EXPECT_EQ(dynamic_cast<efEffect::CEffectEnchant*>(kept.get())->colour, 0x64000000u);
    CEffect* const aura = kept.Activate(1);
    ASSERT_NE(aura, nullptr);
    EXPECT_TRUE(alive(aura));
    made("ball_02");
    step(0.0);
    step(0.1);
    // The aura's streaks live 0.4 s; the rising pillars' beside them 0.3 s.
    std::size_t streaks = 0;
    for (const CBillboard* b : made("ball_02"))
        streaks += b->lifetime == 0.4 ? 1 : 0;
    EXPECT_EQ(streaks, 2u);
}

// 372: a dark rising pillar of height scale p2 and a rainbow aura of size
// p2 × s.
TEST_F(EffectHealNumbers, RainbowAuraOfSizeP2TimesScale) {
    EffectRequest request = request_of(372);
    request.param2 = 1.5f;
    EffectHandle handle = SpawnEffect(runtime, request);
    auto* const aura = dynamic_cast<efEffect::CEffectEnchant*>(handle.get());
    ASSERT_NE(aura, nullptr);
    EXPECT_EQ(aura->size, 3.0f);
    const std::vector<efEffect::CUpper*> pillars = effects_of<efEffect::CUpper>();
    ASSERT_EQ(pillars.size(), 1u);
    EXPECT_EQ(pillars[0]->colour, 0xC8000000u);
    EXPECT_EQ(pillars[0]->heightScale, 1.5f);
    EXPECT_EQ(pillars[0]->drawLayer, 5);
}

// 675: the colour pair by variant; the burst takes the first colour at
// half its alpha, the aura the same.
TEST_F(EffectHealNumbers, ColouredAuraByVariant) {
    struct row_t {
        std::int32_t variant;
        std::uint32_t faint;
        std::uint32_t streak;
    };
    const row_t rows[] = {{1, 0x64C86432u, 0x78C83232u}, {4, 0x64969632u, 0x78502814u},
                          {5, 0x64643296u, 0x7828143Cu}, {7, 0x646464C8u, 0x783232C8u},
                          {0, 0x6432C832u, 0x78145014u}, {9, 0x6432C832u, 0x78145014u}};
    for (const row_t& row : rows) {
        EffectRequest request = request_of(675);
        request.variant = row.variant;
        EffectHandle handle = SpawnEffect(runtime, request);
        auto* const aura = dynamic_cast<efEffect::CEffectEnchant*>(handle.get());
        ASSERT_NE(aura, nullptr);
        EXPECT_EQ(aura->colour, row.faint) << row.variant;
        EXPECT_EQ(aura->size, 2.0f);
        const std::vector<efEffect::CCombo*> combos = effects_of<efEffect::CCombo>();
        ASSERT_EQ(combos.size(), 1u);
        EXPECT_EQ(combos[0]->colour, row.faint);
        EXPECT_EQ(combos[0]->streakColour, row.streak);
        EXPECT_EQ(combos[0]->withSound, 1);
        EXPECT_EQ(combos[0]->updateMask, 2u);
        EXPECT_EQ(aura->updateMask, 1u);
        ClearAllEffects(runtime);
    }
}

// 7 and 8: a coloured burst in category 5 and its twin in category 2 with
// the sound; 10 both in category 5 in group 2; 178 one; all with their
// sounds.
TEST_F(EffectHealNumbers, BurstPairs) {
    struct row_t {
        std::int32_t number;
        std::uint32_t colours[2];
        std::uint32_t streaks[2];
        std::int32_t categories[2];
        std::uint32_t group;
    };
    const row_t rows[] = {
        {7, {0x64C85050u, 0x64000000u}, {0x78C83232u, 0x78000000u}, {5, 2}, 1},
        {8, {0x643232C8u, 0x32FFFFFFu}, {0x783232C8u, 0x3CFFFFFFu}, {5, 2}, 1},
        {10, {0x64C85050u, 0x64C86432u}, {0x78C83232u, 0x78502814u}, {5, 5}, 2},
    };
    for (const row_t& row : rows) {
        sounds.clear();
        EXPECT_FALSE(SpawnEffect(runtime, request_of(row.number)));
        const std::vector<efEffect::CCombo*> combos = effects_of<efEffect::CCombo>();
        ASSERT_EQ(combos.size(), 2u) << row.number;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(combos[i]->colour, row.colours[i]) << row.number;
            EXPECT_EQ(combos[i]->streakColour, row.streaks[i]) << row.number;
            EXPECT_EQ(combos[i]->drawCategory, row.categories[i]) << row.number;
            EXPECT_EQ(combos[i]->withSound, i) << row.number;
            EXPECT_EQ(combos[i]->updateMask, row.group) << row.number;
            EXPECT_FLOAT_EQ(combos[i]->position[1], 2.3f);
        }
        EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef082", u"ef109"})) << row.number;
        ClearAllEffects(runtime);
    }
    sounds.clear();
    EXPECT_FALSE(SpawnEffect(runtime, request_of(178)));
    const std::vector<efEffect::CCombo*> one = effects_of<efEffect::CCombo>();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0]->updateMask, 2u);
    EXPECT_EQ(one[0]->withSound, 1);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef109"}));
}

// Around 10, 178 and 675 the group-2 flag stays as the caller left it.
TEST_F(EffectHealNumbers, TheGroupTwoFlagStaysAsTheCallerLeftIt) {
    for (std::int32_t number : {10, 178, 675}) {
        for (std::uint8_t before : {std::uint8_t{0}, std::uint8_t{1}}) {
            runtime.spawn_scope = before;
            (void)SpawnEffect(runtime, request_of(number));
            EXPECT_EQ(runtime.spawn_scope, before) << number;
            ClearAllEffects(runtime);
        }
    }
    runtime.spawn_scope = 0;
    // Later effects of an untouched flag run in group 1: while only group 2
    // runs, they stand still.
    (void)SpawnEffect(runtime, request_of(10));
    new efEffect::CCombo(runtime, 1.0f, request_of(10).position, 0, 0, false, 5);
    const std::vector<efEffect::CCombo*> combos = effects_of<efEffect::CCombo>();
    ASSERT_EQ(combos.size(), 3u);
    runtime.run_mask = 2;
    step(0.0);
    step(0.05);
    EXPECT_DOUBLE_EQ(combos[0]->time, 0.05);
    EXPECT_DOUBLE_EQ(combos[1]->time, 0.05);
    EXPECT_DOUBLE_EQ(combos[2]->time, 0.0);
}

// 129, 332: the aria from the request (type p1, duration p2 or 1.2),
// handed back; 666: type from the integer field, duration p1 as it is.
TEST_F(EffectHealNumbers, AriaNumbers) {
    for (std::int32_t number : {129, 332}) {
        EffectRequest request = request_of(number);
        request.set_param1(3.0f);
        EffectHandle handle = SpawnEffect(runtime, request);
        auto* const aria = dynamic_cast<efEffect::CAria*>(handle.get());
        ASSERT_NE(aria, nullptr) << number;
        EXPECT_FALSE(handle.owned());
        EXPECT_EQ(aria->colours[2], 0x32C832u);
        EXPECT_DOUBLE_EQ(aria->duration, 1.2);
        EXPECT_FLOAT_EQ(aria->position[2], 5.0f);
    }
    EffectRequest request = request_of(666);
    request.variant = 5;
    request.set_param1(0.75f);
    EffectHandle handle = SpawnEffect(runtime, request);
    auto* const aria = dynamic_cast<efEffect::CAria*>(handle.get());
    ASSERT_NE(aria, nullptr);
    EXPECT_EQ(aria->colours[0], 0xC86496u);
    EXPECT_DOUBLE_EQ(aria->duration, 0.75);
    EXPECT_FLOAT_EQ(aria->size, 1.5f);
    // No default: a duration of 0 ends it in its first update.
    request.set_param1(0.0f);
    EffectHandle brief = SpawnEffect(runtime, request);
    CEffect* const gone = brief.get();
    step(0.0);
    EXPECT_FALSE(alive(gone));
}

// The healing spiral's rows: base size, colour, flash steps, flash size
// and height by number; spread the scale.
TEST_F(EffectHealNumbers, HealingRows) {
    struct row_t {
        std::int32_t number;
        float base;
        std::uint32_t rgb;
        std::int32_t alpha;
        std::int32_t steps;
        float flash;  // × scale
        bool twiceScale;
    };
    const row_t rows[] = {
        {21, 1.0f, 0x6464C8u, 0xC8, 4, 0.0f, false},  {22, 1.0f, 0x6464C8u, 0xC8, 6, 3.6f, false},
        {515, 0.9f, 0x969632u, 0xC8, 0, 0.0f, true},  {517, 1.0f, 0x969632u, 0xC8, 6, 3.6f, true},
        {520, 1.0f, 0x6464C8u, 0xC8, 6, 3.6f, true},  {526, 1.0f, 0xC83296u, 0xC8, 6, 3.6f, true},
        {622, 1.0f, 0xA050F0u, 0xC8, 4, 0.0f, false}, {623, 1.0f, 0xA050F0u, 0xC8, 6, 3.6f, false},
        {698, 0.9f, 0x50C810u, 0xC8, 0, 0.0f, false}, {523, 1.0f, 0x643296u, 0xC8, 6, 3.6f, true},
        {91, 0.9f, 0xC86496u, 0xC8, 0, 0.0f, false},
    };
    for (const row_t& row : rows) {
        EffectRequest request = request_of(row.number);
        request.set_param1(5.0f);
        sounds.clear();
        EXPECT_FALSE(SpawnEffect(runtime, request)) << row.number;
        const std::vector<efEffect::CHealing*> made_ = effects_of<efEffect::CHealing>();
        ASSERT_EQ(made_.size(), 1u) << row.number;
        const efEffect::CHealing& h = *made_[0];
        EXPECT_EQ(h.crossSize, row.base) << row.number;  // spread 2: no widening
        EXPECT_EQ(h.colourRGB, row.rgb) << row.number;
        EXPECT_EQ(h.alpha, row.alpha) << row.number;
        EXPECT_EQ(h.flashSteps, row.steps) << row.number;
        EXPECT_FLOAT_EQ(h.flashSize, row.flash * 2.0f) << row.number;
        EXPECT_EQ(h.spread, 2.0f) << row.number;
        EXPECT_EQ(h.height, row.twiceScale ? 4.0f : 5.0f) << row.number;
        EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef071"})) << row.number;
        ClearAllEffects(runtime);
    }
    // 603: the purple healing and two faint pillars.
    EXPECT_FALSE(SpawnEffect(runtime, request_of(603)));
    EXPECT_EQ(effects_of<efEffect::CHealing>().size(), 1u);
    const std::vector<efEffect::CUpper*> pillars = effects_of<efEffect::CUpper>();
    ASSERT_EQ(pillars.size(), 2u);
    EXPECT_EQ(pillars[0]->colour, 0x64643296u);
    EXPECT_EQ(pillars[1]->colour, 0x64969632u);
}

// 213 and 214 hand back a cure one scale above the point; 693-697 make one
// at the point.
TEST_F(EffectHealNumbers, PointCureRows) {
    struct row_t {
        std::int32_t number;
        std::uint32_t colour;
        std::uint8_t ring;
        float k;
        bool returned;
        float y;
    };
    const row_t rows[] = {
        {213, 0xC8C86496u, 0, 1.0f, true, 4.0f},  {214, 0xC8C85032u, 1, 1.0f, true, 4.0f},
        {693, 0xC864FA14u, 0, 1.0f, false, 2.0f}, {694, 0xC864FA14u, 1, 1.2f, false, 2.0f},
        {695, 0xC8FFD700u, 0, 1.0f, false, 2.0f}, {696, 0xFFFF6446u, 0, 1.0f, false, 2.0f},
        {697, 0xFFFF6446u, 1, 1.2f, false, 2.0f},
    };
    for (const row_t& row : rows) {
        EffectHandle handle = SpawnEffect(runtime, request_of(row.number));
        EXPECT_EQ(static_cast<bool>(handle), row.returned) << row.number;
        EXPECT_EQ(ReturnsEffect(row.number), row.returned) << row.number;
        const std::vector<efEffect::CPointCure*> cures = effects_of<efEffect::CPointCure>();
        ASSERT_EQ(cures.size(), 1u);
        EXPECT_EQ(cures[0]->colour, row.colour) << row.number;
        EXPECT_EQ(cures[0]->ringFlag, row.ring) << row.number;
        EXPECT_EQ(cures[0]->crossScale, row.k) << row.number;
        EXPECT_EQ(cures[0]->size, 2.0f);
        EXPECT_EQ(cures[0]->position[1], row.y) << row.number;
        if (row.returned) {
            EXPECT_EQ(handle.get(), cures[0]);
        }
        ClearAllEffects(runtime);
    }
}

// 691: two streaks of radius s and size p1 and six sparks on the circle of
// radius s, in turn orange and yellow, in category 5.
TEST_F(EffectHealNumbers, StreaksAndSparks) {
    EffectRequest request = request_of(691);
    request.set_param1(1.0f);
    EXPECT_FALSE(SpawnEffect(runtime, request));
    const std::vector<CBillboard*> balls = made("ball_02");
    ASSERT_EQ(balls.size(), 8u);
    std::size_t orange = 0;
    std::size_t yellow = 0;
    for (CBillboard* b : balls) {
        const std::uint32_t c = b->base.colour;
        if (c == 0x5AC86432u || c == 0x3C969632u) {
            (c == 0x5AC86432u ? orange : yellow) += 1;
            EXPECT_EQ(b->category, 5);
            EXPECT_NEAR(std::hypot(b->base.position[0] - 4.0f, b->base.position[2] - 6.0f), 2.0,
                        1e-5);
        } else {
            EXPECT_TRUE(c == 0x64C86432u || c == 0x64969632u) << std::hex << c;
        }
    }
    EXPECT_EQ(orange, 3u);
    EXPECT_EQ(yellow, 3u);
}

}  // namespace effect_heal_numbers_test
