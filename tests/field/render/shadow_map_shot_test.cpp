// The field's renderer drawn headless by OpenGL: both shader effects build,
// the plain material technique lights a surface as the fixed-function
// stages do, and a cube on a floor under light 0 casts its shadow through
// the field draw's three passes (compared with its stored shot and with the
// shadow term worked out from the light).

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/device_owner.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gl_backend.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model/model_instance.h"
#include "device/texture/d3d_effect.h"
#include "device/texture/d3dx_effect.h"
#include "field/field_install.h"
#include "field/map/field_map.h"
#include "field/map/field_map_fixture.h"
#include "field/map/xfile_extend.h"
#include "field/render/field_draw.h"
#include "field/render/field_effects.h"
#include "field/render/field_shader.h"
#include "field/render/shadow_map.h"
#include "screen/kit/shot_assert.h"
#include "support/file_tree.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "tools/screen_kit/shot.h"
#include "tools/screen_kit/x_text.h"

namespace shadow_map_shot {

using tavrin::field::CFieldMap;
using tavrin::field::field_state_t;

// Where the sun shines: down and toward the camera's side.
const D3DXVECTOR3 kSun(-0.5f, -1.0f, -0.3f);

// What the draw callbacks of the test's materials need: the field state and
// its shadow map (the materials draw their shadow steps alone, so that the
// shot shows the shadow passes without the rest of the material draw).
field_state_t* g_state = nullptr;

// In the casting pass the casters' transforms, in the receiving pass the
// receivers' and their shadow level; the subset is drawn by the default
// draw through the shadow effect's pass.
int ShadowStepDraw(CModel*, D3DFrame*, D3DMesh*, D3DSubsetRecord* record, ModelRenderContext*) {
    CShadowMap* shadow = g_state->shadow_map.get();
    if (!shadow)
        return 0;
    gfx::Effect* fx = shadow->effect->effect.get();
    if (g_state->passes & 0x10000000u) {
        if (!(record->pass_mask & MATERIAL_CASTER))
            return 1;
        shadow->SetTransforms(true, false);
        fx->CommitChanges();
    } else if (g_state->passes & 0x20000000u) {
        if (!(record->pass_mask & MATERIAL_RECEIVER))
            return 1;
        shadow->SetTransforms(false, true);
        fx->SetFloat("LightAmbient", 1.0f - shadow->density);
        fx->CommitChanges();
    }
    return 0;
}

// A floor 16 wide around the origin.
std::string floor_model() {
    screen_kit::x_mesh_t mesh;
    mesh.name = "Floor";
    mesh.materials = {{"floor", 0xFFC0C0C0u, {}}};
    mesh.add_quad({-8.0f, 0.0f, -8.0f}, {-8.0f, 0.0f, 8.0f}, {8.0f, 0.0f, 8.0f},
                  {8.0f, 0.0f, -8.0f}, {0.0f, 1.0f, 0.0f}, 0);
    screen_kit::x_frame_t frame;
    frame.name = "Floor";
    frame.meshes.push_back(std::move(mesh));
    return screen_kit::write_x_text({frame});
}

// A cube 2 wide standing on the floor around the origin.
std::string cube_model() {
    screen_kit::x_mesh_t mesh;
    mesh.name = "Cube";
    mesh.materials = {{"side", 0xFFD08040u, {}}, {"cap", 0xFFE0A060u, {}}};
    mesh.add_box({-1.0f, 0.0f, -1.0f}, {1.0f, 2.0f, 1.0f}, 0, 1);
    screen_kit::x_frame_t frame;
    frame.name = "Cube";
    frame.meshes.push_back(std::move(mesh));
    return screen_kit::write_x_text({frame});
}

class ShadowShot : public ::testing::Test {
protected:
    void SetUp() override {
        gfx::UseEntryPoints(&gfx::OpenGlEntryPoints());
        ASSERT_TRUE(screen_kit::open_drawing_device(screen_kit::kShotWidth, screen_kit::kShotHeight,
                                                    false, true));
        CModel::Pass() = ModelPassState{};
        CModel::Pass().prepare = &tavrin::field::prepare_field_subset;
        tavrin::field::RegisterFieldEffects();
        tree_.Write("shader/NormalMap.fxo", "// the field material effect\n");
        tree_.Write("shader/ShadowMap.fxo", "// the shadow effect\n");
        tree_.Write("mesh/map/floor.x", floor_model());
        tree_.Write("mesh/map/cube.x", cube_model());

        const D3DXVECTOR3 eye(-6.0f, 8.0f, -10.0f);
        const D3DXVECTOR3 at(0.0f, 0.5f, 0.0f);
        const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
        D3D_SetCamera(&eye, &at, &up);
        D3D_SetProjection(0.8f, 16.0f / 9.0f, 1.0f, 100.0f);
        const D3DVIEWPORT9 viewport{0,    0,   screen_kit::kShotWidth, screen_kit::kShotHeight,
                                    0.0f, 1.0f};
        D3D_SetViewport(&viewport);
        D3D_UpdateSceneMatrices();

        gfx::Device* d = device();
        D3DLIGHT9 sun{};
        sun.Type = D3DLIGHT_DIRECTIONAL;
        sun.Diffuse = {0.7f, 0.7f, 0.7f, 1.0f};
        sun.Direction = {kSun.x, kSun.y, kSun.z};
        d->SetLight(0, &sun);
        d->LightEnable(0, 1);
        d->SetRenderState(D3DRS_LIGHTING, 1);
        d->SetRenderState(D3DRS_AMBIENT, 0xFF404040u);
        g_state = &state_;
    }

    void TearDown() override {
        g_state = nullptr;
        models_.clear();
        map_.reset();
        state_.release_resources();
        CModel::Pass() = ModelPassState{};
        D3D_ShutdownModels();
        delete g_D3DApplication;
        gfx::UseEntryPoints(nullptr);
    }

    static gfx::Device* device() { return g_D3DApplication->device; }

    Ref<CModel> load(const char16_t* path) {
        if (!map_)
            map_ = Ref<CFieldMap>::adopt(new CFieldMap(state_));
        Ref<CModel> model = map_->Load(path, nullptr, nullptr, nullptr, false, 0);
        EXPECT_TRUE(model);
        if (model)
            models_.push_back(model);
        return model;
    }

    // Every subset record of `model` draws through `draw`.
    static void draw_with(CModel& model, ModelDrawCallback draw) {
        for (D3DMesh* mesh : field_map_testing::meshes_of(model)) {
            for (D3DSubsetRecord& record : mesh->subset_records->records)
                record.draw = draw;
        }
    }

    // The pixel of the shot where the world point `p` shows.
    static std::uint32_t pixel_at(const screen_kit::shot_t& shot, const D3DXVECTOR3& p) {
        const D3DApplication& app = *g_D3DApplication;
        D3DXMATRIX world;
        D3DXMatrixIdentity(&world);
        D3DXVECTOR3 s;
        D3DXVec3Project(&s, &p, &app.viewport, &app.projection, &app.view, &world);
        return shot.at(static_cast<std::uint32_t>(s.x), static_cast<std::uint32_t>(s.y));
    }

    file_testing::LogLines log_;
    file_testing::FileTree tree_{"en-US"};
    field_state_t state_;
    Ref<CFieldMap> map_;
    std::vector<Ref<CModel>> models_;
};

int Channel(std::uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 0xFF);
}

TEST_F(ShadowShot, BothEffectsBuildWithEveryTechnique) {
    std::vector<Ref<D3DEffect>> effects;
    for (const char16_t* name :
         {tavrin::field::kNormalMapEffect, tavrin::field::kShadowMapEffect}) {
        effects.push_back(tavrin::field::LoadFieldEffect(GetReadKindTable(), name));
        ASSERT_TRUE(effects.back()) << "see the log for the compiler's text";
        ASSERT_TRUE(effects.back()->effect);
    }
    const Ref<D3DEffect> again =
        tavrin::field::LoadFieldEffect(GetReadKindTable(), tavrin::field::kNormalMapEffect);
    EXPECT_EQ(again.get(), effects[0].get()) << "the loaded effect is shared";
    EXPECT_EQ(again->reference_count, 2);
    effects.clear();
    // No file, no effect.
    tree_.Remove("shader/ShadowMap.fxo");
    EXPECT_FALSE(
        tavrin::field::LoadFieldEffect(GetReadKindTable(), tavrin::field::kShadowMapEffect));
}

// The floor through the "DefaultMap" technique, lit by the sun.
int DefaultMapDraw(CModel*, D3DFrame*, D3DMesh* mesh, D3DSubsetRecord* record,
                   ModelRenderContext*) {
    SFieldShader& shader = *g_state->field_shader;
    gfx::Device* d = g_D3DApplication->device;
    d->SetMaterial(&mesh->pMaterials[record->subset].MatD3D);
    const D3DTexture* texture = mesh->textures.empty() ? nullptr : mesh->textures[record->subset];
    if (FAILED(shader.Begin(FIELD_TECHNIQUE_DEFAULT)))
        return 0;
    shader.SetParameters(texture, nullptr, nullptr, nullptr, nullptr, 0.06f, 0.02f, 0.03f);
    mesh->MeshData.pMesh->DrawSubset(record->subset);
    shader.End();
    return 1;
}

TEST_F(ShadowShot, ThePlainTechniqueLightsAsTheFixedStagesDo) {
    // The colour in the texture: the stages take the vertices' white as
    // the diffuse colour of the material.
    tree_.Write("mesh/map/tint.png", field_map_testing::png_bytes(0xFFC08060u));
    screen_kit::x_mesh_t mesh;
    mesh.name = "Lit";
    mesh.materials = {{"lit", 0xFFFFFFFFu, "tint.png"}};
    mesh.add_quad({-8.0f, 0.0f, -8.0f}, {-8.0f, 0.0f, 8.0f}, {8.0f, 0.0f, 8.0f},
                  {8.0f, 0.0f, -8.0f}, {0.0f, 1.0f, 0.0f}, 0);
    screen_kit::x_frame_t frame;
    frame.name = "Lit";
    frame.meshes.push_back(std::move(mesh));
    tree_.Write("mesh/map/lit.x", screen_kit::write_x_text({frame}));
    const Ref<CModel> model = load(u"mesh\\map\\lit.x");
    ASSERT_TRUE(model);
    state_.field_shader = std::make_shared<SFieldShader>(*g_D3DApplication);
    state_.field_shader->effect =
        tavrin::field::LoadFieldEffect(GetReadKindTable(), tavrin::field::kNormalMapEffect);
    ASSERT_TRUE(state_.field_shader->effect);
    state_.field_shader->effect->effect->SetMatrix("mP", &g_D3DApplication->projection);

    const D3DXVECTOR3 spot(2.0f, 0.0f, -3.0f);
    std::uint32_t colours[2] = {};
    for (int technique = 0; technique < 2; ++technique) {
        draw_with(*model, technique == 0 ? nullptr : &DefaultMapDraw);
        device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                        0xFF000000u, 1.0f, 0);
        device()->BeginScene();
        EXPECT_EQ(tavrin::field::DrawField(state_, *g_D3DApplication, nullptr), 1);
        device()->EndScene();
        screen_kit::shot_t shot;
        std::string why;
        ASSERT_TRUE(screen_kit::read_shot(shot, why)) << why;
        colours[technique] = pixel_at(shot, spot);
    }
    EXPECT_GT(Channel(colours[0], 16), 64) << std::hex << colours[0];
    for (const int shift : {16, 8, 0})
        EXPECT_NEAR(Channel(colours[1], shift), Channel(colours[0], shift), 3)
            << std::hex << colours[0] << " fixed, " << colours[1] << " technique";
}

TEST_F(ShadowShot, ACubeCastsItsShadowOnTheFloorThroughTheThreePasses) {
    const Ref<CModel> floor = load(u"mesh\\map\\floor.x");
    const Ref<CModel> cube = load(u"mesh\\map\\cube.x");
    ASSERT_TRUE(floor && cube);
    draw_with(*floor, &ShadowStepDraw);
    draw_with(*cube, &ShadowStepDraw);
    ASSERT_EQ(state_.features & 0x30000000u, 0x30000000u);

    state_.shadow_map = std::make_shared<CShadowMap>(*g_D3DApplication);
    CShadowMap& shadow = *state_.shadow_map;
    ASSERT_EQ(shadow.Create(1024, 1024), D3D_OK);
    shadow.effect =
        tavrin::field::LoadFieldEffect(GetReadKindTable(), tavrin::field::kShadowMapEffect);
    ASSERT_TRUE(shadow.effect);
    shadow.box_min = D3DXVECTOR3(-8.0f, 0.0f, -8.0f);
    shadow.box_max = D3DXVECTOR3(8.0f, 2.0f, 8.0f);

    device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF203040u,
                    1.0f, 0);
    device()->BeginScene();
    EXPECT_EQ(tavrin::field::DrawField(state_, *g_D3DApplication, map_.get()), 1);
    device()->EndScene();
    screen_kit::shot_t shot;
    std::string why;
    ASSERT_TRUE(screen_kit::read_shot(shot, why)) << why;
    EXPECT_GT(shadow.last_fit.body_points, 0u) << "the light was fitted";

    // Straight up the sun from (-1.5, 0, -0.3) the cube stands between
    // heights 1 and 2; from (3, 0, -3) nothing does. The shadowed floor
    // keeps 1 - density = 0.3 of the lit floor's colour.
    const std::uint32_t lit = pixel_at(shot, D3DXVECTOR3(3.0f, 0.0f, -3.0f));
    const std::uint32_t shaded = pixel_at(shot, D3DXVECTOR3(-1.5f, 0.0f, -0.3f));
    for (const int shift : {16, 8, 0}) {
        EXPECT_NEAR(Channel(shaded, shift), Channel(lit, shift) * 0.3, 3.0)
            << std::hex << "lit " << lit << ", shaded " << shaded;
    }
    EXPECT_GT(Channel(lit, 16), 100) << std::hex << lit;

    testing_support::temp_dir dir;
    screen_kit::shot_t golden;
    ASSERT_TRUE(screen_testing::load_shot(
        testing_support::test_source_dir() / "field/render/fixtures/cube_shadow.png", golden, why))
        << why;
    EXPECT_TRUE(screen_testing::ShotMatches(shot, golden, dir.path() / "cube_shadow.png"));
}

}  // namespace shadow_map_shot
