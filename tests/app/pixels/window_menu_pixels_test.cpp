// The main menu's bar and a popup on the OpenGL back end, read back within
// a tolerance for the software renderer.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/settings.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "app/window_fakes.h"
#include "app/window_menu.h"
#include "app/window_menu_draw.h"
#include "base/files/file_kinds.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/text/d3d_font.h"
#include "platform/path.h"
#include "support/temp_dir.h"

// LeakSanitizer is turned off for this program in screen_pixels_test.cpp.

namespace {

constexpr D3DCOLOR kBackground = 0xFF203040u;
constexpr std::uint32_t kFace = 0xFFF0F0F0u;
constexpr std::uint32_t kHighlight = 0xFF3399FFu;

// Compares blue, green and red one by one; the loop ends before bit 24, so alpha is ignored. One
// channel beyond the tolerance is enough to fail.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int x = static_cast<int>((a >> shift) & 0xFF);
        const int y = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(x - y) > tolerance)
            return false;
    }
    return true;
}

// The plain mean of the three channels: the face colour gives 240 and the highlight (51 + 153 +
// 255) / 3 = 153. The thresholds in the test rely on these values.
int Grey(std::uint32_t p) {
    return static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
}

class WindowMenuPixels : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ResetShellState();
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = 320;
        p.BackBufferHeight = 200;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = 1;
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        device_ = g_D3DApplication->device;
        ASSERT_TRUE(GDIPLUS::Initialize());
    }
    // The menu font and the other fonts are released before the device they were drawn with is
    // deleted.
    void TearDown() override {
        ReleaseMenuFont();
        DestroyAllFonts();
        GDIPLUS::Shutdown();
        delete g_D3DApplication;
        ResetShellState();
    }
    gfx::Device* device_ = nullptr;
};

TEST_F(WindowMenuPixels, TheBarAndAPopupShowTheCheckTheGreyItemAndTheHighlight) {
    // The ampersand marks the access key's letter and the tab divides the caption from the
    // shortcut text. Rows keep the order of appending, separators included, so the popup's rows
    // are 0 Settings, 1 separator, 2 Fast Forward, 3 Re-Reading and 4 More.
    WindowMenu menu;
    menu.AppendSubmenu(u"&File").AppendItem(41003, u"E&xit");
    WindowMenu& options = menu.AppendSubmenu(u"&Options");
    options.AppendItem(41050, u"&Settings");
    options.AppendSeparator();
    options.AppendItem(41017, u"&Fast Forward Mode\tF3");
    options.AppendItem(41019, u"&Re-Reading\tF5");
    options.AppendSubmenu(u"More").AppendItem(1, u"One");
    // Both calls go to the top menu and find the items inside the Options submenu by their command
    // number.
    menu.Check(41017, true);
    menu.Gray(41019, true);

    // The layout is computed once and then used both for drawing and for choosing the sample
    // points. Passing the real text measure ties the rectangles to the font, so the test takes its
    // positions from them and not from fixed columns.
    const MenuLayout bar = LayoutMenuBar(menu, 320, MenuTextWidthOf);
    ASSERT_EQ(bar.rows.size(), 2u);
    EXPECT_GT(bar.rows[0].rect.right, 14) << "the bar measured its texts";
    const RECT& under = bar.rows[1].rect;
    // The popup hangs from the lower left corner of its bar item, and the third argument is the
    // area it is laid out in, here the whole back buffer.
    const MenuLayout popup = LayoutMenuPopup(options, POINT{under.left, under.bottom},
                                             RECT{0, 0, 320, 200}, MenuTextWidthOf);
    ASSERT_EQ(popup.rows.size(), 5u);
    EXPECT_EQ(popup.RowAt(options, popup.rows[1].rect.left + 5, popup.rows[1].rect.top + 2), -1)
        << "separators are no row";

    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
    // The last argument is the index of the lit row: item 1 of the bar and row 0 of the popup. The
    // popup is drawn second, over the game's picture below the bar.
    ASSERT_TRUE(DrawMenuBar(menu, bar, 1));
    ASSERT_TRUE(DrawMenuPopup(options, popup, 0));
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    gfx::Image image;
    ASSERT_EQ(device_->ReadBackBuffer(&image), D3D_OK);

    // The bar's face at its empty right end; the game below it untouched.
    EXPECT_TRUE(Near(image.At(310, 8), kFace, 3));
    EXPECT_TRUE(Near(image.At(310, 30), kBackground, 2));
    // Dark text in the first bar item, the highlighted second item.
    int dark = 0;
    for (std::int32_t y = 2; y < 17; ++y)
        for (std::int32_t x = bar.rows[0].rect.left; x < bar.rows[0].rect.right; ++x)
            dark +=
                Grey(image.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))) < 80;
    EXPECT_GT(dark, 10);
    // The sample sits one pixel inside the item's corner, where the caption does not reach, so it
    // shows the pure highlight colour.
    EXPECT_TRUE(Near(image.At(static_cast<std::uint32_t>(under.left + 1), 1), kHighlight, 3));

    // The popup's first row lit, the check mark on the third row, the grey
    // item's text grey and never black.
    const RECT& first = popup.rows[0].rect;
    EXPECT_TRUE(Near(image.At(static_cast<std::uint32_t>(first.right - 3),
                              static_cast<std::uint32_t>(first.top + 2)),
                     kHighlight, 3));
    const RECT& checked = popup.rows[2].rect;
    const std::uint32_t mark =
        image.At(static_cast<std::uint32_t>(checked.left + 10),
                 static_cast<std::uint32_t>((checked.top + checked.bottom) / 2));
    // The point is 10 pixels in from the row's left edge at half its height, so it has to fall on
    // the check mark itself. Moving or resizing the mark means moving this point too.
    EXPECT_LT(Grey(mark), 40) << std::hex << mark;
    const RECT& grey = popup.rows[3].rect;
    int grey_text = 0;
    int black_text = 0;
    for (std::int32_t y = grey.top; y < grey.bottom; ++y) {
        for (std::int32_t x = grey.left; x < grey.right; ++x) {
            const int g =
                Grey(image.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
            // Text counts as grey between 100 and 200, below the face's 240 and above black. The
            // highlight's mean of 153 would fall into the same range, so the result means
            // something only while this row is not lit, which the corner check after the loop
            // makes sure of.
            grey_text += g > 100 && g < 200;
            black_text += g < 60;
        }
    }
    EXPECT_GT(grey_text, 10);
    EXPECT_EQ(black_text, 0);
    EXPECT_TRUE(Near(image.At(static_cast<std::uint32_t>(grey.left + 3),
                              static_cast<std::uint32_t>(grey.top + 2)),
                     kFace, 3));
}

}  // namespace

namespace {

// The upload of a saved shot, on the device that keeps its pixels.
class ShotUpload : public WindowMenuPixels {
protected:
    // The base class has to run first: it resets the shell state and creates the device, and the
    // fake neighbours are installed on top of that.
    void SetUp() override {
        WindowMenuPixels::SetUp();
        setenv("XDG_DOCUMENTS_DIR", (documents_.path() / "documents").c_str(), 1);
        InitFileKindTables(u"VelmarchWorks\\orbelle_4_trial");
        neighbours_.Install();
    }
    void TearDown() override {
        // Hooks and ports are reset before the base class takes the device down and before
        // neighbours_ is destroyed with the fixture, so that nothing global still leads to it.
        ShellHooks() = ShellHookSet{};
        ResetPortsForTesting();
        Settings = ShellSettings{};
        WindowMenuPixels::TearDown();
    }
    testing_support::temp_dir documents_;
    window_testing::FakeNeighbours neighbours_;
};

TEST_F(ShotUpload, ASavedShotGoesToTheUploadDialogWithItsPath) {
    Settings.ConnectNetwork = 1;
    // The scenario flag stays set for both commands, so the network setting is the one thing that
    // differs between them.
    neighbours_.scenario.flags = 1u << 13;
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    // The whole path runs from the menu command: the frame just drawn is saved, and the name of
    // the file is handed to the dialog, which the fake records instead of opening.
    HandleMainCommand(nullptr, kCmdSaveAndUploadScreenshot, 0);
    ASSERT_EQ(neighbours_.dialogs.opened, (std::vector<std::u16string>{u"142"}));
    EXPECT_TRUE(neighbours_.dialogs.uploaded.ends_with(u".png"));
    EXPECT_TRUE(std::filesystem::exists(platform::to_native(neighbours_.dialogs.uploaded)));
    // Without the network, saved but not uploaded.
    Settings.ConnectNetwork = 0;
    HandleMainCommand(nullptr, kCmdSaveAndUploadScreenshot, 0);
    // The count is still 1 from the first command, so no second dialog came. The sound appears
    // twice in the list, so it goes with the saving and not with the upload.
    EXPECT_EQ(neighbours_.dialogs.opened.size(), 1u);
    EXPECT_EQ(neighbours_.sounds, (std::vector<std::u16string>{u"se005", u"se005"}));
}

}  // namespace
