// The recording back end: what it keeps of each call, and the failures a
// test plans.

#include "device/gfx/recording.h"

#include <gtest/gtest.h>

#include "device/gfx/gfx.h"
#include "device/gl_device_fixture.h"

namespace {

// Drives the recording device through the ordinary device interface and compares return codes,
// outputs and the calls it kept. SetUp creates a windowed device with no size given, saves the
// parameters as the creation left them, and then clears the record so that a test counts only its
// own calls. Failures are planned on the recorder by call name before the calls they should hit,
// so the order of the calls after a plan decides which of them fail.
class Recorder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(recorder_.Create9Ex(D3D_SDK_VERSION, &d3d_), D3D_OK);
        D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(0, 0);
        ASSERT_EQ(d3d_->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr,
                                       D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, nullptr, &device_),
                  D3D_OK);
        // Copied after the creation, because CreateDeviceEx writes the chosen back-buffer size
        // into p.
        params_ = p;
        recorder_.ClearCalls();
    }
    void TearDown() override {
        device_->Release();
        d3d_->Release();
    }

    gfx::RecordingBackend recorder_;
    gfx::Direct3D* d3d_ = nullptr;
    gfx::Device* device_ = nullptr;
    D3DPRESENT_PARAMETERS params_{};
};

TEST_F(Recorder, SizesLeftZeroInAWindowBecomeTheDesktopSize) {
    // WindowedParameters was given 0 by 0, so these numbers come from the recorder's desktop.
    EXPECT_EQ(params_.BackBufferWidth, 1280u);
    EXPECT_EQ(params_.BackBufferHeight, 720u);
}

TEST_F(Recorder, PlannedFailuresSkipThenFailForTheirCount) {
    // Skips one call and fails the next two, so of the values 0 to 3 only 0 and 3 are stored.
    recorder_.FailCall("SetRenderState", D3DERR_INVALIDCALL, 1, 2);
    std::vector<HRESULT> results;
    for (std::uint32_t i = 0; i < 4; ++i)
        results.push_back(device_->SetRenderState(D3DRS_ALPHAREF, i));
    EXPECT_EQ(results,
              (std::vector<HRESULT>{D3D_OK, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL, D3D_OK}));
    // Failed calls change nothing: the last successful value is 3.
    std::uint32_t ref = 0;
    device_->GetRenderState(D3DRS_ALPHAREF, &ref);
    EXPECT_EQ(ref, 3u);
    const auto calls = recorder_.Calls("SetRenderState");
    // Failed calls are recorded too, each with the result it returned.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1].result, D3DERR_INVALIDCALL);
    // 24 is the number of D3DRS_ALPHAREF, and 1 is the value passed by the second pass of the
    // loop.
    EXPECT_EQ(calls[1].Text(), "SetRenderState(24, 1)");
}

TEST_F(Recorder, FailedGetLeavesTheOutputAlone) {
    recorder_.FailCall("GetRenderState", D3DERR_INVALIDCALL);
    // A marker that differs from the real value, so that a write by the failing call would show.
    std::uint32_t value = 77;
    EXPECT_EQ(device_->GetRenderState(D3DRS_ZENABLE, &value), D3DERR_INVALIDCALL);
    EXPECT_EQ(value, 77u);
    recorder_.ClearFailures();
    EXPECT_EQ(device_->GetRenderState(D3DRS_ZENABLE, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<std::uint32_t>(D3DZB_TRUE));
}

TEST_F(Recorder, AFailureCanChooseTheCallsFirstArgument) {
    // The skip and the count apply only to calls whose first argument is D3DRS_FOGENABLE. If the
    // D3DRS_ZENABLE call below counted as well, it would be the one to fail and the fog call after
    // it would succeed.
    recorder_.FailCallWith("GetRenderState", D3DRS_FOGENABLE, D3DERR_INVALIDCALL, 1, 1);
    std::uint32_t value = 0;
    EXPECT_EQ(device_->GetRenderState(D3DRS_FOGENABLE, &value), D3D_OK) << "skipped";
    EXPECT_EQ(device_->GetRenderState(D3DRS_ZENABLE, &value), D3D_OK) << "another state";
    EXPECT_EQ(device_->GetRenderState(D3DRS_FOGENABLE, &value), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->GetRenderState(D3DRS_FOGENABLE, &value), D3D_OK) << "its count is used up";
}

TEST_F(Recorder, DrawsKeepTheirVertices) {
    struct V {
        float x, y, z;
        D3DCOLOR c;
    };
    const V tri[3] = {{1, 2, 3, 0xFF102030}, {4, 5, 6, 0xFF405060}, {7, 8, 9, 0xFF708090}};
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V)), D3D_OK);
    const gfx::RecordedCall draw = recorder_.Calls("DrawPrimitiveUP")[0];
    // The format is kept with the draw, since Vertex needs it to find the fields in the raw bytes.
    EXPECT_EQ(draw.fvf, D3DFVF_XYZ | D3DFVF_DIFFUSE);
    ASSERT_EQ(draw.VertexCount(), 3u);
    EXPECT_EQ(draw.Vertex(2).x, 7.0f);
    EXPECT_EQ(draw.Vertex(2).z, 9.0f);
    EXPECT_EQ(draw.Vertex(1).diffuse, 0xFF405060u);
    // The vertices have no rhw under D3DFVF_XYZ, and it reads as 1.
    EXPECT_EQ(draw.Vertex(1).rhw, 1.0f);
}

TEST_F(Recorder, RefusesWhatTheOpenGlDeviceRefuses) {
    EXPECT_EQ(device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(1), 0), D3DERR_INVALIDCALL);
    const float v[8] = {};
    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    // The format needs 16 bytes of position and 4 of colour, so a stride of 8 cannot hold a
    // vertex.
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, 8), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 2.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    // Scenes do not nest: a second BeginScene is refused until EndScene.
    EXPECT_EQ(device_->BeginScene(), D3DERR_INVALIDCALL);
}

// Render-target textures on the recorder: clears of the target and copies
// between stored levels change their pixels, so tests can read them back;
// the calls are recorded and can be made to fail.
TEST_F(Recorder, RenderTargetTexturesTakeClearsAndStretches) {
    gfx::Texture* big = nullptr;
    gfx::Texture* small = nullptr;
    ASSERT_EQ(device_->CreateTexture(16, 8, 0, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                     D3DPOOL_DEFAULT, &big),
              D3D_OK);
    // Zero levels were requested, which for 16 x 8 could mean a chain of five, but this render
    // target has just one.
    EXPECT_EQ(big->GetLevelCount(), 1u);
    ASSERT_EQ(device_->CreateTexture(8, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                     D3DPOOL_DEFAULT, &small),
              D3D_OK);
    gfx::Surface* from = nullptr;
    gfx::Surface* to = nullptr;
    gfx::Surface* back = nullptr;
    ASSERT_EQ(big->GetSurfaceLevel(0, &from), D3D_OK);
    ASSERT_EQ(small->GetSurfaceLevel(0, &to), D3D_OK);
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);

    ASSERT_EQ(device_->SetRenderTarget(0, from), D3D_OK);
    D3DVIEWPORT9 vp{};
    // Setting a render target resets the viewport to the whole of it.
    device_->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 16u);
    EXPECT_EQ(vp.Height, 8u);
    const D3DRECT left{0, 0, 8, 8};
    ASSERT_EQ(device_->Clear(1, &left, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    // Columns 4 to 11 straddle the red edge at 8. The copy keeps the width and halves the height,
    // so column 0 of the result comes from red column 4 and column 7 from uncleared column 11.
    const RECT source{4, 0, 12, 8};
    ASSERT_EQ(device_->StretchRect(from, &source, to, nullptr, D3DTEXF_POINT), D3D_OK);
    // The back buffer has no stored pixels here: this call succeeds and is recorded, yet the red
    // written to the small target by the copy before it is still read back below.
    EXPECT_EQ(device_->StretchRect(back, nullptr, to, nullptr, D3DTEXF_LINEAR), D3D_OK);
    EXPECT_EQ(device_->StretchRect(to, nullptr, back, nullptr, D3DTEXF_POINT), D3D_OK);

    gfx::Surface* copy = nullptr;
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(8, 4, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy),
              D3D_OK);
    // The target's pixels are read through a system-memory surface of the same size and format.
    ASSERT_EQ(device_->GetRenderTargetData(to, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const std::uint32_t* row = static_cast<const std::uint32_t*>(locked.pBits);
    EXPECT_EQ(row[0] & 0xFFFFFF, 0xFF0000u);  // from the cleared left half
    EXPECT_EQ(row[7] & 0xFFFFFF, 0u);         // from the right half
    copy->UnlockRect();
    // Two pixels across the red edge made four: LINEAR mixes the middle two.
    const RECT edge{7, 0, 9, 1};
    const RECT four{0, 1, 4, 2};
    ASSERT_EQ(device_->StretchRect(from, &edge, to, &four, D3DTEXF_LINEAR), D3D_OK);
    // The system-memory copy still holds the earlier pixels, so it has to be fetched again.
    ASSERT_EQ(device_->GetRenderTargetData(to, copy), D3D_OK);
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Steps to row 1, where the stretch wrote, by the pitch, which may be larger than 8 pixels * 4
    // bytes.
    row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(locked.pBits) +
                                                 locked.Pitch);
    EXPECT_EQ((row[0] >> 16) & 0xFF, 0xFFu);
    EXPECT_EQ((row[1] >> 16) & 0xFF, 0xBFu);
    EXPECT_EQ((row[2] >> 16) & 0xFF, 0x40u);
    EXPECT_EQ((row[3] >> 16) & 0xFF, 0u);
    copy->UnlockRect();
    copy->Release();

    const auto stretches = recorder_.Calls("StretchRect");
    ASSERT_EQ(stretches.size(), 4u);
    // The 1 says that a source rectangle follows, the 0 that there is no destination rectangle,
    // and the last 1 is D3DTEXF_POINT. Without either rectangle the text shrinks to the two zeros
    // and the filter.
    EXPECT_EQ(stretches[0].Text(), "StretchRect(1, 4, 0, 12, 8, 0, 1)");
    EXPECT_EQ(stretches[1].Text(), "StretchRect(0, 0, 2)");
    recorder_.FailCall("StretchRect", D3DERR_INVALIDCALL);
    recorder_.FailCall("SetRenderTarget", D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device_->StretchRect(from, &source, to, nullptr, D3DTEXF_POINT), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetRenderTarget(0, back), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device_->EvictManagedResources(), D3D_OK);
    EXPECT_EQ(recorder_.Calls("EvictManagedResources").size(), 1u);
    back->Release();
    to->Release();
    from->Release();
    small->Release();
    big->Release();
}

TEST(RecorderCreation, HardwareProcessingNeedsHardwareTransform) {
    gfx::RecordingBackend recorder;
    // The capabilities are cleared before the Direct3D object exists, so the device creation finds
    // no hardware transform.
    recorder.adapter().caps.DevCaps = 0;
    gfx::Direct3D* d3d = nullptr;
    ASSERT_EQ(recorder.Create9Ex(D3D_SDK_VERSION, &d3d), D3D_OK);
    D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(64, 64);
    gfx::Device* device = nullptr;
    EXPECT_EQ(d3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                  &p, nullptr, &device),
              D3DERR_INVALIDCALL);
    // The refused creation leaves the pointer null, so there is nothing to release before it is
    // used again. Software processing then succeeds on the same adapter.
    EXPECT_EQ(device, nullptr);
    ASSERT_EQ(d3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                  &p, nullptr, &device),
              D3D_OK);
    device->Release();
    d3d->Release();
}

}  // namespace
