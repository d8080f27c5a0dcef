// The demo in full screen on displays of other sizes than the 1280 x 720
// picture, played through the window-system events: the picture is shown
// scaled with its aspect kept between black margins, and the pointer picks
// what is drawn under it in every kind of window (the system menu, the Yes/No
// questions, the save and load windows), as it does on the title and the
// message window's bar.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "demo_play_fixture.h"
#include "platform/display.h"

namespace demo_full_screen_test {

// A display and where the 1280 x 720 picture lies on it in full screen.
struct Display {
    int width;
    int height;
    double scale;  // the picture's pixels to the display's
    int left;      // the margins
    int top;
};

std::ostream& operator<<(std::ostream& out, const Display& d) {
    return out << d.width << "x" << d.height;
}

class DemoFullScreen : public demo_testing::DemoPlayTest,
                       public ::testing::WithParamInterface<Display> {
protected:
    void SetUp() override {
        platform::testing::set_primary_display(
            platform::display_mode_t{GetParam().width, GetParam().height, 60});
        DemoPlayTest::SetUp();
    }
    void TearDown() override {
        DemoPlayTest::TearDown();
        platform::testing::set_primary_display(std::nullopt);
    }

    // Alt+Enter at the title: the window covers the display.
    void ToFullScreen() {
        ASSERT_NO_FATAL_FAILURE(ToTheTitle());
        AltEnter();
        LoopUntil(
            [this] {
                const platform::window::size client = platform::window::client_size(window_);
                return Shell.WindowedFlag == 0 && client.width == GetParam().width &&
                       client.height == GetParam().height;
            },
            demo_testing::kStateFrameLimit);
        ASSERT_EQ(Shell.WindowedFlag, 0) << "full screen";
        const platform::window::size client = platform::window::client_size(window_);
        ASSERT_EQ(client.width, GetParam().width);
        ASSERT_EQ(client.height, GetParam().height);
    }

    // A window that opens glides the pointer to its cursor ("CursorAutoMove");
    // the player takes the pointer once it has come to rest.
    void WaitForThePointerToRest() {
        LoopUntil([] { return demo_testing::PointerRests(); }, demo_testing::kStateFrameLimit);
        ASSERT_LT(Cursor().glide.target_x, 0) << "the glide came to rest";
    }
    void ClickWhenThePointerRests(POINT at) {
        ASSERT_NO_FATAL_FAILURE(WaitForThePointerToRest());
        Click(at);
    }

    // "New Game", clicked where it is drawn: the first page.
    void StartTheStoryInFullScreen() {
        Click(OnTheDisplay(TitleButton(0)));
        UntilThePageWaits();
        ASSERT_TRUE(CProcess::IsTop("Script")) << "the story runs";
    }

    // The window pixel that shows the middle of `r` (picture pixels), by the
    // display's scale and margins.
    POINT OnTheDisplay(const menu2::SRectF& r) const {
        const double x = (static_cast<double>(r.left) + r.right) / 2.0;
        const double y = (static_cast<double>(r.top) + r.bottom) / 2.0;
        return OnTheDisplay(x, y);
    }
    POINT OnTheDisplay(POINT p) const {
        return OnTheDisplay(static_cast<double>(p.x), static_cast<double>(p.y));
    }
    POINT OnTheDisplay(double x, double y) const {
        const Display& d = GetParam();
        return POINT{d.left + static_cast<std::int32_t>(x * d.scale),
                     d.top + static_cast<std::int32_t>(y * d.scale)};
    }

    // Row `row` of the one-column menu of a system window.
    static menu2::SRectF RowOf(menu2::toplevel_menu_t& window, std::int32_t row) {
        window.menu().UpdateLayout();
        return window.menu().GetCellRect(menu2::Cell{0, row});
    }

    // The row of the open system menu whose entry is `id`.
    static std::int32_t EntryRow(menu2::system_menu_t& system, std::int32_t id) {
        menu2::CMenu2& menu = system.menu();
        for (std::size_t row = 0; row < menu.CurrentItemCount(); ++row) {
            std::int32_t entry = -1;
            const menu2::CMenu2Item* item = menu.ItemAt(row);
            if (item && menu2::system_menu_t::EntryId(*item, &entry) && entry == id)
                return static_cast<std::int32_t>(row);
        }
        return -1;
    }

    // The row of the question's button that answers `code`.
    static std::int32_t AnswerRow(menu2::messagebox_t& box, int code) {
        menu2::CMenu2& menu = box.menu();
        for (std::size_t row = 0; row < menu.CurrentItemCount(); ++row) {
            int answer = 0;
            const menu2::CMenu2Item* item = menu.ItemAt(row);
            if (item && menu2::messagebox_t::ItemAnswer(*item, &answer) && answer == code)
                return static_cast<std::int32_t>(row);
        }
        return -1;
    }

    // Clicks the drawn slot `slot` of the open save or load window's current
    // page.
    void ClickSlot(std::int32_t slot) {
        const std::shared_ptr<menu2::save_load_menu_t> window = SaveLoadWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->current_page, slot / 10);
        const std::shared_ptr<menu2::CMenu2> grid = window->page_grid(slot / 10);
        ASSERT_NE(grid, nullptr);
        grid->UpdateLayout();
        const POINT at = OnTheDisplay(grid->GetCellRect(menu2::Cell{(slot % 10) / 5, slot % 5}));
        ClickWhenThePointerRests(at);
    }

    std::filesystem::path Saves() const {
        return documents_.path() / "VelmarchWorks" / "orbelle_4_trial" / "save";
    }
};

// The system menu's "Load" entry, clicked where it is drawn, opens the load
// window.
TEST_P(DemoFullScreen, TheSystemMenuTakesTheEntryDrawnUnderThePointer) {
    ASSERT_NO_FATAL_FAILURE(ToFullScreen());
    ASSERT_NO_FATAL_FAILURE(StartTheStoryInFullScreen());
    Press("F6");
    ASSERT_NO_FATAL_FAILURE(UntilTheSystemMenuIsOpen());
    std::shared_ptr<menu2::system_menu_t> system = SystemMenu();
    ASSERT_NE(system, nullptr);
    const std::int32_t row = EntryRow(*system, menu2::kEntryLoad);
    ASSERT_GE(row, 0);
    const POINT at = OnTheDisplay(RowOf(*system, row));
    system.reset();
    ASSERT_NO_FATAL_FAILURE(WaitForThePointerToRest());
    PointTo(at);
    LoopUntil(
        [row] {
            return SystemMenu() && SystemMenu()->menu().GetCursorCell() == menu2::Cell{0, row};
        },
        demo_testing::kStateFrameLimit);
    ASSERT_NE(SystemMenu(), nullptr);
    EXPECT_EQ(SystemMenu()->menu().GetCursorCell(), (menu2::Cell{0, row}))
        << "the pointer lights the entry it is on";
    Click(at);
    LoopUntil([] { return SaveLoadWindow() != nullptr; }, demo_testing::kStateFrameLimit);
    ASSERT_NE(SaveLoadWindow(), nullptr) << "Load opened the load window";
    EXPECT_EQ(SaveLoadWindow()->save_load_mode(), 0);
}

// The title's Exit asks whether to quit; "No", clicked where it is drawn,
// answers the question and the title runs on.
TEST_P(DemoFullScreen, TheQuestionTakesTheAnswerDrawnUnderThePointer) {
    ASSERT_NO_FATAL_FAILURE(ToFullScreen());
    PointTo(POINT{GetParam().width / 2, GetParam().height / 2});
    Loop(2);
    Click(OnTheDisplay(TitleButton(2)));
    LoopUntil([] { return QuestionBox() != nullptr; }, demo_testing::kStateFrameLimit);
    std::shared_ptr<menu2::messagebox_t> box = QuestionBox();
    ASSERT_NE(box, nullptr) << "the title's Exit asks";
    const std::int32_t no = AnswerRow(*box, 7);
    ASSERT_GE(no, 0);
    const POINT at = OnTheDisplay(RowOf(*box, no));
    box.reset();
    ClickWhenThePointerRests(at);
    LoopUntil([] { return QuestionBox() == nullptr; }, demo_testing::kStateFrameLimit);
    EXPECT_EQ(QuestionBox(), nullptr) << "No answered it";
    EXPECT_FALSE(Shell.WindowGone) << "and the game goes on";
    EXPECT_TRUE(CProcess::IsTop("Title"));
}

// Slot 002 clicked where it is drawn: the save goes there, the load comes
// from there.
TEST_P(DemoFullScreen, TheSaveAndLoadWindowsTakeTheSlotDrawnUnderThePointer) {
    ASSERT_NO_FATAL_FAILURE(ToFullScreen());
    ASSERT_NO_FATAL_FAILURE(StartTheStoryInFullScreen());
    ASSERT_NO_FATAL_FAILURE(ChooseInTheSystemMenu(menu2::kEntrySave));
    LoopUntil([] { return SaveLoadWindow() != nullptr; }, demo_testing::kStateFrameLimit);
    ASSERT_NE(SaveLoadWindow(), nullptr) << "the save window";
    ASSERT_NO_FATAL_FAILURE(ClickSlot(1));
    // The save, then its outcome box.
    LoopUntil([] { return QuestionBox() != nullptr; }, demo_testing::kStateFrameLimit);
    EXPECT_TRUE(std::filesystem::exists(Saves() / "save002.dat")) << "slot 002 took the save";
    EXPECT_FALSE(std::filesystem::exists(Saves() / "save003.dat"));
    EXPECT_FALSE(std::filesystem::exists(Saves() / "save001.dat"));
    for (int i = 0; i < 4 && !menu2::system_window_stack().empty(); ++i) {
        const std::size_t open = menu2::system_window_stack().size();
        Press("Escape");
        LoopUntil([open] { return menu2::system_window_stack().size() < open; },
                  demo_testing::kStateFrameLimit);
    }
    ASSERT_TRUE(menu2::system_window_stack().empty());

    Press("F6");
    ASSERT_NO_FATAL_FAILURE(UntilTheSystemMenuIsOpen());
    std::shared_ptr<menu2::system_menu_t> system = SystemMenu();
    ASSERT_NE(system, nullptr);
    const std::int32_t row = EntryRow(*system, menu2::kEntryLoad);
    ASSERT_GE(row, 0);
    const POINT load = OnTheDisplay(RowOf(*system, row));
    system.reset();
    ClickWhenThePointerRests(load);
    LoopUntil([] { return SaveLoadWindow() != nullptr; }, demo_testing::kStateFrameLimit);
    ASSERT_NE(SaveLoadWindow(), nullptr) << "the load window";
    ASSERT_EQ(SaveLoadWindow()->current_page, 0) << "the page of the newest save";
    ASSERT_NO_FATAL_FAILURE(ClickSlot(1));
    LoopUntil([] { return QuestionBox() != nullptr; }, demo_testing::kStateFrameLimit);
    ASSERT_NE(SaveLoadWindow(), nullptr);
    EXPECT_EQ(SaveLoadWindow()->pending_load_slot, 1) << "slot 002 asks to be loaded";
    std::shared_ptr<menu2::messagebox_t> box = QuestionBox();
    ASSERT_NE(box, nullptr) << "\"Loading data.\"";
    const std::int32_t yes = AnswerRow(*box, 6);
    ASSERT_GE(yes, 0);
    const POINT at = OnTheDisplay(RowOf(*box, yes));
    box.reset();
    ClickWhenThePointerRests(at);
    LoopUntil([] { return SaveLoadWindow() == nullptr && demo_testing::PageWaits(); },
              demo_testing::kStateFrameLimit);
    EXPECT_EQ(SaveLoadWindow(), nullptr);
    EXPECT_TRUE(CProcess::IsTop("Script")) << "the saved game runs";
}

// The choice's third row, clicked where it is drawn, is the one taken; then
// the bar's LOG, clicked where it is drawn, opens the history.
TEST_P(DemoFullScreen, TheChoiceAndTheBarTakeWhatIsDrawnUnderThePointer) {
    ASSERT_NO_FATAL_FAILURE(ToFullScreen());
    ASSERT_NO_FATAL_FAILURE(StartTheStoryInFullScreen());
    for (int i = 0; i < 10 && FrameMenuGlobals().focused == nullptr; ++i)
        Click(OnTheDisplay(1100.0, 150.0));
    ASSERT_NE(FrameMenuGlobals().focused, nullptr) << "the choice is open";
    RECT row{};
    ASSERT_TRUE(FrameMenuGlobals().focused->GetItemRect(&row, 2));
    const POINT stay = OnTheDisplay((static_cast<double>(row.left) + row.right) / 2.0,
                                    (static_cast<double>(row.top) + row.bottom) / 2.0);
    const std::size_t pages = GetBacklog().Count();
    ASSERT_NO_FATAL_FAILURE(ClickWhenThePointerRests(stay));
    UntilThePageWaits(pages + 1);
    ASSERT_EQ(FrameMenuGlobals().focused, nullptr) << "a row was taken";
    EXPECT_EQ(GetScriptVar("Result"), 2) << "the row drawn under the pointer";
    ASSERT_FALSE(GetBacklog().History().empty());
    EXPECT_NE(GetBacklog().History().back()->lines.at(0).find(u"wick"), std::u16string::npos)
        << "the page after \"Stay by the lamp\"";

    RECT log{};
    ASSERT_TRUE(GetButtonRect(kButtonLog, false, &log));
    const POINT at = OnTheDisplay((static_cast<double>(log.left) + log.right) / 2.0,
                                  (static_cast<double>(log.top) + log.bottom) / 2.0);
    PointTo(at);
    LoopUntil([] { return demo_testing::BarShown(); },
              demo_testing::kStateFrameLimit);  // under the pointer
    Click(at);
    LoopUntil([] { return History().BacklogShown(); }, demo_testing::kStateFrameLimit);
    EXPECT_TRUE(History().BacklogShown()) << "LOG opened the history";
}

INSTANTIATE_TEST_SUITE_P(Displays, DemoFullScreen,
                         ::testing::Values(Display{1600, 1000, 1.25, 0, 50},
                                           Display{1920, 1200, 1.5, 0, 60}));

}  // namespace demo_full_screen_test
