/*
 * Runs the message window's button bar: pressing buttons, switching skip and auto mode, steering
 * the pointer by keyboard or pad, and fading the bar. HandleWindowButtonInput turns one frame's
 * input into a pointer move through Apply or MoveOff, or into an action through PressWindowButton.
 * UpdateWindowBar fades the bar separately, and the opacity it leaves decides whether Enter and
 * Escape count. Modes, page wait, pressed button and opacity live in `state_`, and whatever
 * touches the screen, sound or input goes through the host.
 */
#include "script/message/window_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/win32_input.h"

namespace {

constexpr int kCustomEnter = 4;
constexpr int kCustomEscape = 5;
constexpr int kCustomSkip = 6;
constexpr int kVirtualKeyPadAccept = 0xC3;

std::int32_t ScaledPixels(double pixels) {
    return static_cast<std::int32_t>(std::trunc(pixels));
}

POINT Centre(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Right and bottom edges are outside, so a point on the border of two adjoining rectangles belongs
// to one of them only, and an empty rectangle contains nothing.
bool Contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

// Returns whether the action took place. A case that cannot act breaks out of the switch to the
// refusal sound at the end; `on` matters only to the log and menu buttons, where false asks to
// close.
bool WindowBar::PressWindowButton(int index, bool on) {
    WindowBarHost& h = host_;
    switch (index) {
        case kButtonSkip:
            ToggleSkip();
            h.RefreshButtonHover();
            h.PlaySound(u"se001");
            return true;
        case kButtonAuto:
            ToggleAuto();
            h.RefreshButtonHover();
            h.PlaySound(u"se001");
            return true;
        case kButtonLog:
            if (on) {
                if (h.TopProcessIsScript() && !h.SystemWindowOpen() && !h.SaveOrLoadMenuOpen() &&
                    !h.SystemFlag(8) && !h.SystemFlag(5) && h.BacklogEntries() > 0) {
                    h.OpenBacklog();
                    h.PlaySound(u"se001");
                    return true;
                }
                break;
            }
            if (h.BacklogShown()) {
                h.CloseBacklog();
                h.PlaySound(u"se002");
                return true;
            }
            break;
        case kButtonMenu:
            if (on) {
                if (h.ToggleSystemMenu()) {
                    h.PlaySound(u"se001");
                    h.CancelPointerGlide();
                    return true;
                }
                break;
            }
            h.PlaySound(u"se002");
            if (h.CloseSystemWindows())
                return true;
            break;
        case kButtonSave:
            h.PlaySound(u"se001");
            h.OpenSaveMenu();
            return true;
        case kButtonQuickSave:
            h.QuickSave();
            return true;
        case kButtonLoad:
            h.PlaySound(u"se001");
            h.OpenLoadMenu();
            return true;
        case kButtonQuickLoad:
            h.QuickLoad();
            return true;
        default:
            break;
    }
    h.PlaySound(u"se003");
    return false;
}

// Applies the same conditions as the log button but plays no sound, and a backlog already on show
// counts as success.
bool WindowBar::OpenBacklogFromWindow() {
    WindowBarHost& h = host_;
    if (!h.TopProcessIsScript() || h.SystemWindowOpen() || h.SaveOrLoadMenuOpen() ||
        h.SystemFlag(8) || h.SystemFlag(5) || h.BacklogEntries() == 0)
        return false;
    if (!h.BacklogShown())
        h.OpenBacklog();
    return true;
}

void WindowBar::ToggleSkip() {
    WindowBarHost& h = host_;
    // The latch can turn on only for a message already read, or for any message with
    // `skip_unseen`, and only with all menus hidden. Otherwise the press turns it off, even if it
    // was off before.
    if ((settings_.skip_unseen || h.MessageWasRead()) && h.AllMenusHidden())
        state_.skip_latch = !state_.skip_latch;
    else
        state_.skip_latch = false;
    state_.auto_mode = false;
    // Worked out here as well so that the new latch takes effect at once; flags 8 and 4 hold
    // skipping back without losing the latch.
    state_.skip_now = !h.SystemFlag(8) && !h.SystemFlag(4) && state_.skip_latch;
    h.ModesChanged();
}

void WindowBar::ToggleAuto() {
    WindowBarHost& h = host_;
    const bool was_on = state_.auto_mode;
    state_.auto_mode = h.AllMenusHidden() ? !state_.auto_mode : false;
    // Leaving auto mode puts back the page wait remembered for it. The auto wait is zeroed only if
    // something was remembered, and the mark is dropped so that this happens once.
    if (was_on && !state_.auto_mode) {
        state_.page_wait = state_.remembered_page_wait;
        if (state_.auto_remembered)
            state_.auto_wait = 0;
        state_.auto_remembered = false;
    }
    // Auto mode and the skip latch exclude each other; ToggleSkip clears auto mode in the same
    // way.
    state_.skip_latch = false;
    if (state_.auto_mode && h.BacklogShown())
        h.CloseBacklog();
    h.ModesChanged();
}

bool WindowBar::IsSkipRequested() {
    WindowBarHost& h = host_;
    bool control = h.KeyDown(VK_CONTROL);
    // Flag 24 makes a held Control key count as up until it is released. The first call that finds
    // the key up clears the flag, so the next press skips again; the call therefore changes state
    // and is not a mere query.
    if (h.SystemFlag(24)) {
        if (!control)
            h.ClearSystemFlag(24);
        else
            control = false;
    }
    const bool foreground = h.MainWindowForeground();
    // With `pause_inactive` off, skipping may go on in the background, but flags 8 and 4 stop
    // every source, the latch included.
    if (!(foreground || !settings_.pause_inactive) || h.SystemFlag(8) || h.SystemFlag(4))
        return false;
    if (state_.skip_latch)
        return true;
    // Control needs the foreground even when background running is allowed, since the key may be
    // held for another program.
    if (control && !h.SystemFlag(20) && foreground)
        return true;
    return h.CustomKeyTriggered(kCustomSkip) || h.PadButtonDown(2);
}

bool WindowBar::IsWheelAdvance() {
    WindowBarHost& h = host_;
    // The accumulator must go past half a notch in the negative direction: with a half notch of
    // 60, -61 advances and -60 does not.
    return h.MainWindowForeground() && h.WheelAccumulator() < -h.WheelHalfNotch() &&
           !(h.WheelHoldOff() > 0.0);
}

// A wrapped move jumps even when gliding is on, as it would otherwise cross the whole bar. Either
// way the pointer mode leaves 0, which is what lets Enter press a button.
void WindowBar::Apply(POINT to, bool wrapped, bool& pointer_inside) {
    const bool at_once = !settings_.cursor_auto_move || wrapped;
    pointer_inside = host_.MovePointer(to, at_once);
    state_.pointer_mode = at_once ? 1 : 2;
}

void WindowBar::MoveOff(int button, bool& pointer_inside) {
    WindowBarHost& h = host_;
    const double scale = h.ScreenScale();
    // The step is 24 pixels at scale 1, so at scale 1.5 a button ending at y = 40 on a top bar
    // sends the pointer to y = 76.
    const std::int32_t step = ScaledPixels(24.0 * scale);
    RECT r{};
    POINT to = h.Pointer();
    // Without a button to leave, the pointer keeps its x and goes one step above the bottom of the
    // screen.
    if (button == kButtonNone || !h.ButtonRect(button, &r)) {
        to.y = h.ScreenHeight() - step;
        Apply(to, false, pointer_inside);
        return;
    }
    const POINT c = Centre(r);
    switch (h.BarSide()) {
        case 1:
            to = POINT{c.x, r.bottom + step};
            break;
        case 2:
            to = POINT{c.x, r.top - step};
            break;
        case -2:
            to = POINT{r.right + step, c.y};
            break;
        case -1:
            to = POINT{r.left - step, c.y};
            break;
        default:
            // With no known bar side the pointer goes below the button, unless the button ends
            // within 32 scaled pixels of the screen bottom; then it goes above.
            if (h.ScreenHeight() - r.bottom <= ScaledPixels(32.0 * scale))
                to = POINT{c.x, r.top - step};
            else
                to = POINT{c.x, r.bottom + step};
            break;
    }
    Apply(to, false, pointer_inside);
}

// Measures from centre to centre and includes disabled buttons, unlike NextButton. On equal
// distances the lower index wins, and kButtonNone comes back when no button has a rectangle.
int WindowBar::NearestButton(POINT p) {
    int best = kButtonNone;
    double best_distance = std::numeric_limits<double>::max();
    for (int i = 0; i < kButtonNone; ++i) {
        RECT r{};
        if (!host_.ButtonRect(i, &r))
            continue;
        const POINT c = Centre(r);
        const double d = std::hypot(static_cast<double>(c.x - p.x), static_cast<double>(c.y - p.y));
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return best;
}

// Orders buttons by their centre along the bar, not by index, and skips disabled ones. With
// centres at 10, 30 and 50, going right from 10 gives 30; going right from 50 finds nothing in the
// first pass, so the second gives 10 and sets `wrapped`.
int WindowBar::NextButton(int from, int direction, bool& wrapped) {
    RECT own{};
    host_.ButtonRect(from, &own);
    const bool vertical = host_.BarSide() == -1 || host_.BarSide() == -2;
    auto key = [vertical](const RECT& r) {
        const POINT c = Centre(r);
        return vertical ? c.y : c.x;
    };
    const std::int32_t origin = key(own);
    for (int pass = 0; pass < 2; ++pass) {
        int best = kButtonNone;
        std::int32_t best_key = 0;
        for (int i = 0; i < kButtonNone; ++i) {
            RECT r{};
            if (i == from || !host_.ButtonEnabled(i) || !host_.ButtonRect(i, &r))
                continue;
            const std::int32_t k = key(r);
            // The second pass searches from the far end of the bar.
            const bool ahead = pass == 0 ? (direction > 0 ? k > origin : k < origin) : true;
            if (!ahead)
                continue;
            // One comparison serves both passes: going right, the smallest key is the nearest
            // button ahead in the first pass and the far left one in the second.
            const bool better =
                best == kButtonNone || (direction > 0 ? k < best_key : k > best_key);
            if (better) {
                best = i;
                best_key = k;
            }
        }
        if (best != kButtonNone) {
            wrapped = pass == 1;
            return best;
        }
    }
    // Reached when no other enabled button has a rectangle; `wrapped` then keeps the caller's
    // value.
    return kButtonNone;
}

void WindowBar::HandleWindowButtonInput(bool& handled, bool& pointer_inside) {
    WindowBarHost& h = host_;
    // The bar takes input only while a page waits for the reader, outside auto and skip mode, with
    // the window ready and no links or system window competing for it.
    if (handled || h.SystemWindowOpen() || !state_.page_wait || state_.auto_mode ||
        state_.skip_now || !h.MessageWindowReady() || h.LinksExist())
        return;

    enum class Key { none, left, right, enter, escape };
    Key key = Key::none;
    // The first match wins, so keyboard and custom keys come before the pad, and a frame yields at
    // most one key. A key also shuts out the mouse, because its branch returns in every case.
    if (h.KeyRepeated(VK_LEFT) || h.KeyRepeated(VK_NUMPAD4))
        key = Key::left;
    else if (h.KeyRepeated(VK_RIGHT) || h.KeyRepeated(VK_NUMPAD6))
        key = Key::right;
    else if (h.KeyTriggered(VK_RETURN) || h.KeyTriggered(kVirtualKeyPadAccept) ||
             h.CustomKeyTriggered(kCustomEnter))
        key = Key::enter;
    else if (h.KeyTriggered(VK_ESCAPE) || h.KeyTriggered(VK_BACK) ||
             h.CustomKeyTriggered(kCustomEscape))
        key = Key::escape;
    else if (h.PadStickX() <= -0.9f)
        key = Key::left;
    else if (h.PadStickX() >= 0.9f)
        key = Key::right;
    else if (h.PadButtonTriggered(0) || h.PadButtonTriggered(3))
        key = Key::enter;
    else if (h.PadButtonTriggered(1) || h.PadButtonTriggered(2))
        key = Key::escape;
    // A bar that is still mostly faded must not be pressed or left by key. Left and right stay
    // usable, and with the key dropped the mouse branch below still runs.
    if ((key == Key::enter || key == Key::escape) && state_.opacity < 0.9)
        key = Key::none;

    const POINT pointer = h.Pointer();
    int focused = kButtonNone;
    for (int i = 0; i < kButtonNone; ++i) {
        RECT r{};
        if (h.ButtonRect(i, &r) && Contains(r, pointer))
            focused = i;
    }

    if (key != Key::none) {
        // Left and right fetch the pointer to the nearest button. Enter and Escape are not
        // consumed here, so `handled` stays false and the caller can still use them.
        if (focused == kButtonNone) {
            if (key == Key::left || key == Key::right) {
                int target = NearestButton(pointer);
                if (target == kButtonNone && key == Key::left)
                    target = kButtonSkip;
                RECT r{};
                if (target != kButtonNone && h.ButtonRect(target, &r)) {
                    Apply(Centre(r), false, pointer_inside);
                    handled = true;
                }
            }
            return;
        }
        if (key == Key::enter) {
            // Mode 0 means the bar's own moves did not place the pointer, so Enter is left
            // unhandled even though the pointer rests on a button.
            if (state_.pointer_mode == 0)
                return;
            if (h.ButtonEnabled(focused)) {
                if (PressWindowButton(focused, true))
                    handled = true;
            } else {
                h.PlaySound(u"se003");
            }
            // The pointer leaves the button whether or not the action succeeded, so a further
            // Enter does not press it again.
            MoveOff(focused, pointer_inside);
            handled = true;
            return;
        }
        if (key == Key::escape) {
            MoveOff(focused, pointer_inside);
            h.PlaySound(u"se002");
            handled = true;
            return;
        }
        bool wrapped = false;
        const int next = NextButton(focused, key == Key::right ? 1 : -1, wrapped);
        RECT r{};
        if (next != kButtonNone && h.ButtonRect(next, &r)) {
            Apply(Centre(r), wrapped, pointer_inside);
            handled = true;
        }
        return;
    }

    // The mouse.
    // A press on a button is the bar's: it does not also turn the page.
    if (h.MouseLeftTriggered() && focused != kButtonNone) {
        // Set before the enabled check, so a click on a disabled button is used up as well and
        // gives only the refusal sound.
        handled = true;
        if (!h.ButtonEnabled(focused)) {
            h.PlaySound(u"se003");
            return;
        }
        // A press whose release was never seen may still show its pressed picture; resetting it
        // keeps a single button pressed.
        if (state_.pressed != kButtonNone && state_.pressed != focused)
            h.SetButtonState(state_.pressed, 0);
        h.SetButtonState(focused, 2);
        state_.pressed = focused;
        return;
    }
    if (h.MouseLeftReleased() && state_.pressed != kButtonNone) {
        // The action fires only if the release falls on the button that took the press. Releasing
        // elsewhere restores the picture and leaves `handled` alone.
        const int pressed = state_.pressed;
        state_.pressed = kButtonNone;
        if (pressed == focused) {
            // The press is over: the button leaves its pressed picture
            // before its action (which may open a window that holds the
            // pointer, so that the bar would never see it again).
            h.SetButtonState(pressed, 0);
            PressWindowButton(pressed, true);
            handled = true;
        } else {
            h.SetButtonState(pressed, 0);
        }
    }
}

void WindowBar::UpdateWindowBar(POINT pointer, double dt) {
    WindowBarHost& h = host_;
    if (!settings_.auto_hide) {
        // Compared first so that the host is asked to redraw only when the opacity really changes.
        if (state_.opacity != 1.0) {
            state_.opacity = 1.0;
            h.ApplyBarOpacity(state_.opacity);
        }
        return;
    }
    if (!h.MessageWindowReady())
        return;
    // This value of `left` marks the hot area as not worked out yet. Once computed, the area is
    // reused until the mark is set again, so a change of bar, side or scale needs that reset.
    if (state_.hot.left == 0x7FFFFFFF) {
        const double scale = h.ScreenScale();
        const std::int32_t g = ScaledPixels(16.0 * scale);
        const std::int32_t t = ScaledPixels(32.0 * scale);
        const RECT f = h.BarFrameRect();
        RECT hot{0, 0, 0, 0};
        switch (h.BarSide()) {
            case 1:
                // The area reaches 16 scaled pixels beyond the bar and takes in a gap to the
                // screen edge of less than 32. At scale 1 a bar top of 10 gives -16, while a top
                // of 40 gives 24.
                hot = RECT{-g, (f.top >= t ? f.top : 0) - g, h.ScreenWidth() + g, f.bottom + g};
                break;
            case 2:
                // The same rule at the bottom: on a 720 pixel high screen a bar ending at 700
                // extends the area to 736, one ending at 680 only to 696.
                hot = RECT{-g, f.top - g, h.ScreenWidth() + g,
                           (h.ScreenHeight() - f.bottom < t ? h.ScreenHeight() : f.bottom) + g};
                break;
            case -2:
                hot = RECT{(f.left >= t ? f.left : 0) - g, -g, f.right + g, h.ScreenHeight() + g};
                break;
            case -1:
                hot = RECT{f.left - g, -g,
                           (h.ScreenWidth() - f.right < t ? h.ScreenWidth() : f.right) + g,
                           h.ScreenHeight() + g};
                break;
            // An unknown side keeps the empty rectangle, which contains no point, so the bar fades
            // out.
            default:
                break;
        }
        state_.hot = hot;
    }
    const double before = state_.opacity;
    // A full fade takes 0.2 seconds in either direction: a frame of 0.05 seconds moves the opacity
    // by 0.25, held between 0 and 1.
    if (Contains(state_.hot, pointer))
        state_.opacity = std::min(1.0, state_.opacity + dt / 0.2);
    else
        state_.opacity = std::max(0.0, state_.opacity - dt / 0.2);
    if (state_.opacity != before)
        h.ApplyBarOpacity(state_.opacity);
}

// Sends the pointer away only if `point` lies on a button, and returns whether it did. On false,
// `pointer_inside` is left untouched.
bool WindowBar::MovePointerOffButton(POINT point, bool& pointer_inside) {
    WindowBarHost& h = host_;
    if (h.SystemWindowOpen() || !h.MessageWindowReady() || h.LinksExist())
        return false;
    for (int i = 0; i < kButtonNone; ++i) {
        RECT r{};
        if (h.ButtonRect(i, &r) && Contains(r, point)) {
            MoveOff(i, pointer_inside);
            return true;
        }
    }
    return false;
}
