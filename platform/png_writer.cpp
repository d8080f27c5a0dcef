/*
 * Writes 32-bit ARGB pixels as a PNG, to a file or into memory, through libpng's simplified API.
 * Both ways check the sizes, repack the pixels into bytes, fill in a header and hand all of it to
 * libpng. Failures come back as false with an optional message.
 */
#include "platform/png_writer.h"

#include <png.h>

#include <cstdio>
#include <system_error>
#include <vector>

#include "platform/fill_free_allocator.h"

namespace platform {
namespace {

// Returns false every time, so a caller can report and leave in one statement; `error` may be
// null.
bool png_fail(std::string* error, const std::string& why) {
    if (error)
        *error = why;
    return false;
}

// The pixels as libpng's simplified API takes them: R, G, B (and A) bytes.
std::vector<png_byte, default_init_allocator<png_byte>> png_rows(
    std::span<const std::uint32_t> argb, bool keep_alpha) {
    const std::size_t channels = keep_alpha ? 4 : 3;
    // Every byte is written below.
    std::vector<png_byte, default_init_allocator<png_byte>> bytes(argb.size() * channels);
    png_byte* out = bytes.data();
    // Shifts take the channels by value, whatever the machine's byte order: 0x80FF4020 gives FF 40
    // 20, then 80 if alpha is kept.
    for (std::uint32_t p : argb) {
        *out++ = static_cast<png_byte>(p >> 16);
        *out++ = static_cast<png_byte>(p >> 8);
        *out++ = static_cast<png_byte>(p);
        if (keep_alpha)
            *out++ = static_cast<png_byte>(p >> 24);
    }
    return bytes;
}

// True means the sizes are bad, hence the negated png_fail.
bool png_sizes_fail(std::uint32_t width, std::uint32_t height, std::span<const std::uint32_t> argb,
                    std::string* error) {
    if (width == 0 || height == 0 || width > 65535 || height > 65535)
        return !png_fail(error, "image size out of range");
    // libpng gets a bare pointer and reads height rows from it, so a shorter span would be read
    // past its end.
    if (argb.size() != std::size_t{width} * height)
        return !png_fail(error, "pixel count does not match the size");
    return false;
}

png_image png_header(std::uint32_t width, std::uint32_t height, bool keep_alpha) {
    // Zeroing matters: libpng requires the `opaque` pointer to be null before the first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = keep_alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    return image;
}

}  // namespace

bool write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
               std::span<const std::uint32_t> argb, bool keep_alpha, std::string* error) {
    if (png_sizes_fail(width, height, argb, error))
        return false;
    const auto bytes = png_rows(argb, keep_alpha);
    png_image image = png_header(width, height, keep_alpha);
    const std::string native = path.string();
    // The stride counts components, here one byte each: 10 pixels without alpha make 30. The limit
    // of 65535 keeps it at 262140 or less, well within png_int_32.
    const int ok =
        png_image_write_to_file(&image, native.c_str(), 0, bytes.data(),
                                static_cast<png_int_32>(width * (keep_alpha ? 4 : 3)), nullptr);
    if (!ok) {
        const std::string why = image.message[0] ? image.message : "cannot write the file";
        png_image_free(&image);
        std::error_code ec;
        // Leaves no partial picture behind, though a file that stood at `path` before goes too.
        // The error code keeps a failed removal from throwing or replacing the first reason.
        std::filesystem::remove(path, ec);
        return png_fail(error, why);
    }
    return true;
}

// `out` must not be null; it is emptied at the start and is empty again after a failure.
bool encode_png(std::uint32_t width, std::uint32_t height, std::span<const std::uint32_t> argb,
                bool keep_alpha, std::vector<std::uint8_t>* out, std::string* error) {
    out->clear();
    if (png_sizes_fail(width, height, argb, error))
        return false;
    const auto bytes = png_rows(argb, keep_alpha);
    const auto stride = static_cast<png_int_32>(width * (keep_alpha ? 4 : 3));
    // The first call measures, the second writes.
    png_image image = png_header(width, height, keep_alpha);
    png_alloc_size_t size = 0;
    // With a null buffer libpng only stores the needed byte count in `size`.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, bytes.data(), stride, nullptr)) {
        out->resize(size);
        if (png_image_write_to_memory(&image, out->data(), &size, 0, bytes.data(), stride,
                                      nullptr)) {
            out->resize(size);
            return true;
        }
    }
    // Reached when either call fails; the reason is copied before the image is freed.
    const std::string why = image.message[0] ? image.message : "cannot encode the picture";
    png_image_free(&image);
    out->clear();
    return png_fail(error, why);
}

}  // namespace platform
