// User clip planes: pixels on the OpenGL back end (world-space planes cut
// untransformed draws while D3DRS_CLIPPLANEENABLE has their bit), and the
// rules and records of SetClipPlane on the recording back end.

#include <bit>

#include <gtest/gtest.h>

#include "base/math/d3dx_math.h"
#include "device/gfx/device_state.h"
#include "device/gfx/recording.h"
#include "device/gl_device_fixture.h"
#include "support/pixel_compare.h"

namespace {

using testing_support::kBlack;
using testing_support::kGreen;

// The member order must match D3DFVF_XYZ | D3DFVF_DIFFUSE: three floats at offset 0, the colour at
// 12, 16 bytes in all.
struct ColourVertex {
    float x, y, z;
    D3DCOLOR colour;
};

class GlClipPlane : public device_testing::GlDeviceTest {
protected:
    // A quad over the whole viewport at depth 0.5 with identity matrices,
    // lighting off.
    void Whole(D3DCOLOR colour) {
        // The three transforms are set again at each call, because a test may have changed the
        // world. With identities, object, world and clip coordinates are the same, so a plane's
        // numbers can be read directly as screen positions.
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        device_->SetTransform(D3DTS_WORLD, &identity);
        device_->SetTransform(D3DTS_VIEW, &identity);
        device_->SetTransform(D3DTS_PROJECTION, &identity);
        device_->SetRenderState(D3DRS_LIGHTING, 0);
        // Culling is off so that the winding of the strip cannot hide the quad; a missing pixel
        // then points to the clip plane.
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        const ColourVertex v[4] = {{-1.0f, 1.0f, 0.5f, colour},
                                   {1.0f, 1.0f, 0.5f, colour},
                                   {-1.0f, -1.0f, 0.5f, colour},
                                   {1.0f, -1.0f, 0.5f, colour}};
        ASSERT_EQ(device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColourVertex)),
                  D3D_OK);
    }
    void Clear() {
        // Cut pixels keep the clear colour, which is what the tests look for. Depth goes back to
        // 1.0, so the quad at 0.5 passes the depth test.
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0),
                  D3D_OK);
    }
};

}  // namespace

TEST_F(GlClipPlane, AnEnabledPlaneCutsWorldSpaceDraws) {
    Clear();
    // A point is kept when ax + by + cz + d >= 0. With a = 1 and the rest 0 that leaves the half
    // with x >= 0.
    const float keep_right[4] = {1.0f, 0.0f, 0.0f, 0.0f};  // x >= 0
    ASSERT_EQ(device_->SetClipPlane(0, keep_right), D3D_OK);
    Whole(kGreen);  // not enabled: everywhere
    gfx::Image image = Read();
    EXPECT_EQ(image.At(5, 24), kGreen);

    Clear();
    // Bit n of this state enables plane n, so 1 switches on plane 0. The plane's equation was set
    // earlier and stays in force.
    device_->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    Whole(kGreen);
    image = Read();
    EXPECT_EQ(image.At(5, 24), kBlack);
    // Columns 30 and 34 lie close on either side of the viewport's centre, where x is 0, so they
    // pin the cut to within a few pixels.
    EXPECT_EQ(image.At(30, 24), kBlack);
    EXPECT_EQ(image.At(34, 24), kGreen);
    EXPECT_EQ(image.At(60, 24), kGreen);

    // The plane is in world space: a world shifted by +0.5 in x moves the
    // cut to world x 0, that is object x -0.5.
    Clear();
    D3DXMATRIX shift;
    D3DXMatrixTranslation(&shift, 0.5f, 0.0f, 0.0f);
    // Object x runs from -1.5 to 0.5, which the shift turns into -1 to 1, so the quad again covers
    // the whole viewport.
    const ColourVertex v[4] = {{-1.5f, 1.0f, 0.5f, kGreen},
                               {0.5f, 1.0f, 0.5f, kGreen},
                               {-1.5f, -1.0f, 0.5f, kGreen},
                               {0.5f, -1.0f, 0.5f, kGreen}};
    // This draw does not go through Whole, which would set the world back to identity.
    device_->SetTransform(D3DTS_WORLD, &shift);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColourVertex)), D3D_OK);
    image = Read();
    EXPECT_EQ(image.At(20, 24), kBlack);
    // Had the plane been applied in object space, the cut would lie at world x 0.5, three quarters
    // of the way across, and column 40 would be black.
    EXPECT_EQ(image.At(40, 24), kGreen);

    // Two planes: x >= 0 and y >= 0 leave the top right quarter.
    Clear();
    const float keep_top[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    ASSERT_EQ(device_->SetClipPlane(3, keep_top), D3D_OK);
    // Plane 3 has the bit 1 << 3 = 8. Planes 1 and 2 stay off, so enabled planes need not be
    // consecutive, and a point must pass both to be drawn.
    device_->SetRenderState(D3DRS_CLIPPLANEENABLE, 1 | 8);
    Whole(kGreen);
    image = Read();
    // Clip-space y points up while image rows count down, so row 10 has y > 0 and row 40 has y <
    // 0.
    EXPECT_EQ(image.At(50, 10), kGreen);
    EXPECT_EQ(image.At(50, 40), kBlack);
    EXPECT_EQ(image.At(10, 10), kBlack);
}

TEST(ClipPlaneRules, PlanesOutsideTheRangeOrNullAreRefusedAndRecorded) {
    gfx::DeviceState state;
    // The rules are first tested on a bare DeviceState, which needs neither a back end nor a
    // device.
    state.Reset(false, 64, 48);
    const float plane[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_EQ(state.SetClipPlane(5, plane), D3D_OK);
    EXPECT_EQ(state.clip_plane(5)[3], 4.0f);
    // kMaxClipPlanes is a count, so it is itself the first index out of range; 5 above was the
    // last valid one.
    EXPECT_EQ(state.SetClipPlane(gfx::kMaxClipPlanes, plane), D3DERR_INVALIDCALL);
    EXPECT_EQ(state.SetClipPlane(0, nullptr), D3DERR_INVALIDCALL);
    state.Reset(false, 64, 48);
    // Reset must clear the planes as well, or an equation from before it would cut later draws.
    EXPECT_EQ(state.clip_plane(5)[3], 0.0f);

    gfx::RecordingBackend recorder;
    gfx::Direct3D* d3d = nullptr;
    ASSERT_EQ(recorder.Create9Ex(D3D_SDK_VERSION, &d3d), D3D_OK);
    D3DCAPS9 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.MaxUserClipPlanes, 6u);
    D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(0, 0);
    gfx::Device* device = nullptr;
    ASSERT_EQ(d3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                  &p, nullptr, &device),
              D3D_OK);
    // Drops the records made up to here, so that the list below starts with this test's own calls.
    recorder.ClearCalls();
    EXPECT_EQ(device->SetClipPlane(2, plane), D3D_OK);
    // A refused call is recorded too, with its result, which is why two calls are expected below.
    EXPECT_EQ(device->SetClipPlane(6, plane), D3DERR_INVALIDCALL);
    const std::vector<gfx::RecordedCall> calls = recorder.Calls("SetClipPlane");
    ASSERT_EQ(calls.size(), 2u);
    // Recorded arguments are 32-bit words: the plane's index first, then the four coefficients as
    // the bits of their floats.
    EXPECT_EQ(calls[0].args,
              (std::vector<std::uint32_t>{
                  2u, std::bit_cast<std::uint32_t>(1.0f), std::bit_cast<std::uint32_t>(2.0f),
                  std::bit_cast<std::uint32_t>(3.0f), std::bit_cast<std::uint32_t>(4.0f)}));
    EXPECT_EQ(calls[1].result, D3DERR_INVALIDCALL);
    device->Release();
    d3d->Release();
}
