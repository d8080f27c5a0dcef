// Save points, the load replay, the skip to the next choice and the state
// dump, with a scenario script run by the real script host, the real choice
// port and save points, the scenario's music on a recording window and its
// sounds on an offline mixer.

#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/process.h"
#include "app/settings.h"
#include "base/trans_code.h"
#include "device/sound/direct_sound.h"
#include "device/sound/ds_sound.h"
#include "device/sound/music_player.h"
#include "device/sound_byname_fixture.h"
#include "gamedata/common/script_variables.h"
#include "script/host/scenario_link.h"
#include "script/host/script_engine.h"
#include "script/host/script_run.h"
#include "script/host/script_stack.h"
#include "script/host_fakes.h"
#include "script/layers/save_snapshot.h"
#include "script/menus/frame_menu.h"
#include "script/port_fakes.h"
#include "script/save_points.h"
#include "script/scenario_choices.h"
#include "script/scenario_links.h"
#include "script/scenario_page.h"
#include "script/scenario_reset.h"
#include "script/stage/scenario_music.h"
#include "script/stage/scenario_voices.h"
#include "script/state/scenario_state.h"
#include "script_fixture.h"
#include "support/file_tree.h"

namespace {

using Lines = std::vector<std::string>;

std::u16string Wide(const char* text) {
    return TRANS_CODE::Utf8ToWideString(std::u8string_view(reinterpret_cast<const char8_t*>(text)));
}

// What the script saw and did.
struct Observed {
    // Both values are read back from the script variables after a choice, so a live decision and a
    // replayed record are checked through the same path.
    std::vector<std::pair<std::int32_t, std::int32_t>> selects;  // Result, Code
    std::vector<std::int32_t> links;                             // Code
    std::vector<std::int32_t> caps;                              // the sound cap at each page
    ScenarioMusic* music = nullptr;
};

// The host functions are plain C functions that Lua calls without a fixture pointer, so they share
// this static. It outlives a test, and SetUp assigns a new Observed to drop what the last test
// left.
Observed& Seen() {
    static Observed seen;
    return seen;
}

int HostText(lua_State* L) {
    QueueMessageText(Wide(luaL_checkstring(L, 1)));
    return 0;
}

// A page end; without a device the text is not laid out, so the page that
// the window would show is marked here.
int HostPage(lua_State* L) {
    EndPage(static_cast<std::int32_t>(luaL_checknumber(L, 1)), false, 0.0);
    Scenario().Current().page_counter = 1;
    // Samples the sound ceiling while the script is still inside the page step. This is how a test
    // can tell that a replay was muted at that moment and not just before or after; without a
    // DirectSound object the entry is 0, so the list still has one entry for each page.
    Seen().caps.push_back(g_DirectSound ? g_DirectSound->master_ceiling : 0);
    return 0;
}

// `_select` with two rows; the reader decides `row` (live) or the record
// does (replay).
int HostSelect(lua_State* L) {
    const auto id = static_cast<std::int32_t>(luaL_checknumber(L, 1));
    const auto row = static_cast<std::int32_t>(luaL_checknumber(L, 2));
    const std::vector<std::string> rows = {"yes", "no"};
    // Sampled before SelectChoice runs, so the branch below follows the state in which the choice
    // was met.
    const bool replaying = ChoiceReplayInUse().Replaying();
    SelectChoice(id, false, 0, rows);
    if (!replaying) {
        // The reader's decision, as the menu's handler makes it.
        DeleteAllMenus();
        // A live SelectChoice leaves its menu open and the choice pending, and no reader is there
        // to close it. Removing the menu and clearing this flag lets the script go on. Then the
        // result is written as a decision would: select(7, 1) gives Result 1, Code 11 and the
        // record {1, 11}.
        ScenarioChoices().selecting = false;
        SetScriptVar("Result", row);
        SetScriptVar("Code", row + 10);
        AppendChoiceRecord(row, row + 10);
    }
    // The variables are recorded rather than `row`, because in a replay their values come from the
    // choice record and not from the script's arguments.
    Seen().selects.emplace_back(GetScriptVar("Result"), GetScriptVar("Code"));
    return 0;
}

// `_startlink`; the reader picks link 0 with `code` (live).
int HostStartLink(lua_State* L) {
    // The argument counts in a live run alone. In a replay ScriptStartLink is called instead and
    // Code is expected to come from the next record, which the tests check against {0, 42}.
    const auto code = static_cast<std::int32_t>(luaL_checknumber(L, 1));
    if (ChoiceReplayInUse().Replaying()) {
        ScriptStartLink(false, u"", u"");
    } else {
        SetScriptVar("Code", code);
        AppendChoiceRecord(0, code);
    }
    Seen().links.push_back(GetScriptVar("Code"));
    return 0;
}

int HostPlayMusic(lua_State* L) {
    Seen().music->PlayScenarioMusic(static_cast<std::int32_t>(luaL_checknumber(L, 1)), 0, 100);
    return 0;
}

int HostStopMusic(lua_State*) {
    Seen().music->StopScenarioMusic();
    return 0;
}

int HostPlaySound(lua_State* L) {
    // The second argument is the name the sound can later be found by, and the third asks for a
    // loop: playsound("se001", "rain", 1) starts a loop that FindByName(u"rain") returns, while
    // playsound("se002", "", 0) is a nameless one-shot.
    Seen().music->PlaySound(Wide(luaL_checkstring(L, 1)), Wide(luaL_checkstring(L, 2)), 100,
                            static_cast<std::int32_t>(luaL_checknumber(L, 3)));
    return 0;
}

int HostSave(lua_State* L) {
    ScriptSave(Wide(luaL_checkstring(L, 1)), luaL_checkstring(L, 2), false);
    return 0;
}

// The names here are the ones kStory calls, so the registrar has to be added before
// InitScriptEngine creates the Lua state. A name missing here would show up as a script error in
// the middle of a step.
void RegisterHost(lua_State* state) {
    lua_register(state, "text", HostText);
    lua_register(state, "page", HostPage);
    lua_register(state, "select", HostSelect);
    lua_register(state, "startlink", HostStartLink);
    lua_register(state, "playmusic", HostPlayMusic);
    lua_register(state, "stopmusic", HostStopMusic);
    lua_register(state, "playsound", HostPlaySound);
    lua_register(state, "save", HostSave);
}

// The script "story": each label is a list of steps, one per script step;
// "r" at the end of a list returns from the label.
constexpr char kStory[] = R"(
local R = {}
R.top = {
  function() save("Chapter 1", "") end,
  function() playmusic(5) text("one") page(1) end,
  function() select(7, 1) end,
  function() playsound("se002", "", 0) playsound("se001", "rain", 1) text("two") page(2) end,
  function() startlink(42) end,
  function() playmusic(7) playmusic(7) text("three") page(3) end,
  function() text("four") page(4) end,
}
R.quiet = {
  function() playmusic(5) text("one") page(1) end,
  function() stopmusic() text("two") page(2) end,
  function() text("three") page(3) end,
}
R.short = {
  function() text("one") page(1) end,
  "r",
}
R.stuck = {}
R.choice = {
  function() text("one") page(1) end,
  function() playmusic(9) text("two") page(2) end,
  function() select(3, 0) end,
  function() text("three") page(3) end,
}
local n = 0
function _story_jump_(label) n = 0 end
function _story_exist_(label) return R[label] ~= nil end
function _story_loop_(label)
  n = n + 1
  local step = R[label][n]
  if step == "r" then return "r" end
  if step then step() end
  return nil
end
)";

// The scenario's page leave before each script step, as the scenario
// process does it: the page shown is left.
class PageLeavingLink final : public ScenarioLink {
public:
    // Marks the shown page as left, so that the next step can run. With the stop flag set, the
    // request is raised while page 1 is being left, before the step that follows it; the replay is
    // then expected to go on to the next message and end there.
    void LeavePageBeforeStep() override {
        MessageSlot& slot = Scenario().Current();
        if (slot.HoldsPage()) {
            slot.page_counter = -1;
            // As `InterruptSkip` would, from the script after the first page.
            if (stop_after_first_page)
                Scenario().replay_stop_request = true;
        }
    }
    bool stop_after_first_page = false;
};

// One thing the music player did to its window. The text holds the file for MUSIC_START and the
// marker "stop" for a stop; for other messages it stays empty.
struct Sent {
    std::uint32_t message = 0;
    std::u16string text;
};

// Stands in for the music window: it reports that it exists and plays nothing, and notes each
// message in the fixture's list. It holds that list by reference, so the list must outlive the
// ScenarioMusic that owns this sink.
class MusicWindow final : public ScenarioMusicSink {
public:
    explicit MusicWindow(std::vector<Sent>& sent) : sent_(sent) {}
    bool Exists() override { return true; }
    bool Playing() override { return false; }
    std::int32_t Mode() override { return 1; }
    LRESULT Send(std::uint32_t message, WPARAM, LPARAM lparam) override {
        Sent s{message, {}};
        // Only for this message is the parameter read as a pointer to a string. The text is copied
        // at once, so the list does not depend on how long the sender keeps its buffer.
        if (message == MUSIC_START)
            s.text = reinterpret_cast<const char16_t*>(lparam);
        sent_.push_back(s);
        return 0;
    }
    void StartFade(std::uint32_t, std::int32_t) override {}
    void KillFade() override {}
    // Message 0 with a marker text keeps stops in the same ordered list as the starts, which lets
    // MusicStoppedLast compare the last entry alone.
    void Stop() override { sent_.push_back({0, u"stop"}); }

private:
    std::vector<Sent>& sent_;
};

class SavePointTest : public byname_testing::ByName {
protected:
    // Builds the state in layers: resets first, then the fakes, then the real choice and save
    // point code over them. Files are written last, but before a test calls Enter, which is when
    // the engine starts and the story is entered.
    void SetUp() override {
        ByName::SetUp();
        saved_settings_ = Settings;
        Settings = DefaultShellSettings();
        script_testing::ResetScriptHost();
        ResetScenarioForTesting();
        ResetScenarioChoicesForTesting();
        GetScriptVariableTable().clear();
        fakes_.Install();
        // The fakes have been installed just before, so the choice port is emptied and then filled
        // by InstallScenarioChoices. That way the tests run the real choice code whatever the
        // fakes put in this slot.
        InstallPort<ChoicePort>(nullptr);
        InstallScenarioChoices();
        InstallSavePoints();
        music_ = std::make_unique<ScenarioMusic>(std::make_unique<MusicWindow>(sent_));
        SetScenarioMusicForTesting(music_.get());
        Seen() = Observed{};
        // Must follow the assignment above, which sets the pointer back to null; playmusic,
        // stopmusic and playsound use it without a check.
        Seen().music = music_.get();
        port_testing::ReplacePort<ScenarioLink>(&link_);
        AddScriptHostExtensionRegistrar(RegisterHost);
        // The global script defines `reload` and `init` as empty functions, so starting the engine
        // adds no behaviour of its own to a test.
        WriteText("script/_global.scb", "function reload() end\nfunction init() end\n");
        WriteText("script/story.scb", kStory);
        WriteSound("sound/se001.wav", 500, 44100);
        WriteSound("sound/se002.wav", 500, 44100);
        // Tracks 5, 7 and 9 are the ones kStory plays. A track number is looked up under a
        // two-digit name, so playmusic(7) is expected to send a path containing bgm07a.
        WriteSound("music/bgm05a.wav", 500, 441);
        WriteSound("music/bgm07a.wav", 500, 441);
        WriteSound("music/bgm09a.wav", 500, 441);
    }
    void TearDown() override {
        // The loop relies on the destructor of a process taking it off the stack. Tests that push
        // one with `new CProcess` leave it to be freed here.
        while (!CProcess::GetStack().empty())
            delete CProcess::GetStack().back();
        script_testing::ResetScriptHost();
        // The global pointer is cleared before the object is destroyed, so nothing can reach the
        // music through it in the later resets.
        SetScenarioMusicForTesting(nullptr);
        music_.reset();
        ResetPortsForTesting();
        ResetScenarioChoicesForTesting();
        ResetScenarioForTesting();
        GetScriptVariableTable().clear();
        Settings = saved_settings_;
        ByName::TearDown();
    }

    // The path cache is dropped after each write, so a script written or replaced after an earlier
    // lookup is still found by the next one.
    void WriteText(const std::string& relative, const std::string& text) {
        folder_.Write(relative, ToBytes(text));
        platform::invalidate_path_cache();
    }

    // The engine with "story" entered at `label`, as a load leaves it.
    void Enter(const char* label) {
        // A failed ASSERT in a helper returns from the helper and not from the test: the failure
        // is recorded, but the lines after Enter still run. An engine has to be present before
        // GetScriptEngine can be used on the next lines.
        ASSERT_TRUE(InitScriptEngine());
        const std::u16string path = CreateFileNameA(6, "story");
        ASSERT_TRUE(ExecScript(GetScriptEngine(), path.c_str(), label));
    }

    // The music starts sent to the window, by file name.
    std::vector<std::u16string> MusicStarts() const {
        // Order is kept and repeats are not merged, so the size of the result is the number of
        // starts the window really received.
        std::vector<std::u16string> starts;
        for (const Sent& s : sent_)
            if (s.message == MUSIC_START)
                starts.push_back(s.text);
        return starts;
    }
    bool MusicStoppedLast() const { return !sent_.empty() && sent_.back().text == u"stop"; }

    static bool Playing(const char16_t* name) {
        // An unknown name counts as not playing, so a sound that was never created and one that
        // has ended look the same here.
        DSSound* sound = DSSound::FindByName(name);
        return sound && (sound->GetStatus() & DSBSTATUS_PLAYING) != 0;
    }

    scenario_testing::FakeNeighbours fakes_;
    PageLeavingLink link_;
    // Declared before `music_`, whose window refers to it. Members are destroyed in reverse order,
    // so the list outlives the window even without TearDown.
    std::vector<Sent> sent_;
    std::unique_ptr<ScenarioMusic> music_;
    ShellSettings saved_settings_;
    file_testing::LogLines log_;
};

// Follows label "top" from its start to page 3: music 5 and page 1, the choice, two sounds and
// page 2, the link, music 7 twice and page 3. The step with page 4 must not run.
TEST_F(SavePointTest, TheLoadReplayRunsUnseenToTheSavedPage) {
    Enter("top");
    // These are the same pairs a live run would produce, so the values alone do not prove a
    // replay. The proof is further down: both records were consumed and none was added, while a
    // live decision would have appended its own.
    ScenarioChoices().records = {{1, 11}, {0, 42}};
    // On entry this is the page to reach. The replay counts pages afresh, so the 3 found
    // afterwards is a new count and not this value left alone.
    SavePoints().pages = 3;
    // A value other than 0 or the muted -10000, so the check after the replay can tell a restored
    // cap from a default one.
    DSSound::SetAttenuationCap(-300);
    music_->SetRestart();  // as the load leaves it
    EXPECT_TRUE(LoadReplay());

    // Three pages, the two recorded decisions fed back in order.
    EXPECT_EQ(SavePoints().pages, 3);
    EXPECT_FALSE(SavePoints().replaying);
    EXPECT_EQ(SavePoints().target, 0);
    EXPECT_EQ(Seen().selects, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 11}}));
    EXPECT_EQ(Seen().links, std::vector<std::int32_t>{42});
    EXPECT_EQ(ScenarioChoices().replay_position, 2u);
    // The `_save` at the label was ignored: the records stay.
    EXPECT_EQ(ScenarioChoices().records.size(), 2u);
    // Only the last page went into the history.
    EXPECT_EQ(fakes_.commits, 3);
    EXPECT_EQ(fakes_.recorded_commits, 1);
    // Muted during, restored after.
    EXPECT_EQ(Seen().caps, (std::vector<std::int32_t>{-10000, -10000, -10000}));
    EXPECT_EQ(g_DirectSound->master_ceiling, -300);
    // The music asked for twice plays once, at the end, with the last track.
    ASSERT_EQ(MusicStarts().size(), 1u);
    // The window gets a path, so the track name is searched for within it rather than compared
    // whole.
    EXPECT_NE(MusicStarts()[0].find(u"bgm07a"), std::u16string::npos);
    // The one-shot stayed silent; the loop plays again.
    EXPECT_EQ(g_DirectSound->sounds.size(), 1u);
    EXPECT_TRUE(Playing(u"rain"));
    ASSERT_EQ(music_->Loops().size(), 1u);
    // The cap belongs to the sound class and not to this fixture, and SavePointTest's own TearDown
    // does not reset it, so the test puts it back.
    DSSound::SetAttenuationCap(0);
}

// The request is raised when page 1 is left. The choice step and the step of page 2 still run, and
// page 2 is the next message, so the replay ends at 2 of the 3 pages asked for.
TEST_F(SavePointTest, AStopRequestOfTheScriptEndsTheReplayAtTheNextMessage) {
    Enter("top");
    ScenarioChoices().records = {{1, 11}, {0, 42}};
    SavePoints().pages = 3;
    // A request left from before the replay does not cut it short.
    Scenario().replay_stop_request = true;
    link_.stop_after_first_page = true;
    EXPECT_TRUE(LoadReplay());
    link_.stop_after_first_page = false;

    EXPECT_EQ(SavePoints().pages, 2);
    EXPECT_FALSE(SavePoints().replaying);
    EXPECT_FALSE(Scenario().replay_stop_request);
    // The message it stopped at is the one shown and recorded.
    EXPECT_EQ(fakes_.commits, 2);
    EXPECT_EQ(fakes_.recorded_commits, 1);
    const Lines lines = log_.Lines();
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "LoadReplay: stopped by the script at page 2 of 3"),
        lines.end());
}

// Channel 1 holds a line and channel 2 holds none. After the replay the first is enabled and the
// second is not, so the test separates channels that have something to play from ones that merely
// exist.
TEST_F(SavePointTest, BackgroundVoiceChannelsWithLinesPlayAgainAfterTheReplay) {
    InstallPort<VoicePort>(nullptr);
    InstallScenarioVoices();
    auto& channels = InstalledScenarioVoices()->Channels();
    channels[1] = std::make_unique<BackVoicePlayer>(RandomState128{1, 2, 3, 4});
    channels[1]->lines = {{u"v001", 100}};
    channels[2] = std::make_unique<BackVoicePlayer>(RandomState128{5, 6, 7, 8});
    Enter("quiet");
    SavePoints().pages = 1;
    EXPECT_TRUE(LoadReplay());
    EXPECT_TRUE(channels[1]->enabled);
    EXPECT_FALSE(channels[2]->enabled);
    // The channels belong to the installed voices object and not to the fixture, so the test
    // empties them itself before teardown.
    channels.clear();
}

// Label "quiet" starts track 5 on page 1 and stops it on page 2, and page 3 has no music call. The
// restart asked for beforehand must therefore find nothing to play: no start reaches the window,
// and MusicNo is 0.
TEST_F(SavePointTest, MusicStoppedDuringTheReplayStaysStopped) {
    Enter("quiet");
    SavePoints().pages = 3;
    music_->SetRestart();
    EXPECT_TRUE(LoadReplay());
    EXPECT_TRUE(MusicStarts().empty());
    EXPECT_TRUE(MusicStoppedLast());
    EXPECT_EQ(GetScriptVar("MusicNo"), 0);
}

TEST_F(SavePointTest, NothingToReplayOrNoEngine) {
    // Has to come before Enter, which creates the engine.
    EXPECT_FALSE(LoadReplay());  // no engine
    Enter("top");
    SavePoints().pages = 0;
    EXPECT_TRUE(LoadReplay());
    // No page end was recorded, so with a target of 0 LoadReplay reports success without running
    // the story up to a page.
    EXPECT_TRUE(Seen().caps.empty());
    EXPECT_EQ(GetScriptEngine()->stack.size(), 1u);
}

// "short" shows one page and then returns "r", so the count stops at 1. "stuck" has an empty step
// list, so each step does nothing and no page comes; the step limit is what ends that replay, with
// a count of 0.
TEST_F(SavePointTest, AScriptThatEndsOrStopsPagingEndsTheReplayWithALogLine) {
    struct Case {
        const char* label;
        const char* logged;
        std::int32_t pages;
    };
    const Case cases[] = {
        {"short", "LoadReplay: the script ended before the saved position", 1},
        {"stuck", "LoadReplay: no page after 10000 script steps; the replay stops", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        script_testing::ResetScriptHost();
        // The link and the registrar are put in again after the host reset, so each case starts
        // its engine with the same neighbours as the first.
        port_testing::ReplacePort<ScenarioLink>(&link_);
        AddScriptHostExtensionRegistrar(RegisterHost);
        Enter(c.label);
        SavePoints().pages = 3;
        DSSound::SetAttenuationCap(-200);
        EXPECT_TRUE(LoadReplay());
        EXPECT_EQ(SavePoints().pages, c.pages);
        EXPECT_FALSE(SavePoints().replaying);
        EXPECT_EQ(g_DirectSound->master_ceiling, -200);
        const Lines lines = log_.Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.logged);
    }
    DSSound::SetAttenuationCap(0);
}

TEST_F(SavePointTest, AScriptErrorEndsTheReplay) {
    // Replaces the story before Enter loads it. The exist function answers true for any label, so
    // entering succeeds and the error is raised only when a step runs.
    WriteText("script/story.scb",
              "function _story_jump_(l) end\nfunction _story_exist_(l) return true end\n"
              "function _story_loop_(l) error('broken') end\n");
    Enter("top");
    SavePoints().pages = 2;
    EXPECT_TRUE(LoadReplay());
    EXPECT_FALSE(SavePoints().replaying);
    EXPECT_EQ(log_.Lines().back(), "LoadReplay: a script error stopped the replay");
    // The error counter is global, so the error provoked here is taken back and does not count in
    // later tests.
    ScriptErrorCount() = 0;
}

TEST_F(SavePointTest, SaveMakesASavePointAtTheOuterLabelOnly) {
    struct Taken {
        std::u16string title;
        bool has_label = false;
        std::string label;
        bool save_now = false;
    };
    // Static so that the lambda below can use it without a capture; a lambda with a capture could
    // not be converted to a plain function pointer. Being static it also keeps its content when
    // the test is repeated, hence the clear.
    static std::vector<Taken> taken;
    taken.clear();
    host_testing::SaveLoadFunctions hooks;
    hooks.take_snapshot = [](const char16_t* title, const char* label, bool save_now, bool,
                             std::int32_t) {
        // A null label and an empty one are kept apart by `has_label`. The null check is also
        // needed because a std::string must not be built from a null pointer.
        taken.push_back({title ? title : u"", label != nullptr, label ? label : "", save_now});
        return 0;
    };
    host_testing::SetSaveLoadFunctions(hooks);
    Enter("top");
    ScenarioChoices().records = {{1, 2}};
    SavePoints().pages = 5;

    SetSystemFlag(kFlagSaveEnable, true);
    // The leading asterisk is dropped from the title kept in the save point, while the snapshot
    // hook still receives "*Title" as the script gave it.
    ScriptSave(u"*Title", "scene_2", true);
    EXPECT_EQ(SavePoints().title, u"Title");
    EXPECT_EQ(SavePoints().pages, 0);
    EXPECT_TRUE(ScenarioChoices().records.empty());
    EXPECT_FALSE(SavePoints().no_label);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].title, u"*Title");
    EXPECT_EQ(taken[0].label, "scene_2");
    EXPECT_TRUE(taken[0].save_now);

    // An empty label reaches the hook as a null pointer and sets `no_label`.
    ScriptSave(u"Plain", "", false);
    EXPECT_TRUE(SavePoints().no_label);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_FALSE(taken[1].has_label);

    // Without `SaveEnable`: a save point, no snapshot.
    SetSystemFlag(kFlagSaveEnable, false);
    SavePoints().pages = 4;
    ScriptSave(u"Off", "x", false);
    EXPECT_EQ(SavePoints().pages, 0);
    EXPECT_EQ(taken.size(), 2u);

    // While replaying nothing happens.
    SetSystemFlag(kFlagSaveEnable, true);
    SavePoints().pages = 4;
    SavePoints().replaying = true;
    ScriptSave(u"During", "x", false);
    EXPECT_EQ(SavePoints().pages, 4);
    EXPECT_EQ(taken.size(), 2u);
    SavePoints().replaying = false;
    // Takes out the port that holds this test's hooks, so that they are not called afterwards.
    port_testing::ReplacePort<SaveLoadPort>(nullptr);
}

TEST_F(SavePointTest, SaveTitlesAreCutTo63UnitsWithoutSplittingAPair) {
    struct Case {
        std::u16string given;
        std::u16string kept;
    };
    const std::u16string seventy(70, u'a');
    // The emoji takes two UTF-16 units, here the 63rd and 64th. A cut at 63 would keep the first
    // half alone, so the whole pair goes and 62 units remain. In the case with an asterisk, the
    // asterisk is dropped before counting, which leaves 63 letters and not 62.
    std::u16string pair_at_cut(62, u'b');
    pair_at_cut += u"\U0001F600tail";
    const Case cases[] = {
        {seventy, std::u16string(63, u'a')},
        {u"*" + seventy, std::u16string(63, u'a')},
        {pair_at_cut, std::u16string(62, u'b')},
        {u"", u""},
        {u"*", u""},
    };
    Enter("top");
    for (const Case& c : cases) {
        ScriptSave(c.given, "x", false);
        EXPECT_EQ(SavePoints().title, c.kept);
    }
}

TEST_F(SavePointTest, ANestedSaveWritesTwoWarningsAndMakesNoSavePoint) {
    Enter("top");
    ScriptEngine* engine = GetScriptEngine();
    ScriptStackEntry inner;
    inner.path = CreateFileNameA(6, "inner");
    inner.name = u"inner";
    inner.label = "sub";
    inner.prefix = u"inner";
    // A second entry on the stack makes the save a nested one at depth 2. The warnings name the
    // inner script first and then its caller, the "story" entry made by Enter.
    engine->stack.push_back(inner);
    ScenarioChoices().records = {{1, 2}};
    SavePoints().pages = 3;
    ScriptSave(u"Title", "x", false);
    EXPECT_EQ(SavePoints().pages, 3);
    EXPECT_EQ(ScenarioChoices().records.size(), 1u);
    const Lines lines = log_.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Save: warning. save nest(2) \"inner\" [sub]");
    EXPECT_EQ(lines.back(), "                     caller \"story\" [top]");
    // Takes the hand-made entry off again, so teardown meets the stack as Enter left it.
    engine->stack.pop_back();
}

// No records are set, so the choice cannot be answered from one: select(3, 0) takes the live
// branch and gives Result 0 and Code 10. Pages 1 and 2 come before it, and page 3 behind it is not
// reached.
TEST_F(SavePointTest, TheSkipToTheNextChoiceStopsAtTheChoiceAndKeepsTheHistory) {
    Enter("choice");
    // The skip needs a scenario process on top of the stack, as the next test shows. TearDown
    // frees it.
    new CProcess("Script");
    DSSound::SetAttenuationCap(-100);
    EXPECT_TRUE(SkipToNextChoice());
    // It ran up to the choice, which ran normally (no record taken).
    EXPECT_EQ(SavePoints().pages, 2);
    EXPECT_TRUE(SavePoints().interactive_met);
    EXPECT_FALSE(SavePoints().replaying);
    EXPECT_EQ(Seen().selects, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 10}}));
    EXPECT_EQ(ScenarioChoices().replay_position, 0u);
    // Both pages were committed to the history while skipping.
    EXPECT_EQ(fakes_.recorded_commits, 2);
    EXPECT_EQ(g_DirectSound->master_ceiling, -100);
    // The new track plays once at the end.
    ASSERT_EQ(MusicStarts().size(), 1u);
    EXPECT_NE(MusicStarts()[0].find(u"bgm09a"), std::u16string::npos);
    DSSound::SetAttenuationCap(0);
}

TEST_F(SavePointTest, TheSkipToTheNextChoiceRunsOnlyWhenNothingHoldsTheScenario) {
    EXPECT_FALSE(SkipToNextChoice());  // no engine
    Enter("choice");
    EXPECT_FALSE(SkipToNextChoice());  // no scenario process on top
    new CProcess("Script");
    // Each condition is set alone and cleared again, so a refusal can be put down to that one
    // condition. `set` and `clear` are generic because every lambda has its own type.
    const auto refused = [&](const char* why, auto set, auto clear) {
        SCOPED_TRACE(why);
        set();
        EXPECT_FALSE(SkipToNextChoice());
        clear();
    };
    refused(
        "system window", [&] { fakes_.system_window = true; },
        [&] { fakes_.system_window = false; });
    refused(
        "save menu", [&] { fakes_.save_load_menu = true; }, [&] { fakes_.save_load_menu = false; });
    refused(
        "backlog", [&] { fakes_.backlog_shown = true; }, [&] { fakes_.backlog_shown = false; });
    // The flag is inverted compared with the others: a shown frame menu is `menus_hidden` being
    // false.
    refused(
        "frame menu", [&] { fakes_.menus_hidden = false; }, [&] { fakes_.menus_hidden = true; });
    refused(
        "choice", [&] { ScenarioChoices().selecting = true; },
        [&] { ScenarioChoices().selecting = false; });
    refused(
        "link mode", [&] { ScenarioLinks().link_mode = true; },
        [&] { ScenarioLinks().link_mode = false; });
    refused(
        "DisableInput", [&] { SetSystemFlag(kFlagDisableInput, true); },
        [&] { SetSystemFlag(kFlagDisableInput, false); });
    refused(
        "DisableSelSkip", [&] { SetSystemFlag(kFlagDisableSelSkip, true); },
        [&] { SetSystemFlag(kFlagDisableSelSkip, false); });
    EXPECT_EQ(SavePoints().pages, 0);
    // Succeeds with everything cleared, which shows that the refusals above came from the
    // conditions and not from something else in the setup.
    EXPECT_TRUE(SkipToNextChoice());
}

}  // namespace
