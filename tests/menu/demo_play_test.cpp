// The demo game of data/ played as a person plays it: the pointer and the
// keys are window-system events (SDL events on its queue) that the shell's
// message loop takes, translates and hands to the input object and the
// processes, frame after frame, on the OpenGL device.

#include <gtest/gtest.h>

#include "demo_play_fixture.h"

namespace {

using demo_testing::BarShown;
using demo_testing::ChoiceOpen;
using demo_testing::DemoPlayTest;
using demo_testing::kStateFrameLimit;
using demo_testing::PageWaits;
using demo_testing::PointerRests;

TEST_F(DemoPlayTest, TheTitlesExitAnsweredNoLeavesTheTitleRunning) {
    ASSERT_NO_FATAL_FAILURE(ToTheTitle());
    Click(TitleButton(2));
    LoopUntil([] { return QuestionBox() != nullptr; }, kStateFrameLimit);
    ASSERT_NE(QuestionBox(), nullptr) << "the quit question";
    UntilTheScreenIsStill();
    const gfx::Image asked = Screen();
    Press("N");
    LoopUntil([] { return QuestionBox() == nullptr; }, kStateFrameLimit);
    EXPECT_EQ(QuestionBox(), nullptr);
    UntilTheScreenIsStill();
    ASSERT_TRUE(CProcess::IsTop("Title"));
    ASSERT_NE(title_->Process(), nullptr);
    EXPECT_TRUE(title_->Process()->active) << "the title runs on";
    EXPECT_TRUE(title_->Process()->visible);
    EXPECT_GT(demo_testing::DifferingShare(Screen(), asked, 24), 0.01)
        << "the question is no longer drawn";

    // The pointer and the buttons answer again: "New Game" starts the story.
    sounds_.clear();
    PointTo(TitleButton(1));
    LoopUntil([this] { return LeftResult(Hovered()) == 1; }, kStateFrameLimit);
    EXPECT_EQ(LeftResult(Hovered()), 1);
    EXPECT_EQ(sounds_, (std::vector<std::string>{"se004"}));
    ASSERT_NO_FATAL_FAILURE(StartTheStory());
}

TEST_F(DemoPlayTest, TheTitleIsPlayedWithTheKeysWithThePointerOffItsButtons) {
    ASSERT_NO_FATAL_FAILURE(ToTheTitle());
    PointTo(POINT{60, 60});
    Loop(2);  // the pointer's move is handled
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
    UntilThePageWaits();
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
        LoopUntil([] { return ChoiceOpen(); }, kStateFrameLimit);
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
    UntilThePageWaits(pages + 1);
    EXPECT_EQ(FrameMenuGlobals().focused, nullptr);
    EXPECT_GT(GetBacklog().Count(), pages);
}

TEST_F(DemoPlayTest, TheBarsButtonsLeaveTheirPressedPictureAfterTheirAction) {
    ASSERT_NO_FATAL_FAILURE(ToTheTitle());
    ASSERT_NO_FATAL_FAILURE(StartTheStory());
    ASSERT_NO_FATAL_FAILURE(ClickToTheChoice());
    Loop(2);  // the bar has seen the choice
    // The bar takes no clicks at the choice, and shows it.
    for (int i = 0; i < kWindowButtonCount; ++i)
        EXPECT_FALSE(GetButtonBar().enabled[i]) << "button " << i;
    const std::size_t pages = GetBacklog().Count();
    Press("Return");  // the first row
    UntilThePageWaits(pages + 1);
    EXPECT_TRUE(GetButtonBar().enabled[kButtonLog]) << "the page after it";
    RECT log{};
    ASSERT_TRUE(GetButtonRect(kButtonLog, false, &log));
    const POINT at{(log.left + log.right) / 2, (log.top + log.bottom) / 2};
    PointTo(at);
    LoopUntil([] { return BarShown(); }, kStateFrameLimit);  // under the pointer
    Click(at);
    LoopUntil([] { return History().BacklogShown(); }, kStateFrameLimit);
    UntilTheScreenIsStill();  // the history has faded in and takes the pointer
    ASSERT_TRUE(History().BacklogShown()) << "LOG opened the history";
    EXPECT_NE(GetButtonBar().states[kButtonLog], kButtonDown);
    // A right click closes the history.
    ASSERT_TRUE(platform::input::testing::push_mouse_button(window_, 3, true, at.x, at.y));
    Loop(2);
    ASSERT_TRUE(platform::input::testing::push_mouse_button(window_, 3, false, at.x, at.y));
    LoopUntil([] { return !History().BacklogShown(); }, kStateFrameLimit);
    EXPECT_FALSE(History().BacklogShown());
    PointTo(POINT{640, 200});
    LoopUntil([] { return GetButtonBar().states[kButtonLog] == kButtonEnable; }, kStateFrameLimit);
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
    LoopUntil([] { return QuestionBox() != nullptr; }, kStateFrameLimit);
    ASSERT_NE(QuestionBox(), nullptr) << "the quit question";
    Press("N");
    LoopUntil([] { return QuestionBox() == nullptr; }, kStateFrameLimit);
    ASSERT_EQ(QuestionBox(), nullptr);
    ASSERT_TRUE(CProcess::IsTop("Title"));

    const auto new_game_with_the_keys = [this] {
        PointTo(POINT{60, 60});
        Loop(2);  // the pointer's move is handled
        Press("Down");
        ASSERT_EQ(LeftResult(Hovered()), 0) << "New Game lit";
        Press("Return");
        UntilThePageWaits();
        ASSERT_TRUE(CProcess::IsTop("Script")) << "the story runs";
        ASSERT_EQ(GetBacklog().Count(), 1u);
    };
    ASSERT_NO_FATAL_FAILURE(new_game_with_the_keys());
    for (int i = 0; i < 10 && !ChoiceOpen(); ++i) {
        Press("Return");
        LoopUntil([] { return PageWaits() || ChoiceOpen(); }, kStateFrameLimit);
    }
    ASSERT_NE(FrameMenuGlobals().focused, nullptr) << "the choice is open";
    const std::size_t pages = GetBacklog().Count();
    ASSERT_NO_FATAL_FAILURE(BackToTheTitleFromTheSystemMenu());

    ASSERT_NO_FATAL_FAILURE(new_game_with_the_keys());
    KeyDown("Left Ctrl");
    LoopUntil([] { return ChoiceOpen(); }, kStateFrameLimit);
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
    UntilThePageWaits(2);
    ASSERT_EQ(GetBacklog().Count(), 2u) << "the second page";
    const std::u16string saved_page = GetBacklog().History().back()->lines.at(0);

    // Save: the save window, slot 1's empty cell, the outcome box.
    ASSERT_NO_FATAL_FAILURE(ChooseInTheSystemMenu(menu2::kEntrySave));
    LoopUntil([] { return SaveLoadWindow() != nullptr && PointerRests(); }, kStateFrameLimit);
    ASSERT_NE(SaveLoadWindow(), nullptr) << "the save window";
    EXPECT_EQ(SaveLoadWindow()->save_load_mode(), 1);
    ASSERT_NO_FATAL_FAILURE(PickSlotWithTheKeys(1));
    LoopUntil([] { return QuestionBox() != nullptr; }, kStateFrameLimit);
    const std::filesystem::path saves =
        documents_.path() / "VelmarchWorks" / "orbelle_4_trial" / "save";
    ASSERT_TRUE(std::filesystem::exists(saves / "save002.dat"));
    ASSERT_TRUE(std::filesystem::exists(saves / "save002.bmp"));
    for (int i = 0; i < 3 && QuestionBox(); ++i) {
        const auto box = QuestionBox();
        Press("Return");
        LoopUntil([&box] { return QuestionBox() != box; }, kStateFrameLimit);
    }
    EXPECT_EQ(QuestionBox(), nullptr);
    // Escape closes what is still open of the save window and the menu.
    for (int i = 0; i < 4 && !menu2::system_window_stack().empty(); ++i) {
        const std::size_t open = menu2::system_window_stack().size();
        Press("Escape");
        LoopUntil([open] { return menu2::system_window_stack().size() < open; }, kStateFrameLimit);
    }
    ASSERT_TRUE(menu2::system_window_stack().empty());
    ASSERT_NO_FATAL_FAILURE(BackToTheTitleFromTheSystemMenu());

    // Load from the title: the load window, slot 1, "Loading data." Yes.
    Click(TitleButton(1));
    LoopUntil([] { return SaveLoadWindow() != nullptr && PointerRests(); }, kStateFrameLimit);
    ASSERT_NE(SaveLoadWindow(), nullptr) << "the load window";
    EXPECT_EQ(SaveLoadWindow()->save_load_mode(), 0);
    ASSERT_NO_FATAL_FAILURE(PickSlotWithTheKeys(1));
    LoopUntil([] { return QuestionBox() != nullptr; }, kStateFrameLimit);
    ASSERT_NE(QuestionBox(), nullptr) << "the load question";
    Press("Y");
    LoopUntil([] { return SaveLoadWindow() == nullptr && PageWaits(); }, kStateFrameLimit);
    EXPECT_EQ(SaveLoadWindow(), nullptr);
    ASSERT_TRUE(CProcess::IsTop("Script")) << "the story runs again";
    ASSERT_GE(GetBacklog().Count(), 1u);
    EXPECT_EQ(GetBacklog().History().back()->lines.at(0), saved_page) << "the saved page again";

    // On to the choice, its first row, and the pages after it: the last one
    // returns to the title.
    for (int i = 0; i < 10 && !ChoiceOpen(); ++i) {
        Press("Return");
        LoopUntil([] { return PageWaits() || ChoiceOpen(); }, kStateFrameLimit);
    }
    ASSERT_NE(FrameMenuGlobals().focused, nullptr) << "the choice is open";
    Press("Return");
    UntilThePageWaits();
    for (int i = 0; i < 10 && !CProcess::IsTop("Title"); ++i) {
        Press("Return");
        LoopUntil([] { return PageWaits() || CProcess::IsTop("Title"); }, kStateFrameLimit);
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
    ASSERT_NO_FATAL_FAILURE(UntilTheSystemMenuIsOpen());
    UntilTheScreenIsStill();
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
