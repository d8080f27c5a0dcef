// JPEG through libjpeg-turbo. The library reports damage through its error
// handler, which jumps back here instead of ending the process.

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/image_readers.h"

namespace platform::image_detail {
namespace {

struct error_manager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void on_error(j_common_ptr info) {
    auto* errors = reinterpret_cast<error_manager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void on_message(j_common_ptr, int) {}  // warnings are not reported

// Huffman coding spends at least one bit on every block it codes, and a block
// covers at most 32 x 32 pixels (8 x 8 samples, subsampled at most 4 times),
// so a file holds at least one byte per this many pixels. (Arithmetic coding
// has no such floor.)
constexpr std::uint64_t kMostPixelsPerByte = 8 * 32 * 32;

// Arithmetic-coded files have no such floor, so their size alone cannot tell
// a damaged header from a real picture: they are held to 4096 x 4096 pixels.
constexpr std::uint64_t kMostArithmeticPixels = 4096 * 4096;

// What the library may allocate for one picture (progressive and
// arithmetic-coded files keep the whole picture's coefficients); beyond it
// the decode fails instead of asking for more.
constexpr long kMostDecoderMemory = 512L * 1024 * 1024;

// Reads the header of `bytes` and, with `out`, the pixels. Everything that
// needs cleaning up after a jump lives in `decoder`, set up before setjmp.
struct decoder {
    jpeg_decompress_struct info{};
    error_manager errors{};

    decoder() {
        info.err = jpeg_std_error(&errors.base);
        errors.base.error_exit = on_error;
        errors.base.emit_message = on_message;
        jpeg_create_decompress(&info);
    }
    ~decoder() { jpeg_destroy_decompress(&info); }
};

bool run(bytes_t bytes, image_info* info_out, image* out, std::string* error) {
    decoder d;
    if (setjmp(d.errors.jump)) {
        return fail(error, std::string("JPEG: ") + d.errors.message);
    }
    d.info.mem->max_memory_to_use = kMostDecoderMemory;
    jpeg_mem_src(&d.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d.info, TRUE);
    if (!size_ok(d.info.image_width, d.info.image_height))
        return fail(error, "JPEG: size out of range");
    if (!d.info.arith_code &&
        !can_hold(bytes.size(), d.info.image_width, d.info.image_height, kMostPixelsPerByte))
        return fail(error, "JPEG: image data cut short");
    if (d.info.arith_code &&
        std::uint64_t{d.info.image_width} * d.info.image_height > kMostArithmeticPixels)
        return fail(error, "JPEG: arithmetic-coded image too large");
    const bool grey = d.info.jpeg_color_space == JCS_GRAYSCALE;
    if (d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK)
        return fail(error, "JPEG: CMYK images are not supported");
    if (info_out) {
        *info_out = {};
        info_out->kind = image_file_kind::jpeg;
        info_out->width = d.info.image_width;
        info_out->height = d.info.image_height;
        info_out->pixels = grey ? image_pixel_kind::l8 : image_pixel_kind::xrgb8;
    }
    if (!out)
        return true;
    d.info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&d.info);
    try {
        make_image(out, d.info.output_width, d.info.output_height);
    } catch (const std::bad_alloc&) {
        return fail(error, "JPEG: out of memory");
    }
    while (d.info.output_scanline < d.info.output_height) {
        auto* line = reinterpret_cast<JSAMPROW>(out->argb.data() +
                                                std::size_t{d.info.output_scanline} * out->width);
        jpeg_read_scanlines(&d.info, &line, 1);
    }
    jpeg_finish_decompress(&d.info);
    for (std::uint32_t& px : out->argb)
        px |= 0xFF000000u;
    return true;
}

}  // namespace

bool looks_like_jpeg(bytes_t bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool jpeg_info(bytes_t bytes, image_info* info, std::string* error) {
    return run(bytes, info, nullptr, error);
}

bool jpeg_decode(bytes_t bytes, image* out, std::string* error) {
    return run(bytes, nullptr, out, error);
}

}  // namespace platform::image_detail
