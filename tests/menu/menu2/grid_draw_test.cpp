/*
 * Checks what labels, outlines, cells, the cursor highlight and tooltips send to the device,
 * mostly by reading back recorded calls instead of pixels. GridDraw turns the recorded
 * DrawPrimitiveUP calls into DrawnQuads, and GridMenuDraw adds a filled table whose item callback
 * notes each cell with the scissor in force. The recorder keeps adding calls, so a test clears it
 * just before the draw it wants to look at. Positions are compared within 3 pixels, because a
 * glyph's quad need not begin exactly at the pen position, while cached offsets are compared as
 * floats.
 */
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grid_fixture.h"
#include "menu/menu2/grid_menu.h"
#include "menu/menu2/item_label.h"
#include "menu/menu2/menu_globals.h"

namespace {

using menu_testing::GridTest;
using namespace menu2;

// One recorded textured or coloured draw: its leftmost x, its first
// vertex's colour and its primitive count.
struct DrawnQuads {
    float left;
    std::uint32_t colour;
    std::uint32_t primitives;
    // Tells the cursor highlight (kCursorFVF) from text and other quads in the same frame.
    std::uint32_t fvf;
};

class GridDraw : public GridTest {
protected:
    // Reads the raw vertex bytes of every recorded call, in draw order, so index 0 is what was
    // drawn first and lies underneath.
    std::vector<DrawnQuads> Draws() const {
        std::vector<DrawnQuads> out;
        for (const gfx::RecordedCall& c : recorder_.Calls("DrawPrimitiveUP")) {
            // The colour is read from bytes 16 to 19, so a vertex needs at least 20 bytes, and one
            // whole vertex must be there for the copy after the loop to stay in bounds.
            if (c.stride < 20 || c.vertices.size() < c.stride)
                continue;
            DrawnQuads d{1e9f, 0, c.args.size() > 1 ? c.args[1] : 0, c.fvf};
            // The bound admits whole vertices only; leftover bytes at the end are not read.
            for (std::size_t at = 0; at + c.stride <= c.vertices.size(); at += c.stride) {
                float x = 0.0f;
                std::memcpy(&x, &c.vertices[at], 4);
                d.left = std::min(d.left, x);
            }
            std::memcpy(&d.colour, &c.vertices[16], 4);
            out.push_back(d);
        }
        return out;
    }
    // With no draws the result stays 1e9, so a position check on an empty recording fails instead
    // of passing by chance.
    static float LeftOf(const std::vector<DrawnQuads>& draws) {
        float left = 1e9f;
        for (const DrawnQuads& d : draws)
            left = std::min(left, d.left);
        return left;
    }
    // A parameter for a 100 x 30 cell at (400, 20).
    CMenu2Item::SDrawParam Cell100(D3DFont* font, const CMenu2Item* item) {
        // Only font, item and rectangle are filled in; tests that need another size or state
        // change the returned copy.
        CMenu2Item::SDrawParam p;
        p.font = font;
        p.item = item;
        p.x = 400.0f;
        p.y = 20.0f;
        p.width = 100.0f;
        p.height = 30.0f;
        return p;
    }
};

// --- Labels -----------------------------------------------------------------------------

TEST_F(GridDraw, LabelBitsPlaceAndSqueezeTheLabelInItsCell) {
    const SharedFont font = DejaVu(20);
    ASSERT_NE(font, nullptr);
    const std::u16string shortText = u"Hello";
    const std::u16string wideText = u"A label far wider than its cell";
    const float sw = Extent(font.get(), shortText);
    const float ww = Extent(font.get(), wideText);
    // Without this the overflow and squeeze cases could pass with a label that simply fits.
    ASSERT_GT(ww, 100.0f);
    // Extent returns the width alone, so the height needs a measurement of its own.
    std::int32_t h = 0;
    {
        std::int32_t w = 0;
        D3DFont::GetTextExtent(font->shared.get(), shortText.data(),
                               shortText.data() + shortText.size(), nullptr, 0, &w, &h, nullptr);
    }
    const float fh = static_cast<float>(h);
    struct Case {
        const char* name;
        const std::u16string* text;
        std::uint32_t bits;
        float offsetX;
        float offsetY;
        float scaleX;
    };
    // Offsets are relative to the 100 x 30 cell. A 40-pixel label would get 30 when centred and 60
    // at the right; a 300-pixel one centred gets -100 and spills 100 pixels over each side.
    // Squeezed, it is scaled to 98 / 300 and starts at 1, which leaves one pixel free on either
    // side. A squeeze bit on a label that already fits leaves the scale at 1.
    const Case cases[] = {
        {"left, centred vertically", &shortText, 0, 0.0f, (30.0f - fh) * 0.5f, 1.0f},
        {"centred", &shortText, kLabelCentreX, (100.0f - sw) * 0.5f, (30.0f - fh) * 0.5f, 1.0f},
        {"right, top", &shortText, kLabelRight | kLabelTop, 100.0f - sw, 0.0f, 1.0f},
        {"bottom", &shortText, kLabelBottom, 0.0f, 30.0f - fh, 1.0f},
        {"wide overflows right", &wideText, 0, 0.0f, (30.0f - fh) * 0.5f, 1.0f},
        {"wide centred overflows both ways", &wideText, kLabelCentreX, (100.0f - ww) * 0.5f,
         (30.0f - fh) * 0.5f, 1.0f},
        {"wide squeezed", &wideText, kLabelSqueezeX | kLabelCentreX, 1.0f, (30.0f - fh) * 0.5f,
         98.0f / ww},
        {"squeezed vertically", &shortText, kLabelSqueezeY | kLabelTop, 0.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        CMenu2Item item(c.bits, std::u16string(*c.text), 0xFFFFFFFFu, any::CAny());
        // A fresh cache for each case, so that no measurement carries over from the one before.
        SLabelCache cache;
        recorder_.ClearCalls();
        DrawLabelText(Cell100(font.get(), &item), font.get(), 0xFFFFFFFFu, 0, nullptr,
                      c.text->c_str(), -1, c.bits, &cache);
        EXPECT_FLOAT_EQ(cache.offsetX, c.offsetX) << c.name;
        EXPECT_FLOAT_EQ(cache.offsetY, c.offsetY) << c.name;
        EXPECT_FLOAT_EQ(cache.labelScaleX, c.scaleX) << c.name;
        const auto draws = Draws();
        ASSERT_FALSE(draws.empty()) << c.name;
        // The pen position is rounded to a whole pixel: an offset of 30.25 gives trunc(430.75) =
        // 430.
        EXPECT_NEAR(LeftOf(draws), std::trunc(400.0f + c.offsetX + 0.5f), 3.0f) << c.name;
    }
    // A label taller than its cell with 0x2000 is squeezed to the cell height.
    CMenu2Item item(kLabelSqueezeY, u"Tall", 0xFFFFFFFFu, any::CAny());
    SLabelCache cache;
    CMenu2Item::SDrawParam p = Cell100(font.get(), &item);
    // Half the label's height, so the expected vertical scale is 0.5.
    p.height = fh / 2.0f;
    DrawLabelText(p, font.get(), 0xFFFFFFFFu, 0, nullptr, u"Tall", -1, kLabelSqueezeY, &cache);
    EXPECT_FLOAT_EQ(cache.labelScaleY, (fh / 2.0f) / fh);
    EXPECT_FLOAT_EQ(font->scale.y, 1.0f);  // the font's own scale is back
}

// Reuse is shown by planting a wrong offset of 40 in the cache: if the next draw lands there,
// nothing was measured, and if the offset is replaced, it was. DrawItemLabel creates the cache on
// the item itself at the first draw that needs one.
TEST_F(GridDraw, TheCacheIsReusedUntilTheItemsRevisionChanges) {
    const SharedFont font = DejaVu(20);
    CMenu2Item item(kLabelRight, u"Hello", 0xFFFFFFFFu, any::CAny());
    const CMenu2Item::SDrawParam p = Cell100(font.get(), &item);
    DrawItemLabel(p, 0xFFFFFFFFu, 0, nullptr, item.text.c_str(), -1);
    ASSERT_NE(item.labelCache, nullptr);
    const float measured = item.labelCache->offsetX;
    EXPECT_FLOAT_EQ(measured, 100.0f - Extent(font.get(), u"Hello"));
    // An unchanged draw measures nothing: what the cache says is used.
    item.labelCache->offsetX = 40.0f;
    recorder_.ClearCalls();
    DrawItemLabel(p, 0xFFFFFFFFu, 0, nullptr, item.text.c_str(), -1);
    // The planted offset counts from the cell's left edge: 400 + 40.
    EXPECT_NEAR(LeftOf(Draws()), 440.0f, 3.0f);
    // A colour change moves the revision: measured again.
    item.SetColor(0xFF00FF00u);
    DrawItemLabel(p, 0xFFFFFFFFu, 0, nullptr, item.text.c_str(), -1);
    EXPECT_FLOAT_EQ(item.labelCache->offsetX, measured);
    // The cache remembers the revision it was measured at, and a mismatch with the item's is what
    // makes it stale.
    EXPECT_EQ(item.labelCache->revision, item.revision);
    // A new cell size too.
    item.labelCache->offsetX = 40.0f;
    CMenu2Item::SDrawParam wider = p;
    wider.width = 120.0f;
    DrawItemLabel(wider, 0xFFFFFFFFu, 0, nullptr, item.text.c_str(), -1);
    // A right-aligned offset is cell width minus label width, so 20 more pixels of cell move it by
    // exactly 20.
    EXPECT_FLOAT_EQ(item.labelCache->offsetX, measured + 20.0f);
    // Top-left labels are drawn unmeasured and keep no cache.
    CMenu2Item plain(kLabelTop, u"Plain", 0xFFFFFFFFu, any::CAny());
    DrawItemLabel(Cell100(font.get(), &plain), 0xFFFFFFFFu, 0, nullptr, plain.text.c_str(), -1);
    EXPECT_EQ(plain.labelCache, nullptr);
}

TEST_F(GridDraw, NothingIsDrawnForAnEmptyTextOrATransparentColour) {
    const SharedFont font = DejaVu(20);
    CMenu2Item item(0, u"Hello", 0xFFFFFFFFu, any::CAny());
    SLabelCache cache;
    const CMenu2Item::SDrawParam p = Cell100(font.get(), &item);
    recorder_.ClearCalls();
    // The text colour has alpha 0 while the outline colour is opaque: a fully transparent text
    // takes its outline with it.
    DrawLabelText(p, font.get(), 0x00FFFFFFu, 0xFF000000u | 0x102030u, nullptr, u"Hello", -1, 0,
                  &cache);
    DrawLabelText(p, font.get(), 0xFFFFFFFFu, 0xFF102030u, nullptr, u"", -1, 0, &cache);
    DrawLabelText(p, font.get(), 0xFFFFFFFFu, 0xFF102030u, nullptr, nullptr, -1, 0, &cache);
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(cache.font, nullptr);  // not even measured
}

// Covers the three parts of an outline separately: its alpha for a given text alpha, its eight
// offsets for a font size, and the draws that come out of both.
TEST_F(GridDraw, TheOutlineIsFadedAndScaledWithTheFont) {
    struct Alpha {
        std::uint32_t text;
        std::uint32_t outline;
    };
    // The outline fades faster than the text: at text alpha 128 it is down to 14 of its 90, and at
    // 20 it is gone. Values above 255 count as 255, so 1000 still gives 90.
    for (const Alpha a :
         {Alpha{255, 90}, Alpha{0, 0}, Alpha{128, 14}, Alpha{20, 0}, Alpha{1000, 90}})
        EXPECT_EQ(OutlineAlpha(a.text), a.outline) << a.text;
    const auto at48 = OutlineOffsets(48.0f);
    ASSERT_EQ(at48.size(), 8u);
    EXPECT_FLOAT_EQ(at48[0].x, -1.84f);
    EXPECT_FLOAT_EQ(at48[7].y, 1.84f);
    // A negative size gives zero offsets, not a mirrored outline.
    for (const D3DXVECTOR2& o : OutlineOffsets(-10.0f)) {
        EXPECT_EQ(o.x, 0.0f);
        EXPECT_EQ(o.y, 0.0f);
    }

    const SharedFont font = DejaVu(48);
    recorder_.ClearCalls();
    DrawOutlinedText(font.get(), 100, 100, u"I", 1, 0, 0xFFFFFFFFu, 0xFF102030u);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    // One glyph is two triangles, so eight copies of the single letter make 16.
    EXPECT_EQ(draws[0].primitives, 16u);  // eight offsets in one draw
    // The alpha byte of the outline colour passed in is replaced: 0x5A is 90, the outline alpha
    // for an opaque text, and the RGB part is kept.
    EXPECT_EQ(draws[0].colour, 0x5A102030u);
    // The text comes second, so it covers the middle of the outline.
    EXPECT_EQ(draws[1].colour, 0xFFFFFFFFu);
    EXPECT_LT(draws[0].left, draws[1].left);  // the outline reaches out to the left
    // Without an outline colour only the text is drawn.
    recorder_.ClearCalls();
    DrawOutlinedText(font.get(), 100, 100, u"I", 1, 0, 0xFFFFFFFFu, 0);
    EXPECT_EQ(Draws().size(), 1u);
    // A black outline is an outline.
    recorder_.ClearCalls();
    // Only the whole value 0 means no outline. Opaque black has zero RGB but a non-zero alpha
    // byte, so a test on RGB alone would lose it.
    DrawOutlinedText(font.get(), 100, 100, u"I", 1, 0, 0xFFFFFFFFu, 0xFF000000u);
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws()[0].colour, 0x5A000000u);
}

// First checks the substitution on plain strings, then that a right-aligned label is placed by the
// width of the substituted text.
TEST_F(GridDraw, TrailingSubstitutionChangesOnlyTheMeasurement) {
    struct Case {
        std::u16string from;
        std::u16string to;
        std::u16string text;
        std::u16string measured;
    };
    // Only the last character before any trailing spaces is looked up, and the spaces are kept:
    // "abc  " becomes "abd  ", while the c in "abcx" is not last and stays. Characters pair up by
    // position, so with ".(" and "xy" a final "(" becomes "y". With "cd" and "e" only c has a
    // partner, so "ad" is unchanged.
    const Case cases[] = {
        {u"c", u"d", u"abc  ", u"abd  "}, {u"c", u"d", u"abcx", u"abcx"},
        {u".(", u"xy", u"a.", u"ax"},     {u".(", u"xy", u"b( ", u"by "},
        {u".(", u"xy", u"ab", u"ab"},     {u"\\", u"/", u"a\\", u"a/"},
        {u"cd", u"e", u"ad", u"ad"},  // only as many pairs as the shorter text
    };
    for (const Case& c : cases) {
        const TrailingSubstitutions list = MakeTrailingSubstitutions(c.from, c.to);
        EXPECT_EQ(SubstituteTrailing(list, c.text), c.measured);
    }

    const SharedFont font = DejaVu(20);
    Globals().trailingSubstitutions = MakeTrailingSubstitutions(u"c", u"W");
    bool enabled = true;
    // Captures the local by reference, so the loop below can switch the shell's answer between
    // draws.
    shell_.trailing = [&] { return enabled; };
    const std::u16string text = u"abc  ";
    const float plain = 100.0f - Extent(font.get(), text);
    const float substituted = 100.0f - Extent(font.get(), u"abW  ");
    // If both texts had the same width, the offsets could not show which one was measured.
    ASSERT_NE(plain, substituted);
    struct Flagged {
        std::uint32_t flags;
        bool enabled;
        float offset;
    };
    // Substitution needs both the item's flag and the shell's consent; either one missing gives
    // the plain offset.
    for (const Flagged f :
         {Flagged{kItemTrailingSubstitution, true, substituted}, Flagged{0, true, plain},
          Flagged{kItemTrailingSubstitution, false, plain}}) {
        enabled = f.enabled;
        CMenu2Item item(f.flags | kLabelRight, std::u16string(text), 0xFFFFFFFFu, any::CAny());
        SLabelCache cache;
        // The bits passed here hold only the alignment, so the substitution flag has to be found
        // through the item in the draw parameter.
        DrawLabelText(Cell100(font.get(), &item), font.get(), 0xFFFFFFFFu, 0, nullptr, text.c_str(),
                      -1, kLabelRight, &cache);
        EXPECT_FLOAT_EQ(cache.offsetX, f.offset) << f.flags << f.enabled;
    }
}

// DrawFontString takes no colour argument: it uses the font's pending colour if one is set and its
// lasting colour otherwise.
TEST_F(GridDraw, DrawFontStringUsesTheFontsOwnState) {
    EXPECT_EQ(DrawFontString(nullptr, 0, 0, u"x", nullptr), E_POINTER);
    D3DFont* bare = new D3DFont();  // no glyphs
    EXPECT_EQ(DrawFontString(bare, 0, 0, u"x", nullptr), E_POINTER);
    // Fonts are reference counted, so the object is given up with Release and not with delete.
    bare->Release();
    const SharedFont font = DejaVu(20);
    const std::u16string text = u"I";
    font->colour = 0xFF336699u;
    font->pending_colour = 0xFF00FF00u;  // once, in place of the colour
    recorder_.ClearCalls();
    EXPECT_EQ(DrawFontString(font.get(), 30, 40, text.data(), text.data() + 1), S_OK);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].colour, 0xFF00FF00u);
    // The first draw used up the pending colour, which is why the second one falls back to the
    // font's own.
    EXPECT_EQ(font->pending_colour, 0u);
    recorder_.ClearCalls();
    DrawFontString(font.get(), 30, 40, text.data(), text.data() + 1);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].colour, 0xFF336699u);
    EXPECT_NEAR(Draws()[0].left, 30.0f, 3.0f);
}

// Equal addresses show that both calls return the same object, not two equal lists.
TEST_F(GridDraw, TheProcessWideSubstitutionsAreBuiltOnce) {
    const TrailingSubstitutions& first = GetTrailingSubstitutions();
    EXPECT_EQ(&first, &GetTrailingSubstitutions());
    EXPECT_EQ(SubstituteTrailing(first, u""), u"");
}

// --- The menu's drawing ------------------------------------------------------------------

struct DrawnCell {
    // A column of -1 marks the header column and a row of -1 the header row.
    std::int32_t column;
    std::int32_t row;
    float x;
    float y;
    float width;
    float height;
    std::int32_t state;
    // The device's clip at the moment the item was drawn, not after the frame.
    RECT scissor;
};

class GridMenuDraw : public GridDraw {
protected:
    // A 3-column menu of 20 rows with header row and column at (100, 50),
    // 300 x 120, 24-pixel cells.
    std::shared_ptr<CMenu2> Table() {
        // 360 is the 60-pixel header column plus three columns of 100, and 144 is the 24-pixel
        // header row plus five rows of 24. The body therefore covers x 160 to 460 and y 74 to 194.
        auto menu = MakeMenu(100, 50, 360, 144);
        menu->font = DejaVu(20);
        menu->headerColumnWidth = 60.0f;
        menu->headerRowHeight = 24.0f;
        menu->SetColumnCount(3);
        for (int c = 0; c < 3; ++c) {
            // AddItem appends to the current column, so it has to be chosen before each Fill; -1
            // selects the header column.
            menu->currentColumn = c;
            menu->columns[static_cast<std::size_t>(c)]->header.text = u"H";
            Fill(*menu, 20);
        }
        menu->currentColumn = -1;
        Fill(*menu, 20);
        menu->currentColumn = 0;
        menu->onDrawItem = [this](const CMenu2&, const CMenu2Item::SDrawParam& p) {
            DrawnCell d{p.column, p.row, p.x, p.y, p.width, p.height, p.state, RECT{}};
            // The clip has to be read inside the callback, since body, header column and header
            // row are each drawn under a different one.
            Device()->GetScissorRect(&d.scissor);
            cells_.push_back(d);
        };
        return menu;
    }
    std::vector<DrawnCell> cells_;
};

TEST_F(GridMenuDraw, CellsAndHeadersAreDrawnUnderTheirOwnClips) {
    auto menu = Table();
    // 48 pixels are exactly two 24-pixel rows, so no row is cut and exactly five fit in the view.
    menu->SetScrollTarget(0, 48);  // rows 2.. at the top
    Frame();
    const SGridLayout& l = menu->GetLayout();
    ASSERT_EQ(l.firstRow, 2);
    int body = 0;
    int headerColumn = 0;
    int headerRow = 0;
    for (const DrawnCell& d : cells_) {
        if (d.column == -1) {
            ++headerColumn;
            EXPECT_FLOAT_EQ(d.x, 100.0f);
            EXPECT_FLOAT_EQ(d.width, 60.0f);
            EXPECT_EQ(d.scissor.left, 100);
            EXPECT_EQ(d.scissor.right, 160);
            // The header column scrolls with the rows, so its clip starts below the header row at
            // 50 + 24 = 74.
            EXPECT_EQ(d.scissor.top, 74);
        } else if (d.row == -1) {
            ++headerRow;
            // The header row ignores the vertical scroll and stays at the menu's top.
            EXPECT_FLOAT_EQ(d.y, 50.0f);
            EXPECT_EQ(d.scissor.top, 50);
            EXPECT_EQ(d.scissor.bottom, 74);
            EXPECT_EQ(d.scissor.left, 160);
        } else {
            ++body;
            EXPECT_GE(d.row, 2);
            EXPECT_FLOAT_EQ(d.x, 160.0f + 100.0f * static_cast<float>(d.column));
            // Row 2 sits at the top of the body; row 4, for example, is at 74 + 24 * 2 = 122.
            EXPECT_FLOAT_EQ(d.y, 74.0f + 24.0f * static_cast<float>(d.row - 2));
            EXPECT_EQ(d.scissor.left, 160);
            EXPECT_EQ(d.scissor.top, 74);
            EXPECT_EQ(d.scissor.right, 460);
            EXPECT_EQ(d.scissor.bottom, 194);
        }
        EXPECT_EQ(d.state, 0);
    }
    EXPECT_EQ(body, 3 * 5);
    EXPECT_EQ(headerColumn, 5);
    EXPECT_EQ(headerRow, 3);
}

// The same menu is drawn once per pass. The frame skin's blur flag is set in the stencil pass and
// must be cleared again by the normal one.
TEST_F(GridMenuDraw, TheStencilPassDrawsFrameAndChromeOnly) {
    auto menu = Table();
    menu->Draw(true);
    EXPECT_TRUE(cells_.empty());
    EXPECT_TRUE(menu->frameSkin->blurSuppressed);
    menu->Draw(false);
    EXPECT_FALSE(cells_.empty());
    EXPECT_FALSE(menu->frameSkin->blurSuppressed);
}

// The return value of onDraw decides whether the standard drawing runs; onDrawAfter is called even
// when it does not.
TEST_F(GridMenuDraw, OnDrawFalseLeavesOnlyOnDrawAfter) {
    auto menu = Table();
    std::vector<std::string> calls;
    bool standard = false;
    menu->onDraw = [&](const CMenu2&, bool stencil) {
        calls.push_back(stencil ? "draw mask" : "draw");
        return standard;
    };
    menu->onDrawAfter = [&](const CMenu2&, bool) { calls.push_back("after"); };
    menu->Draw(false);
    EXPECT_TRUE(cells_.empty());
    EXPECT_EQ(calls, (std::vector<std::string>{"draw", "after"}));
    standard = true;
    menu->Draw(false);
    EXPECT_FALSE(cells_.empty());
}

TEST_F(GridMenuDraw, TheCursorIsHighlightedOnlyWhenItIsInTheView) {
    auto menu = Table();
    menu->onDrawItem = nullptr;
    Frame();  // the focus: the highlight's state 0 is the visible one
    // Counts by vertex format, so labels and chrome in the same recording do not matter.
    const auto cursorDraws = [&] {
        int n = 0;
        for (const DrawnQuads& d : Draws())
            n += d.fvf == kCursorFVF ? 1 : 0;
        return n;
    };
    menu->SetCursor(Cell{1, 3}, true);
    recorder_.ClearCalls();
    menu->Draw(false);
    EXPECT_EQ(cursorDraws(), 1);
    // 192 pixels put row 8 at the top, five rows past the cursor's row 3.
    menu->SetScrollTarget(0, 24 * 8);  // the cursor row is above the first visible one
    recorder_.ClearCalls();
    menu->Draw(false);
    EXPECT_EQ(cursorDraws(), 0);
    // Row 3 is now the first visible row, so only the item's hide flag can keep the highlight
    // away.
    menu->SetScrollTarget(0, 24 * 3);
    menu->ItemAtCell(Cell{1, 3})->itemFlags |= kItemHideCursor;
    recorder_.ClearCalls();
    menu->Draw(false);
    EXPECT_EQ(cursorDraws(), 0);
}

// A highlight over the whole row of the cursor.
class RowCursor : public CStandardCursorAppearance {
public:
    RowCursor() : CStandardCursorAppearance(0, 0) {}
    bool DrawsWholeRows() const override { return true; }
};

// The size is read after a Draw each time, because drawing is what fits the skin to the cursor's
// cell.
TEST_F(GridMenuDraw, TheCursorSkinIsSizedToTheCellOrTheWholeRow) {
    auto menu = Table();
    Frame();
    menu->SetCursor(Cell{2, 1}, false);
    menu->Draw(false);
    auto* standard = dynamic_cast<CStandardCursorAppearance*>(menu->cursorSkin.get());
    ASSERT_NE(standard, nullptr);
    EXPECT_FLOAT_EQ(standard->width, 100.0f);
    EXPECT_FLOAT_EQ(standard->height, 24.0f);
    auto row = std::make_shared<RowCursor>();
    menu->SetCursorAppearance(row);
    menu->Draw(false);
    // 299 pixels, one less than the three 100-pixel columns together.
    EXPECT_FLOAT_EQ(row->width, 459.0f - 160.0f);  // from the first column to the inclusive edge
    EXPECT_FLOAT_EQ(row->height, 24.0f);
}

TEST_F(GridMenuDraw, ChromeFilteringIsPointAtScaleOneAndLinearOtherwise) {
    WritePicture("bmp/frame4.png", 16, 16);
    WritePicture("bmp/frame5.png", 16, 8);
    auto menu = Table();
    Frame();
    struct Case {
        float scale;
        std::uint32_t filter;
    };
    // Filter 1 is D3DTEXF_POINT and 2 is D3DTEXF_LINEAR.
    for (const Case c : {Case{1.0f, 1u}, Case{2.0f, 2u}}) {
        menu->frameSkin->SetScale(c.scale);
        // The scale was changed on the skin directly, so the menu has to be told that its chrome
        // needs working out again; frameScale is then expected to follow.
        menu->dirtyFlags |= kDirtyChrome;
        menu->onDrawAfter = [&](const CMenu2&, bool) {};
        recorder_.ClearCalls();
        menu->Draw(false);
        EXPECT_FLOAT_EQ(menu->frameScale, c.scale);
        bool set = false;
        // The arguments are sampler, state type and value; one matching call anywhere in the draw
        // is enough.
        for (const gfx::RecordedCall& call : recorder_.Calls("SetSamplerState")) {
            if (call.args.size() >= 3 && call.args[1] == D3DSAMP_MINFILTER &&
                call.args[2] == c.filter)
                set = true;
        }
        EXPECT_TRUE(set) << c.scale;
    }
}

TEST_F(GridMenuDraw, TheDefaultDrawerUsesTheColourOfTheDrawState) {
    auto menu = MakeMenu(100, 50, 200, 120);
    menu->font = DejaVu(20);
    CMenu2Item* item = Add(*menu, u"I");
    item->focusedColor = 0xFF112233u;
    item->unfocusedColor = 0xFF445566u;
    item->inactiveColor = 0xFF778899u;
    CMenu2Item::SDrawParam p = Cell100(menu->font.get(), item);
    // State 0 takes the focused colour, 1 the unfocused and 2 the inactive one. The drawer is
    // called directly, so the state comes from the parameter and not from the menu's real focus.
    for (std::int32_t state : {0, 1, 2}) {
        p.state = state;
        recorder_.ClearCalls();
        CMenu2Item::CDefaultDraw{}(*menu, p);
        const auto draws = Draws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].colour, state == 0   ? 0xFF112233u
                                   : state == 1 ? 0xFF445566u
                                                : 0xFF778899u);
    }
}

// --- Tooltips ---------------------------------------------------------------------------

TEST_F(GridDraw, TheDefaultTooltipAnchorsNearTheTopOfTheCell) {
    auto menu = MakeMenu(0, 0, 100, 100);
    CMenu2Item described(0, u"label", 0xFFFFFFFFu, any::CAny());
    described.description = u"what it does";
    struct Case {
        float height;
        float x;
        float y;
    };
    // The cell is at (100, 200) and 60 wide, so x is its middle, 130. A 20-pixel cell is also
    // anchored at half its height, 210, but a 60-pixel one at 216 and not at 230, which keeps the
    // balloon near the top of tall cells.
    for (const Case c : {Case{20, 130, 210}, Case{60, 130, 216}}) {
        const std::uint32_t id = CMenu2Item::CDefaultBalloon{}(
            *menu, CMenu2Item::SBalloonParam{&described, 0, 100, 200, 60, c.height});
        ASSERT_NE(id, 0u);
        ASSERT_NE(Widgets().balloonRequest, nullptr);
        EXPECT_EQ(Widgets().balloonRequest->id, id);
        EXPECT_FLOAT_EQ(Widgets().balloonRequest->x, c.x);
        EXPECT_FLOAT_EQ(Widgets().balloonRequest->y, c.y);
    }
    // Clears the request left by the loop, so the last check sees only what the two calls below
    // do.
    Widgets().DropBalloon();
    CMenu2Item plain(0, u"label", 0xFFFFFFFFu, any::CAny());
    EXPECT_EQ(
        CMenu2Item::CDefaultBalloon{}(*menu, CMenu2Item::SBalloonParam{&plain, 0, 0, 0, 9, 9}), 0u);
    // A parameter without an item is answered like an item without a description: id 0 and no
    // request.
    EXPECT_EQ(CMenu2Item::CDefaultBalloon{}(*menu, CMenu2Item::SBalloonParam{}), 0u);
    EXPECT_EQ(Widgets().balloonRequest, nullptr);
}

TEST_F(GridDraw, RestingOnADescribedCellShowsOneBalloonAfterTheDelay) {
    Settings.BalloonTime = 200;
    auto menu = MakeMenu(100, 50, 200, 120);
    Fill(*menu, 3);
    menu->ItemAtCell(Cell{0, 1})->description = u"Loads the game";
    Frame();
    pointer_x_ = 150;  // moved onto cell 1 of the menu drawn last frame
    pointer_y_ = 50 + 24 + 10;
    Frame();
    // The tooltip gets its id as soon as the pointer is on the cell, but no balloon is made until
    // the delay has passed.
    ASSERT_NE(menu->tooltip.id, 0u);
    EXPECT_EQ(balloons_made_, 0);
    // 15 frames of 1/60 s are 250 ms, beyond the BalloonTime of 200.
    for (int i = 0; i < 15; ++i)
        Frame(1.0 / 60);
    ASSERT_EQ(balloons_made_, 1);
    ASSERT_NE(Widgets().balloon, nullptr);
    EXPECT_NE(Widgets().balloon->flags & kBalloonHidden, 0u);
    const auto* balloon = static_cast<const menu_testing::FakeBalloon*>(Widgets().balloon.get());
    EXPECT_EQ(balloon->text, u"Loads the game");
    // The default anchor again: the middle of the 200-pixel cell, 100 + 100, and half of its
    // 24-pixel height below the top of row 1.
    EXPECT_EQ(balloon->x, 200);
    EXPECT_EQ(balloon->y, 50 + 24 + 12);
    const int draws = balloon_draws_;
    Frame();
    EXPECT_EQ(balloon_draws_, draws + 1);  // drawn once a frame
    EXPECT_EQ(balloons_made_, 1);
}

}  // namespace
