// The fire blasts (288, 289), the fire blasts with flame smoke (285, 286)
// and the flame smoke burst: their pieces, rings, emitters and sounds.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/missile/missile.h"
#include "effect/catalogue/missile/missile_fixture.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/factory/factory.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_fireblast_test {

constexpr float kCentre[3] = {2.0f, 1.0f, -3.0f};

class EffectFireBlast : public missile_testing::missile_test {
protected:
    void spawn(std::int32_t number, float scale) {
        EffectRequest request;
        request.number = number;
        for (int i = 0; i < 3; ++i)
            request.position[i] = kCentre[i];
        request.scale[0] = scale;
        EXPECT_FALSE(SpawnEffect(runtime, request));
    }
    // The "circle_11" billboards (not primitives) of a colour.
    std::vector<CBillboard*> rings(std::uint32_t colour) const {
        std::vector<CBillboard*> out;
        for (CBillboard* b : keyed("circle_11"))
            if (dynamic_cast<CPrimitive*>(b) == nullptr && b->base.colour == colour)
                out.push_back(b);
        return out;
    }
};

// 288 and 289: burst, streaks, (289: twelve hit sparks), two rings 0.05 s
// apart, the spark scatter of 0.6 s, the explosion puff emitter, sounds.
TEST_F(EffectFireBlast, BlastAndBlastWithSparks) {
    struct row_t {
        std::int32_t number;
        std::size_t hitSparks;
        std::vector<std::u16string> sounds;
    };
    for (const row_t& row : {row_t{288, 0, {u"sb002", u"sb005", u"ef061"}},
                             row_t{289, 12, {u"sb002", u"sb005", u"ef061", u"ef060"}}}) {
        ClearAllEffects(runtime);
        sounds.clear();
        spawn(row.number, 2.0f);
        EXPECT_EQ(sounds, row.sounds) << row.number;
        EXPECT_EQ(keyed("hit2").size(), row.hitSparks) << row.number;
        const std::vector<CBillboard*> pair = rings(0x64C85032u);
        ASSERT_EQ(pair.size(), 2u);
        EXPECT_EQ(pair[0]->time, 0.0);
        EXPECT_EQ(pair[1]->time, -0.05);
        EXPECT_EQ(pair[0]->size_track.first[0], 0.8f * 2.0f * 1.5f);
        EXPECT_DOUBLE_EQ(pair[0]->lifetime, 0.4);
        std::size_t scatter = 0;
        for (const CBillboard* b : keyed("ball_02"))
            scatter += b->base.colour == 0xA0C85032u ? 1 : 0;
        EXPECT_EQ(scatter, 20u) << "the scatter";
        const auto explodes = effects_of<efEffect::CExplode>();
        ASSERT_EQ(explodes.size(), 1u);
        EXPECT_EQ(explodes[0]->puffSize, 0.3f * 2.0f);
        EXPECT_EQ(explodes[0]->startRadius, 0.3f * 2.0f);
        EXPECT_EQ(explodes[0]->endRadius, 0.8f * 2.0f);
        EXPECT_EQ(explodes[0]->spherical, 1);
        EXPECT_EQ(explodes[0]->colour, 0x00C85032u);
        EXPECT_EQ(explodes[0]->mask, 0xFFFFFFFFu);
        EXPECT_EQ(explodes[0]->depth, 1);
        EXPECT_DOUBLE_EQ(explodes[0]->lifetime, 0.4);
    }
}

// 285 and 286: as the blasts without the emitter but with a ring pulse
// and twenty flame smoke puffs 0.15 s below, "ef064" instead of "ef061".
TEST_F(EffectFireBlast, BlastsWithFlameSmoke) {
    struct row_t {
        std::int32_t number;
        std::size_t hitSparks;
        std::vector<std::u16string> sounds;
    };
    for (const row_t& row : {row_t{285, 0, {u"sb002", u"sb005", u"ef064"}},
                             row_t{286, 12, {u"sb002", u"sb005", u"ef064", u"ef060"}}}) {
        ClearAllEffects(runtime);
        sounds.clear();
        spawn(row.number, 2.0f);
        EXPECT_EQ(sounds, row.sounds) << row.number;
        EXPECT_EQ(keyed("hit2").size(), row.hitSparks) << row.number;
        EXPECT_TRUE(effects_of<efEffect::CExplode>().empty());
        const std::vector<CBillboard*> pair = rings(0x64C85032u);
        ASSERT_EQ(pair.size(), 2u) << row.number;
        EXPECT_EQ(pair[0]->size_track.first[0], 1.5f * (0.8f * 2.0f));
        const auto smoke = keyed("smoke_00");
        ASSERT_EQ(smoke.size(), 20u);
        for (const CBillboard* s : smoke) {
            EXPECT_EQ(s->category, 5);
            EXPECT_EQ(s->depth_test, 0);
            EXPECT_DOUBLE_EQ(s->lifetime, 0.5);
            EXPECT_EQ(s->base.position[1], kCentre[1] - 0.15f * 2.0f);
        }
    }
}

// The flame smoke burst: start age offset - 0.4 (a delay of 0.4 - offset),
// sizes 0.8 to 1.2 × scale.
TEST_F(EffectFireBlast, FlameSmokeBurstStartsLate) {
    SpawnFlameSmokeBurst(runtime, kCentre, 1.0f, 0.1, 0.8);
    const auto smoke = keyed("smoke_00");
    ASSERT_EQ(smoke.size(), 20u);
    for (const CBillboard* s : smoke) {
        EXPECT_DOUBLE_EQ(s->time, 0.1 - 0.4);
        EXPECT_DOUBLE_EQ(s->lifetime, 0.8);
        EXPECT_EQ(s->base.colour & 0x00FFFFFFu, 0xC85032u);
    }
}

}  // namespace effect_fireblast_test
