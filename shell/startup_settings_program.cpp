// The start-up settings page's template, the program's configuration of it,
// and the menu of buttons that its split button opens.

#include <algorithm>
#include <memory>

#include "app/display_settings.h"
#include "app/settings.h"
#include "base/lang/language_settings.h"
#include "platform/dialog/dialog_system.h"
#include "shell/dialog_shell.h"
#include "shell/display_controls.h"
#include "shell/language_dialog.h"
#include "shell/startup_settings_page.h"

namespace shell {

namespace {

using platform::dialog::control_kind;
using platform::dialog::control_template;
using platform::dialog::dialog_template;
using platform::dialog::units;
namespace style = platform::dialog::style;

// Labels and the group box get this style without a tab stop, so the Tab key passes over them and
// lands only on controls the user can operate.
constexpr std::uint32_t kPageShown = style::visible;
constexpr std::uint32_t kPageStop = style::visible | style::tab_stop;

// Fixes the height of a check box at 10 units. Single rows on the page are placed 12 units apart,
// which leaves a gap of 2 between boxes.
control_template PageBox(std::int32_t id, int x, int y, int width, const char16_t* text) {
    return control_template{id, control_kind::check_box, units(x, y, width, 10), kPageStop, text};
}

// The same for push buttons, but 14 units high; the resolution buttons sit 17 units apart (60, 77,
// 94), so 3 units stay free between them.
control_template PageButton(std::int32_t id, int x, int y, int width, const char16_t* text) {
    return control_template{id, control_kind::button, units(x, y, width, 14), kPageStop, text};
}

}  // namespace

dialog_template StartupSettingsTemplate() {
    dialog_template t;
    t.number = kStartupSettingsPage;
    t.caption = u"Settings";
    // Both columns have to stay inside this area: the left one spans x 7 to 172, the right one 182
    // to 344 of 351, and the lowest control ends at y 192 + 14 = 206 of 213.
    t.units = units(1, 14, 351, 213);
    // A child dialog has no life of its own on the desktop; it sits inside the window that hosts
    // the page.
    t.style = style::child | style::visible;
    // The combo boxes are given far more height than their row, as in Win32 templates, where the
    // height takes in the dropped list: the resolution list starts at y 43 with height 120,
    // although the next button begins at y 60. The update check box is indented by 10 units under
    // the connection box and made 10 narrower, so both still end at x 344.
    t.controls = {
        PageBox(kFullScreenCheck, 7, 7, 165, u"Display in Full Screen"),
        PageBox(kFullColorCheck, 7, 19, 165, u"Display in Full Color"),
        control_template{-1, control_kind::label, units(7, 33, 165, 9), kPageShown, u"Resolution"},
        control_template{kResolutionList, control_kind::combo_box, units(7, 43, 165, 120),
                         kPageStop, u""},
        PageButton(kHighestResolution, 7, 60, 165, u"Set to Highest Resolution"),
        PageButton(kStandardSettings, 7, 77, 165, u"Set to Standard Settings"),
        PageButton(kRestoreResolution, 7, 94, 165, u"Restore Resolution"),
        PageBox(kVsyncCheck, 7, 115, 165, u"Perform Vertical Synchronization"),
        PageBox(kHardwareCursorCheck, 7, 127, 165, u"Use Hardware Cursor"),
        PageBox(kCompositionCheck, 7, 139, 165, u"Disable DWM Composition"),
        PageBox(kD3D9On12Check, 7, 151, 165, u"Prioritize D3D9On12"),
        PageBox(kShadersCheck, 7, 163, 165, u"Using Shaders"),
        PageBox(kMipmapsCheck, 7, 175, 165, u"Using Mipmaps"),
        PageBox(kWheelCheck, 7, 187, 165, u"Use the Mouse Wheel"),
        PageBox(kMovieSkipCheck, 182, 150, 162, u"Do Not Play Movie"),
        PageBox(kNewMovieCheck, 182, 162, 162, u"Play Movies in a New Way"),
        PageBox(kPadUseCheck, 182, 7, 162, u"Use a Gamepad"),
        control_template{kPadGroup, control_kind::group_box, units(182, 19, 162, 50), kPageShown,
                         u"Gamepad"},
        control_template{kPadModeSelector, control_kind::combo_box, units(189, 31, 148, 60),
                         kPageStop, u""},
        control_template{kPadDeviceSelector, control_kind::combo_box, units(189, 49, 148, 100),
                         kPageStop, u""},
        PageBox(kConnectCheck, 182, 78, 162, u"Connect to the Internet"),
        PageBox(kAutoUpdateCheck, 192, 90, 152, u"Check for Updates at Startup"),
        PageButton(kChangeLanguage, 182, 108, 100, u"Change Language"),
        PageButton(kResetPage, 182, 192, 162, u"Reset This Page to Default Settings"),
    };
    return t;
}

// Runs a modal dialog as a menu and turns the id of the pressed button back into an item index. It
// returns only once that dialog has ended; without a dialog system or without items nothing opens
// and the answer is -1.
int TrackButtonMenu(DialogShell& shell, handle page, platform::dialog::rect button,
                    const std::vector<std::u16string>& items) {
    platform::dialog::dialog_system* system = shell.system();
    if (!system || items.empty())
        return -1;
    // One button per item, 14 units high, as wide as the widest text.
    dialog_template t;
    t.number = -kStartupSettingsPage;
    // Each item takes a 15-unit row: three items give 3 * 15 + 2 = 47, and the last button runs
    // from 31 to 45.
    t.units = units(0, 0, 160, static_cast<int>(items.size()) * 15 + 2);
    t.style = style::visible;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Ids start at 100 to keep clear of the standard ids IDOK (1) and IDCANCEL (2); item 0
        // would otherwise be hard to tell from a dismissal.
        t.controls.push_back(
            control_template{static_cast<std::int32_t>(100 + i), control_kind::button,
                             units(1, 1 + static_cast<int>(i) * 15, 158, 14), kPageStop, items[i]});
    }
    const auto procedure = [system, button](handle menu, std::uint32_t message,
                                            std::uintptr_t wparam, std::intptr_t) -> std::intptr_t {
        if (message == WM_INITDIALOG) {
            // Right-aligned under the button, frame included.
            const platform::dialog::rect outer = system->window_rect(menu);
            const platform::dialog::rect client = system->screen_rect(menu);
            // The point worked out is that of the client area, hence the added frame inset. With
            // button.right 500, a menu 200 wide overall and an inset of 3, x is 303, so the frame
            // runs from 300 to 500 and ends flush with the button.
            system->move_window(menu, {button.right - outer.width() + (client.left - outer.left),
                                       button.bottom + (client.top - outer.top)});
            return 1;
        }
        if (message == WM_COMMAND) {
            // The low word of wparam holds the control id; the high word carries the notification
            // code and has to be masked off.
            const auto id = static_cast<std::int32_t>(wparam & 0xFFFF);
            // Id 102 ends the dialog with 2, the index of the third item.
            system->end_dialog(menu, id == IDCANCEL ? -1 : id - 100);
            return 1;
        }
        return 0;
    };
    // The page is itself a child dialog, so its top-level window is passed as the owner.
    const std::intptr_t chosen = system->run_modal(t, system->top_level(page), procedure, 0);
    // Results outside the item range count as no choice. IDOK, for example, would arrive here as 1
    // - 100 = -99 and become -1.
    return chosen >= 0 && static_cast<std::size_t>(chosen) < items.size() ? static_cast<int>(chosen)
                                                                          : -1;
}

// The configuration points at process-wide objects and does not copy them, so what the page
// changes is seen by the rest of the program. Two of the callbacks hold `shell` by reference; it
// must outlive the returned configuration and its copies.
StartupSettingsConfig ProgramStartupSettings(DialogShell& shell) {
    StartupSettingsConfig config;
    config.settings = &Settings;
    config.display = &ProcessDisplaySettings();
    config.device = &ProgramDisplayDevice();
    config.generations = ProgramGenerations();
    // Evaluated at each call, not when the configuration is built, and the size is handed back by
    // value.
    config.standard_size = [] { return *ChooseScreenSize(); };
    config.publish = PublishDisplaySettings;
    config.language_count = [] {
        const INTERNATIONAL::LocalizeInfoEx* info = GetLocalizeInfo();
        // Without localization info the count is 0, so callers need no null check of their own.
        return info ? info->languages.size() : std::size_t{0};
    };
    config.choose_language = [&shell](void* owner) {
        // The false marks this as a call outside the first run.
        return ShowLanguageDialog(shell, owner, false);
    };
    config.relaunch = [] { return RelaunchProgram(); };
    config.track_menu = [&shell](handle page, platform::dialog::rect button,
                                 const std::vector<std::u16string>& items) {
        return TrackButtonMenu(shell, page, button, items);
    };
    config.pads = SystemPadSources();
    return config;
}

}  // namespace shell
