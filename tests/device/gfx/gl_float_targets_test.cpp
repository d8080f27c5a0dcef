// One-channel float render targets (R16F, R32F) on both back ends, their
// pixels in memory, and what a program may call of the states Direct3D
// applies after a pixel shader (the alpha test and the fog) on the OpenGL
// back end.

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/ref.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gfx_program.h"
#include "device/gfx/pixel_format.h"
#include "device/gfx/recording.h"
#include "device/gfx/stored_resources.h"
#include "device/gl_device_fixture.h"
#include "device/rhw_vertices.h"

namespace gl_float_targets {

using device_testing::GlDeviceTest;
using V = device_testing::RhwVertex;

// Checks the one-channel float formats from their bytes in memory up to shader output. The
// FloatFormats tests convert pixels and ask the format rules without a device. FloatTargets runs
// once per format: a program writes depths into a float texture, which is copied to system memory
// and decoded, and a recording backend shows how an adapter's refusal is reported. ProgramStates
// turns to the alpha test and fog: its SetUp installs one program, and each test then changes
// render states and calls draw(), which clears, draws and returns the middle pixel.
TEST(FloatFormats, PixelsKeepTheirValueAndReadAsRed) {
    for (const D3DFORMAT format : {D3DFMT_R16F, D3DFMT_R32F}) {
        EXPECT_TRUE(gfx::IsFloatFormat(format));
        EXPECT_TRUE(gfx::IsOfferedFormat(format));
        EXPECT_FALSE(gfx::FormatHasAlpha(format));
        std::uint8_t bytes[4] = {};
        // Each of these values fits a 16-bit half exactly, so equality holds for both formats;
        // 0.99951171875 is 1 - 1/2048, the last half below 1. The values -2.5 and 1000 show that
        // nothing is clamped to the 0 to 1 range.
        for (const float value : {0.0f, 0.25f, 0.5f, 0.99951171875f, 1.0f, -2.5f, 1000.0f}) {
            gfx::WriteFloatPixel(format, value, bytes);
            EXPECT_EQ(gfx::ReadFloatPixel(format, bytes), value) << value;
        }
        // As colour: red from the value, green, blue and alpha 1.
        gfx::WriteFloatPixel(format, 0.5f, bytes);
        std::uint32_t argb = 0;
        gfx::ReadPixels(format, bytes, 4, 1, 1, &argb);
        // 0.5 * 255 is 127.5, which rounds up to 0x80. The channels the format lacks read as 0xFF.
        EXPECT_EQ(argb, 0xFF80FFFFu);
        const std::uint32_t red = 0xFF330000u;
        gfx::WritePixels(format, &red, 1, 1, bytes, 4);
        // 0x33 is 51, and 51 / 255 is 0.2, which neither binary format can hold exactly, hence the
        // tolerance.
        EXPECT_NEAR(gfx::ReadFloatPixel(format, bytes), 0.2f, 1e-3f);
    }
    EXPECT_EQ(gfx::PixelBytes(D3DFMT_R16F), 2u);
    EXPECT_EQ(gfx::PixelBytes(D3DFMT_R32F), 4u);
}

TEST(FloatFormats, HalvesRoundToNearestAndSaturateToInfinity) {
    std::uint8_t bytes[2] = {};
    // A half has 10 fraction bits, so its neighbours just above 1 are 1/1024 apart and an odd
    // number of 2048ths is a tie. 1 + 3/2048 lies between 1 + 1/1024, whose last bit is odd, and 1
    // + 2/1024, whose last bit is even, so it goes up. 70000 is beyond the range that still rounds
    // to 65504, and 1e-9 is less than half the smallest subnormal.
    const struct {
        float in;
        float out;
    } cases[] = {
        {1.0f + 1.0f / 2048.0f, 1.0f},                  // a tie rounds to even, down
        {1.0f + 3.0f / 2048.0f, 1.0f + 1.0f / 512.0f},  // and up
        {1.0f + 1.0f / 4096.0f, 1.0f},                  // below the tie
        {65504.0f, 65504.0f},                           // the largest half
        {70000.0f, INFINITY},
        {-70000.0f, -INFINITY},
        {5.9604644775390625e-8f, 5.9604644775390625e-8f},  // the smallest subnormal
        {1e-9f, 0.0f},
    };
    for (const auto& c : cases) {
        gfx::WriteFloatPixel(D3DFMT_R16F, c.in, bytes);
        EXPECT_EQ(gfx::ReadFloatPixel(D3DFMT_R16F, bytes), c.out) << c.in;
    }
    // NaN does not compare equal even to itself, so it cannot be a row in the table above.
    gfx::WriteFloatPixel(D3DFMT_R16F, NAN, bytes);
    EXPECT_TRUE(std::isnan(gfx::ReadFloatPixel(D3DFMT_R16F, bytes)));
}

TEST(FloatFormats, OnlyTargetTexturesComeInFloat) {
    for (const D3DFORMAT format : {D3DFMT_R16F, D3DFMT_R32F}) {
        // Of the three render-target kinds, only the plain 2D texture is accepted; cube textures
        // and standalone surfaces are turned down.
        EXPECT_EQ(gfx::CheckFormatRule(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, format), D3D_OK);
        EXPECT_EQ(gfx::CheckFormatRule(D3DUSAGE_RENDERTARGET, D3DRTYPE_CUBETEXTURE, format),
                  D3DERR_NOTAVAILABLE);
        EXPECT_EQ(gfx::CheckFormatRule(D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, format),
                  D3DERR_NOTAVAILABLE);
        // Without the render-target usage, the rule accepts a texture in these formats as well.
        EXPECT_EQ(gfx::CheckFormatRule(0, D3DRTYPE_TEXTURE, format), D3D_OK);
    }
    EXPECT_EQ(gfx::CheckFormatRule(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_G16R16F),
              D3DERR_NOTAVAILABLE);
}

// A program that writes the vertices' depth into red.
constexpr const char* kDepthVertex = R"(
out float v_depth;
void main() {
    gl_Position = d3d_screen(a_position);
    v_depth = a_position.z;
}
)";
// The input has to match the vertex stage's output in name and type for the two to link. Only red
// reaches a one-channel target; the other components just complete the vec4.
constexpr const char* kDepthPixel = R"(
in float v_depth;
out vec4 o_color;
void main() {
    o_color = vec4(v_depth, 0.0, 0.0, 1.0);
}
)";

// Joins the device fixture with the format parameter, so that a test body reads its format from
// GetParam().
class FloatTargets : public GlDeviceTest, public ::testing::WithParamInterface<D3DFORMAT> {};

TEST_P(FloatTargets, AProgramWritesDepthsThatReadBackAsFloats) {
    const D3DFORMAT format = GetParam();
    Ref<gfx::Texture> target;
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT,
                                     target.out()),
              D3D_OK);
    Ref<gfx::Surface> level;
    ASSERT_EQ(target->GetSurfaceLevel(0, level.out()), D3D_OK);
    Ref<gfx::Surface> depth;
    // The depth surface has the same 8 by 8 size as the target, because Direct3D does not allow
    // one smaller than the target it is used with.
    ASSERT_EQ(device_->CreateDepthStencilSurface(8, 8, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, true,
                                                 depth.out()),
              D3D_OK);
    // Setting the target also resets the viewport to its size, so the clear that follows covers
    // the whole 8 by 8 texture.
    ASSERT_EQ(device_->SetRenderTarget(0, level.get()), D3D_OK);
    ASSERT_EQ(device_->SetDepthStencilSurface(depth.get()), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FFFFFFu, 1.0f, 0),
              D3D_OK);
    Ref<gfx::Program> program;
    std::string errors;
    ASSERT_EQ(device_->CreateProgram(kDepthVertex, kDepthPixel, program.out(), &errors), D3D_OK)
        << errors;
    device_->SetProgram(program.get());
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    // The left half at depth 0.3, then a farther quad over all of it.
    const V near_quad[4] = {{-0.5f, -0.5f, 0.3f, 1, 0xFFFFFFFFu},
                            {3.5f, -0.5f, 0.3f, 1, 0xFFFFFFFFu},
                            {-0.5f, 7.5f, 0.3f, 1, 0xFFFFFFFFu},
                            {3.5f, 7.5f, 0.3f, 1, 0xFFFFFFFFu}};
    // This quad spans columns 0 to 7 but only rows 0 to 3. It meets the near quad in the top-left
    // quarter, where it must lose, and leaves the bottom-right quarter at the clear value, so each
    // quarter tests something different.
    const V far_quad[4] = {{-0.5f, -0.5f, 0.6f, 1, 0xFFFFFFFFu},
                           {7.5f, -0.5f, 0.6f, 1, 0xFFFFFFFFu},
                           {-0.5f, 3.5f, 0.6f, 1, 0xFFFFFFFFu},
                           {7.5f, 3.5f, 0.6f, 1, 0xFFFFFFFFu}};
    // The nearer quad is drawn first; in the other order the result would be the same even without
    // a depth test.
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, near_quad, sizeof(V)), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, far_quad, sizeof(V)), D3D_OK);
    device_->SetProgram(nullptr);

    Ref<gfx::Surface> copy;
    // GetRenderTargetData copies without converting, so the destination must be in system memory
    // with the target's size and format.
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(8, 8, format, D3DPOOL_SYSTEMMEM, copy.out()),
              D3D_OK);
    ASSERT_EQ(device_->GetRenderTargetData(level.get(), copy.get()), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto at = [&](int x, int y) {
        // Rows are stepped by the pitch in bytes, which may be larger than 8 pixels' worth, so the
        // offset is computed on a byte pointer and not on floats.
        const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch;
        return gfx::ReadFloatPixel(format, row + x * gfx::PixelBytes(format));
    };
    EXPECT_NEAR(at(1, 1), 0.3f, 1e-3f) << "the nearer depth stays";
    EXPECT_NEAR(at(6, 1), 0.6f, 1e-3f);
    EXPECT_NEAR(at(1, 6), 0.3f, 1e-3f);
    EXPECT_EQ(at(6, 6), 1.0f) << "cleared to 0x00ffffff: red 1";
    // The lambda reads through the locked pointer, so it must not be called after this.
    copy->UnlockRect();
}

TEST_P(FloatTargets, RecordedDevicesMakeThemUnlessTheAdapterRefuses) {
    // Declared before the objects made from it, so it is destroyed after them.
    gfx::RecordingBackend recorder;
    Ref<gfx::Direct3D> d3d;
    ASSERT_EQ(recorder.Create9Ex(D3D_SDK_VERSION, d3d.out()), D3D_OK);
    D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(16, 16);
    Ref<gfx::Device> device;
    ASSERT_EQ(d3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                  &p, nullptr, device.out()),
              D3D_OK);
    Ref<gfx::Texture> texture;
    EXPECT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, GetParam(), D3DPOOL_DEFAULT,
                                    texture.out()),
              D3D_OK);
    // The refusal is added once the device exists and has already made such a texture. The next
    // two calls must still see it, so the list has to be consulted at each request and not copied
    // when the device is created.
    recorder.adapter().refused_formats = {GetParam()};
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET,
                                     D3DRTYPE_TEXTURE, GetParam()),
              D3DERR_NOTAVAILABLE);
    Ref<gfx::Texture> refused;
    EXPECT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, GetParam(), D3DPOOL_DEFAULT,
                                    refused.out()),
              D3DERR_NOTAVAILABLE);
}

INSTANTIATE_TEST_SUITE_P(Formats, FloatTargets, ::testing::Values(D3DFMT_R16F, D3DFMT_R32F),
                         [](const ::testing::TestParamInfo<D3DFORMAT>& info) {
                             // Anything other than R16F is named R32F. GoogleTest needs unique
                             // names within a suite, so a third format needs its own branch here.
                             return info.param == D3DFMT_R16F ? "R16F" : "R32F";
                         });

// --- The states a program applies ------------------------------------------------

constexpr const char* kScreenVertex = R"(
out vec4 v_diffuse;
void main() {
    gl_Position = d3d_screen(a_position);
    v_diffuse = a_diffuse;
}
)";
// The program has to call the alpha test and the fog itself. Writing alpha as 1.0 keeps the vertex
// alpha out of the result: it decides only whether the pixel is drawn.
constexpr const char* kTestedPixel = R"(
in vec4 v_diffuse;
uniform float fog_factor;
out vec4 o_color;
void main() {
    d3d_alpha_test(v_diffuse.a);
    o_color = vec4(d3d_fog(v_diffuse.rgb, fog_factor), 1.0);
}
)";

class ProgramStates : public GlDeviceTest {
protected:
    // The base set-up runs first because the device is used right after it. If the program does
    // not compile, the fatal failure keeps the test body from running, and the message carries the
    // compiler's errors.
    void SetUp() override {
        GlDeviceTest::SetUp();
        std::string errors;
        ASSERT_EQ(device_->CreateProgram(kScreenVertex, kTestedPixel, program_.out(), &errors),
                  D3D_OK)
            << errors;
        device_->SetProgram(program_.get());
        // draw() clears only the colour, so the depth test is kept off to stop depths from an
        // earlier draw affecting the next one.
        device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    }

    // The colour of the middle pixel after a full quad in `colour` over
    // black.
    std::uint32_t draw(D3DCOLOR colour, float fog_factor = 1.0f) {
        // Every call starts from opaque black, so a dropped quad reads as 0xFF000000 and not as
        // the colour of the previous case.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        program_->SetFloats("fog_factor", &fog_factor, 1);
        const V quad[4] = {{-0.5f, -0.5f, 0.5f, 1, colour},
                           {63.5f, -0.5f, 0.5f, 1, colour},
                           {-0.5f, 47.5f, 0.5f, 1, colour},
                           {63.5f, 47.5f, 0.5f, 1, colour}};
        // EXPECT is used because GoogleTest's ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
        return Read().At(32, 24);
    }

    Ref<gfx::Program> program_;
};

TEST_F(ProgramStates, TheAlphaTestCutsAsItsFunctionAndReferenceSay) {
    const D3DCOLOR colour = 0x6000FF00u;  // alpha 96
    EXPECT_EQ(draw(colour), 0xFF00FF00u) << "no test while it is off";
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    // References 96 and 97 sit on either side of the colour's alpha, so an error of one step
    // changes a result. EQUAL is the strictest row: the alpha reaches the shader as a float near
    // 96/255 and must still match the whole-number reference.
    const struct {
        std::uint32_t func;
        std::uint32_t reference;
        bool drawn;
    } cases[] = {
        {D3DCMP_GREATEREQUAL, 96, true}, {D3DCMP_GREATEREQUAL, 97, false}, {D3DCMP_LESS, 96, false},
        {D3DCMP_LESS, 97, true},         {D3DCMP_EQUAL, 96, true},         {D3DCMP_NEVER, 0, false},
        {D3DCMP_ALWAYS, 255, true},
    };
    // The alpha test stays on for the whole loop, and function and reference are both set each
    // time, so no case depends on the one before.
    for (const auto& c : cases) {
        device_->SetRenderState(D3DRS_ALPHAFUNC, c.func);
        device_->SetRenderState(D3DRS_ALPHAREF, c.reference);
        EXPECT_EQ(draw(colour), c.drawn ? 0xFF00FF00u : 0xFF000000u)
            << "function " << c.func << ", reference " << c.reference;
    }
}

TEST_F(ProgramStates, FogBlendsTowardTheFogColourWhileItIsOn) {
    device_->SetRenderState(D3DRS_FOGCOLOR, 0xFFFF0000u);
    // A factor of 0 means full fog, so blue coming back shows that the enable state, and not the
    // factor or the fog colour, decides whether fog applies.
    EXPECT_EQ(draw(0xFF0000FFu, 0.0f), 0xFF0000FFu) << "fog off";
    device_->SetRenderState(D3DRS_FOGENABLE, 1);
    EXPECT_EQ(draw(0xFF0000FFu, 0.0f), 0xFFFF0000u);
    EXPECT_EQ(draw(0xFF0000FFu, 1.0f), 0xFF0000FFu);
    // Halfway between blue and red both channels are 127.5, so either rounding is accepted.
    const std::uint32_t half = draw(0xFF0000FFu, 0.5f);
    EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 128, 2);
    EXPECT_NEAR(static_cast<int>(half & 0xFF), 128, 2);
}

}  // namespace gl_float_targets
