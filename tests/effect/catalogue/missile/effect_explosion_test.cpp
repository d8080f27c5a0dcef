// The elemental explosion: the colours by element, the first update's
// domes, ground ring, rings, flash and sounds, the wind puffs per 0.1 s,
// the end at 0.75 s; the spark scatter and the fire explosion (264, 383).

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/missile/missile.h"
#include "effect/catalogue/missile/missile_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;
using efEffect::CExplosion;

namespace effect_explosion_test {

constexpr float kCentre[3] = {2.0f, 1.0f, -3.0f};

class EffectExplosion : public missile_testing::missile_test {
protected:
    std::vector<CEffectModel*> textured(const std::string& key) const {
        std::vector<CEffectModel*> out;
        for (CEffectModel* m : models())
            if (texture_key(m->texture.get()) == key)
                out.push_back(m);
        return out;
    }
};

// Elements 1, 4, 5 and 7 have their rows; 0, 2, 3, 6, 8 and any other the
// green one.
TEST_F(EffectExplosion, ColoursByElement) {
    struct row_t {
        std::int32_t element;
        std::uint32_t colours[5];
    };
    const row_t green{0, {0xC864FA14u, 0xFA32C832u, 0x6464F064u, 0x7D3C3C14u, 0x64145014u}};
    const row_t rows[] = {
        {1, {0xC8C86432u, 0xFAC85032u, 0x64643296u, 0x7DC83232u, 0x64C89664u}},
        {4, {0xC8FFD700u, 0xFAC86432u, 0x64969632u, 0x7D3C3C14u, 0x64502814u}},
        {5, {0xC8C86496u, 0xFAFFE6B4u, 0x64643296u, 0x7D28143Cu, 0x64502814u}},
        {7, {0xC887CDEBu, 0xFA5FBEFFu, 0x646464C8u, 0x7D3232C8u, 0x6428143Cu}},
    };
    for (const row_t& row : rows) {
        std::uint32_t out[5];
        ExplosionColours(row.element, out);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(out[i], row.colours[i]) << row.element << " " << i;
    }
    for (std::int32_t element : {0, 2, 3, 6, 8, -1, 1000}) {
        std::uint32_t out[5];
        ExplosionColours(element, out);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(out[i], green.colours[i]) << element << " " << i;
    }
}

// The first update: six scrolling domes, the ground ring, three rings, the
// flash billboard and cylinder, and the three sounds; nothing before it.
TEST_F(EffectExplosion, FirstUpdateMakesEverything) {
    auto* const blast = new CExplosion(runtime, kCentre, 2.0f, true, 0.5f, 4);
    EXPECT_TRUE(models().empty());
    EXPECT_TRUE(sounds.empty());
    step(0.0);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef929b", u"ef078b", u"ef079"}));
    const std::vector<CEffectModel*> domes = textured("effect06");
    // The flash cylinder is textured "effect06" too: six domes and it.
    ASSERT_EQ(domes.size(), 7u);
    const std::uint32_t colours[6] = {0x7D000000u, 0x64000000u, 0x64969632u,
                                      0xC8FFD700u, 0xFAC86432u, 0x7D3C3C14u};
    const std::int32_t layers[6] = {2, 2, 5, 5, 5, 5};
    const float rates[6] = {-0.4f, -0.8f, 1.0f, 1.2f, 1.4f, 1.6f};
    for (int i = 0; i < 6; ++i) {
        const CEffectModel& d = *domes[i];
        EXPECT_EQ(d.category, layers[i]) << i;
        EXPECT_EQ(d.base.first_colour, colours[i]) << i;
        EXPECT_EQ(d.base.last_colour, colours[i] & 0x00FFFFFFu) << i;
        EXPECT_DOUBLE_EQ(d.lifetime, 1.5);
        EXPECT_EQ(d.base.uv[3], 3.0f);
        EXPECT_EQ(d.scale_track.first[0], 2.0f);
        EXPECT_EQ(d.uv_track.function, TrackRate4);
        EXPECT_EQ(d.uv_track.first[1], rates[i]) << i;
        EXPECT_EQ(d.uv_track.first[3], rates[i]) << i;
    }
    const auto grounds = primitives("circle_18");
    ASSERT_EQ(grounds.size(), 1u);
    EXPECT_EQ(grounds[0]->base.colour, 0xC8FFD700u);
    EXPECT_EQ(grounds[0]->mode, 0);
    EXPECT_EQ(grounds[0]->size_track.first[0], 1.6f * 2.0f);
    const std::vector<CEffectModel*> rings = textured("effect09");
    ASSERT_EQ(rings.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const CEffectModel& r = *rings[i];
        const float h = static_cast<float>(5 - i) / 5.0f * 2.0f;
        EXPECT_EQ(r.base.scale[1], h);
        EXPECT_EQ(r.scale_track.first[1], 0.5f * h);
        EXPECT_EQ(r.base.first_colour, 0x00C86432u);
        EXPECT_EQ(r.base.last_colour, 0x78C86432u);
        EXPECT_FLOAT_EQ(r.angle_track.first[0],
                        r.base.angle + static_cast<float>(i - 1) * 0.31415927f);
    }
    // The flash of strength 0.5: alphas trunc(127.5) and trunc(30).
    const auto flashes = keyed("circle_11");
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_EQ(flashes[0]->base.colour, 0x7FFFD700u);
    EXPECT_DOUBLE_EQ(flashes[0]->lifetime, 1.0499999999999998);
    EXPECT_TRUE(alive(blast));
}

// Flash 0: neither the flash billboard nor its cylinder; sounds off: none.
TEST_F(EffectExplosion, NoFlashNoSounds) {
    new CExplosion(runtime, kCentre, 2.0f, false, 0.0f, 1);
    step(0.0);
    EXPECT_TRUE(sounds.empty());
    EXPECT_TRUE(keyed("circle_11").empty());
    EXPECT_EQ(textured("effect06").size(), 6u);
}

// A flash above 1 holds its alphas to 255.
TEST_F(EffectExplosion, StrongFlashHeldToFullAlpha) {
    new CExplosion(runtime, kCentre, 2.0f, false, 3.0f, 1);
    step(0.0);
    const auto flashes = keyed("circle_11");
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_EQ(flashes[0]->base.colour, 0xFFC86432u);
}

// Two wind puffs per 0.1 s boundary (the first update has none); false
// once the time reaches 0.75.
TEST_F(EffectExplosion, WindPuffsAndEnd) {
    auto* const blast = new CExplosion(runtime, kCentre, 1.0f, false, 0.0f, 1);
    step(0.0);
    EXPECT_TRUE(keyed("wind_00").empty());
    step(0.25);
    std::vector<CPrimitive*> high;
    std::vector<CPrimitive*> low;
    for (CPrimitive* p : primitives("wind_00"))
        (p->category == 5 ? high : low).push_back(p);
    ASSERT_EQ(high.size(), 2u);
    ASSERT_EQ(low.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(high[i]->base.colour, 0x64C85032u);
        EXPECT_EQ(low[i]->base.colour, 0x64C89664u);
        EXPECT_GE(high[i]->lifetime, 1.4);
        EXPECT_LE(high[i]->lifetime, 1.8);
        // Each gust's pair shares its lifetime.
        EXPECT_TRUE(high[i]->lifetime == low[0]->lifetime || high[i]->lifetime == low[1]->lifetime);
    }
    step(0.49);
    EXPECT_TRUE(alive(blast));
    step(0.02);
    EXPECT_FALSE(alive(blast));
}

// A first update after 0.75 s (one long step) still makes everything, that
// step's puffs, and ends.
TEST_F(EffectExplosion, LateFirstUpdateStillBuildsAndEnds) {
    auto* const blast = new CExplosion(runtime, kCentre, 1.0f, true, 1.0f, 1);
    blast->time = 0.95;
    EXPECT_FALSE(blast->Update(0.2));
    EXPECT_EQ(textured("effect09").size(), 3u);
    EXPECT_EQ(sounds.size(), 3u);
    EXPECT_EQ(primitives("wind_00").size(), 2u * 2u);
}

// The spark scatter: the first ten sparks twice the size of the last ten
// whatever the scale, flying out 1.2 to 1.8 × 1.4 scale, up to 0.07 s late.
TEST_F(EffectExplosion, SparkScatterSizesIndependentOfScale) {
    for (float scale : {0.5f, 1.0f, 4.0f}) {
        ClearAllEffects(runtime);
        SpawnSparkScatter(runtime, kCentre, scale);
        const auto sparks = keyed("ball_02");
        ASSERT_EQ(sparks.size(), 20u);
        for (std::size_t i = 0; i < sparks.size(); ++i) {
            const CBillboard& s = *sparks[i];
            const float k = i < 10 ? 1.0f : 0.5f;
            EXPECT_GE(s.base.size[0], 1.4f * 0.4f * 0.5f * k - 1e-6f) << i;
            EXPECT_LT(s.base.size[0], 2.1f * 0.4f * 0.5f * k) << i;
            EXPECT_DOUBLE_EQ(s.lifetime, 0.48999999999999994);
            EXPECT_EQ(s.base.colour, 0xA0C85032u);
            EXPECT_EQ(s.depth_test, 0);
            EXPECT_LE(s.time, 0.0);
            EXPECT_GT(s.time, -0.07);
            const float dx = s.position_track.first[0] - kCentre[0];
            const float dy = s.position_track.first[1] - kCentre[1];
            const float dz = s.position_track.first[2] - kCentre[2];
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            EXPECT_GE(d, 1.2f * 1.4f * scale - 1e-4f);
            EXPECT_LE(d, 1.8f * 1.4f * scale + 1e-4f);
        }
    }
}

// 264 and 383: the growing ring, two flat sparks and a fire explosion
// with flash 1 and sounds.
TEST_F(EffectExplosion, FireExplosionNumbers) {
    for (std::int32_t number : {264, 383}) {
        ClearAllEffects(runtime);
        EffectRequest request;
        request.number = number;
        for (int i = 0; i < 3; ++i)
            request.position[i] = kCentre[i];
        request.scale[0] = 2.0f;
        EXPECT_FALSE(SpawnEffect(runtime, request));
        const auto rings = primitives("circle_11");
        ASSERT_EQ(rings.size(), 1u);
        EXPECT_EQ(rings[0]->size_track.first[0], 4.0f);
        EXPECT_DOUBLE_EQ(rings[0]->lifetime, 0.7);
        const auto flats = primitives("ball_03");
        ASSERT_EQ(flats.size(), 2u);
        for (const CPrimitive* f : flats) {
            EXPECT_EQ(f->mode, 0);
            EXPECT_EQ(f->base.size[0], 0.2f * 2.0f * 1.4f);
            EXPECT_EQ(f->base.colour, 0xFFC86432u);
            EXPECT_DOUBLE_EQ(f->lifetime, 0.66);
        }
        const auto blasts = effects_of<CExplosion>();
        ASSERT_EQ(blasts.size(), 1u);
        EXPECT_EQ(blasts[0]->size, 2.0f);
        EXPECT_EQ(blasts[0]->flash, 1.0f);
        EXPECT_EQ(blasts[0]->element, 1);
        EXPECT_EQ(blasts[0]->sounds, 1);
    }
}

}  // namespace effect_explosion_test
