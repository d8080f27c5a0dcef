#pragma once

// The scenario's port to the system menu and its windows (save, load, quick
// save and load): what the window bar's buttons and keys open, and whether a
// system window holds the scenario's input. Absent, no window opens; whether
// a system window is open is then the shell's frame hook's answer
// (app/shell_hooks.h), which the mode core reads too.

#include <string_view>

#include "base/ports.h"

class SystemWindowPort {
public:
    static constexpr PortId kPortId = PortId::kSystemWindows;
    static SystemWindowPort& Plain();

    virtual ~SystemWindowPort() = default;

    // True when a system window (the system menu and its pages) is open.
    virtual bool SystemWindowOpen() = 0;
    // Marks the gallery picture `file` as seen (not saved now).
    virtual void SetMeFlag(std::u16string_view file) = 0;
    virtual bool SaveOrLoadMenuOpen() = 0;
    virtual bool CanOpenSystemMenu() = 0;
    virtual bool QuickSaveExists() = 0;
    // True when the system menu opened (or its windows closed).
    virtual bool ToggleSystemMenu() = 0;
    // True when a system window was open.
    virtual bool CloseSystemWindows() = 0;
    // Closes every system window as leaving, a script's save or load window
    // too: the scenario's shut-down, after which none may stand over the
    // next scene.
    virtual void ForceCloseSystemWindows() = 0;
    // The save and load menus: modal unless a script opens them (a script's
    // menu is a plain one), the save menu with its mode tabs when asked.
    // False, and nothing opens, while a plain save or load menu is open or
    // when the window could not be made.
    virtual bool OpenSaveMenu(bool from_script, bool mode_tabs) = 0;
    virtual bool OpenLoadMenu(bool from_script) = 0;
    virtual void QuickSave() = 0;
    virtual void QuickLoad() = 0;
};

inline SystemWindowPort& SystemWindows() {
    return GetPort<SystemWindowPort>();
}
