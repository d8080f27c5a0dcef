// The title's drawing on the recording device: the draw order, the drop
// shadow, the hover glow, the dimmed and highlighted states, animations and
// the failure line of a texture that cannot be bound.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "device/gfx/fvf.h"
#include "menu/title/title_screen.h"
#include "title_fixture.h"

namespace {

using title_testing::TitleScreenTest;

// Draws the title on a recording device and checks the calls it made instead of pixels. The
// fixture writes three plain pictures, loads items through a real item file, and lets a test alter
// the live state: the hovered or clicked item, its animations, the scale and the game area. Each
// check clears the recorded calls, draws once and then reads back the quads in their drawing
// order, their corner positions and their colours. Calls left from an earlier draw would be
// counted as well, so the clearing has to come right before the draw.
std::uint32_t Alpha(D3DCOLOR c) {
    return c >> 24;
}

class TitleDrawTest : public TitleScreenTest {
protected:
    // The pictures are 512 x 256, larger than the 100 x 50 cell an item shows, so that texture
    // coordinates differ from 0 and 1 and can be checked.
    void SetUp() override {
        TitleScreenTest::SetUp();
        WritePicture("cell.png", 512, 256, 0xFF20A040u);
        WritePicture("hover.png", 512, 256, 0xFFE0E0E0u);
        WritePicture("press.png", 512, 256, 0xFF0000FFu);
        screen->InitTitle();
    }
    // One item per record, in order.
    void Add(const std::vector<TitleItemRecord>& records) {
        WriteItems("items", records);
        screen->BeginAddTitleItem();
        ASSERT_TRUE(screen->_AddTitleItem(u"items", -1, u""));
        screen->EndAddTitleItem();
    }
    static TitleItemRecord One(std::int32_t layer, std::int32_t style) {
        TitleItemRecord r = Cells(1, 1, 1, 1);
        r.layer = layer;
        r.style = style;
        // The order is the picture for the normal, the hovered and the pressed state.
        r.images = {"cell.png", "hover.png", "press.png"};
        return r;
    }
    std::vector<gfx::RecordedCall> Draws() { return recorder_.Calls("DrawPrimitiveUP"); }
    // Item quads carry texture coordinates and have the vertex format 0x144, while the plain
    // shadow strips have 0x44. Filtering on the format leaves the items alone, still in drawing
    // order.
    std::vector<gfx::RecordedCall> Textured() {
        std::vector<gfx::RecordedCall> out;
        for (const gfx::RecordedCall& c : Draws())
            if (c.fvf == 0x144)
                out.push_back(c);
        return out;
    }
    bool BlendWasSet(std::uint32_t source, std::uint32_t destination) {
        const std::vector<gfx::RecordedCall> calls = recorder_.Calls("SetRenderState");
        // Looks for the two factors set one right after the other, source first; calls of other
        // kinds between them don't matter, as they aren't in this list. Writing the bound as i + 1
        // also keeps an empty list from wrapping around.
        for (std::size_t i = 0; i + 1 < calls.size(); ++i)
            if (calls[i].args == std::vector<std::uint32_t>{D3DRS_SRCBLEND, source} &&
                calls[i + 1].args == std::vector<std::uint32_t>{D3DRS_DESTBLEND, destination})
                return true;
        return false;
    }
};

// The item of layer 9 is added before that of layer 2, so the order seen can only come from the
// layers and not from the order of loading.
TEST_F(TitleDrawTest, LayersGoInOrderWithTheEffectsBeforeLayerEight) {
    TitleItemRecord high = One(9, 0);
    TitleItemRecord low = One(2, 0);
    low.offset_x = 300;
    Add({high, low});
    // A value the count can't reach here, so the check below also fails when the effects are not
    // drawn at all.
    std::size_t draws_at_effects = 99;
    effects.on_draw = [&] { draws_at_effects = Draws().size(); };
    recorder_.ClearCalls();
    screen->DrawTitle();
    EXPECT_EQ(effects.layers, (std::vector<std::int32_t>{5}));
    EXPECT_EQ(draws_at_effects, 1u);
    const std::vector<gfx::RecordedCall> draws = Textured();
    ASSERT_EQ(draws.size(), 2u);
    // Corners lie half a pixel up and left of the whole position, 300 - 0.5, which in Direct3D 9
    // lines texels up with pixels.
    EXPECT_FLOAT_EQ(draws[0].Vertex(0).x, 299.5f);  // layer 2 first
    EXPECT_FLOAT_EQ(draws[1].Vertex(0).x, -0.5f);
    // The source rectangle over the texture size.
    EXPECT_FLOAT_EQ(draws[1].Vertex(3).u, 100.0f / 512.0f);
    EXPECT_FLOAT_EQ(draws[1].Vertex(3).v, 50.0f / 256.0f);
    EXPECT_EQ(draws[1].Vertex(0).diffuse, 0xFFFFFFFFu);
}

TEST_F(TitleDrawTest, TheDropShadowLiesRightAndBelowAndMultiplies) {
    Add({One(0, 1)});
    recorder_.ClearCalls();
    screen->DrawTitle();
    const std::vector<gfx::RecordedCall> draws = Draws();
    // Two strips and the item. The strips form an L that meets at y 50 without overlapping; an
    // overlap would be multiplied twice and show as a darker corner.
    ASSERT_EQ(draws.size(), 3u);
    ASSERT_EQ(draws[0].fvf, 0x44u);
    ASSERT_EQ(draws[1].fvf, 0x44u);
    // Right edge: x 100..106 from y 6 to 50; bottom edge: x 6..106, y 50..56.
    EXPECT_FLOAT_EQ(draws[0].Vertex(0).x, 99.5f);
    EXPECT_FLOAT_EQ(draws[0].Vertex(0).y, 5.5f);
    EXPECT_FLOAT_EQ(draws[0].Vertex(3).x, 105.5f);
    EXPECT_FLOAT_EQ(draws[0].Vertex(3).y, 49.5f);
    EXPECT_FLOAT_EQ(draws[1].Vertex(0).x, 5.5f);
    EXPECT_FLOAT_EQ(draws[1].Vertex(0).y, 49.5f);
    EXPECT_FLOAT_EQ(draws[1].Vertex(3).x, 105.5f);
    EXPECT_FLOAT_EQ(draws[1].Vertex(3).y, 55.5f);
    EXPECT_EQ(draws[0].Vertex(0).diffuse, 0xFF9F9F9Fu);  // 0.625 x 255 + 0.5
    // These factors replace what is on the screen by itself times the strip's colour. The usual
    // alpha blending must be back afterwards, or whatever is drawn next would be multiplied too.
    EXPECT_TRUE(BlendWasSet(D3DBLEND_ZERO, D3DBLEND_SRCCOLOR));
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<std::uint32_t>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(RenderState(D3DRS_DESTBLEND), static_cast<std::uint32_t>(D3DBLEND_INVSRCALPHA));

    // The shadow is 6 pixels wide times the scale; 0.6 is less than one pixel, so both strips are
    // dropped and only the item remains.
    scale = 0.1;  // 6 x 0.1 -> no shadow
    recorder_.ClearCalls();
    screen->DrawTitle();
    EXPECT_EQ(Draws().size(), 1u);
}

// The demo's buttons fade in by their alpha alone: the multiplying shadow
// darkens by its 0.625 only as far as the button is drawn, nothing while the
// button is invisible.
TEST_F(TitleDrawTest, TheShadowFadesInWithItsItem) {
    Add({One(0, 1)});
    TitleItem& item = *State().items[0];
    TitleAnimRecord fade;
    fade.id = item.id;
    fade.flags = 1;
    fade.duration = 1.0f;
    fade.type = kTitleAnimColour;
    fade.curve = 1;
    fade.reverse = 1;  // alpha from 0 to 1 over the second
    // The fourth value is the alpha. Played in reverse, the animation starts from this colour and
    // ends at the item's own, so elapsed 0 gives an invisible item.
    fade.p = {1.0f, 1.0f, 1.0f, 0.0f};
    struct Case {
        float elapsed;
        std::uint32_t shadow;  // the multiplier on each channel
        std::uint32_t alpha;   // the item's own
    };
    // Multiplier 1 - a x (1 - 0.625): a 0 leaves the sea as it is, a 0.5
    // gives 0.8125 (207), a 1 the full 0.625 (159).
    for (const Case& c : {Case{0.0f, 0xFF, 0x00}, Case{0.5f, 0xCF, 0x80}, Case{1.0f, 0x9F, 0xFF}}) {
        // The multiplying blend doesn't look at the alpha of the strip, so the fade has to be
        // worked into its colour: at alpha 0.5 that is 1 - 0.5 x 0.375 = 0.8125, and 0.8125 x 255
        // + 0.5 is cut to 207, or 0xCF.
        SCOPED_TRACE(c.elapsed);
        fade.elapsed = c.elapsed;
        item.anims = {fade};
        recorder_.ClearCalls();
        screen->DrawTitle();
        const std::vector<gfx::RecordedCall> draws = Draws();
        ASSERT_EQ(draws.size(), 3u);
        ASSERT_EQ(draws[0].fvf, 0x44u) << "the shadow first, the item over it";
        const D3DCOLOR shadow = draws[0].Vertex(0).diffuse;
        EXPECT_EQ(shadow & 0xFFFFFFu, c.shadow << 16 | c.shadow << 8 | c.shadow);
        EXPECT_EQ(draws[1].Vertex(0).diffuse, shadow);
        EXPECT_EQ(Alpha(draws[2].Vertex(0).diffuse), c.alpha);
    }
}

TEST_F(TitleDrawTest, HoverGlowsAndPressedDrawsLastAtFullAlpha) {
    TitleItemRecord a = One(0, 0);
    TitleItemRecord b = One(0, 0);
    b.offset_x = 200;
    Add({a, b});
    struct Case {
        double time;
        std::uint32_t alpha;
    };
    // The expected alpha matches 255 times the cosine of three times the hover time: at 0.2 s, cos
    // 0.6 = 0.825 gives 210. The last case is a quarter turn, pi / 2 divided by 3, where the glow
    // reaches 0.
    for (const Case& c : {Case{0.0, 255}, Case{0.2, 210}, Case{std::acos(0.0) / 3.0, 0}}) {
        State().hovered = 0;
        State().hover_time = c.time;
        recorder_.ClearCalls();
        screen->DrawTitle();
        const std::vector<gfx::RecordedCall> draws = Textured();
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_FLOAT_EQ(draws[0].Vertex(0).x, 199.5f);  // the other item first
        EXPECT_FLOAT_EQ(draws[1].Vertex(0).x, -0.5f);   // the hovered one on top
        EXPECT_EQ(Alpha(draws[1].Vertex(0).diffuse), c.alpha) << c.time;
    }
    State().hover_time = 0.2;
    // Item 0 is still hovered, so this shows the clicked item going over the hovered one. The
    // hover time of 0.2 would give 210 for a glow, but the pressed state ignores it.
    State().clicked = 1;
    recorder_.ClearCalls();
    screen->DrawTitle();
    const std::vector<gfx::RecordedCall> draws = Textured();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_FLOAT_EQ(draws[1].Vertex(0).x, 199.5f);  // the clicked one last
    EXPECT_EQ(Alpha(draws[1].Vertex(0).diffuse), 255u);
}

TEST_F(TitleDrawTest, DimmedNormalStateAndAdditiveHighlight) {
    Add({One(0, 4 | 2)});
    recorder_.ClearCalls();
    screen->DrawTitle();
    ASSERT_EQ(Textured().size(), 1u);  // no highlight in the normal state
    // The colour is halved while the alpha stays full, so the item is darker but not see-through.
    EXPECT_EQ(Textured()[0].Vertex(0).diffuse, 0xFF808080u);

    State().hovered = 0;
    recorder_.ClearCalls();
    screen->DrawTitle();
    const std::vector<gfx::RecordedCall> draws = Textured();
    // Hovering lifts the dimming and adds a second quad over the first. That one is added to the
    // screen by its alpha, so it can only brighten.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].Vertex(0).diffuse, 0xFFFFFFFFu);
    EXPECT_TRUE(BlendWasSet(D3DBLEND_SRCALPHA, D3DBLEND_ONE));
    EXPECT_EQ(RenderState(D3DRS_DESTBLEND), static_cast<std::uint32_t>(D3DBLEND_INVSRCALPHA));
}

TEST_F(TitleDrawTest, AnimationsMoveScaleAndColourTheQuad) {
    Add({One(0, 0)});
    TitleItem& item = *State().items[0];
    TitleAnimRecord move;
    move.id = item.id;
    move.flags = 1;
    move.duration = 2.0f;
    move.elapsed = 1.0f;
    move.type = kTitleAnimMove;
    move.curve = 1;
    move.p = {10.0f, 20.0f, 0.0f, 0.0f};
    // Of several running moves only the first that fits the state counts; if this one were added
    // too, x would be 500 pixels further right.
    TitleAnimRecord second_move = move;  // the same run: not applied
    second_move.p = {1000.0f, 0.0f, 0.0f, 0.0f};
    TitleAnimRecord colour = move;
    colour.type = kTitleAnimColour;
    // Both animations are at half their time. Curve 1 gives half the movement, while curve 0 gives
    // the full target at once: red 0.5 becomes 0x80, where half-way would be 0.75.
    colour.curve = 0;
    colour.p = {0.5f, 1.0f, 1.0f, 0.5f};
    TitleAnimRecord pressed_only = move;
    pressed_only.flags = 2;
    pressed_only.p = {500.0f, 0.0f, 0.0f, 0.0f};
    // The animation with the other flag stands first on purpose: one that doesn't fit the normal
    // state must be passed over without blocking the move behind it.
    item.anims = {pressed_only, move, second_move, colour};
    recorder_.ClearCalls();
    screen->DrawTitle();
    const std::vector<gfx::RecordedCall> draws = Textured();
    ASSERT_EQ(draws.size(), 1u);
    // Moved by (10, 20) x 0.5.
    EXPECT_FLOAT_EQ(draws[0].Vertex(0).x, 4.5f);
    EXPECT_FLOAT_EQ(draws[0].Vertex(0).y, 9.5f);
    EXPECT_EQ(draws[0].Vertex(0).diffuse, 0x80 << 24 | 0x80 << 16 | 0xFF << 8 | 0xFFu);

    move.duration = 0.0f;  // finished: no longer applied
    colour.duration = 0.0f;
    TitleAnimRecord grow = move;
    grow.duration = 1.0f;
    // The elapsed time equals the duration and the scale still applies in full, so what switches
    // an animation off is its duration of 0, not reaching its end.
    grow.elapsed = 1.0f;
    grow.type = kTitleAnimScale;
    grow.p = {3.0f, 1.0f, 0.0f, 0.0f};
    item.anims = {move, colour, grow};
    recorder_.ClearCalls();
    screen->DrawTitle();
    const gfx::RecordedCall scaled = Textured()[0];
    // The quad grows around its centre: 50 is the middle of the 100-pixel cell and 150 is half the
    // new width of 300. The vertical factor is 1, so y doesn't move.
    EXPECT_FLOAT_EQ(scaled.Vertex(0).x, 50.0f - 150.0f - 0.5f);  // three times as wide
    EXPECT_FLOAT_EQ(scaled.Vertex(0).y, -0.5f);
}

// The screen is 840 high and the game area runs from 60 to 780, which leaves margins of 60 above
// and below.
TEST_F(TitleDrawTest, LetterboxMarginsAreClearedAndTheViewportIsTheGameArea) {
    area = RECT{0, 60, 1280, 780};
    screen_rect = RECT{0, 0, 1280, 840};
    Add({One(0, 0)});
    recorder_.ClearCalls();
    screen->DrawTitle();
    EXPECT_EQ(recorder_.Calls("Clear").size(), 1u);
    const std::vector<gfx::RecordedCall> viewports = recorder_.Calls("SetViewport");
    ASSERT_EQ(viewports.size(), 2u);
    // The second viewport is the game area, given as position and size: y 60 and height 780 - 60 =
    // 720. Only the first four arguments are compared.
    EXPECT_EQ(std::vector<std::uint32_t>(viewports[1].args.begin(), viewports[1].args.begin() + 4),
              (std::vector<std::uint32_t>{0, 60, 1280, 720}));

    area = screen_rect = RECT{0, 0, 1280, 720};
    recorder_.ClearCalls();
    // With the area covering the whole screen there is no margin left, so nothing is cleared.
    screen->DrawTitle();
    EXPECT_TRUE(recorder_.Calls("Clear").empty());
}

TEST_F(TitleDrawTest, ATextureThatCannotBeBoundIsLogged) {
    Add({One(0, 0)});
    recorder_.FailCall("SetTexture", D3DERR_INVALIDCALL);
    recorder_.ClearCalls();
    screen->DrawTitle();
    recorder_.ClearFailures();
    // The quad is left out altogether when its texture can't be bound, rather than drawn with
    // whatever texture was bound before.
    EXPECT_TRUE(Textured().empty());
    EXPECT_NE(Log().find("D3D_SetTexture: "), std::string::npos);
}

}  // namespace

namespace {

TEST_F(TitleDrawTest, TheHoveredItemShowsItsBalloonTextUntilTheHoverMoves) {
    const image_testing::Bytes sheet =
        image_testing::PngBytes(image_testing::Solid(64, 64, 0xFFFFFFFFu), true);
    files_.Write("bmp/balloon.png", std::string(sheet.begin(), sheet.end()));
    WriteData("balloons", WriteTitleBalloonRecords({u"Zero", u"One"}));
    ASSERT_TRUE(screen->LoadTitleBalloonData(u"balloons"));
    Add({One(0, 0)});
    // The balloon number counts from 0, so 1 means the second text; the first is there to show up
    // an index that is off by one.
    State().items[0]->balloon = 1;
    screen->DrawTitle();
    EXPECT_EQ(screen->HoverBalloon(), nullptr);  // not hovered
    State().hovered = 0;
    screen->DrawTitle();
    ASSERT_NE(screen->HoverBalloon(), nullptr);
    ASSERT_TRUE(screen->HoverBalloon()->body.has_value());
    EXPECT_EQ(*screen->HoverBalloon()->body, u"One");
    // The point lies well outside the 100 x 50 item. The balloon goes with the hover update
    // itself, without waiting for another draw.
    screen->UpdateTitleHover(POINT{900, 600});
    EXPECT_EQ(screen->HoverBalloon(), nullptr);
}

}  // namespace
