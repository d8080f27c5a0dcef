// gametool device: draws a small test frame through the device layer on the
// OpenGL back end and saves it, with the log of the "[Direct3D]" section.

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "base/log.h"
#include "command.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/present_rules.h"
#include "device/test_frame.h"
#include "platform/png_writer.h"

namespace gametool {
namespace {

int run_demo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::filesystem::path png;
    std::filesystem::path log;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--log" && i + 1 < args.size()) {
            log = args[++i];
        } else if (png.empty() && !args[i].starts_with("--")) {
            png = args[i];
        } else {
            err << "gametool device demo: unexpected argument \"" << args[i] << "\"\n";
            return 2;
        }
    }
    if (png.empty()) {
        err << "gametool device demo: needs OUT.png\n";
        return 2;
    }
    if (log.empty())
        log = std::filesystem::path(png).replace_extension(".log");

    // Headless unless the caller chose a video driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::filesystem::remove(log);
    SetLogFilePath(log.u16string());
    LogEnabled = 1;
    LogPrintfW(u"\r\n[Direct3D]");

    int status = 1;
    const D3DPRESENT_PARAMETERS p =
        gfx::WindowedPresentParameters(kTestFrameWidth, kTestFrameHeight);
    gfx::Image image;
    bool have_device = false;
    if (!D3D_CreateDirect3D(false)) {
        err << "gametool device demo: no Direct3D object (see " << log.string() << ")\n";
    } else if (FAILED(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL))) {
        err << "gametool device demo: no device (see " << log.string() << ")\n";
    } else {
        have_device = true;
        // The start-up video-memory report follows the device report.
        D3D_DispInfo();
    }
    if (!have_device) {
        // Reported above.
    } else if (FAILED(DrawTestFrame(g_D3DApplication->device)) ||
               FAILED(g_D3DApplication->device->PresentEx(0)) ||
               FAILED(g_D3DApplication->device->ReadBackBuffer(&image))) {
        err << "gametool device demo: drawing failed\n";
    } else {
        std::string why;
        if (!platform::write_png(png, image.width, image.height, image.pixels, false, &why)) {
            err << "gametool device demo: " << png.string() << ": " << why << "\n";
        } else {
            out << "wrote " << png.string() << " (" << image.width << "x" << image.height
                << "), log " << log.string() << "\n";
            status = 0;
        }
    }
    delete g_D3DApplication;
    SetLogFilePath(u"");
    return status;
}

const topic_registrar registrar(topic_t{
    "device",
    "The drawing device (OpenGL back end).",
    {{"demo", "OUT.png [--log FILE]",
      "Draws a test frame headless and saves it as OUT.png; the log (with the \"[Direct3D]\" "
      "section) goes to FILE, by default OUT.log.",
      run_demo}},
});

}  // namespace
}  // namespace gametool
