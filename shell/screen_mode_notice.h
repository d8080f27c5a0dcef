#pragma once

// The notice after a switch between window and full screen failed
// (template 130): go on at the old resolution, or quit.

#include <cstdint>

#include "platform/dialog/dialog_template.h"
#include "shell/dialog_shell.h"

namespace shell {

// Control ids of template 130.
inline constexpr std::int32_t kModeWindowFailed = 1311;
inline constexpr std::int32_t kModeFullScreenFailed = 1272;
inline constexpr std::int32_t kModeResolution = 1391;
inline constexpr std::int32_t kModeHint = 1312;
inline constexpr std::int32_t kModeResume = 1434;
inline constexpr std::int32_t kModeExit = 1435;

platform::dialog::dialog_template ScreenModeNoticeTemplate();

// The notice's procedure; its parameter is non-zero when the switch to
// window mode failed, 0 when the switch to full screen failed. It ends with
// 1 (resume), 7 (exit), or the id of IDOK, IDCANCEL (Esc) or IDNO.
platform::dialog::procedure_fn MakeScreenModeNoticeProcedure(DialogShell& shell);

// Runs the notice over `owner` (the caller brackets it with
// EnableDialogBox).
std::intptr_t RunScreenModeNotice(DialogShell& shell, void* owner, std::int32_t mode);

}  // namespace shell
