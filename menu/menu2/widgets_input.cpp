// Menu input: the input device's snapshot becomes a queue of abstract menu
// events once per frame, which reach the enabled widgets of the front layer
// that were drawn in the previous frame, front to back.

#include <cmath>
#include <limits>
#include <memory>

#include "base/clock.h"
#include "base/lock.h"
#include "device/input/input_devices.h"
#include "device/input/input_state.h"
#include "menu/menu2/menu_globals.h"
#include "menu/menu2/widgets.h"
#include "platform/win32_input.h"

namespace menu2 {
namespace {

// As a deadline this is never reached, and LongCancelStep reads it during a hold as a sign that
// the timing is over.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kLongCancelSeconds = 0.5;
// The game-pad A button as a virtual key.
constexpr std::uint32_t kVkPadA = 0xC3;

// Input_IDs that cancel each other when both are down.
constexpr std::int32_t kOppositePairs[][2] = {
    {Input_Left, Input_Right},           {Input_Up, Input_Down},
    {Input_Decide, Input_Cancel},        {Input_PageUp, Input_PageDown},
    {Input_PageLeft, Input_PageRight},   {Input_Top, Input_Bottom},
    {Input_First, Input_Last},           {Input_PrevMenu, Input_NextMenu},
    {Input_MouseLeft, Input_MouseRight},
};

// One axis of the left stick over its configured range; a bound of 0 leaves
// the axis centred (it would divide by zero).
float StickUnit(std::int32_t value, std::int32_t minimum, std::int32_t maximum) {
    const std::int32_t bound = value >= 0 ? maximum : -minimum;
    if (bound == 0)
        return 0.0f;
    return static_cast<float>(value) / static_cast<float>(bound);
}

// The stick's direction as an Input_ID, or 0 (inside 0.5 of the centre).
std::int32_t StickDirection(const DIApplication& di) {
    const float sx = StickUnit(di.pad.joy.lX, di.axis_min, di.axis_max);
    const float sy = StickUnit(di.pad.joy.lY, di.axis_min, di.axis_max);
    if (!(std::hypot(sx, sy) >= 0.5f))
        return 0;
    constexpr float kTwoPi = 6.2831855f;
    float a = std::atan2(sy, sx);
    if (std::isnan(a))
        return 0;
    // atan2 gives -pi to pi; this brings it to 0 to 2 pi, split into quarters centred on the axes,
    // with y growing downwards. Stick fully up, sy = -1: -1.571 becomes 4.712, which lies between
    // 3.927 and 5.498, so Input_Up. What no test below catches lies around 0 and is Input_Right.
    while (a < 0.0f)
        a += kTwoPi;
    a = std::fmod(a, kTwoPi);
    if (a >= 0.7853982f && a < 2.3561945f)
        return Input_Down;
    if (a >= 2.3561945f && a < 3.9269907f)
        return Input_Left;
    if (a >= 3.9269907f && a < 5.497787f)
        return Input_Up;
    return Input_Right;
}

}  // namespace

void CWidgets::ResetInput() {
    CCriticalSectionScope lock(GetWidgetsLock());
    if (!resetPending)
        return;
    resetPending = false;
    wheelAccumulator = 0;
    // State 0 mutes a key that is held across the reset: it gives no press, repeat or release
    // until it has been seen up once.
    for (std::int32_t& state : keyState)
        state = 0;
    events.clear();
    forcePointerEvent = true;
    if (pointerOverWidget) {
        pointerOverWidget = false;
        if (MenuShell().CursorShape() == 2)
            NoHoverStep();
    }
}

void CWidgets::TranslateInput() {
    const DIApplication& di = *g_DIApplication;
    const double now = GetHighResolutionTime();
    resetPending = true;

    // 2. Modifiers and buttons.
    const auto key = [&di](std::uint32_t vk) { return (di.keys[vk & 0xFF] & 0x80) != 0; };
    const auto button = [&di](int index) { return (di.mouse_state.buttons[index] & 0x80) != 0; };
    const auto pad = [&di](int index) { return (di.pad.joy.rgbButtons[index] & 0x80) != 0; };
    const bool shift = key(VK_LSHIFT) || key(VK_RSHIFT);
    std::uint32_t mask = 0;
    if (shift)
        mask |= kEventShift;
    if (key(VK_LCONTROL) || key(VK_RCONTROL))
        mask |= kEventControl;
    if (key(VK_LMENU) || key(VK_RMENU))
        mask |= kEventAlt;
    if (button(0))
        mask |= kEventMouseLeft;
    if (button(1))
        mask |= kEventMouseRight;
    if (button(2))
        mask |= kEventMouseMiddle;

    // 3. The pointer.
    std::int32_t x = kPointerInactive;
    std::int32_t y = kPointerInactive;
    std::int32_t px = 0;
    std::int32_t py = 0;
    // Without a pointer x and y stay kPointerInactive, so losing it counts as a movement and is
    // reported once.
    if (MenuShell().Pointer(&px, &py)) {
        x = px;
        y = py;
    }
    const auto queue = [&](std::int32_t id, std::uint32_t flags) {
        events.push_back(EventRecord{id, flags, x, y});
    };

    // 4. Pointer movement.
    if (x != lastPointerX || y != lastPointerY) {
        lastPointerX = x;
        lastPointerY = y;
        queue(Input_MouseMove, mask);
        // Dispatching the move event sets this again on a hit. With a still pointer no move is
        // queued and the last answer stands.
        pointerOverWidget = false;
    } else if (forcePointerEvent) {
        queue(Input_MouseMove, mask | kEventForced);
        pointerOverWidget = false;
    }
    forcePointerEvent = false;

    // 5. Left stick, 6. down-states.
    const std::int32_t stick = StickDirection(di);
    bool down[kInputSlots] = {};
    down[Input_Up] = key(VK_UP) || key(VK_NUMPAD8) || stick == Input_Up;
    down[Input_Down] = key(VK_DOWN) || key(VK_NUMPAD2) || stick == Input_Down;
    down[Input_Left] = key(VK_LEFT) || key(VK_NUMPAD4) || stick == Input_Left;
    down[Input_Right] = key(VK_RIGHT) || key(VK_NUMPAD6) || stick == Input_Right;
    down[Input_PageUp] = (key(VK_PRIOR) && !shift) || pad(4) || button(4);
    down[Input_PageDown] = (key(VK_NEXT) && !shift) || pad(5) || button(3);
    down[Input_PageLeft] = shift && key(VK_PRIOR);
    down[Input_PageRight] = shift && key(VK_NEXT);
    down[Input_Top] = key(VK_HOME) && !shift;
    down[Input_Bottom] = key(VK_END) && !shift;
    down[Input_First] = shift && key(VK_HOME);
    down[Input_Last] = shift && key(VK_END);
    down[Input_PrevMenu] = (shift && key(VK_TAB)) || pad(6);
    down[Input_NextMenu] = (key(VK_TAB) && !shift) || pad(7);
    down[Input_Decide] = key(VK_RETURN) || key(kVkPadA) || pad(0) || pad(3);
    down[Input_Cancel] = key(VK_ESCAPE) || key(VK_BACK) || key(VK_SPACE) || pad(1) || pad(2);
    down[Input_MouseLeft] = button(0);
    down[Input_MouseRight] = button(1);
    // Clearing both looks like a release to the steps below. With Left held and Right added, Left
    // gets its release event; once Right is let go, Left gets a new press.
    for (const auto& pair : kOppositePairs) {
        if (down[pair[0]] && down[pair[1]]) {
            down[pair[0]] = false;
            down[pair[1]] = false;
        }
    }

    // 7. Long cancel.
    bool long_cancel = false;
    // Has to follow the pairs, whose result it reads, and precede the releases and presses, which
    // use its answer and the key states it may reset.
    LongCancelStep(down, mask, x, y, &long_cancel);

    // 8. Releases.
    for (std::int32_t id = 1; id <= Input_WheelDown; ++id) {
        if (down[id] || keyState[id] == 1)
            continue;
        // Step 9 keeps back the press of Cancel while a long cancel is possible, so a short tap is
        // reported here, on release, as a press. State 0 goes to 1 silently, as no press was sent
        // for it.
        if (keyState[id] == 2)
            queue(id, mask | (id == Input_Cancel && long_cancel ? kEventPress : 0));
        keyState[id] = 1;
    }

    // 9. Presses and repeats.
    for (std::int32_t id = 1; id <= Input_WheelDown; ++id) {
        if (!down[id])
            continue;
        if (id == Input_Cancel && long_cancel) {
            // Marked as held without an event, so that step 8 can notice the release.
            if (keyState[id] == 1)
                keyState[id] = 2;
            continue;
        }
        if (keyState[id] == 1) {
            keyState[id] = 2;
            repeatDeadline[id] = now + di.repeat_delay;
            queue(id, mask | kEventPress);
        } else if (keyState[id] == 2 && now >= repeatDeadline[id]) {
            // A late frame moves the next deadline by half its lateness.
            const double old = repeatDeadline[id];
            // With an interval of 0.05, a deadline of 10.00 met at 10.02 gives 10.06. At most one
            // repeat per key is queued in a frame, however late it is.
            repeatDeadline[id] = old + di.repeat_interval + (now - old) * 0.5;
            queue(id, mask | kEventRepeat);
        }
    }

    // 10. Wheel.
    const std::int32_t threshold = di.wheel_half_step;
    if (threshold > 0 && tavrin::input_info::wheel_enabled()) {
        const auto wheel_step = [&](std::int32_t id) {
            if (keyState[id] == 2) {
                queue(id, mask | kEventRepeat);
            } else {
                queue(id, mask | kEventPress);
                queue(id, mask);
            }
        };
        const std::int32_t restart = di.wheel_restart;
        wheelAccumulator += di.mouse_state.wheel;
        // The accumulator restarts on the far side instead of keeping the excess, so a frame gives
        // at most one step each way. With threshold 60 and restart 40, a turn of 120 gives one
        // step up and leaves -40; a further 120 makes 80 and the next step, while a step back
        // needs only 21.
        if (wheelAccumulator < -threshold) {
            wheelAccumulator = restart;
            wheel_step(Input_WheelDown);
        }
        if (wheelAccumulator > threshold) {
            wheelAccumulator = -restart;
            wheel_step(Input_WheelUp);
        }
    }

    // 11. Dispatch.
    collectedChanger_.reset();
    while (!events.empty()) {
        // Handlers may open, close or reorder menus, so the front group is read again for each
        // event.
        SortIfDirty();
        if (entries.empty() || !entries.front().item) {
            events.clear();
            break;
        }
        const std::uint32_t group = entries.front().item->group;
        const EventRecord event = events.front();
        // Removed before the dispatch, since a handler that calls ResetInput empties the queue.
        events.pop_front();
        DispatchEvent(event, group);
    }

    // 12. Pointer shape.
    const std::shared_ptr<CHasChangeMouseCursor> changer = std::move(collectedChanger_);
    collectedChanger_.reset();
    if (pointerOverWidget)
        PointerShapeStep(changer);
    else
        NoHoverStep();
}

void CWidgets::DispatchEvent(const EventRecord& event, std::uint32_t group) {
    CCriticalSectionScope lock(GetWidgetsLock());
    std::uint32_t flags = 0;
    Walk(true, [&](CWidget* w) {
        // A widget made by the handler of an earlier event has not been drawn yet, so it gets no
        // input in this frame.
        if (!w->IsEnabled() || w->group != group || !DrawnLastFrame(w))
            return false;
        const std::shared_ptr<CWidget> hold = w->weak_from_this().lock();
        const std::uint32_t out = w->HandleInput(event, flags);
        // Replaced, not merged: kHandled from one widget reaches those further back only if each
        // one in between returns it. A handled event is still offered to the rest of the layer.
        flags = out | kSeenInFront;
        if (out & kPointerHit) {
            pointerOverWidget = true;
            if (!collectedChanger_ && hold) {
                if (auto* part = dynamic_cast<CHasChangeMouseCursor*>(hold.get());
                    part && part->changeCursor) {
                    // Shares the widget's ownership while pointing at its mix-in, so hoverChanger,
                    // a weak pointer made from this, expires with the widget. The first hit with a
                    // changer wins for all events of the frame.
                    collectedChanger_ = std::shared_ptr<CHasChangeMouseCursor>(hold, part);
                }
            }
        }
        return false;
    });
}

void CWidgets::PointerShapeStep(const std::shared_ptr<CHasChangeMouseCursor>& changer) {
    // A changer is collected only when an event hits a widget, so under a still pointer `changer`
    // is null and the previous one is asked again. Shape 2 is the fallback when no changer set a
    // shape.
    const std::shared_ptr<CHasChangeMouseCursor> previous = hoverChanger.lock();
    if (changer) {
        if (previous && previous != changer && previous->changeCursor)
            previous->changeCursor(false);
        hoverChanger.reset();
        if (changer->changeCursor) {
            hoverChanger = changer;
            if (changer->changeCursor(true))
                return;
        }
    } else if (previous && previous->changeCursor && previous->changeCursor(true)) {
        return;
    }
    MenuShell().SetCursorShape(2);
}

void CWidgets::NoHoverStep() {
    if (const std::shared_ptr<CHasChangeMouseCursor> previous = hoverChanger.lock()) {
        // Let go of first, so that the changer is told just once that the pointer left.
        hoverChanger.reset();
        if (previous->changeCursor && previous->changeCursor(false))
            return;
    }
    MenuShell().SetCursorShape(1);
}

// Turns a hold of Cancel or the right button into a long cancel when the front widget wants one.
// Pressed at 10.0 from the armed state, the deadline is 10.5. Let go at 10.2, it stays a tap.
// Still held at 10.5, the event is queued and the deadline becomes infinity, which makes the
// answer false for the rest of the hold.
void CWidgets::LongCancelStep(const bool down[kInputSlots], std::uint32_t mask, std::int32_t x,
                              std::int32_t y, bool* long_cancel) {
    MenuGlobals& g = Globals();
    CCriticalSectionScope lock(g.longCancelLock);
    const std::shared_ptr<CLongCancel> lc = g.longCancel.lock();
    *long_cancel = false;
    if (!lc)
        return;
    const double now = GetHighResolutionTime();
    SortIfDirty();
    CWidget* front = entries.empty() ? nullptr : entries.front().item;
    const bool timing_over = lc->state > 0 && std::isinf(lc->deadline);
    *long_cancel = front && front->WantsLongCancel() && !timing_over;

    const bool cancel = down[Input_Cancel];
    const bool right = down[Input_MouseRight];
    if (cancel || right) {
        if (!*long_cancel)
            return;
        // Only the first frame of a hold starts the clock; restarting it in every frame would
        // never let it run out.
        if (lc->state < 0)
            lc->deadline = now + kLongCancelSeconds;
        lc->state = 1;
        if (now < lc->deadline)
            return;
        if (cancel) {
            events.push_back(EventRecord{Input_Cancel, mask | kEventPress, x, y});
        } else {
            events.push_back(EventRecord{Input_MouseRight, mask | kEventPress, x, y});
            events.push_back(EventRecord{Input_MouseRight, mask, x, y});
        }
        // State 0 keeps the rest of the hold silent in TranslateInput: no repeat, and no release
        // event when the key comes up.
        keyState[Input_Cancel] = 0;
        keyState[Input_MouseRight] = 0;
        // Fired once: the rest of this hold is ordinary.
        lc->deadline = kInfinity;
        return;
    }
    // The answer was worked out above from the old deadline, so the frame of a short release still
    // reports true and step 8 can send the withheld press.
    if (lc->state > 0)
        lc->deadline = kInfinity;
    lc->state = -1;
}

}  // namespace menu2
