/*
 * Checks the parts that let other modules plug into the shell: HookList, which runs any number of
 * functions in order, and HookSlot, which holds one function at a time. The last test checks that
 * ResetShellState puts the global Shell back to its starting values.
 */
#include "app/shell_hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell_state.h"

namespace {

TEST(ShellHookList, EveryAddedFunctionRunsInTheOrderAdded) {
    HookList<double> list;
    std::vector<std::string> ran;
    list(1.0);  // empty: nothing to run
    list.Add([&](double step) { ran.push_back("menus " + std::to_string(step)); });
    list.Add(nullptr);  // not added
    list.Add([&](double) { ran.push_back("widgets"); });
    list(0.5);
    EXPECT_EQ(ran, (std::vector<std::string>{"menus 0.500000", "widgets"}));
    EXPECT_EQ(list.size(), 2u);
    list.Clear();
    EXPECT_TRUE(list.empty());
}

TEST(ShellHookList, AFunctionAddedWhileTheListRunsWaitsForTheNextRun) {
    HookList<> list;
    int first = 0;
    int added = 0;
    // The first run adds a function while the list is being walked. It is not reached in that run,
    // so `added` is 0 after one run and 1 after two.
    list.Add([&] {
        if (++first == 1)
            list.Add([&] { ++added; });
    });
    list();
    EXPECT_EQ(added, 0);
    list();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(added, 1);
}

TEST(ShellHookSlot, AnswersOnceSetAndMayBeClearedAndSetAgain) {
    HookSlot<int(int)> slot("test_slot");
    EXPECT_FALSE(slot);
    slot.Set([](int x) { return x + 1; });
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot(41), 42);
    slot.Clear();
    EXPECT_FALSE(slot);
    slot.Set([](int x) { return x * 2; });
    EXPECT_EQ(slot(21), 42);
}

TEST(ShellHookSlot, ASecondFillerIsAWiringFault) {
    HookSlot<bool()> slot("disguise_up");
    slot.Set([] { return false; });
    // Without debug checks (NDEBUG) the macro just runs the statement and expects no death.
    EXPECT_DEBUG_DEATH(slot.Set([] { return true; }),
                       "the hook slot \"disguise_up\" is filled twice");
}

TEST(ShellState, OneResetReturnsEveryValueToItsStart) {
    Shell.TimeStopFlag = 1;
    Shell.DialogModeFlag = 1;
    Shell.ScreenScale = 2.0;
    Shell.Frame.draw_count = 99;
    // Any pointer that is not null will do here; it is never used as a window.
    Shell.MainWindow = &Shell;
    ResetShellState();
    EXPECT_EQ(Shell.TimeStopFlag, 0);
    EXPECT_EQ(Shell.DialogModeFlag, 0);
    EXPECT_EQ(Shell.ScreenScale, 1.0);
    // The draw count starts at 1, not 0.
    EXPECT_EQ(Shell.Frame.draw_count, 1u);
    EXPECT_EQ(Shell.MainWindow, nullptr);
    EXPECT_EQ(Shell.RunFlag, 1);
    EXPECT_EQ(Shell.ContentRect.right, 1280);
}

}  // namespace
