/*
 * Shows the modal notice for a failed switch between window and full screen, built from template
 * 130 and a procedure that runs it. RunScreenModeNotice hands the mode to the dialog as its
 * parameter, and WM_INITDIALOG passes it to Init, which removes the lines that don't fit the case.
 * Each accepted button ends the dialog with the number that RunScreenModeNotice returns. The
 * refresh timer started by Init is stopped again in WM_DESTROY, so the two must stay paired.
 */
#include "shell/screen_mode_notice.h"

#include <memory>

#include "base/text/dialog_texts.h"
#include "base/text/localized_text.h"
#include "base/text/product_info.h"
#include "platform/format.h"
#include "platform/window.h"
#include "shell/dialog_utilities.h"

namespace shell {

namespace {

using platform::dialog::control_kind;
using platform::dialog::control_template;
using platform::dialog::dialog_system;
using platform::dialog::units;
namespace style = platform::dialog::style;

constexpr std::uint32_t kModeShown = style::visible;
constexpr std::uint32_t kModeStop = style::visible | style::tab_stop;

class ScreenModeNoticeProcedure {
public:
    explicit ScreenModeNoticeProcedure(DialogShell& shell) : shell_(shell) {}

    std::intptr_t operator()(handle dialog, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) {
        dialog_system* system = shell_.system();
        // Without a dialog system nothing can be handled; 0 leaves the message to default
        // handling.
        if (!system)
            return 0;
        switch (message) {
            case WM_INITDIALOG:
                Init(*system, dialog, lparam);
                return 1;
            case WM_COMMAND:
                // The low word of wparam is the control id; the high word carries the notification
                // code and must be masked off.
                switch (static_cast<std::int32_t>(wparam & 0xFFFF)) {
                    case IDOK:
                        system->end_dialog(dialog, IDOK);
                        return 1;
                    case IDCANCEL:
                        system->end_dialog(dialog, IDCANCEL);
                        return 1;
                    case IDNO:
                        system->end_dialog(dialog, IDNO);
                        return 1;
                    case kModeResume:
                        // The same value as IDOK, so callers see one result for resuming by either
                        // way.
                        system->end_dialog(dialog, 1);
                        return 1;
                    case kModeExit:
                        // 7 is also the value of IDNO: the exit button and IDNO can't be told
                        // apart by the result.
                        system->end_dialog(dialog, 7);
                        return 1;
                    default:
                        return 0;
                }
            case WM_DPICHANGED:
                // The holder exists only after Init, so a DPI change or destruction before that
                // has no font to touch.
                if (font_)
                    font_->apply_size(wparam, true, false);
                return 1;
            case WM_DESTROY:
                shell_.StopModalRefreshTimer(dialog);
                if (font_)
                    font_->reset();
                return 1;
            default:
                return 0;
        }
    }

private:
    // The template carries both failure lines in the same place, and exactly one must go. A
    // non-zero parameter keeps the window-mode line and also drops the hint; 0 keeps the
    // full-screen line and fills in the hint.
    void Init(dialog_system& system, handle dialog, std::intptr_t window_mode_failed) {
        DialogTarget target(system, dialog);
        const FontSpec description = ApplyDialogText(&target, "130");
        font_ = std::make_shared<DialogFontHolder>(system);
        font_->apply(dialog, description, false, true);
        if (window_mode_failed != 0) {
            system.destroy_window(system.item(dialog, kModeFullScreenFailed));
            system.destroy_window(system.item(dialog, kModeHint));
        } else {
            system.destroy_window(system.item(dialog, kModeWindowFailed));
            // Mend: the language file's template goes through the typed
            // formatter, which never reads an argument it was not given.
            system.set_item_text(
                dialog, kModeHint,
                platform::format(ApplicationText(157), std::u16string(ApplicationText(93))));
        }
        // Replaces the template's "Error" caption.
        system.set_text(dialog, GetProductInfo());
        shell_.StartModalRefreshTimer(dialog);
    }

    DialogShell& shell_;
    // Shared: the dialog system copies the procedure.
    std::shared_ptr<DialogFontHolder> font_;
};

}  // namespace

platform::dialog::dialog_template ScreenModeNoticeTemplate() {
    platform::dialog::dialog_template t;
    t.number = 130;
    t.caption = u"Error";
    t.units = units(0, 0, 361, 152);
    t.style = style::visible | style::caption | style::centre;
    // Both failure lines occupy 10, 10, 341 by 12, which works only because Init destroys one of
    // them. The IDCANCEL button starts at 370, past the dialog's width of 361, so it lies outside
    // the visible area while its id still exists for cancelling.
    t.controls = {
        control_template{kModeWindowFailed, control_kind::label, units(10, 10, 341, 12), kModeShown,
                         u"Failed to switch to window mode."},
        control_template{kModeFullScreenFailed, control_kind::label, units(10, 10, 341, 12),
                         kModeShown, u"Failed to switch to full screen mode."},
        control_template{kModeResolution, control_kind::label, units(10, 26, 341, 12), kModeShown,
                         u"The resolution may not be supported."},
        control_template{kModeHint, control_kind::label, units(10, 44, 341, 60), kModeShown,
                         u"Try another resolution in the startup settings."},
        control_template{kModeResume, control_kind::button, units(10, 124, 200, 18),
                         kModeStop | style::default_button,
                         u"Resume Game Without Changing Resolution"},
        control_template{kModeExit, control_kind::button, units(251, 124, 100, 18), kModeStop,
                         u"Exit Game"},
        control_template{IDCANCEL, control_kind::button, units(370, 124, 100, 18), kModeStop,
                         u"Resume game without changing resolution"},
    };
    return t;
}

platform::dialog::procedure_fn MakeScreenModeNoticeProcedure(DialogShell& shell) {
    return ScreenModeNoticeProcedure(shell);
}

std::intptr_t RunScreenModeNotice(DialogShell& shell, void* owner, std::int32_t mode) {
    // The number must match the template's own number, 130; `mode` arrives as the lparam of
    // WM_INITDIALOG.
    return shell.RunModal(130, owner, MakeScreenModeNoticeProcedure(shell), mode);
}

}  // namespace shell
