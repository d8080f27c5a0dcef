// The device call rules that both back ends share: the same bad arguments
// give the same result codes on the OpenGL device and on the recorder, and
// both report the same capabilities but for the adapter's limits.

#include "device/gfx/call_rules.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "device/gfx/gfx_buffers.h"
#include "device/gfx/recording.h"
#include "device/gl_device_fixture.h"
#include "device/rhw_vertices.h"

namespace {

using device_testing::RhwVertex;

// Runs one table of device calls, nearly all of them wrong, on an OpenGL device and on a recording
// device, and expects the same result code from both. Each entry gets the device under test and
// one of the other back end, and the table is run with the two in both roles. The devices live
// through the whole table, so an entry sets the vertex format it needs and puts back or ends what
// would disturb a later one. Further tests compare the reported capabilities and check how clear
// rectangles are cut.
constexpr std::uint32_t kRhwFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
// Positions are already in target pixels, with 1 as the reciprocal w. The array holds exactly
// three vertices, a number the vertex buffer entry below depends on.
const RhwVertex kTriangle[3] = {
    {0, 0, 0, 1, 0xFFFFFFFF}, {8, 0, 0, 1, 0xFFFFFFFF}, {0, 8, 0, 1, 0xFFFFFFFF}};

// Makes a texture and gives its level 0 surface; both released by the caller.
gfx::Surface* LevelOf(gfx::Device* d, std::uint32_t usage, D3DPOOL pool, gfx::Texture** texture) {
    *texture = nullptr;
    if (FAILED(d->CreateTexture(16, 16, 1, usage, D3DFMT_A8R8G8B8, pool, texture)))
        return nullptr;
    gfx::Surface* level = nullptr;
    (*texture)->GetSurfaceLevel(0, &level);
    // GetSurfaceLevel adds a reference of its own. That is why callers adopt the surface into a
    // Ref and release the texture separately.
    return level;
}

// One call and the result code that both back ends must give for it. The text names the entry in a
// failure message.
struct Case {
    const char* what;
    // `d` is the device under test, `other` a device of the other back end
    // (for objects that belong to another device).
    std::function<HRESULT(gfx::Device* d, gfx::Device* other)> call;
    HRESULT expected;
};

// Passes the back buffer to the call and drops the reference afterwards. A failed fetch gives
// E_FAIL, which no entry expects, so it cannot pass for the refusal being tested.
HRESULT WithBackBuffer(gfx::Device* d, const std::function<HRESULT(gfx::Surface*)>& call) {
    Ref<gfx::Surface> back;
    if (FAILED(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.out())))
        return E_FAIL;
    return call(back.get());
}

// Runs the call with no depth-stencil surface bound. The reference held here keeps the surface
// alive meanwhile, and binding it again leaves the device as later entries need it.
HRESULT WithoutDepth(gfx::Device* d, const std::function<HRESULT()>& call) {
    Ref<gfx::Surface> depth;
    d->GetDepthStencilSurface(depth.out());
    d->SetDepthStencilSurface(nullptr);
    const HRESULT hr = call();
    d->SetDepthStencilSurface(depth.get());
    return hr;
}

// Every ordered comparison with NaN is false, so a range test written as "below 0 or above 1"
// would let it through. The entry using it clears colour alone, so the depth value is checked even
// when no depth is cleared.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Kept at namespace scope so that a lambda without captures can take its address.
const D3DRECT kRect{0, 0, 4, 4};

// An entry should have one thing wrong and the rest valid, or a refusal would not show which rule
// was applied. The lambdas run in table order on the same two devices.
const Case kBadCalls[] = {
    {"Clear: a count without rectangles",
     [](gfx::Device* d, gfx::Device*) { return d->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1, 0); },
     D3DERR_INVALIDCALL},
    {"Clear: rectangles without a count",
     [](gfx::Device* d, gfx::Device*) { return d->Clear(0, &kRect, D3DCLEAR_TARGET, 0, 1, 0); },
     D3DERR_INVALIDCALL},
    {"Clear: no flags",
     [](gfx::Device* d, gfx::Device*) { return d->Clear(0, nullptr, 0, 0, 1, 0); },
     D3DERR_INVALIDCALL},
    {"Clear: an unknown flag",
     [](gfx::Device* d, gfx::Device*) { return d->Clear(0, nullptr, 0x10, 0, 1, 0); },
     D3DERR_INVALIDCALL},
    {"Clear: depth above 1",
     [](gfx::Device* d, gfx::Device*) {
         return d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.5f, 0);
     },
     D3DERR_INVALIDCALL},
    {"Clear: depth NaN",
     [](gfx::Device* d, gfx::Device*) { return d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, kNaN, 0); },
     D3DERR_INVALIDCALL},
    {"Clear: stencil without a depth-stencil surface",
     [](gfx::Device* d, gfx::Device*) {
         // The flag, depth and stencil values are all acceptable, so the missing surface is what
         // gets the call refused.
         return WithoutDepth(d, [d] { return d->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1, 0); });
     },
     D3DERR_INVALIDCALL},
    {"Clear: rectangles outside the viewport are no fault",
     [](gfx::Device* d, gfx::Device*) {
         // The one entry that expects success: the rectangle lies wholly outside the 64 by 48
         // target, is cut down to nothing, and the clear still returns D3D_OK.
         const D3DRECT far{1000, 1000, 2000, 2000};
         return d->Clear(1, &far, D3DCLEAR_TARGET, 0, 1, 0);
     },
     D3D_OK},
    {"BeginScene twice",
     [](gfx::Device* d, gfx::Device*) {
         // The second call's result is kept while EndScene closes the scene the first one opened.
         // Without that, the next entry would find a scene to end and would not be refused.
         d->BeginScene();
         const HRESULT hr = d->BeginScene();
         d->EndScene();
         return hr;
     },
     D3DERR_INVALIDCALL},
    {"EndScene without a scene", [](gfx::Device* d, gfx::Device*) { return d->EndScene(); },
     D3DERR_INVALIDCALL},
    {"GetBackBuffer: swap chain 1",
     [](gfx::Device* d, gfx::Device*) {
         Ref<gfx::Surface> s;
         return d->GetBackBuffer(1, 0, D3DBACKBUFFER_TYPE_MONO, s.out());
     },
     D3DERR_INVALIDCALL},
    {"GetBackBuffer: index past the count",
     [](gfx::Device* d, gfx::Device*) {
         // The device has one back buffer, so index 0 is the last valid one and 1 is the first
         // past it.
         Ref<gfx::Surface> s;
         return d->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, s.out());
     },
     D3DERR_INVALIDCALL},
    {"GetBackBuffer: no output",
     [](gfx::Device* d, gfx::Device*) {
         return d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, nullptr);
     },
     D3DERR_INVALIDCALL},
    {"GetRenderTarget: index 1",
     [](gfx::Device* d, gfx::Device*) {
         Ref<gfx::Surface> s;
         return d->GetRenderTarget(1, s.out());
     },
     D3DERR_INVALIDCALL},
    {"GetDepthStencilSurface: none set",
     [](gfx::Device* d, gfx::Device*) {
         // The arguments are fine here and there is merely nothing to return, hence
         // D3DERR_NOTFOUND instead of D3DERR_INVALIDCALL.
         return WithoutDepth(d, [d] {
             Ref<gfx::Surface> s;
             return d->GetDepthStencilSurface(s.out());
         });
     },
     D3DERR_NOTFOUND},
    {"GetDisplayMode: swap chain 1",
     [](gfx::Device* d, gfx::Device*) {
         D3DDISPLAYMODE mode{};
         return d->GetDisplayMode(1, &mode);
     },
     D3DERR_INVALIDCALL},
    {"GetDeviceCaps: no output",
     [](gfx::Device* d, gfx::Device*) { return d->GetDeviceCaps(nullptr); }, D3DERR_INVALIDCALL},
    {"SetRenderTarget: index 1",
     [](gfx::Device* d, gfx::Device*) {
         return WithBackBuffer(d, [d](gfx::Surface* back) { return d->SetRenderTarget(1, back); });
     },
     D3DERR_INVALIDCALL},
    {"SetRenderTarget: none",
     [](gfx::Device* d, gfx::Device*) { return d->SetRenderTarget(0, nullptr); },
     D3DERR_INVALIDCALL},
    {"SetRenderTarget: the depth-stencil surface",
     [](gfx::Device* d, gfx::Device*) {
         // The surface belongs to this very device, so it is refused for its kind and not for its
         // owner.
         Ref<gfx::Surface> depth;
         d->GetDepthStencilSurface(depth.out());
         return d->SetRenderTarget(0, depth.get());
     },
     D3DERR_INVALIDCALL},
    {"SetRenderTarget: a texture that is no render target",
     [](gfx::Device* d, gfx::Device*) {
         gfx::Texture* texture = nullptr;
         const Ref<gfx::Surface> level =
             Ref<gfx::Surface>::adopt(LevelOf(d, 0, D3DPOOL_MANAGED, &texture));
         // The result is stored so that the texture can be released before returning; the level's
         // own reference goes when the Ref leaves scope.
         const HRESULT hr = d->SetRenderTarget(0, level.get());
         texture->Release();
         return hr;
     },
     D3DERR_INVALIDCALL},
    {"SetRenderTarget: another device's back buffer",
     [](gfx::Device* d, gfx::Device* other) {
         // The buffer comes from the other device and is handed to the one under test. Both are
         // valid objects, and only the ownership is wrong.
         return WithBackBuffer(other,
                               [d](gfx::Surface* back) { return d->SetRenderTarget(0, back); });
     },
     D3DERR_INVALIDCALL},
    {"SetDepthStencilSurface: the back buffer",
     [](gfx::Device* d, gfx::Device*) {
         return WithBackBuffer(d,
                               [d](gfx::Surface* back) { return d->SetDepthStencilSurface(back); });
     },
     D3DERR_INVALIDCALL},
    {"ColorFill: the depth-stencil surface",
     [](gfx::Device* d, gfx::Device*) {
         Ref<gfx::Surface> depth;
         d->GetDepthStencilSurface(depth.out());
         return d->ColorFill(depth.get(), nullptr, 0);
     },
     D3DERR_INVALIDCALL},
    {"ColorFill: a rectangle past the back buffer",
     [](gfx::Device* d, gfx::Device*) {
         return WithBackBuffer(d, [d](gfx::Surface* back) {
             // Right edges are exclusive and the back buffer is 64 wide, so 64 would still fit and
             // 65 is one column too many.
             const RECT r{0, 0, 65, 4};
             return d->ColorFill(back, &r, 0);
         });
     },
     D3DERR_INVALIDCALL},
    {"ColorFill: a reversed rectangle",
     [](gfx::Device* d, gfx::Device*) {
         return WithBackBuffer(d, [d](gfx::Surface* back) {
             // Left 8 lies beyond right 4, while all the edges are inside the surface.
             const RECT r{8, 0, 4, 4};
             return d->ColorFill(back, &r, 0);
         });
     },
     D3DERR_INVALIDCALL},
    {"SetTexture: a system-memory texture",
     [](gfx::Device* d, gfx::Device*) {
         gfx::Texture* texture = nullptr;
         // The level is not used here. Adopting it simply releases the reference that LevelOf
         // hands out along with the texture.
         const Ref<gfx::Surface> level =
             Ref<gfx::Surface>::adopt(LevelOf(d, 0, D3DPOOL_SYSTEMMEM, &texture));
         const HRESULT hr = d->SetTexture(0, texture);
         texture->Release();
         return hr;
     },
     D3DERR_INVALIDCALL},
    {"SetTexture: another device's texture",
     [](gfx::Device* d, gfx::Device* other) {
         gfx::Texture* texture = nullptr;
         const Ref<gfx::Surface> level =
             Ref<gfx::Surface>::adopt(LevelOf(other, 0, D3DPOOL_MANAGED, &texture));
         const HRESULT hr = d->SetTexture(0, texture);
         texture->Release();
         return hr;
     },
     D3DERR_INVALIDCALL},
    {"DrawPrimitiveUP: no vertices",
     [](gfx::Device* d, gfx::Device*) {
         // The format is set in every entry that draws, since it stays on the device; the entry
         // with no position, for one, leaves D3DFVF_DIFFUSE behind.
         d->SetFVF(kRhwFvf);
         return d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, sizeof(RhwVertex));
     },
     D3DERR_INVALIDCALL},
    {"DrawPrimitiveUP: no primitives",
     [](gfx::Device* d, gfx::Device*) {
         d->SetFVF(kRhwFvf);
         return d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 0, kTriangle, sizeof(RhwVertex));
     },
     D3DERR_INVALIDCALL},
    {"DrawPrimitiveUP: an unknown primitive type",
     [](gfx::Device* d, gfx::Device*) {
         // Direct3D 9 numbers its primitive types from 1 to 6, so 9 names none of them.
         d->SetFVF(kRhwFvf);
         return d->DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(9), 1, kTriangle,
                                   sizeof(RhwVertex));
     },
     D3DERR_INVALIDCALL},
    {"DrawPrimitiveUP: a vertex format without a position",
     [](gfx::Device* d, gfx::Device*) {
         // The stride is more than a lone colour needs, which leaves the missing position as the
         // fault.
         d->SetFVF(D3DFVF_DIFFUSE);
         return d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, kTriangle, sizeof(RhwVertex));
     },
     D3DERR_INVALIDCALL},
    {"DrawPrimitiveUP: a stride below the vertex size",
     [](gfx::Device* d, gfx::Device*) {
         // Four floats and a colour take 20 bytes, so a stride 4 bytes shorter would make
         // neighbouring vertices overlap.
         d->SetFVF(kRhwFvf);
         return d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, kTriangle, sizeof(RhwVertex) - 4);
     },
     D3DERR_INVALIDCALL},
    {"DrawPrimitiveUP: more vertex bytes than one draw may read",
     [](gfx::Device* d, gfx::Device*) {
         // 0x1000000 points of 20 bytes come to 335,544,320 bytes. The array holds three vertices,
         // so the refusal has to come before any vertex is read.
         d->SetFVF(kRhwFvf);
         return d->DrawPrimitiveUP(D3DPT_POINTLIST, 0x1000000, kTriangle, sizeof(RhwVertex));
     },
     D3DERR_INVALIDCALL},
    {"DrawPrimitive: nothing bound to stream 0",
     [](gfx::Device* d, gfx::Device*) {
         // Stream 0 is cleared explicitly, so the result does not depend on what ran earlier.
         d->SetFVF(kRhwFvf);
         d->SetStreamSource(0, nullptr, 0, 0);
         return d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
     },
     D3DERR_INVALIDCALL},
    {"DrawPrimitive: vertices past the buffer's end",
     [](gfx::Device* d, gfx::Device*) {
         Ref<gfx::VertexBuffer> buffer;
         d->CreateVertexBuffer(sizeof(kTriangle), 0, kRhwFvf, D3DPOOL_MANAGED, buffer.out());
         d->SetFVF(kRhwFvf);
         d->SetStreamSource(0, buffer.get(), 0, sizeof(RhwVertex));
         // One triangle starting at vertex 1 needs vertices 1, 2 and 3, but the buffer ends with
         // vertex 2. Starting at 0 would fit.
         const HRESULT hr = d->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1);
         // Unbound before the local reference to the buffer goes, so that no later draw finds it
         // on the stream.
         d->SetStreamSource(0, nullptr, 0, 0);
         return hr;
     },
     D3DERR_INVALIDCALL},
    {"SetStreamSource: another device's buffer",
     [](gfx::Device* d, gfx::Device* other) {
         Ref<gfx::VertexBuffer> buffer;
         other->CreateVertexBuffer(64, 0, kRhwFvf, D3DPOOL_MANAGED, buffer.out());
         return d->SetStreamSource(0, buffer.get(), 0, sizeof(RhwVertex));
     },
     D3DERR_INVALIDCALL},
    {"SetStreamSource: stream 16",
     [](gfx::Device* d, gfx::Device*) { return d->SetStreamSource(16, nullptr, 0, 0); },
     D3DERR_INVALIDCALL},
    {"SetIndices: another device's buffer",
     [](gfx::Device* d, gfx::Device* other) {
         Ref<gfx::IndexBuffer> buffer;
         other->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, buffer.out());
         return d->SetIndices(buffer.get());
     },
     D3DERR_INVALIDCALL},
    {"StretchRect: overlapping rectangles of the back buffer",
     [](gfx::Device* d, gfx::Device*) {
         return WithBackBuffer(d, [d](gfx::Surface* back) {
             // Both are 8 by 8, so nothing is scaled, and they share the square from 4 to 8 in
             // each direction. Source and destination are the same surface, which makes that
             // overlap matter.
             const RECT a{0, 0, 8, 8};
             const RECT b{4, 4, 12, 12};
             return d->StretchRect(back, &a, back, &b, D3DTEXF_POINT);
         });
     },
     D3DERR_INVALIDCALL},
    {"StretchRect: into a texture that is no render target",
     [](gfx::Device* d, gfx::Device*) {
         // Created with usage 0 in the default pool, so the missing render target usage is what
         // disqualifies it as a destination.
         gfx::Texture* texture = nullptr;
         const Ref<gfx::Surface> level =
             Ref<gfx::Surface>::adopt(LevelOf(d, 0, D3DPOOL_DEFAULT, &texture));
         const HRESULT hr = WithBackBuffer(d, [&](gfx::Surface* back) {
             return d->StretchRect(back, nullptr, level.get(), nullptr, D3DTEXF_POINT);
         });
         texture->Release();
         return hr;
     },
     D3DERR_INVALIDCALL},
    {"StretchRect: an unknown filter",
     [](gfx::Device* d, gfx::Device*) {
         gfx::Texture* texture = nullptr;
         const Ref<gfx::Surface> level =
             Ref<gfx::Surface>::adopt(LevelOf(d, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, &texture));
         const HRESULT hr = WithBackBuffer(d, [&](gfx::Surface* back) {
             // The source matches the 16 by 16 render target texture in size. With both surfaces
             // acceptable, the filter value is left as the reason to refuse.
             const RECT r{0, 0, 16, 16};
             return d->StretchRect(back, &r, level.get(), nullptr,
                                   static_cast<D3DTEXTUREFILTERTYPE>(77));
         });
         texture->Release();
         return hr;
     },
     D3DERR_INVALIDCALL},
    {"GetRenderTargetData: into the back buffer",
     [](gfx::Device* d, gfx::Device*) {
         return WithBackBuffer(
             d, [d](gfx::Surface* back) { return d->GetRenderTargetData(back, back); });
     },
     D3DERR_INVALIDCALL},
    {"GetRenderTargetData: from the back buffer into another format",
     [](gfx::Device* d, gfx::Device*) {
         // The size and the system memory pool suit a read-back of the 64 by 48 back buffer; the
         // 16-bit format alone does not match it.
         Ref<gfx::Surface> copy;
         d->CreateOffscreenPlainSurface(64, 48, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, copy.out());
         return WithBackBuffer(
             d, [&](gfx::Surface* back) { return d->GetRenderTargetData(back, copy.get()); });
     },
     D3DERR_INVALIDCALL},
    {"UpdateSurface: from the back buffer",
     [](gfx::Device* d, gfx::Device*) {
         // Size, format and pool are right for a destination. The source is at fault, as
         // UpdateSurface copies from system memory and the back buffer is not there.
         Ref<gfx::Surface> copy;
         d->CreateOffscreenPlainSurface(64, 48, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, copy.out());
         return WithBackBuffer(d, [&](gfx::Surface* back) {
             return d->UpdateSurface(back, nullptr, copy.get(), nullptr);
         });
     },
     D3DERR_INVALIDCALL},
    {"UpdateTexture: no source",
     [](gfx::Device* d, gfx::Device*) {
         gfx::Texture* texture = nullptr;
         const Ref<gfx::Surface> level =
             Ref<gfx::Surface>::adopt(LevelOf(d, 0, D3DPOOL_DEFAULT, &texture));
         const HRESULT hr = d->UpdateTexture(nullptr, texture);
         texture->Release();
         return hr;
     },
     D3DERR_INVALIDCALL},
    {"SetViewport: past the render target",
     [](gfx::Device* d, gfx::Device*) {
         // The width goes one pixel past the 64 of the render target, while the height of 48 just
         // fits.
         const D3DVIEWPORT9 vp{0, 0, 65, 48, 0.0f, 1.0f};
         return d->SetViewport(&vp);
     },
     D3DERR_INVALIDCALL},
    {"SetRenderState: an unknown state",
     [](gfx::Device* d, gfx::Device*) {
         return d->SetRenderState(static_cast<D3DRENDERSTATETYPE>(255), 0);
     },
     D3DERR_INVALIDCALL},
};

// Adds a recording device to the OpenGL one of the base fixture. The recorder is made 64 by 48,
// the size that the edge values in the table are chosen for.
class DeviceCallRules : public device_testing::GlDeviceTest {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        ASSERT_EQ(recorder_.Create9Ex(D3D_SDK_VERSION, recording_d3d_.out()), D3D_OK);
        D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(64, 48);
        ASSERT_EQ(recording_d3d_->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr,
                                                 D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, nullptr,
                                                 recording_.out()),
                  D3D_OK);
    }
    void TearDown() override {
        // The device goes before the object that created it, and both go before the base fixture
        // takes its own device down.
        recording_.reset();
        recording_d3d_.reset();
        GlDeviceTest::TearDown();
    }

    gfx::RecordingBackend recorder_;
    Ref<gfx::Direct3D> recording_d3d_;
    Ref<gfx::Device> recording_;
};

TEST_F(DeviceCallRules, BadArgumentsGiveTheSameResultOnBothBackEnds) {
    for (const Case& c : kBadCalls) {
        // The roles are swapped between the two calls, so an entry about a foreign object hands a
        // recorder object to the OpenGL device and then the reverse.
        const HRESULT gl = c.call(device_, recording_.get());
        const HRESULT recorded = c.call(recording_.get(), device_);
        EXPECT_EQ(gl, c.expected) << "OpenGL: " << c.what;
        EXPECT_EQ(recorded, c.expected) << "recorder: " << c.what;
    }
}

TEST_F(DeviceCallRules, BothBackEndsReportTheSameCapabilitiesButTheAdaptersLimits) {
    D3DCAPS9 gl{};
    D3DCAPS9 recorded{};
    ASSERT_EQ(device_->GetDeviceCaps(&gl), D3D_OK);
    ASSERT_EQ(recording_->GetDeviceCaps(&recorded), D3D_OK);
    // The limits that come from the adapter.
    EXPECT_GT(gl.MaxTextureWidth, 0u);
    // The recorder has no real adapter and reports a fixed 4096, whereas the OpenGL value depends
    // on the machine and is only required to be above zero.
    EXPECT_EQ(recorded.MaxTextureWidth, 4096u);
    EXPECT_EQ(gl.MaxTextureHeight, gl.MaxTextureWidth);
    // The filter bit and the limit have to agree: a device that offers anisotropic filtering must
    // allow more than 1, and one that does not must report no more than 1.
    EXPECT_EQ((gl.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC) != 0, gl.MaxAnisotropy > 1);
    // These two bits follow the adapter, so they are masked out of both sides before the remaining
    // filter bits are compared.
    const std::uint32_t anisotropic =
        D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    // Everything else is the shared fill.
    struct Field {
        // The name is carried along so that a mismatch says which capability differs. The values
        // are widened to 64 bits so that one struct can hold fields of different types.
        const char* name;
        std::uint64_t gl;
        std::uint64_t recorded;
    };
    const Field fields[] = {
        {"DeviceType", gl.DeviceType, recorded.DeviceType},
        {"PresentationIntervals", gl.PresentationIntervals, recorded.PresentationIntervals},
        {"CursorCaps", gl.CursorCaps, recorded.CursorCaps},
        {"DevCaps", gl.DevCaps, recorded.DevCaps},
        {"ZCmpCaps", gl.ZCmpCaps, recorded.ZCmpCaps},
        {"AlphaCmpCaps", gl.AlphaCmpCaps, recorded.AlphaCmpCaps},
        {"TextureCaps", gl.TextureCaps, recorded.TextureCaps},
        {"TextureFilterCaps", gl.TextureFilterCaps & ~anisotropic,
         recorded.TextureFilterCaps & ~anisotropic},
        {"MaxTextureBlendStages", gl.MaxTextureBlendStages, recorded.MaxTextureBlendStages},
        {"MaxSimultaneousTextures", gl.MaxSimultaneousTextures, recorded.MaxSimultaneousTextures},
        {"MaxActiveLights", gl.MaxActiveLights, recorded.MaxActiveLights},
        {"MaxPrimitiveCount", gl.MaxPrimitiveCount, recorded.MaxPrimitiveCount},
        {"MaxVertexIndex", gl.MaxVertexIndex, recorded.MaxVertexIndex},
        {"MaxStreams", gl.MaxStreams, recorded.MaxStreams},
        {"MaxStreamStride", gl.MaxStreamStride, recorded.MaxStreamStride},
        {"VertexShaderVersion", gl.VertexShaderVersion, recorded.VertexShaderVersion},
        {"PixelShaderVersion", gl.PixelShaderVersion, recorded.PixelShaderVersion},
        {"NumSimultaneousRTs", gl.NumSimultaneousRTs, recorded.NumSimultaneousRTs},
        {"NumberOfAdaptersInGroup", gl.NumberOfAdaptersInGroup, recorded.NumberOfAdaptersInGroup},
    };
    // EXPECT lets the loop go on, so one run lists all the fields that differ.
    for (const Field& f : fields)
        EXPECT_EQ(f.gl, f.recorded) << f.name;
}

TEST(ClearAreas, TheViewportOrEachRectangleCutToItAndToTheTarget) {
    // Starts at 2 and is 10 wide and high, so it covers 2 up to but not including 12 both ways.
    const D3DVIEWPORT9 vp{2, 2, 10, 10, 0.0f, 1.0f};
    // With a count of 0 the whole viewport is the single area, here well inside the 64 by 48
    // target.
    const auto whole = gfx::ClearAreas(vp, 64, 48, 0, nullptr);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].left, 2);
    EXPECT_EQ(whole[0].right, 12);
    const D3DRECT rects[3] = {{0, 0, 5, 5}, {20, 20, 30, 30}, {10, 10, 100, 100}};
    // The target is now 11 wide, narrower than the viewport's right edge at 12. The first
    // rectangle becomes 2 to 5 both ways; the third becomes 10 to 11 across, limited by the
    // target, and 10 to 12 down, limited by the viewport.
    const auto cut = gfx::ClearAreas(vp, 11, 48, 3, rects);
    // A rectangle with nothing left is dropped and not returned empty, so the third input moves up
    // to index 1.
    ASSERT_EQ(cut.size(), 2u);  // the second lies outside the viewport
    EXPECT_EQ(cut[0].left, 2);
    EXPECT_EQ(cut[0].bottom, 5);
    EXPECT_EQ(cut[1].left, 10);
    EXPECT_EQ(cut[1].right, 11);  // cut to the target's width
    EXPECT_EQ(cut[1].bottom, 12);
}

}  // namespace
