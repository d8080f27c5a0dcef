// The save and load window's input and slot operations over a save folder
// written by the project's own save code: operation modes, copy, move and
// delete with their questions, cancels, the mode switch, the input filters,
// the shortcut keys and drag and drop.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "menu/system/message_box.h"
#include "menu/system/save_load_window.h"
#include "platform/path.h"
#include "save_load_fixture.h"

namespace {

using namespace menu2;
using save_load_testing::SaveLoadWindowTest;
using Sounds = std::vector<std::u16string>;

// The tests call the window's handlers directly and then read four things: the operation mode, the
// played sounds, the slot table and the stack of windows. Slots map to cells as page * 10 + column
// * 5 + row, so slot 7 is column 1, row 2 of page 0, and slot 110 is the first cell of page 11.
// The modes are 0 at rest, 1 to 3 for choosing what to copy, move or delete, and 4 and 5 for
// choosing where a copy or a move goes.
class SaveLoadInputTest : public SaveLoadWindowTest {
protected:
    // The cast gives null both when no box is open and when the first one is of another type, so a
    // null result serves as "nothing was asked" in the tests.
    static std::shared_ptr<messagebox_t> Box() {
        return std::dynamic_pointer_cast<messagebox_t>(FirstMessageBox());
    }
    // The box's lines joined by "|".
    static std::u16string BoxText(messagebox_t& box) {
        std::u16string out;
        for (std::size_t i = 0; i < box.menu().CurrentItemCount(); ++i) {
            // The bar goes in only once there is text, so the result never begins with one.
            if (!out.empty())
                out += u"|";
            out += box.menu().ItemAt(i)->text;
        }
        return out;
    }
    // A decision on cell (column, row) of the current page's grid.
    static void Pick(save_load_menu_t& w, int column, int row) {
        // The grid's decision handler is called directly, without going through the keyboard or
        // the pointer. The assertion returns from this helper only; the calling test goes on.
        auto grid = w.page_grid(w.current_page);
        ASSERT_NE(grid, nullptr);
        const Cell cell{column, row};
        grid->onSelect(*grid, true, &cell, false);
    }
    // Rows 0, 1 and 2 are copy, move and delete, which lead to modes 1, 2 and 3.
    static void Operation(save_load_menu_t& w, int row) {
        const Cell cell{0, row};
        w.operations()->onSelect(*w.operations(), true, &cell, false);
    }
    // The title comes from the slot table in memory, not from the files, so a changed title also
    // proves that the table was brought up to date after the operation.
    std::u16string Title(int slot) {
        const SaveSlotInfo& info = saves_->Table().slots[static_cast<std::size_t>(slot)];
        return info.valid ? std::u16string(info.header.Title()) : u"<empty>";
    }
    // Compares the window objects themselves, so a new window of the same kind does not count as
    // the old one.
    bool OnStack(const std::shared_ptr<toplevel_menu_t>& w) {
        for (const auto& s : system_window_stack())
            if (s == w)
                return true;
        return false;
    }
};

TEST_F(SaveLoadInputTest, OperationModesSetTheGuideAndMarkTheirItem) {
    StandardFolder();
    auto save = OpenSave();
    ASSERT_NE(save, nullptr);
    struct Case {
        std::int32_t mode;
        const char16_t* guide;
        int marked_row;  // -1: none
    };
    // The resting mode stands last because the two calls after the loop need the window to be in
    // mode 0 already.
    const Case cases[] = {
        {1, u"Select the data you want to copy.", 0},
        {2, u"Select the data you want to move.", 1},
        {3, u"Select the data you want to delete.", 2},
        {4, u"Please select a destination for copying.", 0},
        {5, u"Please select a destination.", 1},
        {0, u"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Modes 4 and 5 need a source, here slot 3; the others are given -1 for none.
        EXPECT_TRUE(save->SetOperationMode(c.mode, false, c.mode >= 4 ? 3 : -1));
        EXPECT_EQ(save->operation_mode, c.mode);
        EXPECT_EQ(save->guide, c.guide);
        for (int row = 0; row < 3; ++row) {
            const CMenu2Item* item = save->operations()->ItemAt(static_cast<std::size_t>(row));
            EXPECT_EQ(item->focusedColor,
                      row == c.marked_row ? kSaveLoadChosenColour : 0xFFFFFFFFu);
            EXPECT_EQ(item->unfocusedColor, item->focusedColor);
        }
        // The grid was made again for the mode.
        auto grid = save->page_grid(save->current_page);
        ASSERT_NE(grid, nullptr);
        // This folder opens the save window on page 9, so the cell is the empty slot 91. An empty
        // slot can be saved into or serve as a destination, but it can't be the source of a copy
        // or move, nor be deleted.
        EXPECT_EQ(Record(*grid, 0, 1)->pickable, c.mode == 0 || c.mode >= 4);
    }
    // The same mode without a rebuild or a source changes nothing.
    EXPECT_FALSE(save->SetOperationMode(0, false, -1));
    EXPECT_TRUE(save->SetOperationMode(0, true, -1));
}

TEST_F(SaveLoadInputTest, ChoosingCopyTwiceTurnsItOff) {
    StandardFolder();
    auto save = OpenSave();
    sounds.clear();
    Operation(*save, 0);
    EXPECT_EQ(save->operation_mode, 1);
    Operation(*save, 0);
    EXPECT_EQ(save->operation_mode, 0);
    EXPECT_EQ(sounds, (Sounds{u"se001", u"se001"}));
    // No item: refused.
    sounds.clear();
    save->operations()->onSelect(*save->operations(), true, nullptr, false);
    EXPECT_EQ(sounds, Sounds{u"se003"});
}

TEST_F(SaveLoadInputTest, CopyAsksOnlyForAFilledDestination) {
    StandardFolder();
    auto save = OpenSave();
    // The window opens on page 9 with this folder, so the page with the filled slots has to be
    // chosen first.
    save->SwitchPage(0);
    Operation(*save, 0);
    sounds.clear();
    Pick(*save, 0, 3);  // slot 3: the source
    EXPECT_EQ(save->operation_mode, 4);
    EXPECT_EQ(save->source_slot, 3);
    EXPECT_EQ(sounds, Sounds{u"se001"});

    // An empty destination copies at once and goes back to picking a source.
    sounds.clear();
    // Page 0, column 1, row 0 gives 0 * 10 + 1 * 5 + 0 = 5, a slot the standard folder leaves
    // empty.
    Pick(*save, 1, 0);  // slot 5
    EXPECT_EQ(Box(), nullptr);
    EXPECT_EQ(Title(5), u"third");
    // Mode 1 rather than 0: after a copy the user can choose the next source without choosing the
    // operation again. The picks of slot 3 further down rely on this.
    EXPECT_EQ(save->operation_mode, 1);
    EXPECT_EQ(save->source_slot, -1);
    EXPECT_EQ(sounds, Sounds{u"se001"});
    EXPECT_TRUE(save->cells().at(5)->enabled);  // the page shows it

    // A filled one asks with both numbers and titles.
    Pick(*save, 0, 3);
    sounds.clear();
    Pick(*save, 1, 2);  // slot 7
    EXPECT_EQ(save->confirming_slot, 7);
    auto box = Box();
    ASSERT_NE(box, nullptr);
    // The text counts slots from one and pads to three digits, so slots 3 and 7 read 004 and 008.
    // Source comes first, destination second.
    EXPECT_EQ(BoxText(*box),
              u"004 \"third\"|Overwrite and copy the data here.|008 \"seventh\"|Is that okay?|"
              u"Yes|No");
    EXPECT_EQ(Title(7), u"seventh");
    // 6 and 7 are the Win32 results for Yes and No. Up to this answer the destination still has
    // its old title.
    box->answer(6);
    // The pointer is shared, so holding on to it would keep the answered box alive through the
    // rest of the test.
    box.reset();
    EXPECT_EQ(Title(7), u"third");
    EXPECT_EQ(save->operation_mode, 1);
    EXPECT_EQ(save->confirming_slot, -1);
    EXPECT_EQ(sounds, (Sounds{u"se001", u"se001"}));

    // No leaves the files and the mode as they were.
    Pick(*save, 0, 3);
    // Slot 5 was empty at the start but was filled by the first copy, so this pick now asks too.
    Pick(*save, 1, 0);
    sounds.clear();
    Box()->answer(7);
    EXPECT_EQ(save->operation_mode, 4);
    EXPECT_EQ(save->confirming_slot, -1);
    EXPECT_EQ(sounds, Sounds{u"se002"});
}

TEST_F(SaveLoadInputTest, DestinationsThatEndTheCopy) {
    StandardFolder();
    struct Case {
        const char* what;
        std::int32_t destination_page;
        int column, row;
        std::int32_t mode_after;
        Sounds sounds;
    };
    // Both cases drop back to mode 0, unlike a copy that succeeds, which returns to mode 1.
    // Choosing the source again counts as a cancel with "se002", an autosave as a refusal with
    // "se003". The autosave is slot 10 * 10 + 0 + 1 = 101.
    const Case cases[] = {
        {"the source itself", 0, 0, 3, 0, {u"se002"}},
        {"an autosave", 10, 0, 1, 0, {u"se003"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto load = OpenLoad();
        load->SwitchPage(0);
        // Sets the destination mode and its source in one call, so the source need not be picked
        // first.
        ASSERT_TRUE(load->SetOperationMode(4, false, 3));
        load->SwitchPage(c.destination_page);
        sounds.clear();
        // A destination outside the normal slots is not pickable: decide it
        // as the window's own operation does.
        const auto cell = Record(*load->page_grid(c.destination_page), c.column, c.row);
        load->OperateOnSlot(cell->slot, -1);
        EXPECT_EQ(load->operation_mode, c.mode_after);
        EXPECT_EQ(sounds, c.sounds);
        EXPECT_EQ(Box(), nullptr);
        // Each case gets a window of its own, with no mode or page left over from the one before.
        flows_->CloseAllSystemWindows();
    }
}

TEST_F(SaveLoadInputTest, AFailedCopyKeepsTheDestinationModeAndTheSource) {
    StandardFolder();
    auto save = OpenSave();
    save->SwitchPage(0);
    Operation(*save, 0);
    Pick(*save, 0, 3);
    // The destination's file cannot be written: a folder stands in its way.
    std::filesystem::create_directories(documents_->save_folder() / "save006.dat" / "x");
    // The folder was made through the standard library, behind the platform layer, so its cached
    // paths are dropped before the copy looks for the file. Slot 5 is stored as save006.dat
    // because file names count from one.
    platform::invalidate_path_cache();
    sounds.clear();
    Pick(*save, 1, 0);
    // The mode and source are kept so that another destination can be picked straight away.
    EXPECT_EQ(save->operation_mode, 4);
    EXPECT_EQ(save->source_slot, 3);
    EXPECT_EQ(sounds, Sounds{u"se003"});
    EXPECT_EQ(Title(5), u"<empty>");
}

TEST_F(SaveLoadInputTest, MoveExchangesAtOnce) {
    StandardFolder();
    auto save = OpenSave();
    save->SwitchPage(0);
    Operation(*save, 1);
    Pick(*save, 0, 3);
    EXPECT_EQ(save->operation_mode, 5);
    sounds.clear();
    Pick(*save, 1, 2);  // slot 7, filled: still no question
    // A move onto a filled slot swaps the two saves. Nothing is lost, so unlike a copy it needs no
    // confirmation.
    EXPECT_EQ(Box(), nullptr);
    EXPECT_EQ(Title(7), u"third");
    EXPECT_EQ(Title(3), u"seventh");
    EXPECT_EQ(save->operation_mode, 2);
    EXPECT_EQ(sounds, Sounds{u"se001"});
    // A source that is not a save is refused.
    ASSERT_TRUE(save->SetOperationMode(5, false, 4));
    sounds.clear();
    // Slot 4 is empty, so there is nothing to move even though the destination, slot 7, is filled.
    Pick(*save, 1, 2);
    EXPECT_EQ(sounds, Sounds{u"se003"});
}

TEST_F(SaveLoadInputTest, DeleteAsksAndStaysInDeleteMode) {
    StandardFolder();
    auto save = OpenSave();
    save->SwitchPage(0);
    Operation(*save, 2);
    sounds.clear();
    Pick(*save, 0, 3);
    EXPECT_EQ(save->confirming_slot, 3);
    auto box = Box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxText(*box), u"004 \"third\"|Delete data.|Is that okay?|Yes|No");
    box->answer(6);
    box.reset();
    EXPECT_EQ(Title(3), u"<empty>");
    // Checks the disk as well as the table: the file itself must be gone, not just its entry.
    EXPECT_FALSE(std::filesystem::exists(documents_->save_folder() / "save004.dat"));
    EXPECT_EQ(save->operation_mode, 3);
    EXPECT_EQ(sounds, (Sounds{u"se001", u"se001"}));
    // An empty slot is refused unasked.
    sounds.clear();
    Pick(*save, 0, 3);
    EXPECT_EQ(Box(), nullptr);
    EXPECT_EQ(sounds, Sounds{u"se003"});
}

TEST_F(SaveLoadInputTest, TheSuspendSaveIsRefusedBeforeAnyQuestion) {
    StandardFolder();
    auto load = OpenLoad();
    ASSERT_TRUE(load->SetOperationMode(3, false, -1));
    load->SwitchPage(11);
    // The cell can be picked, so the refusal below comes from the operation on the slot and not
    // from the grid.
    EXPECT_TRUE(Record(*load->page_grid(11), 0, 0)->pickable);
    sounds.clear();
    Pick(*load, 0, 0);
    EXPECT_EQ(Box(), nullptr);
    EXPECT_EQ(sounds, Sounds{u"se003"});
    EXPECT_TRUE(saves_->Table().slots[110].valid);
}

TEST_F(SaveLoadInputTest, CancelsStepBackThenClose) {
    StandardFolder();
    auto save = OpenSave();
    struct Case {
        std::int32_t mode;
        std::int32_t after;
    };
    // A destination mode goes back to choosing its source, 4 to 1 and 5 to 2, and the source modes
    // and delete go back to rest. The last case leaves mode 0, which the closing cancel after the
    // loop depends on.
    const Case cases[] = {{4, 1}, {5, 2}, {1, 0}, {2, 0}, {3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(save->SetOperationMode(c.mode, false, c.mode >= 4 ? 3 : -1));
        sounds.clear();
        // A false decision flag with no cell is a cancel. It is sent through the page bar here and
        // through the grid below; both must behave alike.
        save->menu().onSelect(save->menu(), false, nullptr, false);
        EXPECT_EQ(save->operation_mode, c.after);
        EXPECT_EQ(sounds, Sounds{u"se002"});
        EXPECT_TRUE(OnStack(save));
    }
    sounds.clear();
    auto grid = save->page_grid(save->current_page);
    grid->onSelect(*grid, false, nullptr, false);
    EXPECT_EQ(sounds, Sounds{u"se002"});
    EXPECT_FALSE(OnStack(save));
}

TEST_F(SaveLoadInputTest, ModeTabsSwitchOrAreRefused) {
    StandardFolder();
    Fill(25, u"latest", 30);
    saves_->RefreshSaveSlots(true);
    auto save = OpenSave();
    // Slot 25 is dated 30 seconds in, later than the suspend save's 20, so it is the newest and
    // the window opens on its page, 25 / 10 = 2.
    ASSERT_EQ(save->current_page, 2);
    save->page_grid(2)->SetCursor(1, 2, false);

    // Loading not allowed: a box, and the save window stays.
    SetSystemFlag(kFlagLoadEnable, false);
    const Cell load_tab{0, 1};
    save->mode_tabs()->onSelect(*save->mode_tabs(), true, &load_tab, false);
    auto box = Box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxText(*box), u"No loading allowed.");
    EXPECT_TRUE(OnStack(save));
    box->answer(1);
    box.reset();

    // Allowed: the load window opens on the same page and cell.
    SetSystemFlag(kFlagLoadEnable, true);
    sounds.clear();
    save->mode_tabs()->onSelect(*save->mode_tabs(), true, &load_tab, false);
    EXPECT_FALSE(OnStack(save));
    auto load = Front();
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->save_load_mode(), 0);
    EXPECT_EQ(load->current_page, 2);
    EXPECT_TRUE(load->modal);
    EXPECT_EQ(load->page_grid(2)->GetCursorCell(), (Cell{1, 2}));
    EXPECT_EQ(sounds, Sounds{u"se001"});

    // From the autosave page back to saving: the last normal page.
    load->SwitchPage(10);
    const Cell save_tab{0, 0};
    // Page 10 holds autosaves, which the save window does not offer, so it has to return to page
    // 2, where the load window was before.
    load->mode_tabs()->onSelect(*load->mode_tabs(), true, &save_tab, false);
    auto again = Front();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->save_load_mode(), 1);
    EXPECT_EQ(again->current_page, 2);

    // The current mode's tab: off in an operation mode, refused at rest.
    sounds.clear();
    ASSERT_TRUE(again->SetOperationMode(1, false, -1));
    // The same tab is chosen twice. The first time it only ends the copy mode, and the second time
    // there is nothing left to end, so it is refused.
    again->mode_tabs()->onSelect(*again->mode_tabs(), true, &save_tab, false);
    EXPECT_EQ(again->operation_mode, 0);
    again->mode_tabs()->onSelect(*again->mode_tabs(), true, &save_tab, false);
    EXPECT_EQ(sounds, (Sounds{u"se001", u"se003"}));
    // Back closes.
    const Cell back{0, 2};
    again->mode_tabs()->onSelect(*again->mode_tabs(), true, &back, false);
    EXPECT_TRUE(system_window_stack().empty());
}

TEST_F(SaveLoadInputTest, PagingRulesWrapUnlessRepeatedAndTheWheelNever) {
    StandardFolder();
    auto save = OpenSave();
    struct Case {
        std::int32_t from;
        Input_ID id;
        bool repeat;
        std::int32_t to;
    };
    // Paging runs over pages 0 to 9. A fresh press wraps, 9 to 0 and 0 to 9, while a held key
    // stops at the end so that it can't run round and round. The wheel stops there as well, even
    // when not repeated. Jumps to the first or last page ignore the repeat flag.
    const Case cases[] = {
        {9, Input_PageDown, false, 0},  {9, Input_PageDown, true, 9},
        {9, Input_WheelDown, false, 9}, {4, Input_WheelDown, false, 5},
        {0, Input_PageUp, false, 9},    {0, Input_PageLeft, true, 0},
        {0, Input_WheelUp, false, 0},   {3, Input_PageRight, false, 4},
        {5, Input_Top, false, 0},       {5, Input_First, false, 0},
        {5, Input_Bottom, false, 9},    {5, Input_Last, true, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.id));
        save->SwitchPage(c.from);
        save->page_grid(c.from)->SetCursor(1, 3, false);
        // -1 means the window has used the input up, and 0 leaves it to the grid. It is used up
        // even when the page stays the same, as with the held key on page 9.
        EXPECT_EQ(save->OnGridInput(c.from, c.id, c.repeat, true), static_cast<Input_ID>(-1));
        EXPECT_EQ(save->current_page, c.to);
        // The new page's cursor takes the cell of the old one, here column 1, row 3.
        EXPECT_EQ(save->page_grid(c.to)->GetCursorCell(), (Cell{1, 3}));
    }
    // Anything else passes on.
    for (const Input_ID id : {Input_Decide, Input_Cancel, Input_MouseLeft})
        EXPECT_EQ(save->OnGridInput(save->current_page, id, false, true), static_cast<Input_ID>(0));
    EXPECT_EQ(save->OnModeTabsInput(Input_Decide, false, true), static_cast<Input_ID>(0));
}

TEST_F(SaveLoadInputTest, GridEdgesLeadToTheBarAndTheNeighbouringPages) {
    StandardFolder();
    auto save = OpenSave();
    save->SwitchPage(2);
    auto grid = save->page_grid(2);
    grid->SetCursor(0, 0, false);
    EXPECT_EQ(save->OnGridInput(2, Input_Up, false, true), static_cast<Input_ID>(-1));
    EXPECT_TRUE(save->menu().IsFront());
    EXPECT_EQ(save->menu().GetCursorCell(), (Cell{2, 0}));
    // Not at the edge: the grid moves itself.
    grid->SetCursor(0, 2, false);
    EXPECT_EQ(save->OnGridInput(2, Input_Up, false, true), static_cast<Input_ID>(0));

    grid->SetCursor(0, 3, false);
    EXPECT_EQ(save->OnGridInput(2, Input_Left, false, true), static_cast<Input_ID>(-1));
    EXPECT_EQ(save->current_page, 1);
    // Going left from column 0 enters the previous page at its right-hand column in the same row,
    // as if the pages lay side by side.
    EXPECT_EQ(save->page_grid(1)->GetCursorCell(), (Cell{1, 3}));
    EXPECT_TRUE(save->page_grid(1)->IsFront());

    save->SwitchPage(9);
    save->page_grid(9)->SetCursor(1, 4, false);
    EXPECT_EQ(save->OnGridInput(9, Input_Right, true, true), static_cast<Input_ID>(-1));
    EXPECT_EQ(save->current_page, 9);  // repeated: no wrap
    EXPECT_EQ(save->OnGridInput(9, Input_Right, false, true), static_cast<Input_ID>(-1));
    EXPECT_EQ(save->current_page, 0);
    EXPECT_EQ(save->page_grid(0)->GetCursorCell(), (Cell{0, 4}));

    // The bar: Up and Down into the grid, Left and Right turn pages.
    save->page_grid(0)->SetCursor(1, 2, false);
    EXPECT_EQ(save->OnPageBarInput(Input_Down, false, true), static_cast<Input_ID>(-1));
    // Entering from the bar keeps the column, 1, and changes only the row: Down lands on the top
    // row 0, Up on the bottom row 4.
    EXPECT_EQ(save->page_grid(0)->GetCursorCell(), (Cell{1, 0}));
    EXPECT_EQ(save->OnPageBarInput(Input_Up, false, true), static_cast<Input_ID>(-1));
    EXPECT_EQ(save->page_grid(0)->GetCursorCell(), (Cell{1, 4}));
    EXPECT_EQ(save->OnPageBarInput(Input_Left, false, true), static_cast<Input_ID>(-1));
    EXPECT_EQ(save->current_page, 9);
    EXPECT_EQ(save->page_grid(9)->GetCursorCell(), (Cell{1, 4}));
    EXPECT_EQ(save->menu().GetCursorCell(), (Cell{9, 0}));
}

TEST_F(SaveLoadInputTest, NumberKeysTurnPagesAndAKeyHeldAtBuildDoesNothing) {
    StandardFolder();
    Key('3', true);
    auto save = OpenSave();
    Frame();
    const std::int32_t opened = save->current_page;
    // Page 9 is where this folder opens anyway. Had the held key counted, the window would be on
    // page 2, as it is after the fresh press below.
    EXPECT_EQ(opened, 9);
    Key('3', false);
    Frame();
    sounds.clear();
    Key('3', true);
    Frame();
    EXPECT_EQ(save->current_page, 2);
    EXPECT_EQ(sounds, Sounds{u"se001"});
    Key('3', false);
    // Minus: the autosaves in the load window only.
    Key(0xBD, true);
    Frame();
    EXPECT_EQ(save->current_page, 2);
    Key(0xBD, false);
    Frame();
    flows_->CloseAllSystemWindows();
    auto load = OpenLoad();
    Frame();
    Key(0xBD, true);
    Frame();
    EXPECT_EQ(load->current_page, 10);
    Key(0xBD, false);
}

TEST_F(SaveLoadInputTest, TheDeleteKeyTakesNormalSavesOnly) {
    StandardFolder();
    struct Case {
        std::int32_t page;
        int column, row;
        bool asks;
    };
    // Only a filled normal slot leads to the question. The other three are refused with "se003"
    // and open no box.
    const Case cases[] = {
        {0, 0, 3, true},    // slot 3
        {0, 0, 1, false},   // empty
        {10, 0, 0, false},  // an autosave
        {11, 0, 0, false},  // the suspend save
    };
    for (const Case& c : cases) {
        // The sum is the slot number, 3, 1, 100 or 110, so a failure names its slot.
        SCOPED_TRACE(c.page * 10 + c.column * 5 + c.row);
        auto load = OpenLoad();
        Frame();
        load->SwitchPage(c.page);
        auto grid = load->page_grid(c.page);
        grid->SetCursor(c.column, c.row, false);
        grid->BringToFront();
        Frame();
        sounds.clear();
        Key(0x2E, true);
        Frame();
        Key(0x2E, false);
        // A frame with the key up lets the next case's press count as a new one.
        Frame();
        EXPECT_EQ(Box() != nullptr, c.asks);
        EXPECT_EQ(sounds, c.asks ? Sounds{u"se001"} : Sounds{u"se003"});
        if (c.asks) {
            EXPECT_EQ(load->operation_mode, 3);
            Box()->answer(7);
            // The return mode (0) comes back.
            EXPECT_EQ(load->operation_mode, 0);
        }
        flows_->CloseAllSystemWindows();
    }
}

// Plays a drag by hand: the grid's pointer capture is filled in as a real press would leave it,
// then the pointer moves and the button is released, with one window update after each step. Press
// must come first, because the drag starts from that capture.
class SaveLoadDragTest : public SaveLoadInputTest {
protected:
    // Presses on cell (column, row) of the current grid at (x, y) and runs
    // a frame of the window.
    void Press(save_load_menu_t& w, int column, int row, int x, int y) {
        auto grid = w.page_grid(w.current_page);
        grid->BringToFront();
        SPointerCapture capture;
        capture.onCell = true;
        capture.pressedCell = Cell{column, row};
        capture.pressPosition = POINT{x, y};
        grid->capture = capture;
        pointer_x_ = x;
        pointer_y_ = y;
        MouseButton(0, true);
        w.UpdateSaveLoadWindow(0.0);
    }
    void MoveTo(save_load_menu_t& w, int x, int y) {
        pointer_x_ = x;
        pointer_y_ = y;
        w.UpdateSaveLoadWindow(0.0);
    }
    void Release(save_load_menu_t& w, int x, int y) {
        pointer_x_ = x;
        pointer_y_ = y;
        // The pointer is already at the drop point when the button goes up, so the update sees
        // both at once and drops there.
        MouseButton(0, false);
        w.UpdateSaveLoadWindow(0.0);
    }
};

TEST_F(SaveLoadDragTest, ADragStartsAtSixteenPixels) {
    StandardFolder();
    auto save = OpenSave();
    save->SwitchPage(0);
    Press(*save, 0, 3, 300, 470);
    // The distance is a straight line: 9 across and 12 down give the root of 81 + 144 = 225, which
    // is 15, one short of the limit. Adding the two sides would give 21 and start the drag too
    // early.
    MoveTo(*save, 309, 482);  // 15 pixels
    EXPECT_FALSE(save->Dragging());
    MoveTo(*save, 300, 486);  // 16 pixels
    EXPECT_TRUE(save->Dragging());
    EXPECT_EQ(save->dragged_slot, 3);
    EXPECT_EQ(save->operation_mode, 5);  // a normal slot moves
    EXPECT_EQ(save->source_slot, 3);
    // The grab offset is the cell's corner minus the press point, -45 and -25 here, so the picture
    // stays under the pointer where it was taken hold of. Row 3 has its top at 115 + 3 * 110 =
    // 445.
    EXPECT_FLOAT_EQ(save->grab_x, 255.0f - 300.0f);
    EXPECT_FLOAT_EQ(save->grab_y, 445.0f - 470.0f);
    EXPECT_FALSE(save->mode_tabs()->IsEnabled());
    EXPECT_FALSE(save->operations()->IsEnabled());
    EXPECT_FALSE(save->page_grid(0)->capture.has_value());
    // The smallest 32-bit number, which no real pointer position equals, so the next position
    // counts as a change.
    EXPECT_EQ(CWidgets::GetInstance().lastPointerX, static_cast<std::int32_t>(0x80000000u));

    // During the drag decisions, Delete and cancels are refused.
    sounds.clear();
    save->OnCancel();
    save->OperateOnSlot(5, -1);
    EXPECT_EQ(sounds, (Sounds{u"se003", u"se003"}));

    // Dropped on the empty slot 5: moved, then back to the resting mode.
    sounds.clear();
    // Columns are 450 pixels apart, so 255 + 450 is the left edge of column 1. With the top row at
    // 115, the point lies 20 pixels inside slot 5.
    Release(*save, 255 + 450 + 20, 115 + 20);
    EXPECT_FALSE(save->Dragging());
    EXPECT_EQ(Title(5), u"third");
    EXPECT_EQ(Title(3), u"<empty>");
    EXPECT_EQ(save->operation_mode, 0);
    EXPECT_EQ(sounds, Sounds{u"se001"});
    EXPECT_TRUE(save->operations()->IsEnabled());
    // Modal with loading allowed: the tabs are usable again.
    EXPECT_TRUE(save->mode_tabs()->IsEnabled());
}

TEST_F(SaveLoadDragTest, WhatADragDoesByKindAndKeys) {
    StandardFolder();
    struct Case {
        const char* what;
        std::int32_t page;
        int row;
        std::uint32_t key;       // 0: none
        std::int32_t operation;  // -1: no drag
    };
    // Normal saves move by default and autosaves copy; Control turns the first into a copy and
    // Shift the second into a move. The suspend save and an empty slot can't be dragged at all.
    const Case cases[] = {
        {"normal", 0, 3, 0, 5},    {"normal with Control", 0, 3, 0xA2, 4},
        {"autosave", 10, 0, 0, 4}, {"autosave with Shift", 10, 0, 0xA1, 5},
        {"suspend", 11, 0, 0, -1}, {"empty", 0, 1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto load = OpenLoad();
        load->SwitchPage(c.page);
        Press(*load, 0, c.row, 300, 140 + 110 * c.row);
        MoveTo(*load, 320, 140 + 110 * c.row);
        if (c.key)
            Key(c.key, true);
        // The key goes down only after the drag has started, so this update shows that the
        // operation follows the keys during the drag and is not fixed at its start.
        MoveTo(*load, 330, 140 + 110 * c.row);
        if (c.key)
            Key(c.key, false);
        EXPECT_EQ(load->Dragging(), c.operation >= 0);
        if (c.operation >= 0) {
            EXPECT_EQ(load->operation_mode, c.operation);
        }
        // Dropped outside everything: "se002" and the resting mode.
        sounds.clear();
        Release(*load, 1250, 20);
        // Without a drag only the mode is checked, not the sounds.
        if (c.operation >= 0) {
            EXPECT_EQ(sounds, Sounds{u"se002"});
        }
        EXPECT_EQ(load->operation_mode, 0);
        flows_->CloseAllSystemWindows();
    }
}

TEST_F(SaveLoadDragTest, TheBinDeletesNormalSavesAfterAsking) {
    StandardFolder();
    Picture("bin", 40, 40);
    auto load = OpenLoad();
    // The middle of the 40 by 40 picture, which was written before the window opened.
    const int bin_x = static_cast<int>(load->bin_x()) + 20;
    const int bin_y = static_cast<int>(load->bin_y()) + 20;
    load->SwitchPage(0);
    Press(*load, 0, 3, 300, 470);
    MoveTo(*load, 330, 470);
    ASSERT_TRUE(load->Dragging());
    MoveTo(*load, bin_x, bin_y);
    EXPECT_EQ(shapes_.back(), 2);  // over the bin
    sounds.clear();
    Release(*load, bin_x, bin_y);
    EXPECT_EQ(shapes_.back(), 1);
    auto box = Box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxText(*box), u"004 \"third\"|Delete data.|Is that okay?|Yes|No");
    box->answer(6);
    box.reset();
    EXPECT_EQ(Title(3), u"<empty>");
    // Deleting through the operations list stays in mode 3, but a drag borrowed the mode, so the
    // one from before the drag comes back.
    EXPECT_EQ(load->operation_mode, 0);  // the return mode
    EXPECT_EQ(sounds, (Sounds{u"se001", u"se001"}));

    // An autosave on the bin is refused.
    load->SwitchPage(10);
    Press(*load, 0, 0, 300, 140);
    MoveTo(*load, 330, 140);
    ASSERT_TRUE(load->Dragging());
    sounds.clear();
    Release(*load, bin_x, bin_y);
    EXPECT_EQ(Box(), nullptr);
    EXPECT_EQ(sounds, Sounds{u"se003"});
    EXPECT_EQ(load->operation_mode, 0);
    EXPECT_TRUE(saves_->Table().slots[100].valid);
}

TEST_F(SaveLoadDragTest, ADragCarriesAcrossPagesByTabHover) {
    StandardFolder();
    auto save = OpenSave();
    save->SwitchPage(0);
    Press(*save, 0, 3, 300, 470);
    MoveTo(*save, 330, 470);
    ASSERT_TRUE(save->Dragging());
    // Hovering tab 3 turns to page 2; the dragged record stays drawable.
    save->menu().onCursorChanged(save->menu(), Cell{2, 0});
    EXPECT_EQ(save->current_page, 2);
    // Page 2 shows slots 20 to 29, so slot 3 would normally have no record here; the drag keeps
    // it.
    EXPECT_NE(save->cells().find(3), save->cells().end());
    Release(*save, 255 + 20, 115 + 20);  // slot 20
    EXPECT_EQ(Title(20), u"third");
    EXPECT_EQ(Title(3), u"<empty>");
    // Without a drag hovering a tab changes nothing.
    save->menu().onCursorChanged(save->menu(), Cell{4, 0});
    EXPECT_EQ(save->current_page, 2);
}

// A custom format is used only if its conversions match the expected ones in number and order. "%s
// %d" has them reversed and so falls back just as a null format does. Slot numbers are printed one
// higher, so 3 becomes 4.
TEST(SaveLoadQuestions, TextsUseTheBuiltInFormatWhenTheConversionsDiffer) {
    EXPECT_EQ(FormatDeleteQuestion(nullptr, 3, u"t"),
              u"+004 \"t\"\r\n+Delete data.\r\n+Is that okay?");
    EXPECT_EQ(FormatDeleteQuestion(u"%s %d", 3, u"t"),
              u"+004 \"t\"\r\n+Delete data.\r\n+Is that okay?");
    EXPECT_EQ(FormatDeleteQuestion(u"[%d] %s", 3, u"t"), u"[4] t");
    EXPECT_EQ(FormatCopyQuestion(u"%d %s > %d %s", 0, u"a", 9, u"b"), u"1 a > 10 b");
    // Two conversions where four are needed. Only the first nine characters are compared, enough
    // to recognise the built-in text.
    EXPECT_EQ(FormatCopyQuestion(u"%d %s", 0, u"a", 9, u"b").substr(0, 9), u"+001 \"a\"\r");
    // The result is cut at 1024 characters: "2 " takes two, which leaves room for 1022 of the 3000
    // in the title.
    EXPECT_EQ(FormatDeleteQuestion(u"%d %s", 1, std::u16string(3000, u'x')).size(), 1024u);
}

}  // namespace
