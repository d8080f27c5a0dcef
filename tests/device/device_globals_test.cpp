// The device layer's process-wide objects and their exit step.

#include "device/device_globals.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "device/text/d3d_font.h"
#include "device/texture/d3d_image_cache.h"
#include "device/texture/d3d_texture.h"
#include "owner_fixture.h"

namespace {

using device_testing::OwnerTest;

TEST(DeviceGlobals, CounterBytesReadTheFirstField) {
    const std::uint32_t counter[2] = {1572864, 7};
    EXPECT_STREQ(D3D_FormatCounterBytes(counter), "1.50MB");
    EXPECT_STREQ(D3D_FormatCounterBytes(nullptr), "0byte");
}

TEST(DeviceGlobals, RegistriesExistBeforeTheFirstTest) {
    // Built during static initialisation; the image cache has its budget.
    EXPECT_GE(D3D_GetImageCache().budget, 0x8000000);
    D3D_InitGlobals();  // again: harmless
}

TEST_F(OwnerTest, TheExitStepDropsTheUserIconsTextureAndEmptiesTheImageCache) {
    MakeOwnerWithDevice();
    D3DFont_UserIcon record;
    ASSERT_EQ(D3D_CreateTexture(16, &record.texture, 16, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT),
              D3D_OK);
    AssignUserIcon(record);
    D3D_GetImageCache().lookups = 3;

    D3D_ReleaseGlobals();
    {
        CCriticalSectionScope lock(D3DResourceLock);
        EXPECT_TRUE(D3D_TextureSet().empty());
    }
    EXPECT_EQ(D3D_GetImageCache().lookups, 0);
    D3D_ReleaseGlobals();  // twice: nothing left to do
}

}  // namespace
