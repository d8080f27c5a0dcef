#pragma once

// The safe-start notice (template 134): after a run that did not end
// cleanly, start-up shows the help text "emergency.txt" with buttons to
// start the game, to quit, and to send a support mail. It runs before the
// device exists, without an owner, in a window of its own.

#include <cstdint>

#include "platform/dialog/dialog_template.h"
#include "shell/dialog_shell.h"

namespace shell {

// Control ids of template 134.
inline constexpr std::int32_t kNoticeText = 1267;
inline constexpr std::int32_t kNoticeStart = 1430;
inline constexpr std::int32_t kNoticeExit = 1431;
inline constexpr std::int32_t kNoticeManual = 41028;
inline constexpr std::int32_t kNoticeMail = 1266;

// The notice's results.
inline constexpr std::intptr_t kSafeStartGoOn = 1;
inline constexpr std::intptr_t kSafeStartQuit = 2;

platform::dialog::dialog_template SafeStartTemplate();

// The notice's procedure. "Start the Game" writes "SafetyQuit" as 0 and ends
// with 1; "Exit Game", Esc and the close box end with 2 ("SafetyQuit" is
// left as it is).
platform::dialog::procedure_fn MakeSafeStartProcedure(DialogShell& shell);

// Runs the notice modally without an owner: 1 start, 2 quit, -1 when it
// could not be shown.
std::intptr_t RunSafeStart(DialogShell& shell);

}  // namespace shell
