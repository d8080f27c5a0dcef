/*
 * Runs the modal settings sheet and swaps the page windows inside its tab control.
 * OpenOptionsSheet passes the wanted command through RunModal to the procedure's Init, which fills
 * the tabs and makes the first page; a tab change destroys that page and makes the next one
 * through CreateOptionsPage. The page's handle and the tab index live in the shell's sheet state,
 * so a DPI change can be passed on to whichever page is showing. When the modal run returns, the
 * main window is told by a posted message.
 */
#include "shell/options_sheet.h"

#include <memory>

#include "app/dialog_box.h"
#include "app/shell_hooks.h"
#include "base/log.h"
#include "base/text/dialog_texts.h"
#include "base/text/localized_text.h"
#include "platform/window.h"
#include "shell/dialog_templates.h"
#include "shell/dialog_utilities.h"

namespace shell {

namespace {

using platform::dialog::dialog_system;

// The sheet's procedure with its font.
class SheetProcedure {
public:
    explicit SheetProcedure(DialogShell& shell) : shell_(shell) {}

    std::intptr_t operator()(handle sheet, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) {
        dialog_system* system = shell_.system();
        if (!system)
            return 0;
        switch (message) {
            case WM_INITDIALOG:
                Init(*system, sheet, lparam);
                return 1;
            case WM_NOTIFY: {
                const auto* header =
                    reinterpret_cast<const platform::dialog::notify_header*>(lparam);
                // Control ids and notification codes are both checked, because other controls and
                // other tab notifications arrive through the same message; those answer 0 as
                // unhandled.
                if (header && header->id_from == static_cast<std::uintptr_t>(kSheetTabs) &&
                    header->code == TCN_SELCHANGE) {
                    ShowSelectedPage(*system, sheet);
                    return 1;
                }
                return 0;
            }
            case WM_COMMAND: {
                // The low word is the control's id. The notification code in the high word is not
                // looked at.
                const auto id = static_cast<std::int32_t>(wparam & 0xFFFF);
                // The three ids end the sheet alike, Cancel included: the page stores its values
                // as its window is destroyed, so nothing is rolled back.
                if (id == IDOK || id == IDCANCEL || id == kSheetClose) {
                    Close(*system, sheet);
                    return 1;
                }
                return 0;
            }
            case WM_CLOSE:
                Close(*system, sheet);
                return 1;
            case WM_DPICHANGED: {
                // The font is null until Init has run. Whether it changed goes on to the page as
                // lParam of kPageDpiChanged.
                const bool changed = font_ && font_->apply_size(wparam, true, false);
                const handle page = shell_.sheet().page;
                // The handle is null when the selected tab has no page, so it is checked before
                // the message is posted.
                if (system->is_window(page))
                    system->post_message(page, kPageDpiChanged, wparam, changed ? 1 : 0);
                return 1;
            }
            case WM_DESTROY:
                // Close stops the timer too; stopping it here as well covers a sheet that is
                // destroyed without going through Close.
                shell_.StopModalRefreshTimer(sheet);
                if (font_)
                    font_->reset();
                shell_.sheet().page = nullptr;
                return 1;
            default:
                return 0;
        }
    }

private:
    void Init(dialog_system& system, handle sheet, std::intptr_t command) {
        DialogTarget target(system, sheet);
        const FontSpec description = ApplyDialogText(&target, "131");
        font_ = std::make_shared<DialogFontHolder>(system);
        font_->apply(sheet, description, false, true);
        const handle tabs = system.item(sheet, kSheetTabs);
        for (int i = 0; i < 5; ++i) {
            // A missing caption becomes an empty one rather than a skipped tab, so tab positions
            // keep matching the rows of kOptionsPages.
            const char16_t* caption =
                LocalizedTextTable::get(TextTable::system, kOptionsPages[i].caption_text);
            system.tab_insert(tabs, i, caption ? caption : u"");
        }
        // The dialog parameter carries the command: 41015 opens tab 2, and a command outside the
        // table opens tab 0.
        const int selected = OptionsTabOf(static_cast<std::uint16_t>(command));
        system.tab_select(tabs, selected);
        shell_.sheet().selected = selected;
        shell_.sheet().page = CreateOptionsPage(shell_, tabs, kOptionsPages[selected].command);
        shell_.StartModalRefreshTimer(sheet);
    }

    void ShowSelectedPage(dialog_system& system, handle sheet) {
        // The page left stores its settings as it goes, before the next one
        // reads them.
        DialogShell::SheetState& state = shell_.sheet();
        system.destroy_window(state.page);
        // Cleared before the selection is checked, so an early return leaves no handle to the
        // destroyed window behind.
        state.page = nullptr;
        const handle tabs = system.item(sheet, kSheetTabs);
        const int selected = system.tab_selection(tabs);
        // Without a valid selection no page is made, and the index of the previous tab stays in
        // the state.
        if (selected < 0 || selected >= 5)
            return;
        state.selected = selected;
        state.page = CreateOptionsPage(shell_, tabs, kOptionsPages[selected].command);
    }

    void Close(dialog_system& system, handle sheet) {
        system.end_dialog(sheet, 0);
        shell_.StopModalRefreshTimer(sheet);
    }

    DialogShell& shell_;
    // Shared: the dialog system copies the procedure.
    std::shared_ptr<DialogFontHolder> font_;
};

}  // namespace

int OptionsTabOf(std::uint16_t command) {
    for (int i = 0; i < 5; ++i) {
        if (kOptionsPages[i].command == command)
            return i;
    }
    return 0;
}

platform::dialog::procedure_fn MakeSheetProcedure(DialogShell& shell) {
    return SheetProcedure(shell);
}

std::intptr_t OpenOptionsSheet(DialogShell& shell, void* owner, std::uint16_t command) {
    // The flag is raised for the whole modal run and lowered as soon as it returns, before the
    // main window hears of the change.
    EnableDialogBox(true);
    const std::intptr_t result =
        shell.RunModal(131, owner, MakeSheetProcedure(shell), static_cast<std::intptr_t>(command));
    EnableDialogBox(false);
    // The owner stands in when the configuration gives no main window. The message is posted
    // whatever the result, and a failed post is logged without changing the result.
    void* main_window = shell.config().main_window ? shell.config().main_window() : owner;
    if (!platform::window::post_message(main_window, kSettingsChanged, 0, 0))
        LogPrintfW(u"%s: %s", u"OpenOptionsSheet", u"the settings change could not be posted");
    return result;
}

// Unlike OptionsTabOf, which falls back to tab 0, an unknown command gives null here. Callers must
// accept null as "this tab shows no page".
handle CreateOptionsPage(DialogShell& shell, handle tabs, std::uint16_t command) {
    dialog_system* system = shell.system();
    if (!system)
        return nullptr;
    int tab = -1;
    for (int i = 0; i < 5; ++i) {
        if (kOptionsPages[i].command == command)
            tab = i;
    }
    if (tab < 0)
        return nullptr;
    // The slots are indexed by tab, so they must stand in the order of kOptionsPages. The template
    // number is taken from the slot, not from that table.
    const OptionsPageSlot& slot = shell.pages()[static_cast<std::size_t>(tab)];
    const platform::dialog::dialog_template* t = shell.templates().find(slot.template_number);
    if (!slot.make_procedure || !t) {
        // Said once per page and run: the page is not part of the program.
        static const char* const kAbsentPages[5] = {"options_page_143", "options_page_137",
                                                    "options_page_148", "options_page_133",
                                                    "options_page_135"};
        LogAbsentHookOnce(kAbsentPages[tab]);
        return nullptr;
    }
    // make_procedure runs anew for each page window, so coming back to a tab asks the slot for a
    // procedure again instead of reusing the last one.
    return system->create_dialog(*t, tabs, slot.make_procedure(), 0);
}

}  // namespace shell
