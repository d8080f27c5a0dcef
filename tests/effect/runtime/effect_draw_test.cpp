/*
 * Drives effects through a recorded device and checks what reaches it: which effects a layer draws
 * and in what order, which device states surround the draws, and how fades and lights change over
 * time. Most draw tests put effects into the shared runtime, update it, and then call
 * DrawEffectLayer, because an effect that has not yet been updated is skipped. Results are read
 * from the draw log, from the recorder's list of calls or from the device state itself. The
 * recorder is cleared just before the measured call so that setup calls do not count. Several fade
 * and light tests write an effect's time directly and call Update with a step of 0, which pins the
 * curve to exact moments.
 */
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/recording.h"
#include "device/owner_fixture.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_fixture.h"
#include "effect/runtime/effect_draw.h"
#include "effect/runtime/effect_fade.h"
#include "effect/runtime/effect_light.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/runtime_service.h"

using namespace tavrin::effect;

namespace effect_draw_test {

// One draw as an effect saw it.
struct drawn_t {
    std::string name;
    // The runtime's draw_layer during the draw. It can differ from the number given to
    // DrawEffectLayer, because one call may run a further pass for another category.
    std::int32_t layer = 0;
    std::uint32_t colour_op = 0;
};

// An effect that logs its draws with the draw layer and stage 0's colour
// operation at the time.
class drawer_t final : public CEffect {
public:
    // The log is kept by reference, so the effect must not be drawn after the vector is gone.
    // Constructing the effect is enough to enter it in the runtime; tests never add it by hand.
    drawer_t(runtime_t& runtime, std::vector<drawn_t>& log, std::string name, std::int32_t category,
             std::uint32_t drawMask = 1, double start = 0.0)
        : CEffect(runtime, category, 1, drawMask, start, 1), log_(log), name_(std::move(name)) {}
    // Returning true keeps the effect alive, so drawers stay until ClearAllEffects removes them.
    bool Update(double) override { return true; }
    bool Draw() override {
        std::uint32_t op = 0;
        // Reads the live device state, so the entry shows what the surrounding pass had set up at
        // that moment.
        g_D3DApplication->device->GetTextureStageState(0, D3DTSS_COLOROP, &op);
        log_.push_back({name_, runtime().draw_layer, op});
        return true;
    }

private:
    std::vector<drawn_t>& log_;
    std::string name_;
};

// Gives each test a device, an aimed camera, an empty runtime and an empty log.
class EffectDraw : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        // The device must exist before any test body runs, because dev() and the drawers reach it
        // through g_D3DApplication.
        MakeOwnerWithDevice();
        effect_testing::aim_camera(device);
    }
    void TearDown() override {
        // Effects go before the base class tears down, since a dying light still calls the device
        // to disable its index.
        ClearAllEffects(runtime);
        OwnerTest::TearDown();
    }

    // The returned pointer is not the test's to delete; ClearAllEffects ends the effect.
    drawer_t* add(std::string name, std::int32_t category, std::uint32_t drawMask = 1,
                  double start = 0.0) {
        return new drawer_t(runtime, log, std::move(name), category, drawMask, start);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const drawn_t& d : log)
            out.push_back(d.name);
        return out;
    }
    gfx::Device& dev() const { return *g_D3DApplication->device; }
    // The result is 0 if the read fails, because value is set before the call.
    std::uint32_t render(D3DRENDERSTATETYPE which) const {
        std::uint32_t value = 0;
        dev().GetRenderState(which, &value);
        return value;
    }

    // Declared before the runtime, which keeps its address, so that it is built first and
    // destroyed last.
    effect_testing::fake_device_t device;
    runtime_t runtime{&device, sound_env_t{}, effect_testing::kTestSeed};
    std::vector<drawn_t> log;
};

}  // namespace effect_draw_test

using namespace effect_draw_test;

TEST_F(EffectDraw, LayersDrawTheirPassesInOrder) {
    struct row_t {
        std::int32_t layer;
        std::vector<std::int32_t> categories;  // the effects made
        std::vector<std::string> drawn;        // "category@layer" in draw order
    };
    // Each row gives the layer asked for, the effects present and the draws expected. Layer 2 with
    // categories 2 and 3 logs "2@2" and then "3@3": a second pass draws category 3 with draw_layer
    // set to 3. Layers 1 and 4 draw their own category twice, layer 8 leaves category 3 alone, and
    // layer 0 does not pick up category 16.
    const row_t rows[] = {
        {2, {3}, {"3@3"}},        {2, {2, 3}, {"2@2", "3@3"}}, {5, {3, 5}, {"5@5", "3@3"}},
        {1, {1}, {"1@1", "1@1"}}, {3, {3}, {"3@3"}},           {4, {4}, {"4@4", "4@4"}},
        {8, {8, 3}, {"8@8"}},     {0, {0, 16}, {"0@0"}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.layer);
        // Drawers never end by themselves, so those of the previous row would be drawn again in
        // this one.
        ClearAllEffects(runtime);
        log.clear();
        for (std::int32_t category : row.categories)
            add(std::to_string(category), category);
        UpdateAllEffects(runtime, 0.0);
        EXPECT_TRUE(DrawEffectLayer(runtime, row.layer, 0xFFFFFFFFu));
        std::vector<std::string> drawn;
        for (const drawn_t& d : log)
            drawn.push_back(d.name + "@" + std::to_string(d.layer));
        EXPECT_EQ(drawn, row.drawn);
        // After a trailing category 3 pass, draw_layer must be back at the requested layer: for
        // layer 2 the last draw saw 3, yet 2 is left behind.
        EXPECT_EQ(runtime.draw_layer, row.layer);
    }
}

TEST_F(EffectDraw, ALayerWithoutLiveEffectsMakesNoDeviceCall) {
    // One live effect of another category shows that the silence below depends on the layer asked
    // for, not on an empty runtime.
    add("two", 2);
    UpdateAllEffects(runtime, 0.0);
    recorder_.ClearCalls();
    DrawEffectLayer(runtime, 6, 0xFFFFFFFFu);
    DrawEffectLayer(runtime, 5, 0xFFFFFFFFu);
    DrawEffectLayer(runtime, 40, 0xFFFFFFFFu);
    EXPECT_TRUE(recorder_.Calls().empty());
    EXPECT_EQ(device.set_world_calls, 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(EffectDraw, DelayedOrNeverUpdatedEffectsAreNotDrawn) {
    // A negative start is a delay: after the later step of 0.25 its time is -0.25, still short of
    // 0.
    add("late", 5, 1, -0.5);
    UpdateAllEffects(runtime, 0.0);
    // Added after the update, so it has not been updated when the first draw comes.
    add("new", 5);
    DrawEffectLayer(runtime, 5, 0xFFFFFFFFu);
    EXPECT_TRUE(log.empty());
    UpdateAllEffects(runtime, 0.25);  // "new" updated; "late" still waits
    DrawEffectLayer(runtime, 5, 0xFFFFFFFFu);
    EXPECT_EQ(names(), std::vector<std::string>({"new"}));
}

TEST_F(EffectDraw, TheScenarioPassDrawsOnlyBit31Masks) {
    // A mask is matched by its common bits: 1 & 0x80000000 is 0, so "plain" is skipped, while
    // 0x80000001 shares bit 31 and is drawn.
    add("plain", 5, 1);
    add("scene", 5, 0x80000000u);
    add("both", 5, 0x80000001u);
    UpdateAllEffects(runtime, 0.0);
    DrawEffectLayer(runtime, 5, 0x80000000u);
    // Two passes: layer 5, then category 3 (none).
    EXPECT_EQ(names(), std::vector<std::string>({"scene", "both"}));
    // The mask of the call stays in the runtime after the draw.
    EXPECT_EQ(runtime.draw_mask, 0x80000000u);
}

TEST_F(EffectDraw, Layer4DrawsTwiceModulate2xFirst) {
    // A known starting value that differs from MODULATE2X, so both the change and its undoing can
    // be seen.
    dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    add("four", 4);
    add("five", 5);
    UpdateAllEffects(runtime, 0.0);
    DrawEffectLayer(runtime, 4, 0xFFFFFFFFu);
    DrawEffectLayer(runtime, 5, 0xFFFFFFFFu);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].colour_op, static_cast<std::uint32_t>(D3DTOP_MODULATE2X));
    EXPECT_EQ(log[1].colour_op, static_cast<std::uint32_t>(D3DTOP_MODULATE));
    EXPECT_EQ(log[2].name, "five");
    // Layer 5 also draws with MODULATE2X, but in one pass, which is why the log holds three
    // entries and not four.
    EXPECT_EQ(log[2].colour_op, static_cast<std::uint32_t>(D3DTOP_MODULATE2X));
    std::uint32_t op = 0;
    // Read outside any draw: the operation set before the first layer must be back after both.
    dev().GetTextureStageState(0, D3DTSS_COLOROP, &op);
    EXPECT_EQ(op, static_cast<std::uint32_t>(D3DTOP_MODULATE));
}

TEST_F(EffectDraw, Layer0StatesAreRestoredInReverseOrder) {
    add("zero", 0);
    UpdateAllEffects(runtime, 0.0);
    const std::uint32_t before = render(D3DRS_ALPHAREF);
    recorder_.ClearCalls();
    DrawEffectLayer(runtime, 0, 0xFFFFFFFFu);
    std::vector<std::uint32_t> sets;
    // Argument 0 of a recorded SetRenderState is the state's number, so this keeps the order of
    // the states and leaves out their values.
    for (const gfx::RecordedCall& call : recorder_.Calls("SetRenderState"))
        sets.push_back(call.args.at(0));
    // Six states are set and the same six are put back last first, as nested savers do when their
    // scope ends.
    const std::vector<std::uint32_t> expected = {
        D3DRS_ALPHAREF,         D3DRS_ALPHAFUNC, D3DRS_ALPHATESTENABLE,
        D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,  D3DRS_DESTBLEND,
        D3DRS_DESTBLEND,        D3DRS_SRCBLEND,  D3DRS_ALPHABLENDENABLE,
        D3DRS_ALPHATESTENABLE,  D3DRS_ALPHAFUNC, D3DRS_ALPHAREF};
    EXPECT_EQ(sets, expected);
    EXPECT_EQ(render(D3DRS_ALPHAREF), before);
    // The world transform was kept and set again.
    EXPECT_EQ(device.set_world_calls, 1);
    // Layer 0 draws without refreshing the runtime's view.
    EXPECT_EQ(runtime.view.refreshed, 0);
}

TEST_F(EffectDraw, ASaverWhoseReadFailedRestoresNothing) {
    // With the old value unreadable there is nothing to put back, so the saver must not set the
    // new value either: no SetRenderState may appear from its constructor or its destructor.
    recorder_.FailCall("GetRenderState", D3DERR_INVALIDCALL);
    recorder_.ClearCalls();
    {
        CRenderStateSaver saver(D3DRS_LIGHTING, 0);
        EXPECT_FALSE(saver.ok());
    }
    EXPECT_TRUE(recorder_.Calls("SetRenderState").empty());
    // The failure stays armed until it is cleared; the savers below need working reads.
    recorder_.ClearFailures();
    {
        CSamplerStateSaver sampler(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        CTextureStageStateSaver stage(0, D3DTSS_COLOROP, D3DTOP_ADD);
        EXPECT_TRUE(sampler.ok());
        EXPECT_TRUE(stage.ok());
    }
    std::uint32_t value = 0;
    // Read after the scope closed, so WRAP shows that the sampler saver's destructor undid CLAMP.
    dev().GetSamplerState(0, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ(value, static_cast<std::uint32_t>(D3DTADDRESS_WRAP));
}

TEST_F(EffectDraw, ThreeHundredBillboardsThroughTheLayerDrawInTwoBatches) {
    // All 300 share the same parameters and layer 2. 300 = 256 + 44, so one batch is full and the
    // second carries the rest, at two triangles per quad.
    for (int i = 0; i < 300; ++i)
        CBillboard::Register(new CBillboard(runtime, effect_testing::billboard_param(), 2, 1.0));
    UpdateAllEffects(runtime, 0.0);
    recorder_.ClearCalls();
    runtime_service_t service(runtime, nullptr);
    service.draw_layer(2, 0xFFFFFFFFu);
    const std::vector<gfx::RecordedCall> draws = recorder_.Calls("DrawIndexedPrimitiveUP");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].args.at(3), 512u);  // primitives: 256 quads
    EXPECT_EQ(draws[1].args.at(3), 88u);   // 44 quads
}

// --- Fades ------------------------------------------------------------------

TEST_F(EffectDraw, ScreenFadeEnvelope) {
    // The last two numbers are fractions of the 2 second life: the rise ends at 0.25 × 2 = 0.5 and
    // the fall starts at 0.75 × 2 = 1.5. At 1.75 the fall is half done, which gives 0.5.
    auto* fade = SpawnScreenFade(runtime, 0xFF000000u, 2.0, 0.25, 0.75);
    EXPECT_EQ(fade->category, 8);
    EXPECT_EQ(fade->blend_mode, efEffect::CScreenFade::kBlendAlpha);
    struct row_t {
        double time;
        float level;
    };
    const row_t rows[] = {{0.0, 0.0f},  {0.25, 0.5f}, {0.5, 1.0f}, {1.0, 1.0f},
                          {1.49, 1.0f}, {1.75, 0.5f}, {2.0, 0.0f}};
    for (const row_t& row : rows) {
        fade->time = row.time;
        EXPECT_NEAR(fade->Level(), row.level, 1e-5) << row.time;
    }
    // The end is inclusive: the fade ends as soon as its time equals the life.
    fade->time = 1.99;
    EXPECT_TRUE(fade->Update(0.0));
    fade->time = 2.0;
    EXPECT_FALSE(fade->Update(0.0));
}

TEST_F(EffectDraw, ScreenFadeFillsWithTheBlendModesFactors) {
    struct row_t {
        std::int32_t mode;
        std::uint32_t source;
        std::uint32_t destination;
        std::uint32_t colour;  // of the fill at level 1
    };
    // Mode 6 multiplies by the inverse source colour, where alpha has no say, so the alpha is
    // worked into RGB: 255 × 128 / 255 = 128 (0x80), 64 gives 32 (0x20) and 32 gives 16 (0x10).
    // The other two modes pass the colour unchanged.
    const row_t rows[] = {
        {2, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x80FF4020u},
        {5, D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0x80FF4020u},
        // RGB premultiplied by 128 / 255.
        {6, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, 0x80802010u},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.mode);
        auto* fade = SpawnScreenFade(runtime, 0x80FF4020u, 2.0, 0.25, 0.75);
        fade->blend_mode = row.mode;
        fade->time = 1.0;
        // The update makes the fade drawable. The time is written again after it, so that the fill
        // is drawn at 1.0, on the plateau between 0.5 and 1.5 where the level is 1.
        UpdateAllEffects(runtime, 0.0);
        fade->time = 1.0;
        recorder_.ClearCalls();
        DrawEffectLayer(runtime, 8, 0xFFFFFFFFu);
        const std::vector<gfx::RecordedCall> draws = recorder_.Calls("DrawPrimitiveUP");
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].Vertex(0).diffuse, row.colour);
        // The last factors set before the fill are the mode's.
        std::uint32_t source = 0;
        std::uint32_t destination = 0;
        // The walk stops at the fill, because the restoring calls after it set the same two states
        // and would overwrite the values wanted here.
        const std::vector<gfx::RecordedCall> calls = recorder_.Calls();
        for (const gfx::RecordedCall& call : calls) {
            if (call.name == "DrawPrimitiveUP")
                break;
            if (call.name == "SetRenderState" && call.args.at(0) == D3DRS_SRCBLEND)
                source = call.args.at(1);
            if (call.name == "SetRenderState" && call.args.at(0) == D3DRS_DESTBLEND)
                destination = call.args.at(1);
        }
        EXPECT_EQ(source, row.source);
        EXPECT_EQ(destination, row.destination);
        EXPECT_EQ(render(D3DRS_ZENABLE), 1u);  // restored
        // Leaves the next row with its own fade as the sole one, which the single expected fill
        // relies on.
        ClearAllEffects(runtime);
    }
}

TEST_F(EffectDraw, FieldFadeTimesItsDelayAndDuration) {
    // With neither a duration nor a delay no effect is made: the result is null and the count
    // stays 0. Callers must allow for that.
    EXPECT_EQ(SpawnFieldFade(runtime, 0.0, 0.5f, 0.0), nullptr);
    EXPECT_EQ(runtime.effect_count, 0);
    auto* fade = SpawnFieldFade(runtime, 1.0, 0.5f, 0.5);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->factor, 1.0f);
    EXPECT_EQ(fade->category, 16);
    // The life is the delay plus the duration, 0.5 + 1.0 = 1.5, and the fade ends when its time
    // reaches that sum.
    const std::pair<double, bool> rows[] = {
        {0.0, true}, {0.49, true}, {1.0, true}, {1.49, true}, {1.5, false}};
    for (const auto& [time, alive] : rows) {
        fade->time = time;
        EXPECT_EQ(fade->Update(0.0), alive) << time;
    }
    // A zero duration with a delay does make an effect, which ends once the 0.25 delay is over.
    auto* instant = SpawnFieldFade(runtime, 0.0, 0.5f, 0.25);
    instant->time = 0.25;
    EXPECT_FALSE(instant->Update(0.0));
}

// --- Lights -----------------------------------------------------------------

TEST_F(EffectDraw, AutoLightHoldsThenFadesFromTheReachedLevel) {
    const float position[3] = {1.0f, 2.0f, 3.0f};
    const float colour[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    // The numbers after the colour are strength 2, fade-in 0.2, hold 1.0 and fade-out 0.5. Two
    // effects result: the automatic one that keeps the timing and the light it controls.
    SpawnAutoLight(runtime, position, colour, 2.0f, 0.2, 1.0, 0.5);
    ASSERT_EQ(runtime.lights.size(), 1u);
    // Valid until the light dies; the loop below uses it near 0.3, well before that.
    efEffect::CLight* const light = runtime.lights[0];
    EXPECT_EQ(light->light.Type, D3DLIGHT_POINT);
    EXPECT_EQ(light->light.Diffuse.g, 0.5f);
    EXPECT_EQ(light->light.Position.z, 3.0f);

    const double dt = 0.05;
    double clock = 0.0;
    UpdateAllEffects(runtime, 0.0);
    double auto_end = -1.0;
    double light_end = -1.0;
    // The bound of 3.0 stops the loop if the light never ends.
    while (clock < 3.0 && light_end < 0.0) {
        clock += dt;
        // Both effects count under category 16, so the first drop in the count is the automatic
        // light ending and the second is the light itself.
        const std::int32_t before = runtime.EffectLiveCount[16];
        UpdateAllEffects(runtime, dt);
        if (runtime.EffectLiveCount[16] < before && auto_end < 0.0)
            auto_end = clock;
        else if (runtime.EffectLiveCount[16] < before)
            light_end = clock;
        // A window rather than an equality, since adding 0.05 repeatedly does not give exactly
        // 0.3. It admits one frame, after the fade-in and within the hold.
        if (clock > 0.29 && clock < 0.31) {
            // Full strength: f = 2.
            EXPECT_NEAR(light->fade_level, 1.0f, 1e-6);
            EXPECT_NEAR(light->light.Range, 2.0f * 9.869605f, 1e-4);
            EXPECT_NEAR(light->light.Attenuation1, 6.2831855f / 4.0f, 1e-6);
            EXPECT_EQ(light->light.Attenuation0, 1.0f);
        }
    }
    // Fade-in plus hold: 0.2 + 1.0.
    EXPECT_NEAR(auto_end, 1.2, 1e-9);
    // The light reached level 1: its fade-out takes 0.5 s × 1 from the
    // frame the auto light ended in.
    EXPECT_NEAR(light_end, 1.7, 1e-9);
    EXPECT_TRUE(runtime.lights.empty());
}

TEST_F(EffectDraw, AutoLightFadesOutFromAPartLevel) {
    const float position[3] = {0.0f, 0.0f, 0.0f};
    const float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Fade-in 1.0, no hold, fade-out 0.5. Forcing the light's time to 0.6 below leaves it at level
    // 0.6 when the automatic effect ends.
    auto* automatic = SpawnAutoLight(runtime, position, colour, 1.0f, 1.0, 0.0, 0.5);
    UpdateAllEffects(runtime, 0.0);
    efEffect::CLight* const light = runtime.lights.at(0);
    light->time = 0.6;
    light->Update(0.0);
    EXPECT_NEAR(light->fade_level, 0.6f, 1e-6);
    automatic->time = 1.0;
    // Called directly rather than through UpdateAllEffects, so the light is not advanced and its
    // fields show what the hand-over wrote.
    EXPECT_FALSE(automatic->Update(0.0));
    EXPECT_EQ(light->ending, 1);
    // The light enters its fade-out part way along, at the point where the level is already 0.6:
    // (1 - 0.6) × 0.5 = 0.2. Starting at 0 would make it jump up to full strength.
    EXPECT_NEAR(light->time, 0.4 * 0.5, 1e-6);
    EXPECT_EQ(light->fade_out, 0.5);
}

TEST_F(EffectDraw, ALightOfNoStrengthHasNoRange) {
    const float position[3] = {0.0f, 0.0f, 0.0f};
    const float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    SpawnAutoLight(runtime, position, colour, 1.0f, 0.5, 1.0, 0.5);
    efEffect::CLight* const light = runtime.lights.at(0);
    light->Update(0.0);  // time 0: level 0
    EXPECT_EQ(light->light.Range, 0.0f);
    // At zero strength the attenuation is the largest finite float, not an infinity.
    EXPECT_EQ(light->light.Attenuation1, FLT_MAX);
}

TEST_F(EffectDraw, LightsTakeFreeDeviceIndicesAboveZero) {
    const float position[3] = {0.0f, 0.0f, 0.0f};
    const float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    D3DLIGHT9 scene{};
    scene.Type = D3DLIGHT_DIRECTIONAL;
    dev().SetLight(0, &scene);
    // Index 0 is free here, yet the effect lights below must still start at 1.
    dev().LightEnable(0, 0);
    SpawnAutoLight(runtime, position, colour, 1.0f, 0.2, 1.0, 0.5);
    SpawnAutoLight(runtime, position, colour, 1.0f, 0.2, 1.0, 0.5);
    ApplyEffectLights(runtime);
    EXPECT_EQ(runtime.lights[0]->device_index, 1);
    EXPECT_EQ(runtime.lights[1]->device_index, 2);
    std::int32_t on = 0;
    dev().GetLightEnable(2, &on);
    EXPECT_EQ(on, 1);
    // A light that dies disables its device light.
    ClearAllEffects(runtime);
    dev().GetLightEnable(2, &on);
    EXPECT_EQ(on, 0);
}

TEST_F(EffectDraw, WithEveryLightTakenALightIsRetriedEachFrame) {
    D3DCAPS9 caps{};
    dev().GetDeviceCaps(&caps);
    // The counts below rest on this limit: with 8 lights, the indices above 0 are 1 to 7.
    ASSERT_EQ(caps.MaxActiveLights, 8u);
    D3DLIGHT9 other{};
    other.Type = D3DLIGHT_DIRECTIONAL;
    for (std::uint32_t i = 1; i <= 7; ++i) {
        dev().SetLight(i, &other);
        dev().LightEnable(i, 1);
    }
    const float position[3] = {0.0f, 0.0f, 0.0f};
    const float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    SpawnAutoLight(runtime, position, colour, 1.0f, 0.2, 1.0, 0.5);
    // Two rounds show that a failed search is not remembered: the seven indices are probed again
    // each time, and no light is set.
    for (int frame = 0; frame < 2; ++frame) {
        recorder_.ClearCalls();
        ApplyEffectLights(runtime);
        EXPECT_EQ(runtime.lights[0]->device_index, -1);
        EXPECT_EQ(recorder_.Calls("GetLightEnable").size(), 7u);
        EXPECT_TRUE(recorder_.Calls("SetLight").empty());
    }
    // Freeing one index is enough; the next call finds it without the light being made again.
    dev().LightEnable(3, 0);
    ApplyEffectLights(runtime);
    EXPECT_EQ(runtime.lights[0]->device_index, 3);
}

TEST_F(EffectDraw, ALightWhoseEnableFailsIsRetried) {
    const float position[3] = {0.0f, 0.0f, 0.0f};
    const float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    SpawnAutoLight(runtime, position, colour, 1.0f, 0.2, 1.0, 0.5);
    // Fails one LightEnable call. The light must not keep an index that was never enabled, so it
    // stays at -1 and the next call takes index 1.
    recorder_.FailCall("LightEnable", D3DERR_INVALIDCALL, 0, 1);
    ApplyEffectLights(runtime);
    EXPECT_EQ(runtime.lights[0]->device_index, -1);
    ApplyEffectLights(runtime);
    EXPECT_EQ(runtime.lights[0]->device_index, 1);
    // Kept: set again every call; a failure drops the index.
    recorder_.FailCall("SetLight", D3DERR_INVALIDCALL, 0, 1);
    ApplyEffectLights(runtime);
    EXPECT_EQ(runtime.lights[0]->device_index, -1);
}
