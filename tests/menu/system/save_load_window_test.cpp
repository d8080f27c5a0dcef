// The save and load window over a save folder written by the project's own
// save code: layout, pages, cells, the first page, decisions and the save
// and load answers.

#include "menu/system/save_load_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "menu/save/save_menu.h"
#include "menu/system/message_box.h"
#include "save_load_fixture.h"

namespace {

using namespace menu2;
using save_load_testing::SaveLoadWindowTest;
using Sounds = std::vector<std::u16string>;

// Exercises the layout and tab text helpers without a window first, then whole windows built over
// a prepared save folder. The window tests read page grids and cell records directly, and call the
// onSelect handlers themselves in place of real input. Slot numbers tie the checks together: slot
// / 10 is the page, and within a page slots run down column 0 and then column 1, so slot 25 is
// page 2, column 1, row 0. Open windows sit on one shared stack, so a test that opens several in
// turn closes the earlier ones first.
TEST(SaveLoadLayout, LengthsFollowTheScaleAndTheView) {
    struct Case {
        float scale, left, top;
        std::int32_t pages;
        std::int32_t cell_w, cell_h, grid_w, grid_h, tab, thumb_w, thumb_h;
        float margin, frame_left, frame_top, bar_x, bar_y, grid_y;
    };
    // The tab width is what the bar has left, split among the pages with the fraction dropped. At
    // scale 1 the bar starts 330 - 255 = 75 into the 900 wide grid, which leaves 825: 82 for ten
    // pages and 68 for twelve. The thumbnail height fits the cell less two margins: 110 - 16 = 94,
    // and 165 - 25 = 140 at scale 1.5, not 94 * 1.5 = 141.
    const Case cases[] = {
        {1.0f, 0, 0, 10, 450, 110, 900, 550, 82, 166, 94, 8.0f, 255, 85, 330, 80, 115},
        {1.0f, 0, 0, 12, 450, 110, 900, 550, 68, 166, 94, 8.0f, 255, 85, 330, 80, 115},
        // 1920 x 1080: one unit is 1.875 pixels.
        {1.5f, 0, 0, 10, 675, 165, 1350, 825, 123, 249, 140, 12.5f, 382, 128, 495, 120, 173},
        // A 1280 x 720 view inside a wider screen: positions move, sizes stay.
        {1.0f, 160, 40, 12, 450, 110, 900, 550, 68, 166, 94, 8.0f, 415, 125, 490, 120, 155},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale * 100 + c.pages + c.left);
        const save_load_layout_t l = ComputeSaveLoadLayout(c.scale, c.left, c.top, c.pages);
        EXPECT_EQ(l.cell_width, c.cell_w);
        EXPECT_EQ(l.cell_height, c.cell_h);
        EXPECT_EQ(l.grid_width, c.grid_w);
        EXPECT_EQ(l.grid_height, c.grid_h);
        EXPECT_EQ(l.tab_width, c.tab);
        EXPECT_EQ(l.thumb_width, c.thumb_w);
        EXPECT_EQ(l.thumb_height, c.thumb_h);
        EXPECT_FLOAT_EQ(l.margin, c.margin);
        // Positions are expected on whole pixels, but not by one simple cut: at scale 1.5 the left
        // edge 255 * 1.5 = 382.5 is expected as 382, while the top edge 85 * 1.5 = 127.5 is
        // expected as 128. A change of rounding shows up in this row first.
        EXPECT_FLOAT_EQ(l.frame_left, c.frame_left);
        EXPECT_FLOAT_EQ(l.frame_top, c.frame_top);
        EXPECT_FLOAT_EQ(l.bar_x, c.bar_x);
        EXPECT_FLOAT_EQ(l.bar_y, c.bar_y);
        // The grid and the frame share their left edge, so the table has no separate column for
        // grid_x.
        EXPECT_FLOAT_EQ(l.grid_x, c.frame_left);
        EXPECT_FLOAT_EQ(l.grid_y, c.grid_y);
    }
}

// The format is text from outside the function, so it is used just when it holds a single "%s". A
// null pointer, another conversion or a second one falls back to the bare number instead of
// reading an argument that was not passed.
TEST(SaveLoadLayout, PageTabsFormatTheirNumber) {
    struct Case {
        const char16_t* format;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"%s", u"3"},    {u"[%s]", u"[3]"},
        {nullptr, u"3"},  {u"%d", u"3"},  // another conversion: the built-in "%s"
        {u"%s %s", u"3"},                 // a second argument: the built-in "%s"
    };
    for (const Case& c : cases) {
        // The trace needs narrow text, so the format is copied unit by unit, which is enough for
        // these ASCII strings. The null case is named apart because taking its length would read
        // through a null pointer.
        SCOPED_TRACE(c.format ? std::string(c.format,
                                            c.format + std::char_traits<char16_t>::length(c.format))
                              : "null");
        EXPECT_EQ(FormatPageTab(c.format, u"3"), c.expected);
    }
}

// Runs the save window, a plain save window and the load window over the same folder, so the
// differences come from the mode and the way of opening alone. The newest slot is 110, whose page
// 110 / 10 = 11 exists in the load window but not in the save window.
TEST_F(SaveLoadWindowTest, TheSaveWindowHasTenPagesAndTheLoadWindowTwelve) {
    StandardFolder();
    auto save = OpenSave();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->kind(), SystemWindowKind::kSaveLoad);
    EXPECT_EQ(save->save_load_mode(), 1);
    EXPECT_EQ(save->page_count, 10);
    ASSERT_EQ(save->menu().columns.size(), 10u);
    EXPECT_EQ(save->layout().tab_width, 82);
    EXPECT_EQ(save->menu().GetItem(Cell{0, 0})->text, u"1");
    EXPECT_EQ(save->menu().GetItem(Cell{9, 0})->text, u"10");
    // The suspend save is the newest: its page is clamped to the save
    // window's last page.
    EXPECT_EQ(save->current_page, 9);
    // Asking for a page past the end is clamped as well: page 10 gives back the very grid of page
    // 9. The double negative simply demands that the two are equal.
    EXPECT_FALSE(save->SwitchPage(10) != save->page_grid(9));
    // The second argument says whether the slot is filled. Slots from 100 up are refused in save
    // mode even when filled, while an empty normal slot is a valid target.
    for (std::int32_t slot = 100; slot <= 110; ++slot)
        EXPECT_FALSE(save->Pickable(slot, true)) << slot;
    EXPECT_TRUE(save->Pickable(1, false));
    EXPECT_TRUE(IsSaveLoadMenuOpen());
    EXPECT_FALSE(IsPlainSaveLoadMenuOpen());  // opened by the player: a session window
    EXPECT_TRUE(save->modal);
    // The session window has to go before the plain one is opened, or the checks on open menus
    // below would see both.
    flows_->CloseAllSystemWindows();
    auto plain = OpenSave(true);  // opened by the script
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->modal);
    EXPECT_TRUE(IsPlainSaveLoadMenuOpen());
    EXPECT_EQ(FindPlainSaveWindow(), plain);
    flows_->CloseAllSystemWindows();

    auto load = OpenLoad();
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->save_load_mode(), 0);
    EXPECT_EQ(load->page_count, 12);
    ASSERT_EQ(load->menu().columns.size(), 12u);
    EXPECT_EQ(load->layout().tab_width, 68);
    EXPECT_EQ(load->menu().GetItem(Cell{10, 0})->text, u"Auto");
    EXPECT_EQ(load->menu().GetItem(Cell{11, 0})->text, u"Suspend");
    EXPECT_EQ(load->current_page, 11);
    // The newest slot and the newest autosave are tracked apart: 110 is the newest of all, 104 the
    // newest among the autosaves. Both get the highlighted style 5, as the next test shows for
    // 104.
    EXPECT_EQ(load->newest_slot, 110);
    EXPECT_EQ(load->newest_autosave, 104);
    auto suspend = load->page_grid(11);
    ASSERT_NE(suspend, nullptr);
    EXPECT_TRUE(suspend->visible);
    EXPECT_EQ(Record(*suspend, 0, 0)->slot, 110);
    EXPECT_TRUE(Record(*suspend, 0, 0)->pickable);
    EXPECT_EQ(Record(*suspend, 0, 0)->style, 5);
    // Slot 110 is the last in the table, so it fills just the first cell of page 11. The other
    // nine cells still exist as items, which keeps the grid at two columns by five rows, but they
    // carry no text or picture and are marked so that they cannot be picked. The row starts at 1
    // in column 0 to skip the real slot.
    for (int column = 0; column < 2; ++column) {
        for (int row = column == 0 ? 1 : 0; row < 5; ++row) {
            const auto blank = Record(*suspend, column, row);
            ASSERT_NE(blank, nullptr);
            EXPECT_FALSE(blank->pickable);
            EXPECT_FALSE(blank->enabled);
            EXPECT_EQ(blank->thumbnail, nullptr);
            for (const auto& line : blank->lines)
                EXPECT_TRUE(line.text.empty());
            EXPECT_EQ(suspend->GetItem(Cell{column, row})->itemFlags & kSaveLoadUnpickableMark,
                      kSaveLoadUnpickableMark);
        }
    }
    // The tab of the open page is marked; the others are white.
    EXPECT_EQ(load->menu().GetItem(Cell{11, 0})->focusedColor, kSaveLoadChosenColour);
    EXPECT_EQ(load->menu().GetItem(Cell{0, 0})->focusedColor, 0xFFFFFFFFu);
}

// Follows single cells from the slot table to their record and menu item. Each record holds five
// lines: number, title, second text, time and kind label. The number shown is the slot plus one,
// so slot 0 reads "001".
TEST_F(SaveLoadWindowTest, CellsShowTheSlotTheirThumbnailAndTheirKind) {
    StandardFolder();
    // The picture for empty thumbnails is put in place before the window opens. With it there, a
    // cell without a thumbnail can be told from one with its own by comparing the texture with
    // this one.
    Picture("thumbnail_empty", 16, 9);
    auto load = OpenLoad();
    ASSERT_NE(load, nullptr);
    auto grid = load->SwitchPage(0);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(load->current_page, 0);
    EXPECT_EQ(load->last_normal_page, 0);
    const SkinTexture empty = load->image("thumbnail_empty");
    ASSERT_NE(empty, nullptr);

    const auto quick = Record(*grid, 0, 0);
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(quick->slot, 0);
    EXPECT_EQ(quick->style, 4);
    EXPECT_EQ(quick->badge, nullptr);
    EXPECT_EQ(quick->lines[4].text, u"Quick");  // no "quick" picture
    EXPECT_EQ(quick->lines[0].text, u"001");
    EXPECT_EQ(quick->lines[1].text, u"quick one");
    EXPECT_EQ(quick->lines[2].text, u"at the gate");
    EXPECT_EQ(quick->lines[3].text, FormatSaveTime(saves_->Table().slots[0].time));
    ASSERT_NE(quick->thumbnail, nullptr);
    EXPECT_NE(quick->thumbnail, empty);
    EXPECT_FALSE(quick->thumbnail_flag);

    struct Case {
        int column, row, slot;
        const char16_t* number;
        const char16_t* title;
        bool enabled;
        bool thumbnail_empty;
    };
    // Column and row lead to the slot by column * 5 + row on page 0: {1, 2} is 5 + 2 = 7, shown as
    // "008". The position decides the slot, not what the save's own record claims. A filled slot
    // without a thumbnail file stays enabled and borrows the empty picture.
    const Case cases[] = {
        {0, 3, 3, u"004", u"third", true, true},     // no thumbnail file
        {1, 2, 7, u"008", u"seventh", true, true},   // the record names slot 8
        {0, 1, 1, u"002", u"No data", false, true},  // empty
        {1, 4, 9, u"010", u"No data", false, true},  // column by column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        const auto cell = Record(*grid, c.column, c.row);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->slot, c.slot);
        EXPECT_EQ(cell->lines[0].text, c.number);
        EXPECT_EQ(cell->lines[1].text, c.title);
        EXPECT_EQ(cell->enabled, c.enabled);
        EXPECT_EQ(cell->thumbnail == empty, c.thumbnail_empty);
        EXPECT_EQ(cell->style, 1);
        EXPECT_TRUE(cell->lines[4].text.empty());
        if (c.enabled) {
            EXPECT_EQ(cell->lines[3].text, FormatSaveTime(saves_->Table().slots[c.slot].time));
            EXPECT_TRUE(cell->lines[2].text.empty());
        } else {
            EXPECT_TRUE(cell->lines[3].text.empty());
        }
        // In load mode an empty slot cannot be picked: grey and marked.
        const CMenu2Item* item = grid->GetItem(Cell{c.column, c.row});
        EXPECT_EQ(cell->pickable, c.enabled);
        EXPECT_EQ(item->focusedColor, c.enabled ? 0xFFFFFFFFu : kSaveLoadGreyColour);
        EXPECT_EQ(item->unfocusedColor, item->focusedColor);
        EXPECT_EQ(item->itemFlags & kSaveLoadUnpickableMark,
                  c.enabled ? 0u : kSaveLoadUnpickableMark);
    }

    // Autosaves: the newest carries the "New" label; the flagged suspend
    // thumbnail keeps its flag.
    auto autos = load->SwitchPage(10);
    ASSERT_NE(autos, nullptr);
    // Turning to the autosave page leaves last_normal_page at 0, since that field follows the
    // numbered pages alone.
    EXPECT_EQ(load->last_normal_page, 0);
    EXPECT_EQ(Record(*autos, 0, 4)->slot, 104);
    EXPECT_EQ(Record(*autos, 0, 4)->style, 5);
    EXPECT_EQ(Record(*autos, 0, 4)->lines[4].text, u"New");
    EXPECT_EQ(Record(*autos, 0, 3)->style, 1);
    EXPECT_TRUE(Record(*autos, 0, 3)->pickable);
    EXPECT_FALSE(Record(*autos, 1, 0)->pickable);  // 105 is empty
    // The cell records are keyed by slot, so 110 can still be read here although page 10 is now
    // the current one.
    EXPECT_TRUE(load->cells().at(110)->thumbnail_flag);
}

// With the pictures present, the badge takes over and the label line is left empty. Both pictures
// are made before the window opens, and slot 110 gets the "new" one because it is the newest slot.
TEST_F(SaveLoadWindowTest, BadgePicturesReplaceTheKindLabels) {
    StandardFolder();
    Picture("quick", 20, 10);
    Picture("new", 24, 12);
    auto load = OpenLoad();
    ASSERT_NE(load, nullptr);
    const auto suspend = load->cells().at(110);
    ASSERT_NE(suspend->badge, nullptr);
    EXPECT_TRUE(suspend->lines[4].text.empty());
    EXPECT_FLOAT_EQ(suspend->badge_x, 8.0f);
    // The badge's bottom edge lies on the thumbnail's bottom edge: margin 8 plus thumbnail height
    // 94 less the picture's own height 12 gives 90. A taller picture would therefore start higher
    // up.
    EXPECT_FLOAT_EQ(suspend->badge_y, 8.0f + 94.0f - 12.0f);
    auto grid = load->SwitchPage(0);
    const auto quick = Record(*grid, 0, 0);
    ASSERT_NE(quick->badge, nullptr);
    EXPECT_EQ(quick->badge, load->image("quick"));
    EXPECT_TRUE(quick->lines[4].text.empty());
}

TEST_F(SaveLoadWindowTest, TheNewestSlotsPageOpensAndTheQuickSlotIsNeverNewest) {
    StandardFolder();
    Fill(25, u"latest", 30);
    Fill(0, u"quick again", 40);  // later still, but the quick slot never counts
    // The table is refreshed after both fills and before a window is made, because the window
    // picks its first page from what the table holds at that time.
    saves_->RefreshSaveSlots(true);
    // Slot 25 lies on a page that both modes have, so no clamping comes in and both must open page
    // 25 / 10 = 2.
    for (const bool save_mode : {true, false}) {
        SCOPED_TRACE(save_mode);
        auto window = save_mode ? OpenSave() : OpenLoad();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->newest_slot, 25);
        EXPECT_EQ(window->current_page, 2);
        EXPECT_EQ(window->last_normal_page, 2);
        // The page bar has one column per page, so its cursor cell is {page, 0}.
        EXPECT_EQ(window->menu().GetCursorCell(), (Cell{2, 0}));
        auto grid = window->page_grid(2);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(Record(*grid, 1, 0)->slot, 25);
        EXPECT_EQ(Record(*grid, 1, 0)->style, 5);
        EXPECT_EQ(Record(*grid, 0, 0)->slot, 20);
        // Opening on the newest slot asks for the pointer to be moved to the grid. The grid, the
        // page bar and the frame must also share one menu group.
        EXPECT_EQ(grid->warpRequest, 1);
        EXPECT_EQ(grid->group, window->menu().group);
        EXPECT_EQ(window->frame_menu()->group, window->menu().group);
        flows_->CloseAllSystemWindows();
    }
}

// The windows here are built directly and not pushed on the stack, so nothing has to be closed
// between them. An explicit start page wins over the page of the newest slot, and the given cell
// becomes the cursor of that page's grid.
TEST_F(SaveLoadWindowTest, AStartPageAndACellOpenWhereAsked) {
    StandardFolder();
    SystemWindowOrder order;
    order.kind = SystemWindowOrderKind::kLoadMenu;
    order.modal = true;
    order.start_page = 10;
    auto window = MakeSaveLoadWindow(*flows_, order, Cell{1, 3});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->current_page, 10);
    EXPECT_EQ(window->page_grid(10)->GetCursorCell(), (Cell{1, 3}));
    EXPECT_EQ(window->page_grid(10)->warpRequest, 0);  // a start page moves no pointer
    // Unsigned reading: -1 and 12 are no start page.
    for (const std::int32_t start : {-1, 12, 40}) {
        order.start_page = start;
        auto other = MakeSaveLoadWindow(*flows_, order);
        EXPECT_EQ(other->current_page, 11) << start;  // the suggested page
    }
    // An order of any kind other than save or load must give no window, so a caller has to be
    // ready for null; here the system menu kind stands for them.
    order.kind = SystemWindowOrderKind::kSystemMenu;
    EXPECT_EQ(MakeSaveLoadWindow(*flows_, order), nullptr);
}

TEST_F(SaveLoadWindowTest, ModeTabsAreUsableWhenAskedOrWhenTheOtherModeIsAllowed) {
    struct Case {
        bool modal;
        bool mode_tabs;
        bool load_enable;
        bool usable;
    };
    // A plain window goes by mode_tabs alone: the first two rows set load_enable against the
    // expected result to show it is ignored. A modal window without mode_tabs goes by whether the
    // other mode is allowed, here loading, as the window is a save window.
    const Case cases[] = {
        {false, false, true, false},
        {false, true, false, true},
        {true, false, true, true},
        {true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.modal) + std::to_string(c.mode_tabs) +
                     std::to_string(c.load_enable));
        // The flag is set before the window is made, since the tabs are checked as they stand
        // right after construction.
        SetSystemFlag(kFlagLoadEnable, c.load_enable);
        SystemWindowOrder order;
        order.kind = SystemWindowOrderKind::kSaveMenu;
        order.modal = c.modal;
        order.mode_tabs = c.mode_tabs;
        auto window = MakeSaveLoadWindow(*flows_, order);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->tabs_usable, c.usable);
        CMenu2& tabs = *window->mode_tabs();
        ASSERT_EQ(tabs.CurrentItemCount(), 3u);
        EXPECT_EQ(tabs.ItemAt(0)->text, u"Save");
        EXPECT_EQ(tabs.ItemAt(0)->focusedColor, kSaveLoadChosenColour);
        EXPECT_EQ(tabs.ItemAt(1)->text, u"Load");
        EXPECT_EQ(tabs.ItemAt(1)->focusedColor, c.usable ? 0xFFFFFFFFu : kSaveLoadGreyColour);
        EXPECT_EQ(tabs.ItemAt(1)->itemFlags & kSaveLoadUnpickableMark,
                  c.usable ? 0u : kSaveLoadUnpickableMark);
        EXPECT_EQ(tabs.ItemAt(2)->text, u"Back");
        EXPECT_EQ(tabs.ItemAt(2)->focusedColor, 0xFFFFFFFFu);
        // An unusable mode greys and marks the one tab for it, not the whole menu. The tabs stay
        // enabled because "Back" must still work in every row of the table.
        EXPECT_TRUE(tabs.IsEnabled());
        EXPECT_TRUE(tabs.wrapVertical);
        EXPECT_EQ(window->operations()->CurrentItemCount(), 3u);
        EXPECT_EQ(window->operations()->ItemAt(2)->text, u"Delete");
        EXPECT_FALSE(window->frame_menu()->IsEnabled());
    }
}

TEST_F(SaveLoadWindowTest, LineTwoIsCutBetweenGraphemesAndLineThreeEndsBeforeTheThumbnail) {
    StandardFolder();
    auto load = OpenLoad();
    ASSERT_NE(load, nullptr);
    auto grid = load->SwitchPage(0);
    const auto quick = Record(*grid, 0, 0);
    D3DFont* font3 = load->line_font(3).get();
    ASSERT_NE(font3, nullptr);
    std::int32_t w = 0, h = 0;
    const std::u16string& date = quick->lines[3].text;
    ASSERT_EQ(D3DFont::GetTextExtent(font3->shared.get(), date.data(), date.data() + date.size(),
                                     &font3->scale, font3->flags, &w, &h, nullptr),
              S_OK);
    // The time line is aligned by its right edge, so its x depends on the measured width. The
    // thumbnail starts at 450 - 166 - 8 = 276 and the text ends one margin before it, at 268. The
    // width is measured with the line's own font, scale and flags; other values would give a
    // different edge.
    EXPECT_FLOAT_EQ(quick->lines[3].x + static_cast<float>(w), 268.0f);
    EXPECT_FLOAT_EQ(quick->thumb_x, 276.0f);
    EXPECT_FLOAT_EQ(quick->thumb_y, 8.0f);
    EXPECT_FLOAT_EQ(quick->lines[0].x, 8.0f);
    EXPECT_FLOAT_EQ(quick->lines[1].x, 8.0f + 38.0f);

    // A text too wide for the line is cut to its longest fitting prefix,
    // never inside a surrogate pair.
    D3DFont* font2 = load->line_font(2).get();
    std::u16string wide;
    // Each round adds three UTF-16 units, one for the letter and two for the surrogate pair, so
    // the text has 120 units and a cut by units alone could land inside a pair.
    for (int i = 0; i < 40; ++i)
        wide += u"a\U0001F600";
    // The room for the line is the cell width less 15, the thumbnail and two margins: 450 - 15 -
    // 166 - 16 = 253.
    const std::int32_t limit = 450 - 15 - 166 - 16;
    const std::u16string cut = FitTextPrefix(font2, wide, limit);
    ASSERT_LT(cut.size(), wide.size());
    EXPECT_EQ(wide.compare(0, cut.size(), cut), 0);
    EXPECT_FALSE(cut.empty());
    EXPECT_FALSE(cut.back() >= 0xD800 && cut.back() <= 0xDBFF);
    std::int32_t cw = 0;
    D3DFont::GetTextExtent(font2->shared.get(), cut.data(), cut.data() + cut.size(), &font2->scale,
                           font2->flags, &cw, &h, nullptr);
    EXPECT_LE(cw, limit);
    // Proves that the cut is the longest one: the prefix grown by the next whole character must be
    // too wide. That character is one unit for the letter and two for the pair. Reading
    // wide[cut.size()] is in range because the cut was asserted to be shorter.
    const std::u16string longer = wide.substr(0, cut.size() + (wide[cut.size()] == u'a' ? 1 : 2));
    std::int32_t lw = 0;
    D3DFont::GetTextExtent(font2->shared.get(), longer.data(), longer.data() + longer.size(),
                           &font2->scale, font2->flags, &lw, &h, nullptr);
    EXPECT_GT(lw, limit);
    EXPECT_EQ(FitTextPrefix(font2, u"short", limit), u"short");
    // Without a font nothing can be measured, so the text comes back whole even though the limit
    // is tiny.
    EXPECT_EQ(FitTextPrefix(nullptr, wide, 10), wide);
}

TEST_F(SaveLoadWindowTest, APlainSaveWindowSavesAndClosesItself) {
    StandardFolder();
    auto save = OpenSave(true);
    ASSERT_NE(save, nullptr);
    auto grid = save->SwitchPage(0);
    // The newest slot decides the page the window opens on, so the test turns to page 0 itself
    // before using a cell there.
    ASSERT_NE(grid, nullptr);
    step_ = 50;
    // The snapshot is taken before the cell is chosen, because choosing an empty slot saves at
    // once: the slot is valid as soon as onSelect returns.
    ASSERT_EQ(saves_->TakeSaveSnapshot(u"fresh", std::string("top"), false, false, 0), 0);
    const Cell slot1{0, 1};
    grid->onSelect(*grid, true, &slot1, false);  // an empty normal slot: no question
    EXPECT_TRUE(saves_->Table().slots[1].valid);
    // Only the report is left.
    ASSERT_EQ(system_window_stack().size(), 1u);
    EXPECT_EQ(system_window_stack().front()->kind(), SystemWindowKind::kMessageBox);
    flows_->CloseAllSystemWindows();

    // A filled slot asks first; No keeps the window and clears the mark.
    save = OpenSave(true);
    grid = save->SwitchPage(0);
    const Cell slot3{0, 3};
    grid->onSelect(*grid, true, &slot3, false);
    // While the question is up, confirming_slot holds the slot it is about, and -1 means that no
    // question is open. After the No answer the box is gone and the save window is in front again.
    EXPECT_EQ(save->confirming_slot, 3);
    auto box = std::dynamic_pointer_cast<messagebox_t>(FirstMessageBox());
    ASSERT_NE(box, nullptr);
    box->answer(7);
    EXPECT_EQ(save->confirming_slot, -1);
    EXPECT_EQ(Front(), save);
}

// Puts the system menu under the save window to show how far a modal save reaches: it clears the
// session's windows below as well, where the plain window above closes itself.
TEST_F(SaveLoadWindowTest, AModalSaveClosesTheSessionWindows) {
    StandardFolder();
    ASSERT_TRUE(flows_->OpenSystemMenu());
    SystemWindowOrder order;
    order.kind = SystemWindowOrderKind::kSaveMenu;
    order.modal = true;
    auto save = MakeSaveLoadWindow(*flows_, order);
    // Making a window does not open it, so it is pushed by hand on top of the system menu.
    PushSystemWindow(save);
    auto grid = save->SwitchPage(0);
    step_ = 50;
    ASSERT_EQ(saves_->TakeSaveSnapshot(u"fresh", std::string("top"), false, false, 0), 0);
    const Cell slot2{0, 2};
    grid->onSelect(*grid, true, &slot2, false);
    EXPECT_TRUE(saves_->Table().slots[2].valid);
    // The system menu went too; only the report is left.
    ASSERT_EQ(system_window_stack().size(), 1u);
    EXPECT_EQ(system_window_stack().front()->kind(), SystemWindowKind::kMessageBox);
}

TEST_F(SaveLoadWindowTest, LoadDecisionsAskAndCancelsClose) {
    StandardFolder();
    auto load = OpenLoad();
    ASSERT_NE(load, nullptr);
    auto grid = load->SwitchPage(0);
    // Drops the sounds made by opening and turning the page, so that the exact comparison sees the
    // decision's sound alone.
    sounds.clear();
    const Cell empty{0, 1};
    grid->onSelect(*grid, true, &empty, false);
    EXPECT_EQ(sounds, Sounds{u"se003"});
    EXPECT_EQ(FirstMessageBox(), nullptr);

    const Cell third{0, 3};
    grid->onSelect(*grid, true, &third, false);
    // A filled slot is remembered in pending_load_slot while the question is open, and the No
    // answer resets it to -1 with no load.
    EXPECT_EQ(load->pending_load_slot, 3);
    auto box = std::dynamic_pointer_cast<messagebox_t>(FirstMessageBox());
    ASSERT_NE(box, nullptr);
    box->answer(7);
    EXPECT_EQ(load->pending_load_slot, -1);

    // No cell is no slot.
    sounds.clear();
    grid->onSelect(*grid, true, nullptr, false);
    EXPECT_EQ(sounds, Sounds{u"se003"});

    // The page bar turns pages; a cancel anywhere closes the window.
    const Cell tab{10, 0};
    load->menu().onSelect(load->menu(), true, &tab, false);
    EXPECT_EQ(load->current_page, 10);
    sounds.clear();
    // The second argument false means cancel, and no cell is needed for it. The call goes through
    // the grid of page 0 although page 10 is the current one, and the window still closes.
    grid->onSelect(*grid, false, nullptr, false);
    EXPECT_EQ(sounds, Sounds{u"se002"});
    EXPECT_TRUE(system_window_stack().empty());
}

// With no save there is no newest slot, so both newest fields are -1 and the window falls back to
// page 0. Empty cells read "No data" but can be picked, as a save window writes into them, and the
// quick slot keeps style 4 even when empty.
TEST_F(SaveLoadWindowTest, AWindowMadeFromAnEmptyFolderOpensTheFirstPage) {
    auto save = OpenSave();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->newest_slot, -1);
    EXPECT_EQ(save->newest_autosave, -1);
    EXPECT_EQ(save->current_page, 0);
    auto grid = save->page_grid(0);
    for (int row = 0; row < 5; ++row) {
        const auto cell = Record(*grid, 0, row);
        EXPECT_EQ(cell->lines[1].text, u"No data");
        EXPECT_TRUE(cell->pickable);
        EXPECT_EQ(cell->style, row == 0 ? 4 : 1);
    }
    // Every slot outside the table reads as an empty header.
    SaveSlotInfo info;
    // Set to true beforehand to show that a refused lookup also clears the header, so a caller who
    // ignores the result does not read stale data. Slot 111 is the first one past the table.
    info.valid = true;
    EXPECT_FALSE(save->slot_info(111, &info));
    EXPECT_FALSE(info.valid);
    EXPECT_FALSE(save->slot_info(-1, &info));
}

TEST_F(SaveLoadWindowTest, OperationModesDecideWhatCanBePicked) {
    StandardFolder();
    auto load = OpenLoad();
    ASSERT_NE(load, nullptr);
    struct Case {
        std::int32_t mode;
        bool filled_normal, empty_normal, autosave, suspend;
    };
    // Every mode takes a filled normal slot. Mode 1 adds autosaves, mode 3 adds the suspend slot,
    // and modes 4 and 5 add empty normal slots instead.
    const Case cases[] = {
        {1, true, false, true, false}, {2, true, false, false, false},
        {3, true, false, false, true}, {4, true, true, false, false},
        {5, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // One window serves all the modes, since Pickable reads the mode anew on each call. Slots
        // outside the table are refused whatever the mode.
        load->operation_mode = c.mode;
        EXPECT_EQ(load->Pickable(3, true), c.filled_normal);
        EXPECT_EQ(load->Pickable(4, false), c.empty_normal);
        EXPECT_EQ(load->Pickable(101, true), c.autosave);
        EXPECT_EQ(load->Pickable(110, true), c.suspend);
        EXPECT_FALSE(load->Pickable(111, false));
        EXPECT_FALSE(load->Pickable(-1, false));
    }
}

}  // namespace
