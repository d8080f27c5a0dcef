#pragma once

// The update check: asks the update server whether a newer build exists,
// offers it, downloads the files it lists into the download folder while
// the download dialog (template 147) runs, and starts the downloaded
// installer.

#include <cstdint>
#include <string>

#include "app/net/update_download.h"
#include "app/net/update_info.h"
#include "platform/dialog/dialog_system.h"
#include "platform/dialog/dialog_template.h"
#include "shell/online_dialogs.h"

namespace shell {

class DialogShell;

// Controls of template 147 (and the Cancel button, IDCANCEL).
inline constexpr std::int32_t kDownloadLabel = 1301;
inline constexpr std::int32_t kDownloadProgress = 1302;

// The download dialog's own message: the worker has posted events.
inline constexpr std::uint32_t kDownloadEventsMessage = 0x0400 + 0x147;

platform::dialog::dialog_template DownloadUpdateTemplate();

// Shows a file's progress in the download dialog: the bar at `permille`
// (0-1000) and the text (application text 156) with the file's name and
// its bytes received of `size`.
void ShowDownloadProgress(platform::dialog::dialog_system& system, platform::dialog::handle dialog,
                          const std::string& name, std::uint64_t received, std::uint64_t size,
                          std::int32_t permille);

// The download folder: "orbelle_4" of the temporary folder (write kind 3),
// ending with '\'.
std::u16string UpdateDownloadFolder();
// Deletes every file (not folders) of the download folder.
void CleanupOldDownloads();

// The procedure of template 147 over `plan`; its parameter is a pointer to
// the title text. The worker starts with the dialog and is joined when the
// dialog goes.
platform::dialog::procedure_fn MakeDownloadUpdateProcedure(DialogShell& shell,
                                                           const OnlineDialogsConfig& config,
                                                           UpdateDownloadPlan plan);

class UpdateChecker {
public:
    UpdateChecker(DialogShell& shell, OnlineDialogsConfig config)
        : shell_(shell), config_(std::move(config)) {}

    // The whole check with its questions (owned by `owner`; null at
    // start-up), the download and the start of the installer. True only
    // when the installer was started.
    bool CheckForUpdate(void* owner);

    // The last check's answer; emptied when its download ends.
    const UpdateInfo& Info() const { return info_; }

private:
    DialogShell& shell_;
    OnlineDialogsConfig config_;
    UpdateInfo info_;
};

}  // namespace shell
