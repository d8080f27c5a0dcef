/*
 * Asks a yes-or-no question in a dialog of its own and falls back on the system's question when
 * that gives no answer. AskYesNo gathers text, caption and icon in a shared state and runs the
 * dialog modally, while QuestionProcedure fills it in and ends it. By either route the caller gets
 * IDYES or IDNO.
 */
#include <memory>

#include "base/text/dialog_texts.h"
#include "platform/window.h"
#include "shell/dialog_shell.h"
#include "shell/dialog_utilities.h"
#include "shell/disguise.h"
#include "shell/disguise_dialogs.h"

namespace shell {

namespace {

using platform::dialog::control_kind;
using platform::dialog::control_template;
using platform::dialog::dialog_system;
using platform::dialog::units;
namespace style = platform::dialog::style;

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBlackText = 0xFF000000u;

// One question's data, shared by all copies of the dialog procedure. The text is borrowed and must
// last until the answer; the caption is a copy.
struct QuestionState {
    DisguiseHost* host = nullptr;
    const char16_t* text = u"";
    std::u16string caption;
    std::int32_t icon = kGameIcon;
    std::int32_t saved_icon = 0;
    std::shared_ptr<DialogFontHolder> font;
};

std::intptr_t QuestionProcedure(DialogShell& shell, const std::shared_ptr<QuestionState>& state,
                                handle dialog, std::uint32_t message, std::uintptr_t wparam,
                                std::intptr_t lparam) {
    dialog_system* system = shell.system();
    if (!system)
        return 0;
    switch (message) {
        case WM_INITDIALOG: {
            DialogTarget target(*system, dialog);
            // Applied first, so that the caller's caption and text, set below, stand over anything
            // it puts there.
            const FontSpec description = ApplyDialogText(&target, "138");
            state->font = std::make_shared<DialogFontHolder>(*system);
            state->font->apply(dialog, description, false, true);
            system->set_text(dialog, state->caption);
            // The class icon belongs to the host, not to this dialog, so the old one is kept and
            // put back on WM_DESTROY; over the notepad that is the notepad's icon.
            state->saved_icon = state->host->dialog_class_icon();
            state->host->dialog_class_icon() = state->icon;
            system->set_item_text(dialog, kQuestionTextControl, state->text);
            // No starts with the focus, so a stray Enter or Space does not say yes.
            system->set_focus(system->item(dialog, IDNO));
            return 0;
        }
        case WM_CTLCOLORSTATIC:
            // Here lparam is the control and wparam points to the colours to fill in; other static
            // controls are left alone.
            if (system->id_of(reinterpret_cast<handle>(lparam)) == kQuestionTextControl) {
                auto* colours = reinterpret_cast<platform::dialog::static_colours*>(wparam);
                colours->opaque = true;
                colours->text = kBlackText;
                colours->background = kWhite;
                return 1;
            }
            return 0;
        case WM_COMMAND: {
            const auto id = static_cast<std::int32_t>(wparam & 0xFFFF);
            // Escape and the close box answer as No does.
            if (id == IDYES || id == IDNO || id == IDCANCEL) {
                system->end_dialog(dialog, id == IDYES ? IDYES : IDNO);
                return 1;
            }
            return 0;
        }
        case WM_DPICHANGED:
            // The font is null until WM_INITDIALOG has run.
            if (state->font)
                state->font->apply_size(wparam, true, false);
            return 1;
        case WM_DESTROY:
            state->host->dialog_class_icon() = state->saved_icon;
            if (state->font)
                state->font->reset();
            return 1;
        default:
            return 0;
    }
}

}  // namespace

// The caption falls back from the argument to the disguise's own text_ and then to the product
// title. Icon 0 takes the host's default, which AskInNotepad swaps while the notepad is open.
int TDISGUISE::AskYesNo(const char16_t* text, void* owner, const char16_t* caption,
                        std::int32_t icon, bool) {
    const DisguiseEnv& env = host_.env();
    auto state = std::make_shared<QuestionState>();
    state->host = &host_;
    state->text = text ? text : u"";
    if (caption)
        state->caption = caption;
    else if (text_)
        state->caption = text_;
    else
        state->caption = env.product_title();
    state->icon = icon != 0 ? icon : host_.default_question_icon();
    if (!owner)
        owner = env.main_window();
    env.enable_dialog_box(true);
    // -1 is neither button, so a missing shell or a run that ends without an answer leads to the
    // system question below.
    std::intptr_t answer = -1;
    if (env.dialogs) {
        DialogShell& shell = *env.dialogs;
        answer = shell.RunModal(
            kQuestionDialog, owner,
            [&shell, state](handle h, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
                return QuestionProcedure(shell, state, h, m, wp, lp);
            },
            0);
    }
    if (answer != IDYES && answer != IDNO)
        answer = env.system_yes_no(owner, state->text, state->caption) == IDYES ? IDYES : IDNO;
    env.enable_dialog_box(false);
    return static_cast<int>(answer);
}

// Yes spans 104 to 156 and No 160 to 212, a gap of 4; No ends level with the text (36 + 176 =
// 212), 8 units short of the dialog's 220. Only the buttons are tab stops.
platform::dialog::dialog_template DisguiseQuestionTemplate() {
    constexpr std::uint32_t kShown = style::visible;
    constexpr std::uint32_t kStop = style::visible | style::tab_stop;
    platform::dialog::dialog_template t;
    t.number = kQuestionDialog;
    t.caption = u"";
    t.units = units(0, 0, 220, 76);
    t.style = style::visible | style::caption | style::centre;
    t.controls = {
        control_template{kQuestionIconControl, control_kind::image_view, units(8, 8, 21, 20),
                         kShown, u""},
        control_template{kQuestionTextControl, control_kind::label, units(36, 8, 176, 40), kShown,
                         u""},
        control_template{IDYES, control_kind::button, units(104, 54, 52, 15), kStop, u"&Yes"},
        control_template{IDNO, control_kind::button, units(160, 54, 52, 15),
                         kStop | style::default_button, u"&No"},
    };
    return t;
}

}  // namespace shell
