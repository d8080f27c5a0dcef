/*
 * Builds a message box as a menu of text rows followed by button rows, each button carrying its
 * answer code in userData. Decisions, letter shortcuts and the Space key all lead to answer(),
 * which closes the box and then runs the callback. When the system menu is disabled, the
 * constructor shows the platform's box instead, keeps its result and posts WM_MESSAGEBOX_DONE, on
 * which handle_message answers. The key states are shared by all boxes and reset whenever one is
 * made.
 */
#include "menu/system/message_box.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/dialog_box.h"
#include "app/shell_state.h"
#include "base/any.h"
#include "base/text/localized_text.h"
#include "device/input/input_devices.h"
#include "menu/menu2/grid_item.h"
#include "platform/window.h"
#include "script/state/scenario_state.h"

namespace menu2 {
namespace {

constexpr std::uint32_t kIdOk = 1;
constexpr std::uint32_t kIdCancel = 2;
constexpr std::uint32_t kIdNo = 7;
constexpr std::uint32_t kVkSpace = 0x20;
constexpr std::uint32_t kLabelCentred = 0x10000;

// Ties a letter key to an answer code. The letter works only in a box that has a button with that
// code; codes 1 and 2 have no letter.
struct Shortcut {
    int answer;
    std::uint32_t vk;
    std::int32_t state;
};

// One table for every box: the newest box's handler runs first and has
// already turned a press into "held" when an older box looks.
struct KeyStates {
    std::array<Shortcut, 8> shortcuts{{{3, 'A', kKeyReset},
                                       {4, 'R', kKeyReset},
                                       {5, 'I', kKeyReset},
                                       {6, 'Y', kKeyReset},
                                       {7, 'N', kKeyReset},
                                       {9, 'H', kKeyReset},
                                       {10, 'T', kKeyReset},
                                       {11, 'C', kKeyReset}}};
    std::int32_t space = kKeyReset;
};

KeyStates& Keys() {
    static KeyStates keys;
    return keys;
}

// Without an input device object, or for a code past the 256-entry table, the key counts as up.
bool KeyDown(std::uint32_t vk) {
    return g_DIApplication && vk < 256 && (g_DIApplication->keys[vk] & 0x80) != 0;
}

// One step per update. From reset, a key that is already down becomes held, not pressed, so the
// key press that opened a box cannot answer it. It must first come up: 4, down 1, up 2, up 3, and
// only the next down gives 0.
std::int32_t Advance(std::int32_t state, bool down) {
    if (down)
        return (state == kKeyJustReleased || state == kKeyUp) ? kKeyJustPressed : kKeyHeld;
    return (state == kKeyJustPressed || state == kKeyHeld) ? kKeyJustReleased : kKeyUp;
}

std::u16string Text(std::uint32_t id, const char16_t* fallback) {
    const char16_t* text = LocalizedTextTable::get(TextTable::system, id);
    return text ? std::u16string(text) : std::u16string(fallback);
}

struct Button {
    std::uint32_t text_id;
    const char16_t* fallback;
    int answer;
};

// The order here is the order of the rows, which the default-button choice in the constructor
// counts on. Set 0 has no buttons because such a box answers OK to any decision; an unknown set
// gets a single OK.
std::vector<Button> ButtonsOf(std::uint32_t set) {
    const Button ok{130, u"OK", 1}, cancel{129, u"Cancel", 2}, abort{135, u"Abort", 3},
        retry{131, u"Retry", 4}, ignore{132, u"Ignore", 5}, yes{5, u"Yes", 6}, no{6, u"No", 7},
        again{133, u"Try Again", 10}, go_on{134, u"Continue", 11};
    switch (set) {
        case 0:
            return {};
        case 1:
            return {ok, cancel};
        case 2:
            return {abort, retry, ignore};
        case 3:
            return {yes, no, cancel};
        case 4:
            return {yes, no};
        case 5:
            return {retry, cancel};
        case 6:
            return {cancel, again, go_on};
        default:
            return {ok};
    }
}

any::CAny IntAnswer(int code) {
    return any::CAny::Scalar(any::CAny::kScalar1, static_cast<std::uint32_t>(code));
}

}  // namespace

// Gives -1 for a key that is neither Space nor in the shortcut table.
std::int32_t MessageBoxKeyState(std::uint32_t vk) {
    if (vk == kVkSpace)
        return Keys().space;
    for (const Shortcut& s : Keys().shortcuts)
        if (s.vk == vk)
            return s.state;
    return -1;
}

// The kind tells buttons from text rows, which are made with an empty CAny. `out` is left alone on
// false.
bool messagebox_t::ItemAnswer(const CMenu2Item& item, int* out) {
    if (item.userData.kind() != any::CAny::kScalar1)
        return false;
    *out = static_cast<int>(static_cast<std::uint32_t>(item.userData.scalar_bits()));
    return true;
}

// `type` is read in parts: the low four bits choose the button set, 0xF00 the default button, and
// MB_SILENT the sound.
messagebox_t::messagebox_t(bool modal, const char16_t* text, const char16_t* caption,
                           std::uint32_t type, Callback callback)
    : toplevel_menu_ex(modal), callback_(std::move(callback)) {
    const std::uint32_t set = type & 0xF;
    ok_only_ = set == 0;
    silent_ = (type & MB_SILENT) != 0;
    pressed_row_ = -1;

    // These states are shared, so this also resets them for older boxes still open.
    Keys().space = kKeyReset;
    for (Shortcut& s : Keys().shortcuts)
        s.state = kKeyReset;

    CMenu2& m = menu();
    if (GetSystemFlag(kFlagDisableSystemMenu)) {
        system_box_ = true;
        m.ClearItems();
        m.SetEnabled(false);
        m.visible = false;
        EnableDialogBox(true);
        const std::u16string shown_caption =
            caption ? std::u16string(caption) : Text(238, u"Information");
        // The result is only stored here, since the box is still being constructed and has not
        // been pushed. The posted message brings the answer once it is a window that can be
        // closed.
        system_result_ = platform::window::message_box(
            Shell.MainWindow, text ? std::u16string(text) : std::u16string(), shown_caption, type);
        EnableDialogBox(false);
        platform::window::post_message(Shell.MainWindow, WM_MESSAGEBOX_DONE, 0, 0);
        return;
    }

    m.wrapVertical = true;
    m.dirtyFlags |= kDirtyChromeParts;

    const std::uint32_t colour = ok_only_ ? 0xFFFFFFFFu : 0xFF7FF4FFu;
    const std::uint32_t line_flags = ok_only_ ? 0x402u : 0x41Au;
    // A null text gives one row holding a space, while an empty text gives no row at all.
    const std::u16string whole = text ? std::u16string(text) : std::u16string(u" ");
    std::size_t start = 0;
    // CR and LF each end a piece and empty pieces are skipped, so "a\r\n\r\nb" gives two rows with
    // no gap. At the end of the text `start` becomes size + 1, which stops the loop.
    while (start <= whole.size()) {
        std::size_t end = whole.find_first_of(u"\r\n", start);
        if (end == std::u16string::npos)
            end = whole.size();
        std::u16string piece = whole.substr(start, end - start);
        start = end + 1;
        if (piece.empty())
            continue;
        std::uint32_t flags = line_flags;
        // Leading plus signs centre the line and are removed: "++Hi" shows as a centred "Hi".
        const std::size_t plus = piece.find_first_not_of(u'+');
        if (plus == std::u16string::npos)
            continue;  // only plus signs: no line
        if (plus > 0) {
            piece.erase(0, plus);
            flags |= kLabelCentred;
        }
        auto item = std::make_unique<CMenu2Item>(flags, std::move(piece), colour, any::CAny());
        // Halves each colour channel; the mask drops the bit shifted in from the channel above,
        // and alpha is set back to full. 0xFF7FF4FF becomes 0xFF3F7A7F.
        item->inactiveColor = ((colour >> 1) & 0x7F7F7Fu) | 0xFF000000u;
        m.AddItem(std::move(item));
    }

    if (ok_only_) {
        m.decideWithoutCell = true;
        m.warpRequest = 0;
        return;
    }
    // The text rows come first, so their count is the row of the first button.
    const std::int32_t first = static_cast<std::int32_t>(m.CurrentItemCount());
    for (const Button& b : ButtonsOf(set)) {
        auto item = std::make_unique<CMenu2Item>(kLabelCentred, Text(b.text_id, b.fallback),
                                                 0xFFFFFFFFu, IntAnswer(b.answer));
        item->focusedColor = item->unfocusedColor = 0xFFFFFFFFu;
        item->inactiveColor = 0xFF7F7F7Fu;
        m.AddItem(std::move(item));
    }
    cancel_answers_cancel_ = set == 1 || set == 3 || set == 5 || set == 6;
    cancel_answers_no_ = set == 3 || set == 4;
    const std::int32_t count = static_cast<std::int32_t>(m.CurrentItemCount());
    // Starting from the count, a type without default-button bits lands on the last button after
    // the clamp. With two text rows and three buttons, first is 2 and count 5: 0x100 gives row 3,
    // 0x200 row 4, and 0x300 asks for 5 and is held at 4.
    std::int32_t wanted = count;
    switch (type & 0xF00) {
        case 0x100:
            wanted = first + 1;
            break;
        case 0x200:
            wanted = first + 2;
            break;
        case 0x300:
            wanted = first + 3;
            break;
        default:
            break;
    }
    const std::int32_t row = std::min(count - 1, std::max(first, wanted));
    m.UpdateLayout();
    m.SetCursor(m.cursor.x, row, false);
}

// Destroying a box that was never answered drops the callback without calling it.
messagebox_t::~messagebox_t() {
    callback_ = nullptr;
}

// The order matters. The window group is held so that it outlives close(), and pending key and
// mouse input is flushed so that the press that answered does not reach the next window. The
// callback is copied before close() because the member may die with the box, and runs last, so it
// may open another box.
void messagebox_t::answer(int code) {
    const std::shared_ptr<toplevel_menu_t::caller_t> group = GetSystemWindowGroup();
    DIApplication::RefreshKeyState(ShellPaused());
    FlushKeyMessages();
    FlushMouseMessages();
    if (!silent_ && (code == static_cast<int>(kIdCancel) || code == static_cast<int>(kIdNo)))
        PlaySystemSound(u"se002");
    const Callback call = callback_;
    close(false);  // may destroy this box: nothing of it is touched below
    if (call)
        call(code);
}

void messagebox_t::on_decide(CMenu2& m, bool decided, const GridT<int, int>* cell, bool) {
    if (ok_only_) {
        answer(static_cast<int>(kIdOk));
        return;
    }
    if (decided) {
        // Such a box waits for its posted message. Its cancel flags are still false, as the
        // constructor returned before setting them, so cancelling does nothing here either.
        if (system_box_)
            return;
        const std::int32_t row = cell ? cell->y : -1;
        // No cell (row -1) is not an item, whatever the count.
        if (row < 0 || row >= static_cast<std::int32_t>(m.CurrentItemCount()))
            return;
        const CMenu2Item* item = m.ItemAt(static_cast<std::size_t>(row));
        int code = 0;
        if (item && !ItemAnswer(*item, &code))
            code = 0;
        answer(code);
        return;
    }
    // A set with neither flag, such as Abort/Retry/Ignore, cannot be cancelled and stays open.
    if (cancel_answers_no_)
        answer(static_cast<int>(kIdNo));
    else if (cancel_answers_cancel_)
        answer(static_cast<int>(kIdCancel));
}

bool messagebox_t::handle_message(void*, std::uint32_t message, std::uintptr_t, std::intptr_t) {
    if (message == WM_MESSAGEBOX_DONE) {
        // Only a box that showed the platform's box waits for this message;
        // an in-game box under it must not take it for an answer of 0.
        if (system_box_) {
            answer(system_result_);
            return false;
        }
        return true;
    }
    if (message != WM_SYSTEMMENU_UPDATE)
        return true;
    KeyStates& keys = Keys();
    // All letters advance before any is acted on, since answering leaves the function at once.
    for (Shortcut& s : keys.shortcuts)
        s.state = Advance(s.state, KeyDown(s.vk));
    CMenu2& m = menu();
    // Runs in table order, so of two letters pressed in the same update the earlier entry wins.
    // After answer() the box may be gone, hence the immediate return.
    for (const Shortcut& s : keys.shortcuts) {
        if (s.state != kKeyJustPressed)
            continue;
        const std::size_t count = m.CurrentItemCount();
        for (std::size_t i = 0; i < count; ++i) {
            const CMenu2Item* item = m.ItemAt(i);
            int code = 0;
            if (item && ItemAnswer(*item, &code) && code == s.answer) {
                answer(code);
                return false;
            }
        }
    }
    keys.space = Advance(keys.space, KeyDown(kVkSpace));
    // Space answers on release, and only if the cursor is still on the row where it was pressed:
    // down on row 3 and up on row 4 answers nothing. If Space was already down when the box
    // opened, pressed_row_ is still -1 and its release is ignored.
    switch (keys.space) {
        case kKeyJustPressed:
            m.UpdateLayout();
            pressed_row_ = m.cursor.y;
            return true;
        case kKeyJustReleased: {
            m.UpdateLayout();
            const CMenu2Item* item = m.CursorItem();
            int code = 0;
            if (pressed_row_ == m.cursor.y && item && ItemAnswer(*item, &code) && code != 0) {
                answer(code);
                return false;
            }
            pressed_row_ = -1;
            return true;
        }
        default:
            return true;
    }
}

// The constructor runs before the push, so when the platform's box is used it has already been
// shown and dismissed by the time the window is pushed.
std::shared_ptr<messagebox_t> ShowMessageBox(bool modal, const char16_t* text,
                                             const char16_t* caption, std::uint32_t type,
                                             messagebox_t::Callback callback) {
    auto box = std::make_shared<messagebox_t>(modal, text, caption, type, std::move(callback));
    PushSystemWindow(box);
    return box;
}

}  // namespace menu2
