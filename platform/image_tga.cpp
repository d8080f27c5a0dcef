// TGA: colour-mapped (1, 9), true-colour (2, 10) and grey (3, 11) images, the
// run-length forms included, with 8, 15, 16, 24 or 32 bits per pixel and any
// of the four origins.

#include "platform/image_readers.h"

namespace platform::image_detail {
namespace {

constexpr std::size_t kTgaHeader = 18;

// Filled by parse_tga and read by tga_info and tga_decode. map_at and pixels_at are offsets from
// the start of the file, and after a successful parse neither lies beyond its end.
struct tga_layout {
    std::uint32_t type = 0;  // without the run-length bit
    bool rle = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bits = 0;
    std::uint32_t alpha_bits = 0;
    bool top = false;    // first row is the top one
    bool right = false;  // first column is the right one
    std::uint64_t map_at = 0;
    std::uint32_t map_first = 0;
    std::uint32_t map_count = 0;
    std::uint32_t map_bits = 0;
    std::uint64_t pixels_at = 0;
    image_pixel_kind kind = image_pixel_kind::argb8;
};

// Checks what can be known before decoding, so tga_decode reads map entries and uncompressed
// pixels without further bounds checks; run-length packets still need their own. On failure `l`
// may be partly filled.
bool parse_tga(bytes_t bytes, tga_layout* l, std::string* error) {
    if (bytes.size() < kTgaHeader)
        return fail(error, "TGA: file too short");
    const std::uint8_t* h = bytes.data();
    const std::uint32_t id_length = h[0];
    const std::uint32_t map_type = h[1];
    const std::uint32_t image_type = h[2];
    l->rle = (image_type & 8) != 0;
    l->type = image_type & ~8u;
    // Only bits 0, 1 and 3 may be set. Type 10 splits into rle and 2; type 8 passes the mask but
    // leaves 0 and is refused by the range test.
    if (image_type & ~0xBu || l->type < 1 || l->type > 3)
        return fail(error, "TGA: unknown image type");
    if (map_type > 1 || (l->type == 1) != (map_type == 1))
        return fail(error, "TGA: bad colour map type");
    l->map_first = le16(h + 3);
    l->map_count = le16(h + 5);
    l->map_bits = h[7];
    l->width = le16(h + 12);
    l->height = le16(h + 14);
    l->bits = h[16];
    const std::uint32_t descriptor = h[17];
    l->alpha_bits = descriptor & 0xF;
    l->right = (descriptor & 0x10) != 0;
    l->top = (descriptor & 0x20) != 0;
    if (descriptor & 0xC0)
        return fail(error, "TGA: interleaved images are not supported");
    if (!size_ok(l->width, l->height))
        return fail(error, "TGA: size out of range");
    l->map_at = kTgaHeader + id_length;
    std::uint64_t map_bytes = 0;
    if (map_type == 1) {
        if (l->map_bits != 15 && l->map_bits != 16 && l->map_bits != 24 && l->map_bits != 32)
            return fail(error, "TGA: unsupported colour map entry size");
        // Entry sizes round up to whole bytes: 15 bits take (15 + 7) / 8 = 2.
        map_bytes = std::uint64_t{l->map_count} * ((l->map_bits + 7) / 8);
    }
    l->pixels_at = l->map_at + map_bytes;
    // Besides covering the id field and the map, this keeps the unsigned subtraction in the
    // run-length check below from wrapping.
    if (l->pixels_at > bytes.size())
        return fail(error, "TGA: header cut short");
    switch (l->type) {
        case 1:
            if (l->bits != 8)
                return fail(error, "TGA: colour-mapped images need 8 bits per pixel");
            l->kind = image_pixel_kind::p8;
            break;
        case 2:
            if (l->bits == 15 || l->bits == 16) {
                l->kind = l->alpha_bits ? image_pixel_kind::a1r5g5b5 : image_pixel_kind::x1r5g5b5;
            } else if (l->bits == 24) {
                l->kind = image_pixel_kind::rgb8;
            } else if (l->bits == 32) {
                l->kind = l->alpha_bits ? image_pixel_kind::argb8 : image_pixel_kind::xrgb8;
            } else {
                return fail(error, "TGA: unsupported bit count");
            }
            break;
        default:
            if (l->bits == 8) {
                l->kind = image_pixel_kind::l8;
            } else if (l->bits == 16) {
                l->kind = image_pixel_kind::a8l8;
            } else {
                return fail(error, "TGA: unsupported bit count");
            }
    }
    const std::uint64_t pixels = std::uint64_t{l->width} * l->height;
    if (!l->rle && l->pixels_at + pixels * ((l->bits + 7) / 8) > bytes.size())
        return fail(error, "TGA: pixel data cut short");
    // A packet of at least two bytes covers at most 128 pixels.
    if (l->rle && (bytes.size() - l->pixels_at) * 64 < pixels)
        return fail(error, "TGA: run-length data cut short");
    return true;
}

// One pixel value (bytes little-endian) to 0xAARRGGBB.
std::uint32_t true_colour(const std::uint8_t* p, std::uint32_t bits, bool alpha) {
    if (bits == 15 || bits == 16) {
        const std::uint32_t v = le16(p);
        const std::uint32_t r = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, b = v & 0x1F;
        // Bit 15 is alpha only in 16-bit values, and only if the caller says so; 15-bit ones are
        // opaque.
        const std::uint32_t a = alpha && bits == 16 ? ((v & 0x8000) ? 255 : 0) : 255;
        // Five bits grow to eight by repeating the top three at the bottom, so 0 stays 0 and 31
        // becomes 248 | 7 = 255.
        return (a << 24) | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) |
               ((b << 3) | (b >> 2));
    }
    const std::uint32_t a = bits == 32 && alpha ? p[3] : 255;
    return (a << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

}  // namespace

// Runs the same checks as decoding, so a file with missing uncompressed pixel data is refused here
// too. `info` is left alone on failure.
bool tga_info(bytes_t bytes, image_info* info, std::string* error) {
    tga_layout l;
    if (!parse_tga(bytes, &l, error))
        return false;
    *info = {};
    info->kind = image_file_kind::tga;
    info->width = l.width;
    info->height = l.height;
    info->pixels = l.kind;
    return true;
}

// A failure in the middle of run-length data leaves `out` sized and partly filled.
bool tga_decode(bytes_t bytes, image* out, std::string* error) {
    tga_layout l;
    if (!parse_tga(bytes, &l, error))
        return false;
    // Pixel values without a map entry decode to 0, transparent black.
    std::uint32_t map[256] = {};
    if (l.type == 1) {
        const std::uint32_t entry = (l.map_bits + 7) / 8;
        // An 8-bit pixel cannot reach past entry 255, so later ones are skipped: map_first 250
        // with 10 entries fills 250..255.
        for (std::uint32_t i = 0; i < l.map_count && l.map_first + i < 256; ++i)
            map[l.map_first + i] = true_colour(bytes.data() + l.map_at + std::uint64_t{i} * entry,
                                               l.map_bits, l.map_bits == 32 || l.map_bits == 16);
    }
    const std::uint32_t pixel_bytes = (l.bits + 7) / 8;
    const bool alpha = l.alpha_bits != 0;
    const auto convert = [&](const std::uint8_t* p) -> std::uint32_t {
        switch (l.type) {
            case 1:
                return map[*p];
            case 2:
                return true_colour(p, l.bits, alpha);
            default: {
                const std::uint32_t v = p[0];
                const std::uint32_t a = l.bits == 16 ? p[1] : 255;
                return (a << 24) | (v << 16) | (v << 8) | v;
            }
        }
    };

    make_image(out, l.width, l.height);
    const std::uint64_t count = std::uint64_t{l.width} * l.height;
    const std::uint8_t* at = bytes.data() + l.pixels_at;
    const std::uint8_t* end = bytes.data() + bytes.size();
    // Places the i-th pixel in file order. In a 4x3 image with a bottom-left origin, i = 1 is row
    // 0, column 1 and lands at y = 3 - 1 - 0 = 2, x = 1; with `right` set, x becomes 4 - 1 - 1 =
    // 2.
    const auto store = [&](std::uint64_t i, std::uint32_t px) {
        const std::uint32_t row = static_cast<std::uint32_t>(i / l.width);
        const std::uint32_t col = static_cast<std::uint32_t>(i % l.width);
        const std::uint32_t y = l.top ? row : l.height - 1 - row;
        const std::uint32_t x = l.right ? l.width - 1 - col : col;
        out->argb[std::size_t{y} * l.width + x] = px;
    };
    std::uint64_t i = 0;
    if (!l.rle) {
        for (; i < count; ++i, at += pixel_bytes)
            store(i, convert(at));
        return true;
    }
    // Positions count through the whole image, so a packet may run on from one row into the next.
    // Bytes left over after the last pixel are ignored.
    while (i < count) {
        if (at >= end)
            return fail(error, "TGA: run-length data cut short");
        const std::uint32_t packet = *at++;
        // The low seven bits hold the length minus one: 0x83 repeats one pixel 4 times, 0x03 is
        // followed by 4 separate pixels.
        const std::uint64_t n = (packet & 0x7F) + 1;
        // Tested before storing, as store does no range check and a long packet would write past
        // the pixel array.
        if (n > count - i)
            return fail(error, "TGA: run passes the end of the image");
        if (packet & 0x80) {
            // Comparing the bytes left avoids moving `at` beyond `end`, which pointer arithmetic
            // does not allow.
            if (static_cast<std::uint64_t>(end - at) < pixel_bytes)
                return fail(error, "TGA: run-length data cut short");
            const std::uint32_t px = convert(at);
            at += pixel_bytes;
            for (std::uint64_t k = 0; k < n; ++k)
                store(i++, px);
        } else {
            if (static_cast<std::uint64_t>(end - at) < n * pixel_bytes)
                return fail(error, "TGA: run-length data cut short");
            for (std::uint64_t k = 0; k < n; ++k, at += pixel_bytes)
                store(i++, convert(at));
        }
    }
    return true;
}

}  // namespace platform::image_detail
