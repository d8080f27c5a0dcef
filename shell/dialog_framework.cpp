/*
 * Gives controls and windows extra behaviour by putting a procedure in front of the one they have.
 * The tooltip and the repaint subclass each save the replaced procedure in the window's user data,
 * act on a few messages and pass them on to the saved one. As there is one user data slot, a
 * window can carry only one of the two. The other functions size, move or reparent windows, or ask
 * the reset question; those that need the dialog system do nothing when no session is open.
 */
#include "shell/dialog_framework.h"

#include <memory>

#include "app/settings.h"
#include "app/window_menu.h"
#include "base/text/localized_text.h"
#include "platform/win32_input.h"
#include "platform/window.h"

namespace shell {

namespace {

using platform::dialog::dialog_system;
using platform::dialog::window_procedure;

// The tags that tell the procedures of this file apart from others.
const char kTooltipProcedure = 0;
const char kRepaintProcedure = 0;

constexpr std::uint32_t kTooltipAutopopMs = 32767;
constexpr int kTooltipWidth = 1280;
constexpr std::uintptr_t kLeftButtonDown = 0x0001;  // MK_LBUTTON
constexpr std::uint32_t kResetQuestionText = 146;

struct TooltipRecord {
    std::int32_t enabled = 1;
    window_procedure previous;
    handle tooltip = nullptr;
    std::u16string text;
};

// The pointer capture doubles as the sign that a balloon was already made: the first move inside
// takes it, later moves find it taken and change nothing, and a move outside or a press of the
// left button gives it up. The cast below relies on the user data being a TooltipRecord while this
// procedure is installed.
std::intptr_t TooltipProcedure(DialogShell& shell, handle control, std::uint32_t message,
                               std::uintptr_t wparam, std::intptr_t lparam) {
    dialog_system* system = shell.system();
    if (!system)
        return 0;
    const auto record = std::static_pointer_cast<TooltipRecord>(system->user_data(control));
    if (!record)
        return 0;
    const window_procedure previous = record->previous;
    // Mend: a dropped list holds the pointer itself (its own window
    // elsewhere); taking the pointer away closed it before a pick.
    const auto* state = system->state(control);
    const bool dropped =
        state && state->kind == platform::dialog::control_kind::combo_box && state->combo.dropped;
    // Just these two messages skip the tooltip; WM_DESTROY must still reach the clean-up below,
    // even with the list dropped.
    if (dropped && (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN))
        return dialog_system::call_procedure(previous, control, message, wparam, lparam);
    switch (message) {
        // The local record and previous outlive the cleared user data, so the control's own
        // procedure still receives this message at the end.
        case WM_DESTROY:
            system->destroy_window(record->tooltip);
            record->tooltip = nullptr;
            system->set_procedure(control, previous);
            system->set_user_data(control, nullptr);
            break;
        case WM_MOUSEMOVE: {
            if (wparam & kLeftButtonDown)
                break;
            // The halves are signed, as a captured pointer can be left of or above the control:
            // 0x0005FFFB gives x = -5 and y = 5.
            const platform::dialog::point at{static_cast<std::int16_t>(lparam & 0xFFFF),
                                             static_cast<std::int16_t>((lparam >> 16) & 0xFFFF)};
            const platform::dialog::point on_screen = system->client_to_screen(control, at);
            if (!system->window_rect(control).contains(on_screen)) {
                system->destroy_window(record->tooltip);
                record->tooltip = nullptr;
                if (system->capture() == control)
                    system->release_capture();
            } else if (system->capture() != control && shell.settings().BalloonEnable != 0) {
                // The record holds a single handle, so an older balloon goes before its handle is
                // overwritten.
                system->destroy_window(record->tooltip);
                // A setting of 70000 gives 70000 - 65536 = 4464 ms.
                const auto delay =
                    static_cast<std::uint32_t>(shell.settings().BalloonTime) & 0xFFFFu;
                record->tooltip = system->create_tooltip(control, record->text, on_screen, delay,
                                                         kTooltipAutopopMs, kTooltipWidth);
                system->set_capture(control);
            }
            break;
        }
        case WM_LBUTTONDOWN:
            if (system->capture() == control)
                system->release_capture();
            break;
        default:
            break;
    }
    return dialog_system::call_procedure(previous, control, message, wparam, lparam);
}

std::intptr_t RepaintProcedure(DialogShell& shell, handle window, std::uint32_t message,
                               std::uintptr_t wparam, std::intptr_t lparam) {
    dialog_system* system = shell.system();
    if (!system)
        return 0;
    const auto previous = std::static_pointer_cast<window_procedure>(system->user_data(window));
    // The whole window is marked before the previous procedure paints, so that its painting is not
    // held to the part that was uncovered.
    if (message == WM_PAINT)
        system->invalidate(window, true);
    return previous ? dialog_system::call_procedure(*previous, window, message, wparam, lparam) : 0;
}

}  // namespace

void AttachDialogTooltip(DialogShell& shell, handle control, std::u16string text) {
    dialog_system* system = shell.system();
    if (!system)
        return;
    const window_procedure current = system->procedure(control);
    // A second attachment would save this very procedure as the previous one, and a message would
    // then go round without end.
    if (!current || current.tag == &kTooltipProcedure)
        return;
    auto record = std::make_shared<TooltipRecord>();
    record->text = std::move(text);
    // The record goes in before the procedure, which answers 0 and passes nothing on when it finds
    // none.
    system->set_user_data(control, record);
    record->previous = system->set_procedure(
        control,
        window_procedure{&kTooltipProcedure,
                         [&shell](handle h, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
                             return TooltipProcedure(shell, h, m, wp, lp);
                         }});
}

void AttachExplanations(DialogShell& shell, handle page, const ExplanationTable& table) {
    dialog_system* system = shell.system();
    if (!system)
        return;
    for (const auto& [control, text] : table) {
        const handle h = system->item(page, control);
        // A null text must be skipped, since the call builds a string from it. That string is a
        // copy, so the table need not outlive the tooltip.
        if (h && text)
            AttachDialogTooltip(shell, h, text);
    }
}

void AttachPageToSheet(DialogShell& shell, handle page) {
    dialog_system* system = shell.system();
    if (!system)
        return;
    // The sheet is found through the page's parent, so this must run while the page is still the
    // tab control's child; after the move the sheet would be taken for the tab control.
    const handle tabs = system->parent(page);
    const handle sheet = system->parent(tabs);
    if (!tabs || !sheet)
        return;
    system->set_parent(page, sheet);
}

void FitComboDropWidth(DialogShell& shell, handle combo) {
    dialog_system* system = shell.system();
    if (!system)
        return;
    const int count = system->combo_count(combo);
    if (count == 0)
        return;
    const platform::dialog::font_ptr font = system->font(combo);
    int widest = 0;
    for (int i = 0; i < count; ++i)
        widest = std::max(widest, font ? font->text_width(system->combo_item(combo, i)) : 0);
    // With a widest item of 180 pixels the list needs 180 + 17 = 197: a list of 150 grows to that,
    // one of 200 stays.
    const int wanted = widest + kVerticalScrollWidth;
    if (system->combo_dropped_width(combo) < wanted)
        system->set_combo_dropped_width(combo, wanted);
}

void SetRepaintSubclass(DialogShell& shell, handle window) {
    dialog_system* system = shell.system();
    if (!system)
        return;
    handle& subclassed = shell.repaint_window();
    // One window at a time has the subclass. The call with null takes it off the old window and,
    // as subclassed is a reference, clears the same handle that is set again at the end.
    if (window && subclassed && subclassed != window && system->is_window(subclassed))
        SetRepaintSubclass(shell, nullptr);
    if (!window) {
        // A window destroyed in the meantime has nothing to restore; just its handle is forgotten.
        if (system->is_window(subclassed)) {
            const auto previous =
                std::static_pointer_cast<window_procedure>(system->user_data(subclassed));
            if (previous)
                system->set_procedure(subclassed, *previous);
            system->set_user_data(subclassed, nullptr);
        }
        subclassed = nullptr;
        return;
    }
    const window_procedure current = system->procedure(window);
    if (!current || current.tag == &kRepaintProcedure)
        return;
    system->set_user_data(window, std::make_shared<window_procedure>(current));
    system->set_procedure(
        window, window_procedure{&kRepaintProcedure, [&shell](handle h, std::uint32_t m,
                                                              std::uintptr_t wp, std::intptr_t lp) {
                                     return RepaintProcedure(shell, h, m, wp, lp);
                                 }});
    subclassed = window;
}

// The shift is relative and adds up: a top of 40 moved by 12 goes to 52, and a second call takes
// it to 64.
void MoveDialogControl(DialogShell& shell, handle dialog, std::int32_t id, int dy) {
    dialog_system* system = shell.system();
    if (!system)
        return;
    const handle control = system->item(dialog, id);
    const platform::dialog::window_state* s = system->state(control);
    if (!s)
        return;
    system->move_window(control, {s->bounds.left, s->bounds.top + dy});
}

bool AskResetPage(void* owner) {
    const char16_t* question = LocalizedTextTable::get(TextTable::system, kResetQuestionText);
    return platform::window::message_box(owner, question ? question : u"", GetConfirmationCaption(),
                                         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

}  // namespace shell
