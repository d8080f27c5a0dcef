/*
 * Lets a test work the shell's dialogs from inside the blocking calls that open them. A test hands
 * its script to Drive and then opens a dialog; the script's steps run within the modal loop, queue
 * input for the main window and have to bring the dialog to its end. The dialog system exists just
 * while a dialog is up, so handles are looked up inside the steps. What the shell and the pages
 * did is read afterwards from the recorded events, the message queue, the refresh count and the
 * log.
 */
#pragma once

// The shell's dialogs over the recording device: the main window gives the
// dialogs their input (synthetic events through the window system's queue),
// the headless back end shows them, and the clock, the settings and the
// work-buffer refresh are the test's. Kit pages stand in for the settings
// pages: each records its initialisation, destruction and DPI messages.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/shell_fixture_device.h"
#include "base/store/registry.h"
#include "platform/dialog/dialog_backend.h"
#include "platform/dialog/dialog_system.h"
#include "platform/input_events.h"
#include "shell/dialog_framework.h"
#include "shell/dialog_shell.h"
#include "shell/dialog_templates.h"
#include "shell/options_sheet.h"
#include "support/dialog_script.h"

namespace shell_dialog_testing {

namespace dlg = platform::dialog;

// The kit pages' option and its explanation (application text 15).
inline constexpr std::int32_t kKitOption = 1100;

// The shell is given pointers to the settings and the back end, and callbacks that read this
// object. A test can therefore change the clock or a setting at a moment of its choosing, even
// while a dialog is open.
class ShellDialogTest : public shell_testing::RecordedShell {
protected:
    void SetUp() override {
        RecordedShell::SetUp();
        // The window has to exist before the back end is told to take its input from it.
        MakeWindowAndDevice();
        backend_.set_input_window(Shell.MainWindow);
        settings_ = DefaultShellSettings();
        shell::DialogShellConfig config;
        config.settings = &settings_;
        // Read anew at each call, so a step moves time by assigning to clock_; real time plays no
        // part.
        config.clock = [this] { return clock_; };
        config.refresh_work_buffers = [this] { ++refreshes_; };
        config.dpi_scale = [this] { return dpi_scale_; };
        config.main_window = [] { return Shell.MainWindow; };
        config.backend = &backend_;
        shell_ = std::make_unique<shell::DialogShell>(config);
        shell_->SetTrace([this](const dlg::trace_entry& e) { trace_.push_back(e); });
        for (std::size_t i = 0; i < 5; ++i)
            AddKitPage(i);
        // Throws away what the set-up queued, so that a test's counts start at zero.
        Drain();
    }
    void TearDown() override {
        // The shell goes first, while the window, the back end and the settings it refers to still
        // exist; then the synthetic input is cleared so that none reaches the next test.
        shell_.reset();
        platform::input::testing::reset();
        RecordedShell::TearDown();
    }

    // Dereferences the shell's pointer, so it may be used just while a dialog is running. Code
    // that can run earlier or later tests shell_->system() first.
    dlg::dialog_system& System() { return *shell_->system(); }

    // Page slot `tab` takes a kit page of its own template number.
    void AddKitPage(std::size_t tab) {
        // Taking the number from the shell's own page table keeps the commands and tabs working as
        // they are; what changes is the content behind the number.
        const std::int32_t number = shell::kOptionsPages[tab].template_number;
        dlg::dialog_template t;
        t.number = number;
        t.units = shell::kOptionsPageUnits;
        t.style = dlg::style::child | dlg::style::visible;
        t.controls = {dlg::control_template{
            kKitOption, dlg::control_kind::check_box, dlg::units(10, 10, 120, 12),
            dlg::style::visible | dlg::style::tab_stop, u"Kit option"}};
        shell_->templates().add(t);
        // The slot holds a maker, which gives a new procedure each time it is called. The number
        // is captured by value because it is local to this function.
        shell_->pages()[tab] = {number, [this, number] { return KitProcedure(number); }};
    }

    // Writes the page's life into events_ in the order it happens, which is what the tests on page
    // order and DPI compare.
    dlg::procedure_fn KitProcedure(std::int32_t number) {
        return [this, number](dlg::handle h, std::uint32_t m, std::uintptr_t wp,
                              std::intptr_t lp) -> std::intptr_t {
            const std::string page = std::to_string(number);
            switch (m) {
                case WM_INITDIALOG:
                    events_.push_back("init " + page);
                    // Ties the page to the sheet and then gives its option an explanation, which
                    // the tooltip tests hover over.
                    shell::AttachPageToSheet(*shell_, h);
                    shell::AttachExplanations(*shell_, h,
                                              shell_->Explanations(number, {{kKitOption, 15}}));
                    // Posted and not sent, so it arrives after initialisation has returned. Both
                    // parameters are 0, which tells it apart from a message the sheet sends.
                    System().post_message(h, shell::kPageDpiChanged, 0, 0);
                    return 1;
                case WM_DESTROY:
                    events_.push_back("destroy " + page);
                    return 1;
                default:
                    if (m == shell::kPageDpiChanged) {
                        // Logs the high word of the first parameter and then the second: (144 <<
                        // 16) | 144 with 1 gives "144 1".
                        events_.push_back("1049 " + page + " " + std::to_string(wp >> 16) + " " +
                                          std::to_string(lp));
                        return 1;
                    }
                    return 0;
            }
        };
    }

    // A procedure that ends its dialog on IDOK and IDCANCEL with that id,
    // after `also` saw the message.
    dlg::procedure_fn Ending(std::function<void(dlg::handle, std::uint32_t)> also = {}) {
        // `also` is captured by value, so the procedure may outlive the function object passed in.
        return [this, also](dlg::handle h, std::uint32_t m, std::uintptr_t wp,
                            std::intptr_t) -> std::intptr_t {
            // The default is an empty function, and calling an empty std::function throws.
            if (also)
                also(h, m);
            // The low word of a command's first parameter is the control's id; the high word
            // carries the notification and is masked off.
            const auto id = static_cast<std::int32_t>(wp & 0xFFFF);
            if (m == WM_COMMAND && (id == IDOK || id == IDCANCEL)) {
                System().end_dialog(h, id);
                return 1;
            }
            return 0;
        };
    }

    // Input of the main window, as the window system sends it.
    dlg::point Centre(dlg::handle h) {
        const dlg::rect r = System().screen_rect(h);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void MoveTo(dlg::point p) {
        platform::input::testing::push_mouse_motion(Shell.MainWindow, p.x, p.y, 0, 0);
    }
    void ClickAt(dlg::point p) {
        // The pointer is moved first, so that the target is already under it when the button goes
        // down.
        MoveTo(p);
        platform::input::testing::push_mouse_button(Shell.MainWindow, 1, true, p.x, p.y);
        platform::input::testing::push_mouse_button(Shell.MainWindow, 1, false, p.x, p.y);
    }
    void Click(dlg::handle h) { ClickAt(Centre(h)); }
    void Key(const char* name) {
        // A press followed by its release; both are queued and take effect when the modal loop
        // next reads its input.
        platform::input::testing::push_key(name, true, false, false, Shell.MainWindow);
        platform::input::testing::push_key(name, false, false, false, Shell.MainWindow);
    }
    void Type(const std::string& utf8) {
        platform::input::testing::push_text(Shell.MainWindow, utf8);
    }

    // The script drives every modal loop of the shell's dialogs; giving up
    // ends them all.
    void Drive(dialog_testing::Script& script) {
        // When the script gives up, every dialog on the modal stack is ended, because nested
        // dialogs each hold a waiting call. The result -2 differs from the sheet's normal 0, and
        // finished() reports the script as incomplete.
        shell_->SetDriver(script.Driver([this] {
            if (dlg::dialog_system* s = shell_->system()) {
                for (dlg::handle h : s->modal_stack())
                    s->end_dialog(h, -2);
            }
        }));
    }

    // Opens the sheet at `command`, then runs the steps, each once its
    // condition holds, and closes the sheet.
    struct Step {
        // `ready` is asked until it holds and `act` then runs once; both get the page that is
        // current at that moment.
        const char* what;
        std::function<bool(dlg::handle page)> ready;
        std::function<void(dlg::handle page)> act;
    };
    // The script waits for a page, takes the steps in order and closes the sheet. The page's
    // handle is fetched again for each call, so a step still gets the right page after a tab
    // switch. The lambdas refer to elements of `steps`, which live until the sheet has closed.
    void WithPage(std::uint16_t command, std::vector<Step> steps) {
        dialog_testing::Script script;
        script.When(
            "the page", [&] { return Sheet() != nullptr && shell_->sheet().page != nullptr; },
            [] {});
        for (Step& step : steps) {
            script.When(
                step.what, [&] { return step.ready(shell_->sheet().page); },
                [&] { step.act(shell_->sheet().page); });
        }
        script.When(
            "closing", [] { return true; }, [&] { Click(SheetItem(shell::kSheetClose)); });
        Drive(script);
        shell::OpenOptionsSheet(*shell_, Shell.MainWindow, command);
        EXPECT_TRUE(script.finished()) << script.failure;
    }
    // For steps that have nothing to wait for.
    static bool Always(dlg::handle) { return true; }

    dlg::handle Item(dlg::handle page, std::int32_t id) { return System().item(page, id); }
    // The screen point at `fraction` of a slider's channel.
    dlg::point SliderPoint(dlg::handle slider, double fraction) {
        // The channel is given relative to the slider, so the slider's screen position is added.
        // The 0.5 rounds to the nearest pixel: 0.25 of a width of 101 is 25.25, which becomes 25.
        const dlg::rect channel = System().slider_channel_rect(slider);
        const dlg::rect on_screen = System().screen_rect(slider);
        return {on_screen.left + channel.left + static_cast<int>(fraction * channel.width() + 0.5),
                on_screen.top + (channel.top + channel.bottom) / 2};
    }
    // Half a click, for drags: the button stays down until Release.
    void Press(dlg::point p) {
        MoveTo(p);
        platform::input::testing::push_mouse_button(Shell.MainWindow, 1, true, p.x, p.y);
    }
    // Does not move the pointer by itself; a drag calls MoveTo between Press and Release.
    void Release(dlg::point p) {
        platform::input::testing::push_mouse_button(Shell.MainWindow, 1, false, p.x, p.y);
    }

    // Gives no value when the entry cannot be read or is not 4 bytes long, so a missing setting
    // cannot be mistaken for a stored 0.
    std::optional<std::uint32_t> StoredDword(const char16_t* section, const char16_t* name) {
        std::uint32_t value = 0;
        std::uint32_t size = 0;
        if (RegReadValue(section, name, &value, 4, &size) && size == 4)
            return value;
        return std::nullopt;
    }

    // Null before the sheet opens and after it has closed, which makes it fit for a script's
    // condition.
    dlg::handle Sheet() { return shell_->system() ? System().find_dialog(131) : nullptr; }
    dlg::handle SheetItem(std::int32_t id) { return System().item(Sheet(), id); }

    // Takes every queued message; returns how many went to the main window
    // with `id`.
    int Drain(std::uint32_t id = 0) {
        // Messages with other ids are removed as well and cannot be counted later. With the
        // default id of 0 the queue is emptied and the result is 0.
        int count = 0;
        platform::window::message m;
        while (platform::window::peek_message(&m, true)) {
            if (id != 0 && m.id == id && m.window == Shell.MainWindow)
                ++count;
        }
        return count;
    }

    // Reads the whole log, so the number grows over a test: two after a nested pair, three once a
    // stray disable follows.
    int Warnings() const {
        int count = 0;
        for (const std::u16string& l : LogLines()) {
            if (l.starts_with(u"EnableDialogBox(true): warning: ") ||
                l.starts_with(u"EnableDialogBox(false): warning: ")) {
                ++count;
            }
        }
        return count;
    }

    ShellSettings settings_;
    // In seconds, and still until a test moves it.
    double clock_ = 0.0;
    float dpi_scale_ = 1.0f;
    int refreshes_ = 0;
    dlg::headless_backend backend_;
    std::unique_ptr<shell::DialogShell> shell_;
    std::vector<dlg::trace_entry> trace_;
    std::vector<std::string> events_;
};

}  // namespace shell_dialog_testing
