// The ground burst: six rising rings 0.05 s apart in two triples 0.2 s
// apart, each with a "Circle_11" disc; two flame rings, two smoke clouds and
// three sounds. Number 222's "circle_11" glows share the discs' texture.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/strike/strike.h"
#include "effect/catalogue/strike/strike_fixture.h"
#include "effect/factory/factory.h"

using namespace tavrin::effect;

namespace effect_ground_burst_test {

// Spawns the burst through the factory by number and checks what it leaves behind before any step
// is taken. Delays are therefore read straight from the parts' clocks, where a negative time is
// the wait before a part starts. The first test pairs rings and discs by index, so both lists must
// come in the order of making. The second sorts the shared-texture primitives into discs and glows
// by their lifetimes.
class EffectGroundBurst : public strike_testing::strike_test {
protected:
    static constexpr float kPoint[3] = {1.0f, 2.0f, 3.0f};

    // The primitives whose texture is the file "circle_11", whatever the
    // case of the name it was asked for by.
    std::vector<CPrimitive*> circle_11() const {
        std::vector<CPrimitive*> out;
        for (CBillboard* b : all_billboards()) {
            std::string key = texture_key(*b);
            // Lower-casing a copy of the key lets both spellings match. The lambda takes unsigned
            // char because std::tolower is undefined for negative char values.
            std::transform(key.begin(), key.end(), key.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            // Billboards that are not CPrimitive are passed over even when their texture matches.
            if (auto* p = dynamic_cast<CPrimitive*>(b); p != nullptr && key == "circle_11")
                out.push_back(p);
        }
        return out;
    }

    void spawn(std::int32_t number, float scale) {
        EffectRequest request;
        request.number = number;
        for (int i = 0; i < 3; ++i)
            request.position[i] = kPoint[i];
        // Only the first scale component is set; the others keep the request's defaults.
        request.scale[0] = scale;
        EXPECT_FALSE(static_cast<bool>(SpawnEffect(runtime, request)));
    }
};

TEST_F(EffectGroundBurst, SixRingsWithTheirDiscsOnTheirDelays) {
    mix_seed();
    // Copied before the spawn, since the rings' angles are drawn while it runs.
    RandomState128 replay = runtime.random;
    spawn(180, 2.0f);
    const auto rings = models_of(0.4);
    ASSERT_EQ(rings.size(), 6u);
    const double delays[6] = {0.0, 0.05, 0.1, 0.2, 0.25, 0.3};
    for (std::size_t k = 0; k < 6; ++k) {
        const CEffectModel& ring = *rings[k];
        // k % 3 is the place within a triple and k / 3 the triple: ring 4 waits 0.05 × 1 + 0.2 × 1
        // = 0.25 s. The exact comparison needs the same double arithmetic as the effect.
        EXPECT_EQ(ring.time,
                  -(0.05 * static_cast<double>(k % 3) + 0.2 * static_cast<double>(k / 3)));
        // The plain decimals need a tolerance: for ring 5, 0.1 + 0.2 in doubles is not exactly
        // 0.3.
        EXPECT_NEAR(-ring.time, delays[k], 1e-12);
        // One draw per ring, in order, is turned into an angle within a full turn. The copy is not
        // compared afterwards, so later draws are left unchecked.
        EXPECT_EQ(ring.base.angle, draw_u(replay) * 6.2831855f);
        EXPECT_EQ(ring.base.first_colour, 0x3287CDEBu);
        EXPECT_EQ(ring.base.last_colour, 0x6487CDEBu);
        EXPECT_EQ(ring.base.scale[1], 3.2f);
        EXPECT_EQ(ring.scale_track.first[0], 0.8f);
        EXPECT_EQ(ring.scale_track.first[1], 0.4f);
        EXPECT_EQ(ring.turn_to_axis, 1);
        EXPECT_EQ(texture_key(ring.texture.get()), "effect01");
    }
    const auto discs = circle_11();
    ASSERT_EQ(discs.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(discs[k]->lifetime, 0.29);
        EXPECT_EQ(discs[k]->base.colour, 0x64C89664u);
        EXPECT_EQ(discs[k]->size_track.first[0], 1.0f);
        // Each disc waits exactly as long as the ring of the same index, so the two appear
        // together.
        EXPECT_EQ(discs[k]->time, rings[k]->time);
    }
    const auto flames = models_of(0.7);
    ASSERT_EQ(flames.size(), 2u);
    EXPECT_EQ(flames[1]->time, -0.07);
    const auto smokes = effects_of<efEffect::CSmoke>();
    ASSERT_EQ(smokes.size(), 2u);
    for (efEffect::CSmoke* smoke : smokes) {
        EXPECT_EQ(smoke->time, 0.2);
        EXPECT_EQ(smoke->position[1], 2.0f + 0.125f);
        EXPECT_EQ(smoke->endRadius, 1.0f);
        EXPECT_EQ(smoke->colour, 0x78F0F0F0u);
    }
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"se910", u"ef060", u"ef073"}));
}

// "Circle_11" and "circle_11" are one file, loaded once.
TEST_F(EffectGroundBurst, DiscsAndGlowsShareOneTexture) {
    spawn(222, 1.0f);
    const auto circles = circle_11();
    std::size_t discs = 0;
    std::size_t glows = 0;
    const D3DTexture* texture = nullptr;
    for (CPrimitive* p : circles) {
        // Checked first, because two null textures would also compare equal below.
        ASSERT_NE(p->texture_object(), nullptr);
        if (texture == nullptr)
            texture = p->texture_object();
        EXPECT_EQ(p->texture_object(), texture);
        // Each comparison adds 0 or 1. A primitive with neither lifetime is counted in neither sum
        // but must still share the texture.
        discs += p->lifetime == 0.29;
        glows += p->lifetime == 0.4;
    }
    EXPECT_EQ(discs, 6u);
    EXPECT_EQ(glows, 2u);
    const auto whites = primitives("circle_04");
    ASSERT_EQ(whites.size(), 1u);
    EXPECT_EQ(whites[0]->base.colour, 0x64FFFFFFu);
    std::vector<double> glowTimes;
    for (CPrimitive* p : circles) {
        if (p->lifetime == 0.4)
            glowTimes.push_back(p->time);
    }
    // The second glow starts 0.08 s after the first.
    EXPECT_EQ(glowTimes, (std::vector<double>{0.0, -0.08}));
}

}  // namespace effect_ground_burst_test
