// The scenario's choice menu: creation, pending placement and colour, and
// its layout between the content top and the message window.

#include <algorithm>

#include "script/frame_menu_fixture.h"
#include "script/scenario_reset.h"

namespace {

using namespace frame_menu_testing;

// Exercises the choice menu from creation to removal. Placement and colour are set beforehand as
// pending values, CreateSelectMenu takes them up, and LayoutSelectMenu, called once the options
// are in, works out height and position. The fixture resets the choice menu and scenario globals
// around each test and installs a recorder as the menu callback.
class SelectMenuTest : public FrameMenuTest {
protected:
    void SetUp() override {
        FrameMenuTest::SetUp();
        ResetScenarioForTesting();
        ChoiceMenuGlobals().choice_callback = recorder_menu_.Callback();
    }
    void TearDown() override {
        // Goes first, while the recorder behind the callback is still alive; as a member of the
        // fixture it lasts until after TearDown.
        ResetChoiceMenuForTesting();
        ResetScenarioForTesting();
        FrameMenuTest::TearDown();
    }
    CSelectMenu* MakeChoice(int options) {
        CSelectMenu* menu = CreateSelectMenu(nullptr);
        // ASSERT_NE would not compile in a function that returns a value, so a failure gives null
        // and callers check the pointer themselves.
        EXPECT_NE(menu, nullptr);
        if (!menu)
            return nullptr;
        for (int i = 0; i < options; ++i) {
            MenuItem item;
            item.text = u" option ";
            item.value = i;
            menu->AddItem(item);
        }
        LayoutSelectMenu();
        return menu;
    }

    Recorder recorder_menu_;
};

TEST_F(SelectMenuTest, TheDefaultPlacementCentresTheMenu) {
    CSelectMenu* menu = MakeChoice(3);
    ASSERT_TRUE(menu);
    EXPECT_EQ(CurrentSelectMenu(), menu);
    EXPECT_EQ(menu->row_height, 30);  // 25 x 1.2
    EXPECT_EQ(menu->requested_height, 90);
    EXPECT_EQ(menu->content_rect.left, (1280 - menu->content_width) / 2);
    // Three rows of 30 give 90, so the top is at 315 on a screen 720 high.
    EXPECT_EQ(menu->content_rect.top, (720 - 90) / 2);
    EXPECT_EQ(menu->font_description.logfont.lfHeight, 25);
    EXPECT_TRUE(FrameMenuGlobals().input_lock);
}

TEST_F(SelectMenuTest, APendingPlacementIsUsedOnceThenClampedIntoTheScreen) {
    SetMenuPos(0.0f, 0.5f);
    CSelectMenu* menu = MakeChoice(3);
    ASSERT_TRUE(menu);
    // Half the content width to the left puts it off the screen: the layout
    // brings it back to the left edge.
    EXPECT_EQ(menu->x, (1280 - menu->content_width) / 2 - 640);
    EXPECT_EQ(menu->content_rect.left, menu->side_width);
    // Creation used up the placement and set it back to the centre, so the next menu needs its own
    // SetMenuPos.
    EXPECT_FLOAT_EQ(ChoiceMenuGlobals().pending.x, 0.5f);
    SetMenuPos(0.75f, 0.25f);
    CSelectMenu* next = MakeChoice(2);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->content_rect.left, (1280 - next->content_width) / 2 + 320);
    EXPECT_EQ(next->content_rect.top, (720 - 60) / 2 - 180);
}

TEST_F(SelectMenuTest, FourRowsAreKeptFreeAndTheRestScrolls) {
    CSelectMenu* menu = MakeChoice(30);
    ASSERT_TRUE(menu);
    // The screen holds 720 / 30 = 24 rows; less the four kept free that is 20 rows, or 600, for 30
    // options.
    EXPECT_EQ(menu->requested_height, 30 * (720 / 30 - 4));
    ScenarioState& s = Scenario();
    s.display.state[s.display.current & 1] = kDisplayShownCurrent;
    LayoutSelectMenu();
    const MessageSlot& slot = s.Current();
    ASSERT_NE(slot.points[2].y, 0);
    // With a message on display the same sum uses the slot's upper y in place of the screen
    // height.
    EXPECT_EQ(menu->requested_height, 30 * (slot.points[1].y / 30 - 4));
    EXPECT_LT(menu->content_rect.bottom, 720);
}

TEST_F(SelectMenuTest, TheFrameColourStaysForLaterMenus) {
    SetMenuColor(0x80, 0x10, 0x20, 0x30);
    CSelectMenu* first = MakeChoice(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->frame_colour, 0x80102030u);
    ClearSelectMenu();
    EXPECT_EQ(CurrentSelectMenu(), nullptr);
    EXPECT_TRUE(FrameMenuGlobals().menus.empty());
    CSelectMenu* second = MakeChoice(1);
    ASSERT_TRUE(second);
    // The first argument lands in the top byte. Unlike the placement, the colour is not used up by
    // the menu that takes it.
    EXPECT_EQ(second->frame_colour, 0x80102030u);
}

TEST_F(SelectMenuTest, AFailedOpenPutsPlacementAndColourBack) {
    SetMenuPos(0.1f, 0.9f);
    SetMenuColor(1, 2, 3, 4);
    // A callback that handles kMenuOpen makes the open fail.
    recorder_menu_.answer = [](CMenu&, std::int32_t event, std::intptr_t) {
        return event == kMenuOpen;
    };
    EXPECT_EQ(CreateSelectMenu(nullptr), nullptr);
    // Pending values return to their defaults, the centre and 0xFFFFFFFF, not to what was set just
    // before.
    EXPECT_FLOAT_EQ(ChoiceMenuGlobals().pending.x, 0.5f);
    EXPECT_FLOAT_EQ(ChoiceMenuGlobals().pending.y, 0.5f);
    EXPECT_EQ(ChoiceMenuGlobals().pending_colour, 0xFFFFFFFFu);
    EXPECT_EQ(CurrentSelectMenu(), nullptr);
}

TEST_F(SelectMenuTest, AVisibleBattleGivesTheBlurredBackgroundAndTheIconIsHidden) {
    Scenario().click_flags = 3;
    ChoiceMenuGlobals().battle_visible = [] { return true; };
    CSelectMenu* menu = MakeChoice(1);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->flags & kMenuBokeh);
    EXPECT_EQ(Scenario().click_flags & 2u, 0u);
    ChoiceMenuGlobals().battle_visible = [] { return false; };
    // The battle is asked about when a menu is created, so the change shows only on a new one.
    ClearSelectMenu();
    menu = MakeChoice(1);
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->flags & kMenuBokeh);
}

TEST_F(SelectMenuTest, AProgramWithoutABattleSaysSoOnce) {
    ASSERT_TRUE(MakeChoice(1));
    ClearSelectMenu();
    ASSERT_TRUE(MakeChoice(1));
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "choice menu: no battle state is installed; menus never blur a battle"),
              1);
}

TEST_F(SelectMenuTest, AZeroInterfaceFontHeightDoesNotDivideByZero) {
    // The row height comes from the font height, 25 giving 30, and the row limit divides by the
    // row height, so 0 here would reach an integer division.
    Shell.InterfaceFontHeight = 0;
    CSelectMenu* menu = MakeChoice(3);
    ASSERT_TRUE(menu);
    EXPECT_GE(menu->requested_height, 0);
}

TEST_F(SelectMenuTest, ThePlacementEntryGoesWithItsMenu) {
    SetMenuPos(0.25f, 0.75f);
    CSelectMenu* menu = MakeChoice(1);
    ASSERT_TRUE(menu);
    // Has to come before the lookup below, because operator[] would insert a missing entry.
    ASSERT_EQ(ChoiceMenuGlobals().placements.count(menu), 1u);
    EXPECT_FLOAT_EQ(ChoiceMenuGlobals().placements[menu].y, 0.75f);
    ClearSelectMenu();
    // Entries are keyed by the menu's address; one left behind could be found by a later menu at
    // the same address.
    EXPECT_TRUE(ChoiceMenuGlobals().placements.empty());
}

}  // namespace
