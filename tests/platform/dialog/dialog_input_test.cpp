// The dialogs' input through the shell's queue: pointer and key events of
// the input window acting on the controls, and the notifications the
// dialog's procedure receives.

#include "dialog_fixture.h"

namespace dialog_input_test {

using namespace dialog_fixture;
using platform::dialog::control_kind;
using platform::dialog::control_template;
using platform::dialog::dialog_template;
using platform::dialog::units;
namespace style = platform::dialog::style;

constexpr std::uint32_t kStop = style::visible | style::tab_stop;

// The tests find these controls by id, and Tab visits 10, 11, 12 and 13 in the order given here.
// Radio button 21 has no group flag, so it belongs to the group that 20 opens, and choosing one
// clears the other.
dialog_template Form() {
    dialog_template t;
    t.number = 910;
    t.caption = u"Form";
    t.units = units(0, 0, 220, 150);
    t.controls = {
        control_template{10, control_kind::check_box, units(8, 8, 90, 12), kStop, u"Check"},
        control_template{11, control_kind::edit, units(8, 24, 120, 14), kStop, u""},
        control_template{12, control_kind::combo_box, units(8, 44, 90, 60), kStop, u""},
        control_template{13, control_kind::slider, units(8, 62, 120, 16), kStop, u""},
        control_template{15, control_kind::tab_control, units(8, 82, 200, 14), kStop, u""},
        control_template{20, control_kind::radio_button, units(140, 8, 60, 12),
                         kStop | style::group, u"A"},
        control_template{21, control_kind::radio_button, units(140, 22, 60, 12), style::visible,
                         u"B"},
        control_template{IDOK, control_kind::button, units(110, 130, 50, 14),
                         kStop | style::default_button, u"OK"},
        control_template{IDCANCEL, control_kind::button, units(164, 130, 50, 14), kStop, u"Cancel"},
    };
    return t;
}

// Runs the form modally while a script plays the user. A step pushes events into the input
// window's queue, and a later step can wait for a condition that shows they have taken effect. The
// messages land in the base fixture's trace, which outlives the dialog, so the tests check it
// after the run.
class DialogInput : public DialogTest {
protected:
    // Runs the form modally with `script`; the procedure records nothing
    // itself (the trace does) and ends on OK (1) and Cancel (2).
    std::intptr_t RunForm(dialog_testing::Script& script) {
        // The driver has to be in place first: run_modal returns only once the dialog has ended,
        // and it is the script's steps that bring that about.
        Drive(script);
        return system_->run_modal(
            Form(), nullptr,
            [this](dlg::handle h, std::uint32_t m, std::uintptr_t wp,
                   std::intptr_t) -> std::intptr_t {
                if (m == WM_INITDIALOG) {
                    // The handle is kept here because run_modal hands back only the result, and
                    // the script's steps need the dialog while it is still open.
                    form_ = h;
                    const dlg::handle combo = system_->item(h, 12);
                    system_->combo_add(combo, u"Low");
                    system_->combo_add(combo, u"Middle");
                    system_->combo_add(combo, u"High");
                    // Starting on the first item means that a click on another row is a real
                    // change of selection.
                    system_->combo_select(combo, 0);
                    system_->slider_set_range(system_->item(h, 13), 0, 100);
                    const dlg::handle tabs = system_->item(h, 15);
                    system_->tab_insert(tabs, 0, u"First");
                    system_->tab_insert(tabs, 1, u"Second");
                    return 1;
                }
                if (m == WM_COMMAND) {
                    // The low 16 bits of wparam hold the control's id and the high 16 bits the
                    // notification code. The code is not looked at, so any command from OK or
                    // Cancel ends the dialog, with the id as its result.
                    const auto id = static_cast<std::int32_t>(wp & 0xFFFF);
                    if (id == IDOK || id == IDCANCEL) {
                        system_->end_dialog(h, id);
                        return 1;
                    }
                }
                // Zero leaves the message to the dialog system, which matters for WM_CLOSE.
                return 0;
            },
            0);
    }
    // Valid only once WM_INITDIALOG has stored form_, so scripts call it inside their steps and
    // not while they are being built.
    dlg::handle Item(std::int32_t id) const { return system_->item(form_, id); }
    // WM_COMMAND entries of the trace as (id, code).
    std::vector<std::pair<std::int32_t, std::uint32_t>> Commands() const {
        std::vector<std::pair<std::int32_t, std::uint32_t>> out;
        for (const dlg::trace_entry& e : Traced(WM_COMMAND))
            out.emplace_back(static_cast<std::int32_t>(e.wparam & 0xFFFF),
                             static_cast<std::uint32_t>(e.wparam >> 16));
        return out;
    }

    dlg::handle form_ = nullptr;
};

TEST_F(DialogInput, AClickOnAButtonSendsItsCommandAndTheDialogEnds) {
    dialog_testing::Script script;
    script.Then("click OK", [&] { Click(Item(IDOK)); });
    EXPECT_EQ(RunForm(script), IDOK);
    EXPECT_TRUE(script.finished()) << script.failure;
    // Stops the test here if no command came, since back() on an empty vector is undefined.
    ASSERT_FALSE(Commands().empty());
    EXPECT_EQ(Commands().back(), std::make_pair(IDOK, std::uint32_t{BN_CLICKED}));
}

// Each click waits until the one before has shown its effect, so the order of states is fixed:
// check box on, B on, A on, check box off. Escape then ends the form with IDCANCEL.
TEST_F(DialogInput, CheckBoxesToggleAndRadioButtonsClearTheirGroup) {
    dialog_testing::Script script;
    script.Then("click the check box", [&] { Click(Item(10)); })
        .When(
            "checked", [&] { return system_->is_checked(form_, 10) == BST_CHECKED; },
            [&] { Click(Item(21)); })
        .When(
            "B", [&] { return system_->is_checked(form_, 21) == BST_CHECKED; },
            [&] { Click(Item(20)); })
        .When(
            "A", [&] { return system_->is_checked(form_, 20) == BST_CHECKED; },
            [&] {
                // Checked as soon as A is on: choosing A must already have cleared B, without a
                // further event.
                EXPECT_EQ(system_->is_checked(form_, 21), BST_UNCHECKED);
                Click(Item(10));
            })
        .When(
            "unchecked", [&] { return system_->is_checked(form_, 10) == BST_UNCHECKED; },
            [&] { Key("Escape"); });
    EXPECT_EQ(RunForm(script), IDCANCEL);
    EXPECT_TRUE(script.finished()) << script.failure;
}

// With a limit of 5, typing "héllo world" leaves "héllo". The é counts as one although it is two
// bytes in UTF-8, so the limit is not in bytes, and Backspace then takes off one whole character.
TEST_F(DialogInput, TypedTextGoesIntoTheFocusedEditWithinItsLimit) {
    dialog_testing::Script script;
    script
        .Then("focus the field",
              [&] {
                  system_->set_text_limit(Item(11), 5);
                  Click(Item(11));
              })
        .When(
            "focused", [&] { return system_->focus() == Item(11); }, [&] { Type("héllo world"); })
        .When(
            "typed", [&] { return system_->text(Item(11)) == u"héllo"; }, [&] { Key("Backspace"); })
        .When(
            "erased", [&] { return system_->text(Item(11)) == u"héll"; }, [&] { Key("Return"); });
    EXPECT_EQ(RunForm(script), IDOK) << "Return in a one-line field is the default button";
    EXPECT_TRUE(script.finished()) << script.failure;
    // Looks for the notification anywhere in the list, because other commands, such as the one
    // that ends the dialog, are recorded as well.
    const auto commands = Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(),
                        std::make_pair(std::int32_t{11}, std::uint32_t{EN_CHANGE})),
              commands.end());
}

TEST_F(DialogInput, AComboBoxDropsItsListAndTakesTheItemClicked) {
    dialog_testing::Script script;
    script.Then("open", [&] { Click(Item(12)); })
        .When(
            "dropped", [&] { return system_->state(Item(12))->combo.dropped; },
            [&] {
                const dlg::rect list = system_->combo_list_rect(Item(12));
                const int row = system_->combo_item_height(Item(12));
                // Aims at the middle of the third row, "High": with rows 16 pixels high this is 32
                // + 8 = 40 below the list's top. The list's rectangle is already in screen
                // coordinates, so nothing is added to it.
                ClickAt({list.left + 5, list.top + row * 2 + row / 2});
            })
        .When(
            "closed", [&] { return !system_->state(Item(12))->combo.dropped; },
            [&] { Key("Escape"); });
    RunForm(script);
    EXPECT_TRUE(script.finished()) << script.failure;
    // Opening the list must be the first command of the whole run, ahead of the change of
    // selection.
    EXPECT_EQ(Commands()[0], std::make_pair(std::int32_t{12}, std::uint32_t{CBN_DROPDOWN}));
    const auto commands = Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(),
                        std::make_pair(std::int32_t{12}, std::uint32_t{CBN_SELCHANGE})),
              commands.end());
}

TEST_F(DialogInput, ASliderFollowsThePointerAndTheKeysWithScrollCodes) {
    int position = -1;
    dialog_testing::Script script;
    script
        .Then("press at the channel's end",
              [&] {
                  // The channel is measured from the slider's own corner, so the slider's place on
                  // the screen is added before clicking.
                  const dlg::rect channel = system_->slider_channel_rect(Item(13)).offset(
                      system_->screen_rect(Item(13)).left, system_->screen_rect(Item(13)).top);
                  // The right edge lies just outside the rectangle, so the last point within it is
                  // one pixel to the left.
                  ClickAt({channel.right - 1, (channel.top + channel.bottom) / 2});
              })
        .When(
            "at the end", [&] { return system_->slider_position(Item(13)) >= 99; },
            [&] {
                // The click may land on 99 or 100, so the position reached is remembered and the
                // key is checked against it, not against a fixed number.
                position = system_->slider_position(Item(13));
                Key("Left");
            })
        .When(
            "one less", [&] { return system_->slider_position(Item(13)) == position - 1; },
            [&] { Key("Escape"); });
    RunForm(script);
    EXPECT_TRUE(script.finished()) << script.failure;
    std::vector<std::uint32_t> codes;
    for (const dlg::trace_entry& e : Traced(WM_HSCROLL)) {
        EXPECT_EQ(e.lparam, 13) << "the slider is named by its id";
        codes.push_back(static_cast<std::uint32_t>(e.wparam & 0xFFFF));
    }
    // The first three codes come from the press and release of the mouse, the last two from the
    // Left key: one step down, then the end of the movement.
    EXPECT_EQ(codes, (std::vector<std::uint32_t>{TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK,
                                                 TB_LINEUP, TB_ENDTRACK}));
}

TEST_F(DialogInput, AClickOnATabAsksThenNotifiesTheChange) {
    dialog_testing::Script script;
    script
        .Then("click the second tab",
              [&] {
                  // The tab's rectangle is relative to the tab control, so it is moved by the
                  // control's screen position, as with the slider's channel.
                  const dlg::rect tab = system_->tab_item_rect(Item(15), 1)
                                            .offset(system_->screen_rect(Item(15)).left,
                                                    system_->screen_rect(Item(15)).top);
                  ClickAt({(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
              })
        .When(
            "second", [&] { return system_->tab_selection(Item(15)) == 1; },
            [&] { Key("Escape"); });
    RunForm(script);
    EXPECT_TRUE(script.finished()) << script.failure;
    std::vector<std::intptr_t> codes;
    for (const dlg::trace_entry& e : Traced(WM_NOTIFY))
        codes.push_back(e.lparam);
    // The order matters: the dialog is asked with TCN_SELCHANGING before the change and told with
    // TCN_SELCHANGE after it. In this trace the notification code is found in lparam.
    EXPECT_EQ(codes, (std::vector<std::intptr_t>{TCN_SELCHANGING, TCN_SELCHANGE}));
}

TEST_F(DialogInput, TabMovesTheFocusThroughTheControlsThatTakeIt) {
    std::vector<std::int32_t> visited;
    std::int32_t last = 10;
    dialog_testing::Script script;
    // Each round presses Tab once and waits until the focus has left the control noted in last.
    // Without the wait, the next key could be pushed before the move was seen, and a control would
    // be missing from visited. The steps hold references to last and visited, so both are declared
    // outside the loop.
    for (int i = 0; i < 3; ++i) {
        script.Then("tab", [&] { Key("Tab"); })
            .When(
                "moved", [&] { return system_->id_of(system_->focus()) != last; },
                [&] {
                    last = system_->id_of(system_->focus());
                    visited.push_back(last);
                });
    }
    script.Then("cancel", [&] { Key("Escape"); });
    RunForm(script);
    EXPECT_TRUE(script.finished()) << script.failure;
    // The initialisation put the focus on the first control (10).
    EXPECT_EQ(visited, (std::vector<std::int32_t>{11, 12, 13}));
}

TEST_F(DialogInput, TheDialogsUnderAModalOneTakeNoInput) {
    // The dialog below has the same template and ids but an empty procedure, so it does not set
    // form_. Its controls must be looked up through its own handle, because Item would find those
    // of the modal dialog.
    const dlg::handle below = system_->create_dialog(Form(), nullptr, {}, 0);
    // Clear of the modal dialog, which takes the middle of the screen.
    system_->move_window(below, {0, 0});
    dialog_testing::Script script;
    script.Then("click the dialog below", [&] { Click(system_->item(below, 10)); })
        .Then("cancel the modal one", [&] { Key("Escape"); });
    RunForm(script);
    EXPECT_TRUE(script.finished()) << script.failure;
    EXPECT_EQ(system_->is_checked(below, 10), BST_UNCHECKED);
    EXPECT_TRUE(system_->is_enabled(below)) << "enabled again once the modal dialog ended";
    // This dialog is not modal, so the end of the modal run leaves it open and the test destroys
    // it itself.
    system_->destroy_window(below);
}

// The procedure returns 0 for WM_CLOSE, so the IDCANCEL result depends on how the dialog system
// itself answers the close. A single WM_CLOSE in the trace shows that one click asks only once.
TEST_F(DialogInput, TheCloseBoxClosesTheDialogAsCancel) {
    dialog_testing::Script script;
    script.Then("click the close box", [&] {
        const dlg::rect box = system_->close_box_rect(form_);
        ClickAt({(box.left + box.right) / 2, (box.top + box.bottom) / 2});
    });
    EXPECT_EQ(RunForm(script), IDCANCEL);
    EXPECT_TRUE(script.finished()) << script.failure;
    EXPECT_EQ(Traced(WM_CLOSE).size(), 1u);
}

}  // namespace dialog_input_test
