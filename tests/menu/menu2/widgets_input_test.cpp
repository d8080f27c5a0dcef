/*
 * Feeds made-up keys, buttons, stick positions, wheel deltas and clock times to the menu and
 * checks the events that reach the widgets. A test sets the raw input, runs a frame and reads what
 * the widget received, so anything that must be seen as a change needs a frame of its own. A
 * widget receives input only once an earlier frame has drawn it, which is why the helpers run
 * frames before the test proper. The last group adds the long cancel, a shared object that holds
 * back a cancel press until it proves to be a tap or a hold.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/store/registry.h"
#include "menu/menu_fixture.h"
#include "platform/win32_input.h"
#include "platform/win32_types.h"

namespace {

using menu_testing::MenuTest;
using menu_testing::Received;
using menu_testing::TestWidget;
using namespace menu2;

class MenuInput : public MenuTest {
protected:
    // One widget, drawn once and with the start-up events taken away.
    std::shared_ptr<TestWidget> Ready() {
        auto w = Make("w");
        // The first frame draws the widget, which makes it eligible for input. The second delivers
        // the start-up events, and these are then thrown away.
        Frame();
        Frame();
        w->received.clear();
        return w;
    }
    // The key events (not pointer moves) of one frame.
    std::vector<Received> KeyFrame(const std::shared_ptr<TestWidget>& w) {
        // The list is emptied first, so the result holds this frame's events and nothing older.
        // Wheel and mouse button events stay in; only pointer moves are filtered out.
        w->received.clear();
        Frame();
        std::vector<Received> keys;
        for (const Received& r : w->received) {
            if (r.event.id != Input_MouseMove)
                keys.push_back(r);
        }
        return keys;
    }
};

// Left and Right held together cancel out: Left is released and Right is never reported. Once
// Right goes up, Left counts as a new press although the key was never let go.
TEST_F(MenuInput, HoldingLeftThenRightReleasesLeftAndSaysNothingForRight) {
    auto w = Ready();
    Key(VK_LEFT, true);
    auto events = KeyFrame(w);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event.id, Input_Left);
    EXPECT_EQ(events[0].event.flags, kEventPress);
    Key(VK_RIGHT, true);
    events = KeyFrame(w);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event.id, Input_Left);
    // kEventRepeat includes the kEventPress bit, so masking with it tells three cases apart: zero
    // is a release, kEventPress alone is a first press, and the full value is a repeat.
    EXPECT_EQ(events[0].event.flags & kEventRepeat, 0u);  // a release
    Key(VK_RIGHT, false);
    events = KeyFrame(w);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event.id, Input_Left);
    EXPECT_EQ(events[0].event.flags, kEventPress);
}

// The key is already down when the widget is made. It gives no press and no repeat, and letting it
// go gives no release either, as no press was ever reported.
TEST_F(MenuInput, AKeyHeldAcrossTheFirstMenuIsSilentTillPressedAgain) {
    Key(VK_RETURN, true);
    auto w = Ready();
    EXPECT_TRUE(KeyFrame(w).empty());
    Key(VK_RETURN, false);
    EXPECT_TRUE(KeyFrame(w).empty());
    Key(VK_RETURN, true);
    const auto events = KeyFrame(w);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event.id, Input_Decide);
    EXPECT_EQ(events[0].event.flags, kEventPress);
}

TEST_F(MenuInput, RepeatsComeAfterTheDelayAndALateFrameStretchesByHalfItsLateness) {
    auto w = Ready();
    SetTime(1.0);
    Key(VK_DOWN, true);
    ASSERT_EQ(KeyFrame(w).size(), 1u);  // the press; next at 1.5
    SetTime(1.49);
    EXPECT_TRUE(KeyFrame(w).empty());
    SetTime(1.5);
    auto events = KeyFrame(w);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event.flags, kEventRepeat);  // next at 1.6
    SetTime(1.7);                                    // 0.1 late: next at 1.75
    // The late frame still gives a single repeat; missed ones are not made up in a burst.
    ASSERT_EQ(KeyFrame(w).size(), 1u);
    SetTime(1.74);
    EXPECT_TRUE(KeyFrame(w).empty());
    SetTime(1.75);
    EXPECT_EQ(KeyFrame(w).size(), 1u);
}

// Runs a table of raw inputs against a single widget. Each entry's function takes the up or down
// state, so a combination such as Shift with Page Up is pressed and let go by the same code.
TEST_F(MenuInput, KeysAndButtonsMapToTheirInputs) {
    struct Case {
        const char* name;
        std::function<void(bool)> press;
        std::int32_t id;
    };
    const Case cases[] = {
        {"numpad 8", [this](bool d) { Key(VK_NUMPAD8, d); }, Input_Up},
        {"page up", [this](bool d) { Key(VK_PRIOR, d); }, Input_PageUp},
        {"shift page up",
         [this](bool d) {
             Key(VK_LSHIFT, d);
             Key(VK_PRIOR, d);
         },
         Input_PageLeft},
        {"shift end",
         [this](bool d) {
             Key(VK_RSHIFT, d);
             Key(VK_END, d);
         },
         Input_Last},
        {"shift tab",
         [this](bool d) {
             Key(VK_LSHIFT, d);
             Key(VK_TAB, d);
         },
         Input_PrevMenu},
        {"tab", [this](bool d) { Key(VK_TAB, d); }, Input_NextMenu},
        {"pad A key", [this](bool d) { Key(0xC3, d); }, Input_Decide},
        {"space", [this](bool d) { Key(VK_SPACE, d); }, Input_Cancel},
        {"pad 3", [this](bool d) { PadButton(3, d); }, Input_Decide},
        {"pad 2", [this](bool d) { PadButton(2, d); }, Input_Cancel},
        {"pad 5", [this](bool d) { PadButton(5, d); }, Input_PageDown},
        {"pad 6", [this](bool d) { PadButton(6, d); }, Input_PrevMenu},
        {"mouse 4", [this](bool d) { MouseButton(3, d); }, Input_PageDown},
        {"mouse 5", [this](bool d) { MouseButton(4, d); }, Input_PageUp},
        {"left button", [this](bool d) { MouseButton(0, d); }, Input_MouseLeft},
    };
    auto w = Ready();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.press(true);
        const auto events = KeyFrame(w);
        // The input is let go and given a frame whose events are ignored. Without it the next case
        // would start with the old input still down and could see its release or repeat.
        c.press(false);
        KeyFrame(w);
        // One event in all, so in the Shift cases Shift changes the meaning of the other key
        // without giving an event itself.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].event.id, c.id);
        // Only the press bits are compared, since cases with a modifier held may carry further
        // flags.
        EXPECT_EQ(events[0].event.flags & kEventRepeat, kEventPress);
    }
}

// Four inputs go down together, yet a single event comes out. Control, Alt and the middle button
// show up as flag bits on it.
TEST_F(MenuInput, TheMaskCarriesModifiersAndButtons) {
    auto w = Ready();
    Key(VK_RCONTROL, true);
    Key(VK_LMENU, true);
    MouseButton(2, true);
    Key(VK_UP, true);
    const auto events = KeyFrame(w);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event.flags, kEventPress | kEventControl | kEventAlt | kEventMouseMiddle);
    // Key events carry the pointer position too, here the one the fixture starts with.
    EXPECT_EQ(events[0].event.x, 10);
    EXPECT_EQ(events[0].event.y, 20);
}

// Only one direction is active at a time. With both axes at 700 the tie between Right and Down
// goes to Down, and a change of direction sends the release of the old one before the press of the
// new one.
TEST_F(MenuInput, TheStickAtFortyFiveDegreesBetweenRightAndDownIsDown) {
    auto w = Ready();
    input_->pad.joy.lX = 700;
    input_->pad.joy.lY = 700;
    auto events = KeyFrame(w);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event.id, Input_Down);
    input_->pad.joy.lX = -700;
    input_->pad.joy.lY = 0;
    events = KeyFrame(w);
    ASSERT_EQ(events.size(), 2u);  // Down released, Left pressed
    EXPECT_EQ(events[1].event.id, Input_Left);
    input_->pad.joy.lX = 200;  // inside half the range
    events = KeyFrame(w);
    ASSERT_EQ(events.size(), 1u);
    // At 200 the stick counts as centred, so Left is released and no other direction takes its
    // place.
    EXPECT_EQ(events[0].event.flags & kEventRepeat, 0u);
}

// Deflections of 900 are well past the 700 that counts as a direction in the stick test, yet a
// bound of zero silences them. The upper bound is tried with x to the right, then the lower bound
// with y upwards.
TEST_F(MenuInput, AnAxisRangeWithAZeroBoundLeavesThatAxisCentred) {
    auto w = Ready();
    input_->axis_max = 0;
    input_->pad.joy.lX = 900;
    input_->pad.joy.lY = 0;
    EXPECT_TRUE(KeyFrame(w).empty());
    input_->axis_min = 0;
    input_->pad.joy.lY = -900;
    EXPECT_TRUE(KeyFrame(w).empty());
}

TEST_F(MenuInput, OneWheelNotchGivesOneStep) {
    auto w = Ready();
    for (int notch = 0; notch < 3; ++notch) {
        SCOPED_TRACE(notch);
        input_->mouse_state.wheel = 120;
        const auto events = KeyFrame(w);
        // A wheel has no held state, so a step sends its press and its release in the same frame.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].event.id, Input_WheelUp);
        EXPECT_EQ(events[0].event.flags, kEventPress);
        EXPECT_EQ(events[1].event.flags, 0u);
    }
    input_->mouse_state.wheel = -120;
    const auto events = KeyFrame(w);
    // The accumulator stood at -59: down by one notch is one step.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event.id, Input_WheelDown);
}

// Small deltas add up across frames. Two of them, 60 units, are not enough, but the third makes 90
// and gives the first step before a whole notch of 120. After that a step takes four more deltas,
// or 120 units, hence frames 3, 7 and 11.
TEST_F(MenuInput, ThirtyUnitDeltasStepAtTheThirdThenEveryFourth) {
    auto w = Ready();
    std::vector<int> steps;
    for (int i = 1; i <= 11; ++i) {
        input_->mouse_state.wheel = 30;
        if (!KeyFrame(w).empty())
            steps.push_back(i);
    }
    EXPECT_EQ(steps, (std::vector<int>{3, 7, 11}));
}

TEST_F(MenuInput, WheelEnableOffGivesNoSteps) {
    auto w = Ready();
    const std::uint32_t off = 0;
    // Written after the widget has already had its frames, so the setting must take effect without
    // a restart of the menu. The value is passed by address and size, which is why it needs a
    // variable.
    ASSERT_TRUE(RegWriteValue(u"main", u"WheelEnable", REG_DWORD, &off, sizeof off));
    input_->mouse_state.wheel = 120;
    EXPECT_TRUE(KeyFrame(w).empty());
}

TEST_F(MenuInput, AnInactiveWindowGivesPointerlessCoordinates) {
    auto w = Ready();
    active_ = false;
    Key(VK_UP, true);
    // A plain frame, because KeyFrame would drop the pointer move this test is about.
    Frame();
    ASSERT_FALSE(w->received.empty());
    for (const Received& r : w->received) {
        EXPECT_EQ(r.event.x, kPointerInactive);
        EXPECT_EQ(r.event.y, kPointerInactive);
    }
    // Going from real coordinates to kPointerInactive counts as a pointer move, and that event
    // comes before any key event of the frame.
    EXPECT_EQ(w->received.front().event.id, Input_MouseMove);
}

TEST_F(MenuInput, AForcedPointerEventFollowsAReset) {
    auto w = Make("w");
    Frame();
    Frame();
    w->received.clear();
    Frame();  // no movement: nothing
    EXPECT_TRUE(w->received.empty());
    // The pointer has not moved since the last frame, so the single event that follows can come
    // only from this flag.
    Widgets().forcePointerEvent = true;
    Frame();
    ASSERT_EQ(w->received.size(), 1u);
    EXPECT_EQ(w->received[0].event.flags & kEventForced, kEventForced);
}

// Each of the three silent widgets misses one condition: low is in a lower group, off is disabled,
// and fresh was made after the last draw. Only top meets them all.
TEST_F(MenuInput, OnlyEnabledWidgetsOfTheFrontGroupDrawnLastFrameGetEvents) {
    auto low = Make("low");
    auto top = Make("top");
    Widgets().NewTopGroup(top.get());
    auto off = Make("off");  // joins the top group
    off->enabled = false;
    Frame();
    Frame();
    auto fresh = Make("fresh");
    low->received.clear();
    top->received.clear();
    Key(VK_UP, true);
    Frame();
    EXPECT_TRUE(low->received.empty());
    EXPECT_TRUE(off->received.empty());
    EXPECT_TRUE(fresh->received.empty());
    ASSERT_EQ(top->received.size(), 1u);
    EXPECT_EQ(top->received[0].event.id, Input_Up);
}

// The walk goes from front to back and passes along the result of the widget in front. Front
// starts with 0; back still gets the event although front reported it handled, with kSeenInFront
// added to front's two flags.
TEST_F(MenuInput, EachWidgetGetsTheFlagsOfTheOneInFrontWithBitFour) {
    auto back = Make("back");
    auto front = Make("front");
    front->result = kHandled | kPointerHit;
    back->result = 0;
    Frame();
    Frame();
    front->received.clear();
    back->received.clear();
    Key(VK_UP, true);
    Frame();
    ASSERT_EQ(front->received.size(), 1u);
    ASSERT_EQ(back->received.size(), 1u);
    EXPECT_EQ(front->received[0].inFlags, 0u);
    EXPECT_EQ(back->received[0].inFlags, kHandled | kPointerHit | kSeenInFront);
}

TEST_F(MenuInput, PointerShapesTwoOverAWidgetAndOneOffIt) {
    auto w = Ready();
    // Only pointer moves left of x = 50 count as a hit, so the positions 30 and 80 stand for on
    // and off the widget.
    w->onInput = [](const EventRecord& e, std::uint32_t) {
        return e.id == Input_MouseMove && e.x < 50 ? kPointerHit : 0u;
    };
    shapes_.clear();
    pointer_x_ = 30;
    Frame();
    ASSERT_FALSE(shapes_.empty());
    EXPECT_EQ(shapes_.back(), 2);
    // The shell keeps the chosen shape as well as passing it on.
    EXPECT_EQ(menu2::MenuShell().CursorShape(), 2);
    pointer_x_ = 80;
    Frame();
    EXPECT_EQ(shapes_.back(), 1);
}

TEST_F(MenuInput, AChangerThatSetsTheShapeItselfIsCalledOnEnterAndLeave) {
    auto w = Ready();
    std::vector<bool> calls;
    w->changeCursor = [&calls](bool entering) {
        calls.push_back(entering);
        // Returning true says the widget has set the shape itself, so no shape may be set for it
        // on entering or on leaving.
        return true;
    };
    w->onInput = [](const EventRecord& e, std::uint32_t) {
        return e.id == Input_MouseMove && e.x < 50 ? kPointerHit : 0u;
    };
    shapes_.clear();
    pointer_x_ = 30;
    Frame();
    pointer_x_ = 80;
    Frame();
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
    EXPECT_TRUE(shapes_.empty());
}

// --- Long cancel --------------------------------------------------------------------

class LongCancel : public MenuInput {
protected:
    std::shared_ptr<TestWidget> ReadyWithLongCancel() {
        auto w = Ready();
        w->wantsLongCancel = true;
        // The order matters: the long cancel has to exist before the next frame, and that frame
        // has to see cancel up. Otherwise the first press of a test would count as one held from
        // before and be ignored.
        CWidget::HoldLongCancel(holder_, true);
        Frame();  // cancel up once: armed
        w->received.clear();
        return w;
    }
    // Counts first presses of one input; repeats and releases do not match after the mask. Each
    // comparison adds 0 or 1.
    static int Presses(const std::vector<Received>& events, std::int32_t id) {
        int n = 0;
        for (const Received& r : events)
            n += r.event.id == id && (r.event.flags & kEventRepeat) == kEventPress;
        return n;
    }
    // The menu keeps only a weak reference to the long cancel, so this member keeps it alive for
    // the whole test.
    std::shared_ptr<CLongCancel> holder_;
};

// The fixture's own holder is left empty here, so a and b are the only owners and the object goes
// when the second lets go.
TEST_F(LongCancel, HoldersShareOneAndItGoesWithTheLast) {
    std::shared_ptr<CLongCancel> a;
    std::shared_ptr<CLongCancel> b;
    CWidget::HoldLongCancel(a, true);
    CWidget::HoldLongCancel(b, true);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->state, 0);
    CWidget::HoldLongCancel(a, false);
    CWidget::HoldLongCancel(b, false);
    EXPECT_TRUE(menu2::Globals().longCancel.expired());
}

// The press at 1.0 is held back, since it could still become a hold. The release after 0.2 s,
// short of the 0.5 s limit, decides for a tap, and one press is sent with no release after it.
TEST_F(LongCancel, ATapArrivesAsOnePressAtRelease) {
    auto w = ReadyWithLongCancel();
    SetTime(1.0);
    Key(VK_ESCAPE, true);
    EXPECT_TRUE(KeyFrame(w).empty());
    SetTime(1.2);
    Key(VK_ESCAPE, false);
    const auto events = KeyFrame(w);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event.id, Input_Cancel);
    EXPECT_EQ(events[0].event.flags, kEventPress);
}

// The key goes down at 2.0, so the hold is complete at 2.5 and the press comes then. The events of
// all the other frames are gathered in one list that must stay empty: no early press, no repeats,
// and no release at 4.1.
TEST_F(LongCancel, AHoldArrivesAsOnePressAtHalfASecond) {
    auto w = ReadyWithLongCancel();
    SetTime(2.0);
    Key(VK_ESCAPE, true);
    std::vector<Received> all;
    for (double t : {2.0, 2.3, 2.49}) {
        SetTime(t);
        const auto events = KeyFrame(w);
        all.insert(all.end(), events.begin(), events.end());
    }
    EXPECT_TRUE(all.empty());
    SetTime(2.5);
    auto events = KeyFrame(w);
    EXPECT_EQ(Presses(events, Input_Cancel), 1);
    for (double t : {2.6, 3.5, 4.0}) {
        SetTime(t);
        const auto later = KeyFrame(w);
        all.insert(all.end(), later.begin(), later.end());
    }
    Key(VK_ESCAPE, false);
    SetTime(4.1);
    const auto release = KeyFrame(w);
    all.insert(all.end(), release.begin(), release.end());
    EXPECT_TRUE(all.empty());
}

TEST_F(LongCancel, TheRightButtonAloneGivesAPressAndARelease) {
    auto w = ReadyWithLongCancel();
    SetTime(5.0);
    MouseButton(1, true);
    auto events = KeyFrame(w);
    EXPECT_EQ(Presses(events, Input_MouseRight), 1);  // the ordinary press
    SetTime(5.5);
    events = KeyFrame(w);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event.id, Input_MouseRight);
    EXPECT_EQ(events[0].event.flags & kEventRepeat, kEventPress);
    EXPECT_EQ(events[1].event.id, Input_MouseRight);
    EXPECT_EQ(events[1].event.flags & kEventRepeat, 0u);
    MouseButton(1, false);
    SetTime(5.6);
    EXPECT_TRUE(KeyFrame(w).empty());
}

// Escape is already down when the long cancel is made, so it was never seen up and is not armed.
// The frames run to 2.2, far beyond half a second, without a cancel press.
TEST_F(LongCancel, ANewLongCancelIgnoresTheCancelHeldNow) {
    auto w = Ready();
    w->wantsLongCancel = true;
    Key(VK_ESCAPE, true);
    KeyFrame(w);  // an ordinary press: no long cancel yet
    CWidget::HoldLongCancel(holder_, true);
    std::vector<Received> all;
    for (double t : {1.0, 1.6, 2.2}) {
        SetTime(t);
        const auto events = KeyFrame(w);
        all.insert(all.end(), events.begin(), events.end());
    }
    EXPECT_EQ(Presses(all, Input_Cancel), 0);
}

TEST_F(LongCancel, SuspendKeepsTheHeldCancelFromBecomingALongCancel) {
    auto w = ReadyWithLongCancel();
    SetTime(1.0);
    Key(VK_ESCAPE, true);
    KeyFrame(w);
    CWidget::SuspendLongCancel();
    EXPECT_EQ(holder_->state, 1);
    std::vector<Received> all;
    for (double t : {1.3, 1.6, 2.0}) {
        SetTime(t);
        const auto events = KeyFrame(w);
        all.insert(all.end(), events.begin(), events.end());
    }
    EXPECT_EQ(Presses(all, Input_Cancel), 0);
}

// The long cancel still exists, but the widget's own wish decides. The press arrives at once at
// 1.0, and holding past 0.5 s adds no second one.
TEST_F(LongCancel, AFrontWidgetThatDoesNotWantItGetsOrdinaryCancels) {
    auto w = ReadyWithLongCancel();
    w->wantsLongCancel = false;
    SetTime(1.0);
    Key(VK_ESCAPE, true);
    EXPECT_EQ(Presses(KeyFrame(w), Input_Cancel), 1);
    SetTime(1.6);
    EXPECT_EQ(Presses(KeyFrame(w), Input_Cancel), 0);
}

}  // namespace
