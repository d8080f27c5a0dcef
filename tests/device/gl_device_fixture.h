#pragma once

// A headless OpenGL device for pixel tests: a hidden window of the device's
// own on SDL's offscreen driver (Mesa's software renderer), windowed
// X8R8G8B8 back buffer with a D24S8 depth buffer.
//
// Each test makes its own Direct3D object and device, so no test sees
// another's states; the back end hands each new device the context (with
// its window and compiled programs) of the device before it, so a test
// program makes one OpenGL context for all its tests.

#include <cstdlib>

#include <gtest/gtest.h>

#include "device/gfx/backend.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gl_backend.h"
#include "device/gfx/present_rules.h"

namespace device_testing {

inline D3DPRESENT_PARAMETERS WindowedParameters(std::uint32_t width, std::uint32_t height) {
    return gfx::WindowedPresentParameters(width, height);
}

class GlDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_EQ(gfx::OpenGlEntryPoints().Create9Ex(D3D_SDK_VERSION, &d3d_), D3D_OK);
        params_ = WindowedParameters(64, 48);
        ASSERT_EQ(
            d3d_->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                 &params_, nullptr, &device_),
            D3D_OK);
    }
    void TearDown() override {
        if (device_)
            device_->Release();
        if (d3d_)
            d3d_->Release();
    }

    gfx::Image Read() {
        gfx::Image image;
        EXPECT_EQ(device_->ReadBackBuffer(&image), D3D_OK);
        return image;
    }

    gfx::Direct3D* d3d_ = nullptr;
    gfx::Device* device_ = nullptr;
    D3DPRESENT_PARAMETERS params_{};
};

}  // namespace device_testing
