// The resonance: its pulses per 0.09 s through the seven colours, the ring
// shifting to the next colour, the cylinder, the unbuilt cylinder, and
// number 585.

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "effect/catalogue/circles/circles.h"
#include "effect/catalogue/circles/circles_fixture.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/tracks.h"

namespace resonance_test {

using namespace tavrin::effect;

class Resonance : public circles_testing::circles_test {
protected:
    efEffect::CResonance* make(float size = 1.0f) {
        auto* const r = new efEffect::CResonance(runtime);
        r->size = size;
        return r;
    }
};

// A step from 0 to 0.2 makes the pulses of 0.09 and 0.18 with the first
// two colours; the index becomes 2.
TEST_F(Resonance, TwoTenthsMakeTwoPulses) {
    efEffect::CResonance* const r = make(2.0f);
    EXPECT_EQ(r->category, 16);
    EXPECT_TRUE(alive(r));
    step(0.0);
    step(0.2);
    EXPECT_EQ(r->colour_index, 2);
    EXPECT_TRUE(alive(r));
    const std::vector<CBillboard*> rings = keyed("circle_18");
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0]->base.colour, 0xC8C83232u);
    EXPECT_EQ(rings[1]->base.colour, 0xC8C86432u);
    EXPECT_EQ(rings[0]->lifetime, 0.4);
    EXPECT_EQ(rings[0]->category, 5);
    EXPECT_FLOAT_EQ(rings[0]->base.size[0], 1.28f);
    EXPECT_FLOAT_EQ(rings[0]->size_track.first[0], 6.4f);
    // The ring shifts toward the next colour at 0.625 of its alpha.
    EXPECT_EQ(rings[0]->colour_track.function, TrackLerpColor);
    EXPECT_EQ(rings[0]->colour_track.first, spawn::colour_floats(0x7DC86432u));
    const std::vector<CEffectModel*> cylinders = models_keyed("effect01");
    ASSERT_EQ(cylinders.size(), 2u);
    for (CEffectModel* m : cylinders) {
        EXPECT_EQ(m->model.segments, 24u);
        EXPECT_EQ(m->lifetime, 0.4);
        EXPECT_EQ(m->category, 5);
        EXPECT_EQ(m->cull, 0);
        EXPECT_FLOAT_EQ(m->base.scale[0], 0.8f);
        EXPECT_FLOAT_EQ(m->base.scale[1], 0.6f);
        EXPECT_FLOAT_EQ(m->base.uv[2], 4.0f);
        EXPECT_EQ(m->scale_track.function, TrackLerp3);
        EXPECT_FLOAT_EQ(m->scale_track.first[0], 4.0f);
        EXPECT_FLOAT_EQ(m->scale_track.first[1], 0.2f);
        EXPECT_FLOAT_EQ(m->angle_track.first[0], m->base.angle + 0.15707963705062866f);
        EXPECT_FLOAT_EQ(m->alpha_track.first[0], 0.2f);
        EXPECT_FLOAT_EQ(m->alpha_track.second[0], 0.6f);
    }
    // 0xC8 × 0.625 rounds to 0x7D; the first rim is transparent.
    EXPECT_EQ(cylinders[0]->base.first_colour, 0x00C83232u);
    EXPECT_EQ(cylinders[0]->base.last_colour, 0x7DC83232u);
    EXPECT_EQ(cylinders[1]->base.last_colour, 0x7DC86432u);
}

// One step of 1.0 s makes all seven pulses and ends the effect; the
// seventh ring shifts toward the first colour.
TEST_F(Resonance, OneLongStepMakesAllSevenAndEnds) {
    efEffect::CResonance* const r = make();
    step(0.0);
    EXPECT_TRUE(r->Update(0.0));
    step(1.0);
    EXPECT_FALSE(alive(r));
    const std::vector<CBillboard*> rings = keyed("circle_18");
    ASSERT_EQ(rings.size(), 7u);
    for (std::int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(rings[static_cast<std::size_t>(i)]->base.colour, ResonanceColors(i)) << i;
    EXPECT_EQ(rings[6]->colour_track.first, spawn::colour_floats(0x7DC83232u));
    EXPECT_EQ(models().size(), 7u);
}

// Update reports the end at once when the seventh is made, and makes no
// more afterwards.
TEST_F(Resonance, NoPulsePastTheSeventh) {
    efEffect::CResonance* const r = make();
    r->time = 2.0;
    EXPECT_FALSE(r->Update(2.0));
    EXPECT_EQ(r->colour_index, 7);
    EXPECT_EQ(keyed("circle_18").size(), 7u);
    EXPECT_FALSE(r->Update(0.5));
    EXPECT_EQ(keyed("circle_18").size(), 7u);
    delete r;
}

// An index set below 0 starts from the first colour.
TEST_F(Resonance, ANegativeIndexStartsFromTheFirstColour) {
    efEffect::CResonance* const r = make();
    r->colour_index = -5;
    step(0.0);
    step(0.1);
    EXPECT_EQ(r->colour_index, 1);
    ASSERT_EQ(keyed("circle_18").size(), 1u);
    EXPECT_EQ(keyed("circle_18")[0]->base.colour, 0xC8C83232u);
}

// A cylinder that cannot be built stays registered for its life, bare;
// its ring keeps the next colour at full alpha.
TEST_F(Resonance, AnUnbuiltCylinderStaysBareAndTheRingKeepsFullAlpha) {
    make();
    step(0.0);
    recorder_.FailCall("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
    step(0.1);
    recorder_.ClearFailures();
    const std::vector<CEffectModel*> cylinders = models();
    ASSERT_EQ(cylinders.size(), 1u);
    EXPECT_EQ(texture_key(cylinders[0]->texture.get()), "none");
    EXPECT_EQ(cylinders[0]->base.first_colour, 0x7DC83232u);
    EXPECT_NE(cylinders[0]->scale_track.function, TrackLerp3);
    ASSERT_EQ(keyed("circle_18").size(), 1u);
    EXPECT_EQ(keyed("circle_18")[0]->colour_track.first, spawn::colour_floats(0xC8C86432u));
    CEffectModel* const bare = cylinders[0];
    step(0.35);
    ASSERT_TRUE(alive(bare));
    EXPECT_EQ(texture_key(bare->texture.get()), "none");
    EXPECT_EQ(bare->lifetime, 0.4);
}

// The colour table in order.
TEST_F(Resonance, TheColourTable) {
    const std::array<std::uint32_t, 7> want = {0xC8C83232u, 0xC8C86432u, 0xC8969632u, 0xC832C832u,
                                               0xC86464C8u, 0xC83232C8u, 0xC8643296u};
    for (std::int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(ResonanceColors(i), want[static_cast<std::size_t>(i)]);
}

// 585: the resonance of the request, two white glows 0.08 s apart and six
// sounds.
TEST_F(Resonance, TheNumberBuildsItWithGlowsAndSounds) {
    EffectHandle handle = SpawnEffect(runtime, request_of(585, 2.0f));
    EXPECT_FALSE(handle);
    const std::vector<efEffect::CResonance*> made = effects_of<efEffect::CResonance>();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->position[0], 4.0f);
    EXPECT_EQ(made[0]->size, 2.0f);
    EXPECT_EQ(made[0]->colour_index, 0);
    const std::vector<CBillboard*> glows = keyed("circle_11");
    ASSERT_EQ(glows.size(), 2u);
    EXPECT_EQ(glows[0]->time, 0.0);
    EXPECT_DOUBLE_EQ(glows[1]->time, -0.08);
    EXPECT_EQ(glows[0]->base.colour, 0x64FFFFFFu);
    EXPECT_EQ(glows[0]->lifetime, 0.4);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef109", u"ef805", u"se910", u"se911", u"ef060",
                                                   u"ef073"}));
}

}  // namespace resonance_test
