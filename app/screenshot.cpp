/*
 * Reads the back buffer from the device and writes it to disk, whole as a PNG or cropped in the
 * configured format. SaveScreenshot gets format and extension from ScreenshotFormatFor, builds a
 * free name with ScreenshotName unless the caller supplied a path, copies the rows inside the
 * rectangle from ContentOf and passes them to Encode. SaveBackBufferPng takes none of these steps
 * and writes the full image to the given path. Both return false without a device, and log the
 * reason when reading or encoding fails.
 */
#include "app/screenshot.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "app/settings.h"
#include "app/shell_state.h"
#include "base/files/file_kinds.h"
#include "base/hresult.h"
#include "base/log.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "platform/format.h"
#include "platform/image_writers.h"
#include "platform/path.h"
#include "platform/png_writer.h"

namespace {

constexpr int kJpegQuality = 95;

// Formats 0 and 6 share the BMP writer and differ only in its flag. Format 3 has no case of its
// own and reaches PNG through the default.
bool Encode(std::int32_t format, const std::filesystem::path& file, std::uint32_t width,
            std::uint32_t height, std::span<const std::uint32_t> pixels, std::string* why) {
    switch (format) {
        case 0:
            return platform::write_bmp(file, width, height, pixels, true, why);
        case 1:
            return platform::write_jpeg(file, width, height, pixels, kJpegQuality, why);
        case 4:
            return platform::write_dds(file, width, height, pixels, why);
        case 6:
            return platform::write_bmp(file, width, height, pixels, false, why);
        default:
            return platform::write_png(file, width, height, pixels, false, why);
    }
}

// The content rectangle of a back buffer of `image`'s size, inside it.
RECT ContentOf(const gfx::Image& image) {
    RECT r = Shell.ContentRect;
    const auto w = static_cast<std::int32_t>(image.width);
    const auto h = static_cast<std::int32_t>(image.height);
    // Left and top are clamped first because they become the lower bounds for right and bottom;
    // std::clamp needs its lower bound not to exceed the upper. For a 1280 x 720 image, {0, 60,
    // 1920, 1140} becomes {0, 60, 1280, 720}.
    r.left = std::clamp(r.left, 0, w);
    r.top = std::clamp(r.top, 0, h);
    r.right = std::clamp(r.right, r.left, w);
    r.bottom = std::clamp(r.bottom, r.top, h);
    // An empty rectangle, such as one still all zero or lying wholly outside the image, is
    // replaced by the full image.
    if (r.right == r.left || r.bottom == r.top)
        r = RECT{0, 0, w, h};
    return r;
}

}  // namespace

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
    // Passing `ec` keeps a failure to create the folder from throwing; the write that follows
    // decides the result.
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

ScreenshotFormat ScreenshotFormatFor(std::int32_t capture_format) {
    switch (capture_format) {
        case 0:
            return {0, u".bmp"};
        case 1:
            return {1, u".jpg"};
        case 3:
            return {3, u".png"};
        case 4:
            return {4, u".dds"};
        case 6:
            return {6, u".dib"};
        default:
            // A value no encoder knows would give a file named "." with no
            // format: it is saved as PNG.
            return {3, u".png"};
    }
}

std::u16string ScreenshotName(const std::u16string& folder, const std::tm& local,
                              const char16_t* extension, std::int32_t n) {
    // std::tm counts years from 1900 and months from 0. With tm_year 124, tm_mon 2, day 5 and
    // 14:07:09, the name is "\240305_140709.bmp", or "\240305_140709(2).bmp" for n = 2.
    const std::int32_t year = local.tm_year % 100;
    const std::int32_t month = local.tm_mon + 1;
    if (n <= 0) {
        return folder + platform::format(u"\\%02d%02d%02d_%02d%02d%02d%s", year, month,
                                         local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                                         extension);
    }
    return folder + platform::format(u"\\%02d%02d%02d_%02d%02d%02d(%d)%s", year, month,
                                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, n,
                                     extension);
}

bool SaveScreenshot(std::u16string* path, const std::tm* local) {
    D3DApplication* app = g_D3DApplication;
    if (!app || !app->device)
        return false;
    gfx::Image image;
    const HRESULT hr = app->device->ReadBackBuffer(&image);
    if (FAILED(hr)) {
        LogPrintfW(u"%s: %s", u"SaveScreenshot", GetHResultText(hr));
        return false;
    }
    const ScreenshotFormat format = ScreenshotFormatFor(Settings.CaptureFormat);
    std::u16string target;
    if (path && !path->empty()) {
        target = *path + format.extension;
    } else {
        const std::u16string folder = CreateWriteFileName(GetWriteKindTable(), 0, u"ss");
        std::tm when{};
        if (local) {
            when = *local;
        } else {
            // The clock is read once, before the search for a free name, so the numbered names all
            // carry the same time.
            const std::time_t now = std::time(nullptr);
            localtime_r(&now, &when);
        }
        std::error_code ec;
        for (std::int32_t n = 0;; ++n) {
            target = ScreenshotName(folder, when, format.extension, n);
            // Tries n = 0, 1, 2, ... until a name does not exist. With `ec`, exists() returns
            // false on an error, so a path that cannot be examined ends the search instead of
            // throwing.
            if (!std::filesystem::exists(platform::to_native(target), ec))
                break;
        }
    }
    const std::filesystem::path file(platform::to_native(target));
    std::error_code ec;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);

    const RECT content = ContentOf(image);
    const auto width = static_cast<std::uint32_t>(content.right - content.left);
    const auto height = static_cast<std::uint32_t>(content.bottom - content.top);
    std::vector<std::uint32_t> pixels;
    pixels.reserve(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        // Rows are `image.width` pixels apart in the source, however narrow the crop is: with top
        // 60 and width 1280, row 0 starts at pixel 76800. The copy in `pixels` has no gaps, so
        // Encode must get the cropped width and height.
        const std::uint32_t* row =
            image.pixels.data() +
            (std::size_t{y} + static_cast<std::uint32_t>(content.top)) * image.width;
        pixels.insert(pixels.end(), row + content.left, row + content.right);
    }
    std::string why;
    if (!Encode(format.format, file, width, height, pixels, &why)) {
        LogPrintfW(u"%s: %s \"%s\"", u"SaveScreenshot", why, target);
        return false;
    }
    // The path is handed back only after a successful write. A path supplied by the caller stays
    // as it was, without the extension added for the file.
    if (path && path->empty())
        *path = target;
    return true;
}
