// The backlog window against the recording device and synthetic input:
// opening, the slots and selection, navigation by keys, wheel, pointer and
// pad, the scroll bar and its drag, the voice replay and the frozen time.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/process.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "device/sound/sound_levels.h"
#include "device/sprite_fixture.h"
#include "platform/win32_input.h"
#include "script/backlog/backlog.h"
#include "script/backlog/backlog_window.h"
#include "script/port_fakes.h"
#include "script/scenario_process.h"
#include "script/scenario_reset.h"
#include "script/state/message_slot.h"
#include "script/state/scenario_state.h"
#include "support/image_fixtures.h"

namespace {

using Names = std::vector<std::u16string>;

// The tests drive the backlog directly, without the scenario process: a plain process named
// "Script" takes its place on the stack, and Frame hands the input to Update. Sounds and replayed
// voices are recorded by name instead of being played.
class BacklogWindowTest : public sprite_testing::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        saved_settings_ = Settings;
        Settings = DefaultShellSettings();
        // Without effects a closed window goes at the next Draw; tests that need a fade turn this
        // on themselves.
        Settings.AdvEffectEnable = 0;
        // The pointer positions and bar measures in the tests are pixels of this 1280 x 720 area.
        ComputeContentRect(1280, 720);
        ResetScenarioForTesting();
        services_.Install();
        GetBacklog().Clear();
        GetBacklog().SetSoundPlayer([this](const char16_t* name) { sounds_.emplace_back(name); });
        // The pointer is not kept because the process stack holds it; TearDown deletes it from
        // there.
        new CProcess("Script");
        // A complete page waits for the reader in a shown window.
        ScenarioState& s = Scenario();
        // Opening needs a finished page that waits and this process on top, so the defaults here
        // let it succeed. The tests of refusal take one condition away at a time.
        s.display.state[0] = kDisplayShownCurrent;
        s.Modes().page_wait = true;
        s.input = ScenarioInput{};
        // The rest is one less than half a notch, so what remains in the wheel counter after a
        // turn is used up stays below that threshold.
        s.input.wheel_half_notch = 60;
        s.input.wheel_rest = 59;
        s.input.repeat_delay = 0.5;
        s.input.repeat_interval = 0.05;
    }
    void TearDown() override {
        GetBacklog().Clear();
        // The player captured this fixture, so it must be taken out before the fixture is
        // destroyed.
        GetBacklog().SetSoundPlayer(nullptr);
        // Deleting the last process has to take it off the stack, which is what ends this loop.
        // Going from the back removes the upper processes first.
        while (!CProcess::GetStack().empty())
            delete CProcess::GetStack().back();
        ClearFontCache();
        ResetPortsForTesting();
        ResetScenarioForTesting();
        Settings = saved_settings_;
        ResetShellState();
        SpriteTest::TearDown();
    }

    static CBacklog& B() { return GetBacklog(); }
    static CBacklogWindow& W() { return *GetBacklog().Window(); }

    // The last character counts up from '0' and starts again with each call, so texts can repeat
    // between calls. Past '9' it simply runs on, the eleventh entry ending in ':'. The entries
    // have no name, voice or face.
    static void Entries(int n) {
        for (int i = 0; i < n; ++i)
            B().RecordLog(
                (u"message " + std::u16string(1, static_cast<char16_t>(u'0' + i))).c_str(), nullptr,
                nullptr, nullptr);
    }

    // One frame of the window's input with `vk` newly pressed (0: none).
    bool Frame(int vk = 0, POINT mouse = POINT{-1000, -1000}, double dt = 1.0 / 60.0) {
        // The previous state is cleared too, so that the key reads as newly pressed and not as
        // held from an earlier frame.
        ScenarioInput& in = Scenario().input;
        if (vk) {
            in.keys[vk] = 0x80;
            in.previous_keys[vk] = 0;
        }
        bool consumed = false;
        // Update takes the step by reference and may replace it, so it goes through a member the
        // tests can read afterwards.
        last_dt_ = dt;
        B().Update(mouse, last_dt_, consumed);
        // Keys, pad buttons and the mouse button last for one call, so a test sets them again for
        // each press. The stick and the wheel counter are not reset here and carry over into the
        // next frame unless the test changes them.
        std::fill(std::begin(in.keys), std::end(in.keys), 0);
        std::fill(std::begin(in.previous_keys), std::end(in.previous_keys), 0);
        in.left_triggered = in.left_down = in.left_released = false;
        for (bool& b : in.pad_triggered)
            b = false;
        for (bool& b : in.pad_down)
            b = false;
        return consumed;
    }

    // Looks through the sounds since the start of the test or the last clear of the list.
    bool Played(const char16_t* name) const {
        return std::find(sounds_.begin(), sounds_.end(), name) != sounds_.end();
    }

    // "bmp\frame4.png" of `width` x `height`.
    void WriteFrame4(std::uint32_t width, std::uint32_t height) {
        WriteFile("bmp/frame4.png",
                  image_testing::PngBytes(image_testing::Solid(width, height, 0xFFFFFFFFu), true));
    }

    scenario_testing::FakeNeighbours services_;
    ShellSettings saved_settings_;
    std::vector<std::u16string> sounds_;
    double last_dt_ = 0.0;
};

// The newest entry sits in the bottom slot, so three entries leave slot 0 empty and fill 1 to 3.
TEST_F(BacklogWindowTest, ThreeEntriesFillTheLowerSlots) {
    Entries(3);
    B().Open(false);
    ASSERT_TRUE(B().IsOpen());
    EXPECT_EQ(W().slots[0], nullptr);
    EXPECT_EQ(W().slots[1], B().History()[0].get());
    EXPECT_EQ(W().slots[3], B().History()[2].get());
    EXPECT_EQ(W().selected, 3) << "the newest entry";
    EXPECT_FALSE(B().HasEntryAt(0));
    EXPECT_TRUE(B().HasEntryAt(1));
    Frame(VK_UP);
    EXPECT_EQ(W().selected, 2);
    // A frame without a key ends the press, so the next one counts as new and does not wait for
    // the repeat delay.
    Frame();  // released
    Frame(VK_NUMPAD8);
    EXPECT_EQ(W().selected, 1);
    Frame();
    Frame(VK_UP);
    EXPECT_EQ(W().selected, 1) << "the empty top slot cannot be selected";
    // Three presses but two sounds: a press that cannot move the selection stays silent.
    EXPECT_EQ(std::count(sounds_.begin(), sounds_.end(), u"se004"), 2);
    B().Close();
    B().Open(true);
    EXPECT_EQ(W().selected, 1) << "from the oldest: the first filled slot";
}

// The selection starts on the newest entry, so there is nothing below it and Down means leaving.
// The hold-off set here keeps a wheel that is still turning from opening the window again at once.
TEST_F(BacklogWindowTest, DownAtTheNewestEntryClosesWithCancelSound) {
    Entries(3);
    B().Open(false);
    EXPECT_TRUE(Frame(VK_DOWN)) << "the closing frame's input is used up";
    EXPECT_FALSE(B().IsOpen());
    EXPECT_TRUE(Played(u"se002"));
    EXPECT_DOUBLE_EQ(Scenario().wheel_hold_off, 0.5);
    // Close does not destroy the window; that happens in Draw, so a test has to draw before it may
    // expect the window gone.
    B().Draw();
    EXPECT_FALSE(B().WindowExists()) << "without a fade the window goes at the next draw";
}

// With four entries or fewer the view is already at 0 and cannot scroll, so the selection moves
// instead: from 3 to 0 with four entries, but from 3 to 1 with three, where slot 0 is empty.
TEST_F(BacklogWindowTest, PageUpAtTheOldestPageMovesTheSelectionUpToThreeSlots) {
    Entries(4);
    B().Open(false);
    EXPECT_EQ(W().view, 0);
    // The result is true because the selection moved, even though the view did not.
    EXPECT_TRUE(B().ScrollBack(2));
    EXPECT_EQ(W().selected, 0);
    B().Close();
    B().Clear();
    Entries(3);
    B().Open(false);
    Frame(VK_PRIOR);
    EXPECT_EQ(W().selected, 1);
}

TEST_F(BacklogWindowTest, PagingAndEndsMoveTheView) {
    Entries(10);
    B().Open(false);
    // Ten entries and four slots make 10 - 4 = 6 the last view. From there Up gives 5, and a page
    // of three gives 2, so one entry of the old page stays in sight.
    EXPECT_EQ(W().view, 6);
    Frame(VK_UP);
    EXPECT_EQ(W().view, 5) << "the view moves, the selection stays";
    EXPECT_EQ(W().selected, 3);
    Frame(VK_PRIOR);
    EXPECT_EQ(W().view, 2);
    Frame(VK_HOME);
    EXPECT_EQ(W().view, 0);
    EXPECT_EQ(W().selected, 0);
    // Home left the view at 0, and a page down leads to 0 + 3 = 3.
    Frame(VK_NEXT);
    EXPECT_EQ(W().view, 3);
    Frame(VK_END);
    EXPECT_EQ(W().view, 6);
    EXPECT_EQ(W().selected, 3);
    Frame(VK_NEXT);  // at the last page: the selection cannot move down
    EXPECT_FALSE(B().IsOpen());
}

// Four entries fit the slots, so there is nothing to scroll. The fifth makes two views, 0 and 1,
// and an arrow is shown only if there is a view in its direction.
TEST_F(BacklogWindowTest, ArrowsAndBarShowOnlyWithFiveEntries) {
    WriteFrame4(64, 64);
    Entries(4);
    B().Open(false);
    EXPECT_FALSE(W().up_button.shown);
    EXPECT_FALSE(W().down_button.shown);
    EXPECT_FALSE(W().bar.shown);
    B().Close();
    // The draw removes the closed window, so that the next Open builds one for five entries.
    B().Draw();
    Entries(1);
    B().Open(false);
    EXPECT_TRUE(W().up_button.shown);
    EXPECT_FALSE(W().down_button.shown) << "at the last page";
    ASSERT_TRUE(W().bar.shown);
    // The 64-pixel picture gives an arrow 32 pixels wide and high in the top right corner. The
    // track length, 720 - 96 = 624, is the way the thumb's top travels: from 32 at the oldest view
    // to 656 at the newest.
    EXPECT_EQ(W().up_button.rect.left, 1280 - 32);
    EXPECT_EQ(W().up_button.rect.bottom, 32);
    EXPECT_EQ(W().bar.track_top, 32);
    EXPECT_EQ(W().bar.track_length, 720 - 96);
    EXPECT_EQ(W().bar.thumb.top, 32 + 624);
    B().ScrollBack(1);
    EXPECT_FALSE(W().up_button.shown);
    EXPECT_TRUE(W().down_button.shown);
    EXPECT_EQ(W().bar.thumb.top, 32);
    B().Close();
    B().Draw();
}

// Six entries make the views 0 to 2, and opening from the oldest starts at 0.
TEST_F(BacklogWindowTest, AClickOnTheDownArrowScrollsAndAClickThatMovesNothingSounds) {
    WriteFrame4(64, 64);
    Entries(6);
    B().Open(true);
    ScenarioInput& in = Scenario().input;
    in.left_down = in.left_triggered = true;
    Frame(0, POINT{1270, 700});
    EXPECT_EQ(W().view, 1);
    in.left_down = in.left_triggered = true;
    // The up arrow exists for this click because the click before moved the view off 0.
    Frame(0, POINT{1270, 10});
    EXPECT_EQ(W().view, 0);
    // Cleared so that the sound checked below can come from no other click than the last.
    sounds_.clear();
    in.left_down = in.left_triggered = true;
    Frame(0, POINT{1270, 20});  // the up arrow is gone: a page-area click above the thumb
    EXPECT_TRUE(Played(u"se001"));
    B().Close();
    B().Draw();
}

TEST_F(BacklogWindowTest, TheThumbDragMovesTheView) {
    WriteFrame4(64, 64);
    Entries(14);  // ten positions over 624 pixels of track
    B().Open(true);
    ScenarioInput& in = Scenario().input;
    in.left_down = in.left_triggered = true;
    bool consumed = false;
    // These calls go to Update directly, because Frame would clear the button after each step and
    // so end the drag.
    B().Update(POINT{1270, 40}, last_dt_, consumed);
    ASSERT_TRUE(W().bar.drag_start.has_value());
    in.left_triggered = false;
    // The thumb was grabbed at y 40, and what counts is the distance from there: 312 of 624 pixels
    // is half the track, and half of ten views is 5.
    B().Update(POINT{1270, 40 + 312}, last_dt_, consumed);
    EXPECT_EQ(W().view, 5);
    // Moving far aside does not end the drag. The button is still down, so coming back near the
    // bar, as in the next step, picks up the pointer's height again.
    B().Update(POINT{1270 - 500, 40 + 312}, last_dt_, consumed);
    EXPECT_EQ(W().view, 0) << "far beside the bar the thumb returns to its start";
    B().Update(POINT{W().bar.thumb.left - 425, 40 + 312}, last_dt_, consumed);
    EXPECT_EQ(W().view, 5) << "less than 426 pixels beside the bar it follows";
    in.left_down = false;
    in.left_released = true;
    B().Update(POINT{1270, 40}, last_dt_, consumed);
    EXPECT_FALSE(W().bar.drag_start.has_value());
    B().Close();
    B().Draw();
}

// In the proportion seen with the 64-pixel picture, which takes three times 32 off the height, a
// picture 480 high takes three times 240, and 720 - 720 leaves no track. The drag must cope with a
// length of 0 or less, where a share of the track has no meaning, and leave the view at 0.
TEST_F(BacklogWindowTest, ATallFrameLeavesNoTrackToDragAlong) {
    WriteFrame4(64, 480);
    Entries(14);
    B().Open(true);
    ASSERT_TRUE(W().bar.shown);
    EXPECT_LE(W().bar.track_length, 0);
    ScenarioInput& in = Scenario().input;
    in.left_down = in.left_triggered = true;
    bool consumed = false;
    B().Update(POINT{W().bar.thumb.left + 2, W().bar.thumb.top + 2}, last_dt_, consumed);
    in.left_triggered = false;
    B().Update(POINT{W().bar.thumb.left + 2, W().bar.thumb.top + 100}, last_dt_, consumed);
    EXPECT_EQ(W().view, 0);
    B().Close();
    B().Draw();
}

// One long turn of the wheel would otherwise close the window and open it again. The test writes
// the scenario's own wheel counter, not the input's.
TEST_F(BacklogWindowTest, TheWheelDoesNotReopenWithinHalfASecond) {
    Entries(3);
    ScenarioState& s = Scenario();
    s.wheel = 120;  // a notch away from the reader opens
    Frame();
    ASSERT_TRUE(B().IsOpen());
    EXPECT_TRUE(Played(u"se001"));
    s.wheel = -120;  // towards the reader at the newest entry closes
    EXPECT_TRUE(Frame());
    EXPECT_FALSE(B().IsOpen());
    // The turn that closed the window is used up: the counter is set to the rest from SetUp.
    EXPECT_EQ(s.wheel, 59);
    s.wheel = 120;
    Frame();
    EXPECT_FALSE(B().IsOpen()) << "held off";
    // Set to zero by hand in place of letting half a second of frames pass.
    s.wheel_hold_off = 0.0;
    s.wheel = 120;
    Frame();
    EXPECT_TRUE(B().IsOpen());
}

// The strip is 166 pixels wide: x = 1114 still belongs to it and x = 1113 selects. Inside it
// neither hovering nor a click changes the selection.
TEST_F(BacklogWindowTest, TheRightmostStripNeverSelects) {
    Entries(4);
    B().Open(false);
    Frame(0, POINT{1280 - 100, 10});
    EXPECT_EQ(W().selected, 3);
    ScenarioInput& in = Scenario().input;
    in.left_triggered = in.left_down = true;
    Frame(0, POINT{1280 - 166, 20});
    EXPECT_EQ(W().selected, 3);
    // Frame has cleared the button, so it is the pointer's movement alone that selects here.
    Frame(0, POINT{1280 - 167, 10});
    EXPECT_EQ(W().selected, 0);
    EXPECT_TRUE(Played(u"se004"));
    Frame(0, POINT{1280 - 167, 10});
    EXPECT_EQ(std::count(sounds_.begin(), sounds_.end(), u"se004"), 1)
        << "the pointer did not move";
}

// The voiced entry is the third and newest, so it is selected on opening. The empty name among its
// voices is skipped, so each replay adds two names.
TEST_F(BacklogWindowTest, DecideReplaysTheSelectedEntrysVoices) {
    Entries(2);
    B().AddVoice(u"@@first");
    B().AddVoice(u"");
    B().AddVoice(u"@@second");
    B().AppendLine(u"spoken");
    B().Commit();
    B().Open(false);
    EXPECT_TRUE(Frame(VK_RETURN));
    EXPECT_EQ(services_.replayed_voices, (Names{u"@@first", u"@@second"}));
    // The first pad button does the same as Return, which brings the total to four.
    Scenario().input.pad_triggered[0] = true;
    Frame();
    EXPECT_EQ(services_.replayed_voices.size(), 4u);
    Frame(VK_UP);
    Frame(VK_RETURN);
    EXPECT_EQ(services_.replayed_voices.size(), 4u) << "an entry without voices plays none";
}

// The ban must hold for both ways in, the call to ScrollBack and a key. A case without a flag has
// -1 there.
TEST_F(BacklogWindowTest, OpeningIsRefusedWhileForbidden) {
    Entries(3);
    struct Case {
        const char* what;
        int flag;
        bool other_top;
        bool no_page_wait;
    };
    const Case cases[] = {
        {"the backlog is forbidden", kFlagDisableLog, false, false},
        {"player input is disabled", kFlagDisableInput, false, false},
        {"another process is on top", -1, true, false},
        {"no complete page waits", -1, false, true},
    };
    for (const Case& c : cases) {
        ScenarioState& s = Scenario();
        if (c.flag >= 0)
            s.flags[c.flag] = true;
        // The new process goes on top of "Script", and deleting it at the end of the case uncovers
        // that one again. Deleting null in the other cases does nothing.
        CProcess* other = c.other_top ? new CProcess("Battle") : nullptr;
        s.Modes().page_wait = !c.no_page_wait;
        EXPECT_FALSE(B().ScrollBack(1)) << c.what;
        EXPECT_FALSE(B().IsOpen()) << c.what;
        Frame(VK_UP);
        EXPECT_FALSE(B().IsOpen()) << c.what;
        if (c.flag >= 0)
            s.flags[c.flag] = false;
        delete other;
        s.Modes().page_wait = true;
    }
    // With each condition put back the same call opens the window, which shows that the refusals
    // came from the conditions. It returns false since opening moves neither view nor selection.
    EXPECT_FALSE(B().ScrollBack(1)) << "opening moves nothing";
    EXPECT_TRUE(B().IsOpen());
}

// Auto mode and skipping would go on turning pages behind the window, so opening ends them for
// good. Close restores the message window but does not switch them on again.
TEST_F(BacklogWindowTest, OpeningEndsAutoModeAndHidesTheWindow) {
    Entries(3);
    ScenarioState& s = Scenario();
    s.Modes().auto_mode = true;
    s.Modes().skip_latch = true;
    s.Modes().auto_wait = 500;
    B().Open(false);
    EXPECT_FALSE(s.Modes().auto_mode);
    EXPECT_FALSE(s.Modes().skip_latch);
    EXPECT_EQ(s.Modes().auto_wait, 0u);
    EXPECT_EQ(s.display.state[0], kDisplayHidden);
    EXPECT_DOUBLE_EQ(s.backlog_timer, 0.2);
    B().Close();
    EXPECT_EQ(s.display.state[0], kDisplayShownCurrent) << "the remembered window comes back";
}

TEST_F(BacklogWindowTest, ThePadAndEscapeWorkTheWindow) {
    Entries(8);
    B().Open(false);
    ScenarioInput& in = Scenario().input;
    // Eight entries open at view 4; this button goes back by three to view 1, and the stick then
    // goes forward by one.
    in.pad_down[4] = true;
    Frame();
    EXPECT_EQ(W().view, 1);
    in.stick_y = in.stick_range;
    Frame();  // at the last page... not: the view moves on
    EXPECT_EQ(W().view, 2);
    // Frame leaves the stick as it is, so it is centred here to keep it out of the Escape frame.
    in.stick_y = 0;
    Frame(VK_ESCAPE);
    EXPECT_FALSE(B().IsOpen());
}

// While a system window is up, the backlog stays open and time stays frozen, but it reads no keys
// and reports no voice for its slots.
TEST_F(BacklogWindowTest, ASystemWindowTakesTheInputAndHidesTheVoices) {
    Entries(2);
    B().RecordLog(u"spoken", nullptr, u"_voiced", nullptr);
    B().Open(false);
    EXPECT_TRUE(B().IsOpenAndFree());
    EXPECT_TRUE(B().EntryVoiceVolume(3));
    EXPECT_FALSE(B().EntryVoiceVolume(2)) << "no voice";
    services_.system_window = true;
    EXPECT_FALSE(B().IsOpenAndFree());
    EXPECT_FALSE(B().EntryVoiceVolume(3));
    Frame(VK_ESCAPE);
    EXPECT_TRUE(B().IsOpen()) << "the system window has the keys";
    EXPECT_EQ(last_dt_, std::numeric_limits<double>::min()) << "time still stands";
    services_.system_window = false;
    // The level is a global that the fixture does not save, so the test puts it back itself.
    const std::int32_t level = VoiceVolumeLevel.load();
    VoiceVolumeLevel = 0;
    EXPECT_FALSE(B().EntryVoiceVolume(3));
    Frame(VK_RETURN);
    EXPECT_TRUE(services_.replayed_voices.empty()) << "voices are off";
    VoiceVolumeLevel = level;
}

// With two message windows the first one stays shown behind the backlog but is no longer current,
// where a single window would be hidden. Closing makes both current again and restores the
// click-wait bit, which was set before opening.
TEST_F(BacklogWindowTest, ClosingBringsBackBothWindowsInDualMode) {
    Entries(2);
    ScenarioState& s = Scenario();
    s.display.dual = true;
    s.display.state[1] = kDisplayShownCurrent;
    s.click_flags = 2;
    B().Open(false);
    EXPECT_EQ(s.display.state[0], kDisplayShownNotCurrent);
    EXPECT_EQ(s.click_flags & 2u, 0u) << "the click-wait icon is hidden";
    B().Close();
    EXPECT_EQ(s.display.state[0], kDisplayShownCurrent);
    EXPECT_EQ(s.display.state[1], kDisplayShownCurrent);
    EXPECT_EQ(s.click_flags & 2u, 2u) << "and shown again";
}

// The first call fires at once. Then 0.25 and 0.25 + 0.2 = 0.45 stay below the delay of 0.5, and
// 0.51 passes it. From there the shorter interval of 0.05 counts, which 0.02 does not reach and a
// further 0.04 does.
TEST_F(BacklogWindowTest, AHeldKeyRepeatsAfterTheDelay) {
    KeyRepeatTimer t;
    EXPECT_TRUE(t.Fire(38, 0.016, 0.5, 0.05));
    EXPECT_FALSE(t.Fire(38, 0.25, 0.5, 0.05));
    EXPECT_FALSE(t.Fire(38, 0.2, 0.5, 0.05));
    EXPECT_TRUE(t.Fire(38, 0.06, 0.5, 0.05));
    EXPECT_FALSE(t.Fire(38, 0.02, 0.5, 0.05));
    EXPECT_TRUE(t.Fire(38, 0.04, 0.5, 0.05));
    EXPECT_TRUE(t.Fire(40, 0.01, 0.5, 0.05)) << "another key fires at once";
    // A call with 0 means that no key is down and resets the timer, so the same key fires again
    // after only 0.01.
    EXPECT_FALSE(t.Fire(0, 0.01, 0.5, 0.05));
    EXPECT_TRUE(t.Fire(40, 0.01, 0.5, 0.05));
}

// The replacement is the smallest normal positive double: still greater than zero, but too small
// to move any timer forward noticeably.
TEST_F(BacklogWindowTest, TimeStandsStillWhileTheWindowIsOpen) {
    Entries(3);
    Frame();
    EXPECT_DOUBLE_EQ(last_dt_, 1.0 / 60.0);
    B().Open(false);
    Frame();
    EXPECT_EQ(last_dt_, std::numeric_limits<double>::min());
    Frame(0, POINT{-1000, -1000}, 0.0);
    EXPECT_EQ(last_dt_, 0.0) << "only a positive step is replaced";
}

// Each round runs Update before Draw, since Update advances the fade and Draw removes the window
// once it is over. After Close the window survives 0.1 s and is gone at 0.1 + 0.15 = 0.25 s.
TEST_F(BacklogWindowTest, DrawingRecordsTheWindowAndFadesOut) {
    Settings.AdvEffectEnable = 1;
    Entries(5);
    B().Open(false);
    Frame(0, POINT{-1000, -1000}, 0.1);
    B().Draw();
    B().Close();
    EXPECT_TRUE(B().WindowExists());
    Frame(0, POINT{-1000, -1000}, 0.1);
    B().Draw();
    EXPECT_TRUE(B().WindowExists());
    Frame(0, POINT{-1000, -1000}, 0.15);
    B().Draw();
    EXPECT_FALSE(B().WindowExists());
}

}  // namespace
