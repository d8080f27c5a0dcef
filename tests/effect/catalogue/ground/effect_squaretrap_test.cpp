// The square trap marker: its setters, pausing, the periods and shades of
// its three squares, a long step, an alpha of 0 and a size of 0, and
// numbers 598 and 599.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/ground/ground_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/registry.h"

namespace effect_squaretrap_test {

using namespace tavrin::effect;

class EffectSquareTrap : public ground_testing::ground_test {
protected:
    efEffect::CSquareTrap* marker(std::int32_t number = 598, float s = 2.0f) {
        EffectHandle handle = SpawnEffect(runtime, request_of(number, s));
        EXPECT_TRUE(handle);
        EXPECT_FALSE(handle.owned());
        return dynamic_cast<efEffect::CSquareTrap*>(handle.get());
    }
};

TEST_F(EffectSquareTrap, TheNumbersMakeGreenAndBlueMarkers) {
    efEffect::CSquareTrap* const green = marker(598);
    efEffect::CSquareTrap* const blue = marker(599);
    ASSERT_NE(green, nullptr);
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(green->colour, 0xC832C832u);
    EXPECT_EQ(blue->colour, 0xC83232C8u);
    EXPECT_TRUE(alive(green));
    EXPECT_EQ(green->category, 16);
    EXPECT_EQ(green->size, 2.0f);
}

// One 0.25 s step from 0: two inner squares, one shadow, no spreading one.
TEST_F(EffectSquareTrap, ALongStepMakesSeveralSquares) {
    marker();
    step(0.0);
    step(0.25);
    const std::vector<CBillboard*> shadows = in(2, "square01");
    const std::vector<CBillboard*> inner = in(5, "square03");
    ASSERT_EQ(shadows.size(), 1u);
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_TRUE(in(5, "square02").empty());
    // A = 0xC8 = 200: shadow 120 × 200 / 255 = 94 over black; inner
    // trunc(0.3 × 200) = 60 over the colour.
    EXPECT_EQ(shadows[0]->base.colour, 0x5E000000u);
    EXPECT_EQ(shadows[0]->base.size[0], 2.4f);
    EXPECT_DOUBLE_EQ(shadows[0]->lifetime, 0.5);
    EXPECT_EQ(inner[0]->base.colour, 0x3C32C832u);
    EXPECT_EQ(inner[0]->base.size[0], 1.8f);
    const auto* quad = dynamic_cast<const CPrimitive*>(inner[0]);
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->mode, 0);
    EXPECT_EQ(quad->face_camera, 0);
    EXPECT_EQ(quad->axis[1], 1.0f);
    EXPECT_EQ(inner[0]->alpha_track.first[0], 0.1f);
    EXPECT_EQ(inner[0]->alpha_track.second[0], 0.7f);
}

TEST_F(EffectSquareTrap, SpreadingSquaresGrowEveryPointNineSeconds) {
    marker();
    step(0.0);
    step(0.95);
    const std::vector<CBillboard*> spreading = in(5, "square02");
    ASSERT_EQ(spreading.size(), 1u);
    EXPECT_EQ(spreading[0]->base.colour, 0x8C32C832u);
    EXPECT_EQ(spreading[0]->base.size[0], 0.0f);
    EXPECT_EQ(spreading[0]->size_track.first[0], 2.0f);
    EXPECT_DOUBLE_EQ(spreading[0]->lifetime, 2.4);
}

// Hidden at once and shown after 5 s: only the boundaries the showing step
// crosses count.
TEST_F(EffectSquareTrap, AHiddenMarkerEmitsOnlyOnceShown) {
    efEffect::CSquareTrap* const m = marker();
    m->SetVisible(false);
    step(0.0);
    for (int i = 0; i < 40; ++i)
        step(0.125);
    EXPECT_TRUE(all_billboards().empty());
    EXPECT_TRUE(alive(m));
    m->SetVisible(true);
    step(0.05);
    EXPECT_TRUE(all_billboards().empty());
    step(0.0625);
    EXPECT_EQ(in(5, "square03").size(), 1u);
    EXPECT_TRUE(in(2, "square01").empty());
}

TEST_F(EffectSquareTrap, SetAlphaKeepsTheColourAndOnlyZeroEndsIt) {
    efEffect::CSquareTrap* const m = marker();
    for (const std::int32_t alpha : {1, 128, 255}) {
        m->SetAlpha(alpha);
        EXPECT_EQ(m->colour, 0xC832C832u) << alpha;
        EXPECT_FALSE(m->ended);
    }
    m->SetAlpha(0);
    EXPECT_TRUE(m->ended);
    m->SetAlpha(7);
    EXPECT_FALSE(m->ended);
    m->SetAlpha(0);
    step(0.0);
    EXPECT_FALSE(alive(m));
}

// The registry deletes an ended marker; its holder learns that through the
// pointer and serial it kept, even when a new marker takes the same place.
TEST_F(EffectSquareTrap, AHolderSeesAnEndedMarkerGoneByItsSerial) {
    efEffect::CSquareTrap* const m = marker();
    const effect_handle_t held = m->handle();
    EXPECT_TRUE(IsEffectAlive(runtime, held));
    m->SetAlpha(0);
    step(0.0);
    EXPECT_FALSE(IsEffectAlive(runtime, held));
    efEffect::CSquareTrap* const next = marker();
    EXPECT_TRUE(IsEffectAlive(runtime, next->handle()));
    EXPECT_FALSE(IsEffectAlive(runtime, held));
}

TEST_F(EffectSquareTrap, PositionAndScaleMoveLaterSquares) {
    efEffect::CSquareTrap* const m = marker();
    const float to[3] = {-1.0f, 0.5f, 9.0f};
    m->SetPosition(to);
    m->SetScale(4.0f);
    step(0.0);
    step(0.11);
    const std::vector<CBillboard*> inner = in(5, "square03");
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0]->base.position[0], -1.0f);
    EXPECT_EQ(inner[0]->base.position[2], 9.0f);
    EXPECT_EQ(inner[0]->base.size[0], 3.6f);
}

// An alpha byte of 0 and a size of 0 still emit (transparent, empty).
TEST_F(EffectSquareTrap, AlphaZeroAndSizeZeroStillEmit) {
    const float at[3] = {0.0f, 0.0f, 0.0f};
    auto* const m = new efEffect::CSquareTrap(runtime, at, 0.0f, 0x00FF0000u);
    step(0.0);
    step(0.21);
    EXPECT_TRUE(alive(m));
    ASSERT_EQ(in(2, "square01").size(), 1u);
    EXPECT_EQ(in(2, "square01")[0]->base.colour, 0x00000000u);
    ASSERT_EQ(in(5, "square03").size(), 2u);
    EXPECT_EQ(in(5, "square03")[0]->base.colour, 0x00FF0000u);
    EXPECT_EQ(in(5, "square03")[0]->base.size[0], 0.0f);
}

}  // namespace effect_squaretrap_test
