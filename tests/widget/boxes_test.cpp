// The box widgets on the recording back end: what each draws, where, in
// which colour, and when it draws nothing.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "device/gfx/d3d_application.h"
#include "menu/menu2/frame_appearance.h"
#include "widget/boxes.h"
#include "widget_fixture.h"

namespace boxes_test {

namespace {

using namespace tavrin::widget;
using widget_testing::WidgetTest;
// As a gradation length, NaN gives the same corners as a length larger than the box.
constexpr float nanf = std::numeric_limits<float>::quiet_NaN();

using BoxWidgets = WidgetTest;

TEST_F(BoxWidgets, SolidBoxDrawsOneFanAtPixelCentres) {
    auto box = std::make_shared<solid_box_t>(readable_rect_t{10, 20, 30, 50}, 0x80FF0000u, 1.0);
    box->prepare(Plain());
    box->draw(Plain());
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // args keeps the draw call's arguments in order: the primitive type, then the primitive count.
    // Two triangles in a fan need four vertices.
    EXPECT_EQ(draws[0].args[0], static_cast<std::uint32_t>(D3DPT_TRIANGLEFAN));
    EXPECT_EQ(draws[0].args[1], 2u);
    EXPECT_EQ(draws[0].fvf, 0x44u);
    // Four floats (x, y, z, rhw) and a 32-bit colour make 20 bytes.
    EXPECT_EQ(draws[0].stride, 20u);
    const auto v = OnlyDraw();
    ASSERT_EQ(v.size(), 4u);
    // The corners run clockwise from the top left. Direct3D 9 puts pixel centres on whole
    // coordinates, so the box moves by half a pixel to cover whole pixels: left 10 becomes 9.5 and
    // right 30 becomes 29.5.
    const float want[4][2] = {{9.5f, 19.5f}, {29.5f, 19.5f}, {29.5f, 49.5f}, {9.5f, 49.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, want[i][0]) << i;
        EXPECT_EQ(v[i].y, want[i][1]) << i;
        EXPECT_EQ(v[i].rhw, 1.0f);
        EXPECT_EQ(v[i].diffuse, 0x80FF0000u);  // opacity 1 x 1 keeps alpha 0x80
    }
    // The texture and vertex format are put back.
    EXPECT_EQ(recorder_.Calls("SetFVF").size(), 2u);
}

TEST_F(BoxWidgets, SolidBoxOpacityAndSnapping) {
    auto box = std::make_shared<solid_box_t>(readable_rect_t{0, 0, 8, 8}, 0xFF00FF00u, 1.0);
    // The argument of Plain is the context's opacity, which multiplies the box's own.
    box->prepare(Plain(0.5));
    box->draw(Plain(0.5));
    auto v = OnlyDraw();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].diffuse, 0x7F00FF00u);  // 255 x 0.5 -> 127

    struct Case {
        const char* name;
        double opacity;
        std::uint32_t colour;
    };
    // Each case leaves one factor that prevents drawing, and NaN counts as one. The box drew
    // before, so the empty result also shows that draw reads opacity and colour directly, with no
    // prepare in between.
    for (const Case& c : {Case{"opacity 0", 0.0, 0xFF00FF00u}, Case{"alpha 0", 1.0, 0x0000FF00u},
                          Case{"opacity NaN", std::nan(""), 0xFF00FF00u}}) {
        SCOPED_TRACE(c.name);
        // The recorder accumulates calls, so the earlier draws have to go before an empty list
        // proves anything.
        recorder_.ClearCalls();
        box->set_alpha(c.opacity).set_color(c.colour);
        box->draw(Plain());
        EXPECT_TRUE(Draws().empty());
    }

    box->set_alpha(1.0).set_color(0xFF00FF00u);
    recorder_.ClearCalls();
    // The last argument turns snapping on: the moved corner goes to a whole pixel before the half
    // is taken off, so y goes from 20.7 to 21 and then 20.5.
    box->draw(Moved(10.3f, 20.7f, true));
    v = OnlyDraw();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].x, 9.5f);  // 10.3 rounded, less a half
    EXPECT_EQ(v[0].y, 20.5f);
    recorder_.ClearCalls();
    // Without snapping the fraction survives: 10.3 - 0.5 = 9.8.
    box->draw(Moved(10.3f, 20.7f, false));
    v = OnlyDraw();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[0].x, 9.8f);
}

TEST_F(BoxWidgets, PrepareComputesFirstAndThenOnlyOnAChange) {
    auto box = std::make_shared<solid_box_t>(readable_rect_t{1, 2, 3, 4}, 0xFFFFFFFFu, 1.0);
    // The two revisions must differ from the start, or the first prepare would take corners that
    // were not computed yet as up to date.
    EXPECT_NE(box->cached_geometry_revision, box->geometry_revision);
    box->prepare(Plain());
    // Corner 2 is the bottom right one. It is overwritten next as a marker, which would turn back
    // into (3, 4, 0) if prepare computed again without a change.
    EXPECT_EQ(box->corners[2], D3DXVECTOR3(3, 4, 0));
    box->corners[2] = D3DXVECTOR3(0, 0, 0);  // a second prepare leaves it
    box->prepare(Plain());
    EXPECT_EQ(box->corners[2], D3DXVECTOR3(0, 0, 0));
    box->set_rect(1, 2, 5, 6);
    box->prepare(Plain());
    EXPECT_EQ(box->corners[2], D3DXVECTOR3(5, 6, 0));
}

TEST_F(BoxWidgets, GradationCornersInEveryDirection) {
    const readable_rect_t r{0, 0, 100, 40};
    struct Case {
        const char* name;
        directional_t direction;
        float length;
        // The fan's vertices in drawing order. 0 to 3 bound the part in the first colour, and 4
        // and 5 are the far edge in the second, so the blend lies between edge 0-3 and edge 4-5.
        float c[6][2];
    };
    // The length is the depth of the blend, measured back from the edge the direction points to:
    // right 30 on a width of 100 starts it at x = 70. A length of 500 is held to the box's extent
    // and NaN takes that extent too. Vertices 0 and 1 then coincide, as do 2 and 3, and the plain
    // part has no area.
    const Case cases[] = {
        {"up 10", dir_up, 10, {{100, 10}, {100, 40}, {0, 40}, {0, 10}, {0, 0}, {100, 0}}},
        {"up NaN", dir_up, nanf, {{100, 40}, {100, 40}, {0, 40}, {0, 40}, {0, 0}, {100, 0}}},
        {"up oversize", dir_up, 500, {{100, 40}, {100, 40}, {0, 40}, {0, 40}, {0, 0}, {100, 0}}},
        {"right 30", dir_right, 30, {{70, 40}, {0, 40}, {0, 0}, {70, 0}, {100, 0}, {100, 40}}},
        {"right NaN", dir_right, nanf, {{0, 40}, {0, 40}, {0, 0}, {0, 0}, {100, 0}, {100, 40}}},
        {"right oversize", dir_right, 500, {{0, 40}, {0, 40}, {0, 0}, {0, 0}, {100, 0}, {100, 40}}},
        {"down 10", dir_down, 10, {{0, 30}, {0, 0}, {100, 0}, {100, 30}, {100, 40}, {0, 40}}},
        {"down NaN", dir_down, nanf, {{0, 0}, {0, 0}, {100, 0}, {100, 0}, {100, 40}, {0, 40}}},
        {"down oversize", dir_down, 500, {{0, 0}, {0, 0}, {100, 0}, {100, 0}, {100, 40}, {0, 40}}},
        {"left 30", dir_left, 30, {{30, 0}, {100, 0}, {100, 40}, {30, 40}, {0, 40}, {0, 0}}},
        {"left NaN", dir_left, nanf, {{100, 0}, {100, 0}, {100, 40}, {100, 40}, {0, 40}, {0, 0}}},
        {"left oversize",
         dir_left,
         500,
         {{100, 0}, {100, 0}, {100, 40}, {100, 40}, {0, 40}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = std::make_shared<gradation_box_t>(r, c.direction, 0xFF0000FFu, 0x00FF0000u, 1.0,
                                                     c.length);
        recorder_.ClearCalls();
        box->prepare(Plain());
        box->draw(Plain());
        const auto draws = Draws();
        ASSERT_EQ(draws.size(), 1u);
        // Triangles 0-1-2 and 0-2-3 cover the plain part, 0-3-4 and 0-4-5 the blend. Vertex 0 has
        // to lie on the border between the two for a single fan to cover both.
        EXPECT_EQ(draws[0].args[1], 4u);  // a fan of four triangles
        const auto v = OnlyDraw();
        ASSERT_EQ(v.size(), 6u);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(v[i].x, c.c[i][0] - 0.5f) << i;
            EXPECT_EQ(v[i].y, c.c[i][1] - 0.5f) << i;
            EXPECT_EQ(v[i].diffuse, i < 4 ? 0xFF0000FFu : 0x00FF0000u) << i;
        }
    }
}

TEST_F(BoxWidgets, GradationWithBothColoursClearDrawsNothing) {
    // Both colours have alpha 0xFF; it is the opacity of 0.0 that clears them.
    auto box = std::make_shared<gradation_box_t>(readable_rect_t{0, 0, 10, 10}, dir_up, 0xFF0000FFu,
                                                 0xFF00FF00u, 0.0, nanf);
    box->prepare(Plain());
    box->draw(Plain());
    EXPECT_TRUE(Draws().empty());
}

TEST_F(BoxWidgets, FrameBoxLandsOnWholePixelsAndFollowsTheTransform) {
    auto box = std::make_shared<frame_box_t>(readable_rect_t{0.4f, 0.2f, 100.4f, 50.2f});
    ASSERT_NE(box->appearance, nullptr);
    EXPECT_FALSE(box->appearance->blurredBackground);
    // The offset is added before rounding, 0.4 + 10.3 = 10.7, and the result is in whole pixels
    // even with snapping off. The size comes from the rectangle alone: 100.4 - 0.4 = 100.
    box->prepare(Moved(10.3f, 20.7f, false));
    EXPECT_EQ(box->screen.x, 11);  // 10.7 -> 11
    EXPECT_EQ(box->screen.y, 21);  // 20.9 -> 21
    EXPECT_EQ(box->screen.width, 100);
    EXPECT_EQ(box->screen.height, 50);
    EXPECT_EQ(box->appearance->width, 100.0f);
    EXPECT_EQ(box->appearance->height, 50.0f);

    // Only the transform changed: recomputed.
    box->prepare(Moved(-0.5f, 1.5f, false));
    EXPECT_EQ(box->screen.x, 0);  // -0.1 -> 0
    EXPECT_EQ(box->screen.y, 2);  // 1.7 -> 2
    // Halves go to even.
    box->set_rect(0.5f, 1.5f, 2.5f, 4.0f);
    box->prepare(Plain());
    EXPECT_EQ(box->screen.x, 0);
    EXPECT_EQ(box->screen.y, 2);
    EXPECT_EQ(box->screen.width, 2);

    auto styled =
        std::make_shared<frame_box_t>(readable_rect_t{0, 0, 10, 10}, 1.0, /*in_game_style=*/true);
    EXPECT_TRUE(styled->appearance->blurredBackground);
}

TEST_F(BoxWidgets, FrameBoxOpacityGoesToTheAppearance) {
    auto box = std::make_shared<frame_box_t>(readable_rect_t{0, 0, 40, 40}, 0.5);
    box->prepare(Plain());
    box->draw(Plain(0.5));
    // The box's 0.5 times the context's 0.5. draw passes the product on, so a later set_alpha
    // takes effect without another prepare.
    EXPECT_EQ(box->appearance->alpha, 0.25f);
    box->set_alpha(4.0);
    box->draw(Plain());
    EXPECT_EQ(box->appearance->alpha, 1.0f);  // at most 1
    // A marker that shows whether draw writes to the appearance at opacity 0.
    box->appearance->alpha = 0.75f;
    box->set_alpha(0.0);
    box->draw(Plain());
    EXPECT_EQ(box->appearance->alpha, 0.75f);  // nothing drawn, nothing set
}

// Adds the picture from which balloon_box_t gets its balloon. It has to exist before a box is
// constructed, because the tests expect the balloon right after construction.
class BalloonBoxes : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        WritePicture("bmp/balloon.png", 64, 64);  // cells of 16 x 16
    }
};

TEST_F(BalloonBoxes, RectangleCentreAndBackgroundInWholePixels) {
    auto box = std::make_shared<balloon_box_t>(readable_rect_t{0, 0, 100, 40});
    ASSERT_NE(box->balloon, nullptr);
    EXPECT_EQ(box->balloon->flags, 0x4010004u);
    box->prepare(Moved(10.3f, 20.7f, false));
    EXPECT_EQ(box->screen.x, 10);
    EXPECT_EQ(box->screen.y, 21);
    EXPECT_EQ(box->balloon->point_x, 60);  // 50 + 10
    EXPECT_EQ(box->balloon->point_y, 41);  // 20 + 21
    // k = 2 with the centred flag: 100 + 2 x 16 wide, 2 x 16 + 40 high.
    EXPECT_EQ(box->balloon->rect.right - box->balloon->rect.left, 132);
    EXPECT_EQ(box->balloon->rect.bottom - box->balloon->rect.top, 72);

    // k = 3 without it, once the geometry changes.
    box->balloon->flags &= ~kBalloonCentred;
    // Switching the background on raises the geometry revision, so the next prepare computes again
    // although the transform is the same. The height is then 3 x 16 + 40 = 88.
    box->set_background(true);
    box->prepare(Moved(10.3f, 20.7f, false));
    EXPECT_EQ(box->balloon->rect.bottom - box->balloon->rect.top, 88);
    // The background is centred on the balloon's point (60, 41). 62 is half the width plus 12, and
    // 32 is half the height plus 12.
    EXPECT_EQ(box->background_rect.left, 60 - 62);
    EXPECT_EQ(box->background_rect.top, 41 - 32);
    EXPECT_EQ(box->background_rect.right, 60 + 62);
    EXPECT_EQ(box->background_rect.bottom, 41 + 32);

    const std::uint32_t g = box->geometry_revision;
    // Setting the value it already has must leave the revision alone, or the next prepare would
    // compute for nothing.
    box->set_background(true);
    EXPECT_EQ(box->geometry_revision, g);
    // Gives the box something to release, so that switching the background off can be seen to drop
    // it.
    box->bokeh = std::make_shared<menu2::bokeh_t>();
    box->set_background(false);
    EXPECT_EQ(box->geometry_revision, g + 1);
    EXPECT_EQ(box->bokeh, nullptr);
}

TEST_F(BalloonBoxes, DrawShowsTheBalloonAndKeepsItOutOfTheListDraw) {
    auto box = std::make_shared<balloon_box_t>(readable_rect_t{0, 0, 100, 40}, 0.5);
    ASSERT_NE(box->balloon, nullptr);
    box->prepare(Plain());
    box->draw(Plain());
    // White at the box's opacity: 255 x 0.5 is cut to 127, which is 0x7F.
    EXPECT_EQ(box->balloon->frame_colour, 0x7FFFFFFFu);
    // The box draws the balloon itself, so it marks it hidden to keep the list draw from showing
    // it again.
    EXPECT_TRUE(box->balloon->flags & kBalloonListHidden);
    EXPECT_TRUE(box->balloon->flags & kBalloonDrawn);
    EXPECT_FALSE(Draws().empty());

    // Cleared by hand, so that the flag would give away a balloon drawn at opacity 0.
    box->balloon->flags &= ~kBalloonDrawn;
    box->set_alpha(0.0);
    recorder_.ClearCalls();
    box->draw(Plain());
    EXPECT_FALSE(box->balloon->flags & kBalloonDrawn);
    EXPECT_TRUE(Draws().empty());
}

TEST_F(BoxWidgets, BalloonBoxWithoutItsPictureDrawsNothing) {
    // BoxWidgets does not add the picture that BalloonBoxes writes, so the balloon is null, and
    // prepare and draw both have to cope with that.
    auto box = std::make_shared<balloon_box_t>(readable_rect_t{0, 0, 10, 10});
    EXPECT_EQ(box->balloon, nullptr);
    box->prepare(Plain());
    box->draw(Plain());
    EXPECT_TRUE(Draws().empty());
}

TEST_F(BoxWidgets, LineDrawsAFeatheredQuadOrNothing) {
    auto line = std::make_shared<line_segment_t>(D3DXVECTOR2(10, 10), D3DXVECTOR2(110, 10),
                                                 0xFF102030u, 3.0f, 1.0);
    EXPECT_TRUE(line->antialias());
    line->prepare(Plain());
    line->draw(Plain());
    auto v = OnlyDraw();
    ASSERT_EQ(v.size(), 18u);  // three bands of two triangles
    float top = 1e9f;
    float bottom = -1e9f;
    for (const auto& p : v) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
        // The core has the full colour and the outer rims the same colour at alpha 0, so the edges
        // fade without a shift in hue.
        EXPECT_TRUE(p.diffuse == 0xFF102030u || p.diffuse == 0x00102030u);
    }
    // 10 - (1.5 + 0.5) = 8. Unlike the boxes, the line is not moved by half a pixel.
    EXPECT_FLOAT_EQ(top, 8.0f);  // half the width and half a pixel of feather
    EXPECT_FLOAT_EQ(bottom, 12.0f);
    EXPECT_EQ(line->line_width(), 3.0f);

    struct Case {
        const char* name;
        std::uint32_t colour;
        double opacity;
        double context;
    };
    // The alpha is the product of colour, line and context, cut to a whole number. In the last
    // case 1 x 0.5 becomes 0, so the line is clear although no single factor is.
    for (const Case& c :
         {Case{"alpha 0", 0x00102030u, 1.0, 1.0}, Case{"opacity 0", 0xFF102030u, 0.0, 1.0},
          Case{"context 0", 0xFF102030u, 1.0, 0.0},
          Case{"alpha rounds to 0", 0x01102030u, 0.5, 1.0}}) {
        SCOPED_TRACE(c.name);
        line->set_color(c.colour).set_alpha(c.opacity);
        recorder_.ClearCalls();
        line->draw(Plain(c.context));
        EXPECT_TRUE(Draws().empty());
    }

    // A lost device draws nothing until it is reset.
    line->set_color(0xFF102030u).set_alpha(1.0);
    // (0, 0) tells the line that the device is lost and (1, 1) that it is back; the line hears of
    // both through its own callback.
    D3D_RunDeviceCallbacks(0, 0);
    recorder_.ClearCalls();
    line->draw(Plain());
    EXPECT_TRUE(Draws().empty());
    D3D_RunDeviceCallbacks(1, 1);
    // The list was still empty, so the one draw counted next is this one: the line recovers
    // without being prepared again.
    line->draw(Plain());
    EXPECT_EQ(Draws().size(), 1u);
}

TEST_F(BoxWidgets, LineEndsAreTransformedAndSnapped) {
    auto line = std::make_shared<line_segment_t>(D3DXVECTOR2(0, 0), D3DXVECTOR2(0, 50), 0xFFFFFFFFu,
                                                 2.0f, 1.0);
    line->set_antialias(false);
    // The line is drawn without a prepare here. Snapping takes its start from (10.3, 20.7) to (10,
    // 21) and its end from (10.3, 70.7) to (10, 71).
    line->draw(Moved(10.3f, 20.7f, true));
    const auto v = OnlyDraw();
    // Without antialiasing a single band of two triangles is left, exactly as wide as the line: x
    // = 10 plus and minus 1.
    ASSERT_EQ(v.size(), 6u);
    float lo = 1e9f;
    float hi = -1e9f;
    for (const auto& p : v) {
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
        EXPECT_TRUE(p.y == 21.0f || p.y == 71.0f) << p.y;
    }
    EXPECT_FLOAT_EQ(lo, 9.0f);
    EXPECT_FLOAT_EQ(hi, 11.0f);
}

TEST_F(BoxWidgets, LineCallbackLivesWithTheLine) {
    {
        // This pointer is the only owner, so the closing brace destroys the line, and its callback
        // has to be withdrawn with it.
        auto line = std::make_shared<line_segment_t>(D3DXVECTOR2(0, 0), D3DXVECTOR2(1, 1),
                                                     0xFFFFFFFFu, 1.0f, 1.0);
        D3D_RunDeviceCallbacks(0, 0);
        EXPECT_TRUE(line->lost());
        D3D_RunDeviceCallbacks(1, 1);
        EXPECT_FALSE(line->lost());
    }
    // The line is gone: running the callbacks must not reach it (the
    // sanitized build stops on a stale pointer).
    D3D_RunDeviceCallbacks(0, 0);
    D3D_RunDeviceCallbacks(1, 1);
}

}  // namespace

}  // namespace boxes_test
