#include "app/screenshot.h"

#include <filesystem>

#include "base/hresult.h"
#include "base/log.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "platform/png_writer.h"

bool SaveBackBufferPng(const std::string& path) {
    D3DApplication* app = g_D3DApplication;
    if (!app || !app->device)
        return false;
    gfx::Image image;
    const HRESULT hr = app->device->ReadBackBuffer(&image);
    if (FAILED(hr)) {
        LogPrintfW(u"%s: %s", u"SaveBackBufferPng", GetHResultText(hr));
        return false;
    }
    const std::filesystem::path file(path);
    std::error_code ec;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    std::string why;
    if (!platform::write_png(file, image.width, image.height, image.pixels, false, &why)) {
        LogPrintfW(u"%s: %s \"%s\"", u"SaveBackBufferPng", why, path);
        return false;
    }
    return true;
}
