// The scenario's drawing on a headless OpenGL device, read back and compared
// with tolerance: the background field, tiled pictures, the mode below,
// `FADE`, captures, rule transitions, copy-of-screen layers and the curtain.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/process.h"
#include "app/shell_state.h"
#include "base/log.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_color_fill.h"
#include "device/gfx/gfx.h"
#include "device/gfx/present_rules.h"
#include "device/model/d3d_mesh.h"
#include "device/sprite/sprite_writer.h"
#include "device/texture/d3d_effect.h"
#include "device/texture/d3d_image_cache.h"
#include "device/texture/d3d_texture.h"
#include "script/layers/scenario_layers.h"
#include "script/port_fakes.h"
#include "script/scenario_reset.h"
#include "script/state/scenario_state.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"

namespace {

struct Rgb {
    int r, g, b;
};

Rgb RgbOf(std::uint32_t argb) {
    return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
            static_cast<int>(argb & 0xFF)};
}

::testing::AssertionResult Near(std::uint32_t argb, Rgb want, int tolerance = 3) {
    const Rgb got = RgbOf(argb);
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << got.r << ", " << got.g << ", " << got.b << "), want (" << want.r << ", "
           << want.g << ", " << want.b << ")";
}

class LayerDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        neighbours_.Install();
        Open(1280, 720);
    }
    void TearDown() override {
        ResetScenarioForTesting();
        ResetPortsForTesting();
        D3D_ClearImageCache();
        delete g_D3DApplication;
        ResetShellState();
        D3D_ShaderEnableSetting = saved_shader_;
    }

    void Open(std::uint32_t width, std::uint32_t height) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ResetScenarioForTesting();
        delete g_D3DApplication;
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS p = gfx::WindowedPresentParameters(width, height);
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        ComputeContentRect(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    }

    gfx::Device* Device() { return g_D3DApplication->device; }

    gfx::Image Draw() {
        Device()->BeginScene();
        DrawScenarioLayers(1.0);
        Device()->EndScene();
        gfx::Image image;
        EXPECT_EQ(Device()->ReadBackBuffer(&image), D3D_OK);
        return image;
    }

    void WritePicture(const std::string& relative, const platform::image& pixels) {
        const image_testing::Bytes bytes = image_testing::PngBytes(pixels, true);
        tree_.Write(relative, std::string(bytes.begin(), bytes.end()));
    }

    // `width` x `height`: the left half `left`, the right half `right`.
    static platform::image Halves(std::uint32_t width, std::uint32_t height, std::uint32_t left,
                                  std::uint32_t right) {
        platform::image image = image_testing::Solid(width, height, left);
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = width / 2; x < width; ++x)
                image.argb[y * width + x] = right;
        return image;
    }

    file_testing::FileTree tree_{"en-US"};
    scenario_testing::FakeNeighbours neighbours_;
    std::int32_t saved_shader_ = D3D_ShaderEnableSetting;
};

TEST_F(LayerDrawTest, TheBackgroundFieldFillsTheScreen) {
    ASSERT_EQ(ScriptLayer(u"", u"", 255, 0x20, 0x40, 0x60, -1, -1.0, -1.0), S_OK);
    const gfx::Image image = Draw();
    EXPECT_TRUE(Near(image.At(10, 10), {0x20, 0x40, 0x60}));
    EXPECT_TRUE(Near(image.At(1270, 710), {0x20, 0x40, 0x60}));
}

TEST_F(LayerDrawTest, ARepeatedPictureTilesAcrossItsQuad) {
    WritePicture("bmp/visual/halves.png", Halves(16, 8, 0xFFFF0000u, 0xFF0000FFu));
    ASSERT_EQ(ScriptLayer(u"T", u"halves", 255, 0, 0, 0, -1, 2.0, 1.0), S_OK);
    const gfx::Image image = Draw();
    EXPECT_TRUE(Near(image.At(4, 4), {255, 0, 0}));
    EXPECT_TRUE(Near(image.At(12, 4), {0, 0, 255}));
    EXPECT_TRUE(Near(image.At(20, 4), {255, 0, 0}));
    EXPECT_TRUE(Near(image.At(28, 4), {0, 0, 255}));
    EXPECT_TRUE(Near(image.At(36, 4), {0, 0, 0}));
    EXPECT_FALSE(FindLayer(u"T")->upload_pending);
}

// A picture shown 1:1 is copied texel for texel: every column and row once,
// none doubled or dropped where the point filter would meet a texel's edge.
// The width and height are no powers of two, so the texture is larger than
// the picture and the texture coordinates are no simple fractions.
TEST_F(LayerDrawTest, APictureShownOneToOneIsCopiedTexelForTexel) {
    constexpr std::uint32_t kWidth = 300;
    constexpr std::uint32_t kHeight = 170;
    platform::image picture = image_testing::Solid(kWidth, kHeight, 0xFF000000u);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x)
            picture.argb[y * kWidth + x] = 0xFF000000u | ((x & 0xFF) << 16) | ((y & 0xFF) << 8) |
                                           ((x + y) % 2 == 0 ? 0xF0u : 0x10u);
    WritePicture("bmp/visual/grain.png", picture);
    ASSERT_EQ(ScriptLayer(u"BG", u"", 255, 0x20, 0x40, 0x60, -1, -1.0, -1.0), S_OK);
    ASSERT_EQ(ScriptLayer(u"G", u"grain", 255, 255, 255, 255, 10, -1.0, -1.0), S_OK);
    const gfx::Image image = Draw();
    int wrong = 0;
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x)
            if ((image.At(x, y) & 0xFFFFFFu) != (picture.argb[y * kWidth + x] & 0xFFFFFFu) &&
                ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex
                              << image.At(x, y) << ", the picture's "
                              << picture.argb[y * kWidth + x];
    EXPECT_EQ(wrong, 0);
    // Nothing of the picture spills past its last column or row.
    EXPECT_TRUE(Near(image.At(kWidth, 5), {0x20, 0x40, 0x60}, 0));
    EXPECT_TRUE(Near(image.At(5, kHeight), {0x20, 0x40, 0x60}, 0));
}

// With a battle below the script the battle is drawn and nothing clears it.
TEST_F(LayerDrawTest, TheModeBelowIsDrawnInsteadOfTheBackground) {
    struct Below : CProcess {
        Below() : CProcess("Battle") {}
        int Draw() override {
            D3D_ColorFill(nullptr, 0xFF00FF00u);
            return 0;
        }
    } battle;
    CProcess script("Script");
    Scenario().background = 0xFFFF0000u;
    EXPECT_TRUE(Near(Draw().At(640, 360), {0, 255, 0}));
    battle.visible = 0;
    EXPECT_TRUE(Near(Draw().At(640, 360), {255, 0, 0}));
}

TEST_F(LayerDrawTest, FadeHoldsTheOldPictureAndFadesItOut) {
    ASSERT_EQ(ScriptLayer(u"", u"", 255, 255, 255, 255, -1, -1.0, -1.0), S_OK);
    ASSERT_TRUE(FadeOutScreen(1.0));
    EXPECT_EQ(FindLayerEntry(u"FADE")->priority, 199);
    ASSERT_EQ(ScriptLayer(u"", u"", 255, 0, 0, 0, -1, -1.0, -1.0), S_OK);
    RunLayerPrograms(0.0);
    RunLayerPrograms(0.5);
    EXPECT_TRUE(Near(Draw().At(640, 360), {127, 127, 127}, 4));
    RunLayerPrograms(0.5);
    EXPECT_EQ(FindLayerEntry(u"FADE"), nullptr);
    EXPECT_TRUE(Near(Draw().At(640, 360), {0, 0, 0}));
}

TEST_F(LayerDrawTest, ACaptureAtHalfScaleIsAHalfSizeLayerInTheMiddle) {
    ASSERT_EQ(ScriptLayer(u"", u"", 255, 0, 0, 255, -1, -1.0, -1.0), S_OK);
    ASSERT_EQ(ScriptLayer(u"Q", u"", 255, 255, 0, 0, 3, 640.0, 360.0), S_OK);
    ASSERT_EQ(ScriptCapture(u"Cap", nullptr, 5, 0.5, 0.0), S_OK);
    EXPECT_EQ(ScenarioLayers().current_layer_name, u"Cap");
    CLayer* cap = FindLayer(u"Cap");
    ASSERT_NE(cap, nullptr);
    EXPECT_FLOAT_EQ(cap->size[0], 640.0f);
    EXPECT_FLOAT_EQ(cap->size[1], 360.0f);
    EXPECT_FLOAT_EQ(cap->position[0], 640.0f);
    EXPECT_FLOAT_EQ(cap->position[1], 360.0f);
    ScriptClear(u"*Cap");
    const gfx::Image image = Draw();
    EXPECT_TRUE(Near(image.At(330, 190), {255, 0, 0}));
    EXPECT_TRUE(Near(image.At(900, 500), {0, 0, 255}));
    EXPECT_TRUE(Near(image.At(100, 100), {0, 0, 0}));
    // Scales that make nothing are refused and leave the list as it was.
    EXPECT_EQ(CaptureScreenLayer(u"Cap", nullptr, 5, 0.0), E_INVALIDARG);
    EXPECT_EQ(CaptureScreenLayer(u"Cap", nullptr, 5, -1.0), E_INVALIDARG);
    EXPECT_EQ(CaptureScreenLayer(u"Cap", u"missing", 5, 1.0), 1);
    EXPECT_NE(FindLayer(u"Cap"), nullptr);
}

TEST_F(LayerDrawTest, TheCaptureRefreshCopiesTheScreenOncePerInterval) {
    ASSERT_EQ(ScriptLayer(u"", u"", 255, 0, 255, 0, -1, -1.0, -1.0), S_OK);
    ASSERT_EQ(ScriptCapture(u"Live", nullptr, 5, 1.0, 0.1), S_OK);
    ScenarioLayerState& state = ScenarioLayers();
    EXPECT_EQ(state.refresh_target, u"Live");
    // The screen turns red under the capture; the copy follows at the interval.
    ScriptLayer(u"", u"", 255, 255, 0, 0, -1, -1.0, -1.0);
    FindLayerEntry(u"Live")->priority = -1;
    RunLayerPrograms(0.05);
    Draw();
    RunPeriodicLayerStep();
    FindLayerEntry(u"Live")->priority = 5;
    EXPECT_TRUE(Near(Draw().At(640, 360), {0, 255, 0}));
    FindLayerEntry(u"Live")->priority = -1;
    RunLayerPrograms(1e9);  // any time collected makes one copy
    Draw();
    RunPeriodicLayerStep();
    EXPECT_LT(state.refresh_accumulator, 0.1);
    FindLayerEntry(u"Live")->priority = 5;
    EXPECT_TRUE(Near(Draw().At(640, 360), {255, 0, 0}));
    ScriptClear(u"Live");
    RunPeriodicLayerStep();
    EXPECT_EQ(state.refresh_interval, 0.0);
}

class TransitionDrawTest : public LayerDrawTest, public ::testing::WithParamInterface<bool> {};

// Halfway through a rule transition only the part of the layer where the
// rule is at least the layer's alpha shows, with and without the shader.
TEST_P(TransitionDrawTest, HalfwayTheRuleShowsHalfTheLayer) {
    // The fixed stages read the rule's alpha, the shader its grey level: a
    // rule whose alpha is its grey serves both.
    RegisterTransitionEffect();
    D3D_ShaderEnableSetting = GetParam() ? 1 : 0;
    tree_.Write("shader/transition.fx", "// the program is our own port\n");
    platform::image rule = image_testing::Solid(256, 4, 0);
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 256; ++x)
            rule.argb[y * 256 + x] = x << 24 | x << 16 | x << 8 | x;
    WritePicture("bmp/trans/wipe.png", rule);
    WritePicture("bmp/visual/white.png", image_testing::Solid(128, 72, 0xFFFFFFFFu));
    ASSERT_EQ(ScriptLayer(u"", u"", 255, 0, 0, 0, -1, -1.0, -1.0), S_OK);
    ASSERT_EQ(ScriptLayer(u"T", u"white", 255, 0, 0, 0, 1, 10.0, 10.0), S_OK);
    ScriptTrans(u"T", u"wipe", 1.0);
    LayerEntry* t = FindLayerEntry(u"T");
    ASSERT_TRUE(t->rule);
    EXPECT_EQ(static_cast<bool>(t->effect), GetParam());
    t->smooth = 0.0f;
    t->layer->color = 0x80FFFFFFu;
    t->layer->flags |= D3DPlane::kColorChanged;
    const gfx::Image image = Draw();
    EXPECT_EQ(t->layer->rebuild_request, -1);
    EXPECT_TRUE(Near(image.At(200, 360), {0, 0, 0}));
    EXPECT_TRUE(Near(image.At(1080, 360), {255, 255, 255}));
    EXPECT_EQ(t->layer->color, 0x80FFFFFFu);  // the colour is put back
    EXPECT_EQ(D3D_CurrentEffect, nullptr);    // the effect has ended
}

INSTANTIATE_TEST_SUITE_P(ShaderEnable, TransitionDrawTest, ::testing::Bool());

// A copy-of-screen layer shows the screen under it as it was drawn so far.
TEST_F(LayerDrawTest, ACopyOfScreenLayerShowsWhatLiesBelowIt) {
    WritePicture("bmp/visual/halves.png", Halves(64, 32, 0xFFFF0000u, 0xFF0000FFu));
    WritePicture("bmp/trans/flat.png", image_testing::Solid(4, 4, 0xFFFFFFFFu));
    ASSERT_EQ(ScriptLayer(u"", u"halves", 255, 0, 0, 0, -1, 20.0, 22.5), S_OK);
    ASSERT_EQ(ScriptLayer(u"Copy", u"", 255, 255, 255, 255, 2, 64.0, 64.0), S_OK);
    CLayer* copy = FindLayer(u"Copy");
    copy->mode = 2;
    ScriptTrans(u"Copy", u"flat", 0.0);
    const gfx::Image image = Draw();
    EXPECT_TRUE(copy->texture);
    // A colour field has no texture coordinates of its own: all of it shows
    // the copy's first texel, the picture's red, not the field's white.
    EXPECT_TRUE(Near(image.At(10, 10), {255, 0, 0}));
    EXPECT_TRUE(Near(image.At(50, 10), {255, 0, 0}));
}

// `_sprite` puts a sprite at a fraction of the virtual screen on a layer of
// its own; it is drawn with the layers.
TEST_F(LayerDrawTest, ASpriteLayerIsDrawnAtItsPlace) {
    WritePicture("sprite/a.png", image_testing::Solid(16, 16, 0xFF00FF00u));
    SpriteFileContent sprite;
    sprite.magic = "SPA2";
    sprite.textures = {{"a.png", 0}};
    sprite.parts = {{0, 1, 0, 0, 16, 16, 0, 0}};
    sprite.animations = {{"show", "p1"}};
    const std::vector<std::uint8_t> bytes = SpriteFileBytes(sprite);
    tree_.Write("sprite/star.spr", std::string(bytes.begin(), bytes.end()));
    ScriptSprite(u"star", u"S", 0.5, 0.5, "show", true);
    ASSERT_NE(FindSprite(u"S"), nullptr);
    EXPECT_EQ(ScenarioLayers().current_layer_name, u"S");
    EXPECT_EQ(FindLayerEntry(u"S")->priority, 110);
    const gfx::Image image = Draw();
    EXPECT_TRUE(Near(image.At(648, 368), {0, 255, 0}));
    EXPECT_TRUE(Near(image.At(600, 300), {0, 0, 0}));
    // A copy shares the file and stands where it was put.
    CSprite* copy = CreateSpriteLayer(u"T", u"#S");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->shared, FindSprite(u"S")->shared);
    EXPECT_EQ(CreateSpriteLayer(u"U", u"#none"), nullptr);
    EXPECT_EQ(FindLayerEntry(u"U"), nullptr);
}

// On a 4:3 back buffer the curtain darkens the top and bottom margins from
// the screen edges inwards.
TEST_F(LayerDrawTest, TheCurtainClosesTheMarginsOfA43Screen) {
    Open(960, 720);
    ASSERT_EQ(Shell.ContentRect.top, 90);
    struct Below : CProcess {
        Below() : CProcess("Camp") {}
        int Draw() override {
            D3D_ColorFill(nullptr, 0xFFFFFFFFu);
            return 0;
        }
    } camp;
    CProcess script("Script");
    ScenarioState& s = Scenario();
    s.curtain = 0.125;  // v 0.25: a quarter dark over the outer half of each margin
    gfx::Image image = Draw();
    EXPECT_TRUE(Near(image.At(480, 10), {192, 192, 192}, 4));
    EXPECT_TRUE(Near(image.At(480, 60), {255, 255, 255}));
    EXPECT_TRUE(Near(image.At(480, 710), {192, 192, 192}, 4));
    EXPECT_TRUE(Near(image.At(480, 360), {255, 255, 255}));
    s.curtain = 0.0;
    s.curtain_closing = true;  // closed: the margins are black
    image = Draw();
    EXPECT_TRUE(Near(image.At(480, 80), {0, 0, 0}));
    EXPECT_TRUE(Near(image.At(480, 360), {255, 255, 255}));
}

}  // namespace
