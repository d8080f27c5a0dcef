// The save point and save functions: `_save` into the save points and the
// save code's snapshot hook (and its refusal inside a called label),
// `_abort_save_point` during and outside a replay, the snapshot requests, the
// plain save and load menus, the slot command `_SaveGameFile` posts, the
// direct load and the import and export functions that do nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tolua++.h>

#include "api_fixture.h"
#include "base/ports.h"
#include "platform/window.h"
#include "script/api/save_functions.h"
#include "script/host/scenario_link.h"
#include "script/host/script_engine.h"
#include "script/host/script_stack.h"
#include "script/host_fakes.h"
#include "script/layers/save_snapshot.h"
#include "script/port_fakes.h"
#include "script/save_points.h"
#include "script/scenario_choices.h"
#include "script/scenario_reset.h"
#include "script/state/scenario_state.h"
#include "script/state/system_window_port.h"

namespace {

using api_testing::ApiTest;

// One call of the take_snapshot hook, held as owned strings because the hook receives bare
// character pointers. `label` keeps a null pointer apart from an empty string: null becomes
// nullopt, while "" would stay an engaged optional.
struct Taken {
    std::u16string title;
    std::optional<std::string> label;
    bool save_now = false;
};

// The list is a function-local static so that the hook lambdas, which capture nothing, can reach
// it. It outlives a single test, which is why the fixture's constructor empties it.
std::vector<Taken>& TakenSnapshots() {
    static std::vector<Taken> taken;
    return taken;
}

std::vector<std::int32_t>& LoadedSlots() {
    static std::vector<std::int32_t> slots;
    return slots;
}

// The saved_label hook reads this at the time of the call, so a test can change the label between
// two script calls and see whether an object handed out earlier changes with it.
std::string& SavedLabel() {
    static std::string label;
    return label;
}

// Passing true to peek_message removes each message as it is read. A call therefore returns the
// pending messages in posting order and also leaves the queue empty; the fixture uses it for that
// second effect alone.
std::vector<platform::window::message> TakePosted() {
    std::vector<platform::window::message> out;
    platform::window::message m{};
    while (platform::window::peek_message(&m, true))
        out.push_back(m);
    return out;
}

class ApiSaveTest : public ApiTest {
protected:
    // Puts the shared scenario, save point and snapshot state back first, then installs hooks that
    // only record what they are given. The last step drains the message queue, so that a test
    // counting posted messages sees its own and none left from before.
    ApiSaveTest() {
        ResetScenarioForTesting();
        ResetSavePointsForTesting();
        ResetSaveSnapshotForTesting();
        TakenSnapshots().clear();
        LoadedSlots().clear();
        host_testing::SaveLoadFunctions hooks;
        hooks.take_snapshot = [](const char16_t* title, const char* label, bool save_now, bool,
                                 std::int32_t) {
            // Building a u16string from a null pointer is undefined, so a null title is recorded
            // as the visible text "(null)". A test expecting an empty title, as for `_save(nil,
            // ...)`, then fails clearly if null is passed instead.
            TakenSnapshots().push_back({title ? title : u"(null)",
                                        label ? std::optional<std::string>(label) : std::nullopt,
                                        save_now});
            return 0;
        };
        hooks.load_slot = [](std::int32_t slot) {
            LoadedSlots().push_back(slot);
            return 0;
        };
        // 104 is the slot that `_LoadGameFile(-1, ...)` should pick; added to the load base 40200
        // it gives the 40304 checked below.
        hooks.newest_autosave = [] { return std::int32_t{104}; };
        hooks.saved_label = [] { return SavedLabel(); };
        host_testing::SetSaveLoadFunctions(hooks);
        TakePosted();
    }
    ~ApiSaveTest() override {
        TakePosted();
        ResetSavePointsForTesting();
        ResetSaveSnapshotForTesting();
        ResetScenarioForTesting();
    }

private:
    // Being a member, it is constructed before the constructor body installs the hooks and
    // destroyed after the destructor body has run.
    port_testing::KeptPort<SaveLoadPort> kept_save_load_;
};

// The low word is the base plus the slot, and the high word depends only on the sign of the mode:
// 0 gives 0, positive gives 0x7F00, negative gives 0x7F01. Slot 110 is still accepted (40200 + 110
// = 40310), while 111 and -1 leave the low word 0. The high word survives a bad slot, as the row
// with slot -1 and mode 7 shows. In the expected values the shift binds tighter than the `|`.
TEST(SlotCommand, SlotAndModeMakeTheCommandParameter) {
    const struct {
        std::int32_t first, slot, mode;
        std::uint32_t expected;
    } cases[] = {
        {40400, 3, -5, 40403u | 0x7F01u << 16},
        {40400, 111, 0, 0u},
        {40400, 0, 0, 40400u},
        {40200, 110, 1, 40310u | 0x7F00u << 16},
        {40200, -1, 7, 0x7F00u << 16},
        {40400, 5, -1, 40405u | 0x7F01u << 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tavrin::api::slot_command_parameter(c.first, c.slot, c.mode), c.expected)
            << c.slot << " " << c.mode;
}

// A slot out of range does not suppress the message: slot 111 with mode 0 still posts a
// WM_COMMAND, with a parameter of 0. Slot 3 gives 40400 + 3 in the low word, and the negative mode
// gives 0x7F01 in the high word.
TEST_F(ApiSaveTest, SaveGameFilePostsTheSlotCommand) {
    ASSERT_EQ(ErrorOf("_SaveGameFile(3, -5) _SaveGameFile(111, 0)"), "");
    const auto posted = TakePosted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].id, WM_COMMAND);
    EXPECT_EQ(posted[0].wparam, 40403u | 0x7F01u << 16);
    EXPECT_EQ(posted[1].id, WM_COMMAND);
    EXPECT_EQ(posted[1].wparam, 0u);
}

// Slot -1 is replaced by the newest autosave, here 40200 + 104 = 40304. The other negative slot,
// -2, is simply out of range, so its low word is 0 and only the mode's 0x7F01 remains.
TEST_F(ApiSaveTest, LoadGameFilePostsTheLoadCommandOfTheSlotOrTheNewestAutosave) {
    ASSERT_EQ(ErrorOf("_LoadGameFile(-1, 1) _LoadGameFile(7, 0) _LoadGameFile(-2, -1)"), "");
    const auto posted = TakePosted();
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0].id, WM_COMMAND);
    EXPECT_EQ(posted[0].wparam, 40304u | 0x7F00u << 16);
    EXPECT_EQ(posted[1].wparam, 40207u);
    EXPECT_EQ(posted[2].wparam, 0x7F01u << 16);
    // With no save code to name the newest autosave, slot -1 posts nothing at all, unlike an
    // out-of-range slot, which posts a command with a zero low word.
    port_testing::ReplacePort<SaveLoadPort>(nullptr);
    ASSERT_EQ(ErrorOf("_LoadGameFile(-1, 0)"), "");
    EXPECT_TRUE(TakePosted().empty());
}

TEST_F(ApiSaveTest, SavedLabelOwnsItsCopyOfTheLabel) {
    SavedLabel() = "chapter_2";
    ASSERT_EQ(ErrorOf("kept = _saved_label()"), "");
    EXPECT_EQ(Eval("return tolua.type(kept)"), "const");
    // The next label the header holds does not reach the object taken before.
    SavedLabel() = "overwritten";
    // The second call and the forced collection come before the first object is read back, so an
    // object that merely pointed at a shared buffer would now show "overwritten".
    ASSERT_EQ(ErrorOf("other = _saved_label() collectgarbage()"), "");
    lua_getglobal(L(), "kept");
    EXPECT_STREQ(static_cast<const char*>(tolua_tousertype(L(), -1, nullptr)), "chapter_2");
    lua_pop(L(), 1);
    port_testing::ReplacePort<SaveLoadPort>(nullptr);
    // Without the save code the function still returns an object, holding an empty string, rather
    // than nil or an error.
    ASSERT_EQ(ErrorOf("empty = _saved_label()"), "");
    lua_getglobal(L(), "empty");
    EXPECT_STREQ(static_cast<const char*>(tolua_tousertype(L(), -1, nullptr)), "");
    lua_pop(L(), 1);
    // Clears the globals and collects, so that the three objects can be released here, where an
    // error raised by the chunk would fail the test.
    ASSERT_EQ(ErrorOf("kept = nil other = nil empty = nil collectgarbage()"), "");
}

// The save point and the snapshot are separate effects. With saving off, `_save` still drops the
// star from '*Cap', marks a nil label in no_label, zeroes the page count and clears the recorded
// choices, but calls no hook. With saving on, the hook is called as well.
TEST_F(ApiSaveTest, SaveSetsTheSavePointAndTakesTheSnapshotWhenSavingIsOn) {
    ScenarioChoices().records = {{1, 2}};
    SavePoints().pages = 4;
    SetSystemFlag(kFlagSaveEnable, false);
    ASSERT_EQ(ErrorOf("_save('*Cap', nil, false)"), "");
    EXPECT_EQ(SavePoints().title, u"Cap");
    EXPECT_TRUE(SavePoints().no_label);
    EXPECT_EQ(SavePoints().pages, 0);
    EXPECT_TRUE(ScenarioChoices().records.empty());
    EXPECT_TRUE(TakenSnapshots().empty());

    SetSystemFlag(kFlagSaveEnable, true);
    ASSERT_EQ(ErrorOf("_save(nil, 'resume', true)"), "");
    EXPECT_FALSE(SavePoints().no_label);
    ASSERT_EQ(TakenSnapshots().size(), 1u);
    EXPECT_EQ(TakenSnapshots()[0].title, u"");
    EXPECT_EQ(TakenSnapshots()[0].label, std::optional<std::string>("resume"));
    EXPECT_TRUE(TakenSnapshots()[0].save_now);

    // The title is cut from 70 to 63 characters, and an empty label reaches the hook as null, not
    // as an empty string.
    ASSERT_EQ(ErrorOf("_save('" + std::string(70, 'x') + "', '', false)"), "");
    EXPECT_EQ(SavePoints().title, std::u16string(63, u'x'));
    ASSERT_EQ(TakenSnapshots().size(), 2u);
    EXPECT_EQ(TakenSnapshots()[1].label, std::nullopt);
}

// The refusal depends on the depth of the script stack: `_save` runs from inner's jump function
// while story is still below it. Title, pages and choices are given distinct values beforehand, so
// a refusal that had already changed one of them would show.
TEST_F(ApiSaveTest, SaveInsideACalledLabelWarnsAndSetsNoSavePoint) {
    // The engine finds a script's entry points by its name, so each script defines
    // `_<name>_jump_`, `_<name>_loop_` and `_<name>_exist_`.
    WriteScript("story",
                "function _story_jump_(label) end\n"
                "function _story_loop_(label) return nil end\n"
                "function _story_exist_(label) return true end\n");
    WriteScript("inner",
                "function _inner_jump_(label) _save('Inner', 'resume', false) end\n"
                "function _inner_loop_(label) return nil end\n"
                "function _inner_exist_(label) return true end\n");
    ASSERT_TRUE(InitScriptEngine());
    ScriptEngine* engine = GetScriptEngine();
    ASSERT_TRUE(ExecScript(engine, ScriptPath("story").c_str(), "top"));
    SetSystemFlag(kFlagSaveEnable, true);
    ScenarioChoices().records = {{1, 2}};
    SavePoints().pages = 5;
    SavePoints().title = u"Before";

    ASSERT_TRUE(CallScriptLabel(engine, ScriptPath("inner").c_str(), "sub", nullptr));
    ASSERT_EQ(engine->stack.size(), 2u);
    EXPECT_EQ(SavePoints().title, u"Before");
    EXPECT_EQ(SavePoints().pages, 5);
    EXPECT_EQ(ScenarioChoices().records.size(), 1u);
    EXPECT_TRUE(TakenSnapshots().empty());
    const std::vector<std::string> lines = Logged();
    // The size is asserted first because the next check indexes the second line from the end.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Save: warning. save nest(2) \"inner\" [sub]");
    EXPECT_EQ(lines.back(), "                     caller \"story\" [top]");

    // Back at the top entry the same call sets the save point.
    engine->stack.pop_back();
    ASSERT_EQ(ErrorOf(engine->state, "_save('Top', 'resume', false)"), "");
    EXPECT_EQ(SavePoints().title, u"Top");
    EXPECT_EQ(SavePoints().pages, 0);
    EXPECT_EQ(TakenSnapshots().size(), 1u);
}

TEST_F(ApiSaveTest, SaveAndLoadMenusOpenAsAScriptsPlainMenus) {
    // Without the menus installed nothing opens.
    EXPECT_EQ(Eval("return _SaveMenu(true)"), "false");
    EXPECT_EQ(Eval("return _LoadMenu()"), "false");

    scenario_testing::FakeNeighbours menus;
    InstallPort<SystemWindowPort>(&menus);
    const struct {
        const char* call;
        bool menu_open;
        const char* result;
        const char* opened;
    } cases[] = {
        {"_SaveMenu(true)", false, "true", "save script tabs"},
        {"_SaveMenu(nil)", false, "true", "save script"},
        {"_SaveMenu(false)", true, "false", "save script"},
        {"_LoadMenu()", false, "true", "load script"},
        {"_LoadMenu()", true, "false", "load script"},
    };
    // An open menu does not stop the request from reaching the port, as `menus_opened` gets its
    // entry in each row. It only turns the script's result into false.
    for (const auto& c : cases) {
        menus.save_load_menu = c.menu_open;
        menus.menus_opened.clear();
        EXPECT_EQ(Eval(std::string("return ") + c.call), c.result) << c.call;
        EXPECT_EQ(menus.menus_opened, std::vector<std::string>{c.opened}) << c.call;
    }
    EXPECT_EQ(ErrorOf("_LoadMenu(1)"), ArgumentError("_LoadMenu", 1, "number", "[no object]"));
    EXPECT_EQ(ErrorOf("_SaveMenu(1)"), ArgumentError("_SaveMenu", 1, "number", "boolean"));
    // `menus` is a local object, so the port must let go of it before the test returns. The checks
    // above are EXPECTs, which lets a failing one still reach this line.
    InstallPort<SystemWindowPort>(nullptr);
}

// Outside a replay the call changes nothing. During one it moves pages up to the target, 3 to 7,
// but does not move them back down: 9 stays 9 although the target is 7.
TEST_F(ApiSaveTest, AbortSavePointEndsOnlyARunningReplay) {
    SavePoints().pages = 3;
    SavePoints().target = 7;
    ASSERT_EQ(ErrorOf("_abort_save_point()"), "");
    EXPECT_EQ(SavePoints().pages, 3);
    SavePoints().replaying = true;
    ASSERT_EQ(ErrorOf("_abort_save_point()"), "");
    EXPECT_EQ(SavePoints().pages, 7);
    SavePoints().pages = 9;
    ASSERT_EQ(ErrorOf("_abort_save_point()"), "");
    EXPECT_EQ(SavePoints().pages, 9);
    SavePoints().replaying = false;
}

// Only the forced request has its result checked, through `due`. The nil request and
// `_snapshot_for_save(false)` are only required to run without a script error.
TEST_F(ApiSaveTest, ForcedSnapshotRequestMakesASnapshotDue) {
    SaveSnapshots().due = false;
    ASSERT_EQ(ErrorOf("_request_snapshot_for_save(true)"), "");
    EXPECT_TRUE(SaveSnapshots().due);
    ASSERT_EQ(ErrorOf("_request_snapshot_for_save(nil) _snapshot_for_save(false)"), "");
}

// The slot goes to the hook unchanged, with no range check. Unlike in `_LoadGameFile`, -1 is not
// turned into the newest autosave here. Without save code the call logs a line and raises no
// script error.
TEST_F(ApiSaveTest, LoadGameDataHandsTheSlotToTheSaveCode) {
    ASSERT_EQ(ErrorOf("_LoadGameData(4) _LoadGameData(-1) _LoadGameData(200)"), "");
    EXPECT_EQ(LoadedSlots(), (std::vector<std::int32_t>{4, -1, 200}));
    port_testing::ReplacePort<SaveLoadPort>(nullptr);
    ASSERT_EQ(ErrorOf("_LoadGameData(4)"), "");
    bool logged = false;
    for (const std::string& line : Logged())
        logged |= line.find("_LoadGameData: no save code installed") != std::string::npos;
    EXPECT_TRUE(logged);
}

// Arguments are still checked although the functions have no effect: `_SetImportSource` with three
// arguments fails on the missing fourth.
TEST_F(ApiSaveTest, ImportAndExportDoNothing) {
    for (const char* call : {"_ImportMenu(0)", "_ExportMenu()", "_ApplyImportData()",
                             "_IsAvailableImport()", "_IsAvailableExport()"})
        EXPECT_EQ(Eval(std::string("return ") + call), "false") << call;
    EXPECT_EQ(ErrorOf("_SetImportSource('a', nil, 1, 2) _ResetImportData()"), "");
    EXPECT_NE(ErrorOf("_SetImportSource('a', nil, 1)").find("argument #4"), std::string::npos);
}

}  // namespace
