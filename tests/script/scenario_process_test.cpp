/*
 * Exercises the scenario's process from outside: how it joins, leaves and shares the mode stack,
 * how numbered system flags map onto scenario state, and what one Update does with input. The hook
 * pushes and pops script processes on the stack that CProcess keeps. Input comes from TestInput,
 * and the results are read back from the shared Scenario() state, the Settings and Shell globals
 * and the counters of the fixture's services. The frame tests follow one path: a waiting page is
 * set up, input is placed, the process is updated, then page counter, display state or latches are
 * checked. Order matters there, because Frame() releases the input once its update has run.
 */
#include <gtest/gtest.h>

#include "app/shell_state.h"
#include "base/log.h"
#include "gamedata/common/script_variables.h"
#include "platform/window.h"
#include "scenario_fixture.h"
#include "script/host/script_engine.h"
#include "script/scenario_links.h"
#include "script/scenario_touch.h"

using scenario_testing::ScenarioTest;
using scenario_testing::TestInput;

namespace scenario_process_test {

namespace {

// --- The process hook --------------------------------------------------------

TEST_F(ScenarioTest, HookCreatesAndReleasesScenarioProcesses) {
    // With no scenario process on the stack the query answers 0. The pushed event then creates a
    // process named "Script" on top, and the same query answers 1.
    EXPECT_EQ(ScenarioProcessHook(nullptr, kScriptHookQueryScenarioOnTop, 1, nullptr), 0);
    EXPECT_EQ(ScenarioProcessHook(nullptr, kScriptHookPushed, 1, nullptr), 1);
    ASSERT_TRUE(CProcess::IsTop("Script"));
    EXPECT_EQ(ScenarioProcessHook(nullptr, kScriptHookQueryScenarioOnTop, 1, nullptr), 1);

    // A process puts itself on top of the stack when constructed, so the query falls back to 0
    // although the script process still exists underneath. It asks about the top, not about
    // presence.
    CProcess battle("Battle");
    EXPECT_EQ(ScenarioProcessHook(nullptr, kScriptHookQueryScenarioOnTop, 1, nullptr), 0);
    // The script process was the first on the stack, so front() is the one brought above "Battle".
    // The pop must then release that one and leave "Battle" alone.
    CProcess::BringToTop(CProcess::GetStack().front());
    EXPECT_EQ(ScenarioProcessHook(nullptr, kScriptHookPopped, 1, nullptr), 1);
    EXPECT_EQ(CProcess::GetStack().size(), 1u);
    EXPECT_TRUE(CProcess::IsTop("Battle"));
    // An event number the hook is not otherwise asked about in these tests is still answered with
    // 1.
    EXPECT_EQ(ScenarioProcessHook(nullptr, 9, 0, nullptr), 1);
}

// A pop has to find the topmost scenario process by searching down the stack. Taking whatever lies
// on top would release the window here.
TEST_F(ScenarioTest, APoppedEntryReleasesItsOwnProcessUnderAModeItOpened) {
    // The entry script's process, a mode between, the label's process and a
    // window's process the label pushed, held by the window as well.
    ASSERT_EQ(ScenarioProcessHook(nullptr, kScriptHookPushed, 1, nullptr), 1);
    // Kept so that the checks below can tell the entry script's process from the label's, since
    // both are created by the same pushed event.
    CProcess* entry = CProcess::Top();
    CProcess title("Title");
    ASSERT_EQ(ScenarioProcessHook(nullptr, kScriptHookPushed, 1, nullptr), 1);
    CProcess window("SystemMenu");
    // One reference is the stack's and the second stands for the window's own hold. A pop that
    // released the wrong process would show up in this count.
    window.ref_count = 2;

    // The stack is entry, title, label, window from bottom to top. The pop skips the window,
    // removes the label's process and keeps the order of the other three.
    EXPECT_EQ(ScenarioProcessHook(nullptr, kScriptHookPopped, 0, nullptr), 1);
    ASSERT_EQ(CProcess::GetStack(), (CProcess::Stack{entry, &title, &window}));
    EXPECT_EQ(window.ref_count, 2) << "the window's references are its own";

    // Without the window the next pop takes the entry's process as before.
    window.ref_count = 1;
    // The window is a local object, so it is taken off the stack by hand rather than released by a
    // pop. Bringing the entry up then gives title, entry, and the pop leaves title.
    CProcess::GetStack().pop_back();
    CProcess::BringToTop(entry);
    EXPECT_EQ(ScenarioProcessHook(nullptr, kScriptHookPopped, 0, nullptr), 1);
    EXPECT_EQ(CProcess::GetStack(), (CProcess::Stack{&title}));
    // A pop with no scenario process left is logged and changes nothing.
    EXPECT_EQ(ScenarioProcessHook(nullptr, kScriptHookPopped, 0, nullptr), 1);
    EXPECT_EQ(CProcess::GetStack(), (CProcess::Stack{&title}));
}

// Label and cancel input belong to a script process, not to the scenario as a whole, so these
// functions need one on the stack. Without one the getter returns null and setting a label does
// nothing visible.
TEST_F(ScenarioTest, TheCancelLabelActsOnTheTopmostScenario) {
    EXPECT_EQ(GetCancelLabel(), nullptr);
    SetCancelLabel("nothing to act on");
    // Each constructor pushes its process, so the second one built is the topmost and the only one
    // the setter may change.
    auto* lower = new CScriptProcess();
    auto* upper = new CScriptProcess();
    SetCancelLabel("cancelled");
    EXPECT_EQ(upper->cancel_label, "cancelled");
    EXPECT_TRUE(lower->cancel_label.empty());
    EXPECT_STREQ(GetCancelLabel(), "cancelled");
    upper->cancel_input = 1;
    EXPECT_TRUE(IsCancelInput());
    // An empty label withdraws the old one: the getter reports null instead of an empty string,
    // and a cancel input that was still pending is dropped with it.
    SetCancelLabel("");
    EXPECT_EQ(GetCancelLabel(), nullptr);
    EXPECT_FALSE(IsCancelInput());
}

// --- System flags ------------------------------------------------------------

TEST_F(ScenarioTest, SystemFlagsStartAtTheirDefaults) {
    // Indexed by flag number: 0, 2, 9 and 26 start on, the other flags start off. A new flag needs
    // its entry at the matching position, or the values after it shift.
    const bool expected[kSystemFlagCount] = {true,  false, true,  false, false, false, false,
                                             false, false, true,  false, false, false, false,
                                             false, false, false, false, false, false, false,
                                             false, false, false, false, false, true};
    for (int n = 0; n < kSystemFlagCount; ++n)
        EXPECT_EQ(GetSystemFlag(n), expected[n]) << "flag " << n;
    // Numbers just outside the range 0 to 26 read as off, so a script can ask for a flag that does
    // not exist.
    EXPECT_FALSE(GetSystemFlag(27));
    EXPECT_FALSE(GetSystemFlag(-1));
}

TEST_F(ScenarioTest, SettingAFlagReturnsItsFormerValue) {
    // The first call finds the flag off and returns false. The second finds what the first stored
    // and returns true, though it changes nothing.
    EXPECT_FALSE(SetSystemFlag(kFlagSaveEnable, true));
    EXPECT_TRUE(SetSystemFlag(kFlagSaveEnable, true));
    EXPECT_TRUE(GetSystemFlag(kFlagSaveEnable));
    // Resetting goes back to the flag's default, which is off for this one.
    ResetSystemFlag(kFlagSaveEnable);
    EXPECT_FALSE(GetSystemFlag(kFlagSaveEnable));
}

TEST_F(ScenarioTest, ReadOnlyFlagsIgnoreSetting) {
    // Writing the opposite of the present value makes a write that slipped through visible. The
    // answer is false whatever the flag held, so for these flags it does not report the former
    // value.
    for (int n : {kFlagDisableSystemMenu, kFlagMsgSkipLowCancel, kFlagStrictWaitSkipped}) {
        const bool before = GetSystemFlag(n);
        EXPECT_FALSE(SetSystemFlag(n, !before)) << "flag " << n;
        EXPECT_EQ(GetSystemFlag(n), before) << "flag " << n;
    }
}

// Some flags have no storage of their own and are views of other state. Setting and resetting them
// can reach different things, so each direction is checked on the underlying value.
TEST_F(ScenarioTest, FlagsThatStandForOtherValues) {
    ScenarioState& s = Scenario();
    // The error flag reads -1 only.
    s.error = -1;
    EXPECT_TRUE(GetSystemFlag(kFlagStrictWaitSkipped));
    // Setting this flag is ignored, but resetting it does reach the state: the error goes from -1
    // to 0.
    ResetSystemFlag(kFlagStrictWaitSkipped);
    EXPECT_EQ(s.error, 0);
    // The current slot and the settings.
    SetSystemFlag(kFlagMsgUpper, true);
    // The flag is the index of the current message slot, so on selects slot 1.
    EXPECT_EQ(s.display.current, 1);
    // Starts from 1 so that the write through the flag shows as a change to 0. The reset
    // afterwards must not bring the 1 back, because the value belongs to the settings.
    Settings.AdvEffectEnable = 1;
    SetSystemFlag(kFlagAdvEffectEnable, false);
    EXPECT_EQ(Settings.AdvEffectEnable, 0);
    ResetSystemFlag(kFlagAdvEffectEnable);
    EXPECT_EQ(Settings.AdvEffectEnable, 0) << "resetting flag 9 leaves the setting";
    // The log switch.
    SetSystemFlag(kFlagDebugMsgFlag, false);
    // Unlike the effect setting, the log switch is restored by a reset: off writes 0, and the
    // reset writes 1 again.
    EXPECT_EQ(LogEnabled.load(), 0);
    ResetSystemFlag(kFlagDebugMsgFlag);
    EXPECT_EQ(LogEnabled.load(), 1);
    ResetSystemFlag(27);  // nothing
}

// Forbidding skip drops the skip latch and leaves auto mode running. Forbidding input drops both,
// since the player could no longer end either of them.
TEST_F(ScenarioTest, ForbiddingInputOrSkipStopsTheModes) {
    WindowBarState& m = Scenario().Modes();
    m.auto_mode = true;
    m.skip_latch = true;
    SetSystemFlag(kFlagDisableSkip, true);
    EXPECT_FALSE(m.skip_latch);
    EXPECT_TRUE(m.auto_mode);
    // Latched again so that the second flag has something of its own to clear.
    m.skip_latch = true;
    SetSystemFlag(kFlagDisableInput, true);
    EXPECT_FALSE(m.skip_latch);
    EXPECT_FALSE(m.auto_mode);
}

// The skip mode flag reads and changes the latch itself. The setter compares with the present
// value first, so setting it on twice leaves the latch on instead of flipping it back.
TEST_F(ScenarioTest, SkipFlagsToggleTheLatch) {
    WindowBarState& m = Scenario().Modes();
    EXPECT_FALSE(SetSystemFlag(kFlagMsgSkipMode, true));
    EXPECT_TRUE(m.skip_latch);
    SetSystemFlag(kFlagMsgSkipMode, true);
    EXPECT_TRUE(m.skip_latch) << "the same value changes nothing";
    ResetSystemFlag(kFlagMsgSkipMode);
    EXPECT_FALSE(m.skip_latch);
}

// Both slots are given values away from their cleared state, so the check covers the slot that is
// not current too. A cleared slot has page counter -1, no frame name and point coordinates of -1.
TEST_F(ScenarioTest, ChangingDualModeClearsBothPages) {
    ScenarioState& s = Scenario();
    s.slots[0].page_counter = 3;
    s.slots[1].page_counter = 1;
    s.slots[1].frame_name = u"other";
    SetSystemFlag(kFlagMultiMsg, true);
    EXPECT_TRUE(s.display.dual);
    EXPECT_EQ(s.slots[0].page_counter, -1);
    EXPECT_EQ(s.slots[1].page_counter, -1);
    EXPECT_TRUE(s.slots[1].frame_name.empty());
    EXPECT_EQ(s.slots[0].points[3].x, -1);
}

// --- The per-frame update ----------------------------------------------------

class ScenarioUpdateTest : public ScenarioTest {
protected:
    // The constructor pushes the process on the stack, so each test starts with the scenario on
    // top.
    ScenarioUpdateTest() : process_(new CScriptProcess()) {}
    // Runs one update and then releases the input, so a press lasts exactly one frame. Tests that
    // need a key or stick held over several frames call process_->Update directly.
    void Frame(double dt = 1.0 / 60.0) {
        process_->Update(dt);
        ReleaseAll();
    }
    CScriptProcess* process_;
};

// The waiting page has page counter 2 and its window is shown. Leaving it sets the counter to -1,
// ends the page wait and takes the display state to 0 within the same update.
TEST_F(ScenarioUpdateTest, AClickLeavesACompletePage) {
    WaitingPage();
    TestInput().left_triggered = true;
    Frame();
    ScenarioState& s = Scenario();
    EXPECT_EQ(s.Current().page_counter, -1);
    EXPECT_FALSE(s.Modes().page_wait);
    EXPECT_EQ(s.display.state[0], 0) << "the page-leave step hides the window at once";
}

TEST_F(ScenarioUpdateTest, AnotherActiveWindowRunsOnlyTheEndPhase) {
    WaitingPage();
    // The touch areas would drop this entry of a missing layer if they ran.
    ScriptStandFree(u"missing", "idle", 1.0);
    // The click is given as well, because it would turn this page if input were read. The step
    // must skip input and touch areas but still run the snapshot and back voice updates once each.
    TestInput().other_window_active = true;
    TestInput().left_triggered = true;
    Frame();
    EXPECT_EQ(Scenario().Current().page_counter, 2) << "no input is read";
    EXPECT_EQ(ScenarioTouch().entries.size(), 1u) << "the touch areas did not run";
    EXPECT_EQ(services_.snapshot_updates, 1);
    EXPECT_EQ(services_.back_voice_updates, 1);
}

TEST_F(ScenarioUpdateTest, AClickWhileTheTextShowsShowsTheRestFirst) {
    WaitingPage();
    ScenarioState& s = Scenario();
    // A character due at 5.0 keeps the page incomplete. The click moves its due time to the page
    // clock or earlier instead of turning the page, so a second click would be needed for that.
    s.page.events.Add(5.0, 0, 0, nullptr, 0xFFFFFFFFu, u"x");
    TestInput().left_triggered = true;
    Frame();
    EXPECT_EQ(s.Current().page_counter, 2) << "the page stays";
    ASSERT_EQ(s.page.events.Events().size(), 1u);
    EXPECT_LE(s.page.events.Events()[0].due, s.page.clock) << "the rest is due now";
}

// A negative wheel value is a turn towards the player and acts like a click. A positive one leaves
// the page alone and must not be saved up against the next turn.
TEST_F(ScenarioUpdateTest, TheWheelTurnsThePageTowardsThePlayerOnly) {
    WaitingPage();
    TestInput().wheel = 120;  // away from the player
    Frame();
    EXPECT_EQ(Scenario().Current().page_counter, 2);
    EXPECT_EQ(Scenario().wheel, 59) << "a turn away is forgotten";
    TestInput().wheel = -120;
    Frame();
    EXPECT_EQ(Scenario().Current().page_counter, -1);
}

// The stick turns a page on the change from rest to pushed, not on its position. It has to be seen
// at rest by an update before the next push counts.
TEST_F(ScenarioUpdateTest, AHeldStickTurnsOnePagePerPush) {
    WaitingPage();
    TestInput().stick_y = 1000;  // held down
    // Update is called directly, because Frame() would release the stick after each step and every
    // frame would then look like a new push.
    process_->Update(1.0 / 60.0);
    EXPECT_EQ(Scenario().Current().page_counter, -1);
    WaitingPage();
    // The new page meets a stick that has not moved since the last one was turned. Two updates
    // show that no repeat sets in.
    process_->Update(1.0 / 60.0);
    process_->Update(1.0 / 60.0);
    EXPECT_EQ(Scenario().Current().page_counter, 2) << "still the same push";
    TestInput().stick_y = 0;
    process_->Update(1.0 / 60.0);
    TestInput().stick_y = 1000;
    process_->Update(1.0 / 60.0);
    EXPECT_EQ(Scenario().Current().page_counter, -1);
}

// Without a label, Escape has nothing to cancel and toggles the window instead: display state 2
// goes to 0 and the next press brings back 2. The page counter stays at 2 throughout.
TEST_F(ScenarioUpdateTest, EscapeWithoutCancelLabelHidesTheWindow) {
    WaitingPage();
    Press(VK_ESCAPE);
    Frame();
    EXPECT_EQ(process_->cancel_input, 0u);
    EXPECT_EQ(Scenario().display.state[0], 0) << "hidden";
    EXPECT_EQ(Scenario().Current().page_counter, 2) << "the page stays";
    Press(VK_ESCAPE);
    Frame();
    EXPECT_EQ(Scenario().display.state[0], 2) << "shown again";
}

TEST_F(ScenarioUpdateTest, TheClickWaitMarkWaitsOnlyOnTheShownPage) {
    // Each field is one reason for the mark not to wait. Only the first case leaves them unset, so
    // it is the only one that expects the mark.
    struct Case {
        const char* what;
        bool backlog = false;
        bool system_window = false;
        bool menu_shown = false;
        bool hidden = false;
        bool ready = true;
    };
    const Case cases[] = {
        {"a complete page"},
        {"under the backlog", true, false, false, false, false},
        {"under a system window", false, true, false, false, false},
        {"under a menu or a question", false, false, true, false, false},
        {"with the window hidden", false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaitingPage();
        ScenarioState& s = Scenario();
        // The low bit of the current slot number picks one of the two display states, so the
        // hidden window is the one the page is on.
        if (c.hidden)
            s.display.state[s.display.current & 1] = 0;
        services_.backlog_shown = c.backlog;
        services_.system_window = c.system_window;
        services_.menus_hidden = !c.menu_shown;
        // Cleared first, so that the bit with value 2 can only come from this frame and not from
        // the case before.
        s.click_flags = 0;
        Frame();
        EXPECT_EQ((s.click_flags & 2u) != 0, c.ready);
        // The services outlive the loop's turn, so their answers are put back before the next case
        // sets up its page.
        services_.backlog_shown = services_.system_window = false;
        services_.menus_hidden = true;
    }
}

// The same key as in the test without a label now counts one cancel input and ends the page wait.
// The window must stay, because the toggle is the other branch.
TEST_F(ScenarioUpdateTest, EscapeWithCancelLabelIsACancelInput) {
    WaitingPage();
    SetCancelLabel("back");
    Press(VK_ESCAPE);
    Frame();
    EXPECT_EQ(process_->cancel_input, 1u);
    EXPECT_FALSE(Scenario().Modes().page_wait);
    EXPECT_EQ(Scenario().display.state[0], 2) << "the window stays";
}

// Auto mode may leave a page only when the voice is silent. Five frames of 0.1 pass with the voice
// playing and the page stays; the first frame after it ends turns the page.
TEST_F(ScenarioUpdateTest, AutoModeWaitsForTheVoice) {
    WaitingPage();
    ScenarioState& s = Scenario();
    s.Modes().auto_mode = true;
    s.Modes().page_wait = false;
    s.Modes().auto_wait = 10;
    services_.voices_playing = true;
    for (int i = 0; i < 5; ++i)
        Frame(0.1);
    EXPECT_EQ(s.Current().page_counter, 2) << "the voice still plays";
    services_.voices_playing = false;
    Frame(0.1);
    EXPECT_EQ(s.Current().page_counter, -1) << "the wait ran out";
}

// The click is present in the input, so the unchanged page counter shows that the flag keeps it
// from being used.
TEST_F(ScenarioUpdateTest, DisabledInputReadsNoClicks) {
    WaitingPage();
    SetSystemFlag(kFlagDisableInput, true);
    TestInput().left_triggered = true;
    Frame();
    EXPECT_EQ(Scenario().Current().page_counter, 2);
}

// The latch keeps keys that are already down from acting until they are let go.
TEST_F(ScenarioUpdateTest, TheInputLatchHoldsWhileAKeyIsDown) {
    WaitingPage();
    Scenario().input_latch = true;
    TestInput().keys[VK_DOWN] = 0x80;
    // Down in the previous state as well makes this a held key, not a fresh press. The latch must
    // look at what is down now.
    TestInput().previous_keys[VK_DOWN] = 0x80;
    process_->Update(1.0 / 60.0);
    EXPECT_TRUE(Scenario().input_latch);
    TestInput().keys[VK_DOWN] = 0;
    process_->Update(1.0 / 60.0);
    EXPECT_FALSE(Scenario().input_latch);
}

// The process is updated although "Battle" lies on top. It reacts by clearing page and window and
// by setting the latch, so a key still held on return does not act at once.
TEST_F(ScenarioUpdateTest, HandingOverToAnotherModeClearsTheDisplay) {
    WaitingPage();
    CProcess battle("Battle");
    Frame();
    EXPECT_TRUE(Scenario().input_latch);
    EXPECT_EQ(Scenario().Current().page_counter, -1);
    EXPECT_EQ(Scenario().display.state[0], 0);
}

TEST_F(ScenarioUpdateTest, TypingCheckVarOpensTheVariableDialog) {
    // The main window keeps the typed characters; the scenario passes WM_CHAR
    // on and reads them.
    Shell.TypedChars.Clear();
    // Each character is sent to the process, which answers 1 to pass it on, and is then stored by
    // the test in the main window's place. The leading x and the mixed case must not prevent the
    // match.
    for (char16_t c : std::u16string(u"xCheckVa")) {
        EXPECT_EQ(process_->HandleMessage(nullptr, WM_CHAR, c, 0), 1);
        Shell.TypedChars.AppendUnit(c);
    }
    // "xCheckVa" is one letter short, so this frame opens nothing. The R completes the word, and
    // the match empties the stored characters, which keeps the dialog from opening again in the
    // next frame.
    Frame();
    EXPECT_EQ(services_.variable_dialogs, 0);
    Shell.TypedChars.AppendUnit(u'R');
    Frame();
    EXPECT_EQ(services_.variable_dialogs, 1);
    Frame();
    EXPECT_EQ(services_.variable_dialogs, 1) << "the typed characters were used up";
    EXPECT_TRUE(Shell.TypedChars.Text().empty());
}

// The whole word is typed, so full screen is the only thing that stops the dialog.
TEST_F(ScenarioUpdateTest, InFullScreenCheckVarOpensNothing) {
    TestInput().windowed = false;
    Shell.TypedChars.Clear();
    for (char16_t c : std::u16string(u"checkvar"))
        Shell.TypedChars.AppendUnit(c);
    Frame();
    EXPECT_EQ(services_.variable_dialogs, 0);
}

// The wheel distance is in the high word of the message's first parameter. It is summed over
// messages and a key is posted per 120, with the rest kept: 60 waits, 60 + 100 = 160 posts one and
// leaves 40.
TEST_F(ScenarioUpdateTest, TheWheelMessagePostsArrowKeys) {
    EXPECT_EQ(
        process_->HandleMessage(nullptr, WM_MOUSEWHEEL, static_cast<std::uintptr_t>(60) << 16, 0),
        0);
    EXPECT_EQ(Scenario().wheel_remainder, 60);
    process_->HandleMessage(nullptr, WM_MOUSEWHEEL, static_cast<std::uintptr_t>(100) << 16, 0);
    EXPECT_EQ(Scenario().wheel_remainder, 40) << "one notch posted as UP";
    // The answer 1 passes a message on and 0 means the process took it. Return belongs to the
    // scenario, the letter does not.
    EXPECT_EQ(process_->HandleMessage(nullptr, WM_KEYDOWN, 'A', 0), 1);
    EXPECT_EQ(process_->HandleMessage(nullptr, WM_KEYDOWN, VK_RETURN, 0), 0);
}

// An open link choice, or a chosen link's animation, holds the waits and
// the script step; the process hands the link keys on.
TEST_F(ScenarioUpdateTest, APendingLinkChoiceHoldsTheScriptAndTakesTheLinkKeys) {
    WindowBarState& m = Scenario().Modes();
    ScenarioLinkState& l = ScenarioLinks();
    l.link_mode = l.cancellable = true;
    l.pending = 1;
    // An empty function stands in for the sound, so cancelling the choice needs no sound output.
    l.play_sound = [](const char16_t*) {};
    m.auto_wait = 1000;
    Frame();
    EXPECT_EQ(m.auto_wait, 1000u) << "nothing counts down while the choice is open";
    SetSystemFlag(kFlagDisableInput, true);
    // Escape is answered with 0 both when ignored and when it cancels, so the return value alone
    // proves nothing. The pending choice shows which of the two happened.
    EXPECT_EQ(process_->HandleMessage(nullptr, WM_KEYDOWN, VK_ESCAPE, 1), 0);
    EXPECT_EQ(l.pending, 1) << "keys are ignored while input is disabled";
    SetSystemFlag(kFlagDisableInput, false);
    // Any value other than -1 would do here: it shows that cancelling the choice writes -1 to the
    // variable.
    SetScriptVar("Code", 3);
    EXPECT_EQ(process_->HandleMessage(nullptr, WM_KEYDOWN, VK_ESCAPE, 1), 0);
    EXPECT_EQ(l.pending, 0);
    EXPECT_FALSE(l.link_mode);
    EXPECT_EQ(GetScriptVar("Code"), -1);
    // With the choice gone the same frame step counts the wait down, so it was the choice that
    // held it before.
    Frame();
    EXPECT_LT(m.auto_wait, 1000u);
}

}  // namespace

}  // namespace scenario_process_test
