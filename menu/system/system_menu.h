#pragma once

// The in-game system menu: one column of seven entries (save, load, switch
// screen mode, settings, return to title, exit, back). Save and load open
// their windows on top of it; the others send commands of the main window's
// menu. It is a session window (modal): it and everything opened from it
// close together. User-interface thread only.

#include <cstdint>
#include <memory>

#include "menu/system/system_flows.h"
#include "menu/system/system_window.h"

namespace menu2 {

// The system menu's own message: relabel the screen-mode entry.
inline constexpr std::uint32_t kMsgSystemMenuRelabel = 0x455;

// Entry ids in the items' user data (0: a disabled entry).
enum SystemMenuEntry : std::int32_t {
    kEntryDisabled = 0,
    kEntrySave = 1,
    kEntryLoad = 2,
    kEntryBack = 3,
    kEntryScreenMode = 4,
    kEntrySettings = 5,
    kEntryTitle = 7,
    kEntryExit = 8,
};

class system_menu_t final : public toplevel_menu_ex {
public:
    // Builds the entries; their enabled states are fixed here.
    explicit system_menu_t(SystemFlows& flows);
    ~system_menu_t() override;

    void on_decide(CMenu2& menu, bool decided, const GridT<int, int>* cell,
                   bool byPointer) override;
    bool handle_message(void* window, std::uint32_t message, std::uintptr_t wparam,
                        std::intptr_t lparam) override;
    SystemWindowKind kind() const override { return SystemWindowKind::kSystemMenu; }

    // The id in an entry's user data; false when it holds no integer.
    static bool EntryId(const CMenu2Item& item, std::int32_t* out);

private:
    void Relabel();

    SystemFlows& flows_;
};

// Posts WM_MOUSEMOVE to `window` with the mouse-key flags and the pointer
// in the window's client coordinates (the widgets' last pointer position
// when it cannot be read).
void PostMouseMoveAtCursor(void* window);

// The window factory of the flows: save and load windows built without a
// cell, and the system menu.
SystemWindowFactory MakeSystemWindowFactory(SystemFlows& flows);

}  // namespace menu2
