// The demo data's menu skin pictures (data/bmp/frame*.picture.json), drawn
// as the data build draws them and loaded by the skins as the game loads
// them, in the skin sample drawn headless on the OpenGL back end: the
// frame's corners and edges, the panel over the blurred stripes, the scroll
// bars, the arrows and the cursor read back and compared with tolerance.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell_state.h"
#include "device/device_owner.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gl_device_fixture.h"
#include "device/texture/d3d_image_cache.h"
#include "menu/menu2/menu_globals.h"
#include "menu/menu2/skin_preview.h"
#include "platform/png_writer.h"
#include "support/file_tree.h"
#include "support/source_tree.h"
#include "tools/content/picture_draw.h"

namespace {

using L = menu2::SSkinPreviewLayout;

int Channel(std::uint32_t c, int k) {
    return static_cast<int>((c >> (8 * k)) & 0xFFu);  // 0 blue, 1 green, 2 red, 3 alpha
}

// Whether every colour channel of `a` is within `tolerance` of `b`'s.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int k = 0; k < 3; ++k) {
        if (std::abs(Channel(a, k) - Channel(b, k)) > tolerance)
            return false;
    }
    return true;
}

std::string Hex(std::uint32_t c) {
    std::ostringstream s;
    s << std::hex << (c & 0x00FFFFFFu);
    return s.str();
}

std::uint32_t StripeAt(std::int32_t x) {
    return L::stripeColours[(x / L::stripe) % 2] & 0x00FFFFFFu;
}

class DemoSkin : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        gfx::UseEntryPoints(nullptr);
        menu2::ResetMenuGlobalsForTesting();
        D3D_ClearImageCache();
        saved_scale_ = Shell.ScreenScale;
        Shell.ScreenScale = 1.0;
        tree_.MakeFolder("bmp");
        for (int k = 0; k < 6; ++k) {
            const std::string name = "frame" + std::to_string(k);
            std::ifstream in(testing_support::test_source_dir().parent_path() / "data" / "bmp" /
                                 (name + ".picture.json"),
                             std::ios::binary);
            ASSERT_TRUE(in) << name;
            std::ostringstream text;
            text << in.rdbuf();
            std::string why;
            ASSERT_TRUE(content::draw_picture(text.str(), pictures_[k], why))
                << name << ": " << why;
            ASSERT_TRUE(platform::write_png(tree_.Path() / "bmp" / (name + ".png"),
                                            pictures_[k].width, pictures_[k].height,
                                            pictures_[k].argb, true, &why))
                << why;
        }
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(L::width, L::height);
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        device_ = g_D3DApplication->device;
    }
    void TearDown() override {
        menu2::ResetMenuGlobalsForTesting();
        delete g_D3DApplication;
        D3D_ClearImageCache();
        Shell.ScreenScale = saved_scale_;
    }

    // Draws the sample and reads it back.
    gfx::Image Draw() {
        EXPECT_TRUE(menu2::MissingSkinPictures().empty());
        EXPECT_EQ(menu2::DrawSkinPreview(device_), D3D_OK);
        gfx::Image image;
        EXPECT_EQ(device_->ReadBackBuffer(&image), D3D_OK);
        EXPECT_EQ(image.width, L::width);
        EXPECT_EQ(image.height, L::height);
        return image;
    }

    std::uint32_t Texel(int picture, std::uint32_t u, std::uint32_t v) const {
        const content::picture_t& p = pictures_[picture];
        return p.argb.at(static_cast<std::size_t>(v) * p.width + u);
    }
    static bool Opaque(std::uint32_t argb) { return (argb >> 24) == 0xFFu; }

    // Every opaque texel (u0 + i, v0 + j), 0 <= i < columns, 0 <= j < rows,
    // of `picture` at the screen pixel (x0 + i, y0 + j), within 3 per
    // channel (a failure names the first that is not and the count);
    // returns how many were compared.
    int ExpectTexels(const gfx::Image& image, int picture, std::uint32_t u0, std::uint32_t v0,
                     std::int32_t x0, std::int32_t y0, std::int32_t columns, std::int32_t rows,
                     const std::string& what) const {
        int compared = 0;
        int wrong = 0;
        std::string first;
        for (std::int32_t j = 0; j < rows; ++j) {
            for (std::int32_t i = 0; i < columns; ++i) {
                const std::uint32_t texel = Texel(picture, u0 + i, v0 + j);
                if (!Opaque(texel))
                    continue;
                ++compared;
                const std::uint32_t pixel = image.At(x0 + i, y0 + j);
                if (Near(pixel, texel, 3))
                    continue;
                if (wrong++ == 0) {
                    first = "texel (" + std::to_string(u0 + i) + ", " + std::to_string(v0 + j) +
                            ") of frame" + std::to_string(picture) + " is " + Hex(texel) +
                            ", the pixel (" + std::to_string(x0 + i) + ", " +
                            std::to_string(y0 + j) + ") is " + Hex(pixel);
                }
            }
        }
        EXPECT_EQ(wrong, 0) << what << ": " << wrong << " of " << compared
                            << " texels differ; the first: " << first;
        return compared;
    }

    file_testing::FileTree tree_{"en-US"};
    std::array<content::picture_t, 6> pictures_;
    gfx::Device* device_ = nullptr;
    double saved_scale_ = 1.0;
};

TEST_F(DemoSkin, NothingIsDrawnOutsideTheFrameAndItsSkins) {
    const gfx::Image image = Draw();
    ASSERT_EQ(image.pixels.size(), std::size_t{L::width} * L::height);
    // The frame reaches 15 pixels beyond the content on the top and left
    // and 16 (the panel's last column and row) on the right and bottom.
    const auto left = static_cast<std::int32_t>(L::frameX) - 15;
    const auto top = static_cast<std::int32_t>(L::frameY) - 15;
    const auto right = static_cast<std::int32_t>(L::frameX + L::frameWidth) + 16;
    const auto bottom = static_cast<std::int32_t>(L::frameY + L::frameHeight) + 16;
    int outside = 0;
    for (std::int32_t y = 0; y < static_cast<std::int32_t>(L::height); ++y) {
        for (std::int32_t x = 0; x < static_cast<std::int32_t>(L::width); ++x) {
            if (x >= left && x <= right && y >= top && y <= bottom)
                continue;
            ++outside;
            const std::uint32_t pixel = image.At(x, y) & 0x00FFFFFFu;
            if (pixel != StripeAt(x)) {
                ADD_FAILURE() << "(" << x << ", " << y << ") is " << Hex(pixel)
                              << ", not the stripe " << Hex(StripeAt(x));
                return;
            }
        }
    }
    EXPECT_GT(outside, 20000);
    // The frame's outermost pixels are drawn.
    EXPECT_NE(image.At(left, top) & 0x00FFFFFFu, StripeAt(left));
    EXPECT_NE(image.At(right - 1, bottom - 1) & 0x00FFFFFFu, StripeAt(right - 1));
}

TEST_F(DemoSkin, CornersAndEdgesShowTheirTexelsAtTheFramePixels) {
    const gfx::Image image = Draw();
    const auto fx = static_cast<std::int32_t>(L::frameX);
    const auto fy = static_cast<std::int32_t>(L::frameY);
    const auto w = static_cast<std::int32_t>(L::frameWidth);
    const auto h = static_cast<std::int32_t>(L::frameHeight);
    // The corner and edge pictures are 32 x 32 with 16-pixel quarters and
    // halves; the frame lies 15 pixels before the content and 16 after it,
    // from the content's first and last rows and columns.
    struct Piece {
        const char* what;
        int picture;
        std::uint32_t u0, v0;
        std::int32_t x0, y0, columns, rows;
    };
    const Piece pieces[] = {
        {"top-left corner", 3, 0, 0, fx - 15, fy - 15, 16, 16},
        {"top-right corner", 3, 16, 0, fx + w, fy - 15, 16, 16},
        {"bottom-left corner", 3, 0, 16, fx - 15, fy + h, 16, 16},
        {"bottom-right corner", 3, 16, 16, fx + w, fy + h, 16, 16},
        // Edge rows and columns are alike along the edge; one of them.
        {"left edge", 1, 0, 16, fx - 15, fy + 60, 16, 1},
        {"right edge", 1, 16, 16, fx + w, fy + 60, 16, 1},
        {"top edge", 2, 16, 0, fx + 100, fy - 15, 1, 16},
        {"bottom edge", 2, 16, 16, fx + 100, fy + h, 1, 16},
    };
    for (const Piece& p : pieces) {
        EXPECT_GE(ExpectTexels(image, p.picture, p.u0, p.v0, p.x0, p.y0, p.columns, p.rows, p.what),
                  p.columns * p.rows / 4)
            << p.what << ": too few opaque texels to compare";
    }
}

TEST_F(DemoSkin, ThePanelLiesOverTheBlurredStripes) {
    const gfx::Image image = Draw();
    // A run of the content row y = 200, where only the panel lies over the
    // blurred scene (below the left arrow, left of the down arrow).
    const std::int32_t y = 200;
    const std::int32_t x_first = static_cast<std::int32_t>(L::frameX) + 4;
    const std::int32_t x_last = 136;
    // What a wide stripe becomes: the blur dims a flat area by the weights
    // of its nine copies (centre 0xB2 at full alpha, then four at 0x3F and
    // four at 0x1F blended over it), then the panel (frame0) lies over it.
    const double kept =
        (1.0 - 0xB2 / 255.0) * std::pow(1.0 - 0x3F / 255.0, 4) * std::pow(1.0 - 0x1F / 255.0, 4);
    const std::uint32_t panel = Texel(0, 0, 0);
    const double a = Channel(panel, 3) / 255.0;
    ASSERT_GT(a, 0.2) << "the panel should hide part of the scene";
    ASSERT_LT(a, 0.9) << "the panel should let the blurred scene show through";
    const auto composite = [&](std::uint32_t stripe, int k) {
        return a * Channel(panel, k) + (1.0 - a) * (1.0 - kept) * Channel(stripe, k);
    };
    for (int k = 0; k < 3; ++k) {
        const double bright = composite(L::stripeColours[0], k);
        const double dark = composite(L::stripeColours[1], k);
        int low = 255;
        int high = 0;
        int between = 0;
        int largest_step = 0;
        for (std::int32_t x = x_first; x <= x_last; ++x) {
            const int c = Channel(image.At(x, y), k);
            low = std::min(low, c);
            high = std::max(high, c);
            if (c > std::min(bright, dark) + 6 && c < std::max(bright, dark) - 6)
                ++between;
            if (x > x_first)
                largest_step = std::max(largest_step, std::abs(c - Channel(image.At(x - 1, y), k)));
        }
        SCOPED_TRACE("channel " + std::to_string(k));
        // Each stripe's middle keeps the composite; the edges between them
        // are softened: many pixels in between, no step larger than a third
        // of the jump the panel alone would leave.
        EXPECT_NEAR(std::max(low, high), std::max(bright, dark), 4);
        EXPECT_NEAR(std::min(low, high), std::min(bright, dark), 4);
        const double jump = std::abs(bright - dark);
        if (jump >= 24.0) {
            EXPECT_GE(between, (x_last - x_first) / 3);
            EXPECT_LE(largest_step, jump / 3.0);
        }
    }
    // The stripes outside the frame keep their hard edges.
    EXPECT_EQ(image.At(303, y) & 0x00FFFFFFu, StripeAt(303));
    EXPECT_EQ(image.At(304, y) & 0x00FFFFFFu, StripeAt(304));
    EXPECT_NE(StripeAt(303), StripeAt(304));
}

TEST_F(DemoSkin, ArrowsScrollBarsAndCursorShowTheirPictures) {
    const gfx::Image image = Draw();
    // Arrows: 30 x 30 cuts (one pixel inside each quarter or half), centred
    // on the button: the cut's first column lies at trunc(-15 + 0.5) = -14.
    struct Arrow {
        int picture;
        std::uint32_t left, top;
    };
    const Arrow arrows[4] = {{4, 33, 33}, {5, 1, 1}, {4, 1, 33}, {5, 33, 1}};
    for (int d = 0; d < 4; ++d) {
        const auto cx = static_cast<std::int32_t>(L::arrowX[d]);
        const auto cy = static_cast<std::int32_t>(L::arrowY[d]);
        EXPECT_GE(ExpectTexels(image, arrows[d].picture, arrows[d].left, arrows[d].top, cx - 14,
                               cy - 14, 30, 30, "arrow " + std::to_string(d)),
                  400);
    }

    // The vertical bar's thumb: its body (frame4's upper-right quarter, the
    // same on rows 1 to 30) across the thumb's middle row; the bar's first
    // column lies at trunc(-16 + 0.5) = -15 from its axis.
    const float thumb = L::barLength * L::verticalPage;
    const float start = static_cast<float>(L::verticalPosition) * (L::barLength - thumb) / 100.0f;
    const auto middle = static_cast<std::int32_t>(L::verticalBarY + start + thumb / 2.0f);
    const auto axis = static_cast<std::int32_t>(L::verticalBarX);
    int compared = 0;
    for (std::uint32_t u = 32; u < 64; ++u) {
        const std::uint32_t texel = Texel(4, u, 1);
        bool uniform = Opaque(texel);
        for (std::uint32_t v = 2; v <= 30 && uniform; ++v)
            uniform = Texel(4, u, v) == texel;
        if (!uniform)
            continue;
        const std::int32_t x = axis - 15 + static_cast<std::int32_t>(u - 32);
        EXPECT_TRUE(Near(image.At(x, middle), texel, 3))
            << "vertical thumb column " << u << ": " << Hex(image.At(x, middle)) << " not "
            << Hex(texel);
        // Turned by -pi/2, the horizontal bar's thumb shows the same columns
        // as rows, upwards: column u at the row 15 - (u - 32) from its axis.
        const float hthumb = L::barLength * L::horizontalPage;
        const float hstart =
            static_cast<float>(L::horizontalPosition) * (L::barLength - hthumb) / 100.0f;
        const auto hx = static_cast<std::int32_t>(L::horizontalBarX + hstart + hthumb / 2.0f);
        const std::int32_t hy =
            static_cast<std::int32_t>(L::horizontalBarY) + 15 - static_cast<std::int32_t>(u - 32);
        EXPECT_TRUE(Near(image.At(hx, hy), texel, 3))
            << "horizontal thumb column " << u << ": " << Hex(image.At(hx, hy)) << " not "
            << Hex(texel);
        ++compared;
    }
    EXPECT_GE(compared, 8);

    // The cursor adds its blue (0xA0 at full strength at time 0) over its
    // cell only; the stripes run down, so the column below the cell shows
    // what lies under it.
    const auto cx0 = static_cast<std::int32_t>(L::cursorX);
    const auto cy0 = static_cast<std::int32_t>(L::cursorY);
    const auto cx1 = static_cast<std::int32_t>(L::cursorX + L::cursorWidth);
    const auto cy1 = static_cast<std::int32_t>(L::cursorY + L::cursorHeight);
    const std::int32_t below = cy1 + 8;
    for (std::int32_t x = cx0; x < cx1; x += 7) {
        for (const std::int32_t y : {cy0, (cy0 + cy1) / 2, cy1 - 1}) {
            const std::uint32_t under = image.At(x, below);
            const std::uint32_t pixel = image.At(x, y);
            EXPECT_NEAR(Channel(pixel, 2), Channel(under, 2), 3) << x << ", " << y;
            EXPECT_NEAR(Channel(pixel, 1), Channel(under, 1), 3) << x << ", " << y;
            EXPECT_NEAR(Channel(pixel, 0), std::min(255, Channel(under, 0) + 0xA0), 4)
                << x << ", " << y;
        }
    }
    for (const auto& [x, y] : std::vector<std::array<std::int32_t, 2>>{
             {cx0 - 1, cy0 + 4}, {cx1, cy0 + 4}, {cx0 + 4, cy0 - 1}, {cx0 + 4, cy1}}) {
        EXPECT_LT(Channel(image.At(x, y), 0), 0x90) << "outside the cell at " << x << ", " << y;
    }
}

}  // namespace
