/*
 * Asks whether an update exists, offers it to the user, downloads its files behind a progress
 * dialog and starts one of them. UpdateChecker::CheckForUpdate drives the sequence and waits for
 * the modal dialog's result. The dialog's Init starts a worker thread whose callback pushes events
 * into the shared DownloadLink and posts a message, and TakeEvents carries them out on the
 * dialog's thread. Cancelling runs the other way, through the link's atomic flag. The worker reads
 * the plan by pointer, so the state joins the thread before it lets go of the plan.
 */
#include "shell/update_check.h"

#include <memory>
#include <thread>
#include <utility>

#include "app/net/http_client.h"
#include "app/net/update_query.h"
#include "app/window_menu.h"
#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/log.h"
#include "base/text/dialog_texts.h"
#include "base/work_buffer.h"
#include "platform/codepage.h"
#include "platform/format.h"
#include "platform/path.h"
#include "platform/window.h"
#include "shell/dialog_shell.h"
#include "shell/dialog_utilities.h"

namespace shell {

namespace {

using platform::dialog::control_kind;
using platform::dialog::control_template;
using platform::dialog::dialog_system;
using platform::dialog::units;
namespace style = platform::dialog::style;

// The download folder's name under the temporary folder.
constexpr const char16_t* kDownloadFolderName = u"orbelle_4";

// The path of `name` in the download folder (".tmp" added to a name without
// an extension); "" when it cannot be built.
std::u16string DownloadPath(const std::string& name) {
    char16_t buffer[2048];
    const std::u16string wide = MultiByteToWideString(name.c_str(), -1, platform::CP_ACP);
    // A name that converts to nothing is refused before a path is built. The empty result makes
    // MakePlan give up the whole download.
    if (wide.empty() || CreateWriteFileNameToBuffer(buffer, std::size(buffer), GetWriteKindTable(),
                                                    3, kDownloadFolderName, wide) != S_OK) {
        return {};
    }
    return buffer;
}

// The permille is split into whole per cent and tenths, so the template needs no fraction: 437
// gives 43 and 7, 1000 gives 100 and 0.
void SetDownloadText(dialog_system& system, handle dialog, const std::string& name,
                     std::uint64_t received, std::uint64_t size, std::int32_t permille) {
    const std::string got = FormatByteSizeUnsigned(received);
    const std::string whole = FormatByteSizeUnsigned(size);
    // Mend: the language file's template goes through the typed formatter,
    // which reads no argument it was not given.
    system.set_item_text(
        dialog, kDownloadLabel,
        platform::format(ApplicationText(156), name, got, whole, permille / 10, permille % 10));
}

// Compares names without regard to case, for A to Z only and whatever the locale, so "Setup.EXE"
// matches "setup.exe". Other bytes must be identical.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
        };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The worker's side of one dialog: the dialog window, the events, the
// cancel flag. Shared with the worker's thread, so a dialog that is gone
// leaves nothing dangling.
struct DownloadLink {
    // Set before the worker starts and not changed afterwards, so the worker may read it without a
    // lock.
    void* dialog = nullptr;
    UpdateEventQueue events;
    // Set to 1 on the dialog's thread to ask the worker to stop; atomic because the two threads
    // share it.
    std::atomic<int> cancel{0};
};

// The dialog procedure of the download. Its copies share one State, which keeps the config by
// reference, so the caller's config must outlive them all.
class DownloadProcedure {
public:
    DownloadProcedure(DialogShell& shell, const OnlineDialogsConfig& config,
                      UpdateDownloadPlan plan)
        : shell_(shell), state_(std::make_shared<State>(config, std::move(plan))) {}

    std::intptr_t operator()(handle dialog, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) {
        dialog_system* system = shell_.system();
        if (!system)
            return 0;
        switch (message) {
            case WM_INITDIALOG:
                Init(*system, dialog, lparam);
                return 1;
            case WM_COMMAND:
                switch (static_cast<std::int32_t>(wparam & 0xFFFF)) {
                    case IDOK:
                    case 3:
                        End(*system, dialog, static_cast<std::intptr_t>(wparam & 0xFFFF));
                        return 1;
                    case IDCANCEL:
                        AskCancel(dialog);
                        return 1;
                    default:
                        return 0;
                }
            // The message carries no data; what happened is in the link's queue. A message that
            // finds the queue empty does nothing.
            case kDownloadEventsMessage:
                TakeEvents(*system, dialog);
                return 1;
            case WM_DPICHANGED:
                if (state_->font)
                    state_->font->apply_size(wparam, true, false);
                return 1;
            case WM_DESTROY:
                // The worker is joined while the window is still being destroyed, so it cannot
                // post to a window that no longer exists.
                state_->Join();
                if (state_->font)
                    state_->font->reset();
                return 1;
            default:
                return 0;
        }
    }

private:
    struct State {
        State(const OnlineDialogsConfig& c, UpdateDownloadPlan p) : config(c), plan(std::move(p)) {}
        // A std::thread destroyed while joinable ends the program. Joining here covers a state
        // that never received WM_DESTROY, and the members the worker uses are still alive while
        // the destructor's body runs.
        ~State() { Join(); }
        // Mend: the dialog waited 10 seconds and then went on while the
        // worker could still post to it and use its plan; it now stops the
        // worker and waits for it.
        void Join() {
            if (link)
                link->cancel = 1;
            // False on the second call, when the destructor follows WM_DESTROY, and also when Init
            // never started a worker.
            if (worker.joinable())
                worker.join();
        }

        const OnlineDialogsConfig& config;
        UpdateDownloadPlan plan;
        std::shared_ptr<DownloadLink> link;
        std::thread worker;
        std::unique_ptr<DialogFontHolder> font;
        bool ended = false;
    };

    void Init(dialog_system& system, handle dialog, std::intptr_t title) {
        DialogTarget target(system, dialog);
        const FontSpec description = ApplyDialogText(&target, "147");
        state_->font = std::make_unique<DialogFontHolder>(system);
        state_->font->apply(dialog, description, false, true);
        // The title is a pointer to CheckForUpdate's local string, which stays alive because the
        // modal run has not returned yet. Null leaves the template's caption.
        if (const auto* text = reinterpret_cast<const std::u16string*>(title))
            system.set_text(dialog, *text);
        const handle bar = system.item(dialog, kDownloadProgress);
        // The range is in permille, so event values go to the bar unscaled: 437 is 43.7 per cent.
        system.progress_set_range(bar, 0, 1000);
        system.progress_set_step(bar, 1);
        auto link = std::make_shared<DownloadLink>();
        link->dialog = dialog;
        state_->link = link;
        // The worker reads the plan and the timing, which the state keeps
        // until it has joined the worker.
        const UpdateDownloadPlan* plan = &state_->plan;
        const UpdateTiming* timing = &state_->config.timing;
        // The thread holds its own reference to the link. The post callback refers to that copy,
        // which lives until the worker function returns.
        state_->worker = std::thread([link, plan, timing] {
            const std::function<void(UpdateDownloadEvent)> post = [&link](UpdateDownloadEvent e) {
                // The event is queued before the message is posted. The other way round, the
                // dialog could look at an empty queue and leave the event lying there.
                link->events.Push(std::move(e));
                platform::window::post_message(link->dialog, kDownloadEventsMessage, 0, 0);
            };
            DownloadUpdateWorker(*plan, link->cancel, *timing, post);
        });
    }

    void End(dialog_system& system, handle dialog, std::intptr_t result) {
        state_->ended = true;
        system.end_dialog(dialog, result);
    }

    // The download goes on while both boxes are open, as the flag is set only after them. No is
    // the default button, so pressing Enter keeps the download.
    void AskCancel(handle dialog) {
        const auto& box = state_->config.message_box;
        if (box(dialog, ApplicationText(153), GetConfirmationCaption(),
                MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
            return;
        }
        box(dialog, ApplicationText(151), GetInformationCaption(), MB_OK | MB_ICONINFORMATION);
        // The dialog stays until the worker ends it.
        if (state_->link)
            state_->link->cancel = 1;
    }

    // The dialog closes only once the user has dismissed the box. Its result 3 is not IDOK, so
    // CheckForUpdate starts nothing.
    void ErrorReport(dialog_system& system, handle dialog, const std::u16string& text) {
        LogPrintfW(u"%s", text);
        state_->config.message_box(dialog, text, GetErrorCaption(), MB_OK | MB_ICONERROR);
        End(system, dialog, 3);
    }

    void TakeEvents(dialog_system& system, handle dialog) {
        if (!state_->link)
            return;
        for (const UpdateDownloadEvent& e : state_->link->events.Take()) {
            // An error or end event closes the dialog in the middle of a batch, and the events
            // behind it no longer have a dialog to act on.
            if (state_->ended)
                return;
            switch (e.kind) {
                case UpdateDownloadEvent::Kind::kProgress:
                    system.progress_set_position(system.item(dialog, kDownloadProgress),
                                                 e.permille);
                    break;
                case UpdateDownloadEvent::Kind::kLabel:
                    SetDownloadText(system, dialog, e.name, e.received, e.size, e.permille);
                    break;
                case UpdateDownloadEvent::Kind::kLog:
                    LogPrintf("%s", e.text);
                    break;
                case UpdateDownloadEvent::Kind::kCreateFailed:
                    ErrorReport(
                        system, dialog,
                        platform::format(ApplicationText(155), platform::display_path(e.path)));
                    break;
                case UpdateDownloadEvent::Kind::kReadFailed:
                    ErrorReport(system, dialog, platform::format(ApplicationText(154), e.text));
                    break;
                case UpdateDownloadEvent::Kind::kEnd:
                    End(system, dialog, e.code);
                    break;
            }
        }
    }

    DialogShell& shell_;
    // Shared: the dialog system copies the procedure.
    std::shared_ptr<State> state_;
};

// The plan of the answer's "file" lines, in answer order.
UpdateDownloadPlan MakePlan(const UpdateInfo& info) {
    UpdateDownloadPlan plan;
    plan.folder = UpdateDownloadFolder();
    for (const auto& [field, value] : info) {
        if (field != static_cast<std::int32_t>(UpdateField::kFile))
            continue;
        const std::optional<std::string> name = UpdateFileName(value);
        const std::u16string path = name ? DownloadPath(*name) : std::u16string();
        // One unusable name voids the whole plan. With three file lines and a bad second one, the
        // first is dropped, the third is never looked at, and refused_url holds the second.
        if (path.empty()) {
            plan.refused_url = value;
            plan.files.clear();
            break;
        }
        plan.files.push_back({value, *name, path});
    }
    return plan;
}

}  // namespace

// The caption stands only until Init sets the title it was given, and the label stays empty until
// the first label event.
platform::dialog::dialog_template DownloadUpdateTemplate() {
    platform::dialog::dialog_template t;
    t.number = 147;
    t.caption = u"Update";
    t.units = units(0, 0, 260, 74);
    t.style = style::visible | style::caption | style::centre;
    t.controls = {
        control_template{kDownloadLabel, control_kind::label, units(7, 7, 246, 26), style::visible,
                         u""},
        control_template{kDownloadProgress, control_kind::progress_bar, units(7, 36, 246, 10),
                         style::visible, u""},
        control_template{IDCANCEL, control_kind::button, units(201, 53, 52, 15),
                         style::visible | style::tab_stop | style::default_button, u"Cancel"},
    };
    return t;
}

void ShowDownloadProgress(dialog_system& system, handle dialog, const std::string& name,
                          std::uint64_t received, std::uint64_t size, std::int32_t permille) {
    system.progress_set_position(system.item(dialog, kDownloadProgress), permille);
    SetDownloadText(system, dialog, name, received, size, permille);
}

std::u16string UpdateDownloadFolder() {
    return GetWriteRootFolder(2) + kDownloadFolderName + u"\\";
}

// Run at the start of each check and not after a download, because the file that was started still
// lies in this folder.
void CleanupOldDownloads() {
    DeleteFilesIn(UpdateDownloadFolder());
}

platform::dialog::procedure_fn MakeDownloadUpdateProcedure(DialogShell& shell,
                                                           const OnlineDialogsConfig& config,
                                                           UpdateDownloadPlan plan) {
    return DownloadProcedure(shell, config, std::move(plan));
}

// Returns true only when the user accepted, the dialog ended with IDOK, a file to start was found
// and launch returned true. Declining, failing and cancelling all give false.
bool UpdateChecker::CheckForUpdate(void* owner) {
    CleanupOldDownloads();
    HttpClient client;
    std::string answer;
    if (!QueryUpdateAvailable(client, &answer)) {
        client.Close();
        return false;
    }
    // Mend: the answer of a declined check stayed behind the next check's
    // and its name and files were offered again; each check starts empty.
    info_.Clear();
    info_.AddAnswer(answer);
    const std::string name = info_.First(UpdateField::kName);
    const std::uint16_t major = info_.LastNumber(UpdateField::kMajor);
    const std::uint16_t minor = info_.LastNumber(UpdateField::kMinor);
    const char16_t revision = info_.RevisionCharacter();
    if (config_.message_box(owner,
                            platform::format(ApplicationText(150), name, major, minor, revision),
                            GetConfirmationCaption(), MB_YESNO | MB_ICONQUESTION) != IDYES) {
        config_.message_box(owner, ApplicationText(151), GetInformationCaption(),
                            MB_OK | MB_ICONINFORMATION);
        client.Close();
        return false;
    }
    client.Close();
    const std::u16string title =
        platform::format(ApplicationText(152), name, major, minor, revision);
    UpdateDownloadPlan plan = MakePlan(info_);
    // Copied now because the plan is moved into the dialog's procedure below. The file list is
    // searched before that move for the same reason.
    const std::u16string folder = plan.folder;
    // Mend: the file to start was read after the download had emptied the
    // answer, which left no name to start; it is read before.
    const std::optional<std::string> exec = UpdateFileName(info_.First(UpdateField::kExec));
    // Stays empty when the answer names no file to start or names one outside the plan. If two
    // files bear the name, the later one is taken.
    std::u16string exec_path;
    for (const UpdateDownloadFile& file : plan.files) {
        // Mend: only a file of the download is started.
        if (exec && SameName(file.name, *exec))
            exec_path = file.path;
    }
    const std::intptr_t result =
        shell_.RunModal(147, owner, MakeDownloadUpdateProcedure(shell_, config_, std::move(plan)),
                        reinterpret_cast<std::intptr_t>(&title));
    info_.Clear();
    if (result != IDOK)
        return false;
    if (exec_path.empty()) {
        LogPrintfW(u"%s: %s", u"CheckForUpdate", u"the file to start was not downloaded");
        return false;
    }
    return config_.launch(exec_path, folder);
}

}  // namespace shell
