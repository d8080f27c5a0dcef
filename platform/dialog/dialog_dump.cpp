/*
 * Writes a window and its descendants as indented text for reading or comparing. dump_window
 * starts with an empty string and passes it down a depth-first recursion, which appends the
 * parent's line before its children's, in the order the parent stores them. Each line is put
 * together from the window's stored state and a few questions to the dialog_system, and captions
 * are escaped so that a line break inside one cannot split the line. The system is read through a
 * const reference.
 */
#include "platform/dialog/dialog_dump.h"

#include "platform/codepage.h"
#include "platform/dialog/dialog_system.h"

namespace platform::dialog {

namespace {

// Text that cannot be converted becomes a single "?" as a whole, so a bad caption still leaves a
// complete line.
std::string utf8(const std::u16string& text) {
    return platform::utf16_to_utf8(text).value_or(std::string("?"));
}

std::string quoted(const std::u16string& text) {
    std::string out = "\"";
    // Working byte by byte is sound in UTF-8: the bytes of a multi-byte character are 0x80 or
    // above, so none can be mistaken for a quote, a backslash or a line break.
    for (char c : utf8(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string state_words(const dialog_system& system, const window_state& s) {
    std::string out = s.visible ? "visible" : "hidden";
    out += s.enabled ? " enabled" : " disabled";
    if (system.focus() == s.self)
        out += " focused";
    switch (s.kind) {
        case control_kind::check_box:
        case control_kind::radio_button:
            out += s.check == BST_CHECKED ? " checked" : " unchecked";
            break;
        case control_kind::combo_box:
            out += " items=" + std::to_string(s.combo.items.size()) +
                   " sel=" + std::to_string(s.combo.selection);
            // The selection can lie outside the list, for instance -1. The number is printed even
            // then, and the item's text is added just when the index is valid: with 3 items, 0 to
            // 2.
            if (s.combo.selection >= 0 &&
                s.combo.selection < static_cast<int>(s.combo.items.size())) {
                out += " " + quoted(s.combo.items[static_cast<std::size_t>(s.combo.selection)]);
            }
            out += " drop=" + std::to_string(system.combo_dropped_width(s.self));
            break;
        case control_kind::slider:
            out += " pos=" + std::to_string(s.slider.position) +
                   " range=" + std::to_string(s.slider.minimum) + ".." +
                   std::to_string(s.slider.maximum);
            break;
        case control_kind::tab_control: {
            out += " tabs=" + std::to_string(s.tab.items.size()) +
                   " sel=" + std::to_string(s.tab.selection);
            for (const std::u16string& t : s.tab.items)
                out += " " + quoted(t);
            break;
        }
        case control_kind::list_view:
            out += " columns=" + std::to_string(s.list.columns.size()) +
                   " rows=" + std::to_string(s.list.rows.size()) +
                   " sel=" + std::to_string(s.list.selection);
            break;
        case control_kind::tooltip:
            out += system.tooltip_shown(s.self) ? " shown" : " waiting";
            break;
        case control_kind::progress_bar:
            out += " pos=" + std::to_string(s.progress.position) +
                   " range=" + std::to_string(s.progress.minimum) + ".." +
                   std::to_string(s.progress.maximum);
            break;
        default:
            break;
    }
    return out;
}

void dump_into(const dialog_system& system, handle window, int depth, std::string& out) {
    const window_state* s = system.state(window);
    if (!s)
        return;
    const rect r = system.screen_rect(window);
    // Two spaces for each level: a control on a page inside a dialog has depth 2 and starts after
    // 4 spaces.
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    // make_dialog gives a dialog's window the id 0, so a dialog is identified by its template
    // number instead.
    const std::int32_t id = s->dialog ? s->dialog->number : s->id;
    out += std::to_string(id) + " " + kind_name(s->kind) + " " + quoted(s->text) + " " +
           state_words(system, *s) + " " + std::to_string(r.left) + "," + std::to_string(r.top) +
           "," + std::to_string(r.right) + "," + std::to_string(r.bottom) + "\n";
    for (handle c : s->children)
        dump_into(system, c, depth + 1, out);
}

}  // namespace

std::string dump_window(const dialog_system& system, handle window) {
    std::string out;
    dump_into(system, window, 0, out);
    return out;
}

}  // namespace platform::dialog
