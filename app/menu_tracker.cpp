/*
 * Runs a choice from the menu as a nested message loop: the two entry functions go through Track,
 * which builds a Tracker on the stack and stays in Run until an item is chosen or the menus are
 * dismissed. Run turns pointer and key messages into changes of a stack of open levels, and
 * renders the game's frames whenever the queue is empty. Two function-level statics link it to the
 * rest of the program: one refuses a second choice while the first is open, the other lets the
 * frame find the levels to draw. The result is a command id for the caller to act on, with 0 for a
 * dismissal.
 */
#include "app/menu_tracker.h"

#include <chrono>
#include <thread>
#include <vector>

#include "app/cursor.h"
#include "app/frame.h"
#include "app/main_window.h"
#include "app/shell_state.h"
#include "app/window_menu.h"
#include "app/window_menu_draw.h"
#include "device/gfx/d3d_application.h"
#include "platform/win32_input.h"
#include "platform/window.h"

namespace {

// One open menu on screen. The menu pointer does not own: it points at the caller's menu or at a
// submenu held by one of its items, so that tree must outlive the choice.
struct Level {
    WindowMenu* menu = nullptr;
    MenuLayout layout;
    // Counts layout rows, not menu items: the row's own index leads to the item. -1 means that
    // nothing is lit.
    int lit = -1;  // row of the layout
    bool bar = false;
};

class Tracker {
public:
    explicit Tracker(void* window) : window_(window) {}

    std::uint32_t Run(WindowMenu& menu, POINT at, bool centred, bool bar, int first);

    // Goes from the root outwards, so a submenu is painted over the parent it overlaps.
    void DrawLevels() const {
        for (const Level& level : levels_) {
            if (level.bar) {
                DrawMenuBar(*level.menu, level.layout, level.lit);
            } else {
                DrawMenuPopup(*level.menu, level.layout, level.lit);
            }
        }
    }

private:
    // The area menus are laid out in, in back-buffer pixels; 1280 by 720 stands in while there is
    // no device application.
    RECT Bounds() const {
        std::int32_t w = 1280;
        std::int32_t h = 720;
        if (g_D3DApplication) {
            w = static_cast<std::int32_t>(g_D3DApplication->present_parameters.BackBufferWidth);
            h = static_cast<std::int32_t>(g_D3DApplication->present_parameters.BackBufferHeight);
        }
        return RECT{0, 0, w, h};
    }

    // Null when no row is lit or the index lies outside the layout, so callers test the result
    // before using it.
    const WindowMenuItem* LitItem(const Level& level) const {
        if (level.lit < 0 || level.lit >= static_cast<int>(level.layout.rows.size()))
            return nullptr;
        return level.menu->At(level.layout.rows[static_cast<std::size_t>(level.lit)].index);
    }

    // Opens the submenu of the lit row of level `depth` beside it (below it
    // on the bar), closing what was open deeper.
    void OpenSub(std::size_t depth, bool light_first) {
        // Cutting the stack first makes the parent its last level, even when nothing opens below.
        // The references into the stack are taken after this and not used once push_back may have
        // moved the levels.
        levels_.resize(depth + 1);
        const Level& parent = levels_[depth];
        const WindowMenuItem* item = LitItem(parent);
        if (!item || !item->sub || item->grayed)
            return;
        const RECT& row = parent.layout.rows[static_cast<std::size_t>(parent.lit)].rect;
        // For a row with right edge 200, top 50 and bottom 70, a popup's submenu starts at (200,
        // 49); under a bar it would start at the row's left edge and y 70.
        const POINT at = parent.bar ? POINT{row.left, row.bottom} : POINT{row.right, row.top - 1};
        // Sent before the layout is made, because the window's handling can change item texts and
        // grey states, and the layout has to measure the final ones.
        platform::window::send_message(window_, WM_INITMENUPOPUP,
                                       reinterpret_cast<std::uintptr_t>(item->sub.get()), 0);
        Level level;
        level.menu = item->sub.get();
        level.layout = LayoutMenuPopup(*level.menu, at, Bounds(), MenuTextWidthOf);
        levels_.push_back(std::move(level));
        // Keys need a lit row to start from; a submenu opened by the pointer starts with none.
        if (light_first)
            Step(levels_.back(), 1);
    }

    // Moves the light of `level` by `direction` to the next enabled row.
    static void Step(Level& level, int direction) {
        const int count = static_cast<int>(level.layout.rows.size());
        int row = level.lit;
        for (int i = 0; i < count; ++i) {
            // Wraps at both ends: with 5 rows, down from 4 gives (4 + 1 + 5) % 5 = 0 and up from 0
            // gives (0 - 1 + 5) % 5 = 4. With nothing lit, down starts at the first row and up at
            // the last. The loop tries at most `count` rows, so a menu with no enabled row ends it
            // with the light unchanged.
            row = row < 0 ? (direction > 0 ? 0 : count - 1) : (row + direction + count) % count;
            const WindowMenuItem* item =
                level.menu->At(level.layout.rows[static_cast<std::size_t>(row)].index);
            // Grey items can still be lit on the bar, though OpenSub refuses to open them.
            if (item && !item->separator && (!item->grayed || level.bar)) {
                level.lit = row;
                return;
            }
        }
    }

    // The deepest level with a row at `p`; -1 for none, with `inside` set
    // when `p` is within a level's frame.
    int LevelAt(POINT p, int* row) const {
        // Searched from the deepest level, since a submenu lies over its parent and must win where
        // they overlap.
        for (int d = static_cast<int>(levels_.size()) - 1; d >= 0; --d) {
            const Level& level = levels_[static_cast<std::size_t>(d)];
            const RECT& f = level.layout.frame;
            if (p.x >= f.left && p.x < f.right && p.y >= f.top && p.y < f.bottom) {
                *row = level.layout.RowAt(*level.menu, p.x, p.y);
                return d;
            }
        }
        *row = -1;
        return -1;
    }

    void PointerMoved(POINT p) {
        int row = -1;
        const int d = LevelAt(p, &row);
        // Leaving every menu keeps the light and the open submenus as they are.
        if (d < 0)
            return;
        Level& level = levels_[static_cast<std::size_t>(d)];
        // Without this, each small movement within one row would close and reopen its submenu.
        if (row == level.lit)
            return;
        level.lit = row;
        levels_.resize(static_cast<std::size_t>(d) + 1);
        // On the bar a popup follows the pointer only while one is open.
        if (!level.bar || had_popup_)
            OpenSub(static_cast<std::size_t>(d), false);
    }

    // A click at `p`: true when the choice is over.
    bool Clicked(POINT p) {
        int row = -1;
        const int d = LevelAt(p, &row);
        if (d < 0) {
            chosen_ = 0;
            return true;  // outside every menu
        }
        Level& level = levels_[static_cast<std::size_t>(d)];
        level.lit = row;
        const WindowMenuItem* item = LitItem(level);
        // A click on a grey item or on no item leaves the menus open.
        if (!item || item->grayed)
            return false;
        if (item->sub) {
            OpenSub(static_cast<std::size_t>(d), false);
            had_popup_ = true;
            return false;
        }
        chosen_ = item->id;
        return true;
    }

    // Returns true when the choice is over, like Clicked. Keys act on the deepest level, so the
    // stack must not be empty; Run pushes the root before its loop.
    bool KeyDown(std::uint32_t vk) {
        Level& level = levels_.back();
        const bool on_bar = level.bar;
        switch (vk) {
            case VK_ESCAPE:
                // Escape at the root ends the choice with the result still 0.
                if (levels_.size() == 1)
                    return true;
                levels_.pop_back();
                return false;
            case VK_UP:
            case VK_DOWN:
                if (on_bar) {
                    OpenSub(levels_.size() - 1, true);
                    had_popup_ = true;
                } else {
                    Step(level, vk == VK_DOWN ? 1 : -1);
                }
                return false;
            case VK_RIGHT:
                if (on_bar) {
                    Step(level, 1);
                } else if (const WindowMenuItem* item = LitItem(level); item && item->sub) {
                    OpenSub(levels_.size() - 1, true);
                } else if (levels_.front().bar) {
                    MoveAlongBar(1);
                }
                return false;
            case VK_LEFT:
                if (on_bar) {
                    Step(level, -1);
                } else if (levels_.size() > 2 || !levels_.front().bar) {
                    if (levels_.size() > 1)
                        levels_.pop_back();
                } else {
                    MoveAlongBar(-1);
                }
                return false;
            case VK_RETURN: {
                const WindowMenuItem* item = LitItem(level);
                if (!item || item->grayed)
                    return false;
                if (item->sub) {
                    OpenSub(levels_.size() - 1, true);
                    had_popup_ = true;
                    return false;
                }
                chosen_ = item->id;
                return true;
            }
            default:
                return false;
        }
    }

    // Closes everything below the bar, then opens the neighbour's submenu with its first enabled
    // row lit. A grey neighbour is lit without opening.
    void MoveAlongBar(int direction) {
        levels_.resize(1);
        Step(levels_[0], direction);
        OpenSub(0, true);
    }

    POINT BackBufferPoint(std::intptr_t lparam) const {
        // The casts to 16 bits keep the sign: a low word of 0xFFFF is x = -1, not 65535, as
        // happens with a pointer left of the client area.
        const POINT client{static_cast<std::int16_t>(lparam & 0xFFFF),
                           static_cast<std::int16_t>((lparam >> 16) & 0xFFFF)};
        return ClientToBackBuffer(client);
    }

    void* window_;
    // The root comes first, and each further level is the submenu of the lit row in the level
    // before it.
    std::vector<Level> levels_;
    std::uint32_t chosen_ = 0;
    // Set once a click or key asks for a submenu, and kept for the rest of the choice; from then
    // on moving along the bar opens popups without a click.
    bool had_popup_ = false;
};

bool& TrackingFlag() {
    static bool tracking = false;
    return tracking;
}

// The open choice, drawn by the frame over everything else.
const Tracker*& DrawnTracker() {
    static const Tracker* drawn = nullptr;
    return drawn;
}

std::uint32_t Tracker::Run(WindowMenu& menu, POINT at, bool centred, bool bar, int first) {
    Level root;
    root.menu = &menu;
    root.bar = bar;
    if (bar) {
        root.layout = LayoutMenuBar(menu, Bounds().right, MenuTextWidthOf);
    } else {
        platform::window::send_message(window_, WM_INITMENUPOPUP,
                                       reinterpret_cast<std::uintptr_t>(&menu), 0);
        root.layout = LayoutMenuPopup(menu, at, Bounds(), MenuTextWidthOf);
        if (centred) {
            // The width is known only after a first layout, so a centred popup is laid out twice:
            // at x 640 with a frame 200 wide, the second starts at 540.
            const std::int32_t half = (root.layout.frame.right - root.layout.frame.left) / 2;
            root.layout =
                LayoutMenuPopup(menu, POINT{at.x - half, at.y}, Bounds(), MenuTextWidthOf);
        }
    }
    levels_.push_back(std::move(root));
    if (bar) {
        if (first >= 0 && first < static_cast<int>(levels_[0].layout.rows.size())) {
            levels_[0].lit = first;
            OpenSub(0, true);
            had_popup_ = true;
        } else {
            Step(levels_[0], 1);
        }
    }
    platform::window::send_message(window_, WM_ENTERMENULOOP, 0, 0);
    // Set only once the root level is in place, so a frame never draws a half-built choice.
    DrawnTracker() = this;
    bool done = false;
    while (!done) {
        platform::window::message m;
        if (!platform::window::peek_message(&m, true)) {
            // Nothing to do: the game's picture with the menus on top.
            RunFrame(false);
            // Keeps the idle loop from taking a whole processor core, at the cost of up to about
            // 10 ms before a new message is seen.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        switch (m.id) {
            case WM_QUIT:
                // Peeking took the quit message off the queue; posting it again with its exit code
                // lets the outer loop end too.
                platform::window::post_quit_message(static_cast<int>(m.wparam));
                chosen_ = 0;
                done = true;
                break;
            case WM_CLOSE:
                // Asked to close (Alt+F4 that a window manager took, the
                // close box): the choice ends first, so that the question
                // that follows gets the keys.
                platform::window::post_message(m.window, m.id, m.wparam, m.lparam);
                chosen_ = 0;
                done = true;
                break;
            case WM_MOUSEMOVE:
                PointerMoved(BackBufferPoint(m.lparam));
                break;
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
                break;  // the choice is made on release
            case WM_LBUTTONUP:
            case WM_RBUTTONUP:
                done = Clicked(BackBufferPoint(m.lparam));
                break;
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                done = KeyDown(static_cast<std::uint32_t>(m.wparam));
                break;
            case WM_KEYUP:
            case WM_SYSKEYUP:
            case WM_CHAR:
            case WM_MOUSEWHEEL:
                break;  // the menu holds the keys and the pointer
            default:
                // Paint, timer and private messages still reach the window procedure, which may
                // therefore run in the middle of a choice.
                platform::window::dispatch_message(m);
                break;
        }
    }
    // The tracker is a local of Track, so the pointer must be cleared before Run returns or a
    // later frame would draw from a dead object.
    DrawnTracker() = nullptr;
    // The font lives no longer than the choice: the device may go before
    // the next one.
    ReleaseMenuFont();
    platform::window::send_message(window_, WM_EXITMENULOOP, 0, 0);
    return chosen_;
}

std::uint32_t Track(void* window, WindowMenu& menu, POINT at, bool centred, bool bar, int first) {
    bool& tracking = TrackingFlag();
    // Frames and dispatched messages run inside the loop and could ask for another menu; such a
    // nested request gets 0, the same as a dismissal.
    if (tracking)
        return 0;
    tracking = true;
    Tracker tracker(window);
    const std::uint32_t chosen = tracker.Run(menu, at, centred, bar, first);
    tracking = false;
    return chosen;
}

}  // namespace

std::uint32_t TrackWindowMenuPopup(void* window, WindowMenu& menu, POINT at, bool centred) {
    return Track(window, menu, at, centred, false, -1);
}

std::uint32_t TrackWindowMenuBar(void* window, WindowMenu& menu, int first) {
    // The position and centring are placeholders: Run ignores both for a bar.
    return Track(window, menu, POINT{0, 0}, false, true, first);
}

bool WindowMenuTracking() {
    return TrackingFlag();
}

void DrawWindowMenuTracking() {
    if (const Tracker* tracker = DrawnTracker())
        tracker->DrawLevels();
}
