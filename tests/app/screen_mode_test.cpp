/*
 * Checks where the window is placed and what switching between window and full screen does to the
 * window, the device and the shell's state. The placement tests work on plain numbers; the others
 * call MakeWindowAndDevice first and then compare the real window, the fields of Shell and the
 * device calls that a recorder noted. The recorder can also make a chosen call fail, which is how
 * the error paths are reached. A window rectangle stored before MakeWindowAndDevice decides where
 * the window opens, while one stored later takes effect through RestoreWindowRect.
 */
#include "app/screen_mode.h"

#include <array>

#include "app/dialog_box.h"
#include "device/input/input_devices.h"
#include "platform/display.h"
#include "shell_fixture_device.h"

namespace {

using shell_testing::RecordedShell;

// Adds nothing to the shared fixture and exists to give these tests a suite name of their own.
class ScreenMode : public RecordedShell {};

RECT Primary() {
    return PrimaryMonitorRect();
}

TEST(WindowPlacement, ClampToMonitorKeepsTheWindowInsideWhenItFits) {
    const RECT monitor{0, 0, 1920, 1080};
    struct Case {
        std::int32_t left, top;
        RECT expected;
    };
    const Case cases[] = {
        {100, 50, {100, 50, 420, 230}},
        {100000, 100000, {1600, 900, 1920, 1080}},
        {-500, -20, {0, 0, 320, 180}},
    };
    for (const Case& c : cases) {
        // A window too far right is pulled back to 1920 - 320 = 1600, and one too far down to 1080
        // - 180 = 900. For a width of 4000 the same sum gives -2080, and there the left edge of
        // the monitor wins.
        const RECT r = ClampToMonitor(c.left, c.top, 320, 180, monitor);
        EXPECT_EQ(r.left, c.expected.left) << c.left;
        EXPECT_EQ(r.top, c.expected.top) << c.top;
        EXPECT_EQ(r.right, c.expected.right) << c.left;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.top;
    }
    // Wider than the monitor: the left edge stays on it.
    EXPECT_EQ(ClampToMonitor(50, 0, 4000, 180, monitor).left, 0);
}

TEST(WindowPlacement, AdjustWindowRectCountsTheMenuStripAtTheDensity) {
    RECT r{0, 0, 320, 180};
    // The top alone moves, by the menu strip's 19 pixels at 96 dpi and 38 at 192; the bottom stays
    // at 180. Without a menu the rectangle is left as it was, and a null rectangle is refused with
    // false.
    ASSERT_TRUE(AdjustWindowRectForDpi(&r, kWindowedStyle, true, kWindowedExStyle, 96));
    EXPECT_EQ(r.top, -19);
    EXPECT_EQ(r.bottom, 180);
    RECT big{0, 0, 320, 180};
    AdjustWindowRectForDpi(&big, kWindowedStyle, true, kWindowedExStyle, 192);
    EXPECT_EQ(big.top, -38);
    RECT none{0, 0, 320, 180};
    AdjustWindowRectForDpi(&none, kFullscreenStyle, false, kFullscreenExStyle, 96);
    EXPECT_EQ(none.top, 0);
    EXPECT_FALSE(AdjustWindowRectForDpi(nullptr, kWindowedStyle, true, 0, 96));
}

TEST_F(ScreenMode, AStoredWindowRectFarOutsidePutsTheWindowAtTheMonitorsEdge) {
    // This has to be stored before the window is made, since the position is read while it is
    // being placed. The expected edges come from the real monitor, whose size depends on the video
    // driver.
    WriteStoredWindowRect(RECT{100000, 100000, 100320, 100180});
    MakeWindowAndDevice();
    const RECT monitor = Primary();
    const RECT r = platform::window::window_rect(Shell.MainWindow);
    EXPECT_EQ(r.right, monitor.right);
    EXPECT_EQ(r.bottom, monitor.bottom);
    EXPECT_GE(r.left, monitor.left);
    EXPECT_GE(r.top, monitor.top);
    EXPECT_EQ(Shell.WindowedFlag, 1);
    EXPECT_EQ(Shell.MonitorRect.right, monitor.right);
    EXPECT_EQ(g_D3DApplication->present_parameters.hDeviceWindow, Shell.MainWindow);
}

TEST_F(ScreenMode, WindowRectIsSavedOnlyWhileWindowedVisibleAndNotMinimised) {
    MakeWindowAndDevice();
    RECT stored{};
    platform::window::move_window(Shell.MainWindow, 40, 30);
    // The conditions are broken one at a time and each is put right before the next, so every
    // refusal has a single cause. The stored rectangle has to stay missing until the last save.
    Shell.ContentRectSet = false;
    SaveWindowRect();
    EXPECT_FALSE(ReadStoredWindowRect(&stored)) << "not before the device is set up";
    Shell.ContentRectSet = true;
    Shell.WindowedFlag = 0;
    SaveWindowRect();
    EXPECT_FALSE(ReadStoredWindowRect(&stored)) << "not in fullscreen";
    Shell.WindowedFlag = 1;
    platform::window::show_window(Shell.MainWindow, SW_MINIMIZE);
    // Whether a window really becomes minimised depends on the video driver, so the check is
    // skipped where the request had no effect.
    if (platform::window::is_minimized(Shell.MainWindow)) {
        SaveWindowRect();
        EXPECT_FALSE(ReadStoredWindowRect(&stored)) << "not while minimised";
    }
    platform::window::show_window(Shell.MainWindow, SW_RESTORE);
    platform::window::move_window(Shell.MainWindow, 40, 30);
    SaveWindowRect();
    ASSERT_TRUE(ReadStoredWindowRect(&stored));
    // The stored values are compared with what the window reports, not with 40 and 30, because the
    // window rectangle may include a frame.
    const RECT r = platform::window::window_rect(Shell.MainWindow);
    EXPECT_EQ(stored.left, r.left);
    EXPECT_EQ(stored.top, r.top);
    EXPECT_EQ(stored.right, r.right);
    EXPECT_EQ(stored.bottom, r.bottom);
}

TEST_F(ScreenMode, RestoreWindowRectMovesToTheStoredPositionWithoutResizing) {
    MakeWindowAndDevice();
    const RECT before = platform::window::window_rect(Shell.MainWindow);
    // The right and bottom edges would mean a window of 4988 x 4966. They are there to show that
    // only the left and top are used and the size is kept.
    WriteStoredWindowRect(RECT{12, 34, 5000, 5000});
    RestoreWindowRect();
    const RECT after = platform::window::window_rect(Shell.MainWindow);
    EXPECT_EQ(after.left, 12);
    EXPECT_EQ(after.top, 34);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
}

TEST_F(ScreenMode, FullMonitorModeFromAWindowedDeviceBecomesWindowed) {
    MakeWindowAndDevice();
    ASSERT_TRUE(SetScreenMode(2));
    // Mode 2 still resets the device once even though the window stays windowed, and the reset
    // carries the 320 x 180 size.
    const auto resets = recorder_.Calls("ResetEx");
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(resets[0].args, (std::vector<std::uint32_t>{1, 320, 180, D3DFMT_X8R8G8B8}));
    EXPECT_EQ(Shell.WindowedFlag, 1);
    EXPECT_FALSE(platform::window::is_popup(Shell.MainWindow));
}

TEST_F(ScreenMode, AFailedResetKeepsTheWindowedFlagAndAsksForTheOtherMode) {
    MakeWindowAndDevice();
    recorder_.FailCall("ResetEx", D3DERR_INVALIDCALL);
    EXPECT_FALSE(SetScreenMode(1));
    // The present parameters must describe the mode still in force after a failed reset, or the
    // next reset would start from the wrong one.
    EXPECT_EQ(g_D3DApplication->present_parameters.Windowed, 1);
    EXPECT_EQ(Shell.ResetRequest, 1);
    // The failure set on the recorder still holds for the second call. Clearing the request in
    // between shows that each attempt sets its own: 1 after mode 1 and -1 after mode 0.
    Shell.ResetRequest = 0;
    EXPECT_FALSE(SetScreenMode(0));
    EXPECT_EQ(Shell.ResetRequest, -1);
}

TEST_F(ScreenMode, ALostDeviceChangesNothing) {
    MakeWindowAndDevice();
    // The device's state is asked before anything is touched. In contrast to a failed reset, a
    // lost device leaves no request behind.
    recorder_.FailCall("TestCooperativeLevel", D3DERR_DEVICELOST);
    EXPECT_FALSE(SetScreenMode(1));
    EXPECT_TRUE(recorder_.Calls("ResetEx").empty());
    EXPECT_EQ(Shell.ResetRequest, 0);
}

TEST_F(ScreenMode, SuccessRenewsTheDialogModeAndAsksForTheInputAgain) {
    MakeWindowAndDevice();
    ASSERT_EQ(DIApplication::Initialize(Shell.MainWindow), D3D_OK);
    platform::window::message m;
    // The queue is emptied first, so a reacquire message found later can only come from the
    // switch.
    while (platform::window::peek_message(&m, true)) {
    }
    ASSERT_TRUE(SetScreenMode(1));
    EXPECT_EQ(Shell.DialogCount, 0);
    EXPECT_EQ(Shell.DialogModeFlag, 0);
    EXPECT_EQ(Shell.TimeStopFlag, 0) << "time runs on after the switch";
    // The dialog mode is turned on for the switch and off again after it, which leaves the count
    // at 0 and lets time run on.
    EXPECT_EQ(Args("SetDialogBoxMode"), (std::vector<std::uint32_t>{1, 0}));
    EXPECT_EQ(Shell.WindowedFlag, 0);
    EXPECT_TRUE(platform::window::is_popup(Shell.MainWindow));
    EXPECT_TRUE(platform::window::is_topmost(Shell.MainWindow));
    EXPECT_TRUE(DeviceIsExclusiveFullscreen());
    EXPECT_TRUE(IsFullscreenOnFirstAdapter());
    bool reacquire = false;
    // The message may stand among others, so the whole queue is read and the matches are gathered
    // with |=.
    while (platform::window::peek_message(&m, true))
        reacquire |= m.id == kMsgReacquireInput && m.window == Shell.MainWindow;
    EXPECT_TRUE(reacquire);
    DIApplication::Shutdown();

    // Back to a window, which keeps its stored place on the screen.
    ASSERT_TRUE(ToggleScreenMode());
    EXPECT_EQ(Shell.WindowedFlag, 1);
    EXPECT_FALSE(platform::window::is_popup(Shell.MainWindow));
    EXPECT_FALSE(IsFullscreenOnFirstAdapter());
    RECT stored{};
    EXPECT_TRUE(ReadStoredWindowRect(&stored));
}

TEST_F(ScreenMode, WithADialogOpenTheSwitchKeepsItsCountAndDeviceMode) {
    MakeWindowAndDevice();
    EnableDialogBox(true);
    // Opening the dialog sets the device's dialog mode itself, so that call is dropped from the
    // record. What remains is the switch's own: a single 1 with no 0 after it, because a dialog is
    // still open.
    recorder_.ClearCalls();
    ASSERT_TRUE(SetScreenMode(1));
    EXPECT_EQ(Shell.DialogCount, 1);
    EXPECT_EQ(Shell.DialogModeFlag, 1);
    EXPECT_EQ(Args("SetDialogBoxMode"), (std::vector<std::uint32_t>{1}));
    // Balances the call above, so the dialog count is back at 0 when the fixture is torn down.
    EnableDialogBox(false);
}

TEST_F(ScreenMode, FitWindowToDpiResizesToTheFrameOfTheScreenSize) {
    MakeWindowAndDevice();
    // The client area is made too small on purpose, so that reaching 320 x 180 again proves a
    // resize.
    platform::window::set_client_size(Shell.MainWindow, 100, 100);
    FitWindowToDpi(96);
    const platform::window::size client = platform::window::client_size(Shell.MainWindow);
    EXPECT_EQ(client.width, 320);
    EXPECT_EQ(client.height, 180);
    // Only the flag is changed; the window itself is still an ordinary one. The width staying at
    // 100 therefore shows that the function goes by the flag.
    Shell.WindowedFlag = 0;
    platform::window::set_client_size(Shell.MainWindow, 100, 100);
    FitWindowToDpi(96);
    EXPECT_EQ(platform::window::client_size(Shell.MainWindow).width, 100) << "only when windowed";
}

}  // namespace
