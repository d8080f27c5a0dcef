// gametool text: draws a text with its tags through the device layer's fonts
// on the OpenGL back end, headless, and saves the picture.

#include <cstdlib>
#include <filesystem>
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
#include "platform/codepage.h"
#include "platform/png_writer.h"

namespace gametool {
namespace {

// Draws one text with the game's font code on an off-screen device and writes the result as a PNG
// file. ParseArguments turns the command line into a TextOptions, and RunDraw then sets up the
// log, device, rasteriser, icon sheet and font in that order. DrawPicture draws with them and
// reads the picture back. The icon and drawing steps reach the device through the global
// g_D3DApplication, so they must run between SetDevice and the delete at the end of RunDraw. Wrong
// arguments return 2 before any of this is set up; later failures return 1.
struct TextOptions {
    std::u16string text;
    std::filesystem::path png;
    std::filesystem::path log;
    std::filesystem::path icons;
    std::u16string face = u"DejaVu Sans";
    // In pixels. RunDraw passes it negated as the font height, and DrawPicture takes half of it as
    // the margin.
    std::int32_t height = 48;
    // Icon cell size in pixels, used for the built-in sheet and for an icon file alike.
    std::uint32_t cell = 16;
    std::uint32_t charset = 0;
    // This and picture_height are the size the device is created with.
    std::uint32_t width = 640;
    std::uint32_t picture_height = 160;
};

// Accepts the text only if strtoul uses up all of it and the value lies in low..high; otherwise
// *out keeps its old value. "48x" stops at the x and fails, and "-1" wraps to the largest unsigned
// long and fails the upper limit. Empty text needs its own test, since strtoul would leave end at
// the terminator and give 0.
bool ParseNumber(const std::string& text, std::uint32_t low, std::uint32_t high,
                 std::uint32_t* out) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < low || value > high)
        return false;
    *out = static_cast<std::uint32_t>(value);
    return true;
}

// Reads TEXT OUT.png and the options; a reason in `why` when they are wrong.
std::optional<TextOptions> ParseArguments(const std::vector<std::string>& args, std::string* why) {
    TextOptions o;
    std::vector<std::string> plain;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option in last place has no value, so it matches none of the branches below and ends
        // up reported as an unexpected argument.
        const bool has_value = i + 1 < args.size();
        // Only the height goes through n, because its field is signed while ParseNumber writes an
        // unsigned value.
        std::uint32_t n = 0;
        if (a == "--log" && has_value) {
            o.log = args[++i];
        } else if (a == "--icons" && has_value) {
            o.icons = args[++i];
        } else if (a == "--face" && has_value) {
            const auto face = platform::utf8_to_utf16(args[++i], true);
            // LF_FACESIZE counts the terminator, so a name may fill at most one unit less. The
            // copy into the LOGFONT in RunDraw relies on this to keep the whole name.
            if (!face || face->size() >= LF_FACESIZE) {
                *why = "face name not UTF-8 or longer than 31 units";
                return std::nullopt;
            }
            o.face = *face;
        } else if (a == "--height" && has_value) {
            if (!ParseNumber(args[++i], 4, 256, &n)) {
                *why = "height must be 4..256";
                return std::nullopt;
            }
            o.height = static_cast<std::int32_t>(n);
        } else if (a == "--cell" && has_value) {
            if (!ParseNumber(args[++i], 1, 1024, &o.cell)) {
                *why = "cell must be 1..1024";
                return std::nullopt;
            }
        } else if (a == "--charset" && has_value) {
            if (!ParseNumber(args[++i], 0, 255, &o.charset)) {
                *why = "charset must be 0..255";
                return std::nullopt;
            }
        } else if (a == "--size" && has_value) {
            const std::string size = args[++i];
            const std::size_t x = size.find('x');
            // "800x600" splits at index 3 into "800" and "600". A second x stays in the right half
            // and fails as a number. The search result is tested first, so substr never sees npos.
            if (x == std::string::npos || !ParseNumber(size.substr(0, x), 16, 4096, &o.width) ||
                !ParseNumber(size.substr(x + 1), 16, 4096, &o.picture_height)) {
                *why = "size must be WIDTHxHEIGHT, 16..4096 each";
                return std::nullopt;
            }
        } else if (a.starts_with("--")) {
            *why = "unexpected argument \"" + a + "\"";
            return std::nullopt;
        } else {
            plain.push_back(a);
        }
    }
    if (plain.size() != 2) {
        *why = "needs TEXT OUT.png";
        return std::nullopt;
    }
    const auto text = platform::utf8_to_utf16(plain[0], true);
    if (!text) {
        *why = "the text is not UTF-8";
        return std::nullopt;
    }
    o.text = *text;
    o.png = plain[1];
    // Without --log the log lies beside the picture: "out/a.png" gives "out/a.log".
    if (o.log.empty())
        o.log = std::filesystem::path(o.png).replace_extension(".log");
    return o;
}

// A built-in sheet of 4 by 4 icons of `cell` pixels: a coloured disc with a
// light rim in each cell, on transparent black.
bool UseBuiltInIcons(std::uint32_t cell) {
    // Cells of 16 pixels make a sheet of 64 by 64.
    const std::uint32_t side = cell * 4;
    D3DTexture* texture = nullptr;
    D3DTexture* staging = nullptr;
    if (FAILED(D3D_CreateTexture(side, &texture, side, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT)))
        return false;
    // A texture in the default pool is not meant to be locked, so the pixels are written into this
    // system-memory copy and moved over with UpdateTexture.
    if (FAILED(D3D_CreateTexture(side, &staging, side, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM))) {
        texture->Release();
        return false;
    }
    static const D3DCOLOR kColours[4] = {0xFFE04040, 0xFF40C040, 0xFF4080F0, 0xFFF0C020};
    D3DLOCKED_RECT locked{};
    bool ok = SUCCEEDED(staging->texture2d()->LockRect(0, &locked, nullptr, 0));
    if (ok) {
        const float radius = static_cast<float>(cell) * 0.45f;
        for (std::uint32_t y = 0; y < side; ++y) {
            // Pitch is in bytes and may be larger than side * 4, so the row is found with byte
            // arithmetic before the cast to pixels.
            auto* row =
                reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                 y * static_cast<std::uint32_t>(locked.Pitch));
            for (std::uint32_t x = 0; x < side; ++x) {
                // Measured from the pixel's centre to the cell's centre, which keeps the disc
                // symmetric: with 16-pixel cells dx runs from -7.5 to 7.5.
                const float dx = static_cast<float>(x % cell) + 0.5f - static_cast<float>(cell) / 2;
                const float dy = static_cast<float>(y % cell) + 0.5f - static_cast<float>(cell) / 2;
                const float d2 = dx * dx + dy * dy;
                // Cells count row by row. With 16-pixel cells, x = 20 and y = 40 lie in column 1
                // of row 2, which is index 9 and colour 1. As there are four columns and four
                // colours, each column has a single colour.
                const std::uint32_t index = (y / cell) * 4 + x / cell;
                D3DCOLOR c = 0;
                // Squared distances save the square root. For 16-pixel cells the radius is 7.2, so
                // pixels from 5.7 to 7.2 away from the centre form the white rim, nearer ones take
                // the colour and farther ones stay transparent.
                if (d2 <= radius * radius)
                    c = d2 >= (radius - 1.5f) * (radius - 1.5f) ? 0xFFFFFFFF : kColours[index % 4];
                row[x] = c;
            }
        }
        staging->texture2d()->UnlockRect(0);
        ok = SUCCEEDED(g_D3DApplication->device->UpdateTexture(staging->texture, texture->texture));
    }
    // The staging copy is finished with whether or not the upload worked. The texture is released
    // here only on failure; on success it goes into the record for AssignUserIcon.
    staging->Release();
    if (!ok) {
        texture->Release();
        return false;
    }
    D3DFont_UserIcon record;
    record.texture = texture;
    record.cells_across = 4;
    record.cells_down = 4;
    record.cell_size = cell;
    AssignUserIcon(record);
    return true;
}

// The sheet of an image file, divided into cells of `cell` pixels.
bool UseIconFile(const std::filesystem::path& file, std::uint32_t cell) {
    D3DFont_UserIcon sheet(file.u16string().c_str(), cell);
    // Noted before the sheet is handed over, so the result does not depend on what AssignUserIcon
    // does with it. The sheet is assigned even when no texture was loaded.
    const bool loaded = sheet.texture != nullptr;
    AssignUserIcon(sheet);
    return loaded;
}

// The states of 2D text: glyph alpha times vertex colour, blended over the
// picture.
void SetTextStates(gfx::Device* device) {
    // The picture keeps (1 - alpha) of its colour and the text adds alpha of its own, so the clear
    // colour shows through the soft edges of glyphs.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    // With culling off, quads are drawn whichever way their corners wind.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

// Draws the text on a cleared picture and reads it back.
HRESULT DrawPicture(const TextOptions& o, D3DFont* font, gfx::Image* image) {
    gfx::Device* device = g_D3DApplication->device;
    // A failure here returns at once because no scene is open yet; from here on the code always
    // reaches EndScene.
    HRESULT hr = device->BeginScene();
    if (FAILED(hr))
        return hr;
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203048, 1.0f, 0);
    SetTextStates(device);
    // A height of 48 starts the text 24 pixels from the left and the top.
    const std::int32_t margin = o.height / 2;
    hr = D3DFont::Draw(font->shared.get(), margin, margin, nullptr, 0, o.text.data(),
                       o.text.data() + o.text.size(), &font->scale, font->flags, font->colour,
                       &font->pending_colour, &font->current_colour, &font->user_icon);
    // The scene is closed even if drawing failed, and the drawing error then wins over the result
    // of EndScene.
    const HRESULT ended = device->EndScene();
    if (SUCCEEDED(hr))
        hr = ended;
    if (SUCCEEDED(hr))
        hr = device->PresentEx(0);
    // Read back only after a successful present, so an image is filled in only when all the
    // earlier steps worked.
    if (SUCCEEDED(hr))
        hr = device->ReadBackBuffer(image);
    return hr;
}

int RunDraw(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string why;
    const std::optional<TextOptions> parsed = ParseArguments(args, &why);
    if (!parsed) {
        err << "gametool text: " << why << "\n";
        return 2;
    }
    const TextOptions& o = *parsed;

    // Headless unless the caller chose a video driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Must come before the log is pointed at this path, so that the file holds the lines of this
    // run alone.
    std::filesystem::remove(o.log);
    SetLogFilePath(o.log.u16string());
    LogEnabled = 1;

    const D3DPRESENT_PARAMETERS p = gfx::WindowedPresentParameters(o.width, o.picture_height);

    // Stays a failure until the branch that has written the PNG sets it to 0, so the error
    // branches need only print their message.
    int status = 1;
    D3DFont* font = nullptr;
    gfx::Image image;
    // The order of the tests matters: the Direct3D object comes first, then its device, and the
    // rasteriser is started only once both exist.
    if (!D3D_CreateDirect3D(false) || FAILED(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL))) {
        err << "gametool text: no device (see " << o.log.string() << ")\n";
    } else if (!GDIPLUS::Initialize()) {
        err << "gametool text: no font rasteriser (see " << o.log.string() << ")\n";
    } else {
        // Registered only in this branch and removed at its end, while the device still exists.
        D3D_AddDeviceCallback(RestoreFontTextures, nullptr);
        FontSpec spec{};
        // A negative lfHeight asks for the height of the characters themselves instead of the line
        // cell, so 48 is passed as -48.
        spec.logfont.lfHeight = -o.height;
        spec.logfont.lfWeight = 400;
        spec.logfont.lfQuality = ANTIALIASED_QUALITY;
        spec.logfont.lfCharSet = static_cast<std::uint8_t>(o.charset);
        // spec starts zeroed and at most LF_FACESIZE - 1 units are copied, so the name stays
        // terminated.
        o.face.copy(spec.logfont.lfFaceName, LF_FACESIZE - 1);
        // ASCII page, proportional, rotation tags allowed.
        spec.flags = kFontAsciiPage | kFontProportional | kFontRotationTags;
        // A missing sheet is only a warning: the text is still drawn and the command can still
        // return 0.
        if (!(o.icons.empty() ? UseBuiltInIcons(o.cell) : UseIconFile(o.icons, o.cell)))
            err << "gametool text: no icon sheet; icons are left out\n";
        if (FAILED(D3D_CreateFont(spec, &font, 0))) {
            err << "gametool text: no font (see " << o.log.string() << ")\n";
        } else if (FAILED(DrawPicture(o, font, &image))) {
            err << "gametool text: drawing failed (see " << o.log.string() << ")\n";
        } else if (!platform::write_png(o.png, image.width, image.height, image.pixels, false,
                                        &why)) {
            err << "gametool text: " << o.png.string() << ": " << why << "\n";
        } else {
            out << "wrote " << o.png.string() << " (" << image.width << "x" << image.height
                << "), log " << o.log.string() << "\n";
            status = 0;
        }
        D3D_RemoveDeviceCallback(RestoreFontTextures, nullptr);
    }
    // Every path after the argument check comes through here, so font may still be null. Fonts go
    // first, then the rasteriser, and the device last, since font textures live on it.
    if (font)
        font->Release();
    DestroyAllFonts();
    GDIPLUS::Shutdown();
    delete g_D3DApplication;
    SetLogFilePath(u"");
    return status;
}

const topic_registrar text_registrar(topic_t{
    "text",
    "Text drawn with the device layer's fonts (OpenGL back end).",
    {{"draw",
      "TEXT OUT.png [--face NAME] [--height PIXELS] [--charset N] [--size WxH] "
      "[--icons FILE.png [--cell PIXELS]] [--log FILE]",
      "Draws TEXT with its colour \"[AARRGGBB]\", icon \"{index}\" and rotation "
      "\"<angle:x,y>\" tags headless and saves it as OUT.png (DejaVu Sans 48 by default; a "
      "built-in 4x4 icon sheet unless FILE.png is given). Fonts of character set 0 draw only "
      "ASCII; another character set adds the glyph cache for other characters.",
      RunDraw}},
    "draw",
});

}  // namespace
}  // namespace gametool
