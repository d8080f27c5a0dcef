/*
 * Checks that dialogs are counted and that only the outermost opening and closing switch the
 * device's dialog mode and the time stop. The tests call EnableDialogBox in true and false pairs,
 * then read the shared Shell fields, the recorded device calls and the log. Without
 * MakeWindowAndDevice there is no device, and the flags change alone.
 */
#include "app/dialog_box.h"

#include "shell_fixture_device.h"

namespace {

using shell_testing::RecordedShell;

class DialogBox : public RecordedShell {};

TEST_F(DialogBox, OnlyTheOuterPairSwitchesTheDeviceAndStopsTime) {
    MakeWindowAndDevice();
    EXPECT_EQ(EnableDialogBox(true), D3D_OK);
    EXPECT_EQ(Shell.TimeStopFlag, 1);
    EXPECT_EQ(Shell.DialogModeFlag, 1);
    EXPECT_EQ(EnableDialogBox(true), S_FALSE) << "a nested dialog only counts";
    EXPECT_EQ(Shell.DialogCount, 2);
    EXPECT_EQ(EnableDialogBox(false), S_FALSE);
    EXPECT_EQ(Shell.TimeStopFlag, 1);
    EXPECT_EQ(Shell.DialogModeFlag, 1);
    EXPECT_EQ(EnableDialogBox(false), D3D_OK);
    EXPECT_EQ(Shell.DialogCount, 0);
    EXPECT_EQ(Shell.TimeStopFlag, 0);
    EXPECT_EQ(Shell.DialogModeFlag, 0);
    // Four calls reach the device twice: the count going 0 to 1 sends 1, and going 1 to 0 sends 0.
    EXPECT_EQ(Args("SetDialogBoxMode"), (std::vector<std::uint32_t>{1, 0}));
    const auto lines = LogLines();
    const auto warnings = std::count_if(lines.begin(), lines.end(), [](const std::u16string& l) {
        return l.starts_with(u"EnableDialogBox(true): warning: ") ||
               l.starts_with(u"EnableDialogBox(false): warning: ");
    });
    EXPECT_EQ(warnings, 2);
}

TEST_F(DialogBox, ClosingTheLastDialogKeepsTimeStoppedUnderTheDisguise) {
    MakeWindowAndDevice();
    bool disguise = false;
    // The hook reads the local variable by reference, so the disguise can go up while the dialog
    // is open.
    ShellHooks().frame.disguise_up.Set([&] { return disguise; });
    EnableDialogBox(true);
    disguise = true;
    EnableDialogBox(false);
    EXPECT_EQ(Shell.TimeStopFlag, 1);
    EXPECT_EQ(Shell.DialogModeFlag, 0);
}

TEST_F(DialogBox, DeviceFailuresAreLoggedAndReturned) {
    MakeWindowAndDevice();
    // Only the opening call fails; the closing one must still bring the count back down.
    recorder_.FailCall("SetDialogBoxMode", D3DERR_INVALIDCALL, 0, 1);
    EXPECT_EQ(EnableDialogBox(true), D3DERR_INVALIDCALL);
    EXPECT_TRUE(Logged(u"EnableDialogBox(true): error: D3DERR_INVALIDCALL"));
    EXPECT_EQ(Shell.DialogCount, 1) << "the count follows the calls all the same";
    EXPECT_EQ(EnableDialogBox(false), D3D_OK);
}

TEST_F(DialogBox, WithoutADeviceOnlyTheFlagsChange) {
    EXPECT_EQ(EnableDialogBox(true), S_OK);
    EXPECT_EQ(Shell.TimeStopFlag, 1);
    EXPECT_EQ(EnableDialogBox(false), S_OK);
    EXPECT_EQ(Shell.TimeStopFlag, 0);
}

}  // namespace
