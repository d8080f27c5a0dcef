#pragma once

// The settings sheet: a modal dialog (template 131) with a tab control of
// five pages, one page shown at a time, and its page table.
//
//   Tab  Command  Template  Page                      Caption
//   0    41012    143       volume page               15 "Sound"
//   1    41013    137       message page              16 "Message"
//   2    41015    148       voice page                17 "Voice"
//   3    41014    133       other settings page       18 "Other Settings"
//   4    41011    135       system information page   19 "System Information"
//
// A page's settings are stored when its window is destroyed: on every tab
// change (the page left goes before the next is made) and when the sheet
// closes.

#include <cstdint>

#include "shell/dialog_shell.h"

namespace shell {

struct OptionsPageRow {
    std::uint16_t command;
    std::int32_t template_number;
    std::uint32_t caption_text;
};
inline constexpr OptionsPageRow kOptionsPages[5] = {
    {41012, 143, 15}, {41013, 137, 16}, {41015, 148, 17}, {41014, 133, 18}, {41011, 135, 19},
};

// Message 1049 (WM_USER + 25) to a page: the DPI changed (wParam as
// WM_DPICHANGED's; lParam non-zero when the sheet's font changed).
inline constexpr std::uint32_t kPageDpiChanged = 0x0400 + 25;
// Message 1046 (WM_USER + 22) to the main window: the settings changed.
inline constexpr std::uint32_t kSettingsChanged = 0x0400 + 22;

// The tab of a command id; 0 (Sound) for one the table does not have.
int OptionsTabOf(std::uint16_t command);

// Opens the sheet at the page of `command` over `owner` inside
// EnableDialogBox, then posts 1046 to the main window. The sheet's result.
std::intptr_t OpenOptionsSheet(DialogShell& shell, void* owner, std::uint16_t command);

// The sheet's procedure (template 131), with a font of its own; its
// WM_INITDIALOG parameter is the command of the page to show.
platform::dialog::procedure_fn MakeSheetProcedure(DialogShell& shell);

// The page of `command` made modelessly from its template inside the tab
// control, without a parameter; null for an unknown command, and for a page
// that has no slot yet.
handle CreateOptionsPage(DialogShell& shell, handle tabs, std::uint16_t command);

}  // namespace shell
