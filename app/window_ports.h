#pragma once

// The main window's neighbours above the shell, one port each: the system
// menu with the save, load, title and quit flows; the scenario (its flags,
// modes, backlog and older menus); the disguise window; and the shell's
// dialogs; and the window's sound effects. The folder that implements a
// neighbour installs its port (base/ports.h); until then the plain answers
// stand in, and each absent neighbour is logged once when it is first
// asked.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/ports.h"

class WindowMenu;

class SystemMenuPort {
public:
    static constexpr PortId kPortId = PortId::kWindowSystemMenu;
    // No window opens, nothing is saved or loaded, and the quit request
    // closes at once.
    static SystemMenuPort& Plain();

    virtual ~SystemMenuPort() = default;
    // The save and load service: slot command `command` (40200-40499) with
    // mode 1 (load), -1 (save) or 0 (as the command says).
    virtual void SaveOrLoadByCommand(void* window, std::int32_t command, std::int32_t mode) = 0;
    // The game's quit request: asks and, when confirmed, posts message 1034.
    // Plain: posts 1034 at once.
    virtual void AskQuit(void* window) = 0;
    virtual void AskReturnToTitle(void* window) = 0;
    virtual bool IsQuitBoxOpen() = 0;
    // True when the system menu opened.
    virtual bool ToggleSystemMenu() = 0;
    virtual bool CanOpenSystemMenu() = 0;
    virtual bool IsSaveLoadMenuOpen() = 0;
    // A message box of the system windows is open.
    virtual bool IsMessageBoxOpen() = 0;
    // The system menu or one of its windows is open. Plain: the shell's
    // frame hook "system_window_open".
    virtual bool SystemWindowOpen() = 0;
    virtual bool QuickSaveExists() = 0;
    // Fills the load and save slot items (40200-40499) of `menu`.
    virtual void UpdateSaveMenu(WindowMenu& menu) = 0;
};

class ScenarioWindowPort {
public:
    static constexpr PortId kPortId = PortId::kWindowScenario;
    static ScenarioWindowPort& Plain();

    virtual ~ScenarioWindowPort() = default;
    // System flag `n` (0..31) of the scenario.
    virtual bool SystemFlag(int n) = 0;
    virtual void ToggleFastForward() = 0;
    virtual void ToggleAutoFeed() = 0;
    virtual void OpenBacklog() = 0;
    virtual bool BacklogOpen() = 0;
    virtual std::size_t BacklogEntries() = 0;
    // Every older menu is hidden.
    virtual bool OlderMenusHidden() = 0;
    // The older menus' share of the window procedure: true when they
    // handled the message.
    virtual bool MenuWindowHook(void* window, std::uint32_t message, std::uintptr_t wparam,
                                std::intptr_t lparam) = 0;
    // The scenario's state dump into the log.
    virtual void DumpState() = 0;
    virtual void RestartScript() = 0;
    // While time stands still: the animation sounds and the voices stop.
    virtual void StopAnimationSoundsAndVoices() = 0;
};

class DisguisePort {
public:
    static constexpr PortId kPortId = PortId::kDisguise;
    static DisguisePort& Plain();

    virtual ~DisguisePort() = default;
    // The disguise can be put up at all.
    virtual bool Available() = 0;
    // The disguise window sees every message first while it is up; 0 ends
    // the message there.
    virtual std::intptr_t SeeMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                                     std::intptr_t lparam) = 0;
    // Puts the disguise up or takes it down.
    virtual void Toggle() = 0;
    // The disguise's exit question: 1 (No) keeps the window, 0 (Yes) closes.
    virtual int AskExit() = 0;
    // The show command for minimising the fullscreen window, as the current
    // disguise (or the one being set up) filters it.
    virtual int Filter(int show_command) = 0;
};

// The dialogs run modally. The window puts dialog 130 and the popup inside
// EnableDialogBox; the others switch the device's dialog mode themselves.
// The window refreshes the key state after each.
class ShellDialogPort {
public:
    static constexpr PortId kPortId = PortId::kShellDialogs;
    static ShellDialogPort& Plain();

    virtual ~ShellDialogPort() = default;
    virtual std::intptr_t AboutVersion(void* owner) = 0;  // dialog 128
    // Dialog 130 after the screen mode `mode` failed: IDNO (7) ends the game.
    virtual std::intptr_t ScreenModeFailure(void* owner, std::int32_t mode) = 0;
    // Dialog 142: uploads the screenshot `path`.
    virtual std::intptr_t UploadScreenshot(void* owner, const std::u16string& path) = 0;
    // The settings sheet at the page of `command` (41011-41015, 41050, 41051).
    virtual std::intptr_t OpenOptionsSheet(void* owner, std::uint16_t command) = 0;
    virtual std::intptr_t SupportMail(void* owner) = 0;
    // Shows `menu` as a popup at (x, y) of `owner`'s client area and returns
    // the chosen command, 0 for none. Plain: the shell's own choice
    // (app/menu_tracker.h), centred on the point.
    virtual std::uint32_t TrackPopupMenu(void* owner, WindowMenu& menu, int x, int y) = 0;
};

// The window's sound effects: plays one once by name at the effective
// effect level. The program installs the sound device's (InstallShellPorts);
// plain: the sound device's too (tavrin::sound::play).
class WindowSoundPort {
public:
    static constexpr PortId kPortId = PortId::kWindowSound;
    static WindowSoundPort& Plain();

    virtual ~WindowSoundPort() = default;
    virtual void Play(const char16_t* name) = 0;
};

// The installed ports or their plain answers.
inline SystemMenuPort& SystemMenu() {
    return GetPort<SystemMenuPort>();
}
inline ScenarioWindowPort& ScenarioWindow() {
    return GetPort<ScenarioWindowPort>();
}
inline DisguisePort& Disguise() {
    return GetPort<DisguisePort>();
}
inline ShellDialogPort& ShellDialogs() {
    return GetPort<ShellDialogPort>();
}
inline void PlayWindowSound(const char16_t* name) {
    GetPort<WindowSoundPort>().Play(name);
}

// Installs the shell's own ports: the window's sound effects (once, before
// start-up).
void InstallShellPorts();

// The disguise window is up (the shell's frame hook "disguise_up").
bool DisguiseIsUp();
