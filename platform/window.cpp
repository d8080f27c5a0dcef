// Windows, the message queue and message boxes on SDL2.

#include "platform/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/codepage.h"
#include "platform/display.h"
#include "platform/input_events.h"
#include "platform/timer_queue.h"
#include "platform/win32_input.h"

namespace platform::window {
namespace {

struct window_record {
    procedure proc;
    // A window of the queue only (create_message_window): no window system
    // window stands behind it, and its handle is this token's address.
    std::unique_ptr<char> token;
    std::map<std::uintptr_t, timer_queue::timer_id> timers;
    void* menu = nullptr;  // the menu shown as a strip above the client area
    int menu_strip = 0;    // its height in pixels
    bool popup = false;    // the look the window has (drivers without borders keep none)
    bool topmost = false;
    bool wanted_popup = false;  // the look asked for; it waits while in full screen
    bool wanted_topmost = false;
    // Full screen: through the window manager, or (without one) a borderless
    // window over the display whose windowed rectangle `restore` keeps.
    bool fullscreen = false;
    bool covering = false;
    SDL_Rect restore{};
    // Placement asked for while in full screen, applied on the way back.
    std::optional<RECT> pending_outer;
    std::optional<SDL_Point> pending_client_size;
};

window_record* record_of(void* window);
std::optional<SDL_Rect> managed_fullscreen_bounds(void* window);
SDL_Point client_origin(void* window);
bool is_native(void* window);

struct queue_state {
    std::mutex mutex;  // guards `posted`, `quit` and `quit_code`
    std::deque<message> posted;
    bool quit = false;
    int quit_code = 0;
    std::optional<int> taken_quit;
    std::map<void*, window_record> windows;  // user-interface thread only
    int starts = 0;
    std::uint32_t wake_event = 0;
};

queue_state& state() {
    static queue_state s;
    return s;
}

SDL_Window* as_window(void* w) {
    return static_cast<SDL_Window*>(w);
}

std::string utf8(const std::u16string& text) {
    return platform::utf16_to_utf8(text).value_or(std::string());
}

void enqueue(const message& m) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().posted.push_back(m);
}

// Window events that the input layer leaves alone.
void translate_window_event(const SDL_WindowEvent& e) {
    void* window = SDL_GetWindowFromID(e.windowID);
    if (!window)
        return;
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE:
            enqueue({window, WM_CLOSE, 0, 0});
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            enqueue({window, WM_SIZE, SIZE_MINIMIZED, 0});
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            int w = 0;
            int h = 0;
            SDL_GetWindowSize(as_window(window), &w, &h);
            const std::uintptr_t kind =
                e.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED;
            enqueue({window, WM_SIZE, kind,
                     static_cast<std::intptr_t>((h & 0xFFFF) << 16 | (w & 0xFFFF))});
            break;
        }
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            enqueue({window, WM_ACTIVATEAPP, 1, 0});
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            enqueue({window, WM_ACTIVATEAPP, 0, 0});
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            enqueue({window, WM_PAINT, 0, 0});
            break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            enqueue({window, WM_DISPLAYCHANGE, 0, 0});
            break;
        default:
            break;
    }
}

// WM_CHAR per UTF-16 unit of the text.
void translate_text(const SDL_TextInputEvent& e) {
    void* window = SDL_GetWindowFromID(e.windowID);
    const auto text = platform::utf8_to_utf16(e.text);
    if (!text)
        return;
    for (char16_t c : *text)
        enqueue({window, WM_CHAR, static_cast<std::uintptr_t>(c), 1});
}

void translate(const SDL_Event& e) {
    platform::input::translate_event(&e, [](const platform::input::message& m) {
        enqueue({m.window, m.id, m.wparam, m.lparam});
    });
    switch (e.type) {
        case SDL_WINDOWEVENT:
            translate_window_event(e.window);
            break;
        case SDL_TEXTINPUT:
            translate_text(e.text);
            break;
        case SDL_QUIT: {
            // The process was told to end (SIGTERM at log-out, SIGINT): the
            // session ends. Closing the last window does not come here (see
            // start), it is WM_CLOSE.
            for (auto& [w, record] : state().windows)
                enqueue({w, WM_ENDSESSION, 1, 0});
            break;
        }
        case SDL_DISPLAYEVENT:
            for (auto& [w, record] : state().windows)
                enqueue({w, WM_DISPLAYCHANGE, 0, 0});
            break;
        default:
            break;
    }
}

// Window-system events and due timers into the queue.
void pump() {
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        SDL_Event e;
        while (SDL_PollEvent(&e) == 1)
            translate(e);
    }
    platform::main_timer_queue().pump(platform::timer_queue::steady_now_ms());
}

bool take(message* out, bool remove) {
    queue_state& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.posted.empty()) {
        if (out)
            *out = s.posted.front();
        if (remove)
            s.posted.pop_front();
        return true;
    }
    if (s.quit) {
        if (out)
            *out = {nullptr, WM_QUIT, static_cast<std::uintptr_t>(s.quit_code), 0};
        if (remove) {
            s.quit = false;
            s.taken_quit = s.quit_code;
        }
        return true;
    }
    return false;
}

bool is_headless_driver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

}  // namespace

bool start(std::string* error) {
    // A closed window is the program's to answer (it asks whether to quit);
    // SDL_QUIT then only stands for the process being told to end.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    std::string why;
    if (!platform::input::start(&why) || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (why.empty()) {
            why = SDL_GetError();
            platform::input::stop();
        }
        if (error)
            *error = why;
        return false;
    }
    queue_state& s = state();
    if (s.wake_event == 0)
        s.wake_event = SDL_RegisterEvents(1);
    ++s.starts;
    return true;
}

void stop() {
    queue_state& s = state();
    if (s.starts == 0)
        return;
    --s.starts;
    // The video layer itself stays up for the rest of the process: quitting
    // it unloads the GL driver, whose own allocations would then be lost.
    platform::input::stop();
}

bool headless() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        return is_headless_driver(SDL_GetCurrentVideoDriver());
    return is_headless_driver(SDL_getenv("SDL_VIDEODRIVER"));
}

void* create_window(const create_params& params, procedure proc, std::string* error) {
    Uint32 flags = params.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (params.drawable)
        flags |= SDL_WINDOW_OPENGL;
    const int x = params.x < 0 ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : params.x;
    const int y = params.y < 0 ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : params.y;
    SDL_Window* w =
        SDL_CreateWindow(utf8(params.title).c_str(), x, y, params.width, params.height, flags);
    if (!w) {
        if (error)
            *error = SDL_GetError();
        return nullptr;
    }
    state().windows[w].proc = std::move(proc);
    send_message(w, WM_CREATE, 0, 0);
    return w;
}

void destroy_window(void* window) {
    queue_state& s = state();
    auto it = s.windows.find(window);
    if (it == s.windows.end())
        return;
    send_message(window, WM_DESTROY, 0, 0);
    it = s.windows.find(window);
    if (it == s.windows.end())
        return;  // destroyed from inside its own WM_DESTROY
    for (auto& [id, timer] : it->second.timers)
        platform::main_timer_queue().remove(timer);
    const bool native = !it->second.token;
    // The token (a message window's handle) goes only after the queue has
    // forgotten the handle, so no new window takes its address meanwhile.
    std::unique_ptr<char> token = std::move(it->second.token);
    s.windows.erase(it);
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        std::erase_if(s.posted, [&](const message& m) { return m.window == window; });
    }
    if (native)
        SDL_DestroyWindow(as_window(window));
}

void* create_message_window(procedure proc) {
    auto token = std::make_unique<char>();
    void* handle = token.get();
    window_record& record = state().windows[handle];
    record.token = std::move(token);
    record.proc = std::move(proc);
    send_message(handle, WM_CREATE, 0, 0);
    return handle;
}

bool is_message_window(void* window) {
    const window_record* r = record_of(window);
    return r && r->token;
}

bool is_window(void* window) {
    return window && state().windows.count(window) != 0;
}

namespace {
// Wakes a get_message that waits in the window system's event wait.
void wake() {
    const std::uint32_t event = state().wake_event;
    if (event != 0 && event != static_cast<std::uint32_t>(-1) && SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Event e;
        SDL_zero(e);
        e.type = event;
        SDL_PushEvent(&e);
    }
}
}  // namespace

bool post_message(void* window, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam) {
    enqueue({window, id, wparam, lparam});
    wake();
    return true;
}

void post_quit_message(int exit_code) {
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().quit = true;
        state().quit_code = exit_code;
    }
    wake();
}

std::intptr_t send_message(void* window, std::uint32_t id, std::uintptr_t wparam,
                           std::intptr_t lparam) {
    auto it = state().windows.find(window);
    if (it == state().windows.end() || !it->second.proc)
        return 0;
    const procedure proc = it->second.proc;  // the window may go during the call
    return proc(window, id, wparam, lparam);
}

bool peek_message(message* out, bool remove) {
    pump();
    return take(out, remove);
}

int get_message(message* out) {
    if (!out)
        return -1;
    for (;;) {
        pump();
        if (take(out, true))
            return out->id == WM_QUIT ? 0 : 1;
        // Sleep until an event arrives or the next timer is due.
        int wait_ms = -1;
        if (const auto due = platform::main_timer_queue().next_due()) {
            const std::uint64_t now = platform::timer_queue::steady_now_ms();
            wait_ms = *due <= now ? 0 : static_cast<int>(std::min<std::uint64_t>(*due - now, 1000));
        }
        if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
            SDL_Delay(wait_ms < 0 ? 10 : static_cast<Uint32>(wait_ms));
            continue;
        }
        SDL_Event e;
        const int got = wait_ms < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, wait_ms);
        if (got == 1)
            translate(e);
    }
}

bool has_message(std::uint32_t first, std::uint32_t last) {
    pump();
    queue_state& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return std::any_of(s.posted.begin(), s.posted.end(),
                       [&](const message& m) { return m.id >= first && m.id <= last; });
}

void close_input_method() {
    // The composition goes; typed text keeps arriving as WM_CHAR.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_ClearComposition();
}

std::size_t remove_messages(std::uint32_t first, std::uint32_t last) {
    pump();
    queue_state& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const std::size_t before = s.posted.size();
    std::erase_if(s.posted, [&](const message& m) { return m.id >= first && m.id <= last; });
    return before - s.posted.size();
}

std::intptr_t dispatch_message(const message& m) {
    if (!m.window)
        return 0;
    return send_message(m.window, m.id, m.wparam, m.lparam);
}

std::optional<int> quit_code() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().taken_quit;
}

bool translate_accelerator(void* window, const std::vector<accelerator>& table, const message& m) {
    if (m.id != WM_KEYDOWN && m.id != WM_SYSKEYDOWN)
        return false;
    std::uint8_t keys[256];
    platform::input::async_key_state(keys);
    const bool shift = keys[VK_SHIFT] & 0x80;
    const bool control = keys[VK_CONTROL] & 0x80;
    const bool alt = (keys[VK_MENU] & 0x80) || m.id == WM_SYSKEYDOWN;
    for (const accelerator& a : table) {
        if (a.vk == m.wparam && a.shift == shift && a.control == control && a.alt == alt) {
            send_message(window, WM_COMMAND, std::uintptr_t{1} << 16 | a.command, 0);
            return true;
        }
    }
    return false;
}

bool set_timer(void* window, std::uintptr_t id, std::uint32_t interval_ms, timer_procedure proc) {
    auto it = state().windows.find(window);
    if (it == state().windows.end())
        return false;
    kill_timer(window, id);
    const auto timer = platform::main_timer_queue().add(
        interval_ms, [window, id, proc](platform::timer_queue::timer_id) {
            if (!is_window(window))
                return;
            if (proc) {
                proc(window, id);
            } else {
                send_message(window, WM_TIMER, id, 0);
            }
        });
    if (timer == 0)
        return false;
    it->second.timers[id] = timer;
    return true;
}

bool kill_timer(void* window, std::uintptr_t id) {
    auto it = state().windows.find(window);
    if (it == state().windows.end())
        return false;
    auto timer = it->second.timers.find(id);
    if (timer == it->second.timers.end())
        return false;
    platform::main_timer_queue().remove(timer->second);
    it->second.timers.erase(timer);
    return true;
}

void show_window(void* window, int command) {
    if (!is_native(window))
        return;
    SDL_Window* w = as_window(window);
    switch (command) {
        case SW_HIDE:
            SDL_HideWindow(w);
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
            SDL_MinimizeWindow(w);
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            SDL_ShowWindow(w);
            SDL_RestoreWindow(w);
            break;
        default:
            SDL_ShowWindow(w);
            break;
    }
}

bool is_minimized(void* window) {
    return is_native(window) && (SDL_GetWindowFlags(as_window(window)) & SDL_WINDOW_MINIMIZED);
}

bool is_visible(void* window) {
    return is_native(window) && (SDL_GetWindowFlags(as_window(window)) & SDL_WINDOW_SHOWN) &&
           !(SDL_GetWindowFlags(as_window(window)) & SDL_WINDOW_HIDDEN);
}

void set_title(void* window, const std::u16string& title) {
    if (is_native(window))
        SDL_SetWindowTitle(as_window(window), utf8(title).c_str());
}

std::u16string title(void* window) {
    if (!is_native(window))
        return u"";
    const char* text = SDL_GetWindowTitle(as_window(window));
    return text ? platform::utf8_to_utf16(text).value_or(std::u16string()) : std::u16string();
}

size client_size(void* window) {
    size s;
    if (is_native(window))
        SDL_GetWindowSize(as_window(window), &s.width, &s.height);
    return s;
}

void set_client_size(void* window, int width, int height) {
    if (!is_native(window))
        return;
    if (window_record* r = record_of(window); r && r->fullscreen) {
        r->pending_client_size = SDL_Point{width, height};
        return;
    }
    SDL_SetWindowSize(as_window(window), width, height);
}

RECT window_rect(void* window) {
    RECT r{0, 0, 0, 0};
    if (!is_native(window))
        return r;
    if (const auto display = managed_fullscreen_bounds(window))
        return RECT{display->x, display->y, display->x + display->w, display->y + display->h};
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    SDL_GetWindowPosition(as_window(window), &x, &y);
    SDL_GetWindowSize(as_window(window), &w, &h);
    SDL_GetWindowBordersSize(as_window(window), &top, &left, &bottom, &right);
    if (const window_record* r = record_of(window))
        top += r->menu_strip;
    return RECT{x - left, y - top, x + w + right, y + h + bottom};
}

void move_window(void* window, int x, int y) {
    if (is_native(window))
        SDL_SetWindowPosition(as_window(window), x, y);
}

point client_to_screen(void* window, point p) {
    if (!is_native(window))
        return p;
    const SDL_Point at = client_origin(window);
    return {p.x + at.x, p.y + at.y};
}

point screen_to_client(void* window, point p) {
    if (!is_native(window))
        return p;
    const SDL_Point at = client_origin(window);
    return {p.x - at.x, p.y - at.y};
}

size primary_screen_size() {
    if (const auto mode = platform::desktop_mode(0); mode && mode->width > 0 && mode->height > 0)
        return {mode->width, mode->height};
    return {1280, 720};
}

void* foreground_window() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return nullptr;
    return SDL_GetKeyboardFocus();
}

void set_foreground_window(void* window) {
    if (is_native(window))
        SDL_RaiseWindow(as_window(window));
}

void show_cursor(bool show) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool pointer_position(void* window, point* p) {
    // Where the events that passed through the input layer put the pointer,
    // so that a moved pointer is seen the same way with and without a
    // display (where the window system knows no pointer focus).
    if (!is_window(window))
        return false;
    const std::optional<platform::input::point> at = platform::input::cursor_position(window);
    if (!at)
        return false;
    p->x = at->x;
    p->y = at->y;
    return true;
}

bool warp_pointer(void* window, point p) {
    if (!is_native(window))
        return false;
    SDL_WarpMouseInWindow(as_window(window), p.x, p.y);
    platform::input::pointer_moved(window, {p.x, p.y});
    return true;
}

}  // namespace platform::window

namespace platform::window {
namespace {

struct cursor_state {
    system_cursor system = system_cursor::arrow;
    bool color_shown = false;
    bool has_color = false;
    SDL_Cursor* color = nullptr;  // owned
    SDL_Cursor* arrow = nullptr;  // owned
};

cursor_state& cursors() {
    static cursor_state c;
    return c;
}

// Puts the state's picture on the pointer.
void apply_cursor() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    cursor_state& c = cursors();
    if (c.color_shown && c.color) {
        SDL_SetCursor(c.color);
        SDL_ShowCursor(SDL_ENABLE);
        return;
    }
    if (c.system == system_cursor::arrow) {
        if (!c.arrow)
            c.arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        if (c.arrow)
            SDL_SetCursor(c.arrow);
        SDL_ShowCursor(SDL_ENABLE);
    } else {
        SDL_ShowCursor(SDL_DISABLE);
    }
}

}  // namespace

void set_system_cursor(system_cursor cursor) {
    cursors().system = cursor;
    apply_cursor();
}

bool set_color_cursor(const std::uint32_t* argb, int width, int height, int hot_x, int hot_y) {
    if (!argb || width <= 0 || height <= 0 || hot_x < 0 || hot_y < 0 || hot_x >= width ||
        hot_y >= height) {
        return false;
    }
    cursor_state& c = cursors();
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        c.has_color = true;
        return true;
    }
    std::vector<std::uint32_t> copy(argb, argb + static_cast<std::size_t>(width) * height);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(copy.data(), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return false;
    SDL_Cursor* made = SDL_CreateColorCursor(surface, hot_x, hot_y);
    SDL_FreeSurface(surface);
    if (!made)
        return false;
    if (c.color)
        SDL_FreeCursor(c.color);
    c.color = made;
    c.has_color = true;
    apply_cursor();
    return true;
}

void show_color_cursor(bool show) {
    cursors().color_shown = show;
    apply_cursor();
}

shown_cursor current_cursor() {
    const cursor_state& c = cursors();
    if (c.color_shown && c.has_color)
        return shown_cursor::color;
    return c.system == system_cursor::arrow ? shown_cursor::arrow : shown_cursor::none;
}

}  // namespace platform::window

namespace platform::window {
namespace {

window_record* record_of(void* window) {
    auto it = state().windows.find(window);
    return it == state().windows.end() ? nullptr : &it->second;
}

// The bounds of the display that holds most of `window`.
std::optional<SDL_Rect> display_of(void* window) {
    const int index = SDL_GetWindowDisplayIndex(as_window(window));
    const auto bounds = platform::display_bounds(index < 0 ? 0 : index);
    if (!bounds)
        return std::nullopt;
    return SDL_Rect{bounds->left, bounds->top, bounds->right - bounds->left,
                    bounds->bottom - bounds->top};
}

// The display a window in the window manager's full screen covers. The
// manager places and sizes it some time after it was asked to, and until
// then the window system still reports the windowed place; the full-screen
// window is where it will be, so callers that compare or convert positions
// meanwhile (a second device reset to move it, the pointer) see its place.
std::optional<SDL_Rect> managed_fullscreen_bounds(void* window) {
    const window_record* r = record_of(window);
    if (!r || !r->fullscreen || r->covering)
        return std::nullopt;
    return display_of(window);
}

// The client area's top-left corner in desktop coordinates.
SDL_Point client_origin(void* window) {
    if (const auto display = managed_fullscreen_bounds(window))
        return SDL_Point{display->x, display->y};
    SDL_Point at{};
    SDL_GetWindowPosition(as_window(window), &at.x, &at.y);
    return at;
}

// A window of the window system (not a message window).
bool is_native(void* window) {
    const window_record* r = record_of(window);
    return r && !r->token;
}

void apply_look(void* window, window_record& r) {
    SDL_Window* w = as_window(window);
    r.popup = r.wanted_popup;
    r.topmost = r.wanted_topmost;
    SDL_SetWindowBordered(w, r.popup ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowAlwaysOnTop(w, r.topmost ? SDL_TRUE : SDL_FALSE);
}

// Whether a window manager runs on the window's X display (the EWMH check
// window on the root); other window systems always have one.
bool window_manager_runs(SDL_Window* w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(w, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return true;
    Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int got = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                       XA_WINDOW, &type, &format, &count, &after, &data);
    const bool runs = got == Success && type == XA_WINDOW && count == 1;
    if (data)
        XFree(data);
    return runs;
}

}  // namespace

bool set_fullscreen(void* window, bool on) {
    window_record* r = record_of(window);
    if (!r || !is_native(window))
        return false;
    SDL_Window* w = as_window(window);
    if (on == r->fullscreen)
        return true;
    if (on) {
        r->fullscreen = true;
        r->covering = platform::testing::primary_display_set() || !window_manager_runs(w);
        if (!r->covering)
            return SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
        // No window manager: nobody would resize the window for SDL's full
        // screen, so the window covers the display itself. So it does on the
        // display a test set up, which the window system does not know.
        SDL_GetWindowPosition(w, &r->restore.x, &r->restore.y);
        SDL_GetWindowSize(w, &r->restore.w, &r->restore.h);
        const std::optional<SDL_Rect> display = display_of(window);
        if (!display)
            return false;
        SDL_SetWindowBordered(w, SDL_FALSE);
        SDL_SetWindowPosition(w, display->x, display->y);
        SDL_SetWindowSize(w, display->w, display->h);
        return true;
    }
    r->fullscreen = false;
    if (r->covering) {
        r->covering = false;
        SDL_SetWindowSize(w, r->restore.w, r->restore.h);
        SDL_SetWindowPosition(w, r->restore.x, r->restore.y);
    } else {
        SDL_SetWindowFullscreen(w, 0);
    }
    apply_look(window, *r);
    if (const auto size = std::exchange(r->pending_client_size, std::nullopt))
        SDL_SetWindowSize(w, size->x, size->y);
    if (const auto outer = std::exchange(r->pending_outer, std::nullopt))
        set_window_rect(window, *outer);
    return true;
}

bool is_fullscreen(void* window) {
    const window_record* r = record_of(window);
    return r && r->fullscreen;
}

int menu_bar_height(std::uint32_t dpi) {
    if (dpi == 0)
        dpi = 96;
    return static_cast<int>((19u * dpi + 48u) / 96u);
}

void set_window_look(void* window, bool popup, bool topmost) {
    window_record* r = record_of(window);
    if (!r || !is_native(window))
        return;
    r->wanted_popup = popup;
    r->wanted_topmost = topmost;
    // SDL ignores border and stacking changes of a full-screen window; the
    // look is applied when the window leaves full screen.
    if (!r->fullscreen)
        apply_look(window, *r);
}

bool is_popup(void* window) {
    const window_record* r = record_of(window);
    return r && r->popup;
}

bool is_topmost(void* window) {
    const window_record* r = record_of(window);
    return r && r->topmost;
}

void set_menu(void* window, void* menu, std::uint32_t dpi) {
    window_record* r = record_of(window);
    if (!r)
        return;
    r->menu = menu;
    r->menu_strip = menu ? menu_bar_height(dpi) : 0;
}

void* get_menu(void* window) {
    const window_record* r = record_of(window);
    return r ? r->menu : nullptr;
}

void draw_menu_bar(void* window) {
    if (record_of(window))
        enqueue({window, WM_NCPAINT, 1, 0});
}

void set_window_rect(void* window, const RECT& outer) {
    if (!is_native(window))
        return;
    SDL_Window* w = as_window(window);
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    window_record* r = record_of(window);
    if (r && r->fullscreen) {
        r->pending_outer = outer;
        return;
    }
    // A popup has no frame, whatever the window system still reports.
    if (!r || !r->popup)
        SDL_GetWindowBordersSize(w, &top, &left, &bottom, &right);
    if (r)
        top += r->menu_strip;
    const int width = std::max(1, outer.right - outer.left - left - right);
    const int height = std::max(1, outer.bottom - outer.top - top - bottom);
    SDL_SetWindowSize(w, width, height);
    SDL_SetWindowPosition(w, outer.left + left, outer.top + top);
}

void invalidate_all_windows() {
    for (auto& [w, record] : state().windows)
        enqueue({w, WM_PAINT, 0, 0});
}

}  // namespace platform::window
