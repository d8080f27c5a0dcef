/*
 * Runs a notepad-like window in place of the main one and keeps its text in the memo file.
 * RunNotepadDisguise makes the disguise, creates its dialog and pumps messages until the dialog's
 * procedure marks the disguise ended or a quit message comes. The procedure loads the memo on
 * creation and saves it on destruction, so leaving means destroying the dialog. The disguise
 * object carries the state both sides share: the dialog handle, the saved rectangle and icon, and
 * whether the main window was hidden. Its destructor undoes what the dialog's own teardown has
 * not.
 */
#include <cmath>
#include <memory>

#include "app/window_menu.h"
#include "base/text/font_descriptions.h"
#include "base/text/menu_texts.h"
#include "platform/window.h"
#include "shell/dialog_shell.h"
#include "shell/dialog_utilities.h"
#include "shell/disguise.h"
#include "shell/disguise_dialogs.h"
#include "shell/disguise_memo.h"

namespace shell {

namespace {

using platform::dialog::control_kind;
using platform::dialog::control_template;
using platform::dialog::dialog_system;
using platform::dialog::units;
namespace style = platform::dialog::style;
namespace pw = platform::window;

constexpr std::uint32_t kSysCommand = 0x0112;
constexpr std::uint32_t kMoveMessage = 0x0003;
// The low four bits of a system command belong to the system, so these codes are compared after
// masking with 0xFFF0: a caption drag arriving as 0xF012 then matches 0xF010.
constexpr std::uint32_t kScSize = 0xF000;
constexpr std::uint32_t kScMove = 0xF010;
constexpr std::uint32_t kScMinimize = 0xF020;
constexpr std::uint32_t kScMaximize = 0xF030;
constexpr std::uint32_t kKeyDown = 0x0100;
constexpr std::uint32_t kActivate = 0x0006;
constexpr std::uint32_t kF1 = 0x70;

// The notepad's font: 12 points at 96 dots per inch.
constexpr int kNotepadFontHeight = -16;  // -round(12 * 96 / 72)

}  // namespace

// The notepad dialog's procedure, over its disguise.
class NotepadDialog {
public:
    NotepadDialog(DialogShell& shell, TDISGUISE_NOTEPAD_FULLSCREEN& disguise)
        : shell_(shell), disguise_(disguise) {}

    // Gives nonzero for messages it has dealt with and 0 for the rest. The dialog system is
    // fetched anew on each call, and without one nothing is handled.
    std::intptr_t operator()(handle dialog, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) {
        dialog_system* system = shell_.system();
        if (!system)
            return 0;
        DisguiseHost& host = disguise_.host();
        switch (message) {
            case WM_INITDIALOG:
                Init(*system, dialog);
                return 0;
            case WM_SIZE:
                // Minimizing gives no useful client area, so the edit keeps its last size.
                if (wparam != SIZE_MINIMIZED)
                    FitEdit(*system, dialog);
                return 1;
            case kMsgNotepadCaret: {
                // No selection; the caret's line in view.
                const handle edit = system->item(dialog, kNotepadEditControl);
                system->set_focus(edit);
                system->edit_scroll(edit, 0);
                return 1;
            }
            case WM_COMMAND:
                // The low word is the command; the high word tells a menu from an accelerator and
                // is dropped.
                switch (static_cast<std::uint32_t>(wparam & 0xFFFF)) {
                    case IDCANCEL:
                    case kCmdNotepadExit:
                        // Leaving by command takes the WM_CLOSE path, so the exit question is
                        // asked in one place.
                        system->send_message(dialog, WM_CLOSE, 0, 0);
                        return 1;
                    case kCmdDisguiseToggle:
                    case kCmdNotepadRestore:
                        // An answer of 0 means go ahead; any other leaves the notepad open.
                        // Destroying the dialog brings WM_DESTROY, where the memo is saved and
                        // ended_ is set, which stops the run loop.
                        if (disguise_.AskReturn(dialog, ApplicationText(139), kNotepadIcon) == 0) {
                            system->show(dialog, false);
                            system->destroy_window(dialog);
                        }
                        return 1;
                    default:
                        return 0;
                }
            case WM_CLOSE:
                if (disguise_.AskExit(dialog, ApplicationText(139), kNotepadIcon) == 0) {
                    system->show(dialog, false);
                    system->destroy_window(dialog);
                    // Posted, so the main window takes it up after this handler has returned and
                    // not in the middle of it.
                    pw::post_message(host.env().main_window(), kMsgMainCloseNow, 0, 0);
                }
                return 1;
            case kSysCommand:
                // In the full-screen look the window must stay put, so 1 swallows sizing, moving,
                // minimizing and maximizing. Other system commands, closing among them, get 0.
                if (disguise_.full_screen_look_) {
                    switch (static_cast<std::uint32_t>(wparam & 0xFFF0)) {
                        case kScSize:
                        case kScMove:
                        case kScMinimize:
                        case kScMaximize:
                            return 1;
                        default:
                            break;
                    }
                }
                return 0;
            case kMoveMessage:
                // Puts the window back on its saved rectangle if something moved it all the same.
                if (disguise_.full_screen_look_)
                    KeepPlace(*system, dialog);
                return 1;
            case WM_DESTROY:
                Destroy(*system, dialog);
                return 1;
            default:
                (void)lparam;
                return 0;
        }
    }

private:
    // Prepares the dialog before it is shown. The order matters in places: the class icon is saved
    // before it is replaced, and saved_rect_ is set before KeepPlace reads it.
    void Init(dialog_system& system, handle dialog) {
        DisguiseHost& host = disguise_.host();
        disguise_.dialog_ = dialog;
        FontSpec description = (*GetMonospaceFontSpec())[0];
        description.logfont.lfHeight = kNotepadFontHeight;
        font_ = std::make_shared<DialogFontHolder>(system);
        font_->apply(dialog, description, false, true);
        // The old icon is paired with the dialog's handle; a non-null handle later tells Destroy
        // or the destructor that there is an icon to put back.
        disguise_.dialog_icon_ = {dialog, host.dialog_class_icon()};
        host.dialog_class_icon() = kNotepadIcon;
        menu_ = std::make_shared<WindowMenu>();
        WindowMenu& file = menu_->AppendSubmenu(u"&File");
        file.AppendItem(kCmdNotepadRestore, u"&Restore\tF1");
        file.AppendSeparator();
        file.AppendItem(kCmdNotepadExit, u"E&xit");
        menu_->AppendItem(kCmdNotepadEdit, u"&Edit");
        menu_->AppendItem(kCmdNotepadFormat, u"F&ormat");
        menu_->AppendItem(kCmdNotepadView, u"&View");
        WindowMenu& help = menu_->AppendSubmenu(u"&Help");
        help.AppendItem(kCmdNotepadRestore, u"&Restore\tF1");
        ApplyMenuTexts(menu_.get(), "152");
        system.set_text(dialog, ApplicationText(138));
        // Over the main window's place: the dialogs' whole screen.
        const platform::dialog::size screen = system.shown_on().screen_size();
        disguise_.saved_rect_ = {0, 0, screen.width, screen.height};
        // The template is visible from the start, so the dialog is hidden while it is placed and
        // filled.
        system.show(dialog, false);
        KeepPlace(system, dialog);
        FitEdit(system, dialog);
        bool protect = false;
        // The flag set here is the one Destroy tests, so text is saved only if the memo was loaded
        // first. An unreadable memo sets memo_protected_, which keeps the save from overwriting
        // the file.
        if (!host.memo_loaded_) {
            system.set_item_text(
                dialog, kNotepadEditControl,
                LoadMemoText(host.pending_memo(), host.env().memo_path(), &protect));
            host.memo_protected_ = protect;
            host.memo_loaded_ = true;
        }
        // Posted, not sent: focus and scrolling wait for the message loop, when the text is in
        // place and the dialog is shown.
        system.post_message(dialog, kMsgNotepadCaret, 0, 0);
        system.show(dialog, true);
        // hid_main_ records that the main window was hidden here and must be shown again; with the
        // full-screen look it is left as it is.
        if (!disguise_.full_screen_look_) {
            pw::show_window(host.env().main_window(), SW_HIDE);
            disguise_.hid_main_ = true;
        }
    }

    void FitEdit(dialog_system& system, handle dialog) {
        const handle edit = system.item(dialog, kNotepadEditControl);
        const platform::dialog::rect client = system.client_rect(dialog);
        system.move_window(edit, {0, 0});
        system.size_window(edit, {client.width(), client.height()});
    }

    // Works by measuring: it sets size and place, reads back the outer rectangle and takes off the
    // difference, so it need not know how wide the frame is.
    void KeepPlace(dialog_system& system, handle dialog) {
        // The outer rectangle (caption and frame included) goes on the
        // saved one.
        const platform::dialog::rect r = disguise_.saved_rect_;
        system.size_window(dialog, {r.width(), r.height()});
        system.move_window(dialog, {r.left, r.top});
        const platform::dialog::rect outer = system.window_rect(dialog);
        // If 1280 by 720 is wanted and 1286 by 749 is measured, the extra is 6 and 29; asking for
        // 1274 by 691 lets the frame bring it to 1280 by 720.
        const int extra_w = outer.width() - r.width();
        const int extra_h = outer.height() - r.height();
        if (extra_w != 0 || extra_h != 0)
            system.size_window(dialog, {r.width() - extra_w, r.height() - extra_h});
        // The same correction for the position: left 0 wanted but 3 found gives 2 * 0 - 3 = -3,
        // which cancels the offset.
        const platform::dialog::rect moved = system.window_rect(dialog);
        if (moved.left != r.left || moved.top != r.top)
            system.move_window(dialog, {2 * r.left - moved.left, 2 * r.top - moved.top});
    }

    // Runs on WM_DESTROY, while the edit's text can still be read. What it undoes it also clears,
    // so the disguise's destructor does not undo it a second time.
    void Destroy(dialog_system& system, handle dialog) {
        DisguiseHost& host = disguise_.host();
        if (host.memo_loaded_) {
            // Text that could not be written stays in the host's pending memo, which outlives this
            // disguise and is shown at the next load.
            SaveMemoText(host.pending_memo(), host.env().memo_path(),
                         system.item_text(dialog, kNotepadEditControl), host.memo_protected_);
        }
        if (font_)
            font_->reset();
        if (disguise_.dialog_icon_.window) {
            host.dialog_class_icon() = disguise_.dialog_icon_.saved;
            disguise_.dialog_icon_.window = nullptr;
        }
        disguise_.ended_ = true;
        disguise_.dialog_ = nullptr;
        if (disguise_.hid_main_) {
            pw::show_window(host.env().main_window(), SW_SHOW);
            disguise_.hid_main_ = false;
        }
    }

    // Both are borrowed: no copy of the procedure may be called once the disguise is gone.
    DialogShell& shell_;
    TDISGUISE_NOTEPAD_FULLSCREEN& disguise_;
    // Shared: the dialog system copies the procedure.
    std::shared_ptr<DialogFontHolder> font_;
    std::shared_ptr<WindowMenu> menu_;
};

// --- TDISGUISE_NOTEPAD_FULLSCREEN ---------------------------------------------

TDISGUISE_NOTEPAD_FULLSCREEN::TDISGUISE_NOTEPAD_FULLSCREEN(DisguiseHost& host,
                                                           bool full_screen_look)
    : TDISGUISE_NOTEPAD(host, ApplicationText(138), kNotepadIcon),
      full_screen_look_(full_screen_look) {}

TDISGUISE_NOTEPAD_FULLSCREEN::~TDISGUISE_NOTEPAD_FULLSCREEN() {
    // A run ended by the quit message leaves the dialog: it goes now, which
    // saves the memo.
    if (dialog_ && host_.env().dialogs) {
        if (dialog_system* system = host_.env().dialogs->system())
            system->destroy_window(dialog_);
    }
    // This and the icon below act only if Destroy did not run, for instance because there was no
    // dialog system left to destroy the dialog.
    if (hid_main_)
        pw::show_window(host_.env().main_window(), SW_SHOW);
    if (dialog_icon_.window)
        host_.dialog_class_icon() = dialog_icon_.saved;
}

// While the notepad is open, its icon becomes the default for questions and its dialog the owner
// if none is given; the old default comes back afterwards. main_window_disabled_ is set only while
// the question is up.
int TDISGUISE_NOTEPAD_FULLSCREEN::AskInNotepad(std::uint32_t text_id, void* owner,
                                               const char16_t* caption, std::int32_t icon) {
    if (!dialog_)
        return Ask(text_id, owner, caption, icon);
    const std::int32_t saved = host_.default_question_icon();
    host_.default_question_icon() = kNotepadIcon;
    host_.main_window_disabled_ = true;
    const int answer = Ask(text_id, owner ? owner : dialog_, caption, icon);
    host_.main_window_disabled_ = false;
    host_.default_question_icon() = saved;
    return answer;
}

int TDISGUISE_NOTEPAD_FULLSCREEN::AskReturn(void* owner, const char16_t* caption,
                                            std::int32_t icon) {
    return AskInNotepad(136, owner, caption, icon);
}

int TDISGUISE_NOTEPAD_FULLSCREEN::AskExit(void* owner, const char16_t* caption, std::int32_t icon) {
    return AskInNotepad(137, owner, caption, icon);
}

// Turns an activation into focus for the notepad's edit. 0 marks a message taken here, 1 one left
// alone, which is each message when no dialog is open.
std::intptr_t TDISGUISE_NOTEPAD_FULLSCREEN::HandleMessage(void*, std::uint32_t message,
                                                          std::uintptr_t wparam, std::intptr_t) {
    if (!dialog_)
        return 1;
    // The low word is 0 when the window is being deactivated, which calls for no focus.
    if (message == kActivate && (wparam & 0xFFFF) != 0) {
        if (DialogShell* shell = host_.env().dialogs; shell && shell->system())
            shell->system()->set_focus(shell->system()->item(dialog_, kNotepadEditControl));
        ++host_.activations_taken_;
        return 0;
    }
    if (message == WM_ACTIVATEAPP)
        return 0;
    return 1;
}

// --- RunNotepadDisguise ---------------------------------------------------------

bool DisguiseHost::RunNotepadDisguise(
    const std::function<std::unique_ptr<TDISGUISE_NOTEPAD_FULLSCREEN>()>& factory) {
    // One disguise at a time; this is the only way to get false.
    if (current_)
        return false;
    // The factory must give an object, since it is used at once. Moving the pointer into current_
    // below leaves the reference valid, as the object itself stays where it is.
    std::unique_ptr<TDISGUISE_NOTEPAD_FULLSCREEN> made = factory();
    TDISGUISE_NOTEPAD_FULLSCREEN& notepad = *made;
    memo_loaded_ = false;
    current_ = std::move(made);
    env_.enable_dialog_box(true);
    handle dialog = nullptr;
    dialog_system* system = nullptr;
    if (env_.dialogs) {
        DialogShell& shell = *env_.dialogs;
        // Without a template or a dialog system the handle stays null: the loop is skipped, but
        // the closing steps still run and the result is true.
        const platform::dialog::dialog_template* t = shell.templates().find(kNotepadDialog);
        system = t ? shell.Begin(*t) : nullptr;
        if (system)
            dialog = system->create_dialog(*t, nullptr, NotepadDialog(shell, notepad), 0);
    }
    if (dialog && system) {
        if (env_.system_menu_move)
            env_.system_menu_move(true);
        while (!notepad.ended_) {
            pw::message m;
            // With nothing waiting, due drawing is presented first. An idle callback then keeps
            // the loop turning without blocking; without one, get_message waits, and its 0 is made
            // into a quit message so that both routes meet in one test.
            if (!pw::peek_message(&m, true)) {
                system->present_if_needed();
                if (env_.idle) {
                    env_.idle();
                    continue;
                }
                if (pw::get_message(&m) == 0) {
                    m.id = WM_QUIT;
                    m.window = nullptr;
                }
            }
            if (m.id == WM_QUIT) {
                // The program ends: its own loop takes the quit message again.
                pw::post_quit_message(static_cast<int>(m.wparam));
                break;
            }
            // The notepad's accelerators: F1 restores.
            if (m.id == kKeyDown && m.wparam == kF1) {
                // The high word 1 marks an accelerator. Going straight on afterwards keeps the key
                // from reaching the edit as well.
                system->send_message(notepad.dialog_, WM_COMMAND, kCmdDisguiseToggle | (1u << 16),
                                     0);
                continue;
            }
            if (system->translate_input(m))
                continue;
            pw::dispatch_message(m);
            // The game's window drew its own picture: the notepad goes over it
            // again.
            if (m.window == system->shown_on().input_window() && m.id == WM_PAINT)
                system->present();
        }
        if (env_.system_menu_move)
            env_.system_menu_move(false);
    }
    env_.enable_dialog_box(false);
    // Destroys the disguise. After a quit message its dialog is still open and is closed here,
    // saving the memo, so this comes before the shell is asked to end if idle.
    current_.reset();
    setting_up_ = nullptr;
    if (env_.dialogs)
        env_.dialogs->EndIfIdle();
    if (env_.activate_main_window)
        env_.activate_main_window();
    return true;
}

// Caption and sizes are only starting values: Init sets the caption and the screen's size, and
// FitEdit the edit's.
platform::dialog::dialog_template NotepadTemplate() {
    platform::dialog::dialog_template t;
    t.number = kNotepadDialog;
    t.caption = u"Untitled - Notepad";
    t.units = units(0, 0, 320, 200);
    t.style = style::visible | style::caption | style::system_menu;
    t.controls = {
        control_template{
            kNotepadEditControl, control_kind::edit, units(0, 0, 320, 200),
            style::visible | style::tab_stop | style::multiline | style::vertical_scroll, u""},
    };
    return t;
}

}  // namespace shell
