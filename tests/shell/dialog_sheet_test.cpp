// The settings sheet: its pages one at a time, its closing and the settings
// change it posts, the device's dialog mode around it and around a dialog
// opened from it, its modal refresh timers, the DPI change it hands its
// page, and the explanation tooltips of the pages' controls.

#include "app/dialog_box.h"
#include "app/shell_hooks.h"
#include "dialog_shell_fixture.h"

namespace dialog_sheet_test {

using namespace shell_dialog_testing;

// Adds nothing to the shared fixture; it gives these tests their own suite name.
class DialogSheet : public ShellDialogTest {};

// 41099 belongs to no page. The sheet falls back to its first page, number 143, and still ends
// with 0.
TEST_F(DialogSheet, AnUnknownCommandOpensTheSoundPage) {
    int selected = -1;
    std::vector<std::u16string> tabs;
    dialog_testing::Script script;
    script.When(
        "the sheet", [&] { return Sheet() != nullptr; },
        [&] {
            const dlg::handle t = SheetItem(shell::kSheetTabs);
            selected = System().tab_selection(t);
            tabs = System().state(t)->tab.items;
            Click(SheetItem(shell::kSheetClose));
        });
    Drive(script);
    EXPECT_EQ(shell::OpenOptionsSheet(*shell_, Shell.MainWindow, 41099), 0);
    EXPECT_TRUE(script.finished()) << script.failure;
    EXPECT_EQ(selected, 0);
    // Stops the test before tabs[4] is read from a shorter list.
    ASSERT_EQ(tabs.size(), 5u);
    EXPECT_EQ(tabs[0], u"Sound");
    EXPECT_EQ(tabs[4], u"System Information");
    EXPECT_EQ(events_[0], "init 143");
}

// The sheet opens on page 148 and a click on the fourth tab brings page 133. The event list fixes
// the order: the old page is destroyed before the new one initialises, so two pages do not exist
// side by side.
TEST_F(DialogSheet, ATabSwitchDestroysThePageLeftBeforeTheNextOneStarts) {
    dialog_testing::Script script;
    script
        .When(
            "the voice page", [&] { return Sheet() != nullptr; },
            [&] {
                const dlg::handle t = SheetItem(shell::kSheetTabs);
                // The tab's rectangle is relative to the tab control, while clicks take screen
                // points, so the control's top left corner is added.
                const dlg::rect tab = System().tab_item_rect(t, 3).offset(
                    System().screen_rect(t).left, System().screen_rect(t).top);
                ClickAt({(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
            })
        .When(
            "the other settings page",
            [&] { return shell_->sheet().selected == 3 && shell_->sheet().page; },
            [&] { Click(SheetItem(shell::kSheetClose)); });
    Drive(script);
    EXPECT_EQ(shell::OpenOptionsSheet(*shell_, Shell.MainWindow, 41015), 0);
    EXPECT_TRUE(script.finished()) << script.failure;
    // The 1049 lines with two zeros are the messages the kit pages post to themselves at their
    // start; they arrive once initialisation is over.
    EXPECT_EQ(events_, (std::vector<std::string>{"init 148", "1049 148 0 0", "destroy 148",
                                                 "init 133", "1049 133 0 0", "destroy 133"}));
}

// The Close button, Escape and the caption's close box have to be indistinguishable from outside:
// result 0, one settings change and no dialog system left.
TEST_F(DialogSheet, CloseEndsTheSheetWithZeroAndOneSettingsChangeFollows) {
    for (const char* way : {"close", "escape", "close box"}) {
        SCOPED_TRACE(way);
        dialog_testing::Script script;
        const std::string how = way;
        script.When(
            "the sheet", [&] { return Sheet() != nullptr; },
            [&] {
                if (how == "close") {
                    Click(SheetItem(shell::kSheetClose));
                } else if (how == "escape") {
                    Key("Escape");
                } else {
                    const dlg::rect box = System().close_box_rect(Sheet());
                    ClickAt({(box.left + box.right) / 2, (box.top + box.bottom) / 2});
                }
            });
        Drive(script);
        // Empties the queue first, so that the count below takes in this round's message alone.
        Drain();
        EXPECT_EQ(shell::OpenOptionsSheet(*shell_, Shell.MainWindow, 41012), 0);
        EXPECT_TRUE(script.finished()) << script.failure;
        // Exactly one change is posted, and the same call clears the queue for the next way of
        // closing.
        EXPECT_EQ(Drain(WM_SETTINGS_CHANGED), 1);
        EXPECT_EQ(shell_->system(), nullptr) << "the session ends with its last dialog";
    }
}

// The sheet raises the dialog count to 1 and the inner pair to 2 and back. The device is told just
// at the steps from 0 to 1 and from 1 to 0, hence one 1 and one 0 in its record.
TEST_F(DialogSheet, ADialogOpenedFromTheSheetSwitchesTheDeviceOnlyAtTheOuterPair) {
    bool disguise = false;
    // The shell asks through this hook whether the disguise is up; the test switches it on just
    // before the sheet closes.
    ShellHooks().frame.disguise_up.Set([&] { return disguise; });
    dialog_testing::Script script;
    std::intptr_t inner = 0;
    std::int32_t inner_count = 0;
    script
        .When(
            "the sheet", [&] { return Sheet() != nullptr; },
            [&] {
                // RunModal runs a second modal loop inside this step. The same script drives that
                // loop, so the next step happens while this one is still waiting for its result.
                EnableDialogBox(true);
                inner = shell_->RunModal(136, Sheet(), Ending(), 0);
                EnableDialogBox(false);
            })
        .When(
            "the inner dialog", [&] { return System().find_dialog(136) != nullptr; },
            [&] {
                inner_count = Shell.DialogCount;
                Key("Escape");
            })
        .When(
            "back on the sheet", [&] { return System().find_dialog(136) == nullptr; },
            [&] {
                // Raised while the sheet is still open, so that the closing itself happens under
                // the disguise, which is expected to leave TimeStopFlag at 1.
                disguise = true;
                Click(SheetItem(shell::kSheetClose));
            });
    Drive(script);
    shell::OpenOptionsSheet(*shell_, Shell.MainWindow, 41012);
    EXPECT_TRUE(script.finished()) << script.failure;
    EXPECT_EQ(inner_count, 2);
    EXPECT_EQ(inner, IDCANCEL);
    // Two enables and two disables reached EnableDialogBox, but a single pair reached the device.
    EXPECT_EQ(Args("SetDialogBoxMode"), (std::vector<std::uint32_t>{1, 0}));
    EXPECT_EQ(Warnings(), 2);
    EXPECT_EQ(Shell.TimeStopFlag, 1) << "closed under the disguise";
    EXPECT_EQ(Shell.DialogModeFlag, 0);
    // A stray disable leaves the count at 0, with a warning.
    EXPECT_EQ(EnableDialogBox(false), S_FALSE);
    EXPECT_EQ(Shell.DialogCount, 0);
    EXPECT_EQ(Warnings(), 3);
    disguise = false;
    // Shows that the stray disable did no lasting harm: had the count gone to -1, this enable
    // would bring it to 0 and the device would not be switched on again.
    EnableDialogBox(true);
    EXPECT_EQ(Args("SetDialogBoxMode"), (std::vector<std::uint32_t>{1, 0, 1}))
        << "the next dialog switches the device again";
    // Balances the enable above, so that the count is back at 0 when the test ends.
    EnableDialogBox(false);
}

// The sheet starts a timer of its own and the inner dialog starts a second one through its
// procedure, which makes two while both are open and none afterwards.
TEST_F(DialogSheet, EachModalDialogHasItsTimerAndTheLastToCloseRefreshesOnceMore) {
    std::size_t timers_inside = 0;
    int refreshes_inside = 0;
    int refreshes_before_last = 0;
    dialog_testing::Script script;
    script
        .When(
            "the sheet", [&] { return Sheet() != nullptr; },
            [&] {
                // The inner dialog has no timer unless its procedure asks for one: it starts at
                // initialisation and stops at destruction, tied to the dialog's own handle.
                shell_->RunModal(136, Sheet(), Ending([&](dlg::handle h, std::uint32_t m) {
                                     if (m == WM_INITDIALOG)
                                         shell_->StartModalRefreshTimer(h);
                                     if (m == WM_DESTROY)
                                         shell_->StopModalRefreshTimer(h);
                                 }),
                                 0);
            })
        .When(
            "the inner dialog", [&] { return System().find_dialog(136) != nullptr; },
            [&] {
                // Both values are taken before the clock moves, so the next step can wait for a
                // refresh that the move caused.
                timers_inside = shell_->ModalRefreshTimerCount();
                refreshes_inside = refreshes_;
                // The clock moves on: the timers' next tick recycles.
                clock_ = 5.0;
            })
        .When(
            "a refresh", [&] { return refreshes_ > refreshes_inside; }, [&] { Key("Escape"); })
        .When(
            "back on the sheet", [&] { return System().find_dialog(136) == nullptr; },
            [&] {
                // Read just before the last dialog closes, to separate the closing refresh from
                // those of the timers.
                refreshes_before_last = refreshes_;
                Click(SheetItem(shell::kSheetClose));
            });
    Drive(script);
    shell::OpenOptionsSheet(*shell_, Shell.MainWindow, 41012);
    EXPECT_TRUE(script.finished()) << script.failure;
    EXPECT_EQ(timers_inside, 2u);
    EXPECT_EQ(shell_->ModalRefreshTimerCount(), 0u);
    // Two ticks within 0.1 s of the clock recycle once; the last close once
    // more.
    EXPECT_EQ(refreshes_, refreshes_before_last + 1);
}

TEST_F(DialogSheet, ADpiChangeRescalesTheSheetFontAndTellsThePage) {
    float em_after = 0.0f;
    dialog_testing::Script script;
    // The first step waits for two events, the page's initialisation and its own posted message.
    // The change sent then lands third, where events_[2] looks for it.
    script
        .When(
            "the page's own 1049", [&] { return events_.size() >= 2; },
            [&] { System().send_message(Sheet(), WM_DPICHANGED, (144u << 16) | 144u, 0); })
        .When(
            "the page heard", [&] { return events_.size() >= 3; },
            [&] {
                em_after = static_cast<float>(System().font(Sheet())->request().em_pixels);
                Click(SheetItem(shell::kSheetClose));
            });
    Drive(script);
    shell::OpenOptionsSheet(*shell_, Shell.MainWindow, 41012);
    EXPECT_TRUE(script.finished()) << script.failure;
    ASSERT_GE(events_.size(), 3u);
    // 144 is the new resolution and the final 1 is the message's last parameter; the page's own
    // message carries 0 in both places.
    EXPECT_EQ(events_[2], "1049 143 144 1");
    // The dialog font's 9 points are 12 pixels; at 150 %, 18.
    EXPECT_EQ(em_after, 18.0f);
}

// The setting is in milliseconds and the test's clock in seconds: 1500 means a tooltip at 1.5.
TEST_F(DialogSheet, ATooltipWaitsForBalloonTimeAndGoesWhenThePointerLeaves) {
    // The shell holds a pointer to these settings, so a value set before the sheet opens is the
    // one it reads.
    settings_.BalloonTime = 1500;
    dlg::handle option = nullptr;
    bool shown_early = true;
    bool shown_on_time = false;
    dialog_testing::Script script;
    script
        .When(
            "the page", [&] { return shell_->sheet().page != nullptr; },
            [&] {
                option = System().item(shell_->sheet().page, kKitOption);
                // The pointer rests on the option while the clock still stands at 0, so the
                // waiting time counts from there.
                MoveTo(Centre(option));
            })
        .When(
            "a tooltip", [&] { return System().capture() == option; },
            [&] {
                clock_ = 1.499;
                for (dlg::handle h : System().top_levels())
                    shown_early = shown_early && System().tooltip_shown(h);
                clock_ = 1.5;
            })
        .When(
            "shown",
            [&] {
                // A tooltip is a top-level window of its own, so those windows are searched for
                // one that is showing.
                for (dlg::handle h : System().top_levels()) {
                    if (System().tooltip_shown(h))
                        return true;
                }
                return false;
            },
            [&] {
                shown_on_time = true;
                // Moves the pointer off the option. The next step waits until one top-level window
                // is left, the sheet, which means that the tooltip's window is gone and not merely
                // hidden.
                MoveTo({0, 0});
            })
        .When(
            "gone", [&] { return System().top_levels().size() == 1; },
            [&] { Click(SheetItem(shell::kSheetClose)); });
    Drive(script);
    shell::OpenOptionsSheet(*shell_, Shell.MainWindow, 41012);
    EXPECT_TRUE(script.finished()) << script.failure;
    EXPECT_FALSE(shown_early);
    EXPECT_TRUE(shown_on_time);
}

// The pointer rests on the same option, and the clock is moved to 10 seconds.
TEST_F(DialogSheet, WithBalloonEnableOffNoTooltipAppears) {
    settings_.BalloonEnable = 0;
    std::size_t windows = 0;
    dialog_testing::Script script;
    script
        .When(
            "the page", [&] { return shell_->sheet().page != nullptr; },
            [&] {
                MoveTo(Centre(System().item(shell_->sheet().page, kKitOption)));
                clock_ = 10.0;
            })
        .Then("look", [&] {
            // A tooltip would count as a second top-level window here.
            windows = System().top_levels().size();
            Click(SheetItem(shell::kSheetClose));
        });
    Drive(script);
    shell::OpenOptionsSheet(*shell_, Shell.MainWindow, 41012);
    EXPECT_TRUE(script.finished()) << script.failure;
    EXPECT_EQ(windows, 1u) << "the sheet alone";
}

// Emptying the first slot leaves the sheet with no page to make for its first tab. It opens
// without one, can still be closed and returns 0.
TEST_F(DialogSheet, PagesWithoutASlotGiveNoPageAndTheSheetStillRuns) {
    shell_->pages()[0] = {};
    // Starts true, so the test fails if the step did not run.
    bool page = true;
    dialog_testing::Script script;
    script.When(
        "the sheet", [&] { return Sheet() != nullptr; },
        [&] {
            page = shell_->sheet().page != nullptr;
            Click(SheetItem(shell::kSheetClose));
        });
    Drive(script);
    EXPECT_EQ(shell::OpenOptionsSheet(*shell_, Shell.MainWindow, 41012), 0);
    EXPECT_TRUE(script.finished()) << script.failure;
    EXPECT_FALSE(page);
    // Creating a page directly does not share the sheet's fallback: the unknown command that opens
    // the first page there gives null here.
    EXPECT_EQ(shell::CreateOptionsPage(*shell_, nullptr, 41099), nullptr);
}

}  // namespace dialog_sheet_test
