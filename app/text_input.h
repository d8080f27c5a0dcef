#pragma once

// The scripts' text-input request and the dialog that answers it (dialog
// 136). A script call makes a request (RequestTextInput); the main window's
// message 1047 opens the dialog for the current request (RunTextInputRequest),
// modally and inside EnableDialogBox, and the script fetches the result
// afterwards from the request it holds. The shell holds one current request.
//
// The dialog runs over TextInputDialogWindow, the window as the dialog
// procedure sees it, through the shell hook `text_input_dialog`.

#include <cstdint>
#include <memory>
#include <string>

#include "base/text/dialog_target.h"
#include "base/text/logfont.h"
#include "platform/win32_types.h"

// Message 1047 of the main window: open the dialog for the current request.
inline constexpr std::uint32_t kMsgTextInput = WM_USER + 23;

// Control ids of dialog 136.
inline constexpr std::int32_t kTextInputPromptControl = 1357;
inline constexpr std::int32_t kTextInputEditControl = 1298;

struct INPUTTEXTINFO {
    std::u16string prompt;  // shown above the edit box
    std::u16string text;    // the initial text; after OK the entered text
    // The edit box limit; 0: no limit.
    std::int32_t maximum_length = 2147483647;
    // 0 made, 1 being opened, 2 shown, 3 closed, 4 replaced before it was
    // shown.
    std::int32_t state = 0;
    std::uint8_t confirmed = 0;  // 1 when the dialog was closed with OK
};

// Makes a request with the largest limit and makes it the current one: a
// current request still in state 0 goes to state 4. Posts message 1047 to
// the main window and returns the request.
std::shared_ptr<INPUTTEXTINFO> RequestTextInput(std::u16string prompt, std::u16string text);
// The current request; null when none was made.
std::shared_ptr<INPUTTEXTINFO> CurrentTextInputRequest();
// Forgets the current request (shut-down and tests).
void ClearTextInputRequest();

// Message 1047: a current request in state 0 goes to state 1, the dialog
// runs (owner `owner`) inside EnableDialogBox, and the request goes to state
// 3. Returns the dialog's result; 0 when nothing was opened, -1 when the
// dialog could not be shown.
std::intptr_t RunTextInputRequest(void* owner);

// The dialog window as the procedure uses it: the texts through
// dialog_target, and what else the procedure does with its controls.
class TextInputDialogWindow : public dialog_target {
public:
    virtual ~TextInputDialogWindow() = default;

    virtual bool has_item(std::int32_t control_id) const = 0;
    // The control's text; empty for an empty or missing control.
    virtual std::u16string item_text(std::int32_t control_id) const = 0;
    // Limits an edit control to `maximum` characters.
    virtual void limit_item_text(std::int32_t control_id, std::int32_t maximum) = 0;
    // Applies `font` made for `scale` to the dialog and its controls; null
    // takes the font off them again.
    virtual void set_font(const FontSpec* font, float scale) = 0;
    // The DPI scale of the dialog's monitor (1.0 at 96 DPI).
    virtual float dpi_scale() const = 0;
    // Centres the dialog over `area` (screen coordinates).
    virtual void centre_over(const RECT& area) = 0;
    // Ends the modal dialog with `result`.
    virtual void end_dialog(std::intptr_t result) = 0;
};

// The procedure of dialog 136 for one request (null: none).
class TextInputDialog {
public:
    explicit TextInputDialog(std::shared_ptr<INPUTTEXTINFO> request);

    // The dialog opens: texts and font of the "dialog" entry "136"; with a
    // request the title, prompt, text and limit, confirmed 0 and state 2; the
    // dialog centred over the main window's client area.
    void Init(TextInputDialogWindow& window);
    // OK (1) takes the edit text, confirms and ends with 1, or beeps without
    // a request or edit control; Cancel (2) ends with 2. Other ids: nothing.
    void Command(TextInputDialogWindow& window, std::int32_t id);
    // A DPI change (the new DPI in the high word of `wparam`; 0: ask the
    // window) makes the font again when the scale changed.
    void DpiChanged(TextInputDialogWindow& window, std::uintptr_t wparam);
    // The dialog is destroyed: the font is taken off.
    void Destroy(TextInputDialogWindow& window);

    const std::shared_ptr<INPUTTEXTINFO>& request() const { return request_; }

private:
    std::shared_ptr<INPUTTEXTINFO> request_;
    FontSpec font_{};
    bool has_font_ = false;
    float scale_ = 1.0f;
};
