// Headless pictures of the save window, the load window and the system menu
// on the OpenGL back end (SDL offscreen, Mesa), compared with tolerance.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "device/gfx/backend.h"
#include "device/gl_device_fixture.h"
#include "menu/menu2/state_scopes.h"
#include "menu/system/save_load_fixture.h"
#include "menu/system/save_load_window.h"
#include "menu/system/system_menu.h"

// LeakSanitizer reports a few hundred bytes allocated wholly inside the
// software GL driver once some of these pictures are drawn (no frame of this
// program's own code is on those stacks). As in the other pixel test
// programs the leak check is off here; the windows' own allocations are
// checked by the menu tests on the recording device.
extern "C" int __lsan_is_turned_off() {
    return 1;
}

namespace {

using namespace menu2;
using save_load_testing::SaveLoadWindowTest;

int Red(D3DCOLOR c) {
    return static_cast<int>((c >> 16) & 0xFF);
}
int Green(D3DCOLOR c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
int Blue(D3DCOLOR c) {
    return static_cast<int>(c & 0xFF);
}

class SaveLoadPicture : public SaveLoadWindowTest {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        SaveLoadWindowTest::SetUp();
        // The same 1280 x 720 screen on the OpenGL back end.
        delete g_D3DApplication;
        gfx::UseEntryPoints(nullptr);
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(1280, 720);
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        Picture("thumbnail_empty", 16, 9, 0xFF404040u);
    }
    gfx::Image Draw() {
        gfx::Device* device = g_D3DApplication->device;
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                                0xFF000000u, 1.0f, 0),
                  D3D_OK);
        {
            const CStateScope2D states(false);
            CWidgets::GetInstance().Draw();
        }
        CWidgets::GetInstance().AdvanceFrameSerial();
        gfx::Image image;
        EXPECT_EQ(device->ReadBackBuffer(&image), D3D_OK);
        return image;
    }
    // True when some pixel of [x0, x1) x [y0, y1) is within `tolerance` of
    // `colour` in every channel.
    static bool Near(const gfx::Image& image, int x0, int y0, int x1, int y1, D3DCOLOR colour,
                     int tolerance) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const D3DCOLOR c =
                    image.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
                if (std::abs(Red(c) - Red(colour)) <= tolerance &&
                    std::abs(Green(c) - Green(colour)) <= tolerance &&
                    std::abs(Blue(c) - Blue(colour)) <= tolerance)
                    return true;
            }
        return false;
    }
    static D3DCOLOR At(const gfx::Image& image, int x, int y) {
        return image.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    }
};

TEST_F(SaveLoadPicture, TheSaveWindowOnItsFirstPage) {
    StandardFolder();
    auto save = OpenSave();
    ASSERT_NE(save, nullptr);
    save->SwitchPage(0);
    const gfx::Image image = Draw();
    ASSERT_EQ(image.width, 1280u);
    // The divider between the columns in the save colour.
    EXPECT_TRUE(Near(image, 703, 300, 707, 301, kSaveLoadSaveLines, 12));
    // A row top line.
    EXPECT_TRUE(Near(image, 300, 224, 301, 227, kSaveLoadSaveLines, 12));
    // Slot 0's thumbnail (green) and slot 3's empty picture (grey).
    const D3DCOLOR thumb = At(image, 255 + 276 + 83, 115 + 8 + 47);
    EXPECT_NEAR(Red(thumb), 0x20, 12);
    EXPECT_NEAR(Green(thumb), 0xA0, 12);
    EXPECT_NEAR(Blue(thumb), 0x40, 12);
    const D3DCOLOR empty = At(image, 255 + 276 + 83, 115 + 330 + 8 + 47);
    EXPECT_NEAR(Red(empty), 0x40, 12);
    EXPECT_NEAR(Green(empty), 0x40, 12);
    // The open page's tab: 0x6400FFA0 added to black.
    const D3DCOLOR tab = At(image, 333, 84);
    EXPECT_LE(Red(tab), 8);
    EXPECT_NEAR(Green(tab), 100, 12);
    EXPECT_NEAR(Blue(tab), 63, 12);
    // The next tab has no fill.
    const D3DCOLOR other = At(image, 333 + 82, 84);
    EXPECT_LE(Green(other), 8);
    // Text lines of the cells ("No data" of slot 1) are bright.
    EXPECT_TRUE(Near(image, 255 + 30, 115 + 110, 255 + 270, 115 + 220, 0xFFC0FFC0u, 40));
}

TEST_F(SaveLoadPicture, TheLoadWindowOnTheAutosavePage) {
    StandardFolder();
    auto load = OpenLoad();
    ASSERT_NE(load, nullptr);
    load->SwitchPage(10);
    const gfx::Image image = Draw();
    EXPECT_TRUE(Near(image, 703, 300, 707, 301, kSaveLoadLoadLines, 12));
    // 100 and 104 have thumbnails; 105 is empty and shows the empty picture.
    for (const int row : {0, 4}) {
        const D3DCOLOR thumb = At(image, 255 + 276 + 83, 115 + 110 * row + 8 + 47);
        EXPECT_NEAR(Green(thumb), 0xA0, 12) << row;
    }
    const D3DCOLOR empty = At(image, 255 + 450 + 276 + 83, 115 + 8 + 47);
    EXPECT_NEAR(Red(empty), 0x40, 12);
    EXPECT_NEAR(Green(empty), 0x40, 12);
    // The "Auto" tab (page 10 of 12: 68 pixels each) is filled.
    const D3DCOLOR tab = At(image, 330 + 68 * 10 + 3, 84);
    EXPECT_NEAR(Green(tab), 100, 12);
}

TEST_F(SaveLoadPicture, TheSystemMenuShowsSevenEntriesOneGreyed) {
    SetSystemFlag(kFlagSaveEnable, false);
    ASSERT_TRUE(flows_->OpenSystemMenu());
    const gfx::Image image = Draw();
    // Rows with text, grouped into entries, and each entry's brightest red.
    std::vector<int> brightest;
    bool in_entry = false;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        int row_max = 0;
        for (std::uint32_t x = 0; x < image.width; ++x)
            row_max = std::max(row_max, Red(image.At(x, y)));
        if (row_max > 60) {
            if (!in_entry)
                brightest.push_back(0);
            in_entry = true;
            brightest.back() = std::max(brightest.back(), row_max);
        } else {
            in_entry = false;
        }
    }
    ASSERT_EQ(brightest.size(), 7u);
    EXPECT_NEAR(brightest[0], 0x80, 16);  // "Save", greyed
    for (std::size_t i = 1; i < 7; ++i)
        EXPECT_GT(brightest[i], 200) << i;
}

TEST_F(SaveLoadPicture, ADragOverTheBinShowsTheHalfAlphaCopy) {
    StandardFolder();
    Picture("bin", 40, 40, 0xFFFF0000u);
    auto load = OpenLoad();
    ASSERT_NE(load, nullptr);
    load->SwitchPage(0);
    auto grid = load->page_grid(0);
    grid->BringToFront();
    // Slot 3 pressed near its right edge, then carried onto the bin.
    SPointerCapture capture;
    capture.onCell = true;
    capture.pressedCell = Cell{0, 3};
    grid->capture = capture;
    pointer_x_ = 650;
    pointer_y_ = 470;
    MouseButton(0, true);
    load->UpdateSaveLoadWindow(0.0);
    pointer_x_ = 680;
    load->UpdateSaveLoadWindow(0.0);
    ASSERT_TRUE(load->Dragging());
    EXPECT_FLOAT_EQ(load->bin_x(), 1191.0f);
    EXPECT_FLOAT_EQ(load->bin_y(), 637.0f);
    pointer_x_ = 1211;
    pointer_y_ = 657;
    load->UpdateSaveLoadWindow(0.0);
    EXPECT_EQ(shapes_.back(), 2);

    const gfx::Image image = Draw();
    // The copy's dark fill over the bin: red 255 x (1 - 0xA0 / 255).
    EXPECT_NEAR(Red(At(image, 1211, 638)), 95, 16);
    // Its empty thumbnail at half alpha: 0x40 over black gives 0x20.
    const D3DCOLOR thumb = At(image, 1100, 660);
    EXPECT_NEAR(Red(thumb), 0x20, 10);
    EXPECT_NEAR(Green(thumb), 0x20, 10);
    // Over the bin the thumbnail mixes with the darkened red.
    const D3DCOLOR mixed = At(image, 1211, 660);
    EXPECT_NEAR(Red(mixed), 80, 16);
    EXPECT_NEAR(Green(mixed), 0x20, 10);
    // The slot's own cell is still drawn in the grid.
    EXPECT_NEAR(Green(At(image, 255 + 276 + 83, 115 + 8 + 47)), 0xA0, 12);
    MouseButton(0, false);
}

}  // namespace
