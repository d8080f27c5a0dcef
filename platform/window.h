#pragma once

// Windows and the thread's message queue, with the Windows message numbers
// that the game's window procedures keep (WM_*, WM_USER + n, WM_COMMAND ids).
//
// A window is the window system's native window pointer (an SDL window); a
// window procedure is attached to it. Messages come from three places: the
// window system's events (keys, mouse, focus, size, minimise, close, text
// input, display changes), `post_message` and the window timers. The queue
// follows the Win32 rules the game's loop relies on:
//   - `peek_message` never blocks; `get_message` blocks until a message is
//     there and returns 0 for the quit message, which comes only once every
//     other queued message has been taken;
//   - `send_message` calls the procedure at once, `post_message` queues;
//   - timers call their procedure when due, from inside peek and get.
//
// Everything runs on the user-interface thread, except `post_message`, which
// any thread may call (it wakes a blocked `get_message`).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32_types.h"

// Window messages kept with their Windows numbers (the input messages are in
// platform/win32_input.h).
inline constexpr std::uint32_t WM_NULL = 0x0000;
inline constexpr std::uint32_t WM_CREATE = 0x0001;
inline constexpr std::uint32_t WM_DESTROY = 0x0002;
inline constexpr std::uint32_t WM_SIZE = 0x0005;
inline constexpr std::uint32_t WM_PAINT = 0x000F;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_NCPAINT = 0x0085;
inline constexpr std::uint32_t WM_QUIT = 0x0012;
// The desktop ends the session (log-out, or the process is told to end):
// wParam 1, sent to every window; the program ends without asking.
inline constexpr std::uint32_t WM_ENDSESSION = 0x0016;
inline constexpr std::uint32_t WM_SHOWWINDOW = 0x0018;
// The program's windows as a whole become active (1) or inactive (0).
inline constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr std::uint32_t WM_DISPLAYCHANGE = 0x007E;
inline constexpr std::uint32_t WM_CHAR = 0x0102;
inline constexpr std::uint32_t WM_COMMAND = 0x0111;
// The window's display changed its pixel density: the new DPI in both words
// of wParam.
inline constexpr std::uint32_t WM_DPICHANGED = 0x02E0;

// WM_SIZE's wParam.
inline constexpr std::uint32_t SIZE_RESTORED = 0;
inline constexpr std::uint32_t SIZE_MINIMIZED = 1;
inline constexpr std::uint32_t SIZE_MAXIMIZED = 2;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// Message-box flags and answers.
inline constexpr std::uint32_t MB_OK = 0x00000000;
inline constexpr std::uint32_t MB_OKCANCEL = 0x00000001;
inline constexpr std::uint32_t MB_YESNOCANCEL = 0x00000003;
inline constexpr std::uint32_t MB_YESNO = 0x00000004;
inline constexpr std::uint32_t MB_ICONERROR = 0x00000010;
inline constexpr std::uint32_t MB_ICONQUESTION = 0x00000020;
inline constexpr std::uint32_t MB_ICONWARNING = 0x00000030;
inline constexpr std::uint32_t MB_ICONINFORMATION = 0x00000040;
inline constexpr std::uint32_t MB_DEFBUTTON2 = 0x00000100;
inline constexpr std::uint32_t MB_DEFBUTTON3 = 0x00000200;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

namespace platform::window {

struct message {
    void* window = nullptr;  // null: a message of the thread
    std::uint32_t id = 0;
    std::uintptr_t wparam = 0;
    std::intptr_t lparam = 0;
};

using procedure =
    std::function<std::intptr_t(void* window, std::uint32_t id, std::uintptr_t, std::intptr_t)>;

// Starts the window system's video and event layers (counted, like
// platform::input::start). False with the reason when they cannot start.
bool start(std::string* error);
void stop();
// True when the video driver shows nothing (SDL's "offscreen" or "dummy").
bool headless();

struct create_params {
    std::u16string title;
    int x = -1;  // -1: centred
    int y = -1;
    int width = 1280;  // client size
    int height = 720;
    bool visible = true;
    // The OpenGL device can draw into it.
    bool drawable = true;
};
// Creates a window that the drawing device can draw into, attaches `proc`
// and sends it WM_CREATE. Null with the reason when it cannot be made.
void* create_window(const create_params& params, procedure proc, std::string* error);
// Sends WM_DESTROY, drops the window's timers and its queued messages and
// destroys it. Nothing for null or an unknown window.
void destroy_window(void* window);
bool is_window(void* window);
// A window of the queue alone, with no window system window behind it (the
// dialog layer's dialogs and controls): messages are posted and sent to it,
// its timers run, and destroy_window ends it, while the calls that change a
// window system window (size, look, title, ...) leave it alone. Sends it
// WM_CREATE.
void* create_message_window(procedure proc);
bool is_message_window(void* window);

// --- Queue ----------------------------------------------------------------
bool post_message(void* window, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam);
// Queues the quit message with `exit_code`.
void post_quit_message(int exit_code);
// The window's procedure called at once; 0 for a window without one.
std::intptr_t send_message(void* window, std::uint32_t id, std::uintptr_t wparam,
                           std::intptr_t lparam);
// Takes (or with remove false, only looks at) the next message; false when
// none is waiting.
bool peek_message(message* out, bool remove);
// Waits for the next message: 1 for a message, 0 for the quit message (its
// exit code in wparam), -1 for a null `out`.
int get_message(message* out);
// Takes every queued message whose id lies in [first, last] off the queue
// (window-system events are gathered first); returns how many went.
std::size_t remove_messages(std::uint32_t first, std::uint32_t last);
// True when a queued message's id lies in [first, last] (window-system
// events are gathered first); nothing is taken off the queue.
bool has_message(std::uint32_t first, std::uint32_t last);
// Calls the procedure of the message's window; 0 for a thread message.
std::intptr_t dispatch_message(const message& m);
// The exit code of the last quit message, nullopt while none was taken.
std::optional<int> quit_code();

// --- Accelerators ---------------------------------------------------------
struct accelerator {
    std::uint32_t vk = 0;
    bool shift = false;
    bool control = false;
    bool alt = false;
    std::uint16_t command = 0;
};
// When `m` is a key-down (WM_KEYDOWN or WM_SYSKEYDOWN) of an entry of
// `table` with exactly that entry's modifiers held, sends WM_COMMAND with
// wParam 1 << 16 | command to `window` and returns true.
bool translate_accelerator(void* window, const std::vector<accelerator>& table, const message& m);

// --- Timers -----------------------------------------------------------------
using timer_procedure = std::function<void(void* window, std::uintptr_t id)>;
// Starts or restarts timer `id` of `window`; without a procedure the
// window receives WM_TIMER with the id in wParam. False for an unknown
// window.
bool set_timer(void* window, std::uintptr_t id, std::uint32_t interval_ms,
               timer_procedure proc = {});
bool kill_timer(void* window, std::uintptr_t id);

// --- Window state -------------------------------------------------------------
void show_window(void* window, int command);
bool is_minimized(void* window);
bool is_visible(void* window);
void set_title(void* window, const std::u16string& title);
// The window's title; "" for an unknown window.
std::u16string title(void* window);
// The client area's size; {0, 0} for an unknown window.
struct size {
    int width = 0;
    int height = 0;
};
size client_size(void* window);
void set_client_size(void* window, int width, int height);
// The window's outer rectangle in screen coordinates; for a window in the
// window manager's full screen the display it covers, also while the
// manager has yet to put it there.
RECT window_rect(void* window);
void move_window(void* window, int x, int y);
// Client coordinates of `window` to screen coordinates and back (unchanged
// for an unknown window; a full-screen window's client area starts at its
// display's corner, as for window_rect).
struct point {
    int x = 0;
    int y = 0;
};
point client_to_screen(void* window, point p);
point screen_to_client(void* window, point p);
// The primary display's size (1280 x 720 when it cannot be told).
size primary_screen_size();
void* foreground_window();
void set_foreground_window(void* window);
void show_cursor(bool show);
// The pointer's position in `window`'s client coordinates; false when the
// pointer is not over `window` (or it is not a window).
bool pointer_position(void* window, point* p);
// Moves the pointer to `p` in `window`'s client coordinates; false when
// `window` is not a window.
bool warp_pointer(void* window, point p);

// --- Look, menu strip and placement ---------------------------------------------
// The height of a window's menu strip at `dpi` (0: 96): 19 pixels at 96 DPI,
// scaled and rounded.
int menu_bar_height(std::uint32_t dpi);
// The popup look has no border or caption; a top-most window stays above
// the others. Asked for in full screen, the look waits for the way back.
void set_window_look(void* window, bool popup, bool topmost);
// The look the window has now.
bool is_popup(void* window);
bool is_topmost(void* window);
// `menu` (an opaque menu of the window's owner; null for none) is shown as a
// strip above the client area, of menu_bar_height(dpi) pixels: the outer
// rectangle (window_rect) counts it, the client area stays as it is.
void set_menu(void* window, void* menu, std::uint32_t dpi);
void* get_menu(void* window);
// Queues WM_NCPAINT, the strip's repaint.
void draw_menu_bar(void* window);
// Moves and sizes the window so that its outer rectangle is `outer`. In full
// screen the rectangle is kept for the way back (as are the look and the
// client size set meanwhile): the window system ignores them there.
void set_window_rect(void* window, const RECT& outer);
// Full screen over the display that holds the window, at the display's own
// mode, or back to the window it was. A window manager is asked for its
// full-screen state; without one the window itself becomes borderless and
// covers the display. Leaving it puts back the look, placement and size set
// while it was on. False for an unknown window.
bool set_fullscreen(void* window, bool on);
bool is_fullscreen(void* window);
// Queues WM_PAINT for every window.
void invalidate_all_windows();

// --- Pointer pictures ------------------------------------------------------------
// The window system's cursor outside the colour cursor: none or the arrow.
enum class system_cursor { none, arrow };
void set_system_cursor(system_cursor cursor);
// The colour cursor: `width` x `height` pixels as 0xAARRGGBB words, rows
// from the top, with the hot spot inside. False when it cannot be made (the
// previous picture stays). Without a running video subsystem only the
// picture's state is kept.
bool set_color_cursor(const std::uint32_t* argb, int width, int height, int hot_x, int hot_y);
// Shows the colour cursor in place of the system cursor, or goes back to
// the system cursor.
void show_color_cursor(bool show);
// What the pointer shows now.
enum class shown_cursor { none, arrow, color };
shown_cursor current_cursor();

// --- Message boxes --------------------------------------------------------------
// Shows a message box (MB_* flags) and returns the answer (IDOK, IDYES, ...).
// Headless, or when the window system cannot show one, the next scripted
// answer is taken, else the box's default button; the box is then written to
// stderr so that runs without a display still say what they asked.
int message_box(void* owner, const std::u16string& text, const std::u16string& caption,
                std::uint32_t flags);
// Answers for the message boxes that follow, first first (tests and headless
// runs).
void script_message_box_answers(std::vector<int> answers);

// --- Input method -----------------------------------------------------------------
// Closes the input method's composition, if one is open; typed characters
// still arrive as WM_CHAR.
void close_input_method();

// --- Clipboard ----------------------------------------------------------------
bool set_clipboard_text(const std::u16string& text);
std::u16string clipboard_text();

// --- Single instance -------------------------------------------------------------
// Takes the lock file `path` (created when missing) for this process: true
// when no other process holds it. The lock is held until release_instance
// or the end of the process.
bool acquire_instance(const std::string& path);
void release_instance();

}  // namespace platform::window
