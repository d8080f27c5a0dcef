// A headless picture of the widgets on the OpenGL back end: a solid box, a
// gradient, a frame and a balloon box, a gauge at 0.3 and an image box
// showing a generated 64 x 32 PNG, read back and compared with tolerance.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/shell_state.h"
#include "device/device_owner.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gl_device_fixture.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_image_cache.h"
#include "device/texture/file_texture.h"
#include "device/texture/graphic_scene.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/tables/image_tables.h"
#include "menu/menu2/menu_globals.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"
#include "widget/boxes.h"
#include "widget/font_text.h"
#include "widget/gauges.h"
#include "widget/image_text.h"
#include "widget/menu.h"

namespace {

using namespace tavrin::widget;

// Renders widgets through a real 256 x 128 device and checks them by reading single pixels back
// from the finished picture. The fixture resets the global state the tests share (menu globals,
// image tables, image cache, screen scale), creates the device and clears it to black. Each test
// writes its PNGs and table records into the file tree first, then builds widgets, calls prepare
// and draw on them between BeginScene and EndScene, and reads the back buffer afterwards. Probes
// sit just inside and just outside the expected edges, with colour thresholds instead of exact
// values.
class WidgetPicture : public ::testing::Test {
protected:
    void SetUp() override {
        // The final 0 keeps a video driver already set in the environment; offscreen is only the
        // default.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        gfx::UseEntryPoints(nullptr);
        menu2::ResetMenuGlobalsForTesting();
        // Tables and cached images outlive a fixture. Record id 3 names red.png in two tests and
        // grn.png in another, so data kept from an earlier test could yield the wrong picture.
        tavrin::info::invalidate_tables();
        D3D_ClearImageCache();
        // Saved ahead of the first ASSERT: when one fails here, GoogleTest skips the test body but
        // still runs TearDown, which writes this value back.
        saved_scale_ = Shell.ScreenScale;
        Shell.ScreenScale = 1.0;
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(256, 128);
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        // Valid only after SetDevice has succeeded. The pointer is borrowed from the application
        // object.
        device_ = g_D3DApplication->device;
        // Opaque black is the reference for every "outside" probe, which expects a channel of at
        // most 5.
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
        device_->SetRenderState(D3DRS_LIGHTING, 0);
        // With no depth test, later draws cover earlier ones, so the order of the draw calls
        // decides what is seen.
        device_->SetRenderState(D3DRS_ZENABLE, 0);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Together with the two factors below, this gives source * alpha + target * (1 - alpha).
        // The partly covered pixels of glyph edges therefore mix with what lies beneath them.
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // Multiplies the texture's alpha by the stage's second argument, so both contribute to the
        // blend above.
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    }
    void TearDown() override {
        menu2::ResetMenuGlobalsForTesting();
        tavrin::info::invalidate_tables();
        // The cache is emptied while the device still exists; deleting the application comes after
        // it. The widgets are locals of the test body and are already gone by now.
        D3D_ClearImageCache();
        delete g_D3DApplication;
        Shell.ScreenScale = saved_scale_;
    }
    // The matrix is the identity, so widget coordinates are back buffer pixels and the probes can
    // use them directly. Opacity keeps the context's default.
    static tavrin::draw::context_t Context() {
        tavrin::draw::context_t c;
        c.matrix = tavrin::graphic::identity_matrix();
        c.snap = true;
        return c;
    }
    // The colour is packed as 0xAARRGGBB: 0xFFFF0000 gives 255 here and 0 from Green and Blue. The
    // int result keeps the comparisons with plain literals signed.
    static int Red(D3DCOLOR c) { return static_cast<int>((c >> 16) & 0xFF); }
    static int Green(D3DCOLOR c) { return static_cast<int>((c >> 8) & 0xFF); }
    static int Blue(D3DCOLOR c) { return static_cast<int>(c & 0xFF); }

    // As a member it is built before SetUp and destroyed after TearDown, so the files exist for
    // the whole test.
    file_testing::FileTree tree_{"en-US"};
    // Not owned; it must not be used once TearDown has deleted g_D3DApplication.
    gfx::Device* device_ = nullptr;
    double saved_scale_ = 1.0;
};

TEST_F(WidgetPicture, BoxesGaugeAndImage) {
    const image_testing::Bytes png =
        image_testing::PngBytes(image_testing::Solid(64, 32, 0xFFFF0000u), true);
    tree_.Write("bmp/red.png", std::string(png.begin(), png.end()));
    const image_testing::Bytes balloon =
        image_testing::PngBytes(image_testing::Solid(64, 64, 0xFFFFFFFFu), true);
    tree_.Write("bmp/balloon.png", std::string(balloon.begin(), balloon.end()));
    tavrin::imageinf_t record{};
    record.set_i32_at(0, 3);
    const float nan = std::nanf("");
    record.set_f32_at(8, 0.0f);
    record.set_f32_at(12, 0.0f);
    // NaN for the right and bottom edges leaves the size open. The probes at (191, 111) and (192,
    // 96) expect the box to take the full 64 x 32 of the picture.
    record.set_f32_at(24, nan);
    record.set_f32_at(28, nan);
    // The name field starts at byte 32. The record was zeroed on creation, so the byte after the
    // last letter ends the name.
    record.bytes[32] = 'r';
    record.bytes[33] = 'e';
    record.bytes[34] = 'd';
    gamedata_test::write_table(tree_, "btImage", std::vector<tavrin::imageinf_t>{record});
    // Done after the write and before the image box looks up id 3, so the lookup reads the new
    // file.
    tavrin::info::invalidate_tables();

    auto solid = std::make_shared<solid_box_t>(readable_rect_t{8, 8, 40, 40}, 0xFF00FF00u, 1.0);
    auto gradient = std::make_shared<gradation_box_t>(readable_rect_t{48, 8, 112, 40}, dir_right,
                                                      0xFF0000FFu, 0xFF000000u, 1.0, nan);
    auto frame = std::make_shared<frame_box_t>(readable_rect_t{128, 16, 160, 40});
    auto speech = std::make_shared<balloon_box_t>(readable_rect_t{184, 16, 232, 40});
    auto gauge = std::make_shared<solid_gauge_t>(readable_rect_t{8, 56, 108, 72}, dir_right,
                                                 0xFFFFFFFFu, 1.0);
    gauge->set_value(0.3);
    auto image = std::make_shared<image_box_t>(3, D3DXVECTOR2(128, 80), 1.0, 1.0f);
    ASSERT_NE(image->texture, nullptr);

    const tavrin::draw::context_t context = Context();
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    // The casts give the list one element type. These are plain pointers; the shared pointers
    // above keep the widgets alive through the loop.
    for (tavrin::draw::node_t* node : {static_cast<tavrin::draw::node_t*>(solid.get()),
                                       static_cast<tavrin::draw::node_t*>(gradient.get()),
                                       static_cast<tavrin::draw::node_t*>(frame.get()),
                                       static_cast<tavrin::draw::node_t*>(speech.get()),
                                       static_cast<tavrin::draw::node_t*>(gauge.get()),
                                       static_cast<tavrin::draw::node_t*>(image.get())}) {
        node->prepare(context);
        node->draw(context);
    }
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    gfx::Image picture;
    ASSERT_EQ(device_->ReadBackBuffer(&picture), D3D_OK);
    ASSERT_EQ(picture.width, 256u);

    // The solid box: green inside, black just outside.
    EXPECT_GE(Green(picture.At(8, 8)), 250);
    // Right and bottom edges are exclusive: a box from 8 to 40 fills pixels 8 to 39, and 40 is
    // already background.
    EXPECT_GE(Green(picture.At(39, 39)), 250);
    EXPECT_LE(Green(picture.At(40, 24)), 5);
    EXPECT_LE(Green(picture.At(7, 24)), 5);
    // The gradient: blue at the left edge, fading toward black on the right.
    const int near_left = Blue(picture.At(49, 24));
    const int middle = Blue(picture.At(80, 24));
    const int near_right = Blue(picture.At(110, 24));
    EXPECT_GE(near_left, 240);
    // x = 80 is halfway, (80 - 48) / 64 = 0.5, and half of 255 is about 128. The margin of 16
    // absorbs sampling at pixel centres and rounding.
    EXPECT_NEAR(middle, 128, 16);
    EXPECT_LE(near_right, 16);
    // The gauge at 0.3 of 100 pixels: filled up to x = 38.
    EXPECT_GE(Red(picture.At(37, 64)), 250);
    // 8 + 0.3 * 100 = 38. Pixel 38 itself is not probed, so rounding at the edge cannot fail the
    // test.
    EXPECT_LE(Red(picture.At(39, 64)), 5);
    // The image box: the 64 x 32 picture at (128, 80).
    EXPECT_GE(Red(picture.At(128, 80)), 250);
    EXPECT_GE(Red(picture.At(191, 111)), 250);
    // Red alone would also be high for a plain white quad; low green shows that the picture's own
    // colour arrived.
    EXPECT_LE(Green(picture.At(160, 96)), 5);
    EXPECT_LE(Red(picture.At(192, 96)), 5);
    EXPECT_LE(Red(picture.At(160, 112)), 5);
    // The balloon box drew its white panel around its centre.
    ASSERT_NE(speech->balloon, nullptr);
    // The centre of the box: (184 + 232) / 2 = 208 and (16 + 40) / 2 = 28.
    EXPECT_GE(Green(picture.At(208, 28)), 200);
}

TEST_F(WidgetPicture, ImageFontNumber) {
    const image_testing::Bytes png =
        image_testing::PngBytes(image_testing::Solid(64, 32, 0xFFFF0000u), true);
    tree_.Write("bmp/red.png", std::string(png.begin(), png.end()));
    tavrin::imageinf_t image{};
    image.set_i32_at(0, 3);
    image.set_f32_at(24, 64.0f);
    image.set_f32_at(28, 32.0f);
    image.bytes[32] = 'r';
    image.bytes[33] = 'e';
    image.bytes[34] = 'd';
    gamedata_test::write_table(tree_, "btImage", std::vector<tavrin::imageinf_t>{image});
    // Font 31: every digit the red picture, advance 80 (a gap of 16 units).
    std::vector<tavrin::charcodeinf_t> fonts(2);
    // Both records carry font id 31, and the second continues the digits at 6. For r = 1, i = 3
    // the glyph is 9, stored at byte 4 + 20 * 3 = 64; numbers above 9 are stored as -1.
    for (std::size_t r = 0; r < fonts.size(); ++r) {
        fonts[r].set_i32_at(0, 31);
        for (std::size_t i = 0; i < tavrin::charcodeinf_t::entry_count; ++i) {
            const std::size_t at = 4 + 20 * i;
            const auto glyph = static_cast<std::int32_t>(r * 6 + i);
            fonts[r].set_i32_at(at, glyph > 9 ? -1 : glyph);
            fonts[r].set_i32_at(at + 4, 3);
            fonts[r].set_f32_at(at + 12, 80.0f);
            fonts[r].set_f32_at(at + 16, 64.0f);
        }
    }
    gamedata_test::write_table(tree_, "btChCode", fonts);
    tavrin::info::invalidate_tables();

    // At scale 0.25 the 64 x 32 picture becomes 16 x 8 and the advance of 80 becomes 20. The
    // second digit thus starts at 10 + 20 = 30, leaving 4 empty pixels after the first.
    auto text = std::make_shared<image_text_t>(31, D3DXVECTOR2(10, 20), 1.0, 0.25f);
    text->set_align(-1, -1);
    text->set_round(true);
    // Every digit shows the same picture, so the probes verify placement and spacing, not which
    // digit was chosen.
    text->set_number(12);
    const tavrin::draw::context_t context = Context();
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    text->prepare(context);
    text->draw(context);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    gfx::Image picture;
    ASSERT_EQ(device_->ReadBackBuffer(&picture), D3D_OK);
    // Glyph "1" covers x 10..25, y 20..27; the gap 26..29; glyph "2" 30..45.
    EXPECT_GE(Red(picture.At(11, 21)), 250);
    EXPECT_GE(Red(picture.At(24, 26)), 250);
    EXPECT_LE(Red(picture.At(28, 24)), 5);
    EXPECT_GE(Red(picture.At(31, 24)), 250);
    EXPECT_GE(Red(picture.At(44, 26)), 250);
    EXPECT_LE(Red(picture.At(47, 24)), 5);
    EXPECT_LE(Red(picture.At(20, 29)), 5);
}

TEST_F(WidgetPicture, FontTextEdgesAtTwoSizes) {
    // Must succeed before any text is built; the matching shutdown is at the end of the test.
    ASSERT_TRUE(GDIPLUS::Initialize());
    std::vector<std::shared_ptr<font_text_t>> texts;
    // Rows of 20 and 32 pixels; columns: no edge, shadow, outline, thick
    // outline. White text, red edges.
    for (int row = 0; row < 2; ++row) {
        for (int kind = 0; kind < 4; ++kind) {
            // Cells are 62 x 52 pixels and the grid takes 248 x 104, which fits the back buffer.
            // The inset of 8 leaves room for an edge to spread without entering a neighbouring
            // cell.
            auto text = std::make_shared<font_text_t>(
                row == 0 ? 20 : 32, D3DXVECTOR2(8.0f + 62.0f * kind, 8.0f + 52.0f * row),
                0xFFFFFFFFu, 1.0);
            text->set_align(-1, -1);
            text->set_text(u"H");
            text->edge_kind = kind;
            text->edge_colour = 0xFFFF0000u;
            texts.push_back(text);
        }
    }
    const tavrin::draw::context_t context = Context();
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    for (const auto& text : texts) {
        text->prepare(context);
        text->draw(context);
    }
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    gfx::Image picture;
    ASSERT_EQ(device_->ReadBackBuffer(&picture), D3D_OK);
    // Per cell: white text pixels, and reddish edge pixels (red well above
    // green) only where an edge is drawn.
    for (int row = 0; row < 2; ++row) {
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(std::to_string(row) + "/" + std::to_string(kind));
            int white = 0;
            int red = 0;
            for (int y = 52 * row; y < 52 * row + 52; ++y) {
                for (int x = 62 * kind; x < 62 * kind + 62; ++x) {
                    const D3DCOLOR c = picture.At(x, y);
                    // Pure edge red has no green, so only the text's own pixels count here.
                    white += Green(c) > 200 ? 1 : 0;
                    // White blended over black keeps red and green equal, so a grey (128, 128)
                    // fails 128 < 64 and is not counted. A dimmed edge pixel (100, 0) passes. That
                    // is why the cell without an edge can demand exactly zero.
                    red += Red(c) > 60 && Green(c) < Red(c) / 2 ? 1 : 0;
                }
            }
            EXPECT_GT(white, 20);
            if (kind == 0)
                EXPECT_EQ(red, 0);
            else
                EXPECT_GT(red, 10);
        }
    }
    // Released in reverse order of dependence: the texts first, then the fonts, then the library.
    texts.clear();
    DestroyAllFonts();
    GDIPLUS::Shutdown();
}

}  // namespace

namespace {

// A two-column menu with a heading, a scroll bar and its three buttons over
// the tiled background pattern.
TEST_F(WidgetPicture, MenuWithButtonsOverThePattern) {
    const image_testing::Bytes green =
        image_testing::PngBytes(image_testing::Solid(16, 16, 0xFF00FF00u), true);
    tree_.Write("bmp/grn.png", std::string(green.begin(), green.end()));
    const image_testing::Bytes blue =
        image_testing::PngBytes(image_testing::Solid(8, 8, 0xFF0000FFu), true);
    tree_.Write("bmp/tile.png", std::string(blue.begin(), blue.end()));
    tavrin::imageinf_t record{};
    record.set_i32_at(0, 3);
    const float nan = std::nanf("");
    record.set_f32_at(24, nan);
    record.set_f32_at(28, nan);
    record.bytes[32] = 'g';
    record.bytes[33] = 'r';
    record.bytes[34] = 'n';
    gamedata_test::write_table(tree_, "btImage", std::vector<tavrin::imageinf_t>{record});
    tavrin::info::invalidate_tables();

    auto pattern = std::make_shared<menu::background_pattern_t>();
    // The tile is loaded by file name and needs no image record, unlike the button picture with id
    // 3.
    pattern->texture = tavrin::make_image_texture(tavrin::image_file_path("tile"));
    pattern->width = 8;
    pattern->height = 8;
    // The call returns a reference to a shared slot, so this assignment installs the pattern for
    // menus in general, not for one menu. It is in place before the menu is created and drawn.
    menu::background_pattern() = pattern;

    auto m = menu::menu_t::create(0, 16, true, D3DXVECTOR2(128, 64), 160.0f, 3, 0, 0);
    m->set_heading(u"Items", 0xFFFFFFFFu);
    for (int i = 0; i < 6; ++i)
        m->add_item_with_value(u"row", 0, u"1", 0, 0xFFFFFFFFu, any::CAny::Scalar(1, 1));
    // The 3 is the id of the green picture's record. Each button rectangle here and in the next
    // call measures 12 x 12, for example -12 to 0 by 0 to 12.
    m->add_close_button({3, -1, -1}, {-12, 0, 0, 12});
    m->add_page_buttons({3, -1, -1}, {-12, -6, 0, 6}, {3, -1, -1}, {0, -6, 12, 6});
    const tavrin::draw::context_t context = Context();
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    m->prepare(context);
    m->draw(context);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    gfx::Image picture;
    ASSERT_EQ(device_->ReadBackBuffer(&picture), D3D_OK);

    EXPECT_TRUE(m->list->vBarShown);
    // The pattern fills the view: blue at a cell's right end, away from text.
    const menu2::SGridLayout& l = m->list->GetLayout();
    // Taken from the menu's own layout after drawing, so the probe follows the view if the menu is
    // placed differently.
    const int bx = static_cast<int>(l.view.left) + 70;
    const int by = static_cast<int>(l.view.bottom) - 3;
    EXPECT_GE(Blue(picture.At(bx, by)), 200) << bx << "," << by;
    // The buttons: green squares on the frame.
    for (const menu::aux_button_t* b :
         {m->close_button.get(), m->page_left_button.get(), m->page_right_button.get()}) {
        // get() yields null for a button that was never made; the check stops the test before the
        // quad is read.
        ASSERT_NE(b, nullptr);
        const int cx = static_cast<int>((b->quad.left + b->quad.right) / 2);
        const int cy = static_cast<int>((b->quad.top + b->quad.bottom) / 2);
        // The pattern's blue has no green in it, so a button hidden behind the pattern, or not
        // drawn, fails here.
        EXPECT_GE(Green(picture.At(cx, cy)), 200) << cx << "," << cy;
    }
    // Outside the menu the back buffer stays black.
    EXPECT_LE(Blue(picture.At(2, 2)), 5);
}

}  // namespace
