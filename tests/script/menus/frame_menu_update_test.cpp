// The frame menus' per-update input, driven by hand-set input snapshots.

#include "script/frame_menu_fixture.h"

namespace {

using namespace frame_menu_testing;

// Drives frame menus through whole updates: each test opens a menu whose callback is a recorder,
// sets keys, wheel, pad or pointer by hand, calls Update() and then reads the menu's fields and
// the recorded events. Input is a snapshot that stays until it is changed, so a press is a state
// followed by an update, and a second press needs an update with the key or button up in between.
// Setup events are cleared from the recorder where a test counts or lists what follows. The
// callback's answer matters too: an event it reports as handled loses its default action.
class FrameMenuInput : public FrameMenuTest {
protected:
    void SetUp() override {
        FrameMenuTest::SetUp();
        // Both times are multiples of 0.125, the step the repeat tests use, and such fractions add
        // up exactly in binary, so it is certain on which update a repeat falls.
        input_->repeat_delay = 0.5;
        input_->repeat_interval = 0.25;
    }
    // Matches on the event number alone and ignores the argument, so a decide for the wrong row
    // still counts here; tests that care about the row compare whole events as well.
    std::int32_t Count(const Recorder& r, std::int32_t event) const {
        std::int32_t n = 0;
        for (const Event& e : r.events)
            n += e.event == event;
        return n;
    }
};

TEST_F(FrameMenuInput, HeldDownRepeatsAfterTheDelayThenOncePerInterval) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 10);
    menu->SetFocus();
    Key(VK_DOWN, true);
    std::vector<std::int32_t> selections;
    for (int i = 0; i < 7; ++i) {
        Update(0.125);
        selections.push_back(menu->selected);
    }
    // The first update moves at once. Four more updates make up the 0.5 delay, so the fifth gives
    // 2, and two more make up the 0.25 interval, so the seventh gives 3.
    EXPECT_EQ(selections, (std::vector<std::int32_t>{1, 1, 1, 1, 2, 2, 3}));
    Key(VK_DOWN, false);
    // The release needs an update of its own; without it the menu would see the key as held
    // throughout and go on waiting for the next repeat.
    Update(0.125);
    Key(VK_DOWN, true);
    Update(0.125);  // a new press fires at once
    EXPECT_EQ(menu->selected, 4);
}

TEST_F(FrameMenuInput, AZeroRepeatIntervalRepeatsEveryUpdateAfterTheDelay) {
    input_->repeat_interval = 0.0;  // adding it would never end the wait
    Recorder r;
    CMenu* menu = MakeMenu(r, 10);
    menu->SetFocus();
    Key(VK_DOWN, true);
    std::vector<std::int32_t> selections;
    for (int i = 0; i < 7; ++i) {
        Update(0.125);
        selections.push_back(menu->selected);
    }
    // The delay still applies, so the first repeat comes on the fifth update as with a normal
    // interval; from then on each update moves one row.
    EXPECT_EQ(selections, (std::vector<std::int32_t>{1, 1, 1, 1, 2, 3, 4}));
}

TEST_F(FrameMenuInput, HoldingEnterDecidesOnce) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 3);
    menu->SetFocus();
    menu->MoveCursor(1);
    r.events.clear();
    Key(VK_RETURN, true);
    // Forty updates are 5 seconds, ten times the repeat delay, so a repeating Enter would show up
    // as further decides.
    for (int i = 0; i < 40; ++i)
        Update(0.125);
    EXPECT_EQ(Count(r, kMenuDecide), 1);
    EXPECT_EQ(r.Significant(), (std::vector<Event>{{kMenuDecide, 1}}));
}

TEST_F(FrameMenuInput, ADisabledOrUndecidableRowIsNotDecided) {
    for (std::uint32_t flags : {kItemDisabled, kItemNotDecidable}) {
        Recorder r;
        CMenu* menu = OpenMenu(r);
        MenuItem item;
        item.text = u"x";
        item.flags = flags;
        menu->AddItem(item);
        menu->SetFocus();
        r.events.clear();
        Key(VK_RETURN, true);
        Update();
        Key(VK_RETURN, false);
        Update();
        EXPECT_EQ(Count(r, kMenuDecide), 0) << flags;
        // Each flag is tried on a menu of its own, so the old one goes before the next is opened.
        delete menu;
    }
}

TEST_F(FrameMenuInput, TheInputLockHoldsUntilEverythingIsReleased) {
    Key(VK_DOWN, true);  // held while the menu opens
    Recorder r;
    // The final 0 leaves out kMenuNoInputLock, so opening the menu sets the lock. The key must
    // already be down by then, which is why it is pressed first.
    CMenu* menu = MakeMenu(r, 5, 30, kMenuAuto, 0);
    ASSERT_TRUE(FrameMenuGlobals().input_lock);
    menu->SetFocus();
    // These 2.5 seconds outlast delay and interval many times over, so the unmoved selection shows
    // that the lock stops repeats as well as the first press.
    for (int i = 0; i < 20; ++i)
        Update(0.125);
    EXPECT_EQ(menu->selected, 0);
    EXPECT_TRUE(FrameMenuGlobals().input_lock);
    Key(VK_DOWN, false);
    // This update sees nothing held and clears the lock; the press after it is then an ordinary
    // new one.
    Update();
    EXPECT_FALSE(FrameMenuGlobals().input_lock);
    Key(VK_DOWN, true);
    Update();
    EXPECT_EQ(menu->selected, 1);
}

TEST_F(FrameMenuInput, TheWheelAtTheLastUsableRowScrollsTheView) {
    Recorder r;
    const std::uint32_t D = kItemDisabled;
    CMenu* menu = OpenMenu(r);
    // Rows 3 to 5 are disabled, so row 2 is the last the cursor can rest on while there is still
    // content below it to scroll to.
    for (std::uint32_t f : {0u, 0u, 0u, D, D, D}) {
        MenuItem item;
        item.text = u"row";
        item.flags = f;
        menu->AddItem(item);
    }
    menu->requested_height = 90;
    menu->UpdateLayout();
    menu->SetFocus();
    menu->MoveCursor(2);
    r.events.clear();
    input_->mouse_state.wheel = -120;  // backwards: down
    Update();
    EXPECT_EQ(menu->selected, 2);
    EXPECT_GT(menu->scroll, 0);
    EXPECT_LE(menu->scroll, 90);
    EXPECT_EQ(r.Significant(), (std::vector<Event>{{kMenuWheel, 1}}));
    // The menu's own wheel value has the opposite sign to the device's: a turn of -120 leaves 59
    // here, and a turn of 120 leaves -59 in the next test.
    EXPECT_EQ(menu->wheel, 59);
    EXPECT_TRUE(menu->flags & kMenuMovedByKeys);
}

TEST_F(FrameMenuInput, TheWheelForwardsMovesUpAndAHandledWheelEventKeepsTheView) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 10, 30, 4);
    menu->SetFocus();
    menu->MoveCursor(5);
    const std::int32_t scroll = menu->scroll;
    input_->mouse_state.wheel = 120;
    Update();
    EXPECT_EQ(menu->selected, 4);
    EXPECT_EQ(menu->wheel, -59);
    r.answer = [](CMenu&, std::int32_t event, std::intptr_t) { return event == kMenuWheel; };
    // Starts from the value a downward turn leaves, so the upward turn arrives against it.
    menu->wheel = 59;
    input_->mouse_state.wheel = 120;
    Update();
    EXPECT_EQ(menu->selected, 4);
    // Compared with the view from before the first turn, so this is an upper bound: the view may
    // have moved up since, but not down.
    EXPECT_LE(menu->scroll, scroll);
}

TEST_F(FrameMenuInput, PageWiseRowsJumpJustOutsideTheVisibleRows) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 10, 30, 4, kMenuNoInputLock | kMenuPageRows);
    menu->SetFocus();
    Key(VK_DOWN, true);
    Update();
    // Four rows of 30 show, 0 to 3, so Down goes to row 4, the first one below them. Bringing it
    // in takes a scroll of 5 x 30 - 120 = 30, after which rows 1 to 4 show and Up goes to row 0.
    EXPECT_EQ(menu->selected, 4);
    EXPECT_EQ(menu->scroll, 30);
    Key(VK_DOWN, false);
    Update();
    Key(VK_UP, true);
    Update();
    EXPECT_EQ(menu->selected, 0);
    EXPECT_EQ(menu->scroll, 0);
}

TEST_F(FrameMenuInput, PageKeysMoveByTheRowsThatShow) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 10, 30, 4);
    menu->SetFocus();
    Key(VK_NEXT, true);
    Update();
    // Four rows show, so one page from row 0 ends on row 4.
    EXPECT_EQ(menu->selected, 4);
    Key(VK_NEXT, false);
    Update();
    r.answer = [](CMenu&, std::int32_t event, std::intptr_t) { return event == kMenuPageUp; };
    Key(VK_PRIOR, true);
    Update();
    EXPECT_EQ(menu->selected, 4);  // handled: no default move
}

struct StickCase {
    std::int32_t x, y;
    std::int32_t selected;  // from 5
    // Compared with the right and left events added together, so it tells whether a sideways event
    // came, not which of the two.
    std::int32_t events_7_8;
};

TEST_F(FrameMenuInput, TheStickCountsOutsideTheDeadZoneOnItsLargerAxis) {
    // The limit is 500 - 50 = 450, so 440 does nothing and 460 counts. Half of it is 225, so an x
    // of 200 is taken as 0 while 300 is kept and loses to the larger y.
    input_->dead_zone = 500;  // 450 after the tenth off
    const StickCase cases[] = {
        {0, 440, 5, 0},    // inside the dead zone
        {0, 460, 6, 0},    // down
        {0, -460, 4, 0},   // up
        {300, 460, 6, 0},  // both: the larger counts
        {470, 460, 5, 1},  // right
        {200, 460, 6, 0},  // an axis below half the dead zone is 0
    };
    for (const StickCase& c : cases) {
        Recorder r;
        CMenu* menu = MakeMenu(r, 10);
        menu->SetFocus();
        menu->MoveCursor(5);
        r.events.clear();
        input_->pad.stick_x = c.x;
        input_->pad.stick_y = c.y;
        Update();
        EXPECT_EQ(menu->selected, c.selected) << c.x << "," << c.y;
        EXPECT_EQ(Count(r, kMenuRight) + Count(r, kMenuLeft), c.events_7_8) << c.x << "," << c.y;
        // Centring the stick for one update ends the push; otherwise the next case could be taken
        // as the same direction still held.
        input_->pad.stick_x = input_->pad.stick_y = 0;
        Update();
        delete menu;
    }
}

TEST_F(FrameMenuInput, PadButtonsDecideAndCancel) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 3);
    menu->SetFocus();
    r.events.clear();
    input_->pad.joy.rgbButtons[3] = 0x80;
    Update();
    input_->pad.joy.rgbButtons[3] = 0;
    // One button is released and the other pressed in the same snapshot; each must still give
    // exactly one event.
    input_->pad.joy.rgbButtons[2] = 0x80;
    Update();
    EXPECT_EQ(r.Significant(), (std::vector<Event>{{kMenuDecide, 0}, {kMenuCancel, 0}}));
}

TEST_F(FrameMenuInput, ACallbackDestroyingTheMenuEndsTheUpdate) {
    Recorder r;
    r.answer = [](CMenu& menu, std::int32_t event, std::intptr_t) {
        if (event == kMenuDown)
            delete &menu;
        return 0;
    };
    CMenu* menu = MakeMenu(r, 3);
    menu->SetFocus();
    r.events.clear();
    Key(VK_DOWN, true);
    Update();
    // The menu pointer is dangling from here on, so the checks read only the globals and the
    // recorder. The exact list also shows that no per-frame event followed.
    EXPECT_TRUE(FrameMenuGlobals().menus.empty());
    EXPECT_EQ(r.Numbers(), (std::vector<std::int32_t>{kMenuDown, kMenuDestroyed}));
}

TEST_F(FrameMenuInput, AClickDecidesTheSelectedRow) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 3);
    menu->SetFocus();
    menu->MoveCursor(1);
    r.events.clear();
    pointer_.where = POINT{menu->content_rect.left + 2, menu->content_rect.top + 35};
    Button(0, true);
    Update();
    Button(0, false);
    Update();
    // Press and release each get an update, yet together they give a single decide for row 1.
    EXPECT_EQ(r.Significant(), (std::vector<Event>{{kMenuDecide, 1}}));
}

TEST_F(FrameMenuInput, AClickOnAnInactiveMenuSendsDecideWithMinusOne) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 3);
    menu->SetFocus();
    menu->flags |= kMenuInactive;
    r.events.clear();
    r.answer = [](CMenu&, std::int32_t event, std::intptr_t) { return event == kMenuDecide; };
    pointer_.where = POINT{5, 5};
    Button(0, true);
    Update();
    // Handled: the update stops before the per-frame event.
    EXPECT_EQ(r.Numbers(), std::vector<std::int32_t>{kMenuDecide});
    // An inactive menu reports the click with -1 in place of a row index, so a callback must not
    // use the argument as an index unchecked.
    EXPECT_EQ(r.events[0].argument, -1);
}

TEST_F(FrameMenuInput, TheRightButtonCancels) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 3);
    menu->SetFocus();
    r.events.clear();
    Button(1, true);
    Update();
    EXPECT_EQ(r.Significant(), (std::vector<Event>{{kMenuCancel, 0}}));
    menu->flags |= kMenuClosing;
    // Released for one update so that the next press is a new one; only the closing flag can then
    // be what holds back the second cancel.
    Button(1, false);
    Update();
    Button(1, true);
    Update();
    EXPECT_EQ(Count(r, kMenuCancel), 1);  // a closing menu takes no cancel
}

TEST_F(FrameMenuInput, ThePerFrameEventKeepsTheFrameTimeOnlyWhenHandled) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 3);
    menu->SetFocus();
    Update(0.25);
    EXPECT_EQ(menu->frame_time, 0.0);
    r.answer = [](CMenu&, std::int32_t event, std::intptr_t) { return event == kMenuFrame; };
    Update(0.25);
    // The value is 0.25 and not 0.5: time from the earlier, unhandled update is not carried over.
    EXPECT_EQ(menu->frame_time, 0.25);
    EXPECT_EQ(r.events.back(), (Event{kMenuFrame, 0}));
}

TEST_F(FrameMenuInput, AThumbDragAlongNoTrackChangesNothing) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 10, 30, 4);
    menu->SetFocus();
    // Neither value is at its start, so a wrong move up or down would show in both.
    menu->scroll = 30;
    menu->selected = 2;
    // A thumb taller than the panel: the track is negative.
    menu->thumb_rect = RECT{menu->panel_rect.right, menu->panel_rect.top - 50,
                            menu->panel_rect.right + 10, menu->panel_rect.bottom + 50};
    pointer_.where = POINT{menu->panel_rect.right + 2, menu->panel_rect.top};
    Button(0, true);
    Update();
    EXPECT_EQ(FrameMenuGlobals().mouse_down_area, 3);
    pointer_.where.y += 40;
    Update();
    EXPECT_EQ(menu->scroll, 30);
    EXPECT_EQ(menu->selected, 2);
}

TEST_F(FrameMenuInput, AThumbDragScrollsByWholeRowsAndKeepsTheSelectionInView) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 10, 30, 4);  // panel 100..220, scroll 0..180
    menu->SetFocus();
    menu->thumb_rect = RECT{menu->content_rect.right, 100, menu->content_rect.right + 10, 120};
    pointer_.where = POINT{menu->content_rect.right + 2, 105};
    Button(0, true);
    // This update takes hold of the thumb at 105; the drag is measured from there, so the pointer
    // may move only afterwards.
    Update();
    pointer_.where.y = 105 + 50;  // half the track of 100
    Update();
    // The track is the panel's 120 less the thumb's 20. Moving 50 of 100 gives half of the 180
    // scroll range, 90, which is exactly the top of row 3.
    EXPECT_EQ(menu->scroll, 90);
    EXPECT_EQ(menu->selected, 3);  // the first row in view
    Button(0, false);
    Update();
    EXPECT_EQ(FrameMenuGlobals().mouse_down_area, 0);
}

TEST_F(FrameMenuInput, TheHoverBalloonAppearsAfterTheCountdownForARowWithATooltip) {
    WritePicture("bmp/balloon.png", 64, 64, 0xFFFFFFFFu);
    // Three updates of 0.05 outlast this time and a single one does not, so the balloon is looked
    // for after the first and after the third.
    Settings.BalloonTime = 100;
    Recorder r;
    CMenu* menu = OpenMenu(r);
    MenuItem item;
    item.text = u"row";
    item.tooltip = u"a tip";
    menu->AddItem(item);
    menu->SetFocus();
    Update(0.05);
    EXPECT_FALSE(FrameMenuGlobals().hover_balloon);
    Update(0.05);
    Update(0.05);
    ASSERT_TRUE(FrameMenuGlobals().hover_balloon);
    // Refers to the balloon held by the globals, so it must not be used after the update below,
    // which drops the balloon of the hidden menu.
    const CBalloon& b = *FrameMenuGlobals().hover_balloon;
    EXPECT_EQ(b.point_x, (menu->content_rect.left + menu->content_rect.right) / 2);
    EXPECT_EQ(b.point_y, menu->content_rect.top);
    menu->flags |= kMenuHidden;
    Update();
    EXPECT_FALSE(FrameMenuGlobals().hover_balloon);
}

}  // namespace
