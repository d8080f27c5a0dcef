// The device layer's lock order (device/d3d_application.h) between threads:
// work that holds the model or the font lock and then needs a texture, on
// one thread, meets the teardown or the reset on another. Both end, as they
// could not if the teardown or the reset took the resource lock first.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "base/lock.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/model/d3d_object.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_texture.h"
#include "owner_fixture.h"

namespace {

using namespace std::chrono_literals;

class LockOrder : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }

    // A thread enters `held` and waits; `other` starts on a second thread and
    // is given time to reach the locks; then the first thread makes and
    // releases a texture (the resource lock) and leaves `held`. Both must
    // end: a deadlock ends the test program.
    void HoldWhile(CCriticalSection& held, std::function<void()> other) {
        std::promise<void> holding;
        std::promise<void> go;
        std::shared_future<void> went = go.get_future().share();
        std::thread holder([&held, &holding, went] {
            CCriticalSectionScope lock(held);
            holding.set_value();
            went.wait();
            D3DTexture* texture = nullptr;
            if (SUCCEEDED(D3D_CreateTexture(4, &texture, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT)))
                texture->Release();
        });
        holding.get_future().wait();
        std::future<void> done = std::async(std::launch::async, std::move(other));
        std::this_thread::sleep_for(100ms);
        go.set_value();
        if (done.wait_for(30s) != std::future_status::ready) {
            std::fprintf(stderr, "the device locks deadlocked\n");
            std::_Exit(1);
        }
        holder.join();
    }
};

TEST_F(LockOrder, TeardownWaitsForAModelLoadThatNeedsATexture) {
    HoldWhile(D3D_ModelLock(), [] { delete g_D3DApplication; });
    EXPECT_EQ(g_D3DApplication, nullptr);
    EXPECT_TRUE(D3D_TextureSet().empty()) << "the texture made meanwhile is gone too";
}

TEST_F(LockOrder, TeardownWaitsForAGlyphPageThatNeedsATexture) {
    HoldWhile(D3D_FontLock(), [] { delete g_D3DApplication; });
    EXPECT_EQ(g_D3DApplication, nullptr);
}

TEST_F(LockOrder, ResetWaitsForAGlyphPageThatNeedsATexture) {
    // The reset's callbacks restore the glyph pages under the font lock.
    D3D_AddDeviceCallback(RestoreFontTextures, nullptr);
    HRESULT hr = E_FAIL;
    HoldWhile(D3D_FontLock(), [&hr] { hr = g_D3DApplication->Reset(nullptr); });
    EXPECT_EQ(hr, D3D_OK);
    D3D_RemoveDeviceCallback(RestoreFontTextures, nullptr);
}

TEST_F(LockOrder, TheVideoMemoryReportWaitsForAModelLoad) {
    HoldWhile(D3D_ModelLock(), [] { D3D_DispInfo(); });
    EXPECT_FALSE(LogLines().empty());
}

}  // namespace
