/*
 * Builds grid menus through a shared fixture and compares their items, layout, scrolling, bars,
 * arrows and fonts with values worked out by hand. The fixture's Add and Fill put items into the
 * list that currentColumn selects, where -1 stands for the header column. Setters and item
 * accessors leave bits in dirtyFlags, and GetLayout and PlaceChrome then bring the derived
 * rectangles and the chrome up to date. Several tests write a field directly and therefore raise
 * the matching bit themselves before asking for the result. The fixture's cells are 24 high and
 * the back buffer is 1280 x 720, which most of the expected numbers rest on.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grid_fixture.h"
#include "menu/menu2/balloon_maker.h"
#include "menu/menu2/grid_menu.h"

namespace {

using menu_testing::GridTest;
using namespace menu2;

// --- Items --------------------------------------------------------------------------

TEST(GridItem, ConstructorTakesTextAndDataAndHalvesTheInactiveColour) {
    std::u16string text = u"Load";
    any::CAny data(std::u16string(u"slot"));
    // Each colour channel is halved on its own and rounded down while alpha stays: FF becomes 7F,
    // 80 becomes 40 and 42 becomes 21, so 0x80FF8042 gives 0x807F4021. The text and the data are
    // moved in, which the emptied sources show.
    CMenu2Item item(0x8, std::move(text), 0x80FF8042u, std::move(data));
    EXPECT_EQ(item.text, u"Load");
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(data.empty());
    ASSERT_NE(item.userData.string(), nullptr);
    EXPECT_EQ(*item.userData.string(), u"slot");
    EXPECT_EQ(item.itemFlags, 0x8u);
    EXPECT_EQ(item.focusedColor, 0x80FF8042u);
    EXPECT_EQ(item.unfocusedColor, 0x80FF8042u);
    EXPECT_EQ(item.inactiveColor, 0x807F4021u);
    EXPECT_EQ(item.outlineColor, 0u);
    EXPECT_EQ(item.revision, 1u);
    EXPECT_EQ(item.labelCache, nullptr);

    // Every field set here differs from its initial value, so a field that InitEmpty forgot would
    // show up below. The revision goes back to 1, not 0, and the cached label is dropped together
    // with the text it belonged to.
    item.description = u"tip";
    item.outlineColor = 0xFF000000u;
    item.labelCache = std::make_unique<SLabelCache>();
    item.revision = 9;
    item.InitEmpty();
    EXPECT_TRUE(item.text.empty());
    EXPECT_TRUE(item.description.empty());
    EXPECT_EQ(item.focusedColor, 0xFFFFFFFFu);
    EXPECT_EQ(item.unfocusedColor, 0xFFFFFFFFu);
    EXPECT_EQ(item.inactiveColor, 0xFF7F7F7Fu);
    EXPECT_EQ(item.outlineColor, 0u);
    EXPECT_EQ(item.itemFlags, 0u);
    EXPECT_TRUE(item.userData.empty());
    EXPECT_EQ(item.revision, 1u);
    EXPECT_EQ(item.labelCache, nullptr);
}

// An item has three colours that count: focused, unfocused and inactive. Each one that gets a new
// value moves the revision by one, so a full change takes 1 to 4, and a second identical call adds
// nothing because it compares before it writes.
TEST(GridItem, RevisionMovesOncePerColourThatReallyChanges) {
    struct Case {
        const char* name;
        std::uint32_t start;
        std::uint32_t revision;
        void (*change)(CMenu2Item&);
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"same colour", 0xFFFFFFFFu, 1, [](CMenu2Item& i) { i.SetColor(0xFFFFFFFFu); }, 1},
        {"mark green as a colour", 0xFFFFFFFFu, 1, [](CMenu2Item& i) { i.SetColor(0xFF40FF80u); },
         4},
        {"mark", 0xFFFFFFFFu, 1, [](CMenu2Item& i) { i.SetMarkColor(); }, 4},
        {"mark twice", 0xFFFFFFFFu, 1,
         [](CMenu2Item& i) {
             i.SetMarkColor();
             i.SetMarkColor();
         },
         4},
        // Two colours change (the halved one stays 0xFF7F7F7F): past the
        // top, skipping 0.
        {"wraps past the top skipping 0", 0xFFFFFFFFu, 0xFFFFFFFFu,
         [](CMenu2Item& i) { i.SetColor(0xFFFFFFFEu); }, 2},
    };
    for (const Case& c : cases) {
        CMenu2Item item(0, u"x", c.start, any::CAny());
        // The revision is written directly so that the wrapping case can start at the largest
        // value without billions of changes.
        item.revision = c.revision;
        c.change(item);
        EXPECT_EQ(item.revision, c.expected) << c.name;
    }
    CMenu2Item item(0, u"x", 0xFFFFFFFFu, any::CAny());
    item.SetColor(0xFF204060u);
    EXPECT_EQ(item.inactiveColor, 0xFF102030u);
    // SetColor dims the inactive colour, but SetMarkColor stores the mark colour there at full
    // brightness, so a marked item keeps its mark when the menu is inactive.
    item.SetMarkColor();
    EXPECT_EQ(item.inactiveColor, kMarkColour);
}

// --- Model ------------------------------------------------------------------------------

TEST_F(GridTest, EmptyMenuHasOneColumnNoRowsAndIsOneCellHigh) {
    auto menu = MakeMenu(10, 20, 200, 0);
    const SGridLayout& l = menu->GetLayout();
    EXPECT_EQ(menu->columns.size(), 1u);
    EXPECT_EQ(l.columnCount, 1u);
    EXPECT_EQ(l.rowCount, 0u);
    // One cell height is reported as the total even with no rows and a menu height of 0, so an
    // empty menu still takes up a line.
    EXPECT_FLOAT_EQ(l.cellHeight, 24.0f);
    EXPECT_FLOAT_EQ(l.totalHeight, 24.0f);
    EXPECT_EQ(menu->CursorItem(), nullptr);
    // CurrentRecord returns a reference and so needs an object even when no item lies under the
    // cursor; the menu's own default record fills that role, while CursorItem can answer null.
    EXPECT_EQ(&menu->CurrentRecord(), &menu->defaultRecord);
    EXPECT_EQ(menu->cursor, (Cell{0, 0}));
    // The previous cursor starts on row -1, which is no cell, so it differs from the starting
    // cursor at (0, 0).
    EXPECT_EQ(menu->previousCursor, (Cell{0, -1}));
}

TEST_F(GridTest, NewMenuDefaultsAndItsFrameStep) {
    auto menu = MakeMenu(10, 20, 200, 100);
    EXPECT_EQ(menu->maxRepeatId, 18);
    EXPECT_FALSE(menu->wrapHorizontal);
    EXPECT_FALSE(menu->wrapVertical);
    EXPECT_FALSE(menu->decideWithoutCell);
    EXPECT_TRUE(menu->cancelWithoutCell);
    EXPECT_FALSE(menu->decideNeedsHeldKey);
    EXPECT_FALSE(menu->cancelNeedsHeldKey);
    EXPECT_TRUE(menu->showCursor);
    EXPECT_TRUE(menu->showFrame);
    EXPECT_TRUE(menu->showScrollBars);
    EXPECT_TRUE(menu->showArrows);
    EXPECT_FALSE(menu->snapX);
    EXPECT_TRUE(menu->snapY);
    EXPECT_EQ(menu->headerColumnWidth, kAutoSize);
    EXPECT_EQ(menu->headerRowHeight, kAutoSize);
    EXPECT_EQ(menu->currentColumn, 0);
    // All bits start set, so the first layout request has everything to compute.
    EXPECT_EQ(menu->dirtyFlags, 0xFFFFFFFFu);
    EXPECT_FALSE(menu->WantsLongCancel());
    EXPECT_FALSE(static_cast<bool>(menu->changeCursor));
    EXPECT_TRUE(static_cast<bool>(menu->onDrawItem));
    EXPECT_TRUE(static_cast<bool>(menu->onItemBalloon));
    EXPECT_EQ(menu->KindTag(), kGridMenuKind);
    ASSERT_NE(menu->cursorSkin, nullptr);
    ASSERT_NE(menu->frameSkin, nullptr);
    for (const auto& bar : menu->bars) {
        ASSERT_NE(bar.skin, nullptr);
        EXPECT_EQ(bar.skin->margins, (std::array<float, 4>{-2.0f, 0.25f, -2.0f, 0.25f}));
    }
    EXPECT_EQ(menu->bars[1].skin->orientation, 1);
    for (const auto& arrow : menu->arrows)
        ASSERT_NE(arrow.skin, nullptr);
    CWidget::HoldLongCancel(menu->longCancel, true);
    EXPECT_TRUE(menu->WantsLongCancel());

    // The callback records its steps in a vector, which shows both that one frame calls it exactly
    // once and that the frame's time arrives unchanged.
    std::vector<double> steps;
    menu->onAdvance = [&](CMenu2&, double dt) { steps.push_back(dt); };
    Frame(0.25);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_DOUBLE_EQ(steps[0], 0.25);
}

TEST_F(GridTest, GetItemGivesNullOutsideTheColumnsAndRows) {
    auto menu = MakeMenu(0, 0, 200, 100);
    ASSERT_TRUE(menu->SetColumnCount(2));
    Fill(*menu, 3);
    // Add appends to the list chosen by currentColumn, so this item goes into the header column
    // and the next one, after the switch to 1, into the second column.
    menu->currentColumn = -1;
    CMenu2Item* header = Add(*menu, u"h");
    menu->currentColumn = 1;
    Add(*menu, u"b");
    struct Case {
        Cell cell;
        const char16_t* text;  // null: no item
    };
    // Columns may differ in length: column 0 has three rows and column 1 only one, so (1, 1) is
    // null although row 1 exists elsewhere. Column -1 is valid and reaches the header list, but -2
    // and row -1 are not, and a huge column must not index past the vector.
    const Case cases[] = {
        {{0, 0}, u"0"},      {{0, 2}, u"2"},     {{0, 3}, nullptr},  {{1, 0}, u"b"},
        {{1, 1}, nullptr},   {{2, 0}, nullptr},  {{-1, 0}, u"h"},    {{-1, 1}, nullptr},
        {{-1, -1}, nullptr}, {{0, -1}, nullptr}, {{-2, 0}, nullptr}, {{1000000, 0}, nullptr},
    };
    for (const Case& c : cases) {
        const CMenu2Item* item = menu->GetItem(c.cell);
        if (!c.text) {
            EXPECT_EQ(item, nullptr) << c.cell.x << "," << c.cell.y;
        } else {
            ASSERT_NE(item, nullptr) << c.cell.x << "," << c.cell.y;
            EXPECT_EQ(item->text, c.text);
        }
    }
    EXPECT_EQ(menu->GetItem(Cell{-1, 0}), header);
}

TEST_F(GridTest, SetColumnCountKeepsTheColumnBeingFilled) {
    auto menu = MakeMenu(0, 0, 300, 100);
    struct Step {
        std::int32_t current;
        std::int32_t n;
        bool result;
        std::size_t columns;
    };
    // A count that would remove the column being filled is refused and changes nothing: with
    // current 2, a request for 2 columns fails and leaves 3, while 3 is accepted. Counts below 1
    // are raised to 1, so 0 and -4 both leave one column. The header column, -1, is not among the
    // counted columns and never blocks shrinking.
    const Step steps[] = {
        {0, 3, true, 3}, {2, 2, false, 3}, {2, 3, true, 3},  {2, 5, true, 5},
        {0, 0, true, 1}, {0, -4, true, 1}, {-1, 1, true, 1},
    };
    for (const Step& s : steps) {
        menu->currentColumn = s.current;
        // Fills only a real column; the sign is tested first because -1 cast to size_t would
        // become a huge index.
        if (s.current >= 0 && static_cast<std::size_t>(s.current) < menu->columns.size())
            Fill(*menu, 1);
        EXPECT_EQ(menu->SetColumnCount(s.n), s.result) << s.n;
        EXPECT_EQ(menu->columns.size(), s.columns) << s.n;
    }
    menu->currentColumn = 0;
    EXPECT_EQ(menu->GetLayout().columnCount, 1u);
}

TEST_F(GridTest, AccessorsAndSettersSetTheirDirtyBits) {
    auto menu = MakeMenu(0, 0, 300, 100);
    Fill(*menu, 2);
    // Pending layout and chrome work is done before the bits are zeroed, so that whatever is set
    // afterwards comes from the one call under test.
    const auto clean = [&] {
        menu->UpdateLayout();
        menu->PlaceChrome();
        menu->dirtyFlags = 0;
    };
    clean();
    // An iterator lets the caller change items without the menu noticing, so merely handing one
    // out already counts as a possible change. ItemAt follows the same rule.
    menu->ItemsBegin();
    EXPECT_EQ(menu->dirtyFlags, kDirtyItemsHandedOut);
    clean();
    menu->ItemsEnd();
    EXPECT_EQ(menu->dirtyFlags, kDirtyItemsHandedOut);
    clean();
    EXPECT_EQ(menu->ItemAt(1)->text, u"1");
    EXPECT_EQ(menu->ItemAt(2), nullptr);
    EXPECT_EQ(menu->dirtyFlags, kDirtyItemsHandedOut);
    clean();
    // Setting the size it already has leaves the bits alone; one pixel of difference marks the
    // menu.
    menu->SetSize(300, 100);
    EXPECT_EQ(menu->dirtyFlags, 0u);
    menu->SetSize(301, 100);
    EXPECT_EQ(menu->dirtyFlags, 0x1000001u);
    clean();
    EXPECT_EQ(menu->CurrentColumnSize(), 2u);
    menu->ClearItems();
    EXPECT_EQ(menu->dirtyFlags & 0x7010001u, 0x7010001u);
    EXPECT_EQ(menu->CurrentColumnSize(), 0u);
    EXPECT_EQ(menu->GetLayout().rowCount, 0u);
}

TEST_F(GridTest, ClearItemsWithdrawsTheMenusTooltipRequest) {
    auto menu = MakeMenu(0, 0, 300, 100);
    Fill(*menu, 2);
    Settings.BalloonEnable = 1;
    // A real request is made and its id is stored in the menu, as if the menu had asked for the
    // tooltip itself. ClearItems must then withdraw it from the container and set the id to 0,
    // which means no request, since the item it described is gone.
    menu->tooltip.id = Widgets().RequestBalloon(u"tip", 5, 5, SBalloonStyle{});
    ASSERT_NE(menu->tooltip.id, 0u);
    ASSERT_NE(Widgets().balloonRequest, nullptr);
    menu->ClearItems();
    EXPECT_EQ(Widgets().balloonRequest, nullptr);
    EXPECT_EQ(menu->tooltip.id, 0u);
}

// --- Grid and view ----------------------------------------------------------------------------

TEST_F(GridTest, ScrollTargetIsClampedAndTheSnappedScrollRoundsToWholeCells) {
    auto menu = MakeMenu(100, 50, 200, 300);
    Fill(*menu, 20);
    std::vector<std::pair<D3DXVECTOR2, D3DXVECTOR2>> scrolls;
    menu->onScroll = [&](CMenu2&, D3DXVECTOR2 target, D3DXVECTOR2 snapped) {
        scrolls.emplace_back(target, snapped);
    };
    Widgets().forcePointerEvent = false;
    // Twenty rows of 24 are 480 high and the view shows 300, so the target stops at 480 - 300 =
    // 180. That is 7.5 cells, and the snapped position rounds up to 8 cells, 192. The target
    // itself keeps the unrounded 180.
    EXPECT_TRUE(menu->SetScrollTarget(0, 1000));
    EXPECT_FLOAT_EQ(menu->ScrollTarget().y, 180.0f);
    EXPECT_FLOAT_EQ(menu->scrollY, 192.0f);
    EXPECT_TRUE(Widgets().forcePointerEvent);
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_FLOAT_EQ(scrolls[0].first.y, 180.0f);
    EXPECT_FLOAT_EQ(scrolls[0].second.y, 192.0f);
    EXPECT_FALSE(menu->SetScrollTarget(0, 180));  // unchanged
    EXPECT_FALSE(menu->canScrollX);
    EXPECT_FALSE(menu->SetScrollTarget(50, 180));  // x cannot scroll: stays 0

    const SGridLayout& l = menu->GetLayout();
    // With 192 scrolled away, row 8 is the first one drawn. Its top is 50 - 192 + 8 * 24 = 50,
    // exactly the top edge of the view.
    EXPECT_EQ(l.firstRow, 8);
    EXPECT_FLOAT_EQ(l.originY, 50.0f - 192.0f + 8 * 24.0f);
    EXPECT_EQ(l.cellClip.left, 100);
    EXPECT_EQ(l.cellClip.top, 50);
    EXPECT_EQ(l.cellClip.right, 300);
    EXPECT_EQ(l.cellClip.bottom, 350);

    struct Case {
        bool snap;
        float target;
        float snapped;
    };
    // Halves round up in both modes. With snapping, 11 / 24 goes to 0, 12 / 24 = 0.5 to one cell
    // and 36 / 24 = 1.5 to two. Without it the position goes to whole pixels. Each target differs
    // from the one before it, so every call has a change to act on.
    const Case cases[] = {{true, 11.0f, 0.0f},   {true, 12.0f, 24.0f},  {true, 36.0f, 48.0f},
                          {false, 11.4f, 11.0f}, {false, 11.5f, 12.0f}, {false, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        menu->snapY = c.snap;
        menu->SetScrollTarget(0, c.target);
        EXPECT_FLOAT_EQ(menu->scrollY, c.snapped) << c.target << (c.snap ? " snapped" : "");
    }
}

TEST_F(GridTest, HeaderColumnWithOnlyEmptyTextsTakesNoWidth) {
    auto menu = MakeMenu(0, 0, 300, 100);
    // A width of 0 gives the header column an equal share of the menu, but only once one of its
    // texts is not empty. Two columns alone get 300 / 2 = 150 each.
    menu->headerColumnWidth = 0.0f;
    ASSERT_TRUE(menu->SetColumnCount(2));
    Fill(*menu, 2);
    menu->currentColumn = -1;
    Add(*menu, u"");
    Add(*menu, u"");
    EXPECT_FLOAT_EQ(menu->GetLayout().cellWidth, 150.0f);
    EXPECT_FLOAT_EQ(menu->GetLayout().contentWidth, 300.0f);
    EXPECT_FLOAT_EQ(menu->GetLayout().view.left, 0.0f);

    // The current column is still -1, so ItemAt reaches the header list. One text is enough to
    // make it a third share: 300 / 3 = 100 per cell, with the cells starting at 100.
    menu->ItemAt(1)->text = u"Side";
    menu->dirtyFlags |= kDirtyGrid;
    const SGridLayout& l = menu->GetLayout();
    EXPECT_FLOAT_EQ(l.cellWidth, 100.0f);
    EXPECT_FLOAT_EQ(l.contentWidth, 200.0f);
    EXPECT_FLOAT_EQ(l.view.left, 100.0f);

    // The fixed 60 comes off first, and (300 - 60) / 2 = 120 is left for each column.
    menu->headerColumnWidth = 60.0f;  // a given width divides the rest
    menu->dirtyFlags |= kDirtyGrid;
    EXPECT_FLOAT_EQ(menu->GetLayout().cellWidth, 120.0f);
    EXPECT_FLOAT_EQ(menu->GetLayout().contentWidth, 240.0f);
}

TEST_F(GridTest, PageSizeCellRectanglesAndScrollingIntoView) {
    auto menu = MakeMenu(100, 50, 200, 120);  // five rows of 24 visible
    Fill(*menu, 20);
    EXPECT_EQ(menu->GetLayout().rowCount, 20u);
    EXPECT_EQ(menu->GetPageSize(), (Cell{1, 5}));
    menu->pageRows = 3;
    EXPECT_EQ(menu->GetPageSize(), (Cell{1, 3}));  // columns still from the view
    menu->pageColumns = 2;
    EXPECT_EQ(menu->GetPageSize(), (Cell{2, 3}));

    SRectF clipped;
    // Row 5 starts at 50 + 5 * 24 = 170, just where the view ends. The full rectangle still
    // reports its position, while the clipped one collapses to zero height at the edge instead of
    // turning inside out.
    const SRectF r = menu->GetCellRect(Cell{0, 5}, &clipped);
    EXPECT_FLOAT_EQ(r.top, 50.0f + 120.0f);
    EXPECT_FLOAT_EQ(r.bottom, 50.0f + 144.0f);
    EXPECT_FLOAT_EQ(clipped.top, 170.0f);
    EXPECT_FLOAT_EQ(clipped.bottom, 170.0f);  // wholly below the view

    // Scrolling goes only as far as needed. Row 7 ends at 8 * 24 = 192, so 192 - 120 = 72 puts it
    // at the bottom of the view; row 1 lies above that, so its top, 24, becomes the new target.
    menu->ScrollIntoView(Cell{0, 7});
    EXPECT_FLOAT_EQ(menu->ScrollTarget().y, 72.0f);
    menu->ScrollIntoView(Cell{0, 1});
    EXPECT_FLOAT_EQ(menu->ScrollTarget().y, 24.0f);
    menu->ScrollIntoView(Cell{0, 2});  // already visible
    EXPECT_FLOAT_EQ(menu->ScrollTarget().y, 24.0f);
}

TEST_F(GridTest, ZeroHighCellsDoNotDivideByZero) {
    auto menu = MakeMenu(0, 0, 200, 100);
    // With no fixed height the cell height comes from the font, and this one yields 0. Snapping,
    // the first row, the page size and the hit test would all divide by it. The page still counts
    // one row, so paging can move.
    menu->fixedCellHeight = 0.0f;
    D3DFont* empty = new D3DFont();  // no glyphs: height 0
    // A font is reference counted, so the shared pointer ends its hold with Release and must not
    // use delete.
    menu->font = SharedFont(empty, [](D3DFont* f) { f->Release(); });
    Fill(*menu, 5);
    const SGridLayout& l = menu->GetLayout();
    EXPECT_FLOAT_EQ(l.cellHeight, 0.0f);
    menu->SetScrollTarget(0, 50);
    EXPECT_EQ(menu->GetLayout().firstRow, 0);
    EXPECT_EQ(menu->GetPageSize().y, 1);
    const Cell hit = menu->HitTest(D3DXVECTOR2(10, 10), true);
    EXPECT_EQ(hit.x, kHitInside);
}

TEST_F(GridTest, AutomaticWidthIsTheWidestLabelPlusTheHeaderColumn) {
    auto menu = MakeMenu(kAutoSize, kAutoSize, kAutoSize, kAutoSize);
    menu->fixedCellHeight = 0.0f;
    menu->font = DejaVu(20);
    ASSERT_NE(menu->font, nullptr);
    Add(*menu, u"Load");
    Add(*menu, u"Options and more");
    Add(*menu, u"Quit");
    menu->currentColumn = -1;
    Add(*menu, u"Side");
    Add(*menu, u"A much longer side");
    // Adding 0.9 before truncating rounds a fractional width up, so the widest label is not cut:
    // 100.3 becomes 101. The header's two rows do not count towards the height, which comes from
    // the three rows of column 0: 3 * 20 = 60.
    menu->AutoSize();
    D3DFont* f = menu->font.get();
    const float header = Extent(f, u"A much longer side");
    EXPECT_FLOAT_EQ(menu->headerColumnWidth, header);
    EXPECT_FLOAT_EQ(menu->headerRowHeight, 0.0f);  // no column header texts
    EXPECT_FLOAT_EQ(menu->width, std::trunc(Extent(f, u"Options and more") + header + 0.9f));
    EXPECT_FLOAT_EQ(menu->height, std::trunc(20.0f * 3 + 0.9f));
    EXPECT_FLOAT_EQ(menu->x, std::trunc((1280.0f - menu->width) * 0.5f + 0.5f));
    EXPECT_FLOAT_EQ(menu->y, std::trunc((720.0f - menu->height) * 0.5f + 0.5f));
    const SGridLayout& l = menu->GetLayout();
    EXPECT_FLOAT_EQ(l.cellHeight, 20.0f);
    EXPECT_FLOAT_EQ(l.view.left, menu->x + header);
}

TEST_F(GridTest, AutomaticPositionCentresOnTheBackBuffer) {
    auto menu = MakeMenu(kAutoSize, kAutoSize, 400, 300);
    menu->AutoSize();
    // Half of the space left over: (1280 - 400) / 2 = 440 and (720 - 300) / 2 = 210.
    EXPECT_FLOAT_EQ(menu->x, 440.0f);
    EXPECT_FLOAT_EQ(menu->y, 210.0f);
    EXPECT_NE(menu->dirtyFlags & kDirtyPosition, 0u);
    EXPECT_FLOAT_EQ(menu->GetLayout().view.left, 440.0f);
    EXPECT_FLOAT_EQ(menu->GetLayout().view.bottom, 510.0f);
}

TEST_F(GridTest, ClipRectanglesStartAsTheBackBufferAndStayOnIt) {
    auto menu = MakeMenu(-50, 600, 200, 300);
    // The layout field is read directly, before GetLayout computes anything, so these are the
    // starting values.
    EXPECT_EQ(menu->layout.cellClip.right, 1280);
    EXPECT_EQ(menu->layout.cornerClip.bottom, 720);
    const SGridLayout& l = menu->GetLayout();
    // The menu covers x -50 to 150 and y 600 to 900; cutting that to the screen leaves 0 to 150
    // and 600 to 720.
    EXPECT_EQ(l.cellClip.left, 0);
    EXPECT_EQ(l.cellClip.top, 600);
    EXPECT_EQ(l.cellClip.right, 150);
    EXPECT_EQ(l.cellClip.bottom, 720);
}

// --- Chrome -------------------------------------------------------------------------------------

class GridChrome : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        WritePicture("bmp/frame4.png", 16, 16);
        WritePicture("bmp/frame5.png", 16, 8);
    }
    // A menu 200 x 120 at (100, 50) with 20 rows; "mainFrame" entries 6-15.
    std::shared_ptr<CMenu2> Scrolling() {
        auto menu = MakeMenu(100, 50, 200, 120);
        // Each entry holds its own index, so an expected position shows which entries went into
        // it: 6 and 7 place the vertical bar, 10 and 11 the down arrow.
        for (int i = 6; i < 16; ++i)
            menu->metrics.values[static_cast<std::size_t>(i)] = i;
        Fill(*menu, 20);
        Frame();  // the menu becomes the focus of the active layer
        return menu;
    }
};

TEST_F(GridChrome, VerticalBarShowsPageAndPositionAndMovesToTheLeft) {
    auto menu = Scrolling();
    menu->SetScrollTarget(0, 240);
    menu->PlaceChrome();
    EXPECT_TRUE(menu->vBarShown);
    EXPECT_FALSE(menu->hBarShown);
    const auto& bar = *menu->bars[0].skin;
    // The bar is measured at a default placement, since the difference of its edges gives its
    // width wherever it stands.
    const SRectF probe = bar.GetBarRect(SPlacement{});
    const float bw = probe.right - probe.left;
    ASSERT_FLOAT_EQ(bw, 32.0f);  // hit margins of two half widths either side
    EXPECT_EQ(bar.minimum, 0);
    EXPECT_EQ(bar.maximum, 1000);
    // The page is the visible share of the content, 120 / 480 = 0.25. The position is the share of
    // the scrollable 360 on a scale of 1000, cut to a whole number: 240 of 360 gives 666. The
    // length is the view height less one bar width, 120 - 32 = 88.
    EXPECT_FLOAT_EQ(bar.page, 120.0f / 480.0f);
    EXPECT_EQ(bar.position, static_cast<std::int32_t>(240.0f * 1000 / 360.0f));
    EXPECT_FLOAT_EQ(bar.length, 88.0f);
    const SPlacement& p = menu->bars[0].placement;
    EXPECT_FLOAT_EQ(p.x, 339.0f);  // 6 + 200 + 32 right of the menu, + 0.5 rounded
    EXPECT_FLOAT_EQ(p.y, 73.0f);   // 7 + half the bar width below the top

    menu->vBarOnLeft = true;
    menu->bars[0].offset = D3DXVECTOR2(3, 4);
    // Side and offset were written straight into the fields, so the bar's bit has to be raised for
    // PlaceChrome to place it again.
    menu->dirtyFlags |= kDirtyVBar;
    menu->PlaceChrome();
    EXPECT_FLOAT_EQ(p.x, 66.0f);  // 200 - 238 + 100 + 3 + 0.5 rounded
    EXPECT_FLOAT_EQ(p.y, 77.0f);
}

TEST_F(GridChrome, ArrowsShowOnlyInTheActiveLayerAndPairWithWrapping) {
    auto menu = Scrolling();
    menu->PlaceChrome();
    EXPECT_FALSE(menu->upArrowShown);  // at the top
    EXPECT_TRUE(menu->downArrowShown);
    EXPECT_FALSE(menu->leftArrowShown);
    EXPECT_FALSE(menu->rightArrowShown);
    // The arrow is centred on its placement, so half its height is added to keep it below the
    // menu: x is 100 + 10 plus half the width of 200, y the bottom edge plus 11 plus h / 2.
    const SRectF down = menu->arrows[2].skin->GetRect(SPlacement{});
    const float h = down.bottom - down.top;
    EXPECT_FLOAT_EQ(menu->arrows[2].placement.x, 100 + 10 + 100);
    EXPECT_FLOAT_EQ(menu->arrows[2].placement.y, std::trunc(50 + 120 + 11 + h / 2 + 0.5f));

    // With wrapping, moving up from the first row leads somewhere too, so both arrows show even at
    // the top.
    menu->wrapVertical = true;
    menu->dirtyFlags |= kDirtyChromeParts;
    menu->PlaceChrome();
    EXPECT_TRUE(menu->upArrowShown);
    EXPECT_TRUE(menu->downArrowShown);

    // A modal window above puts the menu into a lower layer.
    auto modal = Make("modal");
    Widgets().NewTopGroup(modal.get());
    Frame();
    EXPECT_FALSE(menu->IsInActiveGroup());
    // No bit is raised by hand here: losing the active layer must be enough to hide the arrows.
    // The scroll bar does not depend on the layer and stays.
    menu->PlaceChrome();
    EXPECT_FALSE(menu->upArrowShown);
    EXPECT_FALSE(menu->downArrowShown);
    EXPECT_TRUE(menu->vBarShown);
}

TEST_F(GridChrome, NothingShowsWithoutScrollingOrWithTheSwitchesOff) {
    auto menu = MakeMenu(100, 50, 200, 120);
    // Three rows are 72 high and fit into 120, so there is nothing to scroll. The rows added later
    // would overflow the view, which leaves the two switches as the only reason for hiding.
    Fill(*menu, 3);
    Frame();
    menu->PlaceChrome();
    EXPECT_FALSE(menu->vBarShown);
    EXPECT_FALSE(menu->downArrowShown);
    Fill(*menu, 10);
    menu->showScrollBars = false;
    menu->showArrows = false;
    menu->PlaceChrome();
    EXPECT_FALSE(menu->vBarShown);
    EXPECT_FALSE(menu->downArrowShown);
    EXPECT_EQ(menu->dirtyFlags & kDirtyChromeParts, 0u);
}

}  // namespace

namespace {

using menu_testing::GridTest;
using namespace menu2;

// --- Menu fonts ----------------------------------------------------------------------------------

TEST_F(GridTest, FontKindsMapOntoTheLanguageDescriptions) {
    // Addresses are compared, not contents: kinds that map to the same description must return the
    // very same set.
    EXPECT_EQ(&GetFontSpec(12), &GetFontSpec(1));  // unknown kinds: the monospace set
    EXPECT_EQ(&GetFontSpec(-3), &GetFontSpec(1));
    EXPECT_EQ(&GetFontSpec(5), &GetFontSpec(9));
    const FontSet& small = GetFontSpec(3);
    EXPECT_EQ(&small, &GetFontSpec(3));  // built once
    for (const FontSpec& spec : small)
        EXPECT_EQ(spec.logfont.lfHeight, 18);
    for (const FontSpec& spec : GetFontSpec(2))
        EXPECT_EQ(spec.logfont.lfHeight, 34);
    EXPECT_EQ(std::u16string(GetFontSpec(0)[0].logfont.lfFaceName), u"Arial");
}

TEST_F(GridTest, SharedFontTakesTheRequestedHeightAndFlags) {
    DejaVu(10);  // starts the rasteriser
    SFontRequest request;
    request.height = 30;
    request.kind = 0;
    request.variantA = true;
    request.variantB = true;
    request.flags = 0x100;
    const SharedFont font = CreateSharedFont(request);
    ASSERT_NE(font, nullptr);
    EXPECT_FLOAT_EQ(FontHeight(font.get()), 30.0f);
    EXPECT_NE(font->flags & 0x100u, 0u);
    EXPECT_EQ(FontHeight(nullptr), 0.0f);

    // The menu asks for its font once, on first use.
    auto menu = std::make_shared<CMenu2>(D3DXVECTOR2(0, 0), D3DXVECTOR2(100, 100), nullptr);
    D3DFont* first = menu->GetFont();
    EXPECT_EQ(menu->GetFont(), first);
    // The flag records that the font was asked for, whatever the outcome, so a failed request is
    // not repeated on each call; hence the null check below.
    EXPECT_TRUE(menu->fontRequested);
    if (first) {
        EXPECT_FLOAT_EQ(FontHeight(first), 20.0f);
    }
    // This menu was built without the fixture and has no fixed cell height, so its cells follow
    // the new font height.
    menu->SetFontHeight(16);
    ASSERT_NE(menu->font, nullptr);
    EXPECT_FLOAT_EQ(menu->GetLayout().cellHeight, 16.0f);
}

}  // namespace
