// Drawing the frame menus on the recording back end: depth order, the
// blurred background's rectangle, the highlight and callbacks that destroy
// menus while they are drawn.

#include "device/gfx/d3d_color_fill.h"
#include "script/frame_menu_fixture.h"

namespace {

using namespace frame_menu_testing;

// Checks the drawing of frame menus by what reaches the recording device and the menus' callbacks.
// Track installs a callback answer that stores the current 2D depth when a menu begins to draw, so
// the stored list gives both order and depth. DrawMenus goes through the open menus, while Draw
// handles a single one and can be watched alone. Callbacks may answer an event as handled or
// delete menus during the pass, and the tests pin down what is still drawn then.
class FrameMenuDraw : public FrameMenuTest {
protected:
    // Records the 2D depth at which each menu starts drawing.
    void Track(Recorder& r, const char* name) {
        // This replaces the recorder's earlier answer. Returning 0 leaves the event unhandled, so
        // the menu goes on to draw.
        r.answer = [this, name](CMenu&, std::int32_t event, std::intptr_t) {
            if (event == kMenuBeforeDraw)
                depths_.push_back({name, D3D_Depth2D});
            return 0;
        };
    }
    // Entries stand in drawing order, which is not the same as order of depth.
    std::vector<std::pair<std::string, float>> depths_;
};

TEST_F(FrameMenuDraw, TheFocusedMenuIsNearestAndNewerMenusCoverOlderOnes) {
    Recorder ra, rb, rc, rd;
    CMenu* a = MakeMenu(ra, 2);
    CMenu* b = MakeMenu(rb, 2);
    CMenu* c = MakeMenu(rc, 2);
    MakeMenu(rd, 2);
    // The two grouped menus share the depth 0.03, so between them only the drawing order, newer
    // first, tells them apart.
    b->draw_group = 2;
    c->draw_group = 2;
    Track(ra, "a");
    Track(rb, "b");
    Track(rc, "c");
    Track(rd, "d");
    a->SetFocus();
    DrawMenus();
    const std::vector<std::pair<std::string, float>> expected = {
        {"a", 0.01f}, {"d", 0.02f}, {"c", 0.03f}, {"b", 0.03f}};
    ASSERT_EQ(depths_.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(depths_[i].first, expected[i].first) << i;
        EXPECT_FLOAT_EQ(depths_[i].second, expected[i].second) << i;
    }
    // The depth must be back at zero after the pass, or later 2D drawing would inherit a menu's
    // depth.
    EXPECT_FLOAT_EQ(D3D_Depth2D, 0.0f);
}

TEST_F(FrameMenuDraw, AFocusedMenuInADrawGroupIsDrawnLastAtTheFront) {
    Recorder ra, rb;
    CMenu* a = MakeMenu(ra, 2);
    CMenu* b = MakeMenu(rb, 2);
    a->draw_group = 3;
    Track(ra, "a");
    Track(rb, "b");
    a->SetFocus();
    DrawMenus();
    ASSERT_EQ(depths_.size(), 2u);
    EXPECT_EQ(depths_[0].first, "b");
    // The ungrouped menu keeps 0.02 though nothing was drawn before it: 0.01 is reserved for the
    // focused menu, which its group moves to the end of the order.
    EXPECT_FLOAT_EQ(depths_[0].second, 0.02f);
    EXPECT_EQ(depths_[1].first, "a");
    EXPECT_FLOAT_EQ(depths_[1].second, 0.01f);
    static_cast<void>(b);
}

TEST_F(FrameMenuDraw, HiddenMenusAreNotDrawnAndGetNoOverlayEvent) {
    Recorder ra, rb;
    CMenu* a = MakeMenu(ra, 2);
    CMenu* b = MakeMenu(rb, 2);
    b->flags |= kMenuHidden;
    DrawMenus();
    // The overlay event is the last one a visible menu gets in the pass.
    EXPECT_EQ(ra.Numbers().back(), kMenuOverlay);
    EXPECT_TRUE(rb.events.empty());
    EXPECT_TRUE(a->flags & kMenuDrawn);
    EXPECT_FALSE(b->flags & kMenuDrawn);
}

TEST_F(FrameMenuDraw, AMenuDestroyedByAnotherMenusCallbackIsNotDrawn) {
    Recorder ra, rb, rc;
    CMenu* a = MakeMenu(ra, 2);
    CMenu* b = MakeMenu(rb, 2);
    CMenu* c = MakeMenu(rc, 2);
    rc.answer = [b](CMenu&, std::int32_t event, std::intptr_t) {
        // The liveness test works on the pointer alone, so the callback can ask it again after the
        // deletion without touching freed memory.
        if (event == kMenuBeforeDraw && IsLiveMenu(b))
            delete b;
        return 0;
    };
    ra.answer = [](CMenu& menu, std::int32_t event, std::intptr_t) {
        // The menu is gone when this callback returns, so the row loop has to stop without reading
        // it again.
        if (event == kMenuDrawRow)
            delete &menu;  // its own, in the middle of its rows
        return 0;
    };
    DrawMenus();
    EXPECT_EQ(FrameMenuGlobals().menus.size(), 1u);
    EXPECT_EQ(FrameMenuGlobals().menus.front(), c);
    // The deletion came before its turn to draw, so it saw its destruction and no drawing event.
    EXPECT_TRUE(rb.Numbers() == std::vector<std::int32_t>{kMenuDestroyed});
    static_cast<void>(a);
}

TEST_F(FrameMenuDraw, AHandledBeforeDrawEventDrawsNothing) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 3);
    // The comparison becomes 1 for the before-draw event, which means handled, and 0 for others.
    r.answer = [](CMenu&, std::int32_t event, std::intptr_t) { return event == kMenuBeforeDraw; };
    recorder_.ClearCalls();
    // A handled event is not a failure, so the result is still true, and no after-draw event
    // follows.
    EXPECT_TRUE(menu->Draw());
    EXPECT_TRUE(recorder_.Calls("DrawPrimitiveUP").empty());
    EXPECT_EQ(r.Numbers(), std::vector<std::int32_t>{kMenuBeforeDraw});
}

TEST_F(FrameMenuDraw, WithoutAFontTheFrameIsDrawnAndDrawReportsIt) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 3);
    // Draw tries to make a missing font again; the failing texture call below stops that attempt.
    menu->font.reset();
    recorder_.FailCall("CreateTexture", E_OUTOFMEMORY);
    EXPECT_FALSE(menu->Draw());
    // No row events come between the two, since rows need the font, but the after-draw event is
    // still sent.
    EXPECT_EQ(r.Numbers(), (std::vector<std::int32_t>{kMenuBeforeDraw, kMenuAfterDraw}));
}

TEST_F(FrameMenuDraw, TheBlurredBackgroundFillsTheBackgroundRectangle) {
    std::vector<RECT> rects;
    FrameMenuGlobals().neighbours.draw_bokeh = [&rects](BokehHolder& holder, const RECT& r) {
        // Filling the holder stands for a background that was made; the menu keeps it between
        // draws.
        holder.instance = std::make_shared<int>(1);
        rects.push_back(r);
    };
    // Four different insets for left, top, right and bottom show up a swapped side. Scale 2
    // doubles them to 4, 6, 8 and 10.
    FrameMenuGlobals().metrics[2] = 2;
    FrameMenuGlobals().metrics[3] = 3;
    FrameMenuGlobals().metrics[4] = 4;
    FrameMenuGlobals().metrics[5] = 5;
    Recorder r;
    CMenu* menu = MakeMenu(r, 2, 60);  // scale 2
    menu->flags |= kMenuBokeh;
    menu->Draw();
    ASSERT_EQ(rects.size(), 1u);
    const RECT& c = menu->content_rect;
    EXPECT_EQ(rects[0].left, c.left + 4);
    EXPECT_EQ(rects[0].top, c.top + 6);
    EXPECT_EQ(rects[0].right, c.right - 8);
    EXPECT_EQ(rects[0].bottom, c.bottom - 10);
    EXPECT_TRUE(menu->flags & kMenuBokehActive);
    // Without the flag the next draw releases the held background and does not ask for another.
    menu->flags &= ~kMenuBokeh;
    menu->Draw();
    EXPECT_FALSE(menu->flags & kMenuBokehActive);
    EXPECT_FALSE(menu->bokeh.instance);
    EXPECT_EQ(rects.size(), 1u);
}

TEST_F(FrameMenuDraw, TheFocusedSelectionIsHighlightedInPulsingBlue) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 3);
    menu->SetFocus();
    FrameMenuGlobals().highlight_time = 0.0;
    auto highlight = [this, menu] {
        recorder_.ClearCalls();
        menu->Draw();
        for (const gfx::RecordedCall& c : recorder_.Calls("DrawPrimitiveUP")) {
            const D3DCOLOR colour = c.Vertex(0).diffuse;
            // The alpha pulses, so the highlight is recognised by its other three channels.
            if ((colour & 0x00FFFFFFu) == 0xA0u)
                return colour;
        }
        return 0u;
    };
    EXPECT_EQ(highlight(), 0xFF0000A0u);
    FrameMenuGlobals().highlight_time = 1.0;  // |cos 2| = 0.416
    // The angle is twice the time. 255 * 0.416 is cut to 106, which gives 0x6A0000A0.
    EXPECT_EQ(highlight(), (static_cast<std::uint32_t>(255.0 * 0.4161468365471424) << 24) | 0xA0u);
    menu->flags |= kMenuInactive;
    EXPECT_EQ(highlight(), 0u);
}

TEST_F(FrameMenuDraw, PendingPlacementMovesThePointerOntoTheSelectedRow) {
    Recorder r;
    CMenu* menu = MakeMenu(r, 3);
    menu->SetFocus();
    menu->flags |= kMenuPointerFollows | kMenuPlacePointer;
    menu->Draw();
    ASSERT_EQ(pointer_.moves.size(), 1u);
    // The right edge is exclusive, so one less is the last column inside; 15 is half of the 30
    // pixel row.
    EXPECT_EQ(pointer_.moves[0].x, menu->content_rect.right - 1);
    EXPECT_EQ(pointer_.moves[0].y, menu->content_rect.top + 15);
    // The request is used up by one draw, so the second draw leaves the pointer where the user may
    // have moved it.
    EXPECT_FALSE(menu->flags & kMenuPlacePointer);
    menu->Draw();
    EXPECT_EQ(pointer_.moves.size(), 1u);
}

TEST_F(FrameMenuDraw, ScrollPartsShowOnlyWhereThereIsMoreToSee) {
    // This picture holds the arrows and the thumb.
    WritePicture("bmp/frame4.png", 32, 32, 0xFFFFFFFFu);
    Recorder r;
    CMenu* menu = MakeMenu(r, 10, 30, 4);
    menu->SetFrame(ProgramPath(u"bmp\\frame.png").c_str());
    menu->Draw();
    EXPECT_NE(menu->thumb_rect.bottom, menu->thumb_rect.top);
    EXPECT_NE(menu->down_arrow_rect.right, 0);
    // A part that is not shown has a cleared rectangle, so a right edge of 0 stands for absent.
    EXPECT_EQ(menu->up_arrow_rect.right, 0);  // at the top
    // The last row needs a scroll of 300 - 120 = 180, which is the end of the range.
    menu->MoveCursor(9);
    menu->Draw();
    EXPECT_EQ(menu->down_arrow_rect.right, 0);  // at the end
    EXPECT_NE(menu->up_arrow_rect.right, 0);
    EXPECT_EQ(menu->up_arrow_rect.bottom, menu->content_rect.top);
    menu->flags |= kMenuNoArrows | kMenuNoThumb;
    menu->Draw();
    EXPECT_EQ(menu->up_arrow_rect.right, 0);
    EXPECT_EQ(menu->thumb_rect.right, 0);
}

}  // namespace
