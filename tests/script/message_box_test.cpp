// Script message boxes: rows and their markers, the history text, closing on
// decide, cancel, Down and the wheel (not while the history window is shown
// or the script waits), opening the history window upwards, and `_Message`.

#include <string>
#include <vector>

#include "app/process.h"
#include "gamedata/common/script_variables.h"
#include "script/link_fixture.h"
#include "script/message_box.h"

namespace {

// Gives the history window something to show before a test body runs, and takes the battle
// callback back out of the menu globals afterwards. That callback is shared state, so one left
// behind would still answer in later tests.
class MessageBoxTest : public link_testing::LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        fakes_.entries = 3;  // the history window can open
    }
    void TearDown() override {
        ChoiceMenuGlobals().battle_visible = nullptr;
        LinkTest::TearDown();
    }
    // Copies the row texts in item order, so that one comparison checks the number, order and
    // wording of the rows together.
    static std::vector<std::u16string> Texts(CMenu& menu) {
        std::vector<std::u16string> out;
        for (const auto& item : menu.items)
            out.push_back(item->text);
        return out;
    }
    CProcess script_{"Script"};
};

// Rows end at a slash or a line break and empty ones are dropped, so the blank line and the
// trailing slashes in the second text add nothing. A leading plus or star is stripped and adds a
// flag to the base 0x2: plus gives 0x2 + 0x4 = 0x6, star gives 0x2 + 0x8 = 0xA and a colour of its
// own. In the third text the rows are cut straight through the brace group, while the history
// drops the whole group and stays one line.
TEST_F(MessageBoxTest, TheTextIsCutIntoRowsByTheirMarkersAndRecordedInTheHistory) {
    struct Case {
        std::u16string text;
        std::vector<std::u16string> rows;
        std::vector<std::uint32_t> flags;
        std::vector<std::uint32_t> colours;
        std::u16string history;
    };
    const std::vector<Case> cases = {
        {u"A/B/*C",
         {u"A", u"B", u"C"},
         {0x2, 0x2, 0xA},
         {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF0090FFu},
         u"A\nB\nC\n"},
        {u"+Title\r\n\r\nLine//",
         {u"Title", u"Line"},
         {0x6, 0x2},
         {0xFFFFFFFFu, 0xFFFFFFFFu},
         u"Title\nLine\n"},
        {u"Say {ruby/r}this",
         {u"Say {ruby", u"r}this"},
         {0x2, 0x2},
         {0xFFFFFFFFu, 0xFFFFFFFFu},
         u"Say this\n"},
    };
    for (const Case& c : cases) {
        fakes_.recorded.clear();
        CMenu* box = ShowMessageBox(100, c.text, false, nullptr);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Texts(*box), c.rows);
        // A wrong row count above only records a failure and the test goes on, so the loop is
        // bounded by both sizes to keep the indexing in range.
        for (std::size_t i = 0; i < c.rows.size() && i < box->items.size(); ++i) {
            EXPECT_EQ(box->items[i]->flags, c.flags[i]) << i;
            EXPECT_EQ(box->items[i]->colour, c.colours[i]) << i;
        }
        EXPECT_EQ(fakes_.recorded, std::vector<std::u16string>{c.history});
        EXPECT_EQ(FrameMenuGlobals().focused, box);
        // Nothing has closed the box, so the test deletes it before the next case opens its own.
        delete box;
    }
}

// A group runs from an opening brace to the first closing one, without nesting: in {{}x} it ends
// after the third character, which leaves x}. An unclosed group swallows the rest of the text, and
// a closing brace on its own is kept.
TEST_F(MessageBoxTest, TheHistoryLeavesOutEveryBraceGroup) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"a{b}c", u"ac"},    {u"{x}y{z}", u"y"}, {u"a{unclosed", u"a"},
        {u"plain", u"plain"}, {u"a}b", u"a}b"},   {u"{{}x}", u"x}"},
        {u"", u""},
    };
    for (const auto& [text, history] : cases)
        EXPECT_EQ(MessageBoxHistoryText(text), history) << std::string(text.begin(), text.end());
}

TEST_F(MessageBoxTest, FlagsRowHeightAndFontFollowTheRequest) {
    struct Case {
        bool exclusive;
        bool battle;
        std::uint32_t flags;
    };
    for (const Case c : {Case{false, false, kMenuInactive}, Case{true, false, kMenuExclusive},
                         Case{true, true, kMenuExclusive | kMenuBokeh}}) {
        // The lambda holds its own copy of the case, since the global keeps the callback beyond
        // this loop pass.
        ChoiceMenuGlobals().battle_visible = [c] { return c.battle; };
        FontSpec font = TestFont();
        // Since 99 differs from the expected 25, the checks below can tell that the box keeps the
        // caller's face but sets its own height.
        font.logfont.lfHeight = 99;
        CMenu* box = ShowMessageBox(200, u"Text", c.exclusive, &font);
        ASSERT_NE(box, nullptr);
        // Other flag bits are masked out, so each case pins down just these three.
        const std::uint32_t asked = kMenuInactive | kMenuExclusive | kMenuBokeh;
        EXPECT_EQ(box->flags & asked, c.flags);
        EXPECT_EQ(box->row_height, 30);                         // 25 x 1.2
        EXPECT_EQ(box->font_description.logfont.lfHeight, 25);  // the message font size
        EXPECT_EQ(std::u16string(box->font_description.logfont.lfFaceName),
                  std::u16string(font.logfont.lfFaceName));
        delete box;
    }
}

TEST_F(MessageBoxTest, DecideAndCancelCloseUnlessTheHistoryIsShownOrTheScriptWaits) {
    struct Case {
        const char* what;
        std::int32_t event;
        bool backlog;
        double deadline;
        bool closes;
    };
    const Case cases[] = {
        {"decide", kMenuDecide, false, 0.0, true},
        {"cancel", kMenuCancel, false, 0.0, true},
        {"decide while the script waits", kMenuDecide, false, 12.5, false},
        {"cancel while the history is shown", kMenuCancel, true, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The choice menu lies under the box, so closing the box has somewhere to hand the focus
        // back to.
        AddChoiceParam(u"Row", 1, u"");
        CSelectMenu* choice = CurrentSelectMenu();
        ASSERT_NE(choice, nullptr);
        CMenu* box = ShowMessageBox(100, u"A/B", true, nullptr);
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(FrameMenuGlobals().focused, box);
        fakes_.backlog_shown = c.backlog;
        Scenario().deadline = c.deadline;
        // Moves the wheel first, so that its return to wheel_rest on closing can be seen.
        Scenario().wheel = 500;
        // Closing destroys the box, so its life is checked through a handle taken beforehand, and
        // the raw pointer is deleted only if the box stayed open.
        const MenuHandle handle(box);
        // The result is 1 even when the box refuses to close, so it does not tell the two outcomes
        // apart.
        EXPECT_EQ(box->Notify(c.event, 0), 1);
        EXPECT_EQ(IsLiveMenu(handle), !c.closes);
        if (c.closes) {
            EXPECT_EQ(FrameMenuGlobals().focused, choice);
            EXPECT_EQ(Scenario().wheel, Scenario().input.wheel_rest);
        } else {
            delete box;
        }
        fakes_.backlog_shown = false;
        Scenario().deadline = 0.0;
        ClearChoiceMenu();
    }
}

// For the wheel, the sign of the argument gives the direction: -1 is up, 2 is down. For the keys
// the selected row decides: Up opens the history from row 0 but not from row 1, and Down closes
// once no reachable row follows. The result is 1 just in the cases that close the box.
TEST_F(MessageBoxTest, UpwardsOpensTheHistoryAndKeepsTheBoxDownwardsCloses) {
    struct Case {
        const char* what;
        std::int32_t event;
        std::intptr_t argument;
        std::int32_t selected;
        bool opens_history;
        bool closes;
        std::int32_t result;
    };
    const Case cases[] = {
        {"wheel up", kMenuWheel, -1, 0, true, false, 0},
        {"wheel down", kMenuWheel, 2, 0, false, true, 1},
        {"up on the first row", kMenuUp, 0, 0, true, false, 0},
        {"page up on the first row", kMenuPageUp, 0, 0, true, false, 0},
        {"up on the second row", kMenuUp, 1, 1, false, false, 0},
        {"down with a row below", kMenuDown, 0, 0, false, false, 0},
        // Row 2 is disabled: nothing the cursor can reach lies below row 1.
        {"down below the last row", kMenuDown, 1, 1, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakes_.backlog_shown = false;
        CMenu* box = ShowMessageBox(100, u"A/B/*C", false, nullptr);
        ASSERT_NE(box, nullptr);
        box->selected = c.selected;
        const MenuHandle handle(box);
        EXPECT_EQ(box->Notify(c.event, c.argument), c.result);
        EXPECT_EQ(fakes_.backlog_shown, c.opens_history);
        EXPECT_EQ(IsLiveMenu(handle), !c.closes);
        if (IsLiveMenu(handle))
            delete box;
    }
    // While the history window is shown the wheel does nothing.
    fakes_.backlog_shown = true;
    CMenu* box = ShowMessageBox(100, u"A", false, nullptr);
    const MenuHandle handle(box);
    // A positive argument closes the box when the history is hidden, so 0 and a live box show that
    // the event was ignored.
    EXPECT_EQ(box->Notify(kMenuWheel, 1), 0);
    EXPECT_TRUE(IsLiveMenu(handle));
    delete box;
}

// The word #0 becomes the value of Result, the 3 picks the font face and 0.25 the height on the
// screen. A replay still triggers the snapshot but returns null and makes neither a menu nor a
// history line, so callers must be ready for a null box.
TEST_F(MessageBoxTest, ScriptMessageExpandsWordsPlacesTheBoxAndShowsNothingInAReplay) {
    SetScriptVar("Result", 12);
    const int triggers = fakes_.snapshot_triggers;
    CMenu* box = ScriptMessage(u"Got #0/*Done", false, 3, 0.25);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(fakes_.snapshot_triggers, triggers + 1);
    EXPECT_EQ(Texts(*box), (std::vector<std::u16string>{u"Got 12", u"Done"}));
    EXPECT_EQ(box->y, 180);  // a quarter of 720 down
    const FontSpec mono = *ChoiceStyleFont(3);
    EXPECT_EQ(std::u16string(box->font_description.logfont.lfFaceName),
              std::u16string(mono.logfont.lfFaceName));
    delete box;

    replay_.replaying = true;
    // Empties the list, so that the check below speaks for the replay call alone.
    fakes_.recorded.clear();
    EXPECT_EQ(ScriptMessage(u"Hidden", true, 1, 0.5), nullptr);
    EXPECT_EQ(fakes_.snapshot_triggers, triggers + 2);
    EXPECT_TRUE(FrameMenuGlobals().menus.empty());
    EXPECT_TRUE(fakes_.recorded.empty());
}

}  // namespace
