// Message boxes and the clipboard on SDL2.

#include <SDL.h>

#include <cstdio>
#include <deque>
#include <vector>

#include "platform/codepage.h"
#include "platform/window.h"

namespace platform::window {
namespace {

// The static is built on first use, so no other file's static initialisation can reach it too
// early. message_box takes answers from its front.
std::deque<int>& scripted_answers() {
    static std::deque<int> answers;
    return answers;
}

// Text that cannot be converted becomes an empty string, so a box is still asked and still returns
// an answer.
std::string dialog_utf8(const std::u16string& text) {
    return platform::utf16_to_utf8(text).value_or(std::string());
}

// The low four bits choose the button set and the MB_DEFBUTTON bits the button within it. For
// example 0x203 is MB_YESNOCANCEL with MB_DEFBUTTON3 and gives IDCANCEL, while 0x104 is MB_YESNO
// with MB_DEFBUTTON2 and gives IDNO. Sets not listed here count as a plain OK box.
int default_answer(std::uint32_t flags) {
    switch (flags & 0xF) {
        case MB_OKCANCEL:
            return flags & MB_DEFBUTTON2 ? IDCANCEL : IDOK;
        case MB_YESNO:
            return flags & MB_DEFBUTTON2 ? IDNO : IDYES;
        case MB_YESNOCANCEL:
            return flags & MB_DEFBUTTON3 ? IDCANCEL : (flags & MB_DEFBUTTON2 ? IDNO : IDYES);
        default:
            return IDOK;
    }
}

}  // namespace

int message_box(void* owner, const std::u16string& text, const std::u16string& caption,
                std::uint32_t flags) {
    const std::string body = dialog_utf8(text);
    const std::string title = dialog_utf8(caption);
    if (!headless()) {
        struct button {
            int id;
            const char* label;
        };
        std::vector<button> buttons;
        switch (flags & 0xF) {
            case MB_OKCANCEL:
                buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
                break;
            case MB_YESNO:
                buttons = {{IDYES, "Yes"}, {IDNO, "No"}};
                break;
            case MB_YESNOCANCEL:
                buttons = {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
                break;
            default:
                buttons = {{IDOK, "OK"}};
                break;
        }
        const int fallback = default_answer(flags);
        std::vector<SDL_MessageBoxButtonData> data;
        for (const button& b : buttons) {
            Uint32 bflags = 0;
            if (b.id == fallback)
                bflags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            // Escape means Cancel where there is one, and No in a two-button box. With three
            // buttons No is left out, since Cancel already has the key.
            if (b.id == IDCANCEL || (b.id == IDNO && buttons.size() == 2))
                bflags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            data.push_back({bflags, b.id, b.label});
        }
        // A question icon, or none, ends up as the information style, because SDL has just error,
        // warning and information.
        const std::uint32_t icon = flags & 0xF0;
        SDL_MessageBoxData box;
        SDL_zero(box);
        box.flags = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                    : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                             : SDL_MESSAGEBOX_INFORMATION;
        box.window = is_window(owner) ? static_cast<SDL_Window*>(owner) : nullptr;
        // SDL gets borrowed pointers here, so title, body and data must outlive the call.
        // data.data() is read after the loop because push_back may move the array.
        box.title = title.c_str();
        box.message = body.c_str();
        box.numbuttons = static_cast<int>(data.size());
        box.buttons = data.data();
        // No button has the id -1, so a value still at -1 after a successful call means that the
        // box was closed without a choice.
        int answer = -1;
        const int shown = SDL_ShowMessageBox(&box, &answer);
        if (shown == 0 && answer != -1)
            return answer;
        // Closed without a button, or the box could not be shown at all (an X
        // server without the fonts the box needs, for one): as Escape, so a
        // question the player never saw is not answered with its default.
        const int escape =
            (flags & 0xF) == MB_OK ? IDOK : ((flags & 0xF) == MB_YESNO ? IDNO : IDCANCEL);
        if (shown != 0)
            std::fprintf(stderr, "[%s] %s: the message box could not be shown (%s) -> %d\n",
                         title.c_str(), body.c_str(), SDL_GetError(), escape);
        return escape;
    }
    // A scripted answer replaces the default as it stands; it is not checked against the buttons
    // the box would have had.
    int answer = default_answer(flags);
    if (!scripted_answers().empty()) {
        answer = scripted_answers().front();
        scripted_answers().pop_front();
    }
    std::fprintf(stderr, "[%s] %s -> %d\n", title.c_str(), body.c_str(), answer);
    return answer;
}

// Replaces whatever answers were left over instead of adding to them.
void script_message_box_answers(std::vector<int> answers) {
    scripted_answers().assign(answers.begin(), answers.end());
}

bool set_clipboard_text(const std::u16string& text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    return SDL_SetClipboardText(dialog_utf8(text).c_str()) == 0;
}

std::u16string clipboard_text() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return {};
    char* text = SDL_GetClipboardText();
    if (!text)
        return {};
    // The buffer belongs to SDL: it is converted first and then released with SDL_free, not free
    // or delete.
    auto wide = platform::utf8_to_utf16(text);
    SDL_free(text);
    return wide.value_or(std::u16string());
}

}  // namespace platform::window
