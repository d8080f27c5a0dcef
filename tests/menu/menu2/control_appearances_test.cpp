// Arrow buttons, scroll bars and the cursor highlight on the recording back
// end.

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/menu2/control_appearances.h"
#include "skin_fixture.h"

namespace {

using namespace menu2;
using ControlSkin = menu_testing::SkinTest;

// Checks the geometry, device calls and hit tests of arrow buttons, scroll bars and the cursor
// highlight. Pictures are written before an appearance is constructed, since one made without its
// sheet stays empty. Bars and cursors turn their fields into corners in Layout, which the tests
// call after changing a field, and Draw then sends the corners out with the placement applied. Hit
// tests use the same placement, so what is drawn and what takes the pointer agree.
TEST_F(ControlSkin, ArrowCutsAndStateNudges) {
    WritePicture("bmp/frame4.png", 64, 64);
    WritePicture("bmp/frame5.png", 64, 32);
    struct Case {
        std::int32_t direction;
        SRectF cut;
    };
    // The 64 × 64 sheet holds four cells of 32 pixels, and each cut stays one pixel inside its
    // cell: direction 0 takes 32..64 on both axes and leaves 33..63.
    const Case cases[] = {{0, {33.0f, 33.0f, 63.0f, 63.0f}},
                          {1, {1.0f, 1.0f, 31.0f, 31.0f}},
                          {2, {1.0f, 33.0f, 31.0f, 63.0f}},
                          {3, {33.0f, 1.0f, 63.0f, 31.0f}}};
    for (const Case& c : cases) {
        CStandardButtonAppearance button(c.direction);
        for (const CImageAppearance& image : button.images) {
            EXPECT_EQ(image.source, c.cut) << c.direction;
            EXPECT_FALSE(image.wholeImage);
            EXPECT_TRUE(image.changed);
        }
        // The cut is 30 pixels wide, so -15 centres it on the placement. State 1 is nudged by (1,
        // 2) to (-14, -13), and state 2 goes two pixels up to -17.
        EXPECT_EQ(button.images[0].offsetX, -15.0f);
        EXPECT_EQ(button.images[1].offsetX, -14.0f);
        EXPECT_EQ(button.images[1].offsetY, -13.0f);
        EXPECT_EQ(button.images[2].offsetY, -17.0f);
    }
    CStandardButtonAppearance up(0);
    SPlacement p;
    p.x = 100.0f;
    p.y = 100.0f;
    up.Draw(p);
    up.state = 1;
    up.Draw(p);
    const auto draws = Calls("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].Vertex(0).x - draws[0].Vertex(0).x, 1.0f);
    EXPECT_EQ(draws[1].Vertex(0).y - draws[0].Vertex(0).y, 2.0f);
    // Drawing in state 1 has laid out that state's image, which clears its mark.
    EXPECT_FALSE(up.images[1].changed);
    // The rectangle of state 0, half-open.
    EXPECT_EQ(up.GetRect(p), (SRectF{85.0f, 85.0f, 115.0f, 115.0f}));
    // The left edge at 85 belongs to the button; the right edge at 115 does not.
    EXPECT_TRUE(up.HitTest(D3DXVECTOR2(85.0f, 114.9f), p));
    EXPECT_FALSE(up.HitTest(D3DXVECTOR2(115.0f, 100.0f), p));
}

TEST_F(ControlSkin, MissingSheetLeavesButtonsEmpty) {
    // No picture has been written, so the texture stays empty and Draw must send nothing.
    CStandardButtonAppearance button(0);
    EXPECT_FALSE(button.images[0].texture);
    button.Draw(SPlacement{});
    CStandardButtonAppearance none(-1);
    EXPECT_TRUE(Calls("DrawPrimitiveUP").empty());
}

TEST_F(ControlSkin, ScrollBarPiecesAndCapsMeetWithoutThumb) {
    WritePicture("bmp/frame4.png", 16, 16);
    CStandardScrollBarAppearance bar(0, 200.0f, D3DXVECTOR2(0.0f, 0.0f), {1, 1, 1, 1});
    bar.position = 50;
    bar.Layout();
    ASSERT_EQ(bar.pieces, 2);  // page 0: no thumb
    // Start 50 × 200 / 100 = 100: caps 96..100 and 100..104.
    EXPECT_EQ(bar.corners[0].y, 95.5f);
    // Without a thumb the first cap ends where the second begins, leaving no gap at 99.5.
    EXPECT_EQ(bar.corners[2].y, 99.5f);
    EXPECT_EQ(bar.corners[4].y, 99.5f);
    EXPECT_EQ(bar.corners[6].y, 103.5f);
    // Base x = offset - trunc(hw / 2) = -4; trunc(-3.5) = -3 (toward zero).
    EXPECT_EQ(bar.corners[0].x, -3.5f);
    EXPECT_EQ(bar.corners[1].x, 4.5f);

    // A page above 0 brings the thumb in as the first piece, a quarter of the bar's 200 pixels
    // long.
    bar.page = 0.25f;
    bar.Layout();
    ASSERT_EQ(bar.pieces, 3);
    // Thumb 50 long over 150 of travel: start 75.
    EXPECT_EQ(bar.corners[0].y, 74.5f);
    // The thumb ends at 75 + 50 = 125, less the half pixel.
    EXPECT_EQ(bar.corners[2].y, 124.5f);
    EXPECT_FLOAT_EQ(bar.vertices[2].v, 1.0f / 16.0f + 6.0f / 16.0f);
    EXPECT_EQ(bar.corners[8].y, 124.5f);  // the after cap at the thumb's end

    SPlacement p;
    bar.Draw(p);
    const auto draws = Calls("DrawIndexedPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    // Three pieces of four corners make 12 vertices and 6 triangles, of 28 bytes a vertex.
    EXPECT_EQ(draws[0].args,
              (std::vector<std::uint32_t>{D3DPT_TRIANGLELIST, 0, 12, 6, D3DFMT_INDEX16, 28}));
    EXPECT_EQ(draws[0].fvf, kSkinFVF);
}

TEST_F(ControlSkin, EmptyRangePutsTheThumbAtTheStart) {
    WritePicture("bmp/frame4.png", 16, 16);
    CStandardScrollBarAppearance bar(0, 200.0f, D3DXVECTOR2(0.0f, 0.0f), {1, 1, 1, 1});
    // With minimum equal to maximum the share of the range would be 2 / 0. The start must come out
    // as 0 instead of reaching the corners as infinity or NaN.
    bar.minimum = 5;
    bar.maximum = 5;
    bar.position = 7;
    bar.page = 0.5f;
    EXPECT_EQ(bar.ThumbStart(), 0.0f);
    bar.Layout();
    ASSERT_EQ(bar.pieces, 3);
    for (int i = 0; i < 12; ++i) {
        EXPECT_FALSE(std::isnan(bar.corners[i].x));
        EXPECT_FALSE(std::isnan(bar.corners[i].y));
    }
    const SRectF thumb = bar.GetThumbRect(SPlacement{});
    EXPECT_FALSE(std::isnan(thumb.top));
    // The thumb starts at 0 and its rectangle reaches one margin of 8 pixels before it.
    EXPECT_EQ(thumb.top, -8.0f);
}

TEST_F(ControlSkin, TurnedBarHasTurnedSortedRectangles) {
    WritePicture("bmp/frame4.png", 16, 16);
    // The last four numbers are margins for left, top, right and bottom in units of 8 pixels, half
    // the picture's width. Before the turn the bar spans x from -8 to 16 and y from 0 to 100.
    CStandardScrollBarAppearance bar(1, 100.0f, D3DXVECTOR2(0.0f, 0.0f), {1, 0, 2, 0});
    bar.page = 0.5f;
    bar.Layout();
    ASSERT_EQ(bar.pieces, 3);
    // (x, y) becomes (y, -x): the thumb runs along +x.
    EXPECT_NEAR(bar.corners[0].x, -0.5f, 1e-4f);
    EXPECT_NEAR(bar.corners[2].x, 49.5f, 1e-4f);
    const SRectF whole = bar.GetBarRect(SPlacement{});
    EXPECT_NEAR(whole.left, 0.0f, 1e-4f);
    EXPECT_NEAR(whole.right, 100.0f, 1e-4f);
    // The turn negates x, so -8..16 becomes -16..8 with the ends swapped. The rectangle must be
    // sorted again or no point would lie inside it.
    EXPECT_NEAR(whole.top, -16.0f, 1e-4f);
    EXPECT_NEAR(whole.bottom, 8.0f, 1e-4f);
    EXPECT_TRUE(bar.HitBar(D3DXVECTOR2(50.0f, 0.0f), SPlacement{}));
    EXPECT_FALSE(bar.HitBar(D3DXVECTOR2(50.0f, 9.0f), SPlacement{}));
    // The thumb covers 0 to 50 along x, so 10 hits it and 60 falls after it.
    EXPECT_TRUE(bar.HitThumb(D3DXVECTOR2(10.0f, 0.0f), SPlacement{}));
    EXPECT_TRUE(bar.HitAfter(D3DXVECTOR2(60.0f, 0.0f), SPlacement{}));
    EXPECT_FALSE(bar.HitBefore(D3DXVECTOR2(60.0f, 0.0f), SPlacement{}));
}

TEST_F(ControlSkin, MissingBarTextureUsesTheDefaultSize) {
    CStandardScrollBarAppearance bar(0, 100.0f, D3DXVECTOR2(0.0f, 0.0f), {1, 1, 1, 1});
    bar.Layout();
    EXPECT_EQ(bar.pieces, 0);
    bar.Draw(SPlacement{});
    EXPECT_TRUE(Calls("DrawIndexedPrimitiveUP").empty());
    // With no picture to measure, the unit is still 8 pixels, so the 100-pixel bar reaches from -8
    // to 108.
    EXPECT_EQ(bar.GetBarRect(SPlacement{}), (SRectF{-8.0f, -8.0f, 8.0f, 108.0f}));
}

class CursorSkin : public menu_testing::SkinTest {
protected:
    // Draws once and returns the alpha byte of the first vertex. An alpha is at most 0xFF, so
    // 0xFFFFFFFF can stand for no draw at all. Earlier calls are cleared first so that only this
    // draw is seen.
    std::uint32_t DrawnAlpha(CStandardCursorAppearance& cursor, const SPlacement& p) {
        recorder_.ClearCalls();
        cursor.Draw(p);
        const auto draws = Calls("DrawPrimitiveUP");
        if (draws.empty())
            return 0xFFFFFFFFu;  // nothing drawn
        EXPECT_EQ(draws[0].args, (std::vector<std::uint32_t>{D3DPT_TRIANGLEFAN, 2, 20}));
        EXPECT_EQ(draws[0].fvf, kCursorFVF);
        return draws[0].Vertex(0).diffuse >> 24;
    }
};

TEST_F(CursorSkin, PulsesWithThePeriodOfHalfPi) {
    CStandardCursorAppearance cursor(100.0f, 20.0f);
    cursor.Layout();
    EXPECT_EQ(cursor.corners[2].x, 99.5f);
    EXPECT_EQ(cursor.corners[2].y, 19.5f);
    SPlacement p;
    EXPECT_EQ(DrawnAlpha(cursor, p), 0xFFu);
    // The pulse follows |cos(2t)|: 1 at time 0, 0 at π/4 and 1 again at π/2.
    cursor.Advance(std::numbers::pi / 4);
    EXPECT_EQ(DrawnAlpha(cursor, p), 0x00u);
    cursor.Advance(std::numbers::pi / 4);
    EXPECT_EQ(DrawnAlpha(cursor, p), 0xFFu);
    p.alpha = 0.5f;
    // The placement's alpha multiplies the pulse and the result is rounded: 127.5 becomes 128
    // (0x80), and below 0.25 × 255 = 63.75 becomes 64 (0x40).
    EXPECT_EQ(DrawnAlpha(cursor, p), 0x80u);
    cursor.Advance(std::numbers::pi / 6);  // |cos(pi/3)| = 0.5
    EXPECT_EQ(DrawnAlpha(cursor, p), 0x40u);
    cursor.Reset();
    EXPECT_EQ(cursor.time, 0.0);
    EXPECT_EQ(DrawnAlpha(cursor, p), 0x80u);
}

TEST_F(CursorSkin, AddsItsColourAndPutsTheBlendBack) {
    CStandardCursorAppearance cursor(10.0f, 10.0f);
    cursor.Layout();
    // Read before the draw, since the additive blend must not leak into whatever is drawn next.
    const std::uint32_t blend = RenderState(D3DRS_DESTBLEND);
    recorder_.ClearCalls();
    cursor.Draw(SPlacement{});
    bool additive = false;
    for (const gfx::RecordedCall& c : recorder_.Calls())
        if (c.name == "SetRenderState" && c.args[0] == D3DRS_DESTBLEND && c.args[1] == D3DBLEND_ONE)
            additive = true;
    EXPECT_TRUE(additive);
    EXPECT_EQ(RenderState(D3DRS_DESTBLEND), blend);
    const auto draws = Calls("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Vertex(0).diffuse, 0xFF0000A0u);
}

TEST_F(CursorSkin, InvisibleStatesAndSteadyColours) {
    CStandardCursorAppearance cursor(10.0f, 10.0f);
    cursor.Layout();
    cursor.state = 1;
    EXPECT_EQ(DrawnAlpha(cursor, SPlacement{}), 0xFFFFFFFFu);
    cursor.state = 0;
    cursor.steady = true;
    // At π/4 the pulse would be at 0, so full alpha here shows that a steady cursor ignores the
    // time.
    cursor.Advance(std::numbers::pi / 4);
    EXPECT_EQ(DrawnAlpha(cursor, SPlacement{}), 0xFFu);  // no pulse
    SPlacement hidden;
    hidden.alpha = 0.0f;
    EXPECT_EQ(DrawnAlpha(cursor, hidden), 0xFFFFFFFFu);
}

TEST_F(CursorSkin, AdvancesEveryFrameWhileItLives) {
    {
        CStandardCursorAppearance cursor(10.0f, 10.0f);
        // Constructing the cursor is enough to have it advanced; nothing registers it here.
        CAdvancables::GetInstance().AdvanceAll(0.25);
        EXPECT_EQ(cursor.time, 0.25);
        cursor.SetSize(10.0f, 10.0f);
        // The mark is cleared by hand so that only the next SetSize could set it.
        cursor.changed = false;
        cursor.SetSize(10.0f, 10.0f);
        EXPECT_FALSE(cursor.changed);
        cursor.SetSize(12.0f, 10.0f);
        EXPECT_TRUE(cursor.changed);
    }
    // The cursor has left its scope, so it must have taken itself off the list or this would touch
    // a dead object.
    CAdvancables::GetInstance().AdvanceAll(0.25);  // nothing left to advance
}

}  // namespace
