#pragma once

// The shell's dialogs as the main window reaches them (ShellDialogPort,
// app/window_ports.h): the About box, the screen-mode notice, the settings
// sheet and the support mail; the dialogs not built yet give the port's
// plain answers, each logged once as absent.

#include "app/window_ports.h"
#include "shell/dialog_shell.h"

namespace shell {

class ShellDialogsPort final : public ShellDialogPort {
public:
    explicit ShellDialogsPort(DialogShell& shell) : shell_(shell) {}

    std::intptr_t AboutVersion(void* owner) override;
    std::intptr_t ScreenModeFailure(void* owner, std::int32_t mode) override;
    std::intptr_t UploadScreenshot(void* owner, const std::u16string& path) override;
    std::intptr_t OpenOptionsSheet(void* owner, std::uint16_t command) override;
    std::intptr_t SupportMail(void* owner) override;
    std::uint32_t TrackPopupMenu(void* owner, WindowMenu& menu, int x, int y) override;

private:
    DialogShell& shell_;
};

}  // namespace shell
