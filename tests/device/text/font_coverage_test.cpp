// Glyph coverage into texels of every glyph-page format.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "device/text/d3d_font_coverage.h"

namespace {

// An RGB565 pixel of coverage c (white scaled: green carries 6 bits).
std::uint16_t Pixel(std::uint32_t c) {
    // The coverage c must lie in 0 to 63. Red and blue have 5 bits and lose its lowest bit: 63
    // gives 0xFFFF, and 32 gives 16, 32, 16, which is 0x8410.
    return static_cast<std::uint16_t>(((c >> 1) << 11) | (c << 5) | (c >> 1));
}

// Converts a single pixel and returns the four output bytes as one number. The buffer starts as
// 0xAA so that bytes the format does not write can be told from written ones.
std::uint32_t Convert(D3DFORMAT format, std::uint32_t c, std::uint32_t gamma) {
    const std::uint16_t source = Pixel(c);
    std::uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(ConvertGlyphCoverage(&source, 1, 1, 1, out, 4, format, gamma), S_OK);
    std::uint32_t value = 0;
    std::memcpy(&value, out, 4);
    return value;
}

struct Case {
    D3DFORMAT format;
    std::uint32_t c;
    std::uint32_t gamma;
    std::uint32_t texel;  // the bytes written, little-endian
    std::uint32_t mask;   // which bytes the format writes
};

// Eight alpha bits are c * 4 + 3, so 32 gives 131 (0x83), but zero coverage clears the whole
// texel. Narrower alphas drop low bits: 20 >> 2 is 5 for four bits, 32 >> 5 is 1 for one bit, and
// 16 >> 4 is 1 for two.
TEST(FontCoverage, TexelsFollowTheFormatTable) {
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 63, 0, 0xFFFFFFFF, 0xFFFFFFFF},
        {D3DFMT_A8R8G8B8, 32, 0, 0x83FFFFFF, 0xFFFFFFFF},
        {D3DFMT_A8R8G8B8, 0, 0, 0x00000000, 0xFFFFFFFF},
        {D3DFMT_A8, 10, 0, 43, 0xFF},
        {D3DFMT_A8, 0, 60, 0, 0xFF},
        {D3DFMT_A8L8, 1, 0, 0x07FF, 0xFFFF},
        {D3DFMT_A8R3G3B2, 63, 0, 0xFFFF, 0xFFFF},
        {D3DFMT_A4R4G4B4, 63, 0, 0xFFFF, 0xFFFF},
        {D3DFMT_A4R4G4B4, 20, 0, 0x5FFF, 0xFFFF},
        {D3DFMT_A4R4G4B4, 3, 0, 0x0FFF, 0xFFFF},  // covered, but below one alpha step
        {D3DFMT_A4L4, 40, 0, 0xAF, 0xFF},
        {D3DFMT_A1R5G5B5, 31, 0, 0x7FFF, 0xFFFF},
        {D3DFMT_A1R5G5B5, 32, 0, 0xFFFF, 0xFFFF},
        {D3DFMT_A2B10G10R10, 16, 0, 0x7FFFFFFF, 0xFFFFFFFF},
        {D3DFMT_A2B10G10R10, 63, 0, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Convert(c.format, c.c, c.gamma) & c.mask, c.texel)
            << "format " << c.format << " coverage " << c.c;
        // Bytes past the texel are left alone.
        if (c.mask != 0xFFFFFFFF) {
            EXPECT_EQ(Convert(c.format, c.c, c.gamma) & ~c.mask, 0xAAAAAAAAu & ~c.mask);
        }
    }
}

TEST(FontCoverage, GammaRaisesPartialCoverage) {
    // (32 / 64)^0.6 * 64 = 42.2 -> 42; full coverage stays 63; 0 stays 0.
    EXPECT_EQ(GammaCoverage(32, 60), 42u);
    EXPECT_EQ(GammaCoverage(63, 60), 63u);
    EXPECT_EQ(GammaCoverage(0, 60), 0u);
    EXPECT_EQ(GammaCoverage(32, 0), 32u);
    EXPECT_EQ(Convert(D3DFMT_A8, 32, 60) & 0xFF, 42u * 4 + 3);
    // 4 levels: (2 / 4)^0.6 * 4 = 2.6 -> 2.
    EXPECT_EQ(Convert(D3DFMT_A2B10G10R10, 32, 60) >> 30, 2u);
    // 16 levels: (8 / 16)^0.6 * 16 = 10.6 -> 10.
    EXPECT_EQ(Convert(D3DFMT_A4L4, 32, 60) & 0xFF, 0xAFu);
    // An exponent below 1 must not lower a coverage, and the result must still fit six bits.
    for (std::uint32_t c = 1; c < 64; ++c) {
        EXPECT_GE(GammaCoverage(c, 96), c);
        EXPECT_LE(GammaCoverage(c, 60), 63u);
    }
}

TEST(FontCoverage, RowsUseTheirPitches) {
    // Two rows of two pixels with a third as padding. The source pitch counts pixels (3) and the
    // output pitch counts bytes (8), so the second row is written from out[8].
    const std::uint16_t source[] = {Pixel(63), Pixel(0), 0xDEAD, Pixel(0), Pixel(63), 0xBEEF};
    std::vector<std::uint8_t> out(2 * 8, 0x55);
    ASSERT_EQ(ConvertGlyphCoverage(source, 3, 2, 2, out.data(), 8, D3DFMT_A8, 0), S_OK);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 0);
    // The padding pixel 0xDEAD must not be converted into the output.
    EXPECT_EQ(out[2], 0x55);
    EXPECT_EQ(out[8], 0);
    EXPECT_EQ(out[9], 255);
}

TEST(FontCoverage, BadArgumentsAreRefused) {
    const std::uint16_t source = Pixel(63);
    std::uint8_t out[4] = {};
    // This format has no alpha channel to carry the coverage.
    EXPECT_EQ(ConvertGlyphCoverage(&source, 1, 1, 1, out, 4, D3DFMT_X8R8G8B8, 0),
              D3DERR_WRONGTEXTUREFORMAT);
    // An output pitch of 2 cannot hold one 4-byte texel.
    EXPECT_EQ(ConvertGlyphCoverage(&source, 1, 1, 1, out, 2, D3DFMT_A8R8G8B8, 0), E_INVALIDARG);
    EXPECT_EQ(ConvertGlyphCoverage(nullptr, 1, 1, 1, out, 4, D3DFMT_A8, 0), E_INVALIDARG);
    // A source pitch of 0 is less than the width of 1.
    EXPECT_EQ(ConvertGlyphCoverage(&source, 0, 1, 1, out, 4, D3DFMT_A8, 0), E_INVALIDARG);
}

}  // namespace
