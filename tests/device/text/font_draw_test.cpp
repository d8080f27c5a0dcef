// Drawing text with tags, on the recording back end: which quads are drawn,
// where, in which colour.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/font_fixture.h"
#include "device/gfx/gfx.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_texture.h"
#include "platform/png_writer.h"

namespace {

using device_testing::FontTest;
using device_testing::MakeFontSpec;

// Drives D3DFont::Draw through the Draw helpers below and reads the result back from the device
// calls that recorder_ keeps. font_ exists before each test body runs, and the recording is
// emptied after it is made, so what a test counts is its own drawing.
class FontDrawTest : public FontTest {
protected:
    void SetUp() override {
        FontTest::SetUp();
        font_ = MakeFont(MakeFontSpec(u"DejaVu Sans", 24, 0x3));
        ASSERT_TRUE(font_);
        recorder_.ClearCalls();
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when an assertion in SetUp failed, so font_ can still be
        // null here.
        if (font_)
            font_->Release();
        // The default icon sheet belongs to no font or fixture object; left set, it would carry
        // over into the next test.
        ClearDefaultUserIcon();
        FontTest::TearDown();
    }

    // The optional arguments of one draw. The defaults give opaque white text at scale 1 with one
    // copy per glyph. The pointers are borrowed, so what they point to must live until Draw
    // returns.
    struct Options {
        std::uint32_t flags = 0;
        D3DCOLOR base = 0xFFFFFFFF;
        // In and out: a colour that takes the place of base for one draw. Draw sets it to 0, which
        // means none is waiting.
        D3DCOLOR* pending = nullptr;
        // Receives the colour in force at the end of the text.
        D3DCOLOR* current = nullptr;
        const D3DXVECTOR2* offsets = nullptr;
        // Each glyph is drawn once per offset; 0 with a null offsets draws it once, in place.
        std::uint32_t offset_count = 0;
        const D3DXVECTOR2* scale = nullptr;
        D3DFont* font = nullptr;
    };

    HRESULT Draw(std::int32_t x, std::int32_t y, std::u16string_view text, Options o) {
        D3DFont* font = o.font ? o.font : font_;
        // The text is passed as a begin and end pointer, so it needs no terminating NUL.
        return D3DFont::Draw(font->shared.get(), x, y, o.offsets, o.offset_count, text.data(),
                             text.data() + text.size(), o.scale, o.flags, o.base, o.pending,
                             o.current, nullptr);
    }
    HRESULT Draw(std::int32_t x, std::int32_t y, std::u16string_view text) {
        return Draw(x, y, text, Options{});
    }

    // Draw issues one DrawPrimitiveUP for each visible glyph or icon, so the size of this list is
    // the number of them drawn.
    std::vector<gfx::RecordedCall> Quads() const { return recorder_.Calls("DrawPrimitiveUP"); }

    // The top-left corner of a recorded quad (pixel edges: the -0.5 undone).
    static std::pair<float, float> Corner(const gfx::RecordedCall& draw) {
        const gfx::VertexFields v = draw.Vertex(0);
        // Direct3D 9 has pixel centres at whole coordinates, so a quad meant to start at pixel
        // edge 100 is sent with x = 99.5.
        return {v.x + 0.5f, v.y + 0.5f};
    }

    // The distance from the y given to Draw down to the top of a glyph's quad: text drawn at y =
    // 50 has its quads start at 50 + Baseline().
    float Baseline() const { return static_cast<float>(font_->shared->baseline); }

    // Owned by the fixture and released in TearDown. A test that makes another font must release
    // that one itself.
    D3DFont* font_ = nullptr;
};

TEST_F(FontDrawTest, PlainTextDrawsOneQuadPerCharacterFromTheAsciiPage) {
    ASSERT_EQ(Draw(100, 50, u"AbC"), S_OK);
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 3u);
    const auto& s = *font_->shared;
    // The table starts at the space, so a character's cell is at its code less 0x20: 'A' is 0x41,
    // entry 33.
    const RECT& a = s.ascii['A' - 0x20];
    EXPECT_EQ(Corner(quads[0]).first, 100.0f);
    EXPECT_EQ(Corner(quads[0]).second, 50.0f + Baseline());
    // A cell is 2 pixels wider than the pen's advance, so neighbouring quads overlap by 2: a cell
    // 18 wide would move the pen by 16.
    EXPECT_EQ(Corner(quads[1]).first, 100.0f + static_cast<float>(a.right - a.left - 2));
    EXPECT_EQ(quads[0].args[0], static_cast<std::uint32_t>(D3DPT_TRIANGLESTRIP));
    // The quad is the glyph's cell, textured from its place on the page.
    const gfx::VertexFields v0 = quads[0].Vertex(0);
    // In the four-vertex strip, vertex 0 is the top-left corner and vertex 3 the bottom-right, so
    // these two give the whole rectangle.
    const gfx::VertexFields v3 = quads[0].Vertex(3);
    EXPECT_FLOAT_EQ(v3.x - v0.x, static_cast<float>(a.right - a.left));
    // The page is square, so its width also serves to turn v back into pixels.
    const float side = static_cast<float>(s.ascii_texture->texture_width);
    EXPECT_FLOAT_EQ(v0.u, static_cast<float>(a.left) / side);
    EXPECT_FLOAT_EQ(v3.v, static_cast<float>(a.bottom) / side);
    EXPECT_EQ(v0.diffuse, 0xFFFFFFFFu);
}

TEST_F(FontDrawTest, ColourTagKeepsTheBaseAlpha) {
    D3DCOLOR current = 0;
    Options o;
    // A half-transparent base shows which part of the colour the tag replaces: six digits set red,
    // green and blue, and the 0x80 stays.
    o.base = 0x80FFFFFF;
    o.current = &current;
    ASSERT_EQ(Draw(0, 0, u"A[FF0000]b", o), S_OK);
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].Vertex(0).diffuse, 0x80FFFFFFu);
    EXPECT_EQ(quads[1].Vertex(0).diffuse, 0x80FF0000u);
    EXPECT_EQ(current, 0x80FF0000u);
}

TEST_F(FontDrawTest, ColourTagsFollowTheRules) {
    struct Case {
        std::u16string_view text;
        std::uint32_t flags;
        D3DCOLOR base;
        D3DCOLOR colour;
    };
    // In order: eight digits carry an alpha that is scaled by the base's (0x40 with 0x80 is 64 *
    // 128 / 255, about 32, or 0x20); six digits keep the base alpha; an empty tag goes back to the
    // base; flag 0x100 drops the tag's text but ignores its colour; digits that are not
    // hexadecimal give black; a 0x prefix is accepted.
    const Case cases[] = {
        {u"[40FF0000]x", 0, 0x80FFFFFF, 0x20FF0000}, {u"[FF0000]x", 0, 0x80FFFFFF, 0x80FF0000},
        {u"[00FF00][]x", 0, 0xFF102030, 0xFF102030}, {u"[FF0000]x", 0x100, 0xFF102030, 0xFF102030},
        {u"[zz]x", 0, 0xFFFFFFFF, 0xFF000000},       {u"[0x40FF00FF]x", 0, 0xFFFFFFFF, 0x40FF00FF},
    };
    for (const Case& c : cases) {
        // The recording grows with each draw; without this, the second case would already see two
        // quads.
        recorder_.ClearCalls();
        Options o;
        o.flags = c.flags;
        o.base = c.base;
        ASSERT_EQ(Draw(0, 0, c.text, o), S_OK);
        const auto quads = Quads();
        // Exactly one quad also proves that the tag's own characters are not drawn. The texts are
        // plain ASCII, so narrowing them for the message loses nothing.
        ASSERT_EQ(quads.size(), 1u) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(quads[0].Vertex(0).diffuse, c.colour)
            << std::string(c.text.begin(), c.text.end());
    }
}

TEST_F(FontDrawTest, PendingColourReplacesTheBaseOnceAndIsCleared) {
    D3DCOLOR pending = 0xFF00FF00;
    D3DCOLOR current = 0;
    Options o;
    o.pending = &pending;
    o.current = &current;
    ASSERT_EQ(Draw(0, 0, u"x[FF0000]y[]z", o), S_OK);
    EXPECT_EQ(pending, 0u);
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 3u);
    // The base was left white, so green here can only come from the pending colour.
    EXPECT_EQ(quads[0].Vertex(0).diffuse, 0xFF00FF00u);
    EXPECT_EQ(quads[2].Vertex(0).diffuse, 0xFF00FF00u);  // the empty tag restores it
    EXPECT_EQ(current, 0xFF00FF00u);
    // An empty text still takes the pending colour.
    pending = 0xFF0000FF;
    // The first draw set pending to 0, so it had to be given again. Both pointers in o still refer
    // to the same variables.
    ASSERT_EQ(Draw(0, 0, u"", o), S_OK);
    EXPECT_EQ(current, 0xFF0000FFu);
    EXPECT_EQ(pending, 0u);
}

TEST_F(FontDrawTest, WithoutTagsEveryCharacterIsText) {
    Options o;
    o.flags = kFontNoTags;
    ASSERT_EQ(Draw(0, 0, u"[x]", o), S_OK);
    EXPECT_EQ(Quads().size(), 3u);
    recorder_.ClearCalls();
    // The brackets make a tag even though x is no hexadecimal digit: it is swallowed whole and
    // nothing is drawn.
    ASSERT_EQ(Draw(0, 0, u"[x]"), S_OK);
    EXPECT_EQ(Quads().size(), 0u);
    // A doubled opening character stands for itself.
    recorder_.ClearCalls();
    ASSERT_EQ(Draw(0, 0, u"[[x"), S_OK);
    EXPECT_EQ(Quads().size(), 2u);
}

TEST_F(FontDrawTest, TextStartingOffTheTargetDrawsNothing) {
    // The target is 1280 wide, so x = 1281 is past its right edge, and y = 800 is below its
    // bottom. Neither is an error: the result stays S_OK.
    EXPECT_EQ(Draw(1281, 10, u"abc"), S_OK);
    EXPECT_EQ(Draw(10, 800, u"abc"), S_OK);
    EXPECT_TRUE(Quads().empty());
    // A start on the target whose glyphs leave it: those are cut away.
    EXPECT_EQ(Draw(1275, 10, u"WWW"), S_OK);
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_LE(quads[0].Vertex(3).x, 1280.0f);
}

TEST_F(FontDrawTest, GlyphsCutAtTheLeftEdgeKeepTheirTextureInProportion) {
    const RECT& a = font_->shared->ascii['W' - 0x20];
    ASSERT_EQ(Draw(-5, 10, u"W"), S_OK);
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    const gfx::VertexFields v0 = quads[0].Vertex(0);
    // The cut edge lies at pixel edge 0, which is -0.5 after the half-pixel shift.
    EXPECT_FLOAT_EQ(v0.x, -0.5f);
    const float side = static_cast<float>(font_->shared->ascii_texture->texture_width);
    // Five columns of the glyph fall left of the target, so the texture start moves five texels
    // too. Moving only the corner would squeeze the whole glyph into the narrower quad.
    EXPECT_FLOAT_EQ(v0.u, static_cast<float>(a.left + 5) / side);
}

TEST_F(FontDrawTest, LineBreakReturnsThePenAndMovesDownByTheBlanksHeight) {
    ASSERT_EQ(Draw(30, 40, u"ab\r\nc\nd"), S_OK);
    const auto quads = Quads();
    // Line breaks draw no quad, and \r\n counts as one break: c is one step below the first line
    // and d two.
    ASSERT_EQ(quads.size(), 4u);
    const RECT& blank = font_->shared->ascii[0];
    const float step = static_cast<float>(blank.bottom - blank.top);
    EXPECT_EQ(Corner(quads[2]).first, 30.0f);
    EXPECT_EQ(Corner(quads[2]).second, Corner(quads[0]).second + step);
    EXPECT_EQ(Corner(quads[3]).second, Corner(quads[0]).second + 2 * step);
}

TEST_F(FontDrawTest, MonospaceNarrowGlyphsAdvanceByHalfTheDefaultAdvance) {
    D3DFont* mono = MakeFont(MakeFontSpec(u"DejaVu Sans Mono", 24, 0x1, 128));
    // The wide character below is drawn from the cell cache, so the font must have one.
    ASSERT_TRUE(mono && mono->shared->cache_texture);
    recorder_.ClearCalls();
    Options o;
    o.font = mono;
    ASSERT_EQ(Draw(10, 10, u"AA\u3042B", o), S_OK);
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 4u);
    // The size is 24, so a narrow glyph advances by 12 whatever the width of its cell.
    EXPECT_EQ(Corner(quads[1]).first, 10.0f + 12.0f);
    // The wide character comes from the cell cache and takes its advance.
    const float wide = Corner(quads[3]).first - Corner(quads[2]).first;
    // Two narrow advances from the start: 10 + 12 + 12.
    EXPECT_EQ(Corner(quads[2]).first, 34.0f);
    EXPECT_GT(wide, 0.0f);
    EXPECT_LE(wide, 24.0f);
    mono->Release();
}

TEST_F(FontDrawTest, CellCacheGlyphsAreUploadedBeforeTheyAreDrawn) {
    D3DFont* cjk = MakeFont(MakeFontSpec(u"DejaVu Sans", 20, 0x2, 128));
    ASSERT_TRUE(cjk && cjk->shared->cache_texture);
    recorder_.ClearCalls();
    Options o;
    o.font = cjk;
    // U+00E9 is outside the ASCII page, so it has to come from the cell cache. Using it twice
    // shows that the second one finds the cell already filled.
    ASSERT_EQ(Draw(0, 0, u"\u00E9\u00E9", o), S_OK);
    // Rasterised once, uploaded once, drawn twice.
    EXPECT_EQ(recorder_.Calls("UpdateTexture").size(), 1u);
    EXPECT_EQ(Quads().size(), 2u);
    // The upload clears the mark; while it is set, the cache holds glyphs that the texture lacks.
    EXPECT_FALSE(cjk->shared->cache_dirty);
    cjk->Release();
}

TEST_F(FontDrawTest, RotationTagTurnsAndMovesTheFollowingGlyphs) {
    Options o;
    o.flags = kFontRotationTags;
    // The tag holds an angle in degrees, then a shift in x and y as percentages of the font size.
    // It draws nothing itself and applies to the glyphs after it.
    ASSERT_EQ(Draw(100, 100, u"A<30:10,-20>c", o), S_OK);
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    const gfx::RecordedCall& turned = quads[1];
    // A turned glyph goes out as a list of two triangles with six vertices, unlike the four-vertex
    // strip of upright text.
    EXPECT_EQ(turned.args[0], static_cast<std::uint32_t>(D3DPT_TRIANGLELIST));
    ASSERT_EQ(turned.VertexCount(), 6u);
    // Corners in index order 0, 1, 3, 3, 2, 0: the top edge runs at 30 degrees.
    const gfx::VertexFields tl = turned.Vertex(0);
    const gfx::VertexFields tr = turned.Vertex(1);
    const gfx::VertexFields br = turned.Vertex(2);
    // Since y grows downwards, a positive angle turns clockwise on the screen.
    EXPECT_NEAR(std::atan2(tr.y - tl.y, tr.x - tl.x), 30.0 * 3.14159265 / 180.0, 1e-4);
    // The centre moved by 10% of 24 right and 20% up from the pen.
    const RECT& a = font_->shared->ascii['A' - 0x20];
    const RECT& c = font_->shared->ascii['c' - 0x20];
    // The pen has moved by the advance of A, its cell width less 2, before the tag's shift is
    // added.
    const float pen_x = 100.0f + static_cast<float>(a.right - a.left - 2);
    const float pen_y = 100.0f + Baseline();
    // The midpoint of two opposite corners does not move when a quad turns about its centre, so
    // the shift can be checked apart from the angle.
    const float cx = (tl.x + br.x) * 0.5f + 0.5f;
    const float cy = (tl.y + br.y) * 0.5f + 0.5f;
    // Unscaled quads sit on whole pixels: the corners are truncated.
    EXPECT_NEAR(cx, std::trunc(pen_x + 2.4f) + static_cast<float>(c.right - c.left) / 2, 1e-3);
    EXPECT_NEAR(cy, std::trunc(pen_y - 4.8f) + static_cast<float>(c.bottom - c.top) / 2, 1e-3);
    // Filters are linear for the draw and back afterwards.
    std::uint32_t filter = 0;
    g_D3DApplication->device->GetSamplerState(0, D3DSAMP_MINFILTER, &filter);
    EXPECT_EQ(filter, static_cast<std::uint32_t>(D3DTEXF_POINT));
}

TEST_F(FontDrawTest, RotationTagsNeedTheirFlag) {
    ASSERT_EQ(Draw(0, 0, u"<30>c"), S_OK);
    // Without the flag, the angle brackets and digits are ordinary text: five characters, five
    // quads.
    EXPECT_EQ(Quads().size(), 5u);
    recorder_.ClearCalls();
    Options o;
    o.flags = kFontRotationTags;
    // An empty tag ends the rotation, so d is drawn as an upright strip again.
    ASSERT_EQ(Draw(0, 0, u"<30>c<>d", o), S_OK);
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[1].args[0], static_cast<std::uint32_t>(D3DPT_TRIANGLESTRIP));  // cleared
}

TEST_F(FontDrawTest, ScaleAndOffsetsDrawOneListOfQuads) {
    const D3DXVECTOR2 scale{2.0f, 2.0f};
    // The copies are drawn in array order, so the shifted one comes first and the copy in place
    // lies over it, as for a drop shadow.
    const D3DXVECTOR2 offsets[2] = {{1.0f, 1.0f}, {0.0f, 0.0f}};
    Options o;
    o.scale = &scale;
    o.offsets = offsets;
    o.offset_count = 2;
    ASSERT_EQ(Draw(10, 10, u"AB", o), S_OK);
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    // All copies of a glyph share one call: two offsets of two triangles each make 12 vertices,
    // with vertices 0 to 5 for the first offset and 6 to 11 for the second.
    ASSERT_EQ(quads[0].VertexCount(), 12u);
    EXPECT_EQ(quads[0].args[1], 4u);  // two triangles per offset
    const RECT& a = font_->shared->ascii['A' - 0x20];
    const gfx::VertexFields shadow = quads[0].Vertex(0);
    const gfx::VertexFields plain = quads[0].Vertex(6);
    // The offset is in target pixels and is not multiplied by the scale: it stays 1 at scale 2.
    EXPECT_FLOAT_EQ(shadow.x - plain.x, 1.0f);
    EXPECT_FLOAT_EQ(quads[0].Vertex(1).x - quads[0].Vertex(0).x,
                    2.0f * static_cast<float>(a.right - a.left));
    // The advance is scaled as a whole, including the 2 pixels taken off: a cell 18 wide moves the
    // pen by 2 * 16 = 32.
    EXPECT_FLOAT_EQ(quads[1].Vertex(6).x - plain.x,
                    2.0f * static_cast<float>(a.right - a.left - 2));
}

TEST_F(FontDrawTest, RenderTargetFailureIsLoggedAndReturned) {
    // Makes the recorder answer this call with an error, which Draw must hand back unchanged.
    recorder_.FailCall("GetRenderTarget", D3DERR_INVALIDCALL);
    EXPECT_EQ(Draw(0, 0, u"x"), D3DERR_INVALIDCALL);
    const auto lines = LogLines();
    ASSERT_FALSE(lines.empty());
    // Only the last line is compared, since setting up may have logged others before it.
    EXPECT_EQ(lines.back(), u"D3DFont::Draw: D3DERR_INVALIDCALL");
}

// Runs on a device that offers a constant per texture stage; there the ASCII page is made in an
// alpha-only format.
class FontA8DrawTest : public FontDrawTest {
protected:
    void SetUpDevice() override {
        // The capability has to be in place before the device is made, so that the font created
        // later is given the A8 page.
        recorder_.adapter().caps.PrimitiveMiscCaps |= D3DPMISCCAPS_PERSTAGECONSTANT;
        MakeOwnerWithDevice();
    }
};

TEST_F(FontA8DrawTest, AlphaOnlyGlyphsTakeWhiteFromTheStageConstant) {
    ASSERT_EQ(GlyphPageFormat(font_->shared->ascii_texture), D3DFMT_A8);
    ASSERT_EQ(Draw(0, 0, u"x"), S_OK);
    std::vector<std::string> stage_calls;
    for (const auto& call : recorder_.Calls("SetTextureStageState"))
        stage_calls.push_back(call.Text());
    // Set for the draw, put back after it.
    ASSERT_EQ(stage_calls.size(), 4u);
    // Sets D3DTSS_COLORARG1 to D3DTA_CONSTANT. An A8 texture samples as black, so taking the
    // colour from it would turn the text black.
    EXPECT_EQ(stage_calls[0], "SetTextureStageState(0, 2, 6)");
    // Sets D3DTSS_CONSTANT to 0xFFFFFFFF, opaque white, which leaves the glyph's colour to the
    // vertices.
    EXPECT_EQ(stage_calls[1], "SetTextureStageState(0, 32, 4294967295)");
    std::uint32_t arg = 0;
    // Whatever is drawn next with an ordinary texture relies on this argument pointing at the
    // texture again.
    g_D3DApplication->device->GetTextureStageState(0, D3DTSS_COLORARG1, &arg);
    EXPECT_EQ(arg, static_cast<std::uint32_t>(D3DTA_TEXTURE));
}

TEST_F(FontDrawTest, ExtentsCountLinesAndTheFontHeight) {
    std::int32_t w = 0, h = 0, lines = 0;
    const std::u16string text = u"AB\n[FF0000]C";
    ASSERT_EQ(D3DFont::GetTextExtent(font_->shared.get(), text.data(), text.data() + text.size(),
                                     nullptr, 0, &w, &h, &lines),
              S_OK);
    const auto& s = *font_->shared;
    const RECT& a = s.ascii['A' - 0x20];
    const RECT& b = s.ascii['B' - 0x20];
    // The width is that of the widest line: the advances, plus 2 because the last glyph shows its
    // full cell. Cells of 18 and 17 would give 16 + 15 + 2 = 33. The colour tag adds nothing.
    EXPECT_EQ(w, (a.right - a.left - 2) + (b.right - b.left - 2) + 2);
    // Each line counts as the font size, 24, not as the height of the blank's cell by which Draw
    // moves down.
    EXPECT_EQ(h, 48);
    EXPECT_EQ(lines, 2);
    // An empty last line adds a line but no height.
    const std::u16string trailing = u"A\n";
    D3DFont::GetTextExtent(font_->shared.get(), trailing.data(), trailing.data() + trailing.size(),
                           nullptr, 0, &w, &h, &lines);
    EXPECT_EQ(h, 24);
    EXPECT_EQ(lines, 2);
    // Icons count only when asked for.
    const std::u16string icon = u"{1}";
    D3DFont::GetTextExtent(font_->shared.get(), icon.data(), icon.data() + icon.size(), nullptr, 0,
                           &w, &h, nullptr);
    EXPECT_EQ(w, 0);
    D3DFont::GetTextExtent(font_->shared.get(), icon.data(), icon.data() + icon.size(), nullptr,
                           kFontMeasureIcons, &w, &h, nullptr);
    // An icon is one default advance wide, without the 2 extra pixels of a glyph.
    EXPECT_EQ(w, s.default_advance);
}

TEST_F(FontDrawTest, PlainTextDropsTagsAndWritesLineBreaksAsNewlines) {
    char16_t out[32];
    const std::u16string text = u"a[FF0000]b{01}<5>c\r\nd[[e";
    // The count is in UTF-16 units without the NUL. The colour and icon tags go, \r\n becomes one
    // \n and the doubled bracket becomes one; <5> stays because rotation tags are off.
    EXPECT_EQ(D3DFont::GetPlainText(out, 32, text.data(), text.data() + text.size(), 0), 10u);
    EXPECT_EQ(std::u16string(out), u"ab<5>c\nd[e");
    EXPECT_EQ(
        D3DFont::GetPlainText(out, 32, text.data(), text.data() + text.size(), kFontRotationTags),
        7u);
    EXPECT_EQ(std::u16string(out), u"abc\nd[e");
    // One unit is kept for the NUL; a grapheme is never cut.
    EXPECT_EQ(D3DFont::GetPlainText(out, 3, text.data(), text.data() + text.size(), 0), 2u);
    EXPECT_EQ(std::u16string(out), u"ab");
    const std::u16string pair = u"x\U0001F600";
    // Room for two units is left beside the NUL. After x only one is free, and the surrogate pair
    // needs both its halves, so it is left out whole.
    EXPECT_EQ(D3DFont::GetPlainText(out, 3, pair.data(), pair.data() + pair.size(), 0), 1u);
    // A buffer of size 0 has no room even for the NUL; the result is 0.
    EXPECT_EQ(D3DFont::GetPlainText(out, 0, pair.data(), pair.data() + pair.size(), 0), 0u);
}

// Adds an icon sheet on disk. It is not made the default here: each test picks the grid it needs,
// or none at all.
class FontIconTest : public FontDrawTest {
protected:
    void SetUp() override {
        FontDrawTest::SetUp();
        // A 64x64 sheet of 4 by 4 icons of 16 pixels, made here.
        std::vector<std::uint32_t> pixels(64 * 64);
        // Every pixel is opaque, with a colour worked out from its index, so the sheet needs no
        // image file kept with the tests.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
        sheet_ = dir_.path() / "icons.png";
        ASSERT_TRUE(platform::write_png(sheet_, 64, 64, pixels, true));
        recorder_.ClearCalls();
    }
    std::filesystem::path sheet_;
};

TEST_F(FontIconTest, IconTagDrawsTheCellCentredInTheAdvanceBox) {
    ASSERT_TRUE(SetDefaultUserIcon(sheet_.u16string().c_str(), 4, 4, 16));
    recorder_.ClearCalls();
    Options o;
    // A red base shows that an icon takes only the alpha from the text's colour and not its red.
    o.base = 0x80FF0000;
    ASSERT_EQ(Draw(200, 100, u"{5}x", o), S_OK);
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    const auto& s = *font_->shared;
    // The icon is a square that fits both the line and the advance, so the 16-pixel cell is
    // resized to it.
    const float side = static_cast<float>(std::min(s.line_height, s.default_advance));
    const gfx::VertexFields tl = quads[0].Vertex(0);
    const gfx::VertexFields br = quads[0].Vertex(3);
    EXPECT_FLOAT_EQ(br.x - tl.x, side);
    // The left margin is rounded to a whole pixel: an advance of 27 and a side of 24 give
    // floor(1.5 + 0.5) = 2.
    EXPECT_FLOAT_EQ(tl.x + 0.5f, 200.0f + std::floor((s.default_advance - side) / 2 + 0.5f));
    // Cell 5 of a 4-across grid: column 1, row 1; white with the text's alpha.
    EXPECT_FLOAT_EQ(tl.u, 16.0f / 64.0f);
    EXPECT_FLOAT_EQ(tl.v, 16.0f / 64.0f);
    EXPECT_EQ(tl.diffuse, 0x80FFFFFFu);
    // The text after it starts one full advance on.
    EXPECT_EQ(Corner(quads[1]).first, 200.0f + static_cast<float>(s.default_advance));
}

TEST_F(FontIconTest, HiddenIconsStillTakeTheirSpaceAndGreyIconsTakeTheLightness) {
    ASSERT_TRUE(SetDefaultUserIcon(sheet_.u16string().c_str(), 4, 4, 16));
    recorder_.ClearCalls();
    Options o;
    o.flags = kFontHideIcons;
    ASSERT_EQ(Draw(0, 0, u"{1}x", o), S_OK);
    auto quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    // The hidden icon draws no quad, yet x still starts one default advance on, so hiding icons
    // does not shift the text.
    EXPECT_EQ(Corner(quads[0]).first, static_cast<float>(font_->shared->default_advance));

    recorder_.ClearCalls();
    o.flags = kFontGreyIcons;
    o.base = 0xC0FF8000;  // lightness (255 + 0) / 2 = 127
    ASSERT_EQ(Draw(0, 0, u"{1}", o), S_OK);
    quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    // The lightness, 127 or 0x7F, goes into all three channels, and the alpha 0xC0 is kept.
    EXPECT_EQ(quads[0].Vertex(0).diffuse, 0xC07F7F7Fu);
}

TEST_F(FontIconTest, WithoutASheetTextureIconsAreSkipped) {
    ClearDefaultUserIcon();
    ASSERT_EQ(Draw(0, 0, u"{1}x"), S_OK);
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    // Unlike a hidden icon, one without a sheet takes no space: x starts at 0.
    EXPECT_EQ(Corner(quads[0]).first, 0.0f);
    EXPECT_FALSE(SetDefaultUserIcon((dir_.path() / "missing.png").u16string().c_str(), 4, 4, 16));
}

TEST_F(FontIconTest, AGridValueBelowOneDrawsNoIconButKeepsItsSpaceAndValues) {
    struct Grid {
        std::int32_t across, down, size;
    };
    // Zero and negative values are tried in different fields. In the last case across times down
    // is +16, so a test of the product alone would let it through.
    for (const Grid& g : {Grid{0, 4, 16}, Grid{4, -1, 16}, Grid{4, 4, 0}, Grid{-4, -4, -16}}) {
        // The parameters are unsigned, so -1 goes in as 0xFFFFFFFF; converting back below gives -1
        // again. Such a grid does not make the call fail.
        ASSERT_TRUE(SetDefaultUserIcon(
            sheet_.u16string().c_str(), static_cast<std::uint32_t>(g.across),
            static_cast<std::uint32_t>(g.down), static_cast<std::uint32_t>(g.size)));
        const D3DFontUserIconInfo info = GetDefaultUserIconInfo();
        EXPECT_EQ(static_cast<std::int32_t>(info.cells_across), g.across);
        EXPECT_EQ(static_cast<std::int32_t>(info.cells_down), g.down);
        EXPECT_EQ(static_cast<std::int32_t>(info.cell_size), g.size);
        recorder_.ClearCalls();
        ASSERT_EQ(Draw(0, 0, u"{5}x"), S_OK);
        const auto quads = Quads();
        ASSERT_EQ(quads.size(), 1u) << g.across << " " << g.down << " " << g.size;
        // The sheet has its texture, so the tag still takes its space even though no cell can be
        // drawn.
        EXPECT_EQ(Corner(quads[0]).first, static_cast<float>(font_->shared->default_advance));
    }
}

TEST_F(FontIconTest, TheDefaultSheetsInfoGivesItsTexturesPathAndGrid) {
    // With no default sheet set, the info gives an empty path and a grid of 16 by 16 cells of 16
    // pixels.
    D3DFontUserIconInfo info = GetDefaultUserIconInfo();
    EXPECT_EQ(info.path, u"");
    EXPECT_EQ(info.cells_across, 16u);
    EXPECT_EQ(info.cells_down, 16u);
    EXPECT_EQ(info.cell_size, 16u);
    // Eight cells of 24 pixels need 192, more than the 64-pixel image has. The grid is reported as
    // given, not worked out from the image.
    ASSERT_TRUE(SetDefaultUserIcon(sheet_.u16string().c_str(), 8, 4, 24));
    info = GetDefaultUserIconInfo();
    EXPECT_EQ(info.path, sheet_.u16string());
    EXPECT_EQ(info.cells_across, 8u);
    EXPECT_EQ(info.cells_down, 4u);
    EXPECT_EQ(info.cell_size, 24u);
    ClearDefaultUserIcon();
    info = GetDefaultUserIconInfo();
    EXPECT_EQ(info.path, u"");
    EXPECT_EQ(info.cells_across, 16u);
}

TEST_F(FontIconTest, SheetsOfTheirOwnDivideTheImageIntoCells) {
    // Given only a cell size, the sheet works out its own grid: 64 / 32 = 2 cells each way.
    D3DFont_UserIcon sheet(sheet_.u16string().c_str(), 32);
    ASSERT_TRUE(sheet.texture);
    EXPECT_EQ(sheet.cells_across, 2u);
    EXPECT_EQ(sheet.cells_down, 2u);
    D3DFont_UserIcon missing((dir_.path() / "missing.png").u16string().c_str(), 32);
    EXPECT_FALSE(missing.texture);
    // A sheet that could not be loaded still has a grid of at least one cell across.
    EXPECT_EQ(missing.cells_across, 1u);
    // Drawn one cell wide: point filtering; wider: linear.
    recorder_.ClearCalls();
    ASSERT_EQ(sheet.Draw(RECT{0, 0, 32, 32}, 3, 0xFFFFFFFF), S_OK);
    ASSERT_EQ(sheet.Draw(RECT{0, 0, 48, 48}, 3, 0xFFFFFFFF), S_OK);
    std::vector<std::string> filters;
    for (const auto& call : recorder_.Calls("SetSamplerState"))
        filters.push_back(call.Text());
    // Index 8 is the highest one read below. The first draw makes six of these calls, so the
    // second draw's begin at index 6.
    ASSERT_GE(filters.size(), 9u);
    // Sampler state 6 is D3DSAMP_MINFILTER and 7 is D3DSAMP_MIPFILTER; the value 1 is point
    // filtering and 2 is linear.
    EXPECT_EQ(filters[0], "SetSamplerState(0, 6, 1)");
    EXPECT_EQ(filters[6], "SetSamplerState(0, 6, 2)");
    EXPECT_EQ(filters[8], "SetSamplerState(0, 7, 2)");  // mipmaps filtered linearly
}

TEST(FontTags, SelectorOpensTagsByFlags) {
    const D3DFont_QualifySelector plain(0);
    // The selector answers an opening character with the one that closes its tag, and any other
    // character with 0.
    EXPECT_EQ(plain(u'['), u']');
    EXPECT_EQ(plain(u'{'), u'}');
    EXPECT_EQ(plain(u'<'), 0);
    EXPECT_EQ(plain(u'a'), 0);
    const D3DFont_QualifySelector rotating(kFontRotationTags);
    EXPECT_EQ(rotating(u'<'), u'>');
    // kFontNoTags wins over kFontRotationTags when both are set.
    const D3DFont_QualifySelector none(kFontNoTags | kFontRotationTags);
    EXPECT_EQ(none(u'['), 0);
    EXPECT_EQ(none(u'<'), 0);
}

}  // namespace
