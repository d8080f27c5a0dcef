#pragma once

// The disguises' dialog templates: the question (138) and the notepad
// (139).

#include "platform/dialog/dialog_template.h"

namespace shell {

platform::dialog::dialog_template DisguiseQuestionTemplate();
platform::dialog::dialog_template NotepadTemplate();

}  // namespace shell
