/*
 * Converts the green channel of RGB565 glyph pixels into alpha for the texel formats of a glyph
 * page. ConvertGlyphCoverage first checks format, size and pitch, then fills three small gamma
 * tables, and after that handles each pixel by table lookup and a byte copy. GammaCoverage applies
 * the same curve to a single level. No state is kept between calls.
 */
#include "device/text/d3d_font_coverage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// min(limit, truncate((level / levels)^(p / 100) * levels)) for level > 0.
std::uint32_t GammaLevel(std::uint32_t level, std::uint32_t levels, std::uint32_t gammaPercent) {
    if (gammaPercent == 0 || level == 0)
        return level;
    const double exponent = static_cast<double>(gammaPercent) / 100.0;
    // An exponent below 1 lifts partial coverage: level 16 of 64 at 50 percent gives sqrt(0.25) *
    // 64 = 32.
    const double scaled = std::pow(static_cast<double>(level) / levels, exponent) * levels;
    const double limit = static_cast<double>(levels - 1);
    // The value is in [0, levels] here, so the conversion is exact after
    // the limit.
    return static_cast<std::uint32_t>(std::min(limit, std::trunc(scaled)));
}

// The texel of coverage `c` (6 bits, already known non-zero) in `format`,
// from the per-call tables.
struct TexelTables {
    std::array<std::uint32_t, 64> alpha6{};  // a of c
    std::array<std::uint32_t, 16> alpha4{};  // of the top 4 bits
    std::array<std::uint32_t, 4> alpha2{};   // of the top 2 bits
};

std::uint32_t Texel(D3DFORMAT format, std::uint32_t c, const TexelTables& t) {
    // Widens 6 bits to 8, so 63 becomes 255. Level 0 would become 3, which is why the caller deals
    // with zero coverage before coming here.
    const std::uint32_t a8 = t.alpha6[c] * 4 + 3;
    switch (format) {
        case D3DFMT_A8R8G8B8:
            return (a8 << 24) | 0xFFFFFFu;
        case D3DFMT_A8:
            return a8;
        case D3DFMT_A8L8:
        case D3DFMT_A8R3G3B2:
            return (a8 << 8) | 0xFFu;
        case D3DFMT_A4R4G4B4:
            // The table is indexed by the reduced level: c = 40 looks up entry 10. Coverage 1 to 3
            // falls to entry 0, which gives alpha 0 with the colour bits still set.
            return (t.alpha4[c >> 2] << 12) | 0x0FFFu;
        case D3DFMT_A4L4:
            return (t.alpha4[c >> 2] << 4) | 0xFu;
        case D3DFMT_A1R5G5B5:
            // Coverage of 32 and above is opaque and anything lower transparent; gamma plays no
            // part with a single bit.
            return ((c >> 5) << 15) | 0x7FFFu;
        case D3DFMT_A2B10G10R10:
            return (t.alpha2[c >> 4] << 30) | 0x3FFFFFFFu;
        default:
            return 0;
    }
}

// The formats here must match those in Texel. A size of 0 means unsupported and is what makes
// ConvertGlyphCoverage refuse the format.
std::uint32_t TexelBytes(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_A2B10G10R10:
            return 4;
        case D3DFMT_A8L8:
        case D3DFMT_A8R3G3B2:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_A1R5G5B5:
            return 2;
        case D3DFMT_A8:
        case D3DFMT_A4L4:
            return 1;
        default:
            return 0;
    }
}

}  // namespace

std::uint32_t GammaCoverage(std::uint32_t coverage, std::uint32_t gammaPercent) {
    return GammaLevel(std::min<std::uint32_t>(coverage, 63), 64, gammaPercent);
}

HRESULT ConvertGlyphCoverage(const std::uint16_t* source, std::size_t sourceStride,
                             std::uint32_t width, std::uint32_t height, void* destination,
                             std::int32_t destinationPitch, D3DFORMAT format,
                             std::uint32_t gammaPercent) {
    // Checked ahead of the empty size, so a wrong format is reported even when there is nothing to
    // convert.
    const std::uint32_t bytes = TexelBytes(format);
    if (bytes == 0)
        return D3DERR_WRONGTEXTUREFORMAT;
    if (width == 0 || height == 0)
        return S_OK;
    // The stride counts pixels and the pitch counts bytes. The product is formed in 64 bits so
    // that a large width cannot wrap and pass the test.
    if (!source || !destination || sourceStride < width || destinationPitch < 0 ||
        static_cast<std::uint64_t>(destinationPitch) < std::uint64_t{width} * bytes) {
        return E_INVALIDARG;
    }
    // Filling 84 entries once per call spares a pow for each pixel.
    TexelTables tables;
    for (std::uint32_t c = 0; c < 64; ++c)
        tables.alpha6[c] = GammaLevel(c, 64, gammaPercent);
    for (std::uint32_t n = 0; n < 16; ++n)
        tables.alpha4[n] = GammaLevel(n, 16, gammaPercent);
    for (std::uint32_t n = 0; n < 4; ++n)
        tables.alpha2[n] = GammaLevel(n, 4, gammaPercent);

    auto* out = static_cast<std::uint8_t*>(destination);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint16_t* row = source + y * sourceStride;
        std::uint8_t* texel = out + static_cast<std::size_t>(y) * destinationPitch;
        for (std::uint32_t x = 0; x < width; ++x, texel += bytes) {
            // Green sits in bits 5 to 10 of an RGB565 pixel, so white, 0xFFFF, gives 63.
            const std::uint32_t c = (row[x] >> 5) & 0x3Fu;
            const std::uint32_t value = c == 0 ? 0 : Texel(format, c, tables);
            // Texels are little-endian words of their size.
            const std::uint8_t le[4] = {
                static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
            std::memcpy(texel, le, bytes);
        }
    }
    return S_OK;
}
