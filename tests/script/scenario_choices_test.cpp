// The scenario's choices: the row markers of `_param`, `_select` with its
// default row and pointing label, the decisions, cancels and shortcut keys of
// the choice menu's handler, and the replay of the choice records.

#include <array>
#include <string>
#include <vector>

#include <lua.hpp>

#include "app/shell_state.h"
#include "base/ports.h"
#include "base/text/font_descriptions.h"
#include "base/text/localized_text.h"
#include "gamedata/common/script_variables.h"
#include "script/frame_menu_fixture.h"
#include "script/host/script_engine.h"
#include "script/host/script_engine_testing.h"
#include "script/port_fakes.h"
#include "script/scenario_choices.h"
#include "script/scenario_reset.h"
#include "script/state/choice_port.h"
#include "script/state/message_slot.h"
#include "support/file_tree.h"

namespace scenario_choices_test {

namespace {

using namespace frame_menu_testing;

// Indexed by virtual key code, with 0x80 meaning the key is down. It is static because the input
// source is a plain function without access to the fixture; SetUp clears it for each test.
std::array<std::uint8_t, 256>& HeldKeys() {
    static std::array<std::uint8_t, 256> keys{};
    return keys;
}

// Starts from an empty input, so nothing but the held keys can influence a menu.
void TestInput(ScenarioInput& input) {
    input = ScenarioInput{};
    std::copy(HeldKeys().begin(), HeldKeys().end(), input.keys);
}

class ScenarioChoicesTest : public FrameMenuTest {
protected:
    void SetUp() override {
        FrameMenuTest::SetUp();
        ResetScenarioForTesting();
        ResetScenarioChoicesForTesting();
        // Empties the ports before the two fakes and the real choice code go in, so no port from
        // an earlier setup stays behind.
        ResetPortsForTesting();
        InstallPort<HistoryPort>(&fakes_);
        InstallPort<SnapshotPort>(&fakes_);
        InstallScenarioChoices();
        // Set after the reset above, which would otherwise discard it. The callback and the replay
        // pointer refer to this fixture, so TearDown has to reset the choices while the fixture is
        // still alive.
        ScenarioChoices().play_sound = [this](const char16_t* name) { sounds_.emplace_back(name); };
        ScenarioChoices().replay = &replay_;
        HeldKeys() = {};
        SetScenarioInputSource(TestInput);
    }
    void TearDown() override {
        // The input source is detached first; the menu, the choices and the ports are reset before
        // the script engine they may call is shut down.
        SetScenarioInputSource(nullptr);
        ResetChoiceMenuForTesting();
        ResetScenarioChoicesForTesting();
        ResetPortsForTesting();
        ShutdownScriptEngine();
        ResetScriptInitOnceForTesting();
        ResetScenarioForTesting();
        FrameMenuTest::TearDown();
    }
    // The choice menu open on the list, or null.
    static CSelectMenu* OpenChoice() {
        // Returns the first choice menu in the list and passes over other kinds of menu. Tests
        // also use a null result as the sign that a decision, a cancel or a script destroyed the
        // menu.
        for (CMenu* menu : FrameMenuGlobals().menus) {
            if (auto* choice = dynamic_cast<CSelectMenu*>(menu))
                return choice;
        }
        return nullptr;
    }
    // Offers the arguments in the order the tests vary them; SelectChoice itself takes the id
    // first and the texts last.
    static void Select(std::vector<std::string> texts, bool cancellable = true,
                       std::int32_t default_position = 0, std::int32_t id = 7) {
        SelectChoice(id, cancellable, default_position, texts);
    }

    scenario_testing::FakeNeighbours fakes_;
    ScriptedReplay replay_;
    std::vector<std::u16string> sounds_;
};

TEST_F(ScenarioChoicesTest, ParamMarkersGiveFlagsCaptionColourAndShortcuts) {
    struct Case {
        std::u16string text;
        std::uint32_t flags;
        std::u16string caption;
        std::uint32_t colour;
        std::vector<std::uint8_t> keys;
    };
    // Markers are read from the front and removed from the caption. In "&+a" the plus belongs to
    // the key marker and gives no 0x4, unlike in "+Centre". A minus after & keeps the key but
    // hides its hint, so "&-nNo" shows " No " and answers to N. A digit also gets its numeric pad
    // key: '3' adds 0x63. The accented letter is dropped and gives no key.
    const std::vector<Case> cases = {
        {u"*&yYes", 0x8, u" Yes(Y) ", 0xFF0090FFu, {'Y'}},
        {u"&-nNo", 0x0, u" No ", 0xFFFFFFFFu, {'N'}},
        {u"&+aAlpha", 0x0, u" Alpha(A) ", 0xFFFFFFFFu, {'A'}},
        {u"+Centre", 0x4, u" Centre ", 0xFFFFFFFFu, {}},
        {u"@Look", 0x10, u" Look ", 0xFF0090FFu, {}},
        {u"&3Three", 0x0, u" Three(3) ", 0xFFFFFFFFu, {'3', 0x63}},
        {u"&\u00e9Wide", 0x0, u" Wide ", 0xFFFFFFFFu, {}},
        {u"&\tTab", 0x0, u" Tab ", 0xFFFFFFFFu, {'\t'}},
        {u"Plain text", 0x0, u" Plain text ", 0xFFFFFFFFu, {}},
    };
    for (const Case& c : cases) {
        // Starts each case with no menu, so the row added next is row 0 of a new one.
        ClearChoiceMenu();
        AddChoiceParam(c.text, 42, u"");
        CSelectMenu* menu = CurrentSelectMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->ItemCount(), 1);
        const MenuItem& item = menu->GetItem(0);
        EXPECT_EQ(item.flags, c.flags);
        EXPECT_EQ(item.text, c.caption);
        EXPECT_EQ(item.colour, c.colour);
        EXPECT_EQ(item.value, 42);
        // An empty tooltip text is stored as no tooltip at all rather than as an empty one.
        EXPECT_FALSE(item.tooltip.has_value());
        std::vector<std::uint8_t> keys;
        if (menu->shortcut_keys) {
            for (const auto& [key, shortcut] : *menu->shortcut_keys) {
                keys.push_back(key);
                EXPECT_EQ(shortcut.row, 0);
            }
        }
        EXPECT_EQ(keys, c.keys);
    }
}

TEST_F(ScenarioChoicesTest, NewMenuTakesTheFontOfItsStyleAndReplacesTheOldMenu) {
    struct Case {
        std::int32_t style;
        FontSpec expected;
    };
    // A style without a font of its own takes the message font, as style 1
    // does: a description of zeros would name no face and ask for fixed cells.
    for (const Case& c :
         {Case{2, (*GetCondensedFontSpec())[0]}, Case{0x13, (*GetMonospaceFontSpec())[0]},
          Case{1, MessageFontDescription()}, Case{0, MessageFontDescription()},
          Case{7, MessageFontDescription()}}) {
        SCOPED_TRACE(c.style);
        AddChoiceParam(u"Old", 0, u"");
        CSelectMenu* old = CurrentSelectMenu();
        ASSERT_NE(old, nullptr);
        // Destroys the menu that `old` points to, so that pointer must not be used from here on.
        // The single entry in the list and the item count of 0 show a replacement and not a second
        // menu.
        NewChoiceMenu(c.style);
        CSelectMenu* menu = CurrentSelectMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(FrameMenuGlobals().menus.size(), 1u);
        EXPECT_EQ(menu->ItemCount(), 0);
        EXPECT_EQ(std::u16string(menu->font_description.logfont.lfFaceName),
                  std::u16string(c.expected.logfont.lfFaceName));
        EXPECT_EQ(menu->font_description.flags, c.expected.flags);
        // The height comes from the shell's interface setting for all styles; the style decides
        // the face and the flags.
        EXPECT_EQ(menu->font_description.logfont.lfHeight, Shell.InterfaceFontHeight);
        // `_param` fills the new menu.
        AddChoiceParam(u"New", 1, u"");
        EXPECT_EQ(menu->ItemCount(), 1);
        ClearChoiceMenu();
        EXPECT_TRUE(FrameMenuGlobals().menus.empty());
    }
}

// Such a text does more than add no row: the row "Kept" added before it is lost along with the
// whole menu.
TEST_F(ScenarioChoicesTest, AMarkersOnlyOrEmptyTextDestroysTheMenu) {
    for (const std::u16string text : {u"!", u"", u"*@+", u"&"}) {
        AddChoiceParam(u"Kept", 0, u"tip");
        CSelectMenu* menu = CurrentSelectMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->GetItem(0).tooltip, std::u16string(u"tip"));
        AddChoiceParam(text, 1, u"");
        EXPECT_EQ(CurrentSelectMenu(), nullptr);
        EXPECT_TRUE(FrameMenuGlobals().menus.empty());
    }
}

// The rows of the select call join those already added by `_param`. Their values count from 0
// within the call's own texts, so "Second" is row 1 with value 0. The empty text ends the list,
// and "Never" is not added.
TEST_F(ScenarioChoicesTest, SelectAddsRowsUpToTheFirstEmptyTextAndOpensAtOnce) {
    AddChoiceParam(u"First", 10, u"");
    Select({"Second", "Third", "", "Never"});
    CSelectMenu* menu = OpenChoice();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->ItemCount(), 3);
    EXPECT_EQ(menu->GetItem(1).text, u" Second ");
    EXPECT_EQ(menu->GetItem(1).value, 0);
    EXPECT_EQ(menu->GetItem(2).value, 1);
    EXPECT_EQ(FrameMenuGlobals().focused, static_cast<CMenu*>(menu));
    EXPECT_EQ(CurrentSelectMenu(), nullptr);  // the next `_param` starts a new menu
    EXPECT_TRUE(Choices().ChoiceOpen());
    EXPECT_EQ(ScenarioChoices().choice_id, 7);
    EXPECT_EQ(fakes_.snapshot_triggers, 1);
}

// The exclamation mark sets the cursor row when the default position is 0. In the second half
// position 2 is given and wins over the mark on row 1. The stored mark is back at -1 afterwards,
// so it cannot carry over to the next choice.
TEST_F(ScenarioChoicesTest, TheDefaultPositionOrTheMarkedRowGetsTheCursor) {
    AddChoiceParam(u"A", 0, u"");
    AddChoiceParam(u"!B", 1, u"");
    AddChoiceParam(u"C", 2, u"");
    Select({});
    ASSERT_NE(OpenChoice(), nullptr);
    EXPECT_EQ(OpenChoice()->selected, 1);
    // Deleting the menu also has to take it off the list, since OpenChoice would otherwise return
    // it again below.
    delete OpenChoice();

    AddChoiceParam(u"A", 0, u"");
    AddChoiceParam(u"!B", 1, u"");
    Select({"C"}, true, 2);
    ASSERT_NE(OpenChoice(), nullptr);
    EXPECT_EQ(OpenChoice()->selected, 2);
    EXPECT_EQ(ScenarioChoices().default_row, -1);
}

TEST_F(ScenarioChoicesTest, DecidingSetsResultCodeRecordHistoryAndSound) {
    AddChoiceParam(u"Left", 100, u"");
    Select({"Right"}, false, 0, 3);
    CSelectMenu* menu = OpenChoice();
    ASSERT_NE(menu, nullptr);
    // Result is the row index and Code is the value of that row. Row 1 is "Right", the first text
    // of the select call, so its value is 0, while "Left" would have given Code 100.
    EXPECT_EQ(menu->Notify(kMenuDecide, 1), 1);
    EXPECT_EQ(OpenChoice(), nullptr);
    EXPECT_EQ(GetScriptVar("Result"), 1);
    EXPECT_EQ(GetScriptVar("Code"), 0);
    ASSERT_EQ(ScenarioChoices().records.size(), 1u);
    EXPECT_EQ(ScenarioChoices().records[0].result, 1);
    EXPECT_EQ(ScenarioChoices().records[0].code, 0);
    const char16_t* speaker = LocalizedTextTable::get(TextTable::system, 128);
    ASSERT_EQ(fakes_.speakers.size(), 1u);
    // The text table may return null for an entry, and the history is then expected to get an
    // empty speaker.
    EXPECT_EQ(fakes_.speakers[0], speaker ? speaker : u"");
    EXPECT_EQ(fakes_.lines, std::vector<std::u16string>{u" Right "});
    EXPECT_EQ(fakes_.commits, 1);
    EXPECT_EQ(sounds_, std::vector<std::u16string>{u"se001"});
    EXPECT_FALSE(Choices().ChoiceOpen());
    EXPECT_EQ(Scenario().Current().page_counter, -1);
}

TEST_F(ScenarioChoicesTest, CancelDoesNothingUnlessCancellable) {
    Select({"Yes", "No"}, false);
    CSelectMenu* menu = OpenChoice();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Notify(kMenuCancel, 0), 0);
    EXPECT_EQ(OpenChoice(), menu);
    EXPECT_TRUE(ScenarioChoices().records.empty());
    EXPECT_TRUE(sounds_.empty());
    // The refused cancel left the menu open, so it is removed by hand before the next choice.
    delete menu;

    // Values other than -1 beforehand make it visible that the cancel writes Result. A cancel is
    // also recorded, as {-1, -1}, so that a replay can feed it back like a decision.
    SetScriptVar("Result", 5);
    Select({"Yes", "No"}, true);
    menu = OpenChoice();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Notify(kMenuCancel, 0), 1);
    EXPECT_EQ(OpenChoice(), nullptr);
    EXPECT_EQ(GetScriptVar("Result"), -1);
    EXPECT_EQ(GetScriptVar("Code"), -1);
    ASSERT_EQ(ScenarioChoices().records.size(), 1u);
    EXPECT_EQ(ScenarioChoices().records[0].result, -1);
    EXPECT_EQ(ScenarioChoices().records[0].code, -1);
    const char16_t* cancelled = LocalizedTextTable::get(TextTable::system, 129);
    EXPECT_EQ(fakes_.lines, std::vector<std::u16string>{cancelled ? cancelled : u""});
    EXPECT_EQ(sounds_, std::vector<std::u16string>{u"se002"});
}

TEST_F(ScenarioChoicesTest, AShortcutDecidesItsRowAndTheNumericPadAnswersForADigit) {
    for (const std::uint8_t key : {std::uint8_t{'3'}, std::uint8_t{0x63}}) {
        AddChoiceParam(u"&1One", 11, u"");
        AddChoiceParam(u"*&2Two", 22, u"");
        AddChoiceParam(u"&3Three", 33, u"");
        Select({});
        CSelectMenu* menu = OpenChoice();
        ASSERT_NE(menu, nullptr);
        // The disabled row's key decides nothing.
        HeldKeys()['2'] = 0x80;
        EXPECT_EQ(menu->Notify(kMenuFrame, 0), 0);
        ASSERT_EQ(OpenChoice(), menu);
        // A key held since the last walk is no new press.
        HeldKeys()[key] = 0x80;
        EXPECT_EQ(menu->Notify(kMenuFrame, 0), 1);
        EXPECT_EQ(OpenChoice(), nullptr);
        EXPECT_EQ(GetScriptVar("Result"), 2);
        EXPECT_EQ(GetScriptVar("Code"), 33);
        HeldKeys() = {};
    }
}

TEST_F(ScenarioChoicesTest, AKeyHeldBeforeTheChoiceOpenedMustBeReleasedFirst) {
    AddChoiceParam(u"&aApple", 1, u"");
    Select({});
    CSelectMenu* menu = OpenChoice();
    ASSERT_NE(menu, nullptr);
    HeldKeys()['A'] = 0x80;
    EXPECT_EQ(menu->Notify(kMenuFrame, 0), 1);
    EXPECT_EQ(GetScriptVar("Code"), 1);

    // The same shortcut with another value, so Code tells which of the two menus made the
    // decision.
    AddChoiceParam(u"&aApple", 2, u"");
    Select({});
    menu = OpenChoice();
    ASSERT_NE(menu, nullptr);
    // Still down from the last choice, but this menu's walk has not seen it up.
    EXPECT_EQ(menu->Notify(kMenuFrame, 0), 1);
    EXPECT_EQ(GetScriptVar("Code"), 2);
}

TEST_F(ScenarioChoicesTest, ThePointingLabelIsCalledWithPositionAndValue) {
    ASSERT_TRUE(InitScriptEngine());
    lua_State* state = GetScriptEngine()->state;
    ASSERT_EQ(luaL_dostring(state,
                            "calls = '' function onpoint(p, v) calls = calls .. p .. ':' "
                            ".. v .. ';' end"),
              0);
    AddChoiceParam(u"Zero", 50, u"");
    Select({"$onpoint", "One", "Two"});
    CSelectMenu* menu = OpenChoice();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->ItemCount(), 3);
    EXPECT_EQ(menu->GetItem(1).value, 0);  // the label is no row
    // Pointing at the starting row may already have called the function when the menu opened.
    // Emptying the string leaves just the two cursor moves: row 1 with value 0, then row 2 with
    // value 1.
    lua_pushstring(state, "");
    lua_setglobal(state, "calls");
    menu->MoveCursor(1);
    menu->MoveCursor(1);
    lua_getglobal(state, "calls");
    EXPECT_STREQ(lua_tostring(state, -1), "1:0;2:1;");
    lua_pop(state, 1);
}

TEST_F(ScenarioChoicesTest, ThePointingLabelMayDestroyTheMenu) {
    ASSERT_TRUE(InitScriptEngine());
    lua_State* state = GetScriptEngine()->state;
    ASSERT_EQ(luaL_dostring(state, "function gone(p, v) if p == at then _test_clear() end end"), 0);
    // Lets the script delete the menu from inside its own callback, while the menu code that
    // called the script is still on the call stack.
    lua_register(state, "_test_clear", [](lua_State*) -> int {
        delete OpenChoice();
        return 0;
    });
    struct Case {
        int at;                    // the pointed row whose call destroys the menu
        std::int32_t default_pos;  // of `_select`
        std::uint8_t key;          // pressed after `_select`; 0 none
    };
    // The three cases destroy the menu at different moments: at row 0 while it opens with default
    // position 2, at the default row itself, and at row 1 when the shortcut '2' points at it. In
    // the last one Notify still has to return 1 after its menu is gone.
    for (const Case c : {Case{0, 2, 0}, Case{2, 2, 0}, Case{1, 0, '2'}}) {
        SCOPED_TRACE(c.at);
        // Set before Select, because the callback can already run while the menu opens.
        lua_pushnumber(state, c.at);
        lua_setglobal(state, "at");
        AddChoiceParam(u"&1One", 1, u"");
        AddChoiceParam(u"&2Two", 2, u"");
        AddChoiceParam(u"&3Three", 3, u"");
        // A value that no row here could give, so an unchanged 9 proves that nothing was decided.
        SetScriptVar("Result", 9);
        Select({"$gone"}, true, c.default_pos);
        if (c.key) {
            ASSERT_NE(OpenChoice(), nullptr);
            HeldKeys()[c.key] = 0x80;
            EXPECT_EQ(OpenChoice()->Notify(kMenuFrame, 0), 1);
        }
        EXPECT_EQ(OpenChoice(), nullptr);
        EXPECT_FALSE(Choices().ChoiceOpen());
        EXPECT_EQ(GetScriptVar("Result"), 9);  // nothing decided
        HeldKeys() = {};
    }
}

TEST_F(ScenarioChoicesTest, ReplayTakesTheRecordsInOrderAndLogsWhenNoneIsLeft) {
    ScenarioChoices().records = {{2, 5}, {0, 7}};
    replay_.replaying = true;
    Select({"A", "B", "C"}, true, 0, 4);
    EXPECT_EQ(GetScriptVar("Result"), 2);
    EXPECT_EQ(GetScriptVar("Code"), 5);
    Select({"A"}, true, 0, 4);
    EXPECT_EQ(GetScriptVar("Result"), 0);
    EXPECT_EQ(GetScriptVar("Code"), 7);
    // Both records are used up. The position still moves on to 3, past the two records, Code keeps
    // the 7 of the last one, and no menu opens in place of the missing answer.
    Select({"A"}, true, 0, 9);
    EXPECT_EQ(fakes_.snapshot_triggers, 3);
    EXPECT_EQ(ScenarioChoices().replay_position, 3u);
    EXPECT_EQ(GetScriptVar("Code"), 7);
    EXPECT_TRUE(FrameMenuGlobals().menus.empty());
    // During a replay rows are not collected either; otherwise a menu would be left over for the
    // first live choice.
    AddChoiceParam(u"Ignored", 0, u"");
    EXPECT_TRUE(FrameMenuGlobals().menus.empty());
    bool logged = false;
    for (const std::string& line : Lines())
        logged |= line.find("Script Loading Error. select(9)") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_EQ(ScenarioChoices().records.size(), 2u);
}

TEST_F(ScenarioChoicesTest, ThePortAnswersThroughTheReplaySeam) {
    replay_.replaying = true;
    EXPECT_TRUE(Choices().Replaying());
    // Page counts go through the port to the installed replay object, which is where the fixture
    // reads them.
    Choices().CountPage();
    Choices().CountPage();
    EXPECT_EQ(replay_.pages, 2);
    replay_.replaying = false;
    EXPECT_FALSE(Choices().Replaying());
}

// With the setting at 0, opening a choice ends both the latched and the current skip; with 1 both
// stay as they were.
TEST_F(ScenarioChoicesTest, SelectClearsTheSkipUnlessLowCancelIsOn) {
    for (const int low_cancel : {0, 1}) {
        Settings.MsgSkipLowCancel = low_cancel;
        Scenario().Modes().skip_latch = true;
        Scenario().Modes().skip_now = true;
        Select({"A"});
        EXPECT_EQ(Scenario().Modes().skip_latch, low_cancel != 0);
        EXPECT_EQ(Scenario().Modes().skip_now, low_cancel != 0);
        delete OpenChoice();
    }
}

TEST_F(ScenarioChoicesTest, RowsThatCannotBeDecidedAreDrawnGrey) {
    AddChoiceParam(u"*Off", 0, u"");
    AddChoiceParam(u"On", 1, u"");
    Select({});
    CSelectMenu* menu = OpenChoice();
    ASSERT_NE(menu, nullptr);
    // The menu's font is used directly below, so the menu is drawn once first and the font is
    // checked before use.
    ASSERT_TRUE(menu->Draw());
    ASSERT_TRUE(menu->font);
    for (const std::uint32_t flags : {0x8u, 0x10u, 0x1u, 0x0u}) {
        MenuItem item;
        item.flags = flags;
        MenuRowDraw row;
        row.item = &item;
        // The low three bits are set by hand so that their removal by the row handler can be seen.
        // Bit 0x800 is the grey look and is expected for flags 0x8, 0x10 and 0x1, but not for 0,
        // which also shows that it is cleared again after a grey row.
        menu->font->flags |= 0x7;
        EXPECT_EQ(menu->Notify(kMenuDrawRow, reinterpret_cast<std::intptr_t>(&row)), 0);
        EXPECT_EQ((menu->font->flags & 0x800) != 0, flags != 0) << flags;
        EXPECT_EQ(menu->font->flags & 0x7, 0u);
    }
    // After the last row both the grey bit and the low three are taken out, so one menu's row
    // style does not stay on the font.
    menu->font->flags |= 0x807;
    EXPECT_EQ(menu->Notify(kMenuAfterDraw, 0), 0);
    EXPECT_EQ(menu->font->flags & 0x807, 0u);
}

}  // namespace

}  // namespace scenario_choices_test
