#pragma once

// The shell's own dialog templates, as its resources describe them: the
// About box (128), the variable list (129), the screen-mode notice (130),
// the settings sheet (131), the safe-start notice (134), the scripts'
// text input (136), the screenshot upload (142), the update download (147),
// the language choice (235), the start-up dialog (144) and its information
// pages (145, 236). Pages add theirs where they are built.

#include <cstdint>

#include "platform/dialog/dialog_template.h"

namespace shell {

// Control ids.
inline constexpr std::int32_t kSheetTabs = 1270;
inline constexpr std::int32_t kSheetClose = 1432;

// Adds the templates above to `book`.
void AddShellTemplates(platform::dialog::template_book& book);

// The page templates' place and size in the sheet's tab control (351 x 213
// dialog units at (1, 14)), for the pages' own templates.
inline constexpr platform::dialog::rect kOptionsPageUnits =
    platform::dialog::units(1, 14, 351, 213);

}  // namespace shell
