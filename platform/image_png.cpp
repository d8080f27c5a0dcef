// PNG through libpng's simplified reading interface, which checks the
// chunks, their CRCs and the sizes itself.

#include <png.h>

#include <cstring>
#include <new>

#include "platform/image_readers.h"

namespace platform::image_detail {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The unpacked data holds at least one bit per pixel, and deflate packs at
// most 1032 bytes into one, so a file holds at least one byte per this many
// pixels.
constexpr std::uint64_t kPngMostPixelsPerByte = 8 * 1032;

// Begins a read; the caller frees `png` with png_image_free.
bool begin(bytes_t bytes, png_image* png, std::string* error) {
    std::memset(png, 0, sizeof(*png));
    png->version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(png, bytes.data(), bytes.size())) {
        const std::string why = std::string("PNG: ") + png->message;
        png_image_free(png);
        return fail(error, why);
    }
    if (!size_ok(png->width, png->height)) {
        png_image_free(png);
        return fail(error, "PNG: size out of range");
    }
    if (!can_hold(bytes.size(), png->width, png->height, kPngMostPixelsPerByte)) {
        png_image_free(png);
        return fail(error, "PNG: image data cut short");
    }
    return true;
}

image_pixel_kind kind_of(png_uint_32 format) {
    const bool alpha = (format & PNG_FORMAT_FLAG_ALPHA) != 0;
    const bool colour = (format & PNG_FORMAT_FLAG_COLOR) != 0;
    if (colour)
        return alpha ? image_pixel_kind::argb8 : image_pixel_kind::xrgb8;
    return alpha ? image_pixel_kind::a8l8 : image_pixel_kind::l8;
}

}  // namespace

bool looks_like_png(bytes_t bytes) {
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

bool png_info(bytes_t bytes, image_info* info, std::string* error) {
    png_image png;
    if (!begin(bytes, &png, error))
        return false;
    *info = {};
    info->kind = image_file_kind::png;
    info->width = png.width;
    info->height = png.height;
    info->pixels = kind_of(png.format);
    png_image_free(&png);
    return true;
}

bool png_decode(bytes_t bytes, image* out, std::string* error) {
    png_image png;
    if (!begin(bytes, &png, error))
        return false;
    // BGRA bytes are 0xAARRGGBB words on this little-endian machine.
    png.format = PNG_FORMAT_BGRA;
    try {
        make_image(out, png.width, png.height);
    } catch (const std::bad_alloc&) {
        png_image_free(&png);
        return fail(error, "PNG: out of memory");
    }
    if (!png_image_finish_read(&png, nullptr, out->argb.data(),
                               static_cast<png_int_32>(png.width * 4), nullptr)) {
        const std::string why = std::string("PNG: ") + png.message;
        png_image_free(&png);
        return fail(error, why);
    }
    png_image_free(&png);
    return true;
}

}  // namespace platform::image_detail
