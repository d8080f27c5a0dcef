// Text drawn on the OpenGL back end, read back: the glyphs' look, within a
// tolerance for the software renderer.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "device/device_owner.h"
#include "device/font_fixture.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gl_device_fixture.h"
#include "device/text/d3d_font.h"

// LeakSanitizer's thread tracer crashes at exit in this program when the test
// runner starts it (after every test has passed), with the software GL
// driver's threads about; no leak is involved. The font code's leaks are
// checked by the other font test programs.
extern "C" int __lsan_is_turned_off() {
    return 1;
}

namespace {

using device_testing::MakeFontSpec;

constexpr D3DCOLOR kBackground = 0xFF102030;

class FontPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        const D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(160, 64);
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        device_ = g_D3DApplication->device;
        ASSERT_TRUE(GDIPLUS::Initialize());
    }
    void TearDown() override {
        DestroyAllFonts();
        GDIPLUS::Shutdown();
        delete g_D3DApplication;
    }

    D3DFont* MakeFont(const FontSpec& spec) {
        D3DFont* font = nullptr;
        EXPECT_EQ(D3D_CreateFont(spec, &font, 0), S_OK);
        return font;
    }

    // Clears, draws `text` at (x, y) with glyph alpha times vertex colour
    // blended over the background, and reads the picture back.
    gfx::Image DrawText(D3DFont* font, std::int32_t x, std::int32_t y, std::u16string_view text,
                        D3DCOLOR colour = 0xFFFFFFFF) {
        EXPECT_EQ(device_->BeginScene(), D3D_OK);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device_->SetRenderState(D3DRS_ZENABLE, 0);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        EXPECT_EQ(D3DFont::Draw(font->shared.get(), x, y, nullptr, 0, text.data(),
                                text.data() + text.size(), nullptr, font->flags, colour, nullptr,
                                nullptr, nullptr),
                  S_OK);
        EXPECT_EQ(device_->EndScene(), D3D_OK);
        gfx::Image image;
        EXPECT_EQ(device_->ReadBackBuffer(&image), D3D_OK);
        return image;
    }

    struct Inked {
        int pixels = 0;   // differing from the background
        int bright = 0;   // near white
        int reddish = 0;  // red well above green and blue
        int partial = 0;  // neither background nor the full text colour
        int left = 1 << 20, right = -1;
    };

    static Inked Count(const gfx::Image& image, int x0, int x1) {
        Inked ink;
        for (std::uint32_t y = 0; y < image.height; ++y) {
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t p = image.At(static_cast<std::uint32_t>(x), y) | 0xFF000000u;
                if (p == kBackground)
                    continue;
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                ++ink.pixels;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                if (r > 240 && g > 240 && b > 240)
                    ++ink.bright;
                else if (r > 200 && g < 60 && b < 80)
                    ++ink.reddish;
                else
                    ++ink.partial;
            }
        }
        return ink;
    }

    gfx::Device* device_ = nullptr;
};

TEST_F(FontPixelTest, WhiteTextCoversItsGlyphsAndNothingElse) {
    D3DFont* font = MakeFont(MakeFontSpec(u"DejaVu Sans", 24, 0x3));
    ASSERT_TRUE(font);
    const gfx::Image image = DrawText(font, 10, 10, u"HI");
    const Inked ink = Count(image, 0, 160);
    EXPECT_GT(ink.bright, 60);  // the stems of H and I are solid
    EXPECT_GE(ink.left, 10);
    EXPECT_LT(ink.right, 10 + 40);
    font->Release();
}

TEST_F(FontPixelTest, ColourTagDrawsTheFollowingGlyphsInItsColour) {
    D3DFont* font = MakeFont(MakeFontSpec(u"DejaVu Sans", 24, 0x3));
    ASSERT_TRUE(font);
    const gfx::Image image = DrawText(font, 4, 10, u"H[FF0000]H");
    const RECT& h = font->shared->ascii['H' - 0x20];
    const int split = 4 + (h.right - h.left - 2);
    const Inked first = Count(image, 0, split);
    const Inked second = Count(image, split, 160);
    EXPECT_GT(first.bright, 40);
    EXPECT_EQ(first.reddish, 0);
    EXPECT_GT(second.reddish, 40);
    EXPECT_EQ(second.bright, 0);
    font->Release();
}

TEST_F(FontPixelTest, NonAntialiasedFontsDrawOnlySolidPixels) {
    D3DFont* font = MakeFont(MakeFontSpec(u"DejaVu Sans", 20, 0x3, 0, 400, NONANTIALIASED_QUALITY));
    ASSERT_TRUE(font);
    const Inked mono = Count(DrawText(font, 10, 10, u"Sow"), 0, 160);
    EXPECT_GT(mono.bright, 30);
    EXPECT_EQ(mono.partial, 0);
    font->Release();

    D3DFont* smooth = MakeFont(MakeFontSpec(u"DejaVu Sans", 20, 0x3));
    const Inked aa = Count(DrawText(smooth, 10, 10, u"Sow"), 0, 160);
    EXPECT_GT(aa.partial, 10);
    smooth->Release();
}

TEST_F(FontPixelTest, CellCacheGlyphsLookLikeTheirAsciiTwins) {
    // The same letters from the ASCII page and from the cell cache of a font
    // that draws everything through it.
    D3DFont* ascii = MakeFont(MakeFontSpec(u"DejaVu Sans", 24, 0x3));
    D3DFont* cached = MakeFont(MakeFontSpec(u"DejaVu Sans", 24, 0x2));
    ASSERT_TRUE(ascii && cached);
    ASSERT_FALSE(cached->shared->ascii_texture);
    const Inked a = Count(DrawText(ascii, 10, 10, u"Wo"), 0, 160);
    const Inked c = Count(DrawText(cached, 10, 10, u"Wo"), 0, 160);
    EXPECT_NEAR(c.pixels, a.pixels, a.pixels / 5);
    EXPECT_NEAR(c.bright, a.bright, a.bright / 4 + 4);
    ascii->Release();
    cached->Release();
}

TEST_F(FontPixelTest, TextStartingRightOfTheTargetLeavesItUntouched) {
    D3DFont* font = MakeFont(MakeFontSpec(u"DejaVu Sans", 24, 0x3));
    ASSERT_TRUE(font);
    const Inked ink = Count(DrawText(font, 161, 10, u"HI"), 0, 160);
    EXPECT_EQ(ink.pixels, 0);
    font->Release();
}

}  // namespace
