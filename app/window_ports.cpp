/*
 * Supplies the fallback behind each of the window's ports and installs the sound port. Every
 * Plain() returns one function-local static, built on first use and shared by later callers, which
 * is harmless because these classes hold no state. User actions such as toggles and dialogs are
 * logged as absent, while queries answer with the value that lets the window procedure carry on.
 * Two answers still come from outside: the frame hooks in ShellHooks() decide whether a system
 * window or the disguise is up.
 */
#include "app/window_ports.h"

#include "app/cursor.h"
#include "app/main_window.h"
#include "app/menu_tracker.h"
#include "app/shell_hooks.h"
#include "device/sound/sound_by_name.h"
#include "platform/window.h"

namespace {

// What the window sees of a program without the system menu: no window
// opens, nothing is saved or loaded, and the quit request closes at once.
class PlainSystemMenu final : public SystemMenuPort {
public:
    void SaveOrLoadByCommand(void*, std::int32_t, std::int32_t) override { Absent(); }
    // The message is posted, not sent, because CloseRequested clears ClosingFlag after this call
    // returns. When the queued message arrives, the first handling sets the flag again and the
    // second handling hides the window.
    void AskQuit(void* window) override {
        Absent();
        platform::window::post_message(window, kMsgCloseNow, 0, 0);
    }
    void AskReturnToTitle(void*) override { Absent(); }
    bool IsQuitBoxOpen() override { return false; }
    bool ToggleSystemMenu() override {
        Absent();
        return false;
    }
    bool CanOpenSystemMenu() override { return false; }
    bool IsSaveLoadMenuOpen() override { return false; }
    bool IsMessageBoxOpen() override { return false; }
    bool SystemWindowOpen() override {
        // An unset hook counts as closed: the test before the call keeps an empty hook from being
        // invoked.
        const auto& open = ShellHooks().frame.system_window_open;
        return open && open();
    }
    bool QuickSaveExists() override { return false; }
    void UpdateSaveMenu(WindowMenu&) override {}

private:
    static void Absent() { LogAbsentHookOnce("system_menu"); }
};

class PlainScenario final : public ScenarioWindowPort {
public:
    bool SystemFlag(int) override { return false; }
    void ToggleFastForward() override { Absent(); }
    void ToggleAutoFeed() override { Absent(); }
    void OpenBacklog() override { Absent(); }
    bool BacklogOpen() override { return false; }
    std::size_t BacklogEntries() override { return 0; }
    // True, unlike the other answers here: with no older menus present, none can be showing.
    bool OlderMenusHidden() override { return true; }
    // False passes the message on to the top process and the second handling.
    bool MenuWindowHook(void*, std::uint32_t, std::uintptr_t, std::intptr_t) override {
        return false;
    }
    void DumpState() override { Absent(); }
    void RestartScript() override { Absent(); }
    void StopAnimationSoundsAndVoices() override {}

private:
    static void Absent() { LogAbsentHookOnce("scenario_window"); }
};

class PlainDisguise final : public DisguisePort {
public:
    bool Available() override { return false; }
    // MainWndProc stops a message only when this returns 0, so 1 lets it through.
    std::intptr_t SeeMessage(void*, std::uint32_t, std::uintptr_t, std::intptr_t) override {
        return 1;
    }
    void Toggle() override { LogAbsentHookOnce("disguise"); }
    int AskExit() override { return 0; }
    // The activation change calls this on each fullscreen deactivation, disguise or not, so the
    // command must come back unchanged for the window to minimise normally.
    int Filter(int show_command) override { return show_command; }
};

class PlainDialogs final : public ShellDialogPort {
public:
    std::intptr_t AboutVersion(void*) override { return Absent("about_dialog"); }
    std::intptr_t ScreenModeFailure(void*, std::int32_t) override {
        // Without the dialog the game goes on in the mode it has.
        Absent("screen_mode_failure_dialog");
        // The -1 from Absent is dropped. The window procedure closes the game only on IDNO, so
        // IDYES keeps it running.
        return IDYES;
    }
    std::intptr_t UploadScreenshot(void*, const std::u16string&) override {
        return Absent("upload_dialog");
    }
    std::intptr_t OpenOptionsSheet(void*, std::uint16_t) override {
        return Absent("options_sheet");
    }
    std::intptr_t SupportMail(void*) override { return Absent("support_mail"); }
    // The shell's own menu choice, centred on the pointer.
    std::uint32_t TrackPopupMenu(void* owner, WindowMenu& menu, int x, int y) override {
        return TrackWindowMenuPopup(owner, menu, ClientToBackBuffer(POINT{x, y}), true);
    }

private:
    // Each dialog passes its own name, so each one gets its own log entry. The -1 is no button's
    // id, so callers can't take it for an answer.
    static std::intptr_t Absent(const char* name) {
        LogAbsentHookOnce(name);
        return -1;
    }
};

class DeviceSound final : public WindowSoundPort {
public:
    void Play(const char16_t* name) override { tavrin::sound::play(name, 1.0f, 0.0f); }
};

}  // namespace

SystemMenuPort& SystemMenuPort::Plain() {
    static PlainSystemMenu plain;
    return plain;
}

ScenarioWindowPort& ScenarioWindowPort::Plain() {
    static PlainScenario plain;
    return plain;
}

DisguisePort& DisguisePort::Plain() {
    static PlainDisguise plain;
    return plain;
}

ShellDialogPort& ShellDialogPort::Plain() {
    static PlainDialogs plain;
    return plain;
}

WindowSoundPort& WindowSoundPort::Plain() {
    static DeviceSound plain;
    return plain;
}

void InstallShellPorts() {
    // Static because the port is handed over by address and must outlive this call. A second call
    // would install the same object again.
    static DeviceSound sound;
    InstallPort<WindowSoundPort>(&sound);
}

bool DisguiseIsUp() {
    // Without the hook the disguise counts as down, so MainWndProc never offers it a message.
    const auto& up = ShellHooks().frame.disguise_up;
    return up && up();
}
