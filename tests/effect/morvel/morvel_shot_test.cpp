// A field-object scene drawn headless by OpenGL through the field's own
// renderer: the screen kit's test stage (its environment and floor tiles,
// one wall), a sprite character, a model character (the kit's cube) and a
// billboard effect of layer 2 drawn inside the field's passes, compared
// with the stored shot and at points worked out from the stage's camera.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/files/file_kinds.h"
#include "core/field_port.h"
#include "device/device_owner.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gl_backend.h"
#include "device/model/model_instance.h"
#include "device/sprite/sprite_writer.h"
#include "device/texture/d3d_texture.h"
#include "effect/morvel/morvel_field.h"
#include "effect/morvel/morvel_gl_fixture.h"
#include "effect/morvel/morvel_model.h"
#include "effect/morvel/morvel_sprite.h"
#include "effect/morvel/morvel_world.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_fixture.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "field/field_install.h"
#include "field/map/field_environment.h"
#include "field/map/field_map.h"
#include "field/map/xfile_extend.h"
#include "field/render/field_effects.h"
#include "field/render/field_scene.h"
#include "platform/png_writer.h"
#include "screen/kit/placeholder_fixture.h"
#include "screen/kit/shot_assert.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "tools/screen_kit/shot.h"

using namespace tavrin::morvel;
using morvel_testing::owner_device_t;
using morvel_testing::renderer_port_t;

namespace morvel_shot_test {

// A `side` x `side` PNG of one colour.
std::string square_png(std::uint32_t side, std::uint32_t argb) {
    // The encoder reads side * side pixels, so the vector has to hold exactly that many.
    const std::vector<std::uint32_t> pixels(side * side, argb);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(platform::encode_png(side, side, pixels, true, &bytes));
    return std::string(bytes.begin(), bytes.end());
}

// The two colours differ most in red: 240 here against 64 in the effect's colour. Green is the
// other way round, 60 against 224, so a single pixel tells which of the two was drawn.
constexpr std::uint32_t kSpriteColour = 0xFFF03CC8u;  // magenta
constexpr std::uint32_t kEffectColour = 0xFF40E0FFu;  // cyan

// The members are built in the order they are declared, before SetUp opens the device. The runtime
// points to device_, port_ refers to state_, and world_ refers to several of them, so each must
// come after what it uses.
class MorvelShot : public ::testing::Test {
protected:
    void SetUp() override {
        // The entry points must be chosen before the device is opened, since opening it already
        // draws on them.
        gfx::UseEntryPoints(&gfx::OpenGlEntryPoints());
        ASSERT_TRUE(screen_kit::open_drawing_device(screen_kit::kShotWidth, screen_kit::kShotHeight,
                                                    false, true));
        // The reset comes first, because assigning a fresh state afterwards would wipe out the
        // prepare hook.
        CModel::Pass() = ModelPassState{};
        CModel::Pass().prepare = &tavrin::field::prepare_field_subset;
        tavrin::field::RegisterFieldEffects();
        D3D_TextureSizeDivisor = 1;
        world_.field_map_count = [this] { return state_.maps.size(); };
        // The sprite: one 32-pixel frame standing on its origin.
        file_testing::FileTree& tree = placeholders_.tree();
        tree.Write("sprite/shot_hero.png", square_png(32, kSpriteColour));
        SpriteFileContent sprite;
        sprite.magic = "SPX0";
        sprite.textures = {{"shot_hero.png", 0}};
        // The last two numbers shift the 32 by 32 part: -16 centres it on the origin and -32 lifts
        // it so that its lower edge rests there.
        sprite.parts = {{0, 1, 0, 0, 32, 32, -16, -32}};
        // Both names show the same single frame, so the picture is the same whichever of the two
        // the heading picks.
        sprite.animations = {{"STAND_1", "p1"}, {"STAND_3", "p1"}};
        const std::vector<std::uint8_t> bytes = SpriteFileBytes(sprite);
        tree.Write("sprite/shot_hero.spr", std::string(bytes.begin(), bytes.end()));
    }
    void TearDown() override {
        // Everything that may hold device resources goes first, in the order objects, effects,
        // field state and models, while the device still exists. The entry points are taken away
        // last, because deleting the application may still need them.
        world_.objects.clear();
        tavrin::effect::ClearAllEffects(runtime_);
        state_.release_resources();
        CModel::Pass() = ModelPassState{};
        D3D_ShutdownModels();
        delete g_D3DApplication;
        gfx::UseEntryPoints(nullptr);
    }

    // The scene rendered into the back buffer, read back.
    screen_kit::shot_t render(CFieldObj& field) {
        gfx::Device* const d = g_D3DApplication->device;
        // Colour, depth and stencil are all cleared, so nothing from an earlier frame can reach
        // the picture that is compared.
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000u,
                 1.0f, 0);
        d->BeginScene();
        // This one call draws the whole scene: the port's renderer runs the field's passes, and
        // its stage hook lets the characters and the effect draw among them.
        field.Render(nullptr, 0);
        d->EndScene();
        screen_kit::shot_t shot;
        std::string why;
        EXPECT_TRUE(screen_kit::read_shot(shot, why)) << why;
        return shot;
    }

    // Where `p` lands on the screen under the camera the render left.
    static std::uint32_t pixel_at(const screen_kit::shot_t& shot, const D3DXVECTOR3& p) {
        const D3DApplication& app = *g_D3DApplication;
        D3DXMATRIX world;
        // The points are already in world space, so the world matrix must be the identity and not
        // the one left by the last object drawn.
        D3DXMatrixIdentity(&world);
        const D3DVIEWPORT9 viewport{0, 0, shot.width, shot.height, 0.0f, 1.0f};
        D3DXVECTOR3 s;
        D3DXVec3Project(&s, &p, &viewport, &app.projection, &app.view, &world);
        // The coordinates are cut to whole pixels and not checked, so the point must lie in view.
        return shot.at(static_cast<std::uint32_t>(s.x), static_cast<std::uint32_t>(s.y));
    }

    screen_testing::placeholder_tree_t placeholders_;
    owner_device_t device_;
    tavrin::effect::runtime_t runtime_{&device_, tavrin::effect::sound_env_t{},
                                       effect_testing::kTestSeed};
    tavrin::field::field_state_t state_;
    SFieldEnvironment environment_{16.0f / 9.0f};
    renderer_port_t port_{state_};
    world_t world_{runtime_,    port_, environment_, GetReadKindTable(), D3D_TextureSizeDivisor,
                   16.0f / 9.0f};
};

// Shift 16 gives red, 8 green and 0 blue: for 0xFFF03CC8 a shift of 16 gives 0xF0 = 240.
int Channel(std::uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 0xFF);
}

}  // namespace morvel_shot_test

using namespace morvel_shot_test;

TEST_F(MorvelShot, TheStageWithASpriteAModelAndAnEffectMatchesItsShot) {
    // "ShadowEnable" off: the shot is about the objects and the passes,
    // not the shadow map.
    port_.settings.shadow_enable = false;
    // Loaded before the rest because the hero's heading below is worked out from this camera's
    // yaw.
    ASSERT_TRUE(LoadFieldEnvironment(world_, u"map\\test\\test.x"));
    // The stage's camera looks at the origin from 70 units.
    EXPECT_FLOAT_EQ(environment_.camera.distance, 70.0f);

    auto field = std::make_shared<CEffFieldObj>(world_);
    ASSERT_TRUE(field->Load(u"map\\test\\test_05a"));
    field->tag = TAG_Map;
    // The field is listed by hand, since it was not made by CreateCharacterObject; the update loop
    // below goes through this list.
    world_.objects.push_back(field);
    // A floor of five by five tiles around the first, and one wall.
    for (int z = -2; z <= 2; ++z) {
        for (int x = -2; x <= 2; ++x) {
            // Load has already placed the middle tile, and a second one in the same plane would
            // fight with it for depth.
            if (x == 0 && z == 0)
                continue;
            D3DXMATRIX at;
            D3DXMatrixTranslation(&at, 5.0f * static_cast<float>(x), 0.0f,
                                  5.0f * static_cast<float>(z));
            // A chequerboard. For negative odd sums the remainder is -1 and not 1, so the test is
            // against 0: x = -2, z = -1 gives -3 % 2 = -1 and takes the second tile.
            const char16_t* tile =
                (x + z) % 2 == 0 ? u"map\\test\\test_05a" : u"map\\test\\test_05b";
            ASSERT_TRUE(field->AddMap(tile, at)) << x << " " << z;
        }
    }
    D3DXMATRIX wall;
    D3DXMatrixTranslation(&wall, 0.0f, 0.0f, 10.0f);
    ASSERT_TRUE(field->AddMap(u"map\\test\\test_14a", wall));

    const auto hero = CreateCharacterObject(world_, kKindSprite, u"shot_hero");
    ASSERT_NE(hero, nullptr);
    hero->property.direction_mode = 4;
    hero->SetPosition(-5.0f, 0.0f, 0.0f);
    hero->SetScale(4.0f, 4.0f, 1.0f);
    // Given relative to the camera's yaw, so the hero keeps the same side to the viewer if the
    // stage's camera is turned.
    hero->SetHeading(environment_.camera.yaw + 0.3f);
    hero->SetAnimation("STAND_%d", true, 0.0);

    const auto cube = CreateCharacterObject(world_, kKindModel, u"test_cube");
    ASSERT_NE(cube, nullptr);
    cube->SetPosition(5.0f, 1.5f, 0.0f);
    cube->SetScale(3.0f, 3.0f, 3.0f);

    const float position[3] = {0.0f, 4.0f, -5.0f};
    const float half[2] = {1.5f, 1.5f};
    const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    tavrin::effect::BillboardParam param;
    tavrin::effect::InitBillboardParam(&param, position, half, kEffectColour, uv, 0.0f);
    // Register is handed the bare pointer, and nothing in this test deletes it; the effects are
    // cleared in TearDown.
    tavrin::effect::CBillboard::Register(new tavrin::effect::CBillboard(runtime_, param, 2, 100.0));

    // One step is needed before drawing, since Update is where a model gets its placement and
    // transparency from the values set above.
    for (const std::shared_ptr<CObject>& object : world_.objects)
        object->Update(1.0 / 30.0);
    const screen_kit::shot_t shot = render(*field);

    // The sprite, the cube's side and the effect where the camera puts them.
    const std::uint32_t sprite = pixel_at(shot, D3DXVECTOR3(-5.0f, 1.5f, 0.0f));
    // The limits are wide, 150 for a red of 240 and 100 for a green of 60, to leave room for
    // shading and filtering.
    EXPECT_GT(Channel(sprite, 16), 150) << std::hex << sprite;
    EXPECT_LT(Channel(sprite, 8), 100) << std::hex << sprite;
    const std::uint32_t effect = pixel_at(shot, D3DXVECTOR3(0.0f, 4.0f, -5.0f));
    EXPECT_GT(Channel(effect, 0), 150) << std::hex << effect;
    EXPECT_GT(Channel(effect, 8), 150) << std::hex << effect;
    EXPECT_LT(Channel(effect, 16), 120) << std::hex << effect;
    // A bare spot of floor away from the hero, the cube and the effect; its green has to exceed
    // its red.
    const std::uint32_t floor = pixel_at(shot, D3DXVECTOR3(-7.5f, 0.0f, -7.5f));
    EXPECT_GT(Channel(floor, 8), Channel(floor, 16)) << std::hex << floor;

    // Written before the stored shot is loaded, so the picture can be had even when that file is
    // absent or differs. A failed write does not fail the test.
    if (const char* out = std::getenv("MORVEL_SHOTS_OUT")) {
        std::string error;
        screen_kit::write_shot(std::filesystem::path(out) / "morvel_scene.png", shot, error);
    }
    screen_kit::shot_t golden;
    std::string why;
    // Asserted and not just expected, because without the stored picture there is nothing to
    // compare.
    ASSERT_TRUE(screen_testing::load_shot(
        testing_support::test_source_dir() / "effect" / "morvel" / "fixtures" / "morvel_scene.png",
        golden, why))
        << why;
    testing_support::temp_dir dir;
    EXPECT_TRUE(screen_testing::ShotMatches(shot, golden, dir.path() / "morvel_scene.png"));
}
