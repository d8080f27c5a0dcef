// The dialogs' input and loops: pointer and key messages of the input
// window routed to the windows under the pointer or with the focus, the
// dialogs' keyboard navigation, drawing, and the modal loop on the shell's
// queue.

#include <algorithm>
#include <cstdio>

#include "platform/codepage.h"
#include "platform/dialog/dialog_backend.h"
#include "platform/dialog/dialog_system_impl.h"
#include "platform/input_events.h"
#include "platform/win32_input.h"
#include "platform/window.h"

namespace platform::dialog {

namespace {

bool is_pointer_message(std::uint32_t id) {
    switch (id) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_XBUTTONDOWN:
        case WM_XBUTTONUP:
        case WM_MOUSEWHEEL:
            return true;
        default:
            return false;
    }
}

bool is_key_message(std::uint32_t id) {
    return id == WM_KEYDOWN || id == WM_KEYUP || id == WM_SYSKEYDOWN || id == WM_SYSKEYUP ||
           id == WM_CHAR;
}

// Looks at the window's own flags alone; tab_order checks separately that its ancestors are
// visible.
bool takes_focus(const window_state& s) {
    return s.visible && s.enabled && (s.style & style::tab_stop) &&
           s.kind != control_kind::dialog && s.kind != control_kind::tooltip;
}

}  // namespace

// --- Input ---------------------------------------------------------------------------

bool dialog_system::translate_input(const platform::window::message& m) {
    // Returns true when the message is used up here and must not go on to the window below.
    // Messages for other windows, or with no input window at all, are left alone.
    void* input = backend_.input_window();
    if (!input || m.window != input)
        return false;
    // While a modal dialog is open, pointer and key messages count as used even if routing found
    // no target, so the window below gets none. Routing stands first in each "or", so it runs in
    // both cases.
    const bool modal = !modal_.empty();
    if (is_pointer_message(m.id))
        return route_pointer(m) || modal;
    if (is_key_message(m.id))
        return route_key(m) || modal;
    if (m.id == WM_INPUT)
        return modal;  // raw input would reach the game below
    return false;
}

point dialog_system::pointer() const {
    return impl_->pointer;
}

bool dialog_system::route_pointer(const platform::window::message& m) {
    point screen = impl_->pointer;
    // The wheel message does not update the position: it uses the last one recorded. The other
    // messages carry a position in the input window, which the backend turns into screen pixels.
    if (m.id != WM_MOUSEWHEEL)
        screen = backend_.to_screen(point_of(m.lparam));
    impl_->pointer = screen;
    if (m.id == WM_MOUSEWHEEL) {
        // The wheel goes to the focused control, as the window system sends
        // it; a list or a text under the pointer scrolls itself.
        bool blocked = false;
        const handle under = window_at(screen, &blocked);
        const window_state* u = blocked ? nullptr : find(under);
        if (u && (u->kind == control_kind::list_view ||
                  (u->kind == control_kind::edit && (u->style & style::multiline)))) {
            send_message(under, WM_MOUSEWHEEL, m.wparam, m.lparam);
            return true;
        }
        // Without a focused or captured control the wheel is used up if it is over a dialog window
        // or a blocked place; otherwise the window below may have it.
        handle target = focus_ ? focus_ : capture_;
        if (!target)
            return under != nullptr || blocked;
        const window_state* s = find(target);
        if (s && s->kind == control_kind::slider) {
            // The high word is a signed distance, and the 16-bit cast brings the sign back: 0xFF88
            // becomes -120 and gives VK_DOWN, while 120 gives VK_UP. One message makes one key
            // press, whatever the distance.
            const auto delta = static_cast<std::int16_t>((m.wparam >> 16) & 0xFFFF);
            send_message(target, WM_KEYDOWN, delta > 0 ? VK_UP : VK_DOWN, 0);
        }
        return true;
    }
    bool blocked = false;
    // A captured window gets the pointer wherever it is, so a drag that leaves the control still
    // reaches it. A blocked place is looked for only without capture.
    handle target = capture_ ? capture_ : window_at(screen, &blocked);
    if (!capture_ && blocked)
        return true;
    if (!target)
        return false;
    const window_state* s = find(target);
    if (!s)
        return false;
    // The frame of a top-level dialog: its close box.
    if (!capture_ && s->kind == control_kind::dialog && !s->parent &&
        !screen_rect(target).contains(screen)) {
        // A dialog's bounds are its client area, so a hit outside them is on the border or caption
        // around it.
        const bool on_close = close_box_rect(target).contains(screen);
        if (m.id == WM_LBUTTONDOWN) {
            // Closing takes a press and a release on the close box of the same dialog. A press
            // elsewhere on the frame stores null, and a release forgets the press, so sliding off
            // the box before letting go cancels it.
            impl_->close_pressed = on_close ? target : nullptr;
            raise(target);
        } else if (m.id == WM_LBUTTONUP) {
            const handle pressed = impl_->close_pressed;
            impl_->close_pressed = nullptr;
            if (on_close && pressed == target)
                send_message(target, WM_CLOSE, 0, 0);
        }
        // The frame uses up the other messages too, so moves over a caption do not reach what lies
        // beneath.
        return true;
    }
    // Pressing on a control brings its whole dialog to the front before the control hears of it.
    // During a capture the order stays as it is.
    if (m.id == WM_LBUTTONDOWN && !capture_)
        raise(top_level(target));
    // The position is rewritten relative to the target, because the incoming one was relative to
    // the input window.
    const point client = screen_to_client(target, screen);
    send_message(target, m.id, m.wparam, make_lparam(client.x, client.y));
    return true;
}

// The back of top_levels_ is the front of the screen. Child windows, unknown handles and a window
// already in front are ignored.
void dialog_system::raise(handle top) {
    const window_state* s = find(top);
    if (!s || s->parent || top_levels_.empty() || top_levels_.back() == top)
        return;
    // Tooltips stay above the dialogs.
    std::erase(top_levels_, top);
    // Steps back over the tooltips at the end and inserts below them: raising A in [A, B, tip]
    // leaves [B, tip] after the erase and ends as [B, A, tip].
    auto at = top_levels_.end();
    while (at != top_levels_.begin()) {
        const window_state* t = find(*(at - 1));
        if (!t || t->kind != control_kind::tooltip)
            break;
        --at;
    }
    top_levels_.insert(at, top);
    mark_changed();
}

// The innermost modal dialog takes the keys; without one, it is the frontmost dialog that is
// visible and enabled. Null means that keys are not for the dialogs.
handle dialog_system::active_dialog() const {
    if (!modal_.empty())
        return modal_.back();
    for (auto it = top_levels_.rbegin(); it != top_levels_.rend(); ++it) {
        const window_state* s = find(*it);
        if (s && s->kind == control_kind::dialog && s->visible && s->enabled)
            return *it;
    }
    return nullptr;
}

// Lists the controls that Tab visits, in the depth-first order of descendants. The controls of a
// nested page thus come at the page's place among its siblings.
std::vector<handle> dialog_system::tab_order(handle top) const {
    std::vector<handle> order;
    for (handle h : descendants(top)) {
        const window_state* s = find(h);
        if (!s || !takes_focus(*s))
            continue;
        // Inside a hidden page nothing takes the focus.
        bool shown = true;
        // The walk goes up through the top-level dialog itself, so a hidden dialog yields an empty
        // order.
        for (const window_state* p = find(s->parent); p; p = find(p->parent))
            shown = shown && p->visible;
        if (shown)
            order.push_back(h);
    }
    return order;
}

void dialog_system::move_focus(handle top, bool backwards) {
    const std::vector<handle> order = tab_order(top);
    if (order.empty())
        return;
    auto at = std::find(order.begin(), order.end(), focus_);
    std::size_t index = 0;
    // When the focus is nowhere in the order, moving forwards starts at the first control and
    // moving backwards at the last.
    if (at == order.end()) {
        index = backwards ? order.size() - 1 : 0;
    } else {
        const std::size_t i = static_cast<std::size_t>(at - order.begin());
        // Wraps at both ends. Adding the size before subtracting 1 keeps the unsigned index from
        // going below zero: with 3 controls, back from 0 is (0 + 2) % 3 = 2, and on from 2 is 3 %
        // 3 = 0.
        index = backwards ? (i + order.size() - 1) % order.size() : (i + 1) % order.size();
    }
    set_focus(order[index]);
}

// The first match in depth-first order wins. A hidden or disabled button is passed over, so Enter
// cannot press it.
handle dialog_system::default_button(handle top) const {
    for (handle h : descendants(top)) {
        const window_state* s = find(h);
        if (s && s->kind == control_kind::button && (s->style & style::default_button) &&
            s->visible && s->enabled) {
            return h;
        }
    }
    return nullptr;
}

// Once there is an active dialog each path returns true, so no key reaches the window below, even
// one that no control wanted.
bool dialog_system::route_key(const platform::window::message& m) {
    const handle top = active_dialog();
    if (!top)
        return false;
    // A focus left in another dialog is dropped first; otherwise that dialog's control would
    // receive keys meant for this one.
    if (focus_ && top_level(focus_) != top)
        focus_ = nullptr;
    window_state* focused = find(focus_);
    // What the focused control keeps for itself: typed characters, and the
    // keys that move inside it.
    const bool wants_keys =
        focused &&
        (focused->kind == control_kind::edit || focused->kind == control_kind::slider ||
         focused->kind == control_kind::combo_box || focused->kind == control_kind::tab_control ||
         focused->kind == control_kind::list_view);
    if (m.id == WM_KEYDOWN || m.id == WM_SYSKEYDOWN) {
        const auto vk = static_cast<std::uint32_t>(m.wparam);
        // An open drop-down list gets Enter and Escape before the dialog does. Without this,
        // closing the list would press the default button or cancel the dialog.
        if (focused && focused->kind == control_kind::combo_box && focused->combo.dropped &&
            (vk == VK_RETURN || vk == VK_ESCAPE)) {
            send_message(focus_, WM_KEYDOWN, vk, m.lparam);
            return true;
        }
        switch (vk) {
            case VK_TAB: {
                std::uint8_t keys[256];
                platform::input::async_key_state(keys);
                // The high bit of a key's byte tells that it is down, so Shift with Tab moves
                // backwards.
                move_focus(top, (keys[VK_SHIFT] & 0x80) != 0);
                return true;
            }
            case VK_RETURN: {
                // Here Enter belongs to the text: leaving the switch passes it to the edit control
                // below. A read-only text has no use for it, so there it presses the default
                // button.
                if (focused && focused->kind == control_kind::edit &&
                    (focused->style & style::multiline) && !(focused->style & style::read_only)) {
                    break;
                }
                // A focused button takes Enter for itself, ahead of the dialog's default button.
                if (focused && focused->kind == control_kind::button) {
                    click(focus_);
                    return true;
                }
                if (focused && focused->kind == control_kind::link) {
                    send_message(focus_, WM_KEYDOWN, vk, m.lparam);
                    return true;
                }
                // The command goes to the button's direct parent, which may be a page inside the
                // dialog. With no default button, the top dialog gets IDOK with a null control.
                const handle button = default_button(top);
                const std::int32_t id = button ? id_of(button) : IDOK;
                send_message(button ? parent(button) : top, WM_COMMAND,
                             make_wparam(static_cast<std::uint32_t>(id), BN_CLICKED),
                             reinterpret_cast<std::intptr_t>(button));
                return true;
            }
            case VK_ESCAPE: {
                // The dialog needs no cancel button for this: item then returns null and the
                // command is sent with lparam 0.
                const handle cancel = item(top, IDCANCEL);
                send_message(top, WM_COMMAND, make_wparam(IDCANCEL, BN_CLICKED),
                             reinterpret_cast<std::intptr_t>(cancel));
                return true;
            }
            case VK_SPACE:
                if (focused && (focused->kind == control_kind::button ||
                                focused->kind == control_kind::check_box ||
                                focused->kind == control_kind::radio_button ||
                                focused->kind == control_kind::link)) {
                    send_message(focus_, WM_KEYDOWN, vk, m.lparam);
                    return true;
                }
                break;
            case VK_LEFT:
            case VK_RIGHT:
            case VK_UP:
            case VK_DOWN:
                // The arrow keys walk between controls, left and up going backwards, unless the
                // focused control moves something of its own with them.
                if (!wants_keys) {
                    move_focus(top, vk == VK_LEFT || vk == VK_UP);
                    return true;
                }
                break;
            default:
                break;
        }
    }
    if (m.id == WM_CHAR && !(focused && focused->kind == control_kind::edit))
        return true;  // the dialog's own keys are done above
    if (focused) {
        // A key pressed together with Alt arrives as an ordinary WM_KEYDOWN, so controls need to
        // handle one message for both.
        send_message(focus_, m.id == WM_SYSKEYDOWN ? WM_KEYDOWN : m.id, m.wparam, m.lparam);
        return true;
    }
    return true;
}

// --- Drawing ---------------------------------------------------------------------------

int dialog_system::count_shown_tooltips() const {
    // present stores this count and present_if_needed compares it, so a tooltip that appears or
    // goes without setting the dirty flag is still drawn.
    int shown = 0;
    for (handle h : top_levels_)
        shown += tooltip_shown(h) ? 1 : 0;
    return shown;
}

void dialog_system::paint_pending() {
    // Every window that asked for it gets WM_PAINT, parents first.
    std::vector<handle> order;
    // The handles are gathered before any message is sent, since a WM_PAINT procedure may create
    // or destroy windows. Each is looked up again below for the same reason.
    for (handle top : top_levels_) {
        const std::vector<handle> d = descendants(top);
        order.insert(order.end(), d.begin(), d.end());
    }
    for (handle h : order) {
        const window_state* s = find(h);
        if (s && s->needs_paint && s->visible)
            send_message(h, WM_PAINT, 0, 0);
    }
}

void dialog_system::present() {
    // Painting sends messages, and send_message sets the dirty flag. The flag is therefore cleared
    // after painting and drawing; cleared earlier, each present would ask for the next.
    paint_pending();
    backend_.present(*this);
    impl_->dirty = false;
    impl_->tooltips_shown = count_shown_tooltips();
}

void dialog_system::present_if_needed() {
    if (impl_->dirty || impl_->tooltips_shown != count_shown_tooltips())
        present();
}

// --- The modal loop ------------------------------------------------------------------------

bool dialog_system::end_dialog(handle dialog, std::intptr_t result) {
    // Marks and hides the dialog but does not destroy it: run_modal sees the ended flag, reads the
    // result and then destroys the window. A second call replaces the result.
    window_state* s = find(dialog);
    if (!s || !s->dialog)
        return false;
    s->dialog->result = result;
    s->dialog->ended = true;
    s->visible = false;
    // A control of the hidden dialog must not keep the pointer, or clicks would go on reaching it.
    if (capture_ && top_level(capture_) == dialog)
        release_capture();
    mark_changed();
    return true;
}

bool dialog_system::ended(handle dialog) const {
    const window_state* s = find(dialog);
    // A window that is gone counts as ended, which lets the modal loop stop when a procedure
    // destroys the dialog itself.
    return !s || !s->dialog || s->dialog->ended;
}

void dialog_system::answer_by_default(handle dialog) {
    const window_state* s = find(dialog);
    if (!s)
        return;
    const std::string caption = platform::utf16_to_utf8(s->text).value_or(std::string("(dialog)"));
    std::fprintf(stderr, "dialog %d \"%s\": no one to answer, cancelled\n",
                 s->dialog ? s->dialog->number : 0, caption.c_str());
    // The procedure gets the cancel command first, so it can choose its own result. If it leaves
    // the dialog open, the dialog is ended with IDCANCEL and the caller cannot hang.
    send_message(dialog, WM_COMMAND, make_wparam(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<std::intptr_t>(item(dialog, IDCANCEL)));
    if (!ended(dialog))
        end_dialog(dialog, IDCANCEL);
}

void dialog_system::handle_loop_message(const platform::window::message& m, handle dialog) {
    if (m.id == WM_QUIT) {
        // The program ends: the loop below takes the quit message again.
        platform::window::post_quit_message(static_cast<int>(m.wparam));
        // The loop of this dialog now stops, and the quit message just posted is found by the loop
        // around it. Nested modal dialogs close one after another in this way, each with result 0
        // unless it had already ended.
        if (!ended(dialog))
            end_dialog(dialog, 0);
        return;
    }
    if (m.id == WM_ENDSESSION && m.wparam != 0) {
        // The session ends (log-out, the process told to end): the window
        // below learns it as ever, and no one is left to answer a dialog.
        // Each modal dialog, the upper first, is closed as by its close box,
        // so its own answer to closing holds (start-up's dialog quits); one
        // that stays open ends as when the program quits. Those that open
        // after end at once: the quit message below ends their loops.
        platform::window::dispatch_message(m);
        platform::window::post_quit_message(0);
        // Copied because the procedures called below can open or close dialogs and so change
        // modal_ during the walk.
        const std::vector<handle> open(modal_.rbegin(), modal_.rend());
        for (handle h : open) {
            if (!ended(h))
                send_message(h, WM_CLOSE, 0, 0);
            if (!ended(h))
                end_dialog(h, 0);
        }
        return;
    }
    if (translate_input(m))
        return;
    void* input = backend_.input_window();
    if (input && m.window == input && m.id == WM_CLOSE) {
        // Closing the window under a modal dialog closes the dialog.
        send_message(dialog, WM_CLOSE, 0, 0);
        return;
    }
    platform::window::dispatch_message(m);
    // The window below may have drawn its own picture (a repaint): the
    // dialogs go over it again.
    if (input && m.window == input)
        mark_changed();
    if (input && m.window == input && m.id == WM_DPICHANGED) {
        // Also a copy: a dialog that answers the new scale may create, raise or destroy top-level
        // windows.
        const std::vector<handle> tops = top_levels_;
        for (handle top : tops) {
            const window_state* s = find(top);
            if (s && s->kind == control_kind::dialog)
                send_message(top, WM_DPICHANGED, m.wparam, 0);
        }
    }
}

// Runs a dialog until it has ended and returns its result, or -1 when it could not be made or was
// destroyed before its result could be read. Calls nest: a procedure may open another modal dialog
// from inside this loop.
std::intptr_t dialog_system::run_modal(const dialog_template& t, handle owner,
                                       procedure_fn procedure, std::intptr_t param) {
    // The dialogs below take no input until this one ends.
    std::vector<handle> disabled;
    for (handle h : top_levels_) {
        window_state* s = find(h);
        // Just the dialogs disabled here are noted. One that an outer modal dialog had already
        // disabled is left out, so closing the inner dialog does not wake it too early.
        if (s && s->kind == control_kind::dialog && s->enabled) {
            s->enabled = false;
            disabled.push_back(h);
        }
    }
    // Saved before the dialog is made, because making it can already move the focus.
    const handle saved_focus = focus_;
    const handle dialog = make_dialog(t, owner, std::move(procedure), param, true);
    std::intptr_t result = -1;
    if (dialog) {
        // WM_INITDIALOG has run by now, and it may have ended the dialog; both the headless branch
        // and the loop are then skipped.
        modal_.push_back(dialog);
        if (!ended(dialog) && !impl_->driver && platform::window::headless()) {
            present();
            answer_by_default(dialog);
        }
        while (!ended(dialog)) {
            platform::window::message m;
            // Waiting messages are handled before drawing, so a burst of input costs one redraw
            // when the queue is empty.
            if (platform::window::peek_message(&m, true)) {
                handle_loop_message(m, dialog);
                continue;
            }
            present_if_needed();
            if (impl_->driver) {
                // The driver is run from a copy, since it may call set_driver and replace the
                // function while it is running.
                const std::function<void()> driver = impl_->driver;
                driver();
                continue;
            }
            // A zero return stands for quitting, so the message is filled in as WM_QUIT and takes
            // the same path as one that was peeked.
            if (platform::window::get_message(&m) == 0) {
                m.id = WM_QUIT;
                m.window = nullptr;
            }
            handle_loop_message(m, dialog);
        }
        std::erase(modal_, dialog);
        // The result lives in the window's state, so it is read before destroy_window removes that
        // state.
        if (const window_state* s = find(dialog); s && s->dialog)
            result = s->dialog->result;
        destroy_window(dialog);
    }
    // The handles are looked up again, as a dialog below may have been destroyed in the meantime.
    // Enabling comes before the focus goes back to a control in one of them.
    for (handle h : disabled) {
        if (window_state* s = find(h))
            s->enabled = true;
    }
    if (is_window(saved_focus))
        set_focus(saved_focus);
    mark_changed();
    // Drawn at once, so the closed dialog leaves the picture without waiting for another loop to
    // redraw.
    if (!top_levels_.empty())
        present();
    return result;
}

}  // namespace platform::dialog
