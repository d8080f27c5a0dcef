// gametool menu: draws a grid menu headless on the OpenGL back end and saves
// the picture: three columns of twenty rows with a header row and a header
// column, scrolled, with the cursor highlight, scroll bars, arrows and an
// outlined heading.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/log.h"
#include "command.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/present_rules.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_texture.h"
#include "menu/menu2/grid_menu.h"
#include "menu/menu2/menu_globals.h"
#include "menu/menu2/state_scopes.h"
#include "menu/menu2/widgets.h"
#include "platform/png_writer.h"

namespace gametool {
namespace {

// Renders one fixed grid menu off screen and stores it as a PNG with a log beside it. RunDraw sets
// up the device, the rasteriser and a font in turn, BuildMenu fills the menu, and DrawPicture
// renders it and reads the pixels back. The menu is not passed to DrawPicture: both sides meet in
// the CWidgets singleton, so the menu has to stay alive until the picture is taken. The device is
// reached through the global g_D3DApplication.
const topic_t& Topic();

// A 16 x 16 chrome sheet: light grey with a darker rim, so the scroll bar
// and arrow skins have something to cut (no game files are read).
menu2::SkinTexture MakeChromeSheet() {
    constexpr std::uint32_t kSide = 16;
    // A plain texture in the default pool cannot be locked, so the pixels are written to a system
    // memory twin and UpdateTexture copies them across. Both have the same size and format, as
    // that call requires.
    D3DTexture* texture = nullptr;
    D3DTexture* staging = nullptr;
    if (FAILED(D3D_CreateTexture(kSide, &texture, kSide, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT)))
        return nullptr;
    if (FAILED(D3D_CreateTexture(kSide, &staging, kSide, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM))) {
        texture->Release();
        return nullptr;
    }
    D3DLOCKED_RECT locked{};
    bool ok = SUCCEEDED(staging->texture2d()->LockRect(0, &locked, nullptr, 0));
    if (ok) {
        for (std::uint32_t y = 0; y < kSide; ++y) {
            // Rows are stepped by Pitch, in bytes, which may be larger than the 64 bytes that 16
            // pixels take.
            auto* row =
                reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                 y * static_cast<std::uint32_t>(locked.Pitch));
            for (std::uint32_t x = 0; x < kSide; ++x) {
                // The rim repeats every 8 pixels, making four framed 8 x 8 tiles; the arrows later
                // cut out the first one whole.
                const bool rim = x % 8 == 0 || x % 8 == 7 || y % 8 == 0 || y % 8 == 7;
                row[x] = rim ? 0xFF606870u : 0xFFD0D8E0u;
            }
        }
        staging->texture2d()->UnlockRect(0);
        ok = SUCCEEDED(g_D3DApplication->device->UpdateTexture(staging->texture, texture->texture));
    }
    staging->Release();
    if (!ok) {
        texture->Release();
        return nullptr;
    }
    texture->image_width = texture->image_height = kSide;
    texture->used_width = texture->used_height = kSide;
    // From here the smart pointer owns the texture reference. The failures above return null
    // instead, and BuildMenu then leaves the skins without this sheet.
    return menu2::SkinTexture(texture, smart_ptr::releaser_t{});
}

// The 16-bit label of a number.
std::u16string Label(const char* prefix, int n) {
    const std::string s = prefix + std::to_string(n);
    // Widening char by char is right for ASCII only, which the prefixes and digits are.
    return std::u16string(s.begin(), s.end());
}

std::shared_ptr<menu2::CMenu2> BuildMenu(const menu2::SharedFont& font,
                                         const menu2::SkinTexture& sheet) {
    auto menu =
        std::make_shared<menu2::CMenu2>(D3DXVECTOR2(40, 30), D3DXVECTOR2(480, 240), nullptr);
    menu->font = font;
    menu->fontRequested = true;
    menu->fixedCellHeight = 26.0f;
    menu->headerColumnWidth = 90.0f;
    menu->headerRowHeight = 30.0f;
    menu->SetColumnCount(3);
    for (int c = 0; c < 3; ++c) {
        // AddItem takes no column, so currentColumn selects where the following items go; -1, used
        // further down, selects the header column.
        menu->currentColumn = c;
        menu2::CMenu2Item& header = menu->columns[static_cast<std::size_t>(c)]->header;
        header.text = Label("Column ", c + 1);
        header.itemFlags = menu2::kLabelCentreX;
        header.SetColor(0xFFFFE080u);
        header.outlineColor = 0xFF000000u;
        for (int r = 0; r < 20; ++r) {
            // The test r % 5 == 4 tints the rows labelled 5, 10, 15 and 20, and only the middle
            // column gets the "Item " prefix.
            auto item = std::make_unique<menu2::CMenu2Item>(
                menu2::kLabelCentreX, Label(c == 1 ? "Item " : "", r + 1),
                r % 5 == 4 ? 0xFF80C0FFu : 0xFFFFFFFFu, any::CAny());
            menu->AddItem(std::move(item));
        }
    }
    menu->currentColumn = -1;
    for (int r = 0; r < 20; ++r)
        menu->AddItem(std::make_unique<menu2::CMenu2Item>(menu2::kLabelRight, Label("Row ", r + 1),
                                                          0xFFC0C0C0u, any::CAny()));
    menu->currentColumn = 0;
    // Six rows of 26 units, 156 in all, are scrolled away, so the view starts at the row labelled
    // 7.
    menu->SetScrollTarget(0, 26.0f * 6);
    menu->SetCursor(menu2::Cell{1, 8}, true);
    if (sheet) {
        for (auto& bar : menu->bars)
            bar.skin->texture = sheet;
        for (auto& arrow : menu->arrows) {
            const menu2::SRectF half{0, 0, 8, 8};
            for (auto& image : arrow.skin->images) {
                image.SetImage(sheet, &half);
                // Minus half of the 8 x 8 cut, which centres the image on the arrow's position.
                image.offsetX = image.offsetY = -4.0f;
            }
        }
    }
    return menu;
}

HRESULT DrawPicture(gfx::Image* image) {
    gfx::Device* device = g_D3DApplication->device;
    HRESULT hr = device->BeginScene();
    if (FAILED(hr))
        return hr;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF203048,
                  1.0f, 0);
    {
        // The braces end the state scope before the frame serial advances and the scene closes.
        const menu2::CStateScope2D states(false);
        menu2::CWidgets::GetInstance().Draw();
    }
    menu2::CWidgets::GetInstance().AdvanceFrameSerial();
    hr = device->EndScene();
    if (SUCCEEDED(hr))
        hr = device->PresentEx(0);
    if (SUCCEEDED(hr))
        hr = device->ReadBackBuffer(image);
    return hr;
}

int RunDraw(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1 || args[0].starts_with("--")) {
        const topic_t& topic = Topic();
        return usage_error(topic, topic.verbs[0], err);
    }
    const std::filesystem::path png = args[0];
    const std::filesystem::path log = std::filesystem::path(png).replace_extension(".log");

    // The last argument, 0, keeps a video driver that is already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // An older log is removed first, so that the file describes this run alone.
    std::filesystem::remove(log);
    SetLogFilePath(log.u16string());
    LogEnabled = 1;
    const D3DPRESENT_PARAMETERS p = gfx::WindowedPresentParameters(640, 320);

    // Stays 1 unless the picture is written; the failing branches only print their reason and fall
    // through to the shared teardown.
    int status = 1;
    gfx::Image image;
    std::string why;
    if (!D3D_CreateDirect3D(false) || FAILED(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL))) {
        err << "gametool menu: no device (see " << log.string() << ")\n";
    } else if (!GDIPLUS::Initialize()) {
        err << "gametool menu: no font rasteriser (see " << log.string() << ")\n";
    } else {
        D3D_AddDeviceCallback(RestoreFontTextures, nullptr);
        FontSpec spec{};
        spec.logfont.lfHeight = 18;
        spec.logfont.lfWeight = 400;
        spec.logfont.lfQuality = ANTIALIASED_QUALITY;
        std::u16string(u"DejaVu Sans").copy(spec.logfont.lfFaceName, LF_FACESIZE - 1);
        spec.flags = kFontAsciiPage | kFontProportional;
        D3DFont* raw = nullptr;
        const HRESULT made = D3D_CreateFont(spec, &raw, 0);
        // The deleter is attached before the result is tested, so it may be given a null pointer.
        const menu2::SharedFont font(raw, [](D3DFont* f) {
            if (f)
                f->Release();
        });
        if (FAILED(made)) {
            err << "gametool menu: no font (see " << log.string() << ")\n";
        } else {
            std::shared_ptr<menu2::CMenu2> menu = BuildMenu(font, MakeChromeSheet());
            menu2::CWidgets::GetInstance().Refresh();  // the menu takes the focus
            if (FAILED(DrawPicture(&image))) {
                err << "gametool menu: drawing failed (see " << log.string() << ")\n";
            } else if (!platform::write_png(png, image.width, image.height, image.pixels, false,
                                            &why)) {
                err << "gametool menu: " << png.string() << ": " << why << "\n";
            } else {
                out << "wrote " << png.string() << " (" << image.width << "x" << image.height
                    << "), log " << log.string() << "\n";
                status = 0;
            }
        }
        D3D_RemoveDeviceCallback(RestoreFontTextures, nullptr);
    }
    // The local menu, sheet and font went out of scope with the block above, so those references
    // are gone before the fonts, the rasteriser and lastly the device are taken down.
    DestroyAllFonts();
    GDIPLUS::Shutdown();
    delete g_D3DApplication;
    SetLogFilePath(u"");
    return status;
}

const topic_t& Topic() {
    static const topic_t topic{
        "menu",
        "Grid menus drawn headless (OpenGL back end).",
        {{"draw", "OUT.png",
          "Draws a grid menu of three columns and twenty rows with a header row and column, "
          "scrolled, with its cursor, scroll bars, arrows and an outlined heading, headless, "
          "and saves it as OUT.png (640x320; the log beside it).",
          RunDraw}},
        "draw",
    };
    return topic;
}

const topic_registrar menu_registrar(Topic());

}  // namespace
}  // namespace gametool
