#pragma once

// Choosing from the main menu with the pointer and the keys: the menu opens
// over the game (drawn by the device at the end of each frame) and holds the
// pointer and the keys until an item is chosen or the menu is dismissed.
//
//  - the pointer lights the row under it; resting on a submenu opener opens
//    its submenu beside it; a click on an enabled item chooses it, a click
//    outside every open menu dismisses them;
//  - Up and Down move the light over the enabled rows, Right (or Return on
//    an opener) opens a submenu, Left closes one (on the bar: moves along
//    it), Return chooses, Escape closes the innermost menu;
//  - every popup that opens is announced to the window with
//    WM_INITMENUPOPUP (its menu in wParam), and the whole choice is
//    bracketed by WM_ENTERMENULOOP and WM_EXITMENULOOP.
// Other messages are handled as usual meanwhile; the quit message and a
// request to close the window end the choice (and are posted again, to be
// handled after it).

#include <cstdint>

#include "device/gfx/d3d_records.h"

class WindowMenu;

// The popup `menu` with its top-left at `at` (back-buffer pixels), or with
// its top centre there when `centred`. The chosen command; 0 when dismissed
// or while another choice is open.
std::uint32_t TrackWindowMenuPopup(void* window, WindowMenu& menu, POINT at, bool centred = false);

// The menu bar along the top of the back buffer, starting with the top-level
// item `first` open (-1: none, the first item lit). As above.
std::uint32_t TrackWindowMenuBar(void* window, WindowMenu& menu, int first);

// A choice is open now.
bool WindowMenuTracking();

// Draws the open choice's menus (nothing when none is open). The frame calls
// it last, over the system windows too: a menu that holds the keys is seen.
void DrawWindowMenuTracking();
