#pragma once

// The dialog layer's shared vocabulary: window handles, control kinds,
// styles, rectangles, and the Windows message and notification numbers that
// the dialog procedures keep.
//
// A dialog and each of its controls is a window of the message queue
// (platform::window::create_message_window): messages are posted to it and
// its timers run through the shell's one queue, and the dialog system
// (platform/dialog/dialog_system.h) keeps its state.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::dialog {

// A dialog or control; null for none. Valid while is_window says so.
using handle = void*;

enum class control_kind : std::uint8_t {
    dialog,        // a dialog box or a page (a dialog inside another)
    button,        // push button (style::default_button: the default one)
    check_box,     // two-state check box that toggles itself
    radio_button,  // radio button that checks itself and clears its group
    group_box,     // a frame with a heading
    label,         // static text
    edit,          // text field (style::multiline, style::read_only)
    combo_box,     // drop-down list
    slider,        // track bar (style::vertical)
    tab_control,   // a row of tabs over a body
    image_view,    // owner-drawn picture (WM_DRAWITEM to the dialog)
    list_view,     // rows of columns under a header (report view)
    tooltip,       // an explanation balloon owned by a control
    progress_bar,  // a bar filled to its position within its range
    // A text whose "<a>...</a>" part is a link: a click on it (or Space or
    // Enter while it has the focus) sends WM_NOTIFY with NM_CLICK to its
    // parent.
    link,
};

// The kind's name as dumps print it ("button", "check_box", ...).
const char* kind_name(control_kind kind);

// Style bits, with the values of the window system whose dialog templates
// they describe.
namespace style {
inline constexpr std::uint32_t child = 0x40000000u;  // a page: drawn inside its parent
inline constexpr std::uint32_t visible = 0x10000000u;
inline constexpr std::uint32_t disabled = 0x08000000u;
inline constexpr std::uint32_t caption = 0x00C00000u;  // a title bar with a close box
inline constexpr std::uint32_t group = 0x00020000u;    // starts a group of controls
inline constexpr std::uint32_t tab_stop = 0x00010000u;
inline constexpr std::uint32_t centre = 0x00000800u;       // centred over the owner or the screen
inline constexpr std::uint32_t system_menu = 0x00080000u;  // the window menu
inline constexpr std::uint32_t thick_frame = 0x00040000u;  // the user can size it
// Kind-specific bits (low word).
inline constexpr std::uint32_t default_button = 0x0001u;  // button
// A button with a drop-down part at its right (BCN_DROPDOWN to its parent).
inline constexpr std::uint32_t split_button = 0x000Cu;         // button
inline constexpr std::uint32_t align_centre = 0x0001u;         // label
inline constexpr std::uint32_t align_right = 0x0002u;          // label
inline constexpr std::uint32_t multiline = 0x0004u;            // edit
inline constexpr std::uint32_t read_only = 0x0800u;            // edit
inline constexpr std::uint32_t digits_only = 0x2000u;          // edit
inline constexpr std::uint32_t vertical = 0x0002u;             // slider
inline constexpr std::uint32_t vertical_scroll = 0x00200000u;  // edit: a vertical scroll bar
inline constexpr std::uint32_t report = 0x0001u;               // list view: columns
inline constexpr std::uint32_t single_selection = 0x0004u;     // list view
inline constexpr std::uint32_t edit_labels = 0x0200u;          // list view
inline constexpr std::uint32_t no_sort_header = 0x8000u;       // list view
}  // namespace style

struct point {
    int x = 0;
    int y = 0;
    friend bool operator==(const point&, const point&) = default;
};

struct size {
    int width = 0;
    int height = 0;
    friend bool operator==(const size&, const size&) = default;
};

// Left and top inside, right and bottom just outside.
struct rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(point p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    friend bool operator==(const rect&, const rect&) = default;
};

}  // namespace platform::dialog

// Messages of the dialogs and their controls, with their Windows numbers
// (the rest are in platform/window.h and platform/win32_input.h).
inline constexpr std::uint32_t WM_SETFOCUS = 0x0007;
inline constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr std::uint32_t WM_SETFONT = 0x0030;
inline constexpr std::uint32_t WM_DRAWITEM = 0x002B;
inline constexpr std::uint32_t WM_NOTIFY = 0x004E;
inline constexpr std::uint32_t WM_INITDIALOG = 0x0110;
inline constexpr std::uint32_t WM_HSCROLL = 0x0114;
inline constexpr std::uint32_t WM_VSCROLL = 0x0115;
inline constexpr std::uint32_t WM_CAPTURECHANGED = 0x0215;
// To a static control's parent before the control is painted (labels and
// read-only edits): wParam points to the control's static_colours, lParam is
// the control; a non-zero answer (the background brush) makes the control
// take those colours.
inline constexpr std::uint32_t WM_CTLCOLORSTATIC = 0x0138;

// WM_COMMAND notification codes (high word of wParam).
inline constexpr std::uint16_t BN_CLICKED = 0;
inline constexpr std::uint16_t CBN_SELCHANGE = 1;
inline constexpr std::uint16_t CBN_DROPDOWN = 7;
inline constexpr std::uint16_t CBN_CLOSEUP = 8;
// A field's text changed by typing: EN_UPDATE before it is shown, then
// EN_CHANGE (texts set by the program notify nothing).
inline constexpr std::uint16_t EN_CHANGE = 0x0300;
inline constexpr std::uint16_t EN_UPDATE = 0x0400;

// WM_NOTIFY code of a split button whose drop-down part was pressed; lParam
// points to a split_dropdown_info.
inline constexpr std::int32_t BCN_DROPDOWN = -1248;

// WM_NOTIFY code of a link that was clicked; lParam points to a
// notify_header.
inline constexpr std::int32_t NM_CLICK = -2;

// WM_NOTIFY codes of the tab control.
inline constexpr std::int32_t TCN_SELCHANGE = -551;
inline constexpr std::int32_t TCN_SELCHANGING = -552;

// WM_HSCROLL / WM_VSCROLL codes of a slider (low word of wParam; the
// position in the high word for the two thumb codes).
inline constexpr std::uint16_t TB_LINEUP = 0;
inline constexpr std::uint16_t TB_LINEDOWN = 1;
inline constexpr std::uint16_t TB_PAGEUP = 2;
inline constexpr std::uint16_t TB_PAGEDOWN = 3;
inline constexpr std::uint16_t TB_THUMBPOSITION = 4;
inline constexpr std::uint16_t TB_THUMBTRACK = 5;
inline constexpr std::uint16_t TB_TOP = 6;
inline constexpr std::uint16_t TB_BOTTOM = 7;
inline constexpr std::uint16_t TB_ENDTRACK = 8;

// Check states.
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;

namespace platform::dialog {

// What WM_CTLCOLORSTATIC's wParam points to: the text and background
// colours (COLORREF, 0x00BBGGRR) and whether the background is filled.
struct static_colours {
    bool opaque = false;
    std::uint32_t text = 0;
    std::uint32_t background = 0;
    friend bool operator==(const static_colours&, const static_colours&) = default;
};

// The header of a WM_NOTIFY message, which lParam points to.
struct notify_header {
    handle from = nullptr;
    std::uintptr_t id_from = 0;
    std::int32_t code = 0;
};

// BCN_DROPDOWN's lParam: the header and the button's client area.
struct split_dropdown_info {
    notify_header header;
    rect button;
};

// A link's text as shown: its "<a>" and "</a>" marks left out.
std::u16string link_caption(std::u16string_view text);

// A split button's drop-down part in its client area: the right 16 pixels
// (a third of a narrow button).
rect split_part_rect(rect client);

}  // namespace platform::dialog
