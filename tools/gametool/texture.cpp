// gametool texture: loads a texture the way the game does (file kinds,
// language folders, loose files before the packed archives) and draws it on
// a headless device into a PNG file.

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "base/files/file_kinds.h"
#include "base/files/pak_archive.h"
#include "base/log.h"
#include "command.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/d3dx_texture.h"
#include "platform/event.h"
#include "platform/path.h"
#include "platform/png_writer.h"
#include "tools/gametool/game_files.h"
#include "tools/screen_kit/shot.h"

namespace gametool {
namespace {

// "bmp\effect\NAME" through the effect picture kind, "bmp\NAME" through the
// picture kind (".png", else ".jpg"), anything else below the program folder
// as it stands.
std::u16string TexturePath(const std::string& argument) {
    const std::u16string path = game_path_argument(argument);
    std::int32_t kind = 0;
    std::u16string name = path;
    if (starts_with_no_case(path, u"bmp\\effect\\")) {
        kind = 19;
        name = path.substr(11);
    } else if (starts_with_no_case(path, u"bmp\\")) {
        kind = 17;
        name = path.substr(4);
    }
    return CreateFileName(GetReadKindTable(), kind, name.c_str());
}

// The image's size, read the way the loader reads it; false when the file
// cannot be read or is no image.
bool ImageSize(const std::u16string& path, std::uint32_t* width, std::uint32_t* height) {
    D3DImageBytes bytes;
    std::uint32_t size = 0;
    D3D_LoadTextureFile(bytes, path.c_str(), false, size);
    D3DXIMAGE_INFO info{};
    const bool ok =
        size > 0 && SUCCEEDED(D3DXGetImageInfoFromFileInMemory(bytes.data, size, &info));
    bytes.Release();
    *width = info.Width;
    *height = info.Height;
    return ok;
}

int DrawTexture(const std::u16string& path, const std::filesystem::path& png, std::ostream& out,
                std::ostream& err) {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!ImageSize(path, &width, &height)) {
        err << "gametool texture draw: \"" << platform::to_native(path)
            << "\" is missing or not a readable image\n";
        return 1;
    }
    if (!screen_kit::open_drawing_device(width, height, true, false)) {
        err << "gametool texture draw: no drawing device\n";
        return 1;
    }
    gfx::Device* device = g_D3DApplication->device;
    // The loader's failure lines (a file that does not decode, say) go to
    // stderr.
    SetLogDebuggerOutput(true);
    D3DTexture* texture = nullptr;
    const HRESULT hr =
        D3D_LoadTexture(path.c_str(), &texture, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT);
    int status = 1;
    if (FAILED(hr) || !texture || !texture->texture) {
        err << "gametool texture draw: \"" << platform::to_native(path)
            << "\" did not make a texture\n";
    } else {
        // The texels as they are, alpha included.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        device->BeginScene();
        const RECT all = {0, 0, static_cast<std::int32_t>(width),
                          static_cast<std::int32_t>(height)};
        const HRESULT drawn = texture->DrawRect(all, nullptr, 0xFFFFFFFFu, 0.0f);
        device->EndScene();
        gfx::Image image;
        std::string why;
        if (FAILED(drawn) || FAILED(device->ReadBackBuffer(&image))) {
            err << "gametool texture draw: drawing failed\n";
        } else if (!platform::write_png(png, image.width, image.height, image.pixels, true, &why)) {
            err << "gametool texture draw: " << png.string() << ": " << why << "\n";
        } else {
            out << "wrote " << png.string() << " (" << image.width << "x" << image.height << ", "
                << D3D_FormatName(texture->format, nullptr) << ")\n";
            status = 0;
        }
    }
    if (texture)
        texture->Release();
    device->SetTexture(0, nullptr);
    SetLogDebuggerOutput(false);
    delete g_D3DApplication;
    return status;
}

int texture_draw(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--program-folder"}, "gametool texture draw", parsed, err))
        return 2;
    const std::vector<std::string>& positional = parsed.positional;
    const std::string& program_folder = parsed.option("--program-folder");
    if (positional.size() != 2) {
        err << "gametool texture draw: needs PATH and OUT.png\n";
        return 2;
    }
    open_game_files(program_folder);
    return DrawTexture(TexturePath(positional[0]), positional[1], out, err);
}

const topic_registrar texture_registrar(topic_t{
    "texture",
    "Textures as the game loads them.",
    {{"draw", "PATH OUT.png [--program-folder DIR]",
      "Loads the texture PATH (\"bmp\\NAME\" and \"bmp\\effect\\NAME\" through their file "
      "kinds, anything else below the program folder; loose files first, then the *.pak "
      "archives of the program folder) and draws it headless into OUT.png at its own size.",
      texture_draw}},
    "draw",
});

}  // namespace
}  // namespace gametool
