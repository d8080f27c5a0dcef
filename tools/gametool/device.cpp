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
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gl_backend.h"
#include "device/gfx/present_rules.h"
#include "device/gfx/test_scene.h"
#include "device/test_frame.h"
#include "platform/png_writer.h"

namespace gametool {
namespace {

// Draws test pictures without a visible window by default and saves them as PNG files, by two
// routes. The demo goes through the program's own device layer and its global application object
// and keeps a log; the scene makes its Direct3D object and device directly from the OpenGL entry
// points and releases them itself. Both start with status 1 and set 0 only once the picture is
// written, so each failing step just prints its message and falls through to the clean-up.
int run_demo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::filesystem::path png;
    std::filesystem::path log;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A --log without a value does not match here and ends in the unexpected-argument message,
        // as does a second picture name.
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
    // The log lies beside the picture: "shots/a.png" gives "shots/a.log".
    if (log.empty())
        log = std::filesystem::path(png).replace_extension(".log");

    // Headless unless the caller chose a video driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // An earlier log is removed so that the file holds this run alone; a file that does not exist
    // is no error. The path is set before the device is made, because the failure messages below
    // send the reader to the log.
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
    // Without this branch a failed set-up would go on to use the device of an application object
    // that may not exist. The calls after it run in order, draw, present, read back, and stop at
    // the first failure.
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
    // Reached on success and failure alike; deleting a null pointer does nothing.
    delete g_D3DApplication;
    SetLogFilePath(u"");
    return status;
}

// The scene's picture size.
constexpr std::uint32_t kSceneWidth = 320;
constexpr std::uint32_t kSceneHeight = 240;

int run_scene(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1 || args[0].starts_with("--")) {
        err << "gametool device scene: needs OUT.png\n";
        return 2;
    }
    const std::filesystem::path png = args[0];
    // The last argument 0 keeps a video driver that the caller has already set.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    gfx::Direct3D* d3d = nullptr;
    gfx::Device* device = nullptr;
    D3DPRESENT_PARAMETERS p = gfx::WindowedPresentParameters(kSceneWidth, kSceneHeight);
    int status = 1;
    gfx::Image image;
    if (FAILED(gfx::OpenGlEntryPoints().Create9Ex(D3D_SDK_VERSION, &d3d))) {
        err << "gametool device scene: no Direct3D object\n";
    } else if (FAILED(d3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr,
                                          D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, nullptr,
                                          &device))) {
        err << "gametool device scene: no OpenGL device\n";
    } else if (const HRESULT hr = gfx::DrawLitTestScene(device, &image); FAILED(hr)) {
        err << "gametool device scene: drawing failed (0x" << std::hex
            << static_cast<std::uint32_t>(hr) << std::dec << ")\n";
    } else {
        std::string why;
        if (!platform::write_png(png, image.width, image.height, image.pixels, false, &why)) {
            err << "gametool device scene: " << png.string() << ": " << why << "\n";
        } else {
            out << "wrote " << png.string() << " (" << image.width << "x" << image.height << ")\n";
            status = 0;
        }
    }
    // Either pointer is still null when its creation failed. The device goes before the Direct3D
    // object that made it.
    if (device)
        device->Release();
    if (d3d)
        d3d->Release();
    return status;
}

// No default verb is named, so the topic alone lists its verbs.
const topic_registrar device_registrar(topic_t{
    "device",
    "The drawing device (OpenGL back end).",
    {{"demo", "OUT.png [--log FILE]",
      "Draws a test frame headless and saves it as OUT.png; the log (with the \"[Direct3D]\" "
      "section) goes to FILE, by default OUT.log.",
      run_demo},
     {"scene", "OUT.png",
      "Draws a lit, fogged sphere on a ground plane with indexed draws into a render target, "
      "copies it to the back buffer headless and saves it as OUT.png.",
      run_scene}},
});

}  // namespace
}  // namespace gametool
