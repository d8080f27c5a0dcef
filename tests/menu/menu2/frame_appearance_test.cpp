// The frame skin on the recording back end: extents, layout of the
// background, edges and corners, filters, alpha and the blurred background.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell_state.h"
#include "menu/menu2/frame_appearance.h"
#include "skin_fixture.h"

namespace {

using namespace menu2;

// Lays out and draws the frame skin from up to four pictures and checks its corners, sampler
// states and colours. Layout fills four sets of quads (background, vertical edges, horizontal
// edges, corners) from the size, metrics, scale and textures, and Draw sends each filled set as
// one indexed draw. An absent picture leaves its own set empty without stopping the others. New
// frames take their scale from the global screen scale, so the fixture sets it to 1 and puts it
// back.
class FrameSkin : public menu_testing::SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        saved_scale_ = Shell.ScreenScale;
        Shell.ScreenScale = 1.0;
    }
    void TearDown() override {
        Shell.ScreenScale = saved_scale_;
        SkinTest::TearDown();
    }
    // Pictures 1 and 2 serve the vertical and horizontal edges. With the side of 32, each corner
    // cut is half of that, 16 pixels.
    void WriteAll(std::uint32_t side = 32) {
        for (int k = 0; k < 4; ++k)
            WritePicture("bmp/frame" + std::to_string(k) + ".png", side, side);
    }
    // The MINFILTER in effect at each indexed draw.
    std::vector<std::uint32_t> FiltersAtDraws() const {
        std::vector<std::uint32_t> out;
        // Holds a value that is no filter until stage 0 gets one, so a draw without a filter set
        // before it shows up. The calls must be walked in the order they were made.
        std::uint32_t filter = 0xFFFFFFFFu;
        for (const gfx::RecordedCall& c : recorder_.Calls()) {
            if (c.name == "SetSamplerState" && c.args[0] == 0 && c.args[1] == D3DSAMP_MINFILTER)
                filter = c.args[2];
            if (c.name == "DrawIndexedPrimitiveUP")
                out.push_back(filter);
        }
        return out;
    }
    double saved_scale_ = 1.0;
};

TEST_F(FrameSkin, MetricsGiveTheExtentAndBackground) {
    WriteAll();
    CStandardFrameAppearance frame(100.0f, 50.0f);
    frame.metrics.values[0] = 16;
    frame.metrics.values[1] = 16;
    EXPECT_EQ(frame.GetCornerSize(), std::make_pair(16, 16));
    // Order is left, top, right, bottom. Left and top are one pixel less than the corner size, 16
    // - 1 = 15.
    EXPECT_EQ(frame.GetDecorationExtent(), (std::array<float, 4>{15.0f, 15.0f, 16.0f, 16.0f}));
    frame.Layout();
    ASSERT_EQ(frame.background.used, 1);
    EXPECT_EQ(frame.background.corners[0].x, -14.5f);
    EXPECT_EQ(frame.background.corners[0].y, -14.5f);
    // The right end is 100 + 16 + 0.5, which makes the background 15 + 100 + 16 = 131 pixels wide.
    EXPECT_EQ(frame.background.corners[2].x, 116.5f);
    EXPECT_EQ(frame.background.corners[2].y, 66.5f);
    // Tiled at the frame scale: 131 pixels over a 32-pixel picture.
    EXPECT_FLOAT_EQ(frame.background.vertices[2].u, 131.0f / 32.0f);
    const SRectF outer = frame.GetOuterRect(SPlacement{});
    EXPECT_EQ(outer, (SRectF{-15.0f, -15.0f, 116.0f, 66.0f}));
    // Insets move the extent in.
    frame.insetLeft = 4;
    // This metric is taken off the bottom, 16 - 6 = 10, as insetLeft is off the left, 15 - 4 = 11.
    frame.metrics.values[5] = 6;
    EXPECT_EQ(frame.GetDecorationExtent(), (std::array<float, 4>{11.0f, 15.0f, 16.0f, 10.0f}));
}

TEST_F(FrameSkin, CornersWithoutMetricsComeFromTheTexture) {
    WriteAll();
    CStandardFrameAppearance frame(100.0f, 50.0f);
    // The unset mark is passed on as it is; the layout then falls back to half the texture, 32 / 2
    // = 16.
    EXPECT_EQ(frame.GetCornerSize(), std::make_pair(kUnsetMetric, kUnsetMetric));
    frame.Layout();
    ASSERT_EQ(frame.corners.used, 4);
    // Top-left.
    EXPECT_EQ(frame.corners.corners[0].x, -15.5f);
    EXPECT_EQ(frame.corners.corners[0].y, -15.5f);
    // The corner runs from -15 to 1 before the half-pixel shift, so it overlaps the content by one
    // pixel at the left and top.
    EXPECT_EQ(frame.corners.corners[2].x, 0.5f);
    EXPECT_EQ(frame.corners.corners[2].y, 0.5f);
    EXPECT_EQ(frame.corners.vertices[2].u, 0.5f);
    // Top-right.
    EXPECT_EQ(frame.corners.corners[4].x, 99.5f);
    // Each quad has four corners, so the second starts at index 4. It begins at the content's
    // right edge, 100, with no overlap.
    EXPECT_EQ(frame.corners.corners[6].x, 115.5f);
    EXPECT_EQ(frame.corners.vertices[4].u, 0.5f);
    EXPECT_EQ(frame.corners.vertices[5].u, 1.0f);
    // Bottom-right.
    EXPECT_EQ(frame.corners.corners[12].y, 49.5f);
    // Edges: one pixel inside the corner rows and columns.
    ASSERT_EQ(frame.verticalEdges.used, 2);
    EXPECT_EQ(frame.verticalEdges.corners[0].x, -15.5f);
    // The edge spans 1 to 50 before the shift, just between the top and bottom corners, so no
    // pixel is drawn twice.
    EXPECT_EQ(frame.verticalEdges.corners[0].y, 0.5f);
    EXPECT_EQ(frame.verticalEdges.corners[2].y, 49.5f);
    EXPECT_EQ(frame.verticalEdges.corners[4].x, 99.5f);
    ASSERT_EQ(frame.horizontalEdges.used, 2);
    EXPECT_EQ(frame.horizontalEdges.corners[0].x, 0.5f);
    EXPECT_EQ(frame.horizontalEdges.corners[1].x, 99.5f);
    EXPECT_EQ(frame.horizontalEdges.corners[4].y, 49.5f);
    EXPECT_EQ(frame.horizontalEdges.corners[6].y, 65.5f);
}

TEST_F(FrameSkin, MissingCornerTextureTakesTheEdgeHeight) {
    WritePicture("bmp/frame1.png", 20, 8);
    WritePicture("bmp/frame2.png", 8, 40);
    CStandardFrameAppearance frame(100.0f, 50.0f);
    // Sides come from half the width of picture 1, 20 / 2 = 10, and top and bottom from half the
    // height of picture 2, 40 / 2 = 20. Left and top again lose one pixel.
    EXPECT_EQ(frame.GetDecorationExtent(), (std::array<float, 4>{9.0f, 19.0f, 10.0f, 20.0f}));
    frame.Layout();
    EXPECT_EQ(frame.corners.used, 0);
    EXPECT_EQ(frame.background.used, 0);
    EXPECT_EQ(frame.verticalEdges.used, 2);
}

TEST_F(FrameSkin, NoTexturesAndEmptySizesLayOutNothing) {
    {
        // This frame is made before the pictures are written, so all four sets stay empty.
        CStandardFrameAppearance frame(100.0f, 50.0f);
        frame.Layout();
        EXPECT_EQ(frame.background.used + frame.verticalEdges.used + frame.horizontalEdges.used +
                      frame.corners.used,
                  0);
        frame.Draw(SPlacement{});
        EXPECT_TRUE(Calls("DrawIndexedPrimitiveUP").empty());
    }
    WriteAll();
    // A width of 0 or a negative height leaves the edges no length, but the corners do not depend
    // on it and are still laid out.
    CStandardFrameAppearance frame(0.0f, -5.0f);
    frame.Layout();
    EXPECT_EQ(frame.verticalEdges.used, 0);
    EXPECT_EQ(frame.horizontalEdges.used, 0);
    EXPECT_EQ(frame.corners.used, 4);
}

TEST_F(FrameSkin, ScaleTwoUsesLinearFilteringForTheDecoration) {
    WriteAll();
    CStandardFrameAppearance frame(100.0f, 50.0f);
    frame.cornerWidth = 16;
    frame.cornerHeight = 16;
    frame.SetScale(2.0f);
    frame.Layout();
    // The corner of 16 pixels is doubled by the frame's scale.
    EXPECT_EQ(frame.corners.corners[2].x - frame.corners.corners[0].x, 32.0f);
    EXPECT_EQ(frame.corners.corners[2].y - frame.corners.corners[0].y, 32.0f);
    // The filter is changed for the draw only, and this value must be back afterwards.
    const std::uint32_t before = SamplerState(D3DSAMP_MINFILTER);
    frame.Draw(SPlacement{});
    std::vector<std::uint32_t> filters = FiltersAtDraws();
    ASSERT_EQ(filters.size(), 4u);
    EXPECT_EQ(filters[1], D3DTEXF_LINEAR);
    EXPECT_EQ(filters[3], D3DTEXF_LINEAR);
    EXPECT_EQ(SamplerState(D3DSAMP_MINFILTER), before);

    // Placement scale 0.5 brings the effective scale back to 1: point.
    recorder_.ClearCalls();
    // The filter depends on the product of both scales, 2 × 0.5 = 1, and is chosen at draw time:
    // no new Layout is needed.
    SPlacement half;
    half.scale = 0.5f;
    frame.Draw(half);
    filters = FiltersAtDraws();
    ASSERT_EQ(filters.size(), 4u);
    EXPECT_EQ(filters[3], D3DTEXF_POINT);
}

TEST_F(FrameSkin, FrameAlphaMultipliesThePlacementAlpha) {
    WriteAll();
    CStandardFrameAppearance frame(100.0f, 50.0f);
    frame.SetAlpha(0.5f);
    frame.Layout();
    const std::uint32_t address = SamplerState(D3DSAMP_ADDRESSU);
    SPlacement p;
    p.alpha = 0.5f;
    frame.Draw(p);
    const auto draws = Calls("DrawIndexedPrimitiveUP");
    // One draw for each set of quads. Every one carries 0.5 × 0.5 × 255 = 63.75, rounded to 64
    // (0x40).
    ASSERT_EQ(draws.size(), 4u);
    for (const gfx::RecordedCall& d : draws)
        EXPECT_EQ(d.Vertex(0).diffuse, 0x40FFFFFFu);
    // Wrap addressing for the draw only.
    EXPECT_EQ(SamplerState(D3DSAMP_ADDRESSU), address);
}

TEST_F(FrameSkin, SettersMarkChangesOnly) {
    CStandardFrameAppearance frame(10.0f, 20.0f);
    // Cleared by hand so that the setters alone decide it. The values set next equal the current
    // ones, with the scale of 1 coming from the fixture.
    frame.changed = false;
    frame.SetSize(10.0f, 20.0f);
    frame.SetAlpha(1.0f);
    frame.SetScale(1.0f);
    EXPECT_FALSE(frame.changed);
    frame.SetSize(10.0f, 21.0f);
    EXPECT_TRUE(frame.changed);
    frame.changed = false;
    frame.SetAlpha(0.75f);
    EXPECT_TRUE(frame.changed);
    EXPECT_EQ(frame.alpha, 0.75f);
    // The content rectangle is the bare size, without the decoration around it.
    EXPECT_EQ(frame.GetContentRect(SPlacement{}), (SRectF{0.0f, 0.0f, 10.0f, 21.0f}));
}

TEST_F(FrameSkin, ScaleStartsFromTheScreenScale) {
    // Must be set before the frame is constructed, because the constructor reads it.
    Shell.ScreenScale = 1.5;
    CStandardFrameAppearance frame(10.0f, 20.0f);
    EXPECT_EQ(frame.scale, 1.5f);
}

TEST_F(FrameSkin, BlurredBackgroundCoversTheBackground) {
    WriteAll();
    CStandardFrameAppearance frame(100.0f, 50.0f);
    frame.metrics.values[0] = 16;
    frame.metrics.values[1] = 16;
    frame.blurredBackground = true;
    frame.Layout();
    SPlacement p;
    p.x = 200.0f;
    p.y = 100.0f;
    frame.Draw(p);
    ASSERT_TRUE(frame.bokeh);
    // The blurred area is the laid-out background moved by the placement, 200 - 14.5 = 185.5 on
    // the left, and is rounded outwards to whole pixels so that no border column stays sharp.
    const auto scissors = Calls("SetScissorRect");
    ASSERT_GE(scissors.size(), 1u);
    // Background from 185.5 to 316.5 and 85.5 to 166.5.
    EXPECT_EQ(scissors[0].args, (std::vector<std::uint32_t>{185, 85, 317, 167}));
    // The frame's own quads go out as indexed draws, so this count sees the blur alone.
    EXPECT_EQ(Calls("DrawPrimitiveUP").size(), 1u);
    // Suppressed: no blur.
    recorder_.ClearCalls();
    // Suppression works at the next Draw without a new Layout, even though the blur object already
    // exists.
    frame.blurSuppressed = true;
    frame.Draw(p);
    EXPECT_TRUE(Calls("DrawPrimitiveUP").empty());
}

}  // namespace
