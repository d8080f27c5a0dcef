#pragma once

// The dialog system: the retained state of every dialog and control, the
// procedures that see their messages, and the loops that run them.
//
// A dialog is made from a template (platform/dialog/dialog_template.h): its
// controls are laid out from dialog units by the template font, its
// procedure receives WM_INITDIALOG with the caller's parameter, then the
// commands and notifications of its controls (WM_COMMAND, WM_NOTIFY with
// TCN_SELCHANGE, WM_HSCROLL / WM_VSCROLL of sliders, WM_DRAWITEM of image
// views), its timers' WM_TIMER, WM_SIZE, WM_DPICHANGED, the program's own
// messages (WM_USER + n, posted through the shell's queue), WM_CLOSE and
// WM_DESTROY. A procedure returns non-zero when it handled a message;
// otherwise the dialog's default handling runs (WM_CLOSE becomes the command
// IDCANCEL).
//
// Every dialog and control is a window of the shell's message queue
// (platform::window): posting to it, its timers and dispatching go through
// the one queue. Controls have window procedures of their own, which the
// caller can chain (a procedure kept with set_procedure calls the one it
// replaced through call_procedure), and a user-data slot that the control
// owns.
//
// A modal dialog (run_modal) runs a loop of its own on the shell's queue
// until EndDialog: pointer and key messages of the back end's input window
// go to the dialogs (to the top enabled dialog; the dialogs under a modal
// one take no input), every other message is dispatched as the game's own
// loop would, and the dialogs are drawn whenever the queue is empty. A
// modeless dialog (create_dialog) lives until it is destroyed; the loop
// that owns it hands its input to translate_input.
//
// One object per user of dialogs (the shell makes one); it is used on the
// user-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog/dialog_font.h"
#include "platform/dialog/dialog_template.h"
#include "platform/dialog/dialog_types.h"
#include "platform/image.h"

namespace platform::window {
struct message;
}

namespace platform::dialog {

class backend;

// A window procedure: (window, message, wParam, lParam) -> result.
using procedure_fn =
    std::function<std::intptr_t(handle, std::uint32_t, std::uintptr_t, std::intptr_t)>;

// A procedure with a tag that tells which procedure it is (null for none),
// so a caller can see whether its own procedure is installed. Window
// procedures are called through a copy: what they keep lives outside them
// (in the window's user data, or captured by reference). A dialog's own
// procedure is kept as one object for the dialog's life.
struct window_procedure {
    const void* tag = nullptr;
    procedure_fn call;
    explicit operator bool() const { return static_cast<bool>(call); }
};

// An owner-drawn picture of an image view.
struct picture {
    std::shared_ptr<const image> pixels;
    rect destination;    // in the control's client area
    bool linear = true;  // linear filtering (else nearest)
};

// What WM_DRAWITEM's lParam points to: the control to draw and its canvas.
class canvas {
public:
    explicit canvas(std::vector<picture>& pictures) : pictures_(pictures) {}
    void clear() { pictures_.clear(); }
    void draw_image(std::shared_ptr<const image> pixels, rect destination, bool linear) {
        pictures_.push_back({std::move(pixels), destination, linear});
    }

private:
    std::vector<picture>& pictures_;
};

struct draw_item_info {
    std::int32_t control_id = 0;
    handle item = nullptr;
    rect item_rect;  // the control's client area
    canvas* target = nullptr;
};

// One message that a dialog procedure received, with handles replaced by
// control ids (WM_COMMAND, WM_NOTIFY, the scroll messages, WM_DRAWITEM) and
// other pointers by 0, so that two runs compare equal.
struct trace_entry {
    std::int32_t dialog = 0;  // the dialog's template number
    std::uint32_t message = 0;
    std::uintptr_t wparam = 0;
    std::intptr_t lparam = 0;
    friend bool operator==(const trace_entry&, const trace_entry&) = default;
};
std::string to_string(const trace_entry& entry);

struct combo_data {
    std::vector<std::u16string> items;
    std::vector<std::intptr_t> item_data;  // one value per item (0 until set)
    int selection = -1;
    bool dropped = false;
    int dropped_width = 0;  // the list's least width (0: the control's)
    int list_height = 0;    // the list's most height in pixels
    int hot = -1;           // the list's item under the pointer
};

struct slider_data {
    int minimum = 0;
    int maximum = 100;
    int position = 0;
    int line = 1;
    int page = 0;  // 0: a fifth of the range
    int tick = 0;  // tick marks at the ends and every `tick` from the minimum; 0: none
    bool tracking = false;
};

struct progress_data {
    int minimum = 0;
    int maximum = 100;
    int position = 0;
    int step = 10;
};

struct tab_data {
    std::vector<std::u16string> items;
    int selection = -1;
};

struct edit_data {
    int caret = 0;  // in UTF-16 units
    int limit = 0x7FFFFFFE;
    int first_line = 0;  // multi-line: the first line shown
};

struct list_column {
    std::u16string text;
    int width = 0;  // pixels; 0 hides the column
};

struct list_view_data {
    std::vector<list_column> columns;
    // One entry per row, one text per column (missing texts are empty).
    std::vector<std::vector<std::u16string>> rows;
    std::vector<std::intptr_t> row_data;  // one value per row (0 until set)
    int selection = -1;
    int top = 0;  // the first row shown
};

struct tooltip_data {
    handle tool = nullptr;  // the control it explains
    point anchor;           // screen point under which it shows
    double created = 0.0;   // seconds of the system's clock
    std::uint32_t delay_ms = 500;
    std::uint32_t autopop_ms = 5000;
    int max_width = 300;
};

struct dialog_data {
    std::int32_t number = 0;
    // Shared so that a call keeps the procedure (and its state) alive when
    // the dialog goes during it.
    std::shared_ptr<procedure_fn> procedure;
    std::intptr_t result = 0;
    bool ended = false;
    bool modal = false;
    handle focus = nullptr;  // the control that had the focus last
    font_ptr template_font;
};

// The state of one window. Read by back ends and tests; changed only
// through the dialog system.
struct window_state {
    handle self = nullptr;
    handle parent = nullptr;  // the window it lies in (null: a top-level window)
    handle owner = nullptr;   // top-level windows: the window they belong to
    control_kind kind = control_kind::label;
    std::int32_t id = 0;
    std::uint32_t style = 0;
    // The client area: in the parent's client area, or on the screen for a
    // top-level window (whose frame and caption lie around it).
    rect bounds;
    std::u16string text;
    bool enabled = true;
    bool visible = true;
    int check = BST_UNCHECKED;
    bool pressed = false;  // a button held down under the pointer
    font_ptr font;
    std::shared_ptr<void> user_data;
    window_procedure procedure;
    std::vector<handle> children;  // top of the z-order first
    bool needs_paint = true;
    int paints = 0;  // WM_PAINT messages handled
    // Labels and read-only edits: the colours their parent gave at the last
    // paint (WM_CTLCOLORSTATIC), when it gave any.
    bool coloured = false;
    static_colours colours;
    int erases = 0;  // repaints asked for with the background erased
    std::unique_ptr<dialog_data> dialog;
    combo_data combo;
    slider_data slider;
    progress_data progress;
    tab_data tab;
    edit_data edit;
    list_view_data list;
    std::vector<picture> pictures;
    tooltip_data tip;
};

struct dialog_options {
    // Seconds, never decreasing; tooltips and tests read it. Default: the
    // steady clock.
    std::function<double()> clock;
    // The template font of `points` (the dialog units follow it, and it is
    // every control's font until WM_SETFONT); default: the font
    // configuration's default face at points_to_pixels(points).
    std::function<font_ptr(float points)> template_font;
    // The DPI scale (DPI / 96) of the screen the dialogs show on; default
    // 1.0.
    std::function<float()> dpi_scale;
};

class dialog_system {
public:
    dialog_system(backend& shown_on, dialog_options options);
    ~dialog_system();
    dialog_system(const dialog_system&) = delete;
    dialog_system& operator=(const dialog_system&) = delete;

    backend& shown_on() { return backend_; }
    double now() const;
    float dpi_scale() const;

    // --- Dialogs --------------------------------------------------------
    // A modeless dialog from `t` with `parent` (a page: a window it lies
    // in; a top-level dialog: its owner, or null), after its WM_INITDIALOG
    // with `param`. Null when the template font cannot be made.
    handle create_dialog(const dialog_template& t, handle parent, procedure_fn procedure,
                         std::intptr_t param);
    // Runs `t` modally over `owner` until end_dialog, destroys it and
    // returns the result; -1 when it cannot be made. Without a driver
    // (set_driver) on a window system that shows nothing, nobody can answer:
    // the dialog gets the command IDCANCEL once it is initialised, and ends
    // with IDCANCEL if that does not end it.
    std::intptr_t run_modal(const dialog_template& t, handle owner, procedure_fn procedure,
                            std::intptr_t param);
    // Ends a dialog's modal loop with `result` (the dialog is hidden at
    // once and destroyed by its loop). False for a window that is no dialog.
    bool end_dialog(handle dialog, std::intptr_t result);
    // A control made in `parent` at `bounds` (pixels of the parent's client
    // area) with the parent's font, placed in the z-order right below
    // `after` (null or no sibling: at the bottom). Null for an unknown
    // parent.
    handle create_control(handle parent, control_kind kind, std::int32_t id, std::uint32_t style,
                          rect bounds, std::u16string_view text, handle after);
    // Gives a control another id.
    void set_id(handle window, std::int32_t id);
    // Replaces a window's style bits (a button made a split button and back).
    void set_style(handle window, std::uint32_t style);
    // Sends WM_DESTROY to the window and then to its children, and forgets
    // them all.
    void destroy_window(handle window);
    bool is_window(handle window) const;
    // Top-level windows, bottom of the z-order first.
    const std::vector<handle>& top_levels() const { return top_levels_; }
    // The modal dialogs running, outermost first.
    const std::vector<handle>& modal_stack() const { return modal_; }
    // A top-level dialog of template `number`, the newest first; null when
    // none is open.
    handle find_dialog(std::int32_t number) const;

    // --- Messages -------------------------------------------------------
    // Calls the window's procedure chain; 0 for an unknown window.
    std::intptr_t send_message(handle window, std::uint32_t message, std::uintptr_t wparam,
                               std::intptr_t lparam);
    // Queues the message on the shell's queue.
    bool post_message(handle window, std::uint32_t message, std::uintptr_t wparam,
                      std::intptr_t lparam);
    // A pointer or key message of the input window: true when the dialogs
    // took it (a modal dialog takes all of them).
    bool translate_input(const platform::window::message& m);
    // Sends WM_PAINT to every window that needs painting and draws.
    void present();
    // present() when something changed since the last drawing: the loop
    // that owns a modeless dialog calls it when its queue is empty.
    void present_if_needed();
    // Called by the modal loops whenever the queue is empty, instead of
    // waiting: tests and tools act on the dialogs from it. Empty: the loops
    // wait for the next message.
    void set_driver(std::function<void()> driver);
    // Receives every message a dialog procedure gets.
    void set_trace(std::function<void(const trace_entry&)> trace);

    // --- Windows and controls -------------------------------------------
    const window_state* state(handle window) const;
    // The control `id` of a dialog (searched among its own children);
    // null when it has none.
    handle item(handle dialog, std::int32_t id) const;
    std::int32_t id_of(handle window) const;
    handle parent(handle window) const;
    // Moves a window into another (null: top level), keeping its screen
    // position; it goes to the top of its new siblings.
    void set_parent(handle window, handle new_parent);
    // The window and every window inside it, depth first, itself first.
    std::vector<handle> descendants(handle window) const;
    // The top-level window that holds `window`.
    handle top_level(handle window) const;

    bool set_text(handle window, std::u16string_view text);
    std::u16string text(handle window) const;
    bool set_item_text(handle dialog, std::int32_t id, std::u16string_view text);
    std::u16string item_text(handle dialog, std::int32_t id) const;
    void enable(handle window, bool enabled);
    bool is_enabled(handle window) const;
    void show(handle window, bool shown);
    bool is_visible(handle window) const;
    // Check boxes and radio buttons.
    void check_button(handle dialog, std::int32_t id, int state);
    int is_checked(handle dialog, std::int32_t id) const;
    // Checks `id` and clears the other radio buttons of [first, last].
    void check_radio(handle dialog, std::int32_t first, std::int32_t last, std::int32_t id);

    // Combo boxes: items, selection (-1: none) and the list's least width.
    int combo_add(handle combo, std::u16string_view text);
    void combo_reset(handle combo);
    bool combo_select(handle combo, int index);
    int combo_selection(handle combo) const;
    int combo_count(handle combo) const;
    std::u16string combo_item(handle combo, int index) const;
    // An item's value (CB_SETITEMDATA / CB_GETITEMDATA); reading an item
    // that does not exist gives -1 (CB_ERR), setting it false.
    bool combo_set_item_data(handle combo, int index, std::intptr_t value);
    std::intptr_t combo_item_data(handle combo, int index) const;
    int combo_dropped_width(handle combo) const;
    void set_combo_dropped_width(handle combo, int width);

    // Sliders.
    void slider_set_range(handle slider, int minimum, int maximum);
    // Held to the range.
    void slider_set_position(handle slider, int position);
    int slider_position(handle slider) const;
    void slider_set_steps(handle slider, int line, int page);
    // Tick marks every `frequency` positions from the minimum, and at both
    // ends (0: none).
    void slider_set_tick_frequency(handle slider, int frequency);

    // Progress bars: the range, the step, and the position held to the
    // range.
    void progress_set_range(handle bar, int minimum, int maximum);
    void progress_set_step(handle bar, int step);
    void progress_set_position(handle bar, int position);
    int progress_position(handle bar) const;

    // Tab controls.
    int tab_insert(handle tabs, int index, std::u16string_view text);
    int tab_selection(handle tabs) const;
    // Selects without notifying (as the window system's TCM_SETCURSEL).
    void tab_select(handle tabs, int index);
    int tab_count(handle tabs) const;

    // Edit controls: the most characters they take (0: no limit).
    void set_text_limit(handle edit, int limit);
    // Puts the caret at `position` (held to the text; -1: its end).
    void edit_set_caret(handle edit, int position);
    // Multi-line edit controls: the text in lines as shown (broken at line
    // breaks and, past the width, at spaces), and the first line shown.
    std::vector<std::u16string> edit_lines(handle edit) const;
    int edit_first_line(handle edit) const;
    // Scrolls by `lines` (held to the text).
    void edit_scroll(handle edit, int lines);

    // List views (report view): columns, rows of one text per column, the
    // selected row (-1: none) and the first row shown.
    int list_insert_column(handle list, int index, std::u16string_view text, int width);
    int list_column_count(handle list) const;
    const list_column* list_column_at(handle list, int index) const;
    // A row with `text` in its first column; the index it took.
    int list_insert_row(handle list, int index, std::u16string_view text);
    bool list_set_text(handle list, int row, int column, std::u16string_view text);
    std::u16string list_text(handle list, int row, int column) const;
    int list_row_count(handle list) const;
    // A row's value; reading a row that does not exist gives -1, setting
    // it false.
    bool list_set_row_data(handle list, int row, std::intptr_t value);
    std::intptr_t list_row_data(handle list, int row) const;
    void list_clear(handle list);
    // Selects a row (-1: none) and scrolls it into view.
    void list_select(handle list, int row);
    int list_selection(handle list) const;
    int list_top(handle list) const;
    // The header's (0 for a plain list, without style::report) and each
    // row's height in pixels, and the rows that fit.
    int list_header_height(handle list) const;
    int list_row_height(handle list) const;
    int list_visible_rows(handle list) const;
    // The row under a client point; -1 for none.
    int list_row_at(handle list, point client) const;

    // `text` in lines of at most `width` pixels of `font`, broken at line
    // breaks and, past the width, at spaces.
    static std::vector<std::u16string> wrap_text(const dialog_font& font, std::u16string_view text,
                                                 int width);

    // User data, owned by the window (released when it is destroyed).
    std::shared_ptr<void> user_data(handle window) const;
    void set_user_data(handle window, std::shared_ptr<void> data);
    // The head of the window's procedure chain; setting returns the one it
    // replaced.
    window_procedure procedure(handle window) const;
    window_procedure set_procedure(handle window, window_procedure procedure);
    static std::intptr_t call_procedure(const window_procedure& procedure, handle window,
                                        std::uint32_t message, std::uintptr_t wparam,
                                        std::intptr_t lparam);

    // Pointer capture and keyboard focus.
    handle set_capture(handle window);
    void release_capture();
    handle capture() const { return capture_; }
    void set_focus(handle window);
    handle focus() const { return focus_; }

    // --- Geometry and fonts ---------------------------------------------
    // The client area on the screen.
    rect screen_rect(handle window) const;
    // The client area in the window's own coordinates (0, 0, w, h).
    rect client_rect(handle window) const;
    // The outer rectangle on the screen (top-level dialogs: frame and
    // caption included).
    rect window_rect(handle window) const;
    // The caption bar and its close box of a top-level dialog (empty
    // rectangles for a window without a caption).
    rect caption_rect(handle window) const;
    rect close_box_rect(handle window) const;
    point client_to_screen(handle window, point p) const;
    point screen_to_client(handle window, point p) const;
    // Moves (in the parent's client area, or on the screen for a top-level
    // window) and sizes the window; unchanged z-order. Sizing sends WM_SIZE.
    void move_window(handle window, point at);
    void size_window(handle window, size to);
    // Dialog units of `dialog`'s template font to pixels.
    rect map_dialog_rect(handle dialog, rect units) const;

    void set_font(handle window, font_ptr font, bool redraw);
    font_ptr font(handle window) const;

    // Asks for a repaint (WM_PAINT when the dialogs are next drawn);
    // `erase` counts a cleared background.
    void invalidate(handle window, bool erase);

    // Window timers on the shell's queue: WM_TIMER (or the procedure) every
    // `interval_ms`.
    bool set_timer(handle window, std::uintptr_t id, std::uint32_t interval_ms,
                   std::function<void(handle, std::uintptr_t)> proc = {});
    bool kill_timer(handle window, std::uintptr_t id);

    // --- Tooltips -------------------------------------------------------
    // An explanation balloon for `tool` showing `text` below `anchor` (a
    // screen point) once `delay_ms` have passed, for `autopop_ms`, at most
    // `max_width` pixels wide. A top-level window owned by the tool;
    // destroy it with destroy_window.
    handle create_tooltip(handle tool, std::u16string_view text, point anchor,
                          std::uint32_t delay_ms, std::uint32_t autopop_ms, int max_width);
    // Shown now: its delay has passed and its time is not over.
    bool tooltip_shown(handle tooltip) const;
    // Its rectangle on the screen, its text wrapped into lines.
    rect tooltip_rect(handle tooltip) const;
    std::vector<std::u16string> tooltip_lines(handle tooltip) const;

    // --- Layout of the controls' parts (client coordinates) --------------
    rect tab_item_rect(handle tabs, int index) const;
    int tab_strip_height(handle tabs) const;
    // The dropped list of a combo box, on the screen, and one item's row.
    rect combo_list_rect(handle combo) const;
    int combo_item_height(handle combo) const;
    // A slider's channel and thumb.
    rect slider_channel_rect(handle slider) const;
    rect slider_thumb_rect(handle slider) const;
    // The x of an edit control's caret in its client area.
    int edit_caret_x(handle edit) const;

    // Where the last pointer message of the input window put the pointer,
    // on the dialogs' screen.
    point pointer() const;

    // The window under a screen point, as the pointer finds it (null:
    // none); `blocked` set when a modal dialog keeps it from input.
    handle window_at(point screen, bool* blocked = nullptr) const;

    struct impl;

private:
    window_state* find(handle window);
    const window_state* find(handle window) const;
    void mark_changed();

    // Windows and templates (dialog_system.cpp).
    handle make_window(control_kind kind, std::int32_t id, std::uint32_t style, rect bounds,
                       std::u16string_view text, handle parent, handle owner);
    rect map_units(const font_ptr& font, rect units) const;
    handle make_dialog(const dialog_template& t, handle parent, procedure_fn procedure,
                       std::intptr_t param, bool modal);
    void trace_dialog_message(const window_state& dialog, std::uint32_t message,
                              std::uintptr_t wparam, std::intptr_t lparam);
    std::intptr_t dialog_default(window_state& s, std::uint32_t message, std::uintptr_t wparam,
                                 std::intptr_t lparam);
    int caption_height(const window_state& s) const;

    // The controls' own procedures (dialog_controls.cpp).
    std::intptr_t builtin(handle window, std::uint32_t message, std::uintptr_t wparam,
                          std::intptr_t lparam);
    std::intptr_t control_default(window_state& s, std::uint32_t message, std::uintptr_t wparam,
                                  std::intptr_t lparam);
    void notify_command(const window_state& control, std::uint16_t code);
    void notify_edit_change(handle edit);
    void click(handle button);
    void set_slider(window_state& s, int position, std::uint16_t code);
    int slider_value_at(const window_state& s, point client) const;
    void select_tab(window_state& s, int index);
    void choose_combo_item(window_state& s, int index);
    void close_combo(window_state& s);
    void edit_insert(window_state& s, std::u16string_view typed);
    void edit_erase(window_state& s, int from, int count);
    std::intptr_t list_default(window_state& s, std::uint32_t message, std::uintptr_t wparam,
                               point at);
    void list_scroll_to(window_state& s, int top);
    int edit_index_at(const window_state& s, int x) const;
    handle child_at(handle window, point screen) const;

    // Input, drawing and the modal loop (dialog_modal.cpp).
    bool route_pointer(const platform::window::message& m);
    bool route_key(const platform::window::message& m);
    void raise(handle top);
    handle active_dialog() const;
    std::vector<handle> tab_order(handle top) const;
    void move_focus(handle top, bool backwards);
    handle default_button(handle top) const;
    int count_shown_tooltips() const;
    void paint_pending();
    bool ended(handle dialog) const;
    void answer_by_default(handle dialog);
    void handle_loop_message(const platform::window::message& m, handle dialog);

    backend& backend_;
    dialog_options options_;
    std::unique_ptr<impl> impl_;
    std::vector<handle> top_levels_;
    std::vector<handle> modal_;
    handle capture_ = nullptr;
    handle focus_ = nullptr;
};

}  // namespace platform::dialog
