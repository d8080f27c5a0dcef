// The lit, fogged test scene of the developer tool, drawn headless: the
// sphere shows its lighting and the ground fades into the fog.

#include "device/gfx/test_scene.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include <gtest/gtest.h>

#include "device/gfx/gfx.h"
#include "device/gl_device_fixture.h"

namespace {

int Channel(std::uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFF);
}

// How far apart two colours are: the largest channel difference.
int Distance(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (const int shift : {16, 8, 0})
        d = std::max(d, std::abs(Channel(a, shift) - Channel(b, shift)));
    return d;
}

class TestScene : public device_testing::GlDeviceTest {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(160, 120);
        ASSERT_EQ(device_->ResetEx(&p, nullptr), D3D_OK);
    }
};

TEST_F(TestScene, ShowsALitSphereAndGroundFadingIntoFog) {
    gfx::Image image;
    ASSERT_EQ(gfx::DrawLitTestScene(device_, &image), D3D_OK);
    ASSERT_EQ(image.width, 160u);
    ASSERT_EQ(image.height, 120u);
    // The sphere: red pixels, brighter on the lit side than on the other.
    int red = 0, brightest = 0, darkest = 255;
    for (const std::uint32_t p : image.pixels) {
        if (Channel(p, 16) > Channel(p, 8) + 40 && Channel(p, 16) > Channel(p, 0) + 20) {
            ++red;
            brightest = std::max(brightest, Channel(p, 16));
            darkest = std::min(darkest, Channel(p, 16));
        }
    }
    EXPECT_GT(red, 400) << "the sphere covers part of the picture";
    EXPECT_GT(brightest - darkest, 60) << "lit and unlit sides differ";
    // The ground: greenish near the bottom, the fog colour far away.
    const std::uint32_t near_ground = image.At(10, 115);
    EXPECT_GT(Channel(near_ground, 8), Channel(near_ground, 16)) << std::hex << near_ground;
    EXPECT_GT(Distance(near_ground, gfx::kTestSceneFog), 40) << std::hex << near_ground;
    // Far up the picture, past the ground's fogged end: the fog colour.
    EXPECT_LE(Distance(image.At(5, 5), gfx::kTestSceneFog), 3) << std::hex << image.At(5, 5);
    // Between the two, the ground grades into the fog: some row on the
    // left edge is neither ground nor fog.
    bool graded = false;
    for (std::uint32_t y = 10; y < 115; ++y) {
        const std::uint32_t p = image.At(2, y);
        graded = graded ||
                 (Distance(p, gfx::kTestSceneFog) > 8 &&
                  Distance(p, gfx::kTestSceneFog) < Distance(near_ground, gfx::kTestSceneFog) - 8);
    }
    EXPECT_TRUE(graded);
}

}  // namespace
