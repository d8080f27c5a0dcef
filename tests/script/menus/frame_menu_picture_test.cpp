// Headless pictures of the frame menus and balloons on the OpenGL back end
// (Mesa's software renderer), read back and compared by colour.

#include <cstdlib>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/cursor.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "base/text/font_descriptions.h"
#include "device/device_owner.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gl_device_fixture.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_image_cache.h"
#include "device/texture/d3d_texture.h"
#include "platform/png_writer.h"
#include "script/frame_menu_picture_fixture.h"
#include "script/menus/balloon.h"
#include "script/menus/frame_menu.h"
#include "script/menus/select_menu.h"
#include "script/scenario_choices.h"
#include "script/scenario_reset.h"
#include "script/state/scenario_state.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"

namespace {

using frame_menu_testing::Channel;
using frame_menu_testing::CountPixels;
using frame_menu_testing::Near;

// Renders menus and balloons with a software renderer, reads the target back and judges single
// pixels or counts of matching pixels in a rectangle. The pieces of a frame get different plain
// colours, so a pixel's colour tells which piece was drawn there. Pictures have to be written
// before SetFrame or LoadDefaultMenuFrame reads them; layout, drawing and reading back follow in
// that order. The choice tests also go through shared scenario and choice state, which they reset
// at both ends.
constexpr D3DCOLOR kRed = 0xFFFF0000u;
constexpr D3DCOLOR kGreen = 0xFF00FF00u;
constexpr D3DCOLOR kBlue = 0xFF0000FFu;
constexpr D3DCOLOR kGrey = 0xFF404040u;
constexpr D3DCOLOR kYellow = 0xFFFFFF00u;
constexpr D3DCOLOR kMagenta = 0xFFFF00FFu;
constexpr D3DCOLOR kCyan = 0xFF00FFFFu;
constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;

// A square picture of four one-colour quarters.
platform::image Quarters(std::uint32_t side, D3DCOLOR tl, D3DCOLOR tr, D3DCOLOR bl, D3DCOLOR br) {
    platform::image image;
    image.width = image.height = side;
    image.argb.resize(std::size_t{side} * side);
    // With a side of 32 the pixel at x 20, y 4 is in the top right quarter, as 4 < 16 and 20 >=
    // 16. An odd side makes the right and bottom parts one pixel larger.
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x)
            image.argb[std::size_t{y} * side + x] =
                y < side / 2 ? (x < side / 2 ? tl : tr) : (x < side / 2 ? bl : br);
    return image;
}

// Adds a temporary program directory for the pictures, and helpers that write them and open framed
// menus of a known size.
class FrameMenuPicture : public frame_menu_testing::PictureTest {
protected:
    void Picture(const std::string& relative, const platform::image& image) {
        const image_testing::Bytes bytes = image_testing::PngBytes(image, true);
        // The string is built from a range, not from a pointer, so zero bytes inside the PNG data
        // are kept.
        tree_.Write(relative, std::string(bytes.begin(), bytes.end()));
    }
    // No separator is added here, so the program path has to end with one.
    std::u16string Path(const std::u16string& relative) const { return tree_.Program() + relative; }
    // A framed menu of `rows` rows of 30 pixels showing `shown`, 160 wide.
    CMenu* Framed(std::int32_t x, std::int32_t y, int rows, int shown) {
        auto* menu = new CMenu();
        // Failures are only recorded here, because an ASSERT cannot leave a function that returns
        // a value.
        EXPECT_EQ(menu->Open(y, 30, nullptr, nullptr, kMenuNoInputLock), menu);
        FontSpec font = (*GetMonospaceFontSpec())[0];
        font.logfont.lfHeight = 16;
        // The font is set before rows are added, because adding a row measures its text.
        EXPECT_EQ(menu->SetFont(font), S_OK);
        for (int i = 0; i < rows; ++i) {
            MenuItem item;
            item.text = u"Row";
            menu->AddItem(item);
        }
        menu->SetFrame(Path(u"bmp\\frame.png").c_str());
        menu->x = x;
        menu->requested_width = 160;
        // Fewer shown rows than added ones make the menu scroll: 4 of 10 rows give a view of 120
        // pixels over 300 of content.
        menu->requested_height = shown * 30;
        // The rectangles follow the position and sizes set above only after this call.
        menu->UpdateLayout();
        return menu;
    }
    // Picture 0 is the background, 1 the sides, 2 the top and bottom edges, 3 the corners and 4
    // the sheet of arrows and thumb. The sides and edges take half of an 8 pixel picture, so they
    // are 4 pixels thick.
    void WriteFrame(D3DCOLOR background) {
        Picture("bmp/frame0.png", image_testing::Solid(8, 8, background));
        Picture("bmp/frame1.png", image_testing::Solid(8, 8, kGreen));
        Picture("bmp/frame2.png", image_testing::Solid(8, 8, kBlue));
        Picture("bmp/frame3.png", image_testing::Solid(8, 8, kRed));
        Picture("bmp/frame4.png", Quarters(32, kYellow, kMagenta, kCyan, kWhite));
    }

    file_testing::FileTree tree_{"en-US"};
};

TEST_F(FrameMenuPicture, ATenRowMenuShowsItsFrameArrowsThumbAndHighlight) {
    WriteFrame(kGrey);
    CMenu* menu = Framed(60, 60, 10, 4);  // content 60..220 x 60..180
    menu->SetFocus();
    menu->MoveCursor(5);  // rows 2..5 show: both arrows
    FrameMenuGlobals().highlight_time = 0.0;
    DrawMenus();
    const gfx::Image image = Read();
    const RECT& c = menu->content_rect;
    // Two pixels outside the content is the middle of the 4 pixel frame, clear of both its
    // borders.
    EXPECT_TRUE(Near(image.At(c.left - 2, c.top - 2), kRed));                 // corner
    EXPECT_TRUE(Near(image.At(c.left - 2, (c.top + c.bottom) / 2), kGreen));  // side
    EXPECT_TRUE(Near(image.At(c.left + 100, c.top - 2), kBlue));              // top edge
    EXPECT_TRUE(Near(image.At(c.right - 10, c.top + 10), kGrey));             // background
    // The selected row (the last one in view) is lit additively in blue.
    const D3DCOLOR lit = image.At(c.right - 10, c.bottom - 10);
    // At time 0 the highlight has full strength, so its blue adds to the grey: 0x40 + 0xA0 = 0xE0,
    // while red and green stay at 0x40.
    EXPECT_TRUE(Near(lit, 0xFF4040E0u, 16)) << std::hex << lit;
    // Up arrow above, down arrow below, the thumb at the right.
    const RECT& up = menu->up_arrow_rect;
    const RECT& down = menu->down_arrow_rect;
    const RECT& thumb = menu->thumb_rect;
    // An absent part has an empty rectangle, and its midpoint would test some unrelated pixel.
    ASSERT_GT(up.right, up.left);
    ASSERT_GT(down.right, down.left);
    ASSERT_GT(thumb.bottom, thumb.top);
    EXPECT_TRUE(Near(image.At((up.left + up.right) / 2, (up.top + up.bottom) / 2), kWhite));
    // The arrows come from the lower half of the sheet, the down arrow from its left quarter and
    // the up arrow from its right one.
    EXPECT_TRUE(Near(image.At((down.left + down.right) / 2, (down.top + down.bottom) / 2), kCyan));
    EXPECT_TRUE(
        Near(image.At((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2), kMagenta));
    // The thumb has an end piece from the upper left quarter and a middle from the upper right
    // one, so yellow near the top and magenta at the centre show that both were used.
    EXPECT_TRUE(Near(image.At((thumb.left + thumb.right) / 2, thumb.top + 2), kYellow));
    // Outside the panel nothing was drawn.
    EXPECT_TRUE(Near(image.At(10, 10), 0xFF000000u, 2));
}

TEST_F(FrameMenuPicture, TheFocusedMenuCoversANewerOne) {
    WriteFrame(kWhite);
    CMenu* older = Framed(40, 40, 3, 3);
    CMenu* newer = Framed(120, 80, 3, 3);
    // The background picture is white, so the frame colour that tints it comes out unchanged.
    older->frame_colour = kRed;
    newer->frame_colour = kBlue;
    // The overlap, away from the texts and the highlight.
    const std::int32_t x = 190;
    // The menus cover 40..200 by 40..130 and 120..280 by 80..170. The point lies in both, but
    // below the first row of either, where the highlight is.
    const std::int32_t y = 120;
    DrawMenus();
    EXPECT_TRUE(Near(Read().At(x, y), kBlue));  // no focus: the newer covers the older
    // The first picture is wiped so that the second reading cannot pass on old pixels.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    older->SetFocus();
    // The first row ends at y 70, so selecting it keeps the highlight off the tested point.
    older->selected = 0;
    UpdateMenus(0.0);
    DrawMenus();
    EXPECT_TRUE(Near(Read().At(x, y), kRed));
}

TEST_F(FrameMenuPicture, BalloonTailsPointUpAndDown) {
    // Cells of 16: the frame cells grey, the tail column green above red.
    platform::image sheet = image_testing::Solid(64, 64, 0xFFC0C0C0u);
    // The last column of the sheet holds the tail: a strip 8 pixels wide in two cells, with
    // transparent pixels on both sides.
    for (std::uint32_t y = 0; y < 32; ++y)
        for (std::uint32_t x = 48; x < 64; ++x)
            sheet.argb[std::size_t{y} * 64 + x] =
                (x >= 52 && x < 60) ? (y < 16 ? kGreen : kRed) : 0x00000000u;
    Picture("bmp/balloon.png", sheet);
    // The width is 40 + 32 = 72, so the balloon spans 44..116 around its point and the tail is
    // probed at x 80.
    BalloonOwner low = CreateCustomBalloon(80, 30, 40, 20, nullptr, nullptr, 0);     // hangs below
    BalloonOwner high = CreateCustomBalloon(240, 200, 40, 20, nullptr, nullptr, 0);  // stands above
    ASSERT_TRUE(low && high);
    // The tail directions tested below depend on these two placements, so the test stops if either
    // differs.
    ASSERT_GT(low->rect.top, 30);
    ASSERT_LT(high->rect.bottom, 200);
    DrawBalloons();
    const gfx::Image image = Read();
    // Tail up: flipped, red nearest the point, green against the balloon.
    EXPECT_TRUE(Near(image.At(80, low->rect.top - 12), kRed));
    // The tail is two cells high and begins about one cell above the balloon, so its second cell
    // lies over the balloon's upper border.
    EXPECT_TRUE(Near(image.At(80, low->rect.top + 5), kGreen));
    EXPECT_TRUE(Near(image.At(80, low->rect.bottom + 8), 0xFF000000u, 2));
    // Tail down: red below the balloon, nothing above it.
    EXPECT_TRUE(Near(image.At(240, high->rect.bottom + 8), kRed));
    EXPECT_TRUE(Near(image.At(240, high->rect.top - 8), 0xFF000000u, 2));
    // The inside.
    EXPECT_TRUE(Near(image.At(low->rect.left + 20, low->rect.top + 20), 0xFFC0C0C0u));
}

TEST_F(FrameMenuPicture, AChoiceOfThreeRowsDrawsTheDisabledRowInItsOwnColour) {
    // Scenario and choice state outlive a test, so leftovers from an earlier one would change the
    // rows.
    ResetScenarioForTesting();
    ResetScenarioChoicesForTesting();
    ChoiceMenuGlobals().choice_callback = ChoiceMenuEvent;
    NewChoiceMenu(3);
    AddChoiceParam(u"Yes", 0, u"");
    // The leading star makes this the disabled row, the one expected in grey blue.
    AddChoiceParam(u"*Never", 1, u"");
    AddChoiceParam(u"Maybe", 2, u"");
    SelectChoice(1, false, 0, {});
    // The choice opens its menu itself and gives it the focus, which is how the test gets hold of
    // it.
    CMenu* menu = FrameMenuGlobals().focused;
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->ItemCount(), 3);
    FrameMenuGlobals().highlight_time = 0.0;
    DrawMenus();
    const gfx::Image image = Read();
    // The limits are loose, as smoothed glyph edges blend with the background; the solid parts of
    // the strokes are enough to pass 10 pixels.
    const auto white = [](D3DCOLOR c) {
        return Channel(c, 16) > 200 && Channel(c, 8) > 200 && Channel(c, 0) > 200;
    };
    const auto grey_blue = [](D3DCOLOR c) {
        return Channel(c, 16) < 60 && Channel(c, 8) > 100 && Channel(c, 8) < 180 &&
               Channel(c, 0) > 200;
    };
    RECT rows[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(menu->GetItemRect(&rows[i], i));
    EXPECT_GT(CountPixels(image, rows[1], grey_blue), 10);
    // Counting the other colour as well shows that the disabled colour neither mixes with the
    // normal one nor carries over to the next row.
    EXPECT_EQ(CountPixels(image, rows[1], white), 0);
    EXPECT_GT(CountPixels(image, rows[2], white), 10);
    EXPECT_EQ(CountPixels(image, rows[2], grey_blue), 0);
    // The menu and its callback are dropped before the scenario state, so nothing is left open for
    // the next test.
    ResetChoiceMenuForTesting();
    ChoiceMenuGlobals() = ChoiceMenuState{};
    ResetScenarioChoicesForTesting();
    ResetScenarioForTesting();
}

// The width of `text` in `font` as its rows lay it out.
std::int32_t TextWidth(D3DFont* font, std::u16string_view text) {
    // The text is passed as a begin and an end pointer, so the view needs no terminating zero.
    std::int32_t width = 0;
    std::int32_t height = 0;
    EXPECT_EQ(D3DFont::GetTextExtent(font->shared.get(), text.data(), text.data() + text.size(),
                                     nullptr, font->flags, &width, &height, nullptr),
              S_OK);
    return width;
}

TEST_F(FrameMenuPicture, TheDefaultFrameIsTheFivePngPicturesOfTheImageKind) {
    for (int n = 0; n < 5; ++n)
        Picture("bmp/frame" + std::to_string(n) + ".png", Quarters(32, kRed, kGreen, kBlue, kGrey));
    // The pictures are read during this call, so they have to be on disk by now.
    LoadDefaultMenuFrame();
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(FrameMenuGlobals().default_frame[n]);
        EXPECT_EQ(FrameMenuGlobals().default_frame[n]->image_width, 32u);
    }
}

TEST_F(FrameMenuPicture, AChoiceWithoutAStyleReadsInTheMessageFontOnItsPanel) {
    // A dark panel background and grey edges, over a light screen (the lamp
    // glow behind the demo's choice).
    Picture("bmp/frame0.png", Quarters(32, 0xFF202040u, 0xFF202040u, 0xFF202040u, 0xFF202040u));
    // Only the edges and the sheet are grey; picture 0 keeps the dark colour on which white text
    // can be told apart.
    for (int n = 1; n < 5; ++n)
        Picture("bmp/frame" + std::to_string(n) + ".png", Quarters(32, kGrey, kGrey, kGrey, kGrey));
    LoadDefaultMenuFrame();
    // The light colour stands in for a bright scene, so a panel that fails to cover it shows up in
    // the counts below.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFF0E0C0u, 1.0f, 0),
              D3D_OK);
    ResetScenarioForTesting();
    ResetScenarioChoicesForTesting();
    ChoiceMenuGlobals().choice_callback = ChoiceMenuEvent;
    AddChoiceParam(u"Climb", 0, u"");
    AddChoiceParam(u"lamp", 1, u"");
    SelectChoice(1, false, 0, {});
    CMenu* menu = FrameMenuGlobals().focused;
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->font);
    // Proportional advances: the glyphs' own widths, not fixed cells that a
    // wide letter overflows into its neighbour's.
    EXPECT_NE(menu->font_description.flags & kFontProportional, 0u);
    // In a font of fixed cells these two widths would be equal.
    EXPECT_LT(TextWidth(menu->font.get(), u"llll"), TextWidth(menu->font.get(), u"mmmm"));
    // The allowance is one pixel a letter for rounding: if one letter measures 14, four must reach
    // at least 52.
    EXPECT_GE(TextWidth(menu->font.get(), u"mmmm"), 4 * TextWidth(menu->font.get(), u"m") - 4);
    DrawMenus();
    const gfx::Image image = Read();
    // White text does not count as light, since its blue differs from 0xC0 by 63 and the tolerance
    // is 24.
    const auto light = [](D3DCOLOR c) { return Near(c, 0xFFF0E0C0u, 24); };
    const auto white = [](D3DCOLOR c) {
        return Channel(c, 16) > 200 && Channel(c, 8) > 200 && Channel(c, 0) > 200;
    };
    // The panel covers the light screen under the rows, and the rows' white
    // text stands on it.
    EXPECT_EQ(CountPixels(image, menu->content_rect, light), 0);
    for (int i = 0; i < 2; ++i) {
        RECT row{};
        ASSERT_TRUE(menu->GetItemRect(&row, i));
        EXPECT_GT(CountPixels(image, row, white), 10) << i;
    }
    // Just outside the panel the screen colour must survive, which shows that the panel did not
    // simply fill the whole target.
    EXPECT_TRUE(Near(image.At(static_cast<std::uint32_t>(menu->panel_rect.left) - 4,
                              static_cast<std::uint32_t>(menu->content_rect.top)),
                     0xFFF0E0C0u, 24));
    ResetChoiceMenuForTesting();
    ChoiceMenuGlobals() = ChoiceMenuState{};
    ResetScenarioChoicesForTesting();
    ResetScenarioForTesting();
}

}  // namespace
