// The frame menus' objects: construction, opening, rows, frames, fonts,
// layout, focus, the cursor, destruction and the pointer hover.

#include "script/menus/frame_menu.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "app/cursor.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "app/startup.h"
#include "base/files/file_kinds.h"
#include "device/input/input_devices.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_texture.h"
#include "platform/input_events.h"
#include "platform/win32_input.h"
#include "platform/window.h"
#include "script/menus/main_frame.h"

namespace {

constexpr std::int32_t kFrameImageKind = 17;  // "bmp\%s", ".png" then ".jpg"

// The wheel value a menu starts from when it is created and when it gains or loses the focus; 0
// while there is no input object.
std::int32_t WheelRest() {
    return g_DIApplication ? g_DIApplication->wheel_restart : 0;
}

// Each slot is emptied before its load, so a null path clears the whole set. Failed loads are not
// reported: one bad picture does not stop the others, and users of the set test the slots.
void LoadFrameSet(std::array<Ref<D3DTexture>, 5>& slots, const char16_t* path) {
    for (int n = 0; n < 5; ++n) {
        slots[n].reset();
        if (!path)
            continue;
        const std::u16string name = FramePicturePath(path, n);
        D3D_LoadTexture(name.c_str(), slots[n].out(), 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED);
    }
}

// Right and bottom are exclusive, so adjoining rectangles never share a pixel and an empty
// rectangle contains no point.
bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

std::int32_t Width(const D3DTexture* t) {
    return t ? static_cast<std::int32_t>(t->image_width) : 0;
}

std::int32_t Height(const D3DTexture* t) {
    return t ? static_cast<std::int32_t>(t->image_height) : 0;
}

}  // namespace

FrameMenuState& FrameMenuGlobals() {
    static FrameMenuState state;
    return state;
}

void DeleteAllMenus() {
    // Each destructor takes its menu off the list before calling back, which moves the loop on.
    // Reading the last entry anew each round copes with callbacks that delete further menus.
    FrameMenuState& g = FrameMenuGlobals();
    // Newest first; a menu's event 20 may delete others.
    while (!g.menus.empty())
        delete g.menus.back();
}

// The menus go first because their destructors still use the shared state. Only neighbours is
// carried over the reset.
void ResetFrameMenusForTesting() {
    DeleteAllMenus();
    FrameMenuState& g = FrameMenuGlobals();
    g.hover_balloon.reset();
    for (Ref<D3DTexture>& t : g.default_frame)
        t.reset();
    const FrameMenuNeighbours neighbours = g.neighbours;
    g = FrameMenuState{};
    g.neighbours = neighbours;
    menu2::ForgetMainFrameForTesting();
}

// Searches by address without reading the menu, so a pointer to a destroyed one may be passed.
bool IsLiveMenu(const CMenu* menu) {
    if (!menu)
        return false;
    const std::list<CMenu*>& menus = FrameMenuGlobals().menus;
    return std::find(menus.begin(), menus.end(), menu) != menus.end();
}

// The list search must come first, since Serial() reads the menu. The serial then tells the
// handle's menu from a newer one allocated at the same address.
bool IsLiveMenu(const MenuHandle& handle) {
    return IsLiveMenu(handle.menu) && handle.menu->Serial() == handle.serial;
}

// Puts the digit before the extension, or at the end if there is none: "a\menu.png" with 2 gives
// "a\menu2.png". A dot in a folder name does not count, so "my.dir\menu" gives "my.dir\menu2". The
// digit must be 0 to 9, as it becomes a single character.
std::u16string FramePicturePath(const std::u16string& path, int digit) {
    const std::size_t dot = path.rfind(u'.');
    const std::size_t separator = path.find_last_of(u"\\/");
    const char16_t d = static_cast<char16_t>(u'0' + digit);
    if (dot == std::u16string::npos || (separator != std::u16string::npos && dot < separator))
        return path + d;
    std::u16string out = path;
    out.insert(dot, 1, d);
    return out;
}

// Affects menus opened later; those already open hold their own texture references.
void SetMenuDefaultFrame(const char16_t* path) {
    LoadFrameSet(FrameMenuGlobals().default_frame, path);
}

void LoadDefaultMenuFrame() {
    // The name brings its extension: without one the kind would try
    // "frame.png", miss it (only "frame0" .. "frame4" exist) and fall back to
    // "frame.jpg", and the five pictures would be looked for as ".jpg".
    const char16_t* path = CreateFileName(GetReadKindTable(), kFrameImageKind, u"frame.png");
    // Without a usable name the default set is cleared, and menus opened afterwards take no frame
    // from it.
    SetMenuDefaultFrame(path && *path ? path : nullptr);
}

// With no menus at all the answer is true.
bool AreAllMenusHidden() {
    for (const CMenu* menu : FrameMenuGlobals().menus) {
        if (!(menu->flags & kMenuHidden))
            return false;
    }
    return true;
}

// Restarts the wait for the hover balloon and drops the one showing. Focus and selection changes
// call this so that a balloon never outlasts the row it belonged to.
void ResetMenuBalloon() {
    FrameMenuState& g = FrameMenuGlobals();
    g.highlight_time = 0.0;
    g.balloon_countdown = Settings.BalloonTime;
    g.hover_balloon.reset();
}

// --- CMenu ---------------------------------------------------------------------

CMenu::CMenu() {
    FrameMenuState& g = FrameMenuGlobals();
    // Serials are handed out in rising order, so a MenuHandle can recognise its menu even if the
    // address is used again.
    serial_ = g.next_serial++;
    wheel = WheelRest();
    font_description.scale = 1.0f;
    g.menus.push_back(this);
    // The metrics are read once, with the first menu, and shared by the later ones through
    // UpdateLayout.
    if (!g.metrics_read) {
        g.metrics_read = true;
        g.metrics = menu2::GetMainFrame().values;
    }
}

CMenu::~CMenu() {
    FrameMenuState& g = FrameMenuGlobals();
    // Off the list before the destroyed event, so the menu no longer counts as live while its
    // callback runs and a nested DeleteAllMenus cannot delete it twice.
    g.menus.remove(this);
    Notify(kMenuDestroyed, 0);
    for (Ref<D3DTexture>& t : frame)
        t.reset();
    row_fonts.clear();
    font.reset();
    items.clear();
    content_width = 0;
    content_height = 0;
    UpdateLayout();
    // Passes the focus to another menu, which can run that menu's callbacks; this one's rows and
    // textures are already gone by then.
    ReleaseFocus();
    if (g.focused == this)  // a callback gave it the focus again
        g.focused = nullptr;
    owner.reset();
}

// The menu must come from new, because a refusal by the callback deletes it here. After a null
// return the caller must not use its pointer. Note that `rows` is the height of a row, not a
// count.
CMenu* CMenu::Open(std::int32_t top, std::int32_t rows, MenuCallback call, void* user_data,
                   std::uint32_t open_flags) {
    FrameMenuState& g = FrameMenuGlobals();
    x = kMenuAuto;
    y = top;
    flags = open_flags | kMenuPlacePointer;
    row_height = rows;
    callback = std::move(call);
    user = user_data;
    requested_width = kMenuAuto;
    requested_height = kMenuAuto;
    if (!(open_flags & (kMenuInactive | kMenuNoInputLock | kMenuClosing)))
        g.input_lock = true;
    // Laid out before the open event, so the callback finds valid rectangles.
    UpdateLayout();
    // Taken before the callback, which may destroy the menu; afterwards only the handle can tell
    // whether `this` still exists.
    const MenuHandle self(this);
    if (Notify(kMenuOpen, 0) != 0) {
        if (IsLiveMenu(self))
            delete this;
        return nullptr;
    }
    if (!IsLiveMenu(self))
        return nullptr;
    // A default set without a background gives no frame textures.
    if (g.default_frame[0]) {
        // Slots missing from the default set keep what the callback loaded.
        for (std::size_t i = 0; i < frame.size(); ++i) {
            if (g.default_frame[i])
                frame[i] = g.default_frame[i];
        }
    }
    // Comes after the open event, so it replaces a font the callback chose.
    SetFont(GetInterfaceFontRecord());
    // The frame textures may have changed, and the border sizes depend on them.
    UpdateLayout();
    return this;
}

// Creates the font on first need. The shared part is required too, because AddItem reads through
// it. A failure leaves the font empty, so the next call tries again.
bool CMenu::EnsureFont() {
    if (font)
        return true;
    Ref<D3DFont> made;
    if (FAILED(D3D_CreateFont(font_description, made.out(), 0)) || !made || !made->shared)
        return false;
    font = std::move(made);
    return true;
}

// Stores a copy of the item and returns its index. row_fonts grows in step, keeping one entry per
// row. Without a font the item is still added, with a measured size of 0.
std::int32_t CMenu::AddItem(const MenuItem& item) {
    items.push_back(std::make_unique<MenuItem>(item));
    row_fonts.emplace_back();
    MenuItem& added = *items.back();
    EnsureFont();
    std::int32_t w = 0;
    std::int32_t h = 0;
    if (font && !added.text.empty()) {
        std::int32_t measured_lines = 0;
        const char16_t* begin = added.text.data();
        D3DFont::GetTextExtent(font->shared.get(), begin, begin + added.text.size(), &font->scale,
                               font->flags, &w, &h, &measured_lines);
        // The height of one line.
        if (measured_lines > 1)
            h /= measured_lines;
    }
    const auto lines =
        1 + static_cast<std::int32_t>(std::count(added.text.begin(), added.text.end(), u'\n'));
    added.extent = RECT{0, 0, w, h};
    // Several lines set the row height to the lines plus 0.8 of one as spacing: three lines of 16
    // give 60.8, cut to 60. Single lines leave it as it was.
    if (h > 0 && lines > 1) {
        row_height = static_cast<std::int32_t>((lines + 0.8) * h);
        lines_per_row = std::max(lines_per_row, lines);
    }
    // The stored extent covers the whole row height, not just the text.
    added.extent.bottom = row_height;
    content_width = std::max(content_width, w);
    content_height += row_height;
    UpdateLayout();
    return static_cast<std::int32_t>(items.size()) - 1;
}

void CMenu::SetFrame(const char16_t* path) {
    // The layout must follow, since border sizes come from the pictures. A null path removes the
    // frame.
    LoadFrameSet(frame, path);
    UpdateLayout();
}

// The description is kept and the old font dropped even if creation fails, so EnsureFont can retry
// with it. Rows already measured are not measured again.
HRESULT CMenu::SetFont(const FontSpec& description) {
    font_description = description;
    font.reset();
    Ref<D3DFont> made;
    const HRESULT hr = D3D_CreateFont(font_description, made.out(), 0);
    if (SUCCEEDED(hr) && made)
        font = std::move(made);
    return hr;
}

std::int32_t CMenu::CallCallback(std::int32_t event, std::intptr_t argument) {
    if (!callback)
        return 0;
    // A copy: the callback may destroy the menu that holds it.
    const MenuCallback call = callback;
    return call(*this, event, argument, user);
}

// A negative index means the selected row. Having none, or an index past the end, throws
// std::out_of_range. Rows are held by pointer, so the reference survives later AddItem calls.
MenuItem& CMenu::GetItem(std::int32_t index) {
    const std::int32_t i = index < 0 ? selected : index;
    if (i < 0)
        throw std::out_of_range("CMenu::GetItem");
    return *items.at(static_cast<std::size_t>(i));
}

// A negative index means the selected row, and a null rect only asks whether the index is in
// range. True does not mean visible: a row scrolled out of view gets a rectangle of zero height.
bool CMenu::GetItemRect(RECT* rect, std::int32_t index) const {
    if (index >= ItemCount())
        return false;
    const std::int32_t i = index < 0 ? selected : index;
    if (!rect)
        return true;
    const std::int32_t top = content_rect.top + i * row_height - scroll;
    RECT r{content_rect.left, top, content_rect.right, top + row_height};
    // Cuts the row to the view. With content from 100 to 160, rows of 20 and scroll 30, row 1
    // would span 90 to 110 and becomes 100 to 110. The max keeps the clamp bounds in order, which
    // std::clamp requires.
    r.top = std::clamp(r.top, content_rect.top, std::max(content_rect.top, content_rect.bottom));
    r.bottom =
        std::clamp(r.bottom, content_rect.top, std::max(content_rect.top, content_rect.bottom));
    *rect = r;
    return true;
}

// An automatic height shows all the content, leaving nothing to scroll; otherwise content 300 high
// in a requested 200 can scroll by 100.
std::int32_t CMenu::ScrollLimit() const {
    if (requested_height == kMenuAuto)
        return 0;
    return std::max(0, content_height - requested_height);
}

void CMenu::UpdateLayout() {
    const FrameMenuState& g = FrameMenuGlobals();
    const D3DTexture* sides = frame[1].get();
    const D3DTexture* edges = frame[2].get();
    const D3DTexture* corners = frame[3].get();
    const std::int32_t m0 = g.metrics[0];
    const std::int32_t m1 = g.metrics[1];
    // A missing picture gives a border of 0. Otherwise a non-zero metric wins, and failing that
    // half the picture: sides 32 wide give 16. Corners follow the sides and edges before their own
    // picture, so that the borders line up.
    side_width = sides ? (m0 ? m0 : Width(sides) / 2) : 0;
    corner_width = corners ? (m0 ? m0 : (side_width ? side_width : Width(corners) / 2)) : 0;
    edge_height = edges ? (m1 ? m1 : Height(edges) / 2) : 0;
    corner_height = corners ? (m1 ? m1 : (edge_height ? edge_height : Height(corners) / 2)) : 0;

    // Computed in 64 bits so that extreme positions and sizes cannot overflow before narrow()
    // limits them.
    const std::int64_t width = requested_width == kMenuAuto ? content_width : requested_width;
    const std::int64_t height = requested_height == kMenuAuto ? content_height : requested_height;
    const std::int64_t screen_w = Shell.ScreenWidth;
    const std::int64_t screen_h = Shell.ScreenHeight;
    // Halved as unsigned values, as the screen arithmetic has always done.
    auto centred = [](std::int64_t screen, std::int64_t size) {
        return static_cast<std::int64_t>(
            static_cast<std::int32_t>(static_cast<std::uint32_t>(screen - size) / 2u));
    };
    std::int64_t left = x == kMenuAuto ? centred(screen_w, width) : x;
    std::int64_t top = y == kMenuAuto ? centred(screen_h, height) : y;
    // The left and top tests come last, so an oversized menu keeps its start on screen. For width
    // 1000 on a screen of 800 with sides of 16, centring gives 2147483548, the first test brings
    // it to -216 and the second to 16.
    if (left + width + side_width > screen_w)
        left -= left + width + side_width - screen_w;
    if (left - side_width < 0)
        left = side_width;
    if (top + height + edge_height > screen_h)
        top -= top + height + edge_height - screen_h;
    if (top - edge_height < 0)
        top = edge_height;
    auto narrow = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
    };
    content_rect = RECT{narrow(left), narrow(top), narrow(left + width), narrow(top + height)};
    panel_rect = RECT{narrow(left - side_width), narrow(top - edge_height),
                      narrow(left + width + side_width), narrow(top + height + edge_height)};
}

// The old menu hears first, while it still has the focus, then this one. A non-zero answer to the
// leaving or arriving event suppresses the selection event after it. Either callback may destroy
// menus, hence the handles.
void CMenu::SetFocus() {
    FrameMenuState& g = FrameMenuGlobals();
    if (g.focused == this)
        return;
    const MenuHandle self(this);
    if (CMenu* old = g.focused) {
        const MenuHandle before(old);
        if (old->Notify(kMenuFocusLeaving, reinterpret_cast<std::intptr_t>(this)) == 0 &&
            IsLiveMenu(before))
            old->Notify(kMenuSelectionChanged, -1);
        if (!IsLiveMenu(self))
            return;
    }
    g.focused = this;
    if (Notify(kMenuFocusArriving, selected) == 0 && IsLiveMenu(self))
        Notify(kMenuSelectionChanged, selected);
    ResetMenuBalloon();
    if (!IsLiveMenu(self))
        return;
    flags |= kMenuPlacePointer;
    wheel = WheelRest();
}

void CMenu::ReleaseFocus() {
    FrameMenuState& g = FrameMenuGlobals();
    if (g.focused == this) {
        // Cleared before the search, so SetFocus on the successor does not send leaving events to
        // this menu.
        g.focused = nullptr;
        wheel = WheelRest();
        // Newest first, taking a menu that has rows and is not closing, hidden or inactive. The
        // loop must stop after SetFocus, whose callbacks may have changed the list.
        for (auto it = g.menus.rbegin(); it != g.menus.rend(); ++it) {
            CMenu* other = *it;
            if (other != this && !other->items.empty() &&
                !(other->flags & (kMenuClosing | kMenuHidden | kMenuInactive))) {
                other->SetFocus();
                break;
            }
        }
    }
    ResetMenuBalloon();
}

// False means the menu is closing or inactive; true does not promise that the selection moved.
bool CMenu::MoveCursor(std::int32_t steps) {
    FrameMenuState& g = FrameMenuGlobals();
    if (flags & (kMenuClosing | kMenuInactive))
        return false;
    const std::int32_t before = selected;
    const std::int32_t count = ItemCount();
    if (count == 0) {
        selected = 0;
    } else {
        std::int64_t target = static_cast<std::int64_t>(selected) + steps;
        // The remainder can be negative, so it is lifted by count: from row 1 of 5, three steps
        // back give -2 and so row 3.
        if (flags & kMenuWrap) {
            target %= count;
            if (target < 0)
                target += count;
        } else {
            target = std::clamp<std::int64_t>(target, 0, count - 1);
        }
        auto disabled = [this](std::int64_t i) { return (items[i]->flags & kItemDisabled) != 0; };
        std::int32_t direction = steps < 0 ? -1 : 1;
        // Only single steps may wrap past disabled rows, and only once; longer jumps turn round at
        // the end. With the last of four rows disabled, a step down from row 2 lands on row 0 with
        // wrapping, and stays on row 2 without.
        bool may_wrap = (flags & kMenuWrap) && (steps == 1 || steps == -1);
        const std::int32_t start = std::clamp(selected, 0, count - 1);
        // Each row is tried at most twice in each direction.
        for (std::int32_t guard = 4 * count + 4; guard > 0 && disabled(target); --guard) {
            std::int64_t next = target + direction;
            if (next < 0 || next >= count) {
                if (may_wrap) {
                    next = next < 0 ? count - 1 : 0;
                    may_wrap = false;
                } else {
                    direction = -direction;
                    next = target + direction;
                    if (next < 0 || next >= count)
                        break;  // a single row
                }
            }
            target = next;
            // Back at the starting row, so there is no other row to move to.
            if (target == start)
                break;
        }
        selected = static_cast<std::int32_t>(target);
    }
    ResetMenuBalloon();

    const std::int32_t rh = RowHeight();
    const std::int64_t row_top = static_cast<std::int64_t>(selected) * rh;
    const std::int32_t view = content_rect.bottom - content_rect.top;
    // Scrolls just enough to show the row. In a view of 100, row 7 of height 20 ends at 160, so
    // scroll goes from 0 to 60.
    if (row_top < scroll)
        scroll = static_cast<std::int32_t>(row_top);
    if (row_top + rh > static_cast<std::int64_t>(scroll) + view)
        scroll = static_cast<std::int32_t>(row_top + rh - view);
    // When all rows fit the requested height, a scroll of a row or more is undone. RowHeight() is
    // a divisor here and in MenuHoverTest, so it must not be 0.
    if (requested_height != kMenuAuto && count <= requested_height / rh && scroll >= rh)
        scroll = 0;

    if (selected != before) {
        // The callback may destroy the menu, after which no member may be touched.
        const MenuHandle self(this);
        Notify(kMenuSelectionChanged, selected);
        if (!IsLiveMenu(self))
            return true;
    }
    if ((flags & (kMenuPointerFollows | kMenuMovedByKeys)) && g.mouse_down_area == 0)
        flags |= kMenuPlacePointer;
    return true;
}

// --- Pointer ---------------------------------------------------------------------

POINT MenuPointer() {
    // This far corner stands for "no pointer". It is returned when the main window is not active
    // or the position cannot be read, and lies outside normal menu rectangles.
    POINT at{INT_MIN, INT_MIN};
    void* window = Shell.MainWindow;
    // The active window as the focus events tell it, as for the system
    // windows' menus (the window system knows no focus without a display).
    if (window && !platform::input::is_active_window(window))
        return at;
    POINT p{};
    if (GetPointerPosition(&p))
        at = p;
    return at;
}

// Finds the menu under the pointer, tells it about the pointer, then moves selection and focus to
// the row there. Callbacks run between these steps, so each menu is checked again before further
// use.
void MenuHoverTest() {
    FrameMenuState& g = FrameMenuGlobals();
    const POINT p = MenuPointer();
    CMenu* focused = g.focused;
    auto over = [p](const CMenu* m) {
        return Inside(m->panel_rect, p) || Inside(m->up_arrow_rect, p) ||
               Inside(m->down_arrow_rect, p) || Inside(m->thumb_rect, p);
    };
    CMenu* target = nullptr;
    // The focused menu wins where menus overlap. Otherwise the oldest match is taken, from the
    // focused menu's layer or above.
    if (focused && over(focused)) {
        target = focused;
    } else {
        const std::int32_t layer = focused ? focused->layer : 0;
        for (CMenu* m : g.menus) {
            if (m->layer >= layer && !(m->flags & (kMenuInactive | kMenuClosing)) && over(m)) {
                target = m;
                break;
            }
        }
    }
    if (!target)
        return;
    const MenuHandle handle(target);
    const MenuHandle focused_handle(focused);
    // Packs x into the low and y into the high 16 bits: (300, 200) gives 0x00C8012C. The masks
    // stop a negative x from spilling into y.
    const std::intptr_t packed =
        static_cast<std::intptr_t>((static_cast<std::uint32_t>(p.x) & 0xFFFFu) |
                                   ((static_cast<std::uint32_t>(p.y) & 0xFFFFu) << 16));
    target->Notify(Inside(target->panel_rect, p) ? kMenuPointerPanel : kMenuPointerScroll, packed);
    // The callback may have destroyed menus: look again.
    if (!IsLiveMenu(handle))
        return;
    if (focused && !IsLiveMenu(focused_handle))
        focused = g.focused;
    // With no focused menu, hovering selects nothing, and an exclusive one keeps selection and
    // focus from moving to another menu.
    if (!focused || (target->flags & (kMenuClosing | kMenuInactive)) ||
        ((focused->flags & kMenuExclusive) && focused != target) || target->items.empty() ||
        !Inside(target->content_rect, p))
        return;
    // Scroll is added to get the row within the content: pointer 130, top 100, scroll 40 and rows
    // of 20 give 70 / 20 = row 3.
    const std::int64_t row =
        (static_cast<std::int64_t>(p.y) - target->content_rect.top + target->scroll) /
        target->RowHeight();
    if (row >= 0 && row < target->ItemCount()) {
        if (target->items[row]->flags & kItemDisabled)
            return;
    }
    const std::int32_t before = target->selected;
    // Set before SetFocus, so the arriving event already reports the new row. Below the last row
    // the selection stays, but the focus can still move.
    if (row >= 0 && row < target->ItemCount())
        target->selected = static_cast<std::int32_t>(row);
    if (target != focused) {
        focused->Notify(kMenuSelectionChanged, -1);
        if (!IsLiveMenu(handle))
            return;
        target->SetFocus();
        if (!IsLiveMenu(handle))
            return;
        target->Notify(kMenuSelectionChanged, target->selected);
        ResetMenuBalloon();
    } else if (target->selected != before) {
        target->Notify(kMenuSelectionChanged, target->selected);
        ResetMenuBalloon();
    }
}

std::intptr_t MenuWindowHook(std::uint32_t message) {
    FrameMenuState& g = FrameMenuGlobals();
    if (message == WM_DESTROY) {
        // Releases the shared default set; menus that took references to it keep theirs.
        for (Ref<D3DTexture>& t : g.default_frame)
            t.reset();
    } else if (message == WM_MOUSEMOVE && !g.menus.empty()) {
        SetCursorShape(1);
        MenuHoverTest();
    }
    return 0;
}
