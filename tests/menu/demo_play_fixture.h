#pragma once

// The demo game of data/ played as a person plays it: the pointer and the
// keys are window-system events (SDL events on its queue) that the shell's
// message loop takes, translates and hands to the input object and the
// processes, frame after frame, on the OpenGL device. The fixture opens the
// shell on the built demo data and runs the entry script; its helpers press
// keys, move and click the pointer, and find what the game shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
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
#include "app/startup.h"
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

#include "demo_waits.h"

namespace demo_testing {

class DemoPlayTest : public DemoShellTest {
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
        // The system windows' widgets are updated and drawn by the frame,
        // and the frame moves the cursor as the program's does (the pointer's
        // glide to a menu's cursor ends, so that the menus take the pointer).
        menu2::InstallMenuFrameHooks();
        InstallShellFrameHooks();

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
            if (++frames_run_ >= frames_wanted_ || (until_ && until_()))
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

    // The message loop runs until `done`, asked after every frame, holds, at
    // most `limit` frames. One loop as `Loop` runs, so that a loop of its own
    // (the menu bar's tracking) sees no end of the frames meanwhile.
    void LoopWhileNot(const std::function<bool()>& done, int limit) {
        until_ = done;
        Loop(limit);
        until_ = nullptr;
    }

    // Frames until `done` holds, at most `limit`; whether it held.
    template <typename Done>
    bool LoopUntil(Done&& done, int limit) {
        if (done())
            return true;
        LoopWhileNot(done, limit);
        return done();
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

    // Frames until the picture stops changing (a fade has finished), at most
    // `limit`; whether it did.
    bool UntilTheScreenIsStill(int limit = kStateFrameLimit) {
        gfx::Image last;
        gfx::Image scratch;
        bool still = false;
        ScreenStill(last, scratch);
        LoopWhileNot([&] { return still = ScreenStill(last, scratch); }, limit);
        return still;
    }

    // Frames until the story waits for the reader on its page `page` (1 the
    // first since the story started) or a later one.
    bool UntilThePageWaits(std::size_t page = 1) {
        return LoopUntil([page] { return PageWaits() && GetBacklog().Count() >= page; },
                         kStateFrameLimit);
    }

    // A new title after its fade-in: the one shown before, if any, goes
    // first.
    void ToTheTitle() {
        ASSERT_TRUE(LoopUntil([this] { return !TitleSettled(*title_); }, kTitleFrameLimit))
            << "no new title came";
        ASSERT_TRUE(LoopUntil([this] { return TitleSettled(*title_); }, kTitleFrameLimit))
            << "the title's buttons never settled";
        ASSERT_TRUE(CProcess::IsTop("Title"));
    }

    // "New Game" clicked, the first page shown.
    void StartTheStory() {
        Click(TitleButton(0));
        UntilThePageWaits();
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

    // The system menu open, the pointer's glide to its cursor come to rest.
    void UntilTheSystemMenuIsOpen() {
        LoopUntil([] { return SystemMenu() != nullptr && PointerRests(); }, kStateFrameLimit);
        ASSERT_TRUE(menu2::IsSystemMenuOpen());
        ASSERT_TRUE(PointerRests()) << "the pointer's glide came to rest";
    }

    // F6's system menu with its cursor moved down to `wanted`, taken with
    // Return.
    void ChooseInTheSystemMenu(std::int32_t wanted) {
        Press("F6");
        ASSERT_NO_FATAL_FAILURE(UntilTheSystemMenuIsOpen());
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
    }

    // F6's system menu, Down to "Return to Title", Return, and Yes to the
    // question: the title after its fade-in.
    void BackToTheTitleFromTheSystemMenu() {
        ASSERT_NO_FATAL_FAILURE(ChooseInTheSystemMenu(menu2::kEntryTitle));
        LoopUntil([] { return QuestionBox() != nullptr; }, kStateFrameLimit);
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
    std::unique_ptr<TitleScreen> title_;
    std::unique_ptr<StaffRollScreen> staff_roll_;
    std::unique_ptr<TitleScriptLink> title_link_;
    std::vector<std::string> sounds_;
    POINT pointer_{0, 0};
    int frames_run_ = 0;
    int frames_wanted_ = 0;
    std::function<bool()> until_;  // ends the message loop early
};

}  // namespace demo_testing
