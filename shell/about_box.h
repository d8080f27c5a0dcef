#pragma once

// The About box (template 128, "About Version" on the Help menu): the
// program's icon and its version text.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dialog/dialog_template.h"
#include "shell/dialog_shell.h"

namespace shell {

// Control ids of template 128.
inline constexpr std::int32_t kAboutIcon = 1201;
inline constexpr std::int32_t kAboutText = 1200;

platform::dialog::dialog_template AboutTemplate();

// Application text 53 with the display name, the version, the revision's
// letter (1 "a", 2 "b", ...; none for 0), a line break and the legal
// notice.
std::u16string FormatVersionText(std::u16string_view name, int major, int minor, int revision,
                                 std::u16string_view legal);
// The program's version text, made on the first call and kept.
const std::u16string& AboutVersionText();

// The box's procedure; it ends with 0.
platform::dialog::procedure_fn MakeAboutProcedure(DialogShell& shell);

// Shows the box over `owner` inside EnableDialogBox.
std::intptr_t OpenAboutBox(DialogShell& shell, void* owner);

}  // namespace shell
