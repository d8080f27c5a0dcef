// The screenshot formats, the frame overlay and the software cursor on the
// OpenGL back end, read back within a tolerance for the software renderer.

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cursor.h"
#include "app/frame_overlay.h"
#include "app/screenshot.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "base/files/file_kinds.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/text/d3d_font.h"
#include "platform/image.h"
#include "platform/input_events.h"
#include "platform/path.h"
#include "platform/window.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"
#include "support/log_capture.h"
#include "support/pixel_compare.h"
#include "support/temp_dir.h"

// LeakSanitizer's thread tracer crashes at exit with the software GL
// driver's threads about (as in the other pixel test programs); no leak is
// involved.
extern "C" int __lsan_is_turned_off() {
    // The LeakSanitizer runtime looks this function up by its symbol, so the name and the C
    // linkage must stay. A nonzero result makes it skip the leak check for the whole program, not
    // just for one test.
    return 1;
}

namespace screen_pixels_test {

namespace {

using testing_support::NearRgb;

constexpr D3DCOLOR kBackground = 0xFF203040;

// A file that cannot be opened gives an empty vector and no error, so callers check the size or
// let the decoding fail.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A pointer held in memory: reading returns the stored point and moving overwrites it, so the test
// does not depend on a real mouse.
class PointerAt final : public PointerPort {
public:
    bool Position(POINT* at) override {
        *at = where;
        return true;
    }
    void MoveTo(POINT at) override { where = at; }
    POINT where{0, 0};
};

class ScreenPixels : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 leaves a video driver chosen in the environment in place, while the
        // 1 on the next call forces the documents folder into the temporary directory, so that
        // shots do not land in the user's own.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("XDG_DOCUMENTS_DIR", (documents_.path() / "documents").c_str(), 1);
        InitFileKindTables(u"VelmarchWorks\\orbelle_4_trial");
        ResetShellState();
        Shell.ScreenWidth = 320;
        Shell.ScreenHeight = 200;
        // The content rectangle inside the 320 x 200 back buffer is 320 x 180 with 10 rows left
        // over above and below, which is why rows of a saved shot are 10 less than back-buffer
        // rows.
        ComputeContentRect(320, 200);
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = 320;
        p.BackBufferHeight = 200;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = 1;
        p.EnableAutoDepthStencil = 1;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        device_ = g_D3DApplication->device;
        ASSERT_TRUE(GDIPLUS::Initialize());
    }
    void TearDown() override {
        // Cursor, overlay and fonts are let go while the device still exists; deleting the
        // application object comes after them. Settings and shell state are global and are put
        // back for the next test.
        ResetCursorState();
        ReleaseFrameOverlay();
        DestroyAllFonts();
        GDIPLUS::Shutdown();
        delete g_D3DApplication;
        Settings = ShellSettings{};
        ResetShellState();
    }

    // Left half red, right half blue, a green band across the middle.
    void DrawPattern() {
        // Each clear paints over the one before, so the order matters: red everywhere, then blue
        // from column 160, then green over rows 90 to 109. The rectangles' right and bottom edges
        // are exclusive.
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
        const D3DRECT right{160, 0, 320, 200};
        device_->Clear(1, &right, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
        const D3DRECT band{0, 90, 320, 110};
        device_->Clear(1, &band, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
        ASSERT_EQ(device_->EndScene(), D3D_OK);
    }

    // The saved file's pixels; a packed DIB gets its file header first.
    platform::image Decode(const std::u16string& path, bool dib = false) {
        std::vector<std::uint8_t> bytes = ReadFile(platform::to_native(path));
        // A packed DIB starts at its 40-byte info header, and the decoder is given a BMP file, so
        // the 14-byte file header is built here: the letters BM, the total size, four reserved
        // zero bytes and the offset of the pixels, 14 + 40 = 54. That offset holds as long as no
        // palette or colour masks follow the info header.
        if (dib && bytes.size() >= 40) {
            std::uint32_t size = static_cast<std::uint32_t>(bytes.size()) + 14;
            std::vector<std::uint8_t> header = {'B', 'M'};
            // The size is written lowest byte first, as BMP requires: 0x0002A336 becomes 36 A3 02
            // 00.
            for (int i = 0; i < 4; ++i)
                header.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
            header.insert(header.end(), {0, 0, 0, 0, 54, 0, 0, 0});
            bytes.insert(bytes.begin(), header.begin(), header.end());
        }
        platform::image image;
        std::string error;
        EXPECT_TRUE(platform::decode_image(bytes, &image, &error)) << error;
        return image;
    }

    testing_support::temp_dir documents_;
    gfx::Device* device_ = nullptr;
};

TEST_F(ScreenPixels, EachCaptureFormatSavesTheContentRectangleThatDecodesAgain) {
    DrawPattern();
    struct Case {
        std::int32_t capture_format;
        const char16_t* extension;
        int tolerance;
    };
    // The lossless formats must match exactly; JPEG gets a tolerance of 40 for its compression.
    // The sample points lie well away from the colour edges, where JPEG would smear.
    const Case cases[] = {
        {0, u".bmp", 0}, {1, u".jpg", 40}, {3, u".png", 0}, {4, u".dds", 0}, {6, u".dib", 0},
    };
    for (const Case& c : cases) {
        Settings.CaptureFormat = c.capture_format;
        // An empty path asks SaveScreenshot to make up the name and hand it back, so a fresh
        // string is needed for each format.
        std::u16string path;
        ASSERT_TRUE(SaveScreenshot(&path)) << c.capture_format;
        ASSERT_TRUE(path.ends_with(c.extension)) << c.capture_format;
        EXPECT_NE(path.find(u"\\ss\\"), std::u16string::npos);
        const platform::image image = Decode(path, c.capture_format == 6);
        ASSERT_EQ(image.width, 320u) << c.capture_format;
        ASSERT_EQ(image.height, 180u) << "the content rectangle only";
        EXPECT_TRUE(NearRgb(image.at(20, 20), 0xFFFF0000u, c.tolerance)) << c.capture_format;
        EXPECT_TRUE(NearRgb(image.at(300, 20), 0xFF0000FFu, c.tolerance)) << c.capture_format;
        // The band at back-buffer rows 90..109 is at rows 80..99 of the content.
        EXPECT_TRUE(NearRgb(image.at(100, 85), 0xFF00FF00u, c.tolerance)) << c.capture_format;
    }
}

TEST_F(ScreenPixels, TwoShotsInOneSecondGetTheSecondNameWithACounter) {
    DrawPattern();
    Settings.CaptureFormat = 3;
    std::tm when{};
    // The fields of std::tm count years from 1900 and months from 0, so 126 and 11 mean December
    // 2026 and give 261212 in the name. A fixed time puts both shots in the same second, which the
    // real clock could not promise.
    when.tm_year = 126;
    when.tm_mon = 11;
    when.tm_mday = 12;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 7;
    std::u16string first;
    std::u16string second;
    ASSERT_TRUE(SaveScreenshot(&first, &when));
    // The first file must still be on disk here, since the clash with its name is what brings the
    // (1).
    ASSERT_TRUE(SaveScreenshot(&second, &when));
    EXPECT_TRUE(first.ends_with(u"\\ss\\261212_090507.png"));
    EXPECT_TRUE(second.ends_with(u"\\ss\\261212_090507(1).png"));
    EXPECT_TRUE(std::filesystem::exists(platform::to_native(second)));
}

TEST_F(ScreenPixels, AnUnknownCaptureFormatIsSavedAsPngAndTheValueKept) {
    DrawPattern();
    Settings.CaptureFormat = 5;
    std::u16string path;
    ASSERT_TRUE(SaveScreenshot(&path));
    EXPECT_TRUE(path.ends_with(u".png"));
    // The content is checked as well as the name: a PNG file begins with the byte 0x89 followed by
    // the letters PNG, so byte 1 is P.
    const std::vector<std::uint8_t> bytes = ReadFile(platform::to_native(path));
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes[1], 'P');
    EXPECT_EQ(Settings.CaptureFormat, 5);
}

TEST_F(ScreenPixels, AGivenPathGetsTheExtensionAndIsLeftAsItWas) {
    DrawPattern();
    Settings.CaptureFormat = 0;
    // A path that is not empty is taken as the base name. The extension goes on the file but not
    // into the caller's string, so the caller cannot learn the final name from it, unlike with an
    // empty path.
    const std::u16string base = platform::from_native((documents_.path() / "given").string());
    std::u16string path = base;
    ASSERT_TRUE(SaveScreenshot(&path));
    EXPECT_EQ(path, base);
    EXPECT_TRUE(std::filesystem::exists(documents_.path() / "given.bmp"));
}

TEST_F(ScreenPixels, TheOverlayAndTheSoftwareCursorShowOnATestFrame) {
    file_testing::FileTree tree("en-US");
    // Two opaque yellow cells: shapes 0 and 1.
    std::vector<std::uint32_t> sheet(16 * 8, 0xFFFFFF00u);
    platform::image picture;
    picture.width = 16;
    picture.height = 8;
    picture.argb.assign(sheet.begin(), sheet.end());
    const auto png = image_testing::PngBytes(picture, true);
    tree.Write("bmp/arrow.png", std::string(png.begin(), png.end()));
    // The record splits the 16 x 8 sheet into 8 x 8 cells. Shape 1 takes the second cell, and the
    // hot spot is set at index 1 to go with it.
    CursorRecord record;
    record.image_name = u"arrow";
    record.cell_width = 8;
    record.cell_height = 8;
    record.hot_spots[1] = CursorHotSpot{2, 3};
    const auto table = WriteCursorTable({record});
    tree.Write("data/mainCursor.dat", std::string(table.begin(), table.end()));
    // With the hardware cursor off, UpdateCursor prepares a texture that DrawSoftwareCursor paints
    // into the frame. The settings and both files have to be in place before the table is loaded.
    Settings.HWCursor = 0;
    Settings.CursorImage = 0;
    LoadCursorTable();
    PointerAt pointer;
    pointer.where = POINT{250, 150};
    // The cursor keeps the address of this local object, so it has to live through the update and
    // the drawing below.
    Cursor().pointer = &pointer;
    SetCursorShape(1);
    testing_support::log_capture log;
    ASSERT_TRUE(UpdateCursor(0.0)) << log.text();
    ASSERT_TRUE(Cursor().software_texture) << log.text();

    Shell.OverlayFlag = 1;
    // The scroll lock state is what puts REC at the end of the text's first line. It is switched
    // off again before drawing.
    platform::input::testing::set_scroll_lock(true);
    EXPECT_TRUE(FrameOverlayText().starts_with(u"FPS=")) << "text";
    EXPECT_NE(FrameOverlayText().find(u" REC\n320x200(Win:"), std::u16string::npos);
    platform::input::testing::set_scroll_lock(false);
    EXPECT_EQ(FrameOverlayText().find(u" REC"), std::u16string::npos);

    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
    // The overlay and the cursor draw into the open scene, so both calls stand between BeginScene
    // and EndScene and after the clear, which would wipe them out.
    DrawFrameOverlay();
    DrawSoftwareCursor();
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    gfx::Image image;
    ASSERT_EQ(device_->ReadBackBuffer(&image), D3D_OK);

    // Green text with a black shadow in the content's top-left corner.
    int green = 0;
    // The scan starts at row 10 because the content begins there in the back buffer. The text is
    // judged by counting pixels, since the exact glyph shapes depend on the font; each comparison
    // adds 1 when it holds. The background, with channels of 32, 48 and 64, falls into neither
    // count.
    int shadow = 0;
    for (std::uint32_t y = 10; y < 70; ++y) {
        for (std::uint32_t x = 0; x < 160; ++x) {
            const std::uint32_t p = image.At(x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            green += g > 180 && r < 60 && b < 60;
            shadow += r < 12 && g < 12 && b < 12;
        }
    }
    EXPECT_GT(green, 40);
    EXPECT_GT(shadow, 20);
    EXPECT_TRUE(NearRgb(image.At(100, 150), kBackground, 2)) << "nothing below the overlay";
    // The cursor cell with its hot spot at the pointer.
    EXPECT_TRUE(NearRgb(image.At(250, 150), 0xFFFFFF00u, 10));
    // The pointer at 250, 150 minus the hot spot 2, 3 puts the cell's corner at 248, 147, so the
    // cell covers columns 248 to 255 and rows 147 to 154. The two checks after this one lie just
    // outside opposite corners.
    EXPECT_TRUE(NearRgb(image.At(248, 147), 0xFFFFFF00u, 10));
    EXPECT_TRUE(NearRgb(image.At(247, 147), kBackground, 2));
    EXPECT_TRUE(NearRgb(image.At(256, 155), kBackground, 2));
    EXPECT_EQ(FrameOverlayFontHeight(1280), 13);
    // The height does not follow the width in proportion: four times 1280 only doubles it to 26,
    // and half of 1280 stays at 13.
    EXPECT_EQ(FrameOverlayFontHeight(5120), 26);
    EXPECT_EQ(FrameOverlayFontHeight(640), 13);
}

}  // namespace

}  // namespace screen_pixels_test
