// The yin-yang sign: nothing in its first update, the sign's turning
// copies, the rings', streaks' and motes' alternating shades and layers,
// the periods of each emitter, and number 723.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/ground/ground_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/billboard_kinds.h"

namespace effect_yinyang_test {

using namespace tavrin::effect;

class EffectYinyang : public ground_testing::ground_test {
protected:
    efEffect::CYinyang* sign() {
        EffectHandle handle = SpawnEffect(runtime, request_of(723, 2.0f));
        EXPECT_TRUE(handle);
        EXPECT_FALSE(handle.owned());
        return dynamic_cast<efEffect::CYinyang*>(handle.get());
    }
};

TEST_F(EffectYinyang, TheNumberHandsBackALiveSign) {
    efEffect::CYinyang* const y = sign();
    ASSERT_NE(y, nullptr);
    EXPECT_TRUE(alive(y));
    EXPECT_EQ(y->category, 16);
    EXPECT_EQ(y->size, 2.0f);
    EXPECT_EQ(y->position[2], 6.0f);
}

TEST_F(EffectYinyang, TheFirstUpdateEmitsNothing) {
    sign();
    const RandomState128 before = runtime.random;
    step(0.0);
    EXPECT_TRUE(all_billboards().empty());
    EXPECT_EQ(runtime.random, before);
}

// The first ring in layer 6 at alpha 224, the second in layer 5 at 112.
TEST_F(EffectYinyang, RingsAlternateLayerAndShade) {
    efEffect::CYinyang* const y = sign();
    step(0.0);
    step(0.71);
    std::vector<CBillboard*> rings = in(6, "circle_04");
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0]->base.colour, 0xE0808080u);
    EXPECT_EQ(rings[0]->base.size[0], 1.6f);
    EXPECT_EQ(rings[0]->size_track.first[0], 2.4f);
    EXPECT_TRUE(in(5, "circle_04").empty());
    EXPECT_TRUE(y->ring_toggle);
    step(0.7);
    rings = in(5, "circle_04");
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0]->base.colour, 0x70808080u);
    EXPECT_FALSE(y->ring_toggle);
}

// The sign per 0.03 s: the j-th copy of a step turns from (t0 + 0.03 j) / 2.
TEST_F(EffectYinyang, SignCopiesTurnHalfARadianPerSecond) {
    sign();
    step(0.0);
    step(0.1);
    const std::vector<CBillboard*> copies = in(2, "yinyang");
    ASSERT_EQ(copies.size(), 3u);
    for (std::size_t j = 0; j < copies.size(); ++j) {
        const auto r = static_cast<float>((0.0 + 0.03 * static_cast<double>(j)) * 0.5);
        EXPECT_EQ(copies[j]->base.rotation, r) << j;
        EXPECT_EQ(copies[j]->rotation_track.first[0], r + 0.1f);
        EXPECT_EQ(copies[j]->base.colour, 0x24FFFFFFu);
        EXPECT_EQ(copies[j]->base.size[0], 1.8f);
        EXPECT_EQ(copies[j]->alpha_track.first[0], 0.3f);
    }
}

// Streaks and motes per 0.05 s, each alternating layer and shade; motes
// also their texture.
TEST_F(EffectYinyang, StreaksAndMotesAlternate) {
    sign();
    step(0.0);
    step(0.11);
    const std::vector<CBillboard*> streaks6 = in(6, "ball_03");
    const std::vector<CBillboard*> streaks5 = in(5, "ball_03");
    // Layer 6: the first streak (240) and the first mote (90, "ball_03").
    ASSERT_EQ(streaks6.size(), 2u);
    EXPECT_EQ(streaks6[0]->base.colour, 0xF0808080u);
    const auto* streak = dynamic_cast<const CPrimitive*>(streaks6[0]);
    ASSERT_NE(streak, nullptr);
    EXPECT_EQ(streak->mode, 1);
    EXPECT_EQ(streak->face_camera, 1);
    EXPECT_NEAR(std::hypot(streak->axis[0], streak->axis[1], streak->axis[2]), 1.0, 1e-6);
    EXPECT_EQ(streaks6[1]->base.colour, 0x5A808080u);
    EXPECT_EQ(dynamic_cast<const CPrimitive*>(streaks6[1]), nullptr);
    // Layer 5: the second streak (96) and the second mote (60, "ball_02").
    ASSERT_EQ(streaks5.size(), 1u);
    EXPECT_EQ(streaks5[0]->base.colour, 0x60808080u);
    const std::vector<CBillboard*> motes5 = in(5, "ball_02");
    ASSERT_EQ(motes5.size(), 1u);
    EXPECT_EQ(motes5[0]->base.colour, 0x3C808080u);
    EXPECT_EQ(motes5[0]->base.size[1], 2.0f * motes5[0]->base.size[0]);
}

TEST_F(EffectYinyang, NeverEndsByItself) {
    efEffect::CYinyang* const y = sign();
    step(0.0);
    for (int i = 0; i < 600; ++i)
        step(1.0 / 60.0);
    EXPECT_TRUE(alive(y));
}

}  // namespace effect_yinyang_test
