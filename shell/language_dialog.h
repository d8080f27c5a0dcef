#pragma once

// The language choice: dialog 235 lists the playable languages (list 1439)
// with "Next" (1) and "Exit" (2) on the first run, "OK" and "Cancel"
// otherwise; the choice is stored in "Language" (section "main") and the
// program starts again to take it.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/dialog/dialog_system.h"
#include "platform/dialog/dialog_template.h"

namespace shell {

class DialogShell;

inline constexpr std::int32_t kLanguageList = 1439;

platform::dialog::dialog_template LanguageDialogTemplate();
// The dialog's procedure; its WM_INITDIALOG parameter is non-zero on the
// first run.
platform::dialog::procedure_fn MakeLanguageProcedure(DialogShell& shell);

// 1 when a language was stored, 2 when the user cancelled or (outside the
// first run) chose the stored language again, -2 on an error.
std::intptr_t ShowLanguageDialog(DialogShell& shell, void* owner, bool first_run);

// 0 when the identifier's low 16 bits are 0 or "Language" cannot be
// written; outside the first run 2 when "Language" holds the identifier
// already; otherwise writes it and returns 1.
int StoreLanguage(std::uint32_t language_id, bool first_run);

// Starts the program (`program`, native path) again in `folder` (empty:
// where it is); true when it started. Filled in by the relaunch.
using ProgramLauncher =
    std::function<bool(const std::string& program, const std::string& folder, std::string* error)>;
// Replaces this process by a new run of its own program file
// (/proc/self/exe): the instance lock and the other files close on the way,
// so only a failure returns.
bool ExecOwnProgram(const std::string& program, const std::string& folder, std::string* error);

// Starts a new instance of the program through `launcher`, from the current
// folder (none when it cannot be read); a failure is logged. True on success.
bool RelaunchProgram(const ProgramLauncher& launcher);
bool RelaunchProgram();

}  // namespace shell
