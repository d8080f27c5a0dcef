// Fogged sprite puppets drawn headless by OpenGL over a model floor under
// linear fog: one before the fog start (drawn as it is), one inside the
// fog (the fog colour laid over its solid pixels, its soft border faded)
// and one beyond the fog end (gone into the fog colour, like the floor
// there). Compared with the stored shot (looked at before it was stored)
// and with colours worked out from the fog factors.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gl_backend.h"
#include "device/model/d3d_object.h"
#include "device/render_container.h"
#include "device/sprite/sprite.h"
#include "device/sprite/sprite_writer.h"
#include "device/texture/view_snapshot.h"
#include "platform/png_writer.h"
#include "puppet/sprite_holder.h"
#include "screen/kit/shot_assert.h"
#include "support/file_tree.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "tools/screen_kit/shot.h"
#include "tools/screen_kit/x_text.h"

namespace puppet_sprite_draw_shot_test {

using tavrin::basic_string_t;
using tavrin::puppet::sprite_t;

// Colours are 0xAARRGGBB with full alpha. The three stand well apart from one another and from the
// clear colour 0xFF101820 in Draw, so a sampled pixel shows which of them it carries.
constexpr std::uint32_t kRed = 0xFFE02020u;
constexpr std::uint32_t kFogColour = 0xFF8090A0u;
constexpr std::uint32_t kFloor = 0xFF606060u;
// Start and end are distances from the eye. Draw hands them to the device and FactorAt works out
// the expected colours from them, so both sides must keep using these constants.
constexpr float kFogStart = 10.0f;
constexpr float kFogEnd = 26.0f;
const D3DXVECTOR3 kEye(0.0f, 4.0f, -12.0f);

// Fog start and end are passed to SetRenderState as the bits of a float inside a 32-bit integer. A
// plain cast would turn 10.0f into 10, while the copy gives 0x41200000.
std::uint32_t Bits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The result is an int so that differences between two channels can go negative in NearColour.
int Channel(std::uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 0xFF);
}

// `over` laid over `under` with alpha k (0-255).
std::uint32_t Mix(std::uint32_t under, std::uint32_t over, int k) {
    // The result is opaque whatever the alpha of the inputs. With k 0 it has the colour of
    // `under`, with k 255 that of `over`.
    std::uint32_t out = 0xFF000000u;
    for (const int shift : {16, 8, 0}) {
        // Worked in doubles and rounded once at the end: red 224 under fog 128 at k 134 gives
        // 67.26 + 106.29 = 173.55, stored as 174.
        const double c =
            Channel(over, shift) * k / 255.0 + Channel(under, shift) * (255 - k) / 255.0;
        out |= static_cast<std::uint32_t>(std::lround(c)) << shift;
    }
    return out;
}

// Encodes a square image with a rim of `edge` around a middle of `inside`. For size 32 and border
// 4 the rim takes columns and rows 0-3 and 28-31, which leaves 24 by 24 inner pixels.
std::string Png(std::uint32_t size, std::uint32_t border, std::uint32_t inside,
                std::uint32_t edge) {
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            const bool rim = x < border || y < border || x >= size - border || y >= size - border;
            pixels.push_back(rim ? edge : inside);
        }
    }
    std::vector<std::uint8_t> bytes;
    // A function that returns a value cannot use ASSERT_TRUE, so a failed encoding is recorded
    // here and the test goes on with whatever bytes there are.
    EXPECT_TRUE(platform::encode_png(size, size, pixels, true, &bytes));
    return std::string(bytes.begin(), bytes.end());
}

class SpriteFogShot : public ::testing::Test {
protected:
    void SetUp() override {
        // The entry points are chosen before the device is opened, so that opening it already goes
        // through OpenGL.
        gfx::UseEntryPoints(&gfx::OpenGlEntryPoints());
        ASSERT_TRUE(screen_kit::open_drawing_device(screen_kit::kShotWidth, screen_kit::kShotHeight,
                                                    false, true));
        const D3DXVECTOR3 at(0.0f, 1.0f, 4.0f), up(0.0f, 1.0f, 0.0f);
        D3D_SetCamera(&kEye, &at, &up);
        D3D_SetProjection(0.8f, 16.0f / 9.0f, 1.0f, 100.0f);
        // The viewport has the size of the shot, so the coordinates PixelAt projects to are also
        // pixel positions in the picture.
        const D3DVIEWPORT9 viewport{0,    0,   screen_kit::kShotWidth, screen_kit::kShotHeight,
                                    0.0f, 1.0f};
        D3D_SetViewport(&viewport);
        // Camera and projection are both set by now; PixelAt later projects with the view and
        // projection matrices kept in the application.
        D3D_UpdateSceneMatrices();
        view_.eye = kEye;
    }

    // Goes from users to owners: sprites and floor are let go while the device still exists, then
    // the models, then the application, and the entry points last. Left to the member destructors,
    // the holders would outlive the device.
    void TearDown() override {
        holders_.clear();
        if (floor_ != nullptr)
            floor_->Release();
        D3D_ShutdownModels();
        delete g_D3DApplication;
        gfx::UseEntryPoints(nullptr);
    }

    static gfx::Device* device() { return g_D3DApplication->device; }

    // A floor from x -30 to 30 and z -8 to 40 in cells of 2 units, so that
    // the vertex fog follows the distance closely.
    void LoadFloor() {
        // Written beside the mesh file, whose material names the texture without a folder.
        std::vector<std::uint32_t> grey(16, kFloor);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(platform::encode_png(4, 4, grey, true, &bytes));
        tree_.Write("mesh/floor/grey.png", std::string(bytes.begin(), bytes.end()));
        screen_kit::x_mesh_t mesh;
        mesh.name = "Floor";
        mesh.materials = {{"floor", 0xFFFFFFFFu, "grey.png"}};
        // Gives 24 rows of 30 cells. Steps of 2 are exact in a float, so neighbouring cells share
        // the same edge coordinates and leave no gaps.
        for (float z = -8.0f; z < 40.0f; z += 2.0f) {
            for (float x = -30.0f; x < 30.0f; x += 2.0f) {
                mesh.add_quad({x, 0.0f, z}, {x, 0.0f, z + 2.0f}, {x + 2.0f, 0.0f, z + 2.0f},
                              {x + 2.0f, 0.0f, z}, {0.0f, 1.0f, 0.0f}, 0);
            }
        }
        screen_kit::x_frame_t frame;
        frame.name = "Floor";
        frame.meshes.push_back(std::move(mesh));
        tree_.Write("mesh/floor/floor.x", screen_kit::write_x_text({frame}));
        // A failing ASSERT leaves this helper but not the test that called it, so floor_ may still
        // be null later; Draw and TearDown check for that.
        ASSERT_EQ(D3D_LoadObject(u"mesh\\floor\\floor.x", &floor_, 0), S_OK);
    }

    // A fogged sprite puppet 2 units tall standing at `at`: a 32-pixel red
    // square with a 4-pixel border at alpha 0x60.
    sprite_t& AddSprite(const D3DXVECTOR3& at) {
        // The image and sprite files are written for the first sprite and shared by the later
        // ones. The border alpha 0x60 (96) lies below the body's alpha reference of 128, so the
        // border counts as soft.
        if (holders_.empty()) {
            tree_.Write("sprite/square.png", Png(32, 4, kRed, 0x60E02020u));
            SpriteFileContent f;
            f.magic = "SPX0";
            f.textures = {{"square.png", 0}};
            // The part takes the whole 32 by 32 image and is shifted by -16 and -32, which puts
            // the anchor at the middle of the bottom edge: the sprite stands on its position.
            f.parts = {{0, 1, 0, 0, 32, 32, -16, -32}};
            f.animations = {{"show", "p1"}};
            const std::vector<std::uint8_t> bytes = SpriteFileBytes(f);
            tree_.Write("sprite/square.spr", std::string(bytes.begin(), bytes.end()));
        }
        const basic_string_t<char16_t> name(u"square");
        const tavrin::puppet::sprite_holder_request_t request{name, true, 0, 1, nullptr};
        std::unique_ptr<tavrin::puppet::holder_t> made =
            tavrin::puppet::make_sprite_holder(request, random_);
        // A plain pointer kept for the calls below. The object stays at its address when the owner
        // moves into the vector and when the vector grows, so the returned reference holds until
        // TearDown.
        auto* holder = dynamic_cast<sprite_t*>(made.get());
        EXPECT_NE(holder, nullptr);
        holders_.push_back(std::move(made));
        EXPECT_NE(holder->sprite(), nullptr);
        EXPECT_TRUE(holder->play(basic_string_t<char>("show"), 0.0, false));
        holder->set_fogged(true);
        const float position[3] = {at.x, at.y, at.z};
        // At scale 1, 64 sprite pixels make one world unit, so 32 pixels at scale 4 are 2 units.
        const float scale[2] = {4.0f, 4.0f};
        holder->set_transform(&view_, position, scale, 0.0f, NAN, NAN, 0xFFFFFFFFu);
        return *holder;
    }

    // The floor under device fog, then the sprites (farthest first) in the
    // body pass.
    screen_kit::shot_t Draw() {
        gfx::Device* d = device();
        // The stencil is cleared along with colour and depth, because the fogged sprites mark
        // their solid pixels in it.
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF101820u,
                 1.0f, 0);
        d->BeginScene();
        d->SetRenderState(D3DRS_LIGHTING, 0);
        // Without culling the floor shows whichever way its quads are wound.
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_FOGENABLE, 1);
        d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
        // The fog states must be in place before the sprites are rendered: a fogged holder reads
        // mode, start and end back from the device to find its own factor.
        d->SetRenderState(D3DRS_FOGSTART, Bits(kFogStart));
        d->SetRenderState(D3DRS_FOGEND, Bits(kFogEnd));
        d->SetRenderState(D3DRS_FOGCOLOR, kFogColour);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        if (floor_ != nullptr)
            floor_->Render();
        // The body pass turns blending on but leaves the blend factors to its caller, so they are
        // set here.
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        const tavrin::render::context_t body{&view_, 1, 1, true, false};
        // Holders are kept nearest first, so walking backwards draws the farthest first, as
        // blended soft pixels need what lies behind them to be there already.
        for (auto it = holders_.rbegin(); it != holders_.rend(); ++it)
            static_cast<sprite_t&>(**it).render(body, 255, params_);
        d->EndScene();
        screen_kit::shot_t shot;
        std::string why;
        EXPECT_TRUE(screen_kit::read_shot(shot, why)) << why;
        return shot;
    }

    // The pixel where the world point `p` shows.
    static std::uint32_t PixelAt(const screen_kit::shot_t& shot, const D3DXVECTOR3& p) {
        // The world matrix is the identity because the point is already in world space. The point
        // has to lie in front of the eye and on the screen, since the result is cut to unsigned
        // pixel numbers.
        const D3DApplication& app = *g_D3DApplication;
        D3DXMATRIX world;
        D3DXMatrixIdentity(&world);
        D3DXVECTOR3 s;
        D3DXVec3Project(&s, &p, &app.viewport, &app.projection, &app.view, &world);
        return shot.at(static_cast<std::uint32_t>(s.x), static_cast<std::uint32_t>(s.y));
    }

    // 1 at the fog start and 0 at its end, deliberately not clamped, so the test can check that a
    // position lies before the start (above 1) or beyond the end (below 0).
    static float FactorAt(const D3DXVECTOR3& p) {
        const D3DXVECTOR3 d = kEye - p;
        const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        return (kFogEnd - distance) / (kFogEnd - kFogStart);
    }

    // Tells the renderer that there is nothing to invert and nothing published, so the sprites
    // stay where set_transform put them. get_params leaves its outputs untouched.
    class Params final : public tavrin::puppet::render_param_t {
    public:
        bool is_inverted() override { return false; }
        bool has_params() override { return false; }
        void get_params(float (&)[3], float&, float&) override {}
    };

    file_testing::LogLines log_;
    file_testing::FileTree tree_{"en-US"};
    tavrin::graphic::view_t view_;
    Params params_;
    D3DObject* floor_ = nullptr;
    // Nearest first.
    std::vector<std::unique_ptr<tavrin::puppet::holder_t>> holders_;
    // Fixed seeds give each run the same sequence.
    tavrin::Xorshift::xorshift_t<64> random_{1u, 2u};
};

// Compares red, green and blue one by one and ignores alpha. The tolerance is inclusive: 3 around
// 0xE0 accepts 0xDD to 0xE3.
MATCHER_P2(NearColour, want, tolerance, "") {
    for (const int shift : {16, 8, 0}) {
        if (std::abs(Channel(arg, shift) - Channel(want, shift)) > tolerance) {
            *result_listener << std::hex << "0x" << arg << " is not near 0x" << want;
            return false;
        }
    }
    return true;
}

TEST_F(SpriteFogShot, SpritesFadeIntoTheFogBeforeItsStartInsideItAndBeyondItsEnd) {
    LoadFloor();
    // Distances from the eye are about 9.80, 18.44 and 30.68, which gives factors of 1.01, 0.47
    // and -0.29. They are added nearest first, the order Draw relies on.
    const D3DXVECTOR3 near_at(-4.0f, 0.0f, -4.0f), inside_at(0.0f, 0.0f, 6.0f),
        beyond_at(5.0f, 0.0f, 18.0f);
    AddSprite(near_at);
    AddSprite(inside_at);
    AddSprite(beyond_at);
    // Guards the scene itself: if the eye, the fog range or a position is changed, these stop the
    // test before colours are compared under wrong assumptions.
    ASSERT_GT(FactorAt(near_at), 1.0f);
    ASSERT_GT(FactorAt(inside_at), 0.0f);
    ASSERT_LT(FactorAt(inside_at), 1.0f);
    ASSERT_LT(FactorAt(beyond_at), 0.0f);
    const screen_kit::shot_t shot = Draw();

    // The middles of the squares (1 unit up): solid pixels.
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    EXPECT_THAT(PixelAt(shot, near_at + up), NearColour(kRed, 3)) << "no fog before its start";
    // The factor is taken at the anchor and not at the sampled middle, since a sprite has one
    // factor for its whole area. Here 0.4726 gives k = trunc(134.498 + 0.5) = 134.
    const float f = FactorAt(inside_at);
    const int k = static_cast<int>((1.0f - f) * 255.0f + 0.5f);
    EXPECT_THAT(PixelAt(shot, inside_at + up), NearColour(Mix(kRed, kFogColour, k), 4))
        << "the fog colour at 1 - f over the solid pixels";
    EXPECT_THAT(PixelAt(shot, beyond_at + up), NearColour(kFogColour, 3))
        << "all fog beyond its end";
    EXPECT_THAT(PixelAt(shot, beyond_at + D3DXVECTOR3(0.0f, 0.0f, 2.0f)), NearColour(kFogColour, 3))
        << "the floor there is all fog too";

    testing_support::temp_dir dir;
    screen_kit::shot_t golden;
    std::string why;
    // The colour checks come before this, so they are reported even when the stored shot cannot be
    // loaded.
    ASSERT_TRUE(screen_testing::load_shot(
        testing_support::test_source_dir() / "puppet/fixtures/sprite_fog.png", golden, why))
        << why;
    EXPECT_TRUE(screen_testing::ShotMatches(shot, golden, dir.path() / "sprite_fog.png"));
}

}  // namespace puppet_sprite_draw_shot_test
