#pragma once

// What the update check and the screenshot upload take from the program:
// the message boxes, the start of a downloaded installer, and the download
// worker's clock. The program's own (ProgramOnlineDialogs, shell_install.h)
// show real boxes and never run a download; tests give their own.

#include <cstdint>
#include <functional>
#include <string>

#include "app/net/update_download.h"

namespace shell {

struct OnlineDialogsConfig {
    // (owner, text, caption, MB_* flags) -> the answer (IDOK, IDYES, ...).
    std::function<int(void* owner, const std::u16string& text, const std::u16string& caption,
                      std::uint32_t flags)>
        message_box;
    // Starts the downloaded installer `file` (Windows form) with `folder` as
    // its working folder; true when it started.
    std::function<bool(const std::u16string& file, const std::u16string& folder)> launch;
    UpdateTiming timing;
};

// The message boxes of the window system, the steady clock, and a launcher
// that runs nothing: it logs the downloaded file's path and answers "not
// started".
OnlineDialogsConfig DefaultOnlineDialogs();

}  // namespace shell
