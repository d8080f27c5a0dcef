/*
 * Converts pixels between Direct3D 9 storage formats and 0xAARRGGBB words, and works out the size
 * of rows, mip levels and chains. ReadPixels assembles each stored pixel into a little-endian word
 * and passes it to Decode; WritePixels runs the other way through EncodePixel. Two kinds of format
 * skip that loop: block formats go whole to the platform DXT codec, and 32-bit ARGB layouts are
 * copied row by row on little-endian machines. Nothing here keeps state, so the caller owns the
 * buffers and must size them, for which PitchOf, RowsOf and LevelBytes give the tightly packed
 * figures.
 */
#include "device/gfx/pixel_format.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/image_dxt.h"

namespace gfx {
namespace {

// 32-bit formats whose little-endian words are 0xAARRGGBB (X8R8G8B8's top
// byte unused): rows copy as they are on a little-endian machine.
bool IsByteOrderArgb(D3DFORMAT format) {
    // On a big-endian machine this is false, and the byte loops of ReadPixels and WritePixels give
    // the same result more slowly.
    return std::endian::native == std::endian::little &&
           (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8);
}

// Anything that is not DXT1 or DXT3 comes out as dxt5, so callers test IsBlockFormat first.
platform::dxt_kind DxtKindOf(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_DXT1:
            return platform::dxt_kind::dxt1;
        case D3DFMT_DXT3:
            return platform::dxt_kind::dxt3;
        default:
            return platform::dxt_kind::dxt5;
    }
}

// IEEE half-precision bits to a float and back (round to nearest even;
// overflow to infinity, NaN kept as a quiet NaN).
float HalfToFloat(std::uint32_t h) {
    const std::uint32_t sign = (h & 0x8000u) << 16;
    const std::uint32_t exponent = (h >> 10) & 0x1F;
    const std::uint32_t mantissa = h & 0x3FF;
    // Subnormals have no implied leading 1, so the mantissa is scaled directly; negating the float
    // keeps the sign of a negative zero.
    if (exponent == 0) {
        // Zero or subnormal: mantissa x 2^-24.
        const float value = static_cast<float>(mantissa) * 5.9604644775390625e-8f;
        return sign ? -value : value;
    }
    // The shift carries the half's quiet bit (bit 9) to the float's (bit 22); a zero mantissa
    // gives infinity.
    if (exponent == 31)
        return std::bit_cast<float>(sign | 0x7F800000u | (mantissa << 13));
    // 112 is the difference of the exponent biases, 127 - 15: 0x3C00 has exponent 15, which
    // becomes 127, so the result is 1.0.
    return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

std::uint32_t FloatToHalf(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t sign = (bits >> 16) & 0x8000u;
    const std::uint32_t magnitude = bits & 0x7FFFFFFFu;
    // Infinity and NaN are taken out first, because the range test below would turn a NaN into
    // infinity.
    if (magnitude >= 0x7F800000u)
        return sign | 0x7C00u | (magnitude > 0x7F800000u ? 0x200u : 0u);
    if (magnitude >= 0x477FF000u)  // rounds to 65536 or more
        return sign | 0x7C00u;
    if (magnitude < 0x38800000u) {
        // Below the smallest normal half: a subnormal of 2^-24 units.
        const float units = std::bit_cast<float>(magnitude) * 16777216.0f;
        // Rounding can reach 1024 units, and 0x400 is then exactly the smallest normal half, so
        // the carry needs no extra case.
        return sign | static_cast<std::uint32_t>(std::nearbyint(units));
    }
    // Adding 0xFFF plus the lowest kept bit rounds to nearest with ties to even. 0x3F801000 lies
    // halfway with an even kept bit and falls to 0x3C00; 0x3F803000 lies halfway with an odd one
    // and rises to 0x3C02. A carry out of the mantissa correctly raises the exponent.
    const std::uint32_t rounded = magnitude + 0xFFFu + ((magnitude >> 13) & 1u);
    // Subtracting 0x38000000 (112 << 23) changes the exponent bias before the 13 surplus mantissa
    // bits are dropped.
    return sign | ((rounded - 0x38000000u) >> 13);
}

// A float channel as an 8-bit one, 0..1 clamped and rounded.
std::uint32_t ChannelOf(float value) {
    // The negated test also sends NaN to 0; a plain `value <= 0` would let it through to an
    // undefined integer conversion.
    if (!(value > 0.0f))
        return 0;
    return value >= 1.0f ? 255u : static_cast<std::uint32_t>(value * 255.0f + 0.5f);
}

// n-bit value to 8 bits by repeating its bits.
std::uint32_t Expand(std::uint32_t v, int bits) {
    // Repeating the top bits below maps the largest value to 255, which a shift alone would not:
    // 5-bit 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
    switch (bits) {
        case 1:
            return v ? 255 : 0;
        case 4:
            return v * 17;
        case 5:
            return (v << 3) | (v >> 2);
        case 6:
            return (v << 2) | (v >> 4);
        default:
            return v;
    }
}

// 8-bit value to n bits, rounded.
std::uint32_t Reduce(std::uint32_t v, int bits) {
    const std::uint32_t max = (1u << bits) - 1;
    // Adding 127 before the division rounds to nearest: 132 to 5 bits is (132 * 31 + 127) / 255 =
    // 16, the value that Expand turned into 132.
    return (v * max + 127) / 255;
}

// `v` is one pixel with its first byte in the low bits, as ReadPixels builds it. Block formats and
// formats not listed give 0, transparent black.
std::uint32_t Decode(D3DFORMAT format, std::uint32_t v) {
    const auto argb = [](std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        return (a << 24) | (r << 16) | (g << 8) | b;
    };
    switch (format) {
        case D3DFMT_A8R8G8B8:
            return v;
        case D3DFMT_X8R8G8B8:
            return v | 0xFF000000u;
        case D3DFMT_R5G6B5:
            return argb(255, Expand((v >> 11) & 0x1F, 5), Expand((v >> 5) & 0x3F, 6),
                        Expand(v & 0x1F, 5));
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
            return argb(format == D3DFMT_A1R5G5B5 ? Expand((v >> 15) & 1, 1) : 255,
                        Expand((v >> 10) & 0x1F, 5), Expand((v >> 5) & 0x1F, 5),
                        Expand(v & 0x1F, 5));
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
            return argb(format == D3DFMT_A4R4G4B4 ? Expand((v >> 12) & 0xF, 4) : 255,
                        Expand((v >> 8) & 0xF, 4), Expand((v >> 4) & 0xF, 4), Expand(v & 0xF, 4));
        case D3DFMT_A8:
            return argb(v & 0xFF, 0, 0, 0);
        case D3DFMT_L8:
            return argb(255, v & 0xFF, v & 0xFF, v & 0xFF);
        case D3DFMT_A8L8:
            return argb((v >> 8) & 0xFF, v & 0xFF, v & 0xFF, v & 0xFF);
        // The float formats read their missing green, blue and alpha as 1.
        case D3DFMT_R16F:
            return argb(255, ChannelOf(HalfToFloat(v & 0xFFFF)), 255, 255);
        case D3DFMT_R32F:
            return argb(255, ChannelOf(std::bit_cast<float>(v)), 255, 255);
        default:
            return 0;
    }
}

// Luminance with weights that add up to 256, so grey stays exact.
std::uint32_t Luminance(std::uint32_t c) {
    // The sum is at most 255 * 256 + 128, so the result fits 8 bits and EncodePixel can put it
    // below the alpha without a mask.
    return (((c >> 16) & 0xFF) * 77 + ((c >> 8) & 0xFF) * 150 + (c & 0xFF) * 29 + 128) >> 8;
}

}  // namespace

// A format added here also needs its cases in PixelBytes, Decode and EncodePixel, whose defaults
// would otherwise treat it as two bytes of zero.
bool IsOfferedFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
        case D3DFMT_A8:
        case D3DFMT_L8:
        case D3DFMT_A8L8:
        case D3DFMT_DXT1:
        case D3DFMT_DXT3:
        case D3DFMT_DXT5:
        case D3DFMT_R16F:
        case D3DFMT_R32F:
            return true;
        default:
            return false;
    }
}

bool IsFloatFormat(D3DFORMAT format) {
    return format == D3DFMT_R16F || format == D3DFMT_R32F;
}

// Unlike ReadPixels, this returns the stored value unclamped, so values below 0 or above 1
// survive. The copy through memcpy lets `bytes` have any alignment.
float ReadFloatPixel(D3DFORMAT format, const std::uint8_t* bytes) {
    if (format == D3DFMT_R16F) {
        std::uint16_t h = 0;
        std::memcpy(&h, bytes, sizeof h);
        return HalfToFloat(h);
    }
    if (format == D3DFMT_R32F) {
        float f = 0.0f;
        std::memcpy(&f, bytes, sizeof f);
        return f;
    }
    return 0.0f;
}

// Writes 2 bytes for R16F and 4 for R32F; for other formats `bytes` is left untouched.
void WriteFloatPixel(D3DFORMAT format, float value, std::uint8_t* bytes) {
    if (format == D3DFMT_R16F) {
        const auto h = static_cast<std::uint16_t>(FloatToHalf(value));
        std::memcpy(bytes, &h, sizeof h);
    } else if (format == D3DFMT_R32F) {
        std::memcpy(bytes, &value, sizeof value);
    }
}

bool IsBlockFormat(D3DFORMAT format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5;
}

// DXT1 counts as having alpha because its blocks can mark pixels as transparent.
bool FormatHasAlpha(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_A8:
        case D3DFMT_A8L8:
        case D3DFMT_DXT1:
        case D3DFMT_DXT3:
        case D3DFMT_DXT5:
            return true;
        default:
            return false;
    }
}

std::uint32_t PixelBytes(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_R32F:
            return 4;
        case D3DFMT_A8:
        case D3DFMT_L8:
            return 1;
        default:
            // The 16-bit formats, R16F and A8L8 among them, share this default, and so does a
            // format that is not offered; the 2 is no sign that a format is known.
            return IsBlockFormat(format) ? 0 : 2;
    }
}

// A partly filled block still takes a whole one: 5 pixels of DXT1 need 2 blocks, 16 bytes. Other
// rows get no padding, so 3 pixels of R5G6B5 take 6 bytes.
std::uint32_t PitchOf(D3DFORMAT format, std::uint32_t width) {
    if (IsBlockFormat(format))
        return ((width + 3) / 4) * (format == D3DFMT_DXT1 ? 8 : 16);
    return width * PixelBytes(format);
}

std::uint32_t RowsOf(D3DFORMAT format, std::uint32_t height) {
    return IsBlockFormat(format) ? (height + 3) / 4 : height;
}

std::uint64_t LevelBytes(D3DFORMAT format, std::uint32_t width, std::uint32_t height) {
    // One factor is widened first so that the product of a large level does not wrap at 32 bits. A
    // 5x5 DXT5 level is 32 bytes by 2 block rows, 64 bytes.
    return std::uint64_t{PitchOf(format, width)} * RowsOf(format, height);
}

std::uint32_t LevelEdge(std::uint32_t edge, std::uint32_t level) {
    // Shifting a 32-bit value by 32 or more is undefined, hence the separate case. An edge of 5
    // runs 5, 2, 1, 1.
    return level >= 32 ? 1 : std::max(edge >> level, 1u);
}

std::uint32_t FullChainLevels(std::uint32_t width, std::uint32_t height) {
    // The longer edge decides: 256x64 gives bit_width(256) = 9 levels. The 1u makes an empty size
    // count as one level.
    return static_cast<std::uint32_t>(std::bit_width(std::max({width, height, 1u})));
}

void ReadPixels(D3DFORMAT format, const std::uint8_t* bits, std::uint32_t pitch,
                std::uint32_t width, std::uint32_t height, std::uint32_t* argb) {
    if (IsBlockFormat(format)) {
        platform::decode_dxt(DxtKindOf(format), bits, pitch, width, height, argb);
        return;
    }
    const std::uint32_t n = PixelBytes(format);
    for (std::uint32_t y = 0; y < height; ++y) {
        // The pitch may be larger than the packed row; widening `y` keeps the offset from wrapping
        // at 32 bits.
        const std::uint8_t* row = bits + std::size_t{y} * pitch;
        std::uint32_t* out = argb + std::size_t{y} * width;
        if (IsByteOrderArgb(format)) {
            // The stored words are the pixels (the unused byte reads as opaque).
            std::memcpy(out, row, std::size_t{width} * 4);
            if (format == D3DFMT_X8R8G8B8) {
                for (std::uint32_t x = 0; x < width; ++x)
                    out[x] |= 0xFF000000u;
            }
            continue;
        }
        // Building the word byte by byte makes the result independent of the machine's byte order
        // and of the row's alignment.
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint32_t v = 0;
            for (std::uint32_t k = 0; k < n; ++k)
                v |= std::uint32_t{row[x * n + k]} << (8 * k);
            out[x] = Decode(format, v);
        }
    }
}

// Decode's counterpart for one pixel; the caller stores the low PixelBytes bytes of the result.
std::uint32_t EncodePixel(D3DFORMAT format, D3DCOLOR c) {
    const std::uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    switch (format) {
        case D3DFMT_A8R8G8B8:
            return c;
        case D3DFMT_X8R8G8B8:
            return c | 0xFF000000u;  // the unused byte reads as opaque
        case D3DFMT_R5G6B5:
            return (Reduce(r, 5) << 11) | (Reduce(g, 6) << 5) | Reduce(b, 5);
        // The unused bit is set, so the same word read as A1R5G5B5 is opaque.
        case D3DFMT_X1R5G5B5:
            return 0x8000u | (Reduce(r, 5) << 10) | (Reduce(g, 5) << 5) | Reduce(b, 5);
        case D3DFMT_A1R5G5B5:
            // One bit of alpha splits at the middle: 127 becomes 0 and 128 becomes 1.
            return ((a >= 128 ? 1u : 0u) << 15) | (Reduce(r, 5) << 10) | (Reduce(g, 5) << 5) |
                   Reduce(b, 5);
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
            return ((format == D3DFMT_A4R4G4B4 ? Reduce(a, 4) : 0xFu) << 12) | (Reduce(r, 4) << 8) |
                   (Reduce(g, 4) << 4) | Reduce(b, 4);
        case D3DFMT_A8:
            return a;
        case D3DFMT_L8:
            return Luminance(c);
        case D3DFMT_A8L8:
            return (a << 8) | Luminance(c);
        case D3DFMT_R16F:
            // Only red is stored; green, blue and alpha are dropped, and Decode gives them back as
            // 255.
            return FloatToHalf(static_cast<float>(r) / 255.0f);
        case D3DFMT_R32F:
            return std::bit_cast<std::uint32_t>(static_cast<float>(r) / 255.0f);
        default:
            return 0;
    }
}

void WritePixels(D3DFORMAT format, const std::uint32_t* argb, std::uint32_t width,
                 std::uint32_t height, std::uint8_t* bits, std::uint32_t pitch) {
    if (IsBlockFormat(format)) {
        platform::encode_dxt(DxtKindOf(format), argb, width, height, bits, pitch);
        return;
    }
    const std::uint32_t n = PixelBytes(format);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = bits + std::size_t{y} * pitch;
        const std::uint32_t* in = argb + std::size_t{y} * width;
        if (IsByteOrderArgb(format)) {
            std::memcpy(row, in, std::size_t{width} * 4);
            // Byte 3 is the top byte of the word, since this path runs only on little-endian
            // machines; it gives the same bytes as EncodePixel.
            if (format == D3DFMT_X8R8G8B8) {
                for (std::uint32_t x = 0; x < width; ++x)
                    row[x * 4 + 3] = 0xFF;
            }
            continue;
        }
        // Only width * n bytes of each row are written, so any padding up to the pitch keeps its
        // contents.
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t v = EncodePixel(format, in[x]);
            for (std::uint32_t k = 0; k < n; ++k)
                row[x * n + k] = static_cast<std::uint8_t>(v >> (8 * k));
        }
    }
}

}  // namespace gfx
