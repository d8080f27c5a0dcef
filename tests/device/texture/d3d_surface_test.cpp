// Surfaces that survive resets: their registration in the surface set.

#include "device/texture/d3d_surface.h"

#include <gtest/gtest.h>

#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/owner_fixture.h"

namespace {

using device_testing::OwnerTest;

// A D3DSurface enters D3D_SurfaceSet on construction and leaves it when its last reference goes,
// and the set is read under D3DResourceLock. The device's back buffer serves as the wrapped
// surface, so its reference count shows whether the wrapper still holds it.
TEST_F(OwnerTest, SurfaceJoinsTheSetAndLeavesItWithItsLastReference) {
    MakeOwnerWithDevice();
    auto* s = new D3DSurface();
    EXPECT_EQ(s->reference_count, 1);
    EXPECT_EQ(s->lockable, -1);
    EXPECT_EQ(s->discard, -1);
    {
        CCriticalSectionScope lock(D3DResourceLock);
        EXPECT_EQ(D3D_SurfaceSet().count(s), 1u);
    }
    gfx::Surface* back = nullptr;
    ASSERT_EQ(g_D3DApplication->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back),
              D3D_OK);
    // The count is read by adding a reference and taking the value Release returns, which leaves
    // it unchanged.
    const auto count = [back] {
        back->AddRef();
        return back->Release();
    };
    const std::uint32_t before = count();
    s->surface = Ref<gfx::Surface>::share(back);  // the surface object's own reference
    // With two references, the first Release returns 1 and keeps the back buffer held; the second
    // returns 0 and lets it go.
    ++s->reference_count;
    EXPECT_EQ(s->Release(), 1);
    EXPECT_EQ(count(), before + 1);  // still held
    EXPECT_EQ(s->Release(), 0);
    {
        CCriticalSectionScope lock(D3DResourceLock);
        EXPECT_EQ(D3D_SurfaceSet().count(s), 0u);
    }
    EXPECT_EQ(count(), before);  // released with the object
    back->Release();
}

}  // namespace
