/*
 * Checks the button bar of the message window, the icon for automatic and skip mode, and the
 * fading of the window itself. The bar reaches keys, mouse, flags and menus through a host
 * interface, so a fake host feeds it one frame of input at a time and records the sounds and
 * actions that come back. The mode icon drives a fake sprite in the same way, and the tests report
 * the end of an animation by hand. The display tests need no host: they call the show and hide
 * functions on a plain state structure.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/win32_input.h"
#include "script/message/window_bar.h"
#include "script/message/window_display.h"

namespace {

// The scenario side of the bar: a horizontal bar of eight 40 x 30 buttons
// at the bottom of a 1280 x 720 screen, input given per frame.
class FakeHost : public WindowBarHost {
public:
    // Flags are present or absent by number; a test sets them in the container, and the bar can
    // remove them through the call below.
    bool SystemFlag(int flag) override { return flags.count(flag) != 0; }
    void ClearSystemFlag(int flag) override { flags.erase(flag); }
    bool TopProcessIsScript() override { return true; }
    bool SystemWindowOpen() override { return system_window; }
    bool SaveOrLoadMenuOpen() override { return false; }
    bool MessageWasRead() override { return read; }
    bool AllMenusHidden() override { return true; }
    bool MessageWindowReady() override { return true; }
    bool LinksExist() override { return false; }
    bool MainWindowForeground() override { return true; }
    // One entry by default, so an empty backlog is never the reason for the Log button refusing.
    std::size_t BacklogEntries() override { return backlog_entries; }
    bool BacklogShown() override { return backlog_shown; }
    void OpenBacklog() override { backlog_shown = true; }
    void CloseBacklog() override { backlog_shown = false; }
    bool ToggleSystemMenu() override { return true; }
    bool CloseSystemWindows() override { return false; }
    void OpenSaveMenu() override { actions.push_back("save"); }
    void OpenLoadMenu() override { actions.push_back("load"); }
    void QuickSave() override { actions.push_back("qsave"); }
    void QuickLoad() override { actions.push_back("qload"); }
    void CancelPointerGlide() override {}
    void PlaySound(const char16_t* name) override { sounds.emplace_back(name); }
    // Buttons are 40 wide and 50 apart, so button 2 spans x 200 to 240. Numbers outside the bar
    // return false and leave the rectangle untouched.
    bool ButtonRect(int button, RECT* rect) override {
        if (button < 0 || button >= kButtonNone)
            return false;
        *rect = RECT{100 + 50 * button, 680, 140 + 50 * button, 710};
        return true;
    }
    bool ButtonEnabled(int button) override { return disabled.count(button) == 0; }
    int ButtonState(int button) override { return states[button]; }
    void SetButtonState(int button, int state) override { states[button] = state; }
    void RefreshButtonHover() override {}
    int BarSide() override { return 2; }
    // Runs from the left edge of button 0 to the right edge of button 7, 100 + 50 x 7 + 40 = 490.
    // Its bottom is 10 pixels above the screen's, which the hot area test relies on.
    RECT BarFrameRect() override { return RECT{100, 680, 490, 710}; }
    void ApplyBarOpacity(double) override {}
    void ModesChanged() override {}
    bool KeyDown(int vk) override { return down.count(vk) != 0; }
    bool KeyTriggered(int vk) override { return triggered.count(vk) != 0; }
    // Shares its set with the trigger, so a key given for one frame answers both questions.
    bool KeyRepeated(int vk) override { return triggered.count(vk) != 0; }
    bool CustomKeyTriggered(int) override { return false; }
    bool PadButtonDown(int) override { return false; }
    bool PadButtonTriggered(int) override { return false; }
    float PadStickX() override { return 0.0f; }
    bool MouseLeftTriggered() override { return mouse_press; }
    bool MouseLeftReleased() override { return mouse_release; }
    POINT Pointer() override { return pointer; }
    // Moves at once without a glide, so a test can read the new position right after the call.
    bool MovePointer(POINT to, bool) override {
        pointer = to;
        return true;
    }
    std::int32_t WheelAccumulator() override { return wheel; }
    std::int32_t WheelHalfNotch() override { return 60; }
    double WheelHoldOff() override { return 0.0; }
    std::int32_t ScreenWidth() override { return 1280; }
    std::int32_t ScreenHeight() override { return 720; }
    double ScreenScale() override { return 1.0; }

    // Ends the frame's input.
    void NextFrame() {
        // Triggers and mouse edges last one frame. Keys in the down set stay held until a test
        // takes them out.
        triggered.clear();
        mouse_press = mouse_release = false;
    }

    std::set<int> flags;
    std::set<int> disabled;
    std::set<int> down;
    std::set<int> triggered;
    bool system_window = false;
    bool read = false;
    std::size_t backlog_entries = 1;
    bool backlog_shown = false;
    bool mouse_press = false;
    bool mouse_release = false;
    // Well above the bar, so no button is under the pointer unless a test puts it there.
    POINT pointer{640, 300};
    // One short of the half notch and upwards, so the wheel has no say in the other tests.
    std::int32_t wheel = 59;
    int states[8] = {};
    std::vector<std::string> actions;
    std::vector<std::u16string> sounds;
};

class WindowBarTest : public ::testing::Test {
protected:
    // Starts on a page that waits with the bar fully visible, the state in which its buttons
    // react.
    WindowBarTest() : bar_(host_, WindowBarSettings{}) {
        bar_.State().page_wait = true;
        bar_.State().opacity = 1.0;
    }
    // Button 0, for instance, gives (120, 695).
    POINT CentreOf(int button) {
        RECT r{};
        host_.ButtonRect(button, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The bar is built on this host, so the host has to be declared first.
    FakeHost host_;
    WindowBar bar_;
};

// The press is accepted and heard even when the latch stays off; the message has to be read before
// the latch goes on.
TEST_F(WindowBarTest, SkipOnAnUnreadMessageStaysOffUnlessUnseenMaySkip) {
    EXPECT_TRUE(bar_.PressWindowButton(kButtonSkip, true));
    EXPECT_EQ(host_.sounds, std::vector<std::u16string>{u"se001"});
    EXPECT_FALSE(bar_.State().skip_latch);
    EXPECT_FALSE(bar_.IsSkipRequested());
    host_.read = true;
    bar_.PressWindowButton(kButtonSkip, true);
    EXPECT_TRUE(bar_.State().skip_latch);
    EXPECT_TRUE(bar_.State().skip_now);
    EXPECT_TRUE(bar_.IsSkipRequested());
    host_.read = false;
    // An unread message may be skipped from here on, so it's the toggle, not the unread rule, that
    // switches the latch off below.
    bar_.Settings().skip_unseen = true;
    bar_.PressWindowButton(kButtonSkip, true);
    EXPECT_FALSE(bar_.State().skip_latch);  // toggled back off
}

// The flag is looked at when skipping is asked for: the same state gives no skip while flag 8
// stands and a skip once it is gone. The Log button is refused at the press itself, with another
// sound and a false result.
TEST_F(WindowBarTest, FlagEightForbidsSkipTheControlKeyAndTheLog) {
    host_.flags.insert(8);
    host_.read = true;
    bar_.PressWindowButton(kButtonSkip, true);
    EXPECT_FALSE(bar_.State().skip_now);
    host_.down.insert(VK_CONTROL);
    EXPECT_FALSE(bar_.IsSkipRequested());
    // Drops the sound of the Skip press, so the list compared below holds that of the Log button
    // alone.
    host_.sounds.clear();
    EXPECT_FALSE(bar_.PressWindowButton(kButtonLog, true));
    EXPECT_EQ(host_.sounds, std::vector<std::u16string>{u"se003"});
    EXPECT_FALSE(host_.backlog_shown);
    host_.flags.erase(8);
    EXPECT_TRUE(bar_.IsSkipRequested());  // the latch itself was set
}

// Flag 24 stands for a Control key that was already down. It blocks skipping until a check finds
// the key up, and that check also clears the flag, so a new press works again. Flag 20 blocks the
// key for as long as it is set.
TEST_F(WindowBarTest, AHeldControlKeyIsIgnoredUntilReleased) {
    host_.flags.insert(24);
    host_.down.insert(VK_CONTROL);
    EXPECT_FALSE(bar_.IsSkipRequested());
    host_.down.clear();
    // This call sees the key released and removes the flag; without it the next press would still
    // be ignored.
    EXPECT_FALSE(bar_.IsSkipRequested());
    EXPECT_EQ(host_.flags.count(24), 0u);
    host_.down.insert(VK_CONTROL);
    EXPECT_TRUE(bar_.IsSkipRequested());
    host_.flags.insert(20);
    EXPECT_FALSE(bar_.IsSkipRequested());
}

TEST_F(WindowBarTest, EnterBelowNineTenthsOpacityDoesNothingButLeftStillMoves) {
    host_.pointer = CentreOf(kButtonSave);
    bar_.State().pointer_mode = 1;
    bar_.State().opacity = 0.5;
    // One frame of input: the trigger stays set until NextFrame clears it, and without that the
    // Enter key would still count when Left is tested.
    host_.triggered.insert(VK_RETURN);
    bool handled = false;
    bool inside = false;
    bar_.HandleWindowButtonInput(handled, inside);
    EXPECT_FALSE(handled);
    EXPECT_TRUE(host_.actions.empty());
    host_.NextFrame();
    host_.triggered.insert(VK_LEFT);
    bar_.HandleWindowButtonInput(handled, inside);
    EXPECT_TRUE(handled);
    EXPECT_EQ(host_.pointer.x, CentreOf(kButtonMenu).x);
    // At full opacity Enter presses the focused button and leaves the bar.
    host_.NextFrame();
    bar_.State().opacity = 1.0;
    host_.triggered.insert(VK_RETURN);
    // The flag is passed in by reference and still holds true from the last call, so it is reset
    // to show what this one does.
    handled = false;
    bar_.HandleWindowButtonInput(handled, inside);
    EXPECT_TRUE(handled);
    // The pointer is parked 24 pixels above the top of the bar's frame, at 656, so it no longer
    // rests on a button.
    EXPECT_EQ(host_.pointer.y, 680 - 24);
}

// A click counts when press and release hit the same button. The press puts the button into state
// 2, and the release puts it back to 0 wherever it happens; moved from Save to Load, it runs
// neither.
TEST_F(WindowBarTest, PressingSaveAndReleasingOnLoadRunsNothing) {
    host_.pointer = CentreOf(kButtonSave);
    host_.mouse_press = true;
    bool handled = false;
    bool inside = false;
    bar_.HandleWindowButtonInput(handled, inside);
    EXPECT_EQ(host_.states[kButtonSave], 2);
    EXPECT_TRUE(handled) << "a press on a button does not also turn the page";
    host_.NextFrame();
    host_.pointer = CentreOf(kButtonLoad);
    host_.mouse_release = true;
    // The press has set the flag, so it is cleared before the release is judged.
    handled = false;
    bar_.HandleWindowButtonInput(handled, inside);
    EXPECT_FALSE(handled);
    EXPECT_TRUE(host_.actions.empty());
    EXPECT_EQ(host_.states[kButtonSave], 0);
    // Pressed and released on the same button, it acts.
    host_.NextFrame();
    host_.mouse_press = true;
    bar_.HandleWindowButtonInput(handled, inside);
    host_.NextFrame();
    host_.mouse_release = true;
    handled = false;
    bar_.HandleWindowButtonInput(handled, inside);
    EXPECT_TRUE(handled);
    // The whole list is compared, so this also rules out a late action from the broken click on
    // Save.
    EXPECT_EQ(host_.actions, std::vector<std::string>{"load"});
}

// The disabled button is passed over, and the search goes on from the start of the bar to Skip.
TEST_F(WindowBarTest, RightSkipsDisabledButtonsAndWrapsAround) {
    host_.disabled = {kButtonQuickLoad};
    host_.pointer = CentreOf(kButtonLoad);
    host_.triggered.insert(VK_RIGHT);
    bool handled = false;
    bool inside = false;
    bar_.HandleWindowButtonInput(handled, inside);
    EXPECT_EQ(host_.pointer.x, CentreOf(kButtonSkip).x);
    EXPECT_EQ(bar_.State().pointer_mode, 1);  // a wrap moves at once
}

// Switching on closes the backlog and clears the skip latch, as the two ways of moving through
// text exclude each other. Switching off puts the page wait back and sets the automatic wait to 0.
TEST_F(WindowBarTest, AutoModeClosesTheBacklogAndRestoresThePageWait) {
    host_.backlog_shown = true;
    bar_.State().skip_latch = true;
    bar_.ToggleAuto();
    EXPECT_TRUE(bar_.State().auto_mode);
    EXPECT_FALSE(host_.backlog_shown);
    EXPECT_FALSE(bar_.State().skip_latch);
    // The current wait is off and the remembered one on, so a true page wait after the toggle can
    // only come from the remembered value.
    bar_.State().page_wait = false;
    bar_.State().remembered_page_wait = true;
    bar_.State().auto_remembered = true;
    bar_.State().auto_wait = 500;
    bar_.ToggleAuto();
    EXPECT_FALSE(bar_.State().auto_mode);
    EXPECT_TRUE(bar_.State().page_wait);
    EXPECT_EQ(bar_.State().auto_wait, 0u);
}

TEST_F(WindowBarTest, TheBarFadesWithThePointerAwayFromIt) {
    bar_.Settings().auto_hide = true;
    bar_.State().opacity = 0.0;
    bar_.UpdateWindowBar(POINT{300, 700}, 0.1);
    // A full fade takes 0.2, so 0.1 with the pointer over the bar raises the opacity by 0.1 / 0.2
    // = 0.5.
    EXPECT_DOUBLE_EQ(bar_.State().opacity, 0.5);
    // The step would add 2.5; the opacity stops at 1.
    bar_.UpdateWindowBar(POINT{300, 700}, 0.5);
    EXPECT_DOUBLE_EQ(bar_.State().opacity, 1.0);
    // Side 2 with a frame 10 pixels from the bottom: the hot area runs from
    // the frame's top minus 16 to the screen's bottom plus 16.
    EXPECT_EQ(bar_.State().hot.top, 664);
    EXPECT_EQ(bar_.State().hot.bottom, 736);
    // Row 600 is above the hot area, so 0.05 takes away 0.25.
    bar_.UpdateWindowBar(POINT{300, 600}, 0.05);
    EXPECT_DOUBLE_EQ(bar_.State().opacity, 0.75);
    // Without automatic hiding the bar comes back although the pointer is still away, by the same
    // steps: 0.75 + 0.25 = 1.
    bar_.Settings().auto_hide = false;
    bar_.UpdateWindowBar(POINT{300, 600}, 0.05);
    EXPECT_DOUBLE_EQ(bar_.State().opacity, 1.0);
}

// Turning down is negative. The half notch is 60, so -59 is not enough and -61 is.
TEST_F(WindowBarTest, TheWheelAdvancesPastHalfANotch) {
    host_.wheel = -59;
    EXPECT_FALSE(bar_.IsWheelAdvance());
    host_.wheel = -61;
    EXPECT_TRUE(bar_.IsWheelAdvance());
}

// The icon's sprite: the animation it plays and the ones it started.
class FakeSprite : public ModeIndicatorSprite {
public:
    bool Visible() override { return visible; }
    void SetVisible(bool v) override { visible = v; }
    std::string CurrentAnimation() override { return current; }
    // The new name counts at once, but nothing here ends an animation; the test calls
    // OnAnimationEnd when one is meant to be over.
    void StartAnimation(const std::string& name, std::uint32_t) override {
        current = name;
        started.push_back(name);
    }
    bool visible = true;
    std::string current;
    std::vector<std::string> started;
};

// The icon never jumps out of an animation: a change of mode takes effect when the running one
// ends. The list at the bottom therefore shows no AUTO loop between its begin and its end.
TEST(ModeIndicatorTest, AutoOnThenOffWithinTheBeginEndsOnStandard) {
    FakeSprite sprite;
    sprite.current = "STANDARD";
    ModeIndicator indicator(sprite);
    indicator.SyncModeIndicator(true, false);
    EXPECT_EQ(sprite.current, "AUTO_BEGIN");
    // Auto goes off again before AUTO_BEGIN ends; the check at its end runs
    // the end sequence instead of the loop.
    indicator.OnAnimationEnd(false);
    EXPECT_EQ(sprite.current, "AUTO_END");
    indicator.OnAnimationEnd(false);
    EXPECT_EQ(sprite.current, "STANDARD");
    EXPECT_EQ(sprite.started, (std::vector<std::string>{"AUTO_BEGIN", "AUTO_END", "STANDARD"}));
}

TEST(ModeIndicatorTest, ABeginRunsIntoItsLoop) {
    FakeSprite sprite;
    ModeIndicator indicator(sprite);
    indicator.SyncModeIndicator(false, true);
    EXPECT_EQ(sprite.current, "SKIP_BEGIN");
    // The same false that sent AUTO_BEGIN to its end leaves the skip sequence free to go on into
    // its loop.
    indicator.OnAnimationEnd(false);
    EXPECT_EQ(sprite.current, "SKIP");
    indicator.SyncModeIndicator(false, true);  // already looping
    // Syncing an unchanged mode starts nothing, so calling it each frame does not restart the
    // loop.
    EXPECT_EQ(sprite.started.size(), 2u);
    indicator.SyncModeIndicator(false, false);
    EXPECT_EQ(sprite.current, "SKIP_END");
}

// Hiding normally sets both slots to 0 and starts a fade of 0.2. With the second argument true the
// slots end at 1 instead and the call returns true. Showing sets 2, and in dual mode showing at
// once does so for both slots.
TEST(MessageWindowDisplayTest, HideAndShowFollowTheDisplayStates) {
    MessageWindowDisplay d;
    d.state[0] = kDisplayShownCurrent;
    d.state[1] = kDisplayShownNotCurrent;
    EXPECT_FALSE(HideMessageWindow(d, false, true));
    EXPECT_EQ(d.state[0], 0);
    EXPECT_EQ(d.state[1], 0);
    EXPECT_DOUBLE_EQ(d.fade_time, 0.2);
    // Shown without a fade, so the 0.2 started by hiding is thrown away as well.
    ShowMessageWindow(d, false);
    EXPECT_EQ(d.state[0], 2);
    EXPECT_DOUBLE_EQ(d.fade_time, 0.0);

    d.dual = true;
    d.current = 1;
    d.state[0] = kDisplayShownCurrent;
    d.state[1] = kDisplayShownCurrent;
    EXPECT_TRUE(HideMessageWindow(d, true, true));
    EXPECT_EQ(d.state[0], 1);
    EXPECT_EQ(d.state[1], 1);
    EXPECT_TRUE(ShowMessageWindowNow(d));
    EXPECT_EQ(d.state[0], 2);
    EXPECT_EQ(d.state[1], 2);
}

// Single-window mode: the lower window hidden with a fade fades out from
// full; the upper window, never shown, has nothing to fade out of and stays
// out of sight all along.
TEST(MessageWindowDisplayTest, OnlyASlotThatWasShownFadesOut) {
    // The fraction is how far a slot is out of sight: 0 is fully shown and 1 is gone.
    MessageWindowDisplay d;
    d.state[0] = kDisplayShownCurrent;
    EXPECT_DOUBLE_EQ(SlotFadeFraction(d, 1), 1.0) << "never shown";
    EXPECT_FALSE(HideMessageWindow(d, false, true));
    EXPECT_DOUBLE_EQ(SlotFadeFraction(d, 0), 0.0) << "the lower window starts its fade at full";
    EXPECT_DOUBLE_EQ(SlotFadeFraction(d, 1), 1.0) << "the upper one stays out";
    d.fade_time = 0.05;
    // Hiding with 0.05 of 0.2 left: 1 - 0.05 / 0.2 = 0.75 of the way out.
    EXPECT_DOUBLE_EQ(SlotFadeFraction(d, 0), 0.75);
    EXPECT_DOUBLE_EQ(SlotFadeFraction(d, 1), 1.0);

    // Shown again with a fade: it fades in; the upper one stays out.
    ShowMessageWindow(d, true);
    // Showing reads the time the other way: the full 0.2 left means 0.2 / 0.2 = 1, still out of
    // sight, and it falls to 0 with the time.
    EXPECT_DOUBLE_EQ(SlotFadeFraction(d, 0), 1.0) << "fading in from nothing";
    EXPECT_DOUBLE_EQ(SlotFadeFraction(d, 1), 1.0);
    d.fade_time = 0.0;
    EXPECT_DOUBLE_EQ(SlotFadeFraction(d, 0), 0.0);
}

// A page left with a fade while skipping and the next page (or a choice)
// shown at once in the same frame: the window is there at once, not fading
// in with its face sliding in.
TEST(MessageWindowDisplayTest, ShownAtOnceEndsARunningFade) {
    MessageWindowDisplay d;
    d.state[0] = kDisplayShownCurrent;
    HideMessageWindow(d, false, true);
    ASSERT_DOUBLE_EQ(d.fade_time, 0.2);
    EXPECT_TRUE(ShowMessageWindowNow(d));
    EXPECT_EQ(d.state[0], kDisplayShownCurrent);
    // Setting the state alone is not enough: with 0.2 still left, a shown window would count as
    // wholly faded out and start to fade in.
    EXPECT_DOUBLE_EQ(d.fade_time, 0.0);
    EXPECT_DOUBLE_EQ(SlotFadeFraction(d, 0), 0.0) << "fully shown";
    EXPECT_DOUBLE_EQ(SlotFadeFraction(d, 1), 1.0) << "the upper window out of sight";
}

}  // namespace
