/*
 * Opens a drawing device without needing a window, copies its back buffer into a shot and hands
 * shots to the PNG writer. Reading goes through the global g_D3DApplication, so a device must be
 * open by then.
 */
#include "tools/screen_kit/shot.h"

#include <cstdlib>

#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "platform/png_writer.h"

namespace screen_kit {

bool open_drawing_device(std::uint32_t width, std::uint32_t height, bool alpha, bool depth) {
    // The last argument 0 keeps a value that is already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = 1;
    if (depth) {
        p.EnableAutoDepthStencil = 1;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
    }
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    // SetDevice is tried only once D3D_CreateDirect3D has succeeded.
    return D3D_CreateDirect3D(false) && SUCCEEDED(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL));
}

bool read_shot(shot_t& shot, std::string& error) {
    gfx::Device* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
    if (!device) {
        error = "no drawing device";
        return false;
    }
    gfx::Image image;
    if (FAILED(device->ReadBackBuffer(&image))) {
        error = "reading the back buffer failed";
        return false;
    }
    // The shot is filled only after the read succeeded, so a failure leaves it unchanged.
    shot.width = image.width;
    shot.height = image.height;
    shot.argb = std::move(image.pixels);
    // Only the top byte changes: 0x00123456 becomes 0xFF123456.
    for (std::uint32_t& p : shot.argb)
        p |= 0xFF000000u;
    return true;
}

bool write_shot(const std::filesystem::path& path, const shot_t& shot, std::string& error) {
    return platform::write_png(path, shot.width, shot.height, shot.argb, false, &error);
}

}  // namespace screen_kit
