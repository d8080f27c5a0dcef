// The field scene drawn headless by OpenGL: water reflecting a cube (and
// without reflection level), the zoom and streak glares over a bright
// tile, and the four background forms, each compared with its stored shot
// and with colours worked out from the scene's numbers.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/field_port.h"
#include "device/device_owner.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gl_backend.h"
#include "device/model/d3d_object.h"
#include "device/model/model_instance.h"
#include "field/field_install.h"
#include "field/map/field_map.h"
#include "field/map/field_map_fixture.h"
#include "field/map/xfile_extend.h"
#include "field/render/field_effects.h"
#include "field/render/field_scene.h"
#include "platform/png_writer.h"
#include "screen/kit/shot_assert.h"
#include "support/file_tree.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "tools/screen_kit/shot.h"
#include "tools/screen_kit/x_text.h"

namespace field_scene_shot {

using tavrin::field::CFieldMap;
using tavrin::field::field_state_t;

// A `width` x `height` PNG whose texel (x, y) is `texel(x, y)` (ARGB).
template <typename Texel>
std::string picture_png(std::uint32_t width, std::uint32_t height, Texel texel) {
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x)
            pixels.push_back(texel(x, y));
    }
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(platform::encode_png(width, height, pixels, true, &bytes));
    return std::string(bytes.begin(), bytes.end());
}

std::string one_mesh(screen_kit::x_mesh_t mesh) {
    screen_kit::x_frame_t frame;
    frame.name = mesh.name;
    frame.meshes.push_back(std::move(mesh));
    return screen_kit::write_x_text({frame});
}

// A square of side `side` around (x, z) at height `y`, facing up.
std::string tile(const std::string& material, const std::string& texture, float side, float x,
                 float y, float z) {
    screen_kit::x_mesh_t mesh;
    mesh.name = material;
    mesh.materials = {{material, 0xFFFFFFFFu, texture}};
    const float h = side / 2.0f;
    mesh.add_quad({x - h, y, z - h}, {x - h, y, z + h}, {x + h, y, z + h}, {x + h, y, z - h},
                  {0.0f, 1.0f, 0.0f}, 0);
    return one_mesh(std::move(mesh));
}

int Channel(std::uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 0xFF);
}

class FieldSceneShot : public ::testing::Test {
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
        tree_.Write("mesh/map/flat_normal.png", field_map_testing::png_bytes(0xFF8080FFu));
        map_ = Ref<CFieldMap>::adopt(new CFieldMap(state_));
        state_.device_owner = g_D3DApplication;
        // Lighting off with light 0 on: colours are the textures' times the
        // vertices' white, by the fixed stages and the field's shader alike.
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        light.Direction = {0.0f, -1.0f, 0.0f};
        device()->SetLight(0, &light);
        device()->LightEnable(0, 1);
        device()->SetRenderState(D3DRS_LIGHTING, 0);
    }

    void TearDown() override {
        models_.clear();
        map_.reset();
        state_.release_resources();
        CModel::Pass() = ModelPassState{};
        D3D_ShutdownModels();
        delete g_D3DApplication;
        gfx::UseEntryPoints(nullptr);
    }

    static gfx::Device* device() { return g_D3DApplication->device; }

    static void camera(const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
        const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
        D3D_SetCamera(&eye, &at, &up);
        D3D_SetProjection(0.8f, 16.0f / 9.0f, 1.0f, 200.0f);
        const D3DVIEWPORT9 viewport{0,    0,   screen_kit::kShotWidth, screen_kit::kShotHeight,
                                    0.0f, 1.0f};
        D3D_SetViewport(&viewport);
        D3D_UpdateSceneMatrices();
    }

    Ref<CModel> load(const std::string& name, const std::string& model,
                     const std::string& materials) {
        tree_.Write("mesh/map/" + name + ".x", model);
        tree_.Write("mesh/map/" + name + ".txt", materials);
        std::u16string path = u"mesh\\map\\";
        path.append(name.begin(), name.end());
        path += u".x";
        const std::unique_ptr<CXFileExtend> extension = LoadMaterialExtendFile(path.c_str());
        Ref<CModel> loaded = map_->Load(path.c_str(), extension.get(), nullptr, nullptr, false, 0);
        EXPECT_TRUE(loaded) << name;
        if (loaded)
            models_.push_back(loaded);
        return loaded;
    }

    // One scene into the back buffer, read back.
    screen_kit::shot_t render() {
        const tavrin::field::scene_context_t context{state_, *g_D3DApplication, GetReadKindTable(),
                                                     settings_,
                                                     tavrin::field::program_device_caps()};
        device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                        0xFF000000u, 1.0f, 0);
        device()->BeginScene();
        tavrin::field::RenderFieldScene(context, &environment_, nullptr, nullptr, nullptr);
        device()->EndScene();
        screen_kit::shot_t shot;
        std::string why;
        EXPECT_TRUE(screen_kit::read_shot(shot, why)) << why;
        return shot;
    }

    static std::uint32_t pixel_at(const screen_kit::shot_t& shot, const D3DXVECTOR3& p) {
        const D3DApplication& app = *g_D3DApplication;
        D3DXMATRIX world;
        D3DXMatrixIdentity(&world);
        D3DXVECTOR3 s;
        D3DXVec3Project(&s, &p, &app.viewport, &app.projection, &app.view, &world);
        return shot.at(static_cast<std::uint32_t>(s.x), static_cast<std::uint32_t>(s.y));
    }

    void expect_golden(const screen_kit::shot_t& shot, const char* name) {
        testing_support::temp_dir dir;
        screen_kit::shot_t golden;
        std::string why;
        if (!screen_testing::load_shot(
                testing_support::test_source_dir() / "field/render/fixtures" / name, golden, why)) {
            // No golden yet: the shot is kept for a look before it is stored.
            const std::filesystem::path kept = std::filesystem::temp_directory_path() / name;
            screen_kit::write_shot(kept, shot, why);
            ADD_FAILURE() << "no golden " << name << "; the shot is in " << kept;
            return;
        }
        EXPECT_TRUE(screen_testing::ShotMatches(shot, golden, dir.path() / name));
    }

    // The pool: sand at height 0, water 12 wide at 0.5 over its middle, and
    // a red cube standing on the sand behind the water.
    void load_pool() {
        tree_.Write("mesh/map/sand.png", field_map_testing::png_bytes(0xFFC8B078u));
        tree_.Write("mesh/map/water.png", field_map_testing::png_bytes(0xFF204080u));
        tree_.Write("mesh/map/red.png", field_map_testing::png_bytes(0xFFE02020u));
        ASSERT_TRUE(
            load("sand", tile("sand", "sand.png", 40.0f, 0.0f, 0.0f, 0.0f), "@material sand\n"));
        ASSERT_TRUE(load("water", tile("water", "water.png", 12.0f, 0.0f, 0.5f, 0.0f),
                         "@material water\n  @normalmap flat_normal.png\n  @water 0.0 0.02\n"
                         "  @reflect\n"));
        screen_kit::x_mesh_t cube;
        cube.name = "Cube";
        cube.materials = {{"red", 0xFFFFFFFFu, "red.png"}};
        cube.add_box({-1.5f, 0.0f, 7.0f}, {1.5f, 4.0f, 9.0f}, 0, 0);
        ASSERT_TRUE(load("cube", one_mesh(std::move(cube)), "@material red\n"));
        camera(D3DXVECTOR3(0.0f, 6.0f, -14.0f), D3DXVECTOR3(0.0f, 0.5f, 4.0f));
    }

    // A bright tile 4 wide under a camera straight above, on black.
    void load_bright_tile() {
        tree_.Write("mesh/map/grey.png", field_map_testing::png_bytes(0xFF808080u));
        ASSERT_TRUE(load("bright", tile("bright", "grey.png", 4.0f, 0.0f, 0.0f, 0.0f),
                         "@material bright\n"));
        camera(D3DXVECTOR3(0.0f, 20.0f, -0.001f), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    }

    // A background picture of four quarters: red top left, green top right,
    // blue bottom left, yellow bottom right.
    void write_background() {
        tree_.Write("mesh/map/quarters.png",
                    picture_png(64, 32, [](std::uint32_t x, std::uint32_t y) {
                        const bool right = x >= 32;
                        const bool bottom = y >= 16;
                        if (!bottom)
                            return right ? 0xFF20C020u : 0xFFC02020u;
                        return right ? 0xFFC0C020u : 0xFF2020C0u;
                    }));
        environment_.bg_image = u"quarters.png";
        environment_.bg_color = 0xFFFFFFFFu;
        tree_.Write("mesh/map/grey.png", field_map_testing::png_bytes(0xFF808080u));
        ASSERT_TRUE(
            load("small", tile("small", "grey.png", 2.0f, 0.0f, 0.0f, 0.0f), "@material small\n"));
    }

    file_testing::LogLines log_;
    file_testing::FileTree tree_{"en-US"};
    field_state_t state_;
    Ref<CFieldMap> map_;
    std::vector<Ref<CModel>> models_;
    SFieldEnvironment environment_{16.0f / 9.0f};
    tavrin::field::scene_settings_t settings_;
};

TEST_F(FieldSceneShot, TheWaterReflectsTheCubeBehindIt) {
    load_pool();
    const screen_kit::shot_t shot = render();
    ASSERT_TRUE(state_.textures[field_state_t::kReflectTarget]);
    // The cube's mirror image, 2 under the water at the cube's middle, seen
    // through the water where the eye's line to it crosses the surface;
    // beside it the water mirrors the black clear.
    const D3DXVECTOR3 eye(0.0f, 6.0f, -14.0f);
    const D3DXVECTOR3 image(0.0f, -1.0f, 8.0f);
    const float t = (6.0f - 0.5f) / (6.0f + 1.0f);
    const D3DXVECTOR3 crossing = eye + (image - eye) * t;
    const D3DXVECTOR3 beside(4.5f, 0.5f, crossing.z);
    const std::uint32_t mirrored = pixel_at(shot, crossing);
    const std::uint32_t plain = pixel_at(shot, beside);
    // The water's colour (0x20, 0x40, 0x80) mixed with the mirror by 0.25
    // plus the Fresnel term 0.02 + 0.98 (1 - cos)^5 of the angle to the
    // eye: the cube's red 0xE0 where it shows, the black clear beside it.
    const auto weight = [&eye](const D3DXVECTOR3& at) {
        D3DXVECTOR3 to_eye = eye - at;
        D3DXVec3Normalize(&to_eye, &to_eye);
        return 0.25f + 0.02f + 0.98f * std::pow(1.0f - to_eye.y, 5.0f);
    };
    const float w = weight(crossing);
    const float w_beside = weight(beside);
    EXPECT_NEAR(Channel(mirrored, 16), 0x20 * (1.0f - w) + 0xE0 * w, 6) << std::hex << mirrored;
    EXPECT_NEAR(Channel(mirrored, 0), 0x80 * (1.0f - w) + 0x20 * w, 6) << std::hex << mirrored;
    EXPECT_NEAR(Channel(plain, 16), 0x20 * (1.0f - w_beside), 4) << std::hex << plain;
    EXPECT_NEAR(Channel(plain, 0), 0x80 * (1.0f - w_beside), 4) << std::hex << plain;
    expect_golden(shot, "scene_water_reflection.png");
}

TEST_F(FieldSceneShot, WithoutReflectionLevelTheWaterShowsItsOwnColour) {
    load_pool();
    settings_.reflect_level = 0;
    const screen_kit::shot_t shot = render();
    EXPECT_FALSE(state_.textures[field_state_t::kReflectTarget]);
    const D3DXVECTOR3 eye(0.0f, 6.0f, -14.0f);
    const D3DXVECTOR3 image(0.0f, -1.0f, 8.0f);
    const D3DXVECTOR3 crossing = eye + (image - eye) * ((6.0f - 0.5f) / 7.0f);
    const std::uint32_t water = pixel_at(shot, crossing);
    // No mirror: the water's texture colour alone.
    EXPECT_NEAR(Channel(water, 16), 0x20, 4) << std::hex << water;
    EXPECT_NEAR(Channel(water, 8), 0x40, 4) << std::hex << water;
    EXPECT_NEAR(Channel(water, 0), 0x80, 4) << std::hex << water;
    expect_golden(shot, "scene_water_level0.png");
}

TEST_F(FieldSceneShot, TheZoomGlareSpreadsTheBrightTile) {
    load_bright_tile();
    environment_.glare_counts[0] = 1;
    environment_.glare_counts[1] = 4;
    environment_.glare_values[0] = 0.06f;
    environment_.glare_values[1] = 0.3f;
    const screen_kit::shot_t shot = render();
    ASSERT_TRUE(state_.textures[field_state_t::kGlareTarget]);
    // The middle: the scene at 0xD9 / 255 of 0x80, plus four zooms at grey
    // 19 (0.3 / 4) of the same: 108.9 + 4 x 9.54 = 147.
    const std::uint32_t middle = shot.at(640, 360);
    for (const int shift : {16, 8, 0})
        EXPECT_NEAR(Channel(middle, shift), 147, 3) << std::hex << middle;
    // Beside the tile (85 pixels from the middle to its edge) the glow of
    // the zooms, which grow it by up to 6 %; far off black.
    const std::uint32_t edge = shot.at(640 + 88, 360);
    EXPECT_GT(Channel(edge, 16), 3) << std::hex << edge;
    EXPECT_EQ(shot.at(20, 20) & 0xFFFFFFu, 0u);
    expect_golden(shot, "scene_zoom_glare.png");
}

TEST_F(FieldSceneShot, TheStreakGlareDrawsFourDirections) {
    load_bright_tile();
    environment_.glare_counts[0] = 4;
    environment_.glare_counts[1] = 2;
    environment_.glare_values[0] = 0.1f;
    environment_.glare_values[1] = 0.3f;
    const screen_kit::shot_t shot = render();
    // The middle: 108.9 + 8 x (128 x 10 / 255) = 149.
    const std::uint32_t middle = shot.at(640, 360);
    for (const int shift : {16, 8, 0})
        EXPECT_NEAR(Channel(middle, shift), 149, 3) << std::hex << middle;
    expect_golden(shot, "scene_streak_glare.png");
}

TEST_F(FieldSceneShot, TheFlatBackgroundFillsTheViewport) {
    write_background();
    camera(D3DXVECTOR3(0.0f, 10.0f, -10.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    environment_.bg_form = 0;
    const screen_kit::shot_t shot = render();
    EXPECT_NEAR(Channel(shot.at(100, 100), 16), 0xC0, 4) << "red top left";
    EXPECT_NEAR(Channel(shot.at(1180, 100), 8), 0xC0, 4) << "green top right";
    EXPECT_NEAR(Channel(shot.at(100, 620), 0), 0xC0, 4) << "blue bottom left";
    EXPECT_NEAR(Channel(shot.at(1180, 620), 16), 0xC0, 4) << "yellow bottom right";
    EXPECT_NEAR(Channel(shot.at(640, 360), 8), 0x80, 4) << "the tile over it";
    expect_golden(shot, "scene_background_flat.png");
}

TEST_F(FieldSceneShot, ThePipeBackgroundShowsTheHeadingsSlice) {
    write_background();
    camera(D3DXVECTOR3(0.0f, 10.0f, -10.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    environment_.bg_form = 1;
    const screen_kit::shot_t shot = render();
    // Heading 0: u from 0 to fov / 2pi (0.127), the left half; v the whole
    // height.
    EXPECT_NEAR(Channel(shot.at(1180, 100), 16), 0xC0, 4) << "red across the top";
    EXPECT_NEAR(Channel(shot.at(1180, 620), 0), 0xC0, 4) << "blue across the bottom";
    expect_golden(shot, "scene_background_pipe.png");
}

TEST_F(FieldSceneShot, TheSphereBackgroundFollowsTheElevation) {
    write_background();
    // 30 degrees down: v centred at (1/3 + 1) / 2 = 0.667, half height
    // 0.8 / 2pi x 16/9 = 0.226; the red half ends 96 rows down.
    camera(D3DXVECTOR3(0.0f, 5.0f, -8.660254f), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    environment_.bg_form = 2;
    const screen_kit::shot_t shot = render();
    EXPECT_NEAR(Channel(shot.at(320, 40), 16), 0xC0, 4) << "red above";
    EXPECT_NEAR(Channel(shot.at(320, 600), 0), 0xC0, 4) << "blue below";
    EXPECT_NEAR(Channel(shot.at(960, 600), 0), 0xC0, 4) << "mirrored: blue on the right too";
    expect_golden(shot, "scene_background_sphere.png");
}

TEST_F(FieldSceneShot, TheLandscapeLiesBelowTheHorizon) {
    write_background();
    camera(D3DXVECTOR3(0.0f, 5.0f, -20.0f), D3DXVECTOR3(0.0f, 5.0f, 0.0f));
    environment_.bg_form = 3;
    environment_.bg_color = 0xFF808080u;
    environment_.landscape = -1.0f;
    environment_.bg_image_values[0] = 8.0f;
    environment_.bg_image_values[1] = 8.0f;
    const screen_kit::shot_t shot = render();
    // Above the horizon (the middle row) the clear to the background colour.
    EXPECT_EQ(shot.at(640, 100), 0xFF808080u);
    // Below it the ground picture in that colour: one of its four colours,
    // 0xC0 x 0x80 / 255 = 0x60.
    const std::uint32_t ground = shot.at(100, 700);
    EXPECT_NEAR(std::max({Channel(ground, 16), Channel(ground, 8), Channel(ground, 0)}), 0x60, 3)
        << std::hex << ground;
    expect_golden(shot, "scene_background_landscape.png");
}

}  // namespace field_scene_shot
