// Font texts on the recording back end: the font height under the
// transform, the shared font cache, style indices and glyph pages, the
// alignment offsets, the edge lists and alphas, and the formatted text.

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/common/shell_values.h"
#include "device/text/d3d_font.h"
#include "menu/menu2/menu_font.h"
#include "widget/font_text.h"
#include "widget_fixture.h"

namespace {

using namespace tavrin::widget;

// Font tests need GDI+ running and a known display scale. DisplayScale is global and some tests
// change it, so it is saved in SetUp and put back in TearDown.
class FontText : public widget_testing::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        ASSERT_TRUE(GDIPLUS::Initialize());
        saved_scale_ = DisplayScale;
        DisplayScale = 1.0f;
    }
    void TearDown() override {
        DisplayScale = saved_scale_;
        // Fonts are shared beyond the text that asked for them, so they are destroyed here, while
        // GDI+ is still running and before the base fixture is torn down.
        DestroyAllFonts();
        GDIPLUS::Shutdown();
        WidgetTest::TearDown();
    }
    // A plain context with a scaling matrix. The context shares ownership of the matrix, so it
    // stays valid after this function returns.
    static tavrin::draw::context_t Scaled(float sx, float sy) {
        tavrin::draw::context_t c = Plain();
        auto m = std::make_shared<D3DXMATRIXA16>();
        D3DXMatrixScaling(m.get(), sx, sy, 1.0f);
        c.matrix = m;
        return c;
    }
    // Has a default because TearDown writes it back even when SetUp stops at the GDI+ check.
    float saved_scale_ = 1.0f;
};

TEST_F(FontText, HeightFollowsTheTransform) {
    struct Case {
        std::uint32_t size;
        float scale;
        std::int32_t height;
    };
    // The height is |round(size x scale)|, but at least 1: 1 x 0.4 rounds to 0 and is raised to 1,
    // 5 x 0.5 = 2.5 goes to the even 2, and 3 x -2 gives 6. A NaN scale also ends at 1.
    for (const Case c : {Case{20, 1.0f, 20}, Case{20, 2.0f, 40}, Case{1, 0.4f, 1}, Case{5, 0.5f, 2},
                         Case{3, -2.0f, 6}, Case{7, NAN, 1}}) {
        SCOPED_TRACE(std::to_string(c.size) + " x " + std::to_string(c.scale));
        auto text = std::make_shared<font_text_t>(c.size, D3DXVECTOR2(0, 0), 0xFFFFFFFFu, 1.0);
        text->set_text(u"Ab");
        text->prepare(c.scale == 1.0f ? Plain() : Scaled(c.scale, c.scale));
        EXPECT_EQ(text->font_height, c.height);
        ASSERT_NE(text->font, nullptr);
        EXPECT_EQ(menu2::FontHeight(text->font.get()), static_cast<float>(c.height));
    }
}

TEST_F(FontText, RotatedTransformsTakeTheScaleVectorUnderTheInverseRotation) {
    auto text = std::make_shared<font_text_t>(10, D3DXVECTOR2(0, 0), 0xFFFFFFFFu, 1.0);
    tavrin::draw::context_t c = Plain();
    auto m = std::make_shared<D3DXMATRIXA16>();
    D3DXMATRIX scale;
    D3DXMATRIX rotate;
    D3DXMatrixScaling(&scale, 1.0f, 3.0f, 1.0f);
    D3DXMatrixRotationZ(&rotate, static_cast<float>(std::numbers::pi / 2));
    // With Direct3D's row vectors the left factor applies first, so this scales and then rotates.
    D3DXMatrixMultiply(m.get(), &scale, &rotate);
    c.matrix = m;
    text->prepare(c);
    // The scale vector (1, 3, 1) turned back by the quarter turn: (3, -1, 1).
    EXPECT_NEAR(text->data->vertical_scale, -1.0f, 1e-4f);
    // The stretch by 3 does not reach the height here, because after the turn back it lies on the
    // x axis.
    EXPECT_EQ(text->font_height, 10);  // |round(10 x -1)|
}

// The shared font depends on height, style and boldness. Position and colour belong to the text,
// so a and b get the same font although they differ in both.
TEST_F(FontText, FontsAreSharedByHeightStyleAndBoldness) {
    auto a = std::make_shared<font_text_t>(18, D3DXVECTOR2(0, 0), 0xFFFFFFFFu, 1.0);
    auto b = std::make_shared<font_text_t>(18, D3DXVECTOR2(5, 5), 0xFF00FF00u, 1.0);
    auto bold = std::make_shared<font_text_t>(18, D3DXVECTOR2(0, 0), 0xFFFFFFFFu, 1.0);
    bold->bold = true;
    auto other = std::make_shared<font_text_t>(18, D3DXVECTOR2(0, 0), 0xFFFFFFFFu, 1.0);
    other->style = 2;
    for (auto* t : {a.get(), b.get(), bold.get(), other.get()})
        t->prepare(Plain());
    ASSERT_NE(a->font, nullptr);
    EXPECT_EQ(a->font, b->font);
    EXPECT_NE(a->font, bold->font);
    EXPECT_NE(a->font, other->font);
    // All texts share one data record; the identity was measured once.
    EXPECT_EQ(a->data, b->data);
    // Four texts were prepared under the same transform, yet it was decomposed once. The new
    // matrix below adds one more, done by a and then reused by b.
    EXPECT_EQ(a->data->decompositions, 1u);
    const auto moved = Scaled(2.0f, 2.0f);
    a->prepare(moved);
    b->prepare(moved);
    EXPECT_EQ(a->data->decompositions, 2u);

    struct Case {
        std::int32_t style;
        std::int32_t index;
    };
    // Styles 1 to 7 have an index of their own; 0, 8 and -1 lie outside that range and fall back
    // to 2.
    for (const Case c : {Case{1, 1}, Case{2, 3}, Case{3, 5}, Case{4, 6}, Case{5, 7}, Case{6, 8},
                         Case{7, 9}, Case{0, 2}, Case{8, 2}, Case{-1, 2}})
        EXPECT_EQ(font_text_t::style_index(c.style), c.index) << c.style;
}

TEST_F(FontText, GlyphPagesFollowTheDisplayScale) {
    struct Case {
        float display;
        std::uint32_t side;
    };
    std::uint32_t size = 13;
    for (const Case c : {Case{1.0f, 512}, Case{1.5f, 1024}}) {
        SCOPED_TRACE(c.display);
        DisplayScale = c.display;
        recorder_.ClearCalls();
        // Each case takes a new size. With the same size the cached font could be reused, and no
        // texture would be created to look at.
        auto text = std::make_shared<font_text_t>(size++, D3DXVECTOR2(0, 0), 0xFFFFFFFFu, 1.0);
        text->prepare(Plain());
        ASSERT_NE(text->font, nullptr);
        bool found = false;
        for (const gfx::RecordedCall& call : recorder_.Calls("CreateTexture"))
            found = found ||
                    (call.args.size() >= 2 && call.args[0] == c.side && call.args[1] == c.side);
        EXPECT_TRUE(found);
    }
}

TEST_F(FontText, AlignmentOffsetsFromTheExtent) {
    auto text = std::make_shared<font_text_t>(20, D3DXVECTOR2(0, 0), 0xFFFFFFFFu, 1.0);
    text->set_text(u"Widget 42");
    text->prepare(Plain());
    ASSERT_NE(text->font, nullptr);
    std::int32_t w = 0;
    std::int32_t t = 0;
    // The expected offsets are built from the extent measured with the same font, so the test does
    // not depend on the metrics of the installed font.
    ASSERT_EQ(D3DFont::GetTextExtent(text->font->shared.get(), text->text.data(),
                                     text->text.data() + text->text.size(), nullptr, 0x10C00, &w,
                                     &t, nullptr),
              S_OK);
    // A width of 0 would make each horizontal offset 0 and the cases below would prove nothing.
    ASSERT_GT(w, 0);
    struct Case {
        std::int32_t h, v;
        float x, y;
    };
    // Horizontally -1 keeps the start, 0 moves by half the width and 1 by all of it; 5 acts like
    // 1. Vertically the steps are 0, 0.45, 0.8 and 1 times the height, so a height of 20 gives 0,
    // -9, -16 and -20.
    const Case cases[] = {
        {-1, -1, 0.0f, 0.0f},
        {0, 0, std::nearbyint(-w / 2.0f), std::nearbyint(-0.45f * t)},
        {1, 1, static_cast<float>(-w), std::nearbyint(-0.8f * t)},
        {5, 2, static_cast<float>(-w), static_cast<float>(-t)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.h) + "," + std::to_string(c.v));
        text->set_align(c.h, c.v);
        text->prepare(Plain());
        EXPECT_EQ(text->offset_x, c.x);
        EXPECT_EQ(text->offset_y, c.y);
    }
}

TEST_F(FontText, EdgeListsAndTheirScale) {
    EXPECT_EQ(edge_offsets(edge_shadow, 20).offsets.size(), 5u);
    EXPECT_EQ(edge_offsets(edge_outline, 24).offsets.size(), 8u);
    EXPECT_EQ(edge_offsets(edge_outline, 25).offsets.size(), 8u);
    EXPECT_EQ(edge_offsets(edge_thick_outline, 24).offsets.size(), 16u);
    // Above size 24 the thick outline changes from 16 offsets to 43 in rings. The weight falls
    // with the square root of the count, 1 / sqrt(43), so that more overlapping copies do not grow
    // too dense.
    const edge_list_t rings = edge_offsets(edge_thick_outline, 25);
    ASSERT_EQ(rings.offsets.size(), 43u);
    // The first ring: 8 points of radius 5/3, the first at -22.5 degrees.
    EXPECT_NEAR(std::hypot(rings.offsets[0].x, rings.offsets[0].y), 5.0 / 3.0, 1e-5);
    EXPECT_NEAR(std::atan2(rings.offsets[0].y, rings.offsets[0].x), -std::numbers::pi / 8, 1e-5);
    EXPECT_NEAR(std::hypot(rings.offsets[42].x, rings.offsets[42].y), 11.0 / 3.0, 1e-5);
    EXPECT_NEAR(rings.weight, 1.0 / std::sqrt(43.0), 1e-6);
    // Kinds 0 and 4 give an empty list, so there is no edge to draw.
    EXPECT_TRUE(edge_offsets(0, 20).offsets.empty());
    EXPECT_TRUE(edge_offsets(4, 20).offsets.empty());

    // The scale does not simply grow with the size: 20 gives 2, 24 gives 1 and 48 gives 2 again.
    EXPECT_FLOAT_EQ(edge_scale(20), 2.0f);
    EXPECT_FLOAT_EQ(edge_scale(24), 1.0f);
    EXPECT_FLOAT_EQ(edge_scale(48), 2.0f);
    EXPECT_FLOAT_EQ(edge_scale(0), 2.0f);

    // Alpha: trunc(A x (A/255)^p x w), the power 1 at A = 255.
    const float w = static_cast<float>(1.5 / std::sqrt(8.0));
    const float p = static_cast<float>(std::sqrt(8.0));
    // With w about 0.53 and p about 2.83, alpha 127 comes to about 9.4 and is cut to 9, while 255
    // gives 135. Half-transparent text thus gets a much fainter edge.
    EXPECT_EQ(edge_alpha(127, w, p), static_cast<std::int32_t>(127 * std::pow(127 / 255.0, p) * w));
    EXPECT_EQ(edge_alpha(255, w, p), static_cast<std::int32_t>(255 * w));
    EXPECT_EQ(edge_alpha(0, w, p), 0);
    // 255 x 4 would be 1020, which does not fit the alpha byte.
    EXPECT_EQ(edge_alpha(255, 4.0f, 4.0f), 255);  // clamped
}

TEST_F(FontText, OutlineDrawsFirstWithItsOwnFlagsAndAlpha) {
    auto text = std::make_shared<font_text_t>(20, D3DXVECTOR2(100, 50), 0xFF20A040u, 0.5);
    text->set_text(u"Hi");
    text->edge_kind = edge_outline;
    text->edge_colour = 0x80102030u;
    text->format_flags = 0x10C07;
    text->prepare(Plain());
    ASSERT_NE(text->font, nullptr);
    // The font is shared with other texts, so draw has to leave its flags and colour as it found
    // them. These marker values are set after prepare to show that it does.
    text->font->flags = 0x42u;
    text->font->colour = 0xFF0000FFu;
    // Drops the calls recorded during prepare, so that the draws below come from draw alone.
    recorder_.ClearCalls();
    text->draw(Plain());
    // Restored afterwards.
    EXPECT_EQ(text->font->flags, 0x42u);
    EXPECT_EQ(text->font->colour, 0xFF0000FFu);
    const auto draws = Draws();
    ASSERT_FALSE(draws.empty());
    // The outline's glyphs come first in the edge colour at the edge alpha,
    // the text's last in the text colour at alpha 127.
    const std::int32_t a = 127;
    // The edge alpha follows from the text's own alpha of 127. The 0x80 in edge_colour plays no
    // part, and only its red, green and blue reach the vertices.
    const std::uint32_t edge = static_cast<std::uint32_t>(edge_alpha(
        a, static_cast<float>(1.5 / std::sqrt(8.0)), static_cast<float>(std::sqrt(8.0))));
    const auto first = draws.front().Vertex(0);
    const auto last = draws.back().Vertex(0);
    EXPECT_EQ(first.diffuse, (edge << 24) | 0x102030u);
    EXPECT_EQ(last.diffuse, 0x7F20A040u);

    struct Case {
        const char* name;
        std::u16string text;
        double opacity;
    };
    // The same text is reused and its outline is still set, so an empty string or a clear text
    // must suppress the edge as well.
    for (const Case& c : {Case{"empty", u"", 1.0}, Case{"alpha 0", u"Hi", 0.0}}) {
        SCOPED_TRACE(c.name);
        text->set_text(c.text).set_alpha(c.opacity);
        recorder_.ClearCalls();
        text->draw(Plain());
        EXPECT_TRUE(Draws().empty());
    }
}

TEST_F(FontText, TextSettersAndTheFormatter) {
    auto text = std::make_shared<font_text_t>(20, D3DXVECTOR2(0, 0), 0xFFFFFFFFu, 1.0);
    const std::uint32_t start = text->content_revision;
    text->set_text(u"same");
    text->set_text(u"same");
    // Setting the same text twice counts as one change, so the second call does not make the
    // prepared layout stale.
    EXPECT_EQ(text->content_revision, start + 1);
    std::u16string moved = u"other";
    text->take_text(std::move(moved));
    EXPECT_EQ(text->text, u"other");
    EXPECT_EQ(text->content_revision, start + 2);

    text->format_text(u"%s: %d", u"HP", 42);
    EXPECT_EQ(text->text, u"HP: 42");
    const std::u16string longest(5000, u'x');
    // Formatted text is limited to 4095 units; the rest of the 5000 is cut off without failing.
    text->format_text(u"%s", longest.c_str());
    EXPECT_EQ(text->text.size(), 4095u);
}

TEST_F(FontText, UserIconsFromTheImageTable) {
    WritePicture("bmp/icons.png", 64, 32);
    WriteImages({Image(12, "icons", 0, 0, 16, 16, 0, 0)});
    // The picture is 64 wide and a cell 16, which gives 4 cells across. An id without an entry in
    // the image table, such as 13, yields null.
    const auto sheet = make_user_icon(12);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->cell_size, 16u);
    EXPECT_EQ(sheet->cells_across, 4u);
    EXPECT_EQ(make_user_icon(13), nullptr);
}

}  // namespace
