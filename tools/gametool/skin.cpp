// gametool skin: the standard menu skins drawn headless from the skin
// pictures "frame0".."frame5" the game would load (menu/menu2/skin_preview.h).

#include <ostream>
#include <string>
#include <vector>

#include "base/log.h"
#include "command.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "menu/menu2/skin_preview.h"
#include "platform/path.h"
#include "platform/png_writer.h"
#include "tools/gametool/game_files.h"
#include "tools/screen_kit/shot.h"

namespace gametool {
namespace {

// Draws the preview of the menu skins on a drawing device and writes it as a PNG. The program
// folder is opened before the device and the skin pictures, because the pictures are looked up
// there. After that a single chain of conditions checks the pictures, draws, reads the back buffer
// and writes the file; each step runs only if the one before it succeeded. Wrong arguments return
// 2, a later failure 1.
int skin_draw(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--program-folder"}, "gametool skin draw", parsed, err))
        return 2;
    if (parsed.positional.size() != 1) {
        err << "gametool skin draw: needs OUT.png\n";
        return 2;
    }
    const std::string png = parsed.positional[0];
    open_game_files(parsed.option("--program-folder"));
    using L = menu2::SSkinPreviewLayout;
    if (!screen_kit::open_drawing_device(L::width, L::height, false, false)) {
        err << "gametool skin draw: no drawing device\n";
        delete g_D3DApplication;
        return 1;
    }
    // The loader's failure lines (a picture that does not decode, say) go to
    // stderr.
    SetLogDebuggerOutput(true);
    // Stays 1 unless the last branch is reached, so a new failure branch needs no status of its
    // own.
    int status = 1;
    // Asked before drawing, so that the message can name each absent picture by its number instead
    // of giving a bare error code.
    const std::vector<int> missing = menu2::MissingSkinPictures();
    gfx::Image image;
    if (!missing.empty()) {
        err << "gametool skin draw: cannot load";
        for (const int k : missing)
            err << " \"bmp\\frame" << k << "\"";
        err << " (missing, or not a readable .png or .jpg) from "
            << platform::to_native(platform::program_folder()) << " or its *.pak archives\n";
    } else if (const HRESULT hr = menu2::DrawSkinPreview(g_D3DApplication->device); FAILED(hr)) {
        // The stream belongs to the caller, so it is set back to decimal after the code; otherwise
        // later numbers would come out in hexadecimal.
        err << "gametool skin draw: drawing failed (0x" << std::hex
            << static_cast<std::uint32_t>(hr) << std::dec << ")\n";
    } else if (FAILED(g_D3DApplication->device->ReadBackBuffer(&image))) {
        err << "gametool skin draw: the picture could not be read back\n";
    } else if (std::string why;
               !platform::write_png(png, image.width, image.height, image.pixels, false, &why)) {
        err << "gametool skin draw: " << png << ": " << why << "\n";
    } else {
        out << "wrote " << png << " (" << image.width << "x" << image.height << ")\n";
        status = 0;
    }
    // The branches above all meet here, so the log switch is turned back and the application
    // deleted on success and failure alike.
    SetLogDebuggerOutput(false);
    delete g_D3DApplication;
    return status;
}

const topic_registrar skin_registrar(topic_t{
    "skin",
    "The standard menu skins.",
    {{"draw", "OUT.png [--program-folder DIR]",
      "Draws headless, 320x240, a framed box whose panel lies over the blurred stripes behind "
      "it, a vertical and a horizontal scroll bar, the four arrow buttons and the cursor "
      "highlight, from the skin pictures \"bmp\\frame0\"..\"bmp\\frame5\" found as the game "
      "finds them (loose files first, then the *.pak archives of the program folder), and "
      "writes OUT.png.",
      skin_draw}},
    "draw",
});

}  // namespace
}  // namespace gametool
