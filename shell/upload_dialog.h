#pragma once

// The screenshot upload (template 142): fetches the information server's
// upload rules and shows them, asks for a title and a spoiler flag,
// confirms, and posts the saved screenshot with the title to the server's
// upload page.

#include <cstdint>
#include <string>

#include "platform/dialog/dialog_system.h"
#include "platform/dialog/dialog_template.h"
#include "shell/online_dialogs.h"

namespace shell {

class DialogShell;

// Controls of template 142 (and Cancel, IDCANCEL).
inline constexpr std::int32_t kUploadRules = 1303;
inline constexpr std::int32_t kUploadTitleLabel = 1304;
inline constexpr std::int32_t kUploadTitle = 1305;
inline constexpr std::int32_t kUploadSpoiler = 1306;
inline constexpr std::int32_t kUploadButton = 1433;

// The most characters of a title.
inline constexpr int kUploadTitleLimit = 140;

platform::dialog::dialog_template UploadScreenshotTemplate();

// The procedure of template 142; its parameter is a pointer to the
// screenshot's path (Windows form).
platform::dialog::procedure_fn MakeUploadScreenshotProcedure(DialogShell& shell,
                                                             const OnlineDialogsConfig& config);

// Runs the dialog modally over `owner` for the file `path`, inside
// EnableDialogBox; -1 after an error, a cancel or an upload.
std::intptr_t RunUploadScreenshot(DialogShell& shell, const OnlineDialogsConfig& config,
                                  void* owner, const std::u16string& path);

}  // namespace shell
