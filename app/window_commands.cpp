// The main window's menu commands (WM_COMMAND), the menu states as a popup
// opens, and the looping sounds around a time stop.

#include <optional>
#include <string>
#include <vector>

#include "app/dialog_box.h"
#include "app/main_window.h"
#include "app/menu_states.h"
#include "app/process.h"
#include "app/screen_mode.h"
#include "app/screenshot.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "app/web_links.h"
#include "app/window_menu.h"
#include "app/window_ports.h"
#include "base/files/file_kinds.h"
#include "base/lock.h"
#include "base/log.h"
#include "base/store/registry.h"
#include "device/gfx/d3d_application.h"
#include "device/input/input_devices.h"
#include "device/sound/direct_sound.h"
#include "device/sound/ds_sound.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/input_events.h"
#include "platform/path.h"
#include "platform/shell_open.h"
#include "platform/win32_input.h"
#include "platform/window.h"

namespace {

// The registry key that holds both CaptureFormat and BtlTextVisible.
constexpr const char16_t* kCommandsMainKey = u"main";
// While this system flag is set, kCmdSystemMenu neither toggles the menu nor plays a sound.
constexpr int kFlagDisableSystemMenu = 7;

// Called after a dialog, sheet or popup has returned, so that the input device's key state is read
// again rather than kept from before it opened. Does nothing while there is no input device
// object.
void RefreshKeys() {
    if (g_DIApplication)
        DIApplication::RefreshKeyState(false);
}

bool KeyHeld(std::uint32_t vk) {
    std::uint8_t keys[256] = {};
    platform::input::async_key_state(keys);
    // The top bit of a key's byte means that it is down now. The array starts zeroed, so a key
    // that was not filled in counts as released.
    return (keys[vk & 0xFF] & 0x80) != 0;
}

void StoreCaptureFormat(std::int32_t format) {
    Settings.CaptureFormat = format;
    // PNG is the default: nothing is written while no value is stored.
    RegWriteDwordUnlessDefault({static_cast<std::uint32_t>(format), 3u}, kCommandsMainKey,
                               u"CaptureFormat");
}

void Screenshot(void* window, bool upload) {
    PlayWindowSound(u"se005");
    std::u16string path;
    const bool saved = SaveScreenshot(&path);
    // The upload needs all of it: the upload command, a file really saved, the network setting on
    // and system flag 13 set. Otherwise the saved picture is the whole result, and `path` goes
    // unused.
    if (!upload || !saved || Settings.ConnectNetwork == 0 || !ScenarioWindow().SystemFlag(13)) {
        return;
    }
    // The dialogs switch the device's dialog mode themselves.
    ShellDialogs().UploadScreenshot(window, path);
    RefreshKeys();
}

void OpenImageFolder(void* window) {
    // The folder opens in a desktop window, so fullscreen has to be left first; a No ends the
    // command before any folder is made.
    if (!LeaveFullscreenForDesktop(window))
        return;
    const std::u16string folder = CreateWriteFileName(GetWriteKindTable(), 0, u"ss");
    // Made here if need be, so the command also works before the first screenshot has been saved.
    if (folder.empty() || !platform::create_folders(folder)) {
        LogPrintfW(u"%s: %s", u"OpenImageFolder", u"the screenshot folder cannot be made");
        return;
    }
    const std::optional<std::u16string> native =
        platform::utf8_to_utf16(platform::to_native(folder));
    if (!native || platform::shell_open(*native) <= 32)
        LogPrintfW(u"%s: %s", u"OpenImageFolder", u"the screenshot folder cannot be opened");
}

void OptionsSheet(void* window, std::uint16_t command) {
    // Keys held over the choice would reach the sheet: it waits for their
    // release.
    if (command == kCmdSettings && KeyHeld(VK_RETURN)) {
        // Queued key messages are dropped and the command posted again, so the check repeats
        // through the message loop until Return is up. Waiting in a loop here would hold up the
        // window's other messages.
        platform::window::remove_messages(WM_KEYFIRST, WM_KEYLAST);
        platform::window::post_message(window, WM_COMMAND, kCmdSettings, 0);
        return;
    }
    ShellDialogs().OpenOptionsSheet(window, command);
    RefreshKeys();
}

void ToggleDisguise() {
    Disguise().Toggle();
    // Asked after the toggle, so this part runs only when the disguise has just been taken down:
    // time runs again, and IME input is switched off for the main window.
    if (!DisguiseIsUp()) {
        Shell.TimeStopFlag = 0;
        DisableImeInput(Shell.MainWindow);
    }
}

void ShowPopup(void* window) {
    // Cleared before the test for a menu, so a request does not stay pending when there is no
    // popup to show.
    Shell.PopupRequested = false;
    if (!Shell.FullscreenPopup)
        return;
    PlayWindowSound(u"se001");
    platform::window::point at{};
    platform::window::pointer_position(window, &at);
    // The menu is tracked inside the dialog mode, which must be switched off again on every way
    // out; nothing may return between the two calls.
    EnableDialogBox(true);
    const std::uint32_t chosen =
        ShellDialogs().TrackPopupMenu(window, *Shell.FullscreenPopup, at.x, at.y);
    EnableDialogBox(false);
    RefreshKeys();
    // 0 means nothing was chosen. A choice is posted, not run here, so it reaches
    // HandleMainCommand as an ordinary command after the dialog mode has ended.
    if (chosen != 0)
        platform::window::post_message(window, WM_COMMAND, chosen, 0);
}

void ToggleBattleText(void* window) {
    Settings.BtlTextVisible = Settings.BtlTextVisible ? 0 : 1;
    // Turned back on while nothing is stored, the value stays absent.
    RegWriteDwordUnlessDefault({static_cast<std::uint32_t>(Settings.BtlTextVisible), 1u},
                               kCommandsMainKey, u"BtlTextVisible");
    // Posted after both the setting and its stored value have changed, so the handler sees the new
    // state.
    platform::window::post_message(window, WM_SETTINGS_CHANGED, 0, 0);
}

// Commands ignored while the disguise is up.
bool NeedsNoDisguise(std::uint16_t command) {
    switch (command) {
        case kCmdQuickLoad:
        case kCmdQuickSave:
        case kCmdReturnToTitle:
        case kCmdSwitchScreenMode:
        case kCmdOpenImageFolder:
        case kCmdToggleOverlay:
        case kCmdFastForward:
        case kCmdAutoFeed:
        case kCmdReRead:
        case kCmdSystemMenu:
        case kCmdSupportMail:
        case kCmdAboutVersion:
        case kCmdSettings:
        case kCmdSettingsPage:
            return true;
        default:
            // The option commands form one range of ids and are tested together, both ends
            // included. A command added to the sheet outside this range needs a case of its own
            // above.
            return command >= kCmdOptionsFirst && command <= kCmdOptionsLast;
    }
}

}  // namespace

// Tries the web links first, then drops commands that the disguise blocks, then runs the switch;
// what is left goes to the options sheet or, last, to the system menu as a save or load slot. Each
// way returns 0. A new command needs its case in the switch, or it ends up at SaveOrLoadByCommand.
std::intptr_t HandleMainCommand(void* window, std::uintptr_t wparam, std::intptr_t lparam) {
    // An accelerator with Alt (Alt+Enter, Alt+F4) is no Alt alone.
    Shell.AltAlone = false;
    std::intptr_t result = 0;
    if (HandleWebLinkCommand(window, WM_COMMAND, wparam, lparam, &result))
        return result;
    const auto command = static_cast<std::uint16_t>(wparam & 0xFFFF);
    const auto code = static_cast<std::uint16_t>((wparam >> 16) & 0xFFFF);
    if (NeedsNoDisguise(command) && DisguiseIsUp())
        return 0;
    switch (command) {
        case kCmdQuickLoad:
            // The last argument is the direction, as in the mode worked out at the end: 1 loads
            // and -1 saves. Quick load and quick save use the first id of their slot ranges.
            SystemMenu().SaveOrLoadByCommand(window, kCmdLoadFirst, 1);
            return 0;
        case kCmdQuickSave:
            SystemMenu().SaveOrLoadByCommand(window, kCmdSaveFirst, -1);
            return 0;
        case kCmdReturnToTitle:
            SystemMenu().AskReturnToTitle(window);
            return 0;
        case kCmdExit:
            // Set before WM_CLOSE is sent: send_message returns only after the window procedure
            // has handled the message, so a flag set afterwards would come too late for it.
            Shell.ClosingFlag = 1;
            platform::window::send_message(window, WM_CLOSE, 0, 0);
            return 0;
        case kCmdSwitchScreenMode:
            SaveWindowRect();
            ToggleScreenMode();
            return 0;
        case kCmdSaveScreenshot:
        case kCmdSaveAndUploadScreenshot:
            // Both commands share one path and differ only in the upload argument. Neither is
            // blocked by the disguise.
            Screenshot(window, command == kCmdSaveAndUploadScreenshot);
            return 0;
        case kCmdCaptureJpeg:
            // The stored numbers are 1 for JPEG, 3 for PNG and 0 for BMP; the menu states later
            // read the same value from Settings.CaptureFormat.
            StoreCaptureFormat(1);
            return 0;
        case kCmdCapturePng:
            StoreCaptureFormat(3);
            return 0;
        case kCmdCaptureBmp:
            StoreCaptureFormat(0);
            return 0;
        case kCmdOpenImageFolder:
            OpenImageFolder(window);
            return 0;
        case kCmdToggleOverlay:
            Shell.OverlayFlag = Shell.OverlayFlag ? 0 : 1;
            return 0;
        case kCmdFastForward:
            ScenarioWindow().ToggleFastForward();
            return 0;
        case kCmdAutoFeed:
            ScenarioWindow().ToggleAutoFeed();
            return 0;
        case kCmdReRead:
            ScenarioWindow().OpenBacklog();
            return 0;
        case kCmdSystemMenu:
            if (!ScenarioWindow().SystemFlag(kFlagDisableSystemMenu))
                PlayWindowSound(SystemMenu().ToggleSystemMenu() ? u"se001" : u"se003");
            return 0;
        case kCmdSupportMail:
            if (LeaveFullscreenForDesktop(window)) {
                ShellDialogs().SupportMail(window);
                RefreshKeys();
            }
            return 0;
        case kCmdDisguise:
            // Switches both ways but needs the disguise to be available; kCmdRestore only takes it
            // down and does not ask for that.
            if (Disguise().Available())
                ToggleDisguise();
            return 0;
        case kCmdRestore:
            if (DisguiseIsUp())
                ToggleDisguise();
            return 0;
        case kCmdAboutVersion:
            ShellDialogs().AboutVersion(window);
            RefreshKeys();
            return 0;
        case kCmdRestartScript:
            ScenarioWindow().RestartScript();
            return 0;
        case kCmdShowPopup:
            ShowPopup(window);
            return 0;
        case kCmdPopupBack:
            PlayWindowSound(u"se002");
            return 0;
        case kCmdToggleBattleText:
            ToggleBattleText(window);
            return 0;
        default:
            break;
    }
    if (command == kCmdSettings || command == kCmdSettingsPage ||
        (command >= kCmdOptionsFirst && command <= kCmdOptionsLast)) {
        OptionsSheet(window, command);
        return 0;
    }
    // The save and load slots of the menu, and the system menu's own
    // requests by notification code.
    const std::int32_t mode = code == kSlotNotifySave ? -1 : code == kSlotNotifyLoad ? 1 : 0;
    SystemMenu().SaveOrLoadByCommand(window, command, mode);
    return 0;
}

void InitMainMenuPopup(WindowMenu* opened) {
    // The states go to the menu of the current screen mode: the menu bar when windowed, the popup
    // in fullscreen. Without that menu there is nothing to update.
    WindowMenu* menu = Shell.WindowedFlag ? Shell.MainMenu.get() : Shell.FullscreenPopup.get();
    if (!menu)
        return;
    // Collects the state of the shell, the script window and the system menu in one plain record,
    // so ApplyMenuStates gets its inputs from there. A new condition for a menu item needs a field
    // here.
    MenuStateInputs in;
    ScenarioWindowPort& scenario = ScenarioWindow();
    SystemMenuPort& system = SystemMenu();
    in.fullscreen = Shell.WindowedFlag == 0;
    in.disguise_up = DisguiseIsUp();
    in.disguise_available = Disguise().Available();
    for (int n = 0; n < 32; ++n) {
        if (scenario.SystemFlag(n))
            in.system_flags |= 1u << n;
    }
    in.capture_format = Settings.CaptureFormat;
    in.connect_network = Settings.ConnectNetwork != 0;
    in.message_box_open = system.IsMessageBoxOpen();
    in.save_load_menu_open = system.IsSaveLoadMenuOpen();
    in.quick_save_exists = system.QuickSaveExists();
    in.quit_pending = system.IsQuitBoxOpen();
    in.top_is_script = CProcess::IsTop("Script");
    in.system_window_open = system.SystemWindowOpen();
    in.backlog_open = scenario.BacklogOpen();
    in.backlog_entries = scenario.BacklogEntries();
    in.older_menus_hidden = scenario.OlderMenusHidden();
    in.can_open_system_menu = system.CanOpenSystemMenu();
    ApplyMenuStates(*menu, opened, in);
    // The save slots are not refreshed while the disguise is up.
    if (!in.disguise_up)
        system.UpdateSaveMenu(*menu);
}

// Called with true when time stops and with false when it goes on. Only sounds that both play and
// loop are stopped; one-shot sounds run to their end.
void PauseLoopingSounds(bool stop) {
    if (!g_DirectSound)
        return;
    // The sounds are marked rather than held: their owners may end them
    // while time stands still.
    CCriticalSectionScope scope(DSSoundLock);
    for (DSSound* sound : g_DirectSound->sounds) {
        if (stop) {
            const std::uint32_t status = sound->GetStatus();
            // A second stop in a row changes nothing: a sound stopped by the first no longer
            // reports playing, and its mark stays for the resume.
            if ((status & DSBSTATUS_PLAYING) && (status & DSBSTATUS_LOOPING)) {
                sound->Stop();
                sound->stopped_by_time_stop = true;
            }
        } else if (sound->stopped_by_time_stop) {
            // The mark is cleared as the sound restarts, so a second resume does not play it
            // again. Sounds that were already silent before the stop carry no mark and stay
            // silent.
            sound->stopped_by_time_stop = false;
            sound->Play(true);
        }
    }
}
