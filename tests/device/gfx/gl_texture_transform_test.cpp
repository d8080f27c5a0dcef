// Texture-coordinate transforms and the depth bias in the OpenGL back end:
// a stage's coordinates go through its texture matrix with Direct3D's
// padding (a 2D set as (u, v, 1, 0), so the third row translates), two
// stages read one set each with a matrix of its own, PROJECTED divides by
// the last result, and the depth bias becomes a polygon offset.

#include <bit>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "device/gfx/depth_bias.h"
#include "device/gl_device_fixture.h"

namespace gl_texture_transform_test {

namespace {

// Samples a two-texel texture, red on the left and blue on the right, so that the colour of one
// pixel tells which half a transformed coordinate fell in. The fixture builds the texture and the
// state of stage 0, Transform sets a matrix together with its flags, and Draw covers the target
// and returns its middle pixel. Device state lasts from one draw to the next within a test, so
// each expectation depends on the calls before it. The depth bias is checked both as plain
// arithmetic and by drawing two quads at the same depth.
constexpr D3DCOLOR kLeft = 0xFFFF0000u;   // texel u 0..0.5
constexpr D3DCOLOR kRight = 0xFF0000FFu;  // texel u 0.5..1

// The field order follows kFvf: position with rhw, diffuse colour, then one two-dimensional set.
// DrawPrimitiveUP gets sizeof(Vertex) as the stride, so a field added here needs its flag there.
struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr std::uint32_t kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

class TextureTransform : public device_testing::GlDeviceTest {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        ASSERT_EQ(device_->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture_->LockRect(0, &locked, nullptr, 0), D3D_OK);
        static_cast<std::uint32_t*>(locked.pBits)[0] = kLeft;
        static_cast<std::uint32_t*>(locked.pBits)[1] = kRight;
        ASSERT_EQ(texture_->UnlockRect(0), D3D_OK);
        device_->SetRenderState(D3DRS_ZENABLE, 0);
        for (std::uint32_t s = 0; s < 2; ++s) {
            // Point sampling returns whole texels, so the tests can compare colours exactly; a
            // blend of red and blue would equal neither constant.
            device_->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_POINT);
            device_->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        }
        device_->SetTexture(0, texture_);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    }
    void TearDown() override {
        // TearDown also runs after a failed ASSERT in SetUp, when the texture may still be null.
        // The texture goes before the base class takes the device down.
        if (texture_)
            texture_->Release();
        GlDeviceTest::TearDown();
    }

    // A quad over the whole target whose every vertex has (u, v), at depth z;
    // the pixel in the middle.
    std::uint32_t Draw(float u, float v, float z = 0.0f, D3DCOLOR diffuse = 0xFFFFFFFFu) {
        // Direct3D 9 puts pixel centres at whole coordinates, so edges at -0.5, 63.5 and 47.5
        // cover columns 0 to 63 and rows 0 to 47 exactly. Equal (u, v) at the four corners keeps
        // the coordinate constant over the quad.
        const Vertex q[4] = {{-0.5f, -0.5f, z, 1, diffuse, u, v},
                             {63.5f, -0.5f, z, 1, diffuse, u, v},
                             {-0.5f, 47.5f, z, 1, diffuse, u, v},
                             {63.5f, 47.5f, z, 1, diffuse, u, v}};
        EXPECT_EQ(device_->SetFVF(kFvf), D3D_OK);
        EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(Vertex)), D3D_OK);
        // The alpha is forced to opaque so that only red, green and blue decide a comparison.
        return Read().At(32, 24) | 0xFF000000u;
    }

    // An ASSERT that fails in here leaves only this helper; the calling test goes on.
    void Transform(std::uint32_t stage, const D3DMATRIX& m, std::uint32_t flags) {
        ASSERT_EQ(
            device_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), &m),
            D3D_OK);
        ASSERT_EQ(device_->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, flags),
                  D3D_OK);
    }

    gfx::Texture* texture_ = nullptr;
};

}  // namespace

TEST_F(TextureTransform, TheThirdRowMovesTwoDimensionalCoordinates) {
    D3DMATRIX m = Identity();
    // With the padding, u becomes 0.25 * 1 + 1 * 0.5 = 0.75, which is in the blue half.
    m._31 = 0.5f;
    EXPECT_EQ(Draw(0.25f, 0.5f), kLeft) << "no transform before the flags are set";
    Transform(0, m, D3DTTFF_COUNT2);
    EXPECT_EQ(Draw(0.25f, 0.5f), kRight);
    Transform(0, m, D3DTTFF_DISABLE);
    EXPECT_EQ(Draw(0.25f, 0.5f), kLeft) << "the transform is off again";
}

TEST_F(TextureTransform, ScaleAndRotationUseTheUpperRows) {
    D3DMATRIX m = Identity();
    m._11 = 3.0f;  // 0.25 becomes 0.75
    Transform(0, m, D3DTTFF_COUNT2);
    EXPECT_EQ(Draw(0.25f, 0.5f), kRight);
    // Here u' = v and v' = u: (0.25, 0.75) samples at u 0.75, blue, and (0.75, 0.25) at 0.25, red.
    // Without the swap both colours would be the other way round.
    D3DMATRIX swap{};  // u from v
    swap._21 = 1.0f;
    swap._12 = 1.0f;
    swap._33 = swap._44 = 1.0f;
    Transform(0, swap, D3DTTFF_COUNT2);
    EXPECT_EQ(Draw(0.25f, 0.75f), kRight);
    EXPECT_EQ(Draw(0.75f, 0.25f), kLeft);
}

TEST_F(TextureTransform, ProjectedCoordinatesAreDividedByTheLastResult) {
    D3DMATRIX m = Identity();
    m._33 = 2.0f;  // the third result: 2 for (u, v, 1, 0)
    Transform(0, m, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
    EXPECT_EQ(Draw(1.5f, 0.5f), kRight) << "1.5 / 2";
    EXPECT_EQ(Draw(0.5f, 0.5f), kLeft) << "0.5 / 2";
}

TEST_F(TextureTransform, TwoStagesReadOneSetEachThroughTheirOwnMatrix) {
    // Stage 1 multiplies stage 0's colour by its texture: red x blue is
    // black, red x red stays red.
    device_->SetTexture(1, texture_);
    // Stage 1 reads set 1 by default, but the vertices carry only set 0.
    device_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    D3DMATRIX shift = Identity();
    shift._31 = 0.5f;
    Transform(1, shift, D3DTTFF_COUNT2);
    EXPECT_EQ(Draw(0.25f, 0.5f), 0xFF000000u) << "stage 0 red, stage 1 blue";
    Transform(0, shift, D3DTTFF_COUNT2);
    // Stage 0 must keep the 0.5 it was given before this change. If it followed the variable, both
    // stages would sample red and the result would be red, not black.
    shift._31 = 0.0f;
    Transform(1, shift, D3DTTFF_COUNT2);
    EXPECT_EQ(Draw(0.25f, 0.5f), 0xFF000000u) << "stage 0 blue, stage 1 red";
    shift._31 = 0.5f;
    Transform(1, shift, D3DTTFF_COUNT2);
    EXPECT_EQ(Draw(0.25f, 0.5f), kRight) << "both blue";
}

TEST(DepthBias, WholeNumbersPullNearerAndFloatsPushAway) {
    const struct {
        std::uint32_t bias;
        float slope;
        std::uint32_t bits;
        // The factor is the slope unchanged. A whole-number bias is negated, 3 giving -3 units,
        // while a float bias is scaled by two to the power of the depth bits: 0.5 * 65536 = 32768
        // at 16 bits. A NaN bias and an infinite slope both give 0.
        gfx::DepthOffset offset;
    } cases[] = {
        {0, 0.0f, 24, {0.0f, 0.0f}},
        {3, 0.0f, 24, {0.0f, -3.0f}},
        {16, 1.5f, 16, {1.5f, -16.0f}},
        {std::bit_cast<std::uint32_t>(0.5f), 0.0f, 16, {0.0f, 32768.0f}},
        {std::bit_cast<std::uint32_t>(-0.25f), 0.0f, 24, {0.0f, -4194304.0f}},
        {std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN()),
         std::numeric_limits<float>::infinity(),
         24,
         {0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        const gfx::DepthOffset offset =
            gfx::DepthOffsetOf(c.bias, std::bit_cast<std::uint32_t>(c.slope), c.bits);
        EXPECT_EQ(offset, c.offset)
            << c.bias << " " << c.slope << ": " << offset.factor << ", " << offset.units;
    }
}

TEST_F(TextureTransform, ADepthBiasLetsACoplanarDrawWinOrLose) {
    device_->SetRenderState(D3DRS_ZENABLE, 1);
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // The colour comes from the vertices here, so the two quads differ only in diffuse colour and
    // bias.
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    auto second_wins = [&](std::uint32_t bias, D3DCMPFUNC func) {
        // Depth is cleared to 1.0 on every run, so the first quad at 0.5 passes under either
        // comparison and nothing carries over from the run before.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device_->SetRenderState(D3DRS_ZFUNC, func);
        device_->SetRenderState(D3DRS_DEPTHBIAS, 0);
        Draw(0.0f, 0.0f, 0.5f, kLeft);
        device_->SetRenderState(D3DRS_DEPTHBIAS, bias);
        const std::uint32_t pixel = Draw(0.0f, 0.0f, 0.5f, kRight);
        device_->SetRenderState(D3DRS_DEPTHBIAS, 0);
        return pixel == kRight;
    };
    EXPECT_FALSE(second_wins(0, D3DCMP_LESS)) << "equal depth fails LESS";
    EXPECT_TRUE(second_wins(4, D3DCMP_LESS)) << "four steps nearer";
    EXPECT_TRUE(second_wins(0, D3DCMP_LESSEQUAL));
    // The float moves the second quad from 0.5 to about 0.51, so it fails even LESSEQUAL, which
    // the unbiased quad above passes.
    EXPECT_FALSE(second_wins(std::bit_cast<std::uint32_t>(0.01f), D3DCMP_LESSEQUAL))
        << "pushed away by a hundredth of the range";
}

}  // namespace gl_texture_transform_test
