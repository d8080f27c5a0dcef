#pragma once

// The shell's dialogs join the program: the process's one DialogShell, the
// ShellDialogPort over it and the text-input hook of the main window.

#include "platform/dialog/dialog_font.h"

namespace shell {

class DialogShell;

// Installs the port and fills the hook slot `text_input_dialog`; once,
// before start-up.
void InstallShellDialogs();

// The dialogs' template font of `points`: the language's dialog font.
platform::dialog::font_ptr ProgramTemplateFont(float points);

// The process's DialogShell (made by InstallShellDialogs); for the
// developer tool, which shows the shell's dialogs on their own.
DialogShell& ProcessDialogShell();

}  // namespace shell
