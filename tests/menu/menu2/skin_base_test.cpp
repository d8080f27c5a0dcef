// The skin base on the recording back end: placements, colours, snapping,
// quad batches, the single-image skin and the weak frame texture cache.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/menu2/skin_base.h"
#include "skin_fixture.h"

namespace {

using namespace menu2;

class TestAppearance : public CAppearance {
public:
    void Layout() override {}
    void Draw(const SPlacement&) override {}
};

using SkinBase = menu_testing::SkinTest;

TEST(SkinPlacement, IdentityIsSharedAndLeavesRectanglesAlone) {
    SPlacement p;
    // Pointers are compared here, not contents: a default placement hands out the one shared
    // identity matrix.
    EXPECT_EQ(p.GetMatrix(), IdentityMatrix());
    EXPECT_EQ(p.cached, IdentityMatrix());
    const SRectF r = TransformRect(p, D3DXVECTOR2(3.25f, -4.0f), D3DXVECTOR2(10.0f, 20.0f));
    EXPECT_EQ(r, (SRectF{3.25f, -4.0f, 13.25f, 16.0f}));
}

TEST(SkinPlacement, ScalesFirstThenTranslates) {
    SPlacement p;
    p.x = 100.0f;
    p.y = 50.0f;
    p.scale = 2.0f;
    const D3DXMATRIX* m = p.GetMatrix();
    EXPECT_NE(m, IdentityMatrix());
    EXPECT_EQ(m, &p.matrix);
    // Left is 1 * 2 + 100 = 102 and right is (1 + 10) * 2 + 100 = 122. Translating first would put
    // left at (1 + 100) * 2 = 202.
    const SRectF r = TransformRect(p, D3DXVECTOR2(1.0f, 2.0f), D3DXVECTOR2(10.0f, 5.0f));
    EXPECT_EQ(r, (SRectF{102.0f, 54.0f, 122.0f, 64.0f}));
    // A mirroring scale is not re-sorted.
    p.scale = -1.0f;
    // GetMatrix keeps its result in the placement, so a changed scale needs Invalidate before the
    // next transform.
    p.Invalidate();
    // Right becomes 10 * -1 + 100 = 90, smaller than left at 100, so callers can't rely on left
    // being below right.
    const SRectF turned = TransformRect(p, D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(10.0f, 5.0f));
    EXPECT_EQ(turned, (SRectF{100.0f, 50.0f, 90.0f, 45.0f}));
}

TEST(SkinColours, AlphaToVertexColour) {
    struct Case {
        float alpha;
        std::uint32_t colour;
    };
    // The alpha bytes agree with alpha * 255 to the nearest whole number: 0.25 gives 63.75, so 64
    // or 0x40, and 0.001 gives 0.255, so 0. Values outside 0 to 1 are clamped, and NaN counts as
    // 0.
    const Case cases[] = {{0.5f, 0x80FFFFFFu},   {-0.1f, 0x00FFFFFFu}, {0.0f, 0x00FFFFFFu},
                          {1.7f, 0xFFFFFFFFu},   {1.0f, 0xFFFFFFFFu},  {0.25f, 0x40FFFFFFu},
                          {0.001f, 0x00FFFFFFu}, {NAN, 0x00FFFFFFu}};
    for (const Case& c : cases)
        EXPECT_EQ(AlphaColour(c.alpha), c.colour) << c.alpha;
    SPlacement p;
    p.alpha = 0.5f;
    SSkinVertex v[3];
    // Only the first two of three vertices are coloured; the third keeps its default opaque white,
    // which shows that the count is respected.
    ApplyAlpha(p, v, 2);
    EXPECT_EQ(v[0].colour, 0x80FFFFFFu);
    EXPECT_EQ(v[1].colour, 0x80FFFFFFu);
    EXPECT_EQ(v[2].colour, 0xFFFFFFFFu);
}

TEST(SkinColours, SnappingTruncatesTowardZero) {
    // The results follow trunc(x + 0.5) - 0.5. For 15.7 that is trunc(16.2) - 0.5 = 15.5, and for
    // -14.0 it is trunc(-13.5) - 0.5 = -13.5, where rounding down would give -14.5.
    const float cases[][2] = {{0.0f, -0.5f},  {0.4f, -0.5f},  {0.5f, 0.5f},    {15.7f, 15.5f},
                              {-0.6f, -0.5f}, {-1.6f, -1.5f}, {-14.0f, -13.5f}};
    for (const auto& c : cases)
        EXPECT_EQ(SnapPixel(c[0]), c[1]) << c[0];
}

TEST_F(SkinBase, SerialsAreSharedAndRestartAtOne) {
    {
        TestAppearance a;
        TestAppearance b;
        EXPECT_EQ(a.serial, 1u);
        EXPECT_EQ(b.serial, 2u);
        EXPECT_TRUE(a.changed);
        auto w = Make("widget");
        EXPECT_EQ(w->serial, 3u);
        // Drops the fixture's share of the widget, so that it does not outlive the block.
        widgets_.clear();
        TestAppearance c;
        EXPECT_EQ(c.serial, 4u);  // appearances still live: no restart
    }
    // The block's objects are gone by now, so the count starts over.
    TestAppearance d;
    EXPECT_EQ(d.serial, 1u);
}

TEST_F(SkinBase, BatchIndicesAndDraw) {
    SQuadBatch<2> batch;
    // Each quad is two triangles, 0 1 2 and 2 3 0; the second quad adds 4 to each index.
    const std::uint16_t expected[12] = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(batch.indices[i], expected[i]);

    WritePicture("bmp/frame3.png", 16, 16);
    batch.texture = GetFrameTexture(3);
    ASSERT_TRUE(batch.texture);
    batch.SetQuad(0, 0.0f, 0.0f, 10.2f, 4.6f, 0.0f, 0.0f, 1.0f, 1.0f);
    batch.SetQuad(1, 20.0f, 0.0f, 30.0f, 4.0f, 0.0f, 0.0f, 0.5f, 0.5f);
    // Corner 2 is the bottom right, snapped: trunc(10.2 + 0.5) - 0.5 = 9.5, and 4.6 becomes 4.5.
    EXPECT_EQ(batch.corners[2].x, 9.5f);
    EXPECT_EQ(batch.corners[2].y, 4.5f);

    SPlacement p;
    p.alpha = 0.5f;
    batch.Draw(p);  // nothing used yet
    EXPECT_TRUE(Calls("DrawIndexedPrimitiveUP").empty());

    // SetQuad fills a slot but does not count it; Draw takes the number of quads from here.
    batch.used = 2;
    ASSERT_EQ(Device()->SetFVF(kSkinFVF), D3D_OK);
    p.x = 100.0f;
    batch.Draw(p);
    const auto draws = Calls("DrawIndexedPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    // Two quads make 8 vertices and 4 triangles. The stride of 28 is 16 bytes of position with
    // rhw, 4 of colour and 8 of texture coordinates.
    EXPECT_EQ(draws[0].args,
              (std::vector<std::uint32_t>{D3DPT_TRIANGLELIST, 0, 8, 4, D3DFMT_INDEX16, 28}));
    EXPECT_EQ(draws[0].result, D3D_OK);
    // The recorder keeps the vertices in index order.
    ASSERT_EQ(draws[0].VertexCount(), 12u);
    const gfx::VertexFields v0 = draws[0].Vertex(0);
    // The corner at 0 was snapped to -0.5 when it was set, and the placement then moves it by 100.
    EXPECT_EQ(v0.x, 99.5f);
    EXPECT_EQ(v0.y, -0.5f);
    EXPECT_EQ(v0.rhw, 1.0f);
    EXPECT_EQ(v0.diffuse, 0x80FFFFFFu);
    EXPECT_EQ(draws[0].Vertex(7).u, 0.5f);  // index 5: quad 1, top right
    EXPECT_FALSE(Calls("SetTexture").empty());

    recorder_.ClearCalls();
    // Two separate reasons to draw nothing: alpha 0 with a texture bound, then full alpha without
    // a texture.
    p.alpha = 0.0f;
    batch.Draw(p);
    batch.texture.reset();
    p.alpha = 1.0f;
    batch.Draw(p);
    EXPECT_TRUE(Calls("DrawIndexedPrimitiveUP").empty());
}

TEST_F(SkinBase, ImageScalesLayoutAndFan) {
    WritePicture("bmp/frame5.png", 30, 20);
    SkinTexture t = GetFrameTexture(5);
    ASSERT_TRUE(t);
    CImageAppearance image;
    EXPECT_TRUE(image.changed);
    EXPECT_TRUE(image.wholeImage);
    // Lowered by hand so that the next check proves SetImage raises it again.
    image.changed = false;
    ASSERT_TRUE(image.SetImage(t, nullptr));
    EXPECT_TRUE(image.changed);
    EXPECT_TRUE(image.wholeImage);
    EXPECT_EQ(image.source, (SRectF{0.0f, 0.0f, 30.0f, 20.0f}));
    // Texture coordinate per image pixel: the share of the texture that is filled, divided by the
    // image width. If 30 of 32 texels were filled, that would be 30 / 32 / 30 = 1/32.
    const float us = static_cast<float>(t->used_width) / static_cast<float>(t->texture_width) /
                     static_cast<float>(t->image_width);
    const float vs = static_cast<float>(t->used_height) / static_cast<float>(t->texture_height) /
                     static_cast<float>(t->image_height);
    EXPECT_FLOAT_EQ(image.uScale, us);
    EXPECT_FLOAT_EQ(image.vScale, vs);

    const SRectF part{10.0f, 5.0f, 20.0f, 15.0f};
    ASSERT_TRUE(image.SetImage(t, &part));
    EXPECT_FALSE(image.wholeImage);
    image.offsetX = -3.6f;  // trunc(-3.1) = -3
    image.offsetY = 2.5f;   // 3
    image.Layout();
    EXPECT_EQ(image.corners[0].x, -3.5f);
    EXPECT_EQ(image.corners[0].y, 2.5f);
    // The part's width is added to the snapped left corner: -3.5 + 10 = 6.5. Snapping the right
    // edge on its own would give trunc(6.4 + 0.5) - 0.5 = 5.5, one pixel too narrow.
    EXPECT_EQ(image.corners[2].x, 6.5f);
    EXPECT_EQ(image.corners[2].y, 12.5f);
    EXPECT_FLOAT_EQ(image.vertices[0].u, us * 10.0f);
    EXPECT_FLOAT_EQ(image.vertices[2].v, vs * 15.0f);

    SPlacement p;
    p.alpha = 0.5f;
    image.Draw(p);
    const auto draws = Calls("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    // A fan over the four corners needs only 2 triangles and no indices.
    EXPECT_EQ(draws[0].args, (std::vector<std::uint32_t>{D3DPT_TRIANGLEFAN, 2, 28}));
    EXPECT_EQ(draws[0].fvf, kSkinFVF);
    EXPECT_EQ(draws[0].Vertex(1).diffuse, 0x80FFFFFFu);
    EXPECT_EQ(draws[0].Vertex(1).x, 6.5f);

    // SetTexture keeps the part; an empty texture drops the image.
    image.SetTexture(t);
    EXPECT_EQ(image.source, part);
    image.SetTexture(nullptr);
    EXPECT_FALSE(image.texture);
    EXPECT_FALSE(image.deviceTexture);
    EXPECT_TRUE(image.wholeImage);
    EXPECT_EQ(image.uScale, 1.0f);
    // The draw made above is still in the recording and would spoil the check for none.
    recorder_.ClearCalls();
    image.Layout();
    image.Draw(p);
    EXPECT_TRUE(Calls("DrawPrimitiveUP").empty());
}

TEST_F(SkinBase, ImageWithoutTextureReportsFalse) {
    CImageAppearance image;
    EXPECT_FALSE(image.SetImage(nullptr, nullptr));
    EXPECT_EQ(image.source, SRectF{});
    SPlacement p;
    image.Draw(p);
    EXPECT_TRUE(Calls("DrawPrimitiveUP").empty());
}

TEST_F(SkinBase, FrameTexturesAreSharedAndReloadedAfterRelease) {
    WritePicture("bmp/frame3.png", 8, 8);
    const std::size_t before = Calls("CreateTexture").size();
    SkinTexture a = GetFrameTexture(3);
    ASSERT_TRUE(a);
    // The cost of one load is measured, not assumed, as a load may create more than one texture.
    const std::size_t one_load = Calls("CreateTexture").size() - before;
    ASSERT_GT(one_load, 0u);
    SkinTexture b = GetFrameTexture(3);
    EXPECT_EQ(a.get(), b.get());  // both alive: one texture
    EXPECT_EQ(Calls("CreateTexture").size(), before + one_load);
    a.reset();
    b.reset();
    // Emptied as well, so that the picture cannot come from the image cache and the reload has to
    // create textures again.
    D3D_ClearImageCache();
    SkinTexture c = GetFrameTexture(3);
    ASSERT_TRUE(c);
    EXPECT_EQ(Calls("CreateTexture").size(), before + 2 * one_load);
}

TEST_F(SkinBase, MissingFrameTextureIsTriedAgain) {
    // A failed load is not remembered: once the picture is written, the same number 4 succeeds.
    EXPECT_FALSE(GetFrameTexture(4));
    EXPECT_FALSE(GetFrameTexture(-1));
    EXPECT_FALSE(GetFrameTexture(6));
    WritePicture("bmp/frame4.png", 8, 8);
    EXPECT_TRUE(GetFrameTexture(4));
}

TEST_F(SkinBase, FrameTexturesLoadAtFullSizeAndRestoreTheDivisor) {
    WritePicture("bmp/big.png", 64, 32);
    EXPECT_EQ(LoadFrameTexture(nullptr), nullptr);
    struct Case {
        std::int32_t before;
        std::int32_t after;
    };
    // The load must put the divisor back, but never below 1: 2 stays 2, and 0 comes back as 1. The
    // used size is 64 x 32 in both cases, so a divisor of 2 does not shrink the picture.
    for (const Case c : {Case{2, 2}, Case{0, 1}}) {
        D3D_TextureSizeDivisor = c.before;
        D3DTexture* t = LoadFrameTexture(u"big");
        EXPECT_EQ(D3D_TextureSizeDivisor, c.after);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->used_width, 64u);
        EXPECT_EQ(t->used_height, 32u);
        // The loader returns a raw pointer whose share belongs to the caller. The cache is emptied
        // next, so that the second case loads afresh.
        t->Release();
        D3D_ClearImageCache();
    }
    D3D_TextureSizeDivisor = 1;
}

}  // namespace
