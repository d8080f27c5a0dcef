#pragma once

// What the settings pages and the program's other dialogs share: the
// explanation tooltips of their controls, the page placed in the sheet, the
// combo box's drop-down width, the full-repaint subclass, a control moved
// down, and the reset question.

#include <cstdint>
#include <string>

#include "shell/dialog_shell.h"

namespace shell {

// Gives `control` its explanation tooltip: while the pointer rests on the
// control (left button up) and "BalloonEnable" is on, a balloon with `text`
// shows after the low 16 bits of "BalloonTime" in milliseconds for up to
// 32767 ms, at most 1280 pixels wide, and the control holds the pointer
// until it leaves, which takes the balloon away. The record hangs in the
// control's user data and goes with the control. Nothing happens for a
// control without a procedure or with its tooltip already.
void AttachDialogTooltip(DialogShell& shell, handle control, std::u16string text);
// Attaches the table's texts to the page's controls (the closing {2, ...}
// names no control and attaches nothing).
void AttachExplanations(DialogShell& shell, handle page, const ExplanationTable& table);

// Moves a page from the tab control it was made in to the tab control's
// parent (the sheet), at the same place on the screen. The tab texture
// behind the page is the window system's theme, which this one does not
// have: the page keeps its own background.
void AttachPageToSheet(DialogShell& shell, handle page);

// Widens the combo box's drop-down list to its widest item plus a scroll
// bar; an empty combo box is left alone.
void FitComboDropWidth(DialogShell& shell, handle combo);
// The width of a vertical scroll bar, which the list may need.
inline constexpr int kVerticalScrollWidth = 17;

// Installs the full-repaint subclass on `window` (every WM_PAINT repaints
// the whole window with its background erased), or with null removes it
// from the window that has it. Installing twice changes nothing.
void SetRepaintSubclass(DialogShell& shell, handle window);

// Moves the control `id` of `dialog` down by `dy` pixels, same size and
// z-order.
void MoveDialogControl(DialogShell& shell, handle dialog, std::int32_t id, int dy);

// "Reset This Page to Default Settings": asks application text 146 with the
// confirmation caption, Yes and No with No as default; true for Yes.
bool AskResetPage(void* owner);

}  // namespace shell
