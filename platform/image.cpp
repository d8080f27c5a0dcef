// Image files: recognising the kind and handing over to its reader; the image
// cache's pixel blocks.

#include "platform/image.h"

#include <bit>
#include <cstring>
#include <iterator>
#include <new>

#include "platform/image_readers.h"

namespace platform {
namespace {

using namespace image_detail;

// Pixel block: "TPX1", width, height, source pixel kind, then the pixels as
// little-endian 0xAARRGGBB words.
constexpr std::uint8_t kPixelMagic[4] = {'T', 'P', 'X', '1'};
// Four magic bytes and three 4-byte words: width at 4, height at 8, kind at 12, pixels from 16.
constexpr std::size_t kPixelHeader = 16;

// The size test comes first, so memcmp stays in range and a match also guarantees a whole header
// for pixels_info.
bool looks_like_pixels(bytes_t bytes) {
    return bytes.size() >= kPixelHeader && std::memcmp(bytes.data(), kPixelMagic, 4) == 0;
}

// Reads the header without a length check, so call it only on bytes that looks_like_pixels
// accepted; sniff sees to that on both paths here.
bool pixels_info(bytes_t bytes, image_info* info, std::string* error) {
    const std::uint32_t width = le32(bytes.data() + 4);
    const std::uint32_t height = le32(bytes.data() + 8);
    const std::uint32_t kind = le32(bytes.data() + 12);
    if (!size_ok(width, height))
        return fail(error, "pixel block: size out of range");
    // The match must be exact: a 2x3 block holds 24 pixel bytes, 40 in all, and a longer block is
    // refused like a shorter one. This check is what keeps the copy in pixels_decode inside the
    // input.
    if (bytes.size() - kPixelHeader != std::uint64_t{width} * height * 4)
        return fail(error, "pixel block: size does not match the pixels");
    // dxt5 is the last enumerator; a kind added after it must move this bound, or its blocks are
    // refused.
    if (kind > static_cast<std::uint32_t>(image_pixel_kind::dxt5))
        return fail(error, "pixel block: unknown pixel kind");
    *info = {};
    info->kind = image_file_kind::pixels;
    info->width = width;
    info->height = height;
    info->pixels = static_cast<image_pixel_kind>(kind);
    return true;
}

bool pixels_decode(bytes_t bytes, image* out, std::string* error) {
    image_info info;
    if (!pixels_info(bytes, &info, error))
        return false;
    make_image(out, info.width, info.height);
    const std::uint8_t* p = bytes.data() + kPixelHeader;
    // The stored words already have this machine's byte order, so they can be copied in one go.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out->argb.data(), p, out->argb.size() * 4);
    } else {
        for (std::uint32_t& px : out->argb) {
            px = le32(p);
            p += 4;
        }
    }
    return true;
}

// TGA has no signature: it is whatever is left once the others are ruled out.
enum class sniffed { png, jpeg, bmp, dds, pixels, tga };

// BMP is tested after the other signatures because its check looks at two bytes only and would
// claim anything that starts with "BM". Empty input would come out as tga, so both callers refuse
// it beforehand.
sniffed sniff(bytes_t bytes) {
    if (looks_like_png(bytes))
        return sniffed::png;
    if (looks_like_jpeg(bytes))
        return sniffed::jpeg;
    if (looks_like_dds(bytes))
        return sniffed::dds;
    if (looks_like_pixels(bytes))
        return sniffed::pixels;
    if (looks_like_bmp(bytes))
        return sniffed::bmp;
    return sniffed::tga;
}

// After the TGA reader refused bytes: when even its header made no sense,
// they are no known image at all.
bool not_an_image(std::string* error) {
    // These prefixes must match the TGA reader's messages word for word; otherwise its own text
    // reaches the caller. Other TGA errors pass through unchanged.
    if (error && (error->starts_with("TGA: unknown image type") ||
                  error->starts_with("TGA: bad colour map type") ||
                  error->starts_with("TGA: file too short")))
        *error = "not a known image format";
    // Always false, so that callers can chain it after the TGA reader with || and still report
    // failure.
    return false;
}

}  // namespace

bool read_image_info(std::span<const std::uint8_t> bytes, image_info* info, std::string* error) {
    image_info local;
    // With a null `info` the result lands in a local, so a caller can merely ask whether the bytes
    // are readable.
    image_info* out = info ? info : &local;
    if (bytes.empty())
        return fail(error, "no image data");
    switch (sniff(bytes)) {
        case sniffed::png:
            return png_info(bytes, out, error);
        case sniffed::jpeg:
            return jpeg_info(bytes, out, error);
        case sniffed::dds:
            return dds_info(bytes, out, error);
        case sniffed::pixels:
            return pixels_info(bytes, out, error);
        case sniffed::bmp:
            return bmp_info(bytes, out, error);
        case sniffed::tga:
            break;
    }
    return tga_info(bytes, out, error) || not_an_image(error);
}

namespace {

// May throw std::bad_alloc or leave `target` half filled on failure; decode_image deals with both.
bool decode_any(std::span<const std::uint8_t> bytes, image* target, std::string* error) {
    switch (sniff(bytes)) {
        case sniffed::png:
            return png_decode(bytes, target, error);
        case sniffed::jpeg:
            return jpeg_decode(bytes, target, error);
        case sniffed::dds:
            return dds_decode(bytes, 0, target, error);
        case sniffed::pixels:
            return pixels_decode(bytes, target, error);
        case sniffed::bmp:
            return bmp_decode(bytes, target, error);
        case sniffed::tga:
            break;
    }
    return tga_decode(bytes, target, error) || not_an_image(error);
}

}  // namespace

// On failure the target is reset to an empty image, so earlier contents of `out` are lost too. A
// null `out` still runs the full decode, as a check.
bool decode_image(std::span<const std::uint8_t> bytes, image* out, std::string* error) {
    if (bytes.empty())
        return fail(error, "no image data");
    image local;
    image* target = out ? out : &local;
    try {
        if (decode_any(bytes, target, error))
            return true;
    } catch (const std::bad_alloc&) {
        // A header may promise a picture larger than memory holds.
        fail(error, "image too large for the memory available");
    }
    *target = {};  // a read that stopped part-way leaves pixels unset
    return false;
}

// Decodes straight into `faces`, which must not be null. When a later face fails, the earlier ones
// keep their new pixels, so use the array only after true.
bool decode_cube_image(std::span<const std::uint8_t> bytes, std::array<image, 6>* faces,
                       std::string* error) {
    image_info info;
    if (!read_image_info(bytes, &info, error))
        return false;
    if (!info.cube)
        return fail(error, "not a cube map");
    try {
        for (std::uint32_t face = 0; face < 6; ++face) {
            if (!dds_decode(bytes, face, &(*faces)[face], error))
                return false;
        }
    } catch (const std::bad_alloc&) {
        return fail(error, "image too large for the memory available");
    }
    return true;
}

// Writes the layout that pixels_info reads back. `argb` must hold exactly width * height words, or
// the reader will refuse the block; a 2x1 image gives 16 + 8 = 24 bytes.
std::vector<std::uint8_t> encode_pixel_block(const image& pixels, image_pixel_kind source) {
    // Appended, not sized and then written: the block is large, and a sized
    // vector would be filled with zeros first.
    std::vector<std::uint8_t> out;
    out.reserve(kPixelHeader + pixels.argb.size() * 4);
    // Low byte first on every machine: 0x11223344 is stored as 44 33 22 11, which le32 turns back.
    const auto put = [&out](std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    };
    out.insert(out.end(), std::begin(kPixelMagic), std::end(kPixelMagic));
    put(pixels.width);
    put(pixels.height);
    put(static_cast<std::uint32_t>(source));
    if constexpr (std::endian::native == std::endian::little) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels.argb.data());
        out.insert(out.end(), bytes, bytes + pixels.argb.size() * 4);
    } else {
        for (std::uint32_t px : pixels.argb)
            put(px);
    }
    return out;
}

}  // namespace platform
