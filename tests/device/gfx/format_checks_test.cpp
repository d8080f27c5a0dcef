// The adapter's format answers on both back ends: render-target and
// depth-stencil formats for textures and surfaces, depth-stencil matches and
// multisample types, and the surfaces made in line with them.

#include <cstdint>
#include <cstdlib>

#include <gtest/gtest.h>

#include "device/gfx/backend.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gl_backend.h"
#include "device/gfx/recording.h"
#include "device/gl_device_fixture.h"

namespace {

// Holds one Direct3D object from each back end, so that the same questions can be put to both and
// must get the same answers.
class FormatChecks : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 leaves a video driver already chosen in the environment alone. The
        // variable has to be set before the OpenGL back end starts SDL.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_EQ(gfx::OpenGlEntryPoints().Create9Ex(D3D_SDK_VERSION, &gl_), D3D_OK);
        ASSERT_EQ(recorder_.Create9Ex(D3D_SDK_VERSION, &rec_), D3D_OK);
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp failed, so either pointer may still be
        // null here.
        for (gfx::Direct3D* d : {gl_, rec_})
            if (d)
                d->Release();
    }

    // Being a member, the recorder starts afresh for each test; a format refused in one test does
    // not carry over to the next.
    gfx::RecordingBackend recorder_;
    gfx::Direct3D* gl_ = nullptr;
    gfx::Direct3D* rec_ = nullptr;
};

TEST_F(FormatChecks, TargetsAndDepthSurfacesAreOfferedInTheirFormats) {
    // One row per question, with the answer shared by both back ends. The format alone does not
    // decide: D24S8 is offered as a surface but not as a texture, so usage and type must be looked
    // at together with it.
    const struct {
        const char* name;
        std::uint32_t usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        HRESULT expected;
    } cases[] = {
        {"target texture", D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {"target surface", D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_X8R8G8B8, D3D_OK},
        {"16-bit target texture with alpha", D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
         D3DFMT_A4R4G4B4, D3D_OK},
        {"16-bit float target texture", D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R16F,
         D3D_OK},
        {"32-bit float target texture", D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R32F,
         D3D_OK},
        {"two-channel float target: callers fall back", D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
         D3DFMT_G16R16F, D3DERR_NOTAVAILABLE},
        {"float target surface", D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_A16B16G16R16F,
         D3DERR_NOTAVAILABLE},
        {"D24S8 surface", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, D3D_OK},
        {"D16 surface", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, D3D_OK},
        {"D32 surface", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32, D3D_OK},
        {"a depth texture", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D24S8,
         D3DERR_NOTAVAILABLE},
        {"a colour format as depth", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8,
         D3DERR_NOTAVAILABLE},
    };
    for (gfx::Direct3D* d : {gl_, rec_}) {
        for (const auto& c : cases) {
            // X8R8G8B8 is the display format throughout, so only usage, type and format vary from
            // row to row. The row's name identifies a failing case in the output.
            EXPECT_EQ(
                d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format),
                c.expected)
                << c.name;
        }
    }
}

TEST_F(FormatChecks, DepthStencilMatchesAndMultisampleTypes) {
    for (gfx::Direct3D* d : {gl_, rec_}) {
        EXPECT_EQ(d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
                                            D3DFMT_D24S8),
                  D3D_OK);
        // The target may have alpha although the display format has none; the two need not be
        // identical.
        EXPECT_EQ(d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8,
                                            D3DFMT_D16),
                  D3D_OK);
        // Here a colour format stands in the place of the depth format, so the pair is refused
        // even though the target is valid.
        EXPECT_EQ(d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
                                            D3DFMT_A8R8G8B8),
                  D3DERR_NOTAVAILABLE);
        // R16F is offered as a target texture in the test above, yet it is refused here as the
        // partner of a depth surface.
        EXPECT_EQ(d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_R16F,
                                            D3DFMT_D24S8),
                  D3DERR_NOTAVAILABLE);
        // The same formats matched on the HAL device; asking for the reference device is enough to
        // be refused.
        EXPECT_EQ(d->CheckDepthStencilMatch(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
                                            D3DFMT_D24S8),
                  D3DERR_NOTAVAILABLE);
        // An adapter that does not exist is an error in the call, D3DERR_INVALIDCALL, and not a
        // format that is merely unavailable.
        EXPECT_EQ(d->CheckDepthStencilMatch(5, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
                                            D3DFMT_D24S8),
                  D3DERR_INVALIDCALL);

        // 99 is neither of the values expected below, so the first check proves that the count was
        // written.
        std::uint32_t levels = 99;
        EXPECT_EQ(d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true,
                                                D3DMULTISAMPLE_NONE, &levels),
                  D3D_OK);
        EXPECT_EQ(levels, 1u);
        // Four samples are refused, and the count must be set to 0 along with that. It still holds
        // 1 from the call before, so leaving it untouched would fail.
        EXPECT_EQ(d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true,
                                                static_cast<D3DMULTISAMPLE_TYPE>(4), &levels),
                  D3DERR_NOTAVAILABLE);
        EXPECT_EQ(levels, 0u);
        // The quality count is optional: a null pointer is accepted and the answer is still given.
        EXPECT_EQ(d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_D24S8, false,
                                                D3DMULTISAMPLE_NONE, nullptr),
                  D3D_OK);
    }
    // The recorder can be told to refuse a format, as a weaker adapter would.
    recorder_.adapter().refused_formats.push_back(D3DFMT_D24S8);
    // The same question got D3D_OK in the loop above. The recorder consults its list at the time
    // of the call, so a format can be refused after the Direct3D object was made.
    EXPECT_EQ(rec_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
                                           D3DFMT_D24S8),
              D3DERR_NOTAVAILABLE);
}

// What the checks refuse, the surface creations refuse too.
TEST_F(FormatChecks, SurfaceCreationsFollowTheChecks) {
    for (gfx::Direct3D* d3d : {gl_, rec_}) {
        gfx::Device* device = nullptr;
        D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(16, 16);
        // Each back end gets a small windowed device of its own, since surfaces are created by the
        // device and not by the Direct3D object.
        ASSERT_EQ(d3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr,
                                      D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, nullptr, &device),
                  D3D_OK);
        gfx::Surface* s = nullptr;
        // R16F passes as a target texture but not as a target surface, in line with the
        // depth-stencil match that refused it.
        EXPECT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_R16F, D3DMULTISAMPLE_NONE, 0, false, &s),
                  D3DERR_NOTAVAILABLE);
        EXPECT_EQ(device->CreateDepthStencilSurface(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0,
                                                    false, &s),
                  D3DERR_NOTAVAILABLE);
        // D24X8 is a valid depth format, as the next creation shows, so this refusal comes from
        // the two samples asked for.
        EXPECT_EQ(device->CreateDepthStencilSurface(
                      8, 8, D3DFMT_D24X8, static_cast<D3DMULTISAMPLE_TYPE>(2), 0, false, &s),
                  D3DERR_NOTAVAILABLE);
        ASSERT_EQ(device->CreateDepthStencilSurface(8, 8, D3DFMT_D24X8, D3DMULTISAMPLE_NONE, 0,
                                                    false, &s),
                  D3D_OK);
        // The surface is released before its device, and the device before the Direct3D object,
        // which TearDown releases last.
        s->Release();
        device->Release();
    }
}

}  // namespace
