// DDS: "DDS " and a 124-byte header, then for each face (one, or six for a
// cube map) each mip level in turn. Pixel formats: DXT1, DXT3, DXT5 and
// uncompressed RGB, luminance and alpha layouts described by bit masks.
// Volume textures, partial cube maps and the extended (DX10) header are
// refused.

#include <algorithm>
#include <bit>

#include "platform/image_dxt.h"
#include "platform/image_readers.h"

namespace platform::image_detail {
namespace {

// The magic takes 4 bytes and the header 124, so pixel data begins at byte 128.
constexpr std::size_t kHeader = 4 + 124;

// Pixel-format flags.
constexpr std::uint32_t kAlphaPixels = 0x1;
constexpr std::uint32_t kAlpha = 0x2;
constexpr std::uint32_t kFourCc = 0x4;
constexpr std::uint32_t kRgb = 0x40;
constexpr std::uint32_t kLuminance = 0x20000;
// caps2.
constexpr std::uint32_t kCubeMap = 0x200;
// Six adjacent bits, one per face; parse compares the whole group, so a file missing even one face
// is refused.
constexpr std::uint32_t kAllFaces = 0xFC00;
constexpr std::uint32_t kVolume = 0x200000;

// Puts the first character in the lowest byte, as le32 does when it reads the file, so the two
// compare directly: 'D','X','T','1' becomes 0x31545844.
constexpr std::uint32_t fourcc(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(a) | (static_cast<std::uint32_t>(b) << 8) |
           (static_cast<std::uint32_t>(c) << 16) | (static_cast<std::uint32_t>(d) << 24);
}

// What parse learns from the header. It must start from these defaults: parse sets faces only for
// a cube map and adds to face_bytes without clearing it first.
struct layout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t levels = 1;
    std::uint32_t faces = 1;
    bool compressed = false;
    dxt_kind dxt = dxt_kind::dxt1;
    std::uint32_t bits = 0;       // uncompressed: bits per pixel
    std::uint32_t masks[4] = {};  // red, green, blue, alpha
    bool luminance = false;
    image_pixel_kind kind = image_pixel_kind::argb8;
    std::uint64_t face_bytes = 0;  // all levels of one face
};

// Each level halves the edge, but never below 1: an 8 x 2 texture is 2 x 1 at level 2.
std::uint32_t level_edge(std::uint32_t edge, std::uint32_t level) {
    return std::max(edge >> level, 1u);
}

// Blocks at the edges count whole, so a 5 x 5 DXT1 level takes 2 * 2 * 8 = 32 bytes. Uncompressed
// rows are taken as tightly packed. The sums are in 64 bits so that parse can compare them with
// the file size.
std::uint64_t level_bytes(const layout& l, std::uint32_t level) {
    const std::uint64_t w = level_edge(l.width, level);
    const std::uint64_t h = level_edge(l.height, level);
    if (l.compressed)
        return ((w + 3) / 4) * ((h + 3) / 4) * dxt_block_bytes(l.dxt);
    return w * h * (l.bits / 8);
}

std::uint32_t pitch_of(const layout& l, std::uint32_t level) {
    const std::uint32_t w = level_edge(l.width, level);
    return l.compressed ? ((w + 3) / 4) * dxt_block_bytes(l.dxt) : w * (l.bits / 8);
}

// Only labels the format for image_info; dds_decode works from the masks themselves. Luminance is
// tested before the empty colour masks, and 16-bit layouts are told apart by the green mask:
// 0x07E0 is six bits wide, 0x03E0 five and 0x00F0 four.
image_pixel_kind uncompressed_kind(const layout& l) {
    const std::uint32_t r = l.masks[0], g = l.masks[1], b = l.masks[2], a = l.masks[3];
    if (l.luminance)
        return a ? image_pixel_kind::a8l8 : image_pixel_kind::l8;
    if (!r && !g && !b)
        return image_pixel_kind::a8;
    switch (l.bits) {
        case 16:
            if (g == 0x07E0)
                return image_pixel_kind::r5g6b5;
            if (g == 0x03E0)
                return a ? image_pixel_kind::a1r5g5b5 : image_pixel_kind::x1r5g5b5;
            if (g == 0x00F0)
                return a ? image_pixel_kind::a4r4g4b4 : image_pixel_kind::x4r4g4b4;
            return a ? image_pixel_kind::argb8 : image_pixel_kind::xrgb8;
        case 24:
            return image_pixel_kind::rgb8;
        default:
            return a ? image_pixel_kind::argb8 : image_pixel_kind::xrgb8;
    }
}

// Shared by all entry points. Success means the size is in range, the levels fit the chain and
// every level of every face lies inside `bytes`, so callers can use the offsets once they have
// checked face and level. After a failure `l` may be half filled.
bool parse(bytes_t bytes, layout* l, std::string* error) {
    if (bytes.size() < kHeader)
        return fail(error, "DDS: file too short");
    const std::uint8_t* h = bytes.data() + 4;
    if (le32(h) != 124 || le32(h + 72) != 32)
        return fail(error, "DDS: bad header size");
    l->height = le32(h + 8);
    l->width = le32(h + 12);
    if (!size_ok(l->width, l->height))
        return fail(error, "DDS: size out of range");
    // The chain halves the longer edge down to 1, which is its bit width: 256 gives 9 levels, and
    // so does 300.
    const std::uint32_t mips = le32(h + 24);
    // 0 and 1 both mean one level; more than the chain holds is refused.
    const std::uint32_t chain = std::bit_width(std::max(l->width, l->height));
    l->levels = mips == 0 ? 1 : mips;
    if (l->levels > chain)
        return fail(error, "DDS: more mip levels than the size allows");
    const std::uint32_t pf_flags = le32(h + 76);
    const std::uint32_t code = le32(h + 80);
    const std::uint32_t caps2 = le32(h + 108);
    if (caps2 & kVolume)
        return fail(error, "DDS: volume textures are not supported");
    if (caps2 & kCubeMap) {
        if ((caps2 & kAllFaces) != kAllFaces)
            return fail(error, "DDS: cube maps need all six faces");
        if (l->width != l->height)
            return fail(error, "DDS: cube faces must be square");
        l->faces = 6;
    }
    if (pf_flags & kFourCc) {
        l->compressed = true;
        if (code == fourcc('D', 'X', 'T', '1')) {
            l->dxt = dxt_kind::dxt1;
            l->kind = image_pixel_kind::dxt1;
        } else if (code == fourcc('D', 'X', 'T', '3')) {
            l->dxt = dxt_kind::dxt3;
            l->kind = image_pixel_kind::dxt3;
        } else if (code == fourcc('D', 'X', 'T', '5')) {
            l->dxt = dxt_kind::dxt5;
            l->kind = image_pixel_kind::dxt5;
        } else {
            return fail(error, "DDS: unsupported compressed format");
        }
    } else if (pf_flags & (kRgb | kLuminance | kAlpha)) {
        l->bits = le32(h + 84);
        if (l->bits != 8 && l->bits != 16 && l->bits != 24 && l->bits != 32)
            return fail(error, "DDS: unsupported bit count");
        l->luminance = (pf_flags & kLuminance) != 0;
        for (int k = 0; k < 4; ++k)
            l->masks[k] = le32(h + 88 + 4 * k);
        // Without an alpha flag the mask is dropped, so a leftover value cannot make pixels
        // transparent; the channel then counts as absent and reads as 255.
        if (!(pf_flags & (kAlphaPixels | kAlpha)))
            l->masks[3] = 0;
        // A mask may only select bits the pixel has. For 16 bits the limit is 0xFFFF, so 0x10000
        // is refused.
        const std::uint64_t limit = l->bits == 32 ? 0xFFFFFFFFull : (1ull << l->bits) - 1;
        for (std::uint32_t m : l->masks) {
            if (m > limit)
                return fail(error, "DDS: bad bit masks");
        }
        l->kind = uncompressed_kind(*l);
    } else {
        return fail(error, "DDS: unknown pixel format");
    }
    // Needs the format fields set above. A 4 x 4 DXT1 texture with 3 levels gives 8 + 8 + 8 = 24
    // bytes, since even a 1 x 1 level fills a block.
    for (std::uint32_t level = 0; level < l->levels; ++level)
        l->face_bytes += level_bytes(*l, level);
    if (kHeader + l->face_bytes * l->faces > bytes.size())
        return fail(error, "DDS: pixel data cut short");
    return true;
}

// A face's levels are stored together, so whole faces are skipped first and then the larger
// levels. With 24 bytes per face as above, face 1, level 2 starts at 128 + 24 + 16 = 168.
std::uint64_t level_offset(const layout& l, std::uint32_t face, std::uint32_t level) {
    std::uint64_t at = kHeader + l.face_bytes * face;
    for (std::uint32_t k = 0; k < level; ++k)
        at += level_bytes(l, k);
    return at;
}

}  // namespace

bool looks_like_dds(bytes_t bytes) {
    return bytes.size() >= 4 && bytes[0] == 'D' && bytes[1] == 'D' && bytes[2] == 'S' &&
           bytes[3] == ' ';
}

bool dds_info(bytes_t bytes, image_info* info, std::string* error) {
    layout l;
    if (!parse(bytes, &l, error))
        return false;
    *info = {};
    info->kind = image_file_kind::dds;
    info->width = l.width;
    info->height = l.height;
    info->mip_levels = l.levels;
    info->cube = l.faces == 6;
    info->pixels = l.kind;
    return true;
}

bool dds_decode(bytes_t bytes, std::uint32_t face, image* out, std::string* error) {
    layout l;
    if (!parse(bytes, &l, error))
        return false;
    if (face >= l.faces)
        return fail(error, "DDS: no such face");
    // parse has already proved that the face's data is present, so no read below checks the range
    // again.
    const std::uint8_t* src = bytes.data() + level_offset(l, face, 0);
    make_image(out, l.width, l.height);
    if (l.compressed) {
        decode_dxt(l.dxt, src, pitch_of(l, 0), l.width, l.height, out->argb.data());
        return true;
    }
    const std::uint32_t pixel_bytes = l.bits / 8;
    const mask_channel r(l.masks[0]), g(l.masks[1]), b(l.masks[2]), a(l.masks[3]);
    // Rows have no padding, so one index runs through the whole picture.
    for (std::size_t i = 0; i < out->argb.size(); ++i) {
        const std::uint8_t* p = src + i * pixel_bytes;
        std::uint32_t v = 0;
        // Assembles the pixel little-endian from exactly its own bytes; a 24-bit pixel leaves the
        // top byte zero.
        for (std::uint32_t k = 0; k < pixel_bytes; ++k)
            v |= std::uint32_t{p[k]} << (8 * k);
        std::uint32_t px;
        if (l.luminance) {
            // Luminance files keep their value under the red mask, and it is copied to all three
            // channels. With masks 0x00FF and 0xFF00, the pixel 0x8040 becomes 0x80404040.
            const std::uint32_t lum = r.get(v, 0);
            px = (a.get(v, 255) << 24) | (lum << 16) | (lum << 8) | lum;
        } else {
            px = (a.get(v, 255) << 24) | (r.get(v, 0) << 16) | (g.get(v, 0) << 8) | b.get(v, 0);
        }
        out->argb[i] = px;
    }
    return true;
}

}  // namespace platform::image_detail

namespace platform {

// Hands out the stored blocks without decoding them. `blocks` is a view into `bytes`, so it lasts
// only as long as they do, and it is left alone on failure.
bool dds_compressed_level(std::span<const std::uint8_t> bytes, std::uint32_t face,
                          std::uint32_t level, std::span<const std::uint8_t>* blocks,
                          std::string* error) {
    using namespace image_detail;
    if (!looks_like_dds(bytes))
        return fail(error, "not a DDS file");
    layout l;
    if (!parse(bytes, &l, error))
        return false;
    if (!l.compressed)
        return fail(error, "DDS: not block-compressed");
    if (face >= l.faces || level >= l.levels)
        return fail(error, "DDS: no such face or level");
    *blocks = bytes.subspan(level_offset(l, face, level), level_bytes(l, level));
    return true;
}

}  // namespace platform
