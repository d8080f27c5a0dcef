/*
 * Forwards each dialog request of the main window to the function that runs it, adding the
 * DialogShell and, for the upload, the online configuration; results are passed back unchanged.
 */
#include "shell/shell_dialog_port.h"

#include "shell/about_box.h"
#include "shell/options_sheet.h"
#include "shell/screen_mode_notice.h"
#include "shell/shell_install.h"
#include "shell/support_mail.h"
#include "shell/upload_dialog.h"

namespace shell {

// The configuration is kept by reference, which holds because ProgramOnlineDialogs returns a
// static object.
ShellDialogsPort::ShellDialogsPort(DialogShell& shell)
    : ShellDialogsPort(shell, ProgramOnlineDialogs()) {}

std::intptr_t ShellDialogsPort::AboutVersion(void* owner) {
    return OpenAboutBox(shell_, owner);
}

std::intptr_t ShellDialogsPort::ScreenModeFailure(void* owner, std::int32_t mode) {
    return RunScreenModeNotice(shell_, owner, mode);
}

std::intptr_t ShellDialogsPort::UploadScreenshot(void* owner, const std::u16string& path) {
    return RunUploadScreenshot(shell_, online_, owner, path);
}

std::intptr_t ShellDialogsPort::OpenOptionsSheet(void* owner, std::uint16_t command) {
    // The qualification is needed: the member of the same name hides the free function.
    return shell::OpenOptionsSheet(shell_, owner, command);
}

std::intptr_t ShellDialogsPort::SupportMail(void* owner) {
    return SendSupportMail(owner);
}

std::uint32_t ShellDialogsPort::TrackPopupMenu(void* owner, WindowMenu& menu, int x, int y) {
    return ShellDialogPort::Plain().TrackPopupMenu(owner, menu, x, y);
}

}  // namespace shell
