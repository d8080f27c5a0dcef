// Field materials drawn headless by OpenGL through the field draw: water
// whose one texture scrolls on two stages at a fixed time, a see-through
// wall faded to its floor before a cube, and a floor with a second texture
// layer. Each is compared with its stored shot (looked at before it was
// stored) and with colours worked out from the textures and the fade.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/device_owner.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gl_backend.h"
#include "device/model/model_instance.h"
#include "field/field_install.h"
#include "field/map/field_map.h"
#include "field/map/field_map_fixture.h"
#include "field/map/xfile_extend.h"
#include "field/render/field_draw.h"
#include "platform/png_writer.h"
#include "screen/kit/shot_assert.h"
#include "support/file_tree.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "tools/screen_kit/shot.h"
#include "tools/screen_kit/x_text.h"

namespace field_material_shot {

using tavrin::field::CFieldMap;
using tavrin::field::field_state_t;

// A `size` x `size` PNG whose texel (x, y) is `texel(x, y)` (ARGB).
template <typename Texel>
std::string pattern_png(std::uint32_t size, Texel texel) {
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x)
            pixels.push_back(texel(x, y));
    }
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(platform::encode_png(size, size, pixels, true, &bytes));
    return std::string(bytes.begin(), bytes.end());
}

// One mesh in one frame, as a text .x file.
std::string model_of(screen_kit::x_mesh_t mesh) {
    screen_kit::x_frame_t frame;
    frame.name = mesh.name;
    frame.meshes.push_back(std::move(mesh));
    return screen_kit::write_x_text({frame});
}

// A square of side `side` around the origin at height `y`, facing up, in
// material `material` with `texture`.
std::string ground(const std::string& material, const std::string& texture, float side, float y) {
    screen_kit::x_mesh_t mesh;
    mesh.name = material;
    mesh.materials = {{material, 0xFFFFFFFFu, texture}};
    const float h = side / 2.0f;
    mesh.add_quad({-h, y, -h}, {-h, y, h}, {h, y, h}, {h, y, -h}, {0.0f, 1.0f, 0.0f}, 0);
    return model_of(std::move(mesh));
}

int Channel(std::uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 0xFF);
}

class FieldMaterialShot : public ::testing::Test {
protected:
    void SetUp() override {
        gfx::UseEntryPoints(&gfx::OpenGlEntryPoints());
        ASSERT_TRUE(screen_kit::open_drawing_device(screen_kit::kShotWidth, screen_kit::kShotHeight,
                                                    false, true));
        CModel::Pass() = ModelPassState{};
        CModel::Pass().prepare = &tavrin::field::prepare_field_subset;
        map_ = Ref<CFieldMap>::adopt(new CFieldMap(state_));
        // As the program's field does when it makes a map.
        state_.device_owner = g_D3DApplication;
        camera(D3DXVECTOR3(0.0f, 9.0f, -12.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f));

        // The states the field scene sets before its draw: stage 0
        // modulates colour and alpha of texture and current, sampler 0
        // wraps, alpha reference 96 with GREATEREQUAL; lighting is left off
        // here, so that colours are the textures' times the vertices'.
        gfx::Device* d = device();
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        d->SetRenderState(D3DRS_ALPHAREF, 96);
        d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        d->SetRenderState(D3DRS_LIGHTING, 0);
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
        D3D_SetProjection(0.8f, 16.0f / 9.0f, 1.0f, 100.0f);
        const D3DVIEWPORT9 viewport{0,    0,   screen_kit::kShotWidth, screen_kit::kShotHeight,
                                    0.0f, 1.0f};
        D3D_SetViewport(&viewport);
        D3D_UpdateSceneMatrices();
    }

    // Writes "mesh\map\NAME.x" with its material file and loads it.
    Ref<CModel> load(const std::string& name, const std::string& model,
                     const std::string& materials) {
        tree_.Write("mesh/map/" + name + ".x", model);
        tree_.Write("mesh/map/" + name + ".txt", materials);
        std::u16string path = u"mesh\\map\\";
        path.append(name.begin(), name.end());
        path += u".x";
        const std::unique_ptr<CXFileExtend> extension = LoadMaterialExtendFile(path.c_str());
        Ref<CModel> model_ref =
            map_->Load(path.c_str(), extension.get(), nullptr, nullptr, false, 0);
        EXPECT_TRUE(model_ref) << name;
        if (model_ref)
            models_.push_back(model_ref);
        return model_ref;
    }

    // One field draw on a cleared frame, read back.
    screen_kit::shot_t draw_frame() {
        device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                        0xFF101820u, 1.0f, 0);
        device()->BeginScene();
        EXPECT_EQ(tavrin::field::DrawField(state_, *g_D3DApplication, map_.get()), 1);
        device()->EndScene();
        screen_kit::shot_t shot;
        std::string why;
        EXPECT_TRUE(screen_kit::read_shot(shot, why)) << why;
        return shot;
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

    void expect_golden(const screen_kit::shot_t& shot, const char* name) {
        testing_support::temp_dir dir;
        screen_kit::shot_t golden;
        std::string why;
        ASSERT_TRUE(screen_testing::load_shot(
            testing_support::test_source_dir() / "field/render/fixtures" / name, golden, why))
            << why;
        EXPECT_TRUE(screen_testing::ShotMatches(shot, golden, dir.path() / name));
    }

    file_testing::LogLines log_;
    file_testing::FileTree tree_{"en-US"};
    field_state_t state_;
    Ref<CFieldMap> map_;
    std::vector<Ref<CModel>> models_;
};

TEST_F(FieldMaterialShot, WaterScrollsOneTextureOnTwoStages) {
    // Sand under the water; the water's texture has bright bands across u
    // and half alpha, which the two stages double back to opaque.
    tree_.Write("mesh/map/sand.png", field_map_testing::png_bytes(0xFFC8B078u));
    tree_.Write("mesh/map/ripple.png", pattern_png(32, [](std::uint32_t x, std::uint32_t y) {
                    const bool band = (x / 4) % 2 == 0;
                    const bool spot = (y / 8) % 2 == 0 && (x / 8) % 2 == 1;
                    const std::uint32_t g = band ? 0xA0u : 0x50u;
                    const std::uint32_t b = spot ? 0xFFu : 0xD0u;
                    return 0x80000000u | (0x20u << 16) | (g << 8) | b;
                }));
    ASSERT_TRUE(load("sand", ground("sand", "sand.png", 20.0f, 0.0f), "@material sand\n"));
    const Ref<CModel> water =
        load("water", ground("water", "ripple.png", 12.0f, 0.2f),
             "@material water\n  @blend alpha\n  @water 0.06 0\n  @scroll 2 0.35 0.15\n");
    ASSERT_TRUE(water);
    water->time = 1.3;
    const screen_kit::shot_t shot = draw_frame();

    // Beside the water the sand as it is; on it the water's texture times
    // itself (stage 1 modulates stage 0's colour by the same texture, moved
    // otherwise): red 0x20 x 0x20 / 255, blue at least 0xD0 x 0xD0 / 255;
    // alpha 0.5 x 2, then 0.5 x 1 x 2: opaque, no sand shows through.
    const std::uint32_t sand = pixel_at(shot, D3DXVECTOR3(8.0f, 0.0f, 6.0f));
    EXPECT_NEAR(Channel(sand, 16), 0xC8, 3) << std::hex << sand;
    EXPECT_NEAR(Channel(sand, 0), 0x78, 3) << std::hex << sand;
    const std::uint32_t wet = pixel_at(shot, D3DXVECTOR3(1.0f, 0.2f, 1.0f));
    EXPECT_NEAR(Channel(wet, 16), 0x20 * 0x20 / 255, 3) << std::hex << wet;
    EXPECT_GE(Channel(wet, 0), 0xD0 * 0xD0 / 255 - 3) << std::hex << wet;
    expect_golden(shot, "scrolling_water.png");
}

TEST_F(FieldMaterialShot, AFadedWallShowsTheCubeBehindIt) {
    camera(D3DXVECTOR3(0.0f, 6.0f, -12.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    tree_.Write("mesh/map/stone.png", field_map_testing::png_bytes(0xFF606060u));
    tree_.Write("mesh/map/moss.png", field_map_testing::png_bytes(0xFF20C020u));
    tree_.Write("mesh/map/brick.png",
                pattern_png(16, [](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
                    const bool mortar = y % 4 == 0 || (x + (y / 4) * 4) % 8 == 0;
                    return mortar ? 0xFFD0D0D0u : 0xFFC02020u;
                }));
    ASSERT_TRUE(load("stone", ground("stone", "stone.png", 20.0f, 0.0f), "@material stone\n"));
    screen_kit::x_mesh_t box;
    box.name = "Box";
    box.materials = {{"moss", 0xFFFFFFFFu, "moss.png"}};
    box.add_box({-1.0f, 0.0f, -1.0f}, {1.0f, 2.0f, 1.0f}, 0, 0);
    ASSERT_TRUE(load("box", model_of(box), "@material moss\n"));
    screen_kit::x_mesh_t wall;
    wall.name = "Wall";
    wall.materials = {{"wall", 0xFFFFFFFFu, "brick.png"}};
    wall.add_quad({-3.0f, 0.0f, -4.0f}, {-3.0f, 4.0f, -4.0f}, {3.0f, 4.0f, -4.0f},
                  {3.0f, 0.0f, -4.0f}, {0.0f, 0.0f, -1.0f}, 0);
    const Ref<CModel> faded = load("wall", model_of(wall), "@material wall\n  @trans\n");
    ASSERT_TRUE(faded);
    const SFieldMaterialExtend* extend =
        field_map_testing::extend_of(field_map_testing::record_of(*faded));
    ASSERT_TRUE(extend);

    // The wall hides the cube's middle from the camera: the advance fades
    // it until it rests at its floor.
    for (int frame = 0; frame < 100 && extend->fade_level > extend->trans_value2; ++frame)
        CModel::AdvanceAll(1.0 / 30.0, map_->render_context());
    ASSERT_FLOAT_EQ(extend->fade_level, 0.4f);
    const screen_kit::shot_t shot = draw_frame();

    // 0.4 of the brick over 0.6 of what lies behind.
    const std::uint32_t over_cube = pixel_at(shot, D3DXVECTOR3(0.0f, 1.0f, -1.0f));
    const std::uint32_t brick_or_mortar[2] = {0xC02020u, 0xD0D0D0u};
    bool matched = false;
    for (const std::uint32_t top : brick_or_mortar) {
        bool all = true;
        for (const int shift : {16, 8, 0}) {
            const double want = 0.4 * Channel(top, shift) + 0.6 * Channel(0xFF20C020u, shift);
            all = all && std::fabs(Channel(over_cube, shift) - want) <= 4.0;
        }
        matched = matched || all;
    }
    EXPECT_TRUE(matched) << std::hex << over_cube;
    expect_golden(shot, "see_through_wall.png");
}

TEST_F(FieldMaterialShot, ASecondLayerModulatesTheFloor) {
    tree_.Write("mesh/map/tiles.png",
                pattern_png(8, [](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
                    return ((x / 4 + y / 4) % 2 == 0) ? 0xFFE0E0E0u : 0xFF909090u;
                }));
    tree_.Write("mesh/map/dirt.png",
                pattern_png(8, [](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
                    const std::uint32_t d = (x * 7 + y * 3) % 8;
                    return d < 3 ? 0xFF806040u : 0xFFF0E8D0u;
                }));
    const Ref<CModel> floor = load("tiles", ground("tiles", "tiles.png", 16.0f, 0.0f),
                                   "@material tiles\n  @multi dirt.png 3 3\n");
    ASSERT_TRUE(floor);
    const screen_kit::shot_t shot = draw_frame();

    // Every floor pixel is a tile colour times a dirt colour.
    const std::uint32_t tiles[2] = {0xE0E0E0u, 0x909090u};
    const std::uint32_t dirt[2] = {0x806040u, 0xF0E8D0u};
    for (const D3DXVECTOR3& p : {D3DXVECTOR3(0.3f, 0.0f, 0.2f), D3DXVECTOR3(-4.1f, 0.0f, 3.3f),
                                 D3DXVECTOR3(5.2f, 0.0f, -2.6f)}) {
        const std::uint32_t got = pixel_at(shot, p);
        bool matched = false;
        for (const std::uint32_t t : tiles) {
            for (const std::uint32_t l : dirt) {
                bool all = true;
                for (const int shift : {16, 8, 0}) {
                    const double want = Channel(t, shift) * Channel(l, shift) / 255.0;
                    all = all && std::fabs(Channel(got, shift) - want) <= 3.0;
                }
                matched = matched || all;
            }
        }
        EXPECT_TRUE(matched) << std::hex << got << " at " << p.x << ", " << p.z;
    }
    expect_golden(shot, "second_layer_floor.png");
}

}  // namespace field_material_shot
