// The frame menus' per-update input: keys, pad, mouse and wheel become
// events and cursor moves of the focused menu; the hover balloon follows the
// selection. Every callback may destroy the menu: the update ends when it
// did.

#include <algorithm>
#include <cstdlib>

#include "app/cursor.h"
#include "app/settings.h"
#include "device/input/input_devices.h"
#include "platform/win32_input.h"
#include "script/menus/frame_menu.h"
#include "script/state/scenario_state.h"

namespace {

// The menu keys of one update.
enum MenuKey : std::uint32_t {
    kNoKey = 0,
    kKeyUp = VK_UP,
    kKeyDown = VK_DOWN,
    kKeyLeft = VK_LEFT,
    kKeyRight = VK_RIGHT,
    kKeyPageUp = VK_PRIOR,
    kKeyPageDown = VK_NEXT,
    kKeyDecide = VK_RETURN,
    kKeyCancel = VK_ESCAPE,
};

constexpr std::uint32_t kVkPadA = 0xC3;

// Right and bottom edges lie outside, so touching rectangles never both claim a point and an
// all-zero rectangle contains none.
bool InsideRect(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The input of this update; an absent device reads as nothing pressed.
struct Input {
    const DIApplication* di = g_DIApplication;

    bool Held(std::uint32_t vk) const { return di && (di->keys[vk & 0xFF] & 0x80); }
    bool Pressed(std::uint32_t vk) const {
        return Held(vk) && !(di->previous_keys[vk & 0xFF] & 0x80);
    }
    // True only in the update where the button goes down. The index goes into rgbButtons
    // unchecked, so callers must stay within that array.
    bool PadPressed(int b) const {
        return di && (di->pad.joy.rgbButtons[b] & 0x80) &&
               !(di->previous_pad.joy.rgbButtons[b] & 0x80);
    }
    bool Button(int b) const { return di && (di->mouse_state.buttons[b] & 0x80); }
    bool ButtonPressed(int b) const {
        return Button(b) && !(di->previous_mouse_state.buttons[b] & 0x80);
    }
};

// The first match wins, so Up held together with Down gives Up. Directions and page keys are read
// as held, because Repeat times them, while Decide and Cancel count only on the update of the
// press.
std::uint32_t ReadKeys(const Input& in, CMenu& m) {
    if (in.Held(VK_UP) || in.Held(VK_NUMPAD8)) {
        m.flags |= kMenuMovedByKeys;
        return kKeyUp;
    }
    if (in.Held(VK_DOWN) || in.Held(VK_NUMPAD2)) {
        m.flags |= kMenuMovedByKeys;
        return kKeyDown;
    }
    if (in.Held(VK_LEFT) || in.Held(VK_NUMPAD4))
        return kKeyLeft;
    if (in.Held(VK_RIGHT) || in.Held(VK_NUMPAD6))
        return kKeyRight;
    if (in.Held(VK_PRIOR))
        return kKeyPageUp;
    if (in.Held(VK_NEXT))
        return kKeyPageDown;
    if (in.Pressed(VK_RETURN) || in.Pressed(kVkPadA))
        return kKeyDecide;
    if (in.Pressed(VK_ESCAPE) || in.Pressed(VK_BACK) || in.Pressed(VK_SPACE))
        return kKeyCancel;
    return kNoKey;
}

// An absent pad reads as a centred stick without buttons, which gives no key.
std::uint32_t ReadPad(const Input& in, CMenu& m, std::uint32_t key) {
    if (!in.di)
        return key;
    // With a dead_zone of 1000, dead is 900: an axis below 450 is zeroed, and one must pass 900 to
    // give a key. A reading of 600 gives no key but can still suppress a weaker other axis.
    const std::int32_t dead = in.di->dead_zone * 9 / 10;
    std::int32_t sx = in.di->pad.stick_x;
    std::int32_t sy = in.di->pad.stick_y;
    if (std::abs(sx) < dead / 2)
        sx = 0;
    if (std::abs(sy) < dead / 2)
        sy = 0;
    // Only the stronger axis survives a diagonal, and a tie goes to the horizontal one, so the
    // tests below give at most one direction.
    if (sx != 0 && sy != 0) {
        if (std::abs(sx) >= std::abs(sy))
            sy = 0;
        else
            sx = 0;
    }
    // The stick counts only when the keyboard gave nothing. The buttons further down overwrite
    // whatever key was found, and a later test beats an earlier one: page down wins over page up,
    // then Cancel, then Decide.
    if (key == kNoKey) {
        if (sx < -dead)
            key = kKeyLeft;
        else if (sx > dead)
            key = kKeyRight;
        if (sy < -dead) {
            key = kKeyUp;
            m.flags |= kMenuMovedByKeys;
        } else if (sy > dead) {
            key = kKeyDown;
            m.flags |= kMenuMovedByKeys;
        }
    }
    if (in.PadPressed(0) || in.PadPressed(3))
        key = kKeyDecide;
    if (in.PadPressed(1) || in.PadPressed(2))
        key = kKeyCancel;
    if (in.PadPressed(4) || in.PadPressed(6)) {
        key = kKeyPageUp;
        m.flags |= kMenuMovedByKeys;
    }
    if (in.PadPressed(5) || in.PadPressed(7)) {
        key = kKeyPageDown;
        m.flags |= kMenuMovedByKeys;
    }
    return key;
}

// Key repeat: a key equal to the last one waits for the repeat timer;
// Decide never repeats.
std::uint32_t Repeat(FrameMenuState& g, const Input& in, std::uint32_t key, double dt) {
    // The unfiltered key is what last_key must remember. Storing a swallowed key as none would
    // make the next update take the held key for a new press.
    const std::uint32_t raw = key;
    if (key != kNoKey) {
        if (key == g.last_key) {
            if (key == kKeyDecide) {
                key = kNoKey;
            } else {
                // With a delay of 0.5, an interval of 0.25 and updates of 0.25, the first update
                // passes the key, the second leaves 0.25 and swallows it, the third reaches 0 and
                // passes it again.
                g.repeat_timer -= dt;
                if (g.repeat_timer > 0.0) {
                    key = kNoKey;
                } else {
                    const double interval = in.di ? in.di->repeat_interval : 0.0;
                    // A zero interval repeats every update (adding it would
                    // never make the timer positive).
                    if (interval > 0.0) {
                        // Whole intervals are added until the timer is positive, so a long update
                        // yields one key and not a burst: -0.30 with an interval of 0.25 becomes
                        // 0.20.
                        while (g.repeat_timer <= 0.0)
                            g.repeat_timer += interval;
                    } else {
                        g.repeat_timer = 0.0;
                    }
                }
            }
        } else {
            g.repeat_timer = in.di ? in.di->repeat_delay : 0.0;
        }
    }
    g.last_key = raw;
    g.current_key = key;
    return key;
}

// Counts whole rows only: a view of 100 with rows of 24 gives 4. RowHeight is the divisor and must
// not be zero.
std::int32_t PageRows(const CMenu& m) {
    return (m.content_rect.bottom - m.content_rect.top) / m.RowHeight();
}

// Creates the balloon once the countdown has reached zero and drops it when balloons are switched
// off or the menu is hidden or closing. A balloon that already exists is not moved or replaced
// here.
void UpdateHoverBalloon(FrameMenuState& g, CMenu& m) {
    const bool enabled = Settings.BalloonEnable != 0;
    const bool shown = !(m.flags & (kMenuHidden | kMenuClosing));
    if (!g.hover_balloon) {
        if (!enabled || m.items.empty() || g.balloon_countdown != 0 || !shown ||
            m.content_rect.right - m.content_rect.left <= 0)
            return;
        if (m.selected < 0 || m.selected >= m.ItemCount())
            return;
        const MenuItem& item = *m.items[static_cast<std::size_t>(m.selected)];
        if (!item.tooltip)
            return;
        const std::int32_t px =
            m.content_rect.left + (m.content_rect.right - m.content_rect.left) / 2;
        // Top edge of the selected row in view: content top 100, row 3, row height 20 and scroll
        // 20 give 140.
        const std::int32_t py = m.content_rect.top + m.selected * m.row_height - m.scroll;
        g.hover_balloon = CreateBalloon(px, py, *item.tooltip, nullptr, 0);
    } else if (!enabled || !shown) {
        g.hover_balloon.reset();
    }
}

}  // namespace

// Advances the shared timers, then boils the focused menu's keys, pad and mouse down to one key.
// Repeat filters that key, the switch turns it into an event, and an event the menu leaves
// unhandled may become cursor steps for MoveCursor. An early return skips everything after it,
// including the repeat state and the frame event.
void UpdateMenus(double dt) {
    FrameMenuState& g = FrameMenuGlobals();
    if (g.menus.empty())
        return;
    g.highlight_time += dt;
    // The fraction is cut off in each update: a dt of 0.0167 takes off 16, and one below 0.001
    // takes off nothing.
    g.balloon_countdown =
        std::max<std::int32_t>(0, g.balloon_countdown - static_cast<std::int32_t>(dt * 1000.0));
    for (CMenu* menu : g.menus)
        menu->flags &= ~kMenuDrawn;
    CMenu* focused = g.focused;
    if (!focused)
        return;
    CMenu& m = *focused;
    // Taken before the first callback, so that alive() can test the menu without going through m.
    // Once alive() is false, m refers to a destroyed object and must not be touched.
    const MenuHandle self(focused);
    auto alive = [&self] { return IsLiveMenu(self); };
    const Input in;

    // Keys and pad; the input lock holds until nothing is pressed.
    std::uint32_t key = ReadPad(in, m, ReadKeys(in, m));
    std::int32_t shape = 1;
    if (key != kNoKey) {
        // A locked update ends before Repeat, so last_key and the repeat timer stay as they were.
        // The mouse has not been read yet and neither keeps the lock nor lifts it.
        if (g.input_lock)
            return;
        shape = 0;
    } else {
        g.input_lock = false;
    }

    // Mouse and wheel.
    const POINT p = MenuPointer();
    const std::int32_t threshold = in.di ? in.di->wheel_half_step : 0;
    const std::int32_t rest = in.di ? in.di->wheel_restart : 0;
    // A positive threshold implies that di is present, which is why the wheel code below uses di
    // without testing it.
    const bool wheel_on = Scenario().wheel_enable && threshold > 0;
    if (wheel_on) {
        // Resetting in every such update keeps wheel turns made meanwhile from scrolling the menu
        // once it is usable again.
        if (m.flags & (kMenuClosing | kMenuHidden | kMenuInactive))
            m.wheel = rest;
        else
            m.wheel += in.di->mouse_state.wheel;
    }
    // Area codes: 1 up arrow, 2 down arrow, 3 thumb, 0 none of them. mouse_down_area holds the
    // same codes, and the thumb wins where rectangles overlap.
    std::int32_t area = 0;
    if (InsideRect(m.thumb_rect, p))
        area = 3;
    else if (InsideRect(m.up_arrow_rect, p))
        area = 1;
    else if (InsideRect(m.down_arrow_rect, p))
        area = 2;
    RECT selected_rect{};
    const bool over_selected = m.GetItemRect(&selected_rect, -1) && InsideRect(selected_rect, p);
    if (area != 0 || over_selected)
        shape = 2;

    bool arrow = false;
    if (in.ButtonPressed(0) && !m.items.empty()) {
        g.mouse_down_area = area;
        // Distance from the thumb's top to the grabbed point, which the drag subtracts so that the
        // thumb doesn't jump to the pointer.
        g.drag_offset = p.y - m.thumb_rect.top;
        const bool decidable = over_selected && m.selected >= 0 && m.selected < m.ItemCount() &&
                               !(m.items[static_cast<std::size_t>(m.selected)]->flags &
                                 (kItemDisabled | kItemNotDecidable));
        if (decidable) {
            key = kKeyDecide;
        } else if ((m.flags & (kMenuInactive | kMenuExclusive)) && !(m.flags & kMenuClosing)) {
            // A click that decides no item is reported with index -1 to an inactive or exclusive
            // menu. A nonzero answer consumes the click and ends the update.
            const std::int32_t handled = m.Notify(kMenuDecide, -1);
            if (!alive() || handled != 0)
                return;
        }
        if (area == 1 || area == 2) {
            key = area == 1 ? kKeyUp : kKeyDown;
            arrow = true;
        }
    } else if (in.Button(0) && (g.mouse_down_area == 1 || g.mouse_down_area == 2) &&
               area == g.mouse_down_area) {
        // A held arrow keeps giving its key only while the pointer is on the arrow where the press
        // began; Repeat then spaces the steps.
        key = area == 1 ? kKeyUp : kKeyDown;
        arrow = true;
    }
    if (!in.Button(0))
        g.mouse_down_area = 0;
    if (in.ButtonPressed(1))
        key = kKeyCancel;

    // Wheel steps: forwards (a positive accumulator) scrolls up.
    std::int32_t steps = 0;
    const std::int32_t rh = m.RowHeight();
    if (wheel_on && std::abs(m.wheel) > threshold) {
        const bool forwards = m.wheel > threshold;
        const std::int32_t notch = std::max(1, in.di->wheel_delta);
        // Rounds to notches, at least one: with threshold 60 and notch 120, an accumulator of 61
        // gives 1 step and 240 gives 2. Forward turns are negated, since negative steps go up.
        std::int32_t wheel_steps = std::max(1, (std::abs(m.wheel) + threshold) / notch);
        if (forwards)
            wheel_steps = -wheel_steps;
        const std::int32_t handled = m.Notify(kMenuWheel, wheel_steps);
        if (!alive())
            return;
        if (handled == 0) {
            m.scroll += wheel_steps * rh;
            m.flags |= kMenuMovedByKeys;
            steps = wheel_steps;
        }
        // The accumulator restarts on the side opposite to the turn when rest is positive. With
        // rest 20 and threshold 60, a forward step leaves -20, so 81 more units are needed for the
        // next.
        m.wheel = forwards ? -rest : rest;
    }
    m.scroll = std::clamp(m.scroll, 0, m.ScrollLimit());

    // Thumb drag. A track of no length cannot be dragged along (it would
    // divide by zero).
    if (g.mouse_down_area == 3) {
        const std::int32_t thumb = m.thumb_rect.bottom - m.thumb_rect.top;
        const std::int32_t track = m.panel_rect.bottom - m.panel_rect.top - thumb;
        if (track > 0) {
            // Panel top 100, track 150, pointer 185 and offset 10 give position 75. With content
            // 400 and requested height 200 the scroll is 100, which snaps to 96 for rows of 24.
            // The product is formed in 64 bits so that it can't overflow.
            const std::int64_t position = std::clamp<std::int64_t>(
                static_cast<std::int64_t>(p.y) - m.panel_rect.top - g.drag_offset, 0, track);
            std::int64_t scroll = position * (m.content_height - m.requested_height) / track;
            if (m.requested_height == kMenuAuto)
                scroll = 0;
            if (!(m.flags & kMenuFreeScroll))
                scroll = (scroll + rh / 2) / rh * rh;
            m.scroll =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(scroll, 0, m.ScrollLimit()));
            const std::int32_t view = m.content_rect.bottom - m.content_rect.top;
            // First and last fully visible rows: scroll 10, view 100 and rows of 24 give 1 and 3.
            // The selection is then moved by the fewest steps that bring it into that range.
            const std::int32_t first = (m.scroll + rh - 1) / rh;
            const std::int32_t last = (m.scroll + view) / rh - 1;
            if (m.selected < first)
                steps = first - m.selected;
            else if (last >= first && m.selected > last)
                steps = last - m.selected;
            key = kNoKey;
        }
    }

    // Must follow all key sources, so that the mouse arrows repeat with the same timing as the
    // keyboard and pad.
    key = Repeat(g, in, key, dt);
    SetCursorShape(shape);
    if (!(m.flags & (kMenuPointerFollows | kMenuMovedByKeys)) || g.mouse_down_area != 0) {
        if (key != kNoKey)
            CancelCursorGlide();
    } else if (key == kKeyUp || key == kKeyDown || key == kKeyLeft || key == kKeyRight) {
        m.flags |= kMenuPlacePointer;
    }

    // Dispatch.
    const bool closing = (m.flags & kMenuClosing) != 0;
    switch (key) {
        case kKeyCancel:
            if (!closing) {
                m.Notify(kMenuCancel, m.selected);
                if (!alive())
                    return;
            }
            break;
        case kKeyDecide:
            if (!closing && m.selected >= 0 && m.selected < m.ItemCount() &&
                !(m.items[static_cast<std::size_t>(m.selected)]->flags &
                  (kItemDisabled | kItemNotDecidable))) {
                m.Notify(kMenuDecide, m.selected);
                if (!alive())
                    return;
            }
            break;
        case kKeyPageUp:
        case kKeyPageDown: {
            const bool up = key == kKeyPageUp;
            const std::int32_t handled = m.Notify(up ? kMenuPageUp : kMenuPageDown, m.selected);
            if (!alive())
                return;
            if (handled == 0)
                steps = up ? -PageRows(m) : PageRows(m);
            break;
        }
        case kKeyLeft:
        case kKeyRight:
            m.Notify(key == kKeyLeft ? kMenuLeft : kMenuRight, m.selected);
            if (!alive())
                return;
            break;
        case kKeyUp:
        case kKeyDown: {
            const bool up = key == kKeyUp;
            std::int32_t handled = 0;
            // A scroll arrow sends its own event first and then the plain Up or Down. A nonzero
            // answer to either one suppresses the default step.
            if (arrow) {
                handled = m.Notify(up ? kMenuArrowUp : kMenuArrowDown, m.selected);
                if (!alive())
                    return;
            }
            handled |= m.Notify(up ? kMenuUp : kMenuDown, m.selected);
            if (!alive())
                return;
            if (handled == 0) {
                // With kMenuPageRows the cursor lands just outside the visible rows. For scroll
                // 48, rows of 24, requested height 96 and selection 5, up gives -4 (row 1) and
                // down gives 1 (row 6).
                if (!(m.flags & kMenuPageRows)) {
                    steps = up ? -1 : 1;
                } else if (up) {
                    steps = m.scroll / rh - m.selected - 1;
                } else {
                    const std::int32_t rows =
                        m.requested_height == kMenuAuto ? m.ItemCount() : m.requested_height / rh;
                    steps = m.scroll / rh + rows - m.selected;
                }
            }
            break;
        }
        default:
            break;
    }
    if (steps != 0) {
        const std::int32_t before = m.selected;
        m.MoveCursor(steps);
        if (!alive())
            return;
        // When the cursor could not move, the list itself scrolls by the same number of rows,
        // within its limits.
        if (m.selected == before)
            m.scroll = std::clamp(m.scroll + steps * rh, 0, m.ScrollLimit());
    }

    UpdateHoverBalloon(g, m);

    // Set just for the frame event, and cleared afterwards unless the menu handled it. alive() is
    // tested first because the callback may have destroyed m.
    m.frame_time = dt;
    const std::int32_t handled = m.Notify(kMenuFrame, m.selected);
    if (alive() && handled == 0)
        m.frame_time = 0.0;
}
