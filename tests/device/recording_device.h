#pragma once

// A bare device on the recording back end, without an owner: the backend's
// Direct3D object and a windowed X8R8G8B8 device of one back buffer,
// discarded on present, with no depth buffer.

#include <cstdint>

#include <gtest/gtest.h>

#include "device/gfx/d3d_constants.h"
#include "device/gfx/gfx.h"
#include "device/gfx/recording.h"

namespace device_testing {

// Makes `*d3d` and `*device` (width x height); a fatal failure of the
// calling test when either cannot be made (use ASSERT_NO_FATAL_FAILURE).
inline void MakeRecordingDevice(gfx::RecordingBackend& backend, std::uint32_t width,
                                std::uint32_t height, gfx::Direct3D** d3d, gfx::Device** device) {
    ASSERT_EQ(backend.Create9Ex(D3D_SDK_VERSION, d3d), D3D_OK);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = 1;
    ASSERT_EQ((*d3d)->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr,
                                     D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, nullptr, device),
              D3D_OK);
}

// Releases the device and then the Direct3D object (either may be null).
inline void ReleaseRecordingDevice(gfx::Direct3D*& d3d, gfx::Device*& device) {
    if (device)
        device->Release();
    device = nullptr;
    if (d3d)
        d3d->Release();
    d3d = nullptr;
}

}  // namespace device_testing
