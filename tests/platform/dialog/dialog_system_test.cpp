// The dialog system: templates laid out by their font, the procedure's
// messages, the modal loop and its results, procedure chains, user data,
// capture, posting and timers through the shell's queue.

#include <cmath>
#include <memory>

#include "dialog_fixture.h"
#include "platform/dialog/dialog_dump.h"

namespace dialog_system_test {

using namespace dialog_fixture;
using platform::dialog::control_kind;
using platform::dialog::control_template;
using platform::dialog::dialog_template;
using platform::dialog::units;
namespace style = platform::dialog::style;

// For controls that Tab can reach; the label in Sample takes the visible flag alone.
constexpr std::uint32_t kStop = style::visible | style::tab_stop;

// A small dialog with one of each control that takes input.
dialog_template Sample() {
    dialog_template t;
    t.number = 900;
    t.caption = u"Sample";
    t.units = units(0, 0, 200, 120);
    // Other tests rely on these ids and on this order: the destruction order and the dump's lines
    // are checked against them, and the edit and the combo box must start out empty.
    t.controls = {
        control_template{10, control_kind::check_box, units(8, 8, 90, 12), kStop, u"Check"},
        control_template{11, control_kind::edit, units(8, 24, 120, 14), kStop, u""},
        control_template{12, control_kind::combo_box, units(8, 44, 90, 60), kStop, u""},
        control_template{13, control_kind::slider, units(8, 62, 120, 16), kStop, u""},
        control_template{14, control_kind::label, units(104, 8, 90, 12), style::visible,
                         u"A label"},
        control_template{IDOK, control_kind::button, units(90, 100, 50, 14),
                         kStop | style::default_button, u"OK"},
        control_template{IDCANCEL, control_kind::button, units(144, 100, 50, 14), kStop, u"Cancel"},
    };
    return t;
}

using DialogSystem = DialogTest;

TEST_F(DialogSystem, ControlsAreLaidOutFromDialogUnitsByTheTemplateFont) {
    const dlg::handle d = system_->create_dialog(Sample(), nullptr, {}, 0);
    ASSERT_NE(d, nullptr);
    const dlg::font_ptr font = system_->font(d);
    ASSERT_NE(font, nullptr);
    // A horizontal unit is a quarter of the average character width, a vertical one an eighth of
    // the font's height. With a width of 6 and a height of 13, OK's left edge is 90 * 1.5 = 135
    // and its top 100 * 1.625 = 162.5, which lround takes to 163.
    const double bx = font->average_width() / 4.0;
    const double by = font->height() / 8.0;
    const dlg::rect ok = system_->state(system_->item(d, IDOK))->bounds;
    EXPECT_EQ(ok.left, std::lround(90 * bx));
    EXPECT_EQ(ok.top, std::lround(100 * by));
    // The right edge is scaled from 90 + 50 = 140 units in one go. Adding a rounded width to a
    // rounded left edge could be a pixel off.
    EXPECT_EQ(ok.right, std::lround(140 * bx));
    EXPECT_EQ(ok.bottom, std::lround(114 * by));
    // The dialog's client area is centred on the screen.
    const dlg::rect r = system_->screen_rect(d);
    EXPECT_EQ(r.width(), std::lround(200 * bx));
    // The centre of a 1280 by 720 screen; the tolerance of one pixel covers odd sizes, which
    // cannot be centred exactly.
    EXPECT_NEAR((r.left + r.right) / 2.0, 640.0, 1.0);
    EXPECT_NEAR((r.top + r.bottom) / 2.0, 360.0, 1.0);
    system_->destroy_window(d);
}

TEST_F(DialogSystem, TheProcedureGetsItsParameterAndTheModalLoopReturnsTheResult) {
    std::intptr_t seen = 0;
    dialog_testing::Script script;
    script.Then("end", [&] { system_->end_dialog(system_->modal_stack().back(), 42); });
    // run_modal blocks until the dialog ends, so the script has to be in place before the call;
    // its step then runs from within the loop.
    Drive(script);
    const std::intptr_t result = system_->run_modal(
        Sample(), nullptr,
        [&](dlg::handle, std::uint32_t m, std::uintptr_t, std::intptr_t lp) -> std::intptr_t {
            // The last argument of run_modal arrives as the lParam of WM_INITDIALOG, here 7.
            if (m == WM_INITDIALOG)
                seen = lp;
            return 0;
        },
        7);
    EXPECT_TRUE(script.finished()) << script.failure;
    EXPECT_EQ(result, 42);
    EXPECT_EQ(seen, 7);
    EXPECT_TRUE(system_->top_levels().empty()) << "the loop destroys its dialog";
    EXPECT_EQ(Traced(WM_INITDIALOG).size(), 1u);
    EXPECT_EQ(Traced(WM_DESTROY).size(), 1u);
}

TEST_F(DialogSystem, ADialogEndedInItsInitialisationNeverWaits) {
    const std::intptr_t result = system_->run_modal(
        Sample(), nullptr,
        [&](dlg::handle h, std::uint32_t m, std::uintptr_t, std::intptr_t) -> std::intptr_t {
            if (m == WM_INITDIALOG)
                system_->end_dialog(h, 3);
            return 0;
        },
        0);
    EXPECT_EQ(result, 3);
}

TEST_F(DialogSystem, TheSessionsEndEndsEveryModalDialogAndThoseOpenedAfter) {
    // The lower dialog answers its close box with 7, the upper ignores it.
    const auto procedure = [](dlg::handle, std::uint32_t, std::uintptr_t,
                              std::intptr_t) -> std::intptr_t { return 0; };
    const auto closing = [this](dlg::handle h, std::uint32_t m, std::uintptr_t,
                                std::intptr_t) -> std::intptr_t {
        if (m != WM_CLOSE)
            return 0;
        // The return value 1 marks WM_CLOSE as handled, and the 7 given to end_dialog stands as
        // the result.
        system_->end_dialog(h, 7);
        return 1;
    };
    std::vector<std::intptr_t> results;
    dialog_testing::Script script;
    // This step blocks inside its own run_modal, so the next step runs in the inner loop while
    // both dialogs are open.
    script.Then("a second dialog over the first",
                [&] { results.push_back(system_->run_modal(Sample(), nullptr, procedure, 0)); });
    script.Then("the process is told to end",
                [] { ASSERT_TRUE(platform::input::testing::push_end_request()); });
    Drive(script);
    results.push_back(system_->run_modal(Sample(), nullptr, closing, 0));
    EXPECT_TRUE(script.finished()) << script.failure;
    // The inner call returns first and pushes its 0, then the outer one pushes 7.
    EXPECT_EQ(results, (std::vector<std::intptr_t>{0, 7}));
    EXPECT_TRUE(system_->modal_stack().empty());
    // A dialog opened afterwards ends at once: the quit is still queued.
    dialog_testing::Script after;
    system_->set_driver(after.Driver([this] { EndAll(); }, std::chrono::seconds(5)));
    // This script has no steps, so none of them answers the dialog; the result has to be 0 all the
    // same.
    EXPECT_EQ(system_->run_modal(Sample(), nullptr, procedure, 0), 0);
}

TEST_F(DialogSystem, WithNoOneToAnswerAHeadlessModalDialogIsCancelled) {
    // No driver, and the window system shows nothing: the default answer.
    ASSERT_TRUE(platform::window::headless());
    std::vector<std::int32_t> commands;
    const std::intptr_t result = system_->run_modal(
        Sample(), nullptr,
        [&](dlg::handle h, std::uint32_t m, std::uintptr_t wp, std::intptr_t) -> std::intptr_t {
            if (m == WM_COMMAND) {
                // The low word of a WM_COMMAND's wParam is the control's id; the mask drops the
                // notification code above it.
                commands.push_back(static_cast<std::int32_t>(wp & 0xFFFF));
                system_->end_dialog(h, 99);
                return 1;
            }
            return 0;
        },
        0);
    // Cancelling goes through the procedure as one IDCANCEL command, so the procedure decides the
    // result: 99 and not a fixed value.
    EXPECT_EQ(commands, std::vector<std::int32_t>{IDCANCEL});
    EXPECT_EQ(result, 99);
}

TEST_F(DialogSystem, DestroyingSendsWmDestroyToTheDialogThenItsControls) {
    const dlg::handle d = system_->create_dialog(Sample(), nullptr, {}, 0);
    std::vector<std::int32_t> order;
    // The descendants include the dialog itself, which is why the expected order starts with 0:
    // that is the dialog's id, while 900 is only its template's number.
    for (dlg::handle h : system_->descendants(d)) {
        const dlg::window_procedure previous = system_->procedure(h);
        system_->set_procedure(
            h, {nullptr,
                [&, previous](dlg::handle w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
                    if (m == WM_DESTROY)
                        order.push_back(system_->id_of(w));
                    return dlg::dialog_system::call_procedure(previous, w, m, wp, lp);
                }});
    }
    system_->destroy_window(d);
    EXPECT_EQ(order, (std::vector<std::int32_t>{0, 10, 11, 12, 13, 14, IDOK, IDCANCEL}));
    EXPECT_FALSE(system_->is_window(d));
}

TEST_F(DialogSystem, AChainedProcedureSeesMessagesFirstAndUserDataGoesWithTheControl) {
    const dlg::handle d = system_->create_dialog(Sample(), nullptr, {}, 0);
    const dlg::handle check = system_->item(d, 10);
    // Only the address of this object matters, as the identity of the procedure. Being static, it
    // stays valid for as long as any window could hold it.
    static const char tag = 0;
    std::vector<std::uint32_t> seen;
    // Read before the replacement, because the new procedure must already hold the old one when it
    // is built; the value returned by set_procedure comes too late for that.
    const dlg::window_procedure builtin = system_->procedure(check);
    const dlg::window_procedure previous = system_->set_procedure(
        check, {&tag, [&](dlg::handle w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
                    seen.push_back(m);
                    return dlg::dialog_system::call_procedure(builtin, w, m, wp, lp);
                }});
    EXPECT_EQ(previous.tag, builtin.tag);
    EXPECT_EQ(system_->procedure(check).tag, &tag);
    auto data = std::make_shared<int>(5);
    std::weak_ptr<int> watch = data;
    // The pointer is moved so that the test keeps no reference of its own. A copy left here would
    // keep the object alive, and the weak pointer would not expire with the control.
    system_->set_user_data(check, std::move(data));
    // Sent directly, so no queue has to be pumped before the check mark is tested.
    system_->send_message(check, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(system_->is_checked(d, 10), BST_CHECKED) << "the built-in procedure still runs";
    // Compared before the dialog is destroyed, since that would add a WM_DESTROY to the list.
    EXPECT_EQ(seen, std::vector<std::uint32_t>{WM_KEYDOWN});
    system_->destroy_window(d);
    EXPECT_TRUE(watch.expired());
}

TEST_F(DialogSystem, PostedMessagesAndTimersReachTheProcedureThroughTheQueue) {
    std::vector<std::uint32_t> seen;
    const dlg::handle d = system_->create_dialog(
        Sample(), nullptr,
        [&](dlg::handle, std::uint32_t m, std::uintptr_t, std::intptr_t) -> std::intptr_t {
            // WM_INITDIALOG and the other standard messages lie below WM_USER, so creating the
            // dialog leaves the list empty.
            if (m >= WM_USER || m == WM_TIMER)
                seen.push_back(m);
            return 0;
        },
        0);
    // Posted before the timer is set, so it must also arrive first.
    ASSERT_TRUE(system_->post_message(d, WM_USER + 25, 0, 0));
    ASSERT_TRUE(system_->set_timer(d, 1, 5));
    platform::window::message m;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // peek_message does not wait, so the loop polls; the time limit turns a lost message into a
    // failure instead of a hang.
    while (seen.size() < 2 && std::chrono::steady_clock::now() < until) {
        if (platform::window::peek_message(&m, true))
            platform::window::dispatch_message(m);
    }
    system_->kill_timer(d, 1);
    // Stops the test here if a message is missing, because the next lines index the first two
    // entries.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], WM_USER + 25);
    EXPECT_EQ(seen[1], WM_TIMER);
    system_->destroy_window(d);
    EXPECT_FALSE(system_->post_message(d, WM_USER, 0, 0)) << "a destroyed window takes nothing";
}

TEST_F(DialogSystem, ATimerThatChangedADialogWakesTheLoopThatWaitsToDrawIt) {
    const dlg::handle d = system_->create_dialog(Sample(), nullptr, {}, 0);
    // Draws the new dialog first, so that the change made by the timer is the only thing left to
    // draw.
    system_->present();
    int ticks = 0;
    ASSERT_TRUE(system_->set_timer(d, 7, 5, [&](dlg::handle h, std::uintptr_t) {
        // Only the first tick changes the dialog. The later ones keep the loop going long enough
        // to find the wake-up that the change left in the queue.
        if (++ticks == 1)
            system_->set_item_text(h, 11, u"changed");
    }));
    // The loop's wait: the queue's pump runs the timers, which post nothing
    // themselves.
    int wakes = 0;
    platform::window::message m;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ticks < 3 && std::chrono::steady_clock::now() < until) {
        // The timer's callback runs inside peek_message. A wake-up is a WM_NULL addressed to the
        // input window, and m may be read only after the call returned true.
        if (platform::window::peek_message(&m, true) && m.window == input_ && m.id == WM_NULL)
            ++wakes;
    }
    system_->kill_timer(d, 7);
    EXPECT_GE(ticks, 3);
    EXPECT_GE(wakes, 1) << "the change is drawn without waiting for input";
    // Drawing settles the pending change, and emptying the queue drops leftover wake-ups, so the
    // second half counts from a clean start.
    system_->present();
    while (platform::window::peek_message(&m, true)) {
    }
    wakes = 0;
    ASSERT_TRUE(system_->set_timer(d, 7, 5, [](dlg::handle, std::uintptr_t) {}));
    const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    // At a period of 5 ms, 100 ms leave room for up to about twenty idle ticks, none of which may
    // post a wake-up.
    while (std::chrono::steady_clock::now() < later) {
        if (platform::window::peek_message(&m, true)) {
            if (m.window == input_ && m.id == WM_NULL)
                ++wakes;
            else
                platform::window::dispatch_message(m);
        }
    }
    system_->kill_timer(d, 7);
    EXPECT_EQ(wakes, 0) << "a timer that changed nothing wakes nobody";
    system_->destroy_window(d);
}

TEST_F(DialogSystem, APageMovedIntoAnotherWindowKeepsItsPlaceOnTheScreen) {
    const dlg::handle d = system_->create_dialog(Sample(), nullptr, {}, 0);
    dialog_template page;
    page.number = 901;
    page.units = units(10, 10, 60, 40);
    page.style = style::child | style::visible;
    const dlg::handle edit = system_->item(d, 11);
    // The page starts out inside the edit control, so its bounds are relative to the edit and not
    // to the dialog.
    const dlg::handle p = system_->create_dialog(page, edit, {}, 0);
    ASSERT_EQ(system_->parent(p), edit);
    const dlg::rect before = system_->screen_rect(p);
    // Since bounds are relative to the parent, the move has to convert them: a page at 10 inside
    // an edit at 20 must end up at 30 in the dialog to stay put on the screen.
    system_->set_parent(p, d);
    EXPECT_EQ(system_->parent(p), d);
    EXPECT_EQ(system_->screen_rect(p), before);
    EXPECT_EQ(system_->state(d)->children.front(), p) << "on top of its new siblings";
    system_->destroy_window(d);
    EXPECT_FALSE(system_->is_window(p));
}

TEST_F(DialogSystem, TheDumpListsEveryWindowWithIdKindTextStateAndRectangle) {
    const dlg::handle d = system_->create_dialog(Sample(), nullptr, {}, 0);
    // Gives the check box and the combo box a state to report, so that the dump has more to show
    // than the defaults.
    system_->check_button(d, 10, BST_CHECKED);
    system_->combo_add(system_->item(d, 12), u"One");
    system_->combo_select(system_->item(d, 12), 0);
    const std::string dump = dlg::dump_window(*system_, d);
    const dlg::rect ok = system_->screen_rect(system_->item(d, IDOK));
    // The dialog's line carries the template number and no indent, its controls two spaces and
    // their ids. Substrings are matched, so what follows on a line is left open where it is not
    // spelled out.
    EXPECT_NE(dump.find("900 dialog \"Sample\" visible enabled"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  10 check_box \"Check\" visible enabled checked"), std::string::npos);
    EXPECT_NE(dump.find("  12 combo_box \"\" visible enabled items=1 sel=0 \"One\""),
              std::string::npos);
    // The rectangle is in screen coordinates, as left, top, right and bottom.
    EXPECT_NE(dump.find("  1 button \"OK\" visible enabled " + std::to_string(ok.left) + "," +
                        std::to_string(ok.top) + "," + std::to_string(ok.right) + "," +
                        std::to_string(ok.bottom)),
              std::string::npos)
        << dump;
    system_->destroy_window(d);
}

TEST_F(DialogSystem, TooltipsShowAfterTheirDelayForTheirTime) {
    const dlg::handle d = system_->create_dialog(Sample(), nullptr, {}, 0);
    const dlg::handle tip =
        system_->create_tooltip(system_->item(d, 10), u"Explains", {100, 100}, 1500, 32767, 1280);
    EXPECT_FALSE(system_->tooltip_shown(tip));
    clock_ = 1.499;
    EXPECT_FALSE(system_->tooltip_shown(tip));
    clock_ = 1.5;
    EXPECT_TRUE(system_->tooltip_shown(tip));
    // The start counts as shown and the end does not: the tooltip is visible from 1.5 up to, but
    // not including, 34.267 seconds.
    clock_ = 1.5 + 32.767;
    EXPECT_FALSE(system_->tooltip_shown(tip));
    system_->destroy_window(system_->item(d, 10));
    EXPECT_FALSE(system_->is_window(tip)) << "the control takes its tooltip along";
    system_->destroy_window(d);
}

}  // namespace dialog_system_test
