// The demo game of data/ played headless through the shell's frame function
// on the OpenGL device, with the real title screen, scenario and save code:
// the title's "New Game" starts the story, the second choice shows its
// branch, the page is saved to slot 1 ("save\save002.dat" and its
// thumbnail) and loaded again, which replays the story to the same page.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame.h"
#include "app/main_window.h"
#include "app/process.h"
#include "app/settings.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "app/window_menu.h"
#include "base/clock.h"
#include "base/files/file_kinds.h"
#include "base/files/pak_archive.h"
#include "base/files/pak_archive_testing.h"
#include "base/log.h"
#include "base/slot_commands.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gl_device_fixture.h"
#include "device/sound/music_player.h"
#include "device/text/d3d_font.h"
#include "gamedata/common/script_variables.h"
#include "menu/menu2/menu_input.h"
#include "menu/save/save_flow.h"
#include "menu/save/save_image.h"
#include "menu/save/thumbnail_record.h"
#include "menu/system/message_box.h"
#include "menu/system/save_load_window.h"
#include "menu/system/system_menu.h"
#include "menu/system/system_window.h"
#include "menu/system/system_window_port.h"
#include "menu/title/staff_roll.h"
#include "menu/title/title_screen.h"
#include "menu/title/title_script_link.h"
#include "platform/path.h"
#include "platform/win32_input.h"
#include "platform/window.h"
#include "script/api/demo_shell_fixture.h"
#include "script/api/script_api.h"
#include "script/api/title_functions.h"
#include "script/backlog/backlog.h"
#include "script/host/scenario_link.h"
#include "script/host/script_engine.h"
#include "script/host/script_run.h"
#include "script/menus/frame_menu.h"
#include "script/port_fakes.h"
#include "script/scenario_process.h"
#include "script/scenario_reset.h"
#include "script/stage/scenario_music.h"
#include "script/state/history_port.h"
#include "script/state/scenario_state.h"
#include "script/state/snapshot_port.h"
#include "script/state/system_window_port.h"
#include "support/documents_folder.h"
#include "support/temp_dir.h"
#include "support/utf16_log.h"

#include "demo_waits.h"

namespace {

using demo_testing::BuiltDataFolder;
using demo_testing::Clicks;
using demo_testing::DifferingShare;
using demo_testing::Narrow;

using scenario_testing::FakeNeighbours;

// The music window as the scenario drives it: the files it was told to
// start.
class RecordingMusic : public ScenarioMusicSink {
public:
    bool Exists() override { return true; }
    bool Playing() override { return playing; }
    std::int32_t Mode() override { return 1; }
    LRESULT Send(std::uint32_t message, WPARAM, LPARAM lparam) override {
        if (message == MUSIC_START) {
            started.emplace_back(reinterpret_cast<const char16_t*>(lparam));
            playing = true;
        } else if (message == MUSIC_STOP) {
            playing = false;
        }
        return 0;
    }
    void StartFade(std::uint32_t, std::int32_t) override {}
    void KillFade() override {}
    void Stop() override { playing = false; }

    std::vector<std::u16string> started;
    bool playing = false;
};

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

// Whether the rectangle holds a near-white pixel (text).
bool HasWhite(const gfx::Image& image, int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const std::uint32_t p = image.pixels[static_cast<std::size_t>(y) * image.width +
                                                 static_cast<std::size_t>(x)];
            if (((p >> 16) & 0xFF) > 220 && ((p >> 8) & 0xFF) > 220 && (p & 0xFF) > 220)
                return true;
        }
    }
    return false;
}

class DemoGameTest : public demo_testing::DemoShellTest {
protected:
    void SetUp() override {
        const std::filesystem::path data = BuiltDataFolder();
        if (!std::filesystem::exists(data / "script.pak") ||
            !std::filesystem::exists(data / "data.pak"))
            GTEST_SKIP() << "the demo data has not been built in " << data;
        ASSERT_NO_FATAL_FAILURE(OpenShell(data));
        Settings.TextSpeed = 12;  // every page shows at once
        services_.Install();
        InstallPort<VoicePort>(nullptr);
        InstallPort<HistoryPort>(nullptr);
        InstallPort<SnapshotPort>(nullptr);
        InstallPort<FrameMenuPort>(nullptr);
        InstallPort<ChoicePort>(nullptr);
        auto sink = std::make_unique<RecordingMusic>();
        music_sink_ = sink.get();
        music_ = std::make_unique<ScenarioMusic>(std::move(sink));
        tavrin::api::InstallScriptApi();
        tavrin::api::InstallScenarioEngine();
        SetScenarioMusicForTesting(music_.get());
        InstallSaveFlowHooks();
        ProgramSaveFlow().RefreshSaveSlots(true);  // this test's empty save folder
        InstallPort<SystemWindowPort>(nullptr);    // the program's, below
        menu2::InstallSystemWindowPorts();

        // The title as the program makes it, its pointer and sounds the
        // test's.
        TitlePorts ports = DefaultTitlePorts();
        ports.pointer = [this](POINT* at) {
            *at = pointer_;
            return true;
        };
        ports.warp_pointer = [this](POINT at) { pointer_ = at; };
        ports.play_sound = [this](const char* name) { sounds_.emplace_back(name); };
        title_ = std::make_unique<TitleScreen>(std::move(ports));
        staff_roll_ = std::make_unique<StaffRollScreen>();
        title_link_ = std::make_unique<TitleScriptLink>(*title_, *staff_roll_);
        InstallPort<tavrin::api::TitleScriptPort>(title_link_.get());
        StartEntryScript("top");
        started_ = true;
    }

    void TearDown() override {
        if (!started_)
            return;
        PrintLogOnFailure();
        title_->ReleaseProcess();
        ShellHooks().script.shutdown_scenario();
        InstallPort<tavrin::api::TitleScriptPort>(nullptr);
        title_link_.reset();
        staff_roll_.reset();
        title_.reset();
        ShutdownScriptEngine();
        InstallPort<ScenarioLink>(nullptr);
        ResetPortsForTesting();
        SetScenarioInputSource(nullptr);
        SetScenarioMusicForTesting(nullptr);
        ResetScenarioForTesting();
        ResetFrameMenusForTesting();
        menu2::ResetSystemWindowsForTesting();
        CloseShell();
    }

    // A new title's fade-in (the title shown before, if any, goes first),
    // however long the archives take to open on a busy machine.
    void TitleFrames() {
        EXPECT_TRUE(FramesUntil([this] { return !demo_testing::TitleSettled(*title_); },
                                demo_testing::kTitleFrameLimit))
            << "no new title came";
        EXPECT_TRUE(FramesUntil([this] { return demo_testing::TitleSettled(*title_); },
                                demo_testing::kTitleFrameLimit))
            << "the title's buttons never settled";
    }

    // Frames until the story waits for the reader on its page `page` (1 the
    // first since the story started) or a later one.
    bool UntilThePageWaits(std::size_t page = 1) {
        return FramesUntil(
            [page] { return demo_testing::PageWaits() && GetBacklog().Count() >= page; },
            demo_testing::kStateFrameLimit);
    }
    // Frames until the loaded game waits on the branch's page it was saved
    // at, its picture settled.
    void UntilTheSavedPageWaits() {
        FramesUntil(
            [] {
                return demo_testing::PageWaits() && GetBacklog().Count() >= 1 &&
                       GetBacklog().History().back()->lines.at(0) == kBranchPage;
            },
            demo_testing::kStateFrameLimit);
        UntilTheScreenIsStill();
    }
    bool UntilTheScreenIsStill() {
        return demo_testing::UntilTheScreenIsStill([this] { Frames(1); });
    }

    // A left click, taken at the next frame.
    void Click() {
        Clicks().left_triggered = true;
        Frames(1);
    }

    // A message at the pointer for the running title, handed to the top
    // process as the main window does (a system window's process when one
    // lies over the title).
    void ToTitle(std::uint32_t message, POINT at) {
        pointer_ = at;
        ASSERT_NE(title_->Process(), nullptr);
        const std::intptr_t lparam = (static_cast<std::intptr_t>(at.y) << 16) | (at.x & 0xFFFF);
        CProcess::Top()->HandleMessage(window_, message, message == WM_LBUTTONDOWN ? 1 : 0, lparam);
    }

    // Delivers the posted window messages (commands of the main menu and
    // of the scripts) as the message loop does.
    void Pump() {
        platform::window::message m;
        while (platform::window::peek_message(&m, true))
            platform::window::dispatch_message(m);
    }

    // Answers the first open message box (6 Yes, 1 OK).
    void Answer(int code) {
        const auto box = std::dynamic_pointer_cast<menu2::messagebox_t>(menu2::FirstMessageBox());
        ASSERT_NE(box, nullptr) << "no message box is open";
        box->answer(code);
        // `box` is held: another box can not take its address.
        FramesUntil([&box] { return menu2::FirstMessageBox() != box; },
                    demo_testing::kStateFrameLimit);
    }

    // From the start to the title, "New Game", and the story's pages up to
    // the choice, which takes row `row`; then the first page after it.
    void PlayToTheChoice(int row) {
        TitleFrames();  // the logo and the buttons have faded in
        ASSERT_TRUE(CProcess::IsTop("Title"));
        ToTitle(WM_MOUSEMOVE, kNewGame);
        ToTitle(WM_LBUTTONDOWN, kNewGame);
        ToTitle(WM_LBUTTONUP, kNewGame);
        UntilThePageWaits();
        ASSERT_TRUE(CProcess::IsTop("Script")) << "the story runs";
        ASSERT_EQ(GetBacklog().Count(), 1u);
        Click();
        UntilThePageWaits(2);
        Click();
        UntilThePageWaits(3);
        ASSERT_EQ(GetBacklog().Count(), 3u);
        Click();
        FramesUntil([] { return demo_testing::ChoiceOpen(); }, demo_testing::kStateFrameLimit);
        // The choice: its three rows, the cursor moved to `row` and decided
        // as the menu's keys do.
        FrameMenuState& menus = FrameMenuGlobals();
        ASSERT_NE(menus.focused, nullptr) << "the choice is open";
        CMenu& choice = *menus.focused;
        ASSERT_EQ(choice.items.size(), 3u);
        choice.MoveCursor(row);
        const std::size_t pages = GetBacklog().Count();
        choice.Notify(kMenuDecide, row);
        UntilThePageWaits(pages + 1);
    }

    // The title's "Load": the load window opens over the title.
    void PressTheTitlesLoad() {
        ToTitle(WM_MOUSEMOVE, kLoad);
        ToTitle(WM_LBUTTONDOWN, kLoad);
        ToTitle(WM_LBUTTONUP, kLoad);
        // The label runs at the title's next update and opens the window.
        FramesUntil(
            [this] {
                Pump();
                return SaveLoadWindow() != nullptr;
            },
            demo_testing::kStateFrameLimit);
        Frames(2);  // the posted messages handled
    }

    // The newest save or load window, null when none is open.
    static std::shared_ptr<menu2::save_load_menu_t> SaveLoadWindow() {
        for (const auto& w : menu2::system_window_stack())
            if (auto window = std::dynamic_pointer_cast<menu2::save_load_menu_t>(w))
                return window;
        return nullptr;
    }

    // Decides the cell of normal slot `slot` in the open save or load
    // window as its keys do: its page turned to, the grid's cursor moved
    // onto the cell (ten to a page, five rows to a column), then Decide.
    void PickSlot(std::int32_t slot) {
        const std::shared_ptr<menu2::save_load_menu_t> window = SaveLoadWindow();
        ASSERT_NE(window, nullptr) << "no save or load window is open";
        const std::shared_ptr<menu2::CMenu2> grid = window->SwitchPage(slot / 10);
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(window->current_page, slot / 10);
        const menu2::Cell cell{(slot % 10) / 5, slot % 5};
        grid->SetCursor(cell, false);
        ASSERT_EQ(grid->GetCursorCell(), cell);
        grid->FeedInput(menu2::Input_Decide, false, false);
        // The question, or the outcome box of a save that needed none.
        FramesUntil([] { return menu2::FirstMessageBox() != nullptr; },
                    demo_testing::kStateFrameLimit);
    }

    // Write root 1 of the game's file kinds: its save files.
    std::filesystem::path SaveFolder() const {
        return documents_.path() / "VelmarchWorks" / "orbelle_4_trial" / "save";
    }

    static constexpr std::u16string_view kBranchPage =
        u"Grandfather named that bright star {Aldebaran/al-DEB-a-ran}, the follower.";
    static constexpr POINT kNewGame{640, 433};
    static constexpr POINT kLoad{640, 501};

    FakeNeighbours services_;
    std::unique_ptr<ScenarioMusic> music_;
    RecordingMusic* music_sink_ = nullptr;
    std::unique_ptr<TitleScreen> title_;
    std::unique_ptr<StaffRollScreen> staff_roll_;
    std::unique_ptr<TitleScriptLink> title_link_;
    std::vector<std::string> sounds_;
    POINT pointer_{0, 0};
};

TEST_F(DemoGameTest, TheTitleShowsItsButtonsAndNewGameStartsTheStory) {
    TitleFrames();
    ASSERT_TRUE(CProcess::IsTop("Title"));
    const gfx::Image title = Screen();
    ASSERT_EQ(title.width, 1280u);
    EXPECT_TRUE(HasWhite(title, 530, 415, 750, 452)) << "\"New Game\" on its button";
    EXPECT_FALSE(HasWhite(title, 530, 300, 750, 400)) << "nothing above the buttons' row";

    ToTitle(WM_MOUSEMOVE, kNewGame);
    EXPECT_EQ(sounds_, (std::vector<std::string>{"se004"})) << "the pointer came onto a button";
    ToTitle(WM_LBUTTONDOWN, kNewGame);
    ToTitle(WM_LBUTTONUP, kNewGame);
    EXPECT_EQ(sounds_.back(), "se001");
    EXPECT_EQ(GetScriptVar("Result"), 0);
    FramesUntil([] { return CProcess::IsTop("Script"); }, demo_testing::kStateFrameLimit);
    ASSERT_TRUE(CProcess::IsTop("Script"));
    EXPECT_EQ(title_->Process(), nullptr) << "the title closed";
    UntilThePageWaits();
    ASSERT_EQ(GetBacklog().Count(), 1u);
    EXPECT_EQ(GetBacklog().History()[0]->name, u"Mira");
    ASSERT_EQ(music_sink_->started.size(), 1u);
    EXPECT_NE(music_sink_->started[0].find(u"bgm01a.wav"), std::u16string::npos);
    EXPECT_NE(Scenario().slots[0].face, nullptr) << "the speaker's face";
}

TEST_F(DemoGameTest, TheSecondChoiceIsSavedAndLoadedBackToTheSamePage) {
    PlayToTheChoice(1);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(GetScriptVar("Result"), 1);
    ASSERT_EQ(GetBacklog().Count(), 5u) << "three pages, the choice, the branch's first page";
    EXPECT_EQ(GetBacklog().History()[4]->lines.at(0),
              u"Grandfather named that bright star {Aldebaran/al-DEB-a-ran}, the follower.");
    UntilTheScreenIsStill();
    const gfx::Image before = Screen();

    // Slot 1, as the window menu's "Save" item of slot 2 asks.
    ASSERT_EQ(ProgramSaveFlow().SaveGameData(SaveSlotCommandId(1), true), 0);
    const std::vector<std::uint8_t> file = ReadBytes(SaveFolder() / "save002.dat");
    ASSERT_GE(file.size(), 12u);
    EXPECT_EQ(file[0] | file[1] << 8, 0x465A);
    EXPECT_EQ(file[2] | file[3] << 8, 1);
    EXPECT_EQ(file.size(), 12u + U32(file, 8));
    SaveSnapshot saved;
    ASSERT_TRUE(ReadSaveFileBytes(file, 1252, &saved));
    EXPECT_EQ(saved.header.version, 6u);
    EXPECT_EQ(saved.header.marker, 0xFFFFFFFFu);
    EXPECT_STREQ(saved.header.product_name.data(), "orbelle_4");
    EXPECT_EQ(std::u16string(saved.header.title.data()), u"Chapter 1");
    EXPECT_STREQ(saved.header.script_name.data(), "demo");
    EXPECT_STREQ(saved.header.label.data(), "chapter1");
    const auto block = saved.ScriptBlock();
    const std::string variables(block.begin(), block.end());
    EXPECT_EQ(variables.substr(0, 4), "SCR ");
    EXPECT_NE(variables.find("Lamp"), std::string::npos) << "the save point's variable";
    EXPECT_EQ(variables.find("Result"), std::string::npos) << "set after the save point";
    EXPECT_FALSE(saved.Document().empty());
    const auto resume = ParseResumeBlock(saved.resume);
    ASSERT_TRUE(resume.has_value());
    EXPECT_EQ(resume->step_count, 4u) << "pages since the save point";
    EXPECT_EQ(resume->entries, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1u, 1u}}));

    const std::vector<std::uint8_t> thumb = ReadBytes(SaveFolder() / "save002.bmp");
    ThumbnailFile record;
    EXPECT_EQ(ReadThumbnailFile(thumb, 1u, 1252, &record), ThumbnailProblem::kNone);
    EXPECT_EQ(record.record.version, 3u);
    EXPECT_NE(record.record.text.find(u"Aldebaran"), std::u16string::npos)
        << Narrow(record.record.text);

    // Load it back: the story restarts at the save point and replays to the
    // saved page with the recorded choice; the music starts once.
    music_sink_->started.clear();
    ASSERT_EQ(ProgramSaveFlow().LoadGameData(LoadSlotCommandId(1)), 0);
    UntilTheSavedPageWaits();
    EXPECT_TRUE(CProcess::IsTop("Script"));
    EXPECT_EQ(GetScriptVar("Result"), 1);
    EXPECT_EQ(music_sink_->started.size(), 1u);
    ASSERT_GE(GetBacklog().Count(), 1u);
    EXPECT_EQ(GetBacklog().History().back()->lines.at(0),
              u"Grandfather named that bright star {Aldebaran/al-DEB-a-ran}, the follower.");
    EXPECT_TRUE(Scenario().page.events.AllMessageEventsDone()) << "the text is complete";
    EXPECT_LT(DifferingShare(Screen(), before, 24), 0.02) << "the page looks as it did";
}

TEST_F(DemoGameTest, TheMainMenuSavesAndTheTitlesLoadBringsThePageBack) {
    PlayToTheChoice(1);
    ASSERT_FALSE(HasFailure());
    UntilTheScreenIsStill();
    const gfx::Image before = Screen();

    // File, Save, the slot listed second: an empty slot saves without a
    // question, then the outcome box.
    platform::window::post_message(window_, WM_COMMAND, SaveSlotCommandId(1), 0);
    Pump();
    EXPECT_TRUE(std::filesystem::exists(SaveFolder() / "save002.dat"));
    EXPECT_TRUE(std::filesystem::exists(SaveFolder() / "save002.bmp"));
    Answer(1);
    EXPECT_EQ(menu2::FirstMessageBox(), nullptr);

    // Back to the title (File, Return to Title: the question, Yes), then its
    // "Load": the load window, the slot's cell with its thumbnail, the
    // question, Yes, and the saved page again.
    platform::window::post_message(window_, WM_COMMAND, kCmdReturnToTitle, 0);
    Pump();
    FramesUntil([] { return menu2::FirstMessageBox() != nullptr; }, demo_testing::kStateFrameLimit);
    Answer(6);
    Pump();
    TitleFrames();
    ASSERT_TRUE(CProcess::IsTop("Title"));
    EXPECT_EQ(GetBacklog().Count(), 0u);
    PressTheTitlesLoad();
    {
        const std::shared_ptr<menu2::save_load_menu_t> load = SaveLoadWindow();
        ASSERT_NE(load, nullptr) << "the load window";
        EXPECT_EQ(load->save_load_mode(), 0);
        EXPECT_TRUE(CProcess::IsTop("SystemMenu")) << "the window's process";
        EXPECT_NE(title_->Process(), nullptr) << "the title stays under the window";
        ASSERT_TRUE(load->cells().contains(1));
        EXPECT_TRUE(load->cells().at(1)->enabled);
        EXPECT_TRUE(load->cells().at(1)->pickable);
        EXPECT_NE(load->cells().at(1)->thumbnail, nullptr) << "the slot's thumbnail";
        EXPECT_NE(load->cells().at(1)->thumbnail, load->image("thumbnail_empty"));
        EXPECT_FALSE(load->cells().at(2)->enabled) << "an empty slot";
    }
    PickSlot(1);
    ASSERT_NE(menu2::FirstMessageBox(), nullptr) << "\"Loading data.\"";
    music_sink_->started.clear();
    Answer(6);
    Pump();
    UntilTheSavedPageWaits();
    EXPECT_EQ(SaveLoadWindow(), nullptr) << "the load window closed";
    EXPECT_TRUE(menu2::system_window_stack().empty());
    EXPECT_TRUE(CProcess::IsTop("Script"));
    EXPECT_EQ(GetScriptVar("Result"), 1);
    EXPECT_EQ(music_sink_->started.size(), 1u) << "the music started once";
    ASSERT_GE(GetBacklog().Count(), 1u);
    EXPECT_EQ(GetBacklog().History().back()->lines.at(0),
              u"Grandfather named that bright star {Aldebaran/al-DEB-a-ran}, the follower.");
    EXPECT_LT(DifferingShare(Screen(), before, 24), 0.02) << "the page looks as it did";
    ASSERT_EQ(CProcess::GetStack().size(), 1u) << "the title from before the load is gone";
    EXPECT_EQ(title_->Process(), nullptr);
    EXPECT_EQ(title_->State(), nullptr) << "the title's items went with it";

    // The way back to the title works again after the load.
    platform::window::post_message(window_, WM_COMMAND, kCmdRestartScript, 0);
    Pump();
    TitleFrames();
    EXPECT_TRUE(CProcess::IsTop("Title"));
}

TEST_F(DemoGameTest, ATruncatedSaveIsNotLoadedAndTheStoryGoesOn) {
    PlayToTheChoice(1);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(ProgramSaveFlow().SaveGameData(SaveSlotCommandId(1), true), 0);
    const std::filesystem::path path = SaveFolder() / "save002.dat";
    std::vector<std::uint8_t> file = ReadBytes(path);
    file.resize(file.size() / 2);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::streamsize>(file.size()));
    }
    platform::invalidate_path_cache();
    const std::size_t pages = GetBacklog().Count();
    EXPECT_EQ(ProgramSaveFlow().LoadGameData(LoadSlotCommandId(1)), 1) << "could not be read";
    Frames(5);  // a span in which nothing may come of it
    EXPECT_TRUE(CProcess::IsTop("Script")) << "the game was not torn down";
    EXPECT_EQ(GetBacklog().Count(), pages);
    EXPECT_EQ(ReadBytes(path), file) << "the slot file is left as it was";
}

TEST_F(DemoGameTest, ATruncatedSaveLoadedFromTheTitleGivesTheFailureBoxAndTheTitle) {
    PlayToTheChoice(1);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(ProgramSaveFlow().SaveGameData(SaveSlotCommandId(1), true), 0);
    ASSERT_EQ(ProgramSaveFlow().SaveGameData(SaveSlotCommandId(2), true), 0);
    const std::filesystem::path path = SaveFolder() / "save002.dat";
    std::vector<std::uint8_t> file = ReadBytes(path);
    file.resize(file.size() / 2);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::streamsize>(file.size()));
    }
    platform::invalidate_path_cache();
    const std::vector<std::uint8_t> other = ReadBytes(SaveFolder() / "save003.dat");

    platform::window::post_message(window_, WM_COMMAND, kCmdRestartScript, 0);
    Pump();
    TitleFrames();
    ASSERT_TRUE(CProcess::IsTop("Title"));
    PressTheTitlesLoad();
    PickSlot(1);
    sounds_.clear();
    Answer(6);  // "Loading data." Yes
    Pump();
    FramesUntil([] { return menu2::FirstMessageBox() != nullptr; }, demo_testing::kStateFrameLimit);
    // "Failed to load game data.", and after it the way back to the title.
    ASSERT_NE(menu2::FirstMessageBox(), nullptr) << "the failure box";
    Answer(1);
    Pump();
    TitleFrames();
    EXPECT_TRUE(CProcess::IsTop("Title"));
    EXPECT_EQ(menu2::FirstMessageBox(), nullptr);
    EXPECT_TRUE(menu2::system_window_stack().empty()) << "the load window went with the scene";
    EXPECT_EQ(ReadBytes(path), file) << "the slot file is left as it was";
    EXPECT_EQ(ReadBytes(SaveFolder() / "save003.dat"), other) << "no other slot touched";
}

TEST_F(DemoGameTest, AnUnwritableSaveFolderGivesTheSaveFailureBox) {
    PlayToTheChoice(1);
    ASSERT_FALSE(HasFailure());
    // A file where the save folder should be: nothing can be written there
    // (the folder that holds the record of the pages read so far goes).
    std::filesystem::remove_all(SaveFolder());
    std::filesystem::create_directories(SaveFolder().parent_path());
    { std::ofstream(SaveFolder()) << "not a folder"; }
    ASSERT_TRUE(std::filesystem::is_regular_file(SaveFolder()));
    platform::invalidate_path_cache();
    platform::window::post_message(window_, WM_COMMAND, SaveSlotCommandId(1), 0);
    Pump();
    FramesUntil([] { return menu2::FirstMessageBox() != nullptr; }, demo_testing::kStateFrameLimit);
    ASSERT_NE(menu2::FirstMessageBox(), nullptr) << "the save-failure box";
    Answer(1);
    EXPECT_TRUE(CProcess::IsTop("Script")) << "the story goes on";
    EXPECT_TRUE(std::filesystem::is_regular_file(SaveFolder()));
    UntilThePageWaits();
    Click();
    UntilThePageWaits(6);
    EXPECT_GE(GetBacklog().Count(), 6u) << "the next page";
}

TEST_F(DemoGameTest, ASaveLoadsBackAfterTheGameStartsAgain) {
    PlayToTheChoice(1);
    ASSERT_FALSE(HasFailure());
    UntilTheScreenIsStill();
    const gfx::Image before = Screen();
    ASSERT_EQ(ProgramSaveFlow().SaveGameData(SaveSlotCommandId(1), true), 0);

    // The game ends and starts again over the same folders.
    TearDown();
    SetUp();
    TitleFrames();
    ASSERT_TRUE(CProcess::IsTop("Title"));
    PressTheTitlesLoad();
    PickSlot(1);
    Answer(6);
    Pump();
    UntilTheSavedPageWaits();
    EXPECT_TRUE(CProcess::IsTop("Script"));
    EXPECT_EQ(GetScriptVar("Result"), 1);
    EXPECT_EQ(music_sink_->started.size(), 1u) << "the music started once";
    ASSERT_GE(GetBacklog().Count(), 1u);
    EXPECT_EQ(GetBacklog().History().back()->lines.at(0),
              u"Grandfather named that bright star {Aldebaran/al-DEB-a-ran}, the follower.");
    EXPECT_LT(DifferingShare(Screen(), before, 24), 0.02) << "the page looks as it did";
}

TEST_F(DemoGameTest, TheTitleIgnoresThePointerUnderTheLoadWindowAndTakesItAgainAfterACancel) {
    TitleFrames();
    ASSERT_TRUE(CProcess::IsTop("Title"));
    PressTheTitlesLoad();
    std::shared_ptr<menu2::save_load_menu_t> load = SaveLoadWindow();
    ASSERT_NE(load, nullptr) << "the load window";
    EXPECT_FALSE(load->modal) << "opened by the script";
    const std::int32_t result = GetScriptVar("Result");
    EXPECT_FALSE(load->cells().at(1)->pickable) << "no save yet";

    // The title runs on under the window's process; a click where "New
    // Game" lies under the window is the window's, not the title's.
    ASSERT_TRUE(CProcess::IsTop("SystemMenu"));
    ASSERT_EQ(CProcess::GetStack().size(), 3u) << "the entry script's, the title's, the window's";
    sounds_.clear();
    ToTitle(WM_MOUSEMOVE, kNewGame);
    ToTitle(WM_LBUTTONDOWN, kNewGame);
    ToTitle(WM_LBUTTONUP, kNewGame);
    Frames(5);  // a span in which nothing may come of it
    EXPECT_TRUE(sounds_.empty());
    EXPECT_EQ(GetScriptVar("Result"), result);
    EXPECT_TRUE(CProcess::IsTop("SystemMenu"));
    EXPECT_NE(title_->Process(), nullptr);
    EXPECT_EQ(SaveLoadWindow(), load);

    // Cancel closes the window; the title runs on and takes the pointer.
    load->page_grid(load->current_page)->FeedInput(menu2::Input_Cancel, false, false);
    load.reset();
    FramesUntil([] { return SaveLoadWindow() == nullptr; }, demo_testing::kStateFrameLimit);
    EXPECT_EQ(SaveLoadWindow(), nullptr);
    EXPECT_TRUE(menu2::system_window_stack().empty());
    ASSERT_TRUE(CProcess::IsTop("Title"));
    Frames(2);  // the title's updates, which take the pointer again
    ToTitle(WM_MOUSEMOVE, kNewGame);
    ToTitle(WM_LBUTTONDOWN, kNewGame);
    ToTitle(WM_LBUTTONUP, kNewGame);
    EXPECT_EQ(sounds_.back(), "se001");
    FramesUntil([] { return CProcess::IsTop("Script"); }, demo_testing::kStateFrameLimit);
    EXPECT_TRUE(CProcess::IsTop("Script")) << "the story starts";
}

TEST_F(DemoGameTest, F6sSystemMenuOpensTheSaveWindowWhichSavesThePickedSlot) {
    PlayToTheChoice(1);
    ASSERT_FALSE(HasFailure());
    const std::size_t pages = GetBacklog().Count();

    // F6's command: the system menu over the story; its first entry, Save.
    platform::window::post_message(window_, WM_COMMAND, kCmdSystemMenu, 0);
    Pump();
    FramesUntil([] { return menu2::IsSystemMenuOpen(); }, demo_testing::kStateFrameLimit);
    ASSERT_TRUE(menu2::IsSystemMenuOpen());
    std::shared_ptr<menu2::system_menu_t> system;
    for (const auto& w : menu2::system_window_stack())
        if (auto m = std::dynamic_pointer_cast<menu2::system_menu_t>(w))
            system = m;
    ASSERT_NE(system, nullptr);
    system->menu().SetCursor(0, 0, false);
    system->menu().FeedInput(menu2::Input_Decide, false, false);
    system.reset();
    FramesUntil([] { return SaveLoadWindow() != nullptr; }, demo_testing::kStateFrameLimit);
    {
        const std::shared_ptr<menu2::save_load_menu_t> save = SaveLoadWindow();
        ASSERT_NE(save, nullptr) << "the save window";
        EXPECT_EQ(save->save_load_mode(), 1);
        EXPECT_TRUE(save->modal);
    }

    // The slot listed third, empty: saved without a question, then the
    // outcome box; the session's windows close.
    PickSlot(2);
    ASSERT_NE(menu2::FirstMessageBox(), nullptr) << "\"Game data has been saved.\"";
    Answer(1);
    EXPECT_EQ(SaveLoadWindow(), nullptr);
    EXPECT_FALSE(menu2::IsSystemMenuOpen());
    EXPECT_TRUE(menu2::system_window_stack().empty());
    EXPECT_FALSE(std::filesystem::exists(SaveFolder() / "save002.dat")) << "no other slot";
    SaveSnapshot saved;
    ASSERT_TRUE(ReadSaveFileBytes(ReadBytes(SaveFolder() / "save003.dat"), 1252, &saved));
    EXPECT_EQ(std::u16string(saved.header.title.data()), u"Chapter 1");
    EXPECT_STREQ(saved.header.label.data(), "chapter1");
    ThumbnailFile record;
    EXPECT_EQ(ReadThumbnailFile(ReadBytes(SaveFolder() / "save003.bmp"), 2u, 1252, &record),
              ThumbnailProblem::kNone);

    // The story goes on.
    EXPECT_TRUE(CProcess::IsTop("Script"));
    UntilThePageWaits();
    Click();
    UntilThePageWaits(pages + 1);
    EXPECT_GT(GetBacklog().Count(), pages) << "the next page";
}

TEST_F(DemoGameTest, ReturningToTheTitleUnderTheLoadWindowTakesTheWindowAlong) {
    PlayToTheChoice(1);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(ProgramSaveFlow().SaveGameData(SaveSlotCommandId(1), true), 0);
    platform::window::post_message(window_, WM_COMMAND, kCmdRestartScript, 0);
    Pump();
    TitleFrames();
    ASSERT_TRUE(CProcess::IsTop("Title"));

    // File, Return to Title, Yes, while the title's load window is open.
    PressTheTitlesLoad();
    ASSERT_NE(SaveLoadWindow(), nullptr);
    platform::window::post_message(window_, WM_COMMAND, kCmdReturnToTitle, 0);
    Pump();
    FramesUntil([] { return menu2::FirstMessageBox() != nullptr; }, demo_testing::kStateFrameLimit);
    Answer(6);
    Pump();
    TitleFrames();
    EXPECT_TRUE(menu2::system_window_stack().empty()) << "no window over the new title";
    ASSERT_TRUE(CProcess::IsTop("Title"));
    EXPECT_EQ(CProcess::GetStack().size(), 2u) << "the entry script's and the title's";

    // The next scene's shut-down (a load from the window opened again) goes
    // cleanly too.
    PressTheTitlesLoad();
    PickSlot(1);
    Answer(6);
    Pump();
    UntilTheSavedPageWaits();
    EXPECT_TRUE(menu2::system_window_stack().empty());
    EXPECT_TRUE(CProcess::IsTop("Script"));
    EXPECT_EQ(CProcess::GetStack().size(), 1u);
    EXPECT_EQ(GetScriptVar("Result"), 1);
}

}  // namespace
