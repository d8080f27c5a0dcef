// The choice-menu functions on the real choice menu: `_param`'s markers,
// `_select` with its pointing function, cancel and replay, `_branch`'s
// index check, the look of later menus and the cancel label.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "base/ports.h"
#include "gamedata/common/script_variables.h"
#include "script/api/script_api.h"
#include "script/frame_menu_fixture.h"
#include "script/host/script_engine.h"
#include "script/host/script_engine_testing.h"
#include "script/lua_eval.h"
#include "script/menus/select_menu.h"
#include "script/port_fakes.h"
#include "script/scenario_choices.h"
#include "script/scenario_process.h"
#include "script/scenario_reset.h"
#include "script/state/choice_port.h"

namespace {

using namespace frame_menu_testing;

// Runs the choice functions in a plain Lua state and checks what they leave behind: the rows of
// the select menu, the choice globals, the script variables Result and Code, and the log. No
// script engine is started by the set-up, which the `_branch` test relies on. The replay is a
// member that a test switches on by itself.
class ApiChoicesTest : public FrameMenuTest {
protected:
    void SetUp() override {
        FrameMenuTest::SetUp();
        ResetScenarioForTesting();
        ResetScenarioChoicesForTesting();
        ResetPortsForTesting();
        InstallPort<HistoryPort>(&fakes_);
        InstallPort<SnapshotPort>(&fakes_);
        InstallScenarioChoices();
        ScenarioChoices().play_sound = [](const char16_t*) {};
        ScenarioChoices().replay = &replay_;
        state_ = luaL_newstate();
        luaL_openlibs(state_);
        tolua_script_api_open(state_);
    }
    void TearDown() override {
        // Closed first, while the ports, the choices and the scenario are still set up, because
        // lua_close can run finalizers.
        lua_close(state_);
        ResetChoiceMenuForTesting();
        ResetScenarioChoicesForTesting();
        ResetPortsForTesting();
        ShutdownScriptEngine();
        ResetScriptInitOnceForTesting();
        ResetScenarioForTesting();
        FrameMenuTest::TearDown();
    }

    std::string Run(const std::string& chunk) { return script_testing::RunChunk(state_, chunk); }
    std::string Eval(const std::string& chunk) { return script_testing::EvalString(state_, chunk); }
    // Looks for `text` anywhere in the lines logged so far in the test. A line stays once logged,
    // so a check that something was not logged must come before the call that logs it.
    bool Logged(const std::string& text) const {
        for (const std::string& line : Lines()) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    // Searches the list of menus, not the focused one, and gives the first choice menu or null
    // when none is open.
    static CSelectMenu* OpenChoice() {
        for (CMenu* menu : FrameMenuGlobals().menus) {
            if (auto* choice = dynamic_cast<CSelectMenu*>(menu))
                return choice;
        }
        return nullptr;
    }

    lua_State* state_ = nullptr;
    scenario_testing::FakeNeighbours fakes_;
    ScriptedReplay replay_;
};

// Sixteen Lua text arguments: `first` then nil.
std::string Texts(const std::vector<std::string>& first) {
    // The result starts with a comma, so it goes straight after the last argument before the
    // texts. {"a"} gives "a" and fifteen nils; entries past sixteen are dropped. Nothing is
    // escaped, so a quote or backslash in a text would change the chunk.
    std::string out;
    for (std::size_t n = 0; n < 16; ++n) {
        out += ", ";
        out += n < first.size() ? "\"" + first[n] + "\"" : "nil";
    }
    return out;
}

TEST_F(ApiChoicesTest, ParamReadsTheMarkersOfItsText) {
    struct Case {
        const char* text;
        const char16_t* caption;  // null: the menu is gone
        std::uint32_t flags;
        std::uint32_t colour;
        bool default_row;
        // Compared as a list, so the keys stand in the order in which the menu's map yields them.
        std::vector<std::uint8_t> keys;
    };
    // Markers count only at the start of the text: "A!bc" keeps its "!". "&+1" appends the key to
    // the caption, while "&-" takes the next letter out of it, so "&-yes" shows " es " with the
    // key 'Y'. "*" and "@" share a colour and differ only in their flags.
    const std::vector<Case> cases = {
        {"!&+1word", u" word(1) ", 0x0, 0xFFFFFFFFu, true, {'1', '1' + 48}},
        {"*x", u" x ", 0x8, 0xFF0090FFu, false, {}},
        {"+x", u" x ", 0x4, 0xFFFFFFFFu, false, {}},
        {"@x", u" x ", 0x10, 0xFF0090FFu, false, {}},
        {"&-yes", u" es ", 0x0, 0xFFFFFFFFu, false, {'Y'}},
        {"Abc", u" Abc ", 0x0, 0xFFFFFFFFu, false, {}},
        {"A!bc", u" A!bc ", 0x0, 0xFFFFFFFFu, false, {}},
        {"", nullptr, 0, 0, false, {}},
        {"&-y", nullptr, 0, 0, false, {}},  // markers only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(Run("_newmenu(0) _param(\"" + std::string(c.text) + "\", 9, \"\")"), "");
        CSelectMenu* menu = CurrentSelectMenu();
        // A text with nothing left to show leaves no menu at all, not a menu without rows.
        if (c.caption == nullptr) {
            EXPECT_EQ(menu, nullptr);
            continue;
        }
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->ItemCount(), 1);
        const MenuItem& item = menu->GetItem(0);
        EXPECT_EQ(item.text, c.caption);
        EXPECT_EQ(item.flags, c.flags);
        EXPECT_EQ(item.colour, c.colour);
        EXPECT_EQ(item.value, 9);
        EXPECT_FALSE(item.tooltip.has_value());
        // The first case marks row 0 and the second expects -1, so the mark must not carry over
        // into a new menu.
        EXPECT_EQ(ScenarioChoices().default_row, c.default_row ? 0 : -1);
        std::vector<std::uint8_t> keys;
        if (menu->shortcut_keys) {
            for (const auto& [key, shortcut] : *menu->shortcut_keys)
                keys.push_back(key);
        }
        EXPECT_EQ(keys, c.keys);
    }
}

TEST_F(ApiChoicesTest, ANilParamTextClearsTheMenuAndATooltipIsKept) {
    // There is no `_newmenu` here: `_param` makes the menu itself when none is there.
    ASSERT_EQ(Run("_param(\"Go\", 1, \"tip\")"), "");
    CSelectMenu* menu = CurrentSelectMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->GetItem(0).tooltip.has_value());
    EXPECT_EQ(*menu->GetItem(0).tooltip, u"tip");
    // A nil text takes away the rows added before it too, so `menu` is not used after this call.
    ASSERT_EQ(Run("_param(nil, 0, nil)"), "");
    EXPECT_EQ(CurrentSelectMenu(), nullptr);
    ASSERT_EQ(Run("_param(\"Go\", 1, nil) _clearmenu()"), "");
    EXPECT_EQ(CurrentSelectMenu(), nullptr);
    EXPECT_EQ(ScenarioChoices().default_row, -1);
}

TEST_F(ApiChoicesTest, SelectShowsRowsUpToTheFirstEmptyTextAndCancelGivesMinusOne) {
    // "$f" names the pointing function and takes no row. The values count the rows and not the
    // arguments, so "Yes", the second text, has value 0. The empty text ends the list, and "Never"
    // is not shown.
    ASSERT_EQ(Run("function f(position, value) end _select(5, true, 0" +
                  Texts({"$f", "Yes", "No", "", "Never"}) + ")"),
              "");
    CSelectMenu* menu = OpenChoice();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->ItemCount(), 2);
    EXPECT_EQ(menu->GetItem(0).text, u" Yes ");
    EXPECT_EQ(menu->GetItem(0).value, 0);
    EXPECT_EQ(menu->GetItem(1).text, u" No ");
    EXPECT_EQ(menu->GetItem(1).value, 1);
    EXPECT_EQ(ChoiceMenuGlobals().selection_label, "f");
    EXPECT_EQ(fakes_.snapshot_triggers, 1);

    // Stands in for the player's cancel. The -1 cannot be mistaken for a row, as the rows have the
    // values 0 and 1.
    EXPECT_EQ(menu->Notify(kMenuCancel, 0), 1);
    EXPECT_EQ(GetScriptVar("Result"), -1);
    EXPECT_EQ(GetScriptVar("Code"), -1);
}

TEST_F(ApiChoicesTest, ReplayAppliesTheRecordsThenLogsWhenNoneIsLeft) {
    // One record for two `_select` calls: its first number goes to Result and its second to Code,
    // and the second call finds nothing left.
    ScenarioChoices().records = {{1, 6}};
    replay_.replaying = true;
    ASSERT_EQ(Run("_select(5, true, 0" + Texts({"A", "B"}) + ")"), "");
    EXPECT_EQ(GetScriptVar("Result"), 1);
    EXPECT_EQ(GetScriptVar("Code"), 6);
    EXPECT_FALSE(Logged("Script Loading Error. select(5)"));
    ASSERT_EQ(Run("_select(5, true, 0" + Texts({"A", "B"}) + ")"), "");
    EXPECT_TRUE(Logged("Script Loading Error. select(5)"));
    EXPECT_EQ(OpenChoice(), nullptr);
    // The position moves on even when no record is left, so it ends at 2 with a single record.
    EXPECT_EQ(ScenarioChoices().replay_position, 2u);
}

TEST_F(ApiChoicesTest, BranchChecksItsIndexAndEveryLabelMustBePassed) {
    // Sixteen labels make 0 to 15 the valid indexes, so 16 is the first one too high. The number
    // at the end of the message is the index passed; "Branch(16)" is the same for -1.
    ASSERT_EQ(Run("_branch(16" + Texts({"a"}) + ")"), "");
    EXPECT_TRUE(Logged("Branch(16): error no. (16)"));
    ASSERT_EQ(Run("_branch(-1" + Texts({"a"}) + ")"), "");
    EXPECT_TRUE(Logged("Branch(16): error no. (-1)"));
    // A nil or empty label at the index does nothing, with or without an engine.
    ASSERT_EQ(Run("_branch(2" + Texts({"a", "b"}) + ")"), "");
    ASSERT_EQ(Run("_branch(1" + Texts({"a", ""}) + ")"), "");
    // Has to stand before the next call, which does log a "_branch" line.
    EXPECT_FALSE(Logged("_branch"));
    ASSERT_EQ(Run("_branch(0" + Texts({"a"}) + ")"), "");
    EXPECT_TRUE(Logged("_branch: no script engine"));

    // The index and fifteen labels are 16 arguments, so the 17th is missing. An argument left out
    // is an error, whereas a nil that is passed is accepted.
    std::string fifteen = "_branch(0";
    for (int n = 0; n < 15; ++n)
        fifteen += ", \"l\"";
    const std::string error = Run(fifteen + ")");
    EXPECT_NE(error.find("argument #17"), std::string::npos) << error;
}

TEST_F(ApiChoicesTest, LaterMenusTakeThePositionAndColour) {
    ASSERT_EQ(Run("_SetMenuColor(128, 255, 0, 0) _SetMenuPos(0.25, 0.75)"), "");
    // The arguments are alpha, red, green and blue: 128 is 0x80 and 255 is 0xFF, giving
    // 0x80FF0000.
    EXPECT_EQ(ChoiceMenuGlobals().pending_colour, 0x80FF0000u);
    EXPECT_FLOAT_EQ(ChoiceMenuGlobals().pending.x, 0.25f);
    EXPECT_FLOAT_EQ(ChoiceMenuGlobals().pending.y, 0.75f);
    // Each channel keeps its low byte: 258 becomes 0x02 and -1 becomes 0xFF.
    ASSERT_EQ(Run("_SetMenuColor(1, 258, -1, 16)"), "");
    EXPECT_EQ(ChoiceMenuGlobals().pending_colour, 0x0102FF10u);
    // A frame that is not there leaves no frame images, never a failure.
    ASSERT_EQ(Run("_SetMenuDefaultFrame(\"nowhere\") _SetMenuDefaultFrame(nil)"), "");
}

TEST_F(ApiChoicesTest, TheCancelLabelBelongsToTheTopScenarioProcess) {
    // With no scenario process the getters give nil and false, and setting a label is no error.
    EXPECT_EQ(Eval("_GetCancelLabel()"), "nil");
    EXPECT_EQ(Eval("_IsCancelInput()"), "false");
    ASSERT_EQ(Run("_SetCancelLabel(\"nobody\")"), "");
    {
        // Constructing the process is enough to make it the top one; nothing here registers it.
        auto process = std::make_unique<CScriptProcess>();
        ASSERT_EQ(Run("_SetCancelLabel(\"cancelled\")"), "");
        EXPECT_EQ(process->cancel_label, "cancelled");
        EXPECT_EQ(Eval("_GetCancelLabel()"), "cancelled");
        process->cancel_input = 1;
        EXPECT_EQ(Eval("_IsCancelInput()"), "true");
        // Clearing the label also clears a cancel already noted: the input was 1 just before, yet
        // `_IsCancelInput` now gives false.
        ASSERT_EQ(Run("_SetCancelLabel(nil)"), "");
        EXPECT_EQ(Eval("_GetCancelLabel()"), "nil");
        EXPECT_EQ(Eval("_IsCancelInput()"), "false");
        ASSERT_EQ(Run("_SetCancelLabel(\"again\")"), "");
        process->cancel_input = 1;
        ASSERT_EQ(Run("_SetCancelLabel(\"\")"), "");
        EXPECT_TRUE(process->cancel_label.empty());
        EXPECT_EQ(process->cancel_input, 0u);
    }
}

}  // namespace
