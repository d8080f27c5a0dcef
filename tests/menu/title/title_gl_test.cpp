// A headless picture of a title on the OpenGL back end: an item with a drop
// shadow, a hovered item glowing and a shadowed item fading in, read back and
// compared with tolerance.

#include <cmath>
#include <numbers>
#include <optional>

#include <gtest/gtest.h>

#include "device/device_owner.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gl_device_fixture.h"
#include "device/texture/d3d_image_cache.h"
#include "menu/title/title_records.h"
#include "menu/title/title_screen.h"
#include "platform/path.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"
#include "support/log_capture.h"

namespace {

// Draws with a real device into a window of 64 x 48 and checks single pixels. With scale 1.0 and a
// game area starting at 0, 0, an item's offset in its record is its pixel position in the picture.
class TitlePicture : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before the device is made. The last argument 0 keeps a driver that the
        // environment already names.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        gfx::UseEntryPoints(nullptr);
        D3D_ClearImageCache();
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(64, 48);
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        device_ = g_D3DApplication->device;
        // Only the ports for scale and areas are filled. A test here that needs sounds, scripts or
        // messages has to set theirs as well.
        TitlePorts ports;
        ports.screen_scale = [] { return 1.0; };
        ports.game_area = [] { return RECT{0, 0, 64, 48}; };
        ports.screen_rect = [] { return RECT{0, 0, 64, 48}; };
        screen_.emplace(std::move(ports));
    }
    void TearDown() override {
        // The screen and the cached images go before the application that holds the device, so
        // nothing made on the device is released after it.
        screen_.reset();
        D3D_ClearImageCache();
        delete g_D3DApplication;
    }
    // The picture is 32 x 32, larger than the 20 x 12 cells cut from it, so a cell never reaches
    // the picture's edge.
    void WritePicture(const std::string& name, std::uint32_t argb) {
        const image_testing::Bytes bytes =
            image_testing::PngBytes(image_testing::Solid(32, 32, argb), true);
        tree_.Write("bmp/title/" + name, std::string(bytes.begin(), bytes.end()));
        platform::invalidate_path_cache();
    }
    // Uses EXPECT because ASSERT returns without a value, which a function returning an image
    // cannot do. A failed read is recorded and the image is still returned.
    gfx::Image Read() {
        gfx::Image image;
        EXPECT_EQ(device_->ReadBackBuffer(&image), D3D_OK);
        return image;
    }
    // A D3DCOLOR holds alpha, red, green and blue from the top byte down, so 0xFF00FF00 is opaque
    // green.
    static int Red(D3DCOLOR c) { return static_cast<int>((c >> 16) & 0xFF); }
    static int Green(D3DCOLOR c) { return static_cast<int>((c >> 8) & 0xFF); }
    static int Blue(D3DCOLOR c) { return static_cast<int>(c & 0xFF); }

    file_testing::FileTree tree_{"en-US"};
    testing_support::log_capture log_;
    gfx::Device* device_ = nullptr;
    std::optional<TitleScreen> screen_;
};

// The first item covers x 4 to 24 and y 4 to 16, the second x 36 to 56 and y 24 to 36, so they
// don't overlap and each is measured alone.
TEST_F(TitlePicture, AShadowedItemAndAGlowingHoveredItem) {
    WritePicture("green.png", 0xFF00FF00u);
    WritePicture("white.png", 0xFFFFFFFFu);
    TitleItemRecord shadowed;
    shadowed.images = {"green.png", "*", "*"};
    shadowed.style = 1;
    shadowed.cell_width = 20;
    shadowed.cell_height = 12;
    shadowed.offset_x = 4;
    shadowed.offset_y = 4;
    shadowed.script = shadowed.label = "*";
    // A copy, so both share the cell size; the style goes back to 0, which leaves this one without
    // a shadow.
    TitleItemRecord hovered = shadowed;
    hovered.images = {"green.png", "white.png", "*"};
    hovered.style = 0;
    hovered.offset_x = 36;
    hovered.offset_y = 24;
    const std::vector<std::uint8_t> items = WriteTitleItemRecords({shadowed, hovered});
    tree_.Write("data/items.dat", std::string(items.begin(), items.end()));
    platform::invalidate_path_cache();

    screen_->InitTitle();
    screen_->BeginAddTitleItem();
    ASSERT_TRUE(screen_->_AddTitleItem(u"items", -1, u""));
    screen_->EndAddTitleItem();
    ASSERT_EQ(screen_->State()->items.size(), 2u);
    // Set by hand after EndAddTitleItem, which resets the hovered index to -1. No pointer or clock
    // takes part, so the glow stands at one known strength.
    screen_->State()->hovered = 1;
    screen_->State()->hover_time = std::numbers::pi / 9.0;  // |cos 3t| = 0.5

    // A middle grey lets both effects show: a shadow can darken it and a glow can brighten it.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    screen_->DrawTitle();
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    const gfx::Image image = Read();
    // Stops here if the read failed, before pixels of an empty image are asked for.
    ASSERT_EQ(image.width, 64u);

    // The green item over the grey ground.
    EXPECT_NEAR(Green(image.At(14, 10)), 255, 4);
    EXPECT_NEAR(Red(image.At(14, 10)), 0, 4);
    // Its shadow: the grey times 0.625, right of it and below it.
    EXPECT_NEAR(Red(image.At(26, 12)), 80, 6);
    EXPECT_NEAR(Red(image.At(14, 18)), 80, 6);
    // Outside the shadow: the grey.
    EXPECT_NEAR(Red(image.At(26, 6)), 128, 4);
    EXPECT_NEAR(Red(image.At(2, 18)), 128, 4);
    // The hovered item: its white hover image at half alpha over the grey.
    EXPECT_NEAR(Red(image.At(46, 30)), 191, 8);
    EXPECT_NEAR(Blue(image.At(46, 30)), 191, 8);
    EXPECT_NEAR(Green(image.At(46, 30)), 191, 8);
}

// A shadowed item fading in by its alpha: nothing of it, shadow included,
// at the start; the shadow half as deep as the full one half way; the full
// 0.625 at the end.
TEST_F(TitlePicture, AShadowFadesInWithItsItem) {
    WritePicture("green.png", 0xFF00FF00u);
    TitleItemRecord shadowed;
    shadowed.images = {"green.png", "*", "*"};
    shadowed.style = 1;
    shadowed.cell_width = 20;
    shadowed.cell_height = 12;
    shadowed.offset_x = 4;
    shadowed.offset_y = 4;
    shadowed.script = shadowed.label = "*";
    const std::vector<std::uint8_t> items = WriteTitleItemRecords({shadowed});
    tree_.Write("data/items.dat", std::string(items.begin(), items.end()));
    platform::invalidate_path_cache();
    screen_->InitTitle();
    screen_->BeginAddTitleItem();
    ASSERT_TRUE(screen_->_AddTitleItem(u"items", -1, u""));
    screen_->EndAddTitleItem();
    ASSERT_EQ(screen_->State()->items.size(), 1u);
    TitleItem& item = *screen_->State()->items[0];
    TitleAnimRecord fade;
    fade.id = item.id;
    fade.flags = 1;
    fade.duration = 1.0f;
    fade.type = kTitleAnimColour;
    // Curve 1 is linear, and reverse runs the progress from 1 down to 0. The alpha of 0 in p thus
    // acts in full at the start and no longer at the end, so the item fades in.
    fade.curve = 1;
    fade.reverse = 1;
    fade.p = {1.0f, 1.0f, 1.0f, 0.0f};

    struct Case {
        float elapsed;
        int shadow;  // the grey 128 under the shadow
        int item;    // green over the grey
    };
    // Half way the shadow takes half of its 0.375: 128 * (1 - 0.1875) = 104. The item is 0.5 * 255
    // + 0.5 * 128 = 191.5, which is green over the bare ground; over the darkened 104 it would be
    // about 180.
    for (const Case& c : {Case{0.0f, 128, 128}, Case{0.5f, 104, 191}, Case{1.0f, 80, 255}}) {
        SCOPED_TRACE(c.elapsed);
        // The elapsed time is set directly and the animation replaced in each round, so no frame
        // clock takes part and no round depends on the one before.
        fade.elapsed = c.elapsed;
        item.anims = {fade};
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080u, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
        screen_->DrawTitle();
        ASSERT_EQ(device_->EndScene(), D3D_OK);
        const gfx::Image image = Read();
        EXPECT_NEAR(Red(image.At(26, 12)), c.shadow, 6) << "the shadow right of the item";
        EXPECT_NEAR(Red(image.At(14, 18)), c.shadow, 6) << "the shadow below it";
        EXPECT_NEAR(Green(image.At(14, 10)), c.item, 6) << "the item";
        EXPECT_NEAR(Red(image.At(26, 6)), 128, 4) << "the ground beside them";
    }
}

}  // namespace
