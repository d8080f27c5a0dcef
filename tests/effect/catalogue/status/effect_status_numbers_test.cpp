// The status numbers through the factory: the squares of 9 and 513, the
// auras of 511 (colour by variant) and 512, and the clouds of 493 to 504
// and 584 with their colours, categories and sounds.

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/status/status.h"
#include "effect/catalogue/status/status_fixture.h"
#include "effect/factory/factory.h"

using namespace tavrin::effect;

namespace effect_status_numbers_test {

class EffectStatusNumbers : public status_testing::status_test {
protected:
    EffectHandle spawn(std::int32_t number, float scale, std::int32_t variant = 0) {
        EffectRequest request;
        request.number = number;
        request.position[0] = 1.0f;
        request.scale[0] = scale;
        request.variant = variant;
        return SpawnEffect(runtime, request);
    }
};

}  // namespace effect_status_numbers_test

using namespace effect_status_numbers_test;

// Every number of the status rows has its case and hands back nothing.
TEST_F(EffectStatusNumbers, EveryStatusNumberHasACaseAndHandsBackNothing) {
    for (std::int32_t n :
         {9, 513, 511, 512, 493, 494, 495, 496, 497, 498, 499, 500, 501, 502, 503, 584, 504}) {
        EXPECT_TRUE(HasEffectCase(n)) << n;
        EXPECT_FALSE(spawn(n, 3.0f)) << n;
    }
}

// 9 and 513: a wide faint square turning back and a smaller one turning
// forward, each 1 s, and "ef805".
TEST_F(EffectStatusNumbers, MagicSquaresTurnBothWays) {
    for (std::int32_t n : {9, 513}) {
        ClearAllEffects(runtime);
        step(0.1);  // past the sounds' repeat guard
        sounds.clear();
        (void)spawn(n, 2.0f);
        const std::vector<efEffect::CMagicSquare*> squares = effects_of<efEffect::CMagicSquare>();
        ASSERT_EQ(squares.size(), 2u) << n;
        bool wide = false;
        bool narrow = false;
        for (const efEffect::CMagicSquare* s : squares) {
            EXPECT_EQ(s->lifetime, 1.0);
            if (s->spin == -1.0f) {
                wide = true;
                EXPECT_FLOAT_EQ(s->size, 2.6f);
                EXPECT_EQ(s->colour, 0x286464C8u);
            } else {
                narrow = true;
                EXPECT_EQ(s->spin, 1.0f);
                EXPECT_EQ(s->size, 2.0f);
                EXPECT_EQ(s->colour, 0x506464C8u);
            }
        }
        EXPECT_TRUE(wide && narrow) << n;
        EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef805"})) << n;
    }
}

// 511's colour by variant (1..7, else white), size at least 3, height four
// times it, rate 1.2; 512 blue at rate 1.
TEST_F(EffectStatusNumbers, SkillAurasTakeTheirColourAndSize) {
    struct row_t {
        std::int32_t number;
        std::int32_t variant;
        float scale;
        std::uint32_t colour;
        float size;
        double rate;
        const char16_t* sound;
    };
    for (const row_t& row : {row_t{511, 1, 1.0f, 0xC8C85032u, 3.0f, 1.2, u"ef802"},
                             row_t{511, 3, 5.0f, 0xA064FA14u, 5.0f, 1.2, u"ef802"},
                             row_t{511, 7, 5.0f, 0xC86464C8u, 5.0f, 1.2, u"ef802"},
                             row_t{511, 8, 5.0f, 0xC8FFFFFFu, 5.0f, 1.2, u"ef802"},
                             row_t{511, 0, 5.0f, 0xC8FFFFFFu, 5.0f, 1.2, u"ef802"},
                             row_t{512, 2, 4.0f, 0x006464C8u, 4.0f, 1.0, u"ef107"}}) {
        ClearAllEffects(runtime);
        step(0.1);  // past the sounds' repeat guard
        sounds.clear();
        (void)spawn(row.number, row.scale, row.variant);
        const std::vector<efEffect::CSkill*> auras = effects_of<efEffect::CSkill>();
        ASSERT_EQ(auras.size(), 1u);
        EXPECT_EQ(auras[0]->colour, row.colour) << row.number << " " << row.variant;
        EXPECT_EQ(auras[0]->size, row.size);
        EXPECT_EQ(auras[0]->height, 4.0f * row.size);
        EXPECT_EQ(auras[0]->rate, row.rate);
        EXPECT_EQ(sounds, (std::vector<std::u16string>{row.sound}));
    }
}

// The clouds: smoke and bubble colours and category, a smoke ring a third
// of the size high; 584 two clouds and five sounds; 504 five clouds.
TEST_F(EffectStatusNumbers, CloudsTakeTheirRowsColours) {
    struct row_t {
        std::int32_t number;
        std::uint32_t smoke;
        std::uint32_t bubble;
        std::int32_t category;
    };
    for (const row_t& row :
         {row_t{493, 0xA032C832u, 0x7832C832u, 5}, row_t{497, 0xA0643296u, 0x78643296u, 5},
          row_t{498, 0xA0505050u, 0x78505050u, 5}, row_t{500, 0x78000000u, 0xF0000000u, 2},
          row_t{501, 0xA0969632u, 0x78969632u, 5}, row_t{503, 0xA03232C8u, 0x783232C8u, 5}}) {
        ClearAllEffects(runtime);
        (void)spawn(row.number, 6.0f);
        const std::vector<efEffect::CBatStatus*> clouds = effects_of<efEffect::CBatStatus>();
        ASSERT_EQ(clouds.size(), 1u) << row.number;
        EXPECT_EQ(clouds[0]->smokeColour, row.smoke) << row.number;
        EXPECT_EQ(clouds[0]->bubbleColour, row.bubble) << row.number;
        EXPECT_EQ(clouds[0]->bubbleCategory, row.category) << row.number;
        const std::vector<efEffect::CSmoke*> rings = effects_of<efEffect::CSmoke>();
        ASSERT_EQ(rings.size(), 1u) << row.number;
        EXPECT_EQ(rings[0]->position[1], 2.0f);
        EXPECT_EQ(rings[0]->colour, row.smoke);
    }
    ClearAllEffects(runtime);
    sounds.clear();
    (void)spawn(584, 6.0f);
    EXPECT_EQ(effects_of<efEffect::CBatStatus>().size(), 2u);
    // The clouds' own sounds, then the row's (a repeat within the frame may
    // be held back by the sounds' repeat guard).
    for (const char16_t* key : {u"ef072", u"ef807z", u"ef063", u"ef064", u"ef103"})
        EXPECT_NE(std::find(sounds.begin(), sounds.end(), key), sounds.end());
    ClearAllEffects(runtime);
    (void)spawn(504, 6.0f);
    EXPECT_EQ(effects_of<efEffect::CBatStatus>().size(), 5u);
    EXPECT_EQ(effects_of<efEffect::CSmoke>().size(), 6u);
}
