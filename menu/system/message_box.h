#pragma once

// The in-game message box: a system window with the lines of a text and the
// buttons of a message-box type, answering with the Windows answer codes
// (IDOK 1 ... IDCONTINUE 11) through its callback. It never blocks. While
// the system menu is disabled (the program is quitting) it shows the
// platform's message box instead and answers one message later.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "menu/system/system_window.h"

namespace menu2 {

// A flag of this program, not of the platform: no "se002" on Cancel or No.
inline constexpr std::uint32_t MB_SILENT = 0x10000000u;

// Shortcut and Space key states.
enum : std::int32_t {
    kKeyJustPressed = 0,
    kKeyHeld = 1,
    kKeyJustReleased = 2,
    kKeyUp = 3,
    kKeyReset = 4,
};

class messagebox_t : public toplevel_menu_ex {
public:
    using Callback = std::function<void(int)>;

    // `text` and `caption` may be null. The creator pushes the box at once.
    messagebox_t(bool modal, const char16_t* text, const char16_t* caption, std::uint32_t type,
                 Callback callback);
    ~messagebox_t() override;

    void on_decide(CMenu2& menu, bool decided, const GridT<int, int>* cell,
                   bool byPointer) override;
    bool handle_message(void* window, std::uint32_t message, std::uintptr_t wparam,
                        std::intptr_t lparam) override;
    SystemWindowKind kind() const override { return SystemWindowKind::kMessageBox; }

    // Closes the box and calls the callback with `code` (callers outside the
    // box never need it).
    void answer(int code);

    bool ok_only() const { return ok_only_; }
    bool silent() const { return silent_; }
    bool system_box() const { return system_box_; }
    std::int32_t pressed_row() const { return pressed_row_; }

    // The integer answer in an item's userData; false when it holds none.
    static bool ItemAnswer(const CMenu2Item& item, int* out);

private:
    Callback callback_;
    int system_result_ = 0;
    bool ok_only_ = false;
    bool silent_ = false;
    bool system_box_ = false;
    bool cancel_answers_cancel_ = false;
    bool cancel_answers_no_ = false;
    std::int32_t pressed_row_ = -1;
};

// The quit question's box: the same behaviour, its own kind.
class end_messagebox_t : public messagebox_t {
public:
    using messagebox_t::messagebox_t;
    SystemWindowKind kind() const override { return SystemWindowKind::kEndMessageBox; }
};

// Makes a box and pushes it; the box is returned for callers that want to
// look at it.
std::shared_ptr<messagebox_t> ShowMessageBox(bool modal, const char16_t* text,
                                             const char16_t* caption, std::uint32_t type,
                                             messagebox_t::Callback callback);

// The shared key states (tests).
std::int32_t MessageBoxKeyState(std::uint32_t vk);

}  // namespace menu2
