// The hit and explosion numbers through the factory: each is wired and
// hands nothing back, and each row makes its pieces in its colours, sizes
// and sounds; request values become element types and counts through the
// checked conversions.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/factory/factory.h"
#include "effect/factory/factory_fixture.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/registry.h"
#include "support/image_fixtures.h"

using namespace tavrin::effect;

namespace effect_hits_numbers_test {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class EffectHitsNumbers : public factory_testing::factory_test {
protected:
    void SetUp() override {
        spawn_testing::spawn_test::SetUp();
        for (const char* key : {"ball_05", "explo_00", "cross_01", "blood_00"})
            WriteFile(std::string("bmp/effect/") + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
        runtime.se_listener = [this](const se_start_t& start) {
            sounds.emplace_back(start.key.begin(), start.key.end());
        };
    }

    void spawn(std::int32_t number, float param1 = 0.0f, float param2 = 0.0f,
               std::int32_t variant = 0, float angle = 0.0f) {
        ClearAllEffects(runtime);
        sounds.clear();
        EffectRequest request;
        request.number = number;
        request.scale[0] = 1.0f;
        request.set_param1(param1);
        request.param2 = param2;
        request.variant = variant;
        request.rotation[0] = angle;
        EXPECT_FALSE(SpawnEffect(runtime, request)) << number;
    }

    std::vector<std::u16string> sounds;
};

}  // namespace effect_hits_numbers_test

using namespace effect_hits_numbers_test;

TEST_F(EffectHitsNumbers, EveryNumberOfTheRowsHasItsCase) {
    for (std::int32_t number : {1,   6,   12,  161, 18,  163, 162, 154, 291, 290, 294, 295, 292,
                                293, 166, 167, 169, 170, 171, 173, 174, 591, 481, 482, 483, 484,
                                485, 486, 487, 490, 491, 297, 298, 299, 300, 301, 302})
        EXPECT_TRUE(HasEffectCase(number)) << number;
}

// 1: one spherical explosion of puff size max(1.3, 0.3 s) growing to s in
// 0.5 s, and nothing handed back.
TEST_F(EffectHitsNumbers, NumberOneIsASphericalExplosion) {
    spawn(1);
    const std::vector<efEffect::CExplode*> made = effects_of<efEffect::CExplode>();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->puffSize, 1.3f);
    EXPECT_EQ(made[0]->endRadius, 1.0f);
    EXPECT_EQ(made[0]->spherical, 1);
    EXPECT_EQ(made[0]->colour, 0x8CC85032u);
    EXPECT_EQ(made[0]->lifetime, 0.5);
    EXPECT_EQ(made[0]->period, 0.05);
}

// 6: rings in the variant's colour (white otherwise), two glows and two
// streak emitters, the second set 0.1 s late.
TEST_F(EffectHitsNumbers, NumberSixColoursItsRingsByVariant) {
    const struct {
        std::int32_t variant;
        std::uint32_t colour;
    } rows[] = {
        {1, 0x64C85050u}, {3, 0x5064FA14u}, {6, 0x64C86432u}, {0, 0x64FFFFFFu}, {7, 0x64FFFFFFu}};
    for (const auto& row : rows) {
        spawn(6, 0.0f, 0.0f, row.variant);
        const std::vector<CBillboard*> rings = keyed("circle_11");
        ASSERT_EQ(rings.size(), 4u);
        for (CBillboard* ring : rings)
            EXPECT_EQ(ring->base.colour, row.colour) << row.variant;
        EXPECT_NEAR(rings[3]->time, -0.18, 1e-12);
        EXPECT_EQ(keyed("circle_04").size(), 2u);
        const std::vector<efEffect::CConcentrate*> streaks = effects_of<efEffect::CConcentrate>();
        ASSERT_EQ(streaks.size(), 2u);
        EXPECT_EQ(streaks[1]->time, -0.1);
        EXPECT_EQ(streaks[0]->lifetime, static_cast<double>(0.15f));
        EXPECT_EQ(streaks[0]->period, static_cast<double>(0.005f));
        EXPECT_EQ(streaks[0]->length, 40.0f);
    }
}

// 154: int p1 flashes of element 3, 0.05 s apart, each with "sb024"; a NaN
// or negative count makes the first only (mended: unchecked).
TEST_F(EffectHitsNumbers, NumberOneFiftyFourMakesItsCountOfFlashes) {
    const struct {
        float count;
        std::size_t flashes;
    } rows[] = {{3.0f, 3}, {3.9f, 3}, {1.0f, 1}, {0.0f, 1}, {-5.0f, 1}, {kNaN, 1}};
    for (const auto& row : rows) {
        spawn(154, row.count);
        const std::vector<CBillboard*> lines = keyed("ball_03");
        EXPECT_EQ(lines.size(), row.flashes) << row.count;
        EXPECT_EQ(keyed("hit2").size(), row.flashes) << row.count;
        for (CBillboard* line : lines)
            EXPECT_EQ(line->base.colour, 0x7864F064u);
        if (row.flashes == 3) {
            EXPECT_NEAR(lines[2]->time, -0.1, 1e-12);
        }
    }
}

// 292 and 293: set A of element int p2; NaN takes the default row.
TEST_F(EffectHitsNumbers, ElementSlashesTakeSetAOfTheSecondParameter) {
    const struct {
        std::int32_t number;
        float param2;
        std::uint32_t line;
        std::size_t hit2;
        const char16_t* sound;
    } rows[] = {
        {292, 1.0f, 0xB4C83232u, 2, u"sb020"},
        {293, 1.0f, 0xB4C83232u, 14, u"sb021"},
        {292, kNaN, 0x8C6464C8u, 2, u"sb020"},
        {293, 99.0f, 0x8C6464C8u, 14, u"sb021"},
    };
    for (const auto& row : rows) {
        spawn(row.number, -30.0f, row.param2, 0, -1.0f);
        const std::vector<CBillboard*> flash = keyed("ball_03");
        ASSERT_FALSE(flash.empty());
        EXPECT_EQ(flash[0]->base.colour, row.line);
        EXPECT_FLOAT_EQ(flash[0]->base.rotation, 30.0f * 0.017453292f);
        EXPECT_EQ(keyed("hit2").size(), row.hit2);
        EXPECT_EQ(sounds, std::vector<std::u16string>{row.sound});
    }
}

// 297 to 302: sets C and B of element int p1, hit bursts, streak sparks and
// ring pulses by row, and their sounds.
TEST_F(EffectHitsNumbers, ElementBurstsFollowTheirRows) {
    const struct {
        std::int32_t number;
        std::size_t bursts;  // "hit1" halos of hit bursts
        std::size_t sparks;  // "hit2" streak sparks
        float ring;          // ring pulse growth, 1.5 x its size
        std::uint32_t ring_colour;
        std::vector<std::u16string> sounds;
    } rows[] = {
        {297, 0, 0, 1.2f, 0x6464F064u, {u"sb024"}},
        {298, 1, 0, 1.2f, 0x6464F064u, {u"sb024", u"sb023"}},
        {299, 1, 12, 1.2f, 0x6464F064u, {u"sb021", u"sb023"}},
        {300, 1, 0, 1.5f, 0x2D64F064u, {u"sb024"}},
        {301, 1, 0, 1.5f, 0x2D64F064u, {u"sb024", u"sb023"}},
        {302, 1, 12, 1.5f, 0x2D64F064u, {u"sb021", u"sb023"}},
    };
    for (const auto& row : rows) {
        spawn(row.number, 3.0f);
        EXPECT_EQ(keyed("hit1").size(), row.bursts) << row.number;
        EXPECT_EQ(keyed("hit2").size(), row.sparks) << row.number;
        const std::vector<CBillboard*> rings = keyed("circle_11");
        ASSERT_EQ(rings.size(), 2u) << row.number;
        EXPECT_FLOAT_EQ(rings[0]->size_track.first[0], row.ring) << row.number;
        EXPECT_EQ(rings[0]->base.colour, row.ring_colour) << row.number;
        EXPECT_EQ(sounds, row.sounds) << row.number;
    }
    // 300 takes a burst of half the size.
    spawn(300, 3.0f);
    EXPECT_FLOAT_EQ(keyed("hit1")[0]->size_track.first[0], 0.6f);
    // An element out of the table, or NaN, takes the default row.
    spawn(297, kNaN);
    EXPECT_EQ(keyed("circle_11")[0]->base.colour, 0x64C86432u);
}

// 290, 294 and 295: spark bursts of the element in p1; 295 adds ground
// sparks and "sb005".
TEST_F(EffectHitsNumbers, SparkBurstNumbersTakeTheElementOfTheFirstParameter) {
    for (std::int32_t number : {290, 294}) {
        spawn(number, 3.0f);
        EXPECT_EQ(keyed("ball_03").front()->base.colour, 0xC832C832u);
        EXPECT_EQ(sounds, std::vector<std::u16string>{u"sb002"});
    }
    spawn(295, 5.0f);
    EXPECT_EQ(keyed("ball_03").front()->base.colour, 0xC8643296u);
    EXPECT_EQ(keyed("hit2").size(), 12u);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"sb002", u"sb005"}));
}

// The big explosions: size and colour by number, then their sounds.
TEST_F(EffectHitsNumbers, BigExplosionsTakeTheirSizesColoursAndSounds) {
    const struct {
        std::int32_t number;
        float size;
        std::uint32_t colour;
        std::vector<std::u16string> sounds;
    } rows[] = {
        {481, 4.0f, 0xC8C85032u, {u"ef060", u"ef061"}},
        {487, 4.0f, 0xC8C85032u, {u"ef060", u"ef061"}},
        {482, 8.0f, 0xC8C85032u, {u"ef060", u"ef061", u"ef073"}},
        {483, 13.0f, 0xC8C85032u, {u"ef060", u"ef061", u"ef073", u"ef803"}},
        {484, 4.0f, 0xC8643296u, {u"ef060", u"ef061"}},
        {486, 13.0f, 0xC8643296u, {u"ef060", u"ef061", u"ef073", u"ef803"}},
        {490, 3.5f, 0xC8969632u, {u"ef060", u"ef061"}},
        {491, 6.0f, 0xC8969632u, {u"ef060", u"ef061", u"ef073"}},
    };
    for (const auto& row : rows) {
        spawn(row.number);
        const std::vector<efEffect::CExplode*> made = effects_of<efEffect::CExplode>();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->endRadius, row.size) << row.number;
        EXPECT_EQ(made[0]->colour, row.colour) << row.number;
        EXPECT_EQ(effects_of<efEffect::CSmoke>().size(), 2u);
        EXPECT_EQ(sounds, row.sounds) << row.number;
    }
}

// The fixed hits by number: what each leaves, by its textures.
TEST_F(EffectHitsNumbers, FixedHitsMakeTheirPieces) {
    const struct {
        std::int32_t number;
        std::size_t hit2;
        std::size_t circles;
        std::size_t sprites;
    } rows[] = {
        {12, 12, 2, 0},  {161, 12, 2, 0}, {18, 24, 2, 0},  {163, 24, 0, 0}, {162, 12, 0, 0},
        {166, 2, 0, 0},  {167, 14, 0, 0}, {169, 12, 0, 0}, {170, 2, 0, 0},  {171, 14, 0, 0},
        {173, 0, 0, 12}, {174, 0, 0, 13}, {591, 0, 0, 0},
    };
    for (const auto& row : rows) {
        spawn(row.number, 0.5f);
        EXPECT_EQ(keyed("hit2").size(), row.hit2) << row.number;
        EXPECT_EQ(keyed("circle_11").size(), row.circles) << row.number;
        EXPECT_EQ(keyed("blood_00").size(), row.sprites) << row.number;
    }
    spawn(591);
    EXPECT_EQ(keyed("cross_01").size(), 3u);
    spawn(291, 10.0f, 2.0f);
    EXPECT_EQ(keyed("hit1").size(), 1u);
    EXPECT_EQ(sounds, std::vector<std::u16string>{u"sb024"});
}
