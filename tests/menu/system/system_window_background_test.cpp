// The system windows' background on the recording back end: the half-size
// capture, the five translucent draws on black and the states around them.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/shell_state.h"
#include "device/texture/d3d_plane.h"
#include "menu/system/system_window.h"
#include "system_window_fixture.h"

namespace {

using system_window_testing::SystemWindowTest;

// The screen size is global state that the capture test overwrites, so it is saved after the base
// set-up and put back before the base tear-down.
class SystemWindowBackgroundTest : public SystemWindowTest {
protected:
    void SetUp() override {
        SystemWindowTest::SetUp();
        saved_w_ = Shell.ScreenWidth;
        saved_h_ = Shell.ScreenHeight;
    }
    void TearDown() override {
        Shell.ScreenWidth = saved_w_;
        Shell.ScreenHeight = saved_h_;
        SystemWindowTest::TearDown();
    }
    // Mirrors the byte layout of one recorded vertex: four position floats, a packed colour and
    // two texture coordinates, 28 bytes in all. It must match what the plane submits, since First
    // copies raw bytes into it.
    struct Vertex {
        float x, y, z, rhw;
        std::uint32_t colour;
        float u, v;
    };
    static Vertex First(const gfx::RecordedCall& c) {
        Vertex v{};
        // A record shorter than one vertex leaves the zeroed value, whose alpha of 0 then fails
        // the check for 32 in the draw test.
        if (c.vertices.size() >= sizeof(Vertex))
            std::memcpy(&v, c.vertices.data(), sizeof(Vertex));
        return v;
    }
    std::int32_t saved_w_ = 1280;
    std::int32_t saved_h_ = 720;
};

TEST_F(SystemWindowBackgroundTest, TheCaptureIsTheIntegerHalfScaledByTheExactRatio) {
    struct Case {
        std::int32_t w, h;
    };
    // The odd sizes are the point of the table. 1281x721 gives a 640x360 capture, and a fixed
    // scale of 2 would cover only 1280x720; the ratio 1281/640 reaches the last column. 800x601
    // tests the same on one axis, with 601/300.
    for (const Case& c : {Case{1280, 720}, Case{1281, 721}, Case{800, 601}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        Shell.ScreenWidth = c.w;
        Shell.ScreenHeight = c.h;
        recorder_.ClearCalls();
        auto w = Open("w");
        D3DPlane* plane = w->process()->Background();
        ASSERT_NE(plane, nullptr);
        EXPECT_EQ(plane->name, std::u16string(u"System menu BG"));
        std::vector<gfx::RecordedCall> targets;
        // Other textures may be created on the way, so the render target is picked out by its
        // usage flag, the fourth argument of CreateTexture.
        for (const gfx::RecordedCall& t : recorder_.Calls("CreateTexture"))
            if (t.args[3] & D3DUSAGE_RENDERTARGET)
                targets.push_back(t);
        ASSERT_EQ(targets.size(), 1u);
        EXPECT_EQ(targets[0].args[0], static_cast<std::uint32_t>(c.w / 2));
        EXPECT_EQ(targets[0].args[1], static_cast<std::uint32_t>(c.h / 2));
        const auto copies = recorder_.Calls("StretchRect");
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0].result, D3D_OK);
        EXPECT_EQ(copies[0].args.back(), static_cast<std::uint32_t>(D3DTEXF_LINEAR));
        EXPECT_FLOAT_EQ(plane->scale[0], static_cast<float>(c.w) / static_cast<float>(c.w / 2));
        EXPECT_FLOAT_EQ(plane->scale[1], static_cast<float>(c.h) / static_cast<float>(c.h / 2));
        // Without the close the stack would keep this window, and the next size would join its
        // process instead of starting one with a capture of its own.
        w->close(false);
    }
}

TEST_F(SystemWindowBackgroundTest, DrawClearsToBlackAndDrawsFiveTranslucentCopies) {
    // 1.875 is 1.5 * 1.25 at 720 lines; 1920x1080 is 1.5 times as large on both axes, which gives
    // 2.8125.
    EXPECT_FLOAT_EQ(menu2::SystemMenuBlurOffset(1280, 720), 1.875f);
    EXPECT_FLOAT_EQ(menu2::SystemMenuBlurOffset(1920, 1080), static_cast<float>(1.5 * 1.25) * 1.5f);

    auto w = Open("w");
    D3DPlane* plane = w->process()->Background();
    ASSERT_NE(plane, nullptr);
    // Draw shifts the plane and changes device states while it works, so their values are noted
    // first and compared at the end.
    const float x = plane->position[0];
    const float y = plane->position[1];
    const std::uint32_t zfunc = RenderState(D3DRS_ZFUNC);
    const std::uint32_t blend = RenderState(D3DRS_ALPHABLENDENABLE);
    const std::uint32_t min_filter = SamplerState(D3DSAMP_MINFILTER);
    recorder_.ClearCalls();
    EXPECT_EQ(w->process()->Draw(), 1);

    const auto clears = recorder_.Calls("Clear");
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].args[1], static_cast<std::uint32_t>(D3DCLEAR_TARGET));
    EXPECT_EQ(clears[0].args[2], 0xFF000000u);

    const auto draws = recorder_.Calls("DrawPrimitive");
    ASSERT_EQ(draws.size(), 5u);
    // Offsets are measured from the first, unshifted copy, so the plane's own position drops out
    // of the comparison. The other four copies lie one blur offset below, above, right and left of
    // it.
    const Vertex base = First(draws[0]);
    const float d = 1.875f;
    const float expected[5][2] = {{0, 0}, {0, d}, {0, -d}, {d, 0}, {-d, 0}};
    for (std::size_t i = 0; i < 5; ++i) {
        const Vertex v = First(draws[i]);
        EXPECT_EQ(v.colour >> 24, 32u) << i;
        EXPECT_NEAR(v.x - base.x, expected[i][0], 1e-4) << i;
        EXPECT_NEAR(v.y - base.y, expected[i][1], 1e-4) << i;
    }
    // The plane and the device are as they were.
    EXPECT_FLOAT_EQ(plane->position[0], x);
    EXPECT_FLOAT_EQ(plane->position[1], y);
    EXPECT_EQ(plane->color >> 24, 0xFFu);
    EXPECT_EQ(RenderState(D3DRS_ZFUNC), zfunc);
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), blend);
    EXPECT_EQ(SamplerState(D3DSAMP_MINFILTER), min_filter);
}

}  // namespace
