// The field scene on the recording back end: the targets' sizes and when
// they are made, the passes in their order with their targets, cameras and
// clip plane, the clears, the glare's draws and what a missing target or
// effect leaves out.

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/settings.h"
#include "base/ports.h"
#include "core/field_port.h"
#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/d3dx_effect.h"
#include "field/field_install.h"
#include "field/field_owner.h"
#include "field/render/field_render_fixture.h"
#include "field/render/field_scene.h"
#include "tools/screen_kit/x_text.h"

namespace field_scene {

using tavrin::field::field_state_t;
using tavrin::field::FieldTargetSizes;
using tavrin::field::RenderFieldScene;

constexpr std::uint32_t kReflectPass = 0x20;
constexpr std::uint32_t kUnderPass = 0x4000000;
constexpr std::uint32_t kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A pool of water at height 0 (x from -5 to 5) beside a ground quad (x
// from 5 to 15), one material each.
std::string pool_model() {
    screen_kit::x_mesh_t mesh;
    mesh.name = "Pool";
    mesh.materials = {{"water", 0xFF4060A0u, "water.png"}, {"ground", 0xFF808080u, {}}};
    mesh.add_quad({-5.0f, 0.0f, -5.0f}, {-5.0f, 0.0f, 5.0f}, {5.0f, 0.0f, 5.0f},
                  {5.0f, 0.0f, -5.0f}, {0.0f, 1.0f, 0.0f}, 0);
    mesh.add_quad({5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}, {15.0f, 0.0f, 5.0f},
                  {15.0f, 0.0f, -5.0f}, {0.0f, 1.0f, 0.0f}, 1);
    screen_kit::x_frame_t frame;
    frame.name = "Pool";
    frame.meshes.push_back(std::move(mesh));
    return screen_kit::write_x_text({frame});
}

constexpr char kWaterMaterials[] =
    "@material water\n  @normalmap nm.png\n  @water 0.06 0.02\n  @reflect\n";

// One hook call: the stage, the pass flags, and what the device had then.
struct hook_t {
    std::int32_t stage = 0;
    std::uint32_t passes = 0;
    D3DVIEWPORT9 viewport{};
    std::uint32_t cull = 0;
    std::uint32_t clip = 0;
    D3DXVECTOR3 eye;
    float projection_22 = 0.0f;
    std::size_t calls = 0;  // recorded calls before it
};

class FieldScene : public field_render_testing::field_render_test {
protected:
    void SetUp() override {
        field_render_test::SetUp();
        tree_.Write("mesh/map/nm.png", field_map_testing::png_bytes(0xFF8080FFu));
        tree_.Write("mesh/map/water.png", field_map_testing::png_bytes(0xFF3050A0u));
        tree_.Write("mesh/map/bg.png", field_map_testing::png_bytes(0xFF204060u));
        environment_.glare_counts[0] = 4;
        environment_.glare_counts[1] = 2;
        environment_.glare_values[0] = 0.06f;
        environment_.glare_values[1] = 0.3f;
        environment_.shadow_density = 0.7f;
        environment_.shadow_depth_bias = 0.01f;
        look_at(D3DXVECTOR3(0.0f, 10.0f, -10.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
        light.Direction = {0.3f, -1.0f, 0.4f};
        device()->SetLight(0, &light);
        device()->LightEnable(0, 1);
    }

    void close() override {
        D3D_TextureScale = 1.0f;
        field_render_test::close();
    }

    static gfx::Device* device() { return g_D3DApplication->device; }

    void load_pool(const std::string& materials = kWaterMaterials) {
        ASSERT_TRUE(load("pool", pool_model(), materials));
        pair_ = {&FieldScene::on_stage, this};
        state_.draw_hook = &pair_;
    }

    tavrin::field::scene_context_t context() {
        return {state_, *g_D3DApplication, GetReadKindTable(), settings_, {true, true, true}};
    }

    // One frame into the back buffer within `rectangle` (null: all of it).
    void render(const RECT* rectangle = nullptr, bool with_environment = true) {
        hooks_.clear();
        recorder_.ClearCalls();
        RenderFieldScene(context(), with_environment ? &environment_ : nullptr, nullptr, rectangle,
                         nullptr);
    }

    static bool on_stage(void* user, std::int32_t stage, std::uintptr_t passes) {
        auto* self = static_cast<FieldScene*>(user);
        hook_t hook;
        hook.stage = stage;
        hook.passes = static_cast<std::uint32_t>(passes);
        device()->GetViewport(&hook.viewport);
        device()->GetRenderState(D3DRS_CULLMODE, &hook.cull);
        device()->GetRenderState(D3DRS_CLIPPLANEENABLE, &hook.clip);
        hook.eye = g_D3DApplication->eye;
        hook.projection_22 = g_D3DApplication->projection._22;
        hook.calls = self->recorder_.Calls().size();
        self->hooks_.push_back(hook);
        return true;
    }

    // The pass flags of the hooks at stage 32, in order: one per field draw.
    std::vector<std::uint32_t> field_draws() const {
        std::vector<std::uint32_t> passes;
        for (const hook_t& hook : hooks_) {
            if (hook.stage == 32)
                passes.push_back(hook.passes);
        }
        return passes;
    }

    // The screen-quad draws after the final field draw's last hook.
    std::vector<gfx::RecordedCall> glare_draws() const {
        std::size_t from = 0;
        for (const hook_t& hook : hooks_) {
            if (hook.stage == 11 && hook.passes == 0)
                from = hook.calls;
        }
        const std::vector<gfx::RecordedCall> calls = recorder_.Calls();
        std::vector<gfx::RecordedCall> draws;
        for (std::size_t i = from; i < calls.size(); ++i) {
            if (calls[i].name == "DrawPrimitiveUP" && calls[i].fvf == kScreenFvf)
                draws.push_back(calls[i]);
        }
        return draws;
    }

    // The colours of the clears made while the viewport was `width` wide.
    std::vector<std::uint32_t> clears_at(std::uint32_t width) const {
        std::vector<std::uint32_t> colours;
        std::uint32_t current = 0;
        for (const gfx::RecordedCall& call : recorder_.Calls()) {
            if (call.name == "SetViewport" && call.args.size() >= 4)
                current = call.args[2];
            if (call.name == "Clear" && current == width && (call.args[1] & D3DCLEAR_TARGET))
                colours.push_back(call.args[2]);
        }
        return colours;
    }

    const D3DTexture* slot(field_state_t::texture_slot_t which) const {
        return state_.textures[which].get();
    }

    SFieldEnvironment environment_{16.0f / 9.0f};
    tavrin::field::scene_settings_t settings_;
    tavrin::core::stage_pair_t pair_;
    std::vector<hook_t> hooks_;
};

TEST(FieldSceneSizes, TheTargetsFollowTheBackBufferTheLevelAndTheScale) {
    const struct {
        std::uint32_t width, height;
        std::int32_t level;
        float scale;
        std::uint32_t most;
        std::uint32_t base, reflect, under, glare, shadow;
        std::int32_t divisor;
    } cases[] = {
        {1280, 720, 1, 1.0f, 0, 1024, 256, 512, 128, 1024, 1},
        {1280, 720, 1, 1.5f, 0, 1024, 128, 256, 64, 512, 2},
        {1280, 720, 2, 1.0f, 0, 1024, 512, 1024, 128, 1024, 1},
        {1280, 720, 0, 1.0f, 0, 1024, 0, 0, 128, 1024, 1},
        {1280, 720, -3, 1.0f, 0, 1024, 0, 0, 128, 1024, 1},
        {200, 100, 1, 1.0f, 0, 256, 64, 128, 32, 256, 1},
        {1024, 2048, 1, 0.5f, 0, 1024, 256, 512, 128, 1024, 1},
        {1920, 1080, 1, 2.0f, 0, 2048, 128, 256, 64, 512, 4},
        // A level far too large for any device is held to its largest side.
        {1280, 720, 40, 1.0f, 4096, 1024, 4096, 4096, 128, 1024, 1},
        {1280, 720, 2000000000, 1.0f, 8192, 1024, 8192, 8192, 128, 1024, 1},
    };
    for (const auto& c : cases) {
        const tavrin::field::target_sizes_t s =
            FieldTargetSizes(c.width, c.height, c.level, c.scale, c.most);
        const std::string where = std::to_string(c.width) + "x" + std::to_string(c.height) +
                                  " level " + std::to_string(c.level);
        EXPECT_EQ(s.base, c.base) << where;
        EXPECT_EQ(s.divisor, c.divisor) << where;
        EXPECT_EQ(s.reflect, c.reflect) << where;
        EXPECT_EQ(s.under, c.under) << where;
        EXPECT_EQ(s.glare, c.glare) << where;
        EXPECT_EQ(s.shadow, c.shadow) << where;
    }
}

TEST_F(FieldScene, TheTargetsAreMadeAtTheirSizesAndKeptOverFrames) {
    load_pool();
    render();
    ASSERT_TRUE(slot(field_state_t::kReflectTarget) && slot(field_state_t::kUnderTarget) &&
                slot(field_state_t::kSceneTarget) && slot(field_state_t::kGlareTarget));
    const struct {
        field_state_t::texture_slot_t slot;
        const char16_t* name;
        std::uint32_t width, height;
    } expected[] = {
        {field_state_t::kReflectTarget, u"REFLECT", 256, 256},
        {field_state_t::kUnderTarget, u"UNDER", 512, 512},
        {field_state_t::kSceneTarget, u"SCENE", 1280, 720},
        {field_state_t::kGlareTarget, u"GLARE", 128, 128},
    };
    for (const auto& e : expected) {
        const D3DTexture* t = slot(e.slot);
        EXPECT_EQ(t->name.value_or(u""), e.name);
        EXPECT_EQ(t->texture_width, e.width);
        EXPECT_EQ(t->texture_height, e.height);
        EXPECT_EQ(t->usage & D3DUSAGE_RENDERTARGET, D3DUSAGE_RENDERTARGET);
        EXPECT_EQ(t->format, g_D3DApplication->present_parameters.BackBufferFormat);
    }
    ASSERT_TRUE(state_.shadow_map);
    EXPECT_EQ(state_.shadow_map->texture->texture_width, 1024u);
    EXPECT_FLOAT_EQ(state_.shadow_map->density, 0.7f);
    EXPECT_FLOAT_EQ(state_.shadow_map->bias, 0.01f);
    // The receivers' box: both quads.
    EXPECT_FLOAT_EQ(state_.shadow_map->box_min.x, -5.0f);
    EXPECT_FLOAT_EQ(state_.shadow_map->box_max.x, 15.0f);
    ASSERT_TRUE(state_.field_shader);
    EXPECT_EQ(state_.field_shader->sizes[0], 256u) << "the reflection's size gives the aspect";
    EXPECT_EQ(state_.field_shader->sizes[1], 256u);
    EXPECT_EQ(D3D_TextureSizeDivisor, 1) << "back to 1 after the preparation";

    // The next frame makes nothing; a new bias is taken.
    const D3DTexture* reflect = slot(field_state_t::kReflectTarget);
    const CShadowMap* shadow = state_.shadow_map.get();
    environment_.shadow_depth_bias = 0.02f;
    render();
    EXPECT_TRUE(recorder_.Calls("CreateTexture").empty());
    EXPECT_EQ(slot(field_state_t::kReflectTarget), reflect);
    EXPECT_EQ(state_.shadow_map.get(), shadow);
    EXPECT_FLOAT_EQ(state_.shadow_map->bias, 0.02f);

    // A texture scale of 1.5 divides by 2.
    D3D_TextureScale = 1.5f;
    render();
    EXPECT_EQ(slot(field_state_t::kReflectTarget)->texture_width, 128u);
    EXPECT_EQ(slot(field_state_t::kUnderTarget)->texture_width, 256u);
    EXPECT_EQ(slot(field_state_t::kGlareTarget)->texture_width, 64u);
    EXPECT_EQ(state_.texture_divisor, 2);
    EXPECT_EQ(state_.shadow_map.get(), shadow) << "the base size did not change";
}

TEST_F(FieldScene, WithoutReflectionLevelNeitherMirrorNorUnderWaterIsDrawn) {
    load_pool();
    render();
    EXPECT_STREQ(state_.field_shader->effect->effect->GetCurrentTechnique(), "WaterUnderMap");
    settings_.reflect_level = 0;
    render();
    EXPECT_FALSE(slot(field_state_t::kReflectTarget));
    EXPECT_FALSE(slot(field_state_t::kUnderTarget));
    EXPECT_EQ(field_draws(), std::vector<std::uint32_t>{0u});
    for (const hook_t& hook : hooks_)
        EXPECT_EQ(hook.passes & (kReflectPass | kUnderPass), 0u) << hook.stage;
    EXPECT_STREQ(state_.field_shader->effect->effect->GetCurrentTechnique(), "WaterMap");
}

TEST_F(FieldScene, ThePassesRunInOrderWithTheirTargetsAndCameras) {
    load_pool();
    const RECT rectangle{100, 50, 740, 410};
    render(&rectangle);
    EXPECT_EQ(field_draws(), (std::vector<std::uint32_t>{kReflectPass, kUnderPass, 0u}));
    ASSERT_FALSE(hooks_.empty());
    EXPECT_EQ(hooks_.back().stage, 15) << "the scene ends with the hook's stage 15";
    EXPECT_EQ(hooks_.back().passes, 0u);
    for (const hook_t& hook : hooks_) {
        if (hook.stage != 32)
            continue;
        if (hook.passes == kReflectPass) {
            EXPECT_EQ(hook.viewport.Width, 256u);
            EXPECT_EQ(hook.cull, static_cast<std::uint32_t>(D3DCULL_CW));
            EXPECT_EQ(hook.clip, 1u);
            // The mirror camera under the plane y = 0.
            EXPECT_NEAR(hook.eye.x, 0.0f, 1e-5f);
            EXPECT_NEAR(hook.eye.y, -10.0f, 1e-5f);
            EXPECT_NEAR(hook.eye.z, -10.0f, 1e-5f);
        } else if (hook.passes == kUnderPass) {
            EXPECT_EQ(hook.viewport.Width, 512u);
            EXPECT_EQ(hook.clip, 0u);
            EXPECT_EQ(hook.cull, static_cast<std::uint32_t>(D3DCULL_CCW));
        } else {
            // Only the final pass takes the caller's viewport.
            EXPECT_EQ(hook.viewport.X, 100u);
            EXPECT_EQ(hook.viewport.Y, 50u);
            EXPECT_EQ(hook.viewport.Width, 640u);
            EXPECT_EQ(hook.viewport.Height, 360u);
            EXPECT_EQ(hook.clip, 0u);
        }
    }
    // The reflection's projection flips the second diagonal element; the
    // camera is back afterwards.
    float reflect_22 = 0.0f;
    float final_22 = 0.0f;
    for (const hook_t& hook : hooks_) {
        if (hook.stage == 32 && hook.passes == kReflectPass)
            reflect_22 = hook.projection_22;
        if (hook.stage == 32 && hook.passes == 0)
            final_22 = hook.projection_22;
    }
    EXPECT_NE(final_22, 0.0f);
    EXPECT_FLOAT_EQ(reflect_22, -final_22);
    EXPECT_FLOAT_EQ(g_D3DApplication->projection._22, final_22);
    EXPECT_EQ(g_D3DApplication->eye, D3DXVECTOR3(0.0f, 10.0f, -10.0f));
    const std::vector<gfx::RecordedCall> planes = recorder_.Calls("SetClipPlane");
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_EQ(planes[0].args[0], 0u) << "the first user clip plane";
    // The glare after the final pass: a copy into the glare target, the
    // scene, and 2 x 4 streaks.
    EXPECT_EQ(glare_draws().size(), 2u + 8u);
}

TEST_F(FieldScene, TheGlareCountsChooseZoomStreaksOrNone) {
    load_pool();
    const struct {
        std::int32_t directions, steps;
        float alpha;
        std::size_t draws;       // after the final pass
        std::uint32_t grey;      // of the glare draws
        std::uint32_t alpha_of;  // of the last draw when the scene goes again
    } cases[] = {
        // Zoom: S draws at g2 / S = 0.1 (26).
        {1, 3, 0.0f, 2 + 3, 0xFF1A1A1Au, 0},
        // Streaks: D x S draws at g2 / (D x S) = 0.05 (13).
        {2, 3, 0.0f, 2 + 6, 0xFF0D0D0Du, 0},
        // The scene again at alpha g3.
        {2, 3, 0.5f, 2 + 6 + 1, 0xFF0D0D0Du, 0x80},
        {1, 3, 1.5f, 2 + 3 + 1, 0xFF1A1A1Au, 0xFF},
    };
    for (const auto& c : cases) {
        environment_.glare_counts[0] = c.directions;
        environment_.glare_counts[1] = c.steps;
        environment_.glare_values[2] = c.alpha;
        render();
        const std::vector<gfx::RecordedCall> draws = glare_draws();
        ASSERT_EQ(draws.size(), c.draws) << c.directions << " directions";
        EXPECT_EQ(draws[0].Vertex(0).diffuse, 0xFFFFFFFFu) << "the copy into the glare target";
        EXPECT_EQ(draws[1].Vertex(0).diffuse, 0xFFD9D9D9u) << "the scene, a little darker";
        const std::size_t glares = static_cast<std::size_t>(c.directions * c.steps);
        for (std::size_t i = 2; i < 2 + glares; ++i)
            EXPECT_EQ(draws[i].Vertex(0).diffuse, c.grey) << i;
        if (c.alpha > 0.0f) {
            EXPECT_EQ(draws.back().Vertex(0).diffuse >> 24, c.alpha_of);
        }
    }
    // Zoom k of S grows the viewport by k / S x g1 x half the back buffer.
    environment_.glare_counts[0] = 1;
    environment_.glare_counts[1] = 2;
    environment_.glare_values[2] = 0.0f;
    render();
    const std::vector<gfx::RecordedCall> zoom = glare_draws();
    ASSERT_EQ(zoom.size(), 4u);
    EXPECT_NEAR(zoom[3].Vertex(0).x, -0.06f * 640.0f - 0.5f, 1e-3f);
    EXPECT_NEAR(zoom[3].Vertex(0).y, -0.06f * 360.0f - 0.5f, 1e-3f);
    EXPECT_NEAR(zoom[2].Vertex(0).x, -0.03f * 640.0f - 0.5f, 1e-3f);
    // Two streaks at 90 and 270 degrees: the first reaches down by g1 x
    // the height, the second up.
    environment_.glare_counts[0] = 2;
    environment_.glare_counts[1] = 1;
    render();
    const std::vector<gfx::RecordedCall> streaks = glare_draws();
    ASSERT_EQ(streaks.size(), 4u);
    EXPECT_NEAR(streaks[2].Vertex(3).y, 720.0f + 0.06f * 720.0f - 0.5f, 1e-2f);
    EXPECT_NEAR(streaks[3].Vertex(0).y, -0.06f * 720.0f - 0.5f, 1e-2f);

    // A count of 0 lets go of both targets; the scene goes straight to the
    // caller's target.
    environment_.glare_counts[1] = 0;
    render();
    EXPECT_FALSE(slot(field_state_t::kSceneTarget));
    EXPECT_FALSE(slot(field_state_t::kGlareTarget));
    EXPECT_EQ(state_.features & 0x8000000u, 0u);
    EXPECT_TRUE(glare_draws().empty());
    // "GlareEnable" off does the same.
    environment_.glare_counts[1] = 2;
    settings_.glare_enable = false;
    render();
    EXPECT_FALSE(slot(field_state_t::kSceneTarget));
    EXPECT_TRUE(glare_draws().empty());
}

TEST_F(FieldScene, TheClearsTakeTheBackgroundFogOrBlack) {
    load_pool();
    // Background colour 0 with fog: the reflection is cleared to the fog
    // colour; the final target to the same.
    device()->SetRenderState(D3DRS_FOGENABLE, 1);
    device()->SetRenderState(D3DRS_FOGCOLOR, 0xFF336699u);
    render();
    EXPECT_EQ(clears_at(256), std::vector<std::uint32_t>{0xFF336699u});
    EXPECT_EQ(clears_at(512), std::vector<std::uint32_t>{0xFFFFFFFFu}) << "under water: white";
    EXPECT_EQ(clears_at(1280), std::vector<std::uint32_t>{0xFF336699u});
    // A background colour wins; a light scale of 0.5 halves it in the final
    // pass only.
    environment_.bg_color = 0xFF804020u;
    environment_.light_scale = 0.5f;
    render();
    EXPECT_EQ(clears_at(256), std::vector<std::uint32_t>{0xFF804020u});
    EXPECT_EQ(clears_at(1280), std::vector<std::uint32_t>{0x80402010u});
    // "landscape" with colour 0 and no fog: black.
    device()->SetRenderState(D3DRS_FOGENABLE, 0);
    environment_.light_scale = 1.0f;
    environment_.bg_color = 0;
    environment_.bg_image = u"bg.png";
    environment_.bg_form = 3;
    render();
    ASSERT_TRUE(slot(field_state_t::kBackgroundImage));
    EXPECT_EQ(clears_at(1280), std::vector<std::uint32_t>{0xFF000000u});
    // The other forms clear only depth under the image.
    for (std::int32_t form : {0, 1, 2}) {
        environment_.bg_form = form;
        render();
        EXPECT_TRUE(clears_at(1280).empty()) << form;
    }
    // Without an environment nothing is cleared for the background.
    render(nullptr, false);
    EXPECT_TRUE(clears_at(1280).empty());
}

TEST_F(FieldScene, TheBackgroundFormsSetTheirAddressingAndCoordinates) {
    load_pool();
    environment_.bg_image = u"bg.png";
    environment_.bg_image_values[0] = 2.0f;
    environment_.bg_image_values[1] = 1.0f;
    environment_.bg_color = 0xFFFFFFFFu;
    const struct {
        std::int32_t form;
        std::uint32_t u, v;  // sampler 0's addressing while drawn
    } cases[] = {
        {0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP},
        {1, D3DTADDRESS_MIRROR, D3DTADDRESS_WRAP},
        {2, D3DTADDRESS_MIRROR, D3DTADDRESS_MIRROR},
        {3, D3DTADDRESS_MIRROR, D3DTADDRESS_MIRROR},
    };
    for (const auto& c : cases) {
        environment_.bg_form = c.form;
        render();
        // The background is the first draw after the final pass's clear of
        // depth, before the field's stage 32.
        const std::vector<gfx::RecordedCall> calls = recorder_.Calls();
        std::size_t final_hook = 0;
        for (const hook_t& hook : hooks_) {
            if (hook.stage == 32 && hook.passes == 0)
                final_hook = hook.calls;
        }
        std::size_t final_clear = 0;
        for (std::size_t i = 0; i < final_hook; ++i) {
            if (calls[i].name == "Clear")
                final_clear = i;
        }
        std::uint32_t u = 0;
        std::uint32_t v = 0;
        const gfx::RecordedCall* drawn = nullptr;
        for (std::size_t i = 0; i < final_hook; ++i) {
            const gfx::RecordedCall& call = calls[i];
            if (call.name == "SetSamplerState" && call.args[0] == 0 &&
                call.args[1] == D3DSAMP_ADDRESSU)
                u = call.args[2];
            if (call.name == "SetSamplerState" && call.args[0] == 0 &&
                call.args[1] == D3DSAMP_ADDRESSV)
                v = call.args[2];
            if (call.name == "DrawPrimitiveUP" && i > final_clear) {
                drawn = &call;
                EXPECT_EQ(u, c.u) << c.form;
                EXPECT_EQ(v, c.v) << c.form;
            }
        }
        ASSERT_TRUE(drawn) << c.form;
        if (c.form == 0) {
            // The image's rectangle 2 x its width across, over the viewport.
            EXPECT_NEAR(drawn->Vertex(1).u - drawn->Vertex(0).u, 2.0f, 1e-5f);
            EXPECT_NEAR(drawn->Vertex(3).x, 1280.0f - 0.5f, 1e-3f);
        } else if (c.form == 1) {
            // The camera looks along +z: heading 0; the pipe spans fov / 2pi
            // x s, s = 2.
            const float fov = g_D3DApplication->projection_fov;
            EXPECT_NEAR(drawn->Vertex(0).u, 0.0f, 1e-5f);
            EXPECT_NEAR(drawn->Vertex(1).u, fov / (2.0f * std::numbers::pi_v<float>)*2.0f, 1e-5f);
            EXPECT_NEAR(drawn->Vertex(2).v, 1.0f, 1e-6f);
        } else if (c.form == 2) {
            // 45 degrees down: v centred at (0.5 + 1) x 0.5 = 0.75.
            EXPECT_NEAR((drawn->Vertex(0).v + drawn->Vertex(2).v) / 2.0f, 0.75f, 1e-4f);
            EXPECT_NEAR(drawn->Vertex(0).u, -drawn->Vertex(1).u, 1e-5f);
        } else {
            EXPECT_EQ(drawn->fvf, static_cast<std::uint32_t>(D3DFVF_XYZRHW | D3DFVF_DIFFUSE |
                                                             D3DFVF_SPECULAR | D3DFVF_TEX1));
        }
    }
}

TEST_F(FieldScene, TheLandscapeCoversTheGroundBelowTheHorizon) {
    load_pool();
    environment_.landscape = -1.0f;
    environment_.bg_image_values[0] = 4.0f;
    environment_.bg_image_values[1] = 4.0f;
    auto* app = g_D3DApplication;
    const D3DVIEWPORT9 viewport{0, 0, 1280, 720, 0.0f, 1.0f};
    tree_.Write("mesh/map/ground.png", field_map_testing::png_bytes());
    D3DTexture* ground = nullptr;
    ASSERT_EQ(
        D3D_LoadTexture(u"mesh\\map\\ground.png", &ground, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED),
        D3D_OK);
    const Ref<D3DTexture> held = Ref<D3DTexture>::adopt(ground);

    // Level view: the horizon at the middle of the screen; the covered part
    // is the lower half, each corner on the plane y = -1.
    look_at(D3DXVECTOR3(0.0f, 5.0f, 0.0f), D3DXVECTOR3(0.0f, 5.0f, 10.0f));
    recorder_.ClearCalls();
    ASSERT_EQ(
        tavrin::field::DrawLandscapeBackground(*app, viewport, ground, 0xFF808080u, environment_),
        D3D_OK);
    std::vector<gfx::RecordedCall> draws = recorder_.Calls("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    const gfx::RecordedCall& quad = draws[0];
    EXPECT_GT(quad.Vertex(0).y, 359.0f) << "starts at the horizon";
    EXPECT_LT(quad.Vertex(0).y, 362.0f);
    EXPECT_NEAR(quad.Vertex(3).y, 719.5f, 1e-3f);
    // The bottom corners: the ray through the screen's bottom edge meets the
    // plane at depth 6 / tan(fov / 2); u = x / 4, v = z / -4.
    const float half = app->projection_fov / 2.0f;
    const float depth = 6.0f / std::tan(half);
    EXPECT_NEAR(quad.Vertex(2).v, depth / -4.0f, 2e-2f);
    EXPECT_NEAR(quad.Vertex(2).u, -quad.Vertex(3).u, 1e-4f);
    EXPECT_EQ(quad.Vertex(2).diffuse, 0xFF808080u);

    // With linear fog to 100 the fog factor rides in the specular alpha:
    // (100 - depth) / 100 at the bottom, 0 at the far horizon.
    device()->SetRenderState(D3DRS_FOGENABLE, 1);
    device()->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    const float start = 0.0f;
    const float end = 100.0f;
    device()->SetRenderState(D3DRS_FOGSTART, std::bit_cast<std::uint32_t>(start));
    device()->SetRenderState(D3DRS_FOGEND, std::bit_cast<std::uint32_t>(end));
    recorder_.ClearCalls();
    ASSERT_EQ(
        tavrin::field::DrawLandscapeBackground(*app, viewport, ground, 0xFF808080u, environment_),
        D3D_OK);
    draws = recorder_.Calls("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].stride, 32u);
    const auto fog_of = [&draws](std::uint32_t vertex) {
        return draws[0].vertices[vertex * 32 + 20 + 3];
    };
    EXPECT_NEAR(fog_of(2), (100.0f - depth) / 100.0f * 255.0f, 1.5f);
    EXPECT_EQ(fog_of(0), 0u);
    device()->SetRenderState(D3DRS_FOGENABLE, 0);

    // Looking up, away from the ground, nothing is covered.
    look_at(D3DXVECTOR3(0.0f, 5.0f, 0.0f), D3DXVECTOR3(0.0f, 50.0f, 1.0f));
    EXPECT_EQ(
        tavrin::field::DrawLandscapeBackground(*app, viewport, ground, 0xFF808080u, environment_),
        E_FAIL);
    // Looking down, the horizon is above the screen: all of it.
    look_at(D3DXVECTOR3(0.0f, 5.0f, 0.0f), D3DXVECTOR3(0.0f, -20.0f, 10.0f));
    recorder_.ClearCalls();
    ASSERT_EQ(
        tavrin::field::DrawLandscapeBackground(*app, viewport, ground, 0xFF808080u, environment_),
        D3D_OK);
    draws = recorder_.Calls("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_NEAR(draws[0].Vertex(0).y, -0.5f, 1e-3f);
}

TEST_F(FieldScene, TheSkyShowsInTheReflectionScrolledAndVeiledByFog) {
    tree_.Write("mesh/map/sky.png", field_map_testing::png_bytes(0xFF80A0FFu));
    load_pool();
    environment_.sky = u"sky.png";
    environment_.sky_scroll[0] = 0.5f;
    environment_.sky_scroll[1] = 0.25f;
    models_.front()->time = 2.0;
    device()->SetRenderState(D3DRS_LIGHTING, 1);
    device()->SetRenderState(D3DRS_AMBIENT, 0xFF204060u);
    device()->SetRenderState(D3DRS_FOGENABLE, 1);
    device()->SetRenderState(D3DRS_FOGCOLOR, 0xFF112233u);
    render();
    ASSERT_TRUE(slot(field_state_t::kSkyTexture));
    // The sky's two draws come before the reflection's field draw.
    std::size_t reflection = 0;
    for (const hook_t& hook : hooks_) {
        if (hook.stage == 32 && hook.passes == kReflectPass) {
            reflection = hook.calls;
            break;
        }
    }
    const std::vector<gfx::RecordedCall> calls = recorder_.Calls();
    std::vector<gfx::RecordedCall> sky;
    for (std::size_t i = 0; i < reflection; ++i) {
        if (calls[i].name == "DrawPrimitiveUP" &&
            calls[i].fvf == static_cast<std::uint32_t>(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1))
            sky.push_back(calls[i]);
    }
    ASSERT_EQ(sky.size(), 2u);
    // Light 0's colour (1, 0.5, 0.25) as 0xFFFF8040 and the ambient
    // 0xFF204060, channel by channel halved: 0xFF8F6050.
    EXPECT_EQ(sky[0].Vertex(0).diffuse, 0xFF8F6050u);
    // Time 2 x the scroll (0.5, 0.25); the repeat 9.
    EXPECT_FLOAT_EQ(sky[0].Vertex(0).u, 1.0f);
    EXPECT_FLOAT_EQ(sky[0].Vertex(0).v, 0.5f);
    EXPECT_FLOAT_EQ(sky[0].Vertex(3).u, 10.0f);
    EXPECT_FLOAT_EQ(sky[0].Vertex(3).v, 9.5f);
    // The sky plane 1000 wide at height 100 (in the sky's own space).
    EXPECT_FLOAT_EQ(sky[0].Vertex(0).x, -1000.0f);
    EXPECT_FLOAT_EQ(sky[0].Vertex(0).y, 100.0f);
    // The fog's veil at alpha 0x80.
    EXPECT_EQ(sky[1].Vertex(0).diffuse, 0x80112233u);
}

TEST(FieldSceneMirror, TheMirrorCameraReflectsAtTheWaterPlane) {
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXPLANE ground;
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    D3DXPlaneFromPointNormal(&ground, &origin, &up);
    tavrin::field::mirror_camera_t m = tavrin::field::MirrorCamera(
        D3DXVECTOR3(0.0f, 10.0f, -10.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), ground, up);
    EXPECT_EQ(m.eye, D3DXVECTOR3(0.0f, -10.0f, -10.0f));
    EXPECT_EQ(m.at, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(m.up.y, 1.0f, 1e-6f) << "up turned by twice 0";

    // A plane at height 2: 10 above it becomes 6 below it.
    D3DXPLANE raised;
    const D3DXVECTOR3 two(0.0f, 2.0f, 0.0f);
    D3DXPlaneFromPointNormal(&raised, &two, &up);
    m = tavrin::field::MirrorCamera(D3DXVECTOR3(1.0f, 10.0f, 3.0f), two, raised, up);
    EXPECT_NEAR(m.eye.y, -6.0f, 1e-5f);
    EXPECT_NEAR(m.eye.x, 1.0f, 1e-6f);

    // A normal tilted 30 degrees about z turns up by 60 degrees.
    const float a = std::numbers::pi_v<float> / 6.0f;
    const D3DXVECTOR3 tilted(-std::sin(a), std::cos(a), 0.0f);
    D3DXPLANE slope;
    D3DXPlaneFromPointNormal(&slope, &origin, &tilted);
    m = tavrin::field::MirrorCamera(D3DXVECTOR3(0.0f, 10.0f, 0.0f), origin, slope, tilted);
    EXPECT_NEAR(m.up.x, -std::sin(2.0f * a), 1e-5f);
    EXPECT_NEAR(m.up.y, std::cos(2.0f * a), 1e-5f);
    // A downward normal: the angle is pi minus the arcsine, up stays.
    const D3DXVECTOR3 down(0.0f, -1.0f, 0.0f);
    D3DXPLANE under;
    D3DXPlaneFromPointNormal(&under, &origin, &down);
    m = tavrin::field::MirrorCamera(D3DXVECTOR3(0.0f, 10.0f, 0.0f), origin, under, down);
    EXPECT_NEAR(m.up.y, 1.0f, 1e-5f);
    EXPECT_NEAR(m.eye.y, -10.0f, 1e-5f);
}

TEST_F(FieldScene, AMissingTargetOrEffectLeavesItsPassOut) {
    load_pool();
    // The reflection target is the first made.
    recorder_.FailCall("CreateTexture", D3DERR_INVALIDCALL, 0, 1);
    render();
    EXPECT_EQ(state_.features & kReflectPass, 0u);
    EXPECT_FALSE(slot(field_state_t::kReflectTarget));
    EXPECT_EQ(field_draws(), (std::vector<std::uint32_t>{kUnderPass, 0u}));
    ASSERT_FALSE(hooks_.empty());
    EXPECT_EQ(hooks_.back().stage, 15) << "the frame is drawn to its end";
    recorder_.ClearFailures();
}

TEST_F(FieldScene, WithoutTheShadowEffectTheShadowFeaturesGo) {
    tree_.Remove("shader/ShadowMap.fxo");
    load_pool();
    ASSERT_EQ(state_.features & 0x30000000u, 0x30000000u);
    render();
    EXPECT_EQ(state_.features & 0x30000000u, 0u);
    EXPECT_FALSE(state_.shadow_map);
    EXPECT_EQ(hooks_.back().stage, 15);
}

TEST_F(FieldScene, ShadowsNeedADensityAndTheSetting) {
    load_pool();
    settings_.shadow_enable = false;
    render();
    EXPECT_FALSE(state_.shadow_map);
    EXPECT_NE(state_.features & 0x30000000u, 0u) << "the setting keeps the features";
    settings_.shadow_enable = true;
    render();
    EXPECT_TRUE(state_.shadow_map);
    environment_.shadow_density = 0.0f;
    render();
    EXPECT_FALSE(state_.shadow_map);
    EXPECT_EQ(state_.features & 0x30000000u, 0u);
}

TEST_F(FieldScene, AReflectiveMaterialWithoutWaterOnlyClearsTheReflection) {
    load_pool("@material water\n  @normalmap nm.png\n  @reflect\n");
    ASSERT_NE(state_.features & kReflectPass, 0u);
    ASSERT_EQ(state_.water_normal, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    render();
    ASSERT_TRUE(slot(field_state_t::kReflectTarget));
    EXPECT_EQ(clears_at(256).size(), 1u);
    EXPECT_EQ(field_draws(), std::vector<std::uint32_t>{0u});
    EXPECT_EQ(g_D3DApplication->eye, D3DXVECTOR3(0.0f, 10.0f, -10.0f));
}

TEST_F(FieldScene, BumpOffDropsTheReflectionAndTheShaderWithoutShadows) {
    load_pool();
    settings_.bump_enable = false;
    environment_.shadow_density = 0.0f;
    render();
    EXPECT_FALSE(slot(field_state_t::kReflectTarget));
    EXPECT_TRUE(slot(field_state_t::kUnderTarget)) << "the under-water view needs no bump";
    EXPECT_FALSE(state_.field_shader);
    EXPECT_EQ(field_draws(), (std::vector<std::uint32_t>{kUnderPass, 0u}));
}

}  // namespace field_scene

namespace field_scene_port {

using field_scene::kReflectPass;
using tavrin::field::field_state_t;

// The program's field port renders the scene of the program's field with
// the user's settings: the port the install file puts in place.
class FieldScenePort : public field_render_testing::field_render_test {
protected:
    void TearDown() override {
        InstallPort<tavrin::core::field_port_t>(nullptr);
        field_render_test::TearDown();
    }
    void close() override {
        model_.reset();
        map_.reset();
    }

    Ref<::CFieldMap> map_;
    Ref<CModel> model_;
};

TEST_F(FieldScenePort, TheProgramPortRendersTheProgramField) {
    tavrin::field::install_field();
    tavrin::core::field_port_t* port = FindPort<tavrin::core::field_port_t>();
    ASSERT_TRUE(port);
    map_ = port->make_map();
    ASSERT_TRUE(map_);
    tree_.Write("mesh/map/nm.png", field_map_testing::png_bytes(0xFF8080FFu));
    tree_.Write("mesh/map/water.png", field_map_testing::png_bytes(0xFF3050A0u));
    tree_.Write("mesh/map/pool.x", field_scene::pool_model());
    tree_.Write("mesh/map/pool.txt", field_scene::kWaterMaterials);
    model_ = port->load_model(*map_, u"mesh\\map\\pool.x", false, 0);
    ASSERT_TRUE(model_);
    std::vector<std::pair<std::int32_t, std::uintptr_t>> stages;
    struct recorder_t {
        static bool on_stage(void* user, std::int32_t stage, std::uintptr_t passes) {
            static_cast<std::vector<std::pair<std::int32_t, std::uintptr_t>>*>(user)->emplace_back(
                stage, passes);
            return true;
        }
    };
    port->stage = {&recorder_t::on_stage, &stages};

    const tavrin::field::owner_t& owner = tavrin::field::program_field();
    ASSERT_TRUE(owner.settings);
    SFieldEnvironment environment(16.0f / 9.0f);
    const RECT rectangle{0, 0, 1280, 720};
    port->render_scene(environment, rectangle, *map_);
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.back(), (std::pair<std::int32_t, std::uintptr_t>(15, 0)));
    const bool reflecting = owner.settings->ReflectLevel > 0 && owner.settings->BumpEnable != 0 &&
                            owner.device_caps().pixel_shader_20;
    EXPECT_TRUE(reflecting) << "the default settings on a device with shaders";
    EXPECT_EQ(static_cast<bool>(owner.state.textures[field_state_t::kReflectTarget]), reflecting);
    bool mirrored = false;
    for (const auto& [stage, passes] : stages)
        mirrored = mirrored || (stage == 32 && passes == kReflectPass);
    EXPECT_EQ(mirrored, reflecting);
    port->stage = {};
}

}  // namespace field_scene_port
