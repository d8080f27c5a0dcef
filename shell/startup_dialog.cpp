// The start-up configuration dialog: its template, the web-view environment
// slot and data folder, the pages of its two tabs and its procedure.

#include "shell/startup_dialog.h"

#include <memory>
#include <system_error>

#include "app/window_menu.h"
#include "base/log.h"
#include "base/text/dialog_texts.h"
#include "platform/format.h"
#include "platform/path.h"
#include "platform/window.h"
#include "shell/dialog_shell.h"
#include "shell/dialog_utilities.h"
#include "shell/options_sheet.h"

namespace shell {

namespace {

using platform::dialog::control_kind;
using platform::dialog::control_template;
using platform::dialog::dialog_system;
using platform::dialog::units;
namespace style = platform::dialog::style;

constexpr std::uint32_t kLoadingText = 88;
constexpr std::uint32_t kStartText = 89;
constexpr std::uint32_t kNoticeTabText = 50;
constexpr std::uint32_t kSettingsTabText = 51;
constexpr std::uint32_t kNoResolutionText = 197;
constexpr std::uint32_t kToolFailedText = 54;

}  // namespace

// Start begins disabled and is enabled by the start timer once the archives are ready. The key
// tool button begins both hidden and disabled, as it has no visible style.
platform::dialog::dialog_template StartupDialogTemplate() {
    platform::dialog::dialog_template t;
    t.number = kStartupDialog;
    t.caption = u"Startup Settings";
    t.units = units(0, 0, 379, 277);
    t.style = style::visible | style::caption | style::centre | style::system_menu;
    t.font_points = 9.0f;
    constexpr std::uint32_t kStop = style::visible | style::tab_stop;
    t.controls = {
        control_template{kStartButton, control_kind::button, units(247, 240, 125, 29),
                         kStop | style::default_button | style::disabled, u"Start"},
        control_template{kStartupTabs, control_kind::tab_control, units(5, 5, 369, 229), kStop,
                         u""},
        control_template{kManualLink, control_kind::link, units(257, 6, 114, 9), kStop,
                         u"<a>Display the Manual</a>"},
        control_template{kKeyToolButton, control_kind::button, units(147, 252, 95, 16),
                         style::tab_stop | style::disabled, u"Key customization"},
    };
    return t;
}

// --- The environment slot ---------------------------------------------------

WebEnvironmentSlot::State WebEnvironmentSlot::state() const {
    std::lock_guard<std::mutex> guard(lock_);
    return state_;
}

// Null unless the slot is ready, and null also when it is ready but creation failed. Callers
// therefore need only test the pointer to choose between the web view and the browser page. The
// returned reference keeps the environment alive after a Clear.
std::shared_ptr<WebEnvironment> WebEnvironmentSlot::Environment() const {
    std::lock_guard<std::mutex> guard(lock_);
    return state_ == State::ready ? environment_ : nullptr;
}

// Must run before creation is requested: Complete reports a window only if it finds the slot
// waiting. Any environment held before is dropped.
void WebEnvironmentSlot::Wait(handle window) {
    std::lock_guard<std::mutex> guard(lock_);
    state_ = State::waiting;
    waiting_ = window;
    environment_.reset();
}

// Records the outcome and returns the window to tell, or null if no one is waiting. Failure also
// ends in `ready`, but with no environment: waiting for window W, a failed result returns W, and
// Environment then gives null.
handle WebEnvironmentSlot::Complete(HRESULT result, std::shared_ptr<WebEnvironment> environment) {
    std::lock_guard<std::mutex> guard(lock_);
    // After Clear the state is empty, so a late completion names no window and the closed dialog
    // gets no message. Its environment is still kept for the next dialog.
    const handle noted = state_ == State::waiting ? waiting_ : nullptr;
    waiting_ = nullptr;
    if (SUCCEEDED(result) && environment) {
        environment_ = std::move(environment);
        state_ = State::ready;
    } else if (state_ != State::ready) {
        // Reached only if the slot was not ready, so a late failure can't discard an environment
        // that already works.
        environment_.reset();
        state_ = State::ready;
    }
    return noted;
}

void WebEnvironmentSlot::Clear() {
    // Declared outside the locked block so that the last reference is let go after the lock is
    // released; code run by that release may then use the slot without a deadlock.
    std::shared_ptr<WebEnvironment> released;
    {
        std::lock_guard<std::mutex> guard(lock_);
        released = std::move(environment_);
        state_ = State::empty;
        waiting_ = nullptr;
    }
}

// Complete has released the lock before the message is posted. Posting, rather than calling the
// dialog, lets the tabs be built from the dialog's own message loop, whatever context the callback
// runs in.
void OnEnvironmentCreated(WebEnvironmentSlot& slot, HRESULT result,
                          std::shared_ptr<WebEnvironment> environment) {
    const handle noted = slot.Complete(result, std::move(environment));
    if (noted)
        platform::window::post_message(noted, kEnvironmentSettled, 0, 0);
}

// Finds or makes a folder for the web view's data and returns it, or an empty path on failure. An
// existing folder is reused; a name taken by something other than a folder is passed over for the
// next numbered one.
std::filesystem::path PrepareWebDataFolder(const std::filesystem::path& base) {
    std::error_code ec;
    // The weak form accepts a path whose last parts don't exist yet. If it fails, the path is only
    // tidied as text.
    std::filesystem::path folder = std::filesystem::weakly_canonical(base, ec);
    if (ec)
        folder = base.lexically_normal();
    const std::filesystem::path first = folder;
    for (unsigned counter = 1;; ++counter) {
        if (!std::filesystem::exists(folder, ec)) {
            // The result is judged by whether a folder is there afterwards, not by the return
            // value, which is false when someone else made the folder in between. A failure here
            // ends the search, as another number would not cure it.
            std::filesystem::create_directories(folder, ec);
            if (std::filesystem::is_directory(folder, ec))
                return folder;
            LogPrintfW(u"%s: %s \"%s\"", u"WebView2 data folder", ec.message(), folder.string());
            return {};
        }
        if (std::filesystem::is_directory(folder, ec))
            return folder;
        // The plain name is tested at counter 1, "_1" at counter 2, and so on, so the last name
        // tested ends in kDataFolderTries itself.
        if (counter > kDataFolderTries) {
            LogPrintfW(u"%s: %s \"%s\"", u"WebView2 data folder",
                       u"no usable folder after 1000 names", first.string());
            return {};
        }
        // Starts from the first name each time, giving "name_1", "name_2" and not "name_1_2". The
        // suffix extends the last path component and adds no level.
        folder = first;
        folder += "_" + std::to_string(counter);
    }
}

// --- Pages ------------------------------------------------------------------

handle CreateStartupPage(DialogShell& shell, const StartupDialogConfig& config,
                         WebEnvironmentSlot& slot, handle tabs, int index, std::intptr_t flag) {
    // Makes the page for a tab: 1 is the settings page, 0 the notice page. An unknown index, a
    // missing template or no dialog system gives null, which callers may store as "no page".
    dialog_system* system = shell.system();
    if (!system)
        return nullptr;
    if (index == 1) {
        const platform::dialog::dialog_template* t = shell.templates().find(kStartupSettingsPage);
        if (!t)
            return nullptr;
        return system->create_dialog(*t, tabs, MakeStartupSettingsPage(shell, config.settings),
                                     flag);
    }
    if (index != 0)
        return nullptr;
    // The local reference keeps the environment alive even if the slot is cleared while the page
    // is being made.
    if (std::shared_ptr<WebEnvironment> environment = slot.Environment()) {
        const platform::dialog::dialog_template* t = shell.templates().find(kInfoWebViewPage);
        if (!t)
            return nullptr;
        // The parameter and its reference live for the call.
        WebViewPageParam param{flag, std::move(environment)};
        return system->create_dialog(*t, tabs, MakeInfoWebViewPage(shell, config.info),
                                     reinterpret_cast<std::intptr_t>(&param));
    }
    // No environment is available, because creation failed or never started: the browser page
    // takes the web view's place.
    const platform::dialog::dialog_template* t = shell.templates().find(kInfoBrowserPage);
    if (!t)
        return nullptr;
    return system->create_dialog(*t, tabs, MakeInfoBrowserPage(shell, config.info), flag);
}

namespace {

// The dialog's procedure. Init starts the web environment and the start timer; the tabs appear
// only when kEnvironmentSettled arrives, whether creation succeeded or not. The Start button is
// held back separately until the archive events are set. The dialog ends with 1 to start and 2 to
// cancel, and Destroy undoes what Init and StartKeyTool set up.
class StartupDialog {
public:
    StartupDialog(DialogShell& shell, StartupDialogConfig config, StartupDialogState& process)
        : shell_(shell), state_(std::make_shared<State>(std::move(config), process)) {}

    std::intptr_t operator()(handle dialog, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) {
        dialog_system* system = shell_.system();
        if (!system)
            return 0;
        State& s = *state_;
        switch (message) {
            case WM_INITDIALOG:
                Init(*system, dialog);
                return 1;
            case WM_COMMAND: {
                // The low word is the control id; the high word holds the notification code.
                const auto id = static_cast<std::int32_t>(wparam & 0xFFFF);
                s.last_command = id;
                if (id == kStartButton) {
                    Start(*system, dialog);
                } else if (id == IDCANCEL) {
                    system->end_dialog(dialog, 2);
                } else if (id == kKeyToolButton) {
                    StartKeyTool(*system, dialog);
                } else {
                    return 0;
                }
                return 1;
            }
            case WM_NOTIFY: {
                const auto* header =
                    reinterpret_cast<const platform::dialog::notify_header*>(lparam);
                if (!header)
                    return 0;
                const auto from = static_cast<std::int32_t>(header->id_from);
                if (from == kStartupTabs && header->code == TCN_SELCHANGE) {
                    const handle tabs = system->item(dialog, kStartupTabs);
                    // The old page goes first, so two pages never share the tab area; only then is
                    // the new selection read and its page made.
                    DestroyPage(*system);
                    s.tab = system->tab_selection(tabs);
                    s.page = CreatePage(tabs, s.tab);
                    return 1;
                }
                if (from == kManualLink && header->code == NM_CLICK) {
                    OpenManual();
                    return 1;
                }
                return 0;
            }
            case WM_TIMER:
                Timer(*system, dialog, wparam);
                return 1;
            case WM_DPICHANGED: {
                const bool changed = s.font && s.font->apply_size(wparam, true, false);
                // The page has fonts of its own, so it is told of the new DPI and whether the
                // dialog's font changed. Posting lets this handler finish first.
                if (system->is_window(s.page))
                    system->post_message(s.page, kPageDpiChanged, wparam, changed ? 1 : 0);
                return 1;
            }
            case WM_CLOSE:
                system->end_dialog(dialog, 2);
                return 1;
            case WM_DESTROY:
                Destroy(*system, dialog);
                return 0;
            default:
                // Messages of the dialog's own: the first comes from Init or the environment
                // callback, the second from BuildTabs.
                if (message == kEnvironmentSettled) {
                    BuildTabs(*system, dialog);
                    return 1;
                }
                if (message == kFocusTabs) {
                    system->set_focus(system->item(dialog, kStartupTabs));
                    return 1;
                }
                return 0;
        }
    }

private:
    // Held through a shared pointer because the procedure object may be copied: all copies must
    // see the same page, timers and font. `process` is a reference to state that outlives one
    // dialog, such as the data folder, and must outlive this one.
    struct State {
        State(StartupDialogConfig c, StartupDialogState& p) : config(std::move(c)), process(p) {}
        StartupDialogConfig config;
        StartupDialogState& process;
        handle page = nullptr;
        int tab = 0;
        std::int32_t last_command = 0;
        std::optional<std::int64_t> tool;
        bool tool_timer = false;
        bool start_timer = false;
        std::unique_ptr<DialogFontHolder> font;
    };

    handle CreatePage(handle tabs, int index) {
        return CreateStartupPage(shell_, state_->config, state_->process.slot, tabs, index, 0);
    }

    // The check covers a page that was never made or is already gone; the handle is cleared either
    // way so it can't be used again.
    void DestroyPage(dialog_system& system) {
        if (system.is_window(state_->page))
            system.destroy_window(state_->page);
        state_->page = nullptr;
    }

    void Init(dialog_system& system, handle dialog) {
        State& s = *state_;
        DialogTarget target(system, dialog);
        const FontSpec description = ApplyDialogText(&target, "144");
        s.font = std::make_unique<DialogFontHolder>(system);
        s.font->apply(dialog, description, false, true);
        // The window system keeps no window icons: icon 100 has no place.
        system.set_text(dialog, s.config.product_name);
        system.show(system.item(dialog, kManualLink), false);

        // Comes before any tab exists, so the settings page finds the display settings loaded.
        if (s.config.load_display_settings)
            s.config.load_display_settings();

        // The button shows the loading text and can't be pressed until Timer finds all archive
        // events set; the timer looks every 100 ms.
        const handle start = system.item(dialog, kStartButton);
        system.set_text(start, ApplicationText(kLoadingText));
        system.enable(start, false);
        s.start_timer = system.set_timer(dialog, kStartTimer, 100);

        // An environment attempt is already settled, so nothing is requested. The message is
        // posted instead of calling BuildTabs, so the tabs are built after initialisation on this
        // path as well.
        if (s.process.slot.state() == WebEnvironmentSlot::State::ready) {
            system.post_message(dialog, kEnvironmentSettled, 0, 0);
        } else {
            // Prepared once and kept in the process state. An empty path from a failed attempt
            // counts as prepared too, so later dialogs don't search again.
            if (!s.process.data_folder) {
                s.process.data_folder =
                    PrepareWebDataFolder(s.config.data_folder_base ? s.config.data_folder_base()
                                                                   : std::filesystem::path());
            }
            // Must come before CreateEnvironment: the callback may run before that call returns,
            // and without a noted window it would post nothing and the tabs would never be built.
            s.process.slot.Wait(dialog);
            // Starts as a failure, so an empty folder or an absent provider takes the same path as
            // a failed request.
            HRESULT hr = E_FAIL;
            if (!s.process.data_folder->empty() && s.config.provider) {
                // The callback holds the slot and not the dialog, because it may run after the
                // dialog has closed. The slot must therefore outlive the request.
                WebEnvironmentSlot* slot = &s.process.slot;
                const std::optional<std::u16string> folder =
                    platform::utf8_to_utf16(s.process.data_folder->string());
                hr = s.config.provider->CreateEnvironment(
                    folder.value_or(u""),
                    [slot](HRESULT result, std::shared_ptr<WebEnvironment> environment) {
                        OnEnvironmentCreated(*slot, result, std::move(environment));
                    });
            }
            // The dialog can't count on a callback after a refusal, so it posts the message
            // itself. The slot is still waiting, so Environment gives null and the browser page is
            // used. Should a callback come as well, BuildTabs ignores the second message.
            if (FAILED(hr)) {
                LogPrintfW(u"WebView2: Error(0x%08x)", static_cast<std::uint32_t>(hr));
                system.post_message(dialog, kEnvironmentSettled, 0, 0);
            }
        }
        shell_.StartModalRefreshTimer(dialog);
    }

    void BuildTabs(dialog_system& system, handle dialog) {
        State& s = *state_;
        const handle tabs = system.item(dialog, kStartupTabs);
        // A second report of the same settling builds nothing twice.
        if (system.tab_count(tabs) > 0)
            return;
        // The order fixes the indices CreateStartupPage expects: 0 notices, 1 settings.
        system.tab_insert(tabs, 0, ApplicationText(kNoticeTabText));
        system.tab_insert(tabs, 1, ApplicationText(kSettingsTabText));
        system.tab_select(tabs, 0);
        s.tab = 0;
        s.page = CreatePage(tabs, 0);
        s.last_command = 0;
        // Posted so that the focus moves to the tabs after the page's creation has finished.
        system.post_message(dialog, kFocusTabs, 0, 0);
    }

    // Ends the dialog at once when windowed modes exist, or when nothing can tell. Otherwise it
    // brings up the settings page, where a resolution can be chosen, and asks first; any answer
    // but Yes leaves the dialog open there.
    void Start(dialog_system& system, handle dialog) {
        State& s = *state_;
        if (!s.config.windowed_modes_empty || !s.config.windowed_modes_empty()) {
            system.end_dialog(dialog, 1);
            return;
        }
        const handle tabs = system.item(dialog, kStartupTabs);
        // On the settings tab already, the page is kept, along with what the user has entered in
        // it.
        if (s.tab != 1) {
            DestroyPage(system);
            system.tab_select(tabs, 1);
            s.tab = 1;
            s.page = CreatePage(tabs, 1);
        }
        const int answer = platform::window::message_box(dialog, ApplicationText(kNoResolutionText),
                                                         GetWarningCaption(),
                                                         MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
        if (answer == IDYES)
            system.end_dialog(dialog, 1);
    }

    void StartKeyTool(dialog_system& system, handle dialog) {
        State& s = *state_;
        const std::u16string program = s.config.key_tool_path ? s.config.key_tool_path() : u"";
        // The tool gets this dialog's handle as a decimal number after its quoted path: for a
        // handle of value 4660 the line ends in 4660. The quotes keep a path with spaces together.
        const std::u16string command_line =
            platform::format(u"\"%s\" %d", program,
                             static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(dialog)));
        std::int64_t process = 0;
        // An absent launcher, an empty path and a failed start all lead to the same message below.
        if (s.config.launcher && !program.empty() &&
            s.config.launcher->Start(program, command_line, &process)) {
            // A tool started before is let go; the new one is watched.
            if (s.tool)
                s.config.launcher->Close(*s.tool);
            s.tool = process;
            // The timer polls for the tool's exit every 100 ms; the flag lets Destroy know there
            // is a timer to kill.
            s.tool_timer = system.set_timer(dialog, kToolTimer, 100);
            return;
        }
        platform::window::message_box(dialog, ApplicationText(kToolFailedText), GetErrorCaption(),
                                      MB_ICONWARNING);
    }

    // Does nothing without a path or an opener.
    void OpenManual() {
        const State& s = *state_;
        const std::u16string path = s.config.manual_path ? s.config.manual_path() : u"";
        if (!path.empty() && s.config.open)
            s.config.open(path);
    }

    void Timer(dialog_system& system, handle dialog, std::uintptr_t id) {
        State& s = *state_;
        if (id == kToolTimer) {
            // Once the tool has exited, its timer stops and its handle is closed exactly once: the
            // reset keeps Destroy from closing it again.
            if (s.tool && s.config.launcher && s.config.launcher->Exited(*s.tool)) {
                system.kill_timer(dialog, kToolTimer);
                s.tool_timer = false;
                s.config.launcher->Close(*s.tool);
                s.tool.reset();
            }
        } else if (id == kStartTimer) {
            // The list is fetched anew at each tick. An empty list, or no source for one, enables
            // Start on the first tick.
            const std::vector<platform::event*> events = s.config.archive_events
                                                             ? s.config.archive_events()
                                                             : std::vector<platform::event*>{};
            // One event still unset means waiting for the next tick; null entries don't hold the
            // start back.
            for (platform::event* e : events) {
                if (e && !e->is_set())
                    return;
            }
            const handle start = system.item(dialog, kStartButton);
            system.set_text(start, ApplicationText(kStartText));
            system.enable(start, true);
            // Killed only after all events are set, so the enabling runs once.
            system.kill_timer(dialog, kStartTimer);
            s.start_timer = false;
            // The window system runs timers inside its wait without ending
            // it: a message ends the wait, so the loop draws the change.
            system.post_message(dialog, WM_NULL, 0, 0);
        }
    }

    // Releases what the dialog still holds, however it was closed. A running tool is no longer
    // watched, and its handle is closed here if Timer hasn't done so.
    void Destroy(dialog_system& system, handle dialog) {
        State& s = *state_;
        if (s.tool_timer)
            system.kill_timer(dialog, kToolTimer);
        s.tool_timer = false;
        if (s.tool && s.config.launcher)
            s.config.launcher->Close(*s.tool);
        s.tool.reset();
        if (s.start_timer)
            system.kill_timer(dialog, kStartTimer);
        s.start_timer = false;
        // The page is only forgotten here, not destroyed by this code.
        s.page = nullptr;
        shell_.StopModalRefreshTimer(dialog);
        if (s.font)
            s.font->reset();
        // Drops the environment and the noted window, so a creation still under way can't post to
        // this dialog.
        s.process.slot.Clear();
    }

    DialogShell& shell_;
    std::shared_ptr<State> state_;
};

}  // namespace

platform::dialog::procedure_fn MakeStartupDialog(DialogShell& shell, StartupDialogConfig config,
                                                 StartupDialogState& state) {
    // `state` is kept by reference and must outlive the procedure; the configuration is moved into
    // it.
    return StartupDialog(shell, std::move(config), state);
}

}  // namespace shell
