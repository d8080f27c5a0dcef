// The dark magic: its glows and motes, the collapse in the step that
// reaches its lifetime (flash ring, small black holes on the disc facing
// the camera, flare, large black hole, sounds), and its numbers 345 and 346.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/catalogue/crush/crush_fixture.h"
#include "effect/catalogue/crush/dark_magic.h"
#include "effect/catalogue/ice/ice.h"
#include "effect/factory/factory.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/tracks.h"

namespace effect_darkmagic_test {

using tavrin::effect::CBillboard;
using tavrin::effect::efEffect::CBlackHole;
using tavrin::effect::efEffect::CDarkMagic;

constexpr float kCentre[3] = {1.0f, 2.0f, 3.0f};
constexpr double kDt = 1.0 / 60.0;

class EffectDarkMagic : public crush_testing::crush_test {
protected:
    CDarkMagic* make(bool echo, std::int32_t holes, bool flare, double life = 1.0,
                     float size = 2.5f) {
        return new CDarkMagic(runtime, kCentre, echo, holes, flare, life, size);
    }
    // Frames of kDt after a first of 0 until the effect has collapsed.
    void run_out(CDarkMagic* magic) { crush_test::run_out(magic, kDt); }

    // The billboards of `key` in `category` living `lifetime`.
    std::vector<CBillboard*> living(const std::string& key, std::int32_t category,
                                    double lifetime) const {
        std::vector<CBillboard*> out;
        for (CBillboard* b : billboards(category)) {
            if (texture_key(*b) == key && b->lifetime == lifetime)
                out.push_back(b);
        }
        return out;
    }
};

// Four glows 0.3 L late (odd: white "ball_03" in category 6 growing to 0.5
// r; even: purple "ball_05" in category 5 growing to 0.4 r); sixty motes of
// 0.3 L, mote i i × 0.7 L / 60 late, flying into the centre; "ef075" at 90 %
// and "ef109".
TEST_F(EffectDarkMagic, GlowsMotesAndSoundsAtOnce) {
    const double L = 2.0;
    const float r = 4.0f;
    make(false, 0, false, L, r);
    const auto white = living("ball_03", 6, L);
    const auto purple = living("ball_05", 5, L);
    ASSERT_EQ(white.size(), 2u);
    ASSERT_EQ(purple.size(), 2u);
    for (const CBillboard* g : white) {
        EXPECT_EQ(g->time, -0.6);
        EXPECT_EQ(g->base.colour, 0xF0F0F0F0u);
        EXPECT_EQ(g->size_track.first[0], 2.0f);
        EXPECT_EQ(g->size_track.argument, tavrin::effect::track_argument_t(
                                              tavrin::effect::curve_t(tavrin::effect::CurveRoot2)));
        EXPECT_EQ(g->depth_test, 0);
    }
    for (const CBillboard* g : purple) {
        EXPECT_EQ(g->base.colour, 0xB4643296u);
        EXPECT_FLOAT_EQ(g->size_track.first[0], 1.6f);
    }
    auto motes = living("ball_03", 6, 0.3 * L);
    const auto purple_motes = living("ball_05", 5, 0.3 * L);
    ASSERT_EQ(motes.size(), 30u);
    ASSERT_EQ(purple_motes.size(), 30u);
    EXPECT_EQ(purple_motes.front()->time, 0.0);
    EXPECT_EQ(motes.back()->time, -(59.0 * 0.7 * L / 60.0));
    motes.insert(motes.end(), purple_motes.begin(), purple_motes.end());
    for (const CBillboard* m : motes) {
        const float dx = m->base.position[0] - kCentre[0];
        const float dy = m->base.position[1] - kCentre[1];
        const float dz = m->base.position[2] - kCentre[2];
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        EXPECT_GE(d, 0.5f * r - 1e-4f);
        EXPECT_LE(d, r + 1e-4f);
        EXPECT_GT(m->base.size[0], 0.05f * r - 1e-5f);
        EXPECT_LE(m->base.size[0], 0.1f * r);
        EXPECT_EQ(m->position_track.first[1], kCentre[1]);
        EXPECT_EQ(m->alpha_track.first[0], 0.2f);
        EXPECT_EQ(m->alpha_track.second[0], 0.9f);
    }
    EXPECT_EQ(volumes, (std::vector<std::pair<std::u16string, std::int32_t>>{{u"ef075", 90},
                                                                             {u"ef109", 100}}));
}

// The plain collapse (345): the flash ring, the large hole of size r for
// 2 s, three sounds; no small holes, no echo.
TEST_F(EffectDarkMagic, PlainCollapseHasOneHoleAndThreeSounds) {
    CDarkMagic* const magic = make(false, 0, false);
    sounds.clear();
    run_out(magic);
    EXPECT_FALSE(alive(magic));
    const auto holes = effects_of<CBlackHole>();
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_EQ(holes[0]->radius, 2.5f);
    EXPECT_EQ(holes[0]->life, 2.0);
    const auto rings = living("circle_11", 5, 0.7);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0]->base.colour, 0xA0643296u);
    EXPECT_EQ(rings[0]->size_track.first[0], 3.75f);
    EXPECT_EQ(
        rings[0]->size_track.argument,
        tavrin::effect::track_argument_t(tavrin::effect::curve_t(tavrin::effect::CurveRoot4)));
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef098", u"ef153", u"ef073"}));
}

// 346: sixteen small holes 0.05 s apart of (0.3 .. 0.4) r within r of the
// centre, then the large one; the echo adds "ef931" and "ef077b".
TEST_F(EffectDarkMagic, EchoCollapseHasSixteenSmallHoles) {
    CDarkMagic* const magic = make(true, 16, false);
    sounds.clear();
    run_out(magic);
    const auto holes = effects_of<CBlackHole>();
    ASSERT_EQ(holes.size(), 17u);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const CBlackHole* const h = holes[static_cast<std::size_t>(i)];
        EXPECT_DOUBLE_EQ(h->time, -0.05 * i);
        EXPECT_EQ(h->life, 1.0);
        EXPECT_GE(h->radius, 0.3f * 2.5f);
        EXPECT_LE(h->radius, 0.4f * 2.5f);
        const float dx = h->position[0] - kCentre[0];
        const float dy = h->position[1] - kCentre[1];
        const float dz = h->position[2] - kCentre[2];
        EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), 2.5f + 1e-4f);
    }
    EXPECT_EQ(holes[16]->radius, 2.5f);
    EXPECT_EQ(sounds,
              (std::vector<std::u16string>{u"ef098", u"ef153", u"ef073", u"ef931", u"ef077b"}));
}

// The camera looks along +z here: the disc stands in the x-y plane through
// the centre. Looking straight down it lies flat.
TEST_F(EffectDarkMagic, HolesLieOnTheDiscFacingTheCamera) {
    CDarkMagic* const front = make(false, 16, false);
    run_out(front);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(effects_of<CBlackHole>()[static_cast<std::size_t>(i)]->position[2], kCentre[2],
                    1e-5f);
    tavrin::effect::ClearAllEffects(runtime);

    device.state.eye = D3DXVECTOR3(kCentre[0], 20.0f, kCentre[2]);
    device.state.look_at = D3DXVECTOR3(kCentre[0], kCentre[1], kCentre[2]);
    device.state.up = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    D3DXMatrixLookAtLH(&device.state.view, &device.state.eye, &device.state.look_at,
                       &device.state.up);
    runtime.view.Refresh(device);
    ASSERT_LT(runtime.view.direction.y, -0.999f);
    CDarkMagic* const down = make(false, 16, false);
    run_out(down);
    const auto holes = effects_of<CBlackHole>();
    ASSERT_EQ(holes.size(), 17u);
    bool spread = false;
    for (int i = 0; i < 16; ++i) {
        const CBlackHole* const h = holes[static_cast<std::size_t>(i)];
        EXPECT_NEAR(h->position[1], kCentre[1], 1e-5f);
        spread = spread || std::fabs(h->position[0] - kCentre[0]) > 0.1f;
    }
    EXPECT_TRUE(spread);
}

// One step from 0 past L collapses in that step; the effect ends and
// nothing more comes.
TEST_F(EffectDarkMagic, OneLongStepCollapsesOnce) {
    CDarkMagic* const magic = make(true, 16, false);
    step(0.0);
    step(1.5);
    EXPECT_FALSE(alive(magic));
    EXPECT_EQ(effects_of<CBlackHole>().size(), 17u);
    step(kDt);
    EXPECT_EQ(effects_of<CBlackHole>().size(), 17u);
    EXPECT_EQ(living("circle_11", 5, 0.7).size(), 1u);
}

// The flare: "ef104" at once; at the collapse a white "circle_04" flare of
// 3 r in category 6 and "ef044", "ef082", "ef147".
TEST_F(EffectDarkMagic, FlareAddsItsFlareAndSounds) {
    CDarkMagic* const magic = make(false, 0, true);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef075", u"ef109", u"ef104"}));
    sounds.clear();
    run_out(magic);
    const auto flares = living("circle_04", 6, 0.4);
    ASSERT_EQ(flares.size(), 1u);
    EXPECT_EQ(flares[0]->base.colour, 0xA0F0F0F0u);
    EXPECT_EQ(flares[0]->size_track.first[0], 7.5f);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef098", u"ef153", u"ef073", u"ef044", u"ef082",
                                                   u"ef147"}));
}

// 345 and 346 make a dark magic of 1 s at 2.5 × the scale and hand back
// nothing.
TEST_F(EffectDarkMagic, Numbers) {
    for (const std::int32_t number : {345, 346}) {
        SCOPED_TRACE(number);
        tavrin::effect::EffectRequest request;
        request.number = number;
        for (int i = 0; i < 3; ++i)
            request.position[i] = kCentre[i];
        request.scale[0] = 2.0f;
        EXPECT_FALSE(tavrin::effect::SpawnEffect(runtime, request));
        const auto made = effects_of<CDarkMagic>();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->size, 5.0f);
        EXPECT_EQ(made[0]->lifetime, 1.0);
        EXPECT_EQ(made[0]->holeCount, number == 346 ? 16 : 0);
        EXPECT_EQ(made[0]->echo, number == 346);
        EXPECT_FALSE(made[0]->flare);
        tavrin::effect::ClearAllEffects(runtime);
    }
}

}  // namespace effect_darkmagic_test
