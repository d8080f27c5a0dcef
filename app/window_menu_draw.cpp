/*
 * Works out where the rows of a menu bar or popup go and paints them with filled rectangles and
 * text. The layout comes first, using a measuring function from the caller; RowAt and the draw
 * calls then take that layout together with the same menu. Rows refer to items by position and the
 * draw calls don't check it, so a menu that gained or lost items needs a new layout. Drawing and
 * MenuTextWidthOf share one font, which ReleaseMenuFont lets go.
 */
#include "app/window_menu_draw.h"

#include <algorithm>
#include <utility>

#include "app/interface_text.h"
#include "app/window_menu.h"
#include "base/ref.h"
#include "base/text/font_descriptions.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_color_fill.h"
#include "device/gfx/gfx.h"
#include "device/text/d3d_font.h"

namespace {

constexpr D3DCOLOR kFace = 0xFFF0F0F0u;
constexpr D3DCOLOR kBorder = 0xFF808080u;
constexpr D3DCOLOR kText = 0xFF000000u;
constexpr D3DCOLOR kGreyText = 0xFF8C8C8Cu;
constexpr D3DCOLOR kHighlight = 0xFF3399FFu;
constexpr D3DCOLOR kHighlightText = 0xFFFFFFFFu;
constexpr std::int32_t kFontHeight = 13;
constexpr std::int32_t kBarPadding = 7;    // each side of a bar item's text
constexpr std::int32_t kCheckColumn = 20;  // left of a popup row's text
constexpr std::int32_t kShortcutGap = 24;  // between the text and its key text
constexpr std::int32_t kArrowColumn = 16;  // right of a popup row

Ref<D3DFont>& MenuFont() {
    static Ref<D3DFont> font;
    return font;
}

D3DFont* GetMenuFont() {
    if (!g_D3DApplication || !g_D3DApplication->device)
        return nullptr;
    return InterfaceFont(MenuFont(), 0, kFontHeight);
}

void Fill(const RECT& rect, D3DCOLOR colour) {
    D3D_ColorFillRect(&rect, colour);
}

// The access key's underline below its character.
void Underline(std::int32_t x, std::int32_t y, const std::u16string& shown,
               const std::u16string& text, D3DCOLOR colour) {
    // For "E&xit" the mark is at 1, so `before` is "E": the line starts at x plus the width of "E"
    // and is as wide as the "x".
    const std::size_t mark = text.find(u'&');
    if (mark == std::u16string::npos || mark + 1 >= text.size() || text[mark + 1] == u'&')
        return;
    // The shown text before the key: the text before the mark without its
    // own doubled ampersands.
    const std::u16string before = MenuDisplayText(text.substr(0, mark));
    const std::int32_t left = x + MenuTextWidthOf(before);
    const std::int32_t width = MenuTextWidthOf(shown.substr(before.size(), 1));
    Fill(RECT{left, y + kFontHeight + 1, left + std::max(1, width), y + kFontHeight + 2}, colour);
}

// Both draw functions call this before their first fill, so without a device or font nothing is
// painted. The text states are set here once for all rows.
bool Ready(D3DFont** font) {
    D3DApplication* app = g_D3DApplication;
    if (!app || !app->device)
        return false;
    *font = GetMenuFont();
    if (!*font)
        return false;
    SetInterfaceTextStates(app->device);
    return true;
}

}  // namespace

int MenuLayout::RowAt(const WindowMenu& menu, std::int32_t x, std::int32_t y) const {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RECT& r = rows[i].rect;
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
            continue;
        const WindowMenuItem* item = menu.At(rows[i].index);
        // The result is an index into `rows`, not a menu position: a bar layout leaves separators
        // out, so the two can differ there.
        return item && !item->separator ? static_cast<int>(i) : -1;
    }
    return -1;
}

MenuLayout LayoutMenuBar(const WindowMenu& menu, std::int32_t width, const MenuTextWidth& measure) {
    MenuLayout layout;
    layout.frame = RECT{0, 0, width, kMenuBarHeight};
    std::int32_t x = 0;
    for (std::size_t i = 0; i < menu.size(); ++i) {
        const WindowMenuItem& item = *menu.At(i);
        if (item.separator)
            continue;
        // A label 30 pixels wide gives a row of 30 + 2 * 7 = 44. Rows aren't cut at `width`, which
        // sizes only the frame.
        const std::int32_t w = measure(MenuDisplayText(item.text)) + 2 * kBarPadding;
        layout.rows.push_back({RECT{x, 0, x + w, kMenuBarHeight}, i});
        x += w;
    }
    return layout;
}

MenuLayout LayoutMenuPopup(const WindowMenu& menu, POINT at, const RECT& bounds,
                           const MenuTextWidth& measure) {
    std::int32_t text_width = 0;
    std::int32_t key_width = 0;
    // Starts at 2 for the one-pixel border above and below: three items and a separator come to 2
    // + 3 * 20 + 7 = 69.
    std::int32_t height = 2;
    for (std::size_t i = 0; i < menu.size(); ++i) {
        const WindowMenuItem& item = *menu.At(i);
        if (item.separator) {
            height += kMenuSeparatorHeight;
            continue;
        }
        std::u16string shortcut;
        text_width = std::max(text_width, measure(MenuDisplayText(item.text, nullptr, &shortcut)));
        if (!shortcut.empty())
            key_width = std::max(key_width, measure(shortcut) + kShortcutGap);
        height += kMenuRowHeight;
    }
    // With a widest text of 80 and a widest key text of 40 this is 20 + 80 + (40 + 24) + 16 + 2 =
    // 182. Without key texts the gap of 24 goes too.
    const std::int32_t width = kCheckColumn + text_width + key_width + kArrowColumn + 2;
    std::int32_t left = at.x;
    std::int32_t top = at.y;
    if (left + width > bounds.right)
        left = bounds.right - width;
    if (top + height > bounds.bottom)
        top = bounds.bottom - height;
    // The left and top limits come last, so a popup larger than `bounds` keeps its top-left corner
    // inside and runs over at the right or bottom.
    left = std::max(left, bounds.left);
    top = std::max(top, bounds.top);
    MenuLayout layout;
    layout.frame = RECT{left, top, left + width, top + height};
    std::int32_t y = top + 1;
    // Separators get rows too, so in a popup the row index equals the menu position. The heights
    // must match those summed above, or the rows won't fill the frame.
    for (std::size_t i = 0; i < menu.size(); ++i) {
        const std::int32_t h = menu.At(i)->separator ? kMenuSeparatorHeight : kMenuRowHeight;
        layout.rows.push_back({RECT{left + 1, y, left + width - 1, y + h}, i});
        y += h;
    }
    return layout;
}

bool DrawMenuBar(const WindowMenu& menu, const MenuLayout& layout, int highlighted) {
    D3DFont* font = nullptr;
    if (!Ready(&font))
        return false;
    Fill(layout.frame, kFace);
    Fill(RECT{layout.frame.left, layout.frame.bottom - 1, layout.frame.right, layout.frame.bottom},
         kBorder);
    for (std::size_t r = 0; r < layout.rows.size(); ++r) {
        const MenuRow& row = layout.rows[r];
        const WindowMenuItem& item = *menu.At(row.index);
        // A grey bar item is still filled when highlighted, its text staying grey, while
        // DrawMenuPopup leaves grey rows unlit.
        const bool lit = static_cast<int>(r) == highlighted;
        if (lit)
            Fill(row.rect, kHighlight);
        const D3DCOLOR colour = item.grayed ? kGreyText : lit ? kHighlightText : kText;
        const std::u16string shown = MenuDisplayText(item.text);
        const std::int32_t x = row.rect.left + kBarPadding;
        // (19 - 13) / 2 - 1 puts the text 2 pixels down, so the underline falls at 16, clear of
        // the border line at 18.
        const std::int32_t y = row.rect.top + (kMenuBarHeight - kFontHeight) / 2 - 1;
        DrawInterfaceText(font, x, y, shown, colour);
        Underline(x, y, shown, item.text, colour);
    }
    return true;
}

bool DrawMenuPopup(const WindowMenu& menu, const MenuLayout& layout, int highlighted) {
    D3DFont* font = nullptr;
    if (!Ready(&font))
        return false;
    const RECT& f = layout.frame;
    Fill(f, kBorder);
    Fill(RECT{f.left + 1, f.top + 1, f.right - 1, f.bottom - 1}, kFace);
    for (std::size_t r = 0; r < layout.rows.size(); ++r) {
        const MenuRow& row = layout.rows[r];
        const WindowMenuItem& item = *menu.At(row.index);
        if (item.separator) {
            const std::int32_t mid = (row.rect.top + row.rect.bottom) / 2;
            Fill(RECT{row.rect.left + 2, mid, row.rect.right - 2, mid + 1}, kBorder);
            continue;
        }
        const bool lit = static_cast<int>(r) == highlighted && !item.grayed;
        if (lit)
            Fill(row.rect, kHighlight);
        const D3DCOLOR colour = item.grayed ? kGreyText : lit ? kHighlightText : kText;
        std::u16string shortcut;
        const std::u16string shown = MenuDisplayText(item.text, nullptr, &shortcut);
        const std::int32_t y = row.rect.top + (kMenuRowHeight - kFontHeight) / 2 - 1;
        if (item.checked) {
            // The check mark is a 6 by 6 square centred in the check column, in the colour of the
            // row's text.
            const std::int32_t cx = row.rect.left + kCheckColumn / 2;
            const std::int32_t cy = (row.rect.top + row.rect.bottom) / 2;
            Fill(RECT{cx - 3, cy - 3, cx + 3, cy + 3}, colour);
        }
        const std::int32_t x = row.rect.left + kCheckColumn;
        DrawInterfaceText(font, x, y, shown, colour);
        Underline(x, y, shown, item.text, colour);
        if (!shortcut.empty()) {
            // Key texts end where the arrow column starts, so they line up on the right. They
            // clear the labels as long as the layout was measured with this same font.
            const std::int32_t kx = row.rect.right - kArrowColumn - MenuTextWidthOf(shortcut);
            DrawInterfaceText(font, kx, y, shortcut, colour);
        }
        if (item.sub) {
            // The submenu arrow: a small right-pointing wedge of bars.
            const std::int32_t ax = row.rect.right - kArrowColumn / 2 - 2;
            const std::int32_t cy = (row.rect.top + row.rect.bottom) / 2;
            // Bar i is one pixel wide and 7 - 2 * i high, so the bars shrink 7, 5, 3, 1 around cy.
            for (std::int32_t i = 0; i < 4; ++i)
                Fill(RECT{ax + i, cy - 3 + i, ax + i + 1, cy + 4 - i}, colour);
        }
    }
    return true;
}

std::int32_t MenuTextWidthOf(const std::u16string& text) {
    D3DFont* font = GetMenuFont();
    // A failed measurement below also counts as 0. The signature fits MenuTextWidth, so this
    // function can serve as `measure` for the layouts, which then match the text as drawn.
    if (!font || text.empty())
        return 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (FAILED(D3DFont::GetTextExtent(font->shared.get(), text.data(), text.data() + text.size(),
                                      nullptr, font->flags, &width, &height, nullptr))) {
        return 0;
    }
    return width;
}

void ReleaseMenuFont() {
    // Only the reference is dropped; the holder stays, and a later GetMenuFont call passes it to
    // InterfaceFont empty.
    MenuFont().reset();
}
