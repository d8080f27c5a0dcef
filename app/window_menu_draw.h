#pragma once

// The main menu as the device draws it: the bar across the top of the back
// buffer when windowed, and popups (a submenu below its bar item, or the
// fullscreen popup at the pointer). Checked items carry a mark, grey items
// grey text; the highlighted row is drawn inverted.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "device/gfx/d3d_records.h"
#include "platform/win32_types.h"

class WindowMenu;

// Row and bar sizes at 96 DPI.
inline constexpr std::int32_t kMenuBarHeight = 19;
inline constexpr std::int32_t kMenuRowHeight = 20;
inline constexpr std::int32_t kMenuSeparatorHeight = 7;

struct MenuRow {
    RECT rect{};
    std::size_t index = 0;  // the item's position in its menu
};

struct MenuLayout {
    RECT frame{};
    std::vector<MenuRow> rows;  // separators included
    // The row at (x, y), or -1 for none (separators count as none).
    int RowAt(const WindowMenu& menu, std::int32_t x, std::int32_t y) const;
};

// The width in pixels of a text as the menu's font draws it.
using MenuTextWidth = std::function<std::int32_t(const std::u16string& text)>;

// The bar: the top-level items side by side from the left of `width`.
MenuLayout LayoutMenuBar(const WindowMenu& menu, std::int32_t width, const MenuTextWidth& measure);
// A popup with its top-left at `at`, moved inside `bounds` where it would
// leave them.
MenuLayout LayoutMenuPopup(const WindowMenu& menu, POINT at, const RECT& bounds,
                           const MenuTextWidth& measure);

// Draws with the device of the program (between BeginScene and EndScene);
// false without a device or font. `highlighted` is a row index of the
// layout, -1 for none.
bool DrawMenuBar(const WindowMenu& menu, const MenuLayout& layout, int highlighted);
bool DrawMenuPopup(const WindowMenu& menu, const MenuLayout& layout, int highlighted);
// The menu font's text width (0 without a device or font).
std::int32_t MenuTextWidthOf(const std::u16string& text);
// Releases the menu's font (shut-down and tests).
void ReleaseMenuFont();
