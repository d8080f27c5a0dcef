// The knife skills: the blade's arc track, the wind blade with its delayed
// burst, the combo's fixed slashes, the flurry's colours and points, the
// wrappers' defaults and the numbers built from them.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/blades/blades.h"
#include "effect/catalogue/blades/blades_fixture.h"
#include "effect/catalogue/burst/burst.h"
#include "effect/factory/factory.h"
#include "effect/runtime/effect_sound.h"

using namespace tavrin::effect;

namespace knife_test {

constexpr float kPi = 3.1415927f;

class effect_knife : public blades_testing::blades_test {
protected:
    std::vector<efEffect::CKnifeSkill*> slashes() const {
        return effects_of<efEffect::CKnifeSkill>();
    }
};

// The arc of the base angles (π/2, 5π/2) at radius 0.5: the pivot starts
// at (0.5, 0), is at (-0.5, 0) half-way and back at (0.5, 0) at the end;
// the radius runs from the first block's x to its y.
TEST(effect_knife_arc, ThePivotCirclesFromTheStartAngle) {
    const struct {
        float base[2];
        float radii[2];
        double age;
        float x;
        float y;
    } cases[] = {
        {{kPi / 2.0f, 5.0f * kPi / 2.0f}, {0.5f, 0.5f}, 0.0, 0.5f, 0.0f},
        {{kPi / 2.0f, 5.0f * kPi / 2.0f}, {0.5f, 0.5f}, 0.15, -0.5f, 0.0f},
        {{kPi / 2.0f, 5.0f * kPi / 2.0f}, {0.5f, 0.5f}, 0.3, 0.5f, 0.0f},
        {{kPi / 2.0f, 5.0f * kPi / 2.0f}, {0.5f, 0.5f}, 0.075, 0.0f, 0.5f},
        {{0.0f, kPi}, {1.0f, 3.0f}, 0.15, 2.0f, 0.0f},
        {{0.0f, kPi}, {1.0f, 3.0f}, 0.0, 0.0f, -1.0f},
    };
    for (const auto& c : cases) {
        float out[2] = {9.0f, 9.0f};
        EXPECT_TRUE(
            TrackAnchorArc(out, c.base, c.age, 0.3, curve_t(CurveLinear), c.radii, nullptr));
        EXPECT_NEAR(out[0], c.x, 1e-6f) << c.age;
        EXPECT_NEAR(out[1], c.y, 1e-6f) << c.age;
    }
}

// The blade lies flat at P, turns from a + π/2 once the other way while its
// pivot circles once, and the burst waits 0.15 s 0.8 size ahead.
TEST_F(effect_knife, TheBladeSweepsAndTheBurstWaits) {
    const float p[3] = {1.0f, 0.0f, 2.0f};
    const float a = 0.5f;
    SpawnKnifeSkill04(runtime, p, 10.0f, a);
    const auto blades = primitives_of("wind_00");
    ASSERT_EQ(blades.size(), 1u);
    const CPrimitive& blade = *blades[0];
    EXPECT_EQ(blade.lifetime, 0.3);
    EXPECT_EQ(blade.base.size[0], 3.0f);
    EXPECT_EQ(blade.size_track.first[0], 10.0f);
    EXPECT_EQ(blade.base.rotation, a + kPi / 2.0f);
    EXPECT_EQ(blade.rotation_track.function, TrackLerpScalar);
    EXPECT_EQ(blade.rotation_track.first[0], a + kPi / 2.0f - 2.0f * kPi);
    EXPECT_EQ(blade.base.pivot[0], kPi / 2.0f);
    EXPECT_FLOAT_EQ(blade.base.pivot[1], 5.0f * kPi / 2.0f);
    EXPECT_EQ(blade.pivot_track.function, TrackAnchorArc);
    EXPECT_EQ(blade.pivot_track.first[0], 0.5f);
    EXPECT_EQ(blade.pivot_track.first[1], 0.5f);
    EXPECT_EQ(blade.depth_test, 0);
    EXPECT_EQ(blade.base.colour, 0xC86464C8u);
    EXPECT_EQ(heard(u"ef907"), 1);

    const auto bursts = effects_of<efEffect::CKnifeSkill04>();
    ASSERT_EQ(bursts.size(), 1u);
    efEffect::CKnifeSkill04* const burst = bursts[0];
    EXPECT_EQ(burst->time, -0.15);
    EXPECT_FLOAT_EQ(burst->position[0], 1.0f + 8.0f * std::sin(a));
    EXPECT_FLOAT_EQ(burst->position[2], 2.0f + 8.0f * std::cos(a));
    step(0.0);
    step(0.1);
    EXPECT_TRUE(alive(burst));
    EXPECT_TRUE(keyed("circle_11").empty());
    EXPECT_EQ(heard(u"ef909"), 0);
    step(0.05);
    // One burst, and gone.
    EXPECT_FALSE(alive(burst));
    EXPECT_EQ(keyed("circle_11").size(), 3u);
    EXPECT_EQ(keyed("circle_04").size(), 2u);
    EXPECT_EQ(keyed("circle_30").size(), 3u);
    EXPECT_EQ(keyed("ball_02").size(), 32u);
    EXPECT_EQ(heard(u"ef909"), 1);
    EXPECT_EQ(heard(u"ef703"), 1);
    for (CBillboard* ring : keyed("circle_11")) {
        EXPECT_EQ(ring->base.colour, 0x50644BC8u);
        EXPECT_FLOAT_EQ(ring->size_track.first[0], 22.0f);
    }
    step(0.2);
    EXPECT_EQ(keyed("circle_11").size(), 3u);
}

// A count and an interval of 0 make two hits 0.2 s apart slashing at π/4
// and 3π/4, streaks 0x786464C8 of 7.5 size and width factor 0.7.
TEST_F(effect_knife, ComboDefaultsToTwoHitsTwoTenthsApart) {
    const float p[3] = {1.0f, 2.0f, 3.0f};
    SpawnKnifeSkillCombo(runtime, p, 0, 2.0f, 0.0);
    const auto made = slashes();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->time, 0.0);
    EXPECT_EQ(made[1]->time, -0.2);
    EXPECT_FLOAT_EQ(made[0]->rotation, kPi / 4.0f);
    EXPECT_FLOAT_EQ(made[1]->rotation, 3.0f * kPi / 4.0f);
    for (const efEffect::CKnifeSkill* slash : made) {
        EXPECT_EQ(slash->colour, 0x786464C8u);
        EXPECT_EQ(slash->length, 15.0f);
        EXPECT_FLOAT_EQ(slash->widthFactor, 0.7f);
        EXPECT_EQ(slash->position[1], 2.0f);
    }
    std::vector<double> flashes;
    for (CBillboard* flash : keyed("hit1")) {
        flashes.push_back(flash->time);
        EXPECT_EQ(flash->base.colour, 0xA06464C8u);
        EXPECT_EQ(flash->size_track.first[0], 4.0f);
    }
    EXPECT_EQ(flashes, (std::vector<double>{-0.0, -0.05, -0.2, -0.25}));
    EXPECT_EQ(heard(u"ef908"), 1);
}

// The streaks take floor(3 A / 4) of the flash colour's alpha A.
TEST_F(effect_knife, FlurryStreaksTakeThreeQuartersOfTheAlpha) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    const struct {
        std::uint32_t flash;
        std::uint32_t streak;
    } cases[] = {{0xA06464C8u, 0x786464C8u},
                 {0x016464C8u, 0x006464C8u},
                 {0xFF102030u, 0xBF102030u},
                 {0x00FFFFFFu, 0x00FFFFFFu}};
    for (const auto& c : cases) {
        ClearAllEffects(runtime);
        SpawnKnifeFlurry(runtime, p, 3, 1.0f, false, c.flash, 0.03);
        const auto made = slashes();
        ASSERT_EQ(made.size(), 3u);
        for (const efEffect::CKnifeSkill* slash : made)
            EXPECT_EQ(slash->colour, c.streak) << std::hex << c.flash;
    }
}

// The hits lie on the horizontal circle of 1.4 size, 0.7 size above the
// centre, `interval` apart.
TEST_F(effect_knife, FlurryHitsLieOnACircleAboveTheCentre) {
    mix_seed();
    const float p[3] = {1.0f, 2.0f, 3.0f};
    SpawnKnifeFlurry(runtime, p, 8, 5.0f, true, 0xA06464C8u, 0.04);
    const auto made = slashes();
    ASSERT_EQ(made.size(), 8u);
    for (std::size_t k = 0; k < made.size(); ++k) {
        const float dx = made[k]->position[0] - 1.0f;
        const float dz = made[k]->position[2] - 3.0f;
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 7.0f, 1e-5f) << k;
        EXPECT_FLOAT_EQ(made[k]->position[1], 5.5f) << k;
        EXPECT_DOUBLE_EQ(made[k]->time, -0.04 * static_cast<double>(k)) << k;
    }
}

// Nothing at all for a count of 0 or less: no pieces, sounds or draws.
TEST_F(effect_knife, FlurryOfNoHitsMakesNothing) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    const RandomState128 before = runtime.random;
    for (const std::int32_t count : {0, -3}) {
        SpawnKnifeFlurry(runtime, p, count, 1.0f, true, 0xA06464C8u, 0.03);
        EXPECT_EQ(runtime.effect_count, 0) << count;
    }
    EXPECT_TRUE(all_billboards().empty());
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(runtime.random, before);
}

// The wrappers' counts and intervals: given ones, else their defaults (a
// NaN or infinite interval too).
TEST_F(effect_knife, WrappersFillTheirDefaults) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        int form;  // 0 default, 1 slow, 2 fast
        std::int32_t count;
        double interval;
        std::size_t hits;
        double step;
    } cases[] = {{0, 0, 0.0, 16, 0.03}, {1, 0, 0.0, 6, 0.06}, {1, -2, -1.0, 6, 0.06},
                 {1, 3, 0.1, 3, 0.1},   {1, 2, nan, 2, 0.06}, {2, 0, 0.0, 16, 0.03},
                 {2, 4, 0.25, 4, 0.25}, {2, 2, inf, 2, 0.03}};
    for (const auto& c : cases) {
        ClearAllEffects(runtime);
        if (c.form == 0)
            SpawnKnifeFlurryDefault(runtime, p, 1.0f);
        else if (c.form == 1)
            SpawnKnifeFlurrySlow(runtime, p, c.count, 1.0f, c.interval);
        else
            SpawnKnifeFlurryFast(runtime, p, c.count, 1.0f, c.interval);
        const auto made = slashes();
        ASSERT_EQ(made.size(), c.hits) << c.form << " " << c.count;
        EXPECT_DOUBLE_EQ(made.back()->time, -c.step * static_cast<double>(c.hits - 1))
            << c.form << " " << c.count;
        EXPECT_EQ(made[0]->colour, 0x786464C8u);
    }
}

// The numbers: counts from p1 through the checked conversion (NaN 0, so
// the default), intervals from p2; 66 and 389 fixed at size 8; 206 along
// the request's angle.
TEST_F(effect_knife, NumbersAreWired) {
    const struct {
        std::int32_t number;
        float param1;
        float param2;
        std::size_t hits;
        double last;
    } cases[] = {
        {228, 3.0f, 0.1f, 3, -0.2f},
        {228, std::numeric_limits<float>::quiet_NaN(), 0.0f, 2, -0.2},
        {229, -4.0f, 0.0f, 6, -0.06 * 5},
        {246, 2.9f, 0.0f, 2, -0.06},
        {230, 0.0f, 0.0f, 16, -0.03 * 15},
        {378, 3.0f, 0.05f, 3, -0.1f},
        {207, 0.0f, 0.0f, 16, -0.03 * 15},
        {66, 0.0f, 0.0f, 16, -0.03 * 15},
        {389, 0.0f, 0.0f, 24, -0.03 * 23},
    };
    for (const auto& c : cases) {
        ClearAllEffects(runtime);
        EXPECT_TRUE(HasEffectCase(c.number)) << c.number;
        EffectRequest request = request_of(c.number, 2.0f);
        request.set_param1(c.param1);
        request.param2 = c.param2;
        spawn(request);
        const auto made = slashes();
        ASSERT_EQ(made.size(), c.hits) << c.number;
        EXPECT_NEAR(made.back()->time, c.last, 1e-7) << c.number;
        const float size = c.number == 66 || c.number == 389 ? 8.0f : 2.0f;
        EXPECT_EQ(made[0]->length, 7.5f * size) << c.number;
    }
    ClearAllEffects(runtime);
    EffectRequest blade = request_of(206, 2.0f);
    blade.rotation[0] = 1.0f;
    spawn(blade);
    ASSERT_EQ(primitives_of("wind_00").size(), 1u);
    EXPECT_EQ(primitives_of("wind_00")[0]->base.rotation, 1.0f + kPi / 2.0f);
    EXPECT_EQ(effects_of<efEffect::CKnifeSkill04>().size(), 1u);
}

}  // namespace knife_test
