#pragma once

// Dialog 136, the scripts' text input, run over template 136: the dialog
// window as TextInputDialog (app/text_input.h) sees it.

#include <cstdint>

#include "shell/dialog_shell.h"

class TextInputDialog;

namespace shell {

// The procedure of template 136 handing its messages to `dialog`, which
// must outlive the dialog window.
platform::dialog::procedure_fn MakeTextInputProcedure(DialogShell& shell, TextInputDialog& dialog);

// Runs template 136 modally over `owner`, handing its messages to
// `dialog`; the dialog's result, -1 when it could not be shown.
std::intptr_t RunTextInputDialog(DialogShell& shell, void* owner, TextInputDialog& dialog);

}  // namespace shell
