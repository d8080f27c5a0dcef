// The effect test drawn headless by OpenGL through the field's own renderer
// after EFFTEST_Begin: the screen kit's test tile as the map with the kit
// stage's environment, further tiles and a turned wall added as objects, a
// sprite player and a billboard effect of layer 2, compared with the stored
// shot and at points worked out from the camera the render left.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/process.h"
#include "app/typed_chars.h"
#include "device/device_owner.h"
#include "device/gfx/gl_backend.h"
#include "device/sprite/sprite_writer.h"
#include "device/texture/d3d_texture.h"
#include "effect/morvel/morvel_efftest.h"
#include "effect/morvel/morvel_efftest_proc.h"
#include "effect/morvel/morvel_gl_fixture.h"
#include "effect/morvel/morvel_object.h"
#include "effect/morvel/morvel_world.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_fixture.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "field/render/field_effects.h"
#include "platform/png_writer.h"
#include "screen/kit/placeholder_fixture.h"
#include "screen/kit/shot_assert.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "tools/screen_kit/shot.h"

using namespace tavrin::morvel;

namespace efftest_shot_test {

// Both colours are ARGB and chosen to differ clearly per channel: this one has red 240 and green
// 60, the effect's has red 64 and green 224. The point checks below tell the two apart by those
// channels.
constexpr std::uint32_t kSpriteColour = 0xFFF03CC8u;  // magenta
constexpr std::uint32_t kEffectColour = 0xFF40E0FFu;  // cyan

// A failed encode is recorded without stopping the caller, which then goes on with whatever bytes
// were produced.
std::string square_png(std::uint32_t side, std::uint32_t argb) {
    const std::vector<std::uint32_t> pixels(side * side, argb);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(platform::encode_png(side, side, pixels, true, &bytes));
    return std::string(bytes.begin(), bytes.end());
}

// Shift 16 gives red, 8 green and 0 blue; kSpriteColour with shift 8 gives 0x3C, which is 60.
int Channel(std::uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 0xFF);
}

// Holds what the scene borrows: the placeholder files, the runtime, the field state, the
// environment and the renderer port. Members are built in the order declared, so state_ must stay
// above port_, and typed_ and content_ above env_, because the later ones are constructed from
// them.
class EffTestShot : public ::testing::Test {
protected:
    void SetUp() override {
        // The OpenGL entry points must be in place before the device is opened, so that the device
        // is made through them.
        gfx::UseEntryPoints(&gfx::OpenGlEntryPoints());
        ASSERT_TRUE(screen_kit::open_drawing_device(screen_kit::kShotWidth, screen_kit::kShotHeight,
                                                    false, true));
        // The model pass state outlives a single test, so it is reset here and again in TearDown;
        // otherwise a hook or setting left by an earlier test would change this picture.
        CModel::Pass() = ModelPassState{};
        CModel::Pass().prepare = &tavrin::field::prepare_field_subset;
        tavrin::field::RegisterFieldEffects();
        D3D_TextureSizeDivisor = 1;
        port_.settings.shadow_enable = false;
        file_testing::FileTree& tree = placeholders_.tree();
        // The kit stage's environment for the tile used as the map.
        bool found = false;
        // The environment file is found by the map's own name plus _env.txt, so the kit's text is
        // copied to the name of the tile that serves as the map. The distance of 70 checked after
        // Create comes from this copy.
        for (const screen_kit::placeholder_file_t& file : placeholders_.files()) {
            if (file.path == "mesh\\map\\test\\test_env.txt") {
                tree.Write("mesh/map/test/test_05a_env.txt",
                           std::string(file.bytes.begin(), file.bytes.end()));
                found = true;
            }
        }
        ASSERT_TRUE(found) << "the kit has no stage environment";
        // The player: a 32-pixel sprite standing on its origin in every
        // view.
        tree.Write("sprite/shot_hero.png", square_png(32, kSpriteColour));
        SpriteFileContent sprite;
        sprite.magic = "SPX0";
        sprite.textures = {{"shot_hero.png", 0}};
        // The 32 by 32 part is offset by -16 and -32, so it spans -16 to 16 across and -32 to 0
        // down: the origin lies in the middle of its bottom edge.
        sprite.parts = {{0, 1, 0, 0, 32, 32, -16, -32}};
        // The player asks for STAND_ followed by a view number, so every view from 0 to 8 gets the
        // same part and the picture does not depend on which one the camera angle selects.
        for (int view = 0; view <= 8; ++view)
            sprite.animations.push_back({"STAND_" + std::to_string(view), "p1"});
        const std::vector<std::uint8_t> bytes = SpriteFileBytes(sprite);
        tree.Write("sprite/shot_hero.spr", std::string(bytes.begin(), bytes.end()));

        // The lambda runs when a world is made, not here, and reads the fixture through this. The
        // map count is likewise looked up in state_ at each call, so maps added later are counted.
        env_.make_world = [this] {
            auto made = std::make_unique<world_t>(runtime_, port_, environment_, GetReadKindTable(),
                                                  D3D_TextureSizeDivisor, 16.0f / 9.0f);
            made->screen = content_;
            made->field_map_count = [this] { return state_.maps.size(); };
            return made;
        };
    }
    // The order matters: the scene goes first, then the script process and the field's resources,
    // while the device they were made on still exists. The entry points are reset last, since
    // deleting the application still needs them.
    void TearDown() override {
        EffTestRelease(env_);
        script_.reset();
        state_.release_resources();
        CModel::Pass() = ModelPassState{};
        D3D_ShutdownModels();
        delete g_D3DApplication;
        gfx::UseEntryPoints(nullptr);
    }

    // Where `p` lands on the screen under the camera the render left.
    static std::uint32_t pixel_at(const screen_kit::shot_t& shot, const D3DXVECTOR3& p) {
        // Uses the view and projection matrices as they stand, so call it after the render. The
        // point is already in world space, hence the identity world matrix, and it must project
        // inside the shot because the result is cut to whole pixels and used as an index.
        const D3DApplication& app = *g_D3DApplication;
        D3DXMATRIX world;
        D3DXMatrixIdentity(&world);
        const D3DVIEWPORT9 viewport{0, 0, shot.width, shot.height, 0.0f, 1.0f};
        D3DXVECTOR3 s;
        D3DXVec3Project(&s, &p, &viewport, &app.projection, &app.view, &world);
        return shot.at(static_cast<std::uint32_t>(s.x), static_cast<std::uint32_t>(s.y));
    }

    screen_testing::placeholder_tree_t placeholders_;
    morvel_testing::owner_device_t device_;
    tavrin::effect::runtime_t runtime_{&device_, tavrin::effect::sound_env_t{},
                                       effect_testing::kTestSeed};
    tavrin::field::field_state_t state_;
    SFieldEnvironment environment_{16.0f / 9.0f};
    morvel_testing::renderer_port_t port_{state_};
    TypedCharacters typed_;
    RECT content_{0, 0, static_cast<std::int32_t>(screen_kit::kShotWidth),
                  static_cast<std::int32_t>(screen_kit::kShotHeight)};
    efftest_env_t env_{typed_, content_};
    std::unique_ptr<CProcess> script_ = std::make_unique<CProcess>("Script");
};

}  // namespace efftest_shot_test

using namespace efftest_shot_test;

// Checks the picture twice: a few points with loose colour limits, which say what is missing when
// they fail, and then the whole shot against the stored one.
TEST_F(EffTestShot, TheBegunTestWithAnEffectMatchesItsShot) {
    ASSERT_TRUE(EffTestCreate(env_, u"map\\test\\test_05a", u"shot_hero"));
    // The stage's camera keeps its distance and looks at the player.
    EXPECT_FLOAT_EQ(environment_.camera.distance, 70.0f);
    // Tiles around the map and a wall behind it, turned a quarter.
    for (int x = -1; x <= 1; ++x) {
        for (int z = -1; z <= 1; ++z) {
            if (x == 0 && z == 0)
                continue;
            // Picks the tiles in a chequered pattern. The corners have an even sum and match the
            // map in the centre; the four sides have an odd one. For x -1 and z 0 the remainder is
            // -1, which still counts as odd because the test is against zero.
            const char16_t* tile =
                (x + z) % 2 == 0 ? u"map\\test\\test_05a" : u"map\\test\\test_05b";
            ASSERT_TRUE(EffTestAddObject(env_, tile, 5.0f * static_cast<float>(x), 0.0f,
                                         5.0f * static_cast<float>(z), 1.0f, 1.0f, 1.0f, 0.0f, 0.0f,
                                         0.0f));
        }
    }
    // x 7.5 is half a tile step beyond the outer column at 5, so the wall stands along the edge of
    // the floor.
    ASSERT_TRUE(EffTestAddObject(env_, u"map\\test\\test_14a", 7.5f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f,
                                 0.0f, 1.5707964f, 0.0f));
    CEffTest& scene = *env_.process->game();
    scene.player->SetScale(4.0f, 4.0f, 1.0f);

    const float position[3] = {0.0f, 4.0f, -5.0f};
    const float half[2] = {1.5f, 1.5f};
    const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    tavrin::effect::BillboardParam param;
    tavrin::effect::InitBillboardParam(&param, position, half, kEffectColour, uv, 0.0f);
    // The billboard is tied to the same runtime_ that make_world hands to the scene's world, which
    // is how the scene's render comes to draw it.
    tavrin::effect::CBillboard::Register(new tavrin::effect::CBillboard(runtime_, param, 2, 100.0));

    ASSERT_TRUE(EffTestBegin(env_));
    gfx::Device* const d = g_D3DApplication->device;
    // The test renders directly rather than through a process's Draw, so it brackets the drawing
    // itself, and reads the shot back after the scene is closed.
    d->BeginScene();
    ASSERT_TRUE(EffTestRender(env_));
    d->EndScene();
    screen_kit::shot_t shot;
    std::string why;
    ASSERT_TRUE(screen_kit::read_shot(shot, why)) << why;

    // The player at the look-at point, the effect and the floor where the
    // camera puts them.
    const std::uint32_t sprite = pixel_at(shot, D3DXVECTOR3(0.0f, 1.5f, 0.0f));
    // The limits leave room for blending and lighting: the sprite's red of 240 need only exceed
    // 150, and its green of 60 stay under 100.
    EXPECT_GT(Channel(sprite, 16), 150) << std::hex << sprite;
    EXPECT_LT(Channel(sprite, 8), 100) << std::hex << sprite;
    const std::uint32_t effect = pixel_at(shot, D3DXVECTOR3(0.0f, 4.0f, -5.0f));
    EXPECT_GT(Channel(effect, 0), 150) << std::hex << effect;
    EXPECT_GT(Channel(effect, 8), 150) << std::hex << effect;
    EXPECT_LT(Channel(effect, 16), 120) << std::hex << effect;
    // This is the centre of the corner tile at x -1, z -1. Comparing two channels with each other
    // avoids tying the check to the floor's brightness.
    const std::uint32_t floor = pixel_at(shot, D3DXVECTOR3(-5.0f, 0.0f, -5.0f));
    EXPECT_GT(Channel(floor, 8), Channel(floor, 16)) << std::hex << floor;

    // Written before the stored shot is loaded, so the picture is there even when that load fails
    // and ends the test. A failed write does not fail the test.
    if (const char* out = std::getenv("EFFTEST_SHOTS_OUT")) {
        std::string error;
        screen_kit::write_shot(std::filesystem::path(out) / "efftest_scene.png", shot, error);
    }
    screen_kit::shot_t golden;
    ASSERT_TRUE(screen_testing::load_shot(testing_support::test_source_dir() / "effect" /
                                              "efftest" / "fixtures" / "efftest_scene.png",
                                          golden, why))
        << why;
    testing_support::temp_dir dir;
    EXPECT_TRUE(screen_testing::ShotMatches(shot, golden, dir.path() / "efftest_scene.png"));
}
