/*
 * Lets a TextInputDialog run in the dialog system. TextInputWindow turns the dialog's requests
 * into calls on the shell's dialog system, and the procedure made here passes window messages the
 * other way, to Init, Command, DpiChanged and Destroy. RunTextInputDialog joins the two and
 * returns the result of the modal run. The dialog system is fetched anew for each request, and
 * when there is none the request does nothing or gives a neutral answer.
 */
#include "shell/text_input_window.h"

#include <memory>

#include "app/text_input.h"
#include "platform/window.h"
#include "shell/dialog_utilities.h"

namespace shell {

namespace {

using platform::dialog::dialog_system;

class TextInputWindow final : public TextInputDialogWindow {
public:
    TextInputWindow(DialogShell& shell, handle dialog) : shell_(shell), dialog_(dialog) {}

    bool set_item_text(std::int32_t control_id, std::u16string_view text) override {
        dialog_system* s = shell_.system();
        return s && s->set_item_text(dialog_, control_id, text);
    }
    void set_title(std::u16string_view text) override {
        if (dialog_system* s = shell_.system())
            s->set_text(dialog_, text);
    }
    bool has_item(std::int32_t control_id) const override {
        dialog_system* s = shell_.system();
        return s && s->item(dialog_, control_id) != nullptr;
    }
    std::u16string item_text(std::int32_t control_id) const override {
        dialog_system* s = shell_.system();
        return s ? s->item_text(dialog_, control_id) : std::u16string();
    }
    void limit_item_text(std::int32_t control_id, std::int32_t maximum) override {
        if (dialog_system* s = shell_.system())
            s->set_text_limit(s->item(dialog_, control_id), maximum);
    }
    // A null font is handed on as null. Otherwise the description is scaled into a new font, and
    // if that fails the controls keep the font they have.
    void set_font(const FontSpec* font, float scale) override {
        dialog_system* s = shell_.system();
        if (!s)
            return;
        if (!font) {
            SetFontRecursive(*s, dialog_, nullptr, true, true);
            return;
        }
        DialogFontRecord record;
        record.description = *font;
        if (CreateScaledDialogFont(record, scale))
            SetFontRecursive(*s, dialog_, record.font, true, true);
    }
    float dpi_scale() const override {
        dialog_system* s = shell_.system();
        return s ? s->dpi_scale() : 1.0f;
    }
    // The main window's client area is the dialogs' whole screen.
    void centre_over(const RECT&) override {
        dialog_system* s = shell_.system();
        if (!s)
            return;
        const platform::dialog::size screen = s->shown_on().screen_size();
        const platform::dialog::rect r = s->screen_rect(dialog_);
        // On a 1280 by 720 screen a 400 by 200 dialog goes to (440, 260). One larger than the
        // screen gets a negative position, so it sticks out equally on both sides.
        s->move_window(dialog_, {(screen.width - r.width()) / 2, (screen.height - r.height()) / 2});
    }
    void end_dialog(std::intptr_t result) override {
        if (dialog_system* s = shell_.system())
            s->end_dialog(dialog_, result);
    }

private:
    DialogShell& shell_;
    handle dialog_;
};

}  // namespace

platform::dialog::procedure_fn MakeTextInputProcedure(DialogShell& shell, TextInputDialog& dialog) {
    std::shared_ptr<TextInputWindow> window;
    TextInputDialog* procedure_of = &dialog;
    return [&shell, window, procedure_of](handle h, std::uint32_t message, std::uintptr_t wparam,
                                          std::intptr_t) mutable -> std::intptr_t {
        // The window handle is known only when the first message arrives, so the adapter is made
        // here and kept for later ones. It stays bound to that handle, which is why each run needs
        // a new procedure.
        if (!window)
            window = std::make_shared<TextInputWindow>(shell, h);
        switch (message) {
            case WM_INITDIALOG:
                procedure_of->Init(*window);
                return 1;
            case WM_COMMAND:
                // Only the control id is passed on; the notification code in the upper 16 bits is
                // dropped.
                procedure_of->Command(*window, static_cast<std::int32_t>(wparam & 0xFFFF));
                return 1;
            case WM_DPICHANGED:
                procedure_of->DpiChanged(*window, wparam);
                return 1;
            case WM_DESTROY:
                procedure_of->Destroy(*window);
                return 1;
            default:
                return 0;
        }
    };
}

std::intptr_t RunTextInputDialog(DialogShell& shell, void* owner, TextInputDialog& dialog) {
    return shell.RunModal(136, owner, MakeTextInputProcedure(shell, dialog), 0);
}

}  // namespace shell
