/*
 * Drives a grid menu's input handling with made-up key, wheel and pointer events and checks the
 * cursor, the scroll target, the pointer capture and the callbacks that result. The fixture's List
 * builds a menu whose selection callback appends to selections_, Key and Pointer build the event
 * records, and the tests hand these to HandleInput. Its second argument carries the flags left by
 * widgets in front, and the returned flags are checked too. Time, key states and the pointer
 * position come from the base fixture, so the tests set or read them directly. The widget
 * container, the settings and the pointer glide are shared state that several tests put into a
 * known condition before they act.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cursor.h"
#include "app/settings.h"
#include "grid_fixture.h"
#include "menu/menu2/grid_menu.h"
#include "platform/win32_input.h"

namespace grid_menu_input_test {

namespace {

using menu_testing::GridTest;
using namespace menu2;

// The callback gets the cell as a pointer that may be null, so a copy is kept: an empty optional
// stands for a selection without a cell, and the value stays readable after the callback has
// returned.
struct Selection {
    bool decide;
    std::optional<Cell> cell;
    bool byPointer;
};

class GridInput : public GridTest {
protected:
    // A one-column menu of `rows` items at (100, 50), 200 wide, `visible`
    // rows high, recording its selections.
    std::shared_ptr<CMenu2> List(int rows, int visible = 5) {
        // Rows are 24 high, so the default of 5 visible rows gives a view of 120, and a page is 5
        // rows. The scroll numbers in the tests below follow from these two sizes.
        auto menu =
            MakeMenu(100, 50, 200, 24.0f * static_cast<float>(visible),
                     [this](CMenu2&, bool decide, const Cell* cell, bool byPointer) {
                         selections_.push_back(Selection{
                             decide, cell ? std::optional<Cell>(*cell) : std::nullopt, byPointer});
                     });
        Fill(*menu, rows);
        Frame();
        return menu;
    }
    // Builds a press or a repeat only. A release has neither flag, so the tests write that record
    // out by hand.
    static EventRecord Key(Input_ID id, bool repeat = false) {
        return EventRecord{id, repeat ? kEventRepeat : kEventPress, 0, 0};
    }
    // For a button id, flags of 0 mean its release. For a move, flags tell which button is held: 0
    // is a plain hover, kEventMouseLeft a drag.
    static EventRecord Pointer(Input_ID id, std::uint32_t flags, std::int32_t x, std::int32_t y) {
        return EventRecord{id, flags, x, y};
    }
    // The centre of a cell of a List menu.
    static POINT CellCentre(const CMenu2& menu, Cell cell) {
        // Cell rectangles are in the same coordinates as pointer events. Row 1 of a List spans x
        // 100..300 and y 74..98, so its centre is (200, 86).
        const SRectF r = menu.GetCellRect(cell);
        return POINT{static_cast<std::int32_t>((r.left + r.right) / 2),
                     static_cast<std::int32_t>((r.top + r.bottom) / 2)};
    }
    // Grows over the whole test in call order. The tests check its size before they read an entry
    // by index, and a repeated or missing callback shows up as a wrong size.
    std::vector<Selection> selections_;
};

// --- Cursor moves -----------------------------------------------------------------------------

TEST_F(GridInput, SetCursorSkipsUnselectableCellsAndTurnsBackAtTheEnd) {
    // A request for an unselectable row is carried on in the direction of the move, and at the end
    // of the column the search turns back towards the start. For the request {0, 99} in four rows:
    // 99 is clamped to 3, rows 3 and 2 are refused, and row 1 is taken. If the search gets back to
    // the starting cell, SetCursor returns false and nothing changes.
    struct Case {
        const char* name;
        std::vector<std::uint32_t> flags;  // per row; 0x8 not selectable
        Cell from;
        Cell request;
        bool moved;
        Cell result;
    };
    const Case cases[] = {
        {"moves on downwards", {0, 0x8, 0, 0}, {0, 0}, {0, 1}, true, {0, 2}},
        {"moves on upwards", {0, 0, 0x8, 0}, {0, 3}, {0, 2}, true, {0, 1}},
        {"turns back at the end", {0, 0, 0x8, 0x8}, {0, 0}, {0, 2}, true, {0, 1}},
        {"clamped then turns back", {0, 0, 0x8, 0x8}, {0, 0}, {0, 99}, true, {0, 1}},
        {"none selectable stays", {0, 0x8, 0x8, 0x8}, {0, 0}, {0, 2}, false, {0, 0}},
        {"plain cell", {0, 0, 0, 0}, {0, 0}, {0, 3}, true, {0, 3}},
        {"same cell", {0, 0, 0, 0}, {0, 2}, {0, 2}, false, {0, 2}},
    };
    for (const Case& c : cases) {
        auto menu = MakeMenu(0, 0, 200, 240);
        for (std::size_t i = 0; i < c.flags.size(); ++i)
            Add(*menu, u"x", c.flags[i]);
        // Written straight to the field, so that the start position does not itself pass through
        // the search and leaves previousCursor alone.
        menu->cursor = c.from;
        std::vector<Cell> changes;
        menu->onCursorChanged = [&](CMenu2&, const Cell& cell) { changes.push_back(cell); };
        EXPECT_EQ(menu->SetCursor(c.request, false), c.moved) << c.name;
        EXPECT_EQ(menu->cursor, c.result) << c.name;
        // The handler runs once for the whole move, not once per skipped cell, and not at all when
        // the cursor stays.
        EXPECT_EQ(changes.size(), c.moved ? 1u : 0u) << c.name;
        if (c.moved) {
            EXPECT_EQ(menu->previousCursor, c.from) << c.name;
        }
    }
}

TEST_F(GridInput, SetCursorAlongARowSkipsSidewaysAndAShortColumnEndsTheSearch) {
    auto menu = MakeMenu(0, 0, 300, 240);
    ASSERT_TRUE(menu->SetColumnCount(3));
    for (int c = 0; c < 3; ++c) {
        // Add appends to the current column, so the columns end up with 3, 1 and 1 items. The menu
        // still has three rows, which leaves empty cells in columns 1 and 2.
        menu->currentColumn = c;
        Add(*menu, u"a", c == 1 ? kItemUnselectable : 0);
        if (c == 0) {
            Add(*menu, u"b", kItemUnselectable);
            Add(*menu, u"c", kItemUnselectable);
        }
    }
    menu->currentColumn = 0;
    // The request differs from the cursor in its column only, so the search runs along the row:
    // column 1 is refused and column 2 is taken.
    EXPECT_TRUE(menu->SetCursor(Cell{1, 0}, false));
    EXPECT_EQ(menu->cursor, (Cell{2, 0}));
    EXPECT_TRUE(menu->SetCursor(Cell{1, 0}, false));  // backwards from column 2
    EXPECT_EQ(menu->cursor, (Cell{0, 0}));
    // Down column 0: rows 1, 2 skipped, the column ends: back to row 0 (stays).
    EXPECT_FALSE(menu->SetCursor(Cell{0, 1}, false));
    // Column 2 is short: the empty cell below its one item ends the search.
    menu->cursor = Cell{2, 0};
    // A cell without an item is not the same as an unselectable item: the request is accepted and
    // the cursor rests on the empty cell.
    EXPECT_TRUE(menu->SetCursor(Cell{2, 2}, false));
    EXPECT_EQ(menu->cursor, (Cell{2, 2}));
}

TEST_F(GridInput, OneColumnMenuTurnsSidewaysKeysIntoPages) {
    auto menu = List(20);
    // With a single column, Right acts as a page down: the cursor goes from row 0 to row 5 and the
    // view scrolls by 5 x 24 = 120.
    EXPECT_EQ(menu->HandleInput(Key(Input_Right), 0), kHandled);
    EXPECT_EQ(menu->cursor, (Cell{0, 5}));
    EXPECT_FLOAT_EQ(menu->ScrollTarget().y, 120.0f);  // the cursor keeps its place
    menu->HandleInput(Key(Input_Left), 0);
    EXPECT_EQ(menu->cursor, (Cell{0, 0}));
    menu->HandleInput(Key(Input_Last), 0);
    EXPECT_EQ(menu->cursor, (Cell{0, 19}));
    menu->HandleInput(Key(Input_First), 0);
    EXPECT_EQ(menu->cursor, (Cell{0, 0}));
    // A filter that replaces the id keeps it from being turned.
    menu->onPreInput = [](CMenu2&, Input_ID id, bool, bool, bool) {
        return id == Input_Right ? Input_Right : static_cast<Input_ID>(0);
    };
    menu->HandleInput(Key(Input_Right), 0);
    EXPECT_EQ(menu->cursor, (Cell{0, 0}));
}

// 20 rows of 24 pixels in a view of 5: the view scrolls from 0 to
// 15 x 24 = 360 and the cursor never moves.
TEST_F(GridInput, InScrollModeTheVerticalMovesScrollTheViewByRowsAndLeaveTheCursor) {
    auto menu = List(20);
    menu->scrollMode = true;
    // Row 2 lies inside the first view, so the view still stands at 0 when the steps begin.
    menu->SetCursor(Cell{0, 2}, false);
    // The steps build on each other, so their order matters. A row is 24 and a page 120: 24, 48,
    // 48 + 120 = 168, 168 - 24 = 144, then the end at 360, where a further Down changes nothing,
    // and back 360 - 120 = 240, 240 - 24 = 216, 0, and 120 for the page made of Right.
    const struct {
        Input_ID id;
        float scroll;
    } steps[] = {
        {Input_Down, 24.0f},    {Input_ScrollDown, 48.0f}, {Input_PageDown, 168.0f},
        {Input_Up, 144.0f},     {Input_Bottom, 360.0f},    {Input_Down, 360.0f},
        {Input_PageUp, 240.0f}, {Input_ScrollUp, 216.0f},  {Input_Top, 0.0f},
        {Input_Right, 120.0f},  // a one-column menu pages sideways keys
    };
    for (const auto& step : steps) {
        menu->HandleInput(Key(step.id), 0);
        EXPECT_FLOAT_EQ(menu->ScrollTarget().y, step.scroll) << step.id;
        EXPECT_EQ(menu->cursor, (Cell{0, 2})) << step.id;
    }
    // Fails only if both calls return true. The first asks for far more rows than lie above the
    // view, so the second starts from the top and has nothing left to scroll.
    EXPECT_FALSE(menu->ScrollRows(-100) && menu->ScrollRows(-1));
    // Decide still reports the cursor.
    menu->HandleInput(Key(Input_Decide), 0);
    ASSERT_EQ(selections_.size(), 1u);
    EXPECT_EQ(selections_[0].cell, (Cell{0, 2}));
}

TEST_F(GridInput, WrappingDownGoesToTheFirstRowAndAHeldKeyStops) {
    // Starts empty so that the rows can be added with their own flags: rows 0, 10 and 11 are
    // unselectable, which makes 1 the first and 9 the last row the cursor can rest on.
    auto menu = List(0);
    for (int i = 0; i < 12; ++i)
        Add(*menu, u"x", i == 0 || i >= 10 ? kItemUnselectable : 0);
    menu->wrapVertical = true;
    menu->SetCursor(Cell{0, 9}, true);
    ASSERT_EQ(menu->cursor, (Cell{0, 9}));
    ASSERT_GT(menu->ScrollTarget().y, 0.0f);
    // A repeat stops at the last selectable row, so holding the key down does not run round the
    // list again and again. Only a fresh press wraps.
    menu->HandleInput(Key(Input_Down, true), 0);  // held: no wrap
    EXPECT_EQ(menu->cursor, (Cell{0, 9}));
    menu->HandleInput(Key(Input_Down), 0);
    EXPECT_EQ(menu->cursor, (Cell{0, 1}));
    // The cursor lands on row 1, whose top is at 24, yet the view goes all the way to 0, so the
    // unselectable row 0 above it comes into view as well.
    EXPECT_FLOAT_EQ(menu->ScrollTarget().y, 0.0f);
    menu->HandleInput(Key(Input_Up), 0);  // and back up to the bottom
    EXPECT_EQ(menu->cursor, (Cell{0, 9}));
    // The same holds at the bottom: 12 rows are 288 high, less the view of 120 gives 168, which
    // shows rows 10 and 11 below the cursor.
    EXPECT_FLOAT_EQ(menu->ScrollTarget().y, 12 * 24.0f - 120.0f);
}

TEST_F(GridInput, NonWrappingMovesTryCandidatesInOrderAndReveal) {
    auto menu = List(0);
    // Row 3 is a gap in the middle, and rows 7 to 9 form an unselectable tail, so row 6 is the
    // lowest that can take the cursor.
    for (int i = 0; i < 10; ++i)
        Add(*menu, u"x", i == 3 || i >= 7 ? kItemUnselectable : 0);
    menu->SetCursor(Cell{0, 2}, false);
    EXPECT_TRUE(menu->MoveDown(1, false, false, true));  // row 3 skipped by the search order
    EXPECT_EQ(menu->cursor, (Cell{0, 4}));
    // From row 4 a step of 5 aims at row 9. The candidates are then tried back towards the cursor,
    // so a long move gets as far as it can instead of failing.
    EXPECT_TRUE(menu->MoveDown(5, false, false, true));  // 9, 8, 7 refused; 6 accepted
    EXPECT_EQ(menu->cursor, (Cell{0, 6}));
    EXPECT_FALSE(menu->MoveDown(1, false, false, true));
    EXPECT_EQ(menu->cursor, (Cell{0, 6}));
    // Nothing selectable below: the view scrolls to the end.
    EXPECT_FLOAT_EQ(menu->ScrollTarget().y, 10 * 24.0f - 120.0f);
    // Minus one row up is one row down, which fails because rows 7 to 9 refuse the cursor. Without
    // the turn the move would go up to row 5 and return true.
    EXPECT_FALSE(menu->MoveUp(-1, false, false, false));  // a negative n turns it
    EXPECT_TRUE(menu->MoveYToEdge(-10, false));
    EXPECT_EQ(menu->cursor, (Cell{0, 0}));
}

TEST_F(GridInput, AWheelBurstStopsAtTheTopAndAStepAfterAPauseWraps) {
    auto menu = List(10);
    menu->wrapVertical = true;
    menu->SetCursor(Cell{0, 2}, false);
    const EventRecord up{Input_WheelUp, kEventPress, 0, 0};
    // The clock is set by hand before the wheel events, since the gap between two steps decides
    // whether a step at the edge wraps.
    SetTime(10.0);
    menu->HandleInput(up, 0);
    SetTime(10.1);
    menu->HandleInput(up, 0);
    EXPECT_EQ(menu->cursor, (Cell{0, 0}));
    SetTime(10.2);
    menu->HandleInput(up, 0);
    EXPECT_EQ(menu->cursor, (Cell{0, 0}));
    // The step at 10.2 moved nothing but still renewed the time. Measured from it the gap is 0.25
    // s; measured from the last step that moved the cursor, at 10.1, it would be 0.35 s.
    SetTime(10.45);  // the burst goes on: still 0.25 s since the last step
    menu->HandleInput(up, 0);
    EXPECT_EQ(menu->cursor, (Cell{0, 0}));
    // The gap is now 11.0 - 10.45 = 0.55 s, which counts as a pause, so this step may wrap from
    // row 0 to row 9.
    SetTime(11.0);
    menu->HandleInput(up, 0);
    EXPECT_EQ(menu->cursor, (Cell{0, 9}));
    // The sign keeps the direction of the last step, negative for up, and the magnitude its time.
    // One field is thus enough to tell whether a new step continues the burst.
    EXPECT_FLOAT_EQ(menu->lastWheelTime, -11.0);
    // Down at the bottom right after an upward step wraps.
    SetTime(11.1);
    // Only 0.1 s has passed, but the last step went the other way, so this one starts a new burst
    // and may wrap at once.
    menu->HandleInput(EventRecord{Input_WheelDown, kEventPress, 0, 0}, 0);
    EXPECT_EQ(menu->cursor, (Cell{0, 0}));
}

TEST_F(GridInput, RepeatsAndHeldKeyRules) {
    auto menu = List(10);
    menu->decideNeedsHeldKey = true;
    // The event alone is not enough under this rule: the key state must also show the key as down,
    // and at this point it does not.
    menu->HandleInput(Key(Input_Decide), 0);
    EXPECT_TRUE(selections_.empty());
    // The high bit of a key state byte marks the key as down, as in the Windows keyboard state
    // array.
    input_->keys[VK_RETURN] = 0x80;
    menu->HandleInput(Key(Input_Decide), 0);
    ASSERT_EQ(selections_.size(), 1u);
    EXPECT_TRUE(selections_[0].decide);
    EXPECT_EQ(selections_[0].cell, (Cell{0, 0}));
    EXPECT_FALSE(selections_[0].byPointer);
    // A repeated Decide acts only with a higher repeat limit and on an item
    // that repeats.
    menu->HandleInput(Key(Input_Decide, true), 0);
    // Raising the limit lets the repeat through, but the item still lacks its flag, so the count
    // stays at 1. Both conditions have to hold before the third repeat decides.
    menu->maxRepeatId = 19;
    menu->HandleInput(Key(Input_Decide, true), 0);
    EXPECT_EQ(selections_.size(), 1u);
    menu->ItemAtCell(Cell{0, 0})->itemFlags |= kItemRepeatDecide;
    menu->HandleInput(Key(Input_Decide, true), 0);
    EXPECT_EQ(selections_.size(), 2u);
    // Cancel: with its held-key rule, Space counts; the cell is null.
    menu->cancelNeedsHeldKey = true;
    // Return is still marked as down from above and does not count for Cancel, so nothing is
    // recorded until Space is down too.
    menu->HandleInput(Key(Input_Cancel), 0);
    EXPECT_EQ(selections_.size(), 2u);
    input_->keys[VK_SPACE] = 0x80;
    menu->HandleInput(Key(Input_Cancel), 0);
    ASSERT_EQ(selections_.size(), 3u);
    EXPECT_FALSE(selections_[2].decide);
    EXPECT_FALSE(selections_[2].cell.has_value());
    // A key release does nothing; a widget in front took it: nothing either.
    menu->HandleInput(EventRecord{Input_Down, 0, 0, 0}, 0);
    EXPECT_EQ(menu->cursor, (Cell{0, 0}));
    // When a widget in front has handled the event, the incoming flags come back unchanged, so the
    // caller still sees who took it.
    EXPECT_EQ(menu->HandleInput(Key(Input_Down), kHandled | kSeenInFront), kHandled | kSeenInFront);
    EXPECT_EQ(menu->cursor, (Cell{0, 0}));
}

TEST_F(GridInput, SelectingMayDropTheLastOwner) {
    auto menu = std::make_shared<CMenu2>(D3DXVECTOR2(0, 0), D3DXVECTOR2(200, 100), nullptr);
    NoFont(*menu);
    Fill(*menu, 3);
    // The call goes through a raw pointer because the handler empties the shared one in the middle
    // of it. HandleInput must therefore hold the menu alive itself until it returns.
    CMenu2* raw = menu.get();
    int calls = 0;
    menu->onSelect = [&](CMenu2&, bool, const Cell* cell, bool) {
        ++calls;
        // The cell is read after this reset on purpose: the pointer given to the handler has to
        // stay valid even when the handler lets go of its menu.
        menu.reset();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(*cell, (Cell{0, 0}));
    };
    const std::uint32_t result = raw->HandleInput(Key(Input_Decide), 0);
    EXPECT_EQ(result, kHandled);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(menu, nullptr);
}

// --- Pointer --------------------------------------------------------------------------------

TEST_F(GridInput, HitTestFindsCellsInsideAndNothing) {
    auto menu = List(3);
    struct Case {
        float x, y;
        bool inside;
        Cell hit;
    };
    // The three rows cover y 50..122 of a view that reaches down to 170. The point at y 130 is
    // inside the menu but below the items, so the flag alone decides between kHitInside and
    // kHitNothing.
    const Case cases[] = {
        {110, 55, false, {0, 0}},
        {110, 100, false, {0, 2}},
        {110, 130, false, {kHitNothing, 0}},
        {110, 130, true, {kHitInside, 0}},
        {50, 55, false, {kHitNothing, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(menu->HitTest(D3DXVECTOR2(c.x, c.y), c.inside), c.hit) << c.x << "," << c.y;
    // The filter refuses row 1, which spans y 74..98, so the point at y 80 hits nothing although
    // it lies on an item.
    menu->onHitFilter = [](CMenu2&, const Cell& cell, const SRectF&) { return cell.y != 1; };
    EXPECT_EQ(menu->HitTest(D3DXVECTOR2(110, 80), false), (Cell{kHitNothing, 0}));
    // While the pointer glides, nothing is hit and the hover is looked at again later.
    StartCursorGlide(POINT{5, 5});
    // Cleared first, so that the check below proves it was HitTest that asked for another pointer
    // event.
    Widgets().forcePointerEvent = false;
    EXPECT_EQ(menu->HitTest(D3DXVECTOR2(110, 55), false), (Cell{kHitNothing, 0}));
    EXPECT_TRUE(Widgets().forcePointerEvent);
    // The glide does not belong to the menu and would go on suppressing hits after this test.
    CancelCursorGlide();
}

TEST_F(GridInput, HoverMovesTheCursorAndAReleaseAfterADragDoesNotDecide) {
    auto menu = List(5);
    const POINT a = CellCentre(*menu, Cell{0, 1});
    const POINT b = CellCentre(*menu, Cell{0, 3});
    EXPECT_EQ(menu->HandleInput(Pointer(Input_MouseMove, 0, a.x, a.y), 0), kPointerHit);
    EXPECT_EQ(menu->cursor, (Cell{0, 1}));
    // The press lands on the cursor cell and would decide on release, were it not for the drag
    // that follows.
    menu->HandleInput(Pointer(Input_MouseLeft, kEventPress, a.x, a.y), 0);
    ASSERT_TRUE(menu->capture.has_value());
    menu->HandleInput(Pointer(Input_MouseMove, kEventMouseLeft, b.x, b.y), 0);
    EXPECT_TRUE(menu->capture->dragged);
    EXPECT_EQ(menu->cursor, (Cell{0, 1}));  // a held button does not move the cursor
    menu->HandleInput(Pointer(Input_MouseLeft, 0, b.x, b.y), 0);
    EXPECT_FALSE(menu->capture.has_value());
    EXPECT_TRUE(selections_.empty());
    // A click on the cursor cell decides it.
    menu->HandleInput(Pointer(Input_MouseLeft, kEventPress, a.x, a.y), 0);
    menu->HandleInput(Pointer(Input_MouseLeft, 0, a.x, a.y), 0);
    ASSERT_EQ(selections_.size(), 1u);
    EXPECT_EQ(selections_[0].cell, (Cell{0, 1}));
    EXPECT_TRUE(selections_[0].byPointer);
    // A decision by pointer also forgets the last pointer position.
    EXPECT_EQ(Widgets().lastPointerX, kPointerInactive);
}

TEST_F(GridInput, DecideWithoutCellDecidesAClickOffTheCellsWithANullCell) {
    auto menu = List(3, 6);
    menu->decideWithoutCell = true;
    const std::int32_t x = 150;
    const std::int32_t y = 50 + 24 * 5;  // inside, below the last item
    menu->HandleInput(Pointer(Input_MouseLeft, kEventPress, x, y), 0);
    ASSERT_TRUE(menu->capture.has_value());
    EXPECT_EQ(menu->capture->pressHit, (Cell{kHitInside, 0}));
    menu->HandleInput(Pointer(Input_MouseLeft, 0, x, y), 0);
    ASSERT_EQ(selections_.size(), 1u);
    EXPECT_TRUE(selections_[0].decide);
    EXPECT_FALSE(selections_[0].cell.has_value());
    // Outside the menu it does not decide.
    menu->HandleInput(Pointer(Input_MouseLeft, kEventPress, 20, 20), 0);
    // The option covers the inside of the menu only: here the press hits nothing, so the release
    // adds no selection.
    menu->HandleInput(Pointer(Input_MouseLeft, 0, 20, 20), 0);
    EXPECT_EQ(selections_.size(), 1u);
    // The right button cancels without a cell wherever it is released.
    menu->HandleInput(Pointer(Input_MouseRight, kEventPress, 20, 20), 0);
    menu->HandleInput(Pointer(Input_MouseRight, 0, 20, 20), 0);
    ASSERT_EQ(selections_.size(), 2u);
    EXPECT_FALSE(selections_[1].decide);
    EXPECT_FALSE(selections_[1].cell.has_value());
}

TEST_F(GridInput, AHeldArrowRepeatsAndAHeldCellDoesNot) {
    WritePicture("bmp/frame4.png", 16, 16);
    WritePicture("bmp/frame5.png", 16, 8);
    auto menu = List(20);
    menu->PlaceChrome();
    ASSERT_TRUE(menu->downArrowShown);
    // Index 2 is the down arrow, which the hit test below confirms. The pointer is aimed at the
    // middle of its rectangle.
    const SRectF r = menu->arrows[2].skin->GetRect(menu->arrows[2].placement);
    const auto ax = static_cast<std::int32_t>((r.left + r.right) / 2);
    const auto ay = static_cast<std::int32_t>((r.top + r.bottom) / 2);
    ASSERT_EQ(menu->HitTest(D3DXVECTOR2(ax, ay), false), (Cell{kHitArrow, 2}));
    // The press itself already moves one row, and the two repeats move one more each: rows 1, 2
    // and 3. The release adds neither a move nor a decision.
    menu->HandleInput(Pointer(Input_MouseLeft, kEventPress, ax, ay), 0);
    EXPECT_EQ(menu->cursor, (Cell{0, 1}));
    menu->HandleInput(Pointer(Input_MouseLeft, kEventRepeat, ax, ay), 0);
    menu->HandleInput(Pointer(Input_MouseLeft, kEventRepeat, ax, ay), 0);
    EXPECT_EQ(menu->cursor, (Cell{0, 3}));
    menu->HandleInput(Pointer(Input_MouseLeft, 0, ax, ay), 0);
    EXPECT_TRUE(selections_.empty());

    const POINT c = CellCentre(*menu, Cell{0, 3});
    menu->HandleInput(Pointer(Input_MouseLeft, kEventPress, c.x, c.y), 0);
    // A cell acts on release, so holding the button on the cursor cell neither moves the cursor
    // nor decides.
    menu->HandleInput(Pointer(Input_MouseLeft, kEventRepeat, c.x, c.y), 0);
    menu->HandleInput(Pointer(Input_MouseLeft, kEventRepeat, c.x, c.y), 0);
    EXPECT_EQ(menu->cursor, (Cell{0, 3}));
    EXPECT_TRUE(selections_.empty());
}

TEST_F(GridInput, ThumbDragFollowsThePointerAndLeavingTheBandRestores) {
    WritePicture("bmp/frame4.png", 16, 16);
    WritePicture("bmp/frame5.png", 16, 8);
    auto menu = List(20);
    menu->PlaceChrome();
    ASSERT_TRUE(menu->vBarShown);
    const auto& bar = menu->bars[0];
    const SRectF thumb = bar.skin->GetThumbRect(bar.placement);
    const auto tx = static_cast<std::int32_t>((thumb.left + thumb.right) / 2);
    const auto ty = static_cast<std::int32_t>(thumb.top + 2);
    ASSERT_EQ(menu->HitTest(D3DXVECTOR2(tx, ty), false), (Cell{kHitThumb, 0}));
    menu->HandleInput(Pointer(Input_MouseLeft, kEventPress, tx, ty), 0);
    // The bar is 88 long with a quarter page thumb: 66 of travel for 360 of scroll.
    const float travel = bar.skin->length * (1.0f - bar.skin->page);
    // The inverse of the drag's mapping: 48 of scroll, two rows, is 66 x 48 / 360 = 8.8 pixels of
    // thumb, rounded to 9. Nine whole pixels stand for about 49 of scroll, hence the tolerance in
    // the check below.
    const std::int32_t down = static_cast<std::int32_t>(travel * 48.0f / 360.0f + 0.5f);
    EXPECT_EQ(menu->HandleInput(Pointer(Input_MouseMove, kEventMouseLeft, tx, ty + down), 0),
              kHandled | kPointerHit);
    EXPECT_EQ(menu->cursor, (Cell{0, 2}));
    EXPECT_NEAR(menu->ScrollTarget().y, 48.0f, 4.0f);
    // Far to the side: back to where the press found them.
    menu->HandleInput(Pointer(Input_MouseMove, kEventMouseLeft, tx + 200, ty + down), 0);
    EXPECT_EQ(menu->cursor, (Cell{0, 0}));
    EXPECT_FLOAT_EQ(menu->ScrollTarget().y, 0.0f);
    // A filter lets only one cell through.
    int offered = 0;
    // A drag is offered to the filter one row at a time, as a repeated Down made by the pointer.
    // From row 0 towards row 2 that makes two offers.
    menu->onInput = [&](CMenu2&, Input_ID id, bool repeat, bool byPointer, bool) {
        EXPECT_EQ(id, Input_Down);
        EXPECT_TRUE(repeat);
        EXPECT_TRUE(byPointer);
        // The first step passes with 0. The second comes back as another id, which ends the
        // movement at row 1; the Cancel is not carried out, as the empty selections_ shows at the
        // end.
        return ++offered == 1 ? static_cast<Input_ID>(0) : Input_Cancel;
    };
    menu->HandleInput(Pointer(Input_MouseMove, kEventMouseLeft, tx, ty + down), 0);
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(menu->cursor, (Cell{0, 1}));
    menu->HandleInput(Pointer(Input_MouseLeft, 0, tx, ty + down), 0);
    EXPECT_FALSE(menu->capture.has_value());
    EXPECT_TRUE(selections_.empty());
}

TEST_F(GridInput, ThumbAsLongAsItsBarCannotBeDragged) {
    WritePicture("bmp/frame4.png", 16, 16);
    auto menu = List(20);
    menu->PlaceChrome();
    // The travel is length x (1 - page), here 0, so there is no ratio by which pointer movement
    // could be turned into scroll.
    menu->bars[0].skin->page = 1.0f;  // no travel left
    // The capture is put in place by hand, as if the thumb had been pressed at y 60. The move to y
    // 90 is then a drag of 30 pixels.
    SPointerCapture c;
    c.pressHit = Cell{kHitThumb, 0};
    c.pressPosition = POINT{330, 60};
    menu->capture = c;
    const SRectF bar = menu->bars[0].skin->GetBarRect(menu->bars[0].placement);
    // Taken from the middle of the bar so that the pointer stays within its band. Otherwise the
    // drag would be undone for leaving it, and the test would pass for the wrong reason.
    const auto x = static_cast<std::int32_t>((bar.left + bar.right) / 2);
    menu->HandleInput(Pointer(Input_MouseMove, kEventMouseLeft, x, 90), 0);
    EXPECT_EQ(menu->cursor, (Cell{0, 0}));
    EXPECT_FLOAT_EQ(menu->ScrollTarget().y, 0.0f);
}

TEST_F(GridInput, HoveringASiblingMenuOfTheActiveLayerTakesTheFocus) {
    auto back = List(3);
    auto front = MakeMenu(600, 50, 200, 120);
    Fill(*front, 3);
    Frame();
    ASSERT_TRUE(front->IsFront());
    // The event is passed to the rear menu with kSeenInFront but without kHandled, meaning that
    // the front menu saw it and left it alone. The flag is kept in the result and kPointerHit is
    // added.
    const POINT p = CellCentre(*back, Cell{0, 2});
    const std::uint32_t out =
        back->HandleInput(Pointer(Input_MouseMove, 0, p.x, p.y), kSeenInFront);
    EXPECT_EQ(out, kSeenInFront | kPointerHit);
    EXPECT_TRUE(back->IsFront());
    EXPECT_TRUE(Widgets().forcePointerEvent);
    EXPECT_EQ(back->cursor, (Cell{0, 2}));
}

TEST_F(GridInput, TooltipIsRequestedForTheHoveredItemAndWithdrawnOnLeaving) {
    auto menu = List(3);
    std::vector<Cell> asked;
    menu->onItemBalloon = [&](const CMenu2&, const CMenu2Item::SBalloonParam& b) {
        // Cell serves here only as a comparable pair of integers for the balloon's position. The
        // expected (100, 74) is the top left corner of row 1: 50 + 24 = 74.
        asked.push_back(Cell{static_cast<std::int32_t>(b.x), static_cast<std::int32_t>(b.y)});
        return Widgets().RequestBalloon(b.item->text, b.x, b.y, SBalloonStyle{});
    };
    const POINT p = CellCentre(*menu, Cell{0, 1});
    menu->HandleInput(Pointer(Input_MouseMove, 0, p.x, p.y), 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (Cell{100, 74}));
    EXPECT_NE(menu->tooltip.id, 0u);
    menu->HandleInput(Pointer(Input_MouseMove, 0, p.x + 1, p.y), 0);
    EXPECT_EQ(asked.size(), 1u);  // the same cell: no new request
    // Leaving the cells has to clear both sides: the id the menu holds and the request pending in
    // the container.
    menu->HandleInput(Pointer(Input_MouseMove, 0, 10, 10), 0);
    EXPECT_EQ(menu->tooltip.id, 0u);
    EXPECT_EQ(Widgets().balloonRequest, nullptr);
}

TEST_F(GridInput, OnPointerSeesTheHitKindAndMaySwallowTheMove) {
    WritePicture("bmp/frame4.png", 16, 16);
    auto menu = List(20);
    menu->PlaceChrome();
    std::vector<std::pair<Cell, int>> seen;
    bool pass = false;
    // The last argument is 1 for a cell, 2 for a part of the scroll bar and 0 for nothing.
    // Returning false stops the menu from treating the event any further, so the result is 0 even
    // over a cell.
    menu->onPointer = [&](CMenu2&, POINT, const Cell& hit, int kind) {
        seen.emplace_back(hit, kind);
        return pass;
    };
    const POINT c = CellCentre(*menu, Cell{0, 2});
    EXPECT_EQ(menu->HandleInput(Pointer(Input_MouseMove, 0, c.x, c.y), 0), 0u);
    EXPECT_EQ(menu->cursor, (Cell{0, 0}));  // swallowed
    const SRectF thumb = menu->bars[0].skin->GetThumbRect(menu->bars[0].placement);
    menu->HandleInput(Pointer(Input_MouseMove, 0, static_cast<std::int32_t>(thumb.left + 2),
                              static_cast<std::int32_t>(thumb.top + 2)),
                      0);
    menu->HandleInput(Pointer(Input_MouseMove, 0, 5, 5), 0);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(Cell{0, 2}, 1));
    EXPECT_EQ(seen[1], std::make_pair(Cell{kHitThumb, 0}, 2));
    EXPECT_EQ(seen[2], std::make_pair(Cell{kHitNothing, 0}, 0));
    pass = true;
    EXPECT_EQ(menu->HandleInput(Pointer(Input_MouseMove, 0, c.x, c.y), 0), kPointerHit);
    EXPECT_EQ(menu->cursor, (Cell{0, 2}));
}

TEST_F(GridInput, TrackPressesPageAndAnEventTakenInFrontEndsTheCapture) {
    WritePicture("bmp/frame4.png", 16, 16);
    auto menu = List(20);
    menu->PlaceChrome();
    const auto& bar = menu->bars[0];
    // The stretch of track below the thumb. It exists here because the view stands at the top, and
    // a press on it moves by a page of 5 rows.
    const SRectF after = bar.skin->GetAfterRect(bar.placement);
    const auto x = static_cast<std::int32_t>((after.left + after.right) / 2);
    const auto y = static_cast<std::int32_t>((after.top + after.bottom) / 2);
    ASSERT_EQ(menu->HitTest(D3DXVECTOR2(x, y), false), (Cell{kHitAfterThumb, 0}));
    menu->HandleInput(Pointer(Input_MouseLeft, kEventPress, x, y), 0);
    EXPECT_EQ(menu->cursor, (Cell{0, 5}));  // a page down
    ASSERT_TRUE(menu->capture.has_value());
    // A widget in front acted on the release: the capture just ends.
    EXPECT_EQ(menu->HandleInput(Pointer(Input_MouseLeft, 0, x, y), kHandled | kSeenInFront),
              kHandled | kSeenInFront);
    EXPECT_FALSE(menu->capture.has_value());
    // A capture is dropped once the menu is no longer in front.
    menu->HandleInput(Pointer(Input_MouseLeft, kEventPress, x, y), 0);
    ASSERT_TRUE(menu->capture.has_value());
    auto other = Make("other");
    Widgets().SortIfDirty();
    ASSERT_FALSE(menu->IsFront());
    // This press drops the old capture and starts one of its own, so a capture is present either
    // way. Only its button shows that it is the new one.
    menu->HandleInput(Pointer(Input_MouseRight, kEventPress, 5, 5), 0);
    EXPECT_TRUE(menu->capture.has_value());
    EXPECT_EQ(menu->capture->button, Input_MouseRight);
}

// A highlight over the whole row of the cursor.
class RowCursor : public CStandardCursorAppearance {
public:
    RowCursor() : CStandardCursorAppearance(0, 0) {}
    // With this, a click in another column of the cursor row counts as a click on the cursor cell,
    // and the warp aims at the right end of the row instead of the cell.
    bool DrawsWholeRows() const override { return true; }
};

TEST_F(GridInput, WithAWholeRowSkinAClickAnywhereOnTheCursorRowDecides) {
    auto menu =
        MakeMenu(100, 50, 300, 120, [this](CMenu2&, bool decide, const Cell* cell, bool byPointer) {
            selections_.push_back(
                Selection{decide, cell ? std::optional<Cell>(*cell) : std::nullopt, byPointer});
        });
    menu->SetColumnCount(2);
    // Column 1 holds labels that cannot take the cursor, so a click there can decide only through
    // the row's highlight.
    menu->currentColumn = 1;
    Fill(*menu, 3, kItemUnselectable);
    menu->currentColumn = 0;
    Fill(*menu, 3);
    Frame();
    const POINT label = CellCentre(*menu, Cell{1, 1});
    menu->SetCursor(Cell{0, 1}, false);
    menu->HandleInput(Pointer(Input_MouseLeft, kEventPress, label.x, label.y), 0);
    menu->HandleInput(Pointer(Input_MouseLeft, 0, label.x, label.y), 0);
    EXPECT_TRUE(selections_.empty());  // the standard skin highlights one cell
    auto skin = std::make_shared<RowCursor>();
    menu->SetCursorAppearance(skin);
    EXPECT_EQ(menu->cursorSkin, skin);
    // The new skin learns the cursor position as soon as it is set, not at the next cursor move.
    EXPECT_EQ(skin->column, 0);
    EXPECT_EQ(skin->row, 1);
    EXPECT_NE(menu->dirtyFlags & 0xE000000u, 0u);
    menu->HandleInput(Pointer(Input_MouseLeft, kEventPress, label.x, label.y), 0);
    menu->HandleInput(Pointer(Input_MouseLeft, 0, label.x, label.y), 0);
    ASSERT_EQ(selections_.size(), 1u);
    // The cell reported is the one under the cursor in column 0, not the label in column 1 that
    // was clicked.
    EXPECT_EQ(selections_[0].cell, (Cell{0, 1}));
    // The warp aims at the row's right end.
    menu->WarpPointer(true, true);
    // The row ends at 100 + 300 = 400, and the pointer is placed 6 pixels inside that edge.
    EXPECT_EQ(pointer_.position.x, 400 - 6);
}

// --- Warp --------------------------------------------------------------------------------------

TEST_F(GridInput, WarpAimsAtTheCursorCellsLowerRight) {
    auto menu = List(5);
    menu->SetCursor(Cell{0, 2}, false);
    struct Case {
        bool autoMove;
        bool immediate;
        bool force;
        bool placed;  // at once; else handed to the glide
        bool nothing;
    };
    // With auto-move off, only a forced warp does anything, and it places the pointer at once.
    // With auto-move on, the pointer glides unless the warp is immediate.
    const Case cases[] = {
        {false, false, true, true, false},
        {true, false, true, false, false},
        {true, true, false, true, false},
        {false, true, false, false, true},
    };
    for (const Case& c : cases) {
        Settings.CursorAutoMove = c.autoMove ? 1 : 0;
        // The second case leaves a glide under way, and its target would otherwise still be set
        // when the third one checks for -1, which stands for no glide.
        CancelCursorGlide();
        pointer_.moves = 0;
        // The pending request is cleared and true is returned even in the case where the pointer
        // does not move.
        menu->warpRequest = 1;
        EXPECT_TRUE(menu->WarpPointer(c.immediate, c.force));
        EXPECT_EQ(menu->warpRequest, 0);
        // Cell 2: x 100..300, y 98..122: x = max(200, 294), y = max(110, 119).
        if (c.nothing) {
            EXPECT_EQ(pointer_.moves, 0);
            EXPECT_EQ(Cursor().glide.target_x, -1);
        } else if (c.placed) {
            EXPECT_EQ(pointer_.moves, 1);
            EXPECT_EQ(pointer_.position.x, 294);
            EXPECT_EQ(pointer_.position.y, 119);
            EXPECT_EQ(Cursor().glide.target_x, -1);
        } else {
            EXPECT_EQ(pointer_.moves, 0);
            EXPECT_EQ(Cursor().glide.target_x, 294);
            EXPECT_EQ(Cursor().glide.target_y, 119);
        }
    }
    CancelCursorGlide();
}

TEST_F(GridInput, FocusAndLayerChangesMarkTheCursorAndCallBack) {
    auto menu = List(3);
    std::vector<std::string> calls;
    menu->onFocusChanged = [&](CMenu2&, bool f) { calls.push_back(f ? "focus" : "blur"); };
    menu->onActiveGroupChanged = [&](CMenu2&, bool a) { calls.push_back(a ? "active" : "lower"); };
    EXPECT_TRUE(menu->hasFocus);
    auto modal = Make("modal");
    Widgets().NewTopGroup(modal.get());
    Widgets().Refresh();
    EXPECT_FALSE(menu->hasFocus);
    // The order is part of the check: the menu hears that its layer is no longer the active one
    // before it hears that it has lost the focus.
    EXPECT_EQ(calls, (std::vector<std::string>{"lower", "blur"}));
    // Called before the skin is inspected, since the check is on the state the skin has once the
    // layout has been asked for.
    menu->GetLayout();
    auto* skin = dynamic_cast<CStandardCursorAppearance*>(menu->cursorSkin.get());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->state, 2);
}

TEST_F(GridInput, NextMenuKeyMovesTheFocusAndWarpsOntoTheOtherMenu) {
    Settings.CursorAutoMove = 0;
    auto first = List(3);
    auto second = MakeMenu(600, 50, 200, 120);
    Fill(*second, 3);
    Frame();
    ASSERT_TRUE(second->IsFront());
    // Tests the one bit, because the result may carry other flags besides kHandled.
    EXPECT_TRUE(second->HandleInput(Key(Input_NextMenu), 0) & kHandled);
    EXPECT_TRUE(first->IsFront());
    EXPECT_EQ(pointer_.moves, 1);  // placed at once: auto-move is off and the warp forced
    // The first menu covers x 100..300 and the second starts at 600, so the range alone proves
    // which one the pointer was sent to.
    EXPECT_GT(pointer_.position.x, 100);
    EXPECT_LT(pointer_.position.x, 300);
}

}  // namespace

namespace {

// --- Inputs handed over by an owner -------------------------------------------------------

TEST_F(GridInput, FedInputsTellBothFiltersAndHeldBackInputsPassWhenFed) {
    auto menu = List(20);
    std::vector<std::pair<Input_ID, bool>> pre;
    std::vector<std::pair<Input_ID, bool>> seen;
    menu->onPreInput = [&](CMenu2&, Input_ID id, bool, bool, bool fed) {
        pre.emplace_back(id, fed);
        return static_cast<Input_ID>(0);
    };
    // Raw inputs are held back; fed ones pass.
    menu->onInput = [&](CMenu2&, Input_ID id, bool, bool, bool fed) {
        seen.emplace_back(id, fed);
        return fed ? static_cast<Input_ID>(0) : static_cast<Input_ID>(-1);
    };
    menu->HandleInput(Key(Input_Down), 0);
    EXPECT_EQ(menu->cursor, (Cell{0, 0}));
    menu->FeedInput(Input_Down, false, false);
    EXPECT_EQ(menu->cursor, (Cell{0, 1}));
    EXPECT_EQ(pre,
              (std::vector<std::pair<Input_ID, bool>>{{Input_Down, false}, {Input_Down, true}}));
    // Both filters saw the same ids with the same fed flags, so a fed input takes the same path as
    // a raw one and differs only in that flag.
    EXPECT_EQ(seen, pre);
    menu->FeedInput(Input_Decide, false, false);
    ASSERT_EQ(selections_.size(), 1u);
    EXPECT_TRUE(selections_[0].decide);
}

TEST_F(GridInput, FeedInputIgnoresPointerAndUnknownIds) {
    auto menu = List(5);
    int calls = 0;
    menu->onInput = [&](CMenu2&, Input_ID, bool, bool, bool) {
        ++calls;
        return static_cast<Input_ID>(0);
    };
    // These ids are turned away before the filter is asked, which is why its call count stays at 0
    // along with the result.
    for (const std::int32_t id : {0, -1, 21, 22, 25, 99})
        EXPECT_EQ(menu->FeedInput(static_cast<Input_ID>(id), false, false), 0u) << id;
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(menu->cursor, (Cell{0, 0}));
}

TEST_F(GridInput, DeferredMenusEnterTheContainerOnceOnRegister) {
    auto menu = std::make_shared<CMenu2>(D3DXVECTOR2(0, 0), D3DXVECTOR2(100, 100), nullptr,
                                         deferred_registration_t{});
    CWidgets& widgets = CWidgets::GetInstance();
    EXPECT_FALSE(menu->IsRegistered());
    EXPECT_LT(widgets.IndexOf(menu.get()), 0);
    EXPECT_TRUE(menu->Register());
    EXPECT_GE(widgets.IndexOf(menu.get()), 0);
    // A second call reports false, which tells the caller that the menu was already entered.
    EXPECT_FALSE(menu->Register());
    // Kept only as an address to look up once the menu is gone. That the reset destroys the menu
    // also shows that the container does not own its entries.
    CMenu2* raw = menu.get();
    menu.reset();
    EXPECT_LT(widgets.IndexOf(raw), 0);
    // One never registered leaves the container alone when it goes.
    const std::size_t before = widgets.entries.size();
    auto quiet = std::make_shared<CMenu2>(D3DXVECTOR2(0, 0), D3DXVECTOR2(100, 100), nullptr,
                                          deferred_registration_t{});
    quiet.reset();
    EXPECT_EQ(widgets.entries.size(), before);
}

}  // namespace

}  // namespace grid_menu_input_test
