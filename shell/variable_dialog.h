#pragma once

// The script variable list (template 129, "Value List"): a modeless
// debugging window that shows the variables named in "_variable.esc" with
// their values in decimal and hexadecimal and their comments. The scenario
// opens it when the player types "checkvar" in a window and refreshes it at
// every script step (DialogPort, script/state/dialog_port.h).
//
// It lives in a window of its own at the lower right of the work area, with
// a dialog system of its own: the game's loop dispatches that window's
// messages to it (its input, its close box, its size), it draws itself
// when something changed, and it gives the activation back to the main
// window, so the game keeps its input.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog/dialog_backend.h"
#include "platform/dialog/dialog_system.h"
#include "platform/dialog/dialog_template.h"
#include "script/state/dialog_port.h"
#include "shell/variable_index.h"

namespace shell {

inline constexpr std::int32_t kVariableList = 1202;
// WM_USER: read the values again.
inline constexpr std::uint32_t kRefreshVariables = 0x0400;

platform::dialog::dialog_template VariableListTemplate();

struct VariableDialogConfig {
    // The template font of `points`.
    std::function<platform::dialog::font_ptr(float points)> template_font;
    // The DPI scale of the screen.
    std::function<float()> dpi_scale;
    // Makes the window the list shows in: its title, client size, the
    // place of its top-left corner on the screen, and the procedure that
    // must see every message dispatched to it. Null when it cannot be made.
    std::function<std::unique_ptr<platform::dialog::backend>(
        const std::u16string& title, platform::dialog::size size, platform::dialog::point at,
        std::function<std::intptr_t(void*, std::uint32_t, std::uintptr_t, std::intptr_t)>
            procedure)>
        make_window;
    // The work area on the screen (its usable bounds).
    std::function<platform::dialog::rect()> work_area;
    // Shows the list's window and gives the activation back to the game's
    // window.
    std::function<void(platform::dialog::backend& window)> activate_main_window;
    // The value of a script variable (GetScriptVar).
    std::function<std::int32_t(const std::string& name)> value_of;
};

class VariableDialog final : public DialogPort {
public:
    explicit VariableDialog(VariableDialogConfig config);
    ~VariableDialog() override;
    VariableDialog(const VariableDialog&) = delete;
    VariableDialog& operator=(const VariableDialog&) = delete;

    // DialogPort: opens the list (nothing while it is open), tells whether
    // it is open, and reads the values again.
    void OpenVariableDialog() override;
    bool VariableDialogOpen() override;
    void RefreshVariableDialog() override;

    // Closes the window now (shut-down).
    void Close();

    // The open list's dialog system and dialog (null while closed).
    platform::dialog::dialog_system* system() { return system_.get(); }
    platform::dialog::handle dialog() const { return dialog_; }
    platform::dialog::backend* window() { return backend_.get(); }
    // The names and comments read when the list opened.
    const std::vector<VariableIndexEntry>& entries() const { return entries_; }

    // Every message dispatched to the list's window (the game's loop).
    std::intptr_t WindowMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                                std::intptr_t lparam);

private:
    std::intptr_t Procedure(platform::dialog::handle dialog, std::uint32_t message,
                            std::uintptr_t wparam, std::intptr_t lparam);
    void Init(platform::dialog::handle dialog);
    void Refresh(platform::dialog::handle dialog);
    // Drops a session whose dialog went (its window cannot go while it
    // handles its own message).
    void CollectClosed();

    VariableDialogConfig config_;
    std::unique_ptr<platform::dialog::backend> backend_;
    std::unique_ptr<platform::dialog::dialog_system> system_;
    platform::dialog::handle dialog_ = nullptr;
    // Closed by the user: the dialog goes with its window at the next call.
    platform::dialog::handle closed_ = nullptr;
    std::vector<VariableIndexEntry> entries_;
    struct FontState;
    std::unique_ptr<FontState> font_;
};

}  // namespace shell
