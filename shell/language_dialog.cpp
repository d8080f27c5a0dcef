/*
 * Lets the user choose the program's language, stores the choice in the registry and can start the
 * program anew in place of itself. ShowLanguageDialog runs template 235 modally and passes the
 * first-run flag as the initialisation parameter. The procedure fills the list, and OK hands the
 * selected row's language id to StoreLanguage, whose answer ends the dialog: 1 for a newly written
 * language, 2 for an unchanged one. Cancel also gives 2, and failures give -2. The dialog does not
 * relaunch the program itself; RelaunchProgram is a separate step for the caller.
 */
#include "shell/language_dialog.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "app/dialog_box.h"
#include "base/lang/language_settings.h"
#include "base/log.h"
#include "base/module.h"
#include "base/store/registry.h"
#include "base/text/dialog_texts.h"
#include "base/text/product_info.h"
#include "platform/codepage.h"
#include "platform/path.h"
#include "platform/window.h"
#include "shell/dialog_framework.h"
#include "shell/dialog_shell.h"
#include "shell/dialog_utilities.h"

namespace shell {

namespace {

using platform::dialog::control_kind;
using platform::dialog::control_template;
using platform::dialog::dialog_system;
using platform::dialog::units;
namespace style = platform::dialog::style;

constexpr std::uint32_t kOkText = 130;
constexpr std::uint32_t kCancelText = 129;
constexpr std::size_t kFolderCapacity = 32768;

// The explanations, looked up when the dialog procedure first runs.
const std::vector<std::pair<std::int32_t, std::u16string>>& LanguageTooltips() {
    // Built on the first call and kept, so the texts stay those of the language in force at that
    // moment.
    static const std::vector<std::pair<std::int32_t, std::u16string>> table = {
        {IDOK, ApplicationText(249)},
        {IDCANCEL, ApplicationText(248)},
        {kLanguageList, ApplicationText(247)},
    };
    return table;
}

void ErrorBeep() {
    // The system's error beep.
    LogPrintfW(u"%s", u"LanguageDialogProc: beep (MB_ICONHAND)");
}

// The procedure of template 235. What has to last between messages sits in the shared state, since
// copies of this object handle them.
class LanguageProcedure {
public:
    explicit LanguageProcedure(DialogShell& shell) : shell_(shell) {}

    std::intptr_t operator()(handle dialog, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) {
        dialog_system* system = shell_.system();
        if (!system)
            return 0;
        const auto& tooltips = LanguageTooltips();
        switch (message) {
            case WM_INITDIALOG:
                Init(*system, dialog, lparam != 0, tooltips);
                return 1;
            case WM_COMMAND: {
                // The low 16 bits of the parameter are the control's id; the notification code
                // above them is ignored.
                const auto id = static_cast<std::int32_t>(wparam & 0xFFFF);
                if (id == IDOK) {
                    Choose(*system, dialog);
                    return 1;
                }
                if (id == IDCANCEL) {
                    // The same result as for an unchanged language: in both cases nothing was
                    // written.
                    system->end_dialog(dialog, 2);
                    return 1;
                }
                return 0;
            }
            case WM_DPICHANGED:
                // The font exists only after Init, so an earlier DPI message is just acknowledged.
                if (state_->font)
                    state_->font->apply_size(wparam, true, false);
                return 1;
            case WM_DESTROY:
                shell_.StopModalRefreshTimer(dialog);
                if (state_->font)
                    state_->font->reset();
                return 1;
            default:
                return 0;
        }
    }

private:
    // Fills the dialog, or ends it with -2 when there is no language to offer. Tooltips, captions
    // and the refresh timer come only after that check.
    void Init(dialog_system& system, handle dialog, bool first_run,
              const std::vector<std::pair<std::int32_t, std::u16string>>& tooltips) {
        state_->first_run = first_run;
        DialogTarget target(system, dialog);
        const FontSpec description = ApplyDialogText(&target, "235");
        state_->font = std::make_unique<DialogFontHolder>(system);
        state_->font->apply(dialog, description, false, true);

        const handle list = system.item(dialog, kLanguageList);
        const INTERNATIONAL::LocalizeInfoEx* info = GetLocalizeInfo();
        if (list && info) {
            int selected = -1;
            for (const INTERNATIONAL::LanguageEntry& language : info->languages) {
                const int row =
                    system.list_insert_row(list, system.list_row_count(list), language.caption);
                // The language id travels with the row; Choose reads it back from there instead of
                // matching captions.
                system.list_set_row_data(list, row, language.langid);
                // The first row with the current language wins; a later duplicate does not move
                // the selection.
                if (language.langid == info->langid && selected < 0)
                    selected = row;
            }
            // If the current language is not in the list, the first row is selected, so OK always
            // has a row to start from.
            if (system.list_row_count(list) > 0)
                system.list_select(list, selected < 0 ? 0 : selected);
        }
        // Covers a missing list control, missing language information and an empty language list
        // alike.
        if (!list || system.list_row_count(list) == 0) {
            ErrorBeep();
            system.end_dialog(dialog, -2);
            return;
        }
        for (const auto& [control, text] : tooltips) {
            if (const handle h = system.item(dialog, control))
                AttachDialogTooltip(shell_, h, text);
        }
        // On a first run the title is the product information and the buttons keep the captions
        // they already have; later runs put the texts 130 and 129 on them instead.
        if (first_run) {
            system.set_text(dialog, GetProductInfo());
        } else {
            system.set_item_text(dialog, IDOK, ApplicationText(kOkText));
            system.set_item_text(dialog, IDCANCEL, ApplicationText(kCancelText));
        }
        // Stopped again on WM_DESTROY.
        shell_.StartModalRefreshTimer(dialog);
    }

    // Ends the dialog on every path: with StoreLanguage's 1 or 2, otherwise with -2 after the
    // beep.
    void Choose(dialog_system& system, handle dialog) {
        const handle list = system.item(dialog, kLanguageList);
        const int row = system.list_selection(list);
        // No selected row becomes -1, which the test for a positive id below turns into a failure
        // without touching the registry.
        const std::intptr_t id = row < 0 ? -1 : system.list_row_data(list, row);
        const int stored =
            id > 0 ? StoreLanguage(static_cast<std::uint32_t>(id), state_->first_run) : 0;
        if (stored == 1 || stored == 2) {
            system.end_dialog(dialog, stored);
            return;
        }
        ErrorBeep();
        system.end_dialog(dialog, -2);
    }

    struct State {
        bool first_run = false;
        std::unique_ptr<DialogFontHolder> font;
    };

    DialogShell& shell_;
    // Shared: the dialog system copies the procedure.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace

platform::dialog::dialog_template LanguageDialogTemplate() {
    platform::dialog::dialog_template t;
    t.number = 235;
    t.caption = u"Language";
    // The controls keep a margin of 7 units: the list runs from 7 to 179 of 186. The buttons are 3
    // apart (72 + 52 = 124, then 127), and the right one ends at 179 as well, flush with the list.
    t.units = units(0, 0, 186, 130);
    t.style = style::visible | style::caption | style::centre;
    t.controls = {
        control_template{-1, control_kind::label, units(7, 7, 172, 10), style::visible,
                         u"Select a language."},
        control_template{kLanguageList, control_kind::list_view, units(7, 20, 172, 84),
                         style::visible | style::tab_stop | style::single_selection, u""},
        control_template{IDOK, control_kind::button, units(72, 109, 52, 15),
                         style::visible | style::tab_stop | style::default_button, u"Next"},
        control_template{IDCANCEL, control_kind::button, units(127, 109, 52, 15),
                         style::visible | style::tab_stop, u"Exit"},
    };
    return t;
}

platform::dialog::procedure_fn MakeLanguageProcedure(DialogShell& shell) {
    return LanguageProcedure(shell);
}

// Returns the dialog's result, with RunModal's -1 turned into -2, so callers have one failure
// value to test for.
std::intptr_t ShowLanguageDialog(DialogShell& shell, void* owner, bool first_run) {
    EnableDialogBox(true);
    const std::intptr_t result =
        shell.RunModal(235, owner, LanguageProcedure(shell), first_run ? 1 : 0);
    // Undoes the call above and comes before either return, so it also runs when the dialog could
    // not be shown.
    EnableDialogBox(false);
    if (result == -1) {
        LogPrintfW(u"%s: %s", u"ShowLanguageDialog", u"the dialog could not be shown");
        return -2;
    }
    return result;
}

// Returns 1 when the value was written, 2 when it was already stored, and 0 for an unusable id or
// a failed write.
int StoreLanguage(std::uint32_t language_id, bool first_run) {
    // Only the low 16 bits count here: 0x10000 is refused although it is not zero.
    if ((language_id & 0xFFFF) == 0)
        return 0;
    // A first run skips the comparison and writes even an equal value, so it never returns 2.
    if (!first_run) {
        if (RegReadDword(u"main", u"Language") == language_id)
            return 2;
    }
    return RegWriteDword(language_id, u"main", u"Language") ? 1 : 0;
}

// Returns only on failure, because a successful execv replaces the running process. If execv fails
// after the change of folder, the process stays in the new folder.
bool ExecOwnProgram(const std::string& program, const std::string& folder, std::string* error) {
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
        if (error)
            *error = std::string("chdir: ") + std::strerror(errno);
        return false;
    }
    // The path given serves only as the new process's argv[0]; the file that runs is the current
    // executable. No other arguments are passed on.
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    ::execv("/proc/self/exe", argv);
    if (error)
        *error = std::string("execv: ") + std::strerror(errno);
    return false;
}

// Takes the launcher as a parameter, so the start itself can be replaced. False means that it
// failed or that the launcher is empty; the reason is logged.
bool RelaunchProgram(const ProgramLauncher& launcher) {
    std::string folder;
    std::vector<char> buffer(kFolderCapacity);
    // If the folder cannot be read or does not fit the buffer, the name stays empty, which
    // ExecOwnProgram takes as "stay where you are".
    if (::getcwd(buffer.data(), buffer.size()))
        folder = buffer.data();
    const std::string program = platform::to_native(GetModulePath());
    std::string error;
    if (launcher && launcher(program, folder, &error))
        return true;
    LogPrintfW(u"%s: %s", u"RelaunchProgram",
               platform::utf8_to_utf16(error.empty() ? "the program could not be started" : error)
                   .value_or(u""));
    return false;
}

// With this launcher a successful start does not come back here; whatever the caller must save has
// to be saved before.
bool RelaunchProgram() {
    return RelaunchProgram(ExecOwnProgram);
}

}  // namespace shell
