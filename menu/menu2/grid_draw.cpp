// The grid menu's drawing: frame and chrome, then (outside the stencil pass)
// the cursor highlight, the visible cells, the header column and the header
// row, each under its own clip rectangle; and the default cell drawer and
// tooltip maker.

#include <algorithm>
#include <cmath>

#include "device/text/d3d_font.h"
#include "menu/menu2/grid_menu.h"
#include "menu/menu2/item_label.h"
#include "menu/menu2/state_scopes.h"

namespace menu2 {

namespace {

// The flag is cleared before Layout, so a change raised while laying out survives and leads to
// another layout at the next draw.
void DrawSkin(CAppearance& skin, const SPlacement& placement) {
    if (skin.changed) {
        skin.changed = false;
        skin.Layout();
    }
    skin.Draw(placement);
}

}  // namespace

// The state selects only the text colour; the outline colour is the same in all states.
void CMenu2Item::CDefaultDraw::operator()(const CMenu2& /*menu*/, const SDrawParam& p) const {
    if (!p.item)
        return;
    const std::uint32_t colour = p.state == 0   ? p.item->focusedColor
                                 : p.state == 1 ? p.item->unfocusedColor
                                                : p.item->inactiveColor;
    DrawItemLabel(p, colour, p.item->outlineColor, nullptr, p.item->text.c_str(),
                  static_cast<std::int32_t>(p.item->text.size()));
}

// Returns 0 when there is nothing to show. The anchor is the cell's horizontal centre, at half its
// height but at most 16 below its top: a cell at y 50 gives 62 for height 24 and 66 for height 60.
std::uint32_t CMenu2Item::CDefaultBalloon::operator()(const CMenu2& /*menu*/,
                                                      const SBalloonParam& b) const {
    if (!b.item || b.item->description.empty())
        return 0;
    const float x = b.x + b.width / 2.0f;
    const float y = b.y + std::min(b.height / 2.0f, 16.0f);
    return CWidgets::GetInstance().RequestBalloon(b.item->description, x, y,
                                                  SBalloonStyle{7, 0, true});
}

// A handler in onDraw that returns false replaces the standard drawing, sizing and placing
// included; onDrawAfter runs in either case.
void CMenu2::Draw(bool stencilPass) {
    const auto self = Self();
    bool standard = true;
    if (onDraw) {
        const CTextureHolder texture;
        // Called through a copy, so the handler may replace onDraw while it is running.
        const OnDraw draw = onDraw;
        standard = draw(*this, stencilPass);
    }
    if (standard) {
        AutoSize();
        PlaceChrome();
        const CAlphaRefHolder alphaRef(0x80);
        if (showFrame && frameSkin) {
            // Set on every draw because the skin keeps the flag between passes. It affects only
            // Draw, so no new layout is needed.
            frameSkin->blurSuppressed = stencilPass;
            DrawSkin(*frameSkin, framePlacement);
        }
        if (showScrollBars || showArrows) {
            // 1 and 2 are D3DTEXF_POINT and D3DTEXF_LINEAR: unscaled chrome is sampled exactly,
            // scaled chrome is smoothed.
            const CFilterScope filter(frameScale == 1.0f ? 1u : 2u);
            if (vBarShown && bars[0].skin)
                DrawSkin(*bars[0].skin, bars[0].placement);
            if (hBarShown && bars[1].skin)
                DrawSkin(*bars[1].skin, bars[1].placement);
            if (showArrows) {
                const bool shown[4] = {upArrowShown, leftArrowShown, downArrowShown,
                                       rightArrowShown};
                // The indices follow the arrow directions, 0 up, 1 left, 2 down, 3 right. Left and
                // right are drawn first, so up and down lie on top where they overlap.
                for (const int i : {1, 3, 0, 2}) {
                    if (shown[i] && arrows[i].skin)
                        DrawSkin(*arrows[i].skin, arrows[i].placement);
                }
            }
        }
        // A null font skips DrawCells as a whole, so without a font the cursor highlight and the
        // headers are missing too.
        D3DFont* menuFont = stencilPass ? nullptr : GetFont();
        if (menuFont)
            DrawCells(menuFont);
    }
    if (onDrawAfter) {
        const CTextureHolder texture;
        const OnDrawAfter after = onDrawAfter;
        after(*this, stencilPass);
    }
}

void CMenu2::DrawCells(D3DFont* menuFont) {
    const CTextureHolder texture;
    CClipScope clip(&layout.cellClip);
    // A reference, not a copy: if an item drawer changes the layout, the loops below go on with
    // the new values.
    const SGridLayout& l = layout;

    // Skips a cursor cell scrolled out before the first column or row, or starting beyond the
    // view. The limits are inclusive, so a cell starting on the last pixel still counts.
    if (cursorVisible && cursorSkin && cursor.x >= l.firstColumn && cursor.y >= l.firstRow &&
        l.cursorPixelX <= l.viewRightInclusive && l.cursorPixelY <= l.viewBottomInclusive) {
        const bool wholeRows = cursorSkin->DrawsWholeRows();
        // The flag is consumed only when the highlight is really drawn, so a new cell size waits
        // until the cursor is in view. SetSize has to come before DrawSkin, which lays the skin
        // out.
        if (dirtyFlags & kDirtyGeometry) {
            dirtyFlags &= ~kDirtyGeometry;
            cursorSkin->SetSize(wholeRows ? l.viewRightInclusive - l.originX : l.cellWidth,
                                l.cellHeight);
        }
        SPlacement placement;
        placement.x = wholeRows ? l.originX : l.cursorPixelX;
        placement.y = l.cursorPixelY;
        DrawSkin(*cursorSkin, placement);
    }
    if (!onDrawItem)
        return;

    const CZWriteEnableHolder zWrite;
    // Replaces the reference of 0x80 set in Draw: for the cells only pixels with alpha 0 are
    // dropped, so soft text edges survive.
    const CAlphaTestEnableHolder alphaTest(1);
    const CAlphaFuncHolder alphaFunc(D3DCMP_GREATER);
    const CAlphaRefHolder alphaRef(0);
    const OnDrawItem drawItem = onDrawItem;
    CMenu2Item::SDrawParam p;
    p.font = menuFont;
    p.state = DrawState();
    p.clip = &clip;
    p.width = l.cellWidth;
    p.height = l.cellHeight;
    // Counted anew at each step, because a drawer may remove columns while the loops run.
    const auto columnsNow = [this] { return static_cast<std::int32_t>(columns.size()); };

    float cx = l.originX;
    for (std::int32_t column = l.firstColumn; column < columnsNow() && cx <= l.viewRightInclusive;
         ++column, cx += l.cellWidth) {
        float cy = l.originY;
        // Ends at the first missing item or below the view. With origin 10, cell height 20 and a
        // last pixel of 69, rows start at 10, 30 and 50; 70 is outside.
        for (std::int32_t row = l.firstRow; cy <= l.viewBottomInclusive;
             ++row, cy += l.cellHeight) {
            const CMenu2Item* item = GetItem(Cell{column, row});
            if (!item)
                break;  // the end of this column
            p.item = item;
            p.column = column;
            p.row = row;
            p.x = cx;
            p.y = cy;
            drawItem(*this, p);
        }
    }

    // A cell width of 0 means no header column. When the first visible row lies past the last
    // header, the clip change is skipped as well.
    if (l.headerColumnCell.x != 0.0f && l.cellHeight > 0.0f &&
        static_cast<std::size_t>(l.firstRow) < headerColumn.size()) {
        clip.ChangeRect(&layout.headerColumnClip);
        p.width = l.headerColumnCell.x;
        p.height = l.cellHeight;
        float cy = l.headerColumnOrigin.y;
        // Steps by the same cell height from the same first row as the cells, so headers stay
        // level with their rows. Column -1 addresses the header column, and tells the drawer so.
        for (std::int32_t row = l.firstRow; cy <= l.viewBottomInclusive;
             ++row, cy += l.cellHeight) {
            const CMenu2Item* item = GetItem(Cell{-1, row});
            if (!item)
                break;
            p.item = item;
            p.column = -1;
            p.row = row;
            p.x = l.headerColumnOrigin.x;
            p.y = cy;
            drawItem(*this, p);
        }
    }
    // The header row follows horizontal scrolling through firstColumn, while its y stays fixed.
    // Its items are members of the columns, so no null test is needed; row -1 marks them for the
    // drawer.
    if (l.headerRowCell.y != 0.0f && l.cellWidth > 0.0f) {
        clip.ChangeRect(&layout.headerRowClip);
        p.width = l.cellWidth;
        p.height = l.headerRowCell.y;
        float hx = l.headerRowOrigin.x;
        for (std::int32_t column = l.firstColumn;
             column < columnsNow() && hx <= l.viewRightInclusive; ++column, hx += l.cellWidth) {
            p.item = &columns[static_cast<std::size_t>(column)]->header;
            p.column = column;
            p.row = -1;
            p.x = hx;
            p.y = l.headerRowOrigin.y;
            drawItem(*this, p);
        }
    }
}

}  // namespace menu2
