// The device state rules shared by both back ends: Direct3D's defaults, which
// numbers are valid, lights and texture references.

#include "device/gfx/device_state.h"

#include <bit>

#include <gtest/gtest.h>

#include "device/gfx/gfx.h"

namespace {

using gfx::DeviceState;

// The value is a plain 32-bit number, since Direct3D passes float states such as D3DRS_FOGEND as
// the bits of the float.
struct Default {
    D3DRENDERSTATETYPE state;
    std::uint32_t value;
};

TEST(DeviceState, RenderStatesStartAtDirect3DDefaults) {
    DeviceState s;
    // The first argument says whether there is a depth buffer, and the default of D3DRS_ZENABLE
    // follows it: D3DZB_TRUE here, D3DZB_FALSE after the second Reset below.
    s.Reset(true, 640, 480);
    const Default defaults[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_ZWRITEENABLE, 1},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_ALPHABLENDENABLE, 0},
        {D3DRS_LIGHTING, 1},
        {D3DRS_FOGEND, std::bit_cast<std::uint32_t>(1.0f)},
        {D3DRS_STENCILMASK, 0xFFFFFFFF},
        {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
        {D3DRS_COLORWRITEENABLE, 0xF},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
    };
    for (const Default& d : defaults) {
        // Starts from a value no row expects, so a getter that returned D3D_OK without writing
        // would be caught.
        std::uint32_t value = 0xDEADBEEF;
        ASSERT_EQ(s.GetRenderState(d.state, &value), D3D_OK) << d.state;
        EXPECT_EQ(value, d.value) << "render state " << d.state;
    }
    s.Reset(false, 640, 480);
    // Starts at 1, the value of D3DZB_TRUE, so the check passes only if the getter writes the new
    // default over it.
    std::uint32_t z = 1;
    s.GetRenderState(D3DRS_ZENABLE, &z);
    EXPECT_EQ(z, static_cast<std::uint32_t>(D3DZB_FALSE));
}

TEST(DeviceState, StagesAndSamplersStartAtDirect3DDefaults) {
    // There is no Reset in this test: a newly constructed state must already hold the defaults.
    DeviceState s;
    std::uint32_t v = 0;
    s.GetTextureStageState(0, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, static_cast<std::uint32_t>(D3DTOP_MODULATE));
    // Stage 0 modulates while stage 1 is disabled. The first disabled stage ends the texture
    // cascade, so by default one stage takes part in a draw.
    s.GetTextureStageState(1, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, static_cast<std::uint32_t>(D3DTOP_DISABLE));
    s.GetTextureStageState(0, D3DTSS_ALPHAOP, &v);
    EXPECT_EQ(v, static_cast<std::uint32_t>(D3DTOP_SELECTARG1));
    // The default coordinate set of a stage is its own number, so this default cannot be one
    // constant shared by the stages.
    s.GetTextureStageState(3, D3DTSS_TEXCOORDINDEX, &v);
    EXPECT_EQ(v, 3u);
    s.GetTextureStageState(2, D3DTSS_COLORARG1, &v);
    EXPECT_EQ(v, D3DTA_TEXTURE);
    s.GetSamplerState(5, D3DSAMP_ADDRESSU, &v);
    EXPECT_EQ(v, static_cast<std::uint32_t>(D3DTADDRESS_WRAP));
    // Vertex texture samplers are numbered from 257, far above the pixel samplers 0 to 15. The
    // state has to map them to their own slots instead of indexing by the raw number.
    s.GetSamplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MAXANISOTROPY, &v);
    EXPECT_EQ(v, 1u);
}

TEST(DeviceState, EveryStateReadsBackWhatWasSet) {
    DeviceState s;
    ASSERT_EQ(s.SetRenderState(D3DRS_ALPHAREF, 0x7F), D3D_OK);
    // Stage 7 and, below, sampler 15 and world matrix 255 are the last valid indices. The next
    // test tries the number after each of them.
    ASSERT_EQ(s.SetTextureStageState(7, D3DTSS_CONSTANT, 0x11223344), D3D_OK);
    ASSERT_EQ(s.SetSamplerState(15, D3DSAMP_BORDERCOLOR, 0xFF00FF00), D3D_OK);
    std::uint32_t v = 0;
    s.GetRenderState(D3DRS_ALPHAREF, &v);
    EXPECT_EQ(v, 0x7Fu);
    s.GetTextureStageState(7, D3DTSS_CONSTANT, &v);
    EXPECT_EQ(v, 0x11223344u);
    s.GetSamplerState(15, D3DSAMP_BORDERCOLOR, &v);
    EXPECT_EQ(v, 0xFF00FF00u);
    D3DMATRIX m{};
    m._43 = 5.0f;
    // D3DTS_WORLDMATRIX(255) is 256 + 255 = 511, the highest transform number accepted.
    ASSERT_EQ(s.SetTransform(D3DTS_WORLDMATRIX(255), &m), D3D_OK);
    D3DMATRIX back{};
    s.GetTransform(D3DTS_WORLDMATRIX(255), &back);
    EXPECT_EQ(back._43, 5.0f);
}

TEST(DeviceState, UnknownNumbersAreInvalidCallsAndChangeNothing) {
    DeviceState s;
    std::uint32_t v = 0;
    // 10 falls in a gap of the render state numbering, so a bare upper limit is not enough to
    // validate a state. 256 on the next line lies past the end.
    EXPECT_EQ(s.SetRenderState(static_cast<D3DRENDERSTATETYPE>(10), 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(s.GetRenderState(static_cast<D3DRENDERSTATETYPE>(256), &v), D3DERR_INVALIDCALL);
    EXPECT_EQ(s.SetTextureStageState(8, D3DTSS_COLOROP, 1), D3DERR_INVALIDCALL);
    // The stage state numbers have a gap as well: 12 comes directly after D3DTSS_TEXCOORDINDEX,
    // which is 11.
    EXPECT_EQ(s.SetTextureStageState(0, 12, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(s.SetSamplerState(16, D3DSAMP_ADDRESSU, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(s.SetSamplerState(0, 14, 1), D3DERR_INVALIDCALL);
    D3DMATRIX m{};
    // 1 lies just below D3DTS_VIEW, which is 2, and 512 is one past the last world matrix.
    EXPECT_EQ(s.SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(1), &m), D3DERR_INVALIDCALL);
    EXPECT_EQ(s.SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(512), &m), D3DERR_INVALIDCALL);
    // The state itself is valid, so this refusal is for the null output pointer alone.
    EXPECT_EQ(s.GetRenderState(D3DRS_ZENABLE, nullptr), D3DERR_INVALIDCALL);
}

TEST(DeviceState, ViewportMustLieInsideTheTarget) {
    DeviceState s;
    // Touches the edges exactly: 10 + 630 = 640 and 10 + 470 = 480. The next viewport is one pixel
    // wider and ends at 641.
    const D3DVIEWPORT9 inside{10, 10, 630, 470, 0.0f, 1.0f};
    const D3DVIEWPORT9 wider{10, 10, 631, 470, 0.0f, 1.0f};
    // In 32 bits 0xFFFFFFF0 + 0x20 wraps round to 0x10, which would seem to fit in 640. The range
    // test must therefore not rely on the wrapped sum.
    const D3DVIEWPORT9 wraps{0xFFFFFFF0u, 0, 0x20, 10, 0.0f, 1.0f};
    EXPECT_EQ(s.SetViewport(&inside, 640, 480), D3D_OK);
    EXPECT_EQ(s.SetViewport(&wider, 640, 480), D3DERR_INVALIDCALL);
    EXPECT_EQ(s.SetViewport(&wraps, 640, 480), D3DERR_INVALIDCALL);
    D3DVIEWPORT9 back{};
    s.GetViewport(&back);
    // The two refused viewports came after the accepted one, so a width of 630 shows that a
    // refusal leaves the stored viewport alone.
    EXPECT_EQ(back.Width, 630u);
}

TEST(DeviceState, AtMostEightLightsAreEnabledAndUnsetOnesGetTheDefaultLight) {
    DeviceState s;
    // Enables lights 0, 10, up to 70. The limit counts enabled lights and not indices, and an
    // index never set before may be enabled.
    for (std::uint32_t i = 0; i < 8; ++i)
        ASSERT_EQ(s.LightEnable(i * 10, 1), D3D_OK);
    EXPECT_EQ(s.LightEnable(100, 1), D3DERR_INVALIDCALL);
    // With eight lights on, enabling one of them again must not count as a ninth.
    EXPECT_EQ(s.LightEnable(0, 1), D3D_OK);  // already on
    // Switching light 0 off frees the place that light 100, refused above, can then take.
    EXPECT_EQ(s.LightEnable(0, 0), D3D_OK);
    EXPECT_EQ(s.LightEnable(100, 1), D3D_OK);
    D3DLIGHT9 light{};
    // Light 100 was enabled without ever being given values, so what is read back is the default:
    // a white directional light shining along +z.
    ASSERT_EQ(s.GetLight(100, &light), D3D_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Diffuse.r, 1.0f);
    EXPECT_EQ(light.Direction.z, 1.0f);
    // Starts at -1, so that the expected 0 must have been written by the getter.
    std::int32_t on = -1;
    ASSERT_EQ(s.GetLightEnable(0, &on), D3D_OK);
    EXPECT_EQ(on, 0);
    // Light 7 was neither set nor enabled. Reading a light does not create it, unlike enabling
    // one.
    EXPECT_EQ(s.GetLight(7, &light), D3DERR_INVALIDCALL);  // never set
}

// A minimal texture that stands in for a back end's own, so that reference counts can be tested
// without a device.
class CountedTexture final : public gfx::BaseTexture {
public:
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    std::uint32_t GetLevelCount() override { return 1; }
    HRESULT GetDevice(gfx::Device**) override { return D3DERR_INVALIDCALL; }
    // Release returns the count that remains, so a matched AddRef and Release reads the count and
    // leaves it unchanged.
    std::uint32_t Count() {
        AddRef();
        return Release();
    }
};

TEST(DeviceState, BoundTexturesAreHeldUntilUnboundOrReset) {
    auto* texture = new CountedTexture();
    {
        DeviceState s;
        ASSERT_EQ(s.SetTexture(0, texture), D3D_OK);
        ASSERT_EQ(s.SetTexture(3, texture), D3D_OK);
        // One reference belongs to the test and one to each of the two bindings, even though both
        // stages hold the same texture.
        EXPECT_EQ(texture->Count(), 3u);
        gfx::BaseTexture* got = nullptr;
        ASSERT_EQ(s.GetTexture(3, &got), D3D_OK);
        EXPECT_EQ(got, texture);
        // GetTexture hands out a reference of its own. Without this Release the count checked
        // below would be 3 instead of 2.
        got->Release();
        s.SetTexture(0, nullptr);
        EXPECT_EQ(texture->Count(), 2u);
    }
    // The state went out of scope with stage 3 still bound; its destructor has to give that
    // reference back, leaving the test's own.
    EXPECT_EQ(texture->Count(), 1u);
    texture->Release();
}

}  // namespace
