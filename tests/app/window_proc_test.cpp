/*
 * Drives the main window procedure one message at a time and checks who receives it and what it
 * leaves in Shell, the settings store and the fakes. A message is offered to the disguise, the
 * input layer, the older menus and the top process in that order, and reaches the shell's own
 * handling when all of them let it through. Popups, message boxes and text input are requested
 * through the queue, so their tests send or request first and dispatch afterwards. The last group
 * runs the real message loop to its end.
 */
#include <climits>
#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/frame.h"
#include "app/main_window.h"
#include "app/screen_mode.h"
#include "app/window_menu.h"
#include "platform/codepage.h"
#include "platform/win32_input.h"
#include "window_proc_fixture.h"

namespace {

using window_testing::ListeningMode;
using window_testing::MainWindowTest;

using MainWindowOrder = MainWindowTest;

// The key is tried again and again with one more layer letting it pass. The return value cannot
// tell the cases apart, because stopping the key and pausing both answer 0; the pause flag and the
// lists of seen messages do.
TEST_F(MainWindowOrder, DisguiseInputMenusAndTheTopProcessEachEndTheMessage) {
    ListeningMode mode;
    // The disguise answers 0: nobody else sees the key.
    neighbours_.disguise.up = true;
    neighbours_.disguise.see_answer = 0;
    EXPECT_EQ(Send(WM_KEYDOWN, VK_PAUSE), 0);
    EXPECT_EQ(Shell.TimeStopFlag, 0);
    EXPECT_TRUE(mode.messages.empty());
    EXPECT_EQ(neighbours_.disguise.seen, (std::vector<std::uint32_t>{WM_KEYDOWN}));
    // The input layer consumes raw input: 1.
    neighbours_.disguise.up = false;
    EXPECT_EQ(Send(WM_INPUT), 1);
    EXPECT_TRUE(mode.messages.empty());
    // The hook list is still empty, which shows that the input layer comes before the older menus.
    EXPECT_TRUE(neighbours_.scenario.hook_messages.empty());
    // The older menus handle it: 0, the process does not see it.
    neighbours_.scenario.handled_message = WM_KEYDOWN;
    EXPECT_EQ(Send(WM_KEYDOWN, VK_PAUSE), 0);
    EXPECT_EQ(Shell.TimeStopFlag, 0);
    EXPECT_TRUE(mode.messages.empty());
    // The process consumes it: 0, and the shell does not pause.
    neighbours_.scenario.handled_message = 0;
    mode.answer = 0;
    EXPECT_EQ(Send(WM_KEYDOWN, VK_PAUSE), 0);
    EXPECT_EQ(Shell.TimeStopFlag, 0);
    // One entry only: the earlier sends were all stopped before they got to the process.
    EXPECT_EQ(mode.messages, (std::vector<std::uint32_t>{WM_KEYDOWN}));
    // Passed on by everyone: the shell pauses.
    mode.answer = 1;
    EXPECT_EQ(Send(WM_KEYDOWN, VK_PAUSE), 0);
    EXPECT_EQ(Shell.TimeStopFlag, 1);
}

using MainWindowFirst = MainWindowTest;

TEST_F(MainWindowFirst, TheClickThatActivatedTheWindowIsSwallowed) {
    ListeningMode mode;
    Send(WM_ACTIVATE, WA_CLICKACTIVE);
    EXPECT_TRUE(Shell.ClickActivated);
    EXPECT_EQ(Send(WM_LBUTTONDOWN, MK_LBUTTON, 0), 0);
    // The first button press uses the flag up, whichever button it is, so the right click that
    // follows gets through.
    EXPECT_FALSE(Shell.ClickActivated);
    EXPECT_FALSE(Has(mode.messages, WM_LBUTTONDOWN));
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 0);
    EXPECT_TRUE(Has(mode.messages, WM_RBUTTONDOWN)) << "only the first click";
    mode.messages.clear();
    Send(WM_ACTIVATE, WA_ACTIVE);
    Send(WM_MBUTTONDOWN, MK_MBUTTON, 0);
    EXPECT_TRUE(Has(mode.messages, WM_MBUTTONDOWN)) << "a keyboard activation swallows nothing";
}

TEST_F(MainWindowFirst, ASecondQueuedFitMessageMakesTheFirstDoNothing) {
    platform::window::set_client_size(window_, 100, 100);
    // While the sent message is handled, the posted one is still waiting, so the size stays 100 by
    // 100. When the posted one is dispatched nothing waits behind it, and the client area takes
    // the 320 by 180 held in Shell.
    platform::window::post_message(window_, kMsgFitToDpi, 2, 0);
    Send(kMsgFitToDpi, 2);
    EXPECT_EQ(platform::window::client_size(window_).width, 100);
    DispatchQueued();
    EXPECT_EQ(platform::window::client_size(window_).width, 320);
    EXPECT_EQ(platform::window::client_size(window_).height, 180);
}

TEST_F(MainWindowFirst, TheFullscreenPopupOpensAtTheTopEdgeWithoutButtonsOnly) {
    Shell.WindowedFlag = 0;
    Send(WM_MOUSEMOVE, MK_LBUTTON, 0);  // y 0 with the left button held
    Send(WM_MOUSEMOVE, MK_RBUTTON, 0);
    // The high word of lparam is y and the low word x, so this is the point (0, 5).
    Send(WM_MOUSEMOVE, 0, 5 << 16);  // below the edge
    EXPECT_EQ(Shell.FullscreenPopup, nullptr);
    EXPECT_FALSE(Has(Queued(), WM_COMMAND));
    neighbours_.disguise.up = true;  // "FullScreenDisguiseType" 2
    // The disguise lets the message pass here, so it is its being up that prevents the popup, not
    // a swallowed message.
    neighbours_.disguise.see_answer = 1;
    Send(WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(Shell.FullscreenPopup, nullptr);
    neighbours_.disguise.up = false;

    // The high word 0xFFFF has to be read as a signed 16-bit number. Read as unsigned it would be
    // 65535, far below the top edge.
    Send(WM_MOUSEMOVE, 0, static_cast<std::intptr_t>(0xFFFF0000u));  // y -1
    ASSERT_NE(Shell.FullscreenPopup, nullptr);
    // Shell keeps ownership; this pointer serves to check that later moves and the dialog use the
    // very same menu.
    const WindowMenu* built = Shell.FullscreenPopup.get();
    Send(WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(Shell.FullscreenPopup.get(), built) << "built once, kept";
    const WindowMenuItem* back = built->At(built->size() - 1);
    EXPECT_EQ(back->id, kCmdPopupBack);
    EXPECT_EQ(back->text, u"Back(&R)");
    // The posted command shows it with a sound; Back plays its own.
    neighbours_.dialogs.popup_choice = kCmdPopupBack;
    DispatchQueued();
    EXPECT_EQ(neighbours_.dialogs.popup, built);
    EXPECT_EQ(Shell.DialogCount, 0);
    // The second move found the first request queued: one popup.
    EXPECT_EQ(neighbours_.sounds, (std::vector<std::u16string>{u"se001", u"se002"}));
    // The earlier request has left the queue by now, so nothing holds back a new one.
    Send(WM_MOUSEMOVE, 0, 0);
    EXPECT_TRUE(Has(Queued(), WM_COMMAND)) << "once shown, the edge asks again";
}

TEST_F(MainWindowFirst, SystemCommandsOfTheScreenSaverAndOfAFullscreenWindowAreRefused) {
    ListeningMode mode;
    Send(WM_SYSCOMMAND, SC_SCREENSAVE);
    // Windows uses the low four bits of a system command itself. This value is 0xF172, which a
    // comparison of the whole number with SC_MONITORPOWER (0xF170) would miss.
    Send(WM_SYSCOMMAND, SC_MONITORPOWER | 2);
    EXPECT_TRUE(mode.messages.empty());
    Send(WM_SYSCOMMAND, 0xF020);  // minimise, windowed
    EXPECT_EQ(mode.messages.size(), 1u);
    Shell.WindowedFlag = 0;
    Send(WM_SYSCOMMAND, 0xF020);
    // The count stays at 1 because the fullscreen window refuses to minimise; closing and the
    // mouse menu are still let through and bring it to 3.
    EXPECT_EQ(mode.messages.size(), 1u);
    Send(WM_SYSCOMMAND, SC_CLOSE);
    Send(WM_SYSCOMMAND, SC_MOUSEMENU);
    EXPECT_EQ(mode.messages.size(), 3u);
}

TEST_F(MainWindowFirst, AGreyedCloseItemRefusesTheCloseCommand) {
    ListeningMode mode;
    // The refusal happens before the process is asked, so the mode's list stays empty.
    Shell.CloseItemGreyed = true;
    Send(WM_SYSCOMMAND, SC_CLOSE);
    EXPECT_TRUE(mode.messages.empty());
    Send(WM_SYSCOMMAND, 0xF020);  // other commands still pass
    EXPECT_EQ(mode.messages.size(), 1u);
    Shell.CloseItemGreyed = false;
    Send(WM_SYSCOMMAND, SC_CLOSE);
    EXPECT_EQ(mode.messages.size(), 2u);
}

TEST_F(MainWindowFirst, TheWindowMayGrowToAnySize) {
    MINMAXINFO info;
    // The test fills in nothing itself, so the limits read below were written by the handler
    // through the pointer in lparam.
    EXPECT_EQ(Send(WM_GETMINMAXINFO, 0, reinterpret_cast<std::intptr_t>(&info)), 0);
    EXPECT_EQ(info.max_size.x, INT_MAX);
    EXPECT_EQ(info.max_track_size.y, INT_MAX);
    EXPECT_EQ(Send(WM_GETMINMAXINFO, 0, 0), 0) << "no record, no crash";
}

TEST_F(MainWindowFirst, TheReacquireTimerWaitsForTheGameToRun) {
    Shell.RunFlag = 0;
    EXPECT_EQ(Send(kMsgReacquireInput), 0);
    ReacquireInputTimerProc(window_, kReacquireInputTimer);
    // kill_timer serves as the probe: it reports whether the timer existed, but also removes it.
    // That is why the message is sent again before the second half.
    EXPECT_TRUE(platform::window::kill_timer(window_, kReacquireInputTimer)) << "still set";
    Send(kMsgReacquireInput);
    Shell.RunFlag = 1;
    ReacquireInputTimerProc(window_, kReacquireInputTimer);
    EXPECT_FALSE(platform::window::kill_timer(window_, kReacquireInputTimer)) << "killed itself";
}

using MainWindowActivation = MainWindowTest;

TEST_F(MainWindowActivation, WindowedWithoutPauseInactiveKeepsRunning) {
    Settings.PauseInactive = 0;
    Send(kMsgActivationChanged, 0);
    EXPECT_EQ(Shell.RunFlag, 1);
    EXPECT_EQ(Shell.TimeStopFlag, 0);
    // The value is 1 while the game runs on in an inactive window, and goes back to 0 on
    // activation.
    EXPECT_EQ(Stored(u"SafetyPause"), 1);
    EXPECT_EQ(neighbours_.scenario.sound_stops, 0);
    Send(kMsgActivationChanged, 1);
    EXPECT_EQ(Stored(u"SafetyPause"), 0);
}

TEST_F(MainWindowActivation, PauseInactiveStopsTimeAndTheSounds) {
    Settings.PauseInactive = 1;
    // Nothing is dispatched in this test, so the whole change has to happen within the send.
    Send(WM_ACTIVATEAPP, 0);
    EXPECT_EQ(Shell.RunFlag, 0);
    EXPECT_EQ(Shell.TimeStopFlag, 1);
    // Stored answers -1 for a missing value, so 0 means that one is there even though the game
    // pauses.
    EXPECT_EQ(Stored(u"SafetyPause"), 0);
    EXPECT_EQ(neighbours_.scenario.sound_stops, 1);
    Send(WM_ACTIVATEAPP, 1);
    EXPECT_EQ(Shell.RunFlag, 1);
    EXPECT_EQ(Shell.TimeStopFlag, 0);
}

TEST_F(MainWindowActivation, FullscreenDeactivationMinimisesThroughTheDisguiseFilter) {
    Shell.WindowedFlag = 0;
    Send(kMsgActivationChanged, 0);
    // The show command goes through the disguise's filter, which notes it. The count is still 1 at
    // the end, so the deactivation during closing asked for no second minimising.
    EXPECT_EQ(neighbours_.disguise.filtered, (std::vector<int>{SW_SHOWMINIMIZED}));
    EXPECT_EQ(Shell.RunFlag, 0);
    EXPECT_EQ(Shell.TimeStopFlag, 1);
    EXPECT_EQ(neighbours_.scenario.sound_stops, 1);
    // While closing nothing happens.
    Shell.ClosingFlag = 1;
    Shell.TimeStopFlag = 0;
    Send(kMsgActivationChanged, 0);
    EXPECT_EQ(neighbours_.disguise.filtered.size(), 1u);
}

using MainWindowSecond = MainWindowTest;

TEST_F(MainWindowSecond, PauseThenSpaceStepsOneFrame) {
    Send(WM_KEYDOWN, VK_PAUSE);
    EXPECT_EQ(Shell.TimeStopFlag, 1);
    EXPECT_EQ(Shell.FrameStepRequest, 0);
    Send(WM_KEYDOWN, VK_SPACE);
    EXPECT_EQ(Shell.TimeStopFlag, 0);
    EXPECT_EQ(Shell.FrameStepRequest, 1);
    // No frame runs here to use up the request, so the test clears it by hand. Otherwise the next
    // check could not tell a new request from the old one.
    Shell.FrameStepRequest = 0;
    Send(WM_KEYDOWN, VK_SPACE);
    EXPECT_EQ(Shell.FrameStepRequest, 0) << "Space steps only while time stands still";
    Send(WM_KEYDOWN, VK_PAUSE);
    Send(WM_KEYDOWN, VK_PAUSE);
    EXPECT_EQ(Shell.TimeStopFlag, 0) << "Pause toggles";
    neighbours_.disguise.up = true;
    Send(WM_KEYDOWN, VK_PAUSE);
    EXPECT_EQ(Shell.TimeStopFlag, 0) << "not under the disguise";
}

TEST_F(MainWindowSecond, ShiftPrintScreenWritesTheStateDump) {
    // Windows reports Print Screen by its key-up, so that is the message sent here, first without
    // Shift and then with it.
    Send(WM_KEYUP, VK_SNAPSHOT);
    EXPECT_EQ(neighbours_.scenario.dumps, 0);
    ASSERT_TRUE(platform::input::testing::push_key("Left Shift", true, false, false, window_));
    Queued();  // the window system's events become the key state
    Send(WM_KEYUP, VK_SNAPSHOT);
    EXPECT_EQ(neighbours_.scenario.dumps, 1);
}

TEST_F(MainWindowSecond, TypedCharactersKeepTheLast79) {
    // The letters repeat every 26. The 80th character pushes out the first 'a', so the text starts
    // with 'b' (i = 1), and it ends with 'b' as well, since 79 % 26 is 1.
    for (int i = 0; i < 80; ++i)
        Send(WM_CHAR, static_cast<std::uintptr_t>(u'a' + i % 26));
    ASSERT_EQ(Shell.TypedChars.Text().size(), 79u);
    EXPECT_EQ(Shell.TypedChars.Text().front(), 'b');
    EXPECT_EQ(Shell.TypedChars.Text().back(), static_cast<char>('a' + 79 % 26));
}

TEST_F(MainWindowSecond, MessageCloseNowStoresThePlaceHidesAndQuitsOnce) {
    Shell.ContentRectSet = true;
    Send(kMsgCloseNow);
    EXPECT_TRUE(RegValueExists(u"main", u"WindowRect"));
    EXPECT_FALSE(platform::window::is_visible(window_));
    EXPECT_TRUE(Shell.Quitting);
    EXPECT_EQ(Shell.ClosingFlag, 1);
    // The window is already closing when this arrives. Both ways of ending are taken, yet the
    // queue may hold one quit message only.
    Send(WM_DESTROY);
    int quits = 0;
    for (std::uint32_t id : Queued())
        quits += id == WM_QUIT ? 1 : 0;
    EXPECT_EQ(quits, 1);
}

TEST_F(MainWindowSecond, FullscreenCloseStoresNoPlace) {
    // Set as in the test before, so that fullscreen mode alone accounts for the missing place.
    Shell.ContentRectSet = true;
    Shell.WindowedFlag = 0;
    Send(kMsgCloseNow);
    EXPECT_FALSE(RegValueExists(u"main", u"WindowRect"));
    EXPECT_TRUE(Shell.Quitting);
}

TEST_F(MainWindowSecond, CloseAsksTheDisguiseOrTheGame) {
    neighbours_.disguise.up = true;
    neighbours_.disguise.exit_answer = 1;  // No
    Send(WM_CLOSE);
    EXPECT_EQ(neighbours_.disguise.exit_questions, 1);
    EXPECT_EQ(Shell.ClosingFlag, 0);
    EXPECT_FALSE(Shell.Quitting);
    neighbours_.disguise.up = false;
    // The exit command takes the same road as WM_CLOSE. With the disguise down the question goes
    // to the game's own menu, and closing waits for its answer: the fake merely counts, so neither
    // flag changes.
    Command(kCmdExit);
    EXPECT_EQ(neighbours_.system_menu.quit_requests, 1);
    EXPECT_EQ(Shell.ClosingFlag, 0);
    EXPECT_FALSE(Shell.Quitting);
    neighbours_.disguise.up = true;
    neighbours_.disguise.exit_answer = 0;  // Yes
    Send(WM_CLOSE);
    EXPECT_TRUE(Shell.Quitting);
}

TEST_F(MainWindowSecond, WithoutTheQuitFlowCloseEndsAtOnce) {
    // Takes the fakes away again, so there is nobody left to ask.
    ResetPortsForTesting();
    Send(WM_CLOSE);
    DispatchQueued();
    EXPECT_TRUE(Shell.Quitting);
}

TEST_F(MainWindowSecond, AMessageBoxWithTheQuitAnswerCloses) {
    for (int answer : {IDNO, IDYES}) {
        Shell.Quitting = false;
        platform::window::script_message_box_answers({answer});
        auto request = std::make_unique<MessageBoxRequest>();
        request->text = u"Quit?";
        request->type = MB_YESNO;
        // The box closes the game only when its answer equals this value: IDNO leaves Quitting
        // false, IDYES sets it.
        request->quit_answer = IDYES;
        // Ownership moves into the post, so the request must not be touched after this line.
        ASSERT_TRUE(PostMessageBoxRequest(window_, std::move(request)));
        DispatchQueued();
        EXPECT_EQ(Shell.DialogCount, 0);
        EXPECT_EQ(Shell.Quitting, answer == IDYES) << answer;
    }
}

TEST_F(MainWindowSecond, AScreenModeFailureAnsweredNoCloses) {
    neighbours_.dialogs.screen_mode_answer = IDYES;
    // lparam carries the mode that failed, and it arrives at the dialog as `failed_mode`. Yes
    // keeps the game going, No closes it.
    Send(kMsgScreenModeFailed, 0, 1);
    DispatchQueued();
    EXPECT_EQ(neighbours_.dialogs.failed_mode, 1);
    EXPECT_FALSE(Shell.Quitting);
    neighbours_.dialogs.screen_mode_answer = IDNO;
    Send(kMsgScreenModeFailed, 0, 0);
    DispatchQueued();
    EXPECT_TRUE(Shell.Quitting);
    EXPECT_EQ(Shell.DialogCount, 0);
}

TEST_F(MainWindowSecond, TextInputGoesFromOneToThree) {
    std::vector<std::int32_t> seen;
    // The hook refers to the local `seen`. TearDown drops the hooks before it destroys the window,
    // so no late message can reach it.
    ShellHooks().window.text_input_dialog.Set([&](void*, TextInputDialog& dialog) {
        seen.push_back(dialog.request()->state);
        return std::intptr_t{2};
    });
    const auto first = RequestTextInput(u"first", u"");
    // The second request replaces the first while its message is still queued. The dialog
    // therefore runs once, sees state 1, and leaves the request at 3; the replaced one stands at
    // 4.
    const auto request = RequestTextInput(u"Name?", u"Alice");
    EXPECT_EQ(first->state, 4) << "replaced before it was shown";
    DispatchQueued();
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(request->state, 3);
}

TEST_F(MainWindowSecond, PaintRunsAFrameOnceTheScriptStarted) {
    Send(WM_PAINT);
    // A recorded PresentEx call is the sign that a frame was drawn.
    EXPECT_TRUE(recorder_.Calls("PresentEx").empty());
    Shell.ScriptStarted = true;
    Send(WM_PAINT);
    EXPECT_FALSE(recorder_.Calls("PresentEx").empty());
}

TEST_F(MainWindowSecond, TheMenuLoopStopsTimeAndGivesItBack) {
    Send(WM_ENTERMENULOOP);
    EXPECT_EQ(Shell.TimeStopFlag, 1);
    Send(WM_EXITMENULOOP);
    EXPECT_EQ(Shell.TimeStopFlag, 0);
    Send(WM_ENTERSIZEMOVE);
    EXPECT_EQ(Shell.TimeStopFlag, 1);
    neighbours_.disguise.up = true;
    Send(WM_EXITSIZEMOVE);
    EXPECT_EQ(Shell.TimeStopFlag, 1) << "the disguise keeps time still";
}

TEST_F(MainWindowSecond, MenuPopupStatesComeFromTheNeighbours) {
    Shell.MainMenu = LoadMainMenu();
    // The menu tree keeps ownership. The popup message carries this pointer in wparam, so it has
    // to be the submenu itself and not a copy.
    WindowMenu* file = Shell.MainMenu->At(0)->sub.get();
    auto& system = neighbours_.system_menu;
    system.quick_save_exists = true;
    // Bit 0 alone is set: Load at position 0 stays usable while Save at position 1 is greyed.
    neighbours_.scenario.flags = 1u << 0;  // loading allowed, saving not
    EXPECT_EQ(Send(WM_INITMENUPOPUP, reinterpret_cast<std::uintptr_t>(file)), 0);
    EXPECT_FALSE(file->At(0)->grayed);
    EXPECT_TRUE(file->At(1)->grayed);
    EXPECT_FALSE(Shell.MainMenu->Find(kCmdQuickLoad)->grayed);
    EXPECT_EQ(system.save_menu_updates, 1);
    EXPECT_EQ(Shell.MainMenu->Find(kCmdLoadFirst)->text, u"Quick save slot");
    // The loading bit is still set, so the open save and load screen is enough by itself to grey
    // Load.
    system.save_load_open = true;
    Send(WM_INITMENUPOPUP, reinterpret_cast<std::uintptr_t>(file));
    EXPECT_TRUE(file->At(0)->grayed);
    neighbours_.disguise.up = true;
    Send(WM_INITMENUPOPUP, reinterpret_cast<std::uintptr_t>(file));
    EXPECT_EQ(system.save_menu_updates, 2) << "no slots under the disguise";
    EXPECT_TRUE(Shell.MainMenu->Find(41027)->checked);
}

using SessionEnd = MainWindowTest;

TEST_F(SessionEnd, ASigtermEndsTheGameWithoutAQuestion) {
    struct sigaction current {};
    // With a null new action sigaction only reads the current one. Under the default action the
    // raise below would end the whole test program, hence the skip.
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &current), 0);
    if (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN)
        GTEST_SKIP() << "the window system does not take SIGTERM here";
    ListeningMode mode;
    Shell.ContentRectSet = true;  // the device was set up: the window's place is kept
    // A guard, should the loop not end by itself.
    int frames = 0;
    // The guard's code 9 differs from the expected 0, so a loop that had to be forced out at frame
    // 30 does not pass for one that ended by itself.
    ShellHooks().frame.after_frame.Add([&frames] {
        if (++frames == 30)
            platform::window::post_quit_message(9);
    });
    // raise returns once the handler has run; the closing itself is left to the message loop.
    ASSERT_EQ(std::raise(SIGTERM), 0);  // what a desktop sends at log-out
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_LT(frames, 30) << "the game ended by itself";
    EXPECT_EQ(neighbours_.system_menu.quit_requests, 0) << "nobody is asked";
    EXPECT_TRUE(Shell.Quitting);
    EXPECT_FALSE(platform::window::is_visible(window_));
    RECT stored{};
    EXPECT_TRUE(ReadStoredWindowRect(&stored)) << "the window's place was written";
}

// The counterpart to the signal: an ordinary close puts the question and leaves the game running
// until it is answered.
TEST_F(SessionEnd, ClosingTheWindowStillAsks) {
    Send(WM_CLOSE);
    EXPECT_EQ(neighbours_.system_menu.quit_requests, 1);
    EXPECT_FALSE(Shell.Quitting);
}

}  // namespace
