// The state dump of the debug command: the automatic save, the flags, the
// process stack against the script stack, the message window and an open
// choice, line by line in the log.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/process.h"
#include "frame_menu_fixture.h"
#include "script/host/scenario_link.h"
#include "script/host/script_engine.h"
#include "script/host_fakes.h"
#include "script/menus/select_menu.h"
#include "script/port_fakes.h"
#include "script/save_points.h"
#include "script/scenario_choices.h"
#include "script/scenario_reset.h"
#include "script/state/scenario_state.h"

namespace {

using namespace frame_menu_testing;
using DumpLines = std::vector<std::u16string>;

// The rule the expected dumps hold under their headers: exactly 44 hyphens, since the lines are
// compared whole.
const std::u16string kDashes(44, u'-');

// Script flags, choices, processes and the engine are reached through free functions and statics,
// not through the fixture, so they are put back both before and after a test. A test then sees
// just what it set up itself.
class StateDumpTest : public FrameMenuTest {
protected:
    void SetUp() override {
        FrameMenuTest::SetUp();
        ResetScenarioForTesting();
        ResetScenarioChoicesForTesting();
        neighbours_.Install();
        // A flag left on by an earlier test would add its name to the Flags line and fail the
        // comparison.
        for (std::int32_t flag = 0; flag < kSystemFlagCount; ++flag)
            SetSystemFlag(flag, false);
        // Tests start without an engine; the ones that need a script stack make one through
        // Stack().
        ShutdownScriptEngine();
    }
    void TearDown() override {
        // The tests create processes with new and keep no pointer, so the stack is the one way
        // back to them. The loop ends because a deleted process leaves the stack; it works from
        // the top down.
        while (!CProcess::GetStack().empty())
            delete CProcess::GetStack().back();
        ShutdownScriptEngine();
        port_testing::ReplacePort<SaveLoadPort>(nullptr);
        ResetPortsForTesting();
        ResetScenarioChoicesForTesting();
        ResetScenarioForTesting();
        FrameMenuTest::TearDown();
    }

    // An engine whose stack holds the entries {name, label}.
    static void Stack(const std::vector<std::pair<std::u16string, std::string>>& entries) {
        // Clearing the stack after the start makes the ScriptStack count equal to the number of
        // entries given. An empty list leaves an engine with an empty stack. The name "story"
        // gives the path script\story.scb and the prefix "story".
        InitScriptEngine();
        ScriptEngine* engine = GetScriptEngine();
        // A failed ASSERT leaves this helper alone; the calling test carries on.
        ASSERT_NE(engine, nullptr);
        engine->stack.clear();
        for (const auto& [name, label] : entries) {
            ScriptStackEntry entry;
            entry.name = name;
            entry.path = u"script\\" + name + u".scb";
            entry.label = label;
            entry.prefix = name;
            engine->stack.push_back(entry);
        }
    }

    // The log is deleted first, so the lines returned are those of this one dump and not what the
    // set-up or an earlier dump wrote. Deleting a log that does not exist yet is no error.
    DumpLines Dump() {
        std::filesystem::remove(log_path_);
        DumpScenarioState();
        return LogLines();
    }

    // Counts the dump calls it receives, which shows that the log's last section was asked for
    // once.
    scenario_testing::FakeNeighbours neighbours_;
};

TEST_F(StateDumpTest, FlagsProcessesAndAnOpenChoice) {
    SetSystemFlag(kFlagSaveEnable, true);
    Scenario().Modes().skip_now = true;  // flag 14 reads the skip of this frame
    // Creation order is stack order: the first process stands at the left, and each later one is
    // indented two spaces further.
    new CProcess("Title");
    new CProcess("Script");
    // The single entry is shown on the line of the "Script" process, as its quoted name and
    // bracketed label.
    Stack({{u"story", "scene_3"}});
    CSelectMenu* menu = CreateSelectMenu(nullptr);
    ASSERT_NE(menu, nullptr);
    // The blanks around the texts are deliberate: the dump has to give them back untrimmed.
    for (const char16_t* text : {u" Go left ", u" Go right "}) {
        MenuItem item;
        item.text = text;
        menu->AddItem(item);
    }
    // Marks the choice as open; the items are expected after a "<select>" line.
    ScenarioChoices().selecting = true;

    const DumpLines expected = {
        u"AutoSave   : ",
        u"Flags      : SaveEnable MsgSkipFlag",
        u"",
        u"ProcessStack: 2",
        u"ScriptStack: 1",
        kDashes,
        u"|- Title",
        u"  |- Script \"story\" [scene_3]",
        u"<select>",
        u" Go left ",
        u" Go right ",
        u"",
    };
    EXPECT_EQ(Dump(), expected);
}

TEST_F(StateDumpTest, TheAutoSaveHeaderTheLogOnlyLinesAndReplaying) {
    host_testing::SaveLoadFunctions hooks;
    // Returning true reports that there is an automatic save, and the fields filled in here become
    // the lines between the two headers.
    hooks.autosave_info = [](AutoSaveInfo* info) {
        info->file = u"save\\save100.sav";
        info->size = 4096;
        info->version = 3;
        // The top byte is 1, the next byte 2 and the low 16 bits 345, which the dump writes as
        // 1.2.345.
        info->product_version = 1u << 24 | 2u << 16 | 345u;
        info->product_name = "Product";
        info->script_name = "story";
        info->label = "scene_3";
        return true;
    };
    host_testing::SetSaveLoadFunctions(hooks);
    SetSystemFlag(kFlagDebugMsgFlag, true);
    SetSystemFlag(kFlagLoadEnable, true);
    InstallSavePoints();
    // Replaying is no system flag, yet it adds "Loading" at the end of the Flags line.
    SavePoints().replaying = true;
    new CProcess("Title");
    new CProcess("Camp");
    new CProcess("Script");
    // With no script entry the "Script" process still gets its quotes and brackets, both empty.
    Stack({});

    const DumpLines expected = {
        u"AutoSave   : save\\save100.sav",
        kDashes,
        u"size       : 4096",
        u"version    : 3",
        u"ProductVer : 1.2.345",
        u"ProductName: Product",
        u"filename   : story",
        u"label      : scene_3",
        u"Flags      : LoadEnable DebugMsgFlag Loading",
        u"",
        u"ProcessStack: 3",
        u"ScriptStack: 0",
        kDashes,
        u"|- Title",
        u"  |- Camp",
        u"    |- Script \"\" []",
        u"",
        u"ScreenInfo",
        kDashes,
        u"",
    };
    EXPECT_EQ(Dump(), expected);
    EXPECT_EQ(neighbours_.dumps, 1);
    // The EXPECTs above do not leave the test, so this is put back even after a mismatch.
    SavePoints().replaying = false;
}

TEST_F(StateDumpTest, EveryFlagNameInTableOrder) {
    for (std::int32_t flag = 0; flag < kSystemFlagCount; ++flag)
        SetSystemFlag(flag, true);
    // Flags 3, 14 and 23 read the modes, which other flags' calls change.
    Scenario().Modes().auto_mode = true;
    // Set after the loop for the same reason as the mode above: a later flag call could undo it.
    Scenario().Modes().skip_now = true;
    Scenario().Modes().skip_latch = true;
    const DumpLines lines = Dump();
    // Guards the index below. The Flags line is the third here, but the second in the first test
    // and the ninth under a full save header, so its place depends on what precedes it.
    ASSERT_GE(lines.size(), 3u);
    // Flags 7, 15 and 22 cannot be set by the script's flag call; 9, 10 and
    // 15 have no name in the dump.
    EXPECT_EQ(lines[2],
              u"Flags      : LoadEnable SaveEnable RestartEnable MsgAutoMode DisableSkip "
              u"DisableLog DisableRecord DisableInput DisableSavePoint DisableSelSkip "
              u"SSUploadEnable MsgSkipFlag SkipRender MsgUpper FaceRight MultiMsg CancelLoadSkip "
              u"EnableRealtimeScene MsgSkipMode DisableCtrlSkip ThumbnailMosaic DebugMsgFlag");
}

}  // namespace
