// DXT blocks: decoding by the formats' definition, and our encoder's blocks
// decoding back close to what went in.

#include "platform/image_dxt.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using platform::dxt_kind;

TEST(Dxt, Dxt1FourColourBlockInterpolatesTwoThirds) {
    // c0 = pure red (0xF800), c1 = black; indices 0,1,2,3 across each row.
    const std::uint8_t block[8] = {0x00, 0xF8, 0x00, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    std::uint32_t px[16];
    platform::decode_dxt_block(dxt_kind::dxt1, block, px);
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[1], 0xFF000000u);
    EXPECT_EQ(px[2], 0xFFAA0000u);  // (2 * 255 + 0) / 3
    EXPECT_EQ(px[3], 0xFF550000u);
}

TEST(Dxt, Dxt1ThreeColourBlockHasTransparentBlack) {
    // c0 <= c1 selects the three-colour mode; index 3 is transparent.
    const std::uint8_t block[8] = {0x00, 0x00, 0x1F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    std::uint32_t px[16];
    platform::decode_dxt_block(dxt_kind::dxt1, block, px);
    for (std::uint32_t p : px)
        EXPECT_EQ(p, 0u);
}

TEST(Dxt, Dxt3AlphaIsFourExplicitBits) {
    std::uint8_t block[16] = {};
    block[0] = 0xF0;  // pixel 0 alpha 0, pixel 1 alpha 15
    std::uint32_t px[16];
    platform::decode_dxt_block(dxt_kind::dxt3, block, px);
    EXPECT_EQ(px[0] >> 24, 0u);
    EXPECT_EQ(px[1] >> 24, 255u);
}

TEST(Dxt, Dxt5AlphaEightValueRamp) {
    std::uint8_t block[16] = {};
    block[0] = 255;
    block[1] = 0;
    // Pixel 0 index 0 (255), pixel 1 index 1 (0), pixel 2 index 2 (6/7 of 255).
    block[2] = static_cast<std::uint8_t>(0 | (1 << 3) | (2 << 6));
    block[3] = static_cast<std::uint8_t>(2 >> 2);
    std::uint32_t px[16];
    platform::decode_dxt_block(dxt_kind::dxt5, block, px);
    EXPECT_EQ(px[0] >> 24, 255u);
    EXPECT_EQ(px[1] >> 24, 0u);
    EXPECT_EQ(px[2] >> 24, 218u);
}

TEST(Dxt, EncodedBlocksDecodeCloseToTheirPixels) {
    struct Case {
        dxt_kind kind;
        bool alpha_kept;
    };
    for (const Case c :
         {Case{dxt_kind::dxt1, false}, Case{dxt_kind::dxt3, true}, Case{dxt_kind::dxt5, true}}) {
        std::uint32_t in[16];
        for (int i = 0; i < 16; ++i) {
            // A ramp from dark blue to light orange, alpha rising.
            const std::uint32_t t = static_cast<std::uint32_t>(i) * 17;
            in[i] = (t << 24) | (t << 16) | ((t / 2) << 8) | (255 - t);
            if (!c.alpha_kept)
                in[i] |= 0xFF000000u;
        }
        std::uint8_t block[16];
        platform::encode_dxt_block(c.kind, in, block);
        std::uint32_t out[16];
        platform::decode_dxt_block(c.kind, block, out);
        for (int i = 0; i < 16; ++i) {
            for (int shift = 0; shift < 32; shift += 8) {
                const int d = std::abs(static_cast<int>((in[i] >> shift) & 0xFF) -
                                       static_cast<int>((out[i] >> shift) & 0xFF));
                // Sixteen values on four colours (eight alphas): half a step.
                EXPECT_LE(d, shift == 24 ? 19 : 44)
                    << "kind " << static_cast<int>(c.kind) << " pixel " << i << " shift " << shift;
            }
        }
    }
}

TEST(Dxt, Dxt1EncoderKeepsTransparentPixelsTransparent) {
    std::uint32_t in[16];
    for (int i = 0; i < 16; ++i)
        in[i] = i % 2 ? 0x00000000u : 0xFF20A040u;
    std::uint8_t block[8];
    platform::encode_dxt_block(dxt_kind::dxt1, in, block);
    std::uint32_t out[16];
    platform::decode_dxt_block(dxt_kind::dxt1, block, out);
    for (int i = 0; i < 16; ++i) {
        if (i % 2) {
            EXPECT_EQ(out[i], 0u);
        } else {
            EXPECT_EQ(out[i] >> 24, 255u);
        }
    }
}

TEST(Dxt, PicturesWhoseSizeIsNotAMultipleOfFourKeepTheirEdges) {
    // 5x3: two block columns, one block row; the encoder repeats the edge.
    std::uint32_t in[15];
    for (int i = 0; i < 15; ++i)
        in[i] = 0xFF0000FFu;
    in[4] = 0xFFFF0000u;
    in[14] = 0xFFFF0000u;
    std::uint8_t blocks[16];
    platform::encode_dxt(dxt_kind::dxt1, in, 5, 3, blocks, 16);
    std::uint32_t out[15] = {};
    platform::decode_dxt(dxt_kind::dxt1, blocks, 16, 5, 3, out);
    EXPECT_EQ(out[0], 0xFF0000FFu);
    EXPECT_EQ(out[4], 0xFFFF0000u);
    EXPECT_EQ(out[14], 0xFFFF0000u);
}

}  // namespace
