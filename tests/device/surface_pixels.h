#pragma once

// Reads a render target's pixels back for drawing tests: the surface is
// copied to system memory through GetRenderTargetData and converted to ARGB.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "device/gfx/gfx.h"
#include "device/gfx/pixel_format.h"

namespace device_testing {

// The pixels of `surface` as ARGB; empty (with a test failure) when a step
// fails.
inline gfx::Image ReadTargetPixels(gfx::Device* device, gfx::Surface* surface) {
    gfx::Image image;
    D3DSURFACE_DESC d{};
    EXPECT_EQ(surface->GetDesc(&d), D3D_OK);
    gfx::Surface* copy = nullptr;
    EXPECT_EQ(
        device->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM, &copy),
        D3D_OK);
    if (!copy)
        return image;
    EXPECT_EQ(device->GetRenderTargetData(surface, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    if (copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
        image.width = d.Width;
        image.height = d.Height;
        image.pixels.resize(std::size_t{d.Width} * d.Height);
        gfx::ReadPixels(d.Format, static_cast<const std::uint8_t*>(locked.pBits),
                        static_cast<std::uint32_t>(locked.Pitch), d.Width, d.Height,
                        image.pixels.data());
        copy->UnlockRect();
    }
    copy->Release();
    return image;
}

}  // namespace device_testing
