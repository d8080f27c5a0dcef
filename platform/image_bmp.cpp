// BMP: the file header, then an OS/2 (12-byte) or Windows (40 to 124-byte)
// information header; 1, 4 and 8-bit palettes, 16 and 32 bits with bit
// fields, 24 bits. Run-length compressed files are refused.

#include <bit>

#include "platform/image_readers.h"

namespace platform::image_detail {
namespace {

// Values of the header's compression field. With kBmpRgb the channel masks are the fixed defaults;
// the other two make parse_bmp read them from the file.
constexpr std::uint32_t kBmpRgb = 0;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

// What parse_bmp learns from the headers, shared by bmp_info and bmp_decode. Offsets are 64-bit so
// that sums of 32-bit file values cannot wrap before they are compared with the file size.
struct bmp_layout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool top_down = false;
    std::uint32_t bits = 0;
    std::uint32_t masks[4] = {};  // red, green, blue, alpha (16 and 32 bits)
    std::uint64_t pixels_at = 0;
    std::uint64_t stride = 0;
    std::uint64_t palette_at = 0;
    std::uint32_t palette_entry = 4;  // bytes per palette entry (3 for OS/2)
    std::uint32_t palette_count = 0;
    image_pixel_kind kind = image_pixel_kind::argb8;
};

// True when the set bits form one run. 0x07E0 shifts down to 0x3F, and 0x3F & 0x40 is 0; 0x0500
// shifts down to 5, and 5 & 6 is 4, so it is refused. Zero returns early because shifting by its
// 32 trailing zeros would be undefined.
bool contiguous(std::uint32_t mask) {
    if (!mask)
        return true;
    const std::uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

// After true, the palette and every row lie inside `bytes`, and bmp_decode reads them with no
// further checks. `l` must come in freshly constructed, as fields a format does not use keep their
// defaults.
bool parse_bmp(bytes_t bytes, bmp_layout* l, std::string* error) {
    // The 14-byte file header and the smallest information header; this covers the reads at
    // offsets 10 and 14 below.
    if (bytes.size() < 14 + 12)
        return fail(error, "BMP: file too short");
    const std::uint8_t* p = bytes.data();
    const std::uint32_t data_offset = le32(p + 10);
    const std::uint32_t header = le32(p + 14);
    if (header != 12 && (header < 40 || header > 124))
        return fail(error, "BMP: unknown header size");
    // With the whole header present, the reads up to h + 35 in the Windows branch stay in range.
    if (bytes.size() < 14 + std::uint64_t{header})
        return fail(error, "BMP: header cut short");
    const std::uint8_t* h = p + 14;
    // Signed and 64 bits wide, so that negating a height of -2147483648 does not overflow.
    std::int64_t width;
    std::int64_t height;
    std::uint32_t planes;
    std::uint32_t compression = kBmpRgb;
    std::uint32_t colours_used = 0;
    if (header == 12) {
        width = le16(h + 4);
        height = static_cast<std::int16_t>(le16(h + 6));
        planes = le16(h + 8);
        l->bits = le16(h + 10);
        l->palette_entry = 3;
    } else {
        width = static_cast<std::int32_t>(le32(h + 4));
        height = static_cast<std::int32_t>(le32(h + 8));
        planes = le16(h + 12);
        l->bits = le16(h + 14);
        compression = le32(h + 16);
        colours_used = le32(h + 32);
    }
    if (planes != 1)
        return fail(error, "BMP: planes must be 1");
    // A negative height marks rows stored from the top; its magnitude is the real height.
    l->top_down = height < 0;
    if (height < 0)
        height = -height;
    if (width <= 0 ||
        !size_ok(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)))
        return fail(error, "BMP: size out of range");
    l->width = static_cast<std::uint32_t>(width);
    l->height = static_cast<std::uint32_t>(height);

    switch (l->bits) {
        case 1:
        case 4:
        case 8:
            if (compression != kBmpRgb)
                return fail(error, "BMP: compressed palette images are not supported");
            // Zero colours used means the full palette, so 4 bits give 16 entries. The cap of 256
            // matches the array that bmp_decode fills.
            l->palette_count = colours_used ? colours_used : (1u << l->bits);
            if (l->palette_count > 256)
                return fail(error, "BMP: palette too large");
            // The palette starts right after the information header: at byte 26 for OS/2, 54 for a
            // 40-byte header.
            l->palette_at = 14 + std::uint64_t{header};
            if (l->palette_at + std::uint64_t{l->palette_count} * l->palette_entry > bytes.size())
                return fail(error, "BMP: palette cut short");
            l->kind = image_pixel_kind::p8;
            break;
        case 16:
        case 32:
            // Without bit fields 16-bit pixels are 5-5-5. The alpha mask stays zero, so the kind
            // becomes one without alpha.
            if (compression == kBmpRgb) {
                if (l->bits == 16) {
                    l->masks[0] = 0x7C00;
                    l->masks[1] = 0x03E0;
                    l->masks[2] = 0x001F;
                } else {
                    l->masks[0] = 0x00FF0000;
                    l->masks[1] = 0x0000FF00;
                    l->masks[2] = 0x000000FF;
                }
            } else if (compression == kBitFields || compression == kAlphaBitFields) {
                // The masks follow a 40-byte header, or lie inside a larger one.
                const std::uint64_t at = 14 + 40;
                // The alpha mask is read when the compression value calls for it or the header is
                // long enough to contain it (40 + 4 * 4 = 56). Otherwise three masks are read and
                // alpha stays zero.
                const std::uint32_t count = compression == kAlphaBitFields || header >= 56 ? 4 : 3;
                if (at + count * 4 > bytes.size())
                    return fail(error, "BMP: bit fields cut short");
                for (std::uint32_t k = 0; k < count; ++k)
                    l->masks[k] = le32(p + at + k * 4);
            } else {
                return fail(error, "BMP: unsupported compression");
            }
            // Zero masks pass, as an absent alpha must. In 16-bit files a mask may not reach past
            // the pixel's own 16 bits.
            for (std::uint32_t m : l->masks) {
                if (!contiguous(m) || (l->bits == 16 && m > 0xFFFF))
                    return fail(error, "BMP: bad bit fields");
            }
            // The kind only describes the file; bmp_decode works from the masks. For 16 bits the
            // green mask is tested first, since 0x07E0 is the six-bit green of 5-6-5, then the
            // alpha mask tells the rest apart.
            if (l->bits == 32) {
                l->kind = l->masks[3] ? image_pixel_kind::argb8 : image_pixel_kind::xrgb8;
            } else if (l->masks[1] == 0x07E0) {
                l->kind = image_pixel_kind::r5g6b5;
            } else if (l->masks[3] == 0x8000) {
                l->kind = image_pixel_kind::a1r5g5b5;
            } else if (l->masks[3] == 0xF000) {
                l->kind = image_pixel_kind::a4r4g4b4;
            } else {
                l->kind = l->masks[3] ? image_pixel_kind::argb8 : image_pixel_kind::x1r5g5b5;
            }
            break;
        case 24:
            if (compression != kBmpRgb)
                return fail(error, "BMP: unsupported compression");
            l->kind = image_pixel_kind::rgb8;
            break;
        default:
            return fail(error, "BMP: unsupported bit count");
    }
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so
    // 16 bytes for 15 used.
    l->stride = ((std::uint64_t{l->width} * l->bits + 31) / 32) * 4;
    l->pixels_at = data_offset;
    // The last row must be present with its padding too.
    if (l->pixels_at + l->stride * l->height > bytes.size())
        return fail(error, "BMP: pixel data cut short");
    return true;
}

}  // namespace

bool looks_like_bmp(bytes_t bytes) {
    return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

// Runs the same checks as bmp_decode, pixel data length included, so a truncated file already
// fails here.
bool bmp_info(bytes_t bytes, image_info* info, std::string* error) {
    bmp_layout l;
    if (!parse_bmp(bytes, &l, error))
        return false;
    *info = {};
    info->kind = image_file_kind::bmp;
    info->width = l.width;
    info->height = l.height;
    info->pixels = l.kind;
    return true;
}

bool bmp_decode(bytes_t bytes, image* out, std::string* error) {
    bmp_layout l;
    if (!parse_bmp(bytes, &l, error))
        return false;
    std::uint32_t palette[256] = {};
    for (std::uint32_t i = 0; i < l.palette_count; ++i) {
        const std::uint8_t* e = bytes.data() + l.palette_at + std::uint64_t{i} * l.palette_entry;
        // Entries are stored blue, green, red, and a fourth byte is ignored: 10 20 30 in hex
        // becomes 0xFF302010, opaque.
        palette[i] = 0xFF000000u | (std::uint32_t{e[2]} << 16) | (std::uint32_t{e[1]} << 8) | e[0];
    }
    // Palette and 24-bit files leave the masks at zero and never use these channels.
    const mask_channel r(l.masks[0]), g(l.masks[1]), b(l.masks[2]), a(l.masks[3]);
    make_image(out, l.width, l.height);
    for (std::uint32_t row = 0; row < l.height; ++row) {
        // Bottom-up files store the lowest row first, so in a picture 4 rows high, stored row 0
        // goes to y = 3.
        const std::uint32_t y = l.top_down ? row : l.height - 1 - row;
        const std::uint8_t* src = bytes.data() + l.pixels_at + l.stride * row;
        std::uint32_t* dst = out->argb.data() + std::size_t{y} * l.width;
        for (std::uint32_t x = 0; x < l.width; ++x) {
            switch (l.bits) {
                case 1:
                case 4:
                case 8: {
                    // The leftmost pixel sits in the highest bits. With 4 bits, x = 2 takes byte 1
                    // with shift 4 and x = 3 the same byte with shift 0; with 8 bits the shift is
                    // always 0.
                    const std::uint32_t per_byte = 8 / l.bits;
                    const std::uint32_t byte = src[x / per_byte];
                    const std::uint32_t shift = (per_byte - 1 - x % per_byte) * l.bits;
                    const std::uint32_t index = (byte >> shift) & ((1u << l.bits) - 1);
                    // An index past the palette reads as black.
                    dst[x] = index < l.palette_count ? palette[index] : 0xFF000000u;
                    break;
                }
                case 16:
                case 32: {
                    const std::uint32_t v = l.bits == 16 ? le16(src + x * 2) : le32(src + x * 4);
                    dst[x] = (a.get(v, 255) << 24) | (r.get(v, 0) << 16) | (g.get(v, 0) << 8) |
                             b.get(v, 0);
                    break;
                }
                // Only 24 bits can arrive here, because parse_bmp refuses every other count. Bytes
                // are blue, green, red.
                default: {  // 24
                    const std::uint8_t* s = src + x * 3;
                    dst[x] = 0xFF000000u | (std::uint32_t{s[2]} << 16) |
                             (std::uint32_t{s[1]} << 8) | s[0];
                }
            }
        }
    }
    return true;
}

}  // namespace platform::image_detail
