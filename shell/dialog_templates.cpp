/*
 * Builds two dialog layouts on the spot, the settings sheet and the scripts' text input, and hands
 * them to a template book together with the layouts other shell headers provide. Each builder
 * fills a fresh template with number, caption, size in dialog units, style and control list, and
 * returns it by value. No state is kept between calls; the caller owns the book.
 */
#include "shell/dialog_templates.h"

#include "app/text_input.h"
#include "platform/window.h"
#include "shell/about_box.h"
#include "shell/disguise_dialogs.h"
#include "shell/info_page.h"
#include "shell/language_dialog.h"
#include "shell/safe_start.h"
#include "shell/screen_mode_notice.h"
#include "shell/startup_dialog.h"
#include "shell/startup_settings_page.h"
#include "shell/update_check.h"
#include "shell/upload_dialog.h"
#include "shell/variable_dialog.h"

namespace shell {

namespace {

using platform::dialog::control_kind;
using platform::dialog::control_template;
using platform::dialog::dialog_template;
using platform::dialog::units;
namespace style = platform::dialog::style;

constexpr std::uint32_t kShown = style::visible;
// The tab stop is what lets the Tab key reach a control; a label gets kShown alone, so the focus
// passes it by.
constexpr std::uint32_t kStop = style::visible | style::tab_stop;

// The settings sheet, 369 x 263 units: the tab control over nearly all of
// it, the pages inside it, and "Close" below.
dialog_template SettingsSheet() {
    dialog_template t;
    t.number = 131;
    t.caption = u"Settings";
    t.units = units(0, 0, 369, 263);
    t.style = style::visible | style::caption | style::centre;
    // The tab control ends at 4 + 361 = 365, and so does the button at 312 + 53 = 365, which
    // leaves 4 units at the right. The tab control must keep room for kOptionsPageUnits: 1 + 351 =
    // 352 of its 361 units across, 14 + 213 = 227 of its 236 down.
    t.controls = {
        control_template{kSheetTabs, control_kind::tab_control, units(4, 4, 361, 236), kStop, u""},
        control_template{kSheetClose, control_kind::button, units(312, 244, 53, 15),
                         kStop | style::default_button, u"Close"},
    };
    return t;
}

// The scripts' text input: the prompt, the field, OK and Cancel.
dialog_template TextInput() {
    dialog_template t;
    t.number = 136;
    t.caption = u"Input";
    t.units = units(0, 0, 240, 74);
    t.style = style::visible | style::caption | style::centre;
    // A margin of 7 units runs all round: the field ends at 7 + 226 = 233 of 240, as does Cancel
    // at 181 + 52, and the buttons end at 52 + 15 = 67 of 74. A change of the sheet's size has to
    // move these along.
    t.controls = {
        control_template{kTextInputPromptControl, control_kind::label, units(7, 7, 226, 18), kShown,
                         u""},
        control_template{kTextInputEditControl, control_kind::edit, units(7, 28, 226, 14), kStop,
                         u""},
        control_template{IDOK, control_kind::button, units(126, 52, 52, 15),
                         kStop | style::default_button, u"OK"},
        control_template{IDCANCEL, control_kind::button, units(181, 52, 52, 15), kStop, u"Cancel"},
    };
    return t;
}

}  // namespace

void AddShellTemplates(platform::dialog::template_book& book) {
    book.add(AboutTemplate());
    book.add(VariableListTemplate());
    book.add(ScreenModeNoticeTemplate());
    book.add(SettingsSheet());
    book.add(SafeStartTemplate());
    book.add(TextInput());
    book.add(LanguageDialogTemplate());
    book.add(UploadScreenshotTemplate());
    book.add(DownloadUpdateTemplate());
    book.add(StartupSettingsTemplate());
    book.add(DisguiseQuestionTemplate());
    book.add(NotepadTemplate());
    book.add(StartupDialogTemplate());
    book.add(InfoBrowserPageTemplate());
    book.add(InfoWebViewPageTemplate());
}

}  // namespace shell
