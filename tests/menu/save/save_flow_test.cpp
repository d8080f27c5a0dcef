// Saving and loading: snapshots, the autosave rotation, slot writes and
// their failures, loads that refuse damaged files before the scenario is
// torn down, the global game data file, the suspend save's consumption and
// restoration, and a round trip through the real script engine. The
// scenario's side is a recording fake.

#include <gtest/gtest.h>
#include <tolua++.h>
#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/files/file_kinds.h"
#include "base/slot_commands.h"
#include "gamedata/common/script_variables.h"
#include "gamedata/saves/reset.h"
#include "gamedata/state/variables.h"
#include "menu/save/save_flow.h"
#include "menu/save/save_image.h"
#include "menu/save/save_menu.h"
#include "menu/save/thumbnail_record.h"
#include "platform/path.h"
#include "platform/win32_types.h"
#include "platform/window.h"
#include "save_fixture.h"
#include "script/api/script_api.h"
#include "script/host/scenario_link.h"
#include "script/host/script_engine.h"
#include "script/host/script_engine_testing.h"
#include "script/host/script_run.h"
#include "script/host/script_stack.h"
#include "script/host_fakes.h"
#include "script/port_fakes.h"
#include "script/save_points.h"
#include "script/scenario_choices.h"
#include "script/scenario_page.h"
#include "script/scenario_reset.h"
#include "script/state/message_slot.h"
#include "script/state/scenario_state.h"
#include "support/file_tree.h"
#include "support/log_capture.h"

namespace save_flow_test {

namespace {

using save_testing::Bytes;

// The scenario's side: records what saving and loading ask of it.
class FakeScenario : public SaveScenarioPort {
public:
    // Besides counting, this really shuts the script engine down, so a load that gets this far
    // loses its Lua state and has to start a new one.
    void ShutdownScenario() override {
        ++shutdowns;
        ShutdownScriptEngine();
    }
    bool ResumeAtPosition() override { return resume_at_position; }
    bool Flag11() override { return flag11; }
    std::uint32_t StepCount() override { return step_count; }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ReplayEntries() override {
        return entries;
    }
    bool Replaying() override { return replaying; }
    void SaveThumbnail(std::int32_t slot) override { thumbnails.push_back(slot); }
    void QueueThumbnail(std::int32_t slot) override { queued.push_back(slot); }
    void SetMusicRestart() override { ++music_restarts; }
    void ResetWheelAccumulator() override { ++wheel_resets; }
    void ReplayTo(const SaveResume& resume) override { replays.push_back(resume); }

    bool resume_at_position = false;
    bool flag11 = false;
    std::uint32_t step_count = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
    bool replaying = false;
    int shutdowns = 0;
    int music_restarts = 0;
    int wheel_resets = 0;
    std::vector<std::int32_t> thumbnails;
    std::vector<std::int32_t> queued;
    std::vector<SaveResume> replays;
};

// The real file system with chosen copies failing.
class FaultyOps : public SaveFileOps {
public:
    // Copies are numbered from 1, because the count goes up before the check: failing_copies = {2}
    // fails just the second one. A failing copy returns its error without touching either file.
    // The counter is mutable because the method is const.
    std::uint32_t Copy(std::u16string_view target, std::u16string_view source) const override {
        ++copies;
        if (fail_all_copies || failing_copies.count(copies))
            return ERROR_ACCESS_DENIED;
        return SaveFileOps::Copy(target, source);
    }
    // Returns at once, so any pause between attempts costs the tests no time.
    void Wait() const override {}
    std::set<int> failing_copies;
    bool fail_all_copies = false;
    mutable int copies = 0;
};

// Takes the file number, which is one more than the slot: slot 3 is Name(4), "save004.dat", and
// slot 100 is Name(101), "save101.dat".
std::string Name(std::int32_t file_number, const char* extension = ".dat") {
    char name[32];
    std::snprintf(name, sizeof name, "save%03d%s", file_number, extension);
    return name;
}

// Slots below 100 hold normal saves in these tests, 100 to 109 the autosaves and 110 the suspend
// save.
std::int32_t SaveId(std::int32_t slot) {
    return kSaveSlotCommandFirst + slot;
}
std::int32_t LoadId(std::int32_t slot) {
    return kLoadSlotCommandFirst + slot;
}

void NoStep() {}

class SaveFlowTest : public save_testing::SaveFolderTest {
protected:
    // Every reset hook gets the empty function before reset_all runs, so the reset reaches no step
    // of another module. The flow is made last, over the cleared state.
    SaveFlowTest() {
        ResetScriptHost();
        for (std::size_t i = 0; i < tavrin::data::reset_hook_count; ++i)
            tavrin::data::set_reset_hook(static_cast<tavrin::data::reset_hook_t>(i), NoStep);
        tavrin::data::reset_all();
        flow_ = MakeFlow(ops_);
    }
    ~SaveFlowTest() override {
        ResetScriptHost();
        for (std::size_t i = 0; i < tavrin::data::reset_hook_count; ++i)
            tavrin::data::set_reset_hook(static_cast<tavrin::data::reset_hook_t>(i), nullptr);
        tavrin::data::reset_all();
    }
    // Also run by the destructor, so that no engine, link or registrar of one test is left for the
    // next. The once-only flag of the script start-up is cleared too, which lets a later test
    // start an engine afresh.
    static void ResetScriptHost() {
        ShutdownScriptEngine();
        ResetScriptInitOnceForTesting();
        InstallPort<ScenarioLink>(nullptr);
        ClearScriptHostExtensionRegistrars();
    }

    // A second flow made over the same folder knows nothing of the first one's slot table,
    // rotation or last load, so the tests use it as a new run of the game. Both time callbacks
    // read the fixture's fields at each call, so changing now_ later still takes effect.
    std::unique_ptr<SaveFlow> MakeFlow(const SaveFileOps& ops) {
        auto flow = std::make_unique<SaveFlow>(scenario_, ops);
        flow->clock = [this] { return now_; };
        flow->now_file_time = [this] { return file_time_; };
        return flow;
    }

    // A titled capture written at once to the normal slot `slot`.
    void SaveNormal(std::int32_t slot, const std::u16string& title) {
        // The arguments are the title, the label, save now, overwrite and the snapshot kind: 0 for
        // the live one, 1 for the suspend one. A failed ASSERT here leaves this helper but not the
        // test that called it.
        ASSERT_EQ(flow_->TakeSaveSnapshot(title, std::string("top"), false, false, 0), 0);
        ASSERT_EQ(flow_->SaveGameData(SaveId(slot), true), 0);
    }
    // Sets a save file's last-write time, `seconds` after a fixed moment.
    void SetFileTime(const std::string& name, int seconds) {
        std::filesystem::last_write_time(File(name), base_time_ + std::chrono::seconds(seconds));
        // The file was changed without the program's file code, so the path cache is dropped to
        // make the next lookup see the new time.
        platform::invalidate_path_cache();
    }
    // Autosave files in `slots`, the later ones newer (1 s apart).
    void MakeAutoSaves(const std::vector<std::int32_t>& slots) {
        for (const std::int32_t slot : slots) {
            ASSERT_EQ(flow_->TakeSaveSnapshot(u"auto", std::string("top"), false, false, 0), 0);
            ASSERT_EQ(flow_->SaveGameData(SaveId(slot), true), 0);
            // second_ keeps counting over several calls, so the files of a later call are newer
            // than those of an earlier one: five slots get seconds 1 to 5 and the next call starts
            // at 6.
            SetFileTime(Name(slot + 1), ++second_);
        }
    }

    // The flow is built on scenario_ and ops_. They are declared before it and are therefore
    // destroyed after it.
    FakeScenario scenario_;
    FaultyOps ops_;
    std::unique_ptr<SaveFlow> flow_;
    double now_ = 100.0;
    // An hour in the past, so that a file the flow has just written, which carries the present
    // time, is newer than those dated with SetFileTime.
    const std::filesystem::file_time_type base_time_ =
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    int second_ = 0;
    std::uint64_t file_time_ = 133'000'000'000'000'000ull;
};

TEST_F(SaveFlowTest, FirstAutoSaveWithoutAnyGoesToSlot100) {
    EXPECT_EQ(flow_->TakeSaveSnapshot(u"one", std::nullopt, true, true, 0), 0);
    EXPECT_TRUE(Has("save101.dat"));
    EXPECT_EQ(flow_->AutoSaveIndex(), 100);
    // An autosave queues its thumbnail instead of saving it at once as a normal save does.
    EXPECT_EQ(scenario_.queued, std::vector<std::int32_t>{100});
    // The autosave is also the global game data file.
    EXPECT_TRUE(Has("save980.dat"));
    EXPECT_EQ(Read("save980.dat"), Read("save101.dat"));
}

TEST_F(SaveFlowTest, RotationContinuesAfterTheNewestAutoSave) {
    MakeAutoSaves({100, 101, 102, 103, 104});
    // The new flow has no index yet, so it has to find slot 104 as the newest from the file times
    // before it can move on to 105.
    auto fresh = MakeFlow(ops_);
    EXPECT_EQ(fresh->TakeSaveSnapshot(u"next", std::nullopt, true, true, 0), 0);
    EXPECT_EQ(fresh->AutoSaveIndex(), 105);
    EXPECT_TRUE(Has("save106.dat"));
    // From 109 the rotation wraps to 100.
    MakeAutoSaves({105, 106, 107, 108, 109});
    // The list above includes 105 again because the save by the fresh flow gave that file the
    // present time. Without the new date it would stay the newest, and the next autosave would go
    // to 106 instead of wrapping.
    auto wrapped = MakeFlow(ops_);
    EXPECT_EQ(wrapped->TakeSaveSnapshot(u"next", std::nullopt, true, true, 0), 0);
    EXPECT_EQ(wrapped->AutoSaveIndex(), 100);
}

// Slots 100, 101 and 104 share second 50 while 102 has second 10. Going up from 100, an equal time
// moves the choice on to 101; the older 102 ends the run, so the equally new 104 is not taken.
TEST_F(SaveFlowTest, EqualAutoSaveTimesTakeTheFirstRunFromSlot100) {
    MakeAutoSaves({100, 101, 102, 104});
    for (const std::int32_t slot : {100, 101, 104})
        SetFileTime(Name(slot + 1), 50);
    SetFileTime(Name(103), 10);
    auto fresh = MakeFlow(ops_);
    fresh->FindNewestAutoSave();
    EXPECT_EQ(fresh->AutoSaveIndex(), 101);
}

TEST_F(SaveFlowTest, AutoSaveRightAfterLoadingTheNewestOverwritesIt) {
    MakeAutoSaves({100, 101, 102, 103, 104});
    struct case_t {
        double later;
        std::int32_t slot;
    };
    // The load notes the clock at 10.0, and the autosave follows 0.5 s or 2 s later. The short gap
    // writes over the loaded slot 104, the long one moves on to 105. The first pass leaves 104 the
    // newest, so the second starts from the same position.
    for (const case_t c : {case_t{0.5, 104}, case_t{2.0, 105}}) {
        auto flow = MakeFlow(ops_);
        now_ = 10.0;
        ASSERT_EQ(flow->LoadGameData(LoadId(104)), 0);
        EXPECT_EQ(flow->LastLoadedSlot(), 104);
        now_ = 10.0 + c.later;
        EXPECT_EQ(flow->TakeSaveSnapshot(u"again", std::nullopt, true, true, 0), 0);
        EXPECT_EQ(flow->AutoSaveIndex(), c.slot) << c.later;
    }
}

TEST_F(SaveFlowTest, FilledNormalSlotNeedsOverwriteWhileAutoSavesAreWritten) {
    SaveNormal(3, u"first");
    const Bytes before = Read("save004.dat");
    ASSERT_EQ(flow_->TakeSaveSnapshot(u"second", std::nullopt, false, false, 0), 0);
    // Answer 5 means that the slot is filled and overwriting was not allowed; neither the file nor
    // the table entry may change.
    EXPECT_EQ(flow_->SaveGameData(SaveId(3), false), 5);
    EXPECT_EQ(Read("save004.dat"), before);
    EXPECT_EQ(flow_->Table().slots[3].header.Title(), u"first");
    // A fresh flow reads the table from the folder before it answers.
    auto fresh = MakeFlow(ops_);
    // The new flow has captured nothing itself, so it borrows the snapshot. Its refusal can then
    // come only from what it read in the folder.
    fresh->Snapshot(0) = flow_->Snapshot(0);
    EXPECT_EQ(fresh->SaveGameData(SaveId(3), false), 5);

    // The second call finds slot 104 filled and still succeeds without the overwrite flag.
    EXPECT_EQ(flow_->SaveGameData(SaveId(104), false), 0);
    EXPECT_EQ(flow_->SaveGameData(SaveId(104), false), 0);
    EXPECT_EQ(flow_->SaveGameData(SaveId(3), true), 0);
    EXPECT_EQ(flow_->Table().slots[3].header.Title(), u"second");
    EXPECT_EQ(flow_->Table().slots[3].time, file_time_);
    // One entry for each successful write to slot 3. The refused save and the two writes to slot
    // 104 add none.
    EXPECT_EQ(scenario_.thumbnails, (std::vector<std::int32_t>{3, 3}));
}

// The next run of the game: a fresh flow whose table no main menu has
// read yet (the player never opened it). The save and load windows bring
// the menus up to date without a menu; the table is read all the same, so
// that the saves of the earlier run show in them.
TEST_F(SaveFlowTest, AFreshRunReadsTheSlotsWithoutAMainMenu) {
    SaveNormal(1, u"earlier run");
    auto next_run = MakeFlow(ops_);
    // Confirms that making a flow reads nothing, so the loaded table below is the work of
    // UpdateSaveMenu.
    ASSERT_FALSE(next_run->Table().loaded);
    UpdateSaveMenu(*next_run, nullptr);
    EXPECT_TRUE(next_run->Table().loaded);
    EXPECT_TRUE(next_run->Table().slots[1].valid);
    EXPECT_EQ(next_run->Table().slots[1].header.Title(), u"earlier run");
    EXPECT_FALSE(next_run->Table().slots[2].valid);
}

TEST_F(SaveFlowTest, CommandIdsOutsideTheSlotsAnswer4) {
    // Each function accepts its own range of ids: a load id given to the save side is refused like
    // a number outside both ranges, and so is the reverse below.
    for (const std::int32_t id : {0, 40399, 40511, SaveId(-1), LoadId(3)})
        EXPECT_EQ(flow_->SaveGameData(id, true), 4) << id;
    for (const std::int32_t id : {0, 40199, 40311, SaveId(3)})
        EXPECT_EQ(flow_->LoadGameData(id), 4) << id;
    EXPECT_EQ(scenario_.shutdowns, 0);
    // Slot 111 is one past the suspend slot, and the script's entry point answers -1 for it, not
    // 4.
    EXPECT_EQ(flow_->ScriptLoadGameData(111), -1);
}

TEST_F(SaveFlowTest, StarTitleKeepsTheTitleAndRenewsTheRest) {
    SetScriptVar("Hp", 1);
    ASSERT_EQ(flow_->TakeSaveSnapshot(u"Chapter", std::string("first"), false, false, 0), 0);
    SetScriptVar("Hp", 2);
    // The leading asterisk keeps the stored title, so "renamed" appears nowhere, while the label
    // and the script block are taken anew.
    ASSERT_EQ(flow_->TakeSaveSnapshot(u"*renamed", std::string("second"), false, false, 0), 0);
    const SaveSnapshot& s = flow_->Snapshot(0);
    EXPECT_EQ(s.header.Title(), u"Chapter");
    EXPECT_EQ(s.header.Label(), "second");
    EXPECT_EQ(s.header.marker, kSaveHeaderMarker);
    EXPECT_EQ(s.header.ProductName(), "orbelle_4");
    ScriptVariableMap saved;
    const auto block = s.ScriptBlock();
    ASSERT_TRUE(LoadScriptVariableBlock(saved, block.data(), block.size()));
    // The value is read out of the captured block, not the live table: 2 shows that the second
    // capture replaced the block made when Hp was 1.
    EXPECT_EQ(saved.at("Hp").first, 2);
    // An empty title keeps it too; the suspend snapshot has its own.
    ASSERT_EQ(flow_->TakeSaveSnapshot(u"", std::nullopt, false, false, 0), 0);
    EXPECT_EQ(flow_->Snapshot(0).header.Title(), u"Chapter");
    EXPECT_TRUE(flow_->Snapshot(1).header.Title().empty());
}

// A missing title differs from an empty one. The empty title still renews the label and the
// variables; with no title at all the header and the script block stay and just the document is
// written again.
TEST_F(SaveFlowTest, NoTitleRenewsOnlyTheDocument) {
    SetScriptVar("Hp", 1);
    tavrin::data::set_int_value(3, 100);
    ASSERT_EQ(flow_->TakeSaveSnapshot(u"Chapter", std::string("first"), false, false, 0), 0);
    // This has to be a copy, since the next capture changes the flow's own snapshot, to which
    // second is a reference.
    const SaveSnapshot first = flow_->Snapshot(0);
    SetScriptVar("Hp", 2);
    tavrin::data::set_int_value(3, 200);
    ASSERT_EQ(flow_->TakeSaveSnapshot(std::nullopt, std::string("other"), false, false, 0), 0);
    const SaveSnapshot& second = flow_->Snapshot(0);
    EXPECT_EQ(second.header, first.header);
    ASSERT_EQ(second.blocks.size(), 2u);
    // Hp went from 1 to 2 between the captures, yet the script blocks must match; the change of
    // value 3 from 100 to 200 must show in the documents.
    EXPECT_TRUE(std::equal(first.ScriptBlock().begin(), first.ScriptBlock().end(),
                           second.ScriptBlock().begin(), second.ScriptBlock().end()));
    const Bytes old_document(first.Document().begin(), first.Document().end());
    const Bytes new_document(second.Document().begin(), second.Document().end());
    EXPECT_NE(new_document, old_document);
    // A snapshot never captured builds its "SCR " block and keeps its empty
    // header.
    ASSERT_EQ(flow_->TakeSaveSnapshot(std::nullopt, std::nullopt, false, false, 1), 0);
    EXPECT_EQ(flow_->Snapshot(1).header.marker, 0u);
    EXPECT_EQ(flow_->Snapshot(1).blocks.size(), 2u);
}

TEST_F(SaveFlowTest, CaptureWithoutSavingWritesNothing) {
    // The third flag is off, so the overwrite flag beside it has no effect and both snapshots stay
    // in memory.
    EXPECT_EQ(flow_->TakeSaveSnapshot(u"t", std::nullopt, false, true, 0), 0);
    EXPECT_EQ(flow_->TakeSaveSnapshot(u"t", std::nullopt, false, true, 1), 0);
    EXPECT_TRUE(Names().empty());
}

TEST_F(SaveFlowTest, ADocumentThatCannotBeWrittenAnswers3) {
    // The document is written after the script block, so the failure leaves that one block in the
    // snapshot, and it comes before any file is made.
    flow_->write_document = [](std::vector<std::uint8_t>&) { return false; };
    EXPECT_EQ(flow_->TakeSaveSnapshot(u"t", std::nullopt, true, true, 0), 3);
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(flow_->Snapshot(0).blocks.size(), 1u);
}

// The step count is stored only if the scenario resumes at its position and flag11 is off: 7 in
// the first case, 0 in the other two. The entries are stored in all three.
TEST_F(SaveFlowTest, ResumeBytesFollowTheStepCountRule) {
    scenario_.entries = {{1, 2}, {3, 4}};
    scenario_.step_count = 7;
    struct case_t {
        bool at_position, flag11;
        std::uint32_t steps;
    };
    for (const case_t c :
         {case_t{true, false, 7}, case_t{true, true, 0}, case_t{false, false, 0}}) {
        scenario_.resume_at_position = c.at_position;
        scenario_.flag11 = c.flag11;
        SaveNormal(5, u"r");
        SaveSnapshot read;
        ASSERT_TRUE(ReadSaveFile(SaveFileName(6), 1252, &read));
        const std::optional<SaveResume> resume = ParseResumeBlock(read.resume);
        ASSERT_TRUE(resume.has_value());
        EXPECT_EQ(resume->step_count, c.steps);
        EXPECT_EQ(resume->entries, scenario_.entries);
    }
}

TEST_F(SaveFlowTest, AReplayingScenarioQueuesNoThumbnail) {
    scenario_.replaying = true;
    // The save itself still succeeds; only the thumbnail request is left out.
    EXPECT_EQ(flow_->TakeSaveSnapshot(u"t", std::nullopt, true, true, 0), 0);
    EXPECT_TRUE(scenario_.queued.empty());
}

TEST_F(SaveFlowTest, AFailedWriteAnswers2AndLeavesTheEntryAndGlobalFile) {
    struct case_t {
        std::int32_t slot;
        const char* word;
    };
    // This first autosave goes to slot 100 and creates the global file, which gives the failing
    // autosave to slot 101 something that it could wrongly replace.
    EXPECT_EQ(flow_->TakeSaveSnapshot(u"global", std::nullopt, true, true, 0), 0);
    const Bytes global = Read("save980.dat");
    for (const case_t c : {case_t{110, "Interrupt"}, case_t{101, "Auto"}, case_t{7, "Normal"}}) {
        // A folder in the file's place: the atomic write cannot land.
        std::filesystem::create_directories(File(Name(c.slot + 1)));
        platform::invalidate_path_cache();
        testing_support::log_capture log;
        // Slot 110 takes its data from the suspend snapshot, so that one is captured for it; the
        // other slots use the live snapshot.
        ASSERT_EQ(flow_->TakeSaveSnapshot(u"t", std::nullopt, false, true, c.slot == 110 ? 1 : 0),
                  0);
        EXPECT_EQ(flow_->SaveGameData(SaveId(c.slot), true), 2) << c.slot;
        EXPECT_FALSE(flow_->Table().slots[c.slot].valid) << c.slot;
        // The message carries the file number, not the slot: slot 110 is reported as 111.
        const std::string line = std::string("saveload:SaveGameData: error. ") + c.word +
                                 " game data(" + std::to_string(c.slot + 1) + ") save error.";
        EXPECT_TRUE(log.has(line)) << log.text();
    }
    EXPECT_EQ(Read("save980.dat"), global);
    // Thumbnails are made after a successful write, so three failures leave none.
    EXPECT_TRUE(scenario_.thumbnails.empty());
}

TEST_F(SaveFlowTest, ADamagedSlotIsRefusedBeforeTheScenarioIsTornDown) {
    SetScriptVar("Hp", 5);
    SaveSnapshot damaged;
    damaged.header.marker = kSaveHeaderMarker;
    // "SCR " whose length runs past the data.
    damaged.data = {'S', 'C', 'R', ' ', 1, 0, 0, 0, 200, 0, 0, 0, 'x', 0};
    ASSERT_TRUE(WriteSaveFile(SaveFileName(3), damaged, false));
    Write("save004.dat", Bytes{1, 2, 3});
    const SaveSnapshot before = flow_->Snapshot(0);
    // Three ways to be unreadable: slot 2 has the overlong block, slot 3 a file of three bytes and
    // slot 50 no file at all. Each answers 1 while the running game keeps its engine, variables
    // and snapshot.
    for (const std::int32_t slot : {2, 3, 50}) {
        EXPECT_EQ(flow_->LoadGameData(LoadId(slot)), 1) << slot;
    }
    EXPECT_EQ(scenario_.shutdowns, 0);
    EXPECT_EQ(GetScriptVar("Hp"), 5);
    EXPECT_EQ(flow_->Snapshot(0).data, before.data);
    // A flow that has loaded nothing reports -2, and refused loads leave it so.
    EXPECT_EQ(flow_->LastLoadedSlot(), -2);
}

// The script block is sound and the document after it is not. That is noticed only while the game
// data is read in, when the scenario is already shut down, hence answer 3 and one shutdown.
TEST_F(SaveFlowTest, RejectedGameDataAnswers3AfterTheShutDown) {
    SaveSnapshot bad;
    bad.header.marker = kSaveHeaderMarker;
    bad.data = WriteScriptVariableBlock({{"Hp", {4, 0}}});
    const Bytes garbage = {0x08, 0x14};  // an array never closed
    bad.data.insert(bad.data.end(), garbage.begin(), garbage.end());
    ASSERT_TRUE(WriteSaveFile(SaveFileName(10), bad, false));
    EXPECT_EQ(flow_->LoadGameData(LoadId(9)), 3);
    EXPECT_EQ(scenario_.shutdowns, 1);
    // The loaded snapshot did not replace the live one.
    EXPECT_NE(flow_->Snapshot(0).data, bad.data);
}

TEST_F(SaveFlowTest, GlobalFileFillsTheRegisteredVariables) {
    // Registration decides which names a global load fills, so it has to come before the load.
    RegisterSystemMemoryVariables();
    SaveSnapshot global;
    global.header.marker = kSaveHeaderMarker;
    global.data = WriteScriptVariableBlock({{"SystemFlag", {5, 6}}, {"Other", {1, 1}}});
    ASSERT_TRUE(WriteSaveFile(SaveFileName(kGlobalGameDataFileNumber), global, false));
    // A registered variable that the file lacks is set to zero by the load, so the 9 must not
    // survive. An unregistered name in the file, such as Other, is not added to the table.
    SetScriptVar("CompleteFlag", 9);
    EXPECT_TRUE(flow_->LoadGlobalGameData());
    EXPECT_EQ(GetScriptVarPair("SystemFlag"), (std::pair<std::int32_t, std::int32_t>{5, 6}));
    EXPECT_EQ(GetScriptVarPair("CompleteFlag"), (std::pair<std::int32_t, std::int32_t>{0, 0}));
    EXPECT_EQ(GetScriptVar("MazeID"), 0);
    EXPECT_EQ(GetScriptVariableTable().count("Other"), 0u);
    std::filesystem::remove(File("save980.dat"));
    platform::invalidate_path_cache();
    EXPECT_FALSE(flow_->LoadGlobalGameData());
}

TEST_F(SaveFlowTest, RedefiningAMissingGlobalAppendsItsEntry) {
    RegisterSystemMemoryVariables();
    SaveSnapshot global;
    global.header.marker = kSaveHeaderMarker;
    global.data = WriteScriptVariableBlock({{"SystemFlag", {5, 6}}});
    // Taken before the document is added, so it is the length of the script block alone.
    const std::uint32_t old_length = static_cast<std::uint32_t>(global.data.size());
    const Bytes document = {0x08, 0x80};
    global.data.insert(global.data.end(), document.begin(), document.end());
    ASSERT_TRUE(WriteSaveFile(SaveFileName(kGlobalGameDataFileNumber), global, false));
    SetScriptVar("MazeID", 42);
    // The live value now differs from the stored 5, which shows below whether a redefinition of
    // MazeID also touches its neighbour.
    SetScriptVar("SystemFlag", 8);

    EXPECT_FALSE(flow_->RedefineGlobalGameData(""));
    ASSERT_TRUE(flow_->RedefineGlobalGameData("MazeID"));
    SaveSnapshot read;
    ASSERT_TRUE(ReadSaveFile(SaveFileName(kGlobalGameDataFileNumber), 1252, &read));
    ASSERT_EQ(read.blocks.size(), 2u);
    // The new entry takes its name plus nine bytes, so MazeID lengthens the block by 6 + 9 = 15.
    // The block's length field must grow with it, and the document behind it moves up unchanged.
    EXPECT_EQ(read.blocks[0].length, old_length + std::strlen("MazeID") + 9);
    ScriptVariableMap values;
    const auto block = read.ScriptBlock();
    ASSERT_TRUE(LoadScriptVariableBlock(values, block.data(), block.size()));
    EXPECT_EQ(values.at("MazeID").first, 42);
    EXPECT_EQ(values.at("SystemFlag").first, 5);  // not named: kept
    EXPECT_EQ(Bytes(read.Document().begin(), read.Document().end()), document);

    // Without a name every registered global is written; present ones in
    // place.
    ASSERT_TRUE(flow_->RedefineGlobalGameData(nullptr));
    ASSERT_TRUE(ReadSaveFile(SaveFileName(kGlobalGameDataFileNumber), 1252, &read));
    values.clear();
    ASSERT_TRUE(
        LoadScriptVariableBlock(values, read.ScriptBlock().data(), read.ScriptBlock().size()));
    EXPECT_EQ(values.at("SystemFlag").first, 8);
    EXPECT_EQ(values.count("CompleteFlag"), 1u);
    EXPECT_EQ(values.size(), 4u);
}

TEST_F(SaveFlowTest, ALoadOfAVariableSavedTwiceTakesItsFirstValue) {
    // A save whose "SCR " block lists "Hp" twice, 7 before 9: the writer's
    // block for {Hp 7, Mp 3} with the record of a block for {Hp 9} after it.
    SetScriptVar("Hp", 1);
    ASSERT_EQ(flow_->TakeSaveSnapshot(u"twice", std::string("top"), false, false, 0), 0);
    SaveSnapshot snapshot = flow_->Snapshot(0);
    // Kept aside because data is replaced below and the document has to follow the new block.
    const Bytes document(snapshot.Document().begin(), snapshot.Document().end());
    Bytes block = WriteScriptVariableBlock({{"Hp", {7, 0}}, {"Mp", {3, 0}}});
    const Bytes again = WriteScriptVariableBlock({{"Hp", {9, 0}}});
    // The first 12 bytes are the second block's own header and are left out, so that its record
    // joins the records of the first.
    block.insert(block.end(), again.begin() + 12, again.end());
    // The length at offset 8 counts the whole block with its header. Without the new value the
    // second Hp record would lie outside the block and would be taken for the start of the
    // document.
    save_testing::PutU32At(block, 8, static_cast<std::uint32_t>(block.size()));
    snapshot.data = block;
    snapshot.data.insert(snapshot.data.end(), document.begin(), document.end());
    ASSERT_TRUE(WriteSaveFile(SaveFileName(5), snapshot, false));

    ASSERT_EQ(flow_->LoadGameData(LoadId(4)), 0);
    EXPECT_EQ(GetScriptVar("Hp"), 7);
    EXPECT_EQ(GetScriptVar("Mp"), 3);
}

// The suspend save can be used once: loading it moves file 111 to 311 and clears its table entry,
// and RestoreSuspendSave moves it back for a later run.
TEST_F(SaveFlowTest, LoadingTheSuspendSaveMovesItTo311UntilRestored) {
    ASSERT_EQ(flow_->TakeSaveSnapshot(u"suspend", std::nullopt, true, true, 1), 0);
    ASSERT_TRUE(Has("save111.dat"));
    // The suspend save makes its thumbnail at once, under slot 110, and does not queue it like an
    // autosave.
    EXPECT_EQ(scenario_.thumbnails, std::vector<std::int32_t>{110});
    const Bytes saved = Read("save111.dat");
    EXPECT_EQ(flow_->LoadGameData(LoadId(110)), 0);
    EXPECT_FALSE(Has("save111.dat"));
    EXPECT_EQ(Read("save311.dat"), saved);
    EXPECT_FALSE(flow_->Table().slots[110].valid);

    // An old thumbnail beside the missing save; the restore has to remove it together with file
    // 311.
    Write("save111.bmp", Bytes(60, 1));
    flow_->RestoreSuspendSave();
    EXPECT_EQ(Read("save111.dat"), saved);
    EXPECT_FALSE(Has("save311.dat"));
    EXPECT_FALSE(Has("save111.bmp"));
    EXPECT_TRUE(flow_->Table().slots[110].valid);
    // With 111 there, nothing happens.
    Write("save311.dat", Bytes{1});
    // File 111 exists again, so the restore must neither replace it nor remove the other file.
    flow_->RestoreSuspendSave();
    EXPECT_TRUE(Has("save311.dat"));
}

TEST_F(SaveFlowTest, AFailedCopyKeepsTheSource) {
    ASSERT_EQ(flow_->TakeSaveSnapshot(u"suspend", std::nullopt, true, true, 1), 0);
    // Declared before the flow that uses it, so that it outlives that flow. The save above went
    // through the fixture's own ops_, whose copies work.
    FaultyOps failing;
    failing.fail_all_copies = true;
    auto flow = MakeFlow(failing);
    // The load still answers 0, since the data was read before the move mattered. The source is
    // removed only after a good copy, so the player's save stays at 111.
    EXPECT_EQ(flow->LoadGameData(LoadId(110)), 0);
    EXPECT_TRUE(Has("save111.dat"));
    EXPECT_FALSE(Has("save311.dat"));

    // And the other way round at start-up.
    std::filesystem::rename(File("save111.dat"), File("save311.dat"));
    platform::invalidate_path_cache();
    flow->RestoreSuspendSave();
    EXPECT_TRUE(Has("save311.dat"));
    EXPECT_FALSE(Has("save111.dat"));
}

TEST_F(SaveFlowTest, ANegativeScriptSlotLoadsTheCurrentAutoSave) {
    MakeAutoSaves({100, 101, 102});
    auto fresh = MakeFlow(ops_);
    // A negative slot stands for the current autosave. This flow has none yet, so it first finds
    // the newest file, slot 102.
    EXPECT_EQ(fresh->ScriptLoadGameData(-1), 0);
    EXPECT_EQ(fresh->LastLoadedSlot(), 102);
}

class SaveFlowScriptTest : public SaveFlowTest {
protected:
    void WriteScript(const std::string& name, const std::string& text) {
        tree_.Write("script/" + name + ".scb", text);
    }
    file_testing::FileTree tree_;
};

TEST_F(SaveFlowScriptTest, RoundTripRestoresVariablesAndRestartsAtTheLabel) {
    // The jump function adds each label to one text and load_init counts its calls, which lets the
    // test see from Lua which labels were reached and how often.
    WriteScript("story", R"(
function _story_jump_(label) reached = (reached or '') .. label .. ';' end
function _story_loop_(label) return 'w' end
function _story_exist_(label) return true end
function load_init() load_inits = (load_inits or 0) + 1 end
)");
    InitScriptEngine();
    // The script starts at "first" while the snapshot below names "second", so a restart at the
    // old label would be noticed.
    ASSERT_TRUE(ExecScript(GetScriptEngine(), std::u16string(CreateFileNameA(6, "story")).c_str(),
                           "first"));
    SetScriptVar("Hp", 30);
    tavrin::data::set_int_value(3, 777);
    scenario_.resume_at_position = true;
    scenario_.step_count = 4;
    scenario_.entries = {{9, 8}, {7, 6}};
    ASSERT_EQ(flow_->TakeSaveSnapshot(u"Round", std::string("second"), false, false, 0), 0);
    EXPECT_EQ(flow_->Snapshot(0).header.ScriptName(), "story");
    ASSERT_EQ(flow_->SaveGameData(SaveId(12), false), 0);

    // The live values are spoiled after the save, so the numbers checked below can come only from
    // the file.
    SetScriptVar("Hp", 1);
    tavrin::data::set_int_value(3, 1);
    ASSERT_EQ(flow_->LoadGameData(LoadId(12)), 0);
    EXPECT_EQ(scenario_.shutdowns, 1);
    EXPECT_EQ(GetScriptVar("Hp"), 30);
    EXPECT_EQ(tavrin::data::get_int_value(3), 777);
    EXPECT_EQ(scenario_.music_restarts, 1);
    EXPECT_EQ(scenario_.wheel_resets, 1);
    ASSERT_NE(GetScriptEngine(), nullptr);
    ASSERT_STREQ(GetScriptName(0), "second");
    lua_State* L = GetScriptEngine()->state;
    lua_getglobal(L, "reached");
    // The load starts a new Lua state, so the text holds one jump. Had the old state been kept, it
    // would read "first;second;".
    EXPECT_STREQ(lua_tostring(L, -1), "second;");
    lua_getglobal(L, "load_inits");
    EXPECT_EQ(lua_tointeger(L, -1), 1);
    // Removes the two globals pushed above, leaving the stack as it was found.
    lua_pop(L, 2);
    // The step count and entries stored with the save are handed back to the scenario in a single
    // call.
    ASSERT_EQ(scenario_.replays.size(), 1u);
    EXPECT_EQ(scenario_.replays[0].step_count, 4u);
    EXPECT_EQ(scenario_.replays[0].entries, scenario_.entries);
    EXPECT_EQ(flow_->LastLoadedSlot(), 12);
    EXPECT_EQ(flow_->Snapshot(0).header.Title(), u"Round");
}

TEST_F(SaveFlowScriptTest, AScriptThatCannotStartSkipsLoadInitAndTheReplay) {
    WriteScript("story",
                "function _story_jump_(label) end\n"
                "function _story_loop_(label) return 'w' end\n"
                "function _story_exist_(label) return true end\n");
    InitScriptEngine();
    ASSERT_TRUE(ExecScript(GetScriptEngine(), std::u16string(CreateFileNameA(6, "story")).c_str(),
                           "first"));
    scenario_.resume_at_position = true;
    scenario_.step_count = 2;
    SaveNormal(4, u"gone");
    // The save is good but the script it names is gone. The load therefore gets through the data
    // and fails only to start the script; it still answers 0, and there is no replay.
    tree_.Remove("script/story.scb");
    platform::invalidate_path_cache();
    EXPECT_EQ(flow_->LoadGameData(LoadId(4)), 0);
    EXPECT_TRUE(scenario_.replays.empty());
}

// The script function that stores memory variables, run in a Lua state
// with the script API, reaching this fixture's save code.
SaveFlow* g_script_flow = nullptr;

// The hook receives a name and nothing else, so the flow comes from the global, which the test
// must set before a script runs and clears at its end.
bool RedefineThroughScriptFlow(const char* name) {
    return g_script_flow->RedefineGlobalGameData(name);
}

TEST_F(SaveFlowTest, ScriptsStoreMemoryVariablesInTheGlobalFile) {
    RegisterSystemMemoryVariables();
    const port_testing::KeptPort<SaveLoadPort> kept;
    g_script_flow = flow_.get();
    host_testing::SaveLoadFunctions hooks;
    hooks.redefine_global = RedefineThroughScriptFlow;
    host_testing::SetSaveLoadFunctions(hooks);
    tavrin::api::InstallScriptApi();
    ScriptEngine engine;
    CreateLuaState(engine);
    ASSERT_NE(engine.state, nullptr);
    // Clears the stack after each chunk, so results and error texts do not pile up; a chunk that
    // fails to compile or run gives false.
    const auto run = [&](const char* chunk) {
        const bool ok = luaL_dostring(engine.state, chunk) == 0;
        lua_settop(engine.state, 0);
        return ok;
    };
    // Reads the file from disk on each call. It uses EXPECT_TRUE because the fatal ASSERT forms
    // can be used only in functions that return nothing.
    const auto stored = [&] {
        SaveSnapshot read;
        EXPECT_TRUE(ReadSaveFile(SaveFileName(kGlobalGameDataFileNumber), 1252, &read));
        ScriptVariableMap values;
        const auto block = read.ScriptBlock();
        EXPECT_TRUE(LoadScriptVariableBlock(values, block.data(), block.size()));
        return values;
    };

    // Without the global file nothing is stored and no file is made.
    ASSERT_TRUE(run("SetVar('MazeID', 1) _RedefinitionMemoryVar('*')"));
    EXPECT_FALSE(Has("save980.dat"));

    SaveSnapshot global;
    global.header.marker = kSaveHeaderMarker;
    global.data = WriteScriptVariableBlock({{"SystemFlag", {5, 6}}});
    ASSERT_TRUE(WriteSaveFile(SaveFileName(kGlobalGameDataFileNumber), global, false));
    const Bytes first = Read("save980.dat");
    // The empty name must leave the file the same to the last byte.
    ASSERT_TRUE(run("_RedefinitionMemoryVar('')"));
    EXPECT_EQ(Read("save980.dat"), first);

    // A new name grows the block by its length, its zero byte and its cell.
    ASSERT_TRUE(run("SetVar('MazeID', 42) _RedefinitionMemoryVar('MazeID')"));
    SaveSnapshot grown;
    ASSERT_TRUE(ReadSaveFile(SaveFileName(kGlobalGameDataFileNumber), 1252, &grown));
    ASSERT_FALSE(grown.blocks.empty());
    EXPECT_EQ(grown.blocks[0].length, global.data.size() + std::strlen("MazeID") + 9);
    EXPECT_EQ(stored().at("MazeID").first, 42);
    EXPECT_EQ(stored().at("SystemFlag").first, 5);

    // The leading asterisk selects all variables, and text after it changes nothing.
    for (const char* all : {"_RedefinitionMemoryVar('*')", "_RedefinitionMemoryVar('*x')"}) {
        ASSERT_TRUE(run("SetVar('SystemFlag', 8) SetVarF('MazeClear', 1.5)"));
        ASSERT_TRUE(run(all));
        const ScriptVariableMap values = stored();
        EXPECT_EQ(values.size(), 4u) << all;
        EXPECT_EQ(values.at("SystemFlag").first, 8) << all;
        EXPECT_EQ(values.at("MazeClear").AsReal(), 1.5) << all;
        // Sets the live value back, so each pass begins from 0 and the 8 found after the final
        // load can come only from the file.
        ASSERT_TRUE(run("SetVar('SystemFlag', 0)"));
    }

    // The stored values come back when the variables are read in again.
    GetScriptVariableTable().clear();
    ASSERT_TRUE(flow_->LoadGlobalGameData());
    EXPECT_EQ(GetScriptVar("MazeID"), 42);
    EXPECT_EQ(GetScriptVar("SystemFlag"), 8);

    ResetScriptEngine(engine);
    g_script_flow = nullptr;
}

// The program's save code as the script API reaches it: the newest autosave
// (looked up once, then kept as the rotation moves it) and the resume label
// of the snapshot, also through the script functions in a Lua state.
TEST_F(SaveFlowTest, TheProgramsHooksGiveTheNewestAutosaveAndTheSavedLabel) {
    const port_testing::KeptPort<SaveLoadPort> kept;
    // Starts with no save port, so that the hooks tested are those that InstallSaveFlowHooks puts
    // in.
    port_testing::ReplacePort<SaveLoadPort>(nullptr);
    MakeAutoSaves({100, 101, 102});
    SetFileTime(Name(102), 10);  // slot 101 is now the newest
    InstallSaveFlowHooks();
    SaveLoadPort& hooks = SaveLoad();
    EXPECT_EQ(hooks.NewestAutosave(), 101);
    // Asked twice, because the first answer comes from the search of the files and the second from
    // the index kept since.
    EXPECT_EQ(hooks.NewestAutosave(), 101);

    // The program's automatic save moves the rotation on and stores its label.
    ASSERT_EQ(ProgramSaveFlow().TakeSaveSnapshot(u"auto", std::string("chapter_3"), true, true, 0),
              0);
    EXPECT_EQ(hooks.NewestAutosave(), 102);
    EXPECT_EQ(hooks.SavedLabel(), "chapter_3");

    tavrin::api::InstallScriptApi();
    ScriptEngine engine;
    CreateLuaState(engine);
    ASSERT_NE(engine.state, nullptr);
    platform::window::message m{};
    // Empties the message queue, so that the message read after the script is the one the script
    // posted.
    while (platform::window::peek_message(&m, true)) {
    }
    ASSERT_EQ(luaL_dostring(engine.state, "label = _saved_label() _LoadGameFile(-1, 1)"), 0)
        << lua_tostring(engine.state, -1);
    lua_getglobal(engine.state, "label");
    EXPECT_STREQ(static_cast<const char*>(tolua_tousertype(engine.state, -1, nullptr)),
                 "chapter_3");
    lua_settop(engine.state, 0);
    ASSERT_TRUE(platform::window::peek_message(&m, true));
    EXPECT_EQ(m.id, WM_COMMAND);
    // The shift binds before the OR: the low 16 bits carry the load command and 0x7F00 stands
    // above them. Slot -1 in the script has become 102, the current autosave.
    EXPECT_EQ(m.wparam, static_cast<std::uintptr_t>(LoadId(102) | 0x7F00 << 16));

    // A snapshot without a label of its own takes the top entry's (none
    // here): the hook gives the empty text.
    ASSERT_EQ(ProgramSaveFlow().TakeSaveSnapshot(u"again", std::nullopt, false, true, 0), 0);
    EXPECT_EQ(hooks.SavedLabel(), "");

    ResetScriptEngine(engine);
}

}  // namespace

namespace {

// The round trip with the scenario's own side: its save point, pages and
// choice records go into the save, and the load replays the label to the
// saved page with the recorded choice.
SaveFlow*& RoundTripFlow() {
    // The snapshot hook captures nothing, so it finds the test's flow through this static. The
    // test sets it before any script runs and clears it before the flow goes out of scope.
    static SaveFlow* flow = nullptr;
    return flow;
}

std::vector<std::int32_t>& ChosenResults() {
    static std::vector<std::int32_t> results;
    return results;
}

int HostSaveHere(lua_State*) {
    // Captures the snapshot without writing it; the test writes the slot itself, some steps later.
    // Returning 0 tells Lua that there are no results.
    ScriptSave(u"Round", "", false);
    return 0;
}

// Marks the page as shown after ending it, so that LeavePageLink has a page to leave before the
// next step.
int HostPage(lua_State* L) {
    EndPage(static_cast<std::int32_t>(luaL_checknumber(L, 1)), false, 0.0);
    Scenario().Current().page_counter = 1;  // the page the window shows
    return 0;
}

// A choice of two rows; live, the reader takes the second.
int HostChoose(lua_State*) {
    // During a replay the answer must come from the recorded choices. Live, the function sets
    // Result 1 and Code 11 and records the same pair, which a later replay then finds.
    if (ChoiceReplayInUse().Replaying()) {
        const std::vector<std::string> rows = {"left", "right"};
        SelectChoice(5, false, 0, rows);
    } else {
        SetScriptVar("Result", 1);
        SetScriptVar("Code", 11);
        AppendChoiceRecord(1, 11);
    }
    // Both branches end here, so a live run and a replay each add one result that can be compared.
    ChosenResults().push_back(GetScriptVar("Result"));
    return 0;
}

class LeavePageLink final : public ScenarioLink {
public:
    // Clears the counter only while the current slot holds a page, as the reader's step onward
    // would.
    void LeavePageBeforeStep() override {
        MessageSlot& slot = Scenario().Current();
        if (slot.HoldsPage())
            slot.page_counter = -1;
    }
};

TEST_F(SaveFlowScriptTest, TheScenarioSideReplaysALoadToTheSavedPageWithItsChoices) {
    WriteScript("_global",
                "function reload() end\nfunction init() end\nfunction initialized() end\n"
                "function load_init() end\n");
    // Each call of the loop does one step: save, page 1, choice, page 2, page 3. The jump sets n
    // back to 0, so a load starts from the save again and has to pass the same steps.
    WriteScript("story", R"(
local n = 0
function _story_jump_(label) n = 0 end
function _story_exist_(label) return true end
function _story_loop_(label)
  n = n + 1
  if n == 1 then save_here()
  elseif n == 2 then page(1)
  elseif n == 3 then choose()
  elseif n == 4 then page(2)
  elseif n == 5 then page(3)
  end
  return nil
end
)");
    ResetScenarioForTesting();
    ResetScenarioChoicesForTesting();
    scenario_testing::FakeNeighbours neighbours;
    neighbours.Install();
    InstallPort<ChoicePort>(nullptr);
    InstallScenarioChoices();
    InstallSavePoints();
    LeavePageLink link;
    port_testing::ReplacePort<ScenarioLink>(&link);
    // Uses the scenario's real save side instead of the recording fake, so the page count and the
    // choices come from the scenario itself.
    SaveFlow flow(ScenarioSaveSide(), ops_);
    RoundTripFlow() = &flow;
    host_testing::SaveLoadFunctions hooks;
    hooks.take_snapshot = [](const char16_t* title, const char* label, bool save_now,
                             bool overwrite, std::int32_t kind) {
        std::optional<std::string> l;
        // A null label becomes an absent one, which is not the same as an empty label; the title
        // must not be null.
        if (label)
            l = std::string(label);
        return RoundTripFlow()->TakeSaveSnapshot(std::u16string(title), l, save_now, overwrite,
                                                 kind);
    };
    host_testing::SetSaveLoadFunctions(hooks);
    // Registered before the engine starts, and kept for each Lua state made later, so the state
    // that the load creates has these functions too.
    AddScriptHostExtensionRegistrar([](lua_State* state) {
        lua_register(state, "save_here", HostSaveHere);
        lua_register(state, "page", HostPage);
        lua_register(state, "choose", HostChoose);
    });
    ChosenResults().clear();
    SetSystemFlag(kFlagSaveEnable, true);

    InitScriptEngine();
    ASSERT_TRUE(
        ExecScript(GetScriptEngine(), std::u16string(CreateFileNameA(6, "story")).c_str(), "top"));
    // Four steps run the save, page 1, the choice and page 2, which gives a count of two pages.
    for (int i = 0; i < 4; ++i)
        RunScenarioScriptStep();
    ASSERT_EQ(SavePoints().pages, 2);
    // The snapshot was captured in the first step, but the slot is written here, at page 2, and
    // that is the position the load must return to.
    ASSERT_EQ(flow.SaveGameData(SaveId(12), true), 0);
    RunScenarioScriptStep();  // the game goes on past the save
    EXPECT_EQ(SavePoints().pages, 3);

    // The replay runs from the label through page 1 and the choice and stops at page 2, although
    // the game had gone on to page 3.
    ASSERT_EQ(flow.LoadGameData(LoadId(12)), 0);
    EXPECT_EQ(SavePoints().pages, 2);
    EXPECT_FALSE(SavePoints().replaying);
    // The first 1 is the live choice and the second the replayed one; the replay has used one
    // record.
    EXPECT_EQ(ChosenResults(), (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(ScenarioChoices().replay_position, 1u);
    ASSERT_NE(GetScriptEngine(), nullptr);
    EXPECT_STREQ(GetScriptName(0), "top");
    EXPECT_EQ(flow.Snapshot(0).header.Title(), u"Round");

    // The static, the hooks and the link port all lead to objects local to this test, so they are
    // taken out before those objects are destroyed.
    RoundTripFlow() = nullptr;
    port_testing::ReplacePort<SaveLoadPort>(nullptr);
    ResetPortsForTesting();
    ResetScenarioChoicesForTesting();
    ResetScenarioForTesting();
}

}  // namespace

}  // namespace save_flow_test
