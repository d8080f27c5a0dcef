// The controls: their own procedures (what a click, a key or a typed
// character does to each kind, and the notifications they send their
// dialog), the calls that set and read them, and their parts' layout.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/dialog/dialog_backend.h"
#include "platform/dialog/dialog_system_impl.h"
#include "platform/win32_input.h"
#include "platform/window.h"

namespace platform::dialog {

namespace {

bool is_button_kind(control_kind k) {
    return k == control_kind::button || k == control_kind::check_box ||
           k == control_kind::radio_button;
}

// Sorts the two ends first, since a slider may run backwards (minimum 100, maximum 0) and
// std::clamp needs its lower bound not to exceed the upper one.
int clamp_position(const slider_data& d, int position) {
    const int low = std::min(d.minimum, d.maximum);
    const int high = std::max(d.minimum, d.maximum);
    return std::clamp(position, low, high);
}

// The step of the page keys: the page size that was set, or a fifth of the range rounded up when
// it is 0. A range of 0 to 101 gives (101 + 4) / 5 = 21; an empty range still gives 1.
int page_of(const slider_data& d) {
    if (d.page > 0)
        return d.page;
    return std::max(1, (std::abs(d.maximum - d.minimum) + 4) / 5);
}

}  // namespace

// Default handling of a message, chosen by kind: a window with dialog data goes to dialog_default,
// the rest to control_default. A handle that no longer names a window answers 0.
std::intptr_t dialog_system::builtin(handle window, std::uint32_t message, std::uintptr_t wparam,
                                     std::intptr_t lparam) {
    window_state* s = find(window);
    if (!s)
        return 0;
    if (s->kind == control_kind::dialog && s->dialog)
        return dialog_default(*s, message, wparam, lparam);
    return control_default(*s, message, wparam, lparam);
}

// The drop-down part at the right edge of a split button: 16 pixels, or a third of a narrow
// button, so a width of 30 gives 10.
rect split_part_rect(rect client) {
    const int width = std::min(16, client.width() / 3);
    return {client.right - width, client.top, client.right, client.bottom};
}

// The parent's handler runs before this returns and may destroy the control, so a caller that goes
// on afterwards has to look the control up again.
void dialog_system::notify_command(const window_state& control, std::uint16_t code) {
    send_message(control.parent, WM_COMMAND,
                 make_wparam(static_cast<std::uint32_t>(control.id), code),
                 reinterpret_cast<std::intptr_t>(control.self));
}

// Takes a handle rather than a state reference because the edit is looked up afresh for each
// notification.
void dialog_system::notify_edit_change(handle edit) {
    if (const window_state* s = find(edit))
        notify_command(*s, EN_UPDATE);
    // The parent may have changed the field, or destroyed it.
    if (const window_state* s = find(edit))
        notify_command(*s, EN_CHANGE);
}

// Carries out a click made by pointer or space key. The check state changes before the parent is
// told, so a BN_CLICKED handler already reads the new value.
void dialog_system::click(handle button) {
    window_state* s = find(button);
    if (!s || !s->enabled)
        return;
    if (s->kind == control_kind::check_box) {
        s->check = s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    } else if (s->kind == control_kind::radio_button) {
        // The group runs from the radio button that starts it to the next
        // control that starts another.
        window_state* p = find(s->parent);
        if (p) {
            // The order of the children defines a group. For radio buttons A (group style), B, C
            // and then D (group style), a click on C walks back to A, unchecks A and B, and stops
            // at D. With no group style on the way back, the group starts at the first child.
            const auto& c = p->children;
            auto at = std::find(c.begin(), c.end(), button);
            auto first = at;
            while (first != c.begin()) {
                const window_state* fs = find(*first);
                if (fs && (fs->style & style::group))
                    break;
                --first;
            }
            for (auto it = first; it != c.end(); ++it) {
                window_state* r = find(*it);
                if (!r)
                    continue;
                // The first control may carry the group style itself, which must not end its own
                // group.
                if (it != first && (r->style & style::group))
                    break;
                if (r->kind == control_kind::radio_button)
                    r->check = *it == button ? BST_CHECKED : BST_UNCHECKED;
            }
        }
        s->check = BST_CHECKED;
    }
    invalidate(button, false);
    notify_command(*s, BN_CLICKED);
}

// Moves the slider for the user and tells the parent, even when the clamped position did not
// change; slider_set_position is the silent counterpart. The handler may destroy the slider, so s
// must not be used after this call.
void dialog_system::set_slider(window_state& s, int position, std::uint16_t code) {
    s.slider.position = clamp_position(s.slider, position);
    invalidate(s.self, false);
    const std::uint32_t message = (s.style & style::vertical) ? WM_VSCROLL : WM_HSCROLL;
    // Just the two thumb codes carry the position. For the other codes that part is 0, and a
    // handler has to ask slider_position.
    const bool carries_position = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
    send_message(
        s.parent, message,
        make_wparam(code, carries_position ? static_cast<std::uint32_t>(s.slider.position) : 0u),
        reinterpret_cast<std::intptr_t>(s.self));
}

// Maps a client point to a value along the channel, the reverse of slider_thumb_rect. With a range
// of 0 to 100 and a channel 200 pixels long, an offset of 50 gives t = 0.25 and the value 25.
// Points beyond the ends give the end values, and a backwards range works because range is then
// negative.
int dialog_system::slider_value_at(const window_state& s, point client) const {
    const rect channel = slider_channel_rect(s.self);
    const bool vertical = (s.style & style::vertical) != 0;
    const int span = vertical ? channel.height() : channel.width();
    const int offset = vertical ? client.y - channel.top : client.x - channel.left;
    const int range = s.slider.maximum - s.slider.minimum;
    // A slider too small for the channel's insets has no span, and the division below needs a
    // positive one.
    if (span <= 0)
        return s.slider.minimum;
    const double t = std::clamp(static_cast<double>(offset) / span, 0.0, 1.0);
    return s.slider.minimum + static_cast<int>(std::lround(t * range));
}

// Changes the tab for the user: TCN_SELCHANGING asks the parent, a non-zero answer refuses, and
// TCN_SELCHANGE reports the change. An index outside the tabs is ignored, so the arrow keys stop
// at the ends instead of wrapping round.
void dialog_system::select_tab(window_state& s, int index) {
    if (index < 0 || index >= static_cast<int>(s.tab.items.size()) || index == s.tab.selection)
        return;
    notify_header changing{s.self, static_cast<std::uintptr_t>(s.id), TCN_SELCHANGING};
    if (send_message(s.parent, WM_NOTIFY, static_cast<std::uintptr_t>(s.id),
                     reinterpret_cast<std::intptr_t>(&changing)) != 0) {
        return;  // the dialog keeps the tab
    }
    // The parent may have destroyed the control while answering, so the handle comes from the
    // local header and not from s.
    window_state* after = find(changing.from);
    if (!after)
        return;
    after->tab.selection = index;
    invalidate(after->self, false);
    notify_header changed{after->self, static_cast<std::uintptr_t>(after->id), TCN_SELCHANGE};
    send_message(after->parent, WM_NOTIFY, static_cast<std::uintptr_t>(after->id),
                 reinterpret_cast<std::intptr_t>(&changed));
}

// Selects an item for the user and sends CBN_SELCHANGE if the selection moved. The index is
// clamped: Up with nothing selected asks for -2 and gets item 0, while Down on the last item
// changes nothing.
void dialog_system::choose_combo_item(window_state& s, int index) {
    const int count = static_cast<int>(s.combo.items.size());
    if (count == 0)
        return;
    index = std::clamp(index, 0, count - 1);
    if (index == s.combo.selection)
        return;
    s.combo.selection = index;
    invalidate(s.self, false);
    notify_command(s, CBN_SELCHANGE);
}

void dialog_system::close_combo(window_state& s) {
    if (!s.combo.dropped)
        return;
    // Cleared before the capture is released: the WM_CAPTURECHANGED branch tests dropped, so a
    // message caused by the release cannot report CBN_CLOSEUP a second time.
    s.combo.dropped = false;
    s.combo.hot = -1;
    if (capture_ == s.self)
        release_capture();
    invalidate(s.self, true);
    notify_command(s, CBN_CLOSEUP);
}

// Inserts typed text at the caret after dropping what the style refuses and what exceeds the
// limit. With a limit of 10, a text of 8 units and 5 accepted units, the first 2 go in. When
// nothing is left to insert, the parent hears nothing.
void dialog_system::edit_insert(window_state& s, std::u16string_view typed) {
    if (s.style & style::read_only)
        return;
    std::u16string accepted;
    for (char16_t c : typed) {
        if ((s.style & style::digits_only) && (c < u'0' || c > u'9'))
            continue;
        accepted.push_back(c);
    }
    const int room = s.edit.limit - static_cast<int>(s.text.size());
    if (room <= 0 || accepted.empty())
        return;
    if (static_cast<int>(accepted.size()) > room)
        accepted.resize(static_cast<std::size_t>(room));
    // The caret may lie past the end of a text that became shorter, and insert throws for such a
    // position.
    const int caret = std::clamp(s.edit.caret, 0, static_cast<int>(s.text.size()));
    s.text.insert(static_cast<std::size_t>(caret), accepted);
    s.edit.caret = caret + static_cast<int>(accepted.size());
    invalidate(s.self, false);
    notify_edit_change(s.self);
}

// Removes units starting at from, cut to the text, and leaves the caret at the gap. Delete at the
// end of the text comes down to a count of 0 and returns without a notification.
void dialog_system::edit_erase(window_state& s, int from, int count) {
    if ((s.style & style::read_only) || count <= 0)
        return;
    const int size = static_cast<int>(s.text.size());
    from = std::clamp(from, 0, size);
    count = std::min(count, size - from);
    if (count <= 0)
        return;
    // A surrogate pair goes as one character.
    if (count == 1 && from + 1 < size && s.text[static_cast<std::size_t>(from)] >= 0xD800 &&
        s.text[static_cast<std::size_t>(from)] <= 0xDBFF) {
        count = 2;
    }
    s.text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(count));
    s.edit.caret = from;
    invalidate(s.self, false);
    notify_edit_change(s.self);
}

// Finds the caret position nearest to x by measuring each prefix of the text; a tie goes to the
// earlier one. With characters 10 pixels wide, x = 17 lies 14, 4 and 6 pixels from positions 0, 1
// and 2, so the answer is 1. The margin of 3 must match edit_caret_x.
int dialog_system::edit_index_at(const window_state& s, int x) const {
    const int left = 3;
    int best = 0;
    int best_distance = std::abs(x - left);
    for (int i = 1; i <= static_cast<int>(s.text.size()); ++i) {
        const int w = left + (s.font ? s.font->text_width(std::u16string_view(s.text).substr(
                                           0, static_cast<std::size_t>(i)))
                                     : 0);
        const int d = std::abs(x - w);
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

// Built-in behaviour of the control kinds. Painting comes before the enabled check, so a disabled
// control is still painted but reacts to nothing else here. Messages to the parent can run
// handlers that destroy the control, which is why several branches look h up again before they go
// on.
std::intptr_t dialog_system::control_default(window_state& s, std::uint32_t message,
                                             std::uintptr_t wparam, std::intptr_t lparam) {
    const handle h = s.self;
    if (message == WM_PAINT) {
        // The parent draws through info.target, a canvas built on the control's own pictures. Both
        // objects live on this stack frame, so the parent must not keep the pointers.
        if (s.kind == control_kind::image_view) {
            draw_item_info info;
            info.control_id = s.id;
            info.item = h;
            info.item_rect = client_rect(h);
            canvas c(s.pictures);
            info.target = &c;
            send_message(s.parent, WM_DRAWITEM, static_cast<std::uintptr_t>(s.id),
                         reinterpret_cast<std::intptr_t>(&info));
        }
        const bool is_static = s.kind == control_kind::label ||
                               (s.kind == control_kind::edit && (s.style & style::read_only) != 0);
        // The parent fills this in through the pointer in wparam and answers non-zero to have it
        // used. With 0 the colours are reset to their defaults below.
        static_colours colours;
        const bool coloured =
            is_static && s.parent &&
            send_message(s.parent, WM_CTLCOLORSTATIC, reinterpret_cast<std::uintptr_t>(&colours),
                         reinterpret_cast<std::intptr_t>(h)) != 0;
        if (window_state* after = find(h)) {
            after->needs_paint = false;
            ++after->paints;
            after->coloured = coloured;
            after->colours = coloured ? colours : static_colours{};
        }
        return 0;
    }
    if (!s.enabled)
        return 0;
    const point at = point_of(lparam);
    switch (s.kind) {
        case control_kind::button:
        case control_kind::check_box:
        case control_kind::radio_button:
            switch (message) {
                case WM_LBUTTONDOWN:
                    // The comparison is with the whole mask, so sharing a few bits with another
                    // style is not enough. This branch neither sets pressed nor takes the capture,
                    // so the release that follows makes no click.
                    if (s.kind == control_kind::button &&
                        (s.style & style::split_button) == style::split_button &&
                        split_part_rect(client_rect(h)).contains(at)) {
                        // The drop-down part: the parent opens its menu at once.
                        set_focus(h);
                        split_dropdown_info info{
                            {h, static_cast<std::uintptr_t>(s.id), BCN_DROPDOWN}, client_rect(h)};
                        send_message(s.parent, WM_NOTIFY, static_cast<std::uintptr_t>(s.id),
                                     reinterpret_cast<std::intptr_t>(&info));
                        return 0;
                    }
                    // The capture makes sure the release reaches this button even when the pointer
                    // has left it.
                    s.pressed = true;
                    set_focus(h);
                    set_capture(h);
                    invalidate(h, false);
                    return 0;
                case WM_MOUSEMOVE:
                    // During a press, pressed follows the pointer: dragging off the button lifts
                    // it, dragging back pushes it down again.
                    if (capture_ == h) {
                        const bool inside = client_rect(h).contains(at);
                        if (inside != s.pressed) {
                            s.pressed = inside;
                            invalidate(h, false);
                        }
                    }
                    return 0;
                case WM_LBUTTONUP:
                    if (capture_ == h) {
                        const bool inside = client_rect(h).contains(at);
                        // State and capture are settled before click, whose notification may open
                        // another dialog or destroy this button. A release outside the button
                        // cancels the click.
                        s.pressed = false;
                        release_capture();
                        if (inside)
                            click(h);
                    }
                    return 0;
                case WM_CAPTURECHANGED:
                    s.pressed = false;
                    return 0;
                case WM_KEYDOWN:
                    if (wparam == VK_SPACE)
                        click(h);
                    return 0;
                default:
                    return 0;
            }
        case control_kind::link: {
            const auto notify_click = [this, &s, h] {
                notify_header header{h, static_cast<std::uintptr_t>(s.id), NM_CLICK};
                send_message(s.parent, WM_NOTIFY, static_cast<std::uintptr_t>(s.id),
                             reinterpret_cast<std::intptr_t>(&header));
            };
            switch (message) {
                case WM_LBUTTONDOWN:
                    set_focus(h);
                    set_capture(h);
                    return 0;
                case WM_LBUTTONUP:
                    // Without the capture, the press began elsewhere or was cancelled, so the
                    // release does not count.
                    if (capture_ == h) {
                        release_capture();
                        if (client_rect(h).contains(at))
                            notify_click();
                    }
                    return 0;
                case WM_KEYDOWN:
                    if (wparam == VK_SPACE || wparam == VK_RETURN)
                        notify_click();
                    return 0;
                default:
                    return 0;
            }
        }
        case control_kind::combo_box:
            switch (message) {
                case WM_LBUTTONDOWN:
                    // The first press opens the list and takes the capture, so the next press
                    // arrives here even on the list, which lies below the control itself.
                    if (!s.combo.dropped) {
                        set_focus(h);
                        s.combo.dropped = true;
                        s.combo.hot = s.combo.selection;
                        set_capture(h);
                        invalidate(h, true);
                        notify_command(s, CBN_DROPDOWN);
                        return 0;
                    } else {
                        // The list is laid out in screen coordinates, so the point is converted
                        // first. With the list's top at 100 and rows 16 high, y = 135 gives row 35
                        // / 16 = 2.
                        const rect list = combo_list_rect(h);
                        const point on_screen = client_to_screen(h, at);
                        if (list.contains(on_screen)) {
                            const int row = (on_screen.y - list.top) / combo_item_height(h);
                            choose_combo_item(s, row);
                        }
                        // A second press closes the list wherever it falls; outside the list it
                        // leaves the selection alone. The lookup is needed because CBN_SELCHANGE
                        // may have destroyed the combo.
                        if (window_state* after = find(h))
                            close_combo(*after);
                    }
                    return 0;
                case WM_MOUSEMOVE:
                    if (s.combo.dropped) {
                        const rect list = combo_list_rect(h);
                        const point on_screen = client_to_screen(h, at);
                        const int hot = list.contains(on_screen)
                                            ? (on_screen.y - list.top) / combo_item_height(h)
                                            : s.combo.hot;
                        if (hot != s.combo.hot) {
                            s.combo.hot = hot;
                            invalidate(h, false);
                        }
                    }
                    return 0;
                case WM_CAPTURECHANGED:
                    // An open list depends on the capture to receive presses outside the field, so
                    // losing it closes the list. The capture_ test skips messages that arrive
                    // while this combo still holds it.
                    if (s.combo.dropped && capture_ != h) {
                        s.combo.dropped = false;
                        s.combo.hot = -1;
                        notify_command(s, CBN_CLOSEUP);
                    }
                    return 0;
                case WM_KEYDOWN:
                    switch (wparam) {
                        case VK_UP:
                        case VK_LEFT:
                            choose_combo_item(s, s.combo.selection - 1);
                            return 0;
                        case VK_DOWN:
                        case VK_RIGHT:
                            choose_combo_item(s, s.combo.selection + 1);
                            return 0;
                        case VK_HOME:
                            choose_combo_item(s, 0);
                            return 0;
                        case VK_END:
                            choose_combo_item(s, static_cast<int>(s.combo.items.size()) - 1);
                            return 0;
                        case VK_RETURN:
                        case VK_ESCAPE:
                            close_combo(s);
                            return 0;
                        default:
                            return 0;
                    }
                default:
                    return 0;
            }
        case control_kind::slider:
            switch (message) {
                case WM_LBUTTONDOWN:
                    set_focus(h);
                    set_capture(h);
                    s.slider.tracking = true;
                    set_slider(s, slider_value_at(s, at), TB_THUMBTRACK);
                    return 0;
                case WM_MOUSEMOVE:
                    if (s.slider.tracking && capture_ == h) {
                        const int value = slider_value_at(s, at);
                        if (value != s.slider.position)
                            set_slider(s, value, TB_THUMBTRACK);
                    }
                    return 0;
                case WM_LBUTTONUP:
                    if (s.slider.tracking) {
                        // A drag ends with TB_THUMBPOSITION and then TB_ENDTRACK. Either handler
                        // may destroy the slider or move it, so it is looked up before each
                        // message and its position read afresh.
                        s.slider.tracking = false;
                        release_capture();
                        if (window_state* after = find(h)) {
                            set_slider(*after, after->slider.position, TB_THUMBPOSITION);
                            if ((after = find(h)))
                                set_slider(*after, after->slider.position, TB_ENDTRACK);
                        }
                    }
                    return 0;
                case WM_CAPTURECHANGED:
                    s.slider.tracking = false;
                    return 0;
                case WM_KEYDOWN: {
                    std::uint16_t code = 0;
                    // May leave the range in the switch below; set_slider clamps it. Position 98
                    // plus a page of 20 is 118, which becomes 100 when that is the maximum.
                    int to = s.slider.position;
                    switch (wparam) {
                        case VK_LEFT:
                        case VK_UP:
                            code = TB_LINEUP;
                            to -= s.slider.line;
                            break;
                        case VK_RIGHT:
                        case VK_DOWN:
                            code = TB_LINEDOWN;
                            to += s.slider.line;
                            break;
                        case VK_PRIOR:
                            code = TB_PAGEUP;
                            to -= page_of(s.slider);
                            break;
                        case VK_NEXT:
                            code = TB_PAGEDOWN;
                            to += page_of(s.slider);
                            break;
                        case VK_HOME:
                            code = TB_TOP;
                            to = s.slider.minimum;
                            break;
                        case VK_END:
                            code = TB_BOTTOM;
                            to = s.slider.maximum;
                            break;
                        default:
                            return 0;
                    }
                    set_slider(s, to, code);
                    if (window_state* after = find(h))
                        set_slider(*after, after->slider.position, TB_ENDTRACK);
                    return 0;
                }
                default:
                    return 0;
            }
        case control_kind::tab_control:
            switch (message) {
                case WM_LBUTTONDOWN:
                    for (int i = 0; i < static_cast<int>(s.tab.items.size()); ++i) {
                        if (tab_item_rect(h, i).contains(at)) {
                            set_focus(h);
                            // set_focus may run handlers, so the control is looked up again before
                            // the tab changes.
                            if (window_state* after = find(h))
                                select_tab(*after, i);
                            break;
                        }
                    }
                    return 0;
                case WM_KEYDOWN:
                    if (wparam == VK_LEFT)
                        select_tab(s, s.tab.selection - 1);
                    if (wparam == VK_RIGHT)
                        select_tab(s, s.tab.selection + 1);
                    return 0;
                default:
                    return 0;
            }
        case control_kind::edit:
            switch (message) {
                case WM_LBUTTONDOWN:
                    set_focus(h);
                    if (window_state* after = find(h)) {
                        after->edit.caret = edit_index_at(*after, at.x);
                        invalidate(h, false);
                    }
                    return 0;
                case WM_CHAR: {
                    // Typed characters; Backspace and Return come as keys.
                    const auto c = static_cast<char16_t>(wparam);
                    // Also keeps out Tab, Escape and Ctrl combinations, which arrive as codes
                    // below 0x20.
                    if (c >= 0x20 && c != 0x7F)
                        edit_insert(s, std::u16string_view(&c, 1));
                    return 0;
                }
                case WM_MOUSEWHEEL:
                    if (s.style & style::multiline) {
                        // The wheel distance is the signed high word. Just its sign is used, so a
                        // message scrolls three lines however far the wheel turned.
                        const auto delta = static_cast<std::int16_t>((wparam >> 16) & 0xFFFF);
                        edit_scroll(h, delta > 0 ? -3 : 3);
                    }
                    return 0;
                case WM_KEYDOWN: {
                    const int size = static_cast<int>(s.text.size());
                    // A page keeps one line of the old view: 100 pixels with a 12-pixel font give
                    // 100 / 12 - 1 = 7 lines. Keys not listed here, such as Home, go on to the
                    // caret switch.
                    if ((s.style & style::multiline) && (s.style & style::read_only)) {
                        // A text to read: the keys scroll it.
                        const int page = std::max(
                            1, client_rect(h).height() / (s.font ? s.font->height() : 12) - 1);
                        switch (wparam) {
                            case VK_UP:
                                edit_scroll(h, -1);
                                return 0;
                            case VK_DOWN:
                                edit_scroll(h, 1);
                                return 0;
                            case VK_PRIOR:
                                edit_scroll(h, -page);
                                return 0;
                            case VK_NEXT:
                                edit_scroll(h, page);
                                return 0;
                            default:
                                break;
                        }
                    }
                    switch (wparam) {
                        case VK_LEFT:
                            s.edit.caret = std::max(0, s.edit.caret - 1);
                            break;
                        case VK_RIGHT:
                            s.edit.caret = std::min(size, s.edit.caret + 1);
                            break;
                        case VK_HOME:
                            s.edit.caret = 0;
                            break;
                        case VK_END:
                            s.edit.caret = size;
                            break;
                        case VK_DELETE:
                            edit_erase(s, s.edit.caret, 1);
                            return 0;
                        case VK_BACK:
                            if (s.edit.caret > 0) {
                                int from = s.edit.caret - 1;
                                // The whole of a surrogate pair goes.
                                if (from > 0 && s.text[static_cast<std::size_t>(from)] >= 0xDC00 &&
                                    s.text[static_cast<std::size_t>(from)] <= 0xDFFF) {
                                    --from;
                                }
                                edit_erase(s, from, s.edit.caret - from);
                            }
                            return 0;
                        case VK_RETURN:
                            // A single-line edit ignores Return. The break uses two units of the
                            // text limit, and the digits_only filter drops both.
                            if (s.style & style::multiline)
                                edit_insert(s, u"\r\n");
                            return 0;
                        default:
                            return 0;
                    }
                    // The caret keys alone reach this line; the text has not changed, so the
                    // parent is not notified.
                    invalidate(h, false);
                    return 0;
                }
                default:
                    return 0;
            }
        case control_kind::list_view:
            return list_default(s, message, wparam, at);
        default:
            return 0;
    }
}

// Pointer, wheel and keys of a list view. list_select just stores the row, scrolls and repaints,
// so the parent gets no message from here about a new selection.
std::intptr_t dialog_system::list_default(window_state& s, std::uint32_t message,
                                          std::uintptr_t wparam, point at) {
    const handle h = s.self;
    const int count = static_cast<int>(s.list.rows.size());
    switch (message) {
        case WM_LBUTTONDOWN: {
            set_focus(h);
            window_state* after = find(h);
            if (!after)
                return 0;
            const int row = list_row_at(h, at);
            // A press on the header or below the last row keeps the selection.
            if (row >= 0)
                list_select(h, row);
            return 0;
        }
        case WM_MOUSEWHEEL: {
            // Three rows a notch (WHEEL_DELTA, 120), at least one.
            const auto delta = static_cast<std::int16_t>((wparam >> 16) & 0xFFFF);
            // A positive distance scrolls towards the first row: 120 gives -3 and -240 gives 6. A
            // fine step of 30 gives -90 / 120 = 0, which becomes -1 below so that small turns are
            // not lost.
            int rows = -delta * 3 / 120;
            if (rows == 0 && delta != 0)
                rows = delta > 0 ? -1 : 1;
            list_scroll_to(s, s.list.top + rows);
            return 0;
        }
        case WM_KEYDOWN: {
            if (count == 0)
                return 0;
            // One row less than the view holds, so a row of the old page stays visible.
            const int page = std::max(1, list_visible_rows(h) - 1);
            int row = s.list.selection;
            switch (wparam) {
                case VK_UP:
                    row = row < 0 ? 0 : row - 1;
                    break;
                case VK_DOWN:
                    row = row + 1;
                    break;
                case VK_PRIOR:
                    row = row < 0 ? 0 : row - page;
                    break;
                case VK_NEXT:
                    row = row < 0 ? 0 : row + page;
                    break;
                case VK_HOME:
                    row = 0;
                    break;
                case VK_END:
                    row = count - 1;
                    break;
                default:
                    return 0;
            }
            // In a list of 50, row 45 plus a page of 9 is 54 and becomes 49. Without the clamp,
            // list_select would treat 54 as no row and clear the selection.
            list_select(h, std::clamp(row, 0, count - 1));
            return 0;
        }
        default:
            return 0;
    }
}

// Sets the first visible row, limited so that the last page stays full: 50 rows with 10 visible
// allow a top of at most 40. A list that fits whole stays at 0.
void dialog_system::list_scroll_to(window_state& s, int top) {
    const int count = static_cast<int>(s.list.rows.size());
    const int last_top = std::max(0, count - list_visible_rows(s.self));
    top = std::clamp(top, 0, last_top);
    if (top != s.list.top) {
        s.list.top = top;
        invalidate(s.self, false);
    }
}

// --- Calls on the controls -------------------------------------------------------------

void dialog_system::check_button(handle dialog, std::int32_t id, int state) {
    window_state* s = find(item(dialog, id));
    // The state is stored as given, other radio buttons are not touched and the parent gets no
    // notification, unlike in click. Ids without a button are skipped, so check_radio can run over
    // gaps in its range.
    if (!s || !is_button_kind(s->kind))
        return;
    s->check = state;
    invalidate(s->self, false);
}

int dialog_system::is_checked(handle dialog, std::int32_t id) const {
    const window_state* s = find(item(dialog, id));
    return s ? s->check : BST_UNCHECKED;
}

void dialog_system::check_radio(handle dialog, std::int32_t first, std::int32_t last,
                                std::int32_t id) {
    // Goes by consecutive ids, not by the group style that click follows. An id outside first to
    // last leaves the range unchecked.
    for (std::int32_t i = first; i <= last; ++i)
        check_button(dialog, i, i == id ? BST_CHECKED : BST_UNCHECKED);
}

int dialog_system::combo_add(handle combo, std::u16string_view text) {
    window_state* s = find(combo);
    if (!s || s->kind != control_kind::combo_box)
        return -1;
    s->combo.items.emplace_back(text);
    // items and item_data run in parallel, one value per item, so they must grow and be cleared
    // together.
    s->combo.item_data.push_back(0);
    invalidate(combo, false);
    return static_cast<int>(s->combo.items.size()) - 1;
}

bool dialog_system::combo_set_item_data(handle combo, int index, std::intptr_t value) {
    window_state* s = find(combo);
    if (!s || index < 0 || index >= static_cast<int>(s->combo.item_data.size()))
        return false;
    s->combo.item_data[static_cast<std::size_t>(index)] = value;
    return true;
}

// A missing combo or index also gives -1, so a stored -1 cannot be told from a failure.
std::intptr_t dialog_system::combo_item_data(handle combo, int index) const {
    const window_state* s = find(combo);
    if (!s || index < 0 || index >= static_cast<int>(s->combo.item_data.size()))
        return -1;
    return s->combo.item_data[static_cast<std::size_t>(index)];
}

void dialog_system::combo_reset(handle combo) {
    window_state* s = find(combo);
    if (!s || s->kind != control_kind::combo_box)
        return;
    s->combo.items.clear();
    s->combo.item_data.clear();
    s->combo.selection = -1;
    invalidate(combo, false);
}

// Selects for the program, without the CBN_SELCHANGE that choose_combo_item sends. An index out of
// range, -1 included, clears the selection, so false is also the answer to a deliberate clear.
bool dialog_system::combo_select(handle combo, int index) {
    window_state* s = find(combo);
    if (!s || s->kind != control_kind::combo_box)
        return false;
    if (index < 0 || index >= static_cast<int>(s->combo.items.size())) {
        s->combo.selection = -1;
        invalidate(combo, false);
        return false;
    }
    s->combo.selection = index;
    invalidate(combo, false);
    return true;
}

int dialog_system::combo_selection(handle combo) const {
    const window_state* s = find(combo);
    return s ? s->combo.selection : -1;
}

int dialog_system::combo_count(handle combo) const {
    const window_state* s = find(combo);
    return s ? static_cast<int>(s->combo.items.size()) : 0;
}

std::u16string dialog_system::combo_item(handle combo, int index) const {
    const window_state* s = find(combo);
    if (!s || index < 0 || index >= static_cast<int>(s->combo.items.size()))
        return {};
    return s->combo.items[static_cast<std::size_t>(index)];
}

int dialog_system::combo_dropped_width(handle combo) const {
    const window_state* s = find(combo);
    if (!s)
        return 0;
    // The list is at least as wide as the control; a stored width of 0 therefore means the
    // control's own width.
    return std::max(s->combo.dropped_width, s->bounds.width());
}

void dialog_system::set_combo_dropped_width(handle combo, int width) {
    if (window_state* s = find(combo)) {
        s->combo.dropped_width = std::max(0, width);
        invalidate(combo, false);
    }
}

void dialog_system::progress_set_range(handle bar, int minimum, int maximum) {
    window_state* s = find(bar);
    if (!s)
        return;
    s->progress.minimum = minimum;
    s->progress.maximum = maximum;
    // std::clamp must not get a lower bound above the upper one, so a maximum below the minimum is
    // raised to it: 10 and 5 hold the position at 10.
    s->progress.position = std::clamp(s->progress.position, minimum, std::max(minimum, maximum));
    invalidate(bar, false);
}

void dialog_system::progress_set_step(handle bar, int step) {
    if (window_state* s = find(bar))
        s->progress.step = step;
}

void dialog_system::progress_set_position(handle bar, int position) {
    window_state* s = find(bar);
    if (!s)
        return;
    const int held = std::clamp(position, s->progress.minimum,
                                std::max(s->progress.minimum, s->progress.maximum));
    // An unchanged position asks for no repaint, so repeating the same value costs little.
    if (held == s->progress.position)
        return;
    s->progress.position = held;
    invalidate(bar, false);
}

int dialog_system::progress_position(handle bar) const {
    const window_state* s = find(bar);
    return s ? s->progress.position : 0;
}

void dialog_system::slider_set_range(handle slider, int minimum, int maximum) {
    window_state* s = find(slider);
    if (!s)
        return;
    s->slider.minimum = minimum;
    s->slider.maximum = maximum;
    s->slider.position = clamp_position(s->slider, s->slider.position);
    invalidate(slider, false);
}

void dialog_system::slider_set_position(handle slider, int position) {
    window_state* s = find(slider);
    if (!s)
        return;
    s->slider.position = clamp_position(s->slider, position);
    invalidate(slider, false);
}

int dialog_system::slider_position(handle slider) const {
    const window_state* s = find(slider);
    return s ? s->slider.position : 0;
}

void dialog_system::slider_set_steps(handle slider, int line, int page) {
    if (window_state* s = find(slider)) {
        // A line step below 1 would leave the arrow keys stuck or reversed. A page of 0 makes
        // page_of derive the step from the range.
        s->slider.line = std::max(1, line);
        s->slider.page = std::max(0, page);
    }
}

void dialog_system::slider_set_tick_frequency(handle slider, int frequency) {
    if (window_state* s = find(slider)) {
        s->slider.tick = std::max(0, frequency);
        invalidate(slider, false);
    }
}

// Inserts a tab, with an index beyond either end clamped, and returns where it went. The parent is
// not told, even if the selection index changes.
int dialog_system::tab_insert(handle tabs, int index, std::u16string_view text) {
    window_state* s = find(tabs);
    if (!s || s->kind != control_kind::tab_control)
        return -1;
    const int count = static_cast<int>(s->tab.items.size());
    index = std::clamp(index, 0, count);
    s->tab.items.insert(s->tab.items.begin() + index, std::u16string(text));
    // The first tab becomes the selected one. Later, an insertion at or before the selected tab
    // moves the index along so that the same tab stays selected: selection 1 and an insertion at 0
    // give 2.
    if (s->tab.selection < 0)
        s->tab.selection = 0;
    else if (index <= s->tab.selection && count > 0)
        ++s->tab.selection;
    invalidate(tabs, false);
    return index;
}

int dialog_system::tab_selection(handle tabs) const {
    const window_state* s = find(tabs);
    return s ? s->tab.selection : -1;
}

// Unlike select_tab, this neither asks nor tells the parent. An index outside the tabs leaves the
// selection as it was.
void dialog_system::tab_select(handle tabs, int index) {
    window_state* s = find(tabs);
    if (!s || index < 0 || index >= static_cast<int>(s->tab.items.size()))
        return;
    s->tab.selection = index;
    invalidate(tabs, false);
}

int dialog_system::tab_count(handle tabs) const {
    const window_state* s = find(tabs);
    return s ? static_cast<int>(s->tab.items.size()) : 0;
}

void dialog_system::set_text_limit(handle edit, int limit) {
    // A limit of 0 or less means practically unlimited. Text that is already longer is kept;
    // edit_insert just adds no more.
    if (window_state* s = find(edit))
        s->edit.limit = limit <= 0 ? 0x7FFFFFFE : limit;
}

void dialog_system::edit_set_caret(handle edit, int position) {
    window_state* s = find(edit);
    if (!s || s->kind != control_kind::edit)
        return;
    const int size = static_cast<int>(s->text.size());
    s->edit.caret = position < 0 ? size : std::min(position, size);
    invalidate(edit, false);
}

// Breaks text at spaces into lines that fit width; a single word that is too long keeps a line to
// itself, unbroken. With characters 10 pixels wide and a width of 70, "one two three" gives "one
// two" and "three". Carriage returns are skipped and a line feed ends a line. An empty text gives
// one empty line.
std::vector<std::u16string> dialog_system::wrap_text(const dialog_font& font,
                                                     std::u16string_view text, int width) {
    std::vector<std::u16string> lines;
    std::u16string line;
    std::size_t i = 0;
    // Runs one step past the last character, so the end of the text stores the last line just as a
    // line feed does.
    while (i <= text.size()) {
        if (i == text.size() || text[i] == u'\n') {
            lines.push_back(line);
            line.clear();
            ++i;
            continue;
        }
        if (text[i] == u'\r') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && text[end] != u' ' && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const std::u16string word(text.substr(i, end - i));
        // A second space in a row yields an empty word, which still adds its space here. Runs of
        // spaces are thus kept inside a line, but vanish at its start.
        const std::u16string joined = line.empty() ? word : line + u" " + word;
        if (!line.empty() && font.text_width(joined) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = joined;
        }
        i = end;
        if (i < text.size() && text[i] == u' ')
            ++i;
    }
    // Drops an empty last line made by spaces alone. After a closing line feed the empty line
    // stays.
    if (!lines.empty() && lines.back().empty() && !text.empty() && text.back() != u'\n')
        lines.pop_back();
    return lines;
}

std::vector<std::u16string> dialog_system::edit_lines(handle edit) const {
    const window_state* s = find(edit);
    if (!s || !s->font)
        return {};
    // Leaves 3 pixels on each side; the left 3 are the margin in edit_caret_x.
    return wrap_text(*s->font, s->text, client_rect(edit).width() - 6);
}

int dialog_system::edit_first_line(handle edit) const {
    const window_state* s = find(edit);
    return s ? s->edit.first_line : 0;
}

void dialog_system::edit_scroll(handle edit, int lines) {
    window_state* s = find(edit);
    if (!s || !(s->style & style::multiline))
        return;
    const int line = s->font ? s->font->height() : 12;
    const int shown = std::max(1, (client_rect(edit).height() - 4) / line);
    const int count = static_cast<int>(edit_lines(edit).size());
    // Stops when the last line is in view: 20 lines with 6 shown allow a first line of at most 14.
    // The text is wrapped anew on each call, so the bound fits its current content and width.
    const int first = std::clamp(s->edit.first_line + lines, 0, std::max(0, count - shown));
    if (first != s->edit.first_line) {
        s->edit.first_line = first;
        invalidate(edit, false);
    }
}

int dialog_system::list_insert_column(handle list, int index, std::u16string_view text, int width) {
    window_state* s = find(list);
    if (!s || s->kind != control_kind::list_view)
        return -1;
    const int count = static_cast<int>(s->list.columns.size());
    index = std::clamp(index, 0, count);
    s->list.columns.insert(s->list.columns.begin() + index,
                           list_column{std::u16string(text), std::max(0, width)});
    // Rows hold just the cells they were given. One that reaches past index gets an empty cell
    // there, which shifts its later texts along; shorter rows need nothing, as list_text reads a
    // missing cell as empty.
    for (auto& row : s->list.rows) {
        if (static_cast<int>(row.size()) > index)
            row.insert(row.begin() + index, std::u16string());
    }
    invalidate(list, false);
    return index;
}

int dialog_system::list_column_count(handle list) const {
    const window_state* s = find(list);
    return s ? static_cast<int>(s->list.columns.size()) : 0;
}

// The pointer leads into the column vector, so inserting a column or destroying the list leaves it
// dangling.
const list_column* dialog_system::list_column_at(handle list, int index) const {
    const window_state* s = find(list);
    if (!s || index < 0 || index >= static_cast<int>(s->list.columns.size()))
        return nullptr;
    return &s->list.columns[static_cast<std::size_t>(index)];
}

int dialog_system::list_insert_row(handle list, int index, std::u16string_view text) {
    window_state* s = find(list);
    if (!s || s->kind != control_kind::list_view)
        return -1;
    const int count = static_cast<int>(s->list.rows.size());
    index = std::clamp(index, 0, count);
    s->list.rows.insert(s->list.rows.begin() + index,
                        std::vector<std::u16string>{std::u16string(text)});
    s->list.row_data.insert(s->list.row_data.begin() + index, 0);
    // Keeps the same row selected: selection 2 becomes 3 when a row goes in at 1. With no
    // selection the value is -1, below any index, and stays.
    if (s->list.selection >= index)
        ++s->list.selection;
    invalidate(list, false);
    return index;
}

// Writes one cell, lengthening the row with empty cells up to the column. A list without columns
// still takes column 0. True means the cell holds the text, even if it already did.
bool dialog_system::list_set_text(handle list, int row, int column, std::u16string_view text) {
    window_state* s = find(list);
    if (!s || s->kind != control_kind::list_view || row < 0 ||
        row >= static_cast<int>(s->list.rows.size()) || column < 0 ||
        column >= std::max<int>(1, static_cast<int>(s->list.columns.size()))) {
        return false;
    }
    auto& cells = s->list.rows[static_cast<std::size_t>(row)];
    if (static_cast<int>(cells.size()) <= column)
        cells.resize(static_cast<std::size_t>(column) + 1);
    if (cells[static_cast<std::size_t>(column)] != text) {
        cells[static_cast<std::size_t>(column)] = std::u16string(text);
        invalidate(list, false);
    }
    return true;
}

std::u16string dialog_system::list_text(handle list, int row, int column) const {
    const window_state* s = find(list);
    if (!s || row < 0 || row >= static_cast<int>(s->list.rows.size()) || column < 0)
        return {};
    const auto& cells = s->list.rows[static_cast<std::size_t>(row)];
    return column < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(column)]
                                                   : std::u16string();
}

bool dialog_system::list_set_row_data(handle list, int row, std::intptr_t value) {
    window_state* s = find(list);
    if (!s || row < 0 || row >= static_cast<int>(s->list.row_data.size()))
        return false;
    s->list.row_data[static_cast<std::size_t>(row)] = value;
    return true;
}

std::intptr_t dialog_system::list_row_data(handle list, int row) const {
    const window_state* s = find(list);
    if (!s || row < 0 || row >= static_cast<int>(s->list.row_data.size()))
        return -1;
    return s->list.row_data[static_cast<std::size_t>(row)];
}

int dialog_system::list_row_count(handle list) const {
    const window_state* s = find(list);
    return s ? static_cast<int>(s->list.rows.size()) : 0;
}

void dialog_system::list_clear(handle list) {
    window_state* s = find(list);
    if (!s)
        return;
    // The columns stay. Selection and top are reset with the rows, as they would otherwise refer
    // to rows that are gone.
    s->list.rows.clear();
    s->list.row_data.clear();
    s->list.selection = -1;
    s->list.top = 0;
    invalidate(list, false);
}

// Selects a row and scrolls just far enough to show it. A row out of range clears the selection.
void dialog_system::list_select(handle list, int row) {
    window_state* s = find(list);
    if (!s || s->kind != control_kind::list_view)
        return;
    const int count = static_cast<int>(s->list.rows.size());
    row = row < 0 || row >= count ? -1 : row;
    if (row != s->list.selection) {
        s->list.selection = row;
        invalidate(list, false);
    }
    // Runs even when the selection did not change, so selecting a row again brings it back into
    // view. With top 0 and 10 rows shown, row 12 scrolls to 12 - 10 + 1 = 3 and becomes the last
    // visible row.
    if (row >= 0) {
        const int shown = list_visible_rows(list);
        if (row < s->list.top)
            list_scroll_to(*s, row);
        else if (row >= s->list.top + shown)
            list_scroll_to(*s, row - shown + 1);
    }
}

int dialog_system::list_selection(handle list) const {
    const window_state* s = find(list);
    return s ? s->list.selection : -1;
}

int dialog_system::list_top(handle list) const {
    const window_state* s = find(list);
    return s ? s->list.top : 0;
}

int dialog_system::list_header_height(handle list) const {
    const window_state* s = find(list);
    if (s && !(s->style & style::report))
        return 0;
    return (s && s->font ? s->font->height() : 12) + 6;
}

int dialog_system::list_row_height(handle list) const {
    const window_state* s = find(list);
    return (s && s->font ? s->font->height() : 12) + 4;
}

int dialog_system::list_visible_rows(handle list) const {
    const int body = client_rect(list).height() - list_header_height(list) - 2;
    // At least 1, so page steps and scroll limits still work in a list too small for a row. In
    // report style with a 12-pixel font, a height of 200 leaves 200 - 18 - 2 = 180, and 180 / 16 =
    // 11 rows.
    return std::max(1, body / list_row_height(list));
}

int dialog_system::list_row_at(handle list, point client) const {
    const window_state* s = find(list);
    if (!s || !client_rect(list).contains(client))
        return -1;
    const int y = client.y - list_header_height(list) - 1;
    // Integer division rounds towards zero, so without this test a point on the header could count
    // as the top row.
    if (y < 0)
        return -1;
    const int row = s->list.top + y / list_row_height(list);
    return row < static_cast<int>(s->list.rows.size()) ? row : -1;
}

// --- Layout of the parts --------------------------------------------------------------

int dialog_system::tab_strip_height(handle tabs) const {
    const window_state* s = find(tabs);
    return (s && s->font ? s->font->height() : 12) + 8;
}

rect dialog_system::tab_item_rect(handle tabs, int index) const {
    const window_state* s = find(tabs);
    if (!s || index < 0 || index >= static_cast<int>(s->tab.items.size()))
        return {};
    const int height = tab_strip_height(tabs);
    // Labels stand side by side from x = 2, each with 16 pixels added to its text. Text widths of
    // 30 and 40 give 2 to 48 and 48 to 104.
    int x = 2;
    for (int i = 0; i <= index; ++i) {
        const std::u16string& label = s->tab.items[static_cast<std::size_t>(i)];
        const int width = (s->font ? s->font->text_width(label) : 0) + 16;
        if (i == index)
            return {x, 0, x + width, height};
        x += width;
    }
    return {};
}

int dialog_system::combo_item_height(handle combo) const {
    const window_state* s = find(combo);
    return (s && s->font ? s->font->height() : 12) + 4;
}

// The dropped list in screen coordinates, directly under the field. Its height follows the rows up
// to list_height but is at least one row, so an empty combo still drops something visible.
rect dialog_system::combo_list_rect(handle combo) const {
    const window_state* s = find(combo);
    if (!s)
        return {};
    const rect field = screen_rect(combo);
    const int rows = std::max<int>(1, static_cast<int>(s->combo.items.size()));
    const int height = std::min(rows * combo_item_height(combo),
                                std::max(combo_item_height(combo), s->combo.list_height));
    return {field.left, field.bottom, field.left + combo_dropped_width(combo),
            field.bottom + height};
}

// The bar the thumb runs along, in client coordinates. It stops 6 pixels short of each end because
// the thumb reaches 5 pixels either way from its centre and would otherwise leave the control.
rect dialog_system::slider_channel_rect(handle slider) const {
    const window_state* s = find(slider);
    if (!s)
        return {};
    const rect c = client_rect(slider);
    if (s->style & style::vertical)
        return {c.width() / 2 - 2, c.top + 6, c.width() / 2 + 2, c.bottom - 6};
    return {c.left + 6, c.height() / 2 - 2, c.right - 6, c.height() / 2 + 2};
}

rect dialog_system::slider_thumb_rect(handle slider) const {
    const window_state* s = find(slider);
    if (!s)
        return {};
    const rect channel = slider_channel_rect(slider);
    const rect c = client_rect(slider);
    const int range = s->slider.maximum - s->slider.minimum;
    // An empty range puts the thumb at the start instead of dividing by zero. Position 25 of 0 to
    // 100 on a 200-pixel channel lies 50 pixels in, which slider_value_at turns back into 25.
    const double t =
        range == 0 ? 0.0 : static_cast<double>(s->slider.position - s->slider.minimum) / range;
    if (s->style & style::vertical) {
        const int y = channel.top + static_cast<int>(std::lround(t * channel.height()));
        return {c.left + 2, y - 5, c.right - 2, y + 5};
    }
    const int x = channel.left + static_cast<int>(std::lround(t * channel.width()));
    return {x - 5, c.top + 2, x + 5, c.bottom - 2};
}

int dialog_system::edit_caret_x(handle edit) const {
    const window_state* s = find(edit);
    if (!s)
        return 0;
    // Covers a caret left beyond the end of a shortened text.
    const int caret = std::clamp(s->edit.caret, 0, static_cast<int>(s->text.size()));
    return 3 + (s->font ? s->font->text_width(std::u16string_view(s->text).substr(
                              0, static_cast<std::size_t>(caret)))
                        : 0);
}

// --- Tooltips ---------------------------------------------------------------------------

handle dialog_system::create_tooltip(handle tool, std::u16string_view text, point anchor,
                                     std::uint32_t delay_ms, std::uint32_t autopop_ms,
                                     int max_width) {
    // Makes a tooltip, sizes it to its wrapped text and places it near anchor. The window is
    // visible from the start, but tooltip_shown decides by the clock when it is really up. A
    // missing tool gives null.
    const window_state* t = find(tool);
    if (!t)
        return nullptr;
    handle h = make_window(control_kind::tooltip, 0, style::visible, {}, text, nullptr, tool);
    window_state* s = find(h);
    // The font, and max_width below, must be set before tooltip_lines is called, as it reads both.
    s->font = t->font;
    s->tip.tool = tool;
    s->tip.anchor = anchor;
    s->tip.created = now();
    s->tip.delay_ms = delay_ms;
    s->tip.autopop_ms = autopop_ms;
    s->tip.max_width = std::max(16, max_width);
    const std::vector<std::u16string> lines = tooltip_lines(h);
    int width = 0;
    for (const std::u16string& line : lines)
        width = std::max(width, s->font ? s->font->text_width(line) : 0);
    const int line_height = s->font ? s->font->height() : 12;
    // The same 12 pixels that tooltip_lines takes off max_width.
    const int w = width + 12;
    const int height = static_cast<int>(lines.size()) * line_height + 8;
    const size screen = backend_.screen_size();
    const int x = std::clamp(anchor.x - w / 2, 0, std::max(0, screen.width - w));
    int y = anchor.y + 20;
    // Moves above the anchor when the tip would run off the bottom. On a screen 720 high, an
    // anchor at 700 and a height of 20 would end at 740, so y becomes 700 - 8 - 20 = 672.
    if (y + height > screen.height)
        y = std::max(0, anchor.y - 8 - height);
    s->bounds = {x, y, x + w, y + height};
    // The loops wake when it is due, and when its time is over.
    set_timer(h, 1, delay_ms);
    set_timer(h, 2, delay_ms + autopop_ms);
    return h;
}

// Worked out from the clock at each call, so it does not depend on a timer message having arrived.
// A delay of 500 and an autopop of 5000 make it true from 500 ms up to, but not including, 5500 ms
// after creation.
bool dialog_system::tooltip_shown(handle tooltip) const {
    const window_state* s = find(tooltip);
    if (!s || s->kind != control_kind::tooltip || !s->visible)
        return false;
    const double elapsed_ms = (now() - s->tip.created) * 1000.0;
    // A millisecond's leeway for the clock's own rounding.
    return elapsed_ms + 1e-6 >= s->tip.delay_ms &&
           elapsed_ms < static_cast<double>(s->tip.delay_ms) + s->tip.autopop_ms;
}

rect dialog_system::tooltip_rect(handle tooltip) const {
    const window_state* s = find(tooltip);
    return s ? s->bounds : rect{};
}

std::vector<std::u16string> dialog_system::tooltip_lines(handle tooltip) const {
    std::vector<std::u16string> lines;
    const window_state* s = find(tooltip);
    if (!s)
        return lines;
    const int limit = std::max(16, s->tip.max_width - 12);
    // Lines break at line breaks, and at spaces where a line grows too wide.
    std::u16string line;
    std::u16string word;
    auto width = [&](std::u16string_view t) { return s->font ? s->font->text_width(t) : 0; };
    // Puts the finished word on the line, starting a new line first if it would not fit; a word
    // wider than the limit is not split. Words are joined by one space, so runs of spaces
    // collapse, unlike in wrap_text.
    auto flush_word = [&] {
        if (word.empty())
            return;
        if (!line.empty() && width(line + u" " + word) > limit) {
            lines.push_back(line);
            line.clear();
        }
        line += line.empty() ? word : u" " + word;
        word.clear();
    };
    for (char16_t c : s->text) {
        if (c == u'\n') {
            // The pending word belongs to the line that ends here, so it goes in before the line
            // is stored.
            flush_word();
            lines.push_back(line);
            line.clear();
        } else if (c == u'\r') {
        } else if (c == u' ') {
            flush_word();
        } else {
            word.push_back(c);
        }
    }
    flush_word();
    // A closing line feed adds no empty line, but an empty text still gives one, so the tooltip
    // keeps a line's height.
    if (!line.empty() || lines.empty())
        lines.push_back(line);
    return lines;
}

// --- Hit testing ------------------------------------------------------------------------

namespace {

// These kinds let the pointer through, so a control inside a group box is found even when the box
// comes first among the children.
bool takes_pointer(control_kind k) {
    return k != control_kind::label && k != control_kind::group_box && k != control_kind::tooltip;
}

}  // namespace

// Finds the innermost control under a screen point, or window itself when no child takes it. The
// first match in stored order wins; its siblings are not tried afterwards.
handle dialog_system::child_at(handle window, point screen) const {
    const window_state* s = find(window);
    if (!s)
        return nullptr;
    for (handle c : s->children) {
        const window_state* cs = find(c);
        if (!cs || !cs->visible || !takes_pointer(cs->kind))
            continue;
        if (!screen_rect(c).contains(screen))
            continue;
        if (!cs->enabled)
            return window;  // a disabled control leaves the pointer to its dialog
        return child_at(c, screen);
    }
    return window;
}

// Searches the top-level windows from the last entry to the first, so later ones cover earlier
// ones. Null means no window there takes the pointer.
handle dialog_system::window_at(point screen, bool* blocked) const {
    if (blocked)
        *blocked = false;
    for (auto it = top_levels_.rbegin(); it != top_levels_.rend(); ++it) {
        const window_state* s = find(*it);
        if (!s || !s->visible || !takes_pointer(s->kind))
            continue;
        if (s->dialog && s->dialog->ended)
            continue;
        if (!window_rect(*it).contains(screen))
            continue;
        // A disabled top-level window, such as the owner of a modal dialog, still covers what lies
        // behind it. The search stops there and reports it as blocked, without looking at its
        // children.
        if (!s->enabled) {
            if (blocked)
                *blocked = true;
            return *it;
        }
        return child_at(*it, screen);
    }
    return nullptr;
}

}  // namespace platform::dialog
