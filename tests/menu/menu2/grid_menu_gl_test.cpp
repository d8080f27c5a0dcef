// Headless pictures of a grid menu on the OpenGL back end: the cursor
// highlight, labels, the outlined heading and the header column's clip.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gl_device_fixture.h"
#include "device/text/d3d_font.h"
#include "menu/menu2/grid_menu.h"
#include "menu/menu2/item_label.h"
#include "menu/menu2/menu_globals.h"
#include "menu/menu2/state_scopes.h"

namespace {

using namespace menu2;

// D3DCOLOR is 0xAARRGGBB, so 0xFF336699 gives red 0x33, green 0x66 and blue 0x99.
int Red(D3DCOLOR c) {
    return static_cast<int>((c >> 16) & 0xFF);
}
int Green(D3DCOLOR c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
int Blue(D3DCOLOR c) {
    return static_cast<int>(c & 0xFF);
}

// Renders a real menu through CWidgets into a 320 x 200 back buffer and looks at the pixels. A
// test calls Build, adjusts the menu if it needs to, and then Draw, which returns the finished
// picture.
class GridPicture : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver that is already set in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        gfx::UseEntryPoints(nullptr);
        ResetMenuGlobalsForTesting();
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(320, 200);
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        device_ = g_D3DApplication->device;
        // GDI+ has to be running before the font is created.
        ASSERT_TRUE(GDIPLUS::Initialize());
        FontSpec spec{};
        spec.logfont.lfHeight = 18;
        spec.logfont.lfWeight = 400;
        spec.logfont.lfQuality = ANTIALIASED_QUALITY;
        // copy writes no terminator; the zero-initialised spec supplies it, and the limit keeps
        // the last element free for it.
        std::u16string(u"DejaVu Sans").copy(spec.logfont.lfFaceName, LF_FACESIZE - 1);
        spec.flags = kFontAsciiPage | kFontProportional;
        D3DFont* raw = nullptr;
        ASSERT_EQ(D3D_CreateFont(spec, &raw, 0), S_OK);
        font_ = SharedFont(raw, [](D3DFont* f) { f->Release(); });
    }
    // Goes from users to owners: the menu and the font reference are dropped before the remaining
    // fonts, and the application that owns the device goes last.
    void TearDown() override {
        menu_.reset();
        font_.reset();
        ResetMenuGlobalsForTesting();
        DestroyAllFonts();
        GDIPLUS::Shutdown();
        delete g_D3DApplication;
    }
    // A menu at (20, 40), 280 x 120, 24-pixel cells, two columns of five
    // rows, a 60-pixel header column and a 30-pixel header row.
    void Build() {
        // 150 is the 30-pixel header row plus five rows of 24, and the 220 pixels beside the
        // header column give two columns of 110.
        menu_ = std::make_shared<CMenu2>(D3DXVECTOR2(20, 40), D3DXVECTOR2(280, 150), nullptr);
        menu_->font = font_;
        // Marks the font as already asked for, so the menu keeps the one given here.
        menu_->fontRequested = true;
        // Without a frame, the pixels inside the menu come only from cells, headers and the
        // cursor.
        menu_->showFrame = false;
        menu_->fixedCellHeight = 24.0f;
        menu_->headerColumnWidth = 60.0f;
        menu_->headerRowHeight = 30.0f;
        menu_->SetColumnCount(2);
        for (int c = 0; c < 2; ++c) {
            menu_->currentColumn = c;
            for (int r = 0; r < 5; ++r)
                menu_->AddItem(std::make_unique<CMenu2Item>(
                    0, std::u16string(r == 0 ? u"IIII" : u""), 0xFFFFFFFFu, any::CAny()));
        }
        // Only row 2 of the header column has a label, and the body cells beside it are empty, so
        // any text spilling over would show.
        menu_->currentColumn = -1;
        for (int r = 0; r < 5; ++r) {
            menu_->AddItem(std::make_unique<CMenu2Item>(
                0, std::u16string(r == 2 ? u"WWWWWWWWWWWWWWWW" : u""), 0xFFFFFFFFu, any::CAny()));
        }
        menu_->currentColumn = 0;
        CMenu2Item& heading = menu_->columns[0]->header;
        heading.text = u"HHHH";
        heading.outlineColor = 0xFF000000u;
        CWidgets::GetInstance().Refresh();
    }
    // Clears colour, depth and stencil first, so a second picture in the same test holds nothing
    // of the first.
    gfx::Image Draw(D3DCOLOR background) {
        EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                                 background, 1.0f, 0),
                  D3D_OK);
        {
            // The 2D states last only for this block and are gone before the buffer is read back.
            const CStateScope2D states(false);
            CWidgets::GetInstance().Draw();
        }
        CWidgets::GetInstance().AdvanceFrameSerial();
        gfx::Image image;
        EXPECT_EQ(device_->ReadBackBuffer(&image), D3D_OK);
        return image;
    }
    // The largest red value in [x0, x1) x [y0, y1).
    static int Brightest(const gfx::Image& image, int x0, int y0, int x1, int y1) {
        int best = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x)
                best = std::max(best, Red(image.At(static_cast<std::uint32_t>(x),
                                                   static_cast<std::uint32_t>(y))));
        }
        return best;
    }
    // The counterpart of Brightest, on the green channel. An empty area gives 255 here and 0
    // there.
    static int Darkest(const gfx::Image& image, int x0, int y0, int x1, int y1) {
        int best = 255;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x)
                best = std::min(best, Green(image.At(static_cast<std::uint32_t>(x),
                                                     static_cast<std::uint32_t>(y))));
        }
        return best;
    }

    // Borrowed from g_D3DApplication, and valid until TearDown deletes that.
    gfx::Device* device_ = nullptr;
    SharedFont font_;
    std::shared_ptr<CMenu2> menu_;
};

TEST_F(GridPicture, TheCursorCellGlowsBlueAndLabelsAreDrawnInTheirCells) {
    Build();
    menu_->SetCursor(Cell{1, 1}, false);
    const gfx::Image image = Draw(0xFF000000u);
    // Cells start at x 80 (header column 60) and y 70 (header row 30); 110
    // wide. The cursor cell (1, 1): x 190..300, y 94..118.
    const D3DCOLOR lit = image.At(250, 106);
    // The sampled cell has an empty label, so its colour is the highlight's alone.
    EXPECT_NEAR(Blue(lit), 0xA0, 12);
    EXPECT_LE(Red(lit), 8);
    EXPECT_LE(Blue(image.At(130, 106)), 8);  // cell (0, 1): not the cursor
    // The labels of row 0 are white; the empty rows stay black.
    EXPECT_GT(Brightest(image, 80, 70, 190, 94), 200);
    EXPECT_GT(Brightest(image, 190, 70, 300, 94), 200);
    EXPECT_LT(Brightest(image, 80, 118, 190, 142), 8);
}

TEST_F(GridPicture, TheHeaderColumnLabelStaysInsideItsColumn) {
    Build();
    const gfx::Image image = Draw(0xFF000000u);
    // Header-column row 2: y 118..142; the label is far wider than 60 pixels.
    EXPECT_GT(Brightest(image, 20, 118, 80, 142), 200);
    // The same rows to the right of the header column: a bright pixel here would be the label
    // escaping its clip.
    EXPECT_LT(Brightest(image, 80, 118, 300, 142), 8);
}

// The background is mid-grey, 0x80, so that both white letters and a dark outline stand out from
// it.
TEST_F(GridPicture, TheHeadingIsOutlinedInDarkAroundItsLetters) {
    Build();
    const gfx::Image outlined = Draw(0xFF808080u);
    EXPECT_GT(Brightest(outlined, 80, 40, 190, 70), 200);
    EXPECT_LT(Darkest(outlined, 80, 40, 190, 70), 0x70);
    menu_->columns[0]->header.outlineColor = 0;
    const gfx::Image plain = Draw(0xFF808080u);
    // White letters can only lighten the grey at their smoothed edges, so without an outline
    // nothing falls clearly below the background.
    EXPECT_GE(Darkest(plain, 80, 40, 190, 70), 0x78);
}

}  // namespace
