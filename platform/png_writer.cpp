#include "platform/png_writer.h"

#include <png.h>

#include <cstdio>
#include <system_error>
#include <vector>

#include "platform/fill_free_allocator.h"

namespace platform {
namespace {

bool fail(std::string* error, const std::string& why) {
    if (error)
        *error = why;
    return false;
}

}  // namespace

bool write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
               std::span<const std::uint32_t> argb, bool keep_alpha, std::string* error) {
    if (width == 0 || height == 0 || width > 65535 || height > 65535)
        return fail(error, "image size out of range");
    if (argb.size() != std::size_t{width} * height)
        return fail(error, "pixel count does not match the size");

    const std::size_t channels = keep_alpha ? 4 : 3;
    // Every byte is written below.
    std::vector<png_byte, default_init_allocator<png_byte>> bytes(argb.size() * channels);
    png_byte* out = bytes.data();
    for (std::uint32_t p : argb) {
        *out++ = static_cast<png_byte>(p >> 16);
        *out++ = static_cast<png_byte>(p >> 8);
        *out++ = static_cast<png_byte>(p);
        if (keep_alpha)
            *out++ = static_cast<png_byte>(p >> 24);
    }

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = keep_alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const std::string native = path.string();
    const int ok = png_image_write_to_file(&image, native.c_str(), 0, bytes.data(),
                                           static_cast<png_int_32>(width * channels), nullptr);
    if (!ok) {
        const std::string why = image.message[0] ? image.message : "cannot write the file";
        png_image_free(&image);
        std::error_code ec;
        std::filesystem::remove(path, ec);
        return fail(error, why);
    }
    return true;
}

}  // namespace platform
