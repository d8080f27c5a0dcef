// The demo game of data/ played as a person plays it: the pointer and the
// keys are window-system events (SDL events on its queue) that the shell's
// message loop takes, translates and hands to the input object and the
// processes, frame after frame, on the OpenGL device.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/cursor.h"
#include "app/frame.h"
#include "app/main_window.h"
#include "app/menu_tracker.h"
#include "app/process.h"
#include "app/settings.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "app/window_menu.h"
#include "base/ports.h"
#include "device/input/input_devices.h"
#include "gamedata/common/script_variables.h"
#include "menu/menu2/grid_item.h"
#include "menu/menu2/menu_frame.h"
#include "menu/save/save_flow.h"
#include "menu/system/message_box.h"
#include "menu/system/save_load_window.h"
#include "menu/system/system_menu.h"
#include "menu/system/system_window.h"
#include "menu/system/system_window_port.h"
#include "menu/title/staff_roll.h"
#include "menu/title/title_process.h"
#include "menu/title/title_screen.h"
#include "menu/title/title_script_link.h"
#include "platform/input_events.h"
#include "platform/window.h"
#include "script/api/demo_shell_fixture.h"
#include "script/api/script_api.h"
#include "script/api/title_functions.h"
#include "script/backlog/backlog.h"
#include "script/host/scenario_link.h"
#include "script/host/script_engine.h"
#include "script/host/script_run.h"
#include "script/menus/frame_menu.h"
#include "script/message/window_bar.h"
#include "script/port_fakes.h"
#include "script/scenario_process.h"
#include "script/scenario_reset.h"
#include "script/state/choice_port.h"
#include "script/state/frame_menu_port.h"
#include "script/state/history_port.h"
#include "script/state/message_slot.h"
#include "script/state/scenario_state.h"
#include "script/state/snapshot_port.h"
#include "script/state/system_window_port.h"
#include "script/state/voice_port.h"
#include "support/documents_folder.h"

namespace {

using demo_testing::BuiltDataFolder;

class DemoPlayTest : public demo_testing::DemoShellTest {
protected:
    void SetUp() override {
        const std::filesystem::path data = BuiltDataFolder();
        if (!std::filesystem::exists(data / "script.pak") ||
            !std::filesystem::exists(data / "data.pak"))
            GTEST_SKIP() << "the demo data has not been built in " << data;
        ASSERT_NO_FATAL_FAILURE(OpenShell(data));
        Settings.TextSpeed = 12;  // every page shows at once
        // The input object as the program starts it, read by the scenario.
        ASSERT_EQ(DIApplication::Initialize(window_), D3D_OK);
        DIApplication::SetMouseDevice();
        DIApplication::SetKeyboardDevice();
        SetScenarioInputSource(nullptr);
        services_.Install();
        InstallPort<VoicePort>(nullptr);
        InstallPort<HistoryPort>(nullptr);
        InstallPort<SnapshotPort>(nullptr);
        InstallPort<FrameMenuPort>(nullptr);
        InstallPort<ChoicePort>(nullptr);
        tavrin::api::InstallScriptApi();
        tavrin::api::InstallScenarioEngine();
        InstallSaveFlowHooks();
        ProgramSaveFlow().RefreshSaveSlots(true);
        InstallPort<SystemWindowPort>(nullptr);  // the program's, below
        menu2::InstallSystemWindowPorts();
        // The system windows' widgets are updated and drawn by the frame.
        menu2::InstallMenuFrameHooks();

        // The title as the program makes it; only its sounds are noted.
        TitlePorts ports = DefaultTitlePorts();
        ports.play_sound = [this](const char* name) { sounds_.emplace_back(name); };
        title_ = std::make_unique<TitleScreen>(std::move(ports));
        staff_roll_ = std::make_unique<StaffRollScreen>();
        title_link_ = std::make_unique<TitleScriptLink>(*title_, *staff_roll_);
        InstallPort<tavrin::api::TitleScriptPort>(title_link_.get());

        LoadMainAccelerators();
        ShellHooks().frame.after_frame.Add([this] {
            now_us_ += 16667;
            if (++frames_run_ >= frames_wanted_)
                platform::window::post_quit_message(0);
        });
        ASSERT_TRUE(platform::input::testing::push_focus(window_, true));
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
        ResetScenarioForTesting();
        ResetFrameMenusForTesting();
        menu2::ResetSystemWindowsForTesting();
        DIApplication::Shutdown();
        CloseShell();
        platform::input::testing::reset();
    }

    // The message loop runs `frames` frames, handling every event and
    // message that comes meanwhile.
    void Loop(int frames) {
        frames_run_ = 0;
        frames_wanted_ = frames;
        RunMessageLoop();
    }

    // The pointer moves to `at` (client pixels, the back buffer's here), as
    // the window system reports it.
    void PointTo(POINT at) {
        ASSERT_TRUE(platform::input::testing::push_mouse_motion(
            window_, at.x, at.y, at.x - pointer_.x, at.y - pointer_.y));
        pointer_ = at;
    }
    void Button(bool down) {
        ASSERT_TRUE(
            platform::input::testing::push_mouse_button(window_, 1, down, pointer_.x, pointer_.y));
    }
    void Click(POINT at) {
        PointTo(at);
        Loop(2);
        Button(true);
        Loop(2);
        Button(false);
        Loop(4);
    }
    void KeyDown(std::string_view name, bool alt = false) {
        ASSERT_TRUE(platform::input::testing::push_key(name, true, false, alt, window_));
    }
    void KeyUp(std::string_view name, bool alt = false) {
        ASSERT_TRUE(platform::input::testing::push_key(name, false, false, alt, window_));
    }
    void Press(std::string_view name) {
        KeyDown(name);
        Loop(2);
        KeyUp(name);
        Loop(2);
    }

    // The centre of the title's button with left result `result`.
    POINT TitleButton(std::int32_t result) const {
        const TitleState* state = title_->State();
        if (state) {
            for (const auto& item : state->items) {
                if (item->left_result == result) {
                    const RECT& r = item->rect;
                    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                }
            }
        }
        ADD_FAILURE() << "no title button with result " << result;
        return POINT{0, 0};
    }
    std::int32_t Hovered() const { return title_->State() ? title_->State()->hovered : -2; }
    std::int32_t LeftResult(std::int32_t item) const {
        const TitleState* state = title_->State();
        if (!state || item < 0 || static_cast<std::size_t>(item) >= state->items.size())
            return -1;
        return state->items[static_cast<std::size_t>(item)]->left_result;
    }

    // The title after its fade-in.
    void ToTheTitle() {
        Loop(120);
        ASSERT_TRUE(CProcess::IsTop("Title"));
    }

    // "New Game" clicked, the first page shown.
    void StartTheStory() {
        Click(TitleButton(0));
        Loop(80);
        ASSERT_TRUE(CProcess::IsTop("Script")) << "the story runs";
        ASSERT_EQ(GetBacklog().Count(), 1u);
    }

    // Pages turned with the pointer in the middle of the screen until the
    // choice is open.
    void ClickToTheChoice() {
        for (int i = 0; i < 10 && FrameMenuGlobals().focused == nullptr; ++i)
            Click(POINT{1100, 150});
        ASSERT_NE(FrameMenuGlobals().focused, nullptr) << "the choice is open";
    }

    // Alt+Enter as a player types it: Alt first, Return under it, Return
    // let go, then Alt.
    void AltEnter() {
        KeyDown("Left Alt", true);
        Loop(1);
        KeyDown("Return", true);
        Loop(3);
        KeyUp("Return", true);
        KeyUp("Left Alt");
        Loop(6);
    }

    // The open system menu, null when none is.
    static std::shared_ptr<menu2::system_menu_t> SystemMenu() {
        for (const auto& w : menu2::system_window_stack())
            if (auto m = std::dynamic_pointer_cast<menu2::system_menu_t>(w))
                return m;
        return nullptr;
    }

    // F6's system menu with its cursor moved down to `wanted`, taken with
    // Return.
    void ChooseInTheSystemMenu(std::int32_t wanted) {
        Press("F6");
        Loop(30);  // the menu opens
        ASSERT_TRUE(menu2::IsSystemMenuOpen());
        std::shared_ptr<menu2::system_menu_t> system = SystemMenu();
        ASSERT_NE(system, nullptr);
        const auto entry = [&system] {
            std::int32_t id = menu2::kEntryDisabled;
            const menu2::CMenu2Item* item = system->menu().CursorItem();
            return item && menu2::system_menu_t::EntryId(*item, &id) ? id : -1;
        };
        for (int i = 0; i < 7 && entry() != wanted; ++i)
            Press("Down");
        ASSERT_EQ(entry(), wanted) << "the keys reach the entry";
        system.reset();
        Press("Return");
        Loop(4);
    }

    // F6's system menu, Down to "Return to Title", Return, and Yes to the
    // question: the title after its fade-in.
    void BackToTheTitleFromTheSystemMenu() {
        ASSERT_NO_FATAL_FAILURE(ChooseInTheSystemMenu(menu2::kEntryTitle));
        ASSERT_NE(QuestionBox(), nullptr) << "the return-to-title question";
        Press("Y");
        ASSERT_NO_FATAL_FAILURE(ToTheTitle());
        EXPECT_EQ(QuestionBox(), nullptr);
        EXPECT_FALSE(menu2::IsSystemMenuOpen());
    }

    // The newest save or load window, null when none is open.
    static std::shared_ptr<menu2::save_load_menu_t> SaveLoadWindow() {
        for (const auto& w : menu2::system_window_stack())
            if (auto window = std::dynamic_pointer_cast<menu2::save_load_menu_t>(w))
                return window;
        return nullptr;
    }

    // Takes slot `slot` on the open save or load window's current page as
    // its keys do: Down until the grid's cursor is on the slot's cell (five
    // rows to a column), then Return.
    void PickSlotWithTheKeys(std::int32_t slot) {
        const std::shared_ptr<menu2::save_load_menu_t> window = SaveLoadWindow();
        ASSERT_NE(window, nullptr) << "no save or load window is open";
        ASSERT_EQ(window->current_page, slot / 10);
        const std::shared_ptr<menu2::CMenu2> grid = window->page_grid(slot / 10);
        ASSERT_NE(grid, nullptr);
        const menu2::Cell cell{(slot % 10) / 5, slot % 5};
        for (int i = 0; i < 10 && grid->GetCursorCell() != cell; ++i)
            Press("Down");
        ASSERT_EQ(grid->GetCursorCell(), cell);
        Press("Return");
    }

    // The lines of the game's log holding `text`.
    std::vector<std::string> LogLinesWith(std::string_view text) const {
        std::vector<std::string> found;
        const auto log = testing_support::read_utf16_log(dir_.path() / "game.log");
        for (const std::u16string& line : testing_support::split_crlf_lines(log.text)) {
            const std::string narrow = demo_testing::Narrow(line);
            if (narrow.find(text) != std::string::npos)
                found.push_back(narrow);
        }
        return found;
    }

    static std::shared_ptr<menu2::messagebox_t> QuestionBox() {
        return std::dynamic_pointer_cast<menu2::messagebox_t>(menu2::FirstMessageBox());
    }

    scenario_testing::FakeNeighbours services_;
    testing_support::documents_folder documents_;
    std::unique_ptr<TitleScreen> title_;
    std::unique_ptr<StaffRollScreen> staff_roll_;
    std::unique_ptr<TitleScriptLink> title_link_;
    std::vector<std::string> sounds_;
    POINT pointer_{0, 0};
    int frames_run_ = 0;
    int frames_wanted_ = 0;
};

TEST_F(DemoPlayTest, TheTitlesExitAnsweredNoLeavesTheTitleRunning) {
    ASSERT_NO_FATAL_FAILURE(ToTheTitle());
    Click(TitleButton(2));
    Loop(4);
    ASSERT_NE(QuestionBox(), nullptr) << "the quit question";
    const gfx::Image asked = Screen();
    Press("N");
    Loop(4);
    EXPECT_EQ(QuestionBox(), nullptr);
    ASSERT_TRUE(CProcess::IsTop("Title"));
    ASSERT_NE(title_->Process(), nullptr);
    EXPECT_TRUE(title_->Process()->active) << "the title runs on";
    EXPECT_TRUE(title_->Process()->visible);
    EXPECT_GT(demo_testing::DifferingShare(Screen(), asked, 24), 0.01)
        << "the question is no longer drawn";

    // The pointer and the buttons answer again: "New Game" starts the story.
    sounds_.clear();
    PointTo(TitleButton(1));
    Loop(2);
    EXPECT_EQ(LeftResult(Hovered()), 1);
    EXPECT_EQ(sounds_, (std::vector<std::string>{"se004"}));
    ASSERT_NO_FATAL_FAILURE(StartTheStory());
}

TEST_F(DemoPlayTest, TheTitleIsPlayedWithTheKeysWithThePointerOffItsButtons) {
    ASSERT_NO_FATAL_FAILURE(ToTheTitle());
    PointTo(POINT{60, 60});
    Loop(2);
    ASSERT_EQ(LeftResult(Hovered()), -1) << "on no button";
    // Down lights the button below the pointer, then the next one; Up goes
    // back; Return takes the lit button.
    Press("Down");
    EXPECT_EQ(LeftResult(Hovered()), 0) << "New Game";
    Press("Down");
    EXPECT_EQ(LeftResult(Hovered()), 1) << "Load";
    Press("Up");
    EXPECT_EQ(LeftResult(Hovered()), 0) << "New Game again";
    Press("Return");
    Loop(80);
    EXPECT_TRUE(CProcess::IsTop("Script")) << "the story runs";
    EXPECT_EQ(GetBacklog().Count(), 1u);
}

TEST_F(DemoPlayTest, AHeldControlKeySkipsThePagesReadBefore) {
    // The pages are read once, then the game starts again.
    ASSERT_NO_FATAL_FAILURE(ToTheTitle());
    ASSERT_NO_FATAL_FAILURE(StartTheStory());
    ASSERT_NO_FATAL_FAILURE(ClickToTheChoice());
    for (const char* control : {"Left Ctrl", "Right Ctrl"}) {
        SCOPED_TRACE(control);
        platform::window::post_message(window_, WM_COMMAND, kCmdRestartScript, 0);
        ASSERT_NO_FATAL_FAILURE(ToTheTitle());
        ASSERT_NO_FATAL_FAILURE(StartTheStory());
        // Held, it turns the read pages by itself up to the choice.
        KeyDown(control);
        Loop(30);
        EXPECT_NE(FrameMenuGlobals().focused, nullptr) << "skipped to the choice";
        EXPECT_EQ(GetBacklog().Count(), 3u) << "its three pages";
        KeyUp(control);
        Loop(2);
    }
}

TEST_F(DemoPlayTest, AltEnterAtTheChoiceSwitchesTheScreenAndChoosesNothing) {
    ASSERT_NO_FATAL_FAILURE(ToTheTitle());
    ASSERT_NO_FATAL_FAILURE(StartTheStory());
    ASSERT_NO_FATAL_FAILURE(ClickToTheChoice());
    const std::size_t pages = GetBacklog().Count();
    const std::int32_t result = GetScriptVar("Result");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        AltEnter();
        EXPECT_EQ(Shell.WindowedFlag, round == 0 ? 0 : 1) << "the screen mode switched";
        EXPECT_NE(FrameMenuGlobals().focused, nullptr) << "the choice is still open";
        EXPECT_EQ(GetBacklog().Count(), pages) << "no row was taken";
        EXPECT_EQ(GetScriptVar("Result"), result);
    }
    EXPECT_FALSE(WindowMenuTracking());
    // Return alone still takes the row.
    Press("Return");
    Loop(6);
    EXPECT_EQ(FrameMenuGlobals().focused, nullptr);
    EXPECT_GT(GetBacklog().Count(), pages);
}

TEST_F(DemoPlayTest, TheBarsButtonsLeaveTheirPressedPictureAfterTheirAction) {
    ASSERT_NO_FATAL_FAILURE(ToTheTitle());
    ASSERT_NO_FATAL_FAILURE(StartTheStory());
    ASSERT_NO_FATAL_FAILURE(ClickToTheChoice());
    Loop(2);
    // The bar takes no clicks at the choice, and shows it.
    for (int i = 0; i < kWindowButtonCount; ++i)
        EXPECT_FALSE(GetButtonBar().enabled[i]) << "button " << i;
    Press("Return");  // the first row
    Loop(10);
    EXPECT_TRUE(GetButtonBar().enabled[kButtonLog]) << "the page after it";
    RECT log{};
    ASSERT_TRUE(GetButtonRect(kButtonLog, false, &log));
    const POINT at{(log.left + log.right) / 2, (log.top + log.bottom) / 2};
    PointTo(at);
    Loop(20);  // the bar fades in under the pointer
    Click(at);
    Loop(30);  // the history opens
    ASSERT_TRUE(History().BacklogShown()) << "LOG opened the history";
    EXPECT_NE(GetButtonBar().states[kButtonLog], kButtonDown);
    // A right click closes the history.
    ASSERT_TRUE(platform::input::testing::push_mouse_button(window_, 3, true, at.x, at.y));
    Loop(2);
    ASSERT_TRUE(platform::input::testing::push_mouse_button(window_, 3, false, at.x, at.y));
    Loop(20);
    EXPECT_FALSE(History().BacklogShown());
    PointTo(POINT{640, 200});
    Loop(4);
    EXPECT_EQ(GetButtonBar().states[kButtonLog], kButtonEnable) << "the plain picture again";
}

// A player's round, every input a window-system event: the title's Exit
// answered No; New Game reached and taken with the keys; the story read up
// to the choice with Return; back to the title through F6's system menu.
// Then a second game: a held Control skips the pages read before up to the
// choice, where Alt+Enter switches the screen mode both ways and chooses
// nothing; and back to the title again.
TEST_F(DemoPlayTest, APlayersRoundFromTheTitleToTheChoiceAndBackWithTheKeys) {
    ASSERT_NO_FATAL_FAILURE(ToTheTitle());
    Click(TitleButton(2));
    Loop(4);
    ASSERT_NE(QuestionBox(), nullptr) << "the quit question";
    Press("N");
    Loop(4);
    ASSERT_EQ(QuestionBox(), nullptr);
    ASSERT_TRUE(CProcess::IsTop("Title"));

    const auto new_game_with_the_keys = [this] {
        PointTo(POINT{60, 60});
        Loop(2);
        Press("Down");
        ASSERT_EQ(LeftResult(Hovered()), 0) << "New Game lit";
        Press("Return");
        Loop(80);
        ASSERT_TRUE(CProcess::IsTop("Script")) << "the story runs";
        ASSERT_EQ(GetBacklog().Count(), 1u);
    };
    ASSERT_NO_FATAL_FAILURE(new_game_with_the_keys());
    for (int i = 0; i < 10 && FrameMenuGlobals().focused == nullptr; ++i) {
        Press("Return");
        Loop(4);
    }
    ASSERT_NE(FrameMenuGlobals().focused, nullptr) << "the choice is open";
    const std::size_t pages = GetBacklog().Count();
    ASSERT_NO_FATAL_FAILURE(BackToTheTitleFromTheSystemMenu());

    ASSERT_NO_FATAL_FAILURE(new_game_with_the_keys());
    KeyDown("Left Ctrl");
    Loop(30);
    ASSERT_NE(FrameMenuGlobals().focused, nullptr) << "skipped to the choice";
    EXPECT_EQ(GetBacklog().Count(), pages) << "the pages read before";
    KeyUp("Left Ctrl");
    Loop(2);

    const std::int32_t result = GetScriptVar("Result");
    for (const int windowed : {0, 1}) {
        AltEnter();
        EXPECT_EQ(Shell.WindowedFlag, windowed) << "the screen mode switched";
        EXPECT_NE(FrameMenuGlobals().focused, nullptr) << "the choice is still open";
        EXPECT_EQ(GetBacklog().Count(), pages) << "no row was taken";
        EXPECT_EQ(GetScriptVar("Result"), result);
    }
    ASSERT_NO_FATAL_FAILURE(BackToTheTitleFromTheSystemMenu());
    EXPECT_EQ(GetBacklog().Count(), 0u);
}

// A player's game through a save and a load to its end, every input a
// window-system event: New Game; the second page saved to slot 1 through
// F6's system menu; back to the title; the slot loaded from the title's
// load window; the pages read on through the choice to the last one, after
// which the story returns to the title. The log holds no failed device call,
// no missing file and no unresolved language folder, and every picture the
// game wrote is as long as its header says.
TEST_F(DemoPlayTest, AGameSavedAndLoadedThroughTheMenusPlaysToItsEndWithACleanLog) {
    ASSERT_NO_FATAL_FAILURE(ToTheTitle());
    ASSERT_NO_FATAL_FAILURE(StartTheStory());
    Press("Return");
    Loop(4);
    ASSERT_EQ(GetBacklog().Count(), 2u) << "the second page";
    const std::u16string saved_page = GetBacklog().History().back()->lines.at(0);

    // Save: the save window, slot 1's empty cell, the outcome box.
    ASSERT_NO_FATAL_FAILURE(ChooseInTheSystemMenu(menu2::kEntrySave));
    Loop(6);
    ASSERT_NE(SaveLoadWindow(), nullptr) << "the save window";
    EXPECT_EQ(SaveLoadWindow()->save_load_mode(), 1);
    ASSERT_NO_FATAL_FAILURE(PickSlotWithTheKeys(1));
    Loop(4);
    const std::filesystem::path saves =
        documents_.path() / "VelmarchWorks" / "orbelle_4_trial" / "save";
    ASSERT_TRUE(std::filesystem::exists(saves / "save002.dat"));
    ASSERT_TRUE(std::filesystem::exists(saves / "save002.bmp"));
    for (int i = 0; i < 3 && QuestionBox(); ++i) {
        Press("Return");
        Loop(4);
    }
    EXPECT_EQ(QuestionBox(), nullptr);
    // Escape closes what is still open of the save window and the menu.
    for (int i = 0; i < 4 && !menu2::system_window_stack().empty(); ++i) {
        Press("Escape");
        Loop(10);
    }
    ASSERT_TRUE(menu2::system_window_stack().empty());
    ASSERT_NO_FATAL_FAILURE(BackToTheTitleFromTheSystemMenu());

    // Load from the title: the load window, slot 1, "Loading data." Yes.
    Click(TitleButton(1));
    Loop(10);
    ASSERT_NE(SaveLoadWindow(), nullptr) << "the load window";
    EXPECT_EQ(SaveLoadWindow()->save_load_mode(), 0);
    ASSERT_NO_FATAL_FAILURE(PickSlotWithTheKeys(1));
    Loop(4);
    ASSERT_NE(QuestionBox(), nullptr) << "the load question";
    Press("Y");
    Loop(90);
    EXPECT_EQ(SaveLoadWindow(), nullptr);
    ASSERT_TRUE(CProcess::IsTop("Script")) << "the story runs again";
    ASSERT_GE(GetBacklog().Count(), 1u);
    EXPECT_EQ(GetBacklog().History().back()->lines.at(0), saved_page) << "the saved page again";

    // On to the choice, its first row, and the pages after it: the last one
    // returns to the title.
    for (int i = 0; i < 10 && FrameMenuGlobals().focused == nullptr; ++i) {
        Press("Return");
        Loop(4);
    }
    ASSERT_NE(FrameMenuGlobals().focused, nullptr) << "the choice is open";
    Press("Return");
    Loop(10);
    for (int i = 0; i < 10 && !CProcess::IsTop("Title"); ++i) {
        Press("Return");
        Loop(30);
    }
    ASSERT_NO_FATAL_FAILURE(ToTheTitle());

    for (const char* failure : {"INVALIDCALL", "File not found.", "@LOCALIZAE_POINT@"})
        EXPECT_EQ(LogLinesWith(failure), std::vector<std::string>{}) << failure;
    int pictures = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(documents_.path())) {
        if (entry.path().extension() != ".bmp")
            continue;
        ++pictures;
        std::ifstream in(entry.path(), std::ios::binary);
        std::array<unsigned char, 6> head{};
        in.read(reinterpret_cast<char*>(head.data()), head.size());
        ASSERT_EQ(head[0], 'B') << entry.path();
        ASSERT_EQ(head[1], 'M') << entry.path();
        const std::uintmax_t declared = std::uintmax_t{head[2]} | std::uintmax_t{head[3]} << 8 |
                                        std::uintmax_t{head[4]} << 16 |
                                        std::uintmax_t{head[5]} << 24;
        EXPECT_EQ(declared, std::filesystem::file_size(entry.path())) << entry.path();
    }
    EXPECT_GE(pictures, 1) << "the save's thumbnail";
}

// The system menu keeps the panel of its frame between its labels and the
// frame's gold: the demo's frame metrics give edges of 16 pixels whose gold
// line lies in their outer 4, so some 14 clear pixels lie between the widest
// label, which fills the menu's width, and the gold on every side (13 and
// more, whatever the glyphs' side bearings; the broad band the frame pictures
// had before left 10).
TEST_F(DemoPlayTest, TheSystemMenusLabelsKeepTheFramesPaddingFromItsGold) {
    ASSERT_NO_FATAL_FAILURE(ToTheTitle());
    ASSERT_NO_FATAL_FAILURE(StartTheStory());
    Press("F6");
    Loop(30);
    std::shared_ptr<menu2::system_menu_t> system = SystemMenu();
    ASSERT_NE(system, nullptr);
    const menu2::CMenu2& menu = system->menu();
    const int left = static_cast<int>(menu.x);
    const int top = static_cast<int>(menu.y);
    const int right = left + static_cast<int>(menu.width);
    const int bottom = top + static_cast<int>(menu.height);
    system.reset();
    const gfx::Image screen = Screen();
    const auto at = [&screen](int x, int y) {
        return screen.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    };
    const auto white = [](std::uint32_t p) {
        return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200;
    };
    const auto gold = [](std::uint32_t p) {
        const int r = static_cast<int>((p >> 16) & 0xFF);
        const int b = static_cast<int>(p & 0xFF);
        return r > 150 && r - b > 60;
    };
    // The labels' ink.
    int ink_left = right, ink_top = bottom, ink_right = left, ink_bottom = top;
    for (int y = top - 40; y < bottom + 40; ++y)
        for (int x = left - 40; x < right + 40; ++x)
            if (white(at(x, y))) {
                ink_left = std::min(ink_left, x);
                ink_right = std::max(ink_right, x + 1);
                ink_top = std::min(ink_top, y);
                ink_bottom = std::max(ink_bottom, y + 1);
            }
    ASSERT_LT(ink_left, ink_right) << "the labels are drawn";
    EXPECT_GE(ink_left, left - 1) << "inside the menu's rectangle";
    EXPECT_LE(ink_right, right + 1);
    EXPECT_GE(ink_top, top - 1);
    EXPECT_LE(ink_bottom, bottom + 1);
    // From the ink outwards through the middle of the menu, the first gold
    // pixel on each side.
    const int mid_x = (left + right) / 2;
    const int mid_y = (top + bottom) / 2;
    const auto gap = [&](int x, int y, int dx, int dy) {
        for (int step = 0; step < 60; ++step, x += dx, y += dy)
            if (gold(at(x, y)))
                return step;
        return -1;
    };
    for (const auto& [name, padding] :
         {std::pair<const char*, int>{"left", gap(ink_left - 1, mid_y, -1, 0)},
          {"right", gap(ink_right, mid_y, 1, 0)},
          {"top", gap(mid_x, ink_top - 1, 0, -1)},
          {"bottom", gap(mid_x, ink_bottom, 0, 1)}}) {
        EXPECT_GE(padding, 13) << name << ": the frame's gold after " << padding << " pixels";
    }
}

}  // namespace
