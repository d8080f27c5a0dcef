// A sprite's picture on the OpenGL back end: a two-coloured part drawn
// plain and mirrored about the sprite's position.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/owner_fixture.h"
#include "device/sprite/sprite.h"
#include "device/sprite_fixture.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"

namespace {

// Full alpha throughout, so blending leaves the colours exact and the pixels can be compared for
// equality.
constexpr D3DCOLOR kRed = 0xFFFF0000u;
constexpr D3DCOLOR kBlue = 0xFF0000FFu;
constexpr D3DCOLOR kBlack = 0xFF000000u;

// Draws one picture twice through the real back end and compares every pixel of the frame, which
// catches a wrong edge, a swapped half or a stray pixel.
TEST(SpritePixels, AMirroredSpriteShowsItsPartTheOtherWayRound) {
    // Must come before the device is created. The final 0 keeps a driver that the environment
    // already chose.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    file_testing::FileTree tree("en-US");
    // 16 x 8: red on the left half, blue on the right.
    platform::image picture{16, 8, platform::pixel_words(16 * 8)};
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x)
            picture.argb[y * 16 + x] = x < 8 ? kRed : kBlue;
    }
    const image_testing::Bytes png = image_testing::PngBytes(picture, true);
    tree.Write("sprite/two.png", std::string(png.begin(), png.end()));
    sprite_testing::SpriteFile f;
    f.textures = {{"two.png", 0}};
    // The part starts at the anchor and extends 16 pixels to the right and 8 up.
    f.parts = {{0, 1, 0, 0, 16, 8, 0, -8}};
    f.animations = {{"show", "p1"}};
    const auto bytes = sprite_testing::SpriteBytes(f);
    tree.Write("sprite/two.spr", std::string(bytes.begin(), bytes.end()));

    ASSERT_TRUE(D3D_CreateDirect3D(false));
    D3DPRESENT_PARAMETERS p = device_testing::OwnerParameters();
    p.BackBufferWidth = 48;
    p.BackBufferHeight = 16;
    ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
    gfx::Device* device = g_D3DApplication->device;
    // Lighting, depth test and culling are switched off so that only the sprite's own colours and
    // placement decide the result; a mirrored quad turns the other way and culling could remove
    // it.
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);

    // Raw pointers, because the sprites have to be deleted by hand before the application that
    // holds the device.
    ISprite* plain = ISprite::Create(u"two", 1);
    ISprite* mirrored = ISprite::Create(u"two", 1);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(mirrored, nullptr);
    // DrawAll takes the sprites from the global list, and kShown marks these two for drawing.
    plain->SetAnimation("show", ISprite::kPlaying | ISprite::kShown, 0.0);
    mirrored->SetAnimation("show", ISprite::kPlaying | ISprite::kShown | ISprite::kMirrorX, 0.0);
    // From x 4 the plain part covers columns 4 to 19, and from the baseline at 12 rows 4 to 11.
    // The mirrored one extends to the left of 44, over columns 28 to 43.
    plain->position = D3DXVECTOR3(4.0f, 12.0f, 0.0f);
    mirrored->position = D3DXVECTOR3(44.0f, 12.0f, 0.0f);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ISprite::DrawAll();
    ASSERT_EQ(device->EndScene(), D3D_OK);

    gfx::Image image;
    ASSERT_EQ(device->ReadBackBuffer(&image), D3D_OK);
    for (std::uint32_t y = 0; y < 16; ++y) {
        for (std::uint32_t x = 0; x < 48; ++x) {
            D3DCOLOR expected = kBlack;
            if (y >= 4 && y < 12) {
                if (x >= 4 && x < 20)
                    expected = x < 12 ? kRed : kBlue;
                else if (x >= 28 && x < 44)
                    expected = x < 36 ? kBlue : kRed;
            }
            ASSERT_EQ(image.At(x, y), expected) << x << ", " << y;
        }
    }
    delete plain;
    delete mirrored;
    delete g_D3DApplication;
}

}  // namespace
