#pragma once

// A dialog as text: one line per window, inside first its dialog then its
// controls in z-order, each with its id, kind, text, state and rectangle on
// the screen in pixels:
//
//   131 dialog "Settings" visible enabled 317,108,963,612
//     1270 tab_control "" visible enabled tabs=5 sel=3 ... 324,115,956,577

#include <string>

#include "platform/dialog/dialog_types.h"

namespace platform::dialog {

class dialog_system;

std::string dump_window(const dialog_system& system, handle window);

}  // namespace platform::dialog
