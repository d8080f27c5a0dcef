/*
 * Checks the message layers from their pure arithmetic up to real pixels. Two free tests compare
 * texture sizes and fade looks with worked values. The first fixture works on a recorded device:
 * calls can be made to fail, and the recorder then shows what preparation, the plane callback and
 * the event queue asked of the device. The second fixture draws on a real headless device and
 * reads the texture and the back buffer back. In both, the layers have to be prepared before
 * anything is drawn into them and released before the device goes away.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "device/device_owner.h"
#include "device/font_fixture.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/pixel_format.h"
#include "device/gl_device_fixture.h"
#include "device/surface_pixels.h"
#include "device/texture/d3d_plane.h"
#include "device/texture/d3d_texture.h"
#include "script/message/message_layers.h"
#include "script/message/window_display.h"

namespace {

// Under the power-of-two limit a size goes to the next power above it, so 1280 becomes 2048, 440
// becomes 512, and even 1024, a power already, becomes 2048; a height of 0 becomes 1. The square
// limit raises a height smaller than the width to the width, but leaves 600 x 900 alone. With both
// limits 1280 x 440 ends as 2048 x 2048.
TEST(MessageTextureSizeTest, DeviceLimitsRoundTheSize) {
    struct Case {
        std::uint32_t w, h;
        bool pow2, square;
        std::uint32_t out_w, out_h;
    };
    const Case cases[] = {
        {1280, 440, false, false, 1280, 440}, {1024, 0, true, false, 2048, 1},
        {1280, 440, true, false, 2048, 512},  {1280, 440, false, true, 1280, 1280},
        {600, 900, false, true, 600, 900},    {1280, 440, true, true, 2048, 2048},
    };
    for (const Case& c : cases) {
        const MessageTextureSize s = MessageTextureSizeFor(c.w, c.h, c.pow2, c.square);
        EXPECT_EQ(s.width, c.out_w);
        EXPECT_EQ(s.height, c.out_h);
    }
}

// The arguments are the fade time left out of 0.2, whether the window is being shown, and the
// plane's index. The part still to go, time / 0.2, scales both the 4 pixel offset and the loss of
// light.
TEST(MessagePlaneLookTest, TheFadeDarkensAndMovesThePlanes) {
    // Showing: a fresh fade starts dark and 4 pixels out.
    MessagePlaneLook look = MessagePlaneLookFor(0.2, true, 0);
    EXPECT_DOUBLE_EQ(look.offset, -4.0);
    EXPECT_EQ(look.colour, 0xFF000000u);
    // Half the fade is left: plane 2 stands 4 x 0.5 = 2 pixels out on the other side from plane 0,
    // and 255 x 0.5 = 127.5 is cut to 0x7F per channel.
    look = MessagePlaneLookFor(0.1, true, 2);
    EXPECT_DOUBLE_EQ(look.offset, 2.0);
    EXPECT_EQ(look.colour, 0xFF7F7F7Fu);
    // Hiding runs the other way.
    look = MessagePlaneLookFor(0.2, false, 1);
    // At the start of hiding nothing has moved or darkened yet, although the time left is the same
    // 0.2 that means black when showing.
    EXPECT_DOUBLE_EQ(look.offset, 0.0);
    EXPECT_EQ(look.colour, 0xFFFFFFFFu);
    look = MessagePlaneLookFor(0.0, true, 1);
    EXPECT_EQ(look.colour, 0xFFFFFFFFu);
}

// Runs the layers on the font fixture's recorded device, with one slot, one queue and one display
// state that each test sets up afresh.
class MessageLayersTest : public device_testing::FontTest {
protected:
    // The members outlive TearDown, so the layers and the queued events are let go by hand before
    // the base fixture's own teardown runs.
    void TearDown() override {
        layers_.Release();
        queue_.Clear();
        FontTest::TearDown();
    }
    // The slot begins at row 500 of 720, which leaves 220 rows for text. The texture stacks two
    // halves of that height, hence the 1280 x 440 and the half height of 220 expected below.
    MessageLayerPlacement Placement() {
        MessageLayerPlacement p;
        p.slot = 0;
        p.screen_width = 1280;
        p.back_buffer_height = 720;
        p.slot_top = 500;
        p.top_left = POINT{0, 500};
        return p;
    }
    MessageSlotLayers layers_;
    MessageEventQueue queue_;
    MessageWindowDisplay display_;
};

// A device that cannot make the texture: the layers ask for it in R5G6B5,
// then in the back buffer's format, and give up cleanly.
TEST_F(MessageLayersTest, ALayerTextureThatCannotBeMadeLeavesNothingBehind) {
    // No call range is given, so both attempts fail, the first format as well as the fallback.
    recorder_.FailCall("CreateTexture", D3DERR_NOTAVAILABLE);
    EXPECT_FALSE(PrepareMessageLayers(layers_, Placement(), &display_));
    EXPECT_EQ(layers_.texture, nullptr);
    for (const Ref<D3DPlane>& plane : layers_.planes)
        EXPECT_EQ(plane, nullptr);
    const auto calls = recorder_.Calls("CreateTexture");
    ASSERT_EQ(calls.size(), 2u);
    // The arguments are width, height, levels, usage, format and pool; the height is 2 x (720 -
    // 500) = 440.
    EXPECT_EQ(calls[0].args, (std::vector<std::uint32_t>{1280, 440, 1, D3DUSAGE_RENDERTARGET,
                                                         D3DFMT_R5G6B5, D3DPOOL_DEFAULT}));
    EXPECT_EQ(calls[1].args[4], static_cast<std::uint32_t>(D3DFMT_X8R8G8B8));
    // A failed preparation must not touch the render target, or later drawing would go to the
    // wrong surface.
    EXPECT_TRUE(recorder_.Calls("SetRenderTarget").empty());
    // A slot whose top lies below the back buffer has no room for text.
    recorder_.ClearFailures();
    MessageLayerPlacement p = Placement();
    // 720 - 720 leaves no rows. The device would accept a texture again by now, so the false below
    // comes from the placement, and it is decided before any texture is asked for.
    p.slot_top = 720;
    recorder_.ClearCalls();
    EXPECT_FALSE(PrepareMessageLayers(layers_, p, &display_));
    EXPECT_TRUE(recorder_.Calls("CreateTexture").empty());
}

// The texture is made once, cleared to black and bound as the target each
// time; a target that cannot be bound fails the preparation but keeps the
// layers for the next try.
TEST_F(MessageLayersTest, LayersAreMadeOnceAndBoundAsTheTargetEachTime) {
    ASSERT_TRUE(PrepareMessageLayers(layers_, Placement(), &display_));
    ASSERT_NE(layers_.texture, nullptr);
    for (const Ref<D3DPlane>& plane : layers_.planes)
        EXPECT_NE(plane, nullptr);
    EXPECT_EQ(layers_.half_height, 220);
    EXPECT_EQ(recorder_.Calls("CreateTexture").size(), 1u);
    EXPECT_EQ(recorder_.Calls("ColorFill").size(), 1u);
    ASSERT_EQ(recorder_.Calls("SetRenderTarget").size(), 1u);
    gfx::Surface* target = nullptr;
    // GetRenderTarget adds a reference, which is given back as soon as the description has been
    // copied.
    ASSERT_EQ(g_D3DApplication->device->GetRenderTarget(0, &target), D3D_OK);
    D3DSURFACE_DESC d{};
    target->GetDesc(&d);
    target->Release();
    EXPECT_EQ(d.Width, 1280u);
    EXPECT_EQ(d.Height, 440u);
    EXPECT_EQ(d.Format, D3DFMT_R5G6B5);
    EXPECT_TRUE(d.Usage & D3DUSAGE_RENDERTARGET);

    recorder_.ClearCalls();
    // The range 0, 1 makes just the first call fail, so the second preparation below gets through.
    // As the record was cleared before, an empty CreateTexture list at the end proves that both
    // reused the texture.
    recorder_.FailCall("SetRenderTarget", D3DERR_INVALIDCALL, 0, 1);
    EXPECT_FALSE(PrepareMessageLayers(layers_, Placement(), &display_));
    EXPECT_NE(layers_.texture, nullptr);
    EXPECT_TRUE(PrepareMessageLayers(layers_, Placement(), &display_));
    EXPECT_TRUE(recorder_.Calls("CreateTexture").empty());
}

TEST_F(MessageLayersTest, TheFadeCallbackColoursAndMovesThePlanes) {
    D3DPlane* plane = new D3DPlane();
    // The last two values are the plane's resting place, (2, 502); the callback adds the fade
    // offset to them instead of to the current position, so repeated calls do not drift.
    MessagePlaneBinding binding{&display_, 0, 0, 2.0f, 502.0f};
    display_.state[0] = kDisplayShownCurrent;
    display_.fade_time = 0.1;
    EXPECT_EQ(MessagePlaneCallback(plane, 0.0, &binding), 1);
    EXPECT_EQ(plane->position[0], 0.0f);  // 2 - 4 x 0.5
    // The offset of -2 applies to both axes: 502 - 2.
    EXPECT_EQ(plane->position[1], 500.0f);
    EXPECT_EQ(plane->color, 0xFF7F7F7Fu);
    binding.index = 2;
    // With no fade time left, hidden is the end state: the full 4 pixels out, in plane 2's
    // direction, so 2 + 4 = 6, and black.
    display_.state[0] = kDisplayHidden;
    display_.fade_time = 0.0;
    EXPECT_EQ(MessagePlaneCallback(plane, 0.0, &binding), 1);
    EXPECT_EQ(plane->position[0], 6.0f);  // hidden: 4 pixels out
    EXPECT_EQ(plane->color, 0xFF000000u);
    // Without a binding the callback reports 0 and not 1.
    EXPECT_EQ(MessagePlaneCallback(plane, 0.0, nullptr), 0);
    plane->Release();
}

TEST_F(MessageLayersTest, EventsFireWhenDueAndOnlyWithTheLayers) {
    D3DFont* font = MakeFont(device_testing::MakeFontSpec(u"DejaVu Sans Mono", 24, 0));
    ASSERT_NE(font, nullptr);
    queue_.Add(0.0, 10, 10, font, 0xFFFFFFFFu, u"A");
    queue_.Add(0.015, 20, 10, font, 0xFFFFFFFFu, u"B");
    // The test gives up its own reference before anything fires; the events below still draw with
    // the font.
    font->Release();
    EXPECT_FALSE(queue_.AllMessageEventsDone());
    // Without layers the events wait.
    EXPECT_EQ(queue_.Fire(1.0, false, 220), 0u);
    recorder_.ClearCalls();
    // At 0.01 just the first event, due at 0, has come up; the second waits for 0.015.
    EXPECT_EQ(queue_.Fire(0.01, true, 220), 1u);
    EXPECT_FALSE(queue_.AllMessageEventsDone());
    EXPECT_FALSE(recorder_.Calls().empty());
    // The due time itself counts as due, and the count of 1 shows that the first event is not
    // fired again.
    EXPECT_EQ(queue_.Fire(0.015, true, 220), 1u);
    EXPECT_TRUE(queue_.AllMessageEventsDone());
}

// The layers on the headless OpenGL device: text drawn into the texture
// lands in both halves, grey in the mask and in its colour below.
class MessageLayersGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The driver has to be chosen before the device is created. The last argument, 0, keeps a
        // value already set in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        const D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(320, 240);
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        ASSERT_TRUE(GDIPLUS::Initialize());
    }
    // Layers and fonts live on the device, so they go first and the application last.
    void TearDown() override {
        layers_.Release();
        DestroyAllFonts();
        GDIPLUS::Shutdown();
        delete g_D3DApplication;
    }

    // The message texture's pixels as ARGB, through a system-memory copy.
    gfx::Image ReadLayerTexture() {
        gfx::Image image;
        gfx::Surface* level = nullptr;
        // ASSERT macros need a function returning void, so a failure is noted with EXPECT and an
        // empty image is returned by hand.
        EXPECT_EQ(layers_.texture->texture2d()->GetSurfaceLevel(0, &level), D3D_OK);
        if (!level)
            return image;
        image = device_testing::ReadTargetPixels(g_D3DApplication->device, level);
        level->Release();
        return image;
    }

    MessageSlotLayers layers_;
};

// Draws one word, counts the lit pixels of the two texture halves, then draws one plane to the
// screen and compares it with the lower half.
TEST_F(MessageLayersGlTest, TextDrawnIntoTheLayersLightsBothHalves) {
    MessageLayerPlacement placement;
    placement.screen_width = 320;
    placement.back_buffer_height = 240;
    placement.slot_top = 160;
    placement.top_left = POINT{0, 160};
    // Row 160 of 240 leaves 80 rows, so the texture is 320 x 160 and its lower half starts at row
    // 80.
    ASSERT_TRUE(PrepareMessageLayers(layers_, placement, nullptr));
    ASSERT_EQ(layers_.half_height, 80);
    D3DFont* font = nullptr;
    ASSERT_EQ(D3D_CreateFont(device_testing::MakeFontSpec(u"DejaVu Sans Mono", 24, 0), &font, 0),
              S_OK);
    POINT pen{8, 8};
    // The pen is advanced by the drawing, so afterwards it marks the right end of the text.
    DrawMessageString(font, 0xFFFFFFFFu, pen, u"Hello", 0, layers_.half_height);
    font->Release();
    EXPECT_GT(pen.x, 40);

    const gfx::Image image = ReadLayerTexture();
    ASSERT_EQ(image.width, 320u);
    ASSERT_EQ(image.height, 160u);
    // Per half: lit pixels, the brightest red channel and the first lit row.
    struct Half {
        int lit = 0;
        std::uint32_t brightest = 0;
        int first_row = -1;
    } halves[2];
    for (std::uint32_t y = 0; y < image.height; ++y) {
        Half& h = halves[y < 80 ? 0 : 1];
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint32_t red = (image.At(x, y) >> 16) & 0xFF;
            // Pixels with red below 64 count as dark, which keeps faint glyph edges out of the
            // counts.
            if (red < 0x40)
                continue;
            ++h.lit;
            h.brightest = std::max(h.brightest, red);
            // Rows are scanned from the top, so the first hit is the highest. The remainder makes
            // the halves comparable: texture row 90 is row 10 of the lower half.
            if (h.first_row < 0)
                h.first_row = static_cast<int>(y % 80);
            EXPECT_LT(static_cast<int>(x), pen.x + 2) << "ink past the pen at " << x << ", " << y;
        }
    }
    EXPECT_GT(halves[0].lit, 40);
    EXPECT_GT(halves[1].lit, 40);
    EXPECT_NEAR(halves[0].brightest, 0xC0, 0x10);  // the mask's grey
    EXPECT_GE(halves[1].brightest, 0xF0u);         // the text's white
    EXPECT_NEAR(halves[0].first_row, halves[1].first_row, 1);
    EXPECT_GE(halves[0].first_row, 8);

    // The word plane adds the lower half onto the back buffer at the slot,
    // the right way up.
    gfx::Device* device = g_D3DApplication->device;
    gfx::Surface* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    // Preparation made the layer texture the render target. The plane samples that texture, so the
    // back buffer has to take its place before the draw.
    ASSERT_EQ(device->SetRenderTarget(0, back), D3D_OK);
    back->Release();
    // Neither lighting nor the plane's winding may decide whether it shows.
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Black adds nothing, so after the additive draw the screen holds the plane's own colours.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(layers_.planes[2]->Draw(true), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    gfx::Image screen;
    ASSERT_EQ(device->ReadBackBuffer(&screen), D3D_OK);
    int lit = 0;
    int first_row = -1;
    for (std::uint32_t y = 0; y < screen.height; ++y) {
        for (std::uint32_t x = 0; x < screen.width; ++x) {
            if (((screen.At(x, y) >> 16) & 0xFF) < 0x40)
                continue;
            ++lit;
            if (first_row < 0)
                first_row = static_cast<int>(y);
        }
    }
    // A fifth either way is allowed: with 200 lit pixels in the half, 160 to 240 on screen pass.
    EXPECT_NEAR(lit, halves[1].lit, halves[1].lit / 5);
    // Ink starting at row 13 of the half is expected near screen row 160 + 13 = 173. An
    // upside-down plane would put it far lower.
    EXPECT_NEAR(first_row, 160 + halves[1].first_row, 1);
}

}  // namespace
