#pragma once

// The shell's dialogs as the main window reaches them (ShellDialogPort,
// app/window_ports.h): the About box, the screen-mode notice, the settings
// sheet, the screenshot upload and the support mail; the popup menu gives
// the port's plain answer.

#include "app/window_ports.h"
#include "shell/dialog_shell.h"
#include "shell/online_dialogs.h"

namespace shell {

class ShellDialogsPort final : public ShellDialogPort {
public:
    // The upload with the program's message boxes (ProgramOnlineDialogs).
    explicit ShellDialogsPort(DialogShell& shell);
    ShellDialogsPort(DialogShell& shell, const OnlineDialogsConfig& online)
        : shell_(shell), online_(online) {}

    std::intptr_t AboutVersion(void* owner) override;
    std::intptr_t ScreenModeFailure(void* owner, std::int32_t mode) override;
    std::intptr_t UploadScreenshot(void* owner, const std::u16string& path) override;
    std::intptr_t OpenOptionsSheet(void* owner, std::uint16_t command) override;
    std::intptr_t SupportMail(void* owner) override;
    std::uint32_t TrackPopupMenu(void* owner, WindowMenu& menu, int x, int y) override;

private:
    DialogShell& shell_;
    const OnlineDialogsConfig& online_;
};

}  // namespace shell
