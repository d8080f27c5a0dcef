/*
 * Carries a text-input request from the script that makes it to the dialog that answers it.
 * RequestTextInput fills the one shared slot and posts a message; RunTextInputRequest later takes
 * the request from that slot and runs a TextInputDialog on it through the shell hook. The dialog
 * writes its answer into the request itself, so whoever holds the pointer reads text, confirmed
 * and state from there. The state number decides whether a posted message still has something to
 * open.
 */
#include "app/text_input.h"

#include <utility>

#include "app/dialog_box.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "base/log.h"
#include "base/text/dialog_texts.h"
#include "base/text/product_info.h"
#include "platform/window.h"

namespace {

std::shared_ptr<INPUTTEXTINFO>& CurrentSlot() {
    static std::shared_ptr<INPUTTEXTINFO> current;
    return current;
}

// The main window's client area in screen coordinates; the primary screen
// without a main window.
RECT MainClientArea() {
    // Asked anew at each call. A handle that no longer names a window falls through to the primary
    // screen, so the dialog still gets an area to centre over.
    void* window = Shell.MainWindow;
    if (window && platform::window::is_window(window)) {
        const platform::window::point origin = platform::window::client_to_screen(window, {0, 0});
        const platform::window::size size = platform::window::client_size(window);
        return RECT{origin.x, origin.y, origin.x + size.width, origin.y + size.height};
    }
    const platform::window::size screen = platform::window::primary_screen_size();
    return RECT{0, 0, screen.width, screen.height};
}

}  // namespace

std::shared_ptr<INPUTTEXTINFO> RequestTextInput(std::u16string prompt, std::u16string text) {
    auto request = std::make_shared<INPUTTEXTINFO>();
    request->prompt = std::move(prompt);
    request->text = std::move(text);
    std::shared_ptr<INPUTTEXTINFO>& current = CurrentSlot();
    // Only a request still waiting is marked as replaced. One whose dialog is already running (1
    // or 2) keeps its state and is finished by RunTextInputRequest, which holds its own pointer to
    // it.
    if (current && current->state == 0)
        current->state = 4;
    current = request;
    platform::window::post_message(Shell.MainWindow, kMsgTextInput, 0, 0);
    return request;
}

std::shared_ptr<INPUTTEXTINFO> CurrentTextInputRequest() {
    return CurrentSlot();
}

void ClearTextInputRequest() {
    CurrentSlot().reset();
}

std::intptr_t RunTextInputRequest(void* owner) {
    // A copy of the pointer, not a reference to the slot: a new request or ClearTextInputRequest
    // during the modal dialog changes the slot, while this request must live until its state is
    // set to 3.
    const std::shared_ptr<INPUTTEXTINFO> request = CurrentSlot();
    // Each request opens one dialog: a second 1047 posted for a request that
    // was replaced, or one already answered, opens nothing.
    if (!request || request->state != 0)
        return 0;
    // Set before the dialog runs, so a further message 1047 handled meanwhile finds a state other
    // than 0 and opens no second dialog.
    request->state = 1;
    std::intptr_t result = -1;
    const auto& show = ShellHooks().window.text_input_dialog;
    EnableDialogBox(true);
    if (show) {
        TextInputDialog dialog(request);
        result = show(owner, dialog);
    } else {
        LogAbsentHookOnce("text_input_dialog");
    }
    EnableDialogBox(false);
    // Reached without a hook as well: the request then ends closed with confirmed still 0, and the
    // result stays -1.
    request->state = 3;
    return result;
}

TextInputDialog::TextInputDialog(std::shared_ptr<INPUTTEXTINFO> request)
    : request_(std::move(request)) {}

void TextInputDialog::Init(TextInputDialogWindow& window) {
    font_ = ApplyDialogText(&window, "136");
    has_font_ = true;
    scale_ = window.dpi_scale();
    window.set_font(&font_, scale_);
    if (!request_)
        return;
    window.set_title(GetProductInfo());
    window.set_item_text(kTextInputPromptControl, request_->prompt);
    window.set_item_text(kTextInputEditControl, request_->text);
    if (request_->maximum_length != 0)
        window.limit_item_text(kTextInputEditControl, request_->maximum_length);
    // Cleared on opening and set only by OK, so Cancel leaves it 0 and the request's text as it
    // was.
    request_->confirmed = 0;
    request_->state = 2;
    window.centre_over(MainClientArea());
}

void TextInputDialog::Command(TextInputDialogWindow& window, std::int32_t id) {
    if (id == 1) {
        if (request_ && window.has_item(kTextInputEditControl)) {
            request_->text = window.item_text(kTextInputEditControl);
            request_->confirmed = 1;
            window.end_dialog(1);
        } else {
            // The system's error beep.
            LogPrintfW(u"%s", u"TextInputDialog: beep (MB_ICONHAND)");
        }
    } else if (id == 2) {
        window.end_dialog(2);
    }
}

void TextInputDialog::DpiChanged(TextInputDialogWindow& window, std::uintptr_t wparam) {
    if (!has_font_)
        return;
    // The new DPI is in the high word: 0x00900090 gives 144, and 144 / 96 is a scale of 1.5.
    const std::uint32_t dpi = static_cast<std::uint32_t>((wparam >> 16) & 0xFFFF);
    const float scale = dpi != 0 ? static_cast<float>(dpi) / 96.0f : window.dpi_scale();
    if (scale == scale_)
        return;
    scale_ = scale;
    window.set_font(&font_, scale_);
}

void TextInputDialog::Destroy(TextInputDialogWindow& window) {
    // has_font_ makes a second call do nothing, and after the first one it also stops DpiChanged
    // from putting the font back on.
    if (!has_font_)
        return;
    window.set_font(nullptr, scale_);
    has_font_ = false;
}
