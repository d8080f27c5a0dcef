// Frame menus: layout, the cursor, focus and hover events, and the row
// accessors.

#include <stdexcept>

#include "script/frame_menu_fixture.h"

namespace {

using namespace frame_menu_testing;

// --- Layout ---------------------------------------------------------------------

TEST_F(FrameMenuTest, AnAutomaticPositionCentresTheContentOnTheScreen) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 2);
    // Automatic placement halves the space left on the 1280 by 720 screen: (1280 - 200) / 2 = 540
    // and (720 - 90) / 2 = 315.
    menu->x = kMenuAuto;
    menu->y = kMenuAuto;
    menu->requested_width = 200;
    menu->requested_height = 90;
    menu->UpdateLayout();
    EXPECT_EQ(menu->content_rect.left, 540);
    EXPECT_EQ(menu->content_rect.top, 315);
    EXPECT_EQ(menu->content_rect.right, 740);
    EXPECT_EQ(menu->content_rect.bottom, 405);
    EXPECT_EQ(menu->panel_rect.left, 540);  // no frame: the panel is the content
}

// A requested position and the content corner expected after the panel, frame included, has been
// pushed back on the screen.
struct ClampCase {
    std::int32_t x, y;
    std::int32_t left, top;
};

TEST_F(FrameMenuTest, ThePanelIsKeptInsideTheScreenOnEachSide) {
    WritePicture("bmp/frame1.png", 20, 20, 0xFF00FF00u);
    WritePicture("bmp/frame2.png", 20, 16, 0xFF0000FFu);
    Recorder r;
    CMenu* menu = MakeMenu(r, 1);
    menu->SetFrame(ProgramPath(u"bmp\\frame.png").c_str());
    // The expected corners below are built on these sizes, half of the 20 and 16 pixel pictures,
    // so the test stops here if they differ.
    ASSERT_EQ(menu->side_width, 10);
    ASSERT_EQ(menu->edge_height, 8);
    menu->requested_width = 200;
    menu->requested_height = 90;
    const ClampCase cases[] = {
        {1200, 300, 1070, 300},  // right: 1200 + 200 + 10 passes 1280 by 130
        {5, 300, 10, 300},       // left: x - side width is negative
        {300, 700, 300, 622},    // bottom: 700 + 90 + 8 passes 720 by 78
        {300, 3, 300, 8},        // top
    };
    // The sides are clamped independently: in each case only the coordinate that breaks a limit
    // changes. For the top, 3 - 8 is negative, so the content starts at 8 to leave room for the
    // edge.
    for (const ClampCase& c : cases) {
        menu->x = c.x;
        menu->y = c.y;
        menu->UpdateLayout();
        EXPECT_EQ(menu->content_rect.left, c.left) << c.x << "," << c.y;
        EXPECT_EQ(menu->content_rect.top, c.top) << c.x << "," << c.y;
        // The panel is the content widened by the frame, so it touches the screen edge exactly in
        // the clamped cases: 1070 + 200 + 10 = 1280.
        EXPECT_EQ(menu->panel_rect.left, c.left - 10);
        EXPECT_EQ(menu->panel_rect.bottom, c.top + 90 + 8);
    }
}

// Two frame metrics, where 0 leaves the size to the textures, and the sizes expected from them.
// Without corners a picture set is used that has only the side texture.
struct MetricsCase {
    std::int32_t m0, m1;
    bool corners;
    std::int32_t side, edge, corner_w, corner_h;
};

TEST_F(FrameMenuTest, FrameSizesComeFromTheMetricsOrHalfTheTextures) {
    WritePicture("bmp/frame1.png", 20, 8, 0xFF00FF00u);   // sides: half width 10
    WritePicture("bmp/frame2.png", 12, 16, 0xFF0000FFu);  // top/bottom: half height 8
    WritePicture("bmp/frame3.png", 24, 28, 0xFFFF0000u);  // corners: 12 x 14
    WritePicture("bmp/noc1.png", 20, 8, 0xFF00FF00u);
    const MetricsCase cases[] = {
        {0, 0, true, 10, 8, 10, 8},  // corners follow the edges
        {5, 6, true, 5, 6, 5, 6},    // the metrics win
        {0, 0, false, 10, 0, 0, 0},  // no corner or edge textures
        {7, 0, false, 7, 0, 0, 0},
    };
    for (const MetricsCase& c : cases) {
        // A fresh start per case keeps menus and metrics of the previous one out.
        ResetFrameMenusForTesting();
        // Marking the metrics as read keeps the values set below from being replaced by a later
        // reading.
        FrameMenuGlobals().metrics_read = true;
        FrameMenuGlobals().metrics[0] = c.m0;
        FrameMenuGlobals().metrics[1] = c.m1;
        Recorder r;
        CMenu* menu = MakeMenu(r, 1);
        menu->SetFrame(ProgramPath(c.corners ? u"bmp\\frame.png" : u"bmp\\noc.png").c_str());
        EXPECT_EQ(menu->side_width, c.side) << c.m0 << "/" << c.corners;
        EXPECT_EQ(menu->edge_height, c.edge) << c.m0 << "/" << c.corners;
        // With side and edge sizes known the corner takes those, 10 by 8, and not half of its own
        // 24 by 28 picture.
        EXPECT_EQ(menu->corner_width, c.corner_w) << c.m0 << "/" << c.corners;
        EXPECT_EQ(menu->corner_height, c.corner_h) << c.m0 << "/" << c.corners;
    }
}

TEST_F(FrameMenuTest, CornersWithoutSideEdgesTakeHalfTheCornerTexture) {
    WritePicture("bmp/only3.png", 24, 28, 0xFFFF0000u);
    Recorder r;
    CMenu* menu = MakeMenu(r, 1);
    menu->SetFrame(ProgramPath(u"bmp\\only.png").c_str());
    EXPECT_EQ(menu->side_width, 0);
    // With no side or edge picture to follow, the corner falls back on its own texture: 24 / 2 =
    // 12 and 28 / 2 = 14.
    EXPECT_EQ(menu->corner_width, 12);
    EXPECT_EQ(menu->corner_height, 14);
    // A null path takes the frame off and its sizes with it.
    menu->SetFrame(nullptr);
    EXPECT_EQ(menu->corner_width, 0);
}

TEST(FramePicturePath, TheDigitGoesBeforeTheExtension) {
    EXPECT_EQ(FramePicturePath(u"bmp\\frame.png", 3), u"bmp\\frame3.png");
    // A dot in a directory name does not start an extension, so the digit goes at the end here.
    // With several dots in the file name, as below, the last one counts.
    EXPECT_EQ(FramePicturePath(u"a.b\\frame", 0), u"a.b\\frame0");
    EXPECT_EQ(FramePicturePath(u"x.tar.png", 4), u"x.tar4.png");
}

TEST_F(FrameMenuTest, OpeningTakesTheDefaultFrameOnlyWithItsBackground) {
    WritePicture("bmp/frame1.png", 20, 8, 0xFF00FF00u);
    SetMenuDefaultFrame(ProgramPath(u"bmp\\frame.png").c_str());
    Recorder r;
    CMenu* without = MakeMenu(r, 1);
    // A default frame counts only as a whole with picture 0; the side picture alone is not handed
    // to new menus.
    EXPECT_FALSE(without->frame[1]);  // no background: no frame textures
    WritePicture("bmp/frame0.png", 8, 8, 0xFF101010u);
    // The pictures are read when the default is set, so the background written since then needs a
    // second call.
    SetMenuDefaultFrame(ProgramPath(u"bmp\\frame.png").c_str());
    CMenu* with = MakeMenu(r, 1);
    EXPECT_TRUE(with->frame[0]);
    EXPECT_TRUE(with->frame[1]);
    EXPECT_FALSE(with->frame[2]);
    EXPECT_FALSE(without->frame[1]);  // menus opened earlier keep theirs
    // Destroying the window drops the default frame, but the open menu holds its own reference to
    // the textures.
    MenuWindowHook(WM_DESTROY);
    EXPECT_FALSE(FrameMenuGlobals().default_frame[0]);
    EXPECT_TRUE(with->frame[0]);
}

// --- Rows -----------------------------------------------------------------------

TEST_F(FrameMenuTest, AMultiLineRowRaisesTheRowHeight) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 0);
    MenuItem item;
    item.text = u"one";
    EXPECT_EQ(menu->AddItem(item), 0);
    EXPECT_EQ(menu->row_height, 30);
    EXPECT_EQ(menu->content_height, 30);
    // The text is measured when the row is added, which needs the font to be set already.
    const std::int32_t w = menu->items[0]->extent.right;
    EXPECT_GT(w, 0);
    EXPECT_EQ(menu->content_width, w);
    item.text = u"two\nlines";
    EXPECT_EQ(menu->AddItem(item), 1);
    // A row of two lines raises the height shared by the rows from here on.
    EXPECT_GT(menu->row_height, 30);
    EXPECT_EQ(menu->lines_per_row, 2);
    EXPECT_EQ(menu->items[1]->extent.bottom, menu->row_height);
    // The content height grows by the row height valid at each addition and the first row is not
    // counted anew: with a new height of 36 it is 66, not 72.
    EXPECT_EQ(menu->content_height, 30 + menu->row_height);
}

TEST_F(FrameMenuTest, GetItemTakesTheSelectionForANegativeIndexAndThrowsPastTheEnd) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 3);
    menu->selected = 2;
    EXPECT_EQ(&menu->GetItem(-1), menu->items[2].get());
    EXPECT_EQ(&menu->GetItem(0), menu->items[0].get());
    // An index past the end throws, whereas GetItemRect reports the same mistake by returning
    // false.
    EXPECT_THROW(menu->GetItem(3), std::out_of_range);
}

TEST_F(FrameMenuTest, GetItemRectClampsRowsOutsideTheViewToItsEdges) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 10, 30, 4);  // content 100..130 wide, 100..220 high
    menu->scroll = 90;                     // rows 3..6 show
    RECT rect{};
    ASSERT_TRUE(menu->GetItemRect(&rect, 0));  // above the view
    // Unclamped, the row would start at 100 + 0 - 90 = 10. Both its edges are moved to the top of
    // the view, which leaves a rectangle without height but still a true result.
    EXPECT_EQ(rect.top, 100);
    EXPECT_EQ(rect.bottom, 100);
    ASSERT_TRUE(menu->GetItemRect(&rect, 9));  // below the view
    EXPECT_EQ(rect.top, 220);
    EXPECT_EQ(rect.bottom, 220);
    ASSERT_TRUE(menu->GetItemRect(&rect, 4));
    // Row 4 starts at 100 + 4 * 30 - 90 = 130 and lies wholly in view, so it keeps its 30 pixels.
    EXPECT_EQ(rect.top, 130);
    EXPECT_EQ(rect.bottom, 160);
    EXPECT_EQ(rect.left, menu->content_rect.left);
    EXPECT_EQ(rect.right, menu->content_rect.right);
    menu->selected = 3;
    // A negative index stands for the selected row, as in GetItem.
    ASSERT_TRUE(menu->GetItemRect(&rect, -1));
    EXPECT_EQ(rect.top, 100);
    EXPECT_EQ(rect.bottom, 130);
    EXPECT_FALSE(menu->GetItemRect(&rect, 10));
}

TEST_F(FrameMenuTest, SetFontReportsAFailedCreationAndLeavesNoFont) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 1);
    ASSERT_TRUE(menu->font);
    recorder_.FailCall("CreateTexture", E_OUTOFMEMORY);
    FontSpec other = menu->font_description;
    // A different height asks for a font that the menu does not have yet, so a texture must be
    // created.
    other.logfont.lfHeight = 41;
    EXPECT_TRUE(FAILED(menu->SetFont(other)));
    // The old font is given up even when the new one fails, so code that draws has to cope with
    // none.
    EXPECT_FALSE(menu->font);
    // The description already holds the new request, which lets a later attempt create the right
    // font.
    EXPECT_EQ(menu->font_description.logfont.lfHeight, 41);
    recorder_.ClearFailures();
    EXPECT_EQ(menu->SetFont(other), S_OK);
    EXPECT_TRUE(menu->font);
}

TEST_F(FrameMenuTest, CallCallbackPassesTheUserDataAndAnswersZeroWithoutOne) {
    // This menu is not opened; calling back needs only the two fields set below, and with no
    // callback the answer is 0, meaning unhandled.
    CMenu menu;
    EXPECT_EQ(menu.CallCallback(7, 1), 0);
    int data = 0;
    menu.user = &data;
    menu.callback = [](CMenu&, std::int32_t event, std::intptr_t argument, void* user) {
        *static_cast<int*>(user) = event * 100 + static_cast<int>(argument);
        return 5;
    };
    EXPECT_EQ(menu.CallCallback(7, 3), 5);
    // Event 7 with argument 3 gives 7 * 100 + 3, which proves that both numbers and the user
    // pointer arrived.
    EXPECT_EQ(data, 703);
}

// --- Opening and destruction ----------------------------------------------------

TEST_F(FrameMenuTest, AHandledOpenEventDestroysTheMenu) {
    Recorder r;
    r.answer = [](CMenu&, std::int32_t event, std::intptr_t) { return event == kMenuOpen; };
    auto* menu = new CMenu();
    // The menu deletes itself when its open event is handled, so after a null result the pointer
    // from new must not be used.
    EXPECT_EQ(menu->Open(100, 30, r.Callback(), nullptr, 0), nullptr);
    EXPECT_TRUE(FrameMenuGlobals().menus.empty());
    EXPECT_EQ(r.Numbers(), (std::vector<std::int32_t>{kMenuOpen, kMenuDestroyed}));
}

TEST_F(FrameMenuTest, OpeningSetsTheInputLockUnlessTheFlagsSayOtherwise) {
    const std::uint32_t flags[] = {0, kMenuInactive, kMenuNoInputLock, kMenuClosing};
    for (std::uint32_t f : flags) {
        // The lock is shared, so it is cleared for each case; otherwise the first one would make
        // the rest look locked.
        FrameMenuGlobals().input_lock = false;
        Recorder r;
        auto* menu = new CMenu();
        ASSERT_NE(menu->Open(100, 30, r.Callback(), nullptr, f), nullptr);
        // Only plain flags take the lock: an inactive, a closing or an explicitly lock-free menu
        // leaves the input alone.
        EXPECT_EQ(FrameMenuGlobals().input_lock, f == 0) << f;
        EXPECT_TRUE(menu->flags & kMenuPlacePointer);
        delete menu;
    }
}

TEST_F(FrameMenuTest, DestroyingTheFocusedMenuPassesTheFocusToTheNewestUsableMenu) {
    Recorder ra, rb, rc, rd;
    CMenu* a = MakeMenu(ra, 2);
    CMenu* b = MakeMenu(rb, 2);
    CMenu* hidden = MakeMenu(rc, 2);
    hidden->flags |= kMenuHidden;
    CMenu* focused = MakeMenu(rd, 2);
    focused->SetFocus();
    delete focused;
    // The search runs from the newest menu back, passes over the hidden one and stops before it
    // reaches the oldest.
    EXPECT_EQ(FrameMenuGlobals().focused, b);
    EXPECT_EQ(rd.events.back().event, kMenuDestroyed);
    static_cast<void>(a);
    EXPECT_FALSE(AreAllMenusHidden());
}

TEST_F(FrameMenuTest, AreAllMenusHiddenIsTrueWithoutMenus) {
    // With no menu open there is none to be seen, so the answer is true; callers cannot take it as
    // proof that a menu exists.
    EXPECT_TRUE(AreAllMenusHidden());
    Recorder r;
    CMenu* menu = MakeMenu(r, 1);
    EXPECT_FALSE(AreAllMenusHidden());
    menu->flags |= kMenuHidden;
    EXPECT_TRUE(AreAllMenusHidden());
}

// --- MoveCursor -----------------------------------------------------------------

CMenu* RowsWithFlags(Recorder& r, const std::vector<std::uint32_t>& flags, std::uint32_t menu_flags,
                     std::int32_t shown = kMenuAuto) {
    // Builds a menu whose rows take their flags from the list, one row per entry.
    auto* menu = new CMenu();
    menu->Open(100, 30, r.Callback(), nullptr, kMenuNoInputLock | menu_flags);
    // The font comes before the rows because they are measured as they are added.
    menu->SetFont(FrameMenuTest::TestFont());
    for (std::uint32_t f : flags) {
        MenuItem item;
        item.text = u"row";
        item.flags = f;
        menu->AddItem(item);
    }
    menu->requested_height = shown == kMenuAuto ? kMenuAuto : shown * 30;
    menu->UpdateLayout();
    // The events of opening are dropped, so tests see only what they cause themselves.
    r.events.clear();
    return menu;
}

// Row flags, a start row and a step count, with the row on which the cursor must come to rest.
struct CursorCase {
    std::vector<std::uint32_t> rows;
    std::uint32_t menu_flags;
    std::int32_t from;
    std::int32_t steps;
    std::int32_t to;
};

TEST_F(FrameMenuTest, MoveCursorSkipsDisabledRows) {
    // When the target is disabled the walk goes on in the same direction. In the fourth case row 0
    // plus 1 is row 1, then rows 1 and 2 are skipped and row 3 is selected.
    const std::uint32_t D = kItemDisabled;
    const CursorCase cases[] = {
        {{0, 0, 0, D}, kMenuWrap, 0, -1, 2},  // wraps to the disabled last row, goes on up
        {{0, 0, 0, D}, 0, 0, -1, 0},          // clamped at the top
        {{D, 0, 0, 0}, 0, 1, -1, 1},          // the end turns the walk back to the start
        {{0, D, D, 0}, 0, 0, 1, 3},
        {{D, D, D}, 0, 1, 1, 1},  // all disabled: back where it started
        {{D, D, D}, kMenuWrap, 1, 1, 1},
        {{0, 0, D, D}, kMenuWrap, 1, 1, 0},  // over the end once, to the first row
        {{0, 0, D, D}, kMenuWrap, 1, 2, 1},  // more than one step: the end turns it
        {{0, 0, 0}, kMenuWrap, 0, -4, 2},
        {{0, 0, 0}, 0, 1, 10, 2},
    };
    for (const CursorCase& c : cases) {
        Recorder r;
        CMenu* menu = RowsWithFlags(r, c.rows, c.menu_flags);
        // Setting the field directly puts the cursor on the start row without skipping, so even a
        // disabled row can be the start.
        menu->selected = c.from;
        // The result tells that the menu accepted the move, not that the selection changed: it is
        // true as well where the cursor stays in place.
        EXPECT_TRUE(menu->MoveCursor(c.steps));
        EXPECT_EQ(menu->selected, c.to)
            << "from " << c.from << " by " << c.steps << " flags " << c.menu_flags;
        delete menu;
    }
}

TEST_F(FrameMenuTest, MoveCursorWithoutItemsSelectsZero) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 0);
    // A stale index must not survive in an empty menu, where it would point at no row.
    menu->selected = 4;
    EXPECT_TRUE(menu->MoveCursor(1));
    EXPECT_EQ(menu->selected, 0);
}

TEST_F(FrameMenuTest, MoveCursorRefusesInactiveAndClosingMenus) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 3);
    for (std::uint32_t f : {kMenuInactive, kMenuClosing}) {
        menu->flags |= f;
        EXPECT_FALSE(menu->MoveCursor(1));
        EXPECT_EQ(menu->selected, 0);
        // Removing the flag lets the next round test the other one alone.
        menu->flags &= ~f;
    }
}

TEST_F(FrameMenuTest, MoveCursorKeepsTheSelectionVisibleAndReportsTheChange) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 10, 30, 4);
    menu->MoveCursor(5);
    EXPECT_EQ(menu->selected, 5);
    // Row 5 ends at 180 and the view is 120 high, so the smallest scroll that shows it is 60.
    EXPECT_EQ(menu->scroll, 60);  // rows 2..5 show
    menu->MoveCursor(-4);
    // Row 1 starts at 30, above the view, so the scroll drops just far enough to put it at the
    // top.
    EXPECT_EQ(menu->scroll, 30);
    EXPECT_EQ(r.Significant(),
              (std::vector<Event>{{kMenuSelectionChanged, 5}, {kMenuSelectionChanged, 1}}));
    r.events.clear();
    menu->MoveCursor(-1);
    // At the top of a menu without wrapping the cursor stays at 0, and listeners hear only of real
    // changes.
    menu->MoveCursor(-1);  // no change: no event
    EXPECT_EQ(r.Significant(), (std::vector<Event>{{kMenuSelectionChanged, 0}}));
}

TEST_F(FrameMenuTest, RowsThatAllFitNeverKeepAScroll) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 3, 30, 4);
    // Three rows take 90 of the 120 pixels in view, so a scroll of 45 is stale and the move resets
    // it.
    menu->scroll = 45;
    menu->MoveCursor(1);
    EXPECT_EQ(menu->scroll, 0);
}

TEST_F(FrameMenuTest, MoveCursorAsksForPointerPlacementWhenThePointerFollows) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 3);
    // Opening set this flag, so it has to be removed before the test can see whether a move sets
    // it.
    menu->flags &= ~kMenuPlacePointer;
    menu->MoveCursor(1);
    EXPECT_FALSE(menu->flags & kMenuPlacePointer);
    menu->flags |= kMenuPointerFollows;
    // Moving the pointer while the button is held would disturb the drag, so the request is held
    // back.
    FrameMenuGlobals().mouse_down_area = 2;  // a drag: no placement
    menu->MoveCursor(1);
    EXPECT_FALSE(menu->flags & kMenuPlacePointer);
    FrameMenuGlobals().mouse_down_area = 0;
    menu->MoveCursor(-1);
    EXPECT_TRUE(menu->flags & kMenuPlacePointer);
}

TEST_F(FrameMenuTest, ACallbackThatDestroysItsMenuOnASelectionChangeEndsTheMove) {
    Recorder r;
    r.answer = [](CMenu& menu, std::int32_t event, std::intptr_t) {
        // The menu is deleted inside its own MoveCursor, which has to notice this before it uses
        // any member again.
        if (event == kMenuSelectionChanged)
            delete &menu;
        return 0;
    };
    CMenu* menu = MakeMenu(r, 3);
    // With this flag MoveCursor has more to do after the event, namely to request the pointer
    // placement, so the deleted menu would be touched if it did not stop.
    menu->flags |= kMenuPointerFollows;
    EXPECT_TRUE(menu->MoveCursor(1));
    EXPECT_TRUE(FrameMenuGlobals().menus.empty());
}

// --- Focus ----------------------------------------------------------------------

TEST_F(FrameMenuTest, SetFocusTellsBothMenus) {
    Recorder ra, rb;
    CMenu* a = MakeMenu(ra, 2);
    CMenu* b = MakeMenu(rb, 2);
    a->SetFocus();
    // The events of its own arrival are dropped, leaving only those of the departure to compare.
    ra.events.clear();
    b->selected = 1;
    b->SetFocus();
    // The menu that loses the focus learns which menu takes it, then gets a selection of -1,
    // meaning none. The new one gets its selected row in both events.
    EXPECT_EQ(ra.Significant(),
              (std::vector<Event>{{kMenuFocusLeaving, reinterpret_cast<std::intptr_t>(b)},
                                  {kMenuSelectionChanged, -1}}));
    EXPECT_EQ(rb.Significant(),
              (std::vector<Event>{{kMenuFocusArriving, 1}, {kMenuSelectionChanged, 1}}));
    EXPECT_EQ(FrameMenuGlobals().focused, b);
    rb.events.clear();
    b->SetFocus();  // already focused: nothing
    EXPECT_TRUE(rb.events.empty());
}

TEST_F(FrameMenuTest, HandledFocusEventsSendNoSelectionChange) {
    Recorder ra, rb;
    // Both menus answer the two focus events as handled, which suppresses the selection change
    // that would follow.
    ra.answer = rb.answer = [](CMenu&, std::int32_t event, std::intptr_t) {
        return event == kMenuFocusLeaving || event == kMenuFocusArriving;
    };
    CMenu* a = MakeMenu(ra, 2);
    CMenu* b = MakeMenu(rb, 2);
    a->SetFocus();
    ra.events.clear();
    b->SetFocus();
    EXPECT_EQ(ra.Numbers(), std::vector<std::int32_t>{kMenuFocusLeaving});
    EXPECT_EQ(rb.Numbers(), std::vector<std::int32_t>{kMenuFocusArriving});
}

TEST_F(FrameMenuTest, ReleaseFocusSkipsEmptyHiddenInactiveAndClosingMenus) {
    // The usable menu is opened first, so the search from the newest back has to pass every kind
    // of unusable menu before it.
    Recorder r[6];
    CMenu* usable = MakeMenu(r[0], 1);
    CMenu* empty = MakeMenu(r[1], 0);
    CMenu* hidden = MakeMenu(r[2], 1);
    hidden->flags |= kMenuHidden;
    CMenu* inactive = MakeMenu(r[3], 1);
    inactive->flags |= kMenuInactive;
    CMenu* closing = MakeMenu(r[4], 1);
    closing->flags |= kMenuClosing;
    CMenu* top = MakeMenu(r[5], 1);
    top->SetFocus();
    top->ReleaseFocus();
    EXPECT_EQ(FrameMenuGlobals().focused, usable);
    static_cast<void>(empty);
}

// --- Hover ----------------------------------------------------------------------

TEST_F(FrameMenuTest, HoveringARowSelectsItAndMovesTheFocus) {
    Recorder ra, rb;
    CMenu* a = MakeMenu(ra, 4);
    CMenu* b = MakeMenu(rb, 4);
    // The second menu moves aside so that the pointer is over only the first one.
    b->x = 600;
    b->UpdateLayout();
    b->SetFocus();
    ra.events.clear();
    rb.events.clear();
    // The offset 2 * 30 + 3 = 63 divided by the row height of 30 selects row 2.
    pointer_.where = POINT{a->content_rect.left + 5, a->content_rect.top + 2 * 30 + 3};
    MenuWindowHook(WM_MOUSEMOVE);
    EXPECT_EQ(FrameMenuGlobals().focused, a);
    EXPECT_EQ(a->selected, 2);
    // The position is packed with x in the low 16 bits and y above: x 105 and y 163 give 10682473.
    const std::intptr_t packed = pointer_.where.x | (pointer_.where.y << 16);
    ASSERT_FALSE(ra.events.empty());
    // The panel event comes before any change of focus or selection, so a callback can act on it
    // first.
    EXPECT_EQ(ra.events.front(), (Event{kMenuPointerPanel, packed}));
    EXPECT_EQ(rb.Significant().back(), (Event{kMenuSelectionChanged, -1}));
    EXPECT_EQ(ra.Significant().back(), (Event{kMenuSelectionChanged, 2}));

    ra.events.clear();
    pointer_.where.y += 30;  // the next row of the focused menu
    MenuHoverTest();
    EXPECT_EQ(a->selected, 3);
    EXPECT_EQ(ra.Significant().back(), (Event{kMenuSelectionChanged, 3}));
}

TEST_F(FrameMenuTest, AnExclusiveFocusedMenuBlocksHoveringOthers) {
    Recorder ra, rb;
    CMenu* a = MakeMenu(ra, 4);
    CMenu* b = MakeMenu(rb, 4);
    b->x = 600;
    b->flags |= kMenuExclusive;
    b->UpdateLayout();
    b->SetFocus();
    // The offset 45 is in row 1, so a hover that got through would be seen in both the focus and
    // the selection.
    pointer_.where = POINT{a->content_rect.left + 5, a->content_rect.top + 45};
    MenuHoverTest();
    EXPECT_EQ(FrameMenuGlobals().focused, b);
    EXPECT_EQ(a->selected, 0);
}

TEST_F(FrameMenuTest, HoveringADisabledRowOrOutsideTheWindowChangesNothing) {
    Recorder r;
    CMenu* menu = RowsWithFlags(r, {0, kItemDisabled, 0}, 0);
    menu->x = 100;
    menu->UpdateLayout();
    menu->SetFocus();
    // The offset 35 falls in row 1, the disabled one, and the selection stays at row 0.
    pointer_.where = POINT{menu->content_rect.left + 5, menu->content_rect.top + 35};
    MenuHoverTest();
    EXPECT_EQ(menu->selected, 0);
    pointer_.inside = false;
    // The pointer now lies over the enabled row 2, so only its being outside the window keeps the
    // selection.
    pointer_.where.y += 30;
    MenuHoverTest();
    EXPECT_EQ(menu->selected, 0);
}

TEST_F(FrameMenuTest, AHoverCallbackThatDestroysMenusEndsTheTest) {
    Recorder ra, rb;
    CMenu* a = MakeMenu(ra, 4);
    CMenu* b = MakeMenu(rb, 4);
    b->x = 600;
    b->UpdateLayout();
    b->SetFocus();
    ra.answer = [b](CMenu& menu, std::int32_t event, std::intptr_t) {
        if (event == kMenuPointerPanel) {
            // Deleting the focused menu passes the focus on while the hover test is still running;
            // deleting the hovered one then leaves no menu to hold it. The test must not touch
            // either afterwards.
            delete b;
            delete &menu;
        }
        return 0;
    };
    pointer_.where = POINT{a->content_rect.left + 5, a->content_rect.top + 45};
    MenuHoverTest();
    EXPECT_TRUE(FrameMenuGlobals().menus.empty());
    EXPECT_EQ(FrameMenuGlobals().focused, nullptr);
}

TEST_F(FrameMenuTest, AZeroRowHeightCountsAsOne) {
    Recorder r;
    // A row height of 0 would be a zero divisor wherever a position or a page is turned into rows.
    CMenu* menu = MakeMenu(r, 3, 0);
    menu->requested_width = 50;
    menu->requested_height = 3;
    menu->UpdateLayout();
    menu->SetFocus();
    pointer_.where = POINT{menu->content_rect.left + 1, menu->content_rect.top + 1};
    MenuHoverTest();
    // With rows counted as one pixel high, the offset 1 is row 1.
    EXPECT_EQ(menu->selected, 1);
    // Paging by rows also needs a row count for the view, so the key presses below take the height
    // of 0 through that path too.
    menu->flags |= kMenuPageRows;
    Key(VK_DOWN, true);
    Update();
    Key(VK_NEXT, true);
    Key(VK_DOWN, false);
    Update();
    // Just the range is tested: whatever the keys do, the selection must remain one of the three
    // rows.
    EXPECT_GE(menu->selected, 0);
    EXPECT_LE(menu->selected, 2);
}

}  // namespace
