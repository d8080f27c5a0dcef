// The fire bomb's numbers through the factory: the tiers at the request's
// scale (333, 334, 335) or at a fixed size (529, 46, 530, 531), and the
// second colours built directly (532-534) with their sounds after the
// bomb; none hands back an effect.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/impact/impact.h"
#include "effect/catalogue/impact/impact_fixture.h"
#include "effect/factory/factory.h"

using namespace tavrin::effect;

namespace effect_molotov_numbers_test {

// Each check goes through made(), which empties both lists and the runtime before it spawns, so
// what a test reads afterwards belongs to one number alone.
class EffectMolotovNumbers : public impact_testing::impact_test {
protected:
    void SetUp() override {
        impact_test::SetUp();
        // Set after the base SetUp, so that this listener is the one in place when the numbers
        // spawn.
        runtime.se_listener = [this](const se_start_t& start) {
            sounds.emplace_back(start.key.begin(), start.key.end());
            // Counts the molotovs registered at the moment the sound starts: 0 means the sound
            // came before the bomb, 1 after it.
            molotovs_at_sound.push_back(effects_of<efEffect::CMolotov>().size());
        };
    }

    static EffectRequest request_of(std::int32_t number, float scale) {
        EffectRequest request;
        request.number = number;
        request.position[0] = 1.0f;
        request.position[1] = 0.5f;
        request.position[2] = -2.0f;
        // Only the first scale component is set; the other two keep the request's defaults.
        request.scale[0] = scale;
        return request;
    }

    // The one molotov the number made.
    const efEffect::CMolotov* made(std::int32_t number, float scale) {
        sounds.clear();
        molotovs_at_sound.clear();
        // Without this the bombs of earlier rows would still be counted below.
        ClearAllEffects(runtime);
        EffectHandle handle = SpawnEffect(runtime, request_of(number, scale));
        // The handle is empty although a bomb was made, so the bomb has to be found among the
        // registered effects.
        EXPECT_FALSE(handle) << number;
        const std::vector<efEffect::CMolotov*> bombs = effects_of<efEffect::CMolotov>();
        EXPECT_EQ(bombs.size(), 1u) << number;
        // The size check above does not stop the test, so callers must test for null. The pointer
        // is good only until the next call clears the effects.
        return bombs.empty() ? nullptr : bombs[0];
    }

    std::vector<std::size_t> molotovs_at_sound;
};

}  // namespace effect_molotov_numbers_test

using namespace effect_molotov_numbers_test;

TEST_F(EffectMolotovNumbers, TiersAtTheScaleOrAtTheirSize) {
    struct row_t {
        std::int32_t number;
        float size;  // h
        std::int32_t count;
        std::size_t sounds;
    };
    // The scale asked for, 2.5, equals none of the fixed sizes 2, 3 and 4, so each row shows which
    // of the two the number used.
    const row_t rows[] = {{333, 2.5f, 12, 2}, {529, 2.0f, 12, 2}, {334, 2.5f, 15, 3},
                          {46, 3.0f, 15, 3},  {530, 3.0f, 15, 3}, {335, 2.5f, 18, 4},
                          {531, 4.0f, 18, 4}};
    for (const row_t& row : rows) {
        EXPECT_TRUE(HasEffectCase(row.number));
        const efEffect::CMolotov* const bomb = made(row.number, 2.5f);
        ASSERT_NE(bomb, nullptr);
        EXPECT_FLOAT_EQ(bomb->smokeSize, row.size) << row.number;
        // The speed follows the size: 7.5 for 333 at 2.5, 12 for 531 at its fixed 4.
        EXPECT_FLOAT_EQ(bomb->sparkSpeed, 3.0f * row.size) << row.number;
        EXPECT_EQ(bomb->sparkCount, row.count) << row.number;
        EXPECT_EQ(bomb->smokeColour, 0xA0C85032u) << row.number;
        EXPECT_EQ(sounds.size(), row.sounds) << row.number;
        // The sounds come before the bomb.
        EXPECT_EQ(molotovs_at_sound, std::vector<std::size_t>(row.sounds, 0)) << row.number;
    }
}

TEST_F(EffectMolotovNumbers, TheSecondColoursPlayTheirSoundsAfterTheBomb) {
    struct row_t {
        std::int32_t number;
        float smoke;
        float flame;
        float sparkSize;
        float speed;
        std::int32_t count;
        double period;
        double lifetime;
        std::vector<std::u16string> sounds;
    };
    // The flame is as large as the smoke except for 532, where it is 0.9 of it: 1.8 for 2.
    const row_t rows[] = {
        {532, 2.0f, 1.8f, 0.4f, 6.0f, 12, 0.04, 1.2, {u"ef063", u"ef064"}},
        {533, 3.0f, 3.0f, 0.45f, 9.0f, 15, 0.035, 1.4, {u"ef063", u"ef064", u"ef704"}},
        {534, 4.0f, 4.0f, 0.5f, 12.0f, 18, 0.03, 1.6, {u"ef063", u"ef064", u"ef704", u"ef703"}},
    };
    for (const row_t& row : rows) {
        // A scale of 7 matches no row, so a number that took it from the request would fail.
        const efEffect::CMolotov* const bomb = made(row.number, 7.0f);
        ASSERT_NE(bomb, nullptr);
        EXPECT_FLOAT_EQ(bomb->smokeSize, row.smoke) << row.number;
        EXPECT_FLOAT_EQ(bomb->flameSize, row.flame) << row.number;
        EXPECT_FLOAT_EQ(bomb->sparkSize, row.sparkSize) << row.number;
        EXPECT_FLOAT_EQ(bomb->sparkSpeed, row.speed) << row.number;
        EXPECT_EQ(bomb->sparkCount, row.count) << row.number;
        // Compared exactly as doubles: a period or lifetime that had passed through a float would
        // differ.
        EXPECT_EQ(bomb->sparkPeriod, row.period) << row.number;
        EXPECT_EQ(bomb->sparkLifetime, row.lifetime) << row.number;
        EXPECT_EQ(bomb->smokeColour, 0x786464C8u) << row.number;
        EXPECT_EQ(bomb->sparkColour, 0xC83232C8u) << row.number;
        EXPECT_EQ(sounds, row.sounds) << row.number;
        // One entry of 1 per sound, so 534 expects {1, 1, 1, 1}.
        EXPECT_EQ(molotovs_at_sound, std::vector<std::size_t>(row.sounds.size(), 1)) << row.number;
    }
}

// 534's glows: two "circle_11" of size 16.8 shown after 0.1 and 0.18 s and
// a "circle_04" of 24 after 0.1 s, in the second colour.
TEST_F(EffectMolotovNumbers, FiveThirtyFourGlowsFirst) {
    made(534, 1.0f);
    const std::vector<CPrimitive*> glows = primitives_of("circle_11");
    ASSERT_EQ(glows.size(), 2u);
    // A delay is held as a negative start time. No step has run since the spawn, so the values are
    // still the full delays.
    EXPECT_DOUBLE_EQ(glows[0]->time, -0.1);
    EXPECT_DOUBLE_EQ(glows[1]->time, -0.18);
    // The same 16.8, and 24 for the wide glow, that SpawnMolotovLarge gives at size 4.
    EXPECT_FLOAT_EQ(glows[0]->size_track.first[0], 16.8f);
    EXPECT_EQ(glows[0]->base.colour, 0x646464C8u);
    const std::vector<CPrimitive*> wide = primitives_of("circle_04");
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_FLOAT_EQ(wide[0]->size_track.first[0], 24.0f);
    // The wide glow is plain white at the alpha of the other two, 0x64.
    EXPECT_EQ(wide[0]->base.colour, 0x64FFFFFFu);
}
