#pragma once

// The "Settings" page of the start-up configuration dialog (template 146):
// display, game pad, network and language choices, each written to the
// settings store (section "main") at once.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/display_settings.h"
#include "app/screen_size.h"
#include "platform/dialog/dialog_system.h"
#include "platform/dialog/dialog_template.h"
#include "shell/pad_controls.h"

struct ShellSettings;

namespace shell {

class DialogShell;

inline constexpr std::int32_t kStartupSettingsPage = 146;
inline constexpr std::int32_t kConnectCheck = 1287;
inline constexpr std::int32_t kAutoUpdateCheck = 1288;
inline constexpr std::int32_t kChangeLanguage = 1439;
inline constexpr std::int32_t kResetPage = 1295;

platform::dialog::dialog_template StartupSettingsTemplate();

// What the page works on (the program's, or a test's).
struct StartupSettingsConfig {
    ShellSettings* settings = nullptr;  // the process-wide switches
    DisplaySettingsState* display = nullptr;
    DisplayDevice* device = nullptr;
    SystemGenerations generations;
    // ChooseScreenSize's size.
    std::function<ScreenSize()> standard_size;
    // After every load of the display settings (the program publishes them
    // to the device owner and the shell).
    std::function<void()> publish;
    // The languages the program offers.
    std::function<std::size_t()> language_count;
    // ShowLanguageDialog outside the first run; RelaunchProgram.
    std::function<std::intptr_t(void* owner)> choose_language;
    std::function<bool()> relaunch;
    // The split button's menu: one item per text, right-aligned under
    // `button` (screen pixels); the index chosen, -1 for none.
    std::function<int(handle page, platform::dialog::rect button,
                      const std::vector<std::u16string>& items)>
        track_menu;
    PadSources pads;
};

// The program's: its settings, display state, device, languages, relaunch,
// pads, and a menu of buttons under the split button.
StartupSettingsConfig ProgramStartupSettings(DialogShell& shell);

// StartupSettingsPageProc over `config`.
platform::dialog::procedure_fn MakeStartupSettingsPage(DialogShell& shell,
                                                       StartupSettingsConfig config);

// The menu of the program: a small dialog with one button per item.
int TrackButtonMenu(DialogShell& shell, handle page, platform::dialog::rect button,
                    const std::vector<std::u16string>& items);

}  // namespace shell
