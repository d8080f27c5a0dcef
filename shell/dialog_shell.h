#pragma once

// The shell's dialogs: the one object that owns the dialog system while
// dialogs are open, the dialog templates, the modal refresh timers, the
// explanation tables, the settings sheet's state and its pages' slots.
//
// The program makes one (shell/shell_install.h); tests make their own with
// their own clock, settings and back end. A dialog session lasts from the
// first dialog that opens to the last that closes: the dialog system and
// its back end live that long, so the back end always matches what shows
// the dialogs (over the device once it exists, in a window of their own
// before).

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/dialog/dialog_backend.h"
#include "platform/dialog/dialog_system.h"
#include "platform/dialog/dialog_template.h"

struct ShellSettings;

namespace shell {

using platform::dialog::handle;

// An explanation table of a page: (control id, text) pairs, ending with
// {2, application text 14}.
using ExplanationTable = std::vector<std::pair<std::int32_t, const char16_t*>>;

// One page of the settings sheet: its template and a maker of its
// procedure (a new procedure, with its own state, for every page window).
struct OptionsPageSlot {
    std::int32_t template_number = 0;
    std::function<platform::dialog::procedure_fn()> make_procedure;
};

struct DialogShellConfig {
    // The options the dialogs read ("BalloonEnable", "BalloonTime").
    ShellSettings* settings = nullptr;
    // Seconds, never decreasing (GetHighResolutionTime).
    std::function<double()> clock;
    // Recycles the per-thread work buffers (RefreshWorkStringBuffer).
    std::function<void()> refresh_work_buffers;
    // The DPI scale of the screen the dialogs show on.
    std::function<float()> dpi_scale;
    // The main window (messages 1046 go to it).
    std::function<void*()> main_window;
    // The dialogs' template font of `points`.
    std::function<platform::dialog::font_ptr(float points)> template_font;
    // Makes the back end for a session whose first dialog is `first`; null
    // for none. Unused when `backend` is given.
    std::function<std::unique_ptr<platform::dialog::backend>(
        const platform::dialog::dialog_template& first)>
        make_backend;
    // A back end for every session, kept by the caller (tests).
    platform::dialog::backend* backend = nullptr;
};

class DialogShell {
public:
    explicit DialogShell(DialogShellConfig config);
    ~DialogShell();
    DialogShell(const DialogShell&) = delete;
    DialogShell& operator=(const DialogShell&) = delete;

    const DialogShellConfig& config() const { return config_; }
    const ShellSettings& settings() const;
    double Now() const;

    platform::dialog::template_book& templates() { return templates_; }

    // --- Sessions -------------------------------------------------------
    // The dialog system of the open session, starting one when none is
    // open (for `first`); null when no back end can be made.
    platform::dialog::dialog_system* Begin(const platform::dialog::dialog_template& first);
    // Ends the session when no dialog is left.
    void EndIfIdle();
    // The open session's dialog system, or null.
    platform::dialog::dialog_system* system() { return system_.get(); }

    // Runs template `number` modally over `owner` with `procedure`; -1 when
    // the template is unknown or the dialogs cannot be shown. The caller
    // brackets it with EnableDialogBox where the dialog shows over the
    // device.
    std::intptr_t RunModal(std::int32_t number, void* owner,
                           platform::dialog::procedure_fn procedure, std::intptr_t param);

    // Tests and tools: called by the modal loops whenever the queue is empty,
    // and every message a dialog procedure receives, in every session.
    void SetDriver(std::function<void()> driver);
    void SetTrace(std::function<void(const platform::dialog::trace_entry&)> trace);

    // --- Modal refresh timers ------------------------------------------
    // A 100 ms timer per dialog window that recycles the work buffers while
    // a dialog's loop keeps the main loop from running; the last one to
    // stop recycles them once more.
    void StartModalRefreshTimer(handle window);
    void StopModalRefreshTimer(handle window);
    std::size_t ModalRefreshTimerCount() const;

    // --- Explanation tables ---------------------------------------------
    // The table of page `page`, made from (control, application text) pairs
    // on the first call of the run and kept.
    const ExplanationTable& Explanations(
        std::int32_t page, std::initializer_list<std::pair<std::int32_t, std::uint32_t>> pairs);

    // --- The settings sheet ---------------------------------------------
    struct SheetState {
        handle page = nullptr;  // the page shown, null when none
        int selected = 0;       // the tab selected (0..4)
    };
    SheetState& sheet() { return sheet_; }
    // The page slots in tab order (Sound, Message, Voice, Other Settings,
    // System Information); an empty slot gives no page.
    std::array<OptionsPageSlot, 5>& pages() { return pages_; }

    // --- The repaint subclass -------------------------------------------
    // The window that has it now (SetRepaintSubclass), null when none.
    handle& repaint_window() { return repaint_window_; }

private:
    void OnRefreshTimer();

    DialogShellConfig config_;
    platform::dialog::template_book templates_;
    std::unique_ptr<platform::dialog::backend> owned_backend_;
    std::unique_ptr<platform::dialog::dialog_system> system_;
    std::function<void()> driver_;
    std::function<void(const platform::dialog::trace_entry&)> trace_;

    mutable std::mutex refresh_lock_;  // guards the two below
    std::unordered_map<handle, std::uintptr_t> refresh_timers_;
    double next_refresh_ = 0.0;

    std::map<std::int32_t, ExplanationTable> explanations_;
    SheetState sheet_;
    std::array<OptionsPageSlot, 5> pages_;
    handle repaint_window_ = nullptr;
};

// Control 2 of the explanation tables' last pair, which no page has.
inline constexpr std::int32_t kExplanationEndControl = 2;
inline constexpr std::uint32_t kExplanationEndText = 14;

}  // namespace shell
