// Taking the back buffer with its size.

#include <gtest/gtest.h>

#include "device/gfx/back_buffer.h"
#include "device/gfx/gfx.h"
#include "device/gfx/recording.h"
#include "device/recording_device.h"

namespace {

// Runs GrabBackBuffer on a 64 by 48 recording device that is made anew for each test and released
// after it, and checks the surface, the reported size and the result code.
class BackBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(
            device_testing::MakeRecordingDevice(recorder_, 64, 48, &d3d_, &device_));
    }
    void TearDown() override { device_testing::ReleaseRecordingDevice(d3d_, device_); }

    gfx::RecordingBackend recorder_;
    gfx::Direct3D* d3d_ = nullptr;
    gfx::Device* device_ = nullptr;
};

TEST_F(BackBufferTest, ComesWithItsSize) {
    gfx::BackBuffer back;
    ASSERT_EQ(gfx::GrabBackBuffer(device_, back), S_OK);
    EXPECT_TRUE(back.surface);
    EXPECT_EQ(back.width, 64u);
    EXPECT_EQ(back.height, 48u);
}

TEST_F(BackBufferTest, ANullDeviceGivesNothing) {
    gfx::BackBuffer back;
    // Filled by a good call first, so that the failing call has a surface and a size to clear.
    ASSERT_EQ(gfx::GrabBackBuffer(device_, back), S_OK);
    EXPECT_EQ(gfx::GrabBackBuffer(nullptr, back), D3DERR_INVALIDCALL);
    EXPECT_FALSE(back.surface) << "what was held before is let go";
    EXPECT_EQ(back.width, 0u);
}

}  // namespace
