// The battle log: the cockpit's history, its interning and sorting, the
// dynamic log's lines with their hold, drift and fade on a battle core
// stepped by hand at 1/64 s, and the stable log's window over the history.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/driver/suicider.h"
#include "battle/presentation/interface/hud_callbacks.h"
#include "battle/screen/hud/log.h"
#include "log_fixture.h"
#include "widget/boxes.h"
#include "widget/font_text.h"
#include "widget/menu.h"

namespace {

using namespace hud_testing;
using text16 = tavrin::basic_string_t<char16_t>;

// Drives the cockpit's battle log through add_log and checks its two sides: the history, which
// keeps texts by key, and the on-screen log, a node that the cockpit knows by a weak pointer and
// that goes when its last line goes. Battle time passes where a test calls harness.step or steps,
// and since 1/64 is exact in binary, positions, holds and opacities can be compared with plain
// equality. Later tests open the history window, call its input hook and cancel handler by hand,
// and dump the history as text.
class BattleLog : public SoundingHudFixture {
protected:
    // The default keeper is an empty weak pointer, which counts as expired, so such a line is held
    // by time alone. A shared pointer passed here converts to a weak one, and the test's own
    // variable stays the owner that decides when the keeper dies.
    void Add(std::uint64_t key, const char16_t* text, std::weak_ptr<const void> keeper = {}) {
        TheCockpit().add_log(key, text16(text), std::move(keeper));
    }
    // Null once the log has ended. The returned pointer owns the node while it is held, so tests
    // that watch the log end store it as a weak pointer instead.
    std::shared_ptr<dynamic_log_t> Log() { return TheCockpit().dynamic_log.lock(); }
    // Reading through log_history() sorts the entries, so a call here also clears
    // history_unsorted; a test of that flag has to look at it first.
    std::vector<std::u16string> HistoryTexts() {
        std::vector<std::u16string> out;
        for (const log_entry_t& entry : TheCockpit().log_history())
            out.emplace_back(entry.text.view());
        return out;
    }
    // Slots from the oldest line to the newest, 5.0 being the bottom one. The log must exist, as
    // null is not tested for.
    std::vector<double> Positions() {
        std::vector<double> out;
        for (const auto& line : Log()->lines())
            out.push_back(line.position);
        return out;
    }
};

TEST_F(BattleLog, SpacesWithoutAKeeperAddNothingNotEvenToTheHistory) {
    // Tab and the ideographic space U+3000 are trimmed like plain spaces, which leaves the text
    // empty; with no live keeper either, history, log and shared texts all stay untouched.
    Add(1, u"  \t \u3000 ");
    EXPECT_TRUE(TheCockpit().log_history().empty());
    EXPECT_TRUE(TheCockpit().dynamic_log.expired());
    EXPECT_TRUE(TheCockpit().log_texts.empty());
}

TEST_F(BattleLog, AnEmptyLineWithALiveKeeperStaysWhileTheKeeperLivesOutsideTheHistory) {
    auto keeper = std::make_shared<int>(0);
    Add(1, u"  ", keeper);
    EXPECT_TRUE(TheCockpit().log_history().empty());
    ASSERT_NE(Log(), nullptr);
    ASSERT_EQ(Log()->lines().size(), 1u);
    EXPECT_TRUE(Log()->lines()[0].text->text.empty());
    // Ten seconds are five times the 2 s hold, yet the line is still in slot 5: a live keeper
    // stops the rise, while the hold goes on running out.
    harness.steps(64 * 10, kHudStep);
    ASSERT_NE(Log(), nullptr);
    EXPECT_EQ(Positions(), (std::vector<double>{5.0}));
    keeper.reset();
    // Its hold ran out long ago: it rises four slots and fades in one second.
    harness.steps(64 * 5, kHudStep);
    EXPECT_EQ(Log(), nullptr);
}

TEST_F(BattleLog, TextsAreTrimmedAndEqualTextsShareOneStringBothInTheHistory) {
    Add(1, u"  hit \r\n");
    Add(2, u"hit");
    const std::vector<log_entry_t>& history = TheCockpit().log_history();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].text.view(), u"hit");
    // Comparing the addresses, not the characters, is what proves that both entries share one
    // string.
    EXPECT_EQ(history[0].text.c_str(), history[1].text.c_str());
    EXPECT_EQ(TheCockpit().log_texts.size(), 1u);
    // Sharing the string does not merge the entries: the second "hit" still gets a line of its
    // own.
    ASSERT_EQ(Log()->lines().size(), 2u);
    EXPECT_EQ(Log()->lines()[1].text->text, u"hit");
}

TEST_F(BattleLog, TheHistoryIsSortedByKeyKeepingTheOrderOfEqualKeys) {
    Add(3, u"three");
    Add(2, u"two a");
    Add(1, u"one");
    Add(2, u"two b");
    // The largest 64-bit key has to come last; compared as a signed number it would be -1 and sort
    // to the front.
    Add(0xFFFFFFFFFFFFFFFFull, u"last");
    // Adding just marks the history as unsorted. The sort waits for the next read, which is why
    // the flag is false after HistoryTexts().
    EXPECT_TRUE(TheCockpit().history_unsorted);
    EXPECT_EQ(HistoryTexts(),
              (std::vector<std::u16string>{u"one", u"two a", u"two b", u"three", u"last"}));
    EXPECT_FALSE(TheCockpit().history_unsorted);
    // An entry added after a sort must mark the history again, or this smallest key would stay at
    // the end.
    Add(0, u"zero");
    EXPECT_EQ(HistoryTexts().front(), u"zero");
}

TEST_F(BattleLog, SixLinesAtOnceShowFiveTheNewestAtTheBottomSlot) {
    for (int i = 0; i < 6; ++i)
        Add(static_cast<std::uint64_t>(i), (u"line " + std::u16string(1, u'0' + i)).c_str());
    ASSERT_EQ(Log()->lines().size(), 5u);
    EXPECT_EQ(Log()->lines().front().text->text, u"line 1");
    EXPECT_EQ(Positions(), (std::vector<double>{1.0, 2.0, 3.0, 4.0, 5.0}));
    // Slot p stands (p - 5) x 24 pixels above the bottom edge, by its
    // bottom-left corner.
    EXPECT_EQ(Log()->lines().front().text->position.y, -96.0f);
    // Slot 5 gives (5 - 5) x 24 = 0, while slot 1 above gave (1 - 5) x 24 = -96; negative y is
    // upwards.
    EXPECT_EQ(Log()->lines().back().text->position.y, 0.0f);
    EXPECT_EQ(Log()->lines().back().text->horizontal, -1);
    EXPECT_EQ(Log()->lines().back().text->vertical, 2);
    // A line pushed off the screen keeps its place in the history.
    EXPECT_EQ(TheCockpit().log_history().size(), 6u);
}

TEST_F(BattleLog, TheNodeStartsInvisibleAtTheBottomLeftCornerAndFadesInAtFivePerSecond) {
    Add(1, u"a");
    const std::shared_ptr<dynamic_log_t> log = Log();
    EXPECT_EQ(static_cast<const tavrin::draw::node_t&>(*log).priority(), 0x7FFF8008);
    EXPECT_EQ(log->depth(), 0.0f);
    EXPECT_EQ(log->alpha, 0.0);
    ASSERT_NE(log->transform, nullptr);
    EXPECT_EQ(log->transform->_41, 0.0f);
    EXPECT_EQ(log->transform->_42, 720.0f);
    const tavrin::widget::gradation_box_t& band = *log->background();
    EXPECT_EQ(band.top, -144.0f);
    EXPECT_EQ(band.right, 1280.0f);
    EXPECT_EQ(band.colour_a, 0x80000000u);
    EXPECT_EQ(band.colour_b, 0x00000000u);
    EXPECT_EQ(band.length, 24.0f);
    harness.step(kHudStep);
    // Five per second over one step of 1/64 s is 5/64.
    EXPECT_EQ(log->alpha, 5.0 / 64.0);
    // Thirteen steps would make 65/64, so the full 1.0 also shows that alpha is capped.
    harness.steps(12, kHudStep);
    EXPECT_EQ(log->alpha, 1.0);
    // A stopped battle changes nothing.
    harness.steps(64 * 10, kHudStep, false);
    EXPECT_EQ(log->lines().size(), 1u);
    // Just the 13 running steps are taken off the 2 s hold; the 640 stopped ones count for
    // nothing.
    EXPECT_EQ(log->lines()[0].hold, 2.0 - 13.0 / 64.0);
}

// A lone line: held 2 s (128 steps), then it rises from slot 5 one slot a
// second; at step 384 it passes slot 1 and fades by 1/64 a step, reaching
// 0 at step 447 (6.98 s), when the line and the node go.
TEST_F(BattleLog, ALoneLineRisesFromTheBottomAndFadesOutNearSevenSeconds) {
    Add(1, u"alone");
    // A weak pointer, because a shared one held by the test would keep the node alive past its
    // end.
    const std::weak_ptr<dynamic_log_t> weak = Log();
    // The step that uses up the hold moves the line as well: after 128 steps the 2 s are over and
    // the line is already one move of 1/64 up.
    harness.steps(128, kHudStep);
    EXPECT_EQ(Positions(), (std::vector<double>{5.0 - 1.0 / 64.0}));
    // This is step 383. Moves began with step 128, so 256 of them are done, which is four slots: 5
    // - 256/64 = 1, with the fade still to start.
    harness.steps(255, kHudStep);
    EXPECT_EQ(Positions(), (std::vector<double>{1.0}));
    EXPECT_EQ(Log()->lines()[0].text->opacity, 1.0);
    harness.step(kHudStep);
    EXPECT_EQ(Log()->lines()[0].text->opacity, 63.0 / 64.0);
    // The band rises with the line and its fade offset.
    EXPECT_EQ(Log()->background()->top, -144.0f);
    // Step 384 left 63/64, and 62 more steps take off 62/64, which leaves 1/64: one step short of
    // the end.
    harness.steps(62, kHudStep);
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(Log()->lines()[0].text->opacity, 1.0 / 64.0);
    EXPECT_LT(Log()->alpha, 1.0);
    harness.step(kHudStep);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(TheCockpit().dynamic_log.expired());
    // The next line makes a new log.
    Add(2, u"again");
    ASSERT_NE(Log(), nullptr);
    EXPECT_EQ(Log()->alpha, 0.0);
}

TEST_F(BattleLog, AKeptLineHoldsItsSlotWhileTheLinesAboveDriftAndFade) {
    auto keeper = std::make_shared<int>(0);
    Add(1, u"above");
    Add(2, u"kept", keeper);
    const std::weak_ptr<dynamic_log_t> weak = Log();
    EXPECT_EQ(Positions(), (std::vector<double>{4.0, 5.0}));
    // One step short of the end of the hold, so neither line has moved yet.
    harness.steps(127, kHudStep);
    EXPECT_EQ(Positions(), (std::vector<double>{4.0, 5.0}));
    // After its hold the line above rises; the kept one stays.
    harness.steps(65, kHudStep);
    EXPECT_EQ(Positions(), (std::vector<double>{4.0 - 65.0 / 64.0, 5.0}));
    // From slot 4 the upper line needs 192 moves to reach slot 1 and 64 steps to fade, so it is
    // gone at step 127 + 192 + 64 = 383. At step 512 the kept line is alone and the log is still
    // fully opaque.
    harness.steps(64 * 5, kHudStep);
    EXPECT_EQ(Positions(), (std::vector<double>{5.0}));
    EXPECT_EQ(Log()->alpha, 1.0);
    // Its hold long gone, the kept line rises as soon as its keeper dies:
    // four slots, then a second of fading (320 steps).
    keeper.reset();
    harness.steps(319, kHudStep);
    EXPECT_FALSE(weak.expired());
    harness.step(kHudStep);
    EXPECT_TRUE(weak.expired());
}

TEST_F(BattleLog, LinesBelowAKeptLineStayBelowIt) {
    auto keeper = std::make_shared<int>(0);
    Add(1, u"kept", keeper);
    Add(2, u"b");
    Add(3, u"c");
    EXPECT_EQ(Positions(), (std::vector<double>{3.0, 4.0, 5.0}));
    // After four seconds the hold of "b" and "c" is long over and they have no keeper, but a line
    // does not rise past a kept one above it, so both stay in their slots.
    harness.steps(64 * 4, kHudStep);
    EXPECT_EQ(Positions(), (std::vector<double>{3.0, 4.0, 5.0}));
}

TEST_F(BattleLog, TheLogNodesAddTheirLinesWhenTheyRunReadingTheSuppressFlagThen) {
    auto keeper = std::make_shared<int>(0);
    auto suppress = std::make_shared<bool>(false);
    const node_ptr plain = make_log_callback(&harness.state(), 4, text16(u"plain"));
    const node_ptr kept =
        make_log_unless_callback(suppress, &harness.state(), 5, text16(u"kept"), keeper);
    const node_ptr cancelled =
        make_log_unless_callback(suppress, &harness.state(), 7, text16(u"cancelled"), {});
    const node_ptr suppressed = make_log_unless_callback(
        std::make_shared<bool>(true), &harness.state(), 6, text16(u"suppressed"), {});
    // Making the nodes must not log anything yet.
    EXPECT_TRUE(TheCockpit().log_history().empty());
    harness.state().main()->push(plain);
    harness.state().main()->push(kept);
    harness.state().main()->push(suppressed);
    *suppress = true;
    // "kept" and "cancelled" share one flag. The first is pushed while it is false, the second
    // after it was set, and just the first logs; a flag read when the nodes were made would have
    // let both through.
    harness.state().main()->push(cancelled);
    harness.steps(2, kHudStep);
    EXPECT_EQ(HistoryTexts(), (std::vector<std::u16string>{u"plain", u"kept"}));
    ASSERT_NE(Log(), nullptr);
    ASSERT_EQ(Log()->lines().size(), 2u);
    // The keeper given to the node travels on to its line, and the local variable keeps it alive.
    // The plain line was given none, so its keeper reads as expired.
    EXPECT_FALSE(Log()->lines().back().keeper.expired());
    EXPECT_TRUE(Log()->lines().front().keeper.expired());
}

TEST_F(BattleLog, AnEmptyHistoryOpensNoWindow) {
    EXPECT_TRUE(TheCockpit().open_log_history(1, [] {}).expired());
    // The keeper is a temporary that lives until the end of this statement, long enough for the
    // empty line to be accepted. Such a line never enters the history, and the window depends on
    // the history alone.
    Add(1, u"", std::make_shared<int>(0));
    EXPECT_TRUE(TheCockpit().open_log_history(0, [] {}).expired());
}

TEST_F(BattleLog, TheWindowOpensOnTheLastRowWithFlagZeroAndOnTheFirstWithOne) {
    // Added against the order of their keys, so that the cells checked at the end show the window
    // lists the sorted history.
    Add(2, u"b");
    Add(1, u"a");
    const std::weak_ptr<stable_log_t> last = TheCockpit().open_log_history(0, {});
    const std::weak_ptr<stable_log_t> first = TheCockpit().open_log_history(1, {});
    ASSERT_FALSE(last.expired());
    ASSERT_FALSE(first.expired());
    const tavrin::widget::menu::menu_t& menu = *last.lock()->menu();
    // A request of -1 stands for the last row, 0 for the first.
    EXPECT_EQ(menu.cursor_row_request, -1);
    EXPECT_EQ(first.lock()->menu()->cursor_row_request, 0);
    EXPECT_EQ(static_cast<const tavrin::draw::node_t&>(menu).priority(), 0x7FFF800F);
    EXPECT_EQ(menu.depth(), 1.0f);
    // The menu is both a draw node and an input node, each with its own priority(), so a cast has
    // to pick the one meant.
    EXPECT_EQ(static_cast<const tavrin::inputter::node_t&>(menu).priority(),
              static_cast<std::int32_t>(0x80000005u));
    EXPECT_EQ(menu.size, 17);
    EXPECT_EQ(menu.width, 850.0f);
    EXPECT_EQ(menu.rows_shown, 20);
    EXPECT_EQ(menu.spacing, 140);
    EXPECT_FALSE(menu.first_prepare);
    EXPECT_TRUE(menu.list->scrollMode);
    EXPECT_EQ(menu.list->cursorSkin, nullptr);
    EXPECT_NE(menu.close_button, nullptr);
    EXPECT_FALSE(menu.decide_handler);
    ASSERT_EQ(menu.rows.size(), 2u);
    EXPECT_EQ(menu.list->columns[0]->cells[0]->text, u"a");
    EXPECT_EQ(menu.list->columns[0]->cells[1]->text, u"b");
}

TEST_F(BattleLog, CancelClosesTheWindowWithSe002AndCallsOnClose) {
    Add(1, u"a");
    int closed = 0;
    const std::weak_ptr<stable_log_t> window =
        TheCockpit().open_log_history(0, [&closed] { ++closed; });
    ASSERT_FALSE(window.expired());
    // The handler is copied out because calling it destroys the window and the menu that holds it.
    // The locked pointer is dropped with this statement, so it cannot keep the window from
    // expiring.
    const tavrin::widget::menu::menu_t::handler_t cancel = window.lock()->menu()->cancel_handler;
    ASSERT_TRUE(cancel);
    cancel(tavrin::inputter::state_t{}, nullptr, nullptr, false);
    EXPECT_TRUE(window.expired());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"se002"}));
}

TEST_F(BattleLog, TheUpAndDownInputsScrollOneRowAndAreTakenOthersReachTheListAsRepeats) {
    // Thirty rows are more than the 20 the window shows, which leaves it something to scroll.
    for (int i = 0; i < 30; ++i)
        Add(static_cast<std::uint64_t>(i), u"row");
    const std::weak_ptr<stable_log_t> window = TheCockpit().open_log_history(1, {});
    tavrin::widget::menu::menu_t& menu = *window.lock()->menu();
    tavrin::inputter::state_t state;
    menu2::CMenu2& list = *menu.list;
    // "after" is the input id once the hook has run, -1 meaning that the input was taken. "flags"
    // is the value expected of both repeat and by_pointer, which the page and wheel inputs switch
    // on.
    const struct {
        menu2::Input_ID id;
        bool used;
        menu2::Input_ID after;
        bool flags;
    } cases[] = {
        {menu2::Input_Up, true, static_cast<menu2::Input_ID>(-1), false},
        {menu2::Input_Down, true, static_cast<menu2::Input_ID>(-1), false},
        {menu2::Input_Decide, false, menu2::Input_Decide, false},
        {menu2::Input_Cancel, false, menu2::Input_Cancel, false},
        {menu2::Input_MouseLeft, false, menu2::Input_MouseLeft, false},
        {menu2::Input_MouseRight, false, menu2::Input_MouseRight, false},
        {menu2::Input_PageDown, false, menu2::Input_PageDown, true},
        {menu2::Input_WheelUp, false, menu2::Input_WheelUp, true},
    };
    for (const auto& c : cases) {
        // The hook changes these three through references, so each case starts with fresh ones.
        menu2::Input_ID id = c.id;
        bool repeat = false;
        bool by_pointer = false;
        EXPECT_EQ(menu.input_hook(state, list, id, repeat, by_pointer), c.used) << c.id;
        EXPECT_EQ(id, c.after) << c.id;
        EXPECT_EQ(repeat, c.flags) << c.id;
        EXPECT_EQ(by_pointer, c.flags) << c.id;
    }
}

TEST_F(BattleLog, AWholesaleClearClosesTheWindowWithoutOnClose) {
    Add(1, u"a");
    int closed = 0;
    const std::weak_ptr<stable_log_t> window =
        TheCockpit().open_log_history(0, [&closed] { ++closed; });
    // Releasing the core's nodes destroys the window without going through its cancel handler, and
    // the sound and the closing callback belong to that path.
    tavrin::suicider::release_all(Core().owned_nodes);
    EXPECT_TRUE(window.expired());
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(BattleLog, TheHeadingTakesOneNumberAndLeavesEveryOtherPercentSignAsItStands) {
    // The first integer conversion is filled in, with its width and alignment: "%3d" gives "  7"
    // and "%-4i" gives "7   ". A second %d stays, and so do %s, %n and %%, which a plain printf
    // call would act on: %s and %n would take arguments that were not passed.
    const struct {
        const char16_t* text;
        const char16_t* expected;
    } cases[] = {
        {u"Log (%d lines)", u"Log (7 lines)"},
        {u"%s%n %d%%", u"%s%n 7%%"},
        {u"%3d and %d", u"  7 and %d"},
        {u"no number", u"no number"},
        {u"100%", u"100%"},
        {u"%-4i|", u"7   |"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_one_number(c.text, 7), c.expected);
}

TEST_F(BattleLog, TheDumpWritesTheSortedHistoryWithoutMarkup) {
    // The braces and brackets are markup that the dump leaves out. The two entries of key 12 keep
    // the order they were added in, behind key 3.
    Add(12, u"Got {03}[FFFF0000]sword");
    Add(3, u"first");
    Add(12, u"again");
    std::u16string dump;
    TheCockpit().dump_log_history(dump);
    EXPECT_EQ(dump, u"3: first\r\n12: Got sword\r\n12: again\r\n");
}

}  // namespace
