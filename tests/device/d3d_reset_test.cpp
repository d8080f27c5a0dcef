// The device reset, the video-memory report and the owner's teardown.

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_effect.h"
#include "device/texture/d3d_plane.h"
#include "device/texture/d3d_surface.h"
#include "device/texture/d3d_texture.h"
#include "owner_fixture.h"
#include "support/file_tree.h"

namespace {

using device_testing::OwnerTest;

// Holds each callback as a (phase, ok) pair in order, so a test can compare the whole sequence of
// a reset. A complete reset gives {0, 0} before the work and {1, 1} after it; the 0 in the first
// pair is no sign of failure.
struct CallbackLog {
    std::vector<std::pair<int, int>> calls;

    static void Record(int phase, int ok, void* data) {
        static_cast<CallbackLog*>(data)->calls.emplace_back(phase, ok);
    }
};

// These tests run against the recorder of OwnerTest, which lists the device calls by name and can
// make a chosen one fail. That allows them to check the order and arguments of calls as well as
// failures a real device would rarely give.
class DeviceReset : public OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
        // The callback is added once the device exists, so the log starts with the test's own
        // resets.
        D3D_AddDeviceCallback(&CallbackLog::Record, &callbacks_);
    }
    void TearDown() override {
        D3D_RemoveDeviceCallback(&CallbackLog::Record, &callbacks_);
        OwnerTest::TearDown();
    }

    // The log holds UTF-16 lines; as UTF-8 they compare with plain literals and print legibly when
    // a test fails.
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const std::u16string& line : LogLines())
            out.push_back(file_testing::Utf8(line));
        return out;
    }
    // The whole line must match, so an expected text has to include the message prefix and any
    // quoted name.
    bool Logged(const std::string& line) const {
        const auto lines = Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // A 4x4 default-pool texture filled with `color`.
    D3DTexture* FilledTexture(D3DCOLOR color, std::uint32_t usage = 0) {
        D3DTexture* texture = nullptr;
        EXPECT_EQ(D3D_CreateTexture(4, &texture, 4, usage, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT),
                  D3D_OK);
        // A failed creation is recorded and gives null, so callers check the pointer before use.
        // Otherwise the caller owns the texture and has to release it.
        if (texture) {
            EXPECT_EQ(texture->ColorFill(nullptr, color), D3D_OK);
        }
        return texture;
    }

    // The first pixel of a default-pool texture, read back through system
    // memory.
    std::uint32_t FirstPixel(D3DTexture* texture) {
        // Gives 0 if any step fails. The colours used in this file have full alpha and so are
        // never 0, which keeps a failed read from passing as the right pixel.
        gfx::Device* device = g_D3DApplication->device;
        gfx::Surface* level = nullptr;
        gfx::Surface* copy = nullptr;
        std::uint32_t pixel = 0;
        // The chain stops at the first failure, so level may exist without copy. That is why each
        // is released under its own check below.
        if (texture->texture2d() && SUCCEEDED(texture->texture2d()->GetSurfaceLevel(0, &level)) &&
            SUCCEEDED(device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                          &copy)) &&
            SUCCEEDED(device->GetRenderTargetData(level, copy))) {
            D3DLOCKED_RECT locked{};
            if (SUCCEEDED(copy->LockRect(&locked, nullptr, 0))) {
                std::memcpy(&pixel, locked.pBits, sizeof(pixel));
                copy->UnlockRect();
            }
        }
        if (level)
            level->Release();
        if (copy)
            copy->Release();
        return pixel;
    }

    // How many calls named `name` the recorder holds after its ResetEx.
    std::size_t CallsAfterReset(const std::string& name) const {
        const std::vector<std::string> names = CallNames();
        // Counting starts at the first ResetEx still recorded, and without one the answer is 0.
        // Calls made while saving the pixels come before it and are left out, which separates them
        // from the re-creation.
        auto it = std::find(names.begin(), names.end(), "ResetEx");
        return it == names.end() ? 0 : static_cast<std::size_t>(std::count(it, names.end(), name));
    }

    CallbackLog callbacks_;
};

// The cooperative level is asked before anything else. A lost device therefore ends the reset
// before phase 0, and listeners neither let go of anything nor wait for a phase 1.
TEST_F(DeviceReset, ALostDeviceRunsNoCallbackAndResetsNothing) {
    recorder_.FailCall("TestCooperativeLevel", D3DERR_DEVICELOST);
    EXPECT_EQ(g_D3DApplication->Reset(nullptr), D3DERR_DEVICELOST);
    EXPECT_TRUE(callbacks_.calls.empty());
    EXPECT_TRUE(recorder_.Calls("ResetEx").empty());
    EXPECT_TRUE(Logged("D3DApplication::Reset: D3DERR_DEVICELOST"));
}

TEST_F(DeviceReset, TexturesKeepTheirPixelsAndTheCallbacksHearOk) {
    D3DTexture* texture = FilledTexture(0xFF336699u);
    ASSERT_NE(texture, nullptr);
    // Forgets the calls of the test's own setup, so that the counts below belong to the reset.
    recorder_.ClearCalls();

    D3DPRESENT_PARAMETERS p = device_testing::OwnerParameters();
    p.BackBufferWidth = 800;
    p.BackBufferHeight = 600;
    EXPECT_EQ(g_D3DApplication->Reset(&p), D3D_OK);

    EXPECT_EQ(callbacks_.calls, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}}));
    // The owner has taken over the parameters passed in, so they describe the device as it is
    // after the reset.
    EXPECT_EQ(g_D3DApplication->present_parameters.BackBufferWidth, 800u);
    ASSERT_EQ(recorder_.Calls("ResetEx").size(), 1u);
    ASSERT_NE(texture->texture, nullptr);
    // Made again after the reset (the new object may take the old one's
    // address, so the calls tell).
    EXPECT_EQ(CallsAfterReset("CreateTexture"), 1u);
    // The texture's object was made anew, so the colour can only be there if the reset saved it
    // before and put it back after.
    EXPECT_EQ(FirstPixel(texture), 0xFF336699u);
    EXPECT_TRUE(Logged("Changed windowed mode: 800x600x32:60Hz"))
        << ::testing::PrintToString(Lines());
    texture->Release();
}

// A render-target texture is let go before the device reset like every
// default-pool texture, and comes back a render target with its pixels.
TEST_F(DeviceReset, RenderTargetTexturesComeBackAsTargetsWithTheirPixels) {
    D3DTexture* texture = FilledTexture(0xFF445566u, D3DUSAGE_RENDERTARGET);
    ASSERT_NE(texture, nullptr);
    recorder_.ClearCalls();
    EXPECT_EQ(g_D3DApplication->Reset(nullptr), D3D_OK);
    ASSERT_NE(texture->texture, nullptr);
    EXPECT_EQ(CallsAfterReset("CreateTexture"), 1u);
    // The usage is read from the new device texture, as pixels alone would not show that it can
    // still be drawn to.
    D3DSURFACE_DESC d{};
    ASSERT_EQ(texture->texture2d()->GetLevelDesc(0, &d), D3D_OK);
    EXPECT_TRUE(d.Usage & D3DUSAGE_RENDERTARGET);
    EXPECT_EQ(FirstPixel(texture), 0xFF445566u);
    texture->Release();
}

// The failure is aimed at the restore: the two saving copies made by CreateTexture go through, and
// the next CreateTexture fails once. The error must come back from Reset, be logged and turn the
// phase 1 callback's ok to 0.
TEST_F(DeviceReset, ARestoreFailureGivesOkZeroAndTheCode) {
    D3DTexture* first = FilledTexture(0xFF000001u);
    D3DTexture* second = FilledTexture(0xFF000002u);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->SetName(u"first"), S_OK);
    ASSERT_EQ(second->SetName(u"second"), S_OK);
    // Saving makes system-memory copies; only the re-creation in the default
    // pool fails, and only once.
    recorder_.FailCall("CreateTexture", E_OUTOFMEMORY, 2, 1);

    EXPECT_EQ(g_D3DApplication->Reset(nullptr), E_OUTOFMEMORY);
    EXPECT_EQ(callbacks_.calls, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}));
    // The restore stopped at the failing texture: no texture is usable after
    // it, and at most one before it.
    const int restored = (first->texture ? 1 : 0) + (second->texture ? 1 : 0);
    // The test does not rely on which texture is restored first, so it only limits the count. Two
    // would mean that the restore went on past the failure.
    EXPECT_LE(restored, 1);
    EXPECT_TRUE(Logged("D3DApplication::Reset: E_OUTOFMEMORY"))
        << ::testing::PrintToString(Lines());

    // The next reset brings both back.
    callbacks_.calls.clear();
    EXPECT_EQ(g_D3DApplication->Reset(nullptr), D3D_OK);
    EXPECT_EQ(callbacks_.calls.back(), std::make_pair(1, 1));
    // Both colours survive the failed attempt, so saved pixels must be kept until a restore has
    // succeeded; dropping them on failure would bring back empty textures here.
    EXPECT_EQ(FirstPixel(first), 0xFF000001u);
    EXPECT_EQ(FirstPixel(second), 0xFF000002u);
    first->Release();
    second->Release();
}

// Unlike a lost device, this failure comes after phase 0 has been sent. Phase 1 must follow with
// ok 0, so that listeners who let go of their objects hear the end of it.
TEST_F(DeviceReset, AFailedDeviceResetIsLoggedAndReported) {
    recorder_.FailCall("ResetEx", D3DERR_DRIVERINTERNALERROR);
    EXPECT_EQ(g_D3DApplication->Reset(nullptr), D3DERR_DRIVERINTERNALERROR);
    EXPECT_EQ(callbacks_.calls, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}));
    EXPECT_TRUE(Logged("D3DApplication::Reset: D3DERR_DRIVERINTERNALERROR"));
}

TEST_F(DeviceReset, PlaneSurfacesComeBackFromTheirShadows) {
    auto* plane = new D3DPlane();
    ASSERT_EQ(plane->CreateSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, u"plane"), D3D_OK);
    ASSERT_NE(plane->shadow_surface, nullptr);
    // The shadow must be the same object afterwards: it holds the pixels through the reset, and
    // only the default-pool surface is replaced.
    gfx::Surface* shadow = plane->shadow_surface;
    recorder_.ClearCalls();

    EXPECT_EQ(g_D3DApplication->Reset(nullptr), D3D_OK);
    EXPECT_NE(plane->surface, nullptr);
    EXPECT_EQ(plane->shadow_surface, shadow);
    // In the recorded text 21 is D3DFMT_A8R8G8B8 and 0 is D3DPOOL_DEFAULT. One UpdateSurface then
    // copies the shadow into the new surface.
    ASSERT_EQ(recorder_.Calls("CreateOffscreenPlainSurface").size(), 1u);
    EXPECT_EQ(recorder_.Calls("CreateOffscreenPlainSurface")[0].Text(),
              "CreateOffscreenPlainSurface(8, 8, 21, 0)");
    EXPECT_EQ(recorder_.Calls("UpdateSurface").size(), 1u);
    plane->Release();
}

TEST_F(DeviceReset, AFailingPlaneIsNamedInTheLog) {
    auto* plane = new D3DPlane();
    plane->name = u"backdrop";
    ASSERT_EQ(plane->CreateSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, u"plane"), D3D_OK);
    // The failure is set after the plane is complete, so it strikes the copy from the shadow
    // during the reset.
    recorder_.FailCall("UpdateSurface", E_FAIL);
    EXPECT_EQ(g_D3DApplication->Reset(nullptr), E_FAIL);
    // Two lines are logged: this one names the plane by its name field, and the next gives the
    // result of the whole reset.
    EXPECT_TRUE(Logged(": E_FAIL \"backdrop\"")) << ::testing::PrintToString(Lines());
    EXPECT_TRUE(Logged("D3DApplication::Reset: E_FAIL"));
    EXPECT_EQ(callbacks_.calls.back(), std::make_pair(1, 0));
    plane->Release();
}

// Two fields choose the call: lockable 0 leads to a render target, discard 1 to a depth-stencil
// surface, and -1 in both to a plain off-screen surface. A description that was never filled in
// leads to no call at all.
TEST_F(DeviceReset, SurfacesAreMadeAgainByTheirKind) {
    const auto make = [](std::int32_t lockable, std::int32_t discard, D3DFORMAT format) {
        auto* s = new D3DSurface();
        s->lockable = lockable;
        s->discard = discard;
        // Width 16 and height 8 differ on purpose for the checks below, where swapped arguments
        // would show in the recorded text.
        s->description = {format, D3DRTYPE_SURFACE, 0, D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, 0, 16,
                          8};
        return s;
    };
    D3DSurface* target = make(0, -1, D3DFMT_A8R8G8B8);
    D3DSurface* depth = make(-1, 1, D3DFMT_D16);
    D3DSurface* plain = make(-1, -1, D3DFMT_X8R8G8B8);
    auto* never_made = new D3DSurface();  // its creator failed: nothing to make again
    recorder_.ClearCalls();

    EXPECT_EQ(g_D3DApplication->Reset(nullptr), D3D_OK);
    EXPECT_NE(target->surface, nullptr);
    EXPECT_NE(depth->surface, nullptr);
    EXPECT_NE(plain->surface, nullptr);
    EXPECT_EQ(never_made->surface, nullptr);
    ASSERT_EQ(recorder_.Calls("CreateRenderTarget").size(), 1u);
    EXPECT_EQ(recorder_.Calls("CreateRenderTarget")[0].Text(),
              "CreateRenderTarget(16, 8, 21, 0, 0, 0)");
    ASSERT_EQ(recorder_.Calls("CreateDepthStencilSurface").size(), 1u);
    // 80 is D3DFMT_D16, and the final 1 is the discard value passed on. In the render target's
    // text above, the final 0 is its lockable value.
    EXPECT_EQ(recorder_.Calls("CreateDepthStencilSurface")[0].Text(),
              "CreateDepthStencilSurface(16, 8, 80, 0, 0, 1)");
    // One call for two candidates: it belongs to plain, and never_made has caused none.
    ASSERT_EQ(recorder_.Calls("CreateOffscreenPlainSurface").size(), 1u);
    for (D3DSurface* s : {target, depth, plain, never_made})
        s->Release();
}

TEST_F(DeviceReset, AFailingSurfaceIsNamedOrCalledNoName) {
    // The kind fields keep their initial values, which sends the surface down the plain off-screen
    // path where the failure waits. It has no name, so the log puts "no name" between the quotes.
    auto* s = new D3DSurface();
    s->description = {
        D3DFMT_A8R8G8B8, D3DRTYPE_SURFACE, 0, D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, 0, 4, 4};
    recorder_.FailCall("CreateOffscreenPlainSurface", D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(g_D3DApplication->Reset(nullptr), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_TRUE(Logged(": D3DERR_OUTOFVIDEOMEMORY \"no name\""))
        << ::testing::PrintToString(Lines());
    s->Release();
}

TEST_F(DeviceReset, MemoryReportListsTextureAndVideoMemory) {
    D3D_DispInfo();
    const std::vector<std::string> expected = {
        "",
        "AvailableTextureMem     : 512.00MB",
        "Video Memory            : 1.00GB(free: 768.00MB)",
        "Local Video Memory      : 1.00GB(free: 768.00MB)",
        "Non-Local Video Memory  : 1.00GB(free: 768.00MB)",
        "Texture Memory          : 1.00GB(free: 768.00MB)",
    };
    // The whole log is compared, including the empty line that opens the report, so any extra line
    // fails the test.
    EXPECT_EQ(Lines(), expected);
    // One query is made for each of the four lines that show a total and a free amount; the
    // texture memory in the first line comes from elsewhere. The second query's argument,
    // 268435456, is 0x10000000.
    ASSERT_EQ(recorder_.Calls("GetAvailableVidMem").size(), 4u);
    EXPECT_EQ(recorder_.Calls("GetAvailableVidMem")[1].Text(), "GetAvailableVidMem(268435456)");
}

TEST_F(DeviceReset, MemoryReportSaysWhenTheDriverDoesNotTell) {
    // A query that fails puts its error code in place of the amounts, and the report goes on, so
    // all five labels still appear.
    recorder_.adapter().reports_memory = false;
    D3D_DispInfo();
    const std::vector<std::string> expected = {
        "",
        "AvailableTextureMem     : D3DERR_NOTAVAILABLE",
        "Video Memory            : D3DERR_NOTAVAILABLE",
        "Local Video Memory      : D3DERR_NOTAVAILABLE",
        "Non-Local Video Memory  : D3DERR_NOTAVAILABLE",
        "Texture Memory          : D3DERR_NOTAVAILABLE",
    };
    EXPECT_EQ(Lines(), expected);
}

// This uses OwnerTest directly, because DeviceReset would create a device. The report stops before
// its opening empty line and logs only the error.
TEST_F(OwnerTest, MemoryReportWithoutADeviceLogsOneLine) {
    D3D_DispInfo();
    EXPECT_EQ(LogLines(), std::vector<std::u16string>{u"D3D_DispInfo: E_FAIL"});
}

// Objects still held at teardown lose their device objects and leave the
// registries, but stay valid until their holders let go.
TEST_F(OwnerTest, TeardownLeavesHeldObjectsAsEmptyShells) {
    MakeOwnerWithDevice();
    D3DTexture* texture = nullptr;
    ASSERT_EQ(D3D_CreateTexture(4, &texture, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT), D3D_OK);
    ASSERT_TRUE(texture->SetPath(u"pictures\\held.png"));
    D3DPlane* plane = nullptr;
    ASSERT_EQ(D3D_CreatePlaneFromTexture(texture, &plane, nullptr), D3D_OK);
    auto* surface = new D3DSurface();
    // The device surface is written straight into the owner's object, so the teardown has
    // something real to let go.
    ASSERT_EQ(g_D3DApplication->device->CreateOffscreenPlainSurface(
                  4, 4, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &surface->surface),
              D3D_OK);

    delete g_D3DApplication;
    EXPECT_EQ(g_D3DApplication, nullptr);
    {
        // The registries are shared under this lock. The block ends it before the lookups and
        // releases that follow.
        CCriticalSectionScope lock(D3DResourceLock);
        EXPECT_TRUE(D3D_TextureSet().empty());
        EXPECT_TRUE(D3D_PlaneList().empty());
        EXPECT_TRUE(D3D_SurfaceSet().empty());
        EXPECT_TRUE(D3D_EffectSet().empty());
    }
    // The texture object is still alive here, but a lookup by path must no longer hand it out,
    // since it has lost its device texture.
    EXPECT_EQ(D3DTexture::Find(u"pictures\\held.png", 0, D3DFMT_UNKNOWN), nullptr);
    EXPECT_EQ(texture->texture, nullptr);
    EXPECT_EQ(plane->texture, nullptr);
    EXPECT_EQ(plane->vertex_buffer, nullptr);
    EXPECT_EQ(surface->surface, nullptr);
    // The holders' releases come later and find live objects.
    EXPECT_EQ(plane->Release(), 0);
    EXPECT_EQ(surface->Release(), 0);
    // Each release gives 0, so the test held the last reference every time: the teardown took none
    // away from the holders and left none behind.
    EXPECT_EQ(texture->Release(), 0);
}

}  // namespace
