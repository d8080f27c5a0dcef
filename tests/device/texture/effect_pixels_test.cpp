// Effects on the OpenGL back end: the test effect's programs really draw,
// with the parameters set through the effect.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "base/math/d3dx_math.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/owner_fixture.h"
#include "device/test_effect.h"
#include "device/texture/d3d_effect.h"
#include "device/texture/d3dx_effect.h"
#include "support/temp_dir.h"

namespace {

// Draws small quads through the test effect into a 32 x 16 back buffer and compares single pixels
// read back from it. SetUp makes the device, clears it to black and creates the effect. The
// drawing tests set parameters, open the effect with Begin and BeginPass, draw, and close it with
// EndPass and End before reading. Parameters go straight to the inner gfx::Effect, while Begin and
// End go through the D3DEffect that holds it.
constexpr std::uint32_t kWidth = 32;
constexpr std::uint32_t kHeight = 16;

// The order of the members must follow the vertex format given in DrawScreenQuad: position with
// rhw, diffuse colour, one texture coordinate pair. That makes 16 + 4 + 8 = 28 bytes, and sizeof
// is passed as the stride.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};

struct SpaceVertex {
    float x, y, z;
};

class EffectPixels : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be set before Direct3D is created. The final 0 keeps a driver already named in the
        // environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS p = device_testing::OwnerParameters();
        p.BackBufferWidth = kWidth;
        p.BackBufferHeight = kHeight;
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        device_ = g_D3DApplication->device;
        device_->SetRenderState(D3DRS_LIGHTING, 0);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device_->SetRenderState(D3DRS_ZENABLE, 0);
        // Pixels that no quad covers stay opaque black, which the transform test relies on at (8,
        // 8).
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
        const std::u16string path = dir_.write("test_effect.fxo", "compiled").u16string();
        ASSERT_EQ(D3D_CreateEffect(&effect_, path.c_str()), D3D_OK);
    }
    // Runs even when SetUp stopped at a failed assertion, so the effect may still be null. The
    // effect is released while its device still exists.
    void TearDown() override {
        if (effect_)
            effect_->Release();
        delete g_D3DApplication;
    }

    // Pre-transformed quad over pixels [left, right) x [top, bottom) with
    // texture coordinates 0..1.
    void DrawScreenQuad(float left, float top, float right, float bottom, D3DCOLOR color) {
        // Direct3D 9 puts pixel centres at whole coordinates, so the edges move back by half a
        // pixel: left 16 and right 32 become 15.5 and 31.5, covering pixels 16 to 31. The corners
        // are in strip order.
        const ScreenVertex quad[4] = {
            {left - 0.5f, top - 0.5f, 0, 1, color, 0, 0},
            {right - 0.5f, top - 0.5f, 0, 1, color, 1, 0},
            {left - 0.5f, bottom - 0.5f, 0, 1, color, 0, 1},
            {right - 0.5f, bottom - 0.5f, 0, 1, color, 1, 1},
        };
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_EQ(device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex)),
                  D3D_OK);
    }

    gfx::Image Read() {
        gfx::Image image;
        // EXPECT, because ASSERT needs a function that returns void.
        EXPECT_EQ(device_->ReadBackBuffer(&image), D3D_OK);
        return image;
    }

    gfx::Effect& effect() { return *effect_->effect; }

    effect_testing::TestEffectRegistration registration_;
    testing_support::temp_dir dir_;
    gfx::Device* device_ = nullptr;
    D3DEffect* effect_ = nullptr;
};

TEST_F(EffectPixels, FillColoursWithTheParameterAndACommitChangesItMidPass) {
    const D3DXVECTOR4 green(0, 1, 0, 1);
    ASSERT_EQ(effect().SetVector("g_color", &green), D3D_OK);
    ASSERT_EQ(effect_->Begin(), D3D_OK);
    ASSERT_EQ(effect().BeginPass(0), D3D_OK);
    DrawScreenQuad(0, 0, 16, 16, 0xFFFFFFFFu);
    // Half the diffuse colour, in red.
    const D3DXVECTOR4 red(1, 0, 0, 1);
    ASSERT_EQ(effect().SetVector("g_color", &red), D3D_OK);
    // Inside a pass a changed parameter reaches the device only through this call; without it the
    // second quad would still use green.
    ASSERT_EQ(effect().CommitChanges(), D3D_OK);
    DrawScreenQuad(16, 0, 32, 16, 0xFF808080u);
    ASSERT_EQ(effect().EndPass(), D3D_OK);
    ASSERT_EQ(effect_->End(), D3D_OK);

    const gfx::Image image = Read();
    EXPECT_EQ(image.At(3, 5), 0xFF00FF00u);
    // The red parameter times the grey 0x80 diffuse leaves 0x80 in red and nothing in green or
    // blue.
    EXPECT_EQ(image.At(20, 5), 0xFF800000u);
}

TEST_F(EffectPixels, FillReadsTheTextureOfItsSampler) {
    gfx::Texture* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    auto* texels = static_cast<std::uint32_t*>(locked.pBits);
    texels[0] = 0xFF0000FFu;
    texels[1] = 0xFFFFFF00u;
    texture->UnlockRect(0);
    // With point filtering each pixel shows one unmixed texel. Pixel 4 has u = 4.5 / 32 = 0.14, in
    // the blue texel; pixel 28 has 28.5 / 32 = 0.89, in the yellow one.
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    ASSERT_EQ(effect().SetTexture("g_texture", texture), D3D_OK);
    ASSERT_EQ(effect().SetBool("g_use_texture", 1), D3D_OK);
    // From here on the draw depends on the reference held through the effect.
    texture->Release();

    ASSERT_EQ(effect_->Begin(), D3D_OK);
    ASSERT_EQ(effect().BeginPass(0), D3D_OK);
    DrawScreenQuad(0, 0, 32, 16, 0xFFFFFFFFu);
    ASSERT_EQ(effect().EndPass(), D3D_OK);
    ASSERT_EQ(effect_->End(), D3D_OK);

    const gfx::Image image = Read();
    EXPECT_EQ(image.At(4, 8), 0xFF0000FFu);
    EXPECT_EQ(image.At(28, 8), 0xFFFFFF00u);
}

TEST_F(EffectPixels, TransformMovesTheShapeByTheMatrixParameter) {
    ASSERT_EQ(effect().SetTechnique("transform"), D3D_OK);
    const D3DXVECTOR4 white(1, 1, 1, 1);
    ASSERT_EQ(effect().SetVector("g_color", &white), D3D_OK);
    // The left half of clip space, moved right by half the screen.
    D3DXMATRIX move;
    // Moves x from -1..0 to 0..1, which is pixels 16 to 31: pixel 8 stays black and pixel 24 turns
    // white.
    D3DXMatrixTranslation(&move, 1.0f, 0.0f, 0.0f);
    ASSERT_EQ(effect().SetMatrix("g_world_view_projection", &move), D3D_OK);
    const SpaceVertex quad[4] = {{-1, 1, 0.5f}, {0, 1, 0.5f}, {-1, -1, 0.5f}, {0, -1, 0.5f}};
    ASSERT_EQ(effect_->Begin(), D3D_OK);
    ASSERT_EQ(effect().BeginPass(0), D3D_OK);
    ASSERT_EQ(device_->SetFVF(D3DFVF_XYZ), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SpaceVertex)), D3D_OK);
    ASSERT_EQ(effect().EndPass(), D3D_OK);
    ASSERT_EQ(effect_->End(), D3D_OK);

    const gfx::Image image = Read();
    EXPECT_EQ(image.At(8, 8), 0xFF000000u);
    EXPECT_EQ(image.At(24, 8), 0xFFFFFFFFu);
}

TEST_F(EffectPixels, AfterEndTheFixedStagesDrawAgain) {
    const D3DXVECTOR4 green(0, 1, 0, 1);
    ASSERT_EQ(effect().SetVector("g_color", &green), D3D_OK);
    ASSERT_EQ(effect_->Begin(), D3D_OK);
    ASSERT_EQ(effect().BeginPass(0), D3D_OK);
    ASSERT_EQ(effect().EndPass(), D3D_OK);
    ASSERT_EQ(effect_->End(), D3D_OK);
    // If the fill program were still active, the green parameter times this red would give black.
    DrawScreenQuad(0, 0, 32, 16, 0xFFFF0000u);
    EXPECT_EQ(Read().At(10, 10), 0xFFFF0000u);
}

TEST_F(EffectPixels, AProgramThatDoesNotCompileNamesItsPass) {
    gfx::ShaderEffect shader = effect_testing::TestShaderEffect();
    shader.techniques[0].passes[0].pixel_program = "void main() { this is not GLSL }";
    gfx::Effect* broken = nullptr;
    std::string errors;
    EXPECT_EQ(D3DXCreateEffectFromShader(device_, shader, 0, &broken, &errors), E_FAIL);
    EXPECT_EQ(broken, nullptr);
    // A prefix test: what follows is the compiler's own message, which differs between drivers.
    EXPECT_EQ(errors.rfind("technique fill, pass p0: pixel program: ", 0), 0u) << errors;
}

}  // namespace
