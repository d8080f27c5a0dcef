#pragma once

// The start-up configuration dialog (template 144): before the main window
// exists, a sheet with the "Notice" and "Settings" tabs, a Start button
// that becomes usable once the packed archives are loaded, a link to the
// manual and a button that starts the key-customisation tool. It ends with
// 1 (Start) or 2 (Close, Escape). The web-view environment that the notice
// page needs is created once per opening; the tabs appear once it settled.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog/dialog_system.h"
#include "platform/dialog/dialog_template.h"
#include "platform/event.h"
#include "shell/info_page.h"
#include "shell/startup_settings_page.h"
#include "shell/web_host.h"

namespace shell {

class DialogShell;
class DialogFontHolder;

inline constexpr std::int32_t kStartupDialog = 144;
inline constexpr std::int32_t kStartButton = 1;
inline constexpr std::int32_t kStartupTabs = 1270;
inline constexpr std::int32_t kKeyToolButton = 1271;
inline constexpr std::int32_t kManualLink = 41028;
// The web-view environment settled: build the tabs.
inline constexpr std::uint32_t kEnvironmentSettled = 0x0400 + 27;
// Give the keyboard focus to the tab control.
inline constexpr std::uint32_t kFocusTabs = 0x8000;
// Timer 1 watches the key tool, timer 2 waits for the archives (100 ms).
inline constexpr std::uintptr_t kToolTimer = 1;
inline constexpr std::uintptr_t kStartTimer = 2;
// How many "_%u" names the data folder tries before it gives up.
inline constexpr unsigned kDataFolderTries = 1000;

platform::dialog::dialog_template StartupDialogTemplate();

// The web-view environment slot, guarded by its own lock: the completion
// may arrive while the dialog is being set up or torn down.
class WebEnvironmentSlot {
public:
    enum class State : std::uint8_t { empty, waiting, ready };

    State state() const;
    // Ready with an environment.
    std::shared_ptr<WebEnvironment> Environment() const;
    // The slot waits for `window`.
    void Wait(handle window);
    // OnEnvironmentCreated's share under the lock: the waiting window (null
    // when none waits) after the slot became ready with `environment`
    // (success), or with nothing unless it was ready already (failure).
    handle Complete(HRESULT result, std::shared_ptr<WebEnvironment> environment);
    // Releases the environment; the slot is empty.
    void Clear();

private:
    mutable std::mutex lock_;
    State state_ = State::empty;
    handle waiting_ = nullptr;
    std::shared_ptr<WebEnvironment> environment_;
};

// OnEnvironmentCreated: fills the slot, then posts kEnvironmentSettled to
// the window that waited, if any.
void OnEnvironmentCreated(WebEnvironmentSlot& slot, HRESULT result,
                          std::shared_ptr<WebEnvironment> environment);

// The data folder of the web-view environment: `base` canonicalised and
// created with its parents; a non-folder in the way gives "_1", "_2", ...
// Empty, with a log line, when no usable folder results.
// Mend: the counter stops after kDataFolderTries names (the environment's
// creation then fails and is logged) where it would otherwise run forever.
std::filesystem::path PrepareWebDataFolder(const std::filesystem::path& base);

// The key-customisation tool's process: started, polled, let go.
class KeyToolLauncher {
public:
    virtual ~KeyToolLauncher() = default;
    // Starts `program` with the command line `command_line`; the process
    // in `process`. False when it cannot be started.
    virtual bool Start(const std::u16string& program, const std::u16string& command_line,
                       std::int64_t* process) = 0;
    virtual bool Exited(std::int64_t process) = 0;
    // The handle is closed; a process still running is reaped when it ends.
    virtual void Close(std::int64_t process) = 0;
};

// posix_spawn of the program with the window number as its argument.
std::unique_ptr<KeyToolLauncher> MakeProcessLauncher();

struct StartupDialogConfig {
    InfoPageConfig info;
    StartupSettingsConfig settings;
    // LoadDisplaySettings without a page (also the present parameters).
    std::function<void()> load_display_settings;
    // The windowed display-mode list is empty.
    std::function<bool()> windowed_modes_empty;
    // The events the packed-archive loaders set.
    std::function<std::vector<platform::event*>()> archive_events;
    WebEnvironmentProvider* provider = nullptr;
    // The native path of "..\Common" of write kind 5.
    std::function<std::filesystem::path()> data_folder_base;
    // The product's name (the caption).
    std::u16string product_name;
    // The system's default action for a path or address.
    std::function<int(const std::u16string&)> open;
    // The resolved path of "manual.pdf" of read kind 3.
    std::function<std::u16string()> manual_path;
    // The native path of the key-customisation tool.
    std::function<std::u16string()> key_tool_path;
    KeyToolLauncher* launcher = nullptr;
};

// The state that outlives one opening of the dialog: the environment slot
// and the data folder, computed once per run.
struct StartupDialogState {
    WebEnvironmentSlot slot;
    std::optional<std::filesystem::path> data_folder;
};

// CreateStartupPage: the page of tab `index` as a modeless child of `tabs`;
// null for another index or when it cannot be made.
handle CreateStartupPage(DialogShell& shell, const StartupDialogConfig& config,
                         WebEnvironmentSlot& slot, handle tabs, int index, std::intptr_t flag);

// StartupDialogProc.
platform::dialog::procedure_fn MakeStartupDialog(DialogShell& shell, StartupDialogConfig config,
                                                 StartupDialogState& state);

// The program's configuration (its settings, displays, archives, rendition
// host, folders and launcher).
StartupDialogConfig ProgramStartupDialog(DialogShell& shell);

// The start-up hook: the window system runs for the dialog alone; the
// dialog's result, -1 when it cannot be shown. Without a display the
// dialog is answered with Start once the archives are loaded.
int RunStartupConfiguration(DialogShell& shell);

}  // namespace shell
