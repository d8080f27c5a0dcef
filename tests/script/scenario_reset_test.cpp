// The scenario reset: the script-side reset, the hand-over clear and the
// whole shut-down.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/process.h"
#include "reset_fixture.h"
#include "script/layers/scenario_layers.h"
#include "script/scenario_links.h"
#include "script/scenario_page.h"
#include "script/scenario_reset.h"
#include "script/scenario_touch.h"
#include "script/state/message_slot.h"
#include "support/port_swap.h"

namespace {

using reset_testing::GameDataResets;
using reset_testing::InitializedCalls;
using reset_testing::ResetTest;
using reset_testing::StoredMemoryVariables;
using Names = std::vector<std::string>;

// The tests share one pattern: they fill the scenario's global state with values away from the
// defaults, run one of the resets and compare. A value already at its default would prove nothing,
// so new fields need a differing value first.
class ScenarioResetTest : public ResetTest {
protected:
    // The list entry owns the layer through its adopted reference. The raw pointer is read before
    // the entry is moved away and stays valid as long as the list or another reference holds the
    // layer.
    static CLayer* AddLayer(const std::u16string& name) {
        LayerEntry entry;
        entry.name = name;
        entry.layer = Ref<CLayer>::adopt(new CLayer());
        CLayer* layer = entry.layer.get();
        ScenarioLayers().entries.push_back(std::move(entry));
        return layer;
    }
};

TEST_F(ScenarioResetTest, InitVarLeavesOnlyTheMemoryVariablesBeforeInitializedRuns) {
    struct Case {
        bool reset;
        bool keep;
        int game_data_resets;
    };
    // The game data are reset only when a reset is asked for and the data are not to be kept. The
    // variables and the engine are handled alike in the four cases.
    const Case cases[] = {{true, false, 1}, {true, true, 0}, {false, false, 0}, {false, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reset " << c.reset << " keep " << c.keep);
        InitializedCalls().clear();
        GameDataResets() = 0;
        // The store says 5 for SystemFlag while the script says 9, so the value found afterwards
        // tells where it came from. MazeID exists only in the store and Chapter only in the
        // script.
        StoredMemoryVariables() = {{"SystemFlag", 5}, {"MazeID", 2}};
        SetScriptVar("Chapter", 3);
        SetScriptVar("SystemFlag", 9);
        SaveSnapshots().requests = {101, 102};

        InitScriptVariables(c.reset, c.keep);

        ASSERT_NE(GetScriptEngine(), nullptr);
        // The call record holds the variables as they were when "initialized" ran. Only the two
        // stored ones may be there, so they must be put back before the call, not after it.
        ASSERT_EQ(InitializedCalls().size(), 1u);
        EXPECT_EQ(InitializedCalls()[0].reset, c.reset);
        EXPECT_EQ(InitializedCalls()[0].variables, (Names{"MazeID", "SystemFlag"}));
        // The 9 set by the script is gone and the stored 5 is back. Chapter was dropped and reads
        // 0, as an unset variable does.
        EXPECT_EQ(GetScriptVar("SystemFlag"), 5);
        EXPECT_EQ(GetScriptVar("Chapter"), 0);
        EXPECT_EQ(GameDataResets(), c.game_data_resets);
        EXPECT_TRUE(SaveSnapshots().requests.empty());
    }
}

TEST_F(ScenarioResetTest, WithoutTheSaveCodeNoVariableIsLeft) {
    // With no port there is nothing to restore memory variables from. The old SystemFlag must
    // still go, so clearing cannot depend on the save code.
    port_testing::ReplacePort<SaveLoadPort>(nullptr);
    SetScriptVar("SystemFlag", 9);
    InitScriptVariables(false, false);
    ASSERT_EQ(InitializedCalls().size(), 1u);
    EXPECT_TRUE(InitializedCalls()[0].variables.empty());
}

// The request to keep the layers holds for one hand-over and is used up by it. Touch entries
// follow the layers: they stay the first time and go with them the second.
TEST_F(ScenarioResetTest, TheHandOverKeepsTheLayersOnceWhenAsked) {
    AddLayer(u"BG");
    ScriptStandFree(u"BG", "idle", 1.0);
    Scenario().keep_layers_once = true;
    ClearScenarioDisplay(true);
    EXPECT_FALSE(Scenario().keep_layers_once);
    EXPECT_EQ(ScenarioLayers().entries.size(), 1u);
    EXPECT_EQ(ScenarioTouch().entries.size(), 1u);
    ClearScenarioDisplay(true);
    EXPECT_TRUE(ScenarioLayers().entries.empty());
    EXPECT_TRUE(ScenarioTouch().entries.empty());
}

// The slots are reset even when the layers are not asked to be cleared. Slot 1 and slot 0 get
// different leftovers, so a reset of the current slot alone would be noticed.
TEST_F(ScenarioResetTest, TheHandOverPutsTheSlotsBackToTheirDefaults) {
    ScenarioState& s = Scenario();
    s.display.dual = true;
    s.display.current = 1;
    s.slots[1].face_side = 1;
    s.slots[1].frame_name = u"frame2";
    s.slots[1].page_counter = 3;
    s.slots[0].queue.push_back(u"text");
    s.click_flags = 3;
    ClearScenarioDisplay(false);
    EXPECT_FALSE(s.display.dual);
    EXPECT_EQ(s.display.current, 0);
    for (const MessageSlot& slot : s.slots) {
        EXPECT_EQ(slot.face_side, 0);
        EXPECT_TRUE(slot.frame_name.empty());
        EXPECT_EQ(slot.page_counter, -1);
        EXPECT_TRUE(slot.queue.empty());
        // The slot's index is found from its address, which works because the loop variable is a
        // reference into the array. A copy would give a meaningless distance.
        EXPECT_EQ(s.display.state[&slot - s.slots], kDisplayHidden);
    }
    EXPECT_EQ(s.click_flags, 0u);
    EXPECT_EQ(CachedFontCount(), 0u);
}

TEST_F(ScenarioResetTest, ShutdownCallsItsNeighboursInOrder) {
    ASSERT_TRUE(InitScriptEngine());
    // Emptied after the engine has started, so that only calls made by the shut-down are compared.
    fakes_.calls.clear();
    ShutdownScenario();
    // The order is part of the contract: windows, backlog and effects are closed before the game
    // data are reset, and "initialized" runs last, when it finds everything already cleared.
    EXPECT_EQ(fakes_.calls, (Names{"ForceCloseSystemWindows", "ClearBacklog", "ClearAllEffects",
                                   "ResetAllGameData", "StopAllVoices", "initialized(true)"}));
    // The game data were reset once: "initialized" ran with the data kept.
    EXPECT_EQ(GameDataResets(), 1);
    // The shut-down ends with an engine in place and no script running on it, so the next scenario
    // can start without a separate initialization.
    ASSERT_NE(GetScriptEngine(), nullptr);
    EXPECT_TRUE(GetScriptEngine()->stack.empty());
}

TEST_F(ScenarioResetTest, ShutdownRestoresTheFlagsAndTextDefaults) {
    // The setting decides only the opacity checked below; the other results must be the same both
    // times.
    for (const bool auto_hide : {false, true}) {
        SCOPED_TRACE(auto_hide);
        Settings.MsgBtnAutoHide = auto_hide;
        ScenarioState& s = Scenario();
        // Both groups are set opposite to what the shut-down leaves. Flags 0, 1 and 2 come back
        // on, the rest of those listed come back off.
        for (std::int32_t flag : {4, 24, 8, 5, 6, 11, 12, 3, 14, 16, 20, 21, 25, 13})
            SetSystemFlag(flag, true);
        for (std::int32_t flag : {0, 1, 2})
            SetSystemFlag(flag, false);
        s.page.columns = 40;
        s.page.draw_time = 2.0;
        s.background = 0xFF336699u;
        s.error = 1;
        s.restart_request = true;
        // Asks for the layers to be kept, but a full shut-down must remove them anyway and drop
        // the request as well.
        s.keep_layers_once = true;
        s.curtain = 1.5;
        s.icon_enabled = false;
        s.icon_follow_text = true;
        s.page_text = u"spoken";
        s.Modes().page_wait = true;
        s.Modes().skip_latch = true;
        s.Modes().skip_now = true;
        ScenarioLinks().link_mode = true;
        ScenarioLinks().pending = 2;
        SaveSnapshots().requests = {100};
        SavePoints().pages = 4;
        ScenarioChoices().records = {{1, 2}};
        AddLayer(u"BG");

        ShutdownScenario();

        for (std::int32_t flag : {0, 1, 2})
            EXPECT_TRUE(GetSystemFlag(flag)) << flag;
        for (std::int32_t flag : {4, 24, 8, 5, 6, 11, 12, 3, 14, 16, 20, 21, 25, 13})
            EXPECT_FALSE(GetSystemFlag(flag)) << flag;
        EXPECT_EQ(s.page.columns, 28);
        EXPECT_EQ(s.page.draw_time, -1.0);
        EXPECT_EQ(s.background, 0xFF000000u);
        // An error of 1 becomes -1, the one value that the strict wait flag reads as set.
        EXPECT_EQ(s.error, -1);
        EXPECT_FALSE(s.restart_request);
        EXPECT_FALSE(s.keep_layers_once);
        EXPECT_EQ(s.curtain, 0.0);
        EXPECT_TRUE(s.icon_enabled);
        EXPECT_FALSE(s.icon_follow_text);
        EXPECT_TRUE(s.page_text.empty());
        EXPECT_FALSE(s.Modes().page_wait);
        EXPECT_FALSE(s.Modes().skip_latch);
        EXPECT_FALSE(s.Modes().skip_now);
        // With auto-hide the buttons start out invisible at 0.0, otherwise fully visible at 1.0.
        EXPECT_EQ(s.Modes().opacity, auto_hide ? 0.0 : 1.0);
        EXPECT_FALSE(ScenarioLinks().link_mode);
        EXPECT_EQ(ScenarioLinks().pending, 0);
        EXPECT_TRUE(SaveSnapshots().requests.empty());
        EXPECT_EQ(SavePoints().pages, 0);
        EXPECT_TRUE(ScenarioChoices().records.empty());
        EXPECT_TRUE(ScenarioLayers().entries.empty());
        // An error flag that is clear stays clear.
        s.error = 0;
        ShutdownScenario();
        EXPECT_EQ(s.error, 0);
    }
}

TEST_F(ScenarioResetTest, ShutdownEndsTheModesAboveTheBottom) {
    // The bottom stays when it is the program's base; when it is the
    // scenario process the stack began with, it goes with the engine and so
    // does every mode that lay over it (the title a load was asked for on).
    struct Case {
        Names before;
        Names after;
    };
    // Names run from bottom to top. "Root" and "Title" at the bottom are bases and stay. With
    // "Script" at the bottom nothing is left, as in Script, Title, Script, Camp.
    const Case cases[] = {
        {{"Root", "Camp", "Battle"}, {"Root"}},
        {{"Script", "Title"}, {}},
        {{"Script", "Title", "Script", "Camp"}, {}},
        {{"Title"}, {"Title"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.before));
        // The constructor pushes each process, so the order of the names becomes the order of the
        // stack.
        for (const std::string& name : c.before)
            new CProcess(name.c_str());
        ShutdownScenario();
        Names after;
        for (CProcess* p : CProcess::GetStack())
            after.push_back(p->Name());
        EXPECT_EQ(after, c.after);
        // Whatever the shut-down left is deleted from the top down, so the next case starts on an
        // empty stack. The loop relies on the destructor taking the process off the stack.
        while (!CProcess::GetStack().empty())
            delete CProcess::GetStack().back();
    }
}

TEST_F(ScenarioResetTest, AModeStillHeldElsewhereStaysAndTheModesBelowItEnd) {
    // The system windows' process while its box answers a load: it loses
    // the shut-down's reference and stays for its windows; the title under it
    // ends.
    new CProcess("Script");
    // Lies under the held process, so the shut-down has to go on past one that stays instead of
    // stopping at it.
    new CProcess("Title");
    // Two references: the stack's, which the shut-down gives up, and one for the windows. The
    // process stays on the stack with a count of 1.
    CProcess* held = new CProcess("Held");
    held->ref_count = 2;
    ShutdownScenario();
    ASSERT_EQ(CProcess::GetStack().size(), 1u);
    EXPECT_EQ(CProcess::GetStack()[0], held);
    EXPECT_EQ(held->ref_count, 1);
    // The log may hold other lines, so it is searched for the one that names the process left
    // behind.
    bool logged = false;
    for (const std::string& line : Logged())
        logged = logged || line.find("\"Held\" is still held") != std::string::npos;
    EXPECT_TRUE(logged);
}

}  // namespace
