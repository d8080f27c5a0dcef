// The set trap's marker: it stays until SetAlpha(0), fades over 0.5 s and
// ends; it steps its own primitives past their lifetime, stands still
// while its update group is paused, draws its dark disc under its own
// blend, and is handed back by number 278.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_application.h"
#include "device/gfx/recording.h"
#include "effect/aliases.h"
#include "effect/catalogue/blades/blades.h"
#include "effect/catalogue/blades/blades_fixture.h"
#include "effect/catalogue/matter/matter.h"
#include "effect/factory/factory.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace settrap_test {

class effect_settrap : public blades_testing::blades_test {
protected:
    efEffect::CSetTrap* make(float size = 10.0f) {
        const float p[3] = {1.0f, 0.0f, 2.0f};
        return new efEffect::CSetTrap(runtime, p, size);
    }
    static std::uint32_t alpha(const CBillboard& b) { return b.current.colour >> 24; }
};

// Three owned primitives, never registered: the dark disc in category 6
// and the web and ring in 5, growing along the 0.15 root ramp; two
// registered flashes shown from 1.0 s; three sounds.
TEST_F(effect_settrap, OwnsThreePrimitivesAndFlashesTwo) {
    efEffect::CSetTrap* const trap = make(10.0f);
    ASSERT_EQ(trap->primitives.size(), 3u);
    const struct {
        const char* key;
        std::int32_t category;
        float size;
        std::uint32_t colour;
    } owned[] = {{"circle_02", 6, 10.0f, 0x64FFFFFFu},
                 {"s_spiderweb", 5, 8.0f, 0xC86464C8u},
                 {"circle_17", 5, 12.0f, 0xC86464C8u}};
    for (std::size_t i = 0; i < 3; ++i) {
        const CPrimitive& p = *trap->primitives[i];
        EXPECT_EQ(texture_key(p), owned[i].key) << i;
        EXPECT_EQ(p.category, owned[i].category) << i;
        EXPECT_EQ(p.flags & CBillboard::kRegistered, 0u) << i;
        EXPECT_EQ(p.lifetime, 2.0) << i;
        EXPECT_EQ(p.base.colour, owned[i].colour) << i;
        EXPECT_EQ(p.base.size[0], 0.0f) << i;
        EXPECT_EQ(p.size_track.function, TrackLerp2) << i;
        EXPECT_EQ(curve_of(p.size_track.argument).plain(), CurveRoot2ThreeTwentieths) << i;
        EXPECT_EQ(p.size_track.first[0], owned[i].size) << i;
        EXPECT_EQ(p.mode, 0) << i;
        EXPECT_EQ(p.axis[1], 1.0f) << i;
    }
    const auto webs = primitives_of("s_spiderweb");
    const auto rings = primitives_of("circle_17");
    ASSERT_EQ(webs.size(), 1u);
    ASSERT_EQ(rings.size(), 1u);
    for (const CPrimitive* flash : {webs[0], rings[0]}) {
        EXPECT_EQ(flash->time, -1.0);
        EXPECT_EQ(flash->lifetime, 1.0);
        EXPECT_EQ(flash->base.colour, 0xC86464C8u);
        EXPECT_FLOAT_EQ(flash->alpha_track.first[0], 0.4f);
        EXPECT_FLOAT_EQ(flash->alpha_track.second[0], 0.6f);
    }
    EXPECT_EQ(webs[0]->base.size[0], 8.0f);
    EXPECT_EQ(rings[0]->base.size[0], 12.0f);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef109b", u"ef075"}));
    step(0.0);
    step(1.0);
    EXPECT_EQ(heard(u"ef107"), 1);
}

// Without SetAlpha(0) it never ends; its primitives keep their full size
// past their 2.0 s, aged by every step.
TEST_F(effect_settrap, NeverEndsWithoutSetAlphaZero) {
    efEffect::CSetTrap* const trap = make(10.0f);
    step(0.0);
    for (int i = 0; i < 600; ++i)
        step(1.0 / 60.0);
    step(20.0);
    EXPECT_TRUE(alive(trap));
    const CPrimitive& disc = *trap->primitives[0];
    EXPECT_NEAR(disc.time, 30.0, 1e-9);
    EXPECT_EQ(disc.current.size[0], 10.0f);
    EXPECT_EQ(trap->primitives[2]->current.size[0], 12.0f);
    EXPECT_EQ(disc.current.colour, 0x64FFFFFFu);
}

// The growth curve under the trap's name: √(t / 0.15), then 1.
TEST(effect_settrap_curve, RootRampToFifteenHundredths) {
    const struct {
        double t;
        float value;
    } cases[] = {{0.0, 0.0f}, {0.0375, 0.5f}, {0.135, 0.9486833f}, {0.15, 1.0f}, {2.0, 1.0f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(CurveSqrtRamp15(c.t), c.value) << c.t;
        EXPECT_EQ(CurveSqrtRamp15(c.t), CurveRoot2ThreeTwentieths(c.t)) << c.t;
    }
}

// Grown half-way at 0.075 s (√(0.075 / 2 / 0.15) = 0.5), whole at 0.3 s.
TEST_F(effect_settrap, GrowsWithinThreeTenths) {
    efEffect::CSetTrap* const trap = make(10.0f);
    step(0.0);
    step(0.075);
    EXPECT_FLOAT_EQ(trap->primitives[0]->current.size[0], 5.0f);
    step(0.225);
    EXPECT_EQ(trap->primitives[1]->current.size[0], 8.0f);
}

TEST_F(effect_settrap, SetAlphaOtherThanZeroChangesNothing) {
    efEffect::CSetTrap* const trap = make();
    step(0.0);
    for (const std::int32_t value : {7, 255, 1, -1}) {
        trap->SetAlpha(value);
        EXPECT_EQ(trap->fadeDuration, 0.0) << value;
    }
    step(3.0);
    EXPECT_TRUE(alive(trap));
    EXPECT_EQ(alpha(*trap->primitives[0]), 0x64u);
    EXPECT_EQ(trap->fadeElapsed, 0.0);
}

// Half-way through the fade the disc has alpha trunc(100 × 0.5) and the
// web and ring trunc(200 × 0.5), in the base and current colours; the
// update that reaches 0.5 s ends it.
TEST_F(effect_settrap, FadesOverHalfASecondAndEnds) {
    efEffect::CSetTrap* const trap = make();
    step(0.0);
    step(1.0);
    trap->SetAlpha(0);
    EXPECT_EQ(trap->fadeDuration, 0.5);
    step(0.25);
    ASSERT_TRUE(alive(trap));
    EXPECT_EQ(trap->fadeElapsed, 0.25);
    const std::uint32_t expected[3] = {50u, 100u, 100u};
    for (std::size_t i = 0; i < 3; ++i) {
        const CPrimitive& p = *trap->primitives[i];
        EXPECT_EQ(alpha(p), expected[i]) << i;
        EXPECT_EQ(p.base.colour >> 24, expected[i]) << i;
        EXPECT_EQ(p.current.colour & 0x00FFFFFFu, p.category == 6 ? 0xFFFFFFu : 0x6464C8u) << i;
        EXPECT_FLOAT_EQ(p.base_alpha, static_cast<float>(expected[i]) / 255.0f) << i;
    }
    // A second SetAlpha(0) keeps the time already faded.
    trap->SetAlpha(0);
    step(0.125);
    EXPECT_EQ(trap->fadeElapsed, 0.375);
    EXPECT_TRUE(alive(trap));
    step(0.125);
    EXPECT_FALSE(alive(trap));
}

// A 5 s step during the fade clamps the time faded to 0.5 and ends it in
// that step.
TEST_F(effect_settrap, ALongStepEndsTheFadeInThatStep) {
    efEffect::CSetTrap* const trap = make();
    step(0.0);
    trap->SetAlpha(0);
    step(0.1);
    ASSERT_TRUE(alive(trap));
    step(5.0);
    EXPECT_FALSE(alive(trap));
}

// With its update group paused (the run mask leaves group 1 out) neither
// the fade nor the primitives' ages advance.
TEST_F(effect_settrap, PausedItNeitherFadesNorAges) {
    efEffect::CSetTrap* const trap = make();
    step(0.0);
    step(0.1);
    trap->SetAlpha(0);
    const double aged = trap->primitives[0]->time;
    runtime.run_mask = 2;
    for (int i = 0; i < 10; ++i)
        step(0.25);
    EXPECT_TRUE(alive(trap));
    EXPECT_EQ(trap->fadeElapsed, 0.0);
    EXPECT_EQ(trap->primitives[0]->time, aged);
    EXPECT_EQ(alpha(*trap->primitives[0]), 0x64u);
    runtime.run_mask = 0xFFFFFFFFu;
    step(0.5);
    EXPECT_FALSE(alive(trap));
}

// Number 278 hands back the live marker; its holder tells by the registry's
// {pointer, serial} check that the faded marker is gone, and a new effect
// at the same address is not taken for it.
TEST_F(effect_settrap, NumberHandsBackTheMarkerAndItsHandleTellsItsEnd) {
    EffectRequest request = request_of(278, 4.0f);
    EffectHandle handle = SpawnEffect(runtime, request);
    ASSERT_TRUE(handle);
    EXPECT_FALSE(handle.owned());
    auto* const trap = dynamic_cast<efEffect::CSetTrap*>(handle.get());
    ASSERT_NE(trap, nullptr);
    EXPECT_TRUE(alive(trap));
    EXPECT_EQ(trap->primitives[0]->base.position[0], 4.0f);
    EXPECT_EQ(trap->primitives[0]->size_track.first[0], 4.0f);
    const effect_handle_t held = trap->handle();
    step(0.0);
    step(2.0);
    ASSERT_TRUE(IsEffectAlive(runtime, held));
    trap->SetAlpha(0);
    step(0.5);
    EXPECT_FALSE(IsEffectAlive(runtime, held));
}

// The owned primitives are drawn by the marker itself with the identity
// world: the disc between reads of both blend states and their restores,
// set to ZERO / INVSRCCOLOR; the web and the ring with the blend as it was.
TEST_F(effect_settrap, DrawsTheDiscUnderItsOwnBlend) {
    gfx::Device* const d = g_D3DApplication->device;
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    D3DXMATRIX moved;
    D3DXMatrixTranslation(&moved, 3.0f, 4.0f, 5.0f);
    D3D_SetTransform(D3DTS_WORLD, &moved);
    efEffect::CSetTrap* const trap = make();
    step(0.0);
    step(0.5);
    recorder_.ClearCalls();
    device.set_world_calls = 0;
    EXPECT_TRUE(trap->Draw());
    EXPECT_EQ(device.set_world_calls, 1);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&g_D3DApplication->world));
    std::vector<std::string> seen;
    for (const gfx::RecordedCall& call : recorder_.Calls()) {
        const bool blend = (call.name == "GetRenderState" || call.name == "SetRenderState") &&
                           (call.args[0] == D3DRS_SRCBLEND || call.args[0] == D3DRS_DESTBLEND);
        if (blend || call.name == "DrawPrimitiveUP" ||
            (call.name == "SetTransform" && call.args[0] == D3DTS_WORLD))
            seen.push_back(call.name == "SetRenderState"
                               ? call.name + "(" + std::to_string(call.args[0]) + ", " +
                                     std::to_string(call.args[1]) + ")"
                               : call.name + "(" + std::to_string(call.args[0]) + ")");
    }
    const std::vector<std::string> golden{
        "SetTransform(256)",     "GetRenderState(19)",    "GetRenderState(20)",
        "SetRenderState(19, 1)", "SetRenderState(20, 4)", "DrawPrimitiveUP(5)",
        "SetRenderState(20, 6)", "SetRenderState(19, 5)", "DrawPrimitiveUP(5)",
        "DrawPrimitiveUP(5)",
    };
    EXPECT_EQ(seen, golden);
    std::uint32_t value = 0;
    d->GetRenderState(D3DRS_SRCBLEND, &value);
    EXPECT_EQ(value, static_cast<std::uint32_t>(D3DBLEND_SRCALPHA));
    d->GetRenderState(D3DRS_DESTBLEND, &value);
    EXPECT_EQ(value, static_cast<std::uint32_t>(D3DBLEND_INVSRCALPHA));
}

// A blend state that cannot be read is neither changed nor restored; the
// other one still is.
TEST_F(effect_settrap, AnUnreadableBlendStateIsLeftAlone) {
    gfx::Device* const d = g_D3DApplication->device;
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    efEffect::CSetTrap* const trap = make();
    step(0.0);
    step(0.5);
    recorder_.FailCallWith("GetRenderState", D3DRS_DESTBLEND, E_FAIL);
    recorder_.ClearCalls();
    trap->Draw();
    recorder_.ClearFailures();
    std::vector<std::uint32_t> set_src;
    for (const gfx::RecordedCall& call : recorder_.Calls("SetRenderState")) {
        EXPECT_NE(call.args[0], static_cast<std::uint32_t>(D3DRS_DESTBLEND));
        if (call.args[0] == D3DRS_SRCBLEND)
            set_src.push_back(call.args[1]);
    }
    EXPECT_EQ(set_src, (std::vector<std::uint32_t>{D3DBLEND_ZERO, D3DBLEND_SRCALPHA}));
    std::uint32_t value = 0;
    d->GetRenderState(D3DRS_DESTBLEND, &value);
    EXPECT_EQ(value, static_cast<std::uint32_t>(D3DBLEND_ONE));
    EXPECT_EQ(recorder_.Calls("DrawPrimitiveUP").size(), 3u);
}

}  // namespace settrap_test
