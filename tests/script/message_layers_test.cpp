/*
 * Checks the layers that carry message text: how large their texture is, how the fade shifts and
 * shades their planes, and when queued text is drawn. The fade is tested twice, first as plain
 * arithmetic in MessagePlaneLookFor and then through MessagePlaneCallback, which reads the display
 * state through a binding and writes position and colour to a plane. The device tests share a
 * fixture whose layers and event queue are let go before the base fixture is torn down.
 */
#include <gtest/gtest.h>

#include <string>

#include "device/d3d_plane.h"
#include "device/d3d_texture.h"
#include "device/font_fixture.h"
#include "script/message_layers.h"
#include "script/window_display.h"

namespace {

// Rounding goes to the next power of two above the size, even when it is one already: 1024 becomes
// 2048, 440 becomes 512 and 0 becomes 1. The square rule raises the height to the width but not
// the reverse, so 600 x 900 stays as it is.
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

TEST(MessagePlaneLookTest, TheFadeDarkensAndMovesThePlanes) {
    // Showing: a fresh fade starts dark and 4 pixels out.
    MessagePlaneLook look = MessagePlaneLookFor(0.2, true, 0);
    EXPECT_DOUBLE_EQ(look.offset, -4.0);
    EXPECT_EQ(look.colour, 0xFF000000u);
    // Half of the 0.2 fade is left, so the shift is half of 4 pixels and each colour channel is
    // 255 / 2, cut to 0x7F. Index 2 moves the opposite way to index 0.
    look = MessagePlaneLookFor(0.1, true, 2);
    EXPECT_DOUBLE_EQ(look.offset, 2.0);
    EXPECT_EQ(look.colour, 0xFF7F7F7Fu);
    // Hiding runs the other way.
    look = MessagePlaneLookFor(0.2, false, 1);
    EXPECT_DOUBLE_EQ(look.offset, 0.0);
    EXPECT_EQ(look.colour, 0xFFFFFFFFu);
    look = MessagePlaneLookFor(0.0, true, 1);
    EXPECT_EQ(look.colour, 0xFFFFFFFFu);
}

class MessageLayersTest : public device_testing::FontTest {
protected:
    void TearDown() override {
        layers_.Release();
        queue_.Clear();
        FontTest::TearDown();
    }
    // The slot leaves 720 - 500 = 220 rows of the back buffer; the texture height expected below
    // is twice that, 440.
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

// The device offers no render-target textures yet: the layers ask for the
// texture in R5G6B5, then in the back buffer's format, and give up cleanly.
TEST_F(MessageLayersTest, ALayerTextureThatCannotBeMadeLeavesNothingBehind) {
    EXPECT_FALSE(PrepareMessageLayers(layers_, Placement(), &display_));
    EXPECT_EQ(layers_.texture, nullptr);
    for (D3DPlane* plane : layers_.planes)
        EXPECT_EQ(plane, nullptr);
    // One call per format: the format is argument 4, and the second try follows because the first
    // failed.
    const auto calls = recorder_.Calls("CreateTexture");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, (std::vector<std::uint32_t>{1280, 440, 1, D3DUSAGE_RENDERTARGET,
                                                         D3DFMT_R5G6B5, D3DPOOL_DEFAULT}));
    EXPECT_EQ(calls[1].args[4], static_cast<std::uint32_t>(D3DFMT_X8R8G8B8));
    EXPECT_TRUE(recorder_.Calls("SetRenderTarget").empty());
    // A slot whose top lies below the back buffer has no room for text.
    MessageLayerPlacement p = Placement();
    // Here 720 - 720 leaves no rows, and the refusal comes before the device is asked.
    p.slot_top = 720;
    recorder_.ClearCalls();
    EXPECT_FALSE(PrepareMessageLayers(layers_, p, &display_));
    EXPECT_TRUE(recorder_.Calls("CreateTexture").empty());
}

TEST_F(MessageLayersTest, TheFadeCallbackColoursAndMovesThePlanes) {
    D3DPlane* plane = new D3DPlane();
    // The last two numbers are the plane's resting place. The callback adds the shift to them
    // afresh, so shifts do not pile up: the second call gives 2 + 4 = 6 although the plane stood
    // at 0.
    MessagePlaneBinding binding{&display_, 0, 0, 2.0f, 502.0f};
    display_.state[0] = 2;
    display_.fade_time = 0.1;
    EXPECT_EQ(MessagePlaneCallback(plane, 0.0, &binding), 1);
    EXPECT_EQ(plane->position[0], 0.0f);  // 2 - 4 x 0.5
    EXPECT_EQ(plane->position[1], 500.0f);
    EXPECT_EQ(plane->color, 0xFF7F7F7Fu);
    binding.index = 2;
    display_.state[0] = 0;
    display_.fade_time = 0.0;
    EXPECT_EQ(MessagePlaneCallback(plane, 0.0, &binding), 1);
    EXPECT_EQ(plane->position[0], 6.0f);  // hidden: 4 pixels out
    EXPECT_EQ(plane->color, 0xFF000000u);
    // Without a binding there is no fade to read, and the result changes from 1 to 0.
    EXPECT_EQ(MessagePlaneCallback(plane, 0.0, nullptr), 0);
    plane->Release();
}

TEST_F(MessageLayersTest, EventsFireWhenDueAndOnlyWithTheLayers) {
    D3DFont* font = MakeFont(device_testing::MakeFontSpec(u"DejaVu Sans Mono", 24, 0));
    ASSERT_NE(font, nullptr);
    queue_.Add(0.0, 10, 10, font, 0xFFFFFFFFu, u"A");
    queue_.Add(0.015, 20, 10, font, 0xFFFFFFFFu, u"B");
    // The test gives up its own reference while the events are still pending, so the queue has to
    // keep the font alive until they fire.
    font->Release();
    EXPECT_FALSE(queue_.AllMessageEventsDone());
    // Without layers the events wait.
    EXPECT_EQ(queue_.Fire(1.0, false, 220), 0u);
    recorder_.ClearCalls();
    EXPECT_EQ(queue_.Fire(0.01, true, 220), 1u);
    EXPECT_FALSE(queue_.AllMessageEventsDone());
    EXPECT_FALSE(recorder_.Calls().empty());
    EXPECT_EQ(queue_.Fire(0.015, true, 220), 1u);
    EXPECT_TRUE(queue_.AllMessageEventsDone());
}

}  // namespace
