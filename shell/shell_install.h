#pragma once

// The shell's dialogs join the program: the process's one DialogShell, the
// ShellDialogPort over it, the text-input hook of the main window, the
// safe-start notice and the update check of start-up, and the scenario's
// variable list.

#include "platform/dialog/dialog_font.h"

namespace shell {

class DialogShell;
class DisguiseHost;
class UpdateChecker;
struct OnlineDialogsConfig;

// Installs the ShellDialogPort, the DisguisePort and the DialogPort (the
// variable list) and fills the hook slots `text_input_dialog`, `safe_start`,
// `check_update`, `startup_configuration`, `disguise_up`, `disguise_after_draw` and
// `disguise_window_resized`; once, before start-up.
void InstallShellDialogs();

// The dialogs' template font of `points`: the language's dialog font.
platform::dialog::font_ptr ProgramTemplateFont(float points);

// The program's message boxes, launcher and clock of the online dialogs.
const OnlineDialogsConfig& ProgramOnlineDialogs();

// The process's update check (the start-up page runs it with itself as
// owner).
UpdateChecker& ProcessUpdateChecker();

// The process's disguises.
DisguiseHost& ProcessDisguise();

// The process's DialogShell (made by InstallShellDialogs); for the
// developer tool, which shows the shell's dialogs on their own.
DialogShell& ProcessDialogShell();

}  // namespace shell
