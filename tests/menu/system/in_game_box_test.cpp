/*
 * Checks the message boxes that ShowMessageBox opens, from their rows and colours to the answer
 * code that reaches the callback. Most tests open a box through the fixture, set key states and
 * send updates to the front of the system window stack, then compare the collected answers, the
 * sounds and what is left on the stack. A key has to be seen up by one update before its press
 * counts, so the order of key changes and frames matters throughout. The last groups cover
 * platform boxes, which answer through a posted message, and boxes that lose their owners while
 * deciding.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "menu/menu2/grid_item.h"
#include "menu/system/message_box.h"
#include "platform/window.h"
#include "script/state/scenario_state.h"
#include "system_window_fixture.h"

namespace {

using menu2::messagebox_t;
using system_window_testing::SystemWindowTest;

class InGameBoxTest : public SystemWindowTest {
protected:
    // Takes back the flag and the scripted answers that the platform box tests set, so that they
    // do not carry over into the next test.
    void TearDown() override {
        Scenario().flags[kFlagDisableSystemMenu] = false;
        platform::window::script_message_box_answers({});
        SystemWindowTest::TearDown();
    }

    // Each run of the callback appends one code to `answers`, so a test sees a missing answer as
    // an empty list and a double one as two entries.
    std::shared_ptr<messagebox_t> Box(const char16_t* text, std::uint32_t type) {
        return menu2::ShowMessageBox(false, text, nullptr, type,
                                     [this](int code) { answers.push_back(code); });
    }
    // One frame of the system windows: the update message with the keys as
    // they are now, as the frame function sends it.
    int Step() {
        auto process = menu2::system_window_stack().empty()
                           ? nullptr
                           : menu2::system_window_stack().front()->process();
        // An empty stack gives 1, the same value as a box that stays open. A result of 1 therefore
        // does not prove that a box is there; 0 means that the update closed one.
        return process ? process->Update(1.0 / 60) : 1;
    }
    static std::vector<std::u16string> Texts(messagebox_t& box) {
        std::vector<std::u16string> texts;
        for (std::size_t i = 0; i < box.menu().CurrentItemCount(); ++i)
            texts.push_back(box.menu().ItemAt(i)->text);
        return texts;
    }
    // Turns an item without an answer, such as a line of the text, into -1, which is none of the
    // button codes used here.
    static int AnswerOf(const menu2::CMenu2Item& item) {
        int code = -1;
        return messagebox_t::ItemAnswer(item, &code) ? code : -1;
    }

    std::vector<int> answers;
};

TEST_F(InGameBoxTest, ButtonSetsTheirAnswersAndCursorStart) {
    // `type` holds the button set in its low bits and the default button above them. Without
    // default bits the cursor starts on the last button: Yes/No/Cancel starts on row 3. With 0x100
    // it starts on the second button, row 2, and a default past the end is clamped to the last, so
    // 3 | 0x300 gives row 3 again. Type 15 names no set and falls back to a lone OK.
    struct Case {
        std::uint32_t type;
        std::vector<std::u16string> buttons;
        std::vector<int> codes;
        std::int32_t cursor;  // row, the text line being row 0
    };
    const Case cases[] = {
        {1, {u"OK", u"Cancel"}, {1, 2}, 2},
        {2, {u"Abort", u"Retry", u"Ignore"}, {3, 4, 5}, 3},
        {3, {u"Yes", u"No", u"Cancel"}, {6, 7, 2}, 3},
        {4, {u"Yes", u"No"}, {6, 7}, 2},
        {4 | 0x100, {u"Yes", u"No"}, {6, 7}, 2},  // DEFBUTTON2: No
        {4 | 0x200, {u"Yes", u"No"}, {6, 7}, 2},  // DEFBUTTON3 clamped
        {3 | 0x100, {u"Yes", u"No", u"Cancel"}, {6, 7, 2}, 2},
        {3 | 0x300, {u"Yes", u"No", u"Cancel"}, {6, 7, 2}, 3},
        {5, {u"Retry", u"Cancel"}, {4, 2}, 2},
        {6, {u"Cancel", u"Try Again", u"Continue"}, {2, 10, 11}, 3},
        {7, {u"OK"}, {1}, 1},
        {15, {u"OK"}, {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto box = Box(u"question", c.type);
        std::vector<std::u16string> texts = Texts(*box);
        ASSERT_EQ(texts.size(), c.buttons.size() + 1);
        EXPECT_EQ(texts[0], u"question");
        for (std::size_t i = 0; i < c.buttons.size(); ++i) {
            // Row 0 is the text, so button i sits at row i + 1.
            const menu2::CMenu2Item& item = *box->menu().ItemAt(i + 1);
            EXPECT_EQ(item.text, c.buttons[i]);
            EXPECT_EQ(AnswerOf(item), c.codes[i]);
            EXPECT_EQ(item.itemFlags, 0x10000u);
            EXPECT_EQ(item.inactiveColor, 0xFF7F7F7Fu);
        }
        EXPECT_EQ(box->menu().cursor.y, c.cursor);
        EXPECT_TRUE(box->menu().wrapVertical);
        // Closed here so that the next case does not open its box on top of this one.
        box->close(false);
    }
}

// Of the four pieces of text two survive: the empty line and the one made of plus signs add no
// row. That leaves "a", "b" and the two buttons, four items in all. The plus before "a" also
// applies to "b", which has none of its own: both carry 0x41A, which is the 0x402 of an uncentred
// line with 0x18 added.
TEST_F(InGameBoxTest, TextIsCutIntoLinesAndPlusCentres) {
    auto box = Box(u"+a\r\n\r\nb\n++\r", 4);
    ASSERT_EQ(box->menu().CurrentItemCount(), 4u);
    const menu2::CMenu2Item& first = *box->menu().ItemAt(0);
    const menu2::CMenu2Item& second = *box->menu().ItemAt(1);
    EXPECT_EQ(first.text, u"a");
    EXPECT_EQ(first.itemFlags, 0x41Au | 0x10000u);
    EXPECT_EQ(second.text, u"b");
    EXPECT_EQ(second.itemFlags, 0x41Au);
    EXPECT_EQ(second.focusedColor, 0xFF7FF4FFu);
    EXPECT_EQ(second.inactiveColor, 0xFF3F7A7Fu);
    EXPECT_EQ(AnswerOf(second), -1);

    // A null text still gives one row, holding a single space. Type 0 has no button row, unlike
    // type 7 with its OK, so the count is 1 and the box must be decidable without a cell.
    auto plain = Box(nullptr, 0);
    ASSERT_EQ(plain->menu().CurrentItemCount(), 1u);
    EXPECT_EQ(plain->menu().ItemAt(0)->text, u" ");
    EXPECT_EQ(plain->menu().ItemAt(0)->itemFlags, 0x402u);
    EXPECT_EQ(plain->menu().ItemAt(0)->focusedColor, 0xFFFFFFFFu);
    EXPECT_TRUE(plain->menu().decideWithoutCell);
    EXPECT_EQ(plain->menu().warpRequest, 0);
}

// An empty `answers` means that the key must leave the box open. Only the No answer of a box
// without the 0x10000000 bit is expected to make a sound.
TEST_F(InGameBoxTest, ShortcutKeysAnswerAndOnlyLoudBoxesPlayTheNoSound) {
    struct Case {
        std::uint32_t type;
        std::uint32_t key;
        std::vector<int> answers;
        std::vector<std::u16string> sounds;
    };
    const Case cases[] = {
        {0x10000004, 'N', {7}, {}}, {4, 'N', {7}, {u"se002"}},
        {4, 'Y', {6}, {}},          {4, 'H', {}, {}},  // no such button
        {4, 'R', {}, {}},           {2, 'I', {5}, {}},
        {1, 'C', {}, {}},  // C is Continue, not Cancel
        {6, 'C', {11}, {}},         {6, 'T', {10}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.type << " " << char(c.key));
        answers.clear();
        sounds.clear();
        auto box = Box(u"q", c.type);
        // Watches the lifetime without extending it: once the local pointer is gone, expired()
        // tells whether answering really released the box.
        std::weak_ptr<messagebox_t> weak = box;
        box.reset();           // the stack holds it now
        // Without this frame the key would already be down at the box's first update and would
        // count as held instead of pressed.
        EXPECT_EQ(Step(), 1);  // the key is up
        Key(c.key, true);
        EXPECT_EQ(Step(), c.answers.empty() ? 1 : 0);
        Key(c.key, false);
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(sounds, c.sounds);
        EXPECT_EQ(weak.expired(), !c.answers.empty());
        // Keys that match no button leave the box on the stack, so it is closed before the next
        // case.
        if (auto left = weak.lock())
            left->close(false);
    }
}

TEST_F(InGameBoxTest, AKeyHeldWhenTheBoxOpensIsNoPress) {
    auto box = Box(u"q", 4);
    Key('Y', true);  // down before the box's first update
    EXPECT_EQ(Step(), 1);
    EXPECT_EQ(menu2::MessageBoxKeyState('Y'), menu2::kKeyHeld);
    EXPECT_TRUE(answers.empty());
    Key('Y', false);
    // The release needs an update of its own; going up and down between two updates would look
    // like one long hold.
    Step();
    Key('Y', true);
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(answers, std::vector<int>{6});
}

// A press only records the row under the cursor; the answer comes at the release, if the cursor is
// still on that row. Press and release therefore each need their own update.
TEST_F(InGameBoxTest, SpaceAnswersOnReleaseOverTheRowItWasPressedOn) {
    // Held while the box opens: its release is no answer.
    auto box = Box(u"q", 4);
    Key(0x20, true);
    Step();
    Key(0x20, false);
    EXPECT_EQ(Step(), 1);
    EXPECT_TRUE(answers.empty());

    // Pressed, the cursor moved, released: nothing.
    Key(0x20, true);
    Step();
    // Row 2 is No, where the cursor of a Yes/No box starts.
    EXPECT_EQ(box->pressed_row(), 2);
    box->menu().SetCursor(0, 1, false);
    Key(0x20, false);
    EXPECT_EQ(Step(), 1);
    EXPECT_TRUE(answers.empty());
    // The failed release must also forget the row, or a later release on row 2 could still answer.
    EXPECT_EQ(box->pressed_row(), -1);

    // Pressed and released on one row: its answer.
    Key(0x20, true);
    Step();
    Key(0x20, false);
    EXPECT_EQ(Step(), 0);
    // The cursor was left on row 1, so the answer is Yes (6) and not the No it started on.
    EXPECT_EQ(answers, std::vector<int>{6});
    EXPECT_TRUE(menu2::system_window_stack().empty());
}

TEST_F(InGameBoxTest, DecisionsAndCancels) {
    // Row -1 is passed as a real cell with that row, while -2 stands for a null cell pointer. The
    // cancel cases pass row 0, whose decision would answer 0, so they also show that a cancel
    // takes its code from the button set and not from the cell.
    struct Case {
        std::uint32_t type;
        bool decided;
        std::int32_t row;  // -2: no cell
        std::vector<int> answers;
    };
    const Case cases[] = {
        {3, false, 0, {7}},  // Yes/No/Cancel: Cancel answers No
        {4, false, 0, {7}}, {1, false, 0, {2}}, {5, false, 0, {2}},
        {6, false, 0, {2}}, {2, false, 0, {}},   // Abort/Retry/Ignore: nothing
        {7, false, 0, {}},  {0, false, 0, {1}},  // OK-only: anything answers 1
        {0, true, -2, {1}}, {4, true, 1, {6}},  {4, true, 2, {7}},
        {4, true, 0, {0}},  // the text line holds no answer
        {4, true, 3, {}},   // past the items
        {4, true, -1, {}},  // no row
        {4, true, -2, {}},  // no cell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.decided << " " << c.row);
        answers.clear();
        auto box = Box(u"q", c.type);
        const menu2::Cell cell{0, c.row};
        box->menu().onSelect(box->menu(), c.decided, c.row == -2 ? nullptr : &cell, false);
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(menu2::system_window_stack().empty(), !c.answers.empty());
        // In the answered cases the box has already left the stack, and the local pointer is what
        // keeps it alive for this call.
        box->close(false);
    }
}

TEST_F(InGameBoxTest, OnlyTheNewestOfTwoBoxesReacts) {
    auto older = Box(u"older", 4);
    std::vector<int> newer_answers;
    auto newer = menu2::ShowMessageBox(false, u"newer", nullptr, 4,
                                       [&](int code) { newer_answers.push_back(code); });
    // Lets the newer box see N up first, so that the next frame counts as a press.
    Step();
    Key('N', true);
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(newer_answers, std::vector<int>{7});
    EXPECT_EQ(Step(), 1);  // the older box sees the key held
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(menu2::system_window_stack().size(), 1u);
}

// The callback opens the second box while the first is closing, so the listeners must see one
// group: a single "opened" now and "closed" only after the second box is gone.
TEST_F(InGameBoxTest, ACallbackOpeningTheNextBoxKeepsTheGroup) {
    std::vector<std::string> log;
    // The listener captures nothing, so the log reaches it through the user pointer.
    struct Slot {
        std::vector<std::string>* log;
    } slot{&log};
    const auto listener = [](bool opened, bool, void* user, std::uint32_t) {
        static_cast<Slot*>(user)->log->push_back(opened ? "opened" : "closed");
    };
    menu2::AddSystemMenuListener(listener, &slot);
    std::shared_ptr<messagebox_t> next;
    auto box =
        menu2::ShowMessageBox(false, u"first", nullptr, 4, [&](int) { next = Box(u"second", 0); });
    box.reset();
    box = nullptr;
    Step();
    Key('Y', true);
    Step();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"opened"});
    next->close(false);
    next.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"opened", "closed"}));
    // Removed with the same function and pointer pair it was added with; `slot` lives in this
    // test's frame and must not be used after it.
    menu2::RemoveSystemMenuListener(listener, &slot);
}

TEST_F(InGameBoxTest, WhileQuittingThePlatformBoxAnswersOneMessageLater) {
    Scenario().flags[kFlagDisableSystemMenu] = true;
    ASSERT_TRUE(GetSystemFlag(kFlagDisableSystemMenu));
    platform::window::script_message_box_answers({IDNO});
    auto box = Box(u"quit?", 4);
    EXPECT_TRUE(box->system_box());
    EXPECT_FALSE(box->menu().visible);
    EXPECT_FALSE(box->menu().IsEnabled());
    EXPECT_EQ(box->menu().CurrentItemCount(), 0u);
    EXPECT_TRUE(answers.empty());
    // A decision does nothing to it; its own message answers.
    const menu2::Cell cell{0, 0};
    box->menu().onSelect(box->menu(), true, &cell, false);
    EXPECT_TRUE(answers.empty());
    platform::window::message m{};
    bool found = false;
    // Drains the whole queue, keeping in `found` whether the box's message was among the others.
    while (platform::window::peek_message(&m, true))
        found = found || m.id == menu2::WM_MESSAGEBOX_DONE;
    ASSERT_TRUE(found);
    box.reset();
    // HandleMessage returns 0 when a box takes the message. Only then does the scripted IDNO reach
    // the callback, with the sound that the N key gives too.
    auto process = menu2::system_window_stack().front()->process();
    EXPECT_EQ(process->HandleMessage(nullptr, menu2::WM_MESSAGEBOX_DONE, 0, 0), 0);
    EXPECT_EQ(answers, std::vector<int>{IDNO});
    EXPECT_EQ(sounds, std::vector<std::u16string>{u"se002"});
}

// The cursor starts on Cancel, so pressing and releasing space decides the box. With no callback
// to run, the update must still return 0 and empty the stack.
TEST_F(InGameBoxTest, AnEmptyCallbackOnlyCloses) {
    auto box = menu2::ShowMessageBox(false, u"q", nullptr, 1, nullptr);
    box.reset();
    Step();
    Key(0x20, true);
    Step();
    Key(0x20, false);
    EXPECT_EQ(Step(), 0);
    EXPECT_TRUE(menu2::system_window_stack().empty());
}

}  // namespace

namespace {

TEST_F(InGameBoxTest, ABoxDecidedThroughItsMenuMayDieInsideTheDecision) {
    auto box = Box(u"q", 4);
    menu2::CMenu2* menu = &box->menu();
    box.reset();  // the stack is the only owner now
    const menu2::Cell cell{0, 1};
    // The decision closes the box and may destroy this menu while ReportSelect is still running.
    // `menu` may dangle afterwards, so the checks use just the answers and the stack.
    menu->ReportSelect(true, &cell, false);
    EXPECT_EQ(answers, std::vector<int>{6});
    EXPECT_TRUE(menu2::system_window_stack().empty());
}

}  // namespace

namespace {

TEST_F(InGameBoxTest, TheReturnMessageAnswersOnlyAPlatformBox) {
    // Opened before the flag is set, so it stays an in-game box: the kind is chosen when a box is
    // shown.
    auto in_game = Box(u"in game", 4);
    Scenario().flags[kFlagDisableSystemMenu] = true;
    platform::window::script_message_box_answers({IDYES});
    std::vector<int> platform_answers;
    auto platform_box = menu2::ShowMessageBox(false, u"platform", nullptr, 4,
                                              [&](int code) { platform_answers.push_back(code); });
    platform_box.reset();
    // The message is sent through the in-game box's process, yet the platform box answers it, so
    // the process looks for the box concerned and does not assume its own.
    auto process = in_game->process();
    EXPECT_EQ(process->HandleMessage(nullptr, menu2::WM_MESSAGEBOX_DONE, 0, 0), 0);
    EXPECT_EQ(platform_answers, std::vector<int>{IDYES});
    // A second such message finds only the in-game box, which lets it pass.
    EXPECT_EQ(process->HandleMessage(nullptr, menu2::WM_MESSAGEBOX_DONE, 0, 0), 1);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(menu2::system_window_stack().size(), 1u);
}

}  // namespace
